// The chain on real channels: the sample operations, re-applying, linking, bypass and reset,
// and the value rules of the filter window.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "filter/FilterChain.h"

namespace {

using rq::FilterSettings;

// A store and results engine with the chain plugged into the pipeline.
struct Rig {
    rq::ChannelStore store;
    rq::ResultsEngine engine{store, 48000, 21};
    rq::FilterChain chain;
    int applied[2] = {0, 0};
    int rebuilds = 0;
    rq::StoreFilterTarget target{store, engine, applied, [this] { ++rebuilds; }};

    explicit Rig(int fs = 48000) {
        store.filterStage = &chain;
        chain.SetSampleRate(fs);
    }
    void Load(int c, std::vector<double> x) {
        store.Fill(c, std::move(x));
        store.Prepare(c, rq::kFileFloat64);
    }
    const std::vector<double>& Samples(int c) { return store[c].samples; }
};

std::vector<double> Ramp(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = 1.0 + i;
    return x;
}

TEST(FilterChain, GainAndDelayMoveAndScaleTheSamples) {
    struct Row {
        const char* what;
        double gain;
        int gainUnit;
        double delay;
        int delayUnit;
        double factor;  // expected gain factor
        int shift;      // expected shift, samples
        int applied;
    } rows[] = {
        {"all off", 1.0, rq::kGainLinear, 0.0, rq::kDelayMsec, 1.0, 0, 0},
        {"6 dB", 6.0, rq::kGainDb, 0.0, rq::kDelayMsec, 1.99526231496888, 0, 1},
        {"0 dB is no gain", 0.0, rq::kGainDb, 0.0, rq::kDelayMsec, 1.0, 0, 0},
        {"linear -0.5", -0.5, rq::kGainLinear, 0.0, rq::kDelayMsec, -0.5, 0, 1},
        {"1 ms at 48 kHz", 1.0, rq::kGainLinear, 1.0, rq::kDelayMsec, 1.0, 48, 1},
        {"msec rounds", 1.0, rq::kGainLinear, 0.0104, rq::kDelayMsec, 1.0, 0, 0},
        {"msec rounds up", 1.0, rq::kGainLinear, 0.0105, rq::kDelayMsec, 1.0, 1, 1},
        {"-10 samples advance", 1.0, rq::kGainLinear, -10.0, rq::kDelaySamples, 1.0, -10, 1},
        {"samples truncate", 1.0, rq::kGainLinear, -2.9, rq::kDelaySamples, 1.0, -2, 1},
        {"as long as the response", 1.0, rq::kGainLinear, 200, rq::kDelaySamples, 1.0, 200, 1},
        {"far beyond it", 1.0, rq::kGainLinear, -1e12, rq::kDelaySamples, 1.0, -200, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Rig rig;
        rig.Load(0, Ramp(200));
        FilterSettings& s = rig.chain.settings[0];
        s.gain = r.gain;
        s.gainUnit = r.gainUnit;
        s.delay = r.delay;
        s.delayUnit = r.delayUnit;
        rig.chain.ApplyFilters(rig.target, 0);
        EXPECT_EQ(rig.applied[0], r.applied);
        const std::vector<double>& y = rig.Samples(0);
        ASSERT_EQ(y.size(), 200u);
        for (int i = 0; i < 200; ++i) {
            const int from = i - r.shift;
            const double want = from >= 0 && from < 200 ? r.factor * (1.0 + from) : 0.0;
            ASSERT_NEAR(y[i], want, 1e-9 * std::fabs(want)) << "sample " << i;
        }
    }
}

TEST(FilterChain, LinkwitzRiley24IsTheButterworth12TwiceOnTheSamples) {
    Rig rig;
    std::vector<double> x(4096, 0.0);
    x[10] = 1.0;
    rig.Load(0, x);
    FilterSettings& s = rig.chain.settings[0];
    s.iirOn = 1;
    s.prototype = rq::kLinkwitzRiley;
    s.order = 4;
    s.highFreq = 1000.0;
    rig.chain.ApplyFilters(rig.target, 0);

    rq::dsp::BiquadTaps bw;
    rq::DesignIir(rq::kButterworth, rq::kLowPass, 2, 0, 1000.0, 48000, bw);
    rq::dsp::BiquadState st;
    rq::dsp::Filter(bw, st, x.data(), 4096);
    st.Reset();
    rq::dsp::Filter(bw, st, x.data(), 4096);
    for (int i = 0; i < 4096; ++i) ASSERT_NEAR(rig.Samples(0)[i], x[i], 1e-12) << i;
}

TEST(FilterChain, ReapplyingGivesWhatOneApplicationFromTheLoadedSamplesGives) {
    std::vector<double> x(6000);
    for (int i = 0; i < 6000; ++i) x[i] = 0.3 + std::sin(i * 0.05) * std::exp(-i / 900.0);
    FilterSettings a;
    a.dcReject = a.iirOn = a.notchOn = 1;
    a.iirKind = rq::kBandPass;
    a.lowFreq = 200;
    a.highFreq = 4000;
    FilterSettings b = a;
    b.prototype = rq::kBessel;
    b.order = 3;
    b.notchFreq = 1000;
    b.gain = 3;
    b.gainUnit = rq::kGainDb;
    b.delay = 0.5;

    Rig twice;
    twice.Load(0, x);
    twice.chain.settings[0] = a;
    twice.chain.ApplyFilters(twice.target, 0);
    twice.chain.settings[0] = b;
    twice.chain.ApplyFilters(twice.target, 0);
    twice.chain.ApplyFilters(twice.target, 0);

    Rig once;
    once.chain.settings[0] = b;
    once.Load(0, x);
    EXPECT_EQ(twice.Samples(0), once.Samples(0));
    EXPECT_EQ(twice.store[0].loadedSamples, x);
    // Normalize runs after the chain, from the loaded samples as well.
    twice.store[0].normalized = 1;
    twice.store.DeriveWorkingSamples(0);
    for (int i = 0; i < 6000; ++i)
        ASSERT_DOUBLE_EQ(twice.Samples(0)[i], once.Samples(0)[i] / 32768.0);
}

TEST(FilterChain, DcRejectRemovesTheOffsetOfAResponse) {
    Rig rig;
    std::vector<double> x(48000, 0.01);  // one second with an offset
    x[100] += 1.0;
    rig.Load(0, x);
    rig.chain.settings[0].dcReject = 1;
    rig.chain.ApplyFilters(rig.target, 0);
    double tail = 0.0;
    for (int i = 43200; i < 48000; ++i) tail += rig.Samples(0)[i];
    EXPECT_LT(std::fabs(tail / 4800), 1e-5);
    EXPECT_EQ(rig.applied[0], 1);
}

TEST(FilterChain, ChannelsLinkingBypassAndReset) {
    Rig rig;
    rig.Load(0, Ramp(100));
    rig.Load(1, Ramp(100));
    for (FilterSettings& s : rig.chain.settings) s.gain = 2.0;

    // One channel only, unless linked or asked for both; one rebuild per application.
    rig.chain.ApplyFilters(rig.target, 1);
    EXPECT_EQ(rig.Samples(0)[0], 1.0);
    EXPECT_EQ(rig.Samples(1)[0], 2.0);
    EXPECT_EQ(rig.rebuilds, 1);
    rig.chain.linked = true;
    rig.chain.ApplyFilters(rig.target, 1);
    EXPECT_EQ(rig.Samples(0)[0], 2.0);
    EXPECT_EQ((std::vector<int>{rig.applied[0], rig.applied[1]}), (std::vector<int>{1, 1}));
    EXPECT_EQ(rig.rebuilds, 2);

    // Bypass: the loaded samples, also through a later Normalize; settings and the flag stay.
    rig.chain.linked = false;
    rig.chain.Bypass(rig.target, 0);
    EXPECT_EQ(rig.Samples(0), rig.store[0].loadedSamples);
    EXPECT_EQ(rig.Samples(1)[0], 2.0);
    rig.store[0].normalized = 1;
    rig.store.DeriveWorkingSamples(0);
    EXPECT_DOUBLE_EQ(rig.Samples(0)[0], 1.0 / 32768.0);
    rig.store[0].normalized = 0;
    EXPECT_EQ(rig.applied[0], 1);
    EXPECT_EQ(rig.chain.settings[0].gain, 2.0);
    // Any application ends the bypass.
    rig.chain.ApplyFilters(rig.target, 0);
    EXPECT_EQ(rig.Samples(0)[0], 2.0);

    // Reset: defaults, loaded samples, flag cleared; the other channel keeps its own.
    rig.chain.Reset(rig.target, 0);
    EXPECT_EQ(rig.chain.settings[0], FilterSettings{});
    EXPECT_EQ(rig.Samples(0), rig.store[0].loadedSamples);
    EXPECT_EQ(rig.applied[0], 0);
    EXPECT_EQ(rig.applied[1], 1);
    EXPECT_EQ(rig.chain.settings[1].gain, 2.0);
}

// Finite samples near the top of the double range come out of the filters as infinities and
// NaN: the working samples are never left so; the channel goes silent and the overflow is
// reported, once per application; ordinary samples are untouched by the check.
TEST(FilterChain, SamplesTheChainCannotKeepFiniteSilenceTheChannelAndAreReported) {
    struct Row {
        const char* what;
        void (*set)(FilterSettings&);
        double level;
        bool overflows;
    };
    const Row rows[] = {
        {"DC reject at 1e308", [](FilterSettings& s) { s.dcReject = 1; }, 1e308, true},
        {"notch at 1e308", [](FilterSettings& s) { s.notchOn = 1; }, 1e308, true},
        {"gain of 1e15 at 1e300", [](FilterSettings& s) { s.gain = 1e15; }, 1e300, true},
        {"DC reject at 1e300", [](FilterSettings& s) { s.dcReject = 1; }, 1e300, false},
        {"notch at 0.5", [](FilterSettings& s) { s.notchOn = 1; }, 0.5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Rig rig;
        std::vector<int> told;
        rig.target.onOverflow = [&](int c) { told.push_back(c); };
        std::vector<double> x(3031);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = r.level * (i % 2 ? -1.0 : 1.0);
        rig.Load(0, x);
        r.set(rig.chain.settings[0]);
        rig.chain.ApplyFilters(rig.target, 0);
        for (double v : rig.Samples(0)) ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(rig.chain.Overflowed(0), r.overflows);
        EXPECT_EQ(told, r.overflows ? std::vector<int>{0} : std::vector<int>{});
        if (r.overflows) {
            EXPECT_EQ(rig.Samples(0), std::vector<double>(x.size(), 0.0));
            EXPECT_EQ(rig.store[0].loadedSamples, x);  // the loaded samples stay as they were
        }
        // Back to no filtering: the loaded samples again, nothing to report.
        rig.chain.Reset(rig.target, 0);
        EXPECT_FALSE(rig.chain.Overflowed(0));
        EXPECT_EQ(rig.Samples(0), x);
    }
}

TEST(FilterChain, AnEmptyChannelWithActiveSettingsCountsAsModified) {
    // The load command warns when the filters will change the file about to be loaded.
    Rig rig;
    rig.chain.settings[1].notchOn = 1;
    rig.chain.ApplyFilters(rig.target, -1);
    EXPECT_EQ(rig.applied[0], 0);
    EXPECT_EQ(rig.applied[1], 1);
    EXPECT_TRUE(rig.Samples(1).empty());
}

TEST(FilterChain, TheWindowsValueRules) {
    FilterSettings bp;
    bp.iirKind = rq::kBandPass;
    bp.lowFreq = 100;
    bp.highFreq = 5000;
    FilterSettings lp;
    struct Row {
        const char* what;
        double got, want;
    } rows[] = {
        {"H.Freq 30000 at 48 kHz", rq::HoldHighFreq(30000, lp, 48000), 24000},
        {"H.Freq below L.Freq in band-pass", rq::HoldHighFreq(50, bp, 48000), 100},
        {"H.Freq below L.Freq in low-pass", rq::HoldHighFreq(50, lp, 48000), 50},
        {"L.Freq above H.Freq in band-pass", rq::HoldLowFreq(9000, bp), 5000},
        {"L.Freq above H.Freq in high-pass", rq::HoldLowFreq(9000, lp), 9000},
        {"L.Freq negative", rq::HoldLowFreq(-5, bp), 0},
        {"notch above fs/2", rq::HoldNotchFreq(30000, 44100), 22050},
        {"notch negative", rq::HoldNotchFreq(-1, 44100), 0},
        {"Q 0.01", rq::HoldNotchQ(0.01), 0.1},
        {"Q 500", rq::HoldNotchQ(500), 200},
        {"gain dB", rq::HoldGain(400, rq::kGainDb), 300},
        {"gain linear", rq::HoldGain(-1e20, rq::kGainLinear), -1e15},
        {"gain NaN", rq::HoldGain(NAN, rq::kGainLinear), 0},
        {"delay samples", rq::HoldDelay(1e6, rq::kDelaySamples, 48000), 65536},
        {"delay msec", rq::HoldDelay(-1e6, rq::kDelayMsec, 48000), -65536000.0 / 48000},
        {"linear 2 to dB", rq::ConvertGain(2.0, rq::kGainDb), 6.0205999132796},
        {"6.02 dB to linear", rq::ConvertGain(6.0205999132796, rq::kGainLinear), 2.0},
        {"48 samples to msec", rq::ConvertDelay(48, rq::kDelayMsec, 48000), 1.0},
        {"1 msec to samples", rq::ConvertDelay(1.0, rq::kDelaySamples, 44100), 44},
    };
    for (const Row& r : rows) EXPECT_NEAR(r.got, r.want, 1e-9 * std::max(1.0, r.want)) << r.what;

    // A new rate holds the frequencies: both above the new half rate, or only the high one.
    FilterSettings s;
    s.lowFreq = 6000;
    s.highFreq = 9000;
    rq::HoldToRate(s, 8000);
    EXPECT_EQ(s.lowFreq, 2000);
    EXPECT_EQ(s.highFreq, 4000);
    s.lowFreq = 1000;
    s.highFreq = 9000;
    rq::HoldToRate(s, 8000);
    EXPECT_EQ(s.lowFreq, 1000);
    EXPECT_EQ(s.highFreq, 4000);
}

}  // namespace
