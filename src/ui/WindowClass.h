// The window skeleton every custom window of the plug-in is built on: its class and its
// window procedure.
//
// WindowClass: one window class of this module (the instance of ui/Module.h), registered
// when its first window needs it and unregistered after its last window is gone. A host may
// free the DLL and load it again (hosts do when they scan their plug-ins): a class left
// registered would keep a window procedure pointing into the freed image, and the next
// window of that name would call into it. So every class the module registers is a
// WindowClass, every window holds a ClassUse from before its creation until after its
// destruction, and nothing else calls RegisterClass.
//
// AttachedWindowProc: the one window procedure of these classes. The object comes as the
// creation parameter (CreateWindowEx's last argument) and is kept in the window's user data
// from WM_CREATE on; the messages before it (WM_NCCREATE, WM_NCCALCSIZE) and those of a
// window whose object has let go (user data 0) get the default handling. WM_NCDESTROY, the
// last message a window gets, drops the pointer before the object sees it. The object's
// handler sees WM_CREATE, where it takes its window handle, and WM_NCDESTROY, where it
// forgets it.
//
// The live counts are locked (the 3D plot's window lives on its render thread).
#pragma once
#include <windows.h>

#include <mutex>

namespace rq {

struct WindowClassInfo {
    const char* name;    // the class name
    WNDPROC procedure;   // AttachedWindowProc of the class's object type
    UINT style;          // CS_ flags
    WORD iconId = 0;     // icon resource of the module; 0: none
};

class WindowClass {
public:
    explicit WindowClass(const WindowClassInfo& info) : info_(info) {}
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    const char* Name() const { return info_.name; }
    // Windows (ClassUses) holding the class now.
    int Uses() const;

private:
    friend class ClassUse;
    bool Acquire();
    void Release();

    const WindowClassInfo info_;
    mutable std::mutex lock_;
    int uses_ = 0;  // under lock_
};

// One window's hold on its class. Acquire before creating the window, Release after it is
// destroyed (a class that still has a window cannot be unregistered).
class ClassUse {
public:
    ClassUse() = default;
    ~ClassUse() { Release(); }
    ClassUse(const ClassUse&) = delete;
    ClassUse& operator=(const ClassUse&) = delete;

    // Registers the class for its first use (a class that is registered already is taken as
    // it is). False, and nothing held, when it can be neither registered nor found; true at
    // once when this use holds it already.
    bool Acquire(WindowClass& windowClass);
    // Unregisters the class after its last use. Safe to call twice.
    void Release();
    bool Held() const { return class_ != nullptr; }

private:
    WindowClass* class_ = nullptr;
};

template <class T, LRESULT (T::*Handle)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK AttachedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpCreateParams)
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    T* self = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    return (self->*Handle)(hwnd, msg, wParam, lParam);
}

}  // namespace rq
