// Drop-down lists of the control strip: entries carry an int as item data, and lists are
// selected by that data rather than by position. Shell code (Win32).
#pragma once
#include <windows.h>

namespace rq {

inline void AddEntry(HWND list, const char* text, LPARAM data) {
    LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (i >= 0) SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
}

// Selects the entry whose item data is `code`; false when none has it.
inline bool SelectByData(HWND list, int code) {
    LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        if (static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) ==
            code) {
            SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    }
    return false;
}

// The item data of the selected entry; `fallback` when none is selected.
inline int SelectedData(HWND list, int fallback) {
    LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return fallback;
    return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

}  // namespace rq
