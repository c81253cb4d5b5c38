// BaseWnd: the window base of every custom window of the plug-in.
//
// A window of the private class "QV_MYBASEWND_KXIR" whose one static procedure finds the
// object in the window's user data (stored at WM_CREATE from the creation parameter;
// messages before that get default handling) and turns messages into the virtual calls
// below. The window paints from an off-screen picture: a memory DC of the client size that
// derived classes draw into and then Redraw. The class is registered before the first live
// window of the module and unregistered after the last one is destroyed.
//
// Message rules beyond the plain slot mapping:
//  - left/right button down first focuses the window (when enabled and not focused) and
//    raises it to the top of its siblings; focus gained raises it too;
//  - WM_PAINT calls OnPaint with the paint rectangle; the wheel position arrives in client
//    coordinates; WM_GETDLGCODE answers DLGC_WANTALLKEYS;
//  - WM_CLOSE is swallowed when OnClose returns 0;
//  - key down/up return the slot's result; every message from 0x8000 up returns
//    OnUserMessage's result; everything else ends in DefWindowProc (except paint, create
//    and the wheel, which we handle completely).
//
// The class and the window procedure are the toolkit's skeleton (ui/WindowClass.h).
//
// UI thread only, apart from the live count, which is locked.
#pragma once
#include <windows.h>

#include "ui/GdiOwners.h"
#include "ui/WindowClass.h"
#include "ui/WindowMessages.h"

namespace rq {

inline constexpr const char* kBaseWndClassName = "QV_MYBASEWND_KXIR";

class BaseWnd {
public:
    BaseWnd() = default;
    BaseWnd(const BaseWnd&) = delete;
    BaseWnd& operator=(const BaseWnd&) = delete;

    // Registers the class when needed and creates the window (right - left by bottom - top,
    // no title, no menu). Shows and updates it when `style` has WS_VISIBLE. False, and no
    // window, when the class is neither registrable nor registered, or creation fails.
    bool Create(COLORREF backColour, HWND parent, DWORD style, int left, int top, int right,
                int bottom);
    // Releases the brush and both DCs, destroys the window (if the system has not already),
    // and unregisters the class after the module's last live window. Safe to call twice.
    void Destroy();

    HWND Window() const { return window; }
    HWND Parent() const { return parent; }
    HDC PictureDc() const { return pictureDc.Get(); }
    HDC BitmapDc() const { return bitmapDc.Get(); }
    COLORREF BackColour() const { return backColour; }
    HBRUSH BackBrush() const { return backBrush.Get(); }
    // Resource id of the background bitmap; set before Create (0 = none).
    void SetBackBitmap(WORD resourceId) { backBitmapId = resourceId; }

    // Windows of the class alive in this module (created and not yet destroyed).
    static int LiveCount();

    // ---- message handlers, in the order of the table of virtual operations ----
    virtual void OnCreate(HWND window);
    virtual void OnPaint(HDC paintDc, const RECT& paintRect);
    virtual void OnSize(int width, int height, int sizeType);
    virtual void OnLButtonDown(int x, int y, WPARAM keyFlags);
    virtual void OnLButtonUp(int x, int y, WPARAM keyFlags);
    virtual void OnLButtonDblClk(int x, int y, WPARAM keyFlags);
    virtual void OnRButtonDown(int x, int y, WPARAM keyFlags);
    virtual void OnRButtonUp(int x, int y, WPARAM keyFlags);
    virtual void OnMouseMove(int x, int y, WPARAM keyFlags);
    virtual void OnMouseWheel(int x, int y, WPARAM wheel);  // x, y in client coordinates
    virtual void OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    virtual void OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual void OnMouseLeave();
    virtual void OnKillFocus();
    virtual void OnSetFocus();
    virtual void OnSizing(WPARAM wParam, LPARAM lParam);
    virtual void OnReserved(int value);  // never dispatched; keeps the table's shape
    virtual void OnMouseHover(int x, int y);
    virtual LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
    virtual void OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnUserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual int OnClose();  // 0 keeps the window open
    virtual void OnShowWindow(BOOL shown);
    virtual void OnNotify(WPARAM wParam, LPARAM lParam);
    virtual void OnDestroy();
    virtual void OnEnterSizeMove();
    virtual void OnExitSizeMove();
    // Refills the picture from the background; with `invalidate`, repaints the window now.
    virtual void Redraw(int invalidate);

    // A live window must not keep a pointer to a dead object: the destructor detaches and
    // destroys a window that Destroy has not.
    virtual ~BaseWnd();

protected:
    // Fills the whole picture from the background bitmap, or with the background brush.
    void FillPicture();
    // Gives the picture a new bitmap of width x height (the old one is deleted).
    bool ResizePicture(int width, int height);
    // Invalidates the whole window without erasing and repaints it at once.
    void RepaintNow();
    // Replaces the background colour and its brush.
    void SetBackground(COLORREF colour);

    HWND window = nullptr;    // null until created; owned
    HWND parent = nullptr;    // the parent passed at creation; not owned
    MemoryDc pictureDc;       // the window's picture, client size
    MemoryDc bitmapDc;        // the background bitmap, or empty
    COLORREF backColour = 0;  // given at creation
    BrushOwner backBrush;     // solid brush of backColour
    WORD backBitmapId = 0;    // 0 = none

private:
    static WindowClass& Class();
    LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void ReleaseWindow();

    ClassUse classUse;  // held from Create to Destroy: one unit of the class's live count
};

}  // namespace rq
