#include "ui/TextLineWnd.h"

#include <cstring>
#include <string>

#include "ir/FileIo.h"

namespace rq {

TextLineWnd::~TextLineWnd() { Destroy(); }

bool TextLineWnd::Create(const char* newText, HWND parentWindow, int left, int top, int right,
                         int bottom, COLORREF back, UINT format, COLORREF colour) {
    // Text, colour and font first: creation already draws the label once.
    CopyText(newText);
    formatFlags = format;
    textColour = colour;
    if (!Font()) SetFont("Arial", 14);
    if (!BaseWnd::Create(back, parentWindow,
                         WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, left, top,
                         right, bottom))
        return false;
    Redraw(1);
    ShowWindow(window, SW_SHOW);
    return true;
}

void TextLineWnd::Destroy() {
    BaseWnd::Destroy();
    ownFont.Reset();
    borrowedFont = nullptr;
}

void TextLineWnd::CopyText(const char* source) {
    std::memset(text, 0, sizeof text);
    if (!source) return;
    std::size_t n = std::strlen(source);
    if (n > static_cast<std::size_t>(kMaxText)) n = kMaxText;
    std::memcpy(text, source, n);
}

void TextLineWnd::SetText(const char* newText) {
    CopyText(newText);
    Redraw(1);
}

void TextLineWnd::SetTextColour(COLORREF colour) {
    textColour = colour;
    Redraw(1);
}

void TextLineWnd::SetBackColour(COLORREF colour) {
    SetBackground(colour);
    Redraw(1);
}

void TextLineWnd::SetFont(const char* face, int height) {
    ownFont.Reset(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, face));
    borrowedFont = nullptr;
    if (window) Redraw(1);
}

void TextLineWnd::SetFont(HFONT borrowed) {
    borrowedFont = borrowed;
    if (borrowed) ownFont.Reset();
    if (window) Redraw(1);
}

void TextLineWnd::OnSize(int width, int height, int) {
    if (!ResizePicture(width, height)) return;
    FillPicture();
    SetBkMode(pictureDc.Get(), TRANSPARENT);
    Redraw(1);
}

void TextLineWnd::Redraw(int invalidate) {
    FillPicture();
    if (pictureDc && window && text[0] != '\0') {
        GetClientRect(window, &textRect);
        SelectIn font(pictureDc.Get(), Font());
        SetTextColor(pictureDc.Get(), textColour);
        SetBkMode(pictureDc.Get(), TRANSPARENT);
        // Texts are UTF-8 (file names may be in any script).
        const std::wstring wide = WideFromUtf8(text);
        DrawTextW(pictureDc.Get(), wide.c_str(), -1, &textRect, formatFlags | DT_NOPREFIX);
    }
    if (invalidate) RepaintNow();
}

}  // namespace rq
