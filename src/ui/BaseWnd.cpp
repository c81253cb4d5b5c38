#include "ui/BaseWnd.h"

#include <windowsx.h>

#include "ui/Module.h"

namespace rq {

namespace {

constexpr WORD kClassIconId = 129;

}  // namespace

WindowClass& BaseWnd::Class() {
    static WindowClass c({kBaseWndClassName, &AttachedWindowProc<BaseWnd, &BaseWnd::Dispatch>,
                          CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, kClassIconId});
    return c;
}

int BaseWnd::LiveCount() { return Class().Uses(); }

bool BaseWnd::Create(COLORREF colour, HWND parentWindow, DWORD style, int left, int top, int right,
                     int bottom) {
    if (window || classUse.Held()) return false;
    if (!classUse.Acquire(Class())) return false;
    backColour = colour;
    parent = parentWindow;
    HWND h = CreateWindowExA(0, kBaseWndClassName, "", style, left, top, right - left, bottom - top,
                             parentWindow, nullptr, ModuleInstance(), this);
    if (!h) {
        Destroy();
        return false;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(h, SW_SHOW);
        UpdateWindow(h);
    }
    return true;
}

void BaseWnd::Destroy() {
    // The window goes first so that nothing it still handles finds a half-released object.
    if (window) DestroyWindow(window);
    window = nullptr;
    backBrush.Reset();
    pictureDc.Reset();
    bitmapDc.Reset();
    classUse.Release();
}

void BaseWnd::ReleaseWindow() {
    if (window) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    Destroy();
}

BaseWnd::~BaseWnd() { ReleaseWindow(); }

LRESULT BaseWnd::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    auto focusAndRaise = [hwnd] {
        if (GetFocus() != hwnd && IsWindowEnabled(hwnd)) SetFocus(hwnd);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    };
    switch (msg) {
        case WM_CREATE:
            // Taken here as well as in OnCreate so that an override that forgets the base
            // call still gets its messages.
            window = hwnd;
            OnCreate(hwnd);
            return 0;
        case WM_NCDESTROY:
            // The system may destroy us (with the parent, or by default close handling):
            // forget the handle so that Destroy does not touch a dead or reused one.
            window = nullptr;
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (window) OnPaint(dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE: OnSize(LOWORD(lParam), HIWORD(lParam), static_cast<int>(wParam)); break;
        case WM_LBUTTONDOWN:
            focusAndRaise();
            OnLButtonDown(x, y, wParam);
            break;
        case WM_LBUTTONUP: OnLButtonUp(x, y, wParam); break;
        case WM_LBUTTONDBLCLK: OnLButtonDblClk(x, y, wParam); break;
        case WM_RBUTTONDOWN:
            focusAndRaise();
            OnRButtonDown(x, y, wParam);
            break;
        case WM_RBUTTONUP: OnRButtonUp(x, y, wParam); break;
        case WM_MOUSEMOVE: OnMouseMove(x, y, wParam); break;
        case WM_MOUSEWHEEL: {
            POINT pt{x, y};
            ScreenToClient(hwnd, &pt);
            OnMouseWheel(pt.x, pt.y, wParam);
            return 0;  // handled: the default would hand the wheel to the parent as well
        }
        case WM_NCLBUTTONDBLCLK: OnNcLButtonDblClk(wParam, lParam); break;
        case WM_NCLBUTTONDOWN: OnNcLButtonDown(wParam, lParam); break;
        case WM_MOUSELEAVE: OnMouseLeave(); break;
        case WM_KILLFOCUS: OnKillFocus(); break;
        case WM_SETFOCUS:
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            OnSetFocus();
            break;
        case WM_SIZING: OnSizing(wParam, lParam); break;
        case WM_MOUSEHOVER: OnMouseHover(x, y); break;
        case WM_KEYDOWN: return OnKeyDown(wParam, lParam);
        case WM_KEYUP: return OnKeyUp(wParam, lParam);
        case WM_COMMAND: OnCommand(wParam, lParam); break;
        case WM_TIMER: OnTimer(wParam, lParam); break;
        case WM_CLOSE:
            if (OnClose() == 0) return 0;
            break;
        case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam)); break;
        case WM_NOTIFY: OnNotify(wParam, lParam); break;
        case WM_DESTROY: OnDestroy(); break;
        case WM_ENTERSIZEMOVE: OnEnterSizeMove(); break;
        case WM_EXITSIZEMOVE: OnExitSizeMove(); break;
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        default:
            if (msg >= kFirstUserMessage) return OnUserMessage(hwnd, msg, wParam, lParam);
            break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void BaseWnd::OnCreate(HWND h) {
    window = h;
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    backBrush.Reset(CreateSolidBrush(backColour));

    HBITMAP background = nullptr;
    if (backBitmapId != 0) {
        background = static_cast<HBITMAP>(
            LoadImageA(ModuleInstance(), MAKEINTRESOURCEA(backBitmapId), IMAGE_BITMAP, 0, 0, 0));
        BITMAP info{};
        if (background && GetObjectA(background, sizeof info, &info) && info.bmWidth > 0 &&
            info.bmHeight > 0) {
            // Size the window so that its client area is exactly the bitmap.
            RECT wr, cr;
            GetWindowRect(h, &wr);
            GetClientRect(h, &cr);
            const int w = (wr.right - wr.left) - cr.right + info.bmWidth;
            const int ht = (wr.bottom - wr.top) - cr.bottom + info.bmHeight;
            SetWindowPos(h, nullptr, 0, 0, w, ht, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (background) {
            DeleteObject(background);
            background = nullptr;
        }
    }

    RECT client;
    GetClientRect(h, &client);
    WindowDc screen(h);
    pictureDc.CreateSized(screen.Get(), client.right, client.bottom);
    if (background) bitmapDc.Create(screen.Get(), background);
    FillPicture();
    if (pictureDc) SetBkMode(pictureDc.Get(), TRANSPARENT);
    Redraw(1);
}

void BaseWnd::OnPaint(HDC paintDc, const RECT& r) {
    if (!pictureDc) return;
    BitBlt(paintDc, r.left, r.top, r.right - r.left, r.bottom - r.top, pictureDc.Get(), r.left,
           r.top, SRCCOPY);
}

void BaseWnd::OnSize(int, int, int) {}
void BaseWnd::OnLButtonDown(int, int, WPARAM) {}
void BaseWnd::OnLButtonUp(int, int, WPARAM) {}
void BaseWnd::OnLButtonDblClk(int, int, WPARAM) {}
void BaseWnd::OnRButtonDown(int, int, WPARAM) {}
void BaseWnd::OnRButtonUp(int, int, WPARAM) {}
void BaseWnd::OnMouseMove(int, int, WPARAM) {}
void BaseWnd::OnMouseWheel(int, int, WPARAM) {}
void BaseWnd::OnNcLButtonDblClk(WPARAM, LPARAM) {}
void BaseWnd::OnNcLButtonDown(WPARAM, LPARAM) {}
void BaseWnd::OnMouseLeave() {}
void BaseWnd::OnKillFocus() {}
void BaseWnd::OnSetFocus() {}
void BaseWnd::OnSizing(WPARAM, LPARAM) {}
void BaseWnd::OnReserved(int) {}
void BaseWnd::OnMouseHover(int, int) {}
LRESULT BaseWnd::OnKeyDown(WPARAM, LPARAM) { return 0; }
LRESULT BaseWnd::OnKeyUp(WPARAM, LPARAM) { return 0; }
void BaseWnd::OnCommand(WPARAM, LPARAM) {}
void BaseWnd::OnTimer(WPARAM, LPARAM) {}
LRESULT BaseWnd::OnUserMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
int BaseWnd::OnClose() { return 1; }
void BaseWnd::OnShowWindow(BOOL) {}
void BaseWnd::OnNotify(WPARAM, LPARAM) {}
void BaseWnd::OnDestroy() {}
void BaseWnd::OnEnterSizeMove() {}
void BaseWnd::OnExitSizeMove() {}

void BaseWnd::Redraw(int invalidate) {
    FillPicture();
    if (invalidate) RepaintNow();
}

void BaseWnd::FillPicture() {
    if (!pictureDc) return;
    BITMAP info{};
    if (!GetObjectA(pictureDc.Bitmap(), sizeof info, &info)) return;
    if (bitmapDc) {
        BitBlt(pictureDc.Get(), 0, 0, info.bmWidth, info.bmHeight, bitmapDc.Get(), 0, 0, SRCCOPY);
    } else if (backBrush) {
        RECT r{0, 0, info.bmWidth, info.bmHeight};
        FillRect(pictureDc.Get(), &r, backBrush.Get());
    }
}

bool BaseWnd::ResizePicture(int width, int height) {
    if (!window || !pictureDc) return false;
    WindowDc screen(window);
    return pictureDc.ReplaceBitmap(
        CreateCompatibleBitmap(screen.Get(), width > 0 ? width : 1, height > 0 ? height : 1));
}

void BaseWnd::RepaintNow() {
    if (!window) return;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

void BaseWnd::SetBackground(COLORREF colour) {
    backColour = colour;
    backBrush.Reset(CreateSolidBrush(colour));
}

}  // namespace rq
