// Identification sessions (.ses): up to eight measured channels of one length, each with a
// calibration value, and one reference value for the file.
//
// Layout (little-endian): the identifier "IR_IDENT_SES" with its terminator at 0 (16 bytes),
// the sample rate at 20, the channel count C at 24 (1 .. 8), the length N at 40 (> 0), the
// counts A at 108 and B at 112 of skipped rows (C doubles each) and skipped doubles, which
// start at 116; a count of 0 or less skips nothing. The responses start at
// D = 116 + A x C x 8 + B x 8, channel after channel (N doubles each), then one calibration
// double per channel, then the reference double.
//
// Everything is taken from the file, so everything is checked against the file's size: a
// header is valid only when the whole layout it describes lies inside the file. Readers
// never show anything; the caller tells the user (invalid file, truncation).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ir/ByteSource.h"

namespace rq {

constexpr int kSessionMaxChannels = 8;
constexpr int64_t kSessionKeptSamples = 65536;  // longer responses are cut to this
// A calibration value is used when 0 < v < this, otherwise 0.
constexpr double kSessionCalibrationLimit = 250.0;

struct SessionHeader {
    int32_t sampleRate = 0;    // Hz, as stored
    int32_t channelCount = 0;  // C
    int32_t length = 0;        // N, samples per channel in the file
    int64_t dataStart = 0;     // D
};

// 0: a session whose whole layout lies inside the source; -1: anything else (not opened,
// wrong identifier, C outside 1 .. 8, N not positive, the file shorter than its header says).
int CheckSessionHeader(ByteSource& source, SessionHeader& out);

struct SessionEntry {
    int channel = -1;             // channel of the file (the dialog's entry)
    std::vector<double> samples;  // at most kSessionKeptSamples
    bool truncated = false;       // the file's N was longer than what was kept
    double calibration = 0.0;     // the file's value when 0 < v < 250, else 0
    std::string name;             // "(Channel i)"
};

struct SessionData {
    SessionHeader header;
    std::vector<SessionEntry> entries;  // in slot order, 0 .. 2
    double reference = 1.0;             // the file's value when greater than 1, else 1
};

// The dialog's label of entry (file channel) i: "Channel 0" .. "Channel 7".
std::string SessionEntryLabel(int channel);

// Reads the entries the two slots name (-1 empty; slots outside 0 .. C-1 are skipped) from a
// source whose header CheckSessionHeader accepted. 0, or -1 when the source is not a valid
// session or a read fails (then `out.entries` is empty).
int ReadSessionEntries(ByteSource& source, const int32_t slots[2], SessionData& out);
// The same from a file (UTF-8 path) and from bytes in memory.
int ReadSessionFile(const std::string& path, const int32_t slots[2], SessionData& out);
int ReadSessionBuffer(std::span<const unsigned char> bytes, const int32_t slots[2],
                      SessionData& out);

}  // namespace rq
