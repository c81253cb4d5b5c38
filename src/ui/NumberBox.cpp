#include "ui/NumberBox.h"

#include <cstring>

#include "ui/Module.h"
#include "ui/NumberText.h"

namespace rq {

NumberBox::~NumberBox() { Destroy(); }

bool NumberBox::Create(DWORD extraStyle, const char* newFormat, HWND parent, int x, int y,
                       int width, int height, HFONT font) {
    if (window) return false;
    if (newFormat) {
        std::memset(format, 0, sizeof format);
        std::strncpy(format, newFormat, kMaxFormat);
    }
    window = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | extraStyle,
                             x, y, width, height, parent, nullptr, ModuleInstance(), nullptr);
    if (!window) return false;
    if (font) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The EDIT does not use its user data; it tells our procedure which object to forget
    // when the control dies with its parent.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    SetPropA(window, kNumberBoxProcProperty, reinterpret_cast<HANDLE>(previous));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NumberBox::BoxProc));
    return true;
}

void NumberBox::Destroy() {
    if (!window) return;
    HWND h = window;
    window = nullptr;
    if (auto previous = reinterpret_cast<WNDPROC>(GetPropA(h, kNumberBoxProcProperty)))
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropA(h, kNumberBoxProcProperty);
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
}

void NumberBox::SetValue(const char* withFormat, double value) {
    if (!window) return;
    char text[kMaxText + 1];
    FormatNumber(text, sizeof text, withFormat ? withFormat : format, value);
    SetWindowTextA(window, text);
}

double NumberBox::GetValue() const {
    if (!window) return 0.0;
    char text[kMaxText + 1] = {};
    GetWindowTextA(window, text, sizeof text);
    return ParseNumber(text);
}

LRESULT CALLBACK NumberBox::BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kNumberBoxProcProperty));
    const HWND parent = GetParent(hwnd);
    const auto self = reinterpret_cast<LPARAM>(hwnd);
    switch (msg) {
        case WM_SETFOCUS: SetCapture(hwnd); break;
        case WM_KILLFOCUS:
            ReleaseCapture();
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(LOWORD(wParam), kNumberBoxCommit), self);
            break;
        case WM_KEYDOWN:
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(LOWORD(wParam), kNumberBoxKey), self);
            break;
        case WM_MOUSEWHEEL: SendMessageA(parent, kNumberBoxWheel, wParam, self); break;
        case WM_NCDESTROY: {
            // Dying with the parent: undo the subclassing and let the object know.
            if (auto* box = reinterpret_cast<NumberBox*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)))
                box->window = nullptr;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            RemovePropA(hwnd, kNumberBoxProcProperty);
            if (previous) {
                SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
                return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
            }
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        }
        default: break;
    }
    return previous ? CallWindowProcA(previous, hwnd, msg, wParam, lParam)
                    : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace rq
