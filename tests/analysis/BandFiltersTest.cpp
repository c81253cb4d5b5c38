#include "analysis/BandFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dsp/Fft.h"

namespace {

// Gain in dB at `hz` of a filter's impulse response, from one large real FFT (nearest bin).
struct Response {
    std::vector<double> packed;
    int n;
    double fs;
    double DbAt(double hz) const {
        const int k = static_cast<int>(std::lround(hz * n / fs));
        const double re = packed[2 * k - 1], im = packed[2 * k];
        return 10.0 * std::log10(re * re + im * im);
    }
};

template <class Filter>
Response MeasureImpulse(Filter&& filter, double fs, int n = 1 << 18) {
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    std::vector<double> y;
    filter(x, y);
    EXPECT_TRUE(rq::dsp::RealFft(y.data(), n));
    return {std::move(y), n, fs};
}

}  // namespace

TEST(BuildBandFilters, BandCountsStopAtHalfTheRate) {
    const struct {
        int division, fs, want;
    } cases[] = {
        {7, 16000, 7},   {7, 11025, 6},  {7, 48000, 7},  {21, 16000, 20},
        {21, 22050, 21}, {21, 8000, 17}, {3, 44100, 21},  // any other count means third octaves
        {7, 0, 0},       {21, -5, 0},
    };
    for (const auto& c : cases) {
        rq::BandBank bank;
        EXPECT_EQ(rq::BuildBandFilters(bank, c.division, c.fs), c.want)
            << c.division << " " << c.fs;
        EXPECT_EQ(bank.bandCount, c.want);
        EXPECT_EQ(static_cast<int>(bank.bandFilters.size()), c.want);
        const int division = c.division == 7 ? 7 : 21;
        EXPECT_EQ(bank.bandDivision, division);
        EXPECT_EQ(static_cast<int>(bank.bandCentres.size()), division);
        EXPECT_EQ(static_cast<int>(bank.bandLabels.size()), division);
        rq::FreeBandFilters(bank);
        EXPECT_EQ(bank.bandCount, 0);
        EXPECT_TRUE(bank.bandFilters.empty() && bank.bandCentres.empty());
    }
}

TEST(BuildBandFilters, CentresAndLabels) {
    rq::BandBank bank;
    rq::BuildBandFilters(bank, 21, 48000);
    const char* labels[] = {"100",  "125",  "160",  "200",  "250",  "315",  "400",
                            "500",  "630",  "800",  "1000", "1250", "1600", "2000",
                            "2500", "3150", "4000", "5000", "6300", "8000", "10000"};
    for (int i = 0; i < 21; ++i) {
        EXPECT_NEAR(bank.bandCentres[i], 1000.0 * std::exp2((i - 10) / 3.0), 0.6) << i;
        EXPECT_EQ(bank.bandLabels[i], labels[i]);
    }
    EXPECT_DOUBLE_EQ(bank.bandCentres[0], 99.213);
    EXPECT_DOUBLE_EQ(bank.bandCentres[20], 10079);
    rq::BuildBandFilters(bank, 7, 48000);  // rebuilding replaces the old bank
    EXPECT_EQ(bank.bandLabels.back(), "8000");
    EXPECT_DOUBLE_EQ(bank.bandCentres[3], 1000);
}

TEST(DesignBandPass, OctaveAt1kHzIs3dBDownAtThePrewarpedEdges) {
    rq::BandBank bank;
    ASSERT_EQ(rq::BuildBandFilters(bank, 7, 48000), 7);
    const Response r = MeasureImpulse(
        [&](const std::vector<double>& x, std::vector<double>& y) {
            ASSERT_EQ(rq::FilterBand(bank, 3, x, y), rq::kStatusDone);
        },
        48000);
    EXPECT_NEAR(r.DbAt(1000.0), 0.0, 0.01);
    EXPECT_NEAR(r.DbAt(707.1), -3.01, 0.03);
    EXPECT_NEAR(r.DbAt(1414.2), -3.01, 0.03);
    EXPECT_LT(r.DbAt(250.0), -20.0);
    EXPECT_LT(r.DbAt(4000.0), -20.0);
}

TEST(DesignBandPass, ThirdOctaveEdgesAndTheClampedTopOctave) {
    // Third octave at 1 kHz: edges at 1000 / 2^(1/6) and 1000 * 2^(1/6).
    rq::BandBank third;
    rq::BuildBandFilters(third, 21, 48000);
    const Response r =
        MeasureImpulse([&](const std::vector<double>& x,
                           std::vector<double>& y) { rq::FilterBand(third, 10, x, y); },
                       48000);
    EXPECT_NEAR(r.DbAt(1000.0 / std::exp2(1.0 / 6)), -3.01, 0.05);
    EXPECT_NEAR(r.DbAt(1000.0 * std::exp2(1.0 / 6)), -3.01, 0.05);
    EXPECT_NEAR(r.DbAt(1000.0), 0.0, 0.01);

    // At 16 kHz the 8 kHz octave's upper edge is clamped to fs/2: a high-pass from 5657 Hz.
    rq::BandBank oct;
    ASSERT_EQ(rq::BuildBandFilters(oct, 7, 16000), 7);
    const Response top = MeasureImpulse(
        [&](const std::vector<double>& x, std::vector<double>& y) { rq::FilterBand(oct, 6, x, y); },
        16000, 1 << 17);
    EXPECT_NEAR(top.DbAt(8000.0 / std::sqrt(2.0)), -3.01, 0.05);
    EXPECT_NEAR(top.DbAt(7900.0), 0.0, 0.01);
    EXPECT_LT(top.DbAt(1000.0), -30.0);
}

TEST(DesignBandPass, DegenerateEdgesGiveTheIdentity) {
    std::array<double, 10> taps;
    rq::DesignBandPass(taps, 0.1, 0.2, 1.0);
    EXPECT_NE(taps[6], 0.0);
    EXPECT_DOUBLE_EQ(taps[4], taps[0]);
    EXPECT_DOUBLE_EQ(taps[2], -2.0 * taps[0]);
    // A NaN edge must not leak into a filter.
    rq::DesignBandPass(taps, std::nan(""), 0.2, 1.0);
    const std::array<double, 10> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(taps, identity);
}

TEST(FilterBand, StartsFromAZeroDelayLineEachTime) {
    rq::BandBank bank;
    rq::BuildBandFilters(bank, 21, 44100);
    std::vector<double> x(300);
    for (int i = 0; i < 300; ++i) x[i] = std::sin(0.05 * i);
    std::vector<double> a, b;
    ASSERT_EQ(rq::FilterBand(bank, 10, x, a), rq::kStatusDone);
    ASSERT_EQ(rq::FilterBand(bank, 10, x, b), rq::kStatusDone);
    EXPECT_EQ(a, b);
    EXPECT_EQ(rq::FilterBand(bank, 21, x, a), rq::kStatusNothing);
    EXPECT_EQ(rq::FilterBand(bank, -1, x, a), rq::kStatusNothing);
    rq::BandBank low;
    rq::BuildBandFilters(low, 21, 16000);
    EXPECT_EQ(rq::FilterBand(low, 20, x, a), rq::kStatusNothing);  // 10079 Hz: not designed
}

TEST(BuildErbFilters, ChannelCountsAndCentres) {
    // Centres from the ERB-scale formula, independently: cf_k for k = 1 .. 128, ascending
    // after reversal.
    auto centre = [](int k) {
        const double c = 228.832903;
        return -c + std::exp(k * (std::log(50 + c) - std::log(15000 + c)) / 128) * (15000 + c);
    };
    const struct { int fs; } cases[] = {{44100}, {16000}, {8000}, {32000}};
    for (const auto& c : cases) {
        int want = 0;
        for (int k = 128; k >= 1 && centre(k) <= c.fs * 0.5; --k) ++want;
        rq::ErbBank bank;
        EXPECT_EQ(rq::BuildErbFilters(bank, c.fs), want) << c.fs;
        EXPECT_EQ(bank.erbChannelCount, want);
        EXPECT_EQ(static_cast<int>(bank.erbFilters.size()), want);
        ASSERT_EQ(bank.erbCentres.size(), 128u);
        for (int i = 0; i < 128; ++i) EXPECT_NEAR(bank.erbCentres[i], centre(128 - i), 1e-9);
        if (c.fs == 44100) {
            EXPECT_EQ(want, 128);
        }
        if (c.fs == 16000) {
            EXPECT_LT(want, 128);
            EXPECT_LE(bank.erbCentres[want - 1], 8000.0);
            EXPECT_GT(bank.erbCentres[want], 8000.0);
        }
    }
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, 44100);
    EXPECT_NEAR(bank.erbCentres.front(), 50.0, 1e-9);
    EXPECT_NEAR(bank.erbCentres.back(), 14531, 1.0);
    EXPECT_EQ(rq::BuildErbFilters(bank, 0), 0);
    rq::FreeErbFilters(bank);
    EXPECT_TRUE(bank.erbFilters.empty() && bank.erbCentres.empty());
    EXPECT_EQ(bank.erbChannelCount, 0);
}

TEST(BuildErbFilters, UnityGainAtEachCentre) {
    rq::ErbBank bank;
    ASSERT_EQ(rq::BuildErbFilters(bank, 44100), 128);
    for (int ch : {0, 20, 64, 100, 127}) {
        const Response r = MeasureImpulse(
            [&](const std::vector<double>& x, std::vector<double>& y) {
                ASSERT_EQ(rq::FilterErb(bank, ch, x, y), rq::kStatusDone);
            },
            44100, 1 << 18);
        const double cf = bank.erbCentres[ch];
        EXPECT_NEAR(r.DbAt(cf), 0.0, 0.05) << ch;
        // Two ERBs away the fourth-order gammatone is well down.
        const double erb = cf / 9.26449 + 24.7;
        EXPECT_LT(r.DbAt(cf + 2 * erb), -6.0) << ch;
    }
    std::vector<double> out;
    EXPECT_EQ(rq::FilterErb(bank, 128, std::vector<double>(4), out), rq::kStatusNothing);
}

namespace {

std::vector<double> DecayingNoise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, 1.0);
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = d(gen) * std::exp(-8.0 * i / n);
    return v;
}

}  // namespace

TEST(BandBanks, SharedReadOnlyByThreadsGiveTheSingleThreadedResults) {
    // Each thread filters its own signal through every band and every gammatone channel of
    // the same two const banks, all released at once and in the same order, so that they
    // work on one design together. A delay line kept in the bank would mix the streams.
    rq::BandBank bandBank;
    ASSERT_EQ(rq::BuildBandFilters(bandBank, 21, 48000), 21);
    rq::ErbBank erbBank;
    ASSERT_EQ(rq::BuildErbFilters(erbBank, 48000), 128);
    const rq::BandBank& bands = bandBank;
    const rq::ErbBank& erb = erbBank;

    constexpr int kThreads = 4;
    struct Run {
        std::vector<double> in;
        std::vector<std::vector<double>> band, channel;
        int failures = 0;
    };
    auto filterAll = [&](Run& r) {
        r.band.resize(21);
        r.channel.resize(128);
        for (int b = 0; b < 21; ++b)
            r.failures += rq::FilterBand(bands, b, r.in, r.band[b]) != rq::kStatusDone;
        for (int c = 0; c < 128; ++c)
            r.failures += rq::FilterErb(erb, c, r.in, r.channel[c]) != rq::kStatusDone;
    };
    Run alone[kThreads], together[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        alone[t].in = together[t].in = DecayingNoise(6000, 100 + t);
        filterAll(alone[t]);
    }
    // A start gate of a mutex and a condition variable: std::latch of the Windows runtime's
    // library waits without a futex and can miss its wake-up, which hangs the test.
    std::mutex gate;
    std::condition_variable opened;
    int waiting = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            {
                std::unique_lock<std::mutex> lock(gate);
                if (++waiting == kThreads) opened.notify_all();
                opened.wait(lock, [&] { return waiting == kThreads; });
            }
            filterAll(together[t]);
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(together[t].failures, 0) << t;
        EXPECT_EQ(together[t].band, alone[t].band) << t;
        EXPECT_EQ(together[t].channel, alone[t].channel) << t;
    }
}

TEST(BandBanks, DesignsStreamInBlocksWithTheCallersState) {
    // A long signal fed through a band or channel design in uneven blocks with one state of
    // the caller's continues where the last block stopped: the same numbers as in one go.
    rq::BandBank bands;
    rq::BuildBandFilters(bands, 7, 44100);
    rq::ErbBank erb;
    rq::BuildErbFilters(erb, 44100);
    const std::vector<double> x = DecayingNoise(5000, 7);
    const int blocks[] = {1, 999, 0, 64, 3936};

    std::vector<double> whole, streamed(x.size());
    ASSERT_EQ(rq::FilterBand(bands, 2, x, whole), rq::kStatusDone);
    rq::dsp::Iir4State bandState;
    int pos = 0;
    for (int len : blocks) {
        rq::dsp::Filter(bands.bandFilters[2], bandState, x.data() + pos, streamed.data() + pos,
                        len);
        pos += len;
    }
    ASSERT_EQ(pos, 5000);
    EXPECT_EQ(streamed, whole);

    ASSERT_EQ(rq::FilterErb(erb, 70, x, whole), rq::kStatusDone);
    streamed = x;  // in place this time
    rq::dsp::BiquadState erbState;
    pos = 0;
    for (int len : blocks) {
        rq::dsp::Filter(erb.erbFilters[70], erbState, streamed.data() + pos, len);
        pos += len;
    }
    EXPECT_EQ(streamed, whole);
}
