// FftKernels.h - the stage kernels of Fft.cpp in one build per instruction set.
//
// FftKernelsSse2.cpp, FftKernelsAvx2.cpp and FftKernelsAvx512.cpp each compile
// FftKernels.inc with their own compiler flags, so the same source gives two-, four- and
// eight-lane loops. Fft.cpp picks a table by dsp::ActiveSimd() once per transform. Every
// build does the same operations on each element in the same order (no fused multiply-add),
// so all three give bit-identical results.
//
// Only plain data crosses this boundary (no std:: types): code compiled with wider
// instructions must not hand the linker an inline function that the baseline build would
// then share.
#pragma once

namespace rq::dsp::fftk {

// One Stockham stage: radix p, m = (length still to split) / p, s = stride (product of the
// radices before). twr/twi hold w^{j t} for j < m, t = 1..p-1 at [(t-1)*m + j].
struct StageView {
    int p;
    int m;
    int s;
    const double* twr;
    const double* twi;
    const double* cs;  // odd p: cos and sin of 2 pi k / p, k = 0 .. (p-1)/2
    const double* sn;
};

struct KernelTable {
    // Runs `count` stages of an n-point forward DFT, ping-ponging between (ar, ai) and
    // (br, bi); none of the four arrays overlap. With src set the input is the interleaved
    // (re, im) array src (re and im exchanged when swap) and (ar, ai) is only work space;
    // otherwise the input is (ar, ai). Returns true when the result is in (br, bi).
    bool (*runStages)(const StageView* stages, int count, int n, const double* src, bool swap,
                      double* ar, double* ai, double* br, double* bi);
    int lanes;  // doubles per vector in the widest loops
};

// nullptr when the build has no such kernels (not an x86 compiler).
const KernelTable* KernelsSse2();
const KernelTable* KernelsAvx2();
const KernelTable* KernelsAvx512();

}  // namespace rq::dsp::fftk
