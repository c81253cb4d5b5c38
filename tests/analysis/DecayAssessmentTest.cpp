// The decay assessment against synthetic decays of known time and known floor: the flags,
// the range, and the three decay methods against the analytic truth.
#include "analysis/DecayAssessment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using rq::DecayQuality;

constexpr int kFs = 16000;

// Near-Gaussian noise of unit mean square from a fixed generator.
std::vector<double> Noise(int count, uint32_t seed) {
    std::vector<double> x(static_cast<size_t>(count));
    uint32_t s = seed;
    for (int i = 0; i < count; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) {
            s = s * 1664525u + 1013904223u;
            sum += (s >> 8) / 16777216.0 - 0.5;
        }
        x[i] = sum * 1.7320508075688772;  // four uniforms of variance 1/12: times sqrt(3)
    }
    return x;
}

// Noise whose mean square falls by 60 dB per t60 seconds, over a floor `floorDb` under its
// start (none when floorDb >= 0), `seconds` long. A wobble swings the floor's amplitude by
// that fraction at 2.5 Hz (a slow drift, as of an unsteady DC), falling over the last fifth.
std::vector<double> DecayOverFloor(double t60, double floorDb, double seconds,
                                   double wobble = 0.0) {
    const int n = static_cast<int>(seconds * kFs);
    std::vector<double> x = Noise(n, 12345);
    const std::vector<double> floor = Noise(n, 777);
    const double floorAmp = floorDb < 0.0 ? std::pow(10.0, floorDb / 20.0) : 0.0;
    for (int i = 0; i < n; ++i)
        x[i] = x[i] * std::pow(10.0, -3.0 * i / kFs / t60) +
               floorAmp * floor[i] *
                   (1.0 + wobble * std::cos(2.0 * 3.141592653589793 * 2.5 * i / kFs));
    return x;
}

const char* Flag(int f) { return rq::DecayFlagName(f); }

TEST(DecayAssessment, FlagsRangeAndMethodsAgainstTheTruth) {
    struct Case {
        const char* name;
        double t60, floorDb, seconds, wobble;
        const char *edt, *t20, *t30;  // flags of the plain method
        double lundebyT30Tolerance;   // relative; 0: not checked
        double plainT30AtLeast;       // plain T30 over the truth at least this (0: not checked)
    };
    const Case cases[] = {
        {"clean", 0.5, 0.0, 1.5, 0.0, "ok", "ok", "ok", 0.005, 0},
        {"floor -60 dB", 0.5, -60.0, 1.5, 0.0, "ok", "ok", "ok", 0.05, 0},
        // The floor's share lifts the plain curve: T20 is far off and flagged though the
        // range alone would do for it.
        {"floor -40 dB", 0.3, -40.0, 1.0, 0.0, "ok", "low-range", "low-range", 0.08, 2.8},
        {"floor -40 dB, long", 1.0, -40.0, 3.0, 0.0, "ok", "low-range", "low-range", 0.08, 2.0},
        {"floor -30 dB", 0.3, -30.0, 1.0, 0.0, "low-range", "low-range", "low-range", 0, 0},
        // A floor that drifts down by 15 dB over the last fifth is still a floor, not a decay
        // cut short. Its trough at the end understates it: over its whole length it puts the
        // plain curve's plateau 12 dB down, and EDT comes out 28 % long.
        {"wobbling floor -30 dB", 0.3, -30.0, 1.0, 0.7, "low-range", "low-range", "low-range", 0,
         0},
        // Cut inside the decay: the last fifth still falls (by 6 and 12 dB).
        {"cut at -15 dB", 0.5, 0.0, 0.125, 0.0, "truncated", "truncated", "truncated", 0, 0},
        {"cut at -30 dB", 0.5, 0.0, 0.25, 0.0, "ok", "truncated", "truncated", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> x = DecayOverFloor(c.t60, c.floorDb, c.seconds, c.wobble);
        const DecayQuality plain = rq::AssessDecay(x, kFs, rq::kDecayPlain);
        const DecayQuality lundeby = rq::AssessDecay(x, kFs, rq::kDecayLundeby);
        const DecayQuality subtract = rq::AssessDecay(x, kFs, rq::kDecaySubtract);
        EXPECT_STREQ(Flag(plain.edt.flag), c.edt);
        EXPECT_STREQ(Flag(plain.t20.flag), c.t20);
        EXPECT_STREQ(Flag(plain.t30.flag), c.t30);
        if (c.floorDb < 0.0 && c.wobble == 0.0) {
            // The range is the floor's depth, within the 10 ms mean of the first interval.
            EXPECT_NEAR(plain.rangeDb, -c.floorDb, 2.0);
            EXPECT_NEAR(lundeby.rangeDb, -c.floorDb, 2.0);
            EXPECT_LE(plain.usableDb, plain.rangeDb);
            EXPECT_EQ(lundeby.usableDb, lundeby.rangeDb);
            EXPECT_FALSE(plain.tailDecaying);
        }
        // The plain curve always falls to nothing at the last sample; an honest line fits.
        EXPECT_TRUE(plain.t30.reached);
        for (const DecayQuality* q : {&plain, &lundeby, &subtract})
            for (const rq::DecayFit* f : {&q->edt, &q->t20, &q->t30}) {
                if (f->flag == rq::kDecayOk) {
                    EXPECT_LT(f->r, -0.99);
                    // A time flagged ok is near the truth.
                    EXPECT_NEAR(f->seconds / c.t60, 1.0, 0.1);
                }
            }
        if (c.lundebyT30Tolerance > 0.0) {
            EXPECT_NEAR(lundeby.t30.seconds / c.t60, 1.0, c.lundebyT30Tolerance)
                << "lundeby T30 " << lundeby.t30.seconds << ", plain " << plain.t30.seconds
                << ", subtract " << subtract.t30.seconds;
            EXPECT_NEAR(lundeby.t20.seconds / c.t60, 1.0, c.lundebyT30Tolerance);
        }
        if (c.floorDb == 0.0 && c.seconds > 1.0) {
            // Clean: the three methods agree.
            for (const DecayQuality* q : {&lundeby, &subtract}) {
                EXPECT_NEAR(q->edt.seconds / plain.edt.seconds, 1.0, 0.005);
                EXPECT_NEAR(q->t20.seconds / plain.t20.seconds, 1.0, 0.005);
                EXPECT_NEAR(q->t30.seconds / plain.t30.seconds, 1.0, 0.005);
            }
            EXPECT_NEAR(plain.t30.seconds / c.t60, 1.0, 0.02);
        }
        if (c.plainT30AtLeast > 0.0) {
            EXPECT_GT(plain.t30.seconds / c.t60, c.plainT30AtLeast);
            // Subtracting the floor helps, if less than the iteration.
            EXPECT_LT(std::fabs(subtract.t30.seconds / c.t60 - 1.0),
                      std::fabs(plain.t30.seconds / c.t60 - 1.0));
        }
    }
}

TEST(DecayAssessment, PlainMatchesTheReverberationKernelBitForBit) {
    const std::vector<double> x = DecayOverFloor(0.4, -50.0, 1.2);
    rq::ChannelRange ch;
    ch.samples = x;
    ch.selEnd = static_cast<int>(x.size()) - 1;
    ch.arrivalIndex = 37;
    ch.sampleRate = kFs;
    rq::BandBank bank;
    rq::BuildBandFilters(bank, 7, kFs);
    rq::RoomParams room;
    ASSERT_EQ(rq::ComputeReverberation(ch, bank, room), rq::kStatusDone);
    rq::DecayReport report;
    ASSERT_EQ(rq::ComputeDecayReport(ch, bank, rq::kDecayPlain, report), rq::kStatusDone);
    ASSERT_EQ(report.bands.size(), 7u);
    EXPECT_EQ(report.broadband.edt.seconds, room.edt);
    EXPECT_EQ(report.broadband.t20.seconds, room.t20);
    EXPECT_EQ(report.broadband.t30.seconds, room.t30);
    for (int b = 0; b < 7; ++b) {
        EXPECT_EQ(report.bands[b].edt.seconds, room.edtBand[b]) << b;
        EXPECT_EQ(report.bands[b].t20.seconds, room.t20Band[b]) << b;
        EXPECT_EQ(report.bands[b].t30.seconds, room.t30Band[b]) << b;
        // A time of 0 from the kernel is one whose level was never reached.
        EXPECT_EQ(report.bands[b].t30.reached, room.t30Band[b] != 0.0) << b;
    }
    rq::FreeBandFilters(bank);
}

TEST(DecayAssessment, SilenceAndShortSignalsReachNothing) {
    const std::vector<std::vector<double>> inputs = {{}, {0.0, 0.0, 0.0}, {1.0}, {1.0, 0.5}};
    for (const auto& x : inputs)
        for (int method : {rq::kDecayPlain, rq::kDecayLundeby, rq::kDecaySubtract}) {
            const DecayQuality q = rq::AssessDecay(x, kFs, method);
            EXPECT_EQ(q.t30.flag, rq::kDecayNotReached) << x.size() << " " << method;
            EXPECT_EQ(q.t30.seconds, 0.0);
            EXPECT_FALSE(q.t20.reached);
        }
    EXPECT_TRUE(rq::AssessDecay(std::vector<double>(10, 0.0), kFs, rq::kDecayPlain).silent);
}

}  // namespace
