// The channel store and its pipeline.
#include "engine/ChannelStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace rq {

std::span<const double> ChannelData::All() const {
    const int n = std::min(sampleCount, static_cast<int>(samples.size()));
    return n > 0 ? std::span<const double>(samples.data(), static_cast<std::size_t>(n))
                 : std::span<const double>();
}

std::span<const double> ChannelData::Selection() const {
    const int n = std::min(sampleCount, static_cast<int>(samples.size()));
    if (n <= 0) return {};
    const int a = std::clamp(selStart, 0, n - 1);
    const int b = std::clamp(selEnd, a - 1, n - 1);
    return std::span<const double>(samples.data() + a, static_cast<std::size_t>(b - a + 1));
}

bool ChannelData::RoomEligible(int limit) const {
    return sampleCount >= 1 && sampleCount <= limit &&
           static_cast<int>(samples.size()) >= sampleCount;
}

ChannelStore::ChannelStore(double scale) : fullScale(scale), invFullScale(1.0 / scale) {
    std::strcpy(channels[0].channelLabel, "left");
    std::strcpy(channels[1].channelLabel, "right");
    Reset(0);
    Reset(1);
}

void ChannelStore::Fill(int c, std::vector<double> loaded) {
    ChannelData& ch = (*this)[c];
    ch.sampleCount = static_cast<int>(loaded.size());
    ch.loadedSamples = std::move(loaded);
    ++generation_;
}

bool ChannelStore::Prepare(int c, int fileType) {
    const bool overflow = CheckLoaded(c);
    FinishPrepare(c, fileType);
    return overflow;
}

bool ChannelStore::CheckLoaded(int c) {
    ChannelData& ch = (*this)[c];
    const int n = ch.sampleCount;
    ch.selStart = ch.selectorStart = 0;
    ch.selEnd = ch.selectorEnd = n - 1;
    ch.loadedSamples.resize(static_cast<std::size_t>(std::max(n, 0)), 0.0);

    // A NaN, an infinity or a positive denormal anywhere: the data cannot be trusted and the
    // channel goes silent. The loaded copy is the checked one, so the filter chain, which
    // starts again from it, cannot bring the bad values back.
    bool overflow = false;
    for (double v : ch.loadedSamples) {
        const int cls = std::fpclassify(v);
        if (cls == FP_NAN || cls == FP_INFINITE || (cls == FP_SUBNORMAL && v > 0)) {
            overflow = true;
            break;
        }
    }
    if (overflow) std::fill(ch.loadedSamples.begin(), ch.loadedSamples.end(), 0.0);
    return overflow;
}

void ChannelStore::FinishPrepare(int c, int fileType) {
    ChannelData& ch = (*this)[c];
    DeriveWorkingSamples(c);
    ch.arrivalIndex = DetectArrival(ch.samples);
    ch.fileType = fileType;
}

void ChannelStore::DeriveWorkingSamples(int c) {
    ChannelData& ch = (*this)[c];
    ch.samples = ch.loadedSamples;
    ch.sampleCount = static_cast<int>(ch.samples.size());
    if (ch.sampleCount == 0) return;
    if (filterStage) {
        filterStage->Apply(c, ch.samples);
        ch.samples.resize(ch.loadedSamples.size(), 0.0);  // a stage never changes the length
    }
    if (ch.normalized == 1)
        for (double& v : ch.samples) v *= invFullScale;
}

int ChannelStore::DetectArrival(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    // The gate follows the scale the samples are in: fractions, 16-bit or 32-bit integers.
    const double g = peak < 2.0 ? 1.0 : (peak < 65536.0 ? 32768.0 : 2147483520.0);
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(x[i]);
        if (a > 0.1 * peak || a > 0.008 * g) return i;
    }
    return n;
}

void ChannelStore::Reset(int c) {
    ChannelData& ch = (*this)[c];
    FreeVector(ch.samples);
    FreeVector(ch.loadedSamples);
    ch.sampleCount = 0;
    ch.selStart = ch.selEnd = ch.selectorStart = ch.selectorEnd = 0;
    ch.arrivalIndex = 0;
    ch.splOffsetDb = 0.0;
    ch.splReference = 1.0;
    ch.splAvailable = 1;
    std::memset(ch.filePath, 0, sizeof ch.filePath);
    std::memset(ch.channelName, 0, sizeof ch.channelName);
    ++generation_;
}

void ChannelStore::SwapChannels() {
    Colour keep0[8], keep1[8];
    std::memcpy(keep0, channels[0].curveColours, sizeof keep0);
    std::memcpy(keep1, channels[1].curveColours, sizeof keep1);
    std::swap(channels[0], channels[1]);
    std::memcpy(channels[0].curveColours, keep0, sizeof keep0);
    std::memcpy(channels[1].curveColours, keep1, sizeof keep1);
}

std::vector<double> ChannelStore::FileScaleSamples(int c) const {
    const ChannelData& ch = (*this)[c];
    const std::span<const double> x = ch.All();
    std::vector<double> out(x.begin(), x.end());
    if (ch.normalized == 1)
        for (double& v : out) v *= fullScale;
    return out;
}

}  // namespace rq
