// The command-line options of the filter chain: each option onto its fields, bad values,
// the slope rules and the ranges held once the rate is known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/FilterOptions.h"

namespace {

struct Parsed {
    bool ok;
    rq::FilterSettings s;
    std::string error;
    int taken = 0;
};

Parsed Parse(std::vector<std::string> args, int fs = 48000) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    rq::FilterOptions o;
    Parsed p{true, {}, {}};
    for (int i = 0; i < static_cast<int>(argv.size()); ++i) {
        const rq::FilterOption r =
            rq::TakeFilterOption(static_cast<int>(argv.size()), argv.data(), i, o, p.error);
        if (r == rq::FilterOption::Error) return {false, o.settings, p.error};
        if (r == rq::FilterOption::Taken) ++p.taken;
    }
    p.ok = rq::FinishFilterOptions(o, fs, p.error);
    p.s = o.settings;
    return p;
}

TEST(FilterOptions, EachOptionSetsItsFields) {
    Parsed p = Parse({"--dc-reject", "--bandpass", "200,4000", "--prototype", "bessel", "--slope",
                      "18", "--notch", "50,20", "--gain", "-6dB", "--delay", "-10samples"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.taken, 7);
    EXPECT_EQ(p.s.dcReject, 1);
    EXPECT_EQ(p.s.iirOn, 1);
    EXPECT_EQ(p.s.iirKind, rq::kBandPass);
    EXPECT_EQ(p.s.lowFreq, 200.0);
    EXPECT_EQ(p.s.highFreq, 4000.0);
    EXPECT_EQ(p.s.prototype, rq::kBessel);
    EXPECT_EQ(p.s.order, 3);
    EXPECT_EQ(p.s.notchOn, 1);
    EXPECT_EQ(p.s.notchFreq, 50.0);
    EXPECT_EQ(p.s.notchQ, 20.0);
    EXPECT_EQ(p.s.gain, -6.0);
    EXPECT_EQ(p.s.gainUnit, rq::kGainDb);
    EXPECT_EQ(p.s.delay, -10.0);
    EXPECT_EQ(p.s.delayUnit, rq::kDelaySamples);

    // No options: the defaults, nothing on. Other arguments are left alone.
    p = Parse({"room.wav", "--view", "t30"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.taken, 0);
    EXPECT_EQ(p.s, rq::FilterSettings{});

    struct Row {
        std::vector<std::string> args;
        double lowFreq, highFreq, gain, delay;
        int kind, order, gainUnit, delayUnit;
    } rows[] = {
        {{"--lowpass", "1000"}, 100, 1000, 1, 0, rq::kLowPass, 8, 0, 1},
        {{"--highpass", "80", "--slope", "12"}, 80, 5000, 1, 0, rq::kHighPass, 2, 0, 1},
        {{"--lowpass", "30000"}, 100, 24000, 1, 0, rq::kLowPass, 8, 0, 1},  // held at fs / 2
        {{"--gain", "2"}, 100, 5000, 2, 0, rq::kLowPass, 8, 0, 1},
        {{"--delay", "1.5"}, 100, 5000, 1, 1.5, rq::kLowPass, 8, 0, 1},
        {{"--delay", "2ms"}, 100, 5000, 1, 2, rq::kLowPass, 8, 0, 1},
        {{"--prototype", "bessel"}, 100, 5000, 1, 0, rq::kLowPass, 4, 0, 1},  // its last slope
        {{"--prototype", "linkwitz-riley", "--slope", "24"},
         100,
         5000,
         1,
         0,
         rq::kLowPass,
         4,
         0,
         1},
    };
    for (const Row& r : rows) {
        p = Parse(r.args);
        ASSERT_TRUE(p.ok) << r.args[0] << ": " << p.error;
        EXPECT_EQ(p.s.lowFreq, r.lowFreq) << r.args[0];
        EXPECT_EQ(p.s.highFreq, r.highFreq) << r.args[0];
        EXPECT_EQ(p.s.gain, r.gain) << r.args[0];
        EXPECT_EQ(p.s.delay, r.delay) << r.args[0];
        EXPECT_EQ(p.s.iirKind, r.kind) << r.args[0];
        EXPECT_EQ(p.s.order, r.order) << r.args[0];
        EXPECT_EQ(p.s.gainUnit, r.gainUnit) << r.args[0];
        EXPECT_EQ(p.s.delayUnit, r.delayUnit) << r.args[0];
    }
}

TEST(FilterOptions, BadValuesAreRefusedWithTheReason) {
    const std::vector<std::vector<std::string>> bad = {
        {"--lowpass"},
        {"--lowpass", "fast"},
        {"--lowpass", "-5"},
        {"--bandpass", "300"},
        {"--bandpass", "3000,300"},
        {"--prototype", "chebyshev"},
        {"--slope", "10"},
        {"--slope", "60"},
        {"--notch", "50,0"},
        {"--gain", "3dBs"},
        {"--delay", "5min"},
        {"--gain", "nan"},
        {"--prototype", "bessel", "--slope", "48"},
        {"--prototype", "linkwitz-riley", "--slope", "6"},
    };
    for (const auto& args : bad) {
        const Parsed p = Parse(args);
        EXPECT_FALSE(p.ok) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_FALSE(p.error.empty());
    }
    EXPECT_EQ(Parse({"--slope", "10"}).error, "invalid value '10' for --slope");
    EXPECT_EQ(Parse({"--prototype", "bessel", "--slope", "48"}).error,
              "no slope of 48 dB/oct for this prototype");
}

}  // namespace
