// Sample encodings of the headerless files and the file-level readers and writers of all
// sample files (headerless and 16-bit wave).
//
// Types are the file-type codes of the open and save dialogs:
//   2 .i08  read: unsigned byte 0..255; written: signed byte -128..127
//   3 .i16  signed 16-bit        4 .i32  signed 32-bit
//   5 .f32  IEEE single          6 .f64 / .dat  IEEE double
// Everything on disk is little-endian whatever the host. Samples are doubles in the units
// of the file: nothing is rescaled. Writing truncates toward zero and saturates at the
// range of the target; NaN becomes 0 in the integer types. Readers never show anything:
// they report what the caller has to tell the user (truncation, an empty file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rq {

class WavClass;

// Headerless sample file types (their file-type codes).
enum RawType : int { kRawI08 = 2, kRawI16 = 3, kRawI32 = 4, kRawF32 = 5, kRawF64 = 6 };

// Frames a sample file may hold in memory by default; longer files are cut to this. The
// readers take another limit from callers that keep longer responses.
constexpr int64_t kSampleFileFrameLimit = 65536;

// Bytes one sample takes on disk for raw type `type`; 0 for any other type.
int RawBytesPerSample(int type);

// `count` samples of raw type `type` from `bytes` (count x RawBytesPerSample bytes) into
// `out`. 0, or -1 for an unknown type (nothing written). The buffers may not overlap.
int DecodeRawSamples(int type, const unsigned char* bytes, size_t count, double* out);

// `count` doubles to raw type `type` into `bytes` (count x RawBytesPerSample bytes).
// 0, or -1 for an unknown type. .i08 goes through single precision first.
int EncodeRawSamples(int type, const double* in, size_t count, unsigned char* bytes);

// A double to a 16-bit sample: truncation toward zero, saturating; NaN gives 0.
int16_t SaturateToInt16(double v);

// What a file reader hands back.
struct SampleFileData {
    std::vector<std::vector<double>> channels;  // one vector per channel kept, frames long
    int64_t frames = 0;                         // frames read (at most the frame limit)
    int64_t totalFrames = 0;                    // complete frames in the file
    bool truncated = false;   // totalFrames > the frame limit: only the first were read
    int fileChannels = 0;     // channels per frame in the file
    uint32_t sampleRate = 0;  // the file's rate (wave files; 0 for raw files)
};

// Reads a raw file of type `type` with `channelCount` (1 or 2) interleaved channels (left,
// right per frame). frames = file length / (bytes per sample x channelCount); a trailing
// partial frame is ignored. 0: read; `out.frames` 0 means the file holds no complete frame
// (the caller's "Invalid Data"). -1: the file does not open, or a bad type or count.
// At most frameLimit frames are kept (at least 1).
int ReadRawFile(const std::string& path, int type, int channelCount, SampleFileData& out,
                int64_t frameLimit = kSampleFileFrameLimit);

// Reads a 16-bit wave file through `wav` (closed again on return). Keeps file channels 0
// and 1 only (the most ever stored), frames = the data chunk's bytes / (2 x channels).
//  0: read, at least one frame.
// -1: the file does not open, its header is invalid, it has 0 channels or no frame.
// -2: the samples are not 16-bit (the caller's "The data type does not match").
// At most frameLimit frames are kept (at least 1).
int ReadWaveFile(WavClass& wav, const std::string& path, SampleFileData& out,
                 int64_t frameLimit = kSampleFileFrameLimit);

// The extension a saved file of file type `type` (1 wave, 2 .. 6 raw) gets: ".wav", ".i08",
// ".i16", ".i32", ".f32", ".f64"; "" for any other type.
const char* SaveExtension(int type);
// What a save writes for the name the user typed with type `type` (1 .. 6) chosen.
struct SaveTarget {
    std::string path;
    int type = 0;
};
// A name whose extension is one the program saves (.wav .i08 .i16 .i32 .f32 .f64, and .dat
// for 64-bit floats; any case) is kept as typed and written in the format its extension
// names, whatever type the dialog showed: the bytes always match what the name says, and
// the file loads back as it was saved. Any other name (no extension, or one the program does
// not write) gets the chosen type's extension appended.
SaveTarget SaveTargetFor(const std::string& typed, int type);

// Writes `samples` as raw type `type`, no header. 0, or -1 when there is nothing to write,
// the type is unknown, or a write fails; `error` gets the system's reason. Writing goes
// through an AtomicFile (ir/FileIo.h): a failure leaves an existing file as it was.
int WriteRawFile(const std::string& path, int type, std::span<const double> samples,
                 std::string* error = nullptr);

// Writes a mono 16-bit wave file at `rate` through `wav`, samples truncated toward zero and
// saturated, atomically as above. 0, or -1 when there is nothing to write (a header without
// frames would not load back), the file cannot be created or a write fails; `error` gets the
// system's reason.
int WriteWaveFile(WavClass& wav, const std::string& path, std::span<const double> samples,
                  int rate, std::string* error = nullptr);

}  // namespace rq
