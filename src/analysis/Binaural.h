// Binaural: interaural cross-correlation, phase-transform correlation, per-ERB-channel lag,
// time and level differences, and the interaural transfer function of a left/right pair.
//
// Inputs are the two selections (left and right may differ in length). Lag convention: a
// lag curve has 2L + 1 values; value i is lag tau = i - L samples and measures the
// similarity of left[n + tau] and right[n], so a positive lag means the left ear hears it
// later. L < 0 is taken as 0.
//
// Cost: the correlations go through the FFT once the lag range is long (see
// dsp::CrossCorrelate), so lags of a second on 65536-sample responses stay affordable in
// every one of the 128 gammatone channels. The ERB kernels filter groups of neighbouring
// channels side by side (dsp::FilterBank) and spread the groups over the processor's cores
// (dsp::ParallelFor); their results do not depend on either.
//
// Progress: the kernels only call Step(); the caller begins and ends the bar. Counts:
// NormalisedCrossCorrelation 4 (answer ignored), PhaseTransformCorrelation 4 (ignored),
// ErbCorrelationLags 6 per channel, ErbTimeAndLevelDifferences 1 per channel (both honour
// cancel: outputs cleared, kStatusCancelled). A null Progress never cancels.
#pragma once

#include <span>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Progress.h"

namespace rq {

// The binaural results of a pair; empty = missing.
struct BinauralResult {
    std::vector<double> iaccCurve;    // 2L+1 normalised cross-correlation values, -1 .. 1
    std::vector<double> itdGccCurve;  // 2L+1 phase-transform correlation magnitudes, 0 .. 1
    std::vector<double> iaccLagErb;   // per ERB channel, lag of the correlation maximum, s
    std::vector<double> itdErb;       // per ERB channel, mean zero-crossing difference, s
    std::vector<double> ildErb;       // per ERB channel, left over right level, dB
    std::vector<double> itfCurve;     // N/2+1 magnitudes, lagging over leading ear
};

// Zero-crossing differences of this size or more are not the same wave front.
constexpr double kMaxCrossingDifference = 0.0009;  // seconds

// floor(lagMs * fs / 1000), at least 0.
int MaxLagSamples(double lagMs, int sampleRate);

// c[tau] / sqrt(EL * ER) for tau = -L .. L into out (2L+1 values); unnormalised when
// either energy is 0. Always kStatusDone.
int NormalisedCrossCorrelation(int maxLag, std::span<const double> left,
                               std::span<const double> right, std::vector<double>& out,
                               Progress* progress = nullptr);

// |g[tau]| of the phase transform (PHAT) of the pair, tau = -L .. L, so a pure delay peaks
// at 1. The transform length is the smallest power of two >= max(nL, nR) and >= 65536, and
// is doubled further while it is below 2L + 1 so no lag is shown twice. Empty input or a
// pair without common spectrum gives zeros. Always kStatusDone.
int PhaseTransformCorrelation(std::span<const double> left, std::span<const double> right,
                              std::vector<double>& out, int maxLag, Progress* progress = nullptr);

// Per ERB channel 0 .. channelCount-1 (at most the designed count): both ears through the
// channel's gammatone filter (8 zeros appended, the first 8 outputs dropped), normalised
// cross-correlation over -L .. L, out[c] = (lag of the first maximum) / fs seconds; 0 when
// either filtered ear carries no energy. Given itd and ild, it also fills them from the same
// filtered ears, exactly as ErbTimeAndLevelDifferences would (same steps: the bank is
// filtered once for both).
int ErbCorrelationLags(const ErbBank& bank, int sampleRate, std::span<const double> left,
                       std::span<const double> right, int channelCount, int maxLag,
                       std::vector<double>& out, Progress* progress = nullptr,
                       std::vector<double>* itd = nullptr, std::vector<double>* ild = nullptr);

// Per ERB channel: itd[c] = mean difference of the rising zero crossings of the filtered
// ears (left minus right, seconds, pairs of kMaxCrossingDifference or more ignored, 0 when
// none counts); ild[c] = 10 log10(left energy / right energy), dB (energies of 0 taken as
// 1e-15; 0 dB when both ears are silent). The crossings of an ear are taken up to its last
// sample that is not zero: past it the filter only rings, for seconds in the low channels,
// so zeros after a response (however many) would add crossings of the ringing alone.
int ErbTimeAndLevelDifferences(const ErbBank& bank, int sampleRate, std::span<const double> left,
                               std::span<const double> right, std::vector<double>& itd,
                               std::vector<double>& ild, int channelCount,
                               Progress* progress = nullptr);

// Times (s) of the rising zero crossings x[n-1] < 0 < x[n], linearly interpolated.
void RisingZeroCrossings(std::span<const double> x, int sampleRate, std::vector<double>& out);
// Mean of the nearest left-minus-right crossing differences below kMaxCrossingDifference;
// 0 when either list is empty or no difference counts. Both lists ascending.
double MeanCrossingDifference(std::span<const double> left, std::span<const double> right);

// Lag in samples (index of the first maximum - L) of a lag curve of 2L+1 values; 0 when empty.
int PeakLag(std::span<const double> curve, int maxLag);

// ITF: the ear that hears first (right when the phase-transform peak lag is >= 0) is the
// denominator: out = |lagging / leading| per bin of the two packed spectra (same length N),
// smoothed with `smoothing` (see ComputeSpectrumRatio). One Step per bin 1 .. N/2-1.
int ComputeInterauralTransfer(std::span<const double> itdGccCurve, int maxLag,
                              std::span<const double> leftSpectrum,
                              std::span<const double> rightSpectrum, int smoothing, int sampleRate,
                              std::vector<double>& out, Progress* progress = nullptr);

// ---- progress steps: what each kernel above makes when it runs to its end
constexpr int kCrossCorrelationSteps = 4;  // NormalisedCrossCorrelation
constexpr int kPhaseTransformSteps = 4;    // PhaseTransformCorrelation
int ErbCorrelationLagSteps(const ErbBank& bank, int channelCount);
int ErbDifferenceSteps(const ErbBank& bank, int channelCount);
int InterauralTransferSteps(int fftSize, int smoothing);

}  // namespace rq
