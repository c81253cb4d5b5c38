// The view runner on the portable graph model: curves, names, colours, abscissae and ranges
// of every view, diff / sum, cancel, caching, and the unit conversion of built views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "DecayingNoise.h"
#include "TestSupport.h"
#include "analysis/Binaural.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"
#include "engine/Units.h"
#include "plugin/PlugInState.h"

namespace {

using rq::GraphModel;
using rq::GraphSet;

constexpr int kRate = 48000;

// Exponentially decaying noise behind a direct sound at sample 100 (T60 about `t60` s).
std::vector<double> Response(int n, double t60, unsigned seed, double direct = 0.8) {
    return rqtest::DecayingNoise(n, 100, seed, {direct, 0.3, t60}, kRate);
}

class State : public rq::PlugInState {
public:
    State() : PlugInState(kRate, 1) {
        selectedXUnit = selectedYUnit = -1;  // curves stay in base units unless a test asks
    }
    void Fill(int c, std::vector<double> x) {
        store.Fill(c, std::move(x));
        PrepareChannel(c, rq::kFileFloat64);
    }
    int Build(int code, rq::Progress* p = nullptr) {
        viewCode = code;
        rq::NullProgress none;
        return BuildView(graph, p ? *p : none);
    }
    std::vector<GraphSet*> Sets() const { return graph.GetSets(); }

    GraphModel graph;
    std::string arrivalLabel;
    int redraws = 0;
    bool logAllowed = false;

protected:
    void ShowArrivalLabel(const char* text) override { arrivalLabel = text; }
    void RedrawGraph() override { ++redraws; }
    void EnableLogScale(bool on) override { logAllowed = on; }
};

std::string Text(const GraphModel& g, int kind) {
    const rq::GraphText* t = g.TextOfKind(kind);
    return t ? t->text : std::string("<none>");
}

double RangeRule(double v, bool isMin) {
    if (isMin) return v < 0 ? 1.1 * v : v > 0 ? 0.9 * v : -0.001;
    return v > 0 ? 1.1 * v : v < 0 ? 0.9 * v : 0.001;
}

// ---- every view: curves, names, colours, abscissae, range --------------------------------

enum Points { kSamples, kHalfN, kBands, kFullN, kLags, kErb, kSeven, kFourteen };
enum YRange { kDataY, kPiY, kUnitY, kSymY };

struct ViewCase {
    int code;
    int phaseView;
    std::vector<const char*> names;  // per channel, "%s" = label; binaural: the one curve
    std::vector<int> colours;        // curveColours index; -1 pure red
    Points points;
    YRange yRange;
};

const std::vector<ViewCase>& Cases() {
    static const std::vector<ViewCase> cases = {
        {0, 0, {"IR %s"}, {0}, kSamples, kDataY},
        {32, 0, {"%s"}, {0}, kHalfN, kDataY},
        {64, 0, {"%s"}, {0}, kHalfN, kPiY},
        {64, 1, {"%s"}, {0}, kHalfN, kDataY},
        {64, 2, {"%s"}, {0}, kHalfN, kDataY},
        {64, 3, {"%s"}, {0}, kHalfN, kDataY},
        {96, 0, {"%s"}, {0}, kSamples, kDataY},
        {97, 0, {"%s"}, {0}, kSamples, kDataY},
        {98, 0, {"T30 %s", "T20 %s", "EDT %s"}, {2, 1, 0}, kBands, kDataY},
        {99, 0, {"D50 %s", "D80 %s"}, {1, 0}, kBands, kDataY},
        {100, 0, {"C50 %s", "C80 %s"}, {1, 0}, kBands, kDataY},
        {101, 0, {"L50 %s", "L80 %s"}, {1, 0}, kBands, kDataY},
        {103, 0, {"Ts %s"}, {0}, kBands, kDataY},
        {104, 0, {"ST1 %s", "ST2 %s"}, {1, 0}, kBands, kDataY},
        {105, 0, {"MTI STIPa %s", "MTI STI %s"}, {1, 0}, kSeven, kDataY},
        {106,
         0,
         {"MTF 125Hz %s", "MTF 250Hz %s", "MTF 500Hz %s", "MTF 1000Hz %s", "MTF 2000Hz %s",
          "MTF 4000Hz %s", "MTF 8000Hz %s"},
         {0, 1, 2, 3, 4, 5, 6},
         kFourteen,
         kDataY},
        {107, 0, {"%s"}, {0}, kFullN, kDataY},
        {352, 0, {"IACC"}, {-1}, kLags, kUnitY},
        {353, 0, {"ITF"}, {-1}, kHalfN, kDataY},
        {354, 0, {"ITD TIME"}, {-1}, kLags, kUnitY},
        {355, 0, {"ITD FREQ"}, {-1}, kErb, kSymY},
        {356, 0, {"ILD"}, {-1}, kErb, kSymY},
        {357, 0, {"IACC FREQ"}, {-1}, kErb, kSymY},
    };
    return cases;
}

std::string Name(const char* fmt, const char* label) {
    char b[64];
    std::snprintf(b, sizeof b, fmt, label);
    return b;
}

void CheckView(State& s, const ViewCase& vc, int channelCount) {
    SCOPED_TRACE("view " + std::to_string(vc.code) + "/" + std::to_string(vc.phaseView) +
                 " channels " + std::to_string(channelCount));
    s.options.phaseView = vc.phaseView;
    ASSERT_EQ(s.Build(vc.code), 0);
    const bool binaural = vc.code >= 352;
    const auto sets = s.Sets();
    const std::size_t perChannel = vc.names.size();
    if (binaural && channelCount < 2) {
        EXPECT_TRUE(sets.empty());
        return;
    }
    const std::size_t expected = binaural ? 1 : perChannel * channelCount;
    ASSERT_EQ(sets.size(), expected);
    const int n = s.options.fftLength;
    double lo = 1e300, hi = -1e300, xlo = 1e300, xhi = -1e300;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const GraphSet& g = *sets[i];
        const int c = binaural ? 0 : static_cast<int>(i / perChannel);
        const std::size_t k = i % perChannel;
        const rq::ChannelData& ch = s.store[c];
        EXPECT_EQ(g.name, binaural ? std::string(vc.names[0]) : Name(vc.names[k], ch.channelLabel));
        EXPECT_EQ(g.channel, c);
        EXPECT_EQ(g.colour, vc.colours[k] < 0 ? 255u : ch.curveColours[vc.colours[k]]);
        EXPECT_EQ(g.styleCode, vc.code == 0 ? 6 : 0);
        int points = 0;
        double x0 = 0, x1 = 0;
        const double fs = kRate;
        const int lag = s.maxLagSamples;
        switch (vc.points) {
            case kSamples: points = ch.sampleCount, x0 = 0, x1 = (points - 1) / fs; break;
            case kHalfN: points = n / 2 + 1, x0 = 0, x1 = fs / 2; break;
            case kFullN: points = n, x0 = 0, x1 = (n - 1) / fs; break;
            case kBands:
                points = s.Bands().bandCount, x0 = s.Bands().bandCentres.front();
                x1 = s.Bands().bandCentres[points - 1];
                break;
            case kLags:
                points = 2 * lag + 1, x0 = -lag * 1000.0 / fs, x1 = lag * 1000.0 / fs;
                break;
            case kErb:
                points = s.Erb().erbChannelCount, x0 = s.Erb().erbCentres.front();
                x1 = s.Erb().erbCentres[points - 1];
                break;
            case kSeven: points = 7, x0 = 125, x1 = 8000; break;
            case kFourteen: points = 14, x0 = 0.63, x1 = 12.5; break;
        }
        ASSERT_EQ(g.pointCount, points);
        EXPECT_NEAR(g.x[0], x0, 1e-9);
        EXPECT_NEAR(g.x[points - 1], x1, 1e-9);
        EXPECT_TRUE(std::is_sorted(g.x.begin(), g.x.begin() + points));
        for (int p = 0; p < points; ++p) lo = std::min(lo, g.y[p]), hi = std::max(hi, g.y[p]);
        xlo = std::min(xlo, x0), xhi = std::max(xhi, x1);
    }
    EXPECT_NEAR(s.currentRange[0], xlo, 1e-9);
    EXPECT_NEAR(s.currentRange[1], xhi, 1e-9);
    double y0 = lo, y1 = hi;
    if (vc.yRange == kPiY) y0 = -std::numbers::pi, y1 = std::numbers::pi;
    if (vc.yRange == kUnitY) y0 = -1, y1 = 1;
    if (vc.yRange == kSymY) {
        const double m = std::max(std::fabs(lo), std::fabs(hi));
        y0 = -m, y1 = m;
    }
    EXPECT_NEAR(s.currentRange[2], RangeRule(y0, true), 1e-9 * std::fabs(y0) + 1e-12);
    EXPECT_NEAR(s.currentRange[3], RangeRule(y1, false), 1e-9 * std::fabs(y1) + 1e-12);
    // The computed range is remembered in base units.
    const rq::ViewSlot& slot = s.viewSlots[s.FindViewSlot(vc.code)];
    EXPECT_EQ(slot.rangeSaved, 1);
    EXPECT_EQ(slot.xUnit, slot.rangeXUnit);
    EXPECT_EQ(slot.yUnit, slot.rangeYUnit);
}

TEST(ViewRunner, EveryViewWithOneAndTwoChannels) {
    for (int channelCount : {1, 2}) {
        State s;
        s.options.fftLength = 1024;
        s.Fill(0, Response(12000, 0.3, 1));
        if (channelCount == 2) s.Fill(1, Response(12000, 0.25, 7, 0.5));
        for (const ViewCase& vc : Cases()) CheckView(s, vc, channelCount);
    }
}

TEST(ViewRunner, OverlongResponseShowsSpectrumButNoRoomCurves) {
    State s;
    std::vector<double> x = Response(70000, 0.3, 3);
    s.store[0].samples = x;
    s.store[0].sampleCount = 70000;
    s.store[0].selEnd = 69999;
    EXPECT_EQ(s.Build(32), 0);
    EXPECT_EQ(s.Sets().size(), 1u);
    for (int code : {96, 97, 98, 100, 105, 106, 107}) {
        s.Build(code);
        EXPECT_TRUE(s.Sets().empty()) << code;
        EXPECT_EQ(s.curvesShown[0], 0);
    }
}

TEST(ViewRunner, CaptionsAndLogAxisFollowTheView) {
    struct Row {
        int code, phaseView;
        const char *title, *xLabel, *yLabel;
        bool log;
    };
    const Row rows[] = {
        {96, 0, "ETC", "Time", "Amplitude", false},
        {98, 0, "Reverb Time (EDT - T20 - T30)", "Frequency", "Time", true},
        {99, 0, "Defenition (D50 - D80)", "Frequency", "", true},
        {64, 3, "Unwraped Group Delay", "Frequency", "GD", true},
        {106, 0, "Modulation Transfer Function MTF", "Modulation Frequency", "", true},
        {352, 0, "IACC vs Time", "Time", "", false},
    };
    State s;
    s.Fill(0, Response(6000, 0.2, 1));
    s.Fill(1, Response(6000, 0.2, 2));
    for (const Row& r : rows) {
        s.options.phaseView = r.phaseView;
        s.Build(r.code);
        EXPECT_EQ(Text(s.graph, 1), r.title);
        EXPECT_EQ(Text(s.graph, 4), r.xLabel);
        EXPECT_EQ(Text(s.graph, 5), r.yLabel);
        EXPECT_EQ(s.logAllowed, r.log) << r.code;
    }
}

// ---- ranges ------------------------------------------------------------------------------

TEST(ViewRunner, RebuildKeepsTheZoomedRange) {
    State s;
    s.Fill(0, Response(12000, 0.3, 1));
    s.Build(100);
    s.SaveViewRange(s.graph, 200, 2000, 0.5, 3);
    s.Build(32);
    s.Build(100);
    EXPECT_DOUBLE_EQ(s.currentRange[0], 200);
    EXPECT_DOUBLE_EQ(s.currentRange[1], 2000);
    EXPECT_DOUBLE_EQ(s.currentRange[2], 0.5);
    EXPECT_DOUBLE_EQ(s.currentRange[3], 3);
}

TEST(ViewRunner, SilentSpectrumGetsTheSmallestRange) {
    State s;
    s.Fill(0, std::vector<double>(5000, 0.0));
    EXPECT_EQ(s.Build(32), 0);
    EXPECT_DOUBLE_EQ(s.currentRange[2], -0.001);
    EXPECT_DOUBLE_EQ(s.currentRange[3], 0.001);
}

TEST(ViewRunner, TimeViewBandFilterAdvancesByFourSamples) {
    State s;
    const std::vector<double> x = Response(4000, 0.1, 5);
    s.Fill(0, x);
    const auto& labels = s.Bands().bandLabels;
    const int band =
        static_cast<int>(std::find(labels.begin(), labels.end(), "1000") - labels.begin());
    ASSERT_LT(band, s.Bands().bandCount);
    s.options.selectedBand = band;
    s.Build(0);
    ASSERT_EQ(s.Sets().size(), 1u);
    const GraphSet& g = *s.Sets()[0];
    ASSERT_EQ(g.pointCount, 4000);
    std::vector<double> plain;
    ASSERT_EQ(rq::FilterBand(s.Bands(), band, x, plain), 0);
    for (int i = 0; i + 4 < 4000; ++i) ASSERT_NEAR(g.y[i], plain[i + 4], 1e-12) << i;
    const double peak = *std::max_element(x.begin(), x.end());
    const double low = *std::min_element(x.begin(), x.end());
    EXPECT_NEAR(s.currentRange[3], 1.1 * peak, 1e-12);  // the unfiltered samples
    EXPECT_NEAR(s.currentRange[2], 1.1 * low, 1e-12);
}

// ---- diff and sum ------------------------------------------------------------------------

TEST(ViewRunner, ClarityDiffGivesLeftMinusRightInDecibels) {
    State s;
    s.Fill(0, Response(12000, 0.3, 1));
    s.Fill(1, Response(12000, 0.6, 9, 0.4));
    s.selectedXUnit = rq::kUnitHz;
    s.selectedYUnit = rq::kUnitDb;
    s.diffActive = 1;
    EXPECT_EQ(s.Build(100), 0);
    const auto sets = s.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->name, "C50  diff");
    EXPECT_EQ(sets[1]->name, "C80  diff");
    EXPECT_EQ(sets[0]->styleCode, 6);
    const auto& l = s.engine.Channel(0).room;
    const auto& r = s.engine.Channel(1).room;
    ASSERT_EQ(sets[0]->pointCount, s.Bands().bandCount);
    for (int b = 0; b < s.Bands().bandCount; ++b) {
        const double want =
            10 * std::log10(l.c50Band[b] + 1e-15) - 10 * std::log10(r.c50Band[b] + 1e-15);
        EXPECT_NEAR(sets[0]->y[b], want, 1e-9);
        EXPECT_NEAR(sets[1]->y[b],
                    10 * std::log10(l.c80Band[b] + 1e-15) - 10 * std::log10(r.c80Band[b] + 1e-15),
                    1e-9);
    }
    ASSERT_EQ(s.diffSumBackup.size(), 4u);
    s.RestoreCurves(s.graph);
    const auto back = s.Sets();
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0]->name, "C50 left");
    EXPECT_EQ(back[3]->name, "C80 right");
    EXPECT_EQ(back[3]->channel, 1);
    EXPECT_NEAR(back[0]->y[0], 10 * std::log10(l.c50Band[0] + 1e-15), 1e-9);
    EXPECT_TRUE(s.diffSumBackup.empty());
}

TEST(ViewRunner, SumPairsEtcNeighboursAndNeedsBothChannels) {
    State s;
    s.Fill(0, Response(3000, 0.1, 1));
    s.options.showSchroeder = 1;
    s.addActive = 1;
    s.Build(96);
    EXPECT_EQ(s.Sets().size(), 2u);  // one channel: nothing combined
    EXPECT_EQ(s.SumCurves(s.graph), 0);
    s.Fill(1, Response(3000, 0.1, 2));
    s.Build(96);
    const auto sets = s.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->name, " sum");
    EXPECT_EQ(sets[1]->name, "Schroeder  sum");
    const auto& l = s.engine.Channel(0).schroeder;
    const auto& r = s.engine.Channel(1).schroeder;
    EXPECT_NEAR(sets[1]->y[10], l[10] + r[10], 1e-12);
}

// ---- cancel and caching ------------------------------------------------------------------

TEST(ViewRunner, CancelLeavesTheResultMissingAndTheNextBuildComputesIt) {
    State s;
    s.Fill(0, Response(12000, 0.3, 1));
    s.Fill(1, Response(12000, 0.3, 2));
    rqtest::ScriptedProgress cancel(s.Bands().bandCount + 3);  // inside the right channel
    const int status = s.Build(100, &cancel);
    EXPECT_LE(status, -10);
    EXPECT_EQ(cancel.begins, 1);
    EXPECT_EQ(cancel.lastSteps, 2 * s.Bands().bandCount + 2);
    EXPECT_EQ(cancel.lastStatus, status);
    EXPECT_EQ(s.engine.Channel(0).room.energyParamsValid, 1);
    EXPECT_EQ(s.engine.Channel(1).room.energyParamsValid, 0);
    EXPECT_TRUE(s.engine.Channel(1).room.c50Band.empty());
    EXPECT_EQ(s.Sets().size(), 2u);  // the left curves built so far
    EXPECT_DOUBLE_EQ(s.currentRange[2], -0.1);
    EXPECT_DOUBLE_EQ(s.currentRange[3], 0.1);

    rqtest::ScriptedProgress fine;
    EXPECT_EQ(s.Build(100, &fine), 0);
    EXPECT_EQ(fine.lastSteps, s.Bands().bandCount + 1);  // only the right channel is left
    EXPECT_EQ(s.engine.Channel(1).room.energyParamsValid, 1);
    EXPECT_EQ(s.Sets().size(), 4u);
    EXPECT_GT(s.currentRange[3], 0.1);  // the cancelled build did not pin its range
}

// A channel too short for bands gives "nothing computable" in every call; however many
// calls there are, that is no cancel: the bar ends as a success and the status says -1.
TEST(ViewRunner, NothingComputableIsNotACancel) {
    State s;
    s.Fill(0, {0, 0, 1.0, 0.5, 0.25});  // arrival at 2: two samples to the end
    s.Fill(1, {0, 1.0, 0.5, 0.2, 0.1});
    for (int code : {98, 100}) {
        SCOPED_TRACE(code);
        rqtest::ScriptedProgress bar;
        EXPECT_EQ(s.Build(code, &bar), rq::kStatusNothing);
        EXPECT_EQ(bar.lastStatus, rq::kStatusDone);
        EXPECT_FALSE(s.lastBuildStatus.Cancelled());
        EXPECT_DOUBLE_EQ(s.currentRange[2], -0.1);  // an incomplete build's stand-in range
    }
}

TEST(ViewRunner, CancelInSpectrumAndDecayViews) {
    for (int code : {32, 96, 107, 357}) {
        State s;
        s.options.fftLength = 1024;
        s.Fill(0, Response(12000, 0.3, 1));
        s.Fill(1, Response(12000, 0.3, 2));
        rqtest::ScriptedProgress cancel(1);
        EXPECT_LE(s.Build(code, &cancel), -10) << code;
        const int before = s.engine.kernelCalls;
        EXPECT_EQ(s.Build(code), 0) << code;
        EXPECT_GT(s.engine.kernelCalls, before) << code;
        EXPECT_FALSE(s.Sets().empty()) << code;
    }
}

TEST(ViewRunner, SwitchingViewsAndUnitsComputesNothingTwice) {
    State s;
    s.options.fftLength = 2048;
    s.Fill(0, Response(12000, 0.3, 1));
    s.Fill(1, Response(12000, 0.3, 2));
    for (const ViewCase& vc : Cases()) {
        s.options.phaseView = vc.phaseView;
        s.Build(vc.code);
    }
    const int cold = s.engine.kernelCalls;
    const std::vector<double>* spectrum = &s.engine.Channel(0).spectrum;
    const double* data = spectrum->data();
    int itfBuilds = 0;
    for (int round = 0; round < 2; ++round)
        for (const ViewCase& vc : Cases()) {
            s.options.phaseView = vc.phaseView;
            s.selectedYUnit = round == 0 ? rq::kUnitDb : rq::kUnitLinear;
            s.Build(vc.code);
            s.ConvertCurvesToSelectedUnits(s.graph);
            itfBuilds += vc.code == 353;
        }
    // Only the transfer function is made again on each build of its view; it reuses the
    // cached spectra and correlation.
    EXPECT_EQ(s.engine.kernelCalls, cold + itfBuilds);
    EXPECT_EQ(s.engine.Channel(0).spectrum.data(), data);
}

TEST(ViewRunner, HiddenCurvesStayHiddenPerChannel) {
    State s;
    s.Fill(0, Response(12000, 0.3, 1));
    s.Fill(1, Response(12000, 0.3, 2));
    s.Build(100);
    for (GraphSet* g : s.Sets())
        if (g->channel == 1) g->visible = 0;
    s.Build(101);
    for (GraphSet* g : s.Sets()) EXPECT_EQ(g->visible, g->channel == 0 ? 1 : 0) << g->name;
}

TEST(ViewRunner, ClearedSelectorsAnalyseTheWholeSignal) {
    const std::vector<double> x = Response(12000, 0.3, 1);
    State whole;
    whole.Fill(0, x);
    whole.Build(100);

    State s;
    s.Fill(0, x);
    s.store[0].selectorStart = 3000;
    s.store[0].selectorEnd = 9000;
    s.options.showSelectors = 1;
    s.UpdateSelectorMarkers(s.graph);
    EXPECT_EQ(s.store[0].selStart, 3000);
    EXPECT_TRUE(s.graph.selectorOn);
    EXPECT_EQ(s.graph.selectorColour, 0x00B4B4u);
    EXPECT_NEAR(s.graph.selectorStart, 3000.0 / kRate, 1e-12);  // the time view is in seconds
    s.Build(100);
    EXPECT_NE(s.engine.Channel(0).room.c50Band, whole.engine.Channel(0).room.c50Band);

    s.options.showSelectors = 0;
    s.UpdateSelectorMarkers(s.graph);
    EXPECT_FALSE(s.graph.selectorOn);
    EXPECT_EQ(s.store[0].selStart, 0);
    EXPECT_EQ(s.store[0].selEnd, 11999);
    s.Build(100);
    EXPECT_EQ(s.engine.Channel(0).room.c50Band, whole.engine.Channel(0).room.c50Band);
}

// ---- conversions of built views ----------------------------------------------------------

TEST(ViewRunner, SamplesToCentimetres) {
    State s;
    s.Fill(0, Response(2000, 0.1, 1));
    s.selectedXUnit = rq::kUnitSamples;
    s.Build(0);
    const GraphSet& g = *s.Sets()[0];
    EXPECT_DOUBLE_EQ(g.x[7], 7.0);
    EXPECT_EQ(Text(s.graph, 2), "Samples");
    s.selectedXUnit = rq::kUnitCm;
    EXPECT_EQ(s.ConvertCurvesToSelectedUnits(s.graph), 1);
    EXPECT_NEAR(g.x[1], 0.716, 0.0005);
    for (int i : {1, 7, 1999}) EXPECT_NEAR(g.x[i], i * 34370.0 / kRate, 1e-9);
    EXPECT_EQ(Text(s.graph, 4), "Distance");
    EXPECT_EQ(Text(s.graph, 2), "cm");
    EXPECT_NEAR(s.currentRange[1], 1999 * 34370.0 / kRate, 1e-9);
}

// An energy ratio of 10 is 10 dB (ISO 3382's 10 lg for C, D, L and ST), not 20 dB.
TEST(ViewRunner, EnergyRatioTenShowsTenDecibels) {
    State s;
    s.Fill(0, Response(12000, 0.3, 1));
    rq::RoomParams& ch = s.engine.Channel(0).room;
    const int n = s.Bands().bandCount;
    for (auto* v : {&ch.c50Band, &ch.c80Band, &ch.d50Band, &ch.d80Band, &ch.l50Band, &ch.l80Band,
                    &ch.tsBand, &ch.st1Band, &ch.st2Band})
        v->assign(static_cast<std::size_t>(n), 1.0);
    ch.c50Band.assign(static_cast<std::size_t>(n), 10.0);
    ch.c50 = 10.0;
    ch.c80 = 1.0;
    ch.energyParamsValid = true;
    s.selectedYUnit = rq::kUnitDb;
    s.Build(100);
    const auto sets = s.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_NEAR(sets[0]->y[3], 10.0, 1e-12);
    EXPECT_NEAR(sets[1]->y[3], 0.0, 1e-12);
    EXPECT_NEAR(sets[0]->referenceLevel, 10.0, 1e-12);
    EXPECT_EQ(Text(s.graph, 3), "dB");
}

TEST(ViewRunner, SpectrumDbToDbSplUsesEachCurvesCalibration) {
    State s;
    s.Fill(0, Response(8000, 0.2, 1));
    s.Fill(1, Response(8000, 0.2, 2));
    s.store[1].splReference = 2.0;
    s.store[1].splOffsetDb = 94.0;
    s.selectedYUnit = rq::kUnitDb;
    s.Build(32);
    const auto sets = s.Sets();
    const std::vector<double> left = sets[0]->y, right = sets[1]->y;
    s.selectedYUnit = rq::kUnitDbSpl;
    s.ConvertCurvesToSelectedUnits(s.graph);
    EXPECT_EQ(Text(s.graph, 3), "dBSPL");
    for (std::size_t k = 0; k < left.size(); ++k) {
        if (left[k] > -250) {
            ASSERT_NEAR(sets[0]->y[k], left[k], 1e-9) << k;
        }
        if (right[k] > -250) {
            ASSERT_NEAR(sets[1]->y[k], right[k] - 20 * std::log10(2.0) + 94.0, 1e-9) << k;
        }
    }
    // And back to linear: the magnitudes again.
    s.selectedYUnit = rq::kUnitLinear;
    s.ConvertCurvesToSelectedUnits(s.graph);
    for (int k : {5, 100, 1000}) EXPECT_NEAR(sets[1]->y[k], s.engine.Channel(1).magnitude[k], 1e-12);
}

TEST(ViewRunner, GroupDelayAndPhaseUnits) {
    State s;
    s.options.fftLength = 1024;
    s.Fill(0, Response(4000, 0.1, 1));
    s.options.phaseView = 2;
    s.selectedYUnit = rq::kUnitMsec;
    s.Build(64);
    const GraphSet& g = *s.Sets()[0];
    EXPECT_NEAR(g.y[10], s.engine.Channel(0).phase.groupDelayWrapped[10] * 1000.0 / kRate, 1e-12);
    EXPECT_EQ(Text(s.graph, 3), "msec");
    s.options.phaseView = 0;
    s.selectedYUnit = rq::kUnitDegree;
    s.Build(64);
    const GraphSet& p = *s.Sets()[0];
    EXPECT_NEAR(p.y[10], s.engine.Channel(0).phase.wrapped[10] * 180.0 / std::numbers::pi, 1e-9);
    EXPECT_EQ(Text(s.graph, 3), "degree");
}

TEST(ViewRunner, SampleRateChangeDropsRateResults) {
    State s;
    s.Fill(0, Response(12000, 0.3, 1));
    s.Fill(1, Response(12000, 0.3, 2));
    s.Build(100);
    s.Build(352);
    ASSERT_FALSE(s.engine.Pair().iaccCurve.empty());
    s.SetSampleRate(kRate);  // same rate: nothing happens
    EXPECT_EQ(s.engine.Channel(0).room.energyParamsValid, 1);
    s.SetSampleRate(44100);
    EXPECT_EQ(s.maxLagSamples, 44);
    EXPECT_EQ(s.engine.Channel(0).room.energyParamsValid, 0);
    EXPECT_TRUE(s.engine.Channel(1).room.c50Band.empty());
    EXPECT_TRUE(s.engine.Pair().iaccCurve.empty());
    EXPECT_FALSE(s.store[0].samples.empty());
    s.Build(352);
    EXPECT_EQ(s.Sets()[0]->pointCount, 2 * 44 + 1);
}

// ---- shown numbers against values worked out by hand ------------------------------------
//
// Signals whose results are known in closed form, and results put in directly:
//   kDelta    left 102.4 at sample 48, right 51.2 at sample 48, 1024 samples, FFT 1024,
//             rectangle window: flat magnitudes 0.1 and 0.05, a pure delay of 48 samples
//             (1 ms), cepstra -log10(0.1) = 1 and -log10(0.05) at 0 and nothing
//             elsewhere, |left / right| = 2 in every bin.
//   kTwoTaps  one channel, 0.5 at samples 0 and 96: Schroeder 1, then 0.5 up to sample 96,
//             then nothing.
//   kPut      two responses with every band, speech and ERB result set to round values.

enum Signal { kDelta, kTwoTaps, kPut };

constexpr double kNo = std::numeric_limits<double>::quiet_NaN();  // not checked
constexpr double kEps = 1e-15;

void PutResults(State& s) {
    const auto n = static_cast<std::size_t>(s.Bands().bandCount);
    for (int c = 0; c < 2; ++c) {
        rq::RoomParams& ch = s.engine.Channel(c).room;
        rq::SpeechResult& sp = s.engine.Channel(c).speech;
        ch.t30Band.assign(n, 0.5), ch.t30 = 0.6;
        ch.t20Band.assign(n, 0.45), ch.t20 = 0.45;
        ch.edtBand.assign(n, 0.4), ch.edt = 0.3;
        ch.reverbValid = true;
        ch.c50Band.assign(n, 10.0), ch.c50 = 100.0;
        ch.c80Band.assign(n, 1.0), ch.c80 = 1.0;
        ch.d50Band.assign(n, 0.5), ch.d50 = 0.25;
        ch.d80Band.assign(n, 0.8), ch.d80 = 0.8;
        ch.l50Band.assign(n, 0.1), ch.l50 = 0.1;
        ch.l80Band.assign(n, 0.01), ch.l80 = 0.001;
        ch.tsBand.assign(n, 0.08), ch.ts = 0.1;
        ch.st1Band.assign(n, 0.1), ch.st1 = 0.01;
        ch.st2Band.assign(n, 0.2), ch.st2 = 0.2;
        ch.energyParamsValid = true;
        sp.mtf.assign(7 * 14, 0.5);
        sp.mtiSti.assign(7, 0.7);
        sp.mtiStipa.assign(7, 0.6);
        sp.speechValid = true;
    }
    const auto erb = static_cast<std::size_t>(s.Erb().erbChannelCount);
    s.engine.Pair().itdErb.assign(erb, 0.0005);
    s.engine.Pair().ildErb.assign(erb, 3.0);
    s.engine.Pair().iaccLagErb.assign(erb, 0.0002);
}

std::vector<double> Taps(std::initializer_list<std::pair<int, double>> taps) {
    std::vector<double> x(1024, 0.0);
    for (const auto& [i, v] : taps) x[static_cast<std::size_t>(i)] = v;
    return x;
}

std::unique_ptr<State> MakeState(Signal signal) {
    auto s = std::make_unique<State>();
    s->options.fftLength = 1024;
    s->options.windowType = 0;
    if (signal == kDelta) {
        s->Fill(0, Taps({{48, 102.4}}));
        s->Fill(1, Taps({{48, 51.2}}));
        s->store[0].splReference = 0.5;
        s->store[0].splOffsetDb = 94.0;
    } else if (signal == kTwoTaps) {
        s->Fill(0, Taps({{0, 0.5}, {96, 0.5}}));
    } else {
        s->Fill(0, Response(12000, 0.3, 1));
        s->Fill(1, Response(12000, 0.3, 2));
        PutResults(*s);
    }
    return s;
}

TEST(ViewRunner, ShownNumbersMatchHandValues) {
    using namespace rq;
    const double dB6 = 20 * std::log10(2.0);  // 6.0206
    struct Row {
        Signal signal;
        int code, phaseView, xUnit, yUnit;
        int set, point;
        double x, y, ref;
        const char *xText, *yText;
    };
    const Row rows[] = {
        // Time view: ms, cm and samples on x; % of full scale on y (not normalised).
        {kDelta, 0, 0, kUnitMsec, kUnitLinear, 0, 48, 1.0, 102.4, kNo, "msec", ""},
        {kDelta, 0, 0, kUnitCm, kUnitPercent, 0, 48, 34.37, 0.3125, kNo, "cm", "% normalize"},
        {kDelta, 0, 0, kUnitSamples, kUnitLinear, 1, 48, 48.0, 51.2, kNo, "Samples", ""},
        {kDelta, 0, 0, kUnitSec, kUnitLinear, 0, 47, 47 / 48000.0, 0.0, kNo, "sec", ""},
        // Spectrum: bin 10 is 468.75 Hz; dBSPL with each channel's calibration.
        {kDelta, 32, 0, kUnitHz, kUnitDb, 0, 10, 468.75, -20.0, kNo, "Hz", "dB"},
        {kDelta, 32, 0, kUnitHz, kUnitLinear, 1, 10, 468.75, 0.05, kNo, "Hz", ""},
        {kDelta, 32, 0, kUnitHz, kUnitDbSpl, 0, 10, 468.75, 94 - 20 * std::log10(5.0), kNo, "Hz",
         "dBSPL"},
        {kDelta, 32, 0, kUnitHz, kUnitDbSpl, 1, 511, 23953.125, -20 - dB6, kNo, "Hz", "dBSPL"},
        // Phase and group delay of the 48-sample delay: -2 pi k 48 / 1024 and 1 ms.
        {kDelta, 64, 0, kUnitHz, kUnitDegree, 0, 3, 140.625, -50.625, kNo, "Hz", "degree"},
        {kDelta, 64, 1, kUnitHz, kUnitDegree, 0, 10, 468.75, -168.75, kNo, "Hz", "degree"},
        {kDelta, 64, 1, kUnitHz, kUnitRadians, 1, 10, 468.75, -0.9375 * std::numbers::pi, kNo, "Hz",
         "rad"},
        {kDelta, 64, 3, kUnitHz, kUnitMsec, 0, 10, 468.75, 1.0, kNo, "Hz", "msec"},
        {kDelta, 64, 3, kUnitHz, kUnitSec, 1, 100, 4687.5, 0.001, kNo, "Hz", "sec"},
        {kDelta, 64, 3, kUnitHz, kUnitSamples, 0, 10, 468.75, 48.0, kNo, "Hz", "Samples"},
        // Cepstrum of a flat spectrum: -log10 of the level at 0 (left 1: 0 dB with 10 log10).
        {kDelta, 107, 0, kUnitMsec, kUnitDb, 0, 0, 0.0, 0.0, kNo, "msec", "dB"},
        {kDelta, 107, 0, kUnitMsec, kUnitLinear, 0, 48, 1.0, 0.0, kNo, "msec", ""},
        {kDelta, 107, 0, kUnitSec, kUnitLinear, 1, 0, 0.0, -std::log10(0.05), kNo, "sec", ""},
        // Binaural: lags -48 .. 48 samples (1 ms); ITF |left / right| = 2.
        {kDelta, 352, 0, kUnitSamples, kUnitLinear, 0, 0, -48.0, kNo, kNo, "Samples", ""},
        {kDelta, 352, 0, kUnitCm, kUnitLinear, 0, 96, 34.37, kNo, kNo, "cm", ""},
        {kDelta, 354, 0, kUnitSec, kUnitLinear, 0, 0, -0.001, kNo, kNo, "sec", ""},
        {kDelta, 353, 0, kUnitHz, kUnitDb, 0, 10, 468.75, dB6, kNo, "Hz", "dB"},
        {kDelta, 353, 0, kUnitHz, kUnitLinear, 0, 10, 468.75, 2.0, kNo, "Hz", ""},
        // Schroeder decay in 10 log10: -3.01 dB between the taps, the floor after them.
        {kTwoTaps, 97, 0, kUnitMsec, kUnitDb, 0, 50, 50 / 48.0, -10 * std::log10(2.0), kNo, "msec",
         "dB"},
        {kTwoTaps, 97, 0, kUnitCm, kUnitDb, 0, 96, 68.74, -10 * std::log10(2.0), kNo, "cm", "dB"},
        {kTwoTaps, 97, 0, kUnitSamples, kUnitDb, 0, 97, 97.0, -150.0, kNo, "Samples", "dB"},
        {kTwoTaps, 97, 0, kUnitSec, kUnitLinear, 0, 0, 0.0, 1.0, kNo, "sec", ""},
        // Band views: times in ms / samples, energies and energy ratios with 10 log10,
        // reference levels too.
        {kPut, 98, 0, kUnitHz, kUnitMsec, 0, 2, kNo, 500.0, 600.0, "Hz", "msec"},
        {kPut, 98, 0, kUnitHz, kUnitSamples, 2, 0, kNo, 19200.0, 14400.0, "Hz", "Samples"},
        {kPut, 103, 0, kUnitHz, kUnitSec, 0, 1, kNo, 0.08, 0.1, "Hz", "sec"},
        {kPut, 103, 0, kUnitHz, kUnitMsec, 1, 1, kNo, 80.0, 100.0, "Hz", "msec"},
        {kPut, 100, 0, kUnitHz, kUnitDb, 0, 0, kNo, 10.0, 20.0, "Hz", "dB"},
        {kPut, 100, 0, kUnitHz, kUnitLinear, 1, 0, kNo, 1.0, 1.0, "Hz", ""},
        {kPut, 99, 0, kUnitHz, kUnitDb, 0, 0, kNo, -dB6 / 2, -dB6, "Hz", "dB"},
        {kPut, 101, 0, kUnitHz, kUnitDb, 1, 3, kNo, -20.0, -30.0, "Hz", "dB"},
        {kPut, 104, 0, kUnitHz, kUnitDb, 2, 0, kNo, -10.0, -20.0, "Hz", "dB"},
        // Speech: MTF rows over the modulation frequencies, MTI over the octave bands.
        {kPut, 106, 0, kUnitHz, kUnitDb, 3, 0, 0.63, -dB6, kNo, "Hz", "dB"},
        {kPut, 106, 0, kUnitHz, kUnitLinear, 13, 13, 12.5, 0.5, kNo, "Hz", ""},
        {kPut, 105, 0, kUnitHz, kUnitLinear, 1, 6, 8000.0, 0.7, kNo, "Hz", ""},
        {kPut, 105, 0, kUnitHz, kUnitDb, 2, 0, 125.0, 20 * std::log10(0.6), kNo, "Hz", "dB"},
        // ERB views: lags in ms / samples; the ILD stays in dB.
        {kPut, 355, 0, kUnitHz, kUnitMsec, 0, 0, kNo, 0.5, kNo, "Hz", "msec"},
        {kPut, 355, 0, kUnitHz, kUnitSamples, 0, 5, kNo, 24.0, kNo, "Hz", "Samples"},
        {kPut, 357, 0, kUnitHz, kUnitMsec, 0, 2, kNo, 0.2, kNo, "Hz", "msec"},
        {kPut, 356, 0, kUnitHz, kUnitDb, 0, 2, kNo, 3.0, kNo, "Hz", "dB"},
    };
    std::unique_ptr<State> states[3] = {MakeState(kDelta), MakeState(kTwoTaps), MakeState(kPut)};
    for (const Row& r : rows) {
        SCOPED_TRACE("view " + std::to_string(r.code) + "/" + std::to_string(r.phaseView) +
                     " units " + std::to_string(r.xUnit) + "/" + std::to_string(r.yUnit) + " set " +
                     std::to_string(r.set) + " point " + std::to_string(r.point));
        State& s = *states[r.signal];
        s.options.phaseView = r.phaseView;
        s.selectedXUnit = r.xUnit;
        s.selectedYUnit = r.yUnit;
        ASSERT_EQ(s.Build(r.code), 0);
        const auto sets = s.Sets();
        ASSERT_LT(static_cast<std::size_t>(r.set), sets.size());
        const GraphSet& g = *sets[static_cast<std::size_t>(r.set)];
        ASSERT_LT(r.point, g.pointCount);
        const auto near = [](double want) { return 1e-9 * std::max(1.0, std::fabs(want)); };
        if (!std::isnan(r.x)) {
            EXPECT_NEAR(g.x[r.point], r.x, near(r.x));
        }
        if (!std::isnan(r.y)) {
            EXPECT_NEAR(g.y[r.point], r.y, 1e-6 * std::max(1.0, std::fabs(r.y)));
        }
        if (!std::isnan(r.ref)) {
            EXPECT_NEAR(g.referenceLevel, r.ref, near(r.ref));
        }
        EXPECT_EQ(Text(s.graph, 2), r.xText);
        EXPECT_EQ(Text(s.graph, 3), r.yText);
        for (int p = 0; p < g.pointCount; ++p) ASSERT_FALSE(std::isnan(g.y[p])) << p;
    }
}

TEST(ViewRunner, ConvertedRangesFollowTheFirstCurvesChannel) {
    using namespace rq;
    // Spectrum: magnitudes 0.1 (left, reference 0.5, offset 94) and 0.05 (right), so the
    // base range is 0.045 .. 0.11 and is shown with the left calibration.
    std::unique_ptr<State> s = MakeState(kDelta);
    s->selectedYUnit = kUnitDbSpl;
    s->Build(32);
    EXPECT_NEAR(s->currentRange[2], 20 * std::log10(0.045 / 0.5) + 94, 1e-9);
    EXPECT_NEAR(s->currentRange[3], 20 * std::log10(0.11 / 0.5) + 94, 1e-9);
    // Time view in cm: 0 .. 1023 samples.
    s->selectedXUnit = kUnitCm;
    s->selectedYUnit = kUnitPercent;
    s->Build(0);
    EXPECT_NEAR(s->currentRange[1], 1023 * 34370.0 / 48000, 1e-9);
    EXPECT_NEAR(s->currentRange[3], 1.1 * 102.4 * 100 / 32768, 1e-12);
    // Both channels normalised: the samples are fractions already, percent is times 100.
    s->store[0].normalized = s->store[1].normalized = 1;
    s->Build(0);
    EXPECT_NEAR(s->Sets()[1]->y[48], 5120.0, 1e-9);
}

TEST(ViewRunner, DecibelsOfADifferenceStayFinite) {
    using namespace rq;
    std::unique_ptr<State> s = MakeState(kPut);
    std::fill(s->engine.Channel(1).room.c50Band.begin(), s->engine.Channel(1).room.c50Band.end(), 30.0);
    s->diffActive = 1;
    s->Build(100);  // linear: C50 10 - 30 = -20, C80 1 - 1 = 0
    ASSERT_EQ(s->Sets().size(), 2u);
    EXPECT_NEAR(s->Sets()[0]->y[0], -20.0, 1e-12);
    s->selectedYUnit = kUnitDb;
    EXPECT_EQ(s->ConvertCurvesToSelectedUnits(s->graph), 1);
    EXPECT_NEAR(s->Sets()[0]->y[0], -150.0, 1e-9);  // the floor of 10 log10, not NaN
    EXPECT_NEAR(s->Sets()[1]->y[0], -150.0, 1e-9);
    s->addActive = 1;
    s->diffActive = 0;
    s->Build(100);  // in dB: 10 + 14.77
    EXPECT_NEAR(s->Sets()[0]->y[0], 10.0 + 10 * std::log10(30.0), 1e-9);
}

TEST(ViewRunner, SavedRangesAreStoredInBaseUnitsAndComeBack) {
    using namespace rq;
    struct Row {
        Signal signal;
        int code, phaseView, xUnit, yUnit;
        double shown[4], base[4];
    };
    const double pi = std::numbers::pi;
    const Row rows[] = {
        {kDelta, 0, 0, kUnitMsec, kUnitPercent, {0, 10, -50, 50}, {0, 0.01, -16384, 16384}},
        {kDelta, 0, 0, kUnitCm, kUnitLinear, {0, 343.7, -1, 1}, {0, 0.01, -1, 1}},
        {kDelta, 32, 0, kUnitHz, kUnitDb, {100, 1000, -60, 0}, {100, 1000, 1e-3 - kEps, 1 - kEps}},
        {kDelta,
         32,
         0,
         kUnitHz,
         kUnitDbSpl,
         {100, 1000, 94, 100},
         {100, 1000, 0.5 - 0.5 * kEps, 0.5 * std::pow(10.0, 0.3)}},
        {kDelta, 64, 0, kUnitHz, kUnitDegree, {0, 2000, -90, 90}, {0, 2000, -pi / 2, pi / 2}},
        {kDelta, 64, 3, kUnitHz, kUnitMsec, {0, 2000, 1, 2}, {0, 2000, 48, 96}},
        {kDelta, 107, 0, kUnitMsec, kUnitDb, {0, 5, -30, 0}, {0, 0.005, 1e-3 - kEps, 1 - kEps}},
        {kDelta, 352, 0, kUnitSamples, kUnitLinear, {-24, 24, -1, 1}, {-0.5, 0.5, -1, 1}},
        {kDelta, 354, 0, kUnitCm, kUnitLinear, {-34.37, 34.37, -1, 1}, {-1, 1, -1, 1}},
        {kDelta, 353, 0, kUnitHz, kUnitDb, {0, 8000, -20, 20}, {0, 8000, 0.1 - kEps, 10 - kEps}},
        {kTwoTaps,
         97,
         0,
         kUnitSamples,
         kUnitDb,
         {0, 480, -60, 0},
         {0, 0.01, 1e-6 - kEps, 1 - kEps}},
        {kPut, 98, 0, kUnitHz, kUnitMsec, {100, 4000, 0, 2000}, {100, 4000, 0, 2}},
        {kPut, 103, 0, kUnitHz, kUnitSamples, {100, 4000, 0, 4800}, {100, 4000, 0, 0.1}},
        {kPut, 101, 0, kUnitHz, kUnitDb, {100, 4000, -20, 0}, {100, 4000, 0.01 - kEps, 1 - kEps}},
        {kPut, 355, 0, kUnitHz, kUnitMsec, {100, 4000, -1, 1}, {100, 4000, -0.001, 0.001}},
    };
    std::unique_ptr<State> states[3] = {MakeState(kDelta), MakeState(kTwoTaps), MakeState(kPut)};
    for (const Row& r : rows) {
        SCOPED_TRACE("view " + std::to_string(r.code) + "/" + std::to_string(r.phaseView) +
                     " units " + std::to_string(r.xUnit) + "/" + std::to_string(r.yUnit));
        State& s = *states[r.signal];
        s.options.phaseView = r.phaseView;
        s.selectedXUnit = r.xUnit;
        s.selectedYUnit = r.yUnit;
        s.Build(r.code);
        s.SaveViewRange(s.graph, r.shown[0], r.shown[1], r.shown[2], r.shown[3]);
        const ViewSlot& slot = s.viewSlots[s.FindViewSlot(r.code)];
        const double stored[4] = {slot.xMin, slot.xMax, slot.yMin, slot.yMax};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(stored[i], r.base[i], 1e-12 * std::max(1.0, std::fabs(r.base[i]))) << i;
            EXPECT_DOUBLE_EQ(s.currentRange[i], r.shown[i]) << i;
        }
        // A rebuild starts from the saved range and shows it in the chosen units again.
        s.Build(r.code);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(s.currentRange[i], r.shown[i], 1e-9 * std::max(1.0, std::fabs(r.shown[i])))
                << i;
    }
}

TEST(ViewRunner, HomeGoesBackToTheRangeTheViewStartedWith) {
    using namespace rq;
    struct Row {
        Signal signal;
        int code, phaseView, xUnit, yUnit;
        double zoom[4];  // shown units
    };
    const Row rows[] = {
        {kDelta, 0, 0, kUnitMsec, kUnitPercent, {2, 5, -10, 10}},
        {kDelta, 32, 0, kUnitHz, kUnitDbSpl, {100, 1000, 90, 100}},
        {kDelta, 64, 0, kUnitHz, kUnitDegree, {0, 2000, -90, 90}},
        {kDelta, 64, 3, kUnitHz, kUnitMsec, {0, 2000, 1, 2}},
        {kTwoTaps, 97, 0, kUnitSamples, kUnitDb, {0, 480, -60, 0}},
        {kPut, 98, 0, kUnitHz, kUnitMsec, {100, 4000, 0, 2000}},
        {kDelta, 352, 0, kUnitSamples, kUnitLinear, {-24, 24, -0.5, 0.5}},
    };
    std::unique_ptr<State> states[3] = {MakeState(kDelta), MakeState(kTwoTaps), MakeState(kPut)};
    auto near = [](const double* got, const double* want) {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << i;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("view " + std::to_string(r.code) + "/" + std::to_string(r.phaseView));
        State& s = *states[r.signal];
        s.options.phaseView = r.phaseView;
        s.selectedXUnit = r.xUnit;
        s.selectedYUnit = r.yUnit;
        ViewSlot& slot = s.viewSlots[s.FindViewSlot(r.code)];
        slot.rangeSaved = 0;
        s.Build(r.code);
        const double home[4] = {s.currentRange[0], s.currentRange[1], s.currentRange[2],
                                s.currentRange[3]};
        // A zoom, kept as the view's range, and a rebuild that shows it again.
        s.graph.SetRange(r.zoom[0], r.zoom[1], r.zoom[2], r.zoom[3], true);
        s.SaveViewRange(s.graph, r.zoom[0], r.zoom[1], r.zoom[2], r.zoom[3]);
        s.Build(r.code);
        near(s.currentRange, r.zoom);
        const int redraws = s.redraws;
        s.ZoomHome(s.graph);
        EXPECT_EQ(s.redraws, redraws + 1);
        near(s.currentRange, home);
        const double shown[4] = {s.graph.lastXMin, s.graph.lastXMax, s.graph.lastYMin,
                                 s.graph.lastYMax};
        near(shown, home);
        // The view keeps it as its saved range: a rebuild shows it again.
        EXPECT_EQ(slot.rangeSaved, 1);
        s.Build(r.code);
        near(s.currentRange, home);
    }
}

TEST(ViewRunner, HomeFollowsAUnitChangeMadeAfterTheBuild) {
    using namespace rq;
    std::unique_ptr<State> s = MakeState(kDelta);
    s->selectedXUnit = kUnitSec;
    s->selectedYUnit = kUnitLinear;
    s->Build(0);
    const double home[4] = {s->currentRange[0], s->currentRange[1], s->currentRange[2],
                            s->currentRange[3]};
    s->selectedXUnit = kUnitMsec;  // the list's change converts the curves, no build
    s->selectedYUnit = kUnitPercent;
    ASSERT_EQ(s->ConvertCurvesToSelectedUnits(s->graph), 1);
    s->SaveViewRange(s->graph, 1, 2, -5, 5);
    s->ZoomHome(s->graph);
    const double f = 100.0 / 32768;  // linear samples to percent of full scale
    EXPECT_NEAR(s->currentRange[0], home[0] * 1000, 1e-9);
    EXPECT_NEAR(s->currentRange[1], home[1] * 1000, 1e-9);
    EXPECT_NEAR(s->currentRange[2], home[2] * f, 1e-12);
    EXPECT_NEAR(s->currentRange[3], home[3] * f, 1e-12);
    EXPECT_NEAR(s->graph.lastXMax, home[1] * 1000, 1e-9);
}

TEST(ViewRunner, TransferFunctionIsMadeOnEveryBuild) {
    std::unique_ptr<State> s = MakeState(kDelta);
    s->Build(353);
    const int calls = s->engine.kernelCalls;
    s->Build(353);
    EXPECT_EQ(s->engine.kernelCalls, calls + 1);  // the spectra and the correlation are reused
    ASSERT_EQ(s->Sets().size(), 1u);
    EXPECT_NEAR(s->Sets()[0]->y[10], 2.0, 1e-9);
}

}  // namespace

// With "Binaural" selected the Time, FFT and Phase buttons keep bit 256 in the view code;
// those are still the time, spectrum and phase views, with their curves and units.
TEST(ViewRunner, TimeSpectrumAndPhaseInBinauralMode) {
    for (int group : {0, 32, 64}) {
        SCOPED_TRACE(group);
        State mono, bin;
        for (State* s : {&mono, &bin}) {
            s->Fill(0, Response(6000, 0.3, 1));
            s->Fill(1, Response(6000, 0.6, 9, 0.4));
        }
        ASSERT_EQ(mono.Build(group), 0);
        ASSERT_EQ(bin.Build(group | 256), 0);
        const auto a = mono.Sets(), b = bin.Sets();
        ASSERT_EQ(a.size(), 2u);
        ASSERT_EQ(b.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(b[i]->name, a[i]->name);
            EXPECT_EQ(b[i]->y, a[i]->y);
        }
        EXPECT_EQ(Text(bin.graph, 0), Text(mono.graph, 0));
        EXPECT_EQ(bin.FindViewSlot(group | 256), mono.FindViewSlot(group));
    }
}
