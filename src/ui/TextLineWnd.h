// TextLineWnd: a single-line text label on BaseWnd.
//
// The text is copied as it is (at most 1024 characters) and drawn with DrawText: it is never
// used as a printf format, so file names with '%' show literally, and DT_NOPREFIX is always
// added so that an '&' in a file name is shown too rather than underlining the next letter.
// Format flags are DrawText's (0 left and top, DT_RIGHT = 2 right-aligned).
#pragma once
#include "ui/BaseWnd.h"

namespace rq {

class TextLineWnd : public BaseWnd {
public:
    static constexpr int kMaxText = 1024;

    TextLineWnd() = default;
    ~TextLineWnd() override;

    // A visible child label (clipping children and siblings) with font "Arial" 14.
    bool Create(const char* text, HWND parent, int left, int top, int right, int bottom,
                COLORREF backColour, UINT formatFlags, COLORREF textColour);
    void Destroy();

    void SetText(const char* text);
    void SetTextColour(COLORREF colour);
    void SetBackColour(COLORREF colour);
    // An owned font of this face and height (normal weight, proof quality).
    void SetFont(const char* face, int height);
    // A font the caller owns and keeps alive while the label uses it.
    void SetFont(HFONT borrowed);

    const char* Text() const { return text; }
    UINT FormatFlags() const { return formatFlags; }
    COLORREF TextColour() const { return textColour; }
    HFONT Font() const { return borrowedFont ? borrowedFont : ownFont.Get(); }

    void OnSize(int width, int height, int sizeType) override;
    void Redraw(int invalidate) override;

protected:
    void CopyText(const char* source);

    char text[kMaxText + 1] = {};  // the label's text, zero-terminated
    UINT formatFlags = 0;          // DrawText flags
    COLORREF textColour = 0;
    FontOwner ownFont;             // the font we made, or empty
    HFONT borrowedFont = nullptr;  // the creator's font, not owned; wins over ownFont
    RECT textRect = {};            // where the text is drawn: the client rectangle
};

}  // namespace rq
