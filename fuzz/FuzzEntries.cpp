// The identification-session and car-ambient readers on any bytes. The first four bytes
// choose: the reader (bit 0), whether an ambient file is padded with zeros to its full size
// so that the blocks behind a good header are read too (bit 1), the two entries asked for
// (bytes 1 and 2, signed) and the ambient listening position (byte 3).
#include <cstdlib>
#include <span>
#include <vector>

#include "ir/AmbientFile.h"
#include "ir/SessionFile.h"

namespace {

constexpr size_t kAmbientFileBytes = 60 + 15 * 14 * 4096 * 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int32_t slots[2] = {static_cast<int8_t>(data[1]), static_cast<int8_t>(data[2])};
    std::vector<unsigned char> bytes(data + 4, data + size);
    if ((data[0] & 1) == 0) {
        rq::SessionData out;
        if (rq::ReadSessionBuffer(bytes, slots, out) != 0) return 0;
        if (out.entries.size() > 2) std::abort();
        if (out.header.channelCount < 1 || out.header.channelCount > rq::kSessionMaxChannels)
            std::abort();
        for (const rq::SessionEntry& e : out.entries)
            if (static_cast<int64_t>(e.samples.size()) > rq::kSessionKeptSamples) std::abort();
    } else {
        if ((data[0] & 2) && bytes.size() < kAmbientFileBytes) bytes.resize(kAmbientFileBytes, 0);
        std::vector<rq::AmbientEntry> entries;
        if (rq::ReadAmbientBuffer(bytes, slots, data[3] % 16, entries) != 0) return 0;
        if (entries.size() > 2) std::abort();
        for (const rq::AmbientEntry& e : entries)
            if (e.samples.size() != 4096) std::abort();
    }
    return 0;
}
