// BmpFile: the layout and the writing of uncompressed Windows bitmap files (portable).
//
// A file is the 14-byte file header, the 40-byte BITMAPINFOHEADER, a colour table of
// `colours` entries of 4 bytes, then the pixel rows bottom-up, each padded to 4 bytes. The bit
// depth of a picture is rounded to one a bitmap file holds (1, 4, 8, 16, 24 or 32); depths
// under 24 carry a colour table of 2^bits entries. The graph's export and the stand-in host's
// screenshots both write through WriteBmpFile, which goes through an AtomicFile: a failed
// save leaves an existing file as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rq {

struct BmpLayout {
    int width = 0, height = 0;  // pixels; rows are stored bottom-up
    int planes = 1;
    int bitCount = 0;             // rounded bits a pixel
    std::uint32_t colours = 0;    // colour table entries (0 from 24 bits up)
    std::uint32_t imageSize = 0;  // bytes of the pixel rows
    std::uint32_t stride = 0;     // bytes a row
    std::uint32_t pixelOffset = 0;
    std::uint32_t fileSize = 0;
};

// The layout of a width x height picture of planes x bitsPerPixel bits. False (layout left
// empty) for an empty picture, a depth outside 1 .. 32 or a file past 4 GiB.
bool BmpLayoutFor(int width, int height, int planes, int bitsPerPixel, BmpLayout& out);

// The file header and the info header (54 bytes, little-endian).
std::vector<std::uint8_t> BmpHeaders(const BmpLayout& layout);

// Where a write failed, named as the system call the user reads in the message.
struct BmpWriteError {
    std::string step;  // "CreateFile", "WriteFile" or "CloseHandle"; empty: written
    int code = 0;      // the system's error number (the Windows error code on Windows)
    std::string text;  // and its text
};

// Writes the file in five steps, each a system call of the message: "CreateFile", a
// "WriteFile" each of the 14-byte file header, the info header with `colourTable`
// (layout.colours x 4 bytes, zero-filled when shorter) and `pixels` (layout.imageSize
// bytes), and "CloseHandle". A step that fails does not stop the later ones, which then fail
// in turn (each write to a file that did not open fails with the system's invalid handle;
// there is then nothing to close): `failures` gets every failed step in order. What the
// failed save was to replace stays as it was. True when written.
bool WriteBmpFile(const std::string& path, const BmpLayout& layout,
                  std::span<const std::uint8_t> colourTable, std::span<const std::uint8_t> pixels,
                  std::vector<BmpWriteError>& failures);
// The same with the first failure only.
bool WriteBmpFile(const std::string& path, const BmpLayout& layout,
                  std::span<const std::uint8_t> colourTable, std::span<const std::uint8_t> pixels,
                  BmpWriteError* error = nullptr);

// "%s failed with error %d: %s": the text of a failure message.
std::string FailureText(const std::string& step, int code, const std::string& text);

}  // namespace rq
