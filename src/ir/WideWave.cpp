// WideWave: integer and float wave files of every common width, plain and extensible.
#include "ir/WideWave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ir/FileIo.h"
#include "ir/RiffChunks.h"

namespace rq {

namespace {

constexpr int kTagPcm = 1;
constexpr int kTagFloat = 3;
constexpr int kTagExtensible = 0xFFFE;

// The sub-format GUID of an extensible header after its first two bytes (the format code):
// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT share this tail.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Bytes of samples read at a time.
constexpr int64_t kBlockBytes = 1 << 16;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool ReadAt(FILE* f, int64_t pos, unsigned char* dst, size_t n) {
    if (!SeekTo(f, pos)) return false;
    return std::fread(dst, 1, n, f) == n;
}

// One sample of the file's encoding as a double in the file's own units.
double Decode(const unsigned char* p, int bytes, bool isFloat) {
    if (isFloat) {
        if (bytes == 4) {
            const uint32_t u = U32(p);
            float v;
            std::memcpy(&v, &u, 4);
            return v;
        }
        const uint64_t u =
            static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32);
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    switch (bytes) {
        case 1: return static_cast<double>(p[0]) - 128.0;
        case 2: return static_cast<int16_t>(U16(p));
        case 3: {
            // Sign-extend the 24-bit value through the top byte of a 32-bit word.
            const uint32_t u = (static_cast<uint32_t>(p[0]) << 8) |
                               (static_cast<uint32_t>(p[1]) << 16) |
                               (static_cast<uint32_t>(p[2]) << 24);
            return static_cast<double>(static_cast<int32_t>(u) / 256);
        }
        default: return static_cast<int32_t>(U32(p));
    }
}

struct Closer {
    FILE* f;
    ~Closer() {
        if (f) std::fclose(f);
    }
};

}  // namespace

std::string WaveEncoding::Describe() const {
    char text[160];
    const char* kind = isFloat ? "float" : "integer PCM";
    char factor[32];
    if (scale >= 1.0)
        std::snprintf(factor, sizeof factor, "%g", scale);
    else
        std::snprintf(factor, sizeof factor, "1/%g", 1.0 / scale);
    char valid[40] = "";
    if (validBits != bits) std::snprintf(valid, sizeof valid, ", %d valid bits", validBits);
    std::snprintf(text, sizeof text, "%d-bit %s%s%s, scaled by %s to the 16-bit range", bits, kind,
                  valid, extensible ? " (WAVE_FORMAT_EXTENSIBLE)" : "", factor);
    return text;
}

int ReadWideWaveFile(const std::string& path, int64_t frameLimit, SampleFileData& out,
                     WaveEncoding& enc) {
    out = SampleFileData{};
    enc = WaveEncoding{};
    frameLimit = std::max<int64_t>(frameLimit, 1);
    Closer file{OpenFile(path, "rb")};
    FILE* f = file.f;
    if (!f) return -1;
    const int64_t length = StreamLength(f);
    if (length < 0) return -1;

    unsigned char head[12];
    if (length < 12 || !ReadAt(f, 0, head, sizeof head)) return -1;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return -1;

    // Walk the chunks; every offset is checked against the real length in 64 bits.
    unsigned char fmt[40] = {};
    uint32_t fmtSize = 0;
    bool haveFormat = false;
    int64_t dataStart = -1, dataBytes = 0;
    for (int64_t pos = 12; pos + 8 <= length;) {
        unsigned char chunk[8];
        if (!ReadAt(f, pos, chunk, sizeof chunk)) return -1;
        const int64_t size = U32(chunk + 4);
        const int64_t body = pos + 8;
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return -1;
            dataStart = body;
            // As the plug-in's reader takes it (streamed and unpatched sizes run to the end).
            dataBytes = DataChunkBytes(static_cast<uint32_t>(size), length - body);
            break;
        }
        if (body + size > length) return -1;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            if (size < 16) return -1;
            fmtSize = static_cast<uint32_t>(std::min<int64_t>(size, sizeof fmt));
            if (!ReadAt(f, body, fmt, fmtSize)) return -1;
            haveFormat = true;
        }
        // RIFF's pad byte after an odd-sized chunk, unless its writer left it out.
        pos = NextChunkOffset(f, body, static_cast<uint32_t>(size), length);
    }
    if (dataStart < 0) return -1;

    enc.formatTag = U16(fmt);
    const int channels = U16(fmt + 2);
    const uint32_t rate = U32(fmt + 4);
    const int blockAlign = U16(fmt + 12);
    enc.bits = U16(fmt + 14);
    enc.validBits = enc.bits;
    int code = enc.formatTag;
    if (enc.formatTag == kTagExtensible) {
        // cbSize 22: valid bits, channel mask, sub-format GUID.
        if (fmtSize < 40 || U16(fmt + 16) < 22 || std::memcmp(fmt + 26, kGuidTail, 14) != 0)
            return -2;
        enc.extensible = true;
        code = U16(fmt + 24);
        const int valid = U16(fmt + 18);
        enc.validBits = valid > 0 && valid <= enc.bits ? valid : enc.bits;
    }
    if (channels == 0) return -1;
    if (code == kTagPcm && (enc.bits == 8 || enc.bits == 16 || enc.bits == 24 || enc.bits == 32)) {
        enc.isFloat = false;
        enc.scale = enc.bits == 8    ? 256.0
                    : enc.bits == 24 ? 1.0 / 256
                    : enc.bits == 32 ? 1.0 / 65536
                                     : 1.0;
    } else if (code == kTagFloat && (enc.bits == 32 || enc.bits == 64)) {
        enc.isFloat = true;
        enc.scale = 32768.0;
    } else {
        return -2;
    }
    const int width = enc.bits / 8;
    const int64_t frameBytes = static_cast<int64_t>(width) * channels;
    if (blockAlign != 0 && blockAlign != frameBytes) return -2;  // padded frames: not ours

    const int64_t total = dataBytes / frameBytes;
    if (total < 1) return -1;
    out.fileChannels = channels;
    out.sampleRate = rate;
    out.totalFrames = total;
    out.truncated = total > frameLimit;
    const int64_t frames = std::min(total, frameLimit);
    const int kept = std::min(channels, 2);
    out.channels.assign(static_cast<size_t>(kept),
                        std::vector<double>(static_cast<size_t>(frames)));

    // Whole frames a block at a time: a file of many channels is never held in full.
    const int64_t blockFrames = std::max<int64_t>(1, kBlockBytes / frameBytes);
    std::vector<unsigned char> block(static_cast<size_t>(blockFrames * frameBytes));
    if (!SeekTo(f, dataStart)) return -1;
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min(blockFrames, frames - done);
        const size_t want = static_cast<size_t>(n * frameBytes);
        if (std::fread(block.data(), 1, want, f) != want) {
            out = SampleFileData{};  // shorter than it said: nothing rather than a padded tail
            return -1;
        }
        for (int64_t i = 0; i < n; ++i) {
            const unsigned char* frame = block.data() + i * frameBytes;
            for (int c = 0; c < kept; ++c)
                out.channels[c][static_cast<size_t>(done + i)] =
                    Decode(frame + c * width, width, enc.isFloat) * enc.scale;
        }
        done += n;
    }
    out.frames = frames;
    return 0;
}

}  // namespace rq
