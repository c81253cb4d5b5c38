#include "analysis/Decay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// |analytic signal|^2 by direct DFT sums: positive bins doubled, negative ones dropped.
std::vector<double> DirectEnvelope(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<std::complex<double>> packed(n);
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < n; ++m) packed[k] += x[m] * std::polar(1.0, -2 * kPi * k * m / n);
    for (int k = 1; k < n; ++k) {
        if (2 * k < n)
            packed[k] *= 2.0;
        else if (2 * k > n)
            packed[k] = 0.0;
    }
    std::vector<double> out(n);
    for (int m = 0; m < n; ++m) {
        std::complex<double> s = 0.0;
        for (int k = 0; k < n; ++k) s += packed[k] * std::polar(1.0, 2 * kPi * k * m / n);
        out[m] = std::norm(s / static_cast<double>(n));
    }
    return out;
}

}  // namespace

TEST(SchroederCurve, ClosedForms) {
    struct Case {
        std::vector<double> x, want;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {1, 0.75, 0.5, 0.25}},
        {{0, 0, 0.5, 0, 0}, {1, 1, 1, 0, 0}},  // a unit impulse: 1 up to and including it
        {{-2}, {1}},
        {{0, 0, 0}, {0, 0, 0}},  // no energy: zeros
        {{3, 0, 0, 4}, {1, 16.0 / 25, 16.0 / 25, 16.0 / 25}},
        // Energies beyond the double range either way are still ratios, not "no energy".
        {{1e200, -1e200}, {1, 0.5}},
        {{1e-170, 0, 1e-170}, {1, 0.5, 0.5}},
        {{4e-320, 4e-320}, {1, 0.5}},
    };
    for (const Case& c : cases) {
        std::vector<double> out;
        ASSERT_EQ(rq::SchroederCurve(c.x, out), rq::kStatusDone);
        ASSERT_EQ(out.size(), c.want.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_DOUBLE_EQ(out[i], c.want[i]) << i;
    }
    std::vector<double> out(3);
    EXPECT_EQ(rq::SchroederCurve({}, out), rq::kStatusNothing);
    EXPECT_TRUE(out.empty());
}

TEST(SchroederCurve, ExponentialDecayKeepsItsTail) {
    // x = r^n: remaining energy from i is r^(2i) of the total (up to the finite end), also far
    // below the rounding of the total.
    const int n = 4000;
    const double r = 0.99;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = std::pow(r, i);
    std::vector<double> out;
    ASSERT_EQ(rq::SchroederCurve(x, out), rq::kStatusDone);
    const double r2 = r * r, tot = (1 - std::pow(r2, n)) / (1 - r2);
    for (int i : {1, 100, 1000, 2500, 3999}) {
        const double want = (std::pow(r2, i) - std::pow(r2, n)) / (1 - r2) / tot;
        EXPECT_NEAR(out[i] / want, 1.0, 1e-9) << i;
    }
}

TEST(EnergyTimeCurve, MatchesTheDirectAnalyticEnvelopeScaledToPeakOne) {
    for (int n : {31, 32, 45}) {
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) x[i] = 5.0 * std::exp(-0.1 * i) * std::sin(0.9 * i + 0.2);
        double peak = 0.0;
        for (double v : x) peak = std::max(peak, std::fabs(v));
        std::vector<double> scaled(x);
        for (double& v : scaled) v /= peak;
        const auto want = DirectEnvelope(scaled);
        std::vector<double> out;
        ASSERT_EQ(rq::EnergyTimeCurve(x, out), rq::kStatusDone);
        ASSERT_EQ(out.size(), x.size());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], want[i], 1e-5) << n << " " << i;
    }
}

TEST(EnergyTimeCurve, ImpulseZerosAndSaturation) {
    std::vector<double> x(64, 0.0), out;
    x[10] = -0.25;
    ASSERT_EQ(rq::EnergyTimeCurve(x, out), rq::kStatusDone);
    EXPECT_NEAR(out[10], 1.0, 1e-6);  // the Hilbert transform of an impulse is 0 there
    for (double v : out) EXPECT_LE(v, 1.0 + 1e-5);

    std::vector<double> zeros(16, 0.0);
    ASSERT_EQ(rq::EnergyTimeCurve(zeros, out), rq::kStatusDone);
    for (double v : out) EXPECT_EQ(v, 0.0);

    // Beyond the float range the samples saturate instead of turning into infinities.
    std::vector<double> huge(32, 0.0);
    huge[5] = 1e300;
    ASSERT_EQ(rq::EnergyTimeCurve(huge, out), rq::kStatusDone);
    for (double v : out) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(out[5], 1.0, 1e-5);

    // A peak in the float denormal range: its reciprocal overflows single precision, yet
    // the curve must still be the impulse's, not infinities and NaNs.
    std::vector<double> faint(64, 0.0);
    faint[10] = -2e-40;
    ASSERT_EQ(rq::EnergyTimeCurve(faint, out), rq::kStatusDone);
    EXPECT_NEAR(out[10], 1.0, 1e-5);
    for (double v : out) EXPECT_TRUE(std::isfinite(v) && v <= 1.0 + 1e-5);

    EXPECT_EQ(rq::EnergyTimeCurve({}, out), rq::kStatusNothing);
}

TEST(AnalysisStart, LaterOfArrivalAndSelection) {
    const struct {
        int arrival, selStart, want;
    } cases[] = {{480, 0, 480}, {0, 100, 100}, {50, 50, 50}, {0, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(rq::AnalysisStart(c.arrival, c.selStart), c.want);
    static_assert(rq::AnalysisStart(480, 0) == 480);
}
