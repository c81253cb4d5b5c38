#include "ui/PrgBar.h"

#include <climits>
#include <cstring>

#include "ui/BarGeometry.h"

namespace rq {

namespace {

constexpr COLORREF kFillColour = 0xFFB496;
constexpr DWORD kWatchIntervalMs = 80;
constexpr DWORD kWatcherExitCode = 256;

// The frame is the window colour darkened by 0x32 in each channel; saturating per channel
// so that a dark window colour cannot borrow into the next channel.
COLORREF FrameColour(COLORREF c) {
    auto down = [](int v) { return v > 0x32 ? v - 0x32 : 0; };
    return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

}  // namespace

PrgBar::~PrgBar() { Destroy(); }

bool PrgBar::Create(COLORREF windowColour, HWND parentWindow, int left, int top, int right,
                    int bottom) {
    if (window) return false;
    width = right - left;
    height = bottom - top;
    innerWidth = width;
    std::memset(stopText, 0, sizeof stopText);
    std::strncpy(stopText, kStopText, sizeof stopText - 1);
    stopTextLength = static_cast<int>(std::strlen(stopText));
    fillBrush.Reset(CreateSolidBrush(kFillColour));
    emptyBrush.Reset(CreateSolidBrush(windowColour));
    framePen.Reset(CreatePen(PS_SOLID, 1, FrameColour(windowColour)));
    font.Reset(CreateFontA(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, "Times New Roman"));
    if (!BaseWnd::Create(windowColour, parentWindow, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                         left, top, right, bottom)) {
        Destroy();
        return false;
    }
    MeasureText();
    return true;
}

void PrgBar::Destroy() {
    // A computation may still be running when the owner goes: never leave the watcher behind.
    busy = 0;
    StopWatcher();
    font.Reset();
    fillBrush.Reset();
    emptyBrush.Reset();
    framePen.Reset();
    BaseWnd::Destroy();
}

void PrgBar::SetKeyStateReader(KeyStateReader reader) { keyReader.store(reader); }

void PrgBar::PollKeys() {
    KeyStateReader read = keyReader.load();
    if (!read) read = &GetAsyncKeyState;
    auto down = [read](int key) { return (read(key) & 0x8000) != 0; };
    if (down(VK_ESCAPE) && !down(VK_SHIFT) && !down(VK_CONTROL) && !down(VK_MENU))
        cancelRequested.store(1);
}

DWORD WINAPI PrgBar::WatcherMain(void* arg) {
    auto* bar = static_cast<PrgBar*>(arg);
    // Begin made the event before starting us and End closes it only after joining us.
    const HANDLE stop = bar->stopEvent.Get();
    while (WaitForSingleObject(stop, kWatchIntervalMs) == WAIT_TIMEOUT) bar->PollKeys();
    return kWatcherExitCode;
}

void PrgBar::StopWatcher() {
    if (stopEvent) SetEvent(stopEvent.Get());
    if (thread) WaitForSingleObject(thread.Get(), INFINITE);
    thread.Reset();
    stopEvent.Reset();
}

void PrgBar::DrawFrame() {
    HDC dc = pictureDc.Get();
    if (!dc) return;
    const int x0 = leftMargin, x1 = leftMargin + innerWidth - 1;
    const int y0 = 0, y1 = height - bottomMargin - 1;
    SelectIn pen(dc, framePen.Get());
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y0);  // top
    LineTo(dc, x1, y1);  // right
    LineTo(dc, x0, y1);  // bottom
    LineTo(dc, x0, y0);  // left
}

void PrgBar::MeasureText() {
    HDC dc = pictureDc.Get();
    SIZE extent{0, 0};
    if (dc) {
        SelectIn f(dc, font.Get());
        GetTextExtentPoint32A(dc, stopText, stopTextLength, &extent);
    }
    textRect.left = (width - extent.cx) / 2;
    textRect.top = (height - extent.cy) / 2;
    textRect.right = textRect.left + extent.cx;
    textRect.bottom = textRect.top + extent.cy;
}

void PrgBar::DrawStopText() {
    HDC dc = pictureDc.Get();
    if (!dc) return;
    SelectIn f(dc, font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, stopText, stopTextLength, &textRect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

void PrgBar::Begin(int steps) {
    if (busy) StopWatcher();  // a second Begin restarts rather than leaking the first watcher
    busy = 1;
    stopTextShown = 0;
    // A request left over from the previous phase must not cancel this one.
    cancelRequested.store(0);
    if (HDC dc = pictureDc.Get()) {
        RECT all{0, 0, width, height};
        FillRect(dc, &all, emptyBrush.Get());
        DrawFrame();
    }
    if (window) {
        ShowWindow(window, SW_SHOWNA);
        RepaintNow();
    }
    totalSteps = steps;
    stepCounter = 0;
    stepWidth = BarStepWidth(innerWidth, totalSteps);
    stopEvent.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (stopEvent) thread.Reset(CreateThread(nullptr, 0, &PrgBar::WatcherMain, this, 0, nullptr));
}

bool PrgBar::Step() {
    if (!busy) return true;
    const BarSpan span = BarStepSpan(stepCounter, stepWidth, innerWidth);
    RECT r{span.left, 1, span.right, height - bottomMargin - 1};
    if (stepCounter < INT_MAX) ++stepCounter;
    if (pictureDc && r.right > r.left && r.bottom > r.top) {
        FillRect(pictureDc.Get(), &r, fillBrush.Get());
        if (window) {
            InvalidateRect(window, &r, FALSE);
            UpdateWindow(window);
        }
    }
    return cancelRequested.exchange(0) == 0;
}

void PrgBar::End(int status) {
    if (!busy) return;
    if (status < 0) {
        DrawStopText();
        stopTextShown = 1;
        RepaintNow();
    } else {
        if (HDC dc = pictureDc.Get()) {
            RECT all{0, 0, width, height};
            FillRect(dc, &all, emptyBrush.Get());
        }
        RepaintNow();
        if (window) ShowWindow(window, SW_HIDE);
    }
    busy = 0;
    StopWatcher();
}

void PrgBar::OnSize(int newWidth, int newHeight, int) {
    leftMargin = 0;
    bottomMargin = 0;
    width = newWidth;
    height = newHeight;
    ResizePicture(newWidth, newHeight);
    innerWidth = newWidth;
    MeasureText();
    HDC dc = pictureDc.Get();
    if (!dc || !window || !(GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE)) return;
    RECT all{0, 0, width, height};
    FillRect(dc, &all, emptyBrush.Get());
    DrawFrame();
    // The progress reached so far: exactly the columns the steps done would have filled.
    stepWidth = BarStepWidth(innerWidth, totalSteps);
    const BarSpan done = BarFilledSpan(stepCounter, stepWidth, innerWidth);
    RECT filled{done.left, 1, done.right, height - bottomMargin - 1};
    if (filled.right > filled.left && filled.bottom > filled.top)
        FillRect(dc, &filled, fillBrush.Get());
    if (stopTextShown) DrawStopText();
    RepaintNow();
}

}  // namespace rq
