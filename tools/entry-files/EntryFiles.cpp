// Writers of session and car-ambient files for the tests and the demo set.
#include "EntryFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rqfixtures {

namespace {

// Builds two binary formats in memory, a multichannel session and a set of ambient blocks, and
// saves such buffers to disk. Each builder sizes a zero-filled buffer first and then stores fields
// at fixed offsets, so bytes it doesn't set stay zero. Numbers go through the Put helpers, which
// shift bytes out lowest first and so give little-endian output on any host. They don't check
// bounds, so the buffer must already be large enough. Samples come from the caller's function if
// one is set, otherwise from the seeded generator Response.
void Put32(std::vector<unsigned char>& b, std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

void PutDouble(std::vector<unsigned char>& b, std::size_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int k = 0; k < 8; ++k) b[at + k] = static_cast<unsigned char>(u >> (8 * k));
}

void PutFloat(std::vector<unsigned char>& b, std::size_t at, float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    Put32(b, at, u);
}

// A room-like response: a direct sound at `arrival`, then an exponentially decaying tail of
// deterministic noise (decay time constant `tau` samples).
double Response(int64_t i, int64_t arrival, double tau, uint32_t seed) {
    if (i < arrival) return 0.0;
    if (i == arrival) return 1.0;
    uint32_t x = seed * 2654435761u + static_cast<uint32_t>(i) * 40503u;
    // The unsigned products wrap, so the same seed and index give the same bits on every run. The
    // low 16 bits then map to -1 up to just under 1, which keeps the tail within 0.3 of zero,
    // below the direct sound's 1.0.
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    const double noise = (static_cast<double>(x & 0xFFFF) / 32768.0) - 1.0;
    return 0.3 * noise * std::exp(-static_cast<double>(i - arrival) / tau);
}

}  // namespace

double SessionSample(int channel, int64_t index) {
    return Response(index, 10 + 7 * channel, 2000.0 + 900.0 * channel,
                    static_cast<uint32_t>(channel + 1));
}

float AmbientSample(int position, int ear, int loudspeaker, int index) {
    // Numbers blocks in the order AmbientBytes stores them: position 1, ear 0, loudspeaker 3 gives
    // 17, hence seed 118 and arrival at sample 48.
    const int block = (position * 2 + ear) * 7 + loudspeaker;
    return static_cast<float>(0.5 * Response(index, 20 + 9 * loudspeaker + 3 * ear + position,
                                             600.0 + 40.0 * loudspeaker,
                                             static_cast<uint32_t>(block + 101)));
}

std::vector<unsigned char> SessionBytes(const SessionContents& s) {
    // Negative counts are clamped for the layout only; the header still receives them as given.
    const int64_t c = s.channels > 0 ? s.channels : 0;
    const int64_t n = s.length > 0 ? s.length : 0;
    // Samples start after the 116-byte header, A rows of C doubles and B single doubles: with C =
    // 4, A = 3, B = 5 that is 116 + 96 + 40 = 252.
    const int64_t d = 116 + (s.skipRows > 0 ? int64_t{s.skipRows} * c * 8 : 0) +
                      (s.skipValues > 0 ? int64_t{s.skipValues} * 8 : 0);
    std::vector<unsigned char> b(static_cast<std::size_t>(d + c * n * 8 + c * 8 + 8), 0);
    std::memcpy(b.data(), s.identifier, 16);
    Put32(b, kSessionRateAt, static_cast<uint32_t>(s.sampleRate));
    Put32(b, kSessionChannelsAt, static_cast<uint32_t>(s.channels));
    Put32(b, kSessionLengthAt, static_cast<uint32_t>(s.length));
    Put32(b, kSessionSkipRowsAt, static_cast<uint32_t>(s.skipRows));
    Put32(b, kSessionSkipValuesAt, static_cast<uint32_t>(s.skipValues));
    // The skipped blocks hold a value that would stand out if it were read as samples.
    for (int64_t at = 116; at < d; at += 8) PutDouble(b, static_cast<std::size_t>(at), 12345.0);
    // Channels are stored one after another, not interleaved.
    for (int64_t ch = 0; ch < c; ++ch)
        for (int64_t i = 0; i < n; ++i)
            PutDouble(b, static_cast<std::size_t>(d + (ch * n + i) * 8),
                      s.sample ? s.sample(static_cast<int>(ch), i)
                               : SessionSample(static_cast<int>(ch), i));
    for (int64_t ch = 0; ch < c; ++ch)
        PutDouble(b, static_cast<std::size_t>(d + c * n * 8 + ch * 8),
                  ch < static_cast<int64_t>(s.calibration.size()) ? s.calibration[ch] : 0.0);
    // The reference is the last double, right behind the C calibration values.
    PutDouble(b, static_cast<std::size_t>(d + (n + 1) * c * 8), s.reference);
    return b;
}

std::vector<unsigned char> AmbientBytes(const AmbientContents& s) {
    constexpr std::size_t kBlock = 4096 * 4;
    const int positions = s.positions > 0 ? s.positions : 0;
    std::vector<unsigned char> b(60 + static_cast<std::size_t>(positions) * 14 * kBlock, 0);
    std::memcpy(b.data(), s.identifier, 3);
    // Text of exactly 8 bytes fills its field and leaves no terminating zero.
    std::memcpy(b.data() + 12, s.carName.data(), std::min<std::size_t>(8, s.carName.size()));
    std::memcpy(b.data() + 20, s.secondText.data(), std::min<std::size_t>(8, s.secondText.size()));
    for (int p = 0; p < positions; ++p)
        for (int ear = 0; ear < 2; ++ear)
            for (int ls = 0; ls < 7; ++ls) {
                const std::size_t at =
                    60 + static_cast<std::size_t>((p * 2 + ear) * 7 + ls) * kBlock;
                for (int i = 0; i < 4096; ++i)
                    PutFloat(b, at + static_cast<std::size_t>(i) * 4,
                             s.sample ? s.sample(p, ear, ls, i) : AmbientSample(p, ear, ls, i));
            }
    return b;
}

void Patch32(std::vector<unsigned char>& bytes, std::size_t at, int32_t value) {
    // A field that would run past the end is left unwritten, without any report.
    if (at + 4 <= bytes.size()) Put32(bytes, at, static_cast<uint32_t>(value));
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and a failed final
    // flush also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace rqfixtures
