// Car-ambient files (.qsa): the responses from seven loudspeakers to both ears of a listener
// at fifteen listening positions, 4096 single-precision samples each at 48000 Hz.
//
// Layout: "QSA" at 0, the car name (8 bytes) at 12, a second text (8 bytes) at 20, and from
// 60 one block of 4096 little-endian floats per (position, ear, loudspeaker):
// block = (position x 2 + ear) x 7 + loudspeaker. Entries 0 .. 6 are loudspeakers 0 .. 6 to
// the left ear, 7 .. 13 to the right ear, 14 .. 19 sums of several loudspeakers.
//
// Every block read is checked against the file's size; a file shorter than its fifteen
// positions is refused before anything is read. Readers never show anything.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ir/ByteSource.h"

namespace rq {

constexpr int kAmbientEntryCount = 20;
constexpr int kAmbientLoudspeakers = 7;
constexpr int kAmbientPositions = 15;
constexpr int kAmbientBlockSamples = 4096;
constexpr int kAmbientSampleRate = 48000;
constexpr int64_t kAmbientHeaderBytes = 60;
constexpr int64_t kAmbientBlockBytes = kAmbientBlockSamples * 4;
constexpr int64_t kAmbientFileBytes = kAmbientHeaderBytes + int64_t{kAmbientPositions} * 2 *
                                                                kAmbientLoudspeakers *
                                                                kAmbientBlockBytes;

// Loudspeaker names, in block order.
extern const char* const kAmbientLoudspeakerNames[kAmbientLoudspeakers];
// Names of the combined entries 14 .. 19.
extern const char* const kAmbientCombinedNames[6];

enum class AmbientHeaderState { kValid, kNotFound, kWrongType };

struct AmbientHeader {
    AmbientHeaderState state = AmbientHeaderState::kNotFound;
    std::string carName, secondText;  // at most 8 characters each
};

// kValid: "QSA" and all fifteen positions in the file. kNotFound: the source did not open.
// kWrongType: anything else (another identifier, a file too short).
AmbientHeaderState CheckAmbientHeader(ByteSource& source, AmbientHeader& out);

// The listening position the blocks are read for: the seat when it is not 0 (driver), the
// head position otherwise.
constexpr int AmbientPosition(int headPosition, int seat) {
    return seat != 0 ? seat : headPosition;
}

// Entry `entry` (0 .. 19): its name as it goes into the channel name,
// "(%s - LEFT ear)", "(%s - RIGHT ear)" or "(%s)".
std::string AmbientEntryName(int entry);

struct AmbientEntry {
    int entry = -1;
    std::vector<double> samples;  // kAmbientBlockSamples
    std::string name;
};

// Reads the entries the two slots name (-1 empty; other values outside 0 .. 19 skipped) at
// `position`. 0, or -1 when the source is not a complete ambient file, the position is not
// 0 .. 14 or a read fails (then `entries` is empty).
int ReadAmbientEntries(ByteSource& source, const int32_t slots[2], int position,
                       std::vector<AmbientEntry>& entries);
int ReadAmbientFile(const std::string& path, const int32_t slots[2], int position,
                    std::vector<AmbientEntry>& entries);
int ReadAmbientBuffer(std::span<const unsigned char> bytes, const int32_t slots[2], int position,
                      std::vector<AmbientEntry>& entries);

}  // namespace rq
