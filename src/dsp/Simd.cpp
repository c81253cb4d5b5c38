// Simd.cpp - processor feature detection and the MXCSR scope.
#include "dsp/Simd.h"

#include "dsp/SimdKernels.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <xmmintrin.h>
#define RQ_X86 1
#endif

namespace rq::dsp {
namespace {

#ifdef RQ_X86
// XCR0: which register states the operating system saves on a context switch.
unsigned long long ReadXcr0() {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<unsigned long long>(hi) << 32) | lo;
}
#endif

SimdLevel Detect() {
#ifdef RQ_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return SimdLevel::kSse2;
    const bool osxsave = (c & bit_OSXSAVE) != 0;
    const bool avx = (c & bit_AVX) != 0;
    if (!osxsave || !avx) return SimdLevel::kSse2;
    const unsigned long long xcr0 = ReadXcr0();
    if ((xcr0 & 0x6) != 0x6) return SimdLevel::kSse2;  // XMM and YMM state
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return SimdLevel::kSse2;
    if ((b & bit_AVX2) == 0) return SimdLevel::kSse2;
    // AVX-512: foundation plus the DQ and VL extensions the kernels use, and the opmask
    // and upper ZMM states saved by the system.
    const bool avx512 = (b & bit_AVX512F) != 0 && (b & bit_AVX512DQ) != 0 &&
                        (b & bit_AVX512VL) != 0 && (xcr0 & 0xe6) == 0xe6;
    return avx512 ? SimdLevel::kAvx512 : SimdLevel::kAvx2;
#else
    return SimdLevel::kSse2;
#endif
}

std::atomic<int> gCap{static_cast<int>(SimdLevel::kAvx512)};

}  // namespace

SimdLevel DetectedSimd() {
    static const SimdLevel level = Detect();
    return level;
}

SimdLevel ActiveSimd() {
    const int detected = static_cast<int>(DetectedSimd());
    const int cap = gCap.load(std::memory_order_relaxed);
    return static_cast<SimdLevel>(cap < detected ? cap : detected);
}

void LimitSimd(SimdLevel cap) { gCap.store(static_cast<int>(cap), std::memory_order_relaxed); }

const char* SimdName(SimdLevel level) {
    switch (level) {
        case SimdLevel::kAvx2: return "AVX2";
        case SimdLevel::kAvx512: return "AVX-512";
        default: return "SSE2";
    }
}

#ifdef RQ_X86
DenormalsFlushed::DenormalsFlushed() : saved_(_mm_getcsr()) {
    _mm_setcsr(saved_ | 0x8040u);  // FTZ (bit 15) and DAZ (bit 6)
}
DenormalsFlushed::~DenormalsFlushed() { _mm_setcsr(saved_); }
#else
DenormalsFlushed::DenormalsFlushed() : saved_(0) {}
DenormalsFlushed::~DenormalsFlushed() {}
#endif

const simdk::KernelTable& simdk::Table() {
    const SimdLevel level = ActiveSimd();
    const KernelTable* t = nullptr;
    if (level >= SimdLevel::kAvx512) t = KernelsAvx512();
    if (t == nullptr && level >= SimdLevel::kAvx2) t = KernelsAvx2();
    if (t == nullptr) t = KernelsSse2();
    return *t;
}

}  // namespace rq::dsp
