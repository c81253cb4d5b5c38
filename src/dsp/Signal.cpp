// Signal.cpp - windows, analytic signal, correlation, convolution, conversions.
#include "dsp/Signal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/SimdKernels.h"

namespace rq::dsp {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Generalised cosine window c0 - c1 cos(x) + c2 cos(2x), x = 2 pi i / (n-1).
void CosineWindow(double* x, int n, double c0, double c1, double c2) {
    if (x == nullptr || n <= 1) return;  // a single sample is its own window centre
    const double step = kTwoPi / (n - 1);
    for (int i = 0; i < n; ++i) {
        const double t = step * i;
        x[i] *= c0 - c1 * std::cos(t) + c2 * std::cos(2.0 * t);
    }
}

int FftSizeFor(long long len) {
    long long p = 2;
    while (p < len) p *= 2;
    return p <= kMaxRealFftSize ? static_cast<int>(p) : 0;
}

// Product of two packed spectra, into a.
void MultiplyPacked(double* a, const double* b, int n) {
    a[0] *= b[0];
    a[n - 1] *= b[n - 1];
    for (int k = 1; k < n / 2; ++k) {
        const double ar = a[2 * k - 1], ai = a[2 * k];
        const double br = b[2 * k - 1], bi = b[2 * k];
        a[2 * k - 1] = ar * br - ai * bi;
        a[2 * k] = ar * bi + ai * br;
    }
}

// Full linear convolution of a (reversed when asked) with b into out[0 .. na+nb-2].
bool FftConvolution(const double* a, int na, bool reverseA, const double* b, int nb,
                    std::vector<double>& out) {
    const int size = FftSizeFor(static_cast<long long>(na) + nb - 1);
    if (size == 0) return false;
    std::vector<double> fa(size, 0.0), fb(size, 0.0);
    for (int i = 0; i < na; ++i) fa[i] = reverseA ? a[na - 1 - i] : a[i];
    std::copy(b, b + nb, fb.begin());
    RealFft(fa.data(), size);
    RealFft(fb.data(), size);
    MultiplyPacked(fa.data(), fb.data(), size);
    RealIfft(fa.data(), size);
    fa.resize(static_cast<size_t>(na) + nb - 1);
    out = std::move(fa);
    return true;
}

template <typename Int>
Int ToIntSat(double v) {
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (std::isnan(v)) return 0;
    if (v >= hi) return std::numeric_limits<Int>::max();
    if (v <= lo) return std::numeric_limits<Int>::min();
    return static_cast<Int>(v);  // truncates toward zero
}

}  // namespace

bool AnalyticSignal(const float* x, int n, std::complex<float>* out) {
    if (x == nullptr || out == nullptr || n < 1) return false;
    std::vector<std::complex<double>> z(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) z[i] = x[i];
    Fft(z.data(), n);
    // Keep DC (and the Nyquist bin for even n) once, double the positive side, drop the rest.
    const int half = n / 2;
    const int lastPositive = (n % 2 == 0) ? half - 1 : half;
    for (int k = 1; k <= lastPositive; ++k) z[k] *= 2.0;
    for (int k = lastPositive + 1 + (n % 2 == 0 ? 1 : 0); k < n; ++k) z[k] = 0.0;
    Ifft(z.data(), n);
    for (int i = 0; i < n; ++i) {
        // The real part is the input itself; taking it from there avoids rounding noise.
        out[i] = std::complex<float>(x[i], static_cast<float>(z[i].imag()));
    }
    return true;
}

void HannWindow(double* x, int n) { CosineWindow(x, n, 0.5, 0.5, 0.0); }
void HammingWindow(double* x, int n) { CosineWindow(x, n, 0.54, 0.46, 0.0); }
void BlackmanWindow(double* x, int n) { CosineWindow(x, n, 0.42, 0.5, 0.08); }

// Lags in groups: neighbouring lags share most of their k range, and over the shared part
// the vector kernels run every lag of the group in a lane of its own (each a[k] loaded once
// for all of them, several independent sums in flight). The passes run over blocks of a few
// thousand k at a time, every group through one block before the next, so the block stays
// in the cache whatever the length. Each lag's sum still adds its products one by one in
// order of k, as the plain loop does: the same bits.
void CrossCorrelateDirect(const double* a, int na, const double* b, int nb, int lowLag,
                          int lagCount, double* out) {
    if (out == nullptr || lagCount <= 0) return;
    std::fill(out, out + lagCount, 0.0);
    if (a == nullptr || b == nullptr || na <= 0 || nb <= 0) return;
    const simdk::KernelTable& kt = simdk::Table();
    // Lags the kernel takes at once: it keeps as many of them in flight as it can.
    const int group = 64 * kt.lanes;
    // The k range of one lag: terms whose index falls outside either signal are zero.
    auto first = [&](long long lag) { return std::max<long long>(0, -lag); };
    auto end = [&](long long lag) { return std::min<long long>(na, nb - lag); };
    constexpr long long kBlock = 2048;
    for (long long b0 = 0; b0 < na; b0 += kBlock) {
        const long long b1 = std::min<long long>(na, b0 + kBlock);
        // Lag lag's part of this block.
        auto lo = [&](long long lag) { return std::max(first(lag), b0); };
        auto hi = [&](long long lag) { return std::min(end(lag), b1); };
        auto plain = [&](long long lag, long long k0, long long k1, double& sum) {
            for (long long k = k0; k < k1; ++k) sum += a[k] * b[k + lag];
        };
        for (int i = 0; i < lagCount; i += group) {
            const int count = std::min(group, lagCount - i);
            const long long lag = static_cast<long long>(lowLag) + i;
            // Both ends of a lag's range fall as the lag grows, so the group shares
            // [lo(lag), hi(last lag)); each adds its own head before and its tail after.
            const long long c0 = lo(lag), c1 = hi(lag + count - 1);
            if (c0 >= c1) {
                for (int q = 0; q < count; ++q)
                    plain(lag + q, lo(lag + q), hi(lag + q), out[i + q]);
                continue;
            }
            for (int q = 0; q < count; ++q) plain(lag + q, lo(lag + q), c0, out[i + q]);
            kt.correlate(a, b + lag, c0, c1, count, out + i);
            for (int q = 0; q < count; ++q) plain(lag + q, c1, hi(lag + q), out[i + q]);
        }
    }
}

void CrossCorrelateFft(const double* a, int na, const double* b, int nb, int lowLag, int lagCount,
                       double* out) {
    if (out == nullptr || lagCount <= 0) return;
    std::vector<double> full;
    if (a == nullptr || b == nullptr || na <= 0 || nb <= 0 ||
        !FftConvolution(a, na, true, b, nb, full)) {
        CrossCorrelateDirect(a, na, b, nb, lowLag, lagCount, out);
        return;
    }
    // full[t] is the correlation at lag t - (na - 1).
    for (int i = 0; i < lagCount; ++i) {
        const long long t = static_cast<long long>(lowLag) + i + na - 1;
        out[i] = (t >= 0 && t < static_cast<long long>(full.size())) ? full[t] : 0.0;
    }
}

void CrossCorrelate(const double* a, int na, const double* b, int nb, int lowLag, int lagCount,
                    double* out) {
    if (out == nullptr || lagCount <= 0) return;
    // Direct work is at most one multiply-add per lag and overlapping sample; the FFT route
    // costs about three transforms of the padded length whatever the lag range. Measured
    // (bench/DspBench.cpp: CrossCorrelateShort against CrossCorrelateFull), one unit of
    // size * log2(size) costs as much as about 2.5 direct multiply-adds per vector lane of
    // the direct kernels (5 with SSE2, 20 with AVX-512).
    const double direct = static_cast<double>(lagCount) * std::max(0, std::min(na, nb));
    const int size = FftSizeFor(static_cast<long long>(std::max(na, 0)) + std::max(nb, 0));
    const double perUnit = 2.5 * simdk::Table().lanes;
    const double viaFft = size > 0 ? perUnit * size * std::log2(static_cast<double>(size)) : 1e300;
    if (direct <= viaFft) {
        CrossCorrelateDirect(a, na, b, nb, lowLag, lagCount, out);
    } else {
        CrossCorrelateFft(a, na, b, nb, lowLag, lagCount, out);
    }
}

void ConvolveDirect(const double* a, int na, const double* b, int nb, double* out) {
    if (a == nullptr || b == nullptr || out == nullptr || na < 1 || nb < 1) return;
    const long long len = static_cast<long long>(na) + nb - 1;
    for (long long i = 0; i < len; ++i) {
        const long long k0 = std::max<long long>(0, i - (nb - 1));
        const long long k1 = std::min<long long>(na - 1, i);
        double sum = 0.0;
        for (long long k = k0; k <= k1; ++k) sum += a[k] * b[i - k];
        out[i] = sum;
    }
}

void ConvolveFft(const double* a, int na, const double* b, int nb, double* out) {
    if (a == nullptr || b == nullptr || out == nullptr || na < 1 || nb < 1) return;
    std::vector<double> full;
    if (!FftConvolution(a, na, false, b, nb, full)) {
        ConvolveDirect(a, na, b, nb, out);
        return;
    }
    std::copy(full.begin(), full.end(), out);
}

void Convolve(const double* a, int na, const double* b, int nb, double* out) {
    if (a == nullptr || b == nullptr || out == nullptr || na < 1 || nb < 1) return;
    const double direct = static_cast<double>(na) * nb;
    const int size = FftSizeFor(static_cast<long long>(na) + nb - 1);
    const double viaFft = size > 0 ? 8.0 * size * std::log2(static_cast<double>(size)) : 1e300;
    if (direct <= viaFft) {
        ConvolveDirect(a, na, b, nb, out);
    } else {
        ConvolveFft(a, na, b, nb, out);
    }
}

void PhasorSums(const double* const* e, int count, int n, int freqs, const double* rc,
                const double* rs, const double* pc, const double* ps, double* c, double* s) {
    if (e == nullptr || count <= 0 || n <= 0 || freqs <= 0) return;
    const simdk::KernelTable& kt = simdk::Table();
    const int w = kt.lanes;
    // The frequencies in whole vectors, the spare lanes turning a phasor of frequency 0 whose
    // sums are dropped; at most kMaxPadded frequencies a call, the signals four at a time.
    constexpr int kMaxPadded = 32, kSignals = 4;
    double prc[kMaxPadded], prs[kMaxPadded], ppc[kMaxPadded], pps[kMaxPadded];
    double pcs[kSignals * kMaxPadded], pss[kSignals * kMaxPadded];
    for (int f0 = 0; f0 < freqs; f0 += kMaxPadded - w) {
        const int nf = std::min(freqs - f0, kMaxPadded - w);
        const int vectors = (nf + w - 1) / w, padded = vectors * w;
        for (int f = 0; f < padded; ++f) {
            const bool used = f < nf;
            prc[f] = used ? rc[f0 + f] : 1.0;
            prs[f] = used ? rs[f0 + f] : 0.0;
            ppc[f] = used ? pc[f0 + f] : 1.0;
            pps[f] = used ? ps[f0 + f] : 0.0;
        }
        for (int b0 = 0; b0 < count; b0 += kSignals) {
            const int nb = std::min(kSignals, count - b0);
            for (int b = 0; b < nb; ++b)
                for (int f = 0; f < padded; ++f) {
                    const bool used = f < nf;
                    pcs[b * padded + f] = used ? c[(b0 + b) * freqs + f0 + f] : 0.0;
                    pss[b * padded + f] = used ? s[(b0 + b) * freqs + f0 + f] : 0.0;
                }
            kt.modulationSums(e + b0, nb, n, vectors, prc, prs, ppc, pps, pcs, pss);
            for (int b = 0; b < nb; ++b)
                for (int f = 0; f < nf; ++f) {
                    c[(b0 + b) * freqs + f0 + f] = pcs[b * padded + f];
                    s[(b0 + b) * freqs + f0 + f] = pss[b * padded + f];
                }
        }
    }
}

float ToFloatSat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (v >= static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (v <= -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(v);
}

int8_t ToInt8Sat(double v) { return ToIntSat<int8_t>(v); }
int16_t ToInt16Sat(double v) { return ToIntSat<int16_t>(v); }
int32_t ToInt32Sat(double v) { return ToIntSat<int32_t>(v); }

}  // namespace rq::dsp
