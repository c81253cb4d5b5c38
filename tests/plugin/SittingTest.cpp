// A whole sitting of a user, through the operations alone: a pair loaded, every view visited
// with its options changed on the way, the filter set and linked, the rate changed, the
// markers dragged, a table tab and a 3D kind picked. Whatever the results cached on the way,
// every view, every tab and every 3D kind then shows what a state that was given the final
// settings at once shows, to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RecordingMessages.h"
#include "TestSupport.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "plugin/PlugInState.h"
#include "plugin/TableLink.h"
#include "table/TableModel.h"
#include "view3d/Waterfall.h"

namespace {

using Field = rq::PlugInState::FilterField;
using Switch = rq::PlugInState::FilterSwitch;

// A state on a graph of its own that answers "Yes" to the two-channel question.
class Sitting : public rq::PlugInState {
public:
    Sitting() : PlugInState(48000, 1) {
        messages = &recorder;
        viewGraph = &graph;
        viewProgress = &progress;
    }
    // The load button with a two-channel file: both channels.
    void LoadPair(const std::string& path) {
        recorder.answers.push_back(rq::kAnswerYes);
        const int r = LoadChannel(0, path.c_str(), rq::kFileWave16, true, 0, 1, 0, 1);
        ASSERT_EQ(r, 0);
        LoadFinished(0, true);
        ASSERT_GT(store[1].sampleCount, 0);
    }
    // The graph's markers dragged to these places (seconds) and let go.
    void DragSelectors(double start, double end) {
        graph.selectorStart = start;
        graph.selectorEnd = end;
        MoveSelectors();
    }
    void DragArrival(double left, double right) {
        graph.arrivalPos[0] = left;
        graph.arrivalPos[1] = right;
        MoveArrival();
    }
    rqtest::RecordingMessages recorder;
    rq::GraphModel graph;
    rq::NullProgress progress;
};

// A two-channel 16-bit wave file of two decaying responses at 44100 Hz.
std::string PairFile(const std::string& dir) {
    const int n = 13230, fs = 44100;
    std::vector<int> v[2];
    for (int c = 0; c < 2; ++c) {
        unsigned s = 11u + c;
        v[c].assign(n, 0);
        const int direct = 90 + 17 * c;
        for (int i = direct; i < n; ++i) {
            s = s * 1664525u + 1013904223u;
            const double u = ((s >> 8) & 0xFFFF) / 32768.0 - 1.0;
            v[c][i] = static_cast<int>(6000.0 * u * std::exp(-6.9 * (i - direct) / (0.25 * fs)));
        }
        v[c][direct] = 26000;
    }
    std::vector<unsigned char> b;
    auto put = [&](uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(x >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    put(36 + n * 4, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(fs, 4);
    put(fs * 4, 4);
    put(4, 2);
    put(16, 2);
    tag("data");
    put(n * 4, 4);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) put(static_cast<uint16_t>(v[c][i]), 2);
    const std::string path = dir + "/pair.wav";
    EXPECT_TRUE(rqtest::WriteBytes(path, b));
    return path;
}

// The user's sitting: every operation in an order a user might take.
void Sit(Sitting& s, const std::string& path) {
    s.LoadPair(path);
    s.SelectGroup(rq::kViewSpectrum);
    s.SetFftLength(8192);
    s.SetWindow(1);
    s.SetSmoothing(12);
    s.SelectUnits(rq::kUnitHz, rq::kUnitLinear);
    s.SelectGroup(rq::kViewPhase);
    s.SetPhaseView(2);
    s.SetFftLength(2048);
    s.SelectGroup(rq::kViewTime);
    s.SetShowArrival(true);
    s.SetBandDivision(7);
    s.SetBandFilter(3);
    s.SetShowSelectors(true);
    s.DragSelectors(0.002, 0.25);
    s.DragArrival(0.0025, 0.003);
    s.SelectOther(0);  // ETC
    s.SetShowSchroeder(true);
    s.SelectMeasurement(2);  // reverberation times
    s.SelectMeasurement(4);  // clarity
    s.SetBandDivision(21);
    s.SelectMeasurement(10);  // MTF
    s.SetNormalize(1, 1);
    s.SelectMeasurement(11);  // cepstrum
    s.SetFftLength(4096);
    // The filter window: a high-pass on the left, linked to the right, a notch, a gain.
    s.SetFilterSwitch(0, Switch::Iir, true);
    s.SetFilterKind(0, rq::kHighPass);
    s.SetFilterValue(0, Field::LowFreq, 120);
    s.SetFilterPrototype(0, rq::kLinkwitzRiley);
    s.SetFilterLink(0, true);
    s.SetFilterSwitch(1, Switch::Notch, true);
    s.SetFilterValue(0, Field::NotchFreq, 900);
    s.SetFilterLink(0, false);
    s.SetFilterGainUnit(1, rq::kGainDb);
    s.SetFilterValue(1, Field::Gain, 4.5);
    s.SetFilterBypass(0, true);
    s.SetFilterBypass(0, false);
    s.SelectFamily(true);
    s.SetLag(2.0);
    s.SelectMeasurement(1);  // ITF
    s.SetSmoothing(24);
    s.SelectMeasurement(5);  // IACC vs frequency
    s.SetSampleRate(48000);
    s.SelectMeasurement(3);  // ITD vs frequency
    s.InvertChannels();
    s.SelectFamily(false);
    s.SelectGroup(rq::kViewSpectrum);
}

// The same final settings, given at once to a state that computed nothing before.
void Given(Sitting& s, const Sitting& sat, const std::string& path) {
    s.LoadPair(path);
    s.SetSampleRate(48000);
    s.SetFftLength(sat.options.fftLength);
    s.SetWindow(sat.options.windowType);
    s.SetSmoothing(sat.options.smoothing);
    s.SetBandDivision(sat.options.bandDivision);
    s.SetShowArrival(sat.options.showArrival != 0);
    s.SetShowSelectors(sat.options.showSelectors != 0);
    s.SetShowSchroeder(sat.options.showSchroeder != 0);
    s.SelectView(rq::kViewTime, 0);
    s.SetBandFilter(sat.options.selectedBand);
    s.SetLag((sat.maxLagSamples + 0.5) * 1000.0 / sat.SampleRate());
    s.SelectGroup(rq::kViewSpectrum);
    s.SelectUnits(rq::kUnitHz, rq::kUnitLinear);
    s.InvertChannels();
    s.SetNormalize(0, sat.store[0].normalized);
    s.SetFilterSettings(0, sat.FilterSettingsOf(0));
    s.SetFilterSettings(1, sat.FilterSettingsOf(1));
    // The markers where the sitting left them (in the time view's seconds).
    auto at = [](int index) { return (index + 0.5) / 48000.0; };
    s.DragSelectors(at(sat.store[0].selStart), at(sat.store[0].selEnd));
    s.DragArrival(at(sat.store[0].arrivalIndex), at(sat.store[1].arrivalIndex));
}

void ExpectSameCurves(const rq::GraphModel& a, const rq::GraphModel& b) {
    const auto sa = a.GetSets(), sb = b.GetSets();
    ASSERT_EQ(sa.size(), sb.size());
    for (size_t i = 0; i < sa.size(); ++i) {
        EXPECT_EQ(sa[i]->name, sb[i]->name);
        EXPECT_EQ(sa[i]->colour, sb[i]->colour);
        ASSERT_EQ(sa[i]->pointCount, sb[i]->pointCount) << sa[i]->name;
        for (int p = 0; p < sa[i]->pointCount; ++p) {
            ASSERT_EQ(sa[i]->x[p], sb[i]->x[p]) << sa[i]->name << " point " << p;
            ASSERT_EQ(sa[i]->y[p], sb[i]->y[p]) << sa[i]->name << " point " << p;
        }
    }
}

std::vector<std::string> Cells(const rq::GridModel& g) {
    std::vector<std::string> cells;
    auto row = [&](int r) {
        for (int c = 0; c < g.ColumnCount(); ++c) {
            const std::string* t = g.CellText(c, r);
            cells.push_back(t ? *t : "<none>");
        }
    };
    row(rq::GridModel::kHeaderIndex);
    for (int r = 0; r + 1 < g.RowCount(); ++r) row(r);
    return cells;
}

void CompareSitting(const std::string& path) {
    Sitting sat, given;
    Sit(sat, path);
    Given(given, sat, path);

    // The state itself.
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(sat.store[c].samples, given.store[c].samples) << c;
        EXPECT_EQ(sat.store[c].selStart, given.store[c].selStart);
        EXPECT_EQ(sat.store[c].selEnd, given.store[c].selEnd);
        EXPECT_EQ(sat.store[c].arrivalIndex, given.store[c].arrivalIndex);
        EXPECT_EQ(sat.filterApplied[c], given.filterApplied[c]);
    }
    EXPECT_EQ(sat.maxLagSamples, given.maxLagSamples);

    // Every view, the sitting's state having cached on the way, the other fresh.
    for (const rq::ViewDescriptor& v : rq::ViewCatalogue()) {
        SCOPED_TRACE(v.cliName);
        sat.SelectView(v.code, v.phaseView);
        given.SelectView(v.code, v.phaseView);
        EXPECT_FALSE(sat.lastBuildStatus.Incomplete());
        EXPECT_GT(sat.graph.SetCount(), 0u);
        ExpectSameCurves(sat.graph, given.graph);
    }

    // A table tab picked, then every tab of both channels.
    for (const rq::TableTab& tab : rq::TableTabs()) {
        for (int c = 0; c < (tab.usesBothChannels ? 1 : 2); ++c) {
            SCOPED_TRACE(std::string(tab.cliName) + " channel " + std::to_string(c));
            std::vector<std::string> cells[2];
            Sitting* states[2] = {&sat, &given};
            for (int k = 0; k < 2; ++k) {
                rq::TableState table;
                table.sampleRate = states[k]->SampleRate();
                ASSERT_TRUE(table.ChooseTab(tab.id, true));
                ASSERT_TRUE(table.ChooseChannel(c, true));
                rq::GridModel grid;
                rq::NullProgress none;
                ASSERT_TRUE(table.Fill(rq::TableContextOf(*states[k]), grid, none).filled);
                cells[k] = Cells(grid);
            }
            EXPECT_EQ(cells[0], cells[1]);
        }
    }

    // A 3D kind picked, then every kind.
    for (const rq::WaterfallKindInfo& kind : rq::WaterfallKinds()) {
        SCOPED_TRACE(kind.cli);
        rq::WaterfallMatrix data[2];
        Sitting* states[2] = {&sat, &given};
        for (int k = 0; k < 2; ++k) {
            rq::Waterfall w;
            w.sampleRate = states[k]->SampleRate();
            w.kind = kind.kind;
            w.channel = 1;
            w.BuildParameterLists(states[k]->store[1].sampleCount);
            rq::NullProgress none;
            rq::SilentMessages quiet;
            ASSERT_EQ(w.ComputeData(states[k]->store, states[k]->engine.Erb(),
                                    states[k]->maxLagSamples, none, quiet),
                      0);
            data[k] = w.data;
        }
        EXPECT_GT(data[0].rows, 0);
        EXPECT_EQ(data[0].rows, data[1].rows);
        EXPECT_EQ(data[0].columns, data[1].columns);
        EXPECT_EQ(data[0].values, data[1].values);
    }
}

TEST(Sitting, EveryViewTabAndKindShowsWhatTheFinalSettingsGiveAtOnce) {
    CompareSitting(PairFile(rqtest::TempDir("sitting")));
}

TEST(Sitting, OnAMeasuredBinauralResponse) {
    const std::string path = rqtest::SharedIr("seminar_brir_clap_kemar.wav");
    if (path.empty()) GTEST_SKIP() << "the measured responses are not beside the project";
    CompareSitting(path);
}

}  // namespace
