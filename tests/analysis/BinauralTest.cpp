#include "analysis/Binaural.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/Parallel.h"
#include "dsp/Simd.h"
#include "support/TestSupport.h"

namespace {

constexpr int kFs = 48000;

// A decaying noise burst (own generator: the same numbers on every platform).
std::vector<double> Burst(int count, uint32_t seed = 99) {
    std::vector<double> x(static_cast<size_t>(count));
    uint32_t s = seed;
    for (int i = 0; i < count; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = ((s >> 8) / 16777216.0 - 0.5) * std::exp(-i / 600.0);
    }
    return x;
}

std::vector<double> Delayed(const std::vector<double>& x, int d) {
    std::vector<double> y(static_cast<size_t>(d), 0.0);
    y.insert(y.end(), x.begin(), x.end());
    return y;
}

rq::ErbBank Erb(int fs) {
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, fs);
    return bank;
}

int ArgMax(const std::vector<double>& v) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(v.size()); ++i)
        if (v[i] > v[best]) best = i;
    return best;
}

TEST(BinauralLag, MaxLagSamplesAndCurveLength) {
    struct Row {
        double ms;
        int fs, lag;
    };
    for (const Row& r : {Row{1.0, 48000, 48}, Row{1000.0, 48000, 48000}, Row{0.5, 44100, 22},
                         Row{0.0, 48000, 0}, Row{-3.0, 48000, 0}}) {
        EXPECT_EQ(rq::MaxLagSamples(r.ms, r.fs), r.lag) << r.ms;
    }
    const std::vector<double> x = Burst(2000);
    std::vector<double> iacc, gcc;
    rq::NormalisedCrossCorrelation(48, x, x, iacc);
    rq::PhaseTransformCorrelation(x, x, gcc, 48);
    EXPECT_EQ(iacc.size(), 97u);  // -1 ms .. +1 ms
    EXPECT_EQ(gcc.size(), 97u);
}

TEST(BinauralCorrelation, IdenticalAndDelayedPairs) {
    const std::vector<double> x = Burst(4800);
    const int lag = 48;
    std::vector<double> iacc, gcc;
    rq::NormalisedCrossCorrelation(lag, x, x, iacc);
    rq::PhaseTransformCorrelation(x, x, gcc, lag);
    EXPECT_EQ(ArgMax(iacc), lag);
    EXPECT_NEAR(iacc[lag], 1.0, 1e-12);
    EXPECT_EQ(ArgMax(gcc), lag);
    EXPECT_NEAR(gcc[lag], 1.0, 1e-9);
    for (double v : iacc) EXPECT_LE(std::fabs(v), 1.0 + 1e-12);

    // The right ear hears the same 10 samples later: the peak sits at lag -10.
    const std::vector<double> right = Delayed(x, 10);
    rq::NormalisedCrossCorrelation(lag, x, right, iacc);
    rq::PhaseTransformCorrelation(x, right, gcc, lag);
    EXPECT_EQ(ArgMax(iacc), lag - 10);
    EXPECT_NEAR(iacc[lag - 10], 1.0, 1e-12);
    EXPECT_EQ(ArgMax(gcc), lag - 10);
    EXPECT_NEAR(gcc[lag - 10], 1.0, 1e-9);
    EXPECT_EQ(rq::PeakLag(gcc, lag), -10);
    // The whitened spectrum of a pure delay is a pure phase ramp: its transform is a single
    // line, so every other lag is zero.
    for (int i = 0; i < 2 * lag + 1; ++i) {
        if (i != lag - 10) {
            EXPECT_LT(gcc[i], 1e-9) << i - lag;
        }
    }
    // ... and the other way round: the left ear later gives +10.
    rq::PhaseTransformCorrelation(right, x, gcc, lag);
    EXPECT_EQ(rq::PeakLag(gcc, lag), 10);
}

TEST(BinauralCorrelation, LongLagsMatchTheDirectSum) {
    // Unequal lengths, lags beyond both signals: the FFT path must agree with the
    // definition c[tau] = sum left[n + tau] right[n], outside terms zero.
    const std::vector<double> left = Burst(3000, 1), right = Burst(2100, 2);
    const int lag = 3500;
    std::vector<double> out;
    ASSERT_EQ(rq::NormalisedCrossCorrelation(lag, left, right, out), 0);
    double el = 0, er = 0;
    for (double v : left) el += v * v;
    for (double v : right) er += v * v;
    for (int i = 0; i < 2 * lag + 1; i += 7) {
        const int tau = i - lag;
        double c = 0;
        for (int n = 0; n < 2100; ++n)
            if (n + tau >= 0 && n + tau < 3000) c += left[n + tau] * right[n];
        EXPECT_NEAR(out[i], c / std::sqrt(el * er), 1e-12) << tau;
    }
    // Silence on one side: no normalisation possible, all zero.
    std::vector<double> silent(500, 0.0);
    rq::NormalisedCrossCorrelation(20, left, silent, out);
    for (double v : out) EXPECT_EQ(v, 0.0);
    rq::PhaseTransformCorrelation(left, silent, out, 20);
    for (double v : out) EXPECT_EQ(v, 0.0);
}

TEST(BinauralCorrelation, PhaseTransformShowsEachLagOnceOverASecond) {
    // Left 20000 samples late; with a 65536-point transform the peak would come back at
    // lag 20000 - 65536 = -45536, inside a +-1 s range at 48 kHz.
    const std::vector<double> s = Burst(40000, 5);
    const std::vector<double> left = Delayed(s, 20000);
    const int lag = 48000;
    std::vector<double> gcc;
    rq::PhaseTransformCorrelation(left, s, gcc, lag);
    ASSERT_EQ(gcc.size(), static_cast<size_t>(2 * lag + 1));
    EXPECT_EQ(rq::PeakLag(gcc, lag), 20000);
    EXPECT_NEAR(gcc[lag + 20000], 1.0, 1e-6);
    EXPECT_LT(gcc[lag - 45536], 0.1);
}

TEST(BinauralErb, IdenticalDelayedAndLouderPairs) {
    const rq::ErbBank bank = Erb(kFs);
    ASSERT_EQ(bank.erbChannelCount, 128);
    const std::vector<double> x = Burst(4800);
    const int lag = 48;

    struct Case {
        const char* name;
        std::vector<double> left, right;
        double itd, ild;  // expected in every channel (itd where the period allows)
        double iaccLag;   // seconds
    };
    std::vector<double> louder = x;
    for (double& v : louder) v *= 2.0;
    const Case cases[] = {
        {"identical", x, x, 0.0, 0.0, 0.0},
        {"right 10 later", x, Delayed(x, 10), -10.0 / kFs, 0.0, -10.0 / kFs},
        {"left 7 later", Delayed(x, 7), x, 7.0 / kFs, 0.0, 7.0 / kFs},
        {"left 6 dB louder", louder, x, 0.0, 20.0 * std::log10(2.0), 0.0},
        // Nothing on either side: no level difference and no lag, rather than the +150 dB
        // of the energy guard and the -1 ms of a flat correlation's first value.
        {"both silent", std::vector<double>(4800, 0.0), std::vector<double>(4800, 0.0), 0.0, 0.0,
         0.0},
    };
    for (const Case& c : cases) {
        std::vector<double> lags, itd, ild;
        ASSERT_EQ(rq::ErbCorrelationLags(bank, kFs, c.left, c.right, 128, lag, lags), 0);
        ASSERT_EQ(rq::ErbTimeAndLevelDifferences(bank, kFs, c.left, c.right, itd, ild, 128), 0);
        ASSERT_EQ(lags.size(), 128u);
        ASSERT_EQ(itd.size(), 128u);
        for (int ch = 0; ch < 128; ++ch) {
            EXPECT_NEAR(lags[ch], c.iaccLag, 1e-12) << c.name << " " << ch;
            EXPECT_NEAR(ild[ch], c.ild, 1e-9) << c.name << " " << ch;
            // A 10-sample delay is only unambiguous where every period spans well over 20.
            if (bank.erbCentres[ch] < 1000.0 || c.itd == 0.0) {
                EXPECT_NEAR(itd[ch], c.itd, 1e-9) << c.name << " " << ch;
            }
        }
    }
    // Fewer channels on request; a 16 kHz bank stops at 8 kHz.
    std::vector<double> lags, itd, ild;
    ASSERT_EQ(rq::ErbCorrelationLags(bank, kFs, x, x, 5, lag, lags), 0);
    EXPECT_EQ(lags.size(), 5u);
    const rq::ErbBank low = Erb(16000);
    ASSERT_EQ(rq::ErbTimeAndLevelDifferences(low, 16000, x, x, itd, ild, 128), 0);
    EXPECT_EQ(static_cast<int>(itd.size()), low.erbChannelCount);
    EXPECT_LT(low.erbChannelCount, 128);
}

TEST(BinauralErb, CancelClearsTheOutputs) {
    const rq::ErbBank bank = Erb(kFs);
    const std::vector<double> x = Burst(2000);
    rqtest::ScriptedProgress all;
    std::vector<double> lags, itd, ild;
    ASSERT_EQ(rq::ErbCorrelationLags(bank, kFs, x, x, 128, 48, lags, &all), 0);
    EXPECT_EQ(all.steps, 6 * 128);
    rqtest::ScriptedProgress all2;
    ASSERT_EQ(rq::ErbTimeAndLevelDifferences(bank, kFs, x, x, itd, ild, 128, &all2), 0);
    EXPECT_EQ(all2.steps, 128);

    for (int cancelAt : {1, 13, 6 * 128}) {
        rqtest::ScriptedProgress prg(cancelAt);
        EXPECT_EQ(rq::ErbCorrelationLags(bank, kFs, x, x, 128, 48, lags, &prg), -10);
        EXPECT_TRUE(lags.empty());
    }
    for (int cancelAt : {1, 64, 128}) {
        rqtest::ScriptedProgress prg(cancelAt);
        EXPECT_EQ(rq::ErbTimeAndLevelDifferences(bank, kFs, x, x, itd, ild, 128, &prg), -10);
        EXPECT_TRUE(itd.empty() && ild.empty());
    }
}

// The ERB kernels filter channel groups in vector lanes on several threads: the numbers are
// the same bits for one thread or many, at every instruction set, and the lags' optional
// differences are those ErbTimeAndLevelDifferences gives. The right ear has a long silent
// tail, where the filters ring down to nothing.
TEST(BinauralErb, SameNumbersForAnyThreadCountAndInstructionSetAndOneFilteringForBoth) {
    const rq::ErbBank bank = Erb(kFs);
    const std::vector<double> left = Burst(6000, 5);
    std::vector<double> right = Delayed(Burst(3000, 6), 3);
    right.resize(20000, 0.0);
    auto run = [&](std::vector<double>& lags, std::vector<double>& itd, std::vector<double>& ild) {
        ASSERT_EQ(rq::ErbCorrelationLags(bank, kFs, left, right, 128, 48, lags), 0);
        ASSERT_EQ(rq::ErbTimeAndLevelDifferences(bank, kFs, left, right, itd, ild, 128), 0);
    };
    std::vector<double> lags0, itd0, ild0;
    rq::dsp::LimitWorkers(1);
    rq::dsp::LimitSimd(rq::dsp::SimdLevel::kSse2);
    run(lags0, itd0, ild0);
    for (int workers : {1, 3, 0}) {
        for (int level = 0; level <= static_cast<int>(rq::dsp::DetectedSimd()); ++level) {
            SCOPED_TRACE(testing::Message() << workers << " workers, level " << level);
            rq::dsp::LimitWorkers(workers);
            rq::dsp::LimitSimd(static_cast<rq::dsp::SimdLevel>(level));
            std::vector<double> lags, itd, ild, itd2, ild2;
            run(lags, itd, ild);
            EXPECT_EQ(lags, lags0);
            EXPECT_EQ(itd, itd0);
            EXPECT_EQ(ild, ild0);
            rqtest::ScriptedProgress steps;
            ASSERT_EQ(
                rq::ErbCorrelationLags(bank, kFs, left, right, 128, 48, lags, &steps, &itd2, &ild2),
                0);
            EXPECT_EQ(steps.steps, 6 * 128);
            EXPECT_EQ(lags, lags0);
            EXPECT_EQ(itd2, itd0);
            EXPECT_EQ(ild2, ild0);
        }
    }
    rq::dsp::LimitWorkers(0);
    rq::dsp::LimitSimd(rq::dsp::SimdLevel::kAvx512);
    rqtest::ScriptedProgress cancel(7);
    std::vector<double> lags, itd, ild;
    EXPECT_EQ(rq::ErbCorrelationLags(bank, kFs, left, right, 128, 48, lags, &cancel, &itd, &ild),
              -10);
    EXPECT_TRUE(lags.empty() && itd.empty() && ild.empty());
}

// A lag range longer than any file makes the phase transform's plan larger than the FFT
// keeps; once the kernel returns, the plan cache holds what it held before.
TEST(BinauralMemory, LongLagRangesLeaveNoPlansBehind) {
    const std::vector<double> x = Burst(3000, 8), y = Delayed(Burst(3000, 8), 5);
    std::vector<double> out;
    ASSERT_EQ(rq::PhaseTransformCorrelation(x, y, out, 10), 0);  // the usual plans are there
    const size_t before = rq::dsp::FftCachedBytes();
    ASSERT_EQ(rq::PhaseTransformCorrelation(x, y, out, 100000), 0);  // 2^18 points
    EXPECT_EQ(rq::PeakLag(out, 100000), -5);
    EXPECT_EQ(rq::dsp::FftCachedBytes(), before);
}

TEST(BinauralCrossings, RisingCrossingsAndTheirDifferences) {
    std::vector<double> t;
    rq::RisingZeroCrossings(std::vector<double>{-1, 1}, 1, t);
    EXPECT_EQ(t, std::vector<double>{0.5});
    rq::RisingZeroCrossings(std::vector<double>{1, -1, 3, -2, -2, 2}, 4, t);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_DOUBLE_EQ(t[0], (2 - 0.75) / 4);
    EXPECT_DOUBLE_EQ(t[1], (5 - 0.5) / 4);
    // Touching zero is no crossing; a signal that never rises through zero has none.
    rq::RisingZeroCrossings(std::vector<double>{-1, 0, 1, 0, -1}, 1, t);
    EXPECT_TRUE(t.empty());

    struct Row {
        const char* name;
        std::vector<double> left, right;
        double itd;
    };
    const Row rows[] = {
        {"one pair", {0.0100}, {0.0105}, -0.0005},
        {"just below 0.9 ms counts", {0.01089}, {0.01}, 0.00089},
        {"0.9 ms ignored", {0.0009}, {0.0}, 0.0},
        {"1 ms ignored", {0.011}, {0.010}, 0.0},
        {"mean of counted",
         {0.010, 0.020, 0.030},
         {0.0102, 0.0196, 0.0319},
         (-0.0002 + 0.0004) / 2},
        {"nearest of two", {0.0104}, {0.0100, 0.0106}, -0.0002},
        {"left after all right", {0.0200}, {0.0100, 0.0197}, 0.0003},
        {"left before all right", {0.0100}, {0.0104, 0.0200}, -0.0004},
        {"no right crossing", {0.01}, {}, 0.0},
        {"no left crossing", {}, {0.01}, 0.0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(rq::MeanCrossingDifference(r.left, r.right), r.itd, 1e-12) << r.name;
}

// The crossings are found a chunk at a time: a long signal, with crossings on the chunks'
// edges and one that spans an edge, gives the plain loop's times bit for bit.
TEST(BinauralCrossings, LongSignalsGiveThePlainLoopsTimes) {
    std::vector<double> x(5000);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = std::sin(0.37 * n + 0.2) + 0.3 * std::sin(0.011 * n);
    x[511] = -0.5, x[512] = 0.25;  // rises across the first chunk's last sample
    x[1023] = -1.0, x[1024] = 2.0;
    std::vector<double> want;
    for (size_t n = 1; n < x.size(); ++n) {
        const double a = x[n - 1], b = x[n];
        if (a < 0.0 && b > 0.0) want.push_back(n / 44100.0 - b / (b - a) / 44100.0);
    }
    std::vector<double> got = {1.0, 2.0};  // whatever was there goes
    rq::RisingZeroCrossings(x, 44100, got);
    ASSERT_GT(want.size(), 200u);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0);
}

// Zeros after a response are no sound: the filters only ring into them, for seconds in the low
// channels and down to the smallest doubles, and every ringing period added a crossing pair.
// The ITD of a padded pair is the unpadded pair's, bit for bit, however long the padding.
TEST(BinauralCrossings, ZerosAfterTheResponseChangeNoItd) {
    const std::vector<double> left = Burst(4800, 5);  // 100 ms
    std::vector<double> right(left.size(), 0.0);
    for (size_t i = 3; i < left.size(); ++i) right[i] = 0.7 * left[i - 3];
    const rq::ErbBank erb = Erb(kFs);
    const int channels = erb.erbChannelCount;
    std::vector<double> itd0, ild0, lags0, itdL0, ildL0;
    rq::ErbTimeAndLevelDifferences(erb, kFs, left, right, itd0, ild0, channels);

    // What the old count took in: the lowest channel's ringing past the burst crosses zero
    // dozens of times, at magnitudes hundreds of decades under the burst.
    std::vector<double> padded = left;
    padded.resize(left.size() + 67200, 0.0);  // 1.4 s of zeros
    std::vector<double> y;
    ASSERT_EQ(rq::FilterErb(erb, 0, padded, y), 0);
    std::vector<double> crossings;
    rq::RisingZeroCrossings(std::span<const double>(y).subspan(left.size()), kFs, crossings);
    EXPECT_GT(crossings.size(), 20u);
    double peak = 0.0, last = 0.0;
    for (size_t i = 0; i < y.size(); ++i) peak = std::max(peak, std::fabs(y[i]));
    for (size_t i = y.size() - 1; i > 0 && last == 0.0; --i)
        if (y[i - 1] < 0.0 && y[i] > 0.0) last = std::fabs(y[i - 1]);
    EXPECT_LT(last, 1e-100 * peak);

    for (size_t zeros : {size_t(1), size_t(48), size_t(4800), size_t(67200)}) {
        SCOPED_TRACE(zeros);
        std::vector<double> l = left, r = right;
        l.resize(l.size() + zeros, 0.0);
        r.resize(r.size() + zeros / 2, 0.0);  // the ears need not end alike
        std::vector<double> itd, ild, lags, itdL, ildL;
        rq::ErbTimeAndLevelDifferences(erb, kFs, l, r, itd, ild, channels);
        rq::ErbCorrelationLags(erb, kFs, l, r, channels, 48, lags, nullptr, &itdL, &ildL);
        ASSERT_EQ(itd.size(), itd0.size());
        for (int c = 0; c < channels; ++c) {
            EXPECT_EQ(itd[c], itd0[c]) << "channel " << c;
            EXPECT_EQ(itdL[c], itd0[c]) << "channel " << c;
        }
    }
}

TEST(BinauralItf, LeadingEarIsTheDenominator) {
    // Packed spectra of N = 8: left magnitudes twice the right ones.
    const std::vector<double> left = {2, 2, 0, 0, 2, 2, 0, -2};
    const std::vector<double> right = {1, 1, 0, 0, 1, 1, 0, -1};
    const int lag = 5;
    std::vector<double> leftLate(2 * lag + 1, 0.0), rightLate(2 * lag + 1, 0.0);
    leftLate[lag + 3] = 1.0;   // left arrives later: the right ear leads
    rightLate[lag - 3] = 1.0;  // right arrives later: the left ear leads
    std::vector<double> itf;
    ASSERT_EQ(rq::ComputeInterauralTransfer(leftLate, lag, left, right, 0, kFs, itf), 0);
    ASSERT_EQ(itf.size(), 5u);
    for (double v : itf) EXPECT_NEAR(v, 2.0, 1e-12);
    ASSERT_EQ(rq::ComputeInterauralTransfer(rightLate, lag, left, right, 0, kFs, itf), 0);
    for (double v : itf) EXPECT_NEAR(v, 0.5, 1e-12);
    // A peak at lag 0 counts as the right ear leading.
    std::vector<double> middle(2 * lag + 1, 0.0);
    middle[lag] = 1.0;
    ASSERT_EQ(rq::ComputeInterauralTransfer(middle, lag, left, right, 0, kFs, itf), 0);
    for (double v : itf) EXPECT_NEAR(v, 2.0, 1e-12);
    // Equal values everywhere: the first maximum is at lag -5, so the left ear leads.
    std::vector<double> flat(2 * lag + 1, 1.0);
    ASSERT_EQ(rq::ComputeInterauralTransfer(flat, lag, left, right, 0, kFs, itf), 0);
    for (double v : itf) EXPECT_NEAR(v, 0.5, 1e-12);
}

}  // namespace
