#include "analysis/Speech.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/BandFilters.h"
#include "dsp/Iir.h"
#include "dsp/Simd.h"
#include "support/TestSupport.h"

namespace {

using rq::ChannelRange;
using rq::SpeechResult;

constexpr int kFs = 48000;

ChannelRange Whole(const std::vector<double>& x, int fs) {
    ChannelRange ch;
    ch.samples = x;
    ch.selEnd = static_cast<int>(x.size()) - 1;
    ch.sampleRate = fs;
    return ch;
}

// Modulation index of an energy decay exp(-13.8 t / T) (Houtgast and Steeneken).
double ClosedFormMtf(double f, double t60) {
    const double x = 2.0 * std::numbers::pi * f * t60 / 13.8;
    return 1.0 / std::sqrt(1.0 + x * x);
}

// Published IEC 60268-16 weights, written out here independently of the kernel.
const double kW[7] = {0.13, 0.14, 0.11, 0.12, 0.19, 0.17, 0.14};
const double kMa[7] = {0.085, 0.127, 0.23, 0.233, 0.309, 0.224, 0.173};
const double kMb[6] = {0.085, 0.078, 0.065, 0.011, 0.047, 0.095};
const double kFa[7] = {0, 0.117, 0.223, 0.216, 0.328, 0.25, 0.194};
const double kFb[6] = {0, 0.099, 0.066, 0.062, 0.025, 0.076};

double Weigh(const double* a, const double* b, const std::vector<double>& m) {
    double s = 0;
    for (int k = 0; k < 7; ++k) s += a[k] * m[k];
    if (b) {
        for (int k = 0; k < 6; ++k) s -= b[k] * std::sqrt(m[k] * m[k + 1]);
    }
    return s;
}

TEST(SpeechScales, ApparentSnrTransmissionIndexAndAlcons) {
    struct Row {
        double m, snr;
    };
    const Row rows[] = {{0.5, 0.0},    {0.9, 9.5424}, {0.97, 15.0},
                        {0.999, 15.0}, {1.0, 15.0},   {1.0 + 1e-12, 15.0},
                        {0.03, -15.0}, {0.0, -15.0},  {0.1, -9.5424}};
    for (const Row& r : rows) EXPECT_NEAR(rq::ApparentSnr(r.m), r.snr, 1e-4) << r.m;
    EXPECT_DOUBLE_EQ(rq::TransmissionIndex(rq::ApparentSnr(0.5)), 0.5);
    EXPECT_DOUBLE_EQ(rq::TransmissionIndex(15.0), 1.0);
    EXPECT_DOUBLE_EQ(rq::TransmissionIndex(-15.0), 0.0);
    // 10^((1 - STI) / 0.46) %: 10^(0.5 / 0.46) = 12.217, 10^(1 / 0.46) = 149.250.
    EXPECT_NEAR(rq::AlconsFromSti(0.5), 12.217, 0.0005);
    EXPECT_NEAR(rq::AlconsFromSti(0.0), 149.250, 0.0005);
    EXPECT_DOUBLE_EQ(rq::AlconsFromSti(1.0), 1.0);
}

TEST(SpeechScales, RatingWordBoundaries) {
    struct Row {
        double v;
        const char* word;
    };
    const Row rows[] = {{1.0, "Excellent"}, {0.7501, "Excellent"}, {0.75, "Good"}, {0.6001, "Good"},
                        {0.6, "Fair"},      {0.46, "Fair"},        {0.45, "Poor"}, {0.31, "Poor"},
                        {0.3, "Bad"},       {0.0, "Bad"},          {-1.0, "Bad"}};
    for (const Row& r : rows) EXPECT_STREQ(rq::RatingWord(r.v), r.word) << r.v;
}

TEST(ModulationTransfer, ExponentialDecayFollowsTheClosedForm) {
    struct Row {
        double t60;
        int fs, count;
    };
    // Each response is long enough for its decay to vanish (1.3 T or more).
    const Row rows[] = {
        {0.3, 48000, 65536}, {1.0, 48000, 65536}, {2.0, 16000, 65536}, {0.5, 8000, 20000}};
    for (const Row& r : rows) {
        std::vector<double> e(static_cast<size_t>(r.count));
        for (int i = 0; i < r.count; ++i) e[i] = std::exp(-13.8 * i / (r.t60 * r.fs));
        std::vector<double> m(rq::kModulationCount);
        rq::ModulationTransfer(e, r.fs, rq::modulationFrequencies, m);
        for (int f = 0; f < rq::kModulationCount; ++f) {
            const double F = rq::modulationFrequencies[f];
            const double want = ClosedFormMtf(F, r.t60);
            EXPECT_NEAR(m[f], want, 0.01 * want) << r.t60 << " s, " << F << " Hz";
            EXPECT_DOUBLE_EQ(rq::ModulationTransferValue(e, r.fs, F), m[f]);
        }
    }
    // Sampled decay e[i] = a^i, i < N, summed exactly: sum a^i z^i = (1 - (a z)^N) / (1 - a z)
    // with z = exp(-j 2 pi F / fs), over the energy (1 - a^N) / (1 - a).
    struct Exact {
        double a;
        int fs, count;
    };
    for (const Exact& r :
         {Exact{0.9995, 48000, 30000}, Exact{0.99, 8000, 700}, Exact{0.99999, 44100, 65536}}) {
        std::vector<double> e(static_cast<size_t>(r.count));
        for (int i = 0; i < r.count; ++i) e[i] = std::pow(r.a, i);
        for (double F : {0.63, 3.15, 12.5}) {
            const std::complex<double> az =
                r.a * std::polar(1.0, -2.0 * std::numbers::pi * F / r.fs);
            const double want = std::abs((1.0 - std::pow(az, r.count)) / (1.0 - az)) /
                                ((1.0 - std::pow(r.a, r.count)) / (1.0 - r.a));
            EXPECT_NEAR(rq::ModulationTransferValue(e, r.fs, F), want, 1e-10 * want)
                << r.a << " " << F;
        }
    }
    // A flat energy over whole periods of F has no modulation at F; silence gives 0.
    std::vector<double> flat(48000, 1.0);
    EXPECT_LT(rq::ModulationTransferValue(flat, 48000, 2.0), 1e-9);
    EXPECT_EQ(rq::ModulationTransferValue(std::vector<double>(100, 0.0), 48000, 2.0), 0.0);
}

TEST(SpeechIndices, DecayingTonesGiveTheIndicesOfTheirReverberationTimes) {
    // One tone per octave centre, each under its own amplitude envelope exp(-6.9 t / T_k):
    // band k's squared response decays as exp(-13.8 t / T_k), whose MTF is known. Unequal
    // times make every band's MTI differ, so a weight, a redundancy pair, a STIPa pair or a
    // RaSTI band taken from the wrong band shows.
    struct Row {
        const char* name;
        double t60[7];
        const char* rating;
    };
    const Row rows[] = {
        {"one second everywhere", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, "Fair"},
        {"falling with frequency", {2.0, 1.6, 1.3, 1.0, 0.8, 0.65, 0.5}, nullptr},
        {"rising with frequency", {0.4, 0.5, 0.65, 0.8, 1.0, 1.3, 1.6}, nullptr},
    };
    const int count = 65536;
    const int pairs[7][2] = {{4, 11}, {2, 9}, {0, 7}, {5, 12}, {3, 10}, {1, 8}, {6, 13}};
    auto ti = [](double m) { return rq::TransmissionIndex(rq::ApparentSnr(m)); };
    for (const Row& r : rows) {
        std::vector<double> x(count, 0.0);
        for (int k = 0; k < 7; ++k) {
            const double w = 2.0 * std::numbers::pi * rq::kSpeechBandCentres[k] / kFs;
            for (int i = 0; i < count; ++i)
                x[i] += std::sin(w * i + k) * std::exp(-6.9 * i / (r.t60[k] * kFs));
        }
        SpeechResult s;
        ASSERT_EQ(rq::ComputeSpeechIndices(Whole(x, kFs), s), 0) << r.name;
        ASSERT_TRUE(s.speechValid);
        ASSERT_EQ(s.mtf.size(), 98u);

        std::vector<double> mti(7), mtiStipa(7);
        for (int k = 0; k < 7; ++k) {
            double sum = 0;
            for (int f = 0; f < 14; ++f) {
                const double want = ClosedFormMtf(rq::modulationFrequencies[f], r.t60[k]);
                // Band filters: loose in the low bands (beats with the neighbours).
                const double tol = k < 3 ? 0.05 : 0.02;
                EXPECT_NEAR(s.mtf[k * 14 + f], want, tol * want) << r.name << " " << k << " " << f;
                sum += ti(want);
            }
            mti[k] = sum / 14;
            mtiStipa[k] = (ti(ClosedFormMtf(rq::modulationFrequencies[pairs[k][0]], r.t60[k])) +
                           ti(ClosedFormMtf(rq::modulationFrequencies[pairs[k][1]], r.t60[k]))) /
                          2;
            EXPECT_NEAR(s.mtiSti[k], mti[k], 0.01) << r.name << " " << k;
            EXPECT_NEAR(s.mtiStipa[k], mtiStipa[k], 0.01) << r.name << " " << k;
        }
        EXPECT_NEAR(s.sti, Weigh(kW, nullptr, mti), 0.005) << r.name;
        EXPECT_NEAR(s.stiMale, Weigh(kMa, kMb, mti), 0.005) << r.name;
        EXPECT_NEAR(s.stiFemale, Weigh(kFa, kFb, mti), 0.005) << r.name;
        EXPECT_NEAR(s.stipa, Weigh(kW, nullptr, mtiStipa), 0.005) << r.name;
        EXPECT_NEAR(s.stipaMale, Weigh(kMa, kMb, mtiStipa), 0.005) << r.name;
        EXPECT_NEAR(s.stipaFemale, Weigh(kFa, kFb, mtiStipa), 0.005) << r.name;
        // The kernel's own band values, weighed here: exact.
        EXPECT_NEAR(s.sti, Weigh(kW, nullptr, s.mtiSti), 1e-12) << r.name;
        EXPECT_NEAR(s.stiMale, Weigh(kMa, kMb, s.mtiSti), 1e-12) << r.name;
        EXPECT_NEAR(s.stiFemale, Weigh(kFa, kFb, s.mtiSti), 1e-12) << r.name;
        EXPECT_NEAR(s.stipa, Weigh(kW, nullptr, s.mtiStipa), 1e-12) << r.name;
        EXPECT_NEAR(s.stipaMale, Weigh(kMa, kMb, s.mtiStipa), 1e-12) << r.name;
        EXPECT_NEAR(s.stipaFemale, Weigh(kFa, kFb, s.mtiStipa), 1e-12) << r.name;
        EXPECT_NEAR(s.alcons, std::pow(10.0, (1 - s.sti) / 0.46), 1e-9 * s.alcons) << r.name;

        // RaSTI: five frequencies of the 2000 Hz band (closed form) and the kernel's own
        // 500 Hz values at 1, 2, 4 and 8 Hz.
        double snr = 0;
        for (double f : {0.7, 1.4, 2.8, 5.6, 11.2})
            snr += rq::ApparentSnr(ClosedFormMtf(f, r.t60[4]));
        for (int f = 0; f < 14; ++f) {
            const double F = rq::modulationFrequencies[f];
            if (F == 1.0 || F == 2.0 || F == 4.0 || F == 8.0)
                snr += rq::ApparentSnr(s.mtf[2 * 14 + f]);
        }
        EXPECT_NEAR(s.rasti, (snr / 9 + 15) / 30, 0.002) << r.name;
        if (r.rating) {
            EXPECT_STREQ(rq::RatingWord(s.sti), r.rating) << r.name;
        }
    }
}

TEST(SpeechIndices, UnitImpulseIsNearlyPerfect) {
    std::vector<double> x(4800, 0.0);
    x[100] = 1.0;
    SpeechResult s;
    ASSERT_EQ(rq::ComputeSpeechIndices(Whole(x, kFs), s), 0);
    for (double m : s.mtf) EXPECT_GT(m, 0.95);
    for (double v : {s.sti, s.stiMale, s.stiFemale, s.rasti, s.stipa, s.stipaMale, s.stipaFemale})
        EXPECT_GT(v, 0.9);
    EXPECT_LT(s.sti, 1.0 + 1e-12);
    EXPECT_NEAR(s.alcons, 1.0, 0.4);
    EXPECT_STREQ(rq::RatingWord(s.sti), "Excellent");
}

TEST(SpeechIndices, BandsAboveHalfTheRateTransmitNothing) {
    std::vector<double> x(8000, 0.0);
    x[10] = 1.0;
    // 8 kHz: the 8000 Hz band has no filter; the 4000 Hz band is designed up to fs/2.
    SpeechResult s;
    ASSERT_EQ(rq::ComputeSpeechIndices(Whole(x, 8000), s), 0);
    for (int f = 0; f < 14; ++f) EXPECT_EQ(s.mtf[6 * 14 + f], 0.0);
    EXPECT_EQ(s.mtiSti[6], 0.0);
    EXPECT_EQ(s.mtiStipa[6], 0.0);
    for (int k = 0; k < 6; ++k) EXPECT_GT(s.mtiSti[k], 0.8) << k;
    EXPECT_NEAR(s.sti, Weigh(kW, nullptr, s.mtiSti), 1e-12);
    EXPECT_NEAR(s.stiMale, Weigh(kMa, kMb, s.mtiSti), 1e-12);

    // At 16 kHz the 8000 Hz band exists with its upper edge at fs/2: finite values.
    std::vector<double> y(16000, 0.0);
    y[10] = 1.0;
    ASSERT_EQ(rq::ComputeSpeechIndices(Whole(y, 16000), s), 0);
    for (double m : s.mtf) EXPECT_TRUE(std::isfinite(m) && m >= 0.0 && m <= 1.0 + 1e-9);
    EXPECT_GT(s.mtiSti[6], 0.8);
}

// The kernel filters its bands side by side and sums their modulation block by block; each
// band must still give the MTF of its own filtered selection, squared, through the plain
// ModulationTransfer, to the bit: at every instruction set, at rates where bands drop out,
// over selections that end inside a block.
TEST(SpeechIndices, EachBandIsTheModulationTransferOfItsFilteredSquaresBitForBit) {
    struct Case {
        int fs, length, selStart, selEnd;
    };
    for (const Case& c : {Case{48000, 70001, 0, 70000}, Case{48000, 9000, 1500, 6000},
                          Case{11025, 30000, 7, 29990}}) {
        SCOPED_TRACE(testing::Message() << c.fs << " Hz, " << c.selStart << ".." << c.selEnd);
        std::vector<double> x(c.length);
        uint32_t r = 5;
        for (int i = 0; i < c.length; ++i) {
            r = r * 1664525u + 1013904223u;
            x[i] = ((r >> 8) / 16777216.0 - 0.5) * std::exp(-6.9 * i / c.fs);
        }
        ChannelRange ch = Whole(x, c.fs);
        ch.selStart = c.selStart;
        ch.selEnd = c.selEnd;
        const int n = c.selEnd - c.selStart + 1;
        std::vector<double> want(7 * rq::kModulationCount, 0.0);
        for (int k = 0; k < 7; ++k) {
            const double centre = rq::kSpeechBandCentres[k];
            if (centre > c.fs * 0.5) continue;
            std::array<double, 10> taps{};
            rq::DesignBandPass(taps, centre / std::numbers::sqrt2 / c.fs,
                               std::min(0.5, centre * std::numbers::sqrt2 / c.fs), 1.0);
            rq::dsp::Iir4Taps design;
            design.Set(taps.data(), taps.data() + 5);
            rq::dsp::Iir4State state;
            std::vector<double> e(n);
            {
                const rq::dsp::DenormalsFlushed flush;
                rq::dsp::Filter(design, state, x.data() + c.selStart, e.data(), n);
            }
            for (double& v : e) v *= v;
            rq::ModulationTransfer(e, c.fs, rq::modulationFrequencies,
                                   std::span<double>(want.data() + k * rq::kModulationCount,
                                                     rq::kModulationCount));
        }
        for (int level = 0; level <= static_cast<int>(rq::dsp::DetectedSimd()); ++level) {
            rq::dsp::LimitSimd(static_cast<rq::dsp::SimdLevel>(level));
            SpeechResult s;
            ASSERT_EQ(rq::ComputeSpeechIndices(ch, s), 0);
            ASSERT_EQ(s.mtf.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(std::memcmp(&s.mtf[i], &want[i], sizeof(double)), 0)
                    << rq::dsp::SimdName(rq::dsp::ActiveSimd()) << ", band " << i / 14
                    << ", frequency " << i % 14 << ": " << s.mtf[i] << " against " << want[i];
        }
        rq::dsp::LimitSimd(rq::dsp::SimdLevel::kAvx512);
    }
}

TEST(SpeechIndices, SelectionEmptyAndCancel) {
    std::vector<double> x(4800, 0.0);
    x[0] = 1.0;
    ChannelRange ch = Whole(x, kFs);
    ch.selStart = 10;
    ch.selEnd = 9;
    SpeechResult s;
    EXPECT_EQ(rq::ComputeSpeechIndices(ch, s), -1);
    EXPECT_EQ(s.sti, 0.0);

    // Only the selection counts: an impulse outside it leaves zero energy, TI 0 everywhere.
    ch.selStart = 100;
    ch.selEnd = 4799;
    ch.arrivalIndex = 4700;  // ignored by this analysis
    ASSERT_EQ(rq::ComputeSpeechIndices(ch, s), 0);
    EXPECT_EQ(s.sti, 0.0);
    EXPECT_EQ(s.rasti, 0.0);

    rqtest::ScriptedProgress all;
    ASSERT_EQ(rq::ComputeSpeechIndices(Whole(x, kFs), s, &all), 0);
    EXPECT_EQ(all.steps, 7);
    for (int cancelAt : {1, 4, 7}) {
        rqtest::ScriptedProgress prg(cancelAt);
        SpeechResult c;
        EXPECT_EQ(rq::ComputeSpeechIndices(Whole(x, kFs), c, &prg), -10);
        EXPECT_FALSE(c.speechValid);
        EXPECT_TRUE(c.mtf.empty() && c.mtiSti.empty() && c.mtiStipa.empty());
        EXPECT_EQ(c.sti, 0.0);
        EXPECT_EQ(c.alcons, 0.0);
    }
}

}  // namespace
