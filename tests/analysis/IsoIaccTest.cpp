// IACC, IACC_E and IACC_L for ear pairs whose answer is known: identical, anti-correlated,
// delayed inside and outside the 1 ms range, decorrelated late, one ear silent.
#include "analysis/IsoIacc.h"

#include <gtest/gtest.h>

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
