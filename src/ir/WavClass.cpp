#include "ir/WavClass.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ir/FileIo.h"
#include "ir/RiffChunks.h"

namespace rq {

namespace {

uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void PutU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool IdIs(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

bool ReadExact(FILE* f, unsigned char* dst, size_t n) { return std::fread(dst, 1, n, f) == n; }

// Samples go through this much stack at a time.
constexpr int kChunkBytes = 4096;

// The largest data size whose RIFF size (data + 36) still fits the int the count is kept in.
constexpr int kMaxDataBytes = INT_MAX - 36;

}  // namespace

WavClass::~WavClass() { Close(); }

void WavClass::Drop() {
    if (file) std::fclose(file);
    file = nullptr;
    isOpen = 0;
    dataBytesWritten = 0;
}

bool WavClass::Attach(FILE* stream) {
    Close();
    format = WavFormat{};
    bytesPerSample = 0;
    fileLength = 0;
    if (!stream) return false;
    file = stream;
    isOpen = 1;
    return true;
}

int WavClass::OpenAndParse(FILE* stream) {
    if (!Attach(stream)) return -1;

    // Every offset below is checked against the real length: sizes in the file are not
    // trusted, and 64-bit sums keep 32-bit sizes near 0xFFFFFFFF from wrapping.
    const int64_t length = StreamLength(file);
    if (length < 0) return Drop(), -1;

    unsigned char head[12];
    if (length < 20 || !ReadExact(file, head, sizeof head)) return Drop(), -1;
    if (!IdIs(head, "RIFF") || !IdIs(head + 8, "WAVE")) return Drop(), -1;

    // Walk the chunks from offset 12. The format chunk normally comes first; looking for it
    // by name keeps a leading "JUNK" or "bext" chunk from being read as the format.
    int64_t pos = 12;
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (pos + 8 > length || !SeekTo(file, pos) || !ReadExact(file, chunk, sizeof chunk))
            return Drop(), -1;
        const int64_t body = pos + 8;
        const uint32_t size = GetU32(chunk + 4);
        if (IdIs(chunk, "data")) {
            if (!haveFormat || body > UINT32_MAX) return Drop(), -1;
            format.dataSize = size;
            format.dataStart = static_cast<uint32_t>(body);
            break;
        }
        if (IdIs(chunk, "fmt ") && !haveFormat) {
            unsigned char fmt[16];
            if (size < 16 || body + 16 > length || !ReadExact(file, fmt, sizeof fmt))
                return Drop(), -1;
            format.formatTag = GetU16(fmt);
            format.channels = GetU16(fmt + 2);
            format.sampleRate = GetU32(fmt + 4);
            format.byteRate = GetU32(fmt + 8);
            format.blockAlign = GetU16(fmt + 12);
            format.bitsPerSample = GetU16(fmt + 14);
            haveFormat = true;
        }
        if (body + static_cast<int64_t>(size) > length) return Drop(), -1;
        // An odd-sized chunk is followed by the RIFF pad byte, unless its writer left it out.
        pos = NextChunkOffset(file, body, size, length);
    }
    if (!SeekTo(file, format.dataStart)) return Drop(), -1;
    bytesPerSample = static_cast<uint16_t>(format.bitsPerSample / 8);
    fileLength = length;
    return 0;
}

int WavClass::WriteHeader(int bits, FILE* stream, int channels, int rate) {
    if (!Attach(stream)) return -1;
    if (bits <= 0 || bits > 32 || bits % 8 != 0 || channels < 1 || channels > 65535 || rate < 0)
        return Drop(), -1;

    format.formatTag = 1;
    format.channels = static_cast<uint16_t>(channels);
    format.sampleRate = static_cast<uint32_t>(rate);
    format.blockAlign = static_cast<uint16_t>(channels * (bits / 8));
    format.byteRate = format.sampleRate * format.blockAlign;
    format.bitsPerSample = static_cast<uint16_t>(bits);
    format.dataStart = 44;
    format.dataSize = 0;
    bytesPerSample = static_cast<uint16_t>(bits / 8);

    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    PutU32(h + 4, 0);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    PutU32(h + 16, 16);
    PutU16(h + 20, format.formatTag);
    PutU16(h + 22, format.channels);
    PutU32(h + 24, format.sampleRate);
    PutU32(h + 28, format.byteRate);
    PutU16(h + 32, format.blockAlign);
    PutU16(h + 34, format.bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, 0);
    return std::fwrite(h, 1, sizeof h, file) == sizeof h ? 0 : -1;
}

int WavClass::WriteSamples(const void* buffer, int count) {
    const int width = bytesPerSample;
    if (!file || !buffer || width == 0 || count <= 0) return 0;
    count = std::min(count, (kMaxDataBytes - dataBytesWritten) / width);
    const unsigned char* src = static_cast<const unsigned char*>(buffer);
    unsigned char out[kChunkBytes];
    const int perChunk = kChunkBytes / width;
    int done = 0;
    while (done < count) {
        const int n = std::min(perChunk, count - done);
        for (int i = 0; i < n; ++i) {
            unsigned char* d = out + i * width;
            const size_t k = static_cast<size_t>(done + i);
            switch (width) {
                case 2: {
                    int16_t v;
                    std::memcpy(&v, src + k * 2, 2);
                    PutU16(d, static_cast<uint16_t>(v));
                    break;
                }
                case 4: {
                    int32_t v;
                    std::memcpy(&v, src + k * 4, 4);
                    PutU32(d, static_cast<uint32_t>(v));
                    break;
                }
                default:  // 1 and 3 bytes are already a byte sequence in file order
                    std::memcpy(d, src + k * width, width);
                    break;
            }
        }
        const size_t written = std::fwrite(out, 1, static_cast<size_t>(n) * width, file);
        const int samples = static_cast<int>(written / width);
        done += samples;
        dataBytesWritten += samples * width;
        if (samples < n) break;
    }
    return done;
}

int WavClass::ReadSamples(int count, void* buffer) {
    const int width = bytesPerSample;
    if (!buffer || count <= 0) return 0;
    // Samples are at most 32 bits; a wider one would not even fit the block below.
    if (width == 0 || width > 4) {
        std::memset(buffer, 0, static_cast<size_t>(count) * (width > 0 ? width : 1));
        return 0;
    }
    unsigned char* dst = static_cast<unsigned char*>(buffer);
    unsigned char in[kChunkBytes];
    const int perChunk = kChunkBytes / width;
    int done = 0;
    while (file && done < count) {
        const int n = std::min(perChunk, count - done);
        const size_t got = std::fread(in, 1, static_cast<size_t>(n) * width, file);
        const int samples = static_cast<int>(got / width);
        for (int i = 0; i < samples; ++i) {
            const unsigned char* s = in + i * width;
            const size_t k = static_cast<size_t>(done + i);
            switch (width) {
                case 2: {
                    const int16_t v = static_cast<int16_t>(GetU16(s));
                    std::memcpy(dst + k * 2, &v, 2);
                    break;
                }
                case 4: {
                    const int32_t v = static_cast<int32_t>(GetU32(s));
                    std::memcpy(dst + k * 4, &v, 4);
                    break;
                }
                default: std::memcpy(dst + k * width, s, width); break;
            }
        }
        done += samples;
        if (samples < n) break;
    }
    std::memset(dst + static_cast<size_t>(done) * width, 0,
                static_cast<size_t>(count - done) * width);
    return done;
}

bool WavClass::PatchSizes() {
    if (!file || dataBytesWritten <= 0) return true;
    unsigned char v[4];
    PutU32(v, static_cast<uint32_t>(dataBytesWritten));
    bool ok = SeekTo(file, 40) && std::fwrite(v, 1, 4, file) == 4;
    PutU32(v, static_cast<uint32_t>(dataBytesWritten) + 36u);
    ok = ok && SeekTo(file, 4) && std::fwrite(v, 1, 4, file) == 4;
    format.dataSize = static_cast<uint32_t>(dataBytesWritten);
    return ok;
}

int WavClass::Close() {
    bool ok = PatchSizes();
    if (file && std::fclose(file) != 0) ok = false;
    file = nullptr;
    // The count belongs to this file only: a later read must not patch anything.
    Drop();
    return ok ? 0 : -1;
}

int WavClass::Detach() {
    bool ok = PatchSizes();
    if (file && std::fflush(file) != 0) ok = false;
    file = nullptr;
    Drop();
    return ok ? 0 : -1;
}

int64_t WavClass::DataEnd() const {
    const int64_t start = format.dataStart;
    if (fileLength <= start) return start;
    // Streamed and unpatched sizes run to the end of the file; otherwise the chunk's own size
    // ends the samples, so chunks after the data are never read as samples.
    return start + DataChunkBytes(format.dataSize, fileLength - start);
}

int64_t WavClass::FrameCount(int64_t length) const {
    if (format.channels == 0 || length <= static_cast<int64_t>(format.dataStart)) return 0;
    return (length - format.dataStart) / (2 * static_cast<int64_t>(format.channels));
}

int64_t WavClass::DataFrames() const {
    const int frameBytes = bytesPerSample * format.channels;
    if (frameBytes <= 0) return 0;
    return (DataEnd() - format.dataStart) / frameBytes;
}

}  // namespace rq
