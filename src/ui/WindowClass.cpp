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
        wc.style = spec_.style;
        wc.lpfnWndProc = spec_.procedure;
        wc.hInstance = instance;
        if (spec_.iconId != 0) wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(spec_.iconId));
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        wc.lpszClassName = spec_.name;
        if (!RegisterClassExA(&wc)) {
            // Registered already (by whoever left it): taken as it is, and ours to remove
            // with the last window.
            WNDCLASSEXA found{};
            found.cbSize = sizeof found;
            if (!GetClassInfoExA(instance, spec_.name, &found)) return false;
        }
    }
    ++uses_;
    return true;
}

void WindowClass::Release() {
    std::lock_guard<std::mutex> hold(lock_);
    if (uses_ > 0 && --uses_ == 0) UnregisterClassA(spec_.name, ModuleInstance());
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
