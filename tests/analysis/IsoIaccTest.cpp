// IACC, IACC_E and IACC_L for ear pairs whose answer is known: identical, anti-correlated,
// delayed inside and outside the 1 ms range, decorrelated late, one ear silent.
#include "analysis/IsoIacc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kFs = 48000;

std::vector<double> DecayingNoise(int count, uint32_t seed, double t60 = 0.5) {
    std::vector<double> x(static_cast<size_t>(count));
    uint32_t s = seed;
    for (int i = 0; i < count; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = ((s >> 8) / 16777216.0 - 0.5) * std::pow(10.0, -3.0 * i / kFs / t60);
    }
    return x;
}

std::vector<double> Delayed(const std::vector<double>& x, int d) {
    std::vector<double> y(x.size() + static_cast<size_t>(d), 0.0);
    std::copy(x.begin(), x.end(), y.begin() + d);
    return y;
}

TEST(IsoIacc, KnownPairs) {
    const std::vector<double> left = DecayingNoise(24000, 1);
    std::vector<double> inverted = left;
    for (double& v : inverted) v = -v;
    // Late part replaced by independent noise: the early window still matches.
    std::vector<double> lateOther = left;
    const std::vector<double> other = DecayingNoise(24000, 99);
    for (size_t i = 3840; i < lateOther.size(); ++i) lateOther[i] = other[i];
    struct Case {
        const char* name;
        std::vector<double> right;
        double all, early, late;  // expected IACC, IACC_E, IACC_L (tolerance 0.03)
        int lag;                  // expected lag of IACC, samples
    };
    const Case cases[] = {
        {"identical", left, 1.0, 1.0, 1.0, 0},
        {"anti-correlated", inverted, 1.0, 1.0, 1.0, 0},
        {"right 20 samples later", Delayed(left, 20), 1.0, 1.0, 1.0, -20},
        {"right 2 ms later", Delayed(left, 96), 0.0, 0.0, 0.0, 0},
        {"independent after 80 ms", lateOther, 0.75, 1.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rq::IsoIaccResult r;
        ASSERT_EQ(rq::ComputeIsoIacc(left, c.right, 0, 0, kFs, r), rq::kStatusDone);
        EXPECT_EQ(r.maxLag, 48);
        ASSERT_TRUE(r.broadband.all.valid && r.broadband.early.valid && r.broadband.late.valid);
        if (c.all == 0.0) {
            // Outside +-1 ms nothing correlates: small, far from 1.
            EXPECT_LT(r.broadband.all.iacc, 0.2);
        } else if (c.all < 1.0) {
            EXPECT_GT(r.broadband.all.iacc, 0.5);
            EXPECT_LT(r.broadband.all.iacc, 0.97);
        } else {
            EXPECT_NEAR(r.broadband.all.iacc, c.all, 0.03);
            EXPECT_EQ(r.broadband.all.lag, c.lag);
        }
        EXPECT_NEAR(r.broadband.early.iacc, c.early, c.early == 0.0 ? 0.2 : 0.03);
        EXPECT_NEAR(r.broadband.late.iacc, c.late, c.late == 0.0 ? 0.2 : 0.03);
        ASSERT_EQ(r.bands.size(), 7u);
        for (int k = 0; k < 7; ++k) {
            EXPECT_TRUE(r.bandAvailable[k]);
            if (c.all == 1.0) {
                EXPECT_NEAR(r.bands[k].all.iacc, 1.0, 0.03) << k;
            }
        }
    }
}

// The broadband windows against the plain sums: IACC = max over |tau| <= 1 ms of
// |sum l[n + tau] r[n]| / sqrt(El Er) over each window from the earlier arrival (0 to 80 ms,
// 80 ms on, all of it), with the lag of its first maximum. Pairs that correlate partly, with
// ears of different lengths and a later arrival in one of them, so the values lie inside
// (0, 1) where the cases above cannot pin them.
TEST(IsoIacc, BroadbandWindowsAgainstTheDirectSums) {
    const std::vector<double> left = DecayingNoise(12000, 5);
    const std::vector<double> other = DecayingNoise(12000, 6);
    std::vector<double> mixed(12000), lateMixed = left;
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = 0.6 * left[i] + 0.8 * other[i];
    for (size_t i = 3000; i < lateMixed.size(); ++i) lateMixed[i] = 0.3 * left[i] + other[i];
    std::vector<double> delayedMix = Delayed(mixed, 13);
    delayedMix.resize(11000);
    struct Case {
        const char* name;
        std::vector<double> right;
        int arrivalLeft, arrivalRight;
    };
    const Case cases[] = {
        {"mixed", mixed, 0, 0},
        {"mixed late", lateMixed, 0, 0},
        {"mixed, delayed and shorter", delayedMix, 40, 25},
    };
    const int maxLag = 48, s80 = 3840;
    auto direct = [&](const std::vector<double>& l, const std::vector<double>& r, int a, int b) {
        auto cut = [&](const std::vector<double>& x) {
            const int from = std::min(a, static_cast<int>(x.size()));
            const int to = std::clamp(b, from, static_cast<int>(x.size()));
            return std::vector<double>(x.begin() + from, x.begin() + to);
        };
        const std::vector<double> wl = cut(l), wr = cut(r);
        long double el = 0, er = 0;
        for (double v : wl) el += static_cast<long double>(v) * v;
        for (double v : wr) er += static_cast<long double>(v) * v;
        rq::IaccValue best;
        for (int tau = -maxLag; tau <= maxLag; ++tau) {
            long double c = 0;
            for (int n = 0; n < static_cast<int>(wr.size()); ++n)
                if (n + tau >= 0 && n + tau < static_cast<int>(wl.size()))
                    c += static_cast<long double>(wl[n + tau]) * wr[n];
            const double v = static_cast<double>(std::fabs(c) / std::sqrt(el * er));
            if (tau == -maxLag || v > best.iacc + 1e-12) best.iacc = v, best.lag = tau;
        }
        return best;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rq::IsoIaccResult r;
        ASSERT_EQ(rq::ComputeIsoIacc(left, c.right, c.arrivalLeft, c.arrivalRight, kFs, r),
                  rq::kStatusDone);
        const int o = std::min(c.arrivalLeft, c.arrivalRight);
        const int end = static_cast<int>(std::max(left.size(), c.right.size()));
        const struct {
            const rq::IaccValue* got;
            rq::IaccValue want;
        } windows[] = {{&r.broadband.all, direct(left, c.right, o, end)},
                       {&r.broadband.early, direct(left, c.right, o, o + s80)},
                       {&r.broadband.late, direct(left, c.right, o + s80, end)}};
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(windows[k].got->valid) << k;
            EXPECT_NEAR(windows[k].got->iacc, windows[k].want.iacc, 1e-9) << k;
            EXPECT_EQ(windows[k].got->lag, windows[k].want.lag) << k;
            EXPECT_GT(windows[k].want.iacc, 0.1) << k;
            EXPECT_LT(windows[k].want.iacc, 0.95) << k;
        }
    }
}

TEST(IsoIacc, ASilentEarHasNoValueAndHighBandsNeedTheRate) {
    const std::vector<double> left = DecayingNoise(8000, 3);
    rq::IsoIaccResult r;
    ASSERT_EQ(rq::ComputeIsoIacc(left, std::vector<double>(8000, 0.0), 0, 0, kFs, r),
              rq::kStatusDone);
    EXPECT_TRUE(r.leftSignal);
    EXPECT_FALSE(r.rightSignal);
    EXPECT_FALSE(r.broadband.all.valid);
    EXPECT_FALSE(r.broadband.early.valid);
    for (const rq::IaccWindows& w : r.bands) EXPECT_FALSE(w.all.valid);

    // At 11025 Hz the 8 kHz band lies above fs/2.
    ASSERT_EQ(rq::ComputeIsoIacc(left, left, 0, 0, 11025, r), rq::kStatusDone);
    EXPECT_TRUE(r.bandAvailable[5]);
    EXPECT_FALSE(r.bandAvailable[6]);
    EXPECT_FALSE(r.bands[6].all.valid);
    // The late window of a response shorter than 80 ms is empty.
    ASSERT_EQ(
        rq::ComputeIsoIacc(std::vector<double>(left.begin(), left.begin() + 2000),
                           std::vector<double>(left.begin(), left.begin() + 2000), 0, 0, kFs, r),
        rq::kStatusDone);
    EXPECT_TRUE(r.broadband.early.valid);
    EXPECT_FALSE(r.broadband.late.valid);
}

}  // namespace
