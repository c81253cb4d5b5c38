// Fft.h - discrete Fourier transforms on doubles.
//
// RealFft / RealIfft
//   Sizes: n a power of two, 2 .. 262144 (kMaxRealFftSize). Any other n returns false and
//   leaves data untouched.
//   Layout ("packed", n doubles): data[0] = Re X0, data[2k-1] = Re Xk, data[2k] = Im Xk for
//   k = 1 .. n/2-1, data[n-1] = Re X(n/2). The imaginary parts of X0 and X(n/2) are zero for
//   real input and are not stored.
//   Scaling: forward unnormalised, X[k] = sum_m x[m] e^{-j 2 pi k m / n}; the inverse divides
//   by n, so RealIfft(RealFft(x)) == x within rounding.
// RealDft / RealIdft
//   The same transforms, layout and scaling for any even n >= 2 (the half-length complex DFT
//   by mixed radix or Bluestein, see Fft below); odd or smaller n returns false and leaves
//   data untouched. For a power of two up to kMaxRealFftSize they give RealFft's bits.
// Fft / Ifft
//   Complex DFT of any length n >= 1 (n < 1 returns false). Same sign convention as above;
//   Ifft uses e^{+j...} and divides by n. Powers of two use a radix-4/2 kernel, lengths whose
//   factors are all 2, 3, 5 or 7 a mixed-radix kernel, anything else Bluestein's chirp-z
//   through a power-of-two FFT.
//
// All transforms work in place; the buffer must hold n elements and must not overlap
// anything the caller reads meanwhile. Accuracy: relative rms error of order
// 1e-16 * log2(n).
//
// Thread safety: every function may be called from any number of threads at once. Plans
// (twiddles, stage lists, chirps) are built once per size, by the first thread that needs
// it (threads needing the same size meanwhile wait for it, threads needing other sizes do
// not), and are read-only afterwards.
//
// Memory: plans whose kernels run on at most kKeptFftPoints points (every transform a file
// of up to 65536 samples needs: real FFTs up to kMaxRealFftSize, any complex length up to
// 65536) are cached: powers of two for the life of the process, of the other lengths the 32
// most recently planned (of each kind, complex and real). Scratch space for them is per
// thread and kept, so a transform of a size already planned allocates nothing. Larger plans
// and their scratch live only as long as the transforms that use them (threads running the
// same size at once share one), or, while an FftPlanScope is alive on any thread, until the
// last such scope ends: a computation that makes several large transforms holds a scope
// around them. FftCachedBytes() is what the cache, its kept scratch and the threads' kept
// scratch hold.
// A thread's kept scratch lasts until ReleaseThreadFftScratch() on that thread (the worker
// threads of dsp/Parallel.h call it as they end), or else to the end of the process (of the
// DLL, in the plug-in).
//
// Speed: the kernels come in SSE2, AVX2 and AVX-512 builds (dsp/Simd.h) and in two loop
// orders over the same butterflies: stages, one pass over all the data each, or in place,
// depth first, which keeps big transforms in the caches. All give bit-identical results.
// Which is fastest depends on the processor and the size, so a size range (the power of two
// at or above its length, at most kKeptFftPoints) that has run 64 transforms times the
// candidates and keeps the fastest: a few milliseconds, some tens for the largest ranges,
// once per process. Until then it runs the widest instruction set in place, so a process that
// makes only a few transforms pays nothing for the timing. Lengths other than powers of two
// take their loop order from their shape (stages when 4 divides them, in place otherwise) and
// the instruction set from a timing of their own.
#pragma once

#include <complex>
#include <cstddef>

#include "dsp/Simd.h"

namespace rq::dsp {

constexpr int kMaxRealFftSize = 262144;

bool RealFft(double* data, int n);
bool RealIfft(double* data, int n);  // inverse of the packed layout, divides by n

bool Fft(std::complex<double>* data, int n);
bool Ifft(std::complex<double>* data, int n);  // divides by n

// Any even n >= 2, the layout and scaling of RealFft / RealIfft.
bool RealDft(double* data, int n);
bool RealIdft(double* data, int n);  // divides by n

// True when n is a power of two in 2 .. kMaxRealFftSize.
bool IsRealFftSize(int n);

constexpr int kKeptFftPoints = 131072;

// Keeps plans larger than kKeptFftPoints cached while it lives (see Memory above).
class FftPlanScope {
public:
    FftPlanScope();
    ~FftPlanScope();
    FftPlanScope(const FftPlanScope&) = delete;
    FftPlanScope& operator=(const FftPlanScope&) = delete;
};

// Bytes held by cached plans and by the threads' kept scratch buffers.
std::size_t FftCachedBytes();

// Plans built since the process started (tests and benchmarks).
std::size_t FftPlansBuilt();

// The kernels a transform runs (see Speed above). FftPinKernels fixes them for tests and
// benchmarks, the level still capped by ActiveSimd() and the order of lengths other than
// powers of two still their shape's; FftUnpinKernels returns to the measured choice.
// FftKernelsFor says what a complex transform of n points runs once its range is timed
// (timing it now if it has not been).
enum class FftOrder : int { kStages = 0, kInPlace = 1 };
struct FftKernelChoice {
    SimdLevel level;
    FftOrder order;
};
void FftPinKernels(SimdLevel level, FftOrder order);
void FftUnpinKernels();
FftKernelChoice FftKernelsFor(int n);

// Frees the calling thread's kept scratch; its next transform makes a new one.
void ReleaseThreadFftScratch();

}  // namespace rq::dsp
