// Binaural: correlations, ERB-channel differences and the ITF of a left/right pair.
#include "analysis/Binaural.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>

#include "analysis/SafeScale.h"
#include "analysis/Spectrum.h"
#include "dsp/Fft.h"
#include "dsp/Iir.h"
#include "dsp/Parallel.h"
#include "dsp/Signal.h"
#include "dsp/Simd.h"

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

// ---- gammatone channels, several at a time ------------------------------------------------

// Work items of the ERB kernels: groups of neighbouring channels, as many as one vector of
// the filter kernels holds, so each group's filtering costs about one channel's.
int ChannelGroup() { return std::clamp(dsp::FilterBankLanes(), 1, 16); }

// The filter outputs of one ear for a group of channels: one block, the rows a few cache lines
// more than their length apart (rows a whole number of pages apart would put each sample's
// stores on the same cache sets), kept from one group to the next. Every value is written
// before it is read, so new memory is not cleared.
class EarRows {
public:
    void Size(int count, size_t n) {
        stride_ = (n + 7) / 8 * 8 + 40;
        const size_t need = stride_ * static_cast<size_t>(count);
        if (need > capacity_) {
            block_ = std::make_unique_for_overwrite<double[]>(need);
            capacity_ = need;
        }
    }
    double* Row(int c) { return block_.get() + stride_ * static_cast<size_t>(c); }
    const double* Row(int c) const { return block_.get() + stride_ * static_cast<size_t>(c); }
    std::span<const double> Span(int c, size_t from, size_t n) const {
        return std::span<const double>(Row(c) + from, n);
    }

private:
    std::unique_ptr<double[]> block_;
    size_t capacity_ = 0, stride_ = 0;
};

// One ear through channels [first, first + count) of the bank: `x` with `pad` zeros
// appended, so each row holds x.size() + pad outputs. Denormals are flushed while the
// filters run: outputs that small carry nothing, and a response with a silent tail would
// otherwise spend most of its time in them.
void FilterEar(const ErbBank& bank, int first, int count, std::span<const double> x, int pad,
               std::vector<double>& input, EarRows& out) {
    const size_t n = x.size() + static_cast<size_t>(pad);
    input.resize(n);
    std::copy(x.begin(), x.end(), input.begin());
    std::fill(input.begin() + static_cast<std::ptrdiff_t>(x.size()), input.end(), 0.0);
    out.Size(count, n);
    double* rows[16];
    for (int c = 0; c < count; ++c) rows[c] = out.Row(c);
    const dsp::DenormalsFlushed flush;
    dsp::FilterBank(bank.erbFilters.data() + first, count, input.data(), static_cast<int>(n), rows);
}

// Samples of x up to and with its last one that is not zero: where an ear's sound ends.
size_t SoundingLength(std::span<const double> x) {
    size_t n = x.size();
    while (n > 0 && x[n - 1] == 0.0) --n;
    return n;
}

// Time and level difference of one channel from its two filtered ears and their energies.
// The crossings are those of the first soundA and soundB outputs: past an ear's sound its
// filter only rings.
void TimeAndLevel(std::span<const double> a, std::span<const double> b, size_t soundA,
                  size_t soundB, double ea, double eb, int sampleRate, std::vector<double>& tl,
                  std::vector<double>& tr, double& itd, double& ild) {
    RisingZeroCrossings(a.first(std::min(soundA, a.size())), sampleRate, tl);
    RisingZeroCrossings(b.first(std::min(soundB, b.size())), sampleRate, tr);
    itd = MeanCrossingDifference(tl, tr);
    if (ea == 0.0 && eb == 0.0) {
        ild = 0.0;  // two silent ears do not differ (not +150 dB)
    } else {
        if (ea == 0.0) ea = 1e-15;
        double ratio = eb / ea;
        if (!(ratio > 0.0)) ratio = 1e-15;
        ild = -10.0 * std::log10(ratio);
    }
}

// energy[c] = sum of rows[c][from + i]^2, i < n, for the channels of a group at once: each
// sum in order of i (the bits of Energy), the channels' sums interleaved so that they do not
// wait on each other's additions.
void GroupEnergies(const EarRows& rows, int count, size_t from, size_t n, double* energy) {
    const double* p[16];
    for (int c = 0; c < count; ++c) {
        p[c] = rows.Row(c) + from;
        energy[c] = 0.0;
    }
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < count; ++c) energy[c] += p[c][i] * p[c][i];
    }
}

// The work buffers of one channel group: the padded ear, both ears' filter outputs, the lag
// curve and the crossing lists.
struct ErbWork {
    std::vector<double> input, curve, tl, tr;
    EarRows left, right;
};

int ErbChannels(const ErbBank& bank, int channelCount) {
    return std::clamp(std::min(channelCount, bank.erbChannelCount), 0,
                      static_cast<int>(bank.erbFilters.size()));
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

    // Long lag ranges need transforms beyond the kept plan sizes: one plan for the three,
    // released when this ends.
    const dsp::FftPlanScope plans;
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
                       std::vector<double>& out, Progress* progress, std::vector<double>* itd,
                       std::vector<double>* ild) {
    if (const double s = SafeScale(left, right); s != 1.0) {
        const std::vector<double> l = ScaledCopy(left, s), r = ScaledCopy(right, s);
        return ErbCorrelationLags(bank, sampleRate, l, r, channelCount, maxLag, out, progress, itd,
                                  ild);
    }
    const int channels = ErbChannels(bank, channelCount);
    const int lag = std::max(maxLag, 0);
    out.assign(static_cast<size_t>(channels), 0.0);
    const bool differences = itd != nullptr && ild != nullptr;
    if (differences) {
        itd->assign(static_cast<size_t>(channels), 0.0);
        ild->assign(static_cast<size_t>(channels), 0.0);
    }
    const size_t nl = left.size(), nr = right.size();
    const size_t soundL = SoundingLength(left), soundR = SoundingLength(right);
    const double fs = sampleRate > 0 ? sampleRate : 1.0;
    const int group = ChannelGroup();
    const int items = (channels + group - 1) / group;
    // Large lag ranges correlate through transforms beyond the kept plan sizes: keep those
    // plans for the length of this computation only.
    const dsp::FftPlanScope plans;

    dsp::WorkPool<ErbWork> pool;
    auto work = [&](int item) {
        const int first = item * group, count = std::min(group, channels - first);
        std::unique_ptr<ErbWork> w = pool.Take();
        std::vector<double>& curve = w->curve;
        EarRows& bl = w->left;
        EarRows& br = w->right;
        curve.resize(static_cast<size_t>(2 * lag + 1));
        FilterEar(bank, first, count, left, kErbPad, w->input, bl);
        FilterEar(bank, first, count, right, kErbPad, w->input, br);
        // The correlation skips the filters' first kErbPad outputs; the differences take the
        // outputs of the unpadded ears, the first nl and nr.
        double els[16], ers[16], eal[16], ear[16];
        GroupEnergies(bl, count, kErbPad, nl, els);
        GroupEnergies(br, count, kErbPad, nr, ers);
        if (differences) {
            GroupEnergies(bl, count, 0, nl, eal);
            GroupEnergies(br, count, 0, nr, ear);
        }
        for (int k = 0; k < count; ++k) {
            const size_t c = static_cast<size_t>(first + k);
            const std::span<const double> fl = bl.Span(k, kErbPad, nl),
                                          fr = br.Span(k, kErbPad, nr);
            const double el = els[k], er = ers[k];
            Correlate(fl, fr, lag, el, er, curve.data());
            // Without signal in one ear the curve is flat zero; its first value would read as
            // the left ear leading by the whole lag range.
            const bool silent = el == 0.0 || er == 0.0;
            out[c] = silent ? 0.0 : (FirstMaxIndex(curve.data(), 2 * lag + 1) - lag) / fs;
            if (differences) {
                TimeAndLevel(bl.Span(k, 0, nl), br.Span(k, 0, nr), soundL, soundR, eal[k], ear[k],
                             sampleRate, w->tl, w->tr, (*itd)[c], (*ild)[c]);
            }
        }
        pool.Give(std::move(w));
    };
    // Six steps a channel: both ears filtered, both energies, the correlation, the peak.
    auto done = [&](int item) {
        const int count = std::min(group, channels - item * group);
        bool go = true;
        for (int k = 0; k < 6 * count; ++k) go = StepOk(progress) && go;
        return go;
    };
    if (!dsp::ParallelFor(items, work, done)) {
        Release(out);
        if (differences) {
            Release(*itd);
            Release(*ild);
        }
        return kStatusCancelled;
    }
    return kStatusDone;
}

void RisingZeroCrossings(std::span<const double> x, int sampleRate, std::vector<double>& out) {
    out.clear();
    const double fs = sampleRate > 0 ? sampleRate : 1.0;
    // The crossings' places first, a chunk at a time and without a branch (in a band of a few
    // kilohertz one comes every few samples, which no branch predictor guesses), then their
    // times.
    constexpr size_t kChunk = 512;
    size_t at[kChunk];
    for (size_t n0 = 1; n0 < x.size(); n0 += kChunk) {
        const size_t n1 = std::min(x.size(), n0 + kChunk);
        size_t found = 0;
        for (size_t n = n0; n < n1; ++n) {
            at[found] = n;
            found += static_cast<size_t>(x[n - 1] < 0.0) & static_cast<size_t>(x[n] > 0.0);
        }
        for (size_t k = 0; k < found; ++k) {
            const size_t n = at[k];
            const double a = x[n - 1], b = x[n];
            out.push_back(n / fs - b / (b - a) / fs);
        }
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
    const int channels = ErbChannels(bank, channelCount);
    itd.assign(static_cast<size_t>(channels), 0.0);
    ild.assign(static_cast<size_t>(channels), 0.0);
    const int group = ChannelGroup();
    const int items = (channels + group - 1) / group;
    const size_t soundL = SoundingLength(left), soundR = SoundingLength(right);

    dsp::WorkPool<ErbWork> pool;
    auto work = [&](int item) {
        const int first = item * group, count = std::min(group, channels - first);
        std::unique_ptr<ErbWork> w = pool.Take();
        FilterEar(bank, first, count, left, 0, w->input, w->left);
        FilterEar(bank, first, count, right, 0, w->input, w->right);
        double ea[16], eb[16];
        GroupEnergies(w->left, count, 0, left.size(), ea);
        GroupEnergies(w->right, count, 0, right.size(), eb);
        for (int k = 0; k < count; ++k) {
            const size_t c = static_cast<size_t>(first + k);
            TimeAndLevel(w->left.Span(k, 0, left.size()), w->right.Span(k, 0, right.size()), soundL,
                         soundR, ea[k], eb[k], sampleRate, w->tl, w->tr, itd[c], ild[c]);
        }
        pool.Give(std::move(w));
    };
    auto done = [&](int item) {
        const int count = std::min(group, channels - item * group);
        bool go = true;
        for (int k = 0; k < count; ++k) go = StepOk(progress) && go;
        return go;
    };
    if (!dsp::ParallelFor(items, work, done)) {
        Release(itd);
        Release(ild);
        return kStatusCancelled;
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

int ErbCorrelationLagSteps(const ErbBank& bank, int channelCount) {
    return 6 * ErbChannels(bank, channelCount);
}

int ErbDifferenceSteps(const ErbBank& bank, int channelCount) {
    return ErbChannels(bank, channelCount);
}

int InterauralTransferSteps(int fftSize, int smoothing) {
    return SpectrumRatioSteps(fftSize, smoothing);
}

}  // namespace rq
