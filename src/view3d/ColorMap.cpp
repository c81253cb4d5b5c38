// ColorMap: the GDI+ resource bitmaps, the two-thumb slider and the colour map editor.
#include "view3d/ColorMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// GDI+'s headers want min and max as they had them before NOMINMAX.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>

#include "ui/Module.h"

namespace rq {

// ---------------------------------------------------------------- bitmaps

CGdiPlusBitmap::~CGdiPlusBitmap() { Empty(); }

void CGdiPlusBitmap::Empty() {
    delete bitmap;
    bitmap = nullptr;
}

CGdiPlusBitmapResource::~CGdiPlusBitmapResource() { Empty(); }

void CGdiPlusBitmapResource::Empty() {
    CGdiPlusBitmap::Empty();
    if (buffer) {
        GlobalFree(buffer);
        buffer = nullptr;
    }
}

bool CGdiPlusBitmapResource::Load(int id, const char* type, HMODULE module) {
    Empty();
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!res) return false;
    const DWORD size = SizeofResource(module, res);
    if (size == 0) return false;
    HGLOBAL loaded = LoadResource(module, res);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return false;
    buffer = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!buffer) return false;
    void* dst = GlobalLock(buffer);
    if (!dst) {
        Empty();
        return false;
    }
    std::memcpy(dst, data, size);
    GlobalUnlock(buffer);
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(buffer, FALSE, &stream) != S_OK || !stream) {
        Empty();
        return false;
    }
    bitmap = Gdiplus::Bitmap::FromStream(stream);
    stream->Release();
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) {
        Empty();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- slider

PngSlider::~PngSlider() { Destroy(); }

bool PngSlider::Create(HWND parentWindow, int left, int top, int right, int bottom, COLORREF colour,
                       double lo, double hi) {
    if (window) return false;
    if (!classUse.Acquire(Class())) return false;
    parent = parentWindow;
    minimum = lo;
    maximum = hi > lo ? hi : lo + 1;
    width = right - left;
    height = bottom - top;
    background.Reset(CreateSolidBrush(colour));
    images[0].Load(kFirstThumbImage, "PNG", ModuleInstance());
    images[1].Load(kSecondThumbImage, "PNG", ModuleInstance());
    window = CreateWindowExA(0, kSliderClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, left, top,
                             width, height, parent, nullptr, ModuleInstance(), this);
    if (!window) {
        Destroy();
        return false;
    }
    {
        WindowDc dc(window);
        picture.CreateSized(dc.Get(), width, height);
    }
    SetValue(minimum, 1);
    SetValue(maximum, 2);
    return true;
}

void PngSlider::Destroy() {
    if (window) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        window = nullptr;
    }
    picture.Reset();
    background.Reset();
    images[0].Empty();
    images[1].Empty();
    classUse.Release();
}

bool PngSlider::ThumbLoaded(int thumb) const { return images[thumb == 2 ? 1 : 0].Get() != nullptr; }

double PngSlider::PixelOf(double value) const {
    const double p =
        kTrackBottom - (value - minimum) * (kTrackBottom - kTrackTop) / (maximum - minimum);
    return std::clamp(p, static_cast<double>(kTrackTop), static_cast<double>(kTrackBottom));
}

double PngSlider::ValueOf(double pixel) const {
    return minimum - (maximum - minimum) * (pixel - kTrackBottom) / (kTrackBottom - kTrackTop);
}

void PngSlider::SetValue(double value, int thumb) {
    const int i = thumb == 2 ? 1 : 0;
    values[i] = std::clamp(value, minimum, maximum);
    pixels[i] = PixelOf(values[i]);
    Paint();
}

RECT PngSlider::ThumbRect(int thumb) const {
    const int i = thumb == 2 ? 1 : 0;
    int w = 25, h = 9;
    if (Gdiplus::Bitmap* b = images[i].Get()) {
        w = static_cast<int>(b->GetWidth());
        h = static_cast<int>(b->GetHeight());
    }
    const int x = (kTrackLeft + kTrackRight - w) / 2 + 1;
    const int y = static_cast<int>(std::lround(pixels[i])) - h / 2;
    return RECT{x, y, x + w, y + h};
}

void PngSlider::Paint() {
    HDC dc = picture.Get();
    if (!dc) return;
    RECT all{0, 0, width, height};
    FillRect(dc, &all, background.Get());
    if (IsWindowEnabled(window)) {
        Gdiplus::Graphics g(dc);
        for (int t = 1; t <= 2; ++t) {
            if (Gdiplus::Bitmap* b = images[t - 1].Get()) {
                const RECT r = ThumbRect(t);
                g.DrawImage(b, static_cast<INT>(r.left), static_cast<INT>(r.top),
                            static_cast<INT>(r.right - r.left), static_cast<INT>(r.bottom - r.top));
            }
        }
    }
    if (window) InvalidateRect(window, nullptr, FALSE);
}

void PngSlider::Notify(UINT msg, WPARAM wParam, LPARAM lParam) const {
    if (parent) SendMessageA(parent, msg, wParam, lParam);
}

void PngSlider::MoveThumb(int thumb, double pixelDelta) {
    const int i = thumb == 2 ? 1 : 0;
    const double before = values[i];
    pixels[i] = std::clamp(pixels[i] + pixelDelta, static_cast<double>(kTrackTop),
                           static_cast<double>(kTrackBottom));
    values[i] = ValueOf(pixels[i]);
    Paint();
    float change = static_cast<float>(values[i] - before);
    Notify(kMsgThumbMoved, static_cast<WPARAM>(thumb), reinterpret_cast<LPARAM>(&change));
}

WindowClass& PngSlider::Class() {
    static WindowClass c(
        {kSliderClassName, &AttachedWindowProc<PngSlider, &PngSlider::Route>, CS_DBLCLKS});
    return c;
}

LRESULT PngSlider::Route(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCDESTROY) window = nullptr;
    // The messages of the creation itself come before Create has the handle: default.
    if (!window) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return Handle(msg, wParam, lParam);
}

LRESULT PngSlider::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    const int y = static_cast<short>(HIWORD(lParam));
    const POINT pt{static_cast<short>(LOWORD(lParam)), y};
    switch (msg) {
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            int thumb = 0;
            RECT r1 = ThumbRect(1), r2 = ThumbRect(2);
            if (PtInRect(&r1, pt))
                thumb = 1;
            else if (PtInRect(&r2, pt))
                thumb = 2;
            if (thumb) {
                SetCapture(window);
                dragging = true;
                active = thumb;
                lastY = y;
                Notify(kMsgThumbDrag, static_cast<WPARAM>(thumb), 1);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging && active) {
                const int dy = y - lastY;
                lastY = y;
                if (dy != 0) MoveThumb(active, dy);
            }
            return 0;
        case WM_LBUTTONUP:
            if (dragging) {
                ReleaseCapture();
                dragging = false;
                Notify(kMsgThumbDrag, static_cast<WPARAM>(active), 0);
            }
            return 0;
        case WM_LBUTTONDBLCLK: {
            const double middle = (minimum + maximum) / 2;
            for (int t = 1; t <= 2; ++t) {
                const double before = values[t - 1];
                SetValue(middle, t);
                float change = static_cast<float>(values[t - 1] - before);
                Notify(kMsgThumbMoved, static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(&change));
            }
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SHIFT) {
                Notify(kMsgShiftDown, 0, reinterpret_cast<LPARAM>(window));
                return 0;
            }
            if ((wParam == VK_UP || wParam == VK_DOWN) && active) {
                const int step = (GetKeyState(VK_CONTROL) & 0x8000) ? 4
                                 : (GetKeyState(VK_SHIFT) & 0x8000) ? 8
                                                                    : 2;
                MoveThumb(active, wParam == VK_UP ? -step : step);
            }
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SHIFT) Notify(kMsgShiftUp, 0, reinterpret_cast<LPARAM>(window));
            return 0;
        case WM_MOUSEWHEEL:
            if (active) {
                const int m = (GetKeyState(VK_SHIFT) & 0x8000)     ? 8
                              : (GetKeyState(VK_CONTROL) & 0x8000) ? 4
                                                                   : 1;
                MoveThumb(active, GET_WHEEL_DELTA_WPARAM(wParam) * m / -120.0);
            }
            return 0;
        case WM_KILLFOCUS: Notify(kMsgSliderBlur, 0, reinterpret_cast<LPARAM>(window)); return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_ENABLE: Paint(); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            if (picture)
                BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                       ps.rcPaint.bottom - ps.rcPaint.top, picture.Get(), ps.rcPaint.left,
                       ps.rcPaint.top, SRCCOPY);
            EndPaint(window, &ps);
            return 0;
        }
        default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- editor

DlgColorMap::~DlgColorMap() { Destroy(); }

bool DlgColorMap::Create(COLORREF colour, CQVGraph3D* plotObject, HWND parentWindow, int left,
                         int top, int right, int bottom) {
    plot = plotObject;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) != Gdiplus::Ok) gdiplusToken = 0;
    if (!BaseWnd::Create(colour, parentWindow,
                         WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU, left, top,
                         right, bottom))
        return false;
    RECT client;
    GetClientRect(window, &client);
    ResizePicture(client.right, client.bottom);
    FillPicture();
    const int x = (client.right - 45) / 2;
    bar = RECT{x, 10, x + 20, 190};
    slider.Create(window, x + 20, 5, x + 46, 195, colour, 0, colours - 1);
    slider.SetValue(0, 1);
    slider.SetValue(colours - 1, 2);
    return true;
}

void DlgColorMap::Destroy() {
    slider.Destroy();
    BaseWnd::Destroy();
    if (gdiplusToken) {
        Gdiplus::GdiplusShutdown(gdiplusToken);
        gdiplusToken = 0;
    }
}

void DlgColorMap::Show() {
    if (!window) return;
    if (IsWindowVisible(window)) {
        BringWindowToTop(window);
        return;
    }
    ShowWindow(window, SW_SHOW);
    PaintBar();
}

void DlgColorMap::Hide() {
    if (window) ShowWindow(window, SW_HIDE);
}

int DlgColorMap::OnClose() {
    Hide();
    return 0;
}

void DlgColorMap::PaintBar() {
    HDC dc = PictureDc();
    if (!dc || !plot || !gdiplusToken) return;
    ColourTable table;
    plot->Lock();
    table = plot->Model().colours;
    plot->Unlock();
    Gdiplus::Color blend[9];
    Gdiplus::REAL positions[9];
    auto colourOf = [&](int entry) {
        const Rgb c = table.entries.empty()
                          ? Rgb{}
                          : table.entries[static_cast<size_t>(
                                std::clamp(entry, 0, static_cast<int>(table.entries.size()) - 1))];
        return Gdiplus::Color(255, static_cast<BYTE>(c.r * 255), static_cast<BYTE>(c.g * 255),
                              static_cast<BYTE>(c.b * 255));
    };
    blend[0] = colourOf(std::min(63, table.count - 1));
    positions[0] = 0;
    for (int k = 7, i = 1; k >= 0; --k, ++i) {
        blend[i] = colourOf(k * 64 / 9);
        positions[i] = static_cast<Gdiplus::REAL>(i * 0.125);
    }
    Gdiplus::Graphics g(dc);
    const Gdiplus::Rect r(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(r.X, r.Y),
                                       Gdiplus::Point(r.X, r.Y + r.Height), blend[0], blend[8]);
    brush.SetInterpolationColors(blend, positions, 9);
    g.FillRectangle(&brush, r);
    RepaintNow();
}

LRESULT DlgColorMap::OnUserMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message != kMsgThumbMoved || !plot) return 0;
    const int thumb = static_cast<int>(wParam);
    plot->Lock();
    ColourTable& t = plot->Model().colours;
    if (thumb == 1)
        t.SetLowerFromThumb(slider.Value(1));
    else if (thumb == 2)
        t.SetUpperFromThumb(slider.Value(2));
    plot->Unlock();
    plot->RequestRedraw();
    return 1;
}

}  // namespace rq
