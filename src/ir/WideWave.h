// WideWave: a reader of the wave files measurement software writes, beyond the 16-bit PCM of
// the plug-in's own reader (ir/WavClass, ir/RawFormats' ReadWaveFile, which stays as it is).
//
// Sample formats: integer PCM of 8 (unsigned), 16, 24 and 32 bits, IEEE float of 32 and 64
// bits, each plain (format tags 1 and 3) or as WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE with the
// PCM or IEEE-float sub-format). Samples are scaled to the 16-bit range the plug-in's
// channels hold, so that the arrival gate, Normalize and the integer saves treat the file as
// they treat a 16-bit file of the same content: 8-bit (u - 128) x 256, 24-bit / 256, 32-bit
// / 65536, float x 32768. A container wider than its valid bits (24 valid bits in 32) is read
// by its container: its samples are left-justified, so the same factor holds.
//
// The file is walked chunk by chunk against its real length (sizes in the file are not
// trusted); RIFF's pad byte after an odd-sized chunk is honoured; the samples are the data
// chunk's, up to its size (or the end of the file when the size points past it), read a
// block at a time, and at most
// frameLimit frames of the first two channels are kept. Nothing is shown or printed.
#pragma once

#include <cstdint>
#include <string>

#include "ir/RawFormats.h"

namespace rq {

// What a wide read found, for the caller's note.
struct WaveEncoding {
    int formatTag = 0;        // 1 PCM, 3 IEEE float, 0xFFFE extensible
    bool extensible = false;  // WAVE_FORMAT_EXTENSIBLE
    bool isFloat = false;     // IEEE float samples (else integer PCM)
    int bits = 0;             // container bits per sample
    int validBits = 0;        // valid bits (extensible), else = bits
    double scale = 1.0;       // factor from the file's sample values to the channel's
    // True unless the file is plain 16-bit PCM, which needs no conversion.
    bool Converted() const { return bits != 16 || isFloat || extensible; }
    // "24-bit integer PCM (WAVE_FORMAT_EXTENSIBLE), scaled by 1/256 to the 16-bit range".
    std::string Describe() const;
};

//  0: read, at least one frame.
// -1: the file does not open, it is not RIFF/WAVE, a chunk reaches past the end, there is
//     no "fmt " before "data", no "data", 0 channels, no whole frame, or the file is
//     shorter than its read.
// -2: a sample format other than those above (the caller's "The data type does not match").
int ReadWideWaveFile(const std::string& path, int64_t frameLimit, SampleFileData& out,
                     WaveEncoding& encoding);

}  // namespace rq
