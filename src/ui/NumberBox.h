// NumberBox: the numeric edit box, a native EDIT control whose procedure we replace.
//
// The EDIT's own procedure is kept in the window property "AN_WP" and is called after ours
// for every message. Ours tells the parent, by SendMessage, before the EDIT sees the message:
//   key down     WM_COMMAND, MAKEWPARAM(virtual key, 0x8082), box handle
//   focus lost   WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0x8083), box handle (value committed)
//   mouse wheel  0x8084, the wheel's wParam, box handle
// and holds the mouse capture while the box has the focus.
// (kNumberBoxKey, kNumberBoxCommit and kNumberBoxWheel of ui/WindowMessages.h)
#pragma once
#include <windows.h>

#include "ui/WindowMessages.h"

namespace rq {

inline constexpr const char* kNumberBoxProcProperty = "AN_WP";

class NumberBox {
public:
    static constexpr int kMaxFormat = 10;
    static constexpr int kMaxText = 100;

    NumberBox() = default;
    ~NumberBox();
    NumberBox(const NumberBox&) = delete;
    NumberBox& operator=(const NumberBox&) = delete;

    // EDIT with a client edge, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN plus
    // `extraStyle`; `format` null keeps "%.3f"; `font` is the caller's and stays theirs.
    bool Create(DWORD extraStyle, const char* format, HWND parent, int x, int y, int width,
                int height, HFONT font);
    // Puts the EDIT's procedure back, removes the property and destroys the control.
    void Destroy();

    // Prints `value` with `format` (or the box's own when null) and shows it.
    void SetValue(const char* format, double value);
    // The text read as a number; 0 when it is not one.
    double GetValue() const;

    HWND Window() const { return window; }
    const char* Format() const { return format; }

private:
    static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND window = nullptr;                 // the EDIT control; owned
    char format[kMaxFormat + 1] = "%.3f";  // printf format of SetValue
};

}  // namespace rq
