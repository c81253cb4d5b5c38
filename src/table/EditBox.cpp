#include "table/EditBox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ui/Module.h"

namespace rq {

EditBox::~EditBox() { Destroy(); }

bool EditBox::Create(const char* text, HWND parentWindow, int left, int top, int right, int bottom,
                     COLORREF back, HFONT font) {
    font_ = font;
    if (font) SetFont(font);
    if (!TextLineWnd::Create(text, parentWindow, left, top, right, bottom, back,
                             DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(0, 0, 0)))
        return false;
    SetWindowTextA(window, this->text);
    // A sunken edge, as every field one types into has: the box looks editable.
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT client{};
    GetClientRect(window, &client);
    edit_ =
        CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_NUMBER | ES_AUTOHSCROLL, 0, 0, client.right,
                        client.bottom, window, nullptr, ModuleInstance(), nullptr);
    if (!edit_) return true;  // a box that shows its number still works with the wheel
    if (font) SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(edit_, EM_SETLIMITTEXT, 20, 0);
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit_, GWLP_WNDPROC));
    SetPropA(edit_, kEditBoxProcProperty, reinterpret_cast<HANDLE>(previous));
    SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditBox::EditProc));
    return true;
}

void EditBox::Destroy() {
    if (edit_) {
        HWND e = edit_;
        edit_ = nullptr;
        if (auto previous = reinterpret_cast<WNDPROC>(GetPropA(e, kEditBoxProcProperty)))
            SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(e, kEditBoxProcProperty);
        DestroyWindow(e);
    }
    TextLineWnd::Destroy();
}

void EditBox::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum < minimum ? minimum : maximum;
}

void EditBox::SetValue(int value) {
    char t[16];
    std::snprintf(t, sizeof t, "%d", value);
    SetText(t);
    // The window's own text follows, so tools that find controls by their text find the box.
    if (window) SetWindowTextA(window, t);
}

int EditBox::Value() const { return std::atoi(text); }

void EditBox::Post(int value) {
    if (parent)
        PostMessageA(parent, kEditBoxValue, static_cast<WPARAM>(value),
                     reinterpret_cast<LPARAM>(window));
}

void EditBox::BeginEdit() {
    if (!edit_) return;
    if (font_) SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetWindowTextA(edit_, text);
    editing_ = true;
    ShowWindow(edit_, SW_SHOW);
    SetFocus(edit_);
    SendMessageA(edit_, EM_SETSEL, 0, -1);
}

void EditBox::Commit() {
    if (!edit_ || !editing_) return;
    editing_ = false;  // hiding moves the focus: the EN_KILLFOCUS that follows is no commit
    char typed[21] = {};
    GetWindowTextA(edit_, typed, sizeof typed);
    // A decimal integer; something else reads 0, and a number past the int range its end.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(typed, &end, 10);
    if (end == typed) v = 0;
    if (v < minimum_) v = minimum_;
    if (v > maximum_) v = maximum_;
    const int value = static_cast<int>(v);
    SetValue(value);
    ShowWindow(edit_, SW_HIDE);
    SetFocus(window);
    Redraw(1);
    Post(value);
}

void EditBox::OnLButtonDown(int, int, WPARAM) { BeginEdit(); }

void EditBox::OnMouseWheel(int, int, WPARAM wheel) {
    const int delta = GET_WHEEL_DELTA_WPARAM(wheel);
    if (delta == 0) return;
    long long v = static_cast<long long>(Value()) + (delta > 0 ? 1 : -1);
    if (v < minimum_) v = minimum_;
    if (v > maximum_) v = maximum_;
    SetValue(static_cast<int>(v));
    Post(static_cast<int>(v));
}

void EditBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (reinterpret_cast<HWND>(lParam) != edit_ || !edit_) return;
    const WORD code = HIWORD(wParam);
    if ((code == kEditBoxKey && LOWORD(wParam) == VK_RETURN) || code == EN_KILLFOCUS) Commit();
}

void EditBox::OnSize(int width, int height, int sizeType) {
    TextLineWnd::OnSize(width, height, sizeType);
    if (edit_) SetWindowPos(edit_, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK EditBox::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kEditBoxProcProperty));
    if (msg == WM_KEYDOWN)
        SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(LOWORD(wParam), kEditBoxKey),
                     reinterpret_cast<LPARAM>(hwnd));
    if (msg == WM_CHAR && wParam == VK_RETURN) return 0;  // no beep from a single-line EDIT
    if (msg == WM_NCDESTROY) {
        // Dying with the box: put the EDIT's own procedure back first.
        RemovePropA(hwnd, kEditBoxProcProperty);
        if (previous) {
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
        }
    }
    return previous ? CallWindowProcA(previous, hwnd, msg, wParam, lParam)
                    : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace rq
