// Channel: one impulse-response channel as the plug-in holds it, and the constants every
// layer above shares (limits, file types, invalidation modes).
//
// A channel holds its samples and what describes them (names, path, selection, arrival,
// calibration); the results computed from it are the results engine's
// (engine/Results.h). Samples are doubles in the units of the source file: `loadedSamples`
// as the file gave them (after the overflow check), `samples` the working copy the analyses
// read, derived from the loaded ones by the channel pipeline (engine/ChannelStore.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace rq {

// Longest impulse response a channel holds: the plug-in's limit, and every store's default.
constexpr int kMaxSamples = 65536;
// Sample rates the program works with, Hz. A megahertz is above every measuring system's
// rate (ultrasonic ones stop at 768 kHz); above it, a 1 s lag range and the correlation
// transforms behind it would take hundreds of megabytes of the host's memory.
constexpr int kMinSampleRate = 1;
constexpr int kMaxSampleRate = 1000000;
constexpr bool SampleRateInRange(long long rate) {
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}
// The most a store may be set to hold (ChannelStore::sampleLimit; the command-line tool's
// full-length analysis).
constexpr int kLongestSamples = 1 << 20;
constexpr int kPathBytes = 261;  // persisted path slot, terminator included
constexpr int kNameBytes = 512;  // channelName

enum FileType : int {
    kFileWave16 = 1,
    kFileInt8 = 2,
    kFileInt16 = 3,
    kFileInt32 = 4,
    kFileFloat32 = 5,
    kFileFloat64 = 6,
    kFileCarAmbient = 7,
    kFileSession = 8,
};

// What a change makes stale (PlugInState::InvalidateChannel).
enum InvalidateMode : int {
    kInvalidateNewData = 0,    // everything, the samples included
    kInvalidateSpectrum = 1,   // spectrum settings: spectra, band results, binaural results
    kInvalidateSelection = 2,  // selection or normalisation: also decay curves and speech
    kInvalidateMode3 = 3,      // acts as kInvalidateSpectrum
    kInvalidateMode4 = 4,      // acts as kInvalidateSpectrum
};

using Colour = std::uint32_t;  // 0x00BBGGRR, as a Win32 COLORREF (the graph's colour too)

// Frees a vector: empty means missing, and the memory goes back too.
template <class T>
inline void FreeVector(std::vector<T>& v) {
    v.clear();
    v.shrink_to_fit();
}

struct ChannelData {
    std::vector<double> samples;        // working samples, source units (sampleCount values)
    std::vector<double> loadedSamples;  // as loaded, after the overflow check
    int sampleCount = 0;                // 0: empty; at most the store's sampleLimit
    char channelLabel[10] = {};         // "left" / "right": curve names use it
    char channelName[kNameBytes] = {};  // shown in the channel's file-name label
    char filePath[kPathBytes] = {};     // source file, persisted
    int fileType = 0;                   // FileType of the last load, persisted; kept by clearing
    int normalized = 0;                 // state of the channel's "Normalize" box; kept by clearing
    int arrivalIndex = 0;               // direct-sound sample
    int selStart = 0, selEnd = 0;       // analysis selection, inclusive
    int selectorStart = 0, selectorEnd = 0;  // IR selector markers
    double splOffsetDb = 0.0;                // dBSPL calibration offset
    double splReference = 1.0;               // dBSPL calibration reference
    int splAvailable = 1;                    // dBSPL may be offered for this channel
    Colour curveColours[8] = {};

    bool Empty() const { return sampleCount == 0; }
    // Analysis start: the later of arrival and selection start.
    int AnalysisStart() const { return arrivalIndex > selStart ? arrivalIndex : selStart; }
    // All working samples (sampleCount of them, never past the vector).
    std::span<const double> All() const;
    // The selection selStart .. selEnd (inclusive), kept inside the samples.
    std::span<const double> Selection() const;
    // 1 to `limit` samples: the room-acoustic and binaural analyses take part. The plug-in
    // asks with its own limit; the results engine with its store's sampleLimit.
    bool RoomEligible(int limit = kMaxSamples) const;
};

}  // namespace rq
