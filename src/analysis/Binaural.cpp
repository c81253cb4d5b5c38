// Binaural: correlations, ERB-channel differences and the ITF of a left/right pair.
#include "analysis/Binaural.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "analysis/SafeScale.h"
#include "analysis/Spectrum.h"
#include "dsp/Fft.h"
#include "dsp/Signal.h"

namespace rq {

namespace {

constexpr int kErbPad = 8;  // zeros appended before the gammatone filter, outputs dropped

double Energy(std::span<const double> x) {
    double e = 0.0;
    for (double v : x) e += v * v;
    return e;
}

bool StepOk(Progress* progress) { return progress == nullptr || progress->Step(); }

// Cross-correlation c[tau], tau = -L .. L, into out (2L+1 values, already sized), then
// divided by sqrt(el * er) when that is not 0.
void Correlate(std::span<const double> left, std::span<const double> right, int maxLag, double el,
               double er, double* out) {
    const int count = 2 * maxLag + 1;
    if (left.empty() || right.empty()) {
        std::fill(out, out + count, 0.0);
    } else {
        // out[i] = sum_k right[k] left[k - L + i] = c[i - L]
        dsp::CrossCorrelate(right.data(), static_cast<int>(right.size()), left.data(),
                            static_cast<int>(left.size()), -maxLag, count, out);
    }
    const double norm = std::sqrt(el * er);
    if (norm != 0.0) {
        const double inv = 1.0 / norm;
        for (int i = 0; i < count; ++i) out[i] *= inv;
    }
}

int FirstMaxIndex(const double* v, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (v[i] > v[best]) best = i;
    return best;
}

void Release(std::vector<double>& v) {
    v.clear();
    v.shrink_to_fit();
}

}  // namespace

int MaxLagSamples(double lagMs, int sampleRate) {
    const double l = std::floor(lagMs * sampleRate / 1000.0);
    if (!(l > 0.0)) return 0;
    return l > 1e8 ? 100000000 : static_cast<int>(l);
}

int PeakLag(std::span<const double> curve, int maxLag) {
    if (curve.empty()) return 0;
    return FirstMaxIndex(curve.data(), static_cast<int>(curve.size())) - std::max(maxLag, 0);
}

int NormalisedCrossCorrelation(int maxLag, std::span<const double> left,
                               std::span<const double> right, std::vector<double>& out,
                               Progress* progress) {
    if (const double s = SafeScale(left, right); s != 1.0) {
        const std::vector<double> l = ScaledCopy(left, s), r = ScaledCopy(right, s);
        return NormalisedCrossCorrelation(maxLag, l, r, out, progress);
    }
    const int lag = std::max(maxLag, 0);
    out.assign(static_cast<size_t>(2 * lag + 1), 0.0);
    // A short computation: the steps only move the bar.
    const double el = Energy(left);
    if (progress) progress->Step();
    const double er = Energy(right);
    if (progress) progress->Step();
    Correlate(left, right, lag, el, er, out.data());
    if (progress) progress->Step();
    if (progress) progress->Step();
    return kStatusDone;
}

int PhaseTransformCorrelation(std::span<const double> left, std::span<const double> right,
                              std::vector<double>& out, int maxLag, Progress* progress) {
    if (const double s = SafeScale(left, right); s != 1.0) {
        const std::vector<double> l = ScaledCopy(left, s), r = ScaledCopy(right, s);
        return PhaseTransformCorrelation(l, r, out, maxLag, progress);
    }
    const int lag = std::max(maxLag, 0);
    const int count = 2 * lag + 1;
    out.assign(static_cast<size_t>(count), 0.0);
    const size_t longest = std::max(left.size(), right.size());
    size_t m = 65536;
    while (m < longest) m *= 2;
    // Beyond M/2 the circular lags would repeat: grow M until every lag is distinct.
    while (m < static_cast<size_t>(count)) m *= 2;
    const int n = static_cast<int>(m);

    std::vector<std::complex<double>> fl(m), fr(m);
    for (size_t i = 0; i < left.size(); ++i) fl[i] = left[i];
    for (size_t i = 0; i < right.size(); ++i) fr[i] = right[i];
    dsp::Fft(fl.data(), n);
    if (progress) progress->Step();
    dsp::Fft(fr.data(), n);
    if (progress) progress->Step();

    // The scale of the transforms cancels in the whitening, so they stay unnormalised.
    double total = 0.0;
    for (size_t k = 0; k < m; ++k) {
        fl[k] *= std::conj(fr[k]);
        total += std::abs(fl[k]);
    }
    if (progress) progress->Step();
    if (total == 0.0) {
        if (progress) progress->Step();
        return kStatusDone;
    }
    for (size_t k = 0; k < m; ++k) {
        const double a = std::abs(fl[k]);
        fl[k] = a > 0.0 ? fl[k] / a : std::complex<double>(0.0, 0.0);
    }
    dsp::Ifft(fl.data(), n);  // divides by M: a pure delay peaks at 1
    for (int i = 0; i < count; ++i) {
        const int tau = i - lag;
        const size_t idx = tau >= 0 ? static_cast<size_t>(tau) : m - static_cast<size_t>(-tau);
        out[static_cast<size_t>(i)] = std::abs(fl[idx]);
    }
    if (progress) progress->Step();
    return kStatusDone;
}

int ErbCorrelationLags(const ErbBank& bank, int sampleRate, std::span<const double> left,
                       std::span<const double> right, int channelCount, int maxLag,
                       std::vector<double>& out, Progress* progress) {
    if (const double s = SafeScale(left, right); s != 1.0) {
        const std::vector<double> l = ScaledCopy(left, s), r = ScaledCopy(right, s);
        return ErbCorrelationLags(bank, sampleRate, l, r, channelCount, maxLag, out, progress);
    }
    const int channels = std::clamp(std::min(channelCount, bank.erbChannelCount), 0,
                                    static_cast<int>(bank.erbFilters.size()));
    const int lag = std::max(maxLag, 0);
    out.assign(static_cast<size_t>(channels), 0.0);
    const int nl = static_cast<int>(left.size()), nr = static_cast<int>(right.size());
    // Work buffers, once per call: both ears with their padding, and the lag curve.
    std::vector<double> bl(static_cast<size_t>(nl + kErbPad)),
        br(static_cast<size_t>(nr + kErbPad));
    std::vector<double> curve(static_cast<size_t>(2 * lag + 1));
    const double fs = sampleRate > 0 ? sampleRate : 1.0;

    for (int c = 0; c < channels; ++c) {
        const dsp::BiquadTaps& design = bank.erbFilters[static_cast<size_t>(c)];
        std::copy(left.begin(), left.end(), bl.begin());
        std::fill(bl.begin() + nl, bl.end(), 0.0);
        dsp::BiquadState state;
        dsp::Filter(design, state, bl.data(), nl + kErbPad);
        bool go = StepOk(progress);
        std::copy(right.begin(), right.end(), br.begin());
        std::fill(br.begin() + nr, br.end(), 0.0);
        state.Reset();
        dsp::Filter(design, state, br.data(), nr + kErbPad);
        go = StepOk(progress) && go;

        const std::span<const double> fl(bl.data() + kErbPad, static_cast<size_t>(nl));
        const std::span<const double> fr(br.data() + kErbPad, static_cast<size_t>(nr));
        const double el = Energy(fl);
        go = StepOk(progress) && go;
        const double er = Energy(fr);
        go = StepOk(progress) && go;
        Correlate(fl, fr, lag, el, er, curve.data());
        go = StepOk(progress) && go;
        // Without signal in one ear the curve is flat zero; its first value would read as
        // the left ear leading by the whole lag range.
        const bool silent = el == 0.0 || er == 0.0;
        out[static_cast<size_t>(c)] =
            silent ? 0.0 : (FirstMaxIndex(curve.data(), 2 * lag + 1) - lag) / fs;
        go = StepOk(progress) && go;
        if (!go) {
            Release(out);
            return kStatusCancelled;
        }
    }
    return kStatusDone;
}

void RisingZeroCrossings(std::span<const double> x, int sampleRate, std::vector<double>& out) {
    out.clear();
    const double fs = sampleRate > 0 ? sampleRate : 1.0;
    for (size_t n = 1; n < x.size(); ++n) {
        const double a = x[n - 1], b = x[n];
        if (a < 0.0 && b > 0.0) out.push_back(n / fs - b / (b - a) / fs);
    }
}

double MeanCrossingDifference(std::span<const double> tl, std::span<const double> tr) {
    if (tl.empty() || tr.empty()) return 0.0;
    const size_t nr = tr.size();
    size_t j = 0;  // never moves back: both lists ascend
    double sum = 0.0;
    int counted = 0;
    for (double t : tl) {
        while (j < nr && tr[j] < t) ++j;  // first right crossing at or after t
        const double d1 = j < nr ? t - tr[j] : t - tr[nr - 1];
        const double d0 = j > 0 ? t - tr[j - 1] : t - tr[0];
        const double d = std::fabs(d1) > std::fabs(d0) ? d0 : d1;
        if (std::fabs(d) < kMaxCrossingDifference) {
            sum += d;
            ++counted;
        }
    }
    return counted > 0 ? sum / counted : 0.0;
}

int ErbTimeAndLevelDifferences(const ErbBank& bank, int sampleRate, std::span<const double> left,
                               std::span<const double> right, std::vector<double>& itd,
                               std::vector<double>& ild, int channelCount, Progress* progress) {
    if (const double s = SafeScale(left, right); s != 1.0) {
        const std::vector<double> l = ScaledCopy(left, s), r = ScaledCopy(right, s);
        return ErbTimeAndLevelDifferences(bank, sampleRate, l, r, itd, ild, channelCount, progress);
    }
    const int channels = std::clamp(std::min(channelCount, bank.erbChannelCount), 0,
                                    static_cast<int>(bank.erbFilters.size()));
    itd.assign(static_cast<size_t>(channels), 0.0);
    ild.assign(static_cast<size_t>(channels), 0.0);
    const size_t k = std::max(left.size(), right.size());
    // Work buffers of K values, zeroed once: the shorter ear keeps zeros past its end.
    std::vector<double> a(k, 0.0), b(k, 0.0), tl, tr;
    tl.reserve(k / 2 + 1);
    tr.reserve(k / 2 + 1);

    for (int c = 0; c < channels; ++c) {
        const dsp::BiquadTaps& design = bank.erbFilters[static_cast<size_t>(c)];
        dsp::BiquadState state;
        dsp::Filter(design, state, left.data(), a.data(), static_cast<int>(left.size()));
        state.Reset();
        dsp::Filter(design, state, right.data(), b.data(), static_cast<int>(right.size()));

        RisingZeroCrossings(a, sampleRate, tl);
        RisingZeroCrossings(b, sampleRate, tr);
        itd[static_cast<size_t>(c)] = MeanCrossingDifference(tl, tr);

        double ea = Energy(a), eb = Energy(b);
        if (ea == 0.0 && eb == 0.0) {
            ild[static_cast<size_t>(c)] = 0.0;  // two silent ears do not differ (not +150 dB)
        } else {
            if (ea == 0.0) ea = 1e-15;
            double ratio = eb / ea;
            if (!(ratio > 0.0)) ratio = 1e-15;
            ild[static_cast<size_t>(c)] = -10.0 * std::log10(ratio);
        }

        if (!StepOk(progress)) {
            Release(itd);
            Release(ild);
            return kStatusCancelled;
        }
    }
    return kStatusDone;
}

int ComputeInterauralTransfer(std::span<const double> itdGccCurve, int maxLag,
                              std::span<const double> leftSpectrum,
                              std::span<const double> rightSpectrum, int smoothing, int sampleRate,
                              std::vector<double>& out, Progress* progress) {
    const bool rightLeads = PeakLag(itdGccCurve, maxLag) >= 0;  // the left arrives later
    const std::span<const double> leading = rightLeads ? rightSpectrum : leftSpectrum;
    const std::span<const double> lagging = rightLeads ? leftSpectrum : rightSpectrum;
    return ComputeSpectrumRatio(leading, lagging, smoothing, sampleRate, out, progress);
}

}  // namespace rq
