#include "ui/WindowClass.h"

#include "ui/Module.h"

namespace rq {

int WindowClass::Uses() const {
    std::lock_guard<std::mutex> hold(lock_);
    return uses_;
}

bool WindowClass::Acquire() {
    std::lock_guard<std::mutex> hold(lock_);
    if (uses_ == 0) {
        const HINSTANCE instance = ModuleInstance();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = info_.style;
        wc.lpfnWndProc = info_.procedure;
        wc.hInstance = instance;
        if (info_.iconId != 0) wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(info_.iconId));
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        wc.lpszClassName = info_.name;
        if (!RegisterClassExA(&wc)) {
            // Registered already (by whoever left it): taken as it is, and ours to remove
            // with the last window.
            WNDCLASSEXA found{};
            found.cbSize = sizeof found;
            if (!GetClassInfoExA(instance, info_.name, &found)) return false;
        }
    }
    ++uses_;
    return true;
}

void WindowClass::Release() {
    std::lock_guard<std::mutex> hold(lock_);
    if (uses_ > 0 && --uses_ == 0) UnregisterClassA(info_.name, ModuleInstance());
}

bool ClassUse::Acquire(WindowClass& windowClass) {
    if (class_) return true;
    if (!windowClass.Acquire()) return false;
    class_ = &windowClass;
    return true;
}

void ClassUse::Release() {
    if (!class_) return;
    WindowClass* c = class_;
    class_ = nullptr;
    c->Release();
}

}  // namespace rq
