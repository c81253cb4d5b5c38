// Windows, analytic signal, correlation, convolution and the saturating conversions.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/FastMath.h"
#include "dsp/Signal.h"
#include "dsp/Simd.h"

// The correlation kernels once more with eight doubles a vector (as in FftTest.cpp): the
// AVX-512 build's passes run here on any processor.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define RQ_SIMDK_LANES 8
#include "dsp/SignalKernels.inc"
#undef RQ_SIMDK_LANES

namespace {

using namespace rq::dsp;

constexpr double kPi = 3.14159265358979323846;

std::vector<double> Noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

TEST(AnalyticSignal, CosineBecomesComplexExponential) {
    struct Case {
        int n;
        double cycles;  // over the n samples
        int margin;     // samples at each end left out of the comparison
        double tol;
    };
    const Case cases[] = {
        {1024, 37.0, 0, 2e-6},       // whole number of periods: exact everywhere
        {999, 100.0, 0, 2e-6},       // odd length
        {4096, 411.37, 1024, 2e-3},  // not periodic: end effects die off inside
        {48000, 1000.5, 8000, 2e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<float> x(c.n);
        const double w = 2 * kPi * c.cycles / c.n;
        for (int i = 0; i < c.n; ++i) x[i] = static_cast<float>(std::cos(w * i));
        std::vector<std::complex<float>> z(c.n);
        ASSERT_TRUE(AnalyticSignal(x.data(), c.n, z.data()));
        double worst = 0;
        for (int i = c.margin; i < c.n - c.margin; ++i) {
            ASSERT_EQ(z[i].real(), x[i]);
            worst = std::max(worst, std::abs(static_cast<double>(z[i].imag()) - std::sin(w * i)));
        }
        EXPECT_LT(worst, c.tol);
    }
}

TEST(AnalyticSignal, EnvelopeOfModulatedToneAndDegenerateInput) {
    // |analytic| of a tone with a slow periodic envelope gives the envelope back.
    const int n = 8192;
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) {
        const double env = 1.0 + 0.5 * std::cos(2 * kPi * 4 * i / n);
        x[i] = static_cast<float>(env * std::cos(2 * kPi * 1000.0 * i / n));
    }
    std::vector<std::complex<float>> z(n);
    ASSERT_TRUE(AnalyticSignal(x.data(), n, z.data()));
    for (int i = 0; i < n; i += 97) {
        EXPECT_NEAR(std::abs(z[i]), 1.0 + 0.5 * std::cos(2 * kPi * 4 * i / n), 1e-5);
    }
    const float one = 3.0f;
    std::complex<float> z1;
    ASSERT_TRUE(AnalyticSignal(&one, 1, &z1));
    EXPECT_EQ(z1, std::complex<float>(3.0f, 0.0f));
    EXPECT_FALSE(AnalyticSignal(x.data(), 0, z.data()));
    EXPECT_FALSE(AnalyticSignal(nullptr, 4, z.data()));
}

TEST(Windows, MatchFormulaAreSymmetricAndHaveTheirEndValues) {
    struct Case {
        const char* name;
        void (*apply)(double*, int);
        double c0, c1, c2;
        double end;  // value at i = 0 and n-1
    };
    const Case cases[] = {
        {"Hann", HannWindow, 0.5, 0.5, 0.0, 0.0},
        {"Hamming", HammingWindow, 0.54, 0.46, 0.0, 0.08},
        {"Blackman", BlackmanWindow, 0.42, 0.5, 0.08, 0.0},
    };
    for (const Case& c : cases) {
        for (int n : {2, 3, 64, 1001}) {
            SCOPED_TRACE(testing::Message() << c.name << " n=" << n);
            std::vector<double> w(n, 2.0);  // windowing multiplies what is there
            c.apply(w.data(), n);
            for (int i = 0; i < n; ++i) {
                const long double t = 2.0L * 3.14159265358979323846264338L * i / (n - 1);
                const double ref =
                    2.0 * static_cast<double>(c.c0 - c.c1 * std::cos(t) + c.c2 * std::cos(2 * t));
                ASSERT_NEAR(w[i], ref, 1e-15);
                ASSERT_NEAR(w[i], w[n - 1 - i], 1e-15);
            }
            EXPECT_NEAR(w[0], 2.0 * c.end, 1e-15);
            if (n % 2 == 1) {
                EXPECT_NEAR(w[n / 2], 2.0, 1e-15);  // centre sample untouched
            }
        }
        double single = 5.0;
        c.apply(&single, 1);
        EXPECT_EQ(single, 5.0);
    }
}

std::vector<double> NaiveCorrelation(const std::vector<double>& a, const std::vector<double>& b,
                                     int lowLag, int count) {
    std::vector<double> out(count, 0.0);
    for (int i = 0; i < count; ++i) {
        long double s = 0;
        for (int k = 0; k < static_cast<int>(a.size()); ++k) {
            const long long j = static_cast<long long>(k) + lowLag + i;
            if (j >= 0 && j < static_cast<long long>(b.size())) s += a[k] * b[j];
        }
        out[i] = static_cast<double>(s);
    }
    return out;
}

TEST(CrossCorrelate, DirectFftAndAutomaticAgreeWithNaiveSums) {
    struct Case {
        int na, nb, lowLag, lagCount;
    };
    const Case cases[] = {
        {1, 1, 0, 1},
        {5, 3, -10, 25},  // lags past both ends give zeros
        {100, 400, -50, 101},
        {400, 100, 0, 300},         //
        {2000, 3000, -2999, 6000},  // the whole range: FFT route
        {4096, 4096, -40, 81},      // short range of long signals: direct
        {700, 50, 1000, 10},        // no overlap at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.na << "x" << c.nb << " lags " << c.lowLag << "+" << c.lagCount);
        const std::vector<double> a = Noise(c.na, c.na), b = Noise(c.nb, c.nb + 1);
        const std::vector<double> ref = NaiveCorrelation(a, b, c.lowLag, c.lagCount);
        std::vector<double> direct(c.lagCount, -1.0), fft(c.lagCount, -1.0), aut(c.lagCount, -1.0);
        CrossCorrelateDirect(a.data(), c.na, b.data(), c.nb, c.lowLag, c.lagCount, direct.data());
        CrossCorrelateFft(a.data(), c.na, b.data(), c.nb, c.lowLag, c.lagCount, fft.data());
        CrossCorrelate(a.data(), c.na, b.data(), c.nb, c.lowLag, c.lagCount, aut.data());
        const double scale = std::sqrt(static_cast<double>(std::min(c.na, c.nb)));
        for (int i = 0; i < c.lagCount; ++i) {
            ASSERT_NEAR(direct[i], ref[i], 1e-13 * scale) << i;
            ASSERT_NEAR(fft[i], ref[i], 1e-13 * scale) << i;
            ASSERT_NEAR(aut[i], ref[i], 1e-13 * scale) << i;
        }
    }
}

// The direct sums run groups of lags in vector lanes over cache-sized blocks; each lag must still
// be the plain in-order sum, bit for bit, wherever its range starts and ends: lag ranges that begin
// and end inside, across and beyond both signals, block edges, counts not a multiple of four.
TEST(CrossCorrelate, DirectSumsAreThePlainInOrderSumsBitForBit) {
    struct Case {
        int na, nb, lowLag, lagCount;
    };
    const Case cases[] = {
        {5000, 5000, -97, 195}, {3, 9000, -2, 4099},  {9000, 3, -8999, 9003},
        {2048, 2049, -1, 6},    {4097, 100, 3990, 7}, {1, 1, -3, 7},
        // The IACC's 97 lags of 1 ms at 48 kHz; more lags than one call of the kernel takes;
        // counts just over a vector's.
        {6000, 6000, -48, 97},  {5000, 4000, -300, 601}, {3000, 3000, 10, 5}, {3000, 3000, -4, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.na << "x" << c.nb << " lags " << c.lowLag << "+" << c.lagCount);
        const std::vector<double> a = Noise(c.na, c.na + 7), b = Noise(c.nb, c.nb + 8);
        std::vector<double> plain(c.lagCount), got(c.lagCount, -1.0);
        for (int i = 0; i < c.lagCount; ++i) {
            const long long lag = static_cast<long long>(c.lowLag) + i;
            double sum = 0.0;
            for (long long k = std::max<long long>(0, -lag);
                 k < std::min<long long>(c.na, c.nb - lag); ++k)
                sum += a[k] * b[k + lag];
            plain[i] = sum;
        }
        for (int level = 0; level <= static_cast<int>(rq::dsp::DetectedSimd()); ++level) {
            rq::dsp::LimitSimd(static_cast<rq::dsp::SimdLevel>(level));
            CrossCorrelateDirect(a.data(), c.na, b.data(), c.nb, c.lowLag, c.lagCount, got.data());
            ASSERT_EQ(std::memcmp(got.data(), plain.data(), plain.size() * sizeof(double)), 0)
                << rq::dsp::SimdName(rq::dsp::ActiveSimd());
        }
        rq::dsp::LimitSimd(rq::dsp::SimdLevel::kAvx512);
    }
}

// The kernel alone, eight lanes a vector, adding to sums already there: every count from one
// lag up, through the passes it shares vectors out to and the vector that overlaps the one
// before it.
TEST(CrossCorrelate, EightLaneKernelAddsThePlainInOrderSums) {
    const std::vector<double> a = Noise(700, 11), b = Noise(1400, 12);
    for (int count : {1, 3, 7, 8, 9, 15, 17, 63, 64, 65, 97, 130, 511, 512, 513, 520, 600, 700}) {
        SCOPED_TRACE(count);
        std::vector<double> start = Noise(count, 13), plain = start, got = start;
        const long long k0 = 5, k1 = 650;
        for (int q = 0; q < count; ++q)
            for (long long k = k0; k < k1; ++k) plain[q] += a[k] * b[k + q];
        rq::dsp::simdk::Correlate(a.data(), b.data(), k0, k1, count, got.data());
        ASSERT_EQ(std::memcmp(got.data(), plain.data(), plain.size() * sizeof(double)), 0);
    }
}

// The modulation sums of one to seven signals at once, eight frequencies a vector, against the
// plain loop of one frequency and one signal: the same products added in the same order, the
// phasor turned the same way.
TEST(ModulationSums, EightLaneKernelAddsThePlainSums) {
    constexpr int kW = 8, kVectors = 2, kF = kW * kVectors, kN = 1500;
    std::vector<std::vector<double>> e(7);
    for (int b = 0; b < 7; ++b) {
        e[b] = Noise(kN, 20 + b);
        for (double& v : e[b]) v *= v;
    }
    std::vector<double> rc(kF), rs(kF), pc(kF), ps(kF);
    for (int f = 0; f < kF; ++f) {
        const double w = 2.0 * kPi * (0.5 + f) / 4800.0;
        rc[f] = std::cos(w), rs[f] = -std::sin(w);
        pc[f] = std::cos(w * 300), ps[f] = -std::sin(w * 300);
    }
    for (int signals = 1; signals <= 7; ++signals) {
        SCOPED_TRACE(signals);
        const double* rows[7];
        for (int b = 0; b < signals; ++b) rows[b] = e[b].data();
        std::vector<double> c = Noise(signals * kF, 30), s = Noise(signals * kF, 31);
        std::vector<double> wantC = c, wantS = s;
        for (int b = 0; b < signals; ++b) {
            for (int f = 0; f < kF; ++f) {
                double p = pc[f], q = ps[f], sc = wantC[b * kF + f], ss = wantS[b * kF + f];
                for (int i = 0; i < kN; ++i) {
                    sc += e[b][i] * p;
                    ss += e[b][i] * q;
                    const double t = p * rc[f] - q * rs[f];
                    q = p * rs[f] + q * rc[f];
                    p = t;
                }
                wantC[b * kF + f] = sc, wantS[b * kF + f] = ss;
            }
        }
        rq::dsp::simdk::ModulationSums(rows, signals, kN, kVectors, rc.data(), rs.data(), pc.data(),
                                       ps.data(), c.data(), s.data());
        ASSERT_EQ(std::memcmp(c.data(), wantC.data(), c.size() * sizeof(double)), 0);
        ASSERT_EQ(std::memcmp(s.data(), wantS.data(), s.size() * sizeof(double)), 0);
    }
}

TEST(CrossCorrelate, DelayedCopyPeaksAtTheDelay) {
    const std::vector<double> a = Noise(5000, 9);
    for (int delay : {0, 1, 37, 1200, -15}) {
        SCOPED_TRACE(delay);
        std::vector<double> b(6000, 0.0);
        for (int k = 0; k < 5000; ++k) {
            if (k + delay >= 0 && k + delay < 6000) b[k + delay] = 0.5 * a[k];
        }
        const int low = -2000, count = 5000;
        std::vector<double> r(count);
        CrossCorrelate(a.data(), 5000, b.data(), 6000, low, count, r.data());
        int best = 0;
        for (int i = 1; i < count; ++i) {
            if (r[i] > r[best]) best = i;
        }
        EXPECT_EQ(best + low, delay);
    }
}

TEST(Convolve, DirectAndFftAgreeWithNaiveSums) {
    for (auto [na, nb] : {std::pair{1, 1}, {3, 8}, {64, 64}, {1000, 3}, {3000, 2500}}) {
        SCOPED_TRACE(testing::Message() << na << "*" << nb);
        const std::vector<double> a = Noise(na, 3 * na), b = Noise(nb, 5 * nb);
        std::vector<double> ref(na + nb - 1, 0.0);
        for (int i = 0; i < na; ++i) {
            for (int j = 0; j < nb; ++j) ref[i + j] += a[i] * b[j];
        }
        std::vector<double> d(ref.size()), f(ref.size()), x(ref.size());
        ConvolveDirect(a.data(), na, b.data(), nb, d.data());
        ConvolveFft(a.data(), na, b.data(), nb, f.data());
        Convolve(a.data(), na, b.data(), nb, x.data());
        const double tol = 1e-13 * std::sqrt(static_cast<double>(std::min(na, nb)));
        for (size_t i = 0; i < ref.size(); ++i) {
            ASSERT_NEAR(d[i], ref[i], tol) << i;
            ASSERT_NEAR(f[i], ref[i], tol) << i;
            ASSERT_NEAR(x[i], ref[i], tol) << i;
        }
    }
}

TEST(Conversions, SaturateAndTruncate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double v;
        int8_t i8;
        int16_t i16;
        int32_t i32;
    };
    const Row rows[] = {
        {0.0, 0, 0, 0},
        {-1.7, -1, -1, -1},
        {1.7, 1, 1, 1},
        {-0.9, 0, 0, 0},
        {127.0, 127, 127, 127},
        {128.0, 127, 128, 128},
        {-128.0, -128, -128, -128},
        {-129.5, -128, -129, -129},
        {40000.0, 127, 32767, 40000},
        {-40000.0, -128, -32768, -40000},
        {32767.9, 127, 32767, 32767},
        {2147483647.5, 127, 32767, 2147483647},
        {3e9, 127, 32767, 2147483647},
        {-3e9, -128, -32768, -2147483647 - 1},
        {inf, 127, 32767, 2147483647},
        {-inf, -128, -32768, -2147483647 - 1},
        {nan, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.v);
        EXPECT_EQ(ToInt8Sat(r.v), r.i8);
        EXPECT_EQ(ToInt16Sat(r.v), r.i16);
        EXPECT_EQ(ToInt32Sat(r.v), r.i32);
    }
    EXPECT_EQ(ToFloatSat(1e300), FLT_MAX);
    EXPECT_EQ(ToFloatSat(-1e300), -FLT_MAX);
    EXPECT_EQ(ToFloatSat(inf), FLT_MAX);
    EXPECT_EQ(ToFloatSat(-inf), -FLT_MAX);
    EXPECT_TRUE(std::isnan(ToFloatSat(nan)));
    EXPECT_EQ(ToFloatSat(0.1), 0.1f);
    EXPECT_EQ(ToFloatSat(-1.5), -1.5f);
}

// Log10 against the long-double logarithm over the whole double range (denormals
// included), exact at the powers of ten the levels are made of, and std::log10's answers
// where there is no finite logarithm.
TEST(Log10, WithinTheLastPlacesEverywhereAndExactAtPowersOfTen) {
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> exponent(-323.0, 308.0);
    long double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = std::pow(10.0, exponent(gen));
        if (!(x > 0.0)) continue;
        const long double ref = std::log10(static_cast<long double>(x));
        // a level of 20 log10: within 1e-12 dB, and within an ulp and a half of the result
        const long double err = std::fabs(static_cast<long double>(rq::dsp::Log10(x)) - ref);
        worst = std::max(worst, err);
        const double r = std::fabs(static_cast<double>(ref));
        const double ulp = std::nextafter(r, 1e308) - r;
        ASSERT_LE(err, 3.0L * ulp) << x;
    }
    EXPECT_LT(20.0 * static_cast<double>(worst), 1e-12);
    for (int k = -15; k <= 15; ++k) EXPECT_EQ(rq::dsp::Log10(std::pow(10.0, k)), k) << k;
    for (double x : {1.0 + 1e-12, 1.0 - 1e-12, 1.4142135623730951, 0.7071067811865476, 1e-15,
                     4.9406564584124654e-324, 1.7976931348623157e308}) {
        EXPECT_NEAR(rq::dsp::Log10(x), static_cast<double>(std::log10(static_cast<long double>(x))),
                    2e-16 * std::max(1.0, std::fabs(std::log10(x))))
            << x;
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(rq::dsp::Log10(0.0), -inf);
    EXPECT_EQ(rq::dsp::Log10(inf), inf);
    EXPECT_TRUE(std::isnan(rq::dsp::Log10(-1.0)));
    EXPECT_TRUE(std::isnan(rq::dsp::Log10(std::nan(""))));
}

}  // namespace
