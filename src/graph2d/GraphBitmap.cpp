#include "graph2d/GraphBitmap.h"

#include <memory>
#include <new>

#include "ui/GdiOwners.h"

namespace rq {

namespace {

std::string SystemText(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
        nullptr);
    std::string s = n && text ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

void Report(Messages& messages, const char* step, DWORD code) {
    const std::string text = FailureText(step, static_cast<int>(code), SystemText(code));
    messages.Show(text.c_str(), "Error", MsgButtons::Ok, true);
}

// BITMAPINFO with room for the largest colour table a layout can have.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[65536];
};

void FillHeader(BITMAPINFOHEADER& h, const BmpLayout& l) {
    h = {};
    h.biSize = sizeof h;
    h.biWidth = l.width;
    h.biHeight = l.height;
    h.biPlanes = static_cast<WORD>(l.planes);
    h.biBitCount = static_cast<WORD>(l.bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = l.imageSize;
    h.biClrUsed = l.colours;
}

}  // namespace

bool CaptureBitmap(HDC source, const RECT& rect, int planes, int bitsPerPixel, Messages& messages,
                   CapturedBitmap& out) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    MemoryDc memory;
    if (!memory.CreateSized(source, w, h)) {
        Report(messages, "GetObject", GetLastError());
        return false;
    }
    BITMAP bm{};
    if (!GetObjectA(memory.Bitmap(), sizeof bm, &bm)) {
        Report(messages, "GetObject", GetLastError());
        return false;
    }
    if (bitsPerPixel <= 0) {
        // The display's depth, not the back buffer's (which is always 32 bits).
        HDC screen = GetDC(nullptr);
        planes = GetDeviceCaps(screen, PLANES);
        bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
    }
    if (planes <= 0) planes = 1;
    if (!BmpLayoutFor(w, h, 1, planes * bitsPerPixel, out.layout)) {
        Report(messages, "GetObject", ERROR_INVALID_PARAMETER);
        return false;
    }
    std::unique_ptr<Info> info(new (std::nothrow) Info{});
    if (!info) {
        Report(messages, "GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    FillHeader(info->header, out.layout);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.get());
    // A palette depth takes the colours the system would use for it, so the copy below maps
    // onto real colours instead of an all-black table.
    if (out.layout.colours)
        GetDIBits(memory.Get(), memory.Bitmap(), 0, 0, nullptr, bi, DIB_RGB_COLORS);
    FillHeader(info->header, out.layout);

    void* bits = nullptr;
    GdiObject<HBITMAP> section(CreateDIBSection(source, bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section || !bits) {
        Report(messages, "GetObject", GetLastError());
        return false;
    }
    {
        HDC copy = CreateCompatibleDC(source);
        HGDIOBJ old = copy ? SelectObject(copy, section.Get()) : nullptr;
        const bool copied =
            copy && BitBlt(copy, 0, 0, w, h, source, rect.left, rect.top, SRCCOPY) != 0;
        const DWORD err = GetLastError();
        if (copy) {
            SelectObject(copy, old);
            DeleteDC(copy);
        }
        if (!copied) {
            Report(messages, "GetDIBits", err);
            return false;
        }
    }
    try {
        out.pixels.assign(out.layout.imageSize, 0);
    } catch (const std::bad_alloc&) {
        Report(messages, "GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Read back with the header again (the colour table comes with it for palette depths).
    FillHeader(info->header, out.layout);
    if (GetDIBits(memory.Get(), section.Get(), 0, static_cast<UINT>(h), out.pixels.data(), bi,
                  DIB_RGB_COLORS) != h) {
        Report(messages, "GetDIBits", GetLastError());
        return false;
    }
    out.colourTable.assign(reinterpret_cast<const std::uint8_t*>(info->colours),
                           reinterpret_cast<const std::uint8_t*>(info->colours) +
                               static_cast<std::size_t>(out.layout.colours) * 4);
    return true;
}

bool SaveBitmapFile(HDC source, const RECT& rect, const std::string& path, Messages& messages,
                    int planes, int bitsPerPixel) {
    CapturedBitmap pic;
    if (!CaptureBitmap(source, rect, planes, bitsPerPixel, messages, pic)) return false;
    // One box per failed step of the file, in order: a file that could not be created also
    // fails its three writes and its close, and says so each time.
    std::vector<BmpWriteError> failures;
    if (WriteBmpFile(path, pic.layout, pic.colourTable, pic.pixels, failures)) return true;
    for (const BmpWriteError& e : failures) {
        const std::string text = FailureText(e.step, e.code, e.text);
        messages.Show(text.c_str(), "Error", MsgButtons::Ok, true);
    }
    return false;
}

}  // namespace rq
