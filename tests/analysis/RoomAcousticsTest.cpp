#include "analysis/RoomAcoustics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <numbers>
#include <vector>

#include "dsp/Parallel.h"
#include "dsp/Simd.h"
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

// Least-squares slope (dB per second) of d[start .. end-1] against i / fs, from the
// textbook normal equations.
double LsSlope(const std::vector<double>& d, int start, int end, int fs) {
    double n = 0, st = 0, sy = 0, stt = 0, sty = 0;
    for (int i = start; i < end; ++i) {
        const double t = static_cast<double>(i) / fs;
        n += 1;
        st += t;
        sy += d[i];
        stt += t * t;
        sty += t * d[i];
    }
    return (n * sty - st * sy) / (n * stt - st * st);
}

TEST(DecayTimes, FitRangesOfPiecewiseLinearDecays) {
    // Slopes are binary fractions of a dB per sample, so every level is exact and the first
    // index below each threshold is known by hand. EDT fits [0, i10), T20 [i5, i25), T30
    // [i5, i35); each time is -60 / slope of its own fit.
    const int fs = 1000;
    struct Row {
        const char* name;
        int knee;               // last sample of the first slope
        double s1, s2;          // dB per sample before and after the knee
        int m;                  // curve length
        int i5, i10, i25, i35;  // written out by hand; -1 = never reached
    };
    const Row rows[] = {
        // -0.125 dB/sample to -20 dB at 160, then -0.25: -25 at 180, -35 at 220.
        {"late knee", 160, 0.125, 0.25, 400, 41, 81, 181, 221},
        // -0.25 dB/sample to -5 dB at 20, then -0.0625: -10 at 100, -25 at 340, -35 at 500.
        {"early knee", 20, 0.25, 0.0625, 600, 21, 101, 341, 501},
        // As the first, but it ends at -29.75 dB: no T30.
        {"stops above -35", 160, 0.125, 0.25, 200, 41, 81, 181, -1},
        // Ends at -9.875 dB: nothing but zeros.
        {"stops above -10", 1000, 0.125, 0.125, 80, 41, -1, -1, -1},
    };
    for (const Row& r : rows) {
        std::vector<double> d(static_cast<size_t>(r.m));
        for (int i = 0; i < r.m; ++i)
            d[i] = i <= r.knee ? -r.s1 * i : -r.s1 * r.knee - r.s2 * (i - r.knee);
        const rq::DecayTimes t = rq::DecayTimesFromCurve(d, fs);
        const double edt = r.i10 > 0 ? -60.0 / LsSlope(d, 0, r.i10, fs) : 0.0;
        const double t20 = r.i25 > 0 ? -60.0 / LsSlope(d, r.i5, r.i25, fs) : 0.0;
        const double t30 = r.i35 > 0 ? -60.0 / LsSlope(d, r.i5, r.i35, fs) : 0.0;
        EXPECT_NEAR(t.edt, edt, 1e-9) << r.name;
        EXPECT_NEAR(t.t20, t20, 1e-9) << r.name;
        EXPECT_NEAR(t.t30, t30, 1e-9) << r.name;
    }
    // Straight stretches give the slope's own time: 60 / 125 dB/s and 60 / 62.5 dB/s.
    std::vector<double> late(400), early(600);
    for (int i = 0; i < 400; ++i) late[i] = i <= 160 ? -0.125 * i : -20.0 - 0.25 * (i - 160);
    for (int i = 0; i < 600; ++i) early[i] = i <= 20 ? -0.25 * i : -5.0 - 0.0625 * (i - 20);
    EXPECT_NEAR(rq::DecayTimesFromCurve(late, fs).edt, 0.48, 1e-12);
    EXPECT_NEAR(rq::DecayTimesFromCurve(early, fs).t20, 0.96, 1e-12);
    EXPECT_NEAR(rq::DecayTimesFromCurve(early, fs).t30, 0.96, 1e-12);
}

TEST(Reverberation, TruncatedExponentialMatchesItsClosedFormDecay) {
    // Energy a^i over n samples: the backward integral is (a^i - a^n) / (1 - a^n), which
    // bends down near the end of the range. Samples before the start and the sample at
    // selEnd carry junk that the analysis must not see.
    struct Row {
        int fs;
        double t60;      // of the energy decay, s
        double seconds;  // analysed length
        int selStart, arrival;
    };
    const Row rows[] = {{48000, 1.0, 2.5, 0, 0},
                        {48000, 1.0, 0.6, 0, 200},
                        {44100, 0.4, 0.5, 100, 50},
                        {16000, 2.0, 1.5, 30, 30}};
    for (const Row& r : rows) {
        const int x0 = std::max(r.selStart, r.arrival);
        const int n = static_cast<int>(r.seconds * r.fs);
        const double a = std::pow(10.0, -6.0 / (r.t60 * r.fs));
        std::vector<double> x(static_cast<size_t>(x0 + n + 1), 0.9);
        for (int i = 0; i < n; ++i) x[x0 + i] = std::pow(a, 0.5 * i);
        x[x0 + n] = 50.0;  // the sample at selEnd
        ChannelRange ch = Whole(x, r.fs, r.arrival);
        ch.selStart = r.selStart;

        std::vector<double> d(static_cast<size_t>(n));
        const double an = std::pow(a, n);
        for (int i = 0; i < n; ++i)
            d[i] = 10.0 * std::log10((std::pow(a, i) - an) / (1.0 - an) + 1e-15);
        auto first = [&](double level) {
            for (int i = 1; i < n; ++i)
                if (d[i] < level) return i;
            return -1;
        };
        const int i5 = first(-5), i10 = first(-10), i25 = first(-25), i35 = first(-35);
        ASSERT_GT(i35, 0);
        const BandBank bank = Bank(7, r.fs);
        RoomParams p;
        ASSERT_EQ(rq::ComputeReverberation(ch, bank, p), 0);
        const double edt = -60.0 / LsSlope(d, 0, i10, r.fs);
        const double t20 = -60.0 / LsSlope(d, i5, i25, r.fs);
        const double t30 = -60.0 / LsSlope(d, i5, i35, r.fs);
        EXPECT_NEAR(p.edt, edt, 1e-7 * edt) << r.fs << " " << r.seconds;
        EXPECT_NEAR(p.t20, t20, 1e-7 * t20) << r.fs << " " << r.seconds;
        EXPECT_NEAR(p.t30, t30, 1e-7 * t30) << r.fs << " " << r.seconds;
    }
}

TEST(Reverberation, BandsDecayTheFilteredRangeFromFourSamplesAfterTheStart) {
    // Band b: the whole channel through the band filter from rest, then the decay of the
    // n - 4 filtered samples from X + 4, summed backwards here by hand.
    const int arrival = 300;
    std::vector<double> x = DecayingNoise(arrival + kFs, kFs, 777);
    for (int i = 0; i < arrival; ++i) x[i] *= 0.01;  // pre-arrival noise still primes the filters
    const BandBank bank = Bank(21, kFs);
    RoomParams p;
    ASSERT_EQ(rq::ComputeReverberation(Whole(x, kFs, arrival), bank, p), 0);
    const int n = static_cast<int>(x.size()) - 1 - arrival;
    for (int b : {0, 7, 13, 20}) {
        std::vector<double> y(x.size());
        rq::dsp::Iir4 f = bank.bandFilters[b];
        f.Reset();
        f.Filter(x.data(), y.data(), static_cast<int>(x.size()));
        const int m = n - 4;
        std::vector<double> d(static_cast<size_t>(m));
        double acc = 0;
        for (int i = m - 1; i >= 0; --i) {
            acc += y[arrival + 4 + i] * y[arrival + 4 + i];
            d[i] = acc;
        }
        for (double& v : d) v = 10.0 * std::log10(v / acc + 1e-15);
        const rq::DecayTimes t = rq::DecayTimesFromCurve(d, kFs);
        ASSERT_GT(t.t30, 0.0) << b;
        EXPECT_NEAR(p.edtBand[b], t.edt, 1e-9 * t.edt) << b;
        EXPECT_NEAR(p.t20Band[b], t.t20, 1e-9 * t.t20) << b;
        EXPECT_NEAR(p.t30Band[b], t.t30, 1e-9 * t.t30) << b;
    }
}

// The kernels filter their bands in groups, side by side in vector lanes, in an order that
// depends on the threads; every band's numbers must still be those of its own filtering
// (FilterBandRange) through the plain sums and the decay search, to the bit: at every
// instruction set, on one thread and on many, octaves and third octaves.
TEST(RoomParams, EveryBandIsItsOwnFilteringBitForBit) {
    const int arrival = 200;
    std::vector<double> x = DecayingNoise(arrival + 40000, kFs, 99);
    for (int i = 0; i < arrival; ++i) x[i] *= 0.01;
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int division : {7, 21}) {
        const BandBank bank = Bank(division, kFs);
        const ChannelRange ch = Whole(x, kFs, arrival);
        const int end = static_cast<int>(x.size()) - 1, m = end - arrival - 4;
        const rq::TimeLimits lim = rq::TimeLimitsFor(kFs);
        std::vector<rq::EnergyValues> energy;
        std::vector<rq::DecayTimes> times;
        for (int b = 0; b < bank.bandCount; ++b) {
            std::vector<double> y(static_cast<size_t>(end)), lin(m), db(m);
            rq::FilterBandRange(bank.bandFilters[b], x.data(), y.data(), end);
            const std::span<const double> band(y.data() + arrival + 4, static_cast<size_t>(m));
            energy.push_back(rq::EnergyValuesFrom(rq::SumEnergies(band, lim, kFs)));
            rq::NormalisedBackwardIntegral(band, lin.data());
            times.push_back(rq::SearchDecayCurve(lin, kFs, db.data()));
        }
        for (int level = 0; level <= static_cast<int>(rq::dsp::DetectedSimd()); ++level) {
            for (int threads : {1, 0}) {
                rq::dsp::LimitSimd(static_cast<rq::dsp::SimdLevel>(level));
                rq::dsp::LimitWorkers(threads);
                SCOPED_TRACE(testing::Message()
                             << division << " bands, " << rq::dsp::SimdName(rq::dsp::ActiveSimd())
                             << (threads == 1 ? ", one thread" : ""));
                RoomParams p;
                ASSERT_EQ(rq::ComputeEnergyParameters(ch, bank, p), 0);
                ASSERT_EQ(rq::ComputeReverberation(ch, bank, p), 0);
                for (int b = 0; b < bank.bandCount; ++b) {
                    EXPECT_TRUE(
                        same(p.c80Band[b], energy[b].c80) && same(p.tsBand[b], energy[b].ts) &&
                        same(p.l50Band[b], energy[b].l50) && same(p.st2Band[b], energy[b].st2))
                        << "band " << b;
                    EXPECT_TRUE(same(p.edtBand[b], times[b].edt) &&
                                same(p.t20Band[b], times[b].t20) &&
                                same(p.t30Band[b], times[b].t30))
                        << "band " << b;
                }
            }
        }
        rq::dsp::LimitWorkers(0);
        rq::dsp::LimitSimd(rq::dsp::SimdLevel::kAvx512);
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
    const Row rows[] = {{8, false, false, false},   // -9.0 dB: never below -10
                        {40, true, false, false},   // -16 dB
                        {1000, true, true, false},  // -30 dB
                        {5000, true, true, true}};  // -37 dB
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
    const Row rows[] = {{48000, 1.0, 48000, 480},
                        {48000, 0.3, 20000, 0},
                        {44100, 2.0, 65000, 100},
                        {16000, 0.05, 3000, 7}};
    for (const Row& r : rows) {
        const double a = std::exp(-std::log(1e6) / (r.t60 * r.fs));  // energy ratio per sample
        // Junk before the arrival and at selEnd: neither belongs to the range.
        std::vector<double> x(static_cast<size_t>(r.arrival + r.m + 1), 0.7);
        for (int i = 0; i < r.m; ++i) x[r.arrival + i] = std::pow(a, 0.5 * i);
        x[r.arrival + r.m] = 50.0;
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
    const rq::EnergyValues v = rq::EnergyValuesFrom(
        rq::SumEnergies(std::span<const double>(filtered.data() + 484, static_cast<size_t>(n - 4)),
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
