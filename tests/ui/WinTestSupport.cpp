#include "WinTestSupport.h"

namespace uitest {

namespace {
constexpr const char* kParentClass = "RQ_TEST_PARENT";
}

ParentWindow::ParentWindow() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ParentWindow::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kParentClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassExA(&wc);  // fails harmlessly when a previous test registered it
    hwnd_ = CreateWindowExA(0, kParentClass, "ui test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            640, 400, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    // Left hidden: under Wine every top-level window mapped on the X server costs seconds to
    // take down again, and the children draw into their pictures all the same.
    Pump();
}

ParentWindow::~ParentWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Pump();
}

LRESULT CALLBACK ParentWindow::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<ParentWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && (msg == WM_COMMAND || msg >= 0x8000)) {
        Received r{msg, wp, lp};
        self->log.push_back(r);
        if (self->onReceive) self->onReceive(r);
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

COLORREF Stored(HDC dc, COLORREF colour) { return GetNearestColor(dc, colour); }

Columns InkColumns(HDC dc, int width, int height, COLORREF back) {
    Columns c{-1, -1};
    const COLORREF b = Stored(dc, back);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (GetPixel(dc, x, y) != b) {
                if (c.first < 0) c.first = x;
                c.last = x;
                break;
            }
    return c;
}

}  // namespace uitest
