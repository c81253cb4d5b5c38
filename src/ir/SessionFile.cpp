// Identification sessions: the header check and the entries, every read bounded.
#include "ir/SessionFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace rq {

namespace {

constexpr char kIdentifier[] = "IR_IDENT_SES";
constexpr int64_t kHeaderBytes = 116;  // the skipped blocks start here

}  // namespace

int CheckSessionHeader(ByteSource& source, SessionHeader& out) {
    out = SessionHeader{};
    unsigned char h[kHeaderBytes];
    if (!source.ReadAt(0, h, sizeof h)) return -1;
    // The identifier is compared as a terminated text: bytes after the terminator are free.
    if (std::memcmp(h, kIdentifier, sizeof kIdentifier) != 0) return -1;
    const int64_t rate = LoadLe32(h + 20);
    const int64_t c = LoadLe32(h + 24);
    const int64_t n = LoadLe32(h + 40);
    const int64_t a = LoadLe32(h + 108);
    const int64_t b = LoadLe32(h + 112);
    if (n <= 0 || c < 1 || c > kSessionMaxChannels) return -1;
    // All counts are 32-bit, so every product below stays far inside 64 bits.
    const int64_t d = kHeaderBytes + (a > 0 ? a * c * 8 : 0) + (b > 0 ? b * 8 : 0);
    // Responses, calibration values and the reference value must all be in the file.
    const int64_t needed = c * n * 8 + c * 8 + 8;
    if (!source.Holds(d, needed)) return -1;
    out.sampleRate = static_cast<int32_t>(rate);
    out.channelCount = static_cast<int32_t>(c);
    out.length = static_cast<int32_t>(n);
    out.dataStart = d;
    return 0;
}

std::string SessionEntryLabel(int channel) {
    char t[24];
    std::snprintf(t, sizeof t, "Channel %d", channel);
    return t;
}

int ReadSessionEntries(ByteSource& source, const int32_t slots[2], SessionData& out) {
    out = SessionData{};
    if (CheckSessionHeader(source, out.header) != 0) return -1;
    const SessionHeader& h = out.header;
    const int64_t n = h.length;
    const int64_t kept = n < kSessionKeptSamples ? n : kSessionKeptSamples;
    std::vector<unsigned char> bytes(static_cast<size_t>(kept * 8));
    unsigned char v[8];
    for (int s = 0; s < 2; ++s) {
        const int32_t ch = slots[s];
        if (ch < 0 || ch >= h.channelCount) continue;
        SessionEntry e;
        e.channel = ch;
        // Offsets always use the file's N, also when fewer samples are kept.
        if (!source.ReadAt(h.dataStart + ch * n * 8, bytes.data(), bytes.size())) {
            out.entries.clear();
            return -1;
        }
        e.samples.resize(static_cast<size_t>(kept));
        for (int64_t i = 0; i < kept; ++i)
            e.samples[static_cast<size_t>(i)] = LoadLeDouble(bytes.data() + i * 8);
        e.truncated = n > kept;
        if (!source.ReadAt(h.dataStart + h.channelCount * n * 8 + ch * 8, v, sizeof v)) {
            out.entries.clear();
            return -1;
        }
        const double cal = LoadLeDouble(v);
        e.calibration = cal > 0.0 && cal < kSessionCalibrationLimit ? cal : 0.0;
        e.name = "(" + SessionEntryLabel(ch) + ")";
        out.entries.push_back(std::move(e));
    }
    if (!source.ReadAt(h.dataStart + (n + 1) * h.channelCount * 8, v, sizeof v)) {
        out.entries.clear();
        return -1;
    }
    // An infinite reference would turn every dBSPL value into minus infinity.
    const double ref = LoadLeDouble(v);
    out.reference = ref > 1.0 && std::isfinite(ref) ? ref : 1.0;
    return 0;
}

int ReadSessionFile(const std::string& path, const int32_t slots[2], SessionData& out) {
    FileSource f(path);
    if (!f.Opened()) {
        out = SessionData{};
        return -1;
    }
    return ReadSessionEntries(f, slots, out);
}

int ReadSessionBuffer(std::span<const unsigned char> bytes, const int32_t slots[2],
                      SessionData& out) {
    MemorySource m(bytes);
    return ReadSessionEntries(m, slots, out);
}

}  // namespace rq
