// Small owners for GDI and kernel handles: each releases what it holds, exactly once.
//
// GdiObject<T>   a pen, brush, font or bitmap; DeleteObject on reset.
// MemoryDc       a memory device context with the bitmap it owns selected into it; the DC's
//                original bitmap is put back before either is deleted.
// SelectIn       selects an object into a DC for one scope and restores the previous one, so
//                that no owner ever deletes an object that is still selected.
// KernelHandle   an event or thread handle; CloseHandle on reset.
#pragma once
#include <windows.h>

#include <utility>

namespace rq {

template <typename T>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(T h) : h_(h) {}
    ~GdiObject() { Reset(); }
    GdiObject(GdiObject&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    GdiObject& operator=(GdiObject&& o) noexcept {
        if (this != &o) Reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    void Reset(T h = nullptr) {
        if (h_ && h_ != h) DeleteObject(h_);
        h_ = h;
    }
    T Get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    T h_ = nullptr;
};

using BrushOwner = GdiObject<HBRUSH>;
using PenOwner = GdiObject<HPEN>;
using FontOwner = GdiObject<HFONT>;
using BitmapOwner = GdiObject<HBITMAP>;

class MemoryDc {
public:
    MemoryDc() = default;
    ~MemoryDc() { Reset(); }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    // A DC compatible with `reference` holding `bitmap`, which it then owns (also on failure).
    bool Create(HDC reference, HBITMAP bitmap) {
        Reset();
        if (!bitmap) return false;
        dc_ = CreateCompatibleDC(reference);
        if (!dc_) {
            DeleteObject(bitmap);
            return false;
        }
        original_ = SelectObject(dc_, bitmap);
        bitmap_ = bitmap;
        return true;
    }
    // A DC holding a new bitmap compatible with `reference` (a window DC, so that the colour
    // depth is the screen's), width x height.
    bool CreateSized(HDC reference, int width, int height) {
        return Create(reference,
                      CreateCompatibleBitmap(reference, Positive(width), Positive(height)));
    }
    // Swaps the owned bitmap for `bitmap` (owned from now on); the old one is deleted.
    bool ReplaceBitmap(HBITMAP bitmap) {
        if (!dc_ || !bitmap) {
            if (bitmap) DeleteObject(bitmap);
            return false;
        }
        SelectObject(dc_, bitmap);
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = bitmap;
        return true;
    }
    void Reset() {
        if (dc_) {
            if (original_) SelectObject(dc_, original_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
        dc_ = nullptr;
        bitmap_ = nullptr;
        original_ = nullptr;
    }
    HDC Get() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    // A zero-sized compatible bitmap is a 1 x 1 monochrome one; keep at least one pixel of
    // the real depth instead.
    static int Positive(int v) { return v > 0 ? v : 1; }

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;    // owned, selected into dc_
    HGDIOBJ original_ = nullptr;  // the DC's stock bitmap, put back before deleting
};

class SelectIn {
public:
    SelectIn(HDC dc, HGDIOBJ obj) : dc_(dc), old_(dc && obj ? SelectObject(dc, obj) : nullptr) {}
    ~SelectIn() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectIn(const SelectIn&) = delete;
    SelectIn& operator=(const SelectIn&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window DC from GetDC, released at the end of the scope.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

class KernelHandle {
public:
    KernelHandle() = default;
    ~KernelHandle() { Reset(); }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    void Reset(HANDLE h = nullptr) {
        if (h_ && h_ != h) CloseHandle(h_);
        h_ = h;
    }
    HANDLE Get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_ = nullptr;
};

}  // namespace rq
