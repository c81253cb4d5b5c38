#include "graph2d/BmpFile.h"

#include <algorithm>
#include <cstdio>

#include "ir/FileIo.h"

namespace rq {

bool BmpLayoutFor(int width, int height, int planes, int bitsPerPixel, BmpLayout& out) {
    out = {};
    const int bits = planes * bitsPerPixel;
    if (width <= 0 || height <= 0 || planes <= 0 || bits <= 0 || bits > 32) return false;
    const int b = bits == 1    ? 1
                  : bits <= 4  ? 4
                  : bits <= 8  ? 8
                  : bits <= 16 ? 16
                  : bits <= 24 ? 24
                               : 32;
    const std::uint64_t stride = (static_cast<std::uint64_t>(b) * width + 31) / 32 * 4;
    const std::uint64_t image = stride * static_cast<std::uint64_t>(height);
    const std::uint64_t colours = b < 24 ? (std::uint64_t{1} << b) : 0;
    const std::uint64_t offset = 14 + 40 + 4 * colours;
    if (offset + image > 0xFFFFFFFFull) return false;
    out.width = width;
    out.height = height;
    out.planes = planes;
    out.bitCount = b;
    out.colours = static_cast<std::uint32_t>(colours);
    out.stride = static_cast<std::uint32_t>(stride);
    out.imageSize = static_cast<std::uint32_t>(image);
    out.pixelOffset = static_cast<std::uint32_t>(offset);
    out.fileSize = static_cast<std::uint32_t>(offset + image);
    return true;
}

std::vector<std::uint8_t> BmpHeaders(const BmpLayout& l) {
    std::vector<std::uint8_t> h(54, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    h[0] = 'B';
    h[1] = 'M';
    put(2, l.fileSize, 4);
    put(10, l.pixelOffset, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(l.width), 4);
    put(22, static_cast<std::uint32_t>(l.height), 4);  // positive: bottom-up rows
    put(26, static_cast<std::uint32_t>(l.planes), 2);
    put(28, static_cast<std::uint32_t>(l.bitCount), 2);
    put(30, 0, 4);  // uncompressed
    put(34, l.imageSize, 4);
    put(46, l.colours, 4);
    return h;
}

bool WriteBmpFile(const std::string& path, const BmpLayout& layout,
                  std::span<const std::uint8_t> colourTable, std::span<const std::uint8_t> pixels,
                  BmpWriteError* error) {
    auto fail = [&](const char* step, const AtomicFile& f) {
        if (error) *error = {step, f.ErrorCode(), f.Error()};
        return false;
    };
    AtomicFile f;
    if (!f.Open(path)) return fail("CreateFile", f);
    const std::vector<std::uint8_t> headers = BmpHeaders(layout);
    f.Write(headers.data(), headers.size());
    // The table as many entries as the header says, whatever the caller had.
    std::vector<std::uint8_t> table(static_cast<std::size_t>(layout.colours) * 4, 0);
    std::copy_n(colourTable.begin(), std::min(colourTable.size(), table.size()), table.begin());
    if (!table.empty()) f.Write(table.data(), table.size());
    if (pixels.size() < layout.imageSize) {
        f.Abandon();
        if (error) *error = {"WriteFile", 0, "the picture is smaller than its header says"};
        return false;
    }
    f.Write(pixels.data(), layout.imageSize);
    if (f.Failed()) return fail("WriteFile", f);
    if (!f.Commit()) return fail("CloseHandle", f);
    if (error) *error = {};
    return true;
}

std::string FailureText(const std::string& step, int code, const std::string& text) {
    char head[160];
    std::snprintf(head, sizeof head, "%.100s failed with error %d: ", step.c_str(), code);
    // The system's text goes in as text, never as a format.
    return head + text;
}

}  // namespace rq
