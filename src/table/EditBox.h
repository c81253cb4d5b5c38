// EditBox: the paging fields of the table window. A TextLineWnd with a sunken edge that shows
// its number and, when clicked, opens a hidden EDIT control of its client size over itself for
// typing digits.
//
// The EDIT's procedure is replaced; the one it had is kept in the window property "AN_WP"
// and called after ours. Every key pressed in the EDIT reaches the box as WM_COMMAND with
// high word 0x8047 and the virtual key as low word. Return, or the EDIT losing the focus,
// commits: at most 20 characters read as a decimal integer (anything else reads 0), clamped
// to [minimum, maximum], shown with "%d"; the EDIT hides and the box posts kEditBoxValue to
// its parent with wParam = the value and lParam = the box's window. A wheel notch on the box
// adds +1 (away from the user) or -1, clamped, and posts the same message.
//
// Both numbers are in ui/WindowMessages.h. UI thread only.
#pragma once

#include <windows.h>

#include <climits>

#include "ui/TextLineWnd.h"
#include "ui/WindowMessages.h"

namespace rq {

inline constexpr const char* kEditBoxProcProperty = "AN_WP";

class EditBox : public TextLineWnd {
public:
    EditBox() = default;
    ~EditBox() override;

    // The box (a visible child label showing `text`) and its hidden EDIT.
    bool Create(const char* text, HWND parent, int left, int top, int right, int bottom,
                COLORREF backColour, HFONT font);
    void Destroy();

    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // Shows `value` with "%d" (not clamped, not posted).
    void SetValue(int value);
    int Value() const;
    HWND Edit() const { return edit_; }
    bool Editing() const { return editing_; }

    // Opens the EDIT (what a click does).
    void BeginEdit();
    // Reads, clamps, shows and posts the typed value (what Return and focus loss do).
    void Commit();

    void OnLButtonDown(int x, int y, WPARAM keyFlags) override;
    void OnMouseWheel(int x, int y, WPARAM wheel) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(int width, int height, int sizeType) override;

private:
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Post(int value);

    HWND edit_ = nullptr;   // the EDIT control, a child of the box; owned
    HFONT font_ = nullptr;  // the creator's; not owned
    int minimum_ = 0;
    int maximum_ = INT_MAX;
    bool editing_ = false;
};

}  // namespace rq
