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
// (twiddles, stage lists, chirps) are built once per size under a lock and are read-only
// afterwards.
//
// Memory: plans whose kernels run on at most kKeptFftPoints points (every transform a file
// of up to 65536 samples needs: real FFTs up to kMaxRealFftSize, any complex length up to
// 65536) are cached: powers of two for the life of the process, of the other lengths the 32
// most recently planned. Scratch space for them is per thread and kept, so a transform of a
// size already planned allocates nothing. Larger plans and their scratch live only as long
// as the transform that needs them, or, while an FftPlanScope is alive on any thread, until
// the last such scope ends: a computation that makes several large transforms of one size
// holds a scope around them. FftCachedBytes() is what the cache and the kept scratch hold.
// A thread's kept scratch lasts until ReleaseThreadFftScratch() on that thread (the worker
// threads of dsp/Parallel.h call it as they end), or else to the end of the process (of the
// DLL, in the plug-in).
//
// Speed: the stage kernels come in SSE2, AVX2 and AVX-512 builds, chosen per transform from
// the processor's features (dsp/Simd.h); all give bit-identical results.
#pragma once

#include <complex>
#include <cstddef>

namespace rq::dsp {

constexpr int kMaxRealFftSize = 262144;

bool RealFft(double* data, int n);
bool RealIfft(double* data, int n);  // inverse of the packed layout, divides by n

bool Fft(std::complex<double>* data, int n);
bool Ifft(std::complex<double>* data, int n);  // divides by n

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

// Frees the calling thread's kept scratch; its next transform makes a new one.
void ReleaseThreadFftScratch();

}  // namespace rq::dsp
