// Writers of identification sessions and car-ambient files with known contents, for the
// tests and the demo set. The plug-in only reads these formats; nothing here is shipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rqfixtures {

struct SessionContents {
    char identifier[16] = "IR_IDENT_SES";
    int32_t sampleRate = 48000;
    int32_t channels = 2;    // C, as written
    int32_t length = 16;     // N, as written
    int32_t skipRows = 0;    // A
    int32_t skipValues = 0;  // B
    // Sample i of file channel c; the default is SessionSample.
    std::function<double(int c, int64_t i)> sample;
    std::vector<double> calibration;  // per channel (missing ones are 0)
    double reference = 1.0;
};

// The default contents: a distinct value for every channel and index.
double SessionSample(int channel, int64_t index);

// The whole file for `contents` (as many channels and samples as it says; 0 or fewer write
// none). For malformed files cut or patch the result.
std::vector<unsigned char> SessionBytes(const SessionContents& contents);

// Offsets of the fields, for tests that patch or cut a file.
constexpr int kSessionRateAt = 20, kSessionChannelsAt = 24, kSessionLengthAt = 40,
              kSessionSkipRowsAt = 108, kSessionSkipValuesAt = 112;

struct AmbientContents {
    char identifier[4] = "QSA";
    std::string carName = "Demo";  // at most 8 bytes are written
    std::string secondText = "2026";
    int positions = 15;  // blocks written for positions 0 .. positions-1
    // Sample i of (position, ear, loudspeaker); the default is AmbientSample.
    std::function<float(int position, int ear, int loudspeaker, int i)> sample;
};

// The default contents: a small decaying response, different for every block.
float AmbientSample(int position, int ear, int loudspeaker, int index);

std::vector<unsigned char> AmbientBytes(const AmbientContents& contents);

// Little-endian field patch for malformed variants.
void Patch32(std::vector<unsigned char>& bytes, std::size_t at, int32_t value);

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace rqfixtures
