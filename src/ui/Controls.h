// Controls: small wrappers of the native controls, so a window reads as what it does.
//
//   CheckBox   a check box or push-like check box: IsChecked, SetChecked, Enable
//   ComboBox   a drop-down list whose entries carry an int: Clear, Add, SelectedData,
//              SelectByData, Select
//   CommandOf  a WM_COMMAND's control and notification: Clicked(button), Changed(list),
//              Is(control, code)
//
// The wrappers hold the handle only (the parent window owns the control); a null handle
// does nothing and reads as unticked, unselected. Shell code (Win32), UI thread only.
#pragma once
#include <windows.h>

namespace rq {

class CheckBox {
public:
    CheckBox(HWND h = nullptr) : h_(h) {}
    HWND Window() const { return h_; }
    bool IsChecked() const { return h_ && SendMessageA(h_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetChecked(bool on) const {
        if (h_) SendMessageA(h_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void Enable(bool on) const {
        if (h_) EnableWindow(h_, on ? TRUE : FALSE);
    }

private:
    HWND h_;
};

class ComboBox {
public:
    ComboBox(HWND h = nullptr) : h_(h) {}
    HWND Window() const { return h_; }
    void Clear() const {
        if (h_) SendMessageA(h_, CB_RESETCONTENT, 0, 0);
    }
    // Appends `text` with `data` as its item data.
    void Add(const char* text, LPARAM data) const {
        if (!h_) return;
        const LRESULT i = SendMessageA(h_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (i >= 0) SendMessageA(h_, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
    }
    // Selects the entry whose item data is `data`; false when none has it.
    bool SelectByData(int data) const {
        if (!h_) return false;
        const LRESULT n = SendMessageA(h_, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            if (static_cast<int>(SendMessageA(h_, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) ==
                data) {
                SendMessageA(h_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                return true;
            }
        }
        return false;
    }
    // Selects entry `position` (-1: none).
    void Select(int position) const {
        if (h_) SendMessageA(h_, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    }
    // The item data of the selected entry; `fallback` when none is selected.
    int SelectedData(int fallback) const {
        if (!h_) return fallback;
        const LRESULT i = SendMessageA(h_, CB_GETCURSEL, 0, 0);
        if (i == CB_ERR) return fallback;
        return static_cast<int>(SendMessageA(h_, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    }

private:
    HWND h_;
};

// A WM_COMMAND from a control: which control, which notification.
class CommandOf {
public:
    CommandOf(HWND control, WPARAM wParam) : control_(control), wParam_(wParam) {}
    HWND Control() const { return control_; }
    WORD Code() const { return HIWORD(wParam_); }
    WORD Low() const { return LOWORD(wParam_); }  // a key's code in a box's key notification
    bool Is(HWND control, WORD code) const {
        return control && control == control_ && code == Code();
    }
    bool Clicked(HWND button) const { return Is(button, BN_CLICKED); }
    bool Changed(HWND list) const { return Is(list, CBN_SELCHANGE); }

private:
    HWND control_;
    WPARAM wParam_;
};

}  // namespace rq
