// SimdKernels.h - the vector kernels of Fft.cpp and Iir.cpp in one build per instruction set.
//
// SimdKernelsSse2.cpp, SimdKernelsAvx2.cpp and SimdKernelsAvx512.cpp each compile
// FftKernels.inc and IirKernels.inc with their own compiler flags, so the same source gives
// two-, four- and eight-lane loops. The callers pick a table by dsp::ActiveSimd() once per
// call (Table()). Every build does the same operations on each element in the same order
// (no fused multiply-add), so all three give bit-identical results.
//
// Only plain data crosses this boundary (no std:: types): code compiled with wider
// instructions must not hand the linker an inline function that the baseline build would
// then share.
#pragma once

namespace rq::dsp::simdk {

// One Stockham stage: radix p, m = (length still to split) / p, s = stride (product of the
// radices before). twr/twi hold w^{j t} for j < m, t = 1..p-1 at [(t-1)*m + j].
// The same stage as a level of runDif: rs = how far apart its sub-problems' p rows lie in
// the work layout (m, or more where the layout leaves gaps, see FftKernels.inc), run = the
// length of the contiguous pieces a row is stored in (m when it is all contiguous).
struct StageView {
    int p;
    int m;
    int s;
    const double* twr;
    const double* twi;
    const double* cs;  // odd p: cos and sin of 2 pi k / p, k = 0 .. (p-1)/2
    const double* sn;
    int rs;
    int run;
};

struct KernelTable {
    // Runs `count` stages of an n-point forward DFT, ping-ponging between (ar, ai) and
    // (br, bi); none of the four arrays overlap. With src set the input is the interleaved
    // (re, im) array src (re and im exchanged when swap) and (ar, ai) is only work space;
    // otherwise the input is (ar, ai). Returns true when the result is in (br, bi).
    bool (*runStages)(const StageView* stages, int count, int n, const double* src, bool swap,
                      double* ar, double* ai, double* br, double* bi);
    // Filters in[0..n) through `lanes` biquad cascades of `stages` stages each at once, one
    // cascade per vector lane, from zero delay lines, into out[l][0..n). coef holds the taps
    // as [stage][b0 b1 b2 a1 a2][lane]. lanes 2, 4 or 8 (at most the table's lanes), stages
    // 1 .. 4; false (nothing written) for anything else.
    bool (*biquadLanes)(int lanes, int stages, const double* coef, const double* in, int n,
                        double* const* out);
    // Filters in[0..n) through `vectors` x `lanes` order-4 sections at once, one per lane,
    // each continuing from its delay line and leaving it there for the next block, into
    // out[v * lanes + l][0..n). Vector v's taps are coef[9 * lanes * v ..] as [b0 b1 b2 b3 b4
    // a1 a2 a3 a4][lane], its delay lines z[4 * lanes * v ..] as [z0 z1 z2 z3][lane]. lanes 2,
    // 4 or 8 (at most the table's), vectors 1 .. 3; false (nothing done) for anything else.
    bool (*iir4Lanes)(int lanes, int vectors, const double* coef, double* z, const double* in,
                      int n, double* const* out);
    // The real FFT's split step. Forward: from Z = DFT of the n/2 packed pairs (zr, zi) to
    // the packed spectrum `data` of n points. Inverse: from `data` to Z, scaled by `scale`,
    // stored swapped (re in zi, im in zr). w = e^{-j 2 pi k / n}, k = 0 .. n/4. n >= 4.
    void (*realSplit)(const double* zr, const double* zi, const double* wr, const double* wi, int n,
                      double* data);
    void (*realJoin)(const double* data, const double* wr, const double* wi, int n, double scale,
                     double* zr, double* zi);
    // Correlation sums of `count` neighbouring lags: s[q] += a[k] * bp[k + q] for k = k0 ..
    // k1-1 in order, each lag in a lane of its own (so each sum is the plain in-order one).
    void (*correlate)(const double* a, const double* bp, long long k0, long long k1, int count,
                      double* s);
    // out[2k] = a[k] * scale, out[2k+1] = b[k] * scale, k < n.
    void (*interleave)(const double* a, const double* b, int n, double scale, double* out);
    // The same DFT as runStages with the same operations on every value, by levels of
    // decimation in frequency in place in the work layout (see FftKernels.inc; the stages' s
    // is not used). Input: the interleaved src (re and im exchanged when swapIn), or (xr, xi)
    // when src is null. (wr, wi): the work layout, each of the length LayDifLevels(stages,
    // count) returns. Output in natural order: into the interleaved dst (exchanged when
    // swapOut, every value times scale), or into (yr, yi) when dst is null. The output may be
    // the input; nothing may overlap the work. False, with nothing done, for fewer than two
    // stages.
    bool (*runDif)(const StageView* stages, int count, int n, const double* src, bool swapIn,
                   const double* xr, const double* xi, double* wr, double* wi, double* dst,
                   bool swapOut, double scale, double* yr, double* yi);
    // The modulation sums of `signals` squared signals over one block of n samples at
    // F = vectors x lanes frequencies: for each frequency f, with the phasor p = pc[f] +
    // j ps[f] at the block's first sample turned by r = rc[f] + j rs[f] after every sample
    // (p' = (Re p Re r - Im p Im r) + j (Re p Im r + Im p Re r)), and each signal b,
    // c[b F + f] += e[b][i] Re p and s[b F + f] += e[b][i] Im p for i = 0 .. n-1 in order.
    void (*modulationSums)(const double* const* e, int signals, int n, int vectors,
                           const double* rc, const double* rs, const double* pc,
                           const double* ps, double* c, double* s);
    int lanes;  // doubles per vector in the widest loops
};

// The work layout of runDif: level i's rows lie rs_i apart, and a level whose rows would be
// kDifGapFrom doubles (4 KiB) or more apart gets kDifGap doubles between them, so that the
// rows one butterfly reads do not all fall on the same cache sets.
constexpr int kDifGap = 40;
constexpr int kDifGapFrom = 512;

// Fills the stages' rs and run for that layout and returns its length (in Fft.cpp, so the
// baseline build has the only copy).
long long LayDifLevels(StageView* stages, int count);

// nullptr when the build has no such kernels (not an x86 compiler).
const KernelTable* KernelsSse2();
const KernelTable* KernelsAvx2();
const KernelTable* KernelsAvx512();

// The widest table the processor (capped by LimitSimd) can run.
const KernelTable& Table();

}  // namespace rq::dsp::simdk
