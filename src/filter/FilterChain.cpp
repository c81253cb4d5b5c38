// FilterChain.cpp - running the chain, applying it to the channels, the window's value rules.
#include "filter/FilterChain.h"

#include <algorithm>
#include <cmath>

namespace rq {

void StoreFilterTarget::RederiveChannel(int c) {
    engine_.Drop(c, kInvalidateSelection);
    store_.DeriveWorkingSamples(c);
}

// ---------------------------------------------------------------- the chain

int FilterChain::Modifies(const FilterSettings& s, int fs) {
    const bool any =
        GainFactor(s) != 1.0 || DelaySamples(s, fs) != 0 || s.dcReject || s.iirOn || s.notchOn;
    return any ? 1 : 0;
}

int FilterChain::Run(const FilterSettings& s, double* x, int n) {
    if (x == nullptr || n <= 0) return Modifies(s, fs_);
    bool ran = false;
    if (s.dcReject) {
        DesignDcReject(fs_, dcTaps_);
        dcState_.Reset();
        dsp::Filter(dcTaps_, dcState_, x, n);
        ran = true;
    }
    if (s.iirOn) {
        DesignIir(s.prototype, s.iirKind, s.order, s.lowFreq, s.highFreq, fs_, iirTaps_);
        iirState_.Reset();
        dsp::Filter(iirTaps_, iirState_, x, n);
        ran = true;
    }
    if (s.notchOn) {
        RunNotch(x, n, s.notchFreq, s.notchQ, fs_);
        ran = true;
    }
    const double g = GainFactor(s);
    if (g != 1.0)
        for (int i = 0; i < n; ++i) x[i] *= g;
    const int d = DelaySamples(s, fs_);
    ShiftSamples(x, n, d);
    return (ran || g != 1.0 || d != 0) ? 1 : 0;
}

void FilterChain::Apply(int channel, std::vector<double>& samples) {
    const int c = channel == 1 ? 1 : 0;
    overflowed_[c] = false;
    if (bypassed_[c]) return;
    Run(settings[c], samples.data(), static_cast<int>(samples.size()));
    // Finite samples near the top of the double range leave the filters as infinities and
    // NaN (1e308 through the DC reject). Nothing downstream could use them: the analyses would
    // give NaN and a save would write it.
    const bool finite =
        std::all_of(samples.begin(), samples.end(), [](double v) { return std::isfinite(v); });
    if (!finite) {
        std::fill(samples.begin(), samples.end(), 0.0);
        overflowed_[c] = true;
    }
}

void FilterChain::ApplyFilters(FilterTarget& target, int channel) {
    for (int c = 0; c < 2; ++c) {
        if (!(channel == -1 || linked || channel == c)) continue;
        bypassed_[c] = false;
        overflowed_[c] = false;
        target.RederiveChannel(c);
        target.SetFilterApplied(c, Modifies(settings[c], fs_));
        if (overflowed_[c]) target.ReportOverflow(c);
    }
    target.RebuildViews();
}

void FilterChain::Bypass(FilterTarget& target, int channel) {
    for (int c = 0; c < 2; ++c) {
        if (!(channel == -1 || linked || channel == c)) continue;
        bypassed_[c] = true;
        target.RederiveChannel(c);
    }
    target.RebuildViews();
}

void FilterChain::Reset(FilterTarget& target, int channel) {
    for (int c = 0; c < 2; ++c) {
        if (!(channel == -1 || linked || channel == c)) continue;
        settings[c] = FilterSettings{};
        bypassed_[c] = false;
        target.RederiveChannel(c);
        target.SetFilterApplied(c, 0);
    }
    target.RebuildViews();
}

// ---------------------------------------------------------------- value rules

namespace {
double Finite(double v) { return std::isfinite(v) ? v : (v > 0 ? 1e300 : v < 0 ? -1e300 : 0.0); }
}  // namespace

double HoldGain(double v, int unit) {
    const double lim = unit == kGainDb ? 300.0 : 1e15;
    return std::clamp(Finite(v), -lim, lim);
}

double HoldDelay(double v, int unit, int fs) {
    double lim = 65536.0;
    if (unit == kDelayMsec) lim = fs > 0 ? 65536000.0 / fs : 0.0;
    return std::clamp(Finite(v), -lim, lim);
}

double HoldLowFreq(double v, const FilterSettings& s) {
    v = Finite(v);
    if (s.iirKind == kBandPass) v = std::min(v, s.highFreq);
    return std::max(v, 0.0);
}

double HoldHighFreq(double v, const FilterSettings& s, int fs) {
    v = std::min(Finite(v), fs / 2.0);
    if (s.iirKind == kBandPass) v = std::max(v, s.lowFreq);
    return v;
}

double HoldNotchFreq(double v, int fs) {
    return std::clamp(Finite(v), 0.0, std::max(fs / 2.0, 0.0));
}

double HoldNotchQ(double v) { return std::clamp(Finite(v), kMinNotchQ, kMaxNotchQ); }

double ConvertGain(double v, int toUnit) {
    return toUnit == kGainDb ? 20.0 * std::log10(std::fabs(v) + 1e-15) : std::pow(10.0, v / 20.0);
}

double ConvertDelay(double v, int toUnit, int fs) {
    if (toUnit == kDelayMsec) return fs > 0 ? v / fs * 1000.0 : 0.0;
    return std::floor(v / 1000.0 * fs + 0.5);
}

void HoldToRate(FilterSettings& s, int fs) {
    const double half = fs / 2.0;
    if (half < s.highFreq) {
        if (half < s.lowFreq) s.lowFreq = fs / 4.0;
        s.highFreq = half;
    }
    s.notchFreq = std::min(s.notchFreq, std::max(half, 0.0));
}

}  // namespace rq
