// The headerless readers: the first byte picks the type (8-bit .. 64-bit float) and the
// channel count; the rest is the file.
#include <cstdlib>

#include "FuzzSupport.h"
#include "engine/Channel.h"
#include "ir/RawFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int type = rq::kFileInt8 + data[0] % 5;
    const int channels = 1 + (data[0] >> 7);
    const std::string path = rqfuzz::WriteInput("in.raw", data + 1, size - 1);
    rq::SampleFileData out;
    if (rq::ReadRawFile(path, type, channels, out) != 0) return 0;
    const uint64_t width = static_cast<uint64_t>(rq::RawBytesPerSample(type));
    if (out.frames < 0 || static_cast<uint64_t>(out.frames) * width * channels > size - 1)
        std::abort();
    for (const auto& ch : out.channels)
        if (static_cast<int64_t>(ch.size()) != out.frames) std::abort();
    return 0;
}
