// The decay assessment against synthetic decays of known time and known floor: the flags,
// the range, and the three decay methods against the analytic truth.
#include "analysis/DecayAssessment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// Noise of unit mean square falling 60 dB per t60 from `from` on, silent before.
std::vector<double> DecayFrom(int n, int from, double t60, uint32_t seed) {
    std::vector<double> x = Noise(n, seed);
    for (int i = 0; i < n; ++i)
        x[i] = i < from ? 0.0 : x[i] * std::pow(10.0, -3.0 * (i - from) / kFs / t60);
    return x;
}

// xi = 1000 (1 - r^2) of a straight decay stays near 0 with any floor a method can take; a
// fit across a bend lies far above kPoorFitXi, and its time is far from either slope's.
TEST(DecayAssessment, PoorFitMarksDecaysThatBend) {
    struct Case {
        const char* name;
        std::vector<double> x;
        int method;
        bool bends[3];  // EDT, T20, T30
        double slope;   // s: the decay the bend departs from
    };
    // A decay of 0.5 s behind 80 ms of steady sound at its start level: EDT, 44 % long, fits
    // the flat start.
    std::vector<double> flatStart = Noise(25280, 5);
    for (int i = 1280; i < 25280; ++i) flatStart[i] *= std::pow(10.0, -3.0 * (i - 1280) / kFs / 0.5);
    // Two slopes, 0.3 s and 1.8 s, the late one with a twentieth of the early one's energy: the
    // curve bends at -20 dB (a coupled volume). T20 and T30 lie 40 % and more above the early
    // slope and far below the late one.
    const int n2 = static_cast<int>(5.4 * kFs);
    std::vector<double> twoSlopes = Noise(n2, 9);
    const std::vector<double> late = Noise(n2, 10);
    const double lateAmp = std::sqrt(0.01 / 0.99 * 0.3 / 1.8);
    for (int i = 0; i < n2; ++i)
        twoSlopes[i] = twoSlopes[i] * std::pow(10.0, -3.0 * i / kFs / 0.3) +
                       lateAmp * late[i] * std::pow(10.0, -3.0 * i / kFs / 1.8);
    const Case cases[] = {
        {"straight", DecayOverFloor(0.5, 0.0, 1.5), rq::kDecayPlain, {false, false, false}, 0.5},
        {"straight, floor -60 dB, lundeby", DecayOverFloor(0.5, -60.0, 1.5), rq::kDecayLundeby,
         {false, false, false}, 0.5},
        {"straight, floor -50 dB, subtract", DecayOverFloor(1.0, -50.0, 3.0), rq::kDecaySubtract,
         {false, false, false}, 1.0},
        {"flat start", flatStart, rq::kDecayPlain, {true, false, false}, 0.5},
        {"two slopes", twoSlopes, rq::kDecayPlain, {false, true, true}, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecayQuality q = rq::AssessDecay(c.x, kFs, c.method);
        const rq::DecayFit* fits[3] = {&q.edt, &q.t20, &q.t30};
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(fits[k]->failure, rq::kFitDone) << k;
            EXPECT_NEAR(fits[k]->xi, 1000.0 * (1.0 - fits[k]->r * fits[k]->r), 1e-9);
            if (c.bends[k]) {
                EXPECT_GT(fits[k]->xi, 2.0 * rq::kPoorFitXi) << k;
                EXPECT_GT(fits[k]->seconds, 1.4 * c.slope) << k;
                EXPECT_STREQ(Flag(fits[k]->flag), "poor-fit") << k;
            } else {
                EXPECT_NEAR(fits[k]->seconds / c.slope, 1.0, 0.1) << k;
                EXPECT_LT(fits[k]->xi, rq::kPoorFitXi) << k;
                EXPECT_NE(fits[k]->flag, rq::kDecayPoorFit) << k;
            }
        }
    }
}

// r of each plain fit against a two-pass Pearson correlation over the same stretch of the
// curve, rebuilt here from its definition: the normalised backward sums of the squares, their
// levels 10 log10(v + 1e-15), the stretches from the start (EDT) or the first level under -5 dB
// to the first under -10, -25 and -35 dB. Straight, bent and floored decays, so r spans from
// near 1 to well under it.
TEST(DecayAssessment, FitCorrelationAgainstATwoPassSum) {
    std::vector<double> twoSlopes = Noise(static_cast<int>(3.0 * kFs), 21);
    const std::vector<double> late = Noise(static_cast<int>(3.0 * kFs), 22);
    for (size_t i = 0; i < twoSlopes.size(); ++i)
        twoSlopes[i] = twoSlopes[i] * std::pow(10.0, -3.0 * i / kFs / 0.25) +
                       0.08 * late[i] * std::pow(10.0, -3.0 * i / kFs / 1.5);
    const std::vector<std::vector<double>> inputs = {
        DecayOverFloor(0.5, 0.0, 1.5), DecayOverFloor(0.8, -40.0, 2.0),
        DecayOverFloor(0.3, -30.0, 1.0), twoSlopes};
    for (size_t c = 0; c < inputs.size(); ++c) {
        SCOPED_TRACE(c);
        const std::vector<double>& x = inputs[c];
        const size_t n = x.size();
        std::vector<long double> sums(n + 1, 0.0L);
        for (size_t i = n; i-- > 0;) sums[i] = sums[i + 1] + static_cast<long double>(x[i]) * x[i];
        std::vector<double> db(n);
        for (size_t i = 0; i < n; ++i)
            db[i] = 10.0 * std::log10(static_cast<double>(sums[i] / sums[0]) + 1e-15);
        auto firstUnder = [&](double level) {
            for (size_t i = 1; i < n; ++i)
                if (db[i] < level) return static_cast<int>(i);
            return -1;
        };
        const int i5 = firstUnder(-5.0), i10 = firstUnder(-10.0), i25 = firstUnder(-25.0),
                  i35 = firstUnder(-35.0);
        auto pearson = [&](int a, int b) {
            long double mx = 0, my = 0;
            for (int i = a; i < b; ++i) mx += i, my += db[i];
            mx /= b - a, my /= b - a;
            long double sxy = 0, sxx = 0, syy = 0;
            for (int i = a; i < b; ++i)
                sxy += (i - mx) * (db[i] - my), sxx += (i - mx) * (i - mx),
                    syy += (db[i] - my) * (db[i] - my);
            return static_cast<double>(sxy / std::sqrt(sxx * syy));
        };
        const DecayQuality q = rq::AssessDecay(x, kFs, rq::kDecayPlain);
        const struct {
            const rq::DecayFit* fit;
            int a, b;
        } fits[] = {{&q.edt, 0, i10}, {&q.t20, i5, i25}, {&q.t30, i5, i35}};
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(fits[k].fit->failure, rq::kFitDone) << k;
            ASSERT_GT(fits[k].b - fits[k].a, 2) << k;
            const double r = pearson(fits[k].a, fits[k].b);
            EXPECT_NEAR(fits[k].fit->r, r, 1e-9) << k;
            EXPECT_NEAR(fits[k].fit->xi, 1000.0 * (1.0 - r * r), 2e-6) << k;
        }
    }
}

// The plain curve's plateau against the energies it is made of: a decay of unit mean square
// at its start falling by 60 dB per t60 carries 1 / (1 - 10^(-6 / (fs t60))), a floor of mean
// square p under all n samples p n, and the curve bends into the floor's share of the whole.
// The floor's mean square is read past where the decay line lies 10 dB under it, where the
// decay still adds up to a tenth (0.4 dB) to it: the plateau lies up to that much less deep.
TEST(DecayAssessment, PlainPlateauIsTheFloorsShareOfTheEnergy) {
    const struct {
        double t60, floorDb, seconds;
    } cases[] = {{0.5, -50.0, 1.5}, {1.0, -40.0, 3.0}, {0.3, -60.0, 1.2}, {0.8, -45.0, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t60);
        const std::vector<double> x = DecayOverFloor(c.t60, c.floorDb, c.seconds);
        const double decay = 1.0 / (1.0 - std::pow(10.0, -6.0 / (kFs * c.t60)));
        const double floor = std::pow(10.0, c.floorDb / 10.0) * static_cast<double>(x.size());
        const double want = -10.0 * std::log10(floor / (decay + floor));
        const DecayQuality q = rq::AssessDecay(x, kFs, rq::kDecayPlain);
        ASSERT_FALSE(q.tailDecaying);
        EXPECT_LT(q.plateauDb, want + 0.1);
        EXPECT_GT(q.plateauDb, want - 0.6);
    }
}

// A response that stops inside its decay is truncated wherever it stops: at its end (short
// files, the 65536-sample cut of a long decay) or at a cut followed by silence or a much lower
// floor. The range is measured before the cut; a step out of the direct sound is no cut.
TEST(DecayAssessment, TruncationWhereverTheDecayStops) {
    struct Case {
        const char* name;
        std::vector<double> x;
        int cutAt;  // sample the response stops at (-1: it does not)
        const char *edt, *t20, *t30;
    };
    auto cut = [](std::vector<double> x, int at, double afterDb, size_t length) {
        const std::vector<double> floor = Noise(static_cast<int>(length), 31);
        x.resize(length, 0.0);
        for (size_t i = static_cast<size_t>(at); i < length; ++i)
            x[i] = afterDb < 0.0 ? std::pow(10.0, afterDb / 20.0) * floor[i] : 0.0;
        return x;
    };
    // 0.5 s falls 15 dB in 2000 samples, 25 dB in 3333.
    const std::vector<double> decay = DecayOverFloor(0.5, 0.0, 1.5);
    // A direct sound 50 dB over a tail that decays to silence at -90 dB, 1.5 s in.
    std::vector<double> direct = DecayFrom(24000, 0, 0.5, 17);
    for (double& v : direct) v *= std::pow(10.0, -50.0 / 20.0);
    direct[0] = 1.0;
    const Case cases[] = {
        {"cut at -15 dB, silence", cut(decay, 2000, 0.0, 24000), 2000, "truncated", "truncated",
         "truncated"},
        {"cut at -15 dB, floor -70 dB", cut(decay, 2000, -70.0, 24000), 2000, "truncated",
         "truncated", "truncated"},
        {"cut at -25 dB, silence", cut(decay, 3333, 0.0, 24000), 3333, "ok", "truncated",
         "truncated"},
        {"cut at -90 dB, silence", cut(decay, 12000, 0.0, 36000), 12000, "ok", "ok", "ok"},
        {"100 ms of a 1 s decay", DecayOverFloor(1.0, 0.0, 0.1), -1, "truncated", "truncated",
         "truncated"},
        {"200 ms of a 1 s decay", DecayOverFloor(1.0, 0.0, 0.2), -1, "truncated", "truncated",
         "truncated"},
        {"65536 samples of a 6 s decay", DecayOverFloor(6.0, 0.0, 4.096), -1, "ok", "ok",
         "truncated"},
        // The curve falls 22 dB past the direct sound: no EDT, and no cut either.
        {"direct sound over a weak tail", direct, -1, "not-reached", "ok", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecayQuality q = rq::AssessDecay(c.x, kFs, rq::kDecayPlain);
        EXPECT_EQ(q.cut, c.cutAt >= 0);
        if (c.cutAt >= 0) {
            EXPECT_NEAR(q.end, c.cutAt, 4);
        }
        EXPECT_STREQ(Flag(q.edt.flag), c.edt);
        EXPECT_STREQ(Flag(q.t20.flag), c.t20);
        EXPECT_STREQ(Flag(q.t30.flag), c.t30);
        // The range never reads as digital silence's once the response has stopped.
        EXPECT_LT(q.rangeDb, 200.0);
    }
}

// An impulse falls past every level within one sample: each fit has fewer than two points.
TEST(DecayAssessment, AnImpulseReachesEveryLevelButFitsNoLine) {
    std::vector<double> x(4800, 0.0);
    x[0] = 1.0;
    const DecayQuality q = rq::AssessDecay(x, kFs, rq::kDecayPlain);
    for (const rq::DecayFit* f : {&q.edt, &q.t20, &q.t30}) {
        EXPECT_TRUE(f->reached);
        EXPECT_EQ(f->failure, rq::kFitTooFewPoints);
        EXPECT_STREQ(Flag(f->flag), "not-reached");
        EXPECT_EQ(f->seconds, 0.0);
    }
}

// What the methods give over 40 seeds of a decay whose floor lies 40 dB down, within 10 dB of
// T30's lower level, where the floor between the fit's end and the crossing point used to lift
// Lundeby's curve; and the plain curve's bias. These are the bounds docs/cli.md states.
TEST(DecayAssessment, MethodsOverFortySeedsNearTheFloor) {
    struct Case {
        int fs;
        double t60, seconds;
        double lundebyT30, plainLow, plainHigh;  // |error| bound, plain's range (relative)
    };
    const Case cases[] = {
        {16000, 0.3, 1.0, 0.05, 9.0, 12.0},
        {48000, 0.3, 1.0, 0.05, 9.0, 12.0},
        {48000, 1.0, 65536.0 / 48000.0, 0.03, 1.2, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fs) + " Hz, T " + std::to_string(c.t60));
        const int n = static_cast<int>(c.seconds * c.fs);
        double worst = 0.0, plainLow = 1e9, plainHigh = -1e9;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            std::vector<double> x = Noise(n, seed * 7919u);
            const std::vector<double> floor = Noise(n, seed * 104729u + 17u);
            for (int i = 0; i < n; ++i)
                x[i] = x[i] * std::pow(10.0, -3.0 * i / c.fs / c.t60) + 0.01 * floor[i];
            const DecayQuality l = rq::AssessDecay(x, c.fs, rq::kDecayLundeby);
            const DecayQuality p = rq::AssessDecay(x, c.fs, rq::kDecayPlain);
            ASSERT_EQ(l.t30.failure, rq::kFitDone) << seed;
            worst = std::max(worst, std::fabs(l.t30.seconds / c.t60 - 1.0));
            worst = std::max(worst, std::fabs(l.t20.seconds / c.t60 - 1.0));
            plainLow = std::min(plainLow, p.t30.seconds / c.t60 - 1.0);
            plainHigh = std::max(plainHigh, p.t30.seconds / c.t60 - 1.0);
            EXPECT_NE(p.t30.flag, rq::kDecayOk) << seed;
        }
        std::printf("  lundeby T20, T30 within %.1f %%; plain T30 %+.0f .. %+.0f %%\n",
                    100.0 * worst, 100.0 * plainLow, 100.0 * plainHigh);
        EXPECT_LE(worst, c.lundebyT30);
        EXPECT_GE(plainLow, c.plainLow);
        EXPECT_LE(plainHigh, c.plainHigh);
    }
}

}  // namespace
