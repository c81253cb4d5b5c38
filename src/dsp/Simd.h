// Simd.h - which vector instructions the kernels use, and denormal flushing.
//
// The vector kernels of the transforms, the filter banks and the direct correlation
// (dsp/SimdKernels.h) come in three builds: SSE2 (two doubles a vector; every x86
// processor this program runs on has it), AVX2 (four) and AVX-512 (eight). The widest the
// processor and the operating system support is detected once; the filter banks and the
// correlation use it, the FFT the one it measures fastest up to it (dsp/Fft.h). Every build
// does the same arithmetic on each element in the same order, so the three give
// bit-identical results; only the speed differs.
//
// LimitSimd caps the level (tests compare the builds, benchmarks time them); it never raises
// it above what was detected. It may be called at any time from any thread: a kernel reads
// the level once when it starts.
//
// DenormalsFlushed: while one lives, the calling thread's SSE unit treats denormal inputs as
// zero and flushes denormal results to zero (MXCSR DAZ and FTZ); the destructor restores the
// previous mode. Recursive filters fed with silence decay through the denormal range, where
// every operation costs tens of cycles; values that small (below 2.2e-308) carry nothing
// anyone can measure. The kernels that use it say so.
#pragma once

namespace rq::dsp {

enum class SimdLevel : int { kSse2 = 0, kAvx2 = 1, kAvx512 = 2 };

SimdLevel DetectedSimd();               // what this processor and its operating system support
SimdLevel ActiveSimd();                 // what the kernels use now: the detected level, capped
void LimitSimd(SimdLevel cap);          // cap for tests and benchmarks; kAvx512 removes the cap
const char* SimdName(SimdLevel level);  // "SSE2", "AVX2", "AVX-512"

class DenormalsFlushed {
public:
    DenormalsFlushed();
    ~DenormalsFlushed();
    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
    unsigned saved_;
};

}  // namespace rq::dsp
