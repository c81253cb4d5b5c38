// GraphBitmap: the graph's picture saved as a bitmap file (Win32 capture, BmpFile layout).
//
// A rectangle of a drawing context (the graph's back buffer) is copied into a
// device-independent section of the display's colour depth, its pixels are read back with
// their colour table, and the file is written through WriteBmpFile. A failing system call is
// shown through the Messages seam as "<call> failed with error <n>: <system text>" (the
// Windows error code and FormatMessage's text) in an ownerless "Error" box; the file steps
// after a failed one still run and report their own failures. A picture that could not be
// captured is not written: a known-bad picture never replaces a file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Messages.h"
#include "graph2d/BmpFile.h"

namespace rq {

struct CapturedBitmap {
    BmpLayout layout;
    std::vector<std::uint8_t> colourTable;  // layout.colours x 4 bytes (blue, green, red, 0)
    std::vector<std::uint8_t> pixels;       // layout.imageSize bytes, rows bottom-up
};

// Copies `rect` of `source` at planes x bitsPerPixel (0: the display's depth). False, after
// reporting the failed call through `messages`, when the picture could not be had.
bool CaptureBitmap(HDC source, const RECT& rect, int planes, int bitsPerPixel, Messages& messages,
                   CapturedBitmap& out);

// Captures and writes `path`. True when the file was written.
bool SaveBitmapFile(HDC source, const RECT& rect, const std::string& path, Messages& messages,
                    int planes = 0, int bitsPerPixel = 0);

}  // namespace rq
