// IsoIacc: IACC, IACC_E and IACC_L, broadband and per octave band.
#include "analysis/IsoIacc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "analysis/BandFilters.h"
#include "analysis/DecayAssessment.h"
#include "analysis/Binaural.h"
#include "analysis/SafeScale.h"
#include "analysis/Speech.h"
#include "dsp/Iir.h"
#include "dsp/Parallel.h"

namespace rq {

namespace {

// Segment [a, b) of x, cut to its length.
std::span<const double> Window(std::span<const double> x, int a, int b) {
    const int n = static_cast<int>(x.size());
    a = std::clamp(a, 0, n);
    b = std::clamp(b, a, n);
    return x.subspan(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

bool HasEnergy(std::span<const double> x) {
    for (double v : x)
        if (v != 0.0) return true;
    return false;
}

IaccValue Coefficient(std::span<const double> l, std::span<const double> r, int maxLag) {
    IaccValue v;
    if (!HasEnergy(l) || !HasEnergy(r)) return v;
    std::vector<double> curve;
    NormalisedCrossCorrelation(maxLag, l, r, curve);
    int best = 0;
    for (int i = 1; i < static_cast<int>(curve.size()); ++i)
        if (std::fabs(curve[i]) > std::fabs(curve[best])) best = i;
    v.iacc = std::min(std::fabs(curve[best]), 1.0);
    v.lag = best - maxLag;
    v.valid = true;
    return v;
}

IaccWindows WindowsOf(std::span<const double> l, std::span<const double> r, int origin, int s80,
                      int maxLag) {
    const int end = static_cast<int>(std::max(l.size(), r.size()));
    IaccWindows w;
    w.all = Coefficient(Window(l, origin, end), Window(r, origin, end), maxLag);
    w.early = Coefficient(Window(l, origin, origin + s80), Window(r, origin, origin + s80), maxLag);
    w.late = Coefficient(Window(l, origin + s80, end), Window(r, origin + s80, end), maxLag);
    return w;
}

}  // namespace

int ComputeIsoIacc(std::span<const double> left, std::span<const double> right, int arrivalLeft,
                   int arrivalRight, int sampleRate, IsoIaccResult& out, Progress* progress,
                   const IsoIaccOptions& options) {
    out = IsoIaccResult{};
    if (left.empty() || right.empty() || sampleRate <= 0) return kStatusNothing;
    if (const double s = SafeScale(left, right); s != 1.0) {
        const std::vector<double> l = ScaledCopy(left, s), r = ScaledCopy(right, s);
        return ComputeIsoIacc(l, r, arrivalLeft, arrivalRight, sampleRate, out, progress, options);
    }
    const double fs = sampleRate;
    out.valid = true;
    out.compensateBandDelay = options.compensateBandDelay;
    out.maxLag = MaxLagSamples(1.0, sampleRate);
    out.origin = std::max(std::min(arrivalLeft, arrivalRight), 0);
    out.leftSignal = HasEnergy(left);
    out.rightSignal = HasEnergy(right);
    const int s80 = static_cast<int>(std::floor(fs * 0.08 + 0.5));

    out.bands.assign(kIsoIaccBands, IaccWindows{});
    out.bandAvailable.assign(kIsoIaccBands, false);
    out.bandDelay.assign(kIsoIaccBands, 0);
    std::array<dsp::Iir4Taps, kIsoIaccBands> designs;
    for (int k = 0; k < kIsoIaccBands; ++k) {
        const double centre = kSpeechBandCentres[k];
        if (centre > fs * 0.5) continue;
        out.bandAvailable[k] = true;
        std::array<double, 10> taps{};
        DesignBandPass(taps, centre / std::numbers::sqrt2 / fs,
                       std::min(0.5, centre * std::numbers::sqrt2 / fs), 1.0);
        designs[k].Set(taps.data(), taps.data() + 5);
        if (options.compensateBandDelay) {
            const double d = GroupDelaySamples(designs[k], centre / fs);
            out.bandDelay[k] = std::isfinite(d) ? static_cast<int>(std::lround(std::clamp(d, 0.0, 1e8))) : 0;
        }
    }
    // Item 0 is the broadband pair, item k + 1 octave band k; each writes only its own entry.
    auto work = [&](int item) {
        if (item == 0) {
            out.broadband = WindowsOf(left, right, out.origin, s80, out.maxLag);
            return;
        }
        const int k = item - 1;
        if (!out.bandAvailable[k]) return;
        std::vector<double> bl(left.size()), br(right.size());
        dsp::Iir4State state;
        dsp::Filter(designs[k], state, left.data(), bl.data(), static_cast<int>(left.size()));
        dsp::Iir4State stateR;
        dsp::Filter(designs[k], stateR, right.data(), br.data(), static_cast<int>(right.size()));
        out.bands[k] = WindowsOf(bl, br, out.origin + out.bandDelay[k], s80, out.maxLag);
    };
    auto done = [&](int item) { return item == 0 || progress == nullptr || progress->Step(); };
    // About 20 ns a sample: the two filters and the three correlations over +-1 ms.
    const double cost = 20.0 * static_cast<double>(std::max(left.size(), right.size()));
    if (!dsp::ParallelFor(kIsoIaccBands + 1, work, done, cost)) {
        out = IsoIaccResult{};
        return kStatusCancelled;
    }
    return kStatusDone;
}

}  // namespace rq
