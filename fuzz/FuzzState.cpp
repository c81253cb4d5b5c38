// The persisted state block, whatever the host hands back: the restore loads what the slots
// name (the harness's own files, or nothing) and leaves every channel within its bounds.
#include <cmath>
#include <cstdlib>

#include "FuzzPlugIn.h"
#include "plugin/PlugInState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rqfuzz::PrepareFixtures();
    rq::PlugInState state(48000, 1);
    const std::vector<unsigned char> block = rqfuzz::StateBlock(data, size);
    // A block shorter than the host's restores nothing; the padded one is tried as well.
    state.RestoreState(data, static_cast<int>(size > 100000 ? 100000 : size));
    state.RestoreState(block.data(), static_cast<int>(block.size()));
    for (int c = 0; c < 2; ++c) {
        const rq::ChannelData& ch = state.Channel(c);
        if (ch.sampleCount < 0 || ch.sampleCount > rq::kMaxSamples) std::abort();
        if (static_cast<int>(ch.samples.size()) != ch.sampleCount && ch.sampleCount > 0)
            std::abort();
        for (double v : ch.samples)
            if (!std::isfinite(v)) std::abort();
    }
    if (!rq::SampleRateInRange(state.SampleRate())) std::abort();
    return 0;
}
