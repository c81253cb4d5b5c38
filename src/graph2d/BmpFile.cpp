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
                  std::vector<BmpWriteError>& failures) {
    failures.clear();
    AtomicFile f;
    const bool opened = f.Open(path);
    if (!opened) failures.push_back({"CreateFile", f.ErrorCode(), f.Error()});
    // A write to a file that is not there fails as the system fails it.
    const BmpWriteError noFile{"", ClosedFileError(), FileErrorText(ClosedFileError())};

    const std::vector<std::uint8_t> headers = BmpHeaders(layout);
    // The table as many entries as the header says, whatever the caller had.
    std::vector<std::uint8_t> info(headers.begin() + 14, headers.end());
    info.resize(info.size() + static_cast<std::size_t>(layout.colours) * 4, 0);
    std::copy_n(colourTable.begin(),
                std::min(colourTable.size(), static_cast<std::size_t>(layout.colours) * 4),
                info.begin() + 40);
    const bool pixelsFit = pixels.size() >= layout.imageSize;
    const std::span<const std::uint8_t> parts[3] = {
        {headers.data(), 14},
        {info.data(), info.size()},
        pixels.first(std::min<std::size_t>(pixels.size(), layout.imageSize))};
    for (int i = 0; i < 3; ++i) {
        if (!opened) {
            failures.push_back({"WriteFile", noFile.code, noFile.text});
        } else if (i == 2 && !pixelsFit) {
            f.Abandon();  // a picture smaller than its header is never written
            failures.push_back({"WriteFile", 0, "the picture is smaller than its header says"});
        } else if (f.Failed() || !f.Write(parts[i].data(), parts[i].size())) {
            failures.push_back({"WriteFile", f.ErrorCode(), f.Error()});
        }
    }
    // The close: of a file that never opened there is nothing to close, and of one whose
    // writes failed the close itself succeeds (the temporary file goes, the old one stays).
    if (opened && !f.Failed() && pixelsFit) {
        if (!f.Commit()) failures.push_back({"CloseHandle", f.ErrorCode(), f.Error()});
    } else {
        f.Abandon();
    }
    return failures.empty();
}

bool WriteBmpFile(const std::string& path, const BmpLayout& layout,
                  std::span<const std::uint8_t> colourTable, std::span<const std::uint8_t> pixels,
                  BmpWriteError* error) {
    std::vector<BmpWriteError> failures;
    const bool ok = WriteBmpFile(path, layout, colourTable, pixels, failures);
    if (error) *error = failures.empty() ? BmpWriteError{} : failures.front();
    return ok;
}

std::string FailureText(const std::string& step, int code, const std::string& text) {
    char head[160];
    std::snprintf(head, sizeof head, "%.100s failed with error %d: ", step.c_str(), code);
    // The system's text goes in as text, never as a format.
    return head + text;
}

}  // namespace rq
