// The waterfall's matrices against computations made here, its parameter lists and validity
// rules, the view ranges and the cut and reduction into the plotted set.
#include "view3d/Waterfall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "RecordingMessages.h"
#include "TestSupport.h"
#include "analysis/Binaural.h"
#include "analysis/Decay.h"
#include "analysis/Spectrum.h"

namespace {

using rq::Waterfall;
using rq::WaterfallMatrix;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;

// |X[j]| / N, j = 0 .. N/2, of a block of N values (zeros after the samples given), by the
// plain DFT sum.
std::vector<double> DftMagnitudes(const std::vector<double>& x, size_t start, int n) {
    std::vector<double> out(static_cast<size_t>(n / 2 + 1));
    for (int j = 0; j <= n / 2; ++j) {
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i) {
            const size_t at = start + static_cast<size_t>(i);
            const double v = at < x.size() ? x[at] : 0.0;
            re += v * std::cos(2 * kPi * j * i / n);
            im -= v * std::sin(2 * kPi * j * i / n);
        }
        out[static_cast<size_t>(j)] = std::hypot(re, im) / n;
    }
    return out;
}

// The short-time spectrum rows the way the waterfall defines them, from the DFT above:
// one block per slice when N >= S, else the mean of floor(S / N) blocks.
std::vector<std::vector<double>> ReferenceRows(const std::vector<double>& x, int s, int n,
                                               int smoothing) {
    const int k = std::max(1, static_cast<int>((x.size() + s - 1) / s));
    const int blocks = n >= s ? 1 : s / n;
    std::vector<std::vector<double>> rows;
    for (int r = 0; r < k; ++r) {
        std::vector<double> row(static_cast<size_t>(n / 2 + 1), 0.0);
        for (int b = 0; b < blocks; ++b) {
            const std::vector<double> m =
                DftMagnitudes(x, static_cast<size_t>(r) * s + static_cast<size_t>(b) * n, n);
            for (size_t j = 0; j < row.size(); ++j) row[j] += m[j] / blocks;
        }
        if (smoothing > 0) {
            std::vector<double> sm(row.size());
            rq::SmoothFractionalOctave(row, sm, std::exp2(-1.0 / (2 * smoothing)),
                                       std::exp2(1.0 / (2 * smoothing)));
            row = sm;
        }
        rows.push_back(row);
    }
    return rows;
}

struct SpectraCase {
    const char* signal;
    int samples, steps, fftSize, smoothing;
};

std::vector<double> MakeSignal(const std::string& kind, int samples, int fftSize) {
    std::vector<double> x(static_cast<size_t>(samples), 0.0);
    if (kind == "sine") {
        // Bin 5 of the FFT size, amplitude 0.5: |X| / N is 0.25 there.
        for (int i = 0; i < samples; ++i)
            x[static_cast<size_t>(i)] = 0.5 * std::cos(2 * kPi * 5 * i / fftSize);
    } else if (kind == "impulse") {
        x[3] = 1.0;
    } else {
        std::mt19937 gen(7);
        std::normal_distribution<double> d(0.0, 0.1);
        for (double& v : x) v = d(gen);
    }
    return x;
}

class ShortTimeSpectra : public ::testing::TestWithParam<SpectraCase> {};

TEST_P(ShortTimeSpectra, RowsAreTheDecibelsOfTheBlockSpectra) {
    const SpectraCase c = GetParam();
    const std::vector<double> x = MakeSignal(c.signal, c.samples, c.fftSize);
    const auto ref = ReferenceRows(x, c.steps, c.fftSize, c.smoothing);
    WaterfallMatrix m;
    m.rows = rq::WaterfallSlices(c.samples, c.steps);
    m.columns = c.fftSize / 2 + 1;
    m.values.assign(static_cast<size_t>(m.rows) * m.columns, 0.0);
    ASSERT_EQ(m.rows, static_cast<int>(ref.size()));
    for (int threads : {1, 3}) {
        ASSERT_EQ(
            rq::ComputeWaterfallDb(x, c.steps, c.fftSize, 0, c.smoothing, m, nullptr, threads),
            rq::kStatusDone);
        for (int r = 0; r < m.rows; ++r) {
            double sum = 0;
            for (double v : ref[static_cast<size_t>(r)]) sum += v;
            for (int j = 0; j < m.columns; ++j) {
                const double v = ref[static_cast<size_t>(r)][static_cast<size_t>(j)];
                const double want = sum == 0 ? -200.0 : 20 * std::log10(v);
                const double got = m.Row(r)[j];
                if (v < 1e-8 && sum != 0) {
                    EXPECT_LT(got, -200.0) << c.signal << " row " << r << " bin " << j;
                } else {
                    EXPECT_NEAR(got, want, 1e-6) << c.signal << " row " << r << " bin " << j;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ShortTimeSpectra,
    ::testing::Values(SpectraCase{"sine", 256, 32, 64, 0},      // N >= S
                      SpectraCase{"sine", 256, 256, 64, 0},     // N < S: four blocks a slice
                      SpectraCase{"impulse", 200, 64, 64, 0},   // later slices silent
                      SpectraCase{"impulse", 200, 128, 32, 0},  // N < S with the rest short
                      SpectraCase{"noise", 300, 50, 128, 3},    // smoothed
                      SpectraCase{"noise", 300, 256, 64, 1}));  // smoothed, N < S

TEST(ShortTimeSpectra, SineAtABinCentreReadsItsAmplitudeAndSilenceReadsTheFloor) {
    // Two slices: a sine, then nothing.
    std::vector<double> x(128, 0.0);
    for (int i = 0; i < 64; ++i) x[static_cast<size_t>(i)] = 0.5 * std::cos(2 * kPi * 4 * i / 64);
    WaterfallMatrix m;
    m.rows = 2, m.columns = 33;
    m.values.assign(66, 1.0);
    ASSERT_EQ(rq::ComputeWaterfallDb(x, 64, 64, 0, 0, m, nullptr, 1), rq::kStatusDone);
    EXPECT_NEAR(m.Row(0)[4], 20 * std::log10(0.25), 1e-9);
    for (int j = 0; j < 33; ++j) EXPECT_EQ(m.Row(1)[j], -200.0);

    // dBSPL: 20 log10(v / reference) + offset, nothing below 0, a silent row 0.
    ASSERT_EQ(rq::ComputeWaterfallDbSpl(x, 64, 64, 0, 0, 2e-5, 10.0, m, nullptr, 1),
              rq::kStatusDone);
    EXPECT_NEAR(m.Row(0)[4], 20 * std::log10(0.25 / 2e-5) + 10.0, 1e-9);
    for (int j = 0; j < 33; ++j) {
        EXPECT_GE(m.Row(0)[j], 0.0);
        EXPECT_EQ(m.Row(1)[j], 0.0);
    }
    // An offset far below: every value is held at 0.
    ASSERT_EQ(rq::ComputeWaterfallDbSpl(x, 64, 64, 0, 0, 1.0, -500.0, m, nullptr, 1),
              rq::kStatusDone);
    for (double v : m.values) EXPECT_EQ(v, 0.0);
}

// ---------------------------------------------------------------- the matrix of each kind

struct Fixture {
    rq::ChannelStore store;
    rq::ErbBank erb;
    rqtest::RecordingMessages messages;
    rq::NullProgress progress;
    Waterfall w;

    explicit Fixture(int left, int right = 0) {
        rq::BuildErbFilters(erb, kRate);
        Load(0, left, 1);
        if (right > 0) Load(1, right, 2);
        w.sampleRate = kRate;
        w.threads = 2;
    }
    void Load(int c, int n, unsigned seed) {
        std::mt19937 gen(seed);
        std::normal_distribution<double> d(0.0, 0.1);
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = d(gen) * std::exp(-i / 300.0);
        store.Fill(c, x);
        store.Prepare(c, rq::kFileFloat64);
    }
    std::vector<double> Row(int r) const { return {w.data.Row(r), w.data.Row(r) + w.data.columns}; }
};

TEST(WaterfallKinds, BandRowsEqualTheAnalysisKernelsOnTheFilteredSignal) {
    Fixture f(700, 650);
    const int lag = 24;
    for (int kind : {rq::kKindEtc, rq::kKindSchroeder, rq::kKindIacc, rq::kKindItd}) {
        f.w.kind = kind;
        ASSERT_EQ(f.w.ComputeData(f.store, f.erb, lag, f.progress, f.messages), 0);
        const bool pair = rq::KindInfo(kind).needsPair;
        ASSERT_EQ(f.w.data.rows, f.erb.erbChannelCount);
        ASSERT_EQ(f.w.data.columns, pair ? 2 * lag + 1 : 700);
        for (int b : {0, 40, f.erb.erbChannelCount - 1}) {
            auto filtered = [&](int c) {
                std::vector<double> in(f.store[c].All().begin(), f.store[c].All().end());
                in.resize(in.size() + 8, 0.0);
                std::vector<double> out;
                rq::FilterErb(f.erb, b, in, out);
                return std::vector<double>(out.begin() + 8, out.end());
            };
            std::vector<double> want;
            if (kind == rq::kKindEtc || kind == rq::kKindSchroeder) {
                std::vector<double> curve;
                if (kind == rq::kKindEtc)
                    rq::EnergyTimeCurve(filtered(0), curve);
                else
                    rq::SchroederCurve(filtered(0), curve);
                for (double v : curve) want.push_back(10 * std::log10(v + 1e-15));
            } else if (kind == rq::kKindIacc) {
                rq::NormalisedCrossCorrelation(lag, filtered(0), filtered(1), want);
            } else {
                rq::PhaseTransformCorrelation(filtered(0), filtered(1), want, lag);
            }
            const std::vector<double> got = f.Row(b);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR(got[i], want[i], 1e-9) << "kind " << kind << " band " << b;
        }
    }
}

TEST(WaterfallKinds, SpectralKindsUseTheSelectionAndTheChannelsCalibration) {
    Fixture f(1000);
    f.store[0].selStart = 100;
    f.store[0].selEnd = 499;  // 400 samples
    f.store[0].splReference = 2e-5;
    f.store[0].splOffsetDb = 3.0;
    f.w.steps = 64, f.w.fftSize = 128;
    ASSERT_EQ(f.w.ComputeData(f.store, f.erb, 0, f.progress, f.messages), 0);
    EXPECT_EQ(f.w.data.rows, 7);  // ceil(400 / 64)
    EXPECT_EQ(f.w.data.columns, 65);
    std::vector<double> sel(f.store[0].samples.begin() + 100, f.store[0].samples.begin() + 500);
    const auto ref = ReferenceRows(sel, 64, 128, 0);
    EXPECT_NEAR(f.w.data.Row(2)[10], 20 * std::log10(ref[2][10]), 1e-6);
    f.w.kind = rq::kKindFftSpl;
    ASSERT_EQ(f.w.ComputeData(f.store, f.erb, 0, f.progress, f.messages), 0);
    EXPECT_NEAR(f.w.data.Row(2)[10], std::max(0.0, 20 * std::log10(ref[2][10] / 2e-5) + 3.0), 1e-6);
    // Axis values: rows k S 1000 / fs ms, columns j fs / N Hz.
    EXPECT_DOUBLE_EQ(f.w.rowValues[3], 3 * 64 * 1000.0 / kRate);
    EXPECT_DOUBLE_EQ(f.w.columnStep, kRate / 128.0);
}

TEST(WaterfallKinds, MissingInputLeavesZerosAndACancelZeroesTheMatrix) {
    Fixture f(500);
    // The pair kinds without a right channel, the spectra of an empty channel.
    f.w.kind = rq::kKindIacc;
    ASSERT_EQ(f.w.ComputeData(f.store, f.erb, 10, f.progress, f.messages), 0);
    EXPECT_EQ(f.w.data.columns, 21);
    for (double v : f.w.data.values) ASSERT_EQ(v, 0.0);
    f.w.kind = rq::kKindFft;
    f.w.channel = 1;
    ASSERT_EQ(f.w.ComputeData(f.store, f.erb, 10, f.progress, f.messages), 0);
    EXPECT_EQ(f.w.data.rows, 1);
    for (double v : f.w.data.values) ASSERT_EQ(v, 0.0);

    f.w.channel = 0;
    for (int kind : {rq::kKindFft, rq::kKindEtc}) {
        f.w.kind = kind;
        rqtest::ScriptedProgress cancel(3);
        EXPECT_EQ(f.w.ComputeData(f.store, f.erb, 10, cancel, f.messages), rq::kStatusCancelled);
        EXPECT_EQ(cancel.begins, 1);
        EXPECT_EQ(cancel.lastSteps, f.w.data.rows);
        EXPECT_EQ(cancel.ends, 1);
        EXPECT_EQ(cancel.lastStatus, rq::kStatusCancelled);
        for (double v : f.w.data.values) ASSERT_EQ(v, 0.0);
    }
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(WaterfallKinds, TheDocumentedSizes) {
    // 48000 samples, steps 32, FFT 2048: 1500 rows of 1025 columns.
    Fixture f(48000);
    EXPECT_EQ(rq::StepsEntries(48000, kRate).size(), 17u);
    long long rows = 0, cols = 0;
    f.w.MatrixSize(f.store, f.erb, 0, rows, cols);
    EXPECT_EQ(rows, 1500);
    EXPECT_EQ(cols, 1025);
}

// ---------------------------------------------------------------- lists and validity

TEST(WaterfallLists, TextsSelectionsAndFallbacks) {
    const auto steps = rq::StepsEntries(1000, kRate);
    ASSERT_EQ(steps.size(), 11u);  // 1 .. 1024
    EXPECT_EQ(steps[5].text, "32 (0.667 ms)");
    EXPECT_EQ(steps.back().data, 1024);
    EXPECT_EQ(rq::StepsEntries(0, kRate).size(), 1u);
    const auto sizes = rq::FftSizeEntries(kRate);
    ASSERT_EQ(sizes.size(), 11u);
    EXPECT_EQ(sizes.front().text, "64 (750.0 Hz)");
    EXPECT_EQ(sizes.back().data, 65536);
    const auto windows = rq::WindowEntries();
    ASSERT_EQ(windows.size(), 9u);
    EXPECT_EQ(windows[5].text, "Tukey 25%");
    const auto smooth = rq::SmoothingEntries();
    ASSERT_EQ(smooth.size(), 8u);
    EXPECT_EQ(smooth[0].text, "None");
    EXPECT_EQ(smooth[7].text, "1/96");
    EXPECT_EQ(smooth[7].data, 96);

    Waterfall w;
    w.steps = 4096, w.fftSize = 1000, w.windowType = 42, w.smoothing = 5;
    w.BuildParameterLists(1000);
    EXPECT_EQ(w.steps, 1024);  // not listed: the largest
    EXPECT_EQ(w.stepsList.selected, 10);
    EXPECT_EQ(w.fftSize, 65536);
    EXPECT_EQ(w.windowType, 0);
    EXPECT_EQ(w.smoothing, 0);
    // A longer channel: the list grows, the steps stay.
    EXPECT_TRUE(w.RebuildStepsList(5000));
    EXPECT_EQ(w.stepsList.entries.size(), 14u);
    EXPECT_EQ(w.steps, 1024);
    EXPECT_FALSE(w.RebuildStepsList(8000));  // same count
    // Shorter: 1024 is gone, the largest is taken.
    EXPECT_TRUE(w.RebuildStepsList(100));
    EXPECT_EQ(w.steps, 128);
    // A new rate rewrites the texts, entries and selection kept.
    w.sampleRate = 44100;
    w.RetextLists(100);
    EXPECT_EQ(w.stepsList.entries[7].text, "128 (2.902 ms)");
    EXPECT_EQ(w.fftList.entries[0].text, "64 (689.1 Hz)");
    // Before any channel the list holds 1 alone; the hop waits for a channel rather than
    // becoming one sample (a matrix row per sample).
    Waterfall fresh;
    fresh.BuildParameterLists(0);
    EXPECT_EQ(fresh.stepsList.entries.size(), 1u);
    EXPECT_EQ(fresh.steps, 32);
    EXPECT_TRUE(fresh.RebuildStepsList(4800));
    EXPECT_EQ(fresh.steps, 32);
    EXPECT_EQ(fresh.stepsList.entries[static_cast<size_t>(fresh.stepsList.selected)].data, 32);
    // The other kinds have no lists.
    w.kind = rq::kKindEtc;
    w.BuildParameterLists(100);
    EXPECT_TRUE(w.stepsList.entries.empty() && w.fftList.entries.empty());
}

TEST(WaterfallValidity, StepsAndFftSizeRefusedAtTheByteLimit) {
    rqtest::RecordingMessages msgs;
    const int c = 65536;
    // The largest slice count N admits, from the rule itself: K >= floor((2^31 - 1) / 8N).
    for (int n : {65536, 32768, 8192}) {
        Waterfall w;
        w.fftSize = n;
        w.steps = 4096;
        const long long limit = 2147483647LL / (8LL * n);
        ASSERT_EQ(Waterfall::StepsLimit(n), limit);
        // The smallest power-of-two steps that keeps ceil(C / S) below the limit is accepted,
        // half of it refused.
        int ok = 1;
        while ((c + ok - 1) / ok >= limit) ok *= 2;
        msgs.shown.clear();
        EXPECT_EQ(w.SetSteps(ok, c, msgs),
                  ok == 4096 ? rq::ParameterChange::Unchanged : rq::ParameterChange::Changed);
        EXPECT_EQ(w.steps, ok);
        if (ok > 1) {
            EXPECT_EQ(w.SetSteps(ok / 2, c, msgs), rq::ParameterChange::Refused);
            EXPECT_EQ(w.steps, ok);
            ASSERT_EQ(msgs.shown.size(), 1u);
            char want[160];
            std::snprintf(want, sizeof want,
                          "Not a valid Steps value for FFT Size = %d.\nReduce FFT points or "
                          "Steps value",
                          n);
            EXPECT_EQ(msgs.shown[0].text, want);
            EXPECT_EQ(msgs.shown[0].caption, "Warning");
        }
    }
    // FFT size: refused when N >= floor((2^31 - 1) / (8K)), K = ceil(C / S).
    Waterfall w;
    w.steps = 16;  // K = 4096: the limit is 65535.99 -> 65535
    msgs.shown.clear();
    EXPECT_EQ(w.SetFftSize(32768, c, msgs), rq::ParameterChange::Changed);
    EXPECT_EQ(w.SetFftSize(65536, c, msgs), rq::ParameterChange::Refused);
    EXPECT_EQ(w.fftSize, 32768);
    ASSERT_EQ(msgs.Texts(), std::vector<std::string>{
                                "Not a valid FFT Size for Steps value = 16.\nReduce FFT points or "
                                "Steps value"});
    w.steps = 32;
    EXPECT_EQ(w.SetFftSize(65536, c, msgs), rq::ParameterChange::Changed);
    EXPECT_EQ(w.SetWindowType(3), rq::ParameterChange::Changed);
    EXPECT_EQ(w.SetWindowType(3), rq::ParameterChange::Unchanged);
}

TEST(WaterfallValidity, ComputeDataRefusesAMatrixTooLargeAndKeepsTheOldOne) {
    Fixture f(65536);
    f.w.steps = 1, f.w.fftSize = 65536;  // 65536 x 32769 doubles
    f.w.data.rows = 1, f.w.data.columns = 1, f.w.data.values = {7.0};
    EXPECT_EQ(f.w.ComputeData(f.store, f.erb, 0, f.progress, f.messages), -1);
    EXPECT_EQ(f.messages.Texts(),
              std::vector<std::string>{
                  "Not a valid Steps value or FFT Size.\nReduce FFT points or Steps value"});
    EXPECT_EQ(f.w.data.values, std::vector<double>{7.0});
}

// ---------------------------------------------------------------- ranges

TEST(WaterfallRanges, ResetByKindAndTheLogScaleRule) {
    Waterfall w;
    w.sampleRate = kRate;
    struct Row {
        int kind;
        double x[2], y[2], z[2], yLimits[2];
        const char* formats[3];
    };
    // No matrix yet: the Z defaults.
    const Row rows[] = {
        {rq::kKindFft, {0, 1000}, {0, 24000}, {-60, 10}, {0, 24000}, {"%.2f", "%.1f", "%.1f"}},
        {rq::kKindFftSpl, {0, 1000}, {0, 24000}, {0, 50}, {0, 24000}, {"%.2f", "%.1f", "%.1f"}},
        {rq::kKindEtc,
         {0, 24000},
         {0, 1000},
         {-60, 10},
         {0, 65536000.0 / kRate},
         {"%.1f", "%.2f", "%.1f"}},
        {rq::kKindIacc, {0, 24000}, {-1, 1}, {-1, 1}, {-1, 1}, {"%.1f", "%.2f", "%.2f"}},
        {rq::kKindItd, {0, 24000}, {-1, 1}, {0, 1}, {-1, 1}, {"%.1f", "%.2f", "%.2f"}},
    };
    for (const Row& r : rows) {
        w.kind = r.kind;
        w.logScale = false;
        w.ResetRanges(48000, 48);
        EXPECT_DOUBLE_EQ(w.ranges[0].min, r.x[0]) << r.kind;
        EXPECT_DOUBLE_EQ(w.ranges[0].max, r.x[1]) << r.kind;
        EXPECT_DOUBLE_EQ(w.ranges[1].min, r.y[0]) << r.kind;
        EXPECT_DOUBLE_EQ(w.ranges[1].max, r.y[1]) << r.kind;
        EXPECT_DOUBLE_EQ(w.ranges[1].lower, r.yLimits[0]) << r.kind;
        EXPECT_DOUBLE_EQ(w.ranges[1].upper, r.yLimits[1]) << r.kind;
        EXPECT_DOUBLE_EQ(w.ranges[2].min, r.z[0]) << r.kind;
        EXPECT_DOUBLE_EQ(w.ranges[2].max, r.z[1]) << r.kind;
        for (int a = 0; a < 3; ++a) EXPECT_STREQ(w.ranges[a].format, r.formats[a]) << r.kind;
        // Log scale: the frequency axis starts at 10, its lower limit is 1.
        w.logScale = true;
        w.ResetRanges(48000, 48);
        const int f = w.FrequencyAxis();
        EXPECT_EQ(f, rq::IsSpectralKind(r.kind) ? 1 : 0);
        EXPECT_EQ(w.ranges[f].min, 10);
        EXPECT_EQ(w.ranges[f].lower, 1);
    }
    // A matrix gives the Z range of its finite values, held inside the limits.
    w.kind = rq::kKindFft;
    w.logScale = false;
    w.data.rows = 1, w.data.columns = 3;
    w.data.values = {-HUGE_VAL, -80.0, 5.0};
    w.ResetRanges(100, 0);
    EXPECT_EQ(w.ranges[2].min, -80.0);
    EXPECT_EQ(w.ranges[2].max, 5.0);
    w.data.values = {-400.0, 0.0, 300.0};
    w.ResetRanges(100, 0);
    EXPECT_EQ(w.ranges[2].min, -300.0);
    EXPECT_EQ(w.ranges[2].max, 200.0);
}

TEST(WaterfallRanges, RangeSetterClampsAndLogScaleMovesTheFrequencyAxis) {
    Waterfall w;
    w.sampleRate = kRate;
    w.ResetRanges(48000, 0);
    // Typing 30000 into the FFT Y maximum stores the upper limit fs / 2.
    EXPECT_FALSE(w.SetRange(rq::kAxisY, true, 30000));  // already 24000
    EXPECT_TRUE(w.SetRange(rq::kAxisY, true, 1000));
    EXPECT_TRUE(w.SetRange(rq::kAxisY, true, 30000));
    EXPECT_EQ(w.ranges[1].max, 24000);
    EXPECT_TRUE(w.SetRange(rq::kAxisY, false, 50000));  // a minimum no larger than the maximum
    EXPECT_EQ(w.ranges[1].min, 24000);
    EXPECT_TRUE(w.SetRange(rq::kAxisY, false, -5));
    EXPECT_EQ(w.ranges[1].min, 0);
    EXPECT_FALSE(w.SetRange(rq::kAxisY, false, NAN));

    // Log on with a maximum of 10 or less: the maximum goes to 20 first, then the minimum to 10.
    w.SetRange(rq::kAxisY, true, 5);
    w.SetLogScale(true, nullptr);
    EXPECT_EQ(w.ranges[1].max, 20);
    EXPECT_EQ(w.ranges[1].min, 10);
    EXPECT_EQ(w.ranges[1].lower, 1);
    w.SetLogScale(false, nullptr);
    EXPECT_EQ(w.ranges[1].lower, 0);
    EXPECT_EQ(w.ranges[1].min, 10);
}

// ---------------------------------------------------------------- plot

class FakePlot final : public rq::PlotPort {
public:
    void Lock() override { ++depth, ++locks; }
    void Unlock() override { --depth; }
    rq::PlotModel& Model() override {
        EXPECT_EQ(depth, 1) << "the model is used outside the lock";
        return model;
    }
    void RequestRedraw() override {
        EXPECT_EQ(depth, 0);
        ++redraws;
    }
    rq::PlotModel model;
    int depth = 0, locks = 0, redraws = 0;
};

// A waterfall with a given matrix: rows r (value r ms), columns c.
Waterfall Synthetic(int rows, int cols, double step, int offset, bool explicitRows) {
    Waterfall w;
    w.data.rows = rows, w.data.columns = cols;
    w.data.values.resize(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) w.data.Row(r)[c] = r * 1000 + c;
    for (int r = 0; r < rows; ++r) w.rowValues.push_back(r);
    w.columnStep = step;
    w.columnOffset = offset;
    w.explicitRows = explicitRows;
    w.maxGridRows = w.maxGridColumns = 10000;
    w.ranges[0] = {0, 1e9, 0, 1e9};
    w.ranges[1] = {-1e9, 1e9, -1e9, 1e9};
    w.ranges[2] = {-1e12, 1e12, -1e12, 1e12};
    return w;
}

TEST(WaterfallPlot, RowsAndColumnsShownForRangesInsideAtAndOutside) {
    struct Case {
        bool explicitRows;
        double xMin, xMax;
        int first, last;
    };
    const Case cases[] = {
        {false, 2, 5, 2, 5},  // computed rows: at least X min .. first at least X max
        {false, 2.5, 4.5, 3, 5},
        {true, 2, 5, 3, 6},      // explicit rows: above X min .. first above X max
        {true, -10, 100, 0, 9},  // all, through the last row
        {true, 50, 100, 9, 9},   // nothing above X min: the last row, still inside
        {false, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        Waterfall w = Synthetic(10, 4, 1, 0, c.explicitRows);
        w.ranges[0].min = c.xMin, w.ranges[0].max = c.xMax;
        int a, b;
        w.ShownRows(a, b);
        EXPECT_EQ(a, c.first) << c.xMin << " " << c.xMax << " " << c.explicitRows;
        EXPECT_EQ(b, c.last) << c.xMin << " " << c.xMax << " " << c.explicitRows;
    }
    // IACC at 48 kHz, lags -48 .. 48: Y -0.5 .. 0.5 ms shows the lags -24 .. 24.
    Waterfall w = Synthetic(3, 97, 1000.0 / kRate, 48, true);
    w.ranges[0].min = -1;  // explicit rows start above X min: row 0 too
    w.ranges[1].min = -0.5, w.ranges[1].max = 0.5;
    int a, b;
    w.ShownColumns(a, b);
    EXPECT_EQ(a, -24);
    EXPECT_EQ(b, 24);
    auto set = w.BuildPlotSet(nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->columns, 49);
    EXPECT_DOUBLE_EQ(set->columnValues.front(), -24 * 1000.0 / kRate);
    EXPECT_EQ(set->At(0, 0), 24.0);  // matrix column -24 + 48
    // Outside the data: clamped to it, at least one column.
    w.ranges[1].min = 5, w.ranges[1].max = 9;
    w.ShownColumns(a, b);
    EXPECT_EQ(a, 48);
    EXPECT_EQ(b, 48);
    w.ranges[1].min = -9, w.ranges[1].max = 9;
    w.ShownColumns(a, b);
    EXPECT_EQ(a, -48);
    EXPECT_EQ(b, 48);
}

TEST(WaterfallPlot, ReductionKeepsTheLargestMagnitudeAndZIsClamped) {
    Waterfall w = Synthetic(1, 10, 1, 0, false);
    w.kind = rq::kKindIacc;  // signed values: the peak is the largest magnitude
    const double row[10] = {1, -5, 2, 3, 3, -3, 0, 7, -7, 1};
    std::copy(row, row + 10, w.data.values.begin());
    w.maxGridColumns = 4;  // c = 2.5: groups 0..2, 3..4, 5..7, 8..9
    auto set = w.BuildPlotSet(nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->name, "DATA3D");
    ASSERT_EQ(set->columns, 4);
    EXPECT_EQ(set->values, (std::vector<double>{-5, 3, 7, -7}));
    EXPECT_EQ(set->columnValues, (std::vector<double>{0, 3, 5, 8}));
    w.ranges[2].min = -4, w.ranges[2].max = 4;
    set = w.BuildPlotSet(nullptr);
    EXPECT_EQ(set->values, (std::vector<double>{-4, 3, 4, -4}));

    // Rows too, after the columns; a 600-pixel window shows at most 300 rows.
    Waterfall big = Synthetic(1000, 20, 1, 0, false);
    big.maxGridRows = 300, big.maxGridColumns = 5;
    rqtest::ScriptedProgress p;
    set = big.BuildPlotSet(&p);
    ASSERT_EQ(set->rows, 300);
    ASSERT_EQ(set->columns, 5);
    EXPECT_EQ(p.steps, 1000 + 5);
    // Each output takes the peak (largest value) of its group: the last row and column of it.
    EXPECT_EQ(set->At(0, 0), 2 * 1000 + 3);  // rows 0 .. 2, columns 0 .. 3
    EXPECT_EQ(set->At(299, 4), 999 * 1000 + 19);
    EXPECT_EQ(set->rowValues[1], 3);  // trunc(1 * 1000 / 300 + 0.5)
}

TEST(WaterfallPlot, ReductionOfLevelsKeepsTheLoudestValue) {
    // In dB the peak is the largest value: the largest magnitude would be the quietest bin.
    const double inf = std::numeric_limits<double>::infinity();
    const double row[10] = {-80, -5, -200, -3, -inf, -60, -40, -7, -90, -inf};
    struct Case {
        int kind;
        std::vector<double> want;  // groups 0..2, 3..4, 5..7, 8..9
    };
    const Case cases[] = {
        {rq::kKindFft, {-5, -3, -7, -90}},        {rq::kKindEtc, {-5, -3, -7, -90}},
        {rq::kKindSchroeder, {-5, -3, -7, -90}},  {rq::kKindFftSpl, {-200, -inf, -60, -inf}},
        {rq::kKindIacc, {-200, -inf, -60, -inf}}, {rq::kKindItd, {-200, -inf, -60, -inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rq::KindInfo(c.kind).text);
        Waterfall w = Synthetic(1, 10, 1, 0, false);
        w.kind = c.kind;
        w.ranges[2] = {-inf, inf, -inf, inf};
        std::copy(row, row + 10, w.data.values.begin());
        w.maxGridColumns = 4;
        auto set = w.BuildPlotSet(nullptr);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->values, c.want);
    }

    // Both passes on a level matrix: every plotted cell is the maximum of the block of
    // matrix cells it stands for.
    const int rows = 37, cols = 53, setRows = 7, setCols = 11;
    Waterfall w = Synthetic(rows, cols, 1, 0, false);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k)
            w.data.Row(r)[k] = -100.0 + 90.0 * std::fabs(std::sin(0.7 * r + 1.3 * k + 0.1 * r * k));
    w.maxGridRows = setRows, w.maxGridColumns = setCols;
    auto set = w.BuildPlotSet(nullptr);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->rows, setRows);
    ASSERT_EQ(set->columns, setCols);
    auto edge = [](int i, int n, int m) {
        return std::min(int(std::trunc(i * double(n) / m + 0.5)), n);
    };
    for (int i = 0; i < setRows; ++i)
        for (int j = 0; j < setCols; ++j) {
            double peak = -1e300;
            for (int r = edge(i, rows, setRows); r < edge(i + 1, rows, setRows); ++r)
                for (int k = edge(j, cols, setCols); k < edge(j + 1, cols, setCols); ++k)
                    peak = std::max(peak, w.data.Row(r)[k]);
            EXPECT_EQ(set->At(i, j), peak) << i << " " << j;
        }
}

TEST(WaterfallPlot, UpdatePlotHandsOverUnderTheLockAndLogAxesReachThePlot) {
    Fixture f(2000);
    FakePlot plot;
    f.w.maxGridRows = 50, f.w.maxGridColumns = 40;
    f.w.BuildParameterLists(2000);
    f.w.ApplyKindToPlot(plot);
    ASSERT_EQ(f.w.ComputeData(f.store, f.erb, 0, f.progress, f.messages), 0);
    f.w.ResetRanges(2000, 0);
    f.w.UpdatePlot(plot, nullptr);
    ASSERT_TRUE(plot.model.Set());
    EXPECT_EQ(plot.model.Set()->rows, 50);
    EXPECT_EQ(plot.model.Set()->columns, 40);
    EXPECT_EQ(plot.model.units[1], "Hz");
    EXPECT_EQ(plot.model.yDirection, -1);
    EXPECT_DOUBLE_EQ(plot.model.yMax, kRate / 2.0);
    EXPECT_STREQ(plot.model.formats[0], "%.2f");
    EXPECT_EQ(plot.redraws, 1);

    f.w.SetLogScale(true, &plot);
    EXPECT_TRUE(plot.model.logY);
    EXPECT_FALSE(plot.model.logX);
    EXPECT_EQ(plot.model.yMin, 10);
    EXPECT_NEAR(plot.model.drawnYMin, 1.0, 1e-12);
    // A log axis has no minor ticks.
    EXPECT_TRUE(plot.model.ticks[1].minors.empty());
    EXPECT_EQ(plot.depth, 0);

    // ETC: the frequency axis is X.
    f.w.kind = rq::kKindEtc;
    f.w.ApplyKindToPlot(plot);
    EXPECT_TRUE(plot.model.logX);
    EXPECT_FALSE(plot.model.logY);
    EXPECT_EQ(plot.model.xDirection, -1);
    EXPECT_EQ(plot.model.units[2], "dB");
}

}  // namespace
