#include "analysis/RoomAcoustics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "support/TestSupport.h"

namespace {

using rq::BandBank;
using rq::ChannelRange;
using rq::RoomParams;

constexpr int kFs = 48000;

// Amplitude 10^(-3 t): the squared envelope falls by exactly 60 dB per second.
std::vector<double> DecayingExponential(int count, int fs, int leadingZeros = 0) {
    std::vector<double> x(static_cast<size_t>(leadingZeros + count), 0.0);
    for (int i = 0; i < count; ++i) x[leadingZeros + i] = std::pow(10.0, -3.0 * i / fs);
    return x;
}

// Noise (own generator, so every platform gets the same numbers) under the same envelope.
std::vector<double> DecayingNoise(int count, int fs, uint32_t seed = 12345) {
    std::vector<double> x(static_cast<size_t>(count));
    uint32_t s = seed;
    for (int i = 0; i < count; ++i) {
        double sum = 0.0;  // sum of uniforms: near-Gaussian, zero mean
        for (int k = 0; k < 4; ++k) {
            s = s * 1664525u + 1013904223u;
            sum += (s >> 8) / 16777216.0 - 0.5;
        }
        x[i] = sum * std::pow(10.0, -3.0 * i / fs);
    }
    return x;
}

ChannelRange Whole(const std::vector<double>& x, int fs, int arrival = 0) {
    ChannelRange ch;
    ch.samples = x;
    ch.selStart = 0;
    ch.selEnd = static_cast<int>(x.size()) - 1;
    ch.arrivalIndex = arrival;
    ch.sampleRate = fs;
    return ch;
}

BandBank Bank(int division, int fs) {
    BandBank bank;
    rq::BuildBandFilters(bank, division, fs);
    return bank;
}

TEST(RoomTimeLimits, SampleCountsRoundToNearest) {
    struct Row {
        int fs, s10, s20, s50, s80, s100, s200;
    };
    const Row rows[] = {{48000, 480, 960, 2400, 3840, 4800, 9600},
                        {44100, 441, 882, 2205, 3528, 4410, 8820},
                        {11025, 110, 221, 551, 882, 1103, 2205}};
    for (const Row& r : rows) {
        const rq::TimeLimits t = rq::TimeLimitsFor(r.fs);
        EXPECT_EQ(t.s10, r.s10) << r.fs;
        EXPECT_EQ(t.s20, r.s20) << r.fs;
        EXPECT_EQ(t.s50, r.s50) << r.fs;
        EXPECT_EQ(t.s80, r.s80) << r.fs;
        EXPECT_EQ(t.s100, r.s100) << r.fs;
        EXPECT_EQ(t.s200, r.s200) << r.fs;
    }
}

TEST(FitDecayLine, ExactLineAndRefusedRanges) {
    const int fs = 1000;
    std::vector<double> v(200);
    for (int i = 0; i < 200; ++i) v[i] = 3.0 - 60.0 * i / fs;
    double slope = 1, intercept = 1;
    ASSERT_EQ(rq::FitDecayLine(v, 150, 20, 200, slope, intercept, fs), 0);
    EXPECT_NEAR(slope, -60.0, 1e-9);
    EXPECT_NEAR(intercept, 3.0, 1e-9);
    // Two points are the shortest line.
    ASSERT_EQ(rq::FitDecayLine(v, 12, 10, 200, slope, intercept, fs), 0);
    EXPECT_NEAR(slope, -60.0, 1e-9);

    struct Bad {
        int end, start, total;
    };
    for (const Bad& b : {Bad{200, 0, 200}, Bad{10, 20, 200}, Bad{20, 20, 200}, Bad{21, 20, 200}}) {
        slope = intercept = 5;
        EXPECT_EQ(rq::FitDecayLine(v, b.end, b.start, b.total, slope, intercept, fs), -1)
            << b.end << " " << b.start;
        EXPECT_EQ(slope, 0.0);
        EXPECT_EQ(intercept, 0.0);
    }
}

TEST(Reverberation, SixtyDecibelsPerSecondGivesOneSecond) {
    const std::vector<double> x = DecayingExponential(2 * kFs + kFs / 2, kFs);
    const BandBank bank = Bank(21, kFs);
    RoomParams p;
    ASSERT_EQ(rq::ComputeReverberation(Whole(x, kFs), bank, p), 0);
    EXPECT_TRUE(p.reverbValid);
    EXPECT_NEAR(p.edt, 1.0, 0.005);
    EXPECT_NEAR(p.t20, 1.0, 0.005);
    EXPECT_NEAR(p.t30, 1.0, 0.005);
    ASSERT_EQ(p.t30Band.size(), 21u);
}

TEST(Reverberation, BandsOfDecayingTonesFollowTheEnvelope) {
    // One tone per band centre, all under the 60 dB/s envelope: every band hears its own
    // tone (and some leakage of the neighbours, decaying alike), so every band decays at
    // 60 dB/s once the filter has settled.
    for (int division : {7, 21}) {
        const BandBank bank = Bank(division, kFs);
        const int count = 2 * kFs + kFs / 2;
        std::vector<double> x(static_cast<size_t>(count), 0.0);
        for (int b = 0; b < bank.bandCount; ++b) {
            const double w = 2.0 * std::numbers::pi * bank.bandCentres[b] / kFs;
            for (int i = 0; i < count; ++i) x[i] += std::sin(w * i + b);
        }
        for (int i = 0; i < count; ++i) x[i] *= std::pow(10.0, -3.0 * i / kFs);
        RoomParams p;
        ASSERT_EQ(rq::ComputeReverberation(Whole(x, kFs), bank, p), 0);
        ASSERT_EQ(static_cast<int>(p.t30Band.size()), bank.bandCount);
        for (int b = 0; b < bank.bandCount; ++b) {
            // Loose: the filters' own ringing and the beats of the neighbours remain.
            EXPECT_NEAR(p.t30Band[b], 1.0, 0.03) << division << " band " << b;
            EXPECT_NEAR(p.t20Band[b], 1.0, 0.03) << division << " band " << b;
            EXPECT_NEAR(p.edtBand[b], 1.0, 0.1) << division << " band " << b;
        }
    }
}

TEST(Reverberation, DecayThatStopsShortLeavesTheLongerTimesZero) {
    // n equal samples: the Schroeder curve is (n - i) / n, its lowest level -10 log10(n) dB.
    struct Row {
        int n;
        bool edt, t20, t30;  // which times exist
    };
    const Row rows[] = {{8, false, false, false},    // -9.0 dB: never below -10
                        {40, true, false, false},    // -16 dB
                        {1000, true, true, false},   // -30 dB
                        {5000, true, true, true}};   // -37 dB
    const BandBank bank = Bank(7, kFs);
    for (const Row& r : rows) {
        const std::vector<double> flat(static_cast<size_t>(r.n + 1), 1.0);
        RoomParams p;
        ASSERT_EQ(rq::ComputeReverberation(Whole(flat, kFs), bank, p), 0) << r.n;
        EXPECT_EQ(p.edt > 0.0, r.edt) << r.n;
        EXPECT_EQ(p.t20 > 0.0, r.t20) << r.n;
        EXPECT_EQ(p.t30 > 0.0, r.t30) << r.n;
        for (double t : {p.edt, p.t20, p.t30}) EXPECT_TRUE(std::isfinite(t) && t >= 0.0);
    }
}

// Closed forms of a sampled exponential energy decay r[i] = a^i, i = 0 .. m-1.
struct Geometric {
    double a;
    double Sum(int from, int to) const {  // sum of a^i, from <= i < to
        return (std::pow(a, from) - std::pow(a, to)) / (1.0 - a);
    }
    double Moment(int m) const {  // sum of i a^i, i < m
        return a * (1.0 - m * std::pow(a, m - 1) + (m - 1) * std::pow(a, m)) /
               ((1.0 - a) * (1.0 - a));
    }
};

TEST(EnergyParameters, SampledExponentialMatchesClosedForms) {
    struct Row {
        int fs;
        double t60;   // reverberation time of the energy decay, s
        int m;        // analysed samples
        int arrival;  // leading zeros before the direct sound
    };
    const Row rows[] = {{48000, 1.0, 48000, 480}, {48000, 0.3, 20000, 0},
                        {44100, 2.0, 65000, 100}, {16000, 0.05, 3000, 7}};
    for (const Row& r : rows) {
        const double a = std::exp(-std::log(1e6) / (r.t60 * r.fs));  // energy ratio per sample
        std::vector<double> x(static_cast<size_t>(r.arrival + r.m + 1), 0.0);
        for (int i = 0; i < r.m; ++i) x[r.arrival + i] = std::pow(a, 0.5 * i);
        ChannelRange ch = Whole(x, r.fs, r.arrival);  // selEnd = arrival + m: m samples
        const BandBank bank = Bank(7, r.fs);
        RoomParams p;
        ASSERT_EQ(rq::ComputeEnergyParameters(ch, bank, p), 0);
        EXPECT_TRUE(p.energyParamsValid);

        const rq::TimeLimits t = rq::TimeLimitsFor(r.fs);
        const Geometric g{a};
        auto cut = [&](int s) { return std::min(s, r.m); };
        const double e = g.Sum(0, r.m) + 1e-15;  // the kernel's guard, which matters when D ~ 1
        const double d50 = g.Sum(0, cut(t.s50)) / e, d80 = g.Sum(0, cut(t.s80)) / e;
        const double ts = g.Moment(r.m) / r.fs / e;
        const double e10 = g.Sum(0, cut(t.s10));
        const double st1 = t.s20 < r.m ? g.Sum(t.s20, cut(t.s100)) / e10 : 0.0;
        const double st2 = t.s20 < r.m ? g.Sum(t.s20, cut(t.s200)) / e10 : 0.0;
        const double tol = 1e-9;
        EXPECT_NEAR(p.d50, d50, tol * d50) << r.t60;
        EXPECT_NEAR(p.d80, d80, tol * d80) << r.t60;
        // C = D / (1 - D) magnifies the rounding of D by 1 / (1 - D).
        const double c50 = d50 / (1 - d50), c80 = d80 / (1 - d80);
        EXPECT_NEAR(p.c50, c50, 1e-12 * c50 / (1 - d50)) << r.t60;
        EXPECT_NEAR(p.c80, c80, 1e-12 * c80 / (1 - d80)) << r.t60;
        EXPECT_NEAR(p.l50, g.Sum(0, cut(t.s50)), tol * e) << r.t60;
        EXPECT_NEAR(p.l80, g.Sum(0, cut(t.s80)), tol * e) << r.t60;
        EXPECT_NEAR(p.ts, ts, tol * ts) << r.t60;
        EXPECT_NEAR(p.st1, st1, tol * (st1 + 1e-300)) << r.t60;
        EXPECT_NEAR(p.st2, st2, tol * (st2 + 1e-300)) << r.t60;
        // Band values: the bank is real, so only their kind is checked.
        ASSERT_EQ(static_cast<int>(p.d50Band.size()), bank.bandCount);
        for (int b = 0; b < bank.bandCount; ++b) {
            EXPECT_GE(p.d50Band[b], 0.0);
            EXPECT_LE(p.d50Band[b], p.d80Band[b] + 1e-12);
            EXPECT_LE(p.d80Band[b], 1.0);
        }
    }
}

TEST(EnergyParameters, EarlyEnergyAndSupportCorners) {
    const BandBank bank = Bank(7, kFs);
    // Everything inside the first 50 ms: D50 just below 1, C50 = D50 / (1 - D50), huge.
    std::vector<double> early(kFs, 0.0);
    early[10] = 1.0;
    RoomParams p;
    ASSERT_EQ(rq::ComputeEnergyParameters(Whole(early, kFs), bank, p), 0);
    EXPECT_LT(p.d50, 1.0);
    EXPECT_NEAR(p.c50, 1e15, 1e14);
    // So much energy that D50 rounds to exactly 1: C50 = 1 / 1e-15.
    early[10] = 1e4;
    ASSERT_EQ(rq::ComputeEnergyParameters(Whole(early, kFs), bank, p), 0);
    EXPECT_EQ(p.d50, 1.0);
    EXPECT_DOUBLE_EQ(p.c50, 1e15);

    // 900 samples at 48 kHz end before S20 = 960: no late energy, supports 0.
    std::vector<double> shortRange = DecayingExponential(901, kFs);
    ASSERT_EQ(rq::ComputeEnergyParameters(Whole(shortRange, kFs), bank, p), 0);
    EXPECT_EQ(p.st1, 0.0);
    EXPECT_EQ(p.st2, 0.0);
    EXPECT_GT(p.d50, 0.999);

    // No energy before 10 ms: support 0, not infinite.
    std::vector<double> late(kFs, 0.0);
    for (int i = 600; i < 5000; ++i) late[i] = 1.0;
    ASSERT_EQ(rq::ComputeEnergyParameters(Whole(late, kFs), bank, p), 0);
    EXPECT_EQ(p.st1, 0.0);
    EXPECT_EQ(p.st2, 0.0);
    for (int b = 0; b < bank.bandCount; ++b) EXPECT_TRUE(std::isfinite(p.st1Band[b]));
}

TEST(EnergyParameters, AnalysisStartsAtTheLaterOfArrivalAndSelection) {
    // Zeros in front of the direct sound leave every value, broadband and per band, as it
    // is without them: the range starts at the arrival (bands four samples later), and a
    // band filter fed with zeros stays at rest.
    const std::vector<double> plain = DecayingNoise(12000, kFs);
    const std::vector<double> delayed = [&] {
        std::vector<double> v(480, 0.0);
        v.insert(v.end(), plain.begin(), plain.end());
        return v;
    }();
    const BandBank bank = Bank(21, kFs);
    RoomParams ref, byArrival, bySelection;
    ASSERT_EQ(rq::ComputeEnergyParameters(Whole(plain, kFs), bank, ref), 0);
    ASSERT_EQ(rq::ComputeEnergyParameters(Whole(delayed, kFs, 480), bank, byArrival), 0);
    ChannelRange sel = Whole(delayed, kFs, 0);
    sel.selStart = 480;
    ASSERT_EQ(rq::ComputeEnergyParameters(sel, bank, bySelection), 0);
    for (const RoomParams* p : {&byArrival, &bySelection}) {
        EXPECT_NEAR(p->ts, ref.ts, 1e-12);
        EXPECT_NEAR(p->d50, ref.d50, 1e-12);
        EXPECT_NEAR(p->st1, ref.st1, 1e-9);
        for (int b = 0; b < bank.bandCount; ++b) {
            EXPECT_NEAR(p->tsBand[b], ref.tsBand[b], 1e-12) << b;
            EXPECT_NEAR(p->c80Band[b], ref.c80Band[b], 1e-9 * ref.c80Band[b]) << b;
        }
    }
    // A band uses the filtered signal from X + 4 for n - 4 samples.
    std::vector<double> filtered(delayed.size());
    rq::dsp::Iir4 f = bank.bandFilters[10];
    f.Reset();
    f.Filter(delayed.data(), filtered.data(), static_cast<int>(delayed.size()));
    const int n = static_cast<int>(delayed.size()) - 1 - 480;
    const rq::EnergyValues v = rq::EnergyValuesFrom(rq::SumEnergies(
        std::span<const double>(filtered.data() + 484, static_cast<size_t>(n - 4)),
        rq::TimeLimitsFor(kFs), kFs));
    EXPECT_DOUBLE_EQ(byArrival.l80Band[10], v.l80);
    EXPECT_DOUBLE_EQ(byArrival.tsBand[10], v.ts);
}

TEST(RoomParams, TooShortRanges) {
    const BandBank bank = Bank(7, kFs);
    const std::vector<double> x = DecayingExponential(100, kFs);
    struct Row {
        int arrival, selEnd;
        int status;
        bool broadband;  // broadband values present
    };
    const Row rows[] = {{50, 50, -1, false},  // n = 0
                        {60, 50, -1, false},  // arrival after the selection end
                        {50, 52, -1, true},   // n = 2: broadband only
                        {50, 54, -1, true},   // n = 4: n - 4 = 0 band samples
                        {50, 55, 0, true}};   // n = 5: one band sample
    for (const Row& r : rows) {
        ChannelRange ch = Whole(x, kFs, r.arrival);
        ch.selEnd = r.selEnd;
        RoomParams p;
        p.c50 = p.ts = 7.0;  // stale values must not survive
        EXPECT_EQ(rq::ComputeEnergyParameters(ch, bank, p), r.status) << r.selEnd;
        EXPECT_EQ(p.ts > 0.0 || p.d50 > 0.0, r.broadband) << r.selEnd;
        if (!r.broadband) {
            EXPECT_EQ(p.c50, 0.0);
        }
        ASSERT_EQ(p.tsBand.size(), 7u);
        if (r.status != 0) {
            EXPECT_EQ(p.tsBand, std::vector<double>(7, 0.0)) << r.selEnd;
        }

        RoomParams q;
        const int rs = rq::ComputeReverberation(ch, bank, q);
        EXPECT_EQ(rs, r.status) << r.selEnd;
        EXPECT_EQ(q.edtBand.size(), 7u);
    }
    // An empty channel is nothing to analyse.
    ChannelRange empty;
    empty.sampleRate = kFs;
    RoomParams p;
    EXPECT_EQ(rq::ComputeEnergyParameters(empty, bank, p), -1);
    EXPECT_EQ(rq::ComputeReverberation(empty, bank, p), -1);
}

TEST(RoomParams, CancelLeavesTheSetMissing) {
    const std::vector<double> x = DecayingExponential(kFs, kFs);
    const BandBank bank = Bank(7, kFs);

    // Energy: step 1 is the broadband pass (not a cancel point), then one per band.
    {
        rqtest::ScriptedProgress all;
        RoomParams p;
        ASSERT_EQ(rq::ComputeEnergyParameters(Whole(x, kFs), bank, p, &all), 0);
        EXPECT_EQ(all.steps, 1 + bank.bandCount);
        EXPECT_EQ(all.begins, 0);  // the caller owns the bar
    }
    for (int cancelAt : {1, 3, 8}) {
        rqtest::ScriptedProgress prg(cancelAt);
        RoomParams p;
        EXPECT_EQ(rq::ComputeEnergyParameters(Whole(x, kFs), bank, p, &prg), -10) << cancelAt;
        EXPECT_FALSE(p.energyParamsValid);
        EXPECT_TRUE(p.c50Band.empty() && p.tsBand.empty() && p.st2Band.empty() &&
                    p.l80Band.empty());
        EXPECT_EQ(p.c50, 0.0);
        EXPECT_EQ(p.ts, 0.0);
        EXPECT_EQ(p.st1, 0.0);
    }

    // Reverberation: one step per scanned sample of the broadband decay, one per band.
    rqtest::ScriptedProgress all;
    RoomParams full;
    ASSERT_EQ(rq::ComputeReverberation(Whole(x, kFs), bank, full, &all), 0);
    const int scanned = all.steps - bank.bandCount;
    // The scan stops where the decay first falls below -35 dB: about 35/60 s in, a little
    // earlier because the integral ends with the 1 s range: (a^i - a^m) / (1 - a^m).
    const double am = 1e-6;
    int expected = 1;
    while ((std::pow(10.0, -6.0 * expected / kFs) - am) / (1 - am) >= std::pow(10.0, -3.5))
        ++expected;
    EXPECT_NEAR(scanned, expected, 1);
    for (int cancelAt : {100, scanned + 3}) {
        rqtest::ScriptedProgress prg(cancelAt);
        RoomParams p;
        EXPECT_EQ(rq::ComputeReverberation(Whole(x, kFs), bank, p, &prg), -10) << cancelAt;
        EXPECT_FALSE(p.reverbValid);
        EXPECT_TRUE(p.edtBand.empty() && p.t20Band.empty() && p.t30Band.empty());
        EXPECT_EQ(p.edt, 0.0);
        EXPECT_EQ(p.t30, 0.0);
    }
}

}  // namespace
