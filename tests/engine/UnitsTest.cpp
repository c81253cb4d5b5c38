// The conversions between unit codes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Units.h"

namespace {

using namespace rq;

TEST(Units, TimeUnitFactors) {
    struct Row {
        int target, source;
        double factor;
    };
    const double fs = 48000;
    const Row rows[] = {
        {kUnitMsec, kUnitSec, 1000},
        {kUnitSamples, kUnitSec, fs},
        {kUnitCm, kUnitSec, 34370},
        {kUnitSec, kUnitMsec, 0.001},
        {kUnitSamples, kUnitMsec, fs * 0.001},
        {kUnitCm, kUnitMsec, 34.37},
        {kUnitSec, kUnitSamples, 1 / fs},
        {kUnitMsec, kUnitSamples, 1000 / fs},
        {kUnitCm, kUnitSamples, 34370 / fs},
        {kUnitSec, kUnitCm, 2.909514111143439e-05},
        {kUnitMsec, kUnitCm, 0.02909514111143439},
        {kUnitSamples, kUnitCm, fs / 34370},
        {kUnitSec, kUnitSec, 1},
        {kUnitDb, kUnitSec, 1},
        {kUnitHz, kUnitSamples, 1},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(TimeUnitFactor(r.target, r.source, 48000), r.factor)
            << r.target << " <- " << r.source;
    // Every pair among the time units is consistent with going through seconds.
    for (int a : {3, 4, 5, 9})
        for (int b : {3, 4, 5, 9})
            EXPECT_NEAR(TimeUnitFactor(b, a, 48000) * TimeUnitFactor(a, b, 48000), 1.0, 1e-12);
}

TEST(Units, NormalizeAndAngleFactors) {
    EXPECT_DOUBLE_EQ(NormalizeFactor(kUnitLinear, true, 32768), 100);
    EXPECT_DOUBLE_EQ(NormalizeFactor(kUnitLinear, false, 32768), 100 / 32768.0);
    EXPECT_DOUBLE_EQ(NormalizeFactor(kUnitPercent, true, 32768), 0.01);
    EXPECT_DOUBLE_EQ(NormalizeFactor(kUnitPercent, false, 2147483392.0), 2147483392.0 * 0.01);
    EXPECT_DOUBLE_EQ(NormalizeFactor(kUnitDb, false, 32768), 1);
    EXPECT_DOUBLE_EQ(AngleFactor(kUnitDegree), 0.017453292519943295);
    EXPECT_DOUBLE_EQ(AngleFactor(kUnitRadians), 57.29577951308232);
    EXPECT_DOUBLE_EQ(AngleFactor(kUnitSec), 1);
}

TEST(Units, DecibelAndSplFormulas) {
    // Reference 1, offset 0: dBSPL is dB except right at the eps floor.
    for (double d : {-120.0, -20.0, 0.0, 6.0, 40.0}) EXPECT_NEAR(DbToDbSpl(d, 1, 0), d, 1e-9);
    // A calibrated channel: reference 2 halves the amplitude, the offset adds.
    EXPECT_NEAR(DbToDbSpl(20.0, 2.0, 94.0), 20.0 - 20 * std::log10(2.0) + 94.0, 1e-9);
    EXPECT_NEAR(DbSplToLinear(LinearToDbSpl(0.25, 2.0, 94.0), 2.0, 94.0), 0.25, 1e-12);
    EXPECT_NEAR(DbSplToDb(DbToDbSpl(-12.0, 0.5, 80.0), 0.5, 80.0), -12.0, 1e-9);
    // Zero goes to the floor, not to minus infinity.
    EXPECT_NEAR(ConvertLevel(0.0, kUnitLinear, kUnitDb, 20, 1, 0, false), -300.0, 1e-9);
    EXPECT_NEAR(ConvertLevel(0.0, kUnitLinear, kUnitDb, 10, 1, 0, false), -150.0, 1e-9);
    EXPECT_NEAR(ConvertLevel(-5.0, kUnitLinear, kUnitDb, 20, 1, 0, true), -300.0, 1e-9);
    EXPECT_NEAR(ConvertLevel(10.0, kUnitLinear, kUnitDb, 20, 1, 0, false), 20.0, 1e-12);
    EXPECT_NEAR(ConvertLevel(10.0, kUnitLinear, kUnitDb, 10, 1, 0, false), 10.0, 1e-12);
    EXPECT_NEAR(ConvertLevel(20.0, kUnitDb, kUnitLinear, 20, 1, 0, false), 10.0, 1e-12);
}

}  // namespace
