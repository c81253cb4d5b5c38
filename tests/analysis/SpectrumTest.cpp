#include "analysis/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

#include "support/TestSupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Packed spectrum by the textbook DFT sum, independent of the FFT under test.
std::vector<double> DirectPacked(const std::vector<double>& x, int n) {
    std::vector<double> out(n, 0.0);
    for (int k = 0; k <= n / 2; ++k) {
        std::complex<double> s = 0.0;
        for (int m = 0; m < static_cast<int>(x.size()) && m < n; ++m)
            s += x[m] * std::polar(1.0, -2.0 * kPi * k * m / n);
        if (k == 0)
            out[0] = s.real();
        else if (k == n / 2)
            out[n - 1] = s.real();
        else {
            out[2 * k - 1] = s.real();
            out[2 * k] = s.imag();
        }
    }
    return out;
}

std::vector<double> Ramp(int n, double seed) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = std::sin(0.37 * i + seed) + 0.25 * std::cos(1.9 * i * seed);
    return x;
}

// Window value times its amplitude factor, from the textbook formulas (codes 0, 1, 3).
double WindowAt(int code, int i, int n) {
    const double p = 2.0 * kPi * i / (n - 1);
    if (code == 1) return 2.0 * (0.5 - 0.5 * std::cos(p));
    if (code == 3) return (0.42 - 0.5 * std::cos(p) + 0.08 * std::cos(2 * p)) / 0.43;
    return 1.0;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

// A packed spectrum with magnitude 1 and phase phi(k) at every bin; bin 0 and N/2 real.
std::vector<double> PackedFromPhase(int n, double re0, double reHalf, double (*phi)(int)) {
    std::vector<double> s(n, 0.0);
    s[0] = re0;
    s[n - 1] = reHalf;
    for (int k = 1; k < n / 2; ++k) {
        s[2 * k - 1] = std::cos(phi(k));
        s[2 * k] = std::sin(phi(k));
    }
    return s;
}

}  // namespace

// ---- settings as data ---------------------------------------------------------------------

TEST(SpectrumTables, ListTextsAndEdges) {
    EXPECT_EQ(rq::FftLengthText(4096, 48000), "4096 (11.7 Hz)");
    EXPECT_EQ(rq::FftLengthText(64, 44100), "64 (689.1 Hz)");
    EXPECT_EQ(rq::kFftLengths.front(), 64);
    EXPECT_EQ(rq::kFftLengths.back(), 65536);
    EXPECT_STREQ(rq::kWindowNames[3], "Blackman");
    EXPECT_STREQ(rq::kWindowNames[5], "Tukey 25%%");
    EXPECT_EQ(rq::SmoothingText(0), "None");
    EXPECT_EQ(rq::SmoothingText(12), "Smoothed 1/12");
    EXPECT_EQ(rq::SmoothingText(3000), "Average 1/3");

    const auto& oct = rq::octaveEdges();
    const double octWant[] = {22.09709,   44.19417,   88.38835,   176.7767,   353.55339, 707.10678,
                              1414.21356, 2828.42712, 5656.85425, 11313.7085, 22627.417};
    for (int k = 0; k < rq::kOctaveEdgeCount; ++k) EXPECT_DOUBLE_EQ(oct[k], octWant[k]) << k;
    const auto& third = rq::thirdOctaveEdges();
    EXPECT_DOUBLE_EQ(third[0], 22.09709);
    EXPECT_DOUBLE_EQ(third[1], 27.84058);
    EXPECT_DOUBLE_EQ(third[2], 35.07694);
    EXPECT_DOUBLE_EQ(third[3], 44.19417);
    EXPECT_DOUBLE_EQ(third[4], 55.68117);
    EXPECT_DOUBLE_EQ(third[29], 17959.39277);
    EXPECT_DOUBLE_EQ(third[30], 22627.417);
}

// ---- windows ------------------------------------------------------------------------------

TEST(ApplyWindow, ClosedFormsAndAmplitudeFactors) {
    constexpr int n = 16;
    struct Case {
        int code;
        double factor;
        double (*w)(int i);
    };
    const Case cases[] = {
        {0, 1.0, [](int) { return 1.0; }},
        {1, 2.0, [](int i) { return 0.5 - 0.5 * std::cos(2 * kPi * i / 15.0); }},
        {2, 1.0 / 0.54, [](int i) { return 0.54 - 0.46 * std::cos(2 * kPi * i / 15.0); }},
        {3, 1.0 / 0.43,
         [](int i) {
             return 0.42 - 0.5 * std::cos(2 * kPi * i / 15.0) + 0.08 * std::cos(4 * kPi * i / 15.0);
         }},
        {4, 2.0, [](int i) { return i < 8 ? i / 7.0 : (15 - i) / 7.0; }},
        {9, 1.0, [](int) { return 1.0; }},
        {-1, 1.0, [](int) { return 1.0; }},
    };
    for (const Case& c : cases) {
        std::vector<double> v(n, 3.0);
        rq::ApplyWindow(v, c.code);
        EXPECT_DOUBLE_EQ(rq::WindowAmplitudeFactor(c.code), c.factor) << c.code;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(v[i], 3.0 * c.w(i) * c.factor, 1e-12) << c.code << " " << i;
    }
    EXPECT_DOUBLE_EQ(rq::WindowAmplitudeFactor(3), 2.3255813953488373);
}

TEST(ApplyWindow, TukeyFlatTopTaperAndShiftedMirror) {
    constexpr int n = 64;
    const struct {
        int code;
        double d;
        int flatFrom, flatTo;  // ceil(32 - 32 d), ceil(32 + 32 d) - 1
    } cases[] = {{5, 0.25, 24, 39}, {6, 0.5, 16, 47}, {7, 0.75, 8, 55}, {8, 0.9, 4, 60}};
    for (const auto& c : cases) {
        std::vector<double> v(n, 1.0);
        rq::ApplyWindow(v, c.code);
        EXPECT_EQ(v[0], 0.0);
        EXPECT_EQ(v[n - 1], 0.0);
        for (int i = c.flatFrom; i <= c.flatTo; ++i)
            EXPECT_DOUBLE_EQ(v[i], 1.0) << c.code << " " << i;
        // Raised-cosine taper beyond the flat part, mirrored about N/2 (index N - i).
        for (int i = c.flatTo + 1; i < n - 1; ++i) {
            const double t = 0.5 * (1 + std::cos((i - 32 - c.d * 32) * kPi / (n * (1 - c.d) / 2)));
            EXPECT_NEAR(v[i], t, 1e-12) << c.code << " " << i;
            EXPECT_NEAR(v[n - i], t, 1e-12) << c.code << " " << i;
        }
        // The taper falls away from the flat part.
        EXPECT_LT(v[c.flatTo + 2], v[c.flatTo + 1]);
        EXPECT_LT(v[1], v[2]);
    }
}

// ---- spectrum -----------------------------------------------------------------------------

TEST(ComputeSpectrum, SegmentsWindowsAndTheUnwindowedRest) {
    constexpr int n = 64;
    struct Case {
        int length;
        int window;
    };
    const Case cases[] = {{n, 1},     {n + 1, 1}, {5 * n / 2, 1},
                          {n / 4, 1}, {3 * n, 0}, {2 * n + 7, 3}};
    for (const Case& c : cases) {
        const std::vector<double> x = Ramp(c.length, 0.3 + c.length);
        // Expected: windowed full blocks (or the single padded block), raw rest, mean.
        std::vector<double> want(n, 0.0);
        if (c.length <= n) {
            std::vector<double> padded(x);
            padded.resize(n, 0.0);  // the window spans the padding too
            for (int i = 0; i < n; ++i) padded[i] *= WindowAt(c.window, i, n);
            want = DirectPacked(padded, n);
        } else {
            int s = 0, blocks = 0;
            for (; (s + 1) * n <= c.length; ++s, ++blocks) {
                std::vector<double> seg(x.begin() + s * n, x.begin() + (s + 1) * n);
                for (int i = 0; i < n; ++i) seg[i] *= WindowAt(c.window, i, n);
                const auto f = DirectPacked(seg, n);
                for (int i = 0; i < n; ++i) want[i] += f[i];
            }
            if (s * n < c.length) {
                const std::vector<double> rest(x.begin() + s * n, x.end());
                const auto f = DirectPacked(rest, n);
                for (int i = 0; i < n; ++i) want[i] += f[i];
                ++blocks;
            }
            for (double& v : want) v /= blocks;
        }
        rqtest::ScriptedProgress progress;
        std::vector<double> out;
        ASSERT_EQ(rq::ComputeSpectrum(x, n, c.window, out, &progress), rq::kStatusDone) << c.length;
        ExpectNear(out, want, 1e-9);
        // One step per full segment; a single block makes one step.
        EXPECT_EQ(progress.steps, c.length <= n ? 1 : c.length / n) << c.length;
    }
}

TEST(ComputeSpectrum, NPlusOneSamplesHalveTheSumOfTwoBlocks) {
    // One windowed block of N plus the single leftover sample as its own block.
    constexpr int n = 32;
    std::vector<double> x(n + 1, 0.0);
    x[n] = 4.0;  // the window would have zeroed it at either end of a block
    std::vector<double> out;
    ASSERT_EQ(rq::ComputeSpectrum(x, n, 1, out), rq::kStatusDone);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(n));
    EXPECT_NEAR(out[0], 2.0, 1e-12);  // (0 + 4) / 2
    EXPECT_NEAR(out[n - 1], 2.0, 1e-12);
    EXPECT_NEAR(out[1], 2.0, 1e-12);  // Re X1 of a unit pulse at 0 is 4, halved
    EXPECT_NEAR(out[2], 0.0, 1e-12);
}

TEST(ComputeSpectrum, CancelLeavesNothingAndBadInputIsRefused) {
    constexpr int n = 64;
    const std::vector<double> x = Ramp(4 * n, 0.5);
    rqtest::ScriptedProgress progress(2);
    std::vector<double> out(7, 1.0);
    EXPECT_EQ(rq::ComputeSpectrum(x, n, 1, out, &progress), rq::kStatusCancelled);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(progress.steps, 2);

    // A short selection makes one step whose answer is ignored: it cannot be cancelled.
    rqtest::ScriptedProgress first(1);
    EXPECT_EQ(rq::ComputeSpectrum(std::span(x).first(10), n, 1, out, &first), rq::kStatusDone);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(n));

    EXPECT_EQ(rq::ComputeSpectrum(x, 100, 0, out), rq::kStatusNothing);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(rq::ComputeSpectrum({}, n, 0, out), rq::kStatusNothing);
}

// ---- magnitude and smoothing ---------------------------------------------------------------

TEST(ComputeMagnitude, ScaledByNAndEndBinsReal) {
    constexpr int n = 64;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = 0.5 + 3.0 * std::cos(2 * kPi * 5 * i / n) + 0.25 * ((i & 1) ? -1 : 1);
    std::vector<double> packed, mag;
    ASSERT_EQ(rq::ComputeSpectrum(x, n, 0, packed), rq::kStatusDone);
    ASSERT_EQ(rq::ComputeMagnitude(packed, 0, 48000, mag), rq::kStatusDone);
    ASSERT_EQ(mag.size(), static_cast<std::size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k) {
        const double want = k == 0 ? 0.5 : k == 5 ? 1.5 : k == n / 2 ? 0.25 : 0.0;
        EXPECT_NEAR(mag[k], want, 1e-12) << k;
    }
}

TEST(SmoothFractionalOctave, OneOctaveAtBin100AndTheClippedEnds) {
    constexpr int k = 300;
    std::vector<double> in(k);
    for (int i = 0; i < k; ++i) in[i] = 1.0 + 0.01 * i * i;
    std::vector<double> out(k);
    rqtest::ScriptedProgress progress(5);  // cancel is not offered: all bins are done
    rq::SmoothFractionalOctave(in, out, std::pow(0.5, 0.5), std::pow(2.0, 0.5), &progress);
    EXPECT_EQ(progress.steps, k);

    auto mean = [&](int lo, int hi) {
        double s = 0.0;
        for (int i = lo; i <= hi; ++i) s += in[i];
        return s / (hi - lo + 1);
    };
    EXPECT_DOUBLE_EQ(out[0], in[0]);             // bin 0 is never smoothed
    EXPECT_NEAR(out[100], mean(30, 170), 1e-9);  // c = floor(100 * (2^0.5 - 2^-0.5)) = 70
    EXPECT_DOUBLE_EQ(out[1], in[1]);             // c = floor(0.707) = 0
    EXPECT_NEAR(out[2], mean(1, 3), 1e-12);      // c = 1
    // Near the top i + c passes K: c = K - i, and the upper end clips to K - 1.
    const int i = 250;  // c = 176, cut to 50
    EXPECT_NEAR(out[i], mean(200, k - 1), 1e-9);
}

TEST(SmoothFractionalOctave, ThroughComputeMagnitudeCode1) {
    // A flat magnitude stays flat under any sliding mean.
    constexpr int n = 256;
    std::vector<double> packed(n, 0.0);
    packed[0] = n;
    packed[n - 1] = n;
    for (int k = 1; k < n / 2; ++k) packed[2 * k - 1] = n;
    std::vector<double> mag;
    ASSERT_EQ(rq::ComputeMagnitude(packed, 1, 48000, mag), rq::kStatusDone);
    for (double m : mag) EXPECT_NEAR(m, 1.0, 1e-12);
}

TEST(AverageInBands, OctavesAt48kHzAndN4096) {
    constexpr int k = 2049;
    std::vector<double> v(k);
    for (int i = 0; i < k; ++i) v[i] = 1.0 + i % 7;
    const std::vector<double> old = v;
    rq::AverageInBands(1, v, 48000);
    // Edge bins floor(edge / 48000 * 4096 + 0.5): 2, 4, 8, 15, 30, 60, 121, 241, 483, 965, 1931.
    EXPECT_DOUBLE_EQ(v[0], old[2] / 3.0);
    EXPECT_DOUBLE_EQ(v[1], old[2] / 3.0);
    const double second = (old[2] / 3.0 + old[3] + old[4]) / 3.0;  // from the current bin 2
    for (int b = 2; b <= 3; ++b) EXPECT_DOUBLE_EQ(v[b], second) << b;
    // The shared edge bin 4 carries that mean into the next band 4 .. 8.
    const double next = (second + old[5] + old[6] + old[7] + old[8]) / 5.0;
    for (int b = 4; b <= 7; ++b) EXPECT_NEAR(v[b], next, 1e-12) << b;
    // The last band runs from the top edge (1931) to the last bin.
    for (int i = 1931; i < k; ++i) EXPECT_DOUBLE_EQ(v[i], v[k - 1]);
    EXPECT_NE(v[1930], v[1931]);

    // Third octaves: the same first edge bin 2; far above it a flat spectrum stays flat.
    std::vector<double> flat(k, 2.0);
    rq::AverageInBands(3, flat, 48000);
    EXPECT_NEAR(flat[0], 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(flat[1000], 2.0, 1e-6);
    EXPECT_NEAR(flat[k - 1], 2.0, 1e-6);
}

// ---- phase --------------------------------------------------------------------------------

TEST(ComputePhase, DelayedImpulseHasConstantGroupDelay) {
    constexpr int n = 64, delay = 5;
    std::vector<double> x(n, 0.0);
    x[delay] = 1.0;
    std::vector<double> packed, wr, un, gw, gu;
    ASSERT_EQ(rq::ComputeSpectrum(x, n, 0, packed), rq::kStatusDone);
    ASSERT_EQ(rq::ComputePhase(packed, wr, un, gw, gu), rq::kStatusDone);
    ASSERT_EQ(un.size(), static_cast<std::size_t>(n / 2 + 1));
    for (int k = 1; k < n / 2; ++k) {
        EXPECT_NEAR(un[k], -2 * kPi * k * delay / n, 1e-9) << k;
        EXPECT_NEAR(gu[k], delay, 1e-9) << k;
        EXPECT_NEAR(wr[k], std::remainder(-2 * kPi * k * delay / n, 2 * kPi), 1e-9) << k;
    }
    EXPECT_EQ(wr[0], 0.0);
    EXPECT_EQ(gu[0], 0.0);
}

TEST(ComputePhase, NegativeBinZeroStartsAtMinusPiWithOffset2Pi) {
    constexpr int n = 16;
    const auto packed = PackedFromPhase(n, -2.0, 1.0, [](int) { return 0.1; });
    std::vector<double> wr, un, gw, gu;
    ASSERT_EQ(rq::ComputePhase(packed, wr, un, gw, gu), rq::kStatusDone);
    const double dw = 2 * kPi / n;
    EXPECT_DOUBLE_EQ(wr[0], -kPi);
    EXPECT_DOUBLE_EQ(un[0], -kPi);
    EXPECT_NEAR(gw[0], kPi / dw, 1e-12);       // -(-pi / dw)
    EXPECT_NEAR(un[1], 0.1 - 2 * kPi, 1e-12);  // the start offset, no further wrap
    EXPECT_NEAR(wr[1], 0.1, 1e-12);
    EXPECT_NEAR(gu[1], -(0.1 - 2 * kPi + kPi) / dw, 1e-9);
    EXPECT_NEAR(gw[1], -(0.1 + kPi) / dw, 1e-9);
}

TEST(ComputePhase, RisingPhaseUnwrapsUpward) {
    constexpr int n = 32;
    const auto packed = PackedFromPhase(n, 1.0, 1.0, [](int k) { return 0.5 * k; });
    std::vector<double> wr, un, gw, gu;
    ASSERT_EQ(rq::ComputePhase(packed, wr, un, gw, gu), rq::kStatusDone);
    // Bin 7: 3.5 rad wraps to 3.5 - 2 pi in the wrapped phase; the unwrapped phase keeps
    // rising by 0.5 rad a bin through every wrap, and the group delay stays -0.5 / dw.
    EXPECT_NEAR(wr[7], 3.5 - 2 * kPi, 1e-12);
    const double dw = 2 * kPi / n;
    for (int k = 0; k < n / 2; ++k) EXPECT_NEAR(un[k], 0.5 * k, 1e-9) << k;
    for (int k = 1; k < n / 2; ++k) EXPECT_NEAR(gu[k], -0.5 / dw, 1e-9) << k;
}

TEST(ComputePhase, FallingPhaseThroughManyWraps) {
    constexpr int n = 64;
    const auto packed = PackedFromPhase(n, 1.0, 1.0, [](int k) { return -1.1 * k; });
    std::vector<double> wr, un, gw, gu;
    ASSERT_EQ(rq::ComputePhase(packed, wr, un, gw, gu), rq::kStatusDone);
    for (int k = 0; k < n / 2; ++k) EXPECT_NEAR(un[k], -1.1 * k, 1e-9) << k;
}

TEST(ComputePhase, CancelFreesAllFour) {
    constexpr int n = 64;
    const auto packed = PackedFromPhase(n, 1.0, 1.0, [](int k) { return -0.1 * k; });
    std::vector<double> wr(3), un(3), gw(3), gu(3);
    rqtest::ScriptedProgress progress(10);
    EXPECT_EQ(rq::ComputePhase(packed, wr, un, gw, gu, &progress), rq::kStatusCancelled);
    EXPECT_TRUE(wr.empty() && un.empty() && gw.empty() && gu.empty());
    EXPECT_EQ(progress.steps, 10);

    rqtest::ScriptedProgress all;
    EXPECT_EQ(rq::ComputePhase(packed, wr, un, gw, gu, &all), rq::kStatusDone);
    EXPECT_EQ(all.steps, n / 2);
}

// ---- ratio and cepstrum --------------------------------------------------------------------

TEST(ComputeSpectrumRatio, ByItselfScaledAndCancelled) {
    constexpr int n = 128;
    const std::vector<double> x = Ramp(n, 1.1);
    std::vector<double> a, b2, out;
    ASSERT_EQ(rq::ComputeSpectrum(x, n, 0, a), rq::kStatusDone);
    ASSERT_EQ(rq::ComputeSpectrumRatio(a, a, 0, 48000, out), rq::kStatusDone);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(n / 2 + 1));
    for (double v : out) EXPECT_NEAR(v, 1.0, 1e-12);

    // Twice the response delayed by three samples (circularly): |ratio| = 2 at every bin.
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) y[(i + 3) % n] = 2.0 * x[i];
    ASSERT_EQ(rq::ComputeSpectrum(y, n, 0, b2), rq::kStatusDone);
    ASSERT_EQ(rq::ComputeSpectrumRatio(a, b2, 0, 48000, out), rq::kStatusDone);
    for (int k = 1; k < n / 2; ++k) EXPECT_NEAR(out[k], 2.0, 1e-9) << k;

    rqtest::ScriptedProgress progress(4);
    EXPECT_EQ(rq::ComputeSpectrumRatio(a, b2, 0, 48000, out, &progress), rq::kStatusCancelled);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(rq::ComputeSpectrumRatio(a, std::span(b2).first(64), 0, 48000, out),
              rq::kStatusNothing);
}

TEST(ComputeCepstrum, DecimalLogOfAOneZeroResponse) {
    // x = d[n] - a d[n-1]: ln|X| = -sum a^m cos(m w) / m, so the real cepstrum is
    // -a^m / (2 m) at m and N - m, with log10(1/N) added at 0 (the 1/N of the magnitudes).
    constexpr int n = 128;
    const double a = 0.5;
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    x[1] = -a;
    std::vector<double> packed, cep;
    ASSERT_EQ(rq::ComputeSpectrum(x, n, 0, packed), rq::kStatusDone);
    ASSERT_EQ(rq::ComputeCepstrum(packed, cep), rq::kStatusDone);
    ASSERT_EQ(cep.size(), static_cast<std::size_t>(n));
    const double ln10 = std::log(10.0);
    EXPECT_NEAR(cep[0], std::fabs(std::log10(1.0 / n)), 1e-9);
    for (int m = 1; m < 20; ++m) {
        const double want = std::pow(a, m) / (2.0 * m) / ln10;
        EXPECT_NEAR(cep[m], want, 1e-9) << m;
        EXPECT_NEAR(cep[n - m], want, 1e-9) << m;
    }
}
