// ColorMap: the colour map editor of the 3D window (DlgColorMap), its two-thumb slider
// (PngSlider, window class "QV_SLIDERPNGFX_KXIR") and the GDI+ bitmaps of the thumbs, loaded
// from PNG resources of the module.
//
// The editor shows the plot's colour table as a vertical bar and moves the table's lower
// and upper bounds with the slider's thumbs (the first thumb the lower bound, the second
// the upper one); the plot's colour table is changed under the plot's lock and a redraw is
// posted after every change. User-interface thread only.
#pragma once

#include <windows.h>

#include "ui/BaseWnd.h"
#include "ui/WindowClass.h"
#include "ui/WindowMessages.h"
#include "view3d/Graph3D.h"

namespace Gdiplus {
class Bitmap;
}

namespace rq {

inline constexpr const char* kSliderClassName = "QV_SLIDERPNGFX_KXIR";
// The slider's notifications to its parent are kMsgThumbMoved and the others of
// ui/WindowMessages.h.
inline constexpr int kFirstThumbImage = 118, kSecondThumbImage = 117;

// A GDI+ bitmap, deleted with its owner.
class CGdiPlusBitmap {
public:
    CGdiPlusBitmap() = default;
    virtual ~CGdiPlusBitmap();
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;
    Gdiplus::Bitmap* Get() const { return bitmap; }
    void Empty();

protected:
    Gdiplus::Bitmap* bitmap = nullptr;  // owned
};

// A GDI+ bitmap decoded from a resource, with the movable memory block behind its stream.
class CGdiPlusBitmapResource final : public CGdiPlusBitmap {
public:
    ~CGdiPlusBitmapResource() override;
    // Any failure frees the block and leaves no bitmap.
    bool Load(int id, const char* type, HMODULE module);
    void Empty();

private:
    HGLOBAL buffer = nullptr;  // owned
};

class PngSlider {
public:
    static constexpr int kTrackLeft = 11, kTrackTop = 6, kTrackRight = 12, kTrackBottom = 184;

    PngSlider() = default;
    ~PngSlider();
    PngSlider(const PngSlider&) = delete;
    PngSlider& operator=(const PngSlider&) = delete;

    // A child of `parent` at the rectangle, values minimum .. maximum (bottom .. top).
    bool Create(HWND parent, int left, int top, int right, int bottom, COLORREF background,
                double minimum, double maximum);
    void Destroy();
    void SetValue(double value, int thumb);
    double Value(int thumb) const { return thumb == 2 ? values[1] : values[0]; }
    double Pixel(int thumb) const { return thumb == 2 ? pixels[1] : pixels[0]; }
    int ActiveThumb() const { return active; }
    bool ThumbLoaded(int thumb) const;
    HWND Window() const { return window; }
    double PixelOf(double value) const;
    double ValueOf(double pixel) const;

private:
    static WindowClass& Class();  // "QV_SLIDERPNGFX_KXIR"
    LRESULT Route(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void MoveThumb(int thumb, double pixelDelta);
    void Paint();
    RECT ThumbRect(int thumb) const;
    void Notify(UINT msg, WPARAM wParam, LPARAM lParam) const;

    HWND parent = nullptr, window = nullptr;
    MemoryDc picture;
    BrushOwner background;
    CGdiPlusBitmapResource images[2];
    double minimum = 0, maximum = 1;
    double values[2] = {0, 1};
    double pixels[2] = {kTrackBottom, kTrackTop};
    int active = 0;  // 0 none, 1 or 2
    bool dragging = false;
    int lastY = 0;
    int width = 0, height = 0;
    ClassUse classUse;  // held from Create to Destroy
};

class DlgColorMap : public BaseWnd {
public:
    static constexpr int kColours = 64;

    DlgColorMap() = default;
    ~DlgColorMap() override;

    // Hidden; starts GDI+, the bar and the slider with its thumbs at the ends.
    bool Create(COLORREF background, CQVGraph3D* plot, HWND parent, int left, int top, int right,
                int bottom);
    void Destroy();
    void Show();
    void Hide();

    PngSlider& Slider() { return slider; }
    const RECT& Bar() const { return bar; }

    LRESULT OnUserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnClose() override;

private:
    void PaintBar();

    ULONG_PTR gdiplusToken = 0;
    int colours = kColours;
    RECT bar = {};
    CQVGraph3D* plot = nullptr;  // not owned
    PngSlider slider;
};

}  // namespace rq
