// The wave reader on any bytes: it fails, or gives no more frames than the file's bytes hold.
#include <cstdlib>

#include "FuzzSupport.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = rqfuzz::WriteInput("in.wav", data, size);
    rq::WavClass wav;
    rq::SampleFileData out;
    if (rq::ReadWaveFile(wav, path, out) != 0) return 0;
    if (out.frames < 0 || out.fileChannels <= 0) std::abort();
    if (static_cast<uint64_t>(out.frames) * 2u * static_cast<uint64_t>(out.fileChannels) > size)
        std::abort();
    for (const auto& ch : out.channels)
        if (static_cast<int64_t>(ch.size()) != out.frames) std::abort();
    return 0;
}
