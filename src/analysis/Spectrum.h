// Spectrum: the spectral kernels of a channel's analysis selection.
//
// Packed spectrum of length N (a power of two, 2 .. 65536 in practice): s[0] = Re X0,
// s[2k-1] = Re Xk, s[2k] = Im Xk for k = 1 .. N/2-1, s[N-1] = Re X(N/2); forward unnormalised.
// Bin k stands for k * fs / N. Magnitude, phase and ratio arrays hold N/2+1 bins.
//
// Progress: the kernels only call Step() (one per unit of work named below); the caller
// begins and ends the bar, because one bar spans several kernels and both channels. A null
// Progress never cancels. On cancel a kernel clears its outputs (empty = missing) and
// returns kStatusCancelled.
//
// Statuses: kStatusDone, kStatusNothing (empty input, N not a power of two, sizes that do not
// match), kStatusCancelled. No kernel throws or prints. Outputs are resized by the kernel;
// inputs and outputs must not alias unless stated.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "analysis/Progress.h"

namespace rq {

// ---- settings as data -------------------------------------------------------------------

// FFT lengths offered by the "FFT" list: 64 .. 65536.
constexpr std::array<int, 11> kFftLengths = {64,   128,  256,   512,   1024, 2048,
                                             4096, 8192, 16384, 32768, 65536};
constexpr int kDefaultFftLength = 4096;
// List text of an FFT length: "%d (%.1f Hz)" with N and the bin spacing fs/N.
std::string FftLengthText(int fftLength, int sampleRate);

// Window codes 0 .. 8; the names are the list texts as printf formats ("Tukey 25%%").
constexpr int kWindowCount = 9;
extern const char* const kWindowNames[kWindowCount];
// Amplitude factor applied after the window (1 for codes outside 0 .. 8).
double WindowAmplitudeFactor(int code);

// Smoothing codes after "None" (0): sliding 1/n octave for n = 1 .. 96, band averages for
// 1000 (octave) and 3000 (third octave).
constexpr std::array<int, 9> smoothingChoices = {1, 3, 6, 12, 24, 48, 96, 1000, 3000};
// List text: "None", "Smoothed 1/%d" or "Average 1/%d" (code / 1000 for the averages).
std::string SmoothingText(int code);

// Band edges of the averaging smoothing, Hz, rounded to five decimals:
// 1000 * 2^(k - 5.5) for k = 0 .. 10 and 1000 * 2^((k - 16.5) / 3) for k = 0 .. 30.
constexpr int kOctaveEdgeCount = 11;
constexpr int kThirdOctaveEdgeCount = 31;
const std::array<double, kOctaveEdgeCount>& octaveEdges();
const std::array<double, kThirdOctaveEdgeCount>& thirdOctaveEdges();

// ---- kernels ------------------------------------------------------------------------------

// Segment-averaged packed spectrum of x with FFT length fftSize (power of two >= 2).
// x longer than N: floor(L/N) windowed segments plus, when samples remain, one zero-padded
// unwindowed block; the complex spectra are averaged. One Step per full segment, cancel
// honoured. x of at most N samples: zero-padded to N, the window over all N values, one Step
// whose answer is ignored. Empty x or a bad N: kStatusNothing, out empty.
int ComputeSpectrum(std::span<const double> x, int fftSize, int windowType,
                    std::vector<double>& out, Progress* progress = nullptr);

// Multiplies v in place by window `code` (N = v.size()) and then by its amplitude factor.
void ApplyWindow(std::span<double> v, int code);

// Magnitudes |X[k]| / N of a packed spectrum (N/2+1 bins), then smoothing code `smoothing`
// (0 none, 1 .. 999 sliding 1/code octave, >= 1000 band averages). The sliding smoothing
// makes one Step per bin (cancel is not honoured there). sampleRate serves the averages.
int ComputeMagnitude(std::span<const double> spectrum, int smoothing, int sampleRate,
                     std::vector<double>& out, Progress* progress = nullptr);

// Sliding mean over K = in.size() bins into out (out.size() >= K): bin i averages bins
// i - c .. i + c (clipped), c = floor(i * (highFactor - lowFactor)). One Step per bin,
// answer ignored. in and out must not alias.
void SmoothFractionalOctave(std::span<const double> in, std::span<double> out, double lowFactor,
                            double highFactor, Progress* progress = nullptr);

// In-place mean within octave (n == 1) or third-octave (other n) bands over K = v.size()
// bins of a spectrum of length 2K-2 at sampleRate. sampleRate <= 0 leaves v alone.
void AverageInBands(int n, std::span<double> v, int sampleRate);

// Smoothing code applied in place to N/2+1 magnitudes, as ComputeMagnitude does.
void ApplySmoothing(std::vector<double>& m, int smoothing, int sampleRate,
                    Progress* progress = nullptr);

// Wrapped phase (-pi, pi], unwrapped phase and the two group delays (-dphi/domega, samples),
// N/2+1 bins each. The unwrap offset only grows: any jump of pi or more is taken as the wrap
// of a falling phase. One Step per bin from 1 to N/2; on cancel all four outputs are cleared.
int ComputePhase(std::span<const double> spectrum, std::vector<double>& wrapped,
                 std::vector<double>& unwrapped, std::vector<double>& gdWrapped,
                 std::vector<double>& gdUnwrapped, Progress* progress = nullptr);

// |B[k] / A[k]| per bin (eps 1e-15 in the denominators), then smoothing code
// `smoothingCode`. One Step per bin 1 .. N/2-1 during the division; on cancel out is cleared.
int ComputeSpectrumRatio(std::span<const double> a, std::span<const double> b, int smoothingCode,
                         int sampleRate, std::vector<double>& out, Progress* progress = nullptr);

// |real cepstrum| of a packed spectrum: inverse FFT of log10(|X[k]| / N + 1e-15). N values.
int ComputeCepstrum(std::span<const double> spectrum, std::vector<double>& out);

// ---- progress steps -----------------------------------------------------------------------

// The Steps each kernel above makes when it runs to its end, so that a caller can begin one
// bar over several of them and have it end full. 0: the kernel steps nothing (or has
// nothing to compute).
int SpectrumSteps(std::size_t length, int fftSize);  // x of `length` samples
int SmoothingSteps(int bins, int smoothing);         // ApplySmoothing of `bins` values
int MagnitudeSteps(int fftSize, int smoothing);
int PhaseSteps(int fftSize);
int SpectrumRatioSteps(int fftSize, int smoothingCode);

}  // namespace rq
