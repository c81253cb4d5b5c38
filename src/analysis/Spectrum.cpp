// Spectrum kernels. Sections: settings as data, windows, spectrum, magnitude and smoothing,
// phase, ratio, cepstrum.
#include "analysis/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/Fft.h"
#include "dsp/Signal.h"

namespace rq {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-15;

bool Step(Progress* progress) { return progress == nullptr || progress->Step(); }

void Free(std::vector<double>& v) {
    v.clear();
    v.shrink_to_fit();
}

bool IsPowerOfTwo(int n) { return n >= 2 && (n & (n - 1)) == 0; }

// |X[k]| of packed bin k, 1 <= k < N/2 (plain sqrt: hypot is several times slower).
double BinAbs(std::span<const double> s, int k) {
    const double re = s[2 * k - 1], im = s[2 * k];
    return std::sqrt(re * re + im * im);
}

double Round5(double v) { return std::round(v * 1e5) / 1e5; }

}  // namespace

// ---- settings as data -------------------------------------------------------------------

std::string FftLengthText(int fftLength, int sampleRate) {
    char text[64];
    const double spacing = fftLength > 0 ? static_cast<double>(sampleRate) / fftLength : 0.0;
    std::snprintf(text, sizeof text, "%d (%.1f Hz)", fftLength, spacing);
    return text;
}

const char* const kWindowNames[kWindowCount] = {"Rectangle",  "Hann",       "Hamming",
                                                "Blackman",   "Triangle",   "Tukey 25%%",
                                                "Tukey 50%%", "Tukey 75%%", "Tukey 90%%"};

double WindowAmplitudeFactor(int code) {
    switch (code) {
        case 1: return 2.0;
        case 2: return 1.0 / 0.54;
        case 3: return 1.0 / 0.43;  // 1/0.43, not the mean 0.42: keeps the levels users know
        case 4: return 2.0;
        default: return 1.0;
    }
}

std::string SmoothingText(int code) {
    char text[32];
    if (code <= 0) return "None";
    if (code >= 1000)
        std::snprintf(text, sizeof text, "Average 1/%d", code / 1000);
    else
        std::snprintf(text, sizeof text, "Smoothed 1/%d", code);
    return text;
}

const std::array<double, kOctaveEdgeCount>& octaveEdges() {
    static const std::array<double, kOctaveEdgeCount> edges = [] {
        std::array<double, kOctaveEdgeCount> e{};
        for (int k = 0; k < kOctaveEdgeCount; ++k) e[k] = Round5(1000.0 * std::exp2(k - 5.5));
        return e;
    }();
    return edges;
}

const std::array<double, kThirdOctaveEdgeCount>& thirdOctaveEdges() {
    static const std::array<double, kThirdOctaveEdgeCount> edges = [] {
        std::array<double, kThirdOctaveEdgeCount> e{};
        for (int k = 0; k < kThirdOctaveEdgeCount; ++k)
            e[k] = Round5(1000.0 * std::exp2((k - 16.5) / 3.0));
        return e;
    }();
    return edges;
}

// ---- windows ------------------------------------------------------------------------------

namespace {

void TriangleWindow(std::span<double> v) {
    const int n = static_cast<int>(v.size());
    const int half = n / 2;
    const double den = std::max(1, half - 1);
    for (int i = 0; i < half; ++i) {
        const double w = i / den;
        v[i] *= w;
        v[n - 1 - i] *= w;
    }
    // An odd length leaves the middle sample at the peak.
}

void TukeyWindow(std::span<double> v, double d) {
    const int n = static_cast<int>(v.size());
    if (n < 2) return;
    std::vector<double> w(n, 0.0);
    const int h = n / 2;
    const double g = n * d * 0.5;
    const int a = static_cast<int>(std::ceil(h - g));
    const int b = static_cast<int>(std::ceil(g + h));
    for (int i = std::max(0, a); i < std::min(n, b); ++i) w[i] = 1.0;
    const double taper = n * (1.0 - d) / 2.0;
    for (int i = std::max(1, b); i < n; ++i) {
        const double t = 0.5 * (1.0 + std::cos((i - n / 2.0 - d * n / 2.0) * kPi / taper));
        w[i] = t;
        w[n - i] = t;  // mirror about N/2, one sample off the symmetric N-1-i
    }
    w[0] = 0.0;
    w[n - 1] = 0.0;
    for (int i = 0; i < n; ++i) v[i] *= w[i];
}

}  // namespace

void ApplyWindow(std::span<double> v, int code) {
    const int n = static_cast<int>(v.size());
    if (n == 0) return;
    switch (code) {
        case 1: dsp::HannWindow(v.data(), n); break;
        case 2: dsp::HammingWindow(v.data(), n); break;
        case 3: dsp::BlackmanWindow(v.data(), n); break;
        case 4: TriangleWindow(v); break;
        case 5: TukeyWindow(v, 0.25); break;
        case 6: TukeyWindow(v, 0.5); break;
        case 7: TukeyWindow(v, 0.75); break;
        case 8: TukeyWindow(v, 0.9); break;
        default: return;  // rectangle and unknown codes: no window, factor 1
    }
    const double factor = WindowAmplitudeFactor(code);
    if (factor != 1.0)
        for (double& x : v) x *= factor;
}

// ---- spectrum -----------------------------------------------------------------------------

int ComputeSpectrum(std::span<const double> x, int fftSize, int windowType,
                    std::vector<double>& out, Progress* progress) {
    const int n = fftSize;
    const std::size_t len = x.size();
    if (len == 0 || !IsPowerOfTwo(n) || !dsp::IsRealFftSize(n)) {
        Free(out);
        return kStatusNothing;
    }
    const std::size_t un = static_cast<std::size_t>(n);
    if (len <= un) {
        out.assign(un, 0.0);
        std::copy(x.begin(), x.end(), out.begin());
        ApplyWindow(out, windowType);  // the padding lies under the window too
        dsp::RealFft(out.data(), n);
        (void)Step(progress);  // a single block: nothing left to cancel
        return kStatusDone;
    }

    std::vector<double> acc(un, 0.0);
    std::vector<double> work(un);
    // The window (with its amplitude factor) is built once and reused for every segment.
    std::vector<double> window(un, 1.0);
    ApplyWindow(window, windowType);
    const std::size_t segments = len / un;
    for (std::size_t s = 0; s < segments; ++s) {
        const double* seg = x.data() + s * un;
        for (std::size_t i = 0; i < un; ++i) work[i] = seg[i] * window[i];
        dsp::RealFft(work.data(), n);
        for (std::size_t i = 0; i < un; ++i) acc[i] += work[i];
        if (!Step(progress)) {
            Free(out);
            return kStatusCancelled;
        }
    }
    std::size_t blocks = segments;
    const std::size_t rest = len - segments * un;
    if (rest > 0) {
        // The tail is too short to window sensibly: it goes in plain and zero-padded.
        std::fill(work.begin(), work.end(), 0.0);
        std::copy_n(x.begin() + segments * un, rest, work.begin());
        dsp::RealFft(work.data(), n);
        for (std::size_t i = 0; i < un; ++i) acc[i] += work[i];
        ++blocks;
    }
    const double scale = 1.0 / static_cast<double>(blocks);
    for (double& v : acc) v *= scale;
    out = std::move(acc);
    return kStatusDone;
}

// ---- magnitude and smoothing ---------------------------------------------------------------

void SmoothFractionalOctave(std::span<const double> in, std::span<double> out, double lowFactor,
                            double highFactor, Progress* progress) {
    const int k = static_cast<int>(std::min(in.size(), out.size()));
    if (k == 0) return;
    // Running sums in extended precision keep the window means accurate where small values
    // follow large ones (a direct sum per bin would cost K * width).
    std::vector<long double> prefix(static_cast<std::size_t>(k) + 1, 0.0L);
    for (int i = 0; i < k; ++i) prefix[i + 1] = prefix[i] + in[i];
    const double width = highFactor - lowFactor;
    for (int i = 0; i < k; ++i) {
        long long c = static_cast<long long>(std::floor(i * width));
        if (i + c > k) c = k - i;
        const long long lo = std::max(0LL, i - c);
        const long long hi = std::min<long long>(k - 1, i + c);
        const long long count = hi - lo + 1;
        out[i] = count > 0 ? static_cast<double>((prefix[hi + 1] - prefix[lo]) / count) : 0.0;
        (void)Step(progress);  // the bar moves, cancel is not offered here
    }
}

void AverageInBands(int n, std::span<double> v, int sampleRate) {
    const int k = static_cast<int>(v.size());
    if (k < 2 || sampleRate <= 0) return;
    const double* edges = n == 1 ? octaveEdges().data() : thirdOctaveEdges().data();
    const int e = n == 1 ? kOctaveEdgeCount : kThirdOctaveEdgeCount;
    std::vector<int> b(e);
    for (int j = 0; j < e; ++j) {
        const double bin = std::floor(edges[j] / sampleRate * (2.0 * k - 2.0) + 0.5);
        b[j] = static_cast<int>(std::min<double>(k - 1, bin));
    }
    auto meanOver = [&](int lo, int hi) {  // inclusive, every value set to the mean
        double sum = 0.0;
        for (int i = lo; i <= hi; ++i) sum += v[i];
        const double mean = sum / (hi - lo + 1);
        for (int i = lo; i <= hi; ++i) v[i] = mean;
    };
    for (int i = 0; i < b[0]; ++i) v[i] = 0.0;
    meanOver(0, b[0]);
    for (int j = 0; j + 1 < e; ++j) meanOver(b[j], b[j + 1]);
    meanOver(b[e - 1], k - 1);
}

void ApplySmoothing(std::vector<double>& m, int smoothing, int sampleRate, Progress* progress) {
    if (smoothing <= 0 || m.empty()) return;
    if (smoothing >= 1000) {
        AverageInBands(smoothing / 1000, m, sampleRate);
        return;
    }
    const double f = 1.0 / (2.0 * smoothing);
    std::vector<double> tmp(m.size());
    SmoothFractionalOctave(m, tmp, std::pow(0.5, f), std::pow(2.0, f), progress);
    m = std::move(tmp);
}

int ComputeMagnitude(std::span<const double> spectrum, int smoothing, int sampleRate,
                     std::vector<double>& out, Progress* progress) {
    const int n = static_cast<int>(spectrum.size());
    if (!IsPowerOfTwo(n)) {
        Free(out);
        return kStatusNothing;
    }
    const int half = n / 2;
    out.assign(static_cast<std::size_t>(half) + 1, 0.0);
    out[0] = std::fabs(spectrum[0]) / n;
    for (int k = 1; k < half; ++k) out[k] = BinAbs(spectrum, k) / n;
    out[half] = std::fabs(spectrum[n - 1]) / n;
    ApplySmoothing(out, smoothing, sampleRate, progress);
    return kStatusDone;
}

// ---- phase --------------------------------------------------------------------------------

int ComputePhase(std::span<const double> spectrum, std::vector<double>& wrapped,
                 std::vector<double>& unwrapped, std::vector<double>& gdWrapped,
                 std::vector<double>& gdUnwrapped, Progress* progress) {
    const int n = static_cast<int>(spectrum.size());
    auto freeAll = [&] {
        Free(wrapped);
        Free(unwrapped);
        Free(gdWrapped);
        Free(gdUnwrapped);
    };
    if (!IsPowerOfTwo(n)) {
        freeAll();
        return kStatusNothing;
    }
    const int half = n / 2;
    const std::size_t bins = static_cast<std::size_t>(half) + 1;
    wrapped.assign(bins, 0.0);
    unwrapped.assign(bins, 0.0);
    gdWrapped.assign(bins, 0.0);
    gdUnwrapped.assign(bins, 0.0);
    const double dw = 2.0 * kPi / n;

    const double p0 = spectrum[0] >= 0.0 ? 0.0 : -kPi;
    wrapped[0] = unwrapped[0] = p0;
    gdWrapped[0] = gdUnwrapped[0] = p0 / dw;
    double offset = spectrum[0] >= 0.0 ? 0.0 : 2.0 * kPi;

    for (int k = 1; k <= half; ++k) {
        double p;
        if (k < half)
            p = std::atan2(spectrum[2 * k], spectrum[2 * k - 1]);
        else
            p = spectrum[n - 1] >= 0.0 ? 0.0 : -kPi;
        wrapped[k] = p;
        gdWrapped[k] = (p - wrapped[k - 1]) / dw;
        double u = p - offset;
        // A jump of pi or more is a wrap. Its sign says which way the phase went: a rising
        // phase (a response that leads, or a non-minimum-phase section) unwraps upward
        // instead of being folded down by a further 2 pi.
        if (u - unwrapped[k - 1] >= kPi) {
            offset += 2.0 * kPi;
            u -= 2.0 * kPi;
        } else if (u - unwrapped[k - 1] <= -kPi) {
            offset -= 2.0 * kPi;
            u += 2.0 * kPi;
        }
        unwrapped[k] = u;
        gdUnwrapped[k] = (u - unwrapped[k - 1]) / dw;
        if (!Step(progress)) {
            freeAll();
            return kStatusCancelled;
        }
    }
    for (std::size_t k = 0; k < bins; ++k) {
        gdWrapped[k] = -gdWrapped[k];
        gdUnwrapped[k] = -gdUnwrapped[k];
    }
    return kStatusDone;
}

// ---- ratio --------------------------------------------------------------------------------

int ComputeSpectrumRatio(std::span<const double> a, std::span<const double> b, int smoothingCode,
                         int sampleRate, std::vector<double>& out, Progress* progress) {
    const int n = static_cast<int>(a.size());
    if (!IsPowerOfTwo(n) || b.size() != a.size()) {
        Free(out);
        return kStatusNothing;
    }
    const int half = n / 2;
    out.assign(static_cast<std::size_t>(half) + 1, 0.0);
    out[0] = std::fabs(b[0] / (a[0] + kEps));
    for (int k = 1; k < half; ++k) {
        const double ar = a[2 * k - 1], ai = a[2 * k];
        const double br = b[2 * k - 1], bi = b[2 * k];
        const double q = ar * ar + ai * ai + kEps;
        const double re = (ar * br + ai * bi) / q;
        const double im = (bi * ar - br * ai) / q;
        out[k] = std::sqrt(re * re + im * im);
        if (!Step(progress)) {
            Free(out);
            return kStatusCancelled;
        }
    }
    out[half] = std::fabs(b[n - 1] / (a[n - 1] + kEps));
    ApplySmoothing(out, smoothingCode, sampleRate, progress);
    return kStatusDone;
}

// ---- cepstrum -----------------------------------------------------------------------------

int ComputeCepstrum(std::span<const double> spectrum, std::vector<double>& out) {
    const int n = static_cast<int>(spectrum.size());
    if (!IsPowerOfTwo(n) || !dsp::IsRealFftSize(n)) {
        Free(out);
        return kStatusNothing;
    }
    const int half = n / 2;
    out.assign(static_cast<std::size_t>(n), 0.0);
    out[0] = std::log10(std::fabs(spectrum[0]) / n + kEps);
    for (int k = 1; k < half; ++k) out[2 * k - 1] = std::log10(BinAbs(spectrum, k) / n + kEps);
    out[n - 1] = std::log10(std::fabs(spectrum[n - 1]) / n + kEps);
    dsp::RealIfft(out.data(), n);
    for (double& v : out) v = std::fabs(v);
    return kStatusDone;
}

// ---- progress steps -----------------------------------------------------------------------

int SpectrumSteps(std::size_t length, int fftSize) {
    if (length == 0 || !IsPowerOfTwo(fftSize) || !dsp::IsRealFftSize(fftSize)) return 0;
    const std::size_t n = static_cast<std::size_t>(fftSize);
    return length <= n ? 1 : static_cast<int>(length / n);
}

int SmoothingSteps(int bins, int smoothing) {
    return smoothing > 0 && smoothing < 1000 ? std::max(bins, 0) : 0;
}

int MagnitudeSteps(int fftSize, int smoothing) {
    return IsPowerOfTwo(fftSize) ? SmoothingSteps(fftSize / 2 + 1, smoothing) : 0;
}

int PhaseSteps(int fftSize) { return IsPowerOfTwo(fftSize) ? fftSize / 2 : 0; }

int SpectrumRatioSteps(int fftSize, int smoothingCode) {
    if (!IsPowerOfTwo(fftSize)) return 0;
    return fftSize / 2 - 1 + SmoothingSteps(fftSize / 2 + 1, smoothingCode);
}

}  // namespace rq
