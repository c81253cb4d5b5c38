#include "ir/RawFormats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <limits>

#include "ir/FileIo.h"
#include "ir/WavClass.h"

namespace rq {

namespace {

uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t GetU64(const unsigned char* p) {
    return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

void PutLE(unsigned char* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Truncation toward zero into I, saturating at I's range; NaN has no value and gives 0.
template <typename I>
I SaturateTrunc(double v) {
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (std::isnan(v)) return 0;
    if (v >= hi) return std::numeric_limits<I>::max();
    if (v <= lo) return std::numeric_limits<I>::min();
    return static_cast<I>(v);  // strictly inside the range: the cast truncates toward zero
}

// To single precision, saturating at the largest finite float instead of overflowing.
float SaturateToFloat(double v) {
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

// Length of an open stream in bytes, -1 when it cannot be told; leaves it at the start.

// Samples encoded per fwrite when writing.
constexpr size_t kWriteBlock = 4096;

}  // namespace

int16_t SaturateToInt16(double v) { return SaturateTrunc<int16_t>(v); }

int RawBytesPerSample(int type) {
    switch (type) {
        case kRawI08: return 1;
        case kRawI16: return 2;
        case kRawI32: return 4;
        case kRawF32: return 4;
        case kRawF64: return 8;
        default: return 0;
    }
}

int DecodeRawSamples(int type, const unsigned char* bytes, size_t count, double* out) {
    const int width = RawBytesPerSample(type);
    if (width == 0) return -1;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + i * width;
        switch (type) {
            case kRawI08: out[i] = p[0]; break;
            case kRawI16: out[i] = static_cast<int16_t>(p[0] | (p[1] << 8)); break;
            case kRawI32: out[i] = static_cast<int32_t>(GetU32(p)); break;
            case kRawF32: {
                const uint32_t bits = GetU32(p);
                float f;
                std::memcpy(&f, &bits, 4);
                out[i] = f;
                break;
            }
            default: {
                const uint64_t bits = GetU64(p);
                double d;
                std::memcpy(&d, &bits, 8);
                out[i] = d;
                break;
            }
        }
    }
    return 0;
}

int EncodeRawSamples(int type, const double* in, size_t count, unsigned char* bytes) {
    const int width = RawBytesPerSample(type);
    if (width == 0) return -1;
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = bytes + i * width;
        const double v = in[i];
        switch (type) {
            case kRawI08:
                // Through single precision first, as the 8-bit save always did; 128.0 -> 0x7F.
                p[0] = static_cast<unsigned char>(SaturateTrunc<int8_t>(SaturateToFloat(v)));
                break;
            case kRawI16: PutLE(p, static_cast<uint16_t>(SaturateTrunc<int16_t>(v)), 2); break;
            case kRawI32: PutLE(p, static_cast<uint32_t>(SaturateTrunc<int32_t>(v)), 4); break;
            case kRawF32: {
                const float f = SaturateToFloat(v);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                PutLE(p, bits, 4);
                break;
            }
            default: {
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                PutLE(p, bits, 8);
                break;
            }
        }
    }
    return 0;
}

int ReadRawFile(const std::string& path, int type, int channelCount, SampleFileData& out,
                int64_t frameLimit) {
    out = SampleFileData{};
    frameLimit = std::max<int64_t>(frameLimit, 1);
    const int width = RawBytesPerSample(type);
    if (width == 0 || (channelCount != 1 && channelCount != 2)) return -1;
    FILE* f = OpenFile(path, "rb");
    if (!f) return -1;
    const int64_t length = StreamLength(f);
    if (length < 0) {
        std::fclose(f);
        return -1;
    }
    const int64_t frameBytes = static_cast<int64_t>(width) * channelCount;
    out.fileChannels = channelCount;
    out.totalFrames = length / frameBytes;
    out.truncated = out.totalFrames > frameLimit;
    const size_t frames = static_cast<size_t>(std::min(out.totalFrames, frameLimit));
    out.channels.assign(channelCount, std::vector<double>(frames));

    // A block of frames at a time, decoded straight into the channel (mono) or beside it and
    // spread over the two: only the channels are ever held in full.
    constexpr size_t kBlockFrames = 4096;
    std::vector<unsigned char> block(std::min(frames, kBlockFrames) *
                                     static_cast<size_t>(frameBytes));
    std::vector<double> interleaved(channelCount == 2 ? block.size() / width : 0);
    size_t done = 0;
    while (done < frames) {
        const size_t want = std::min(kBlockFrames, frames - done);
        // Whole frames only: the file may have shrunk meanwhile.
        const size_t got = std::fread(block.data(), static_cast<size_t>(frameBytes), want, f);
        const size_t count = got * static_cast<size_t>(channelCount);
        if (channelCount == 1) {
            DecodeRawSamples(type, block.data(), count, out.channels[0].data() + done);
        } else {
            DecodeRawSamples(type, block.data(), count, interleaved.data());
            for (size_t i = 0; i < got; ++i) {
                out.channels[0][done + i] = interleaved[2 * i];
                out.channels[1][done + i] = interleaved[2 * i + 1];
            }
        }
        done += got;
        if (got < want) break;
    }
    std::fclose(f);
    for (std::vector<double>& channel : out.channels) channel.resize(done);
    out.frames = static_cast<int64_t>(done);
    return 0;
}

int ReadWaveFile(WavClass& wav, const std::string& path, SampleFileData& out,
                 int64_t frameLimit) {
    out = SampleFileData{};
    frameLimit = std::max<int64_t>(frameLimit, 1);
    FILE* f = OpenFile(path, "rb");
    if (!f) return -1;
    if (wav.OpenAndParse(f) != 0) return -1;  // the stream is already closed
    if (wav.BytesPerSample() != 2) {
        wav.Close();
        return -2;
    }
    const int fileChannels = wav.Channels();
    const int64_t total = wav.DataFrames();
    if (fileChannels == 0 || total < 1) {
        wav.Close();
        return -1;
    }
    out.fileChannels = fileChannels;
    out.sampleRate = wav.SampleRate();
    out.totalFrames = total;
    out.truncated = total > frameLimit;
    const int64_t frames = std::min(total, frameLimit);
    const int kept = std::min(fileChannels, 2);
    out.channels.assign(kept, std::vector<double>(static_cast<size_t>(frames)));

    // Whole frames a block at a time: a file of many channels is never held in full.
    const int64_t blockFrames = std::max<int64_t>(1, 8192 / fileChannels);
    std::vector<int16_t> block(static_cast<size_t>(blockFrames * fileChannels));
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min(blockFrames, frames - done);
        const int want = static_cast<int>(n * fileChannels);
        if (wav.ReadSamples(want, block.data()) != want) {
            // Shorter than its length said: keep nothing rather than a zero-padded tail.
            wav.Close();
            out = SampleFileData{};
            return -1;
        }
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < kept; ++c)
                out.channels[c][static_cast<size_t>(done + i)] =
                    block[static_cast<size_t>(i * fileChannels + c)];
        done += n;
    }
    wav.Close();
    out.frames = frames;
    return 0;
}

const char* SaveExtension(int type) {
    static const char* const kExtensions[6] = {".wav", ".i08", ".i16", ".i32", ".f32", ".f64"};
    return type >= 1 && type <= 6 ? kExtensions[type - 1] : "";
}

SaveTarget SaveTargetFor(const std::string& typed, int type) {
    SaveTarget t{typed, type};
    // The extension is what follows the last dot of the file name (not of a folder).
    const size_t slash = typed.find_last_of("\\/:");
    const size_t dot = typed.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = typed.substr(dot);
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (int known = 1; known <= 6; ++known)
            if (ext == SaveExtension(known)) return {typed, known};
        if (ext == ".dat") return {typed, kRawF64};
        if (ext == ".") t.path.pop_back();  // "name." has no extension: "name.wav"
    }
    t.path += SaveExtension(type);
    return t;
}

namespace {

void Report(const AtomicFile& out, std::string* error) {
    if (error) *error = out.Error();
}

}  // namespace

int WriteRawFile(const std::string& path, int type, std::span<const double> samples,
                 std::string* error) {
    const int width = RawBytesPerSample(type);
    if (width == 0 || samples.empty()) {
        if (error) *error = "nothing to write";
        return -1;
    }
    AtomicFile out;
    if (!out.Open(path)) return Report(out, error), -1;
    std::vector<unsigned char> block(kWriteBlock * width);
    for (size_t done = 0; done < samples.size();) {
        const size_t n = std::min(kWriteBlock, samples.size() - done);
        EncodeRawSamples(type, samples.data() + done, n, block.data());
        if (!out.Write(block.data(), n * width)) break;
        done += n;
    }
    if (!out.Commit()) return Report(out, error), -1;
    return 0;
}

int WriteWaveFile(WavClass& wav, const std::string& path, std::span<const double> samples,
                  int rate, std::string* error) {
    // A wave of no frames is a file no reader takes back: nothing is written instead.
    if (samples.empty()) {
        if (error) *error = "nothing to write";
        return -1;
    }
    AtomicFile out;
    if (!out.Open(path)) return Report(out, error), -1;
    // The wave writer lays the header and the samples into the temporary file; the atomic file
    // keeps the stream and renames it over the target once everything is written. A failed
    // write is marked at once, while the system's reason is still the one of that write.
    sys::ClearError();
    if (wav.WriteHeader(16, out.Stream(), 1, rate) != 0) {
        out.MarkFailed();
        wav.Detach();
        Report(out, error);
        out.Abandon();
        return -1;
    }
    int16_t block[kWriteBlock];
    for (size_t done = 0; !out.Failed() && done < samples.size();) {
        const size_t n = std::min(kWriteBlock, samples.size() - done);
        for (size_t i = 0; i < n; ++i) block[i] = SaturateToInt16(samples[done + i]);
        sys::ClearError();
        if (wav.WriteSamples(block, static_cast<int>(n)) != static_cast<int>(n)) out.MarkFailed();
        done += n;
    }
    sys::ClearError();
    if (wav.Detach() != 0) out.MarkFailed();
    if (out.Failed()) {
        Report(out, error);
        out.Abandon();
        return -1;
    }
    if (!out.Commit()) return Report(out, error), -1;
    return 0;
}

}  // namespace rq
