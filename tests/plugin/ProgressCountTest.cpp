// The progress bar's count: for every view and every table tab, the steps announced when the
// bar begins are the steps the kernels then make, so the bar ends full; and a view or tab
// whose results are all there begins no bar.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DecayingNoise.h"
#include "engine/ViewCatalogue.h"
#include "plugin/PlugInState.h"
#include "plugin/TableLink.h"
#include "table/TableModel.h"

namespace {

constexpr int kRate = 48000;

// Counts what a computation announces and what it makes.
class CountingProgress final : public rq::Progress {
public:
    void Begin(int steps) override {
        ++begins;
        announced += steps;
    }
    bool Step() override {
        ++made;
        return true;
    }
    void End(int) override { ++ends; }
    int begins = 0, ends = 0, announced = 0, made = 0;
};

// Decaying noise behind a direct sound (T60 about 0.4 s), a little different per channel.
std::vector<double> Response(int n, int direct, unsigned seed) {
    return rqtest::DecayingNoise(n, direct, seed, {0.8, 0.3, 0.4}, kRate);
}

// A pair of 0.4 s responses with the selection a part of the files, so that counts that
// follow the file's length instead of the selection's show.
class Pair : public rq::PlugInState {
public:
    Pair() : PlugInState(kRate, 1) {
        for (int c = 0; c < 2; ++c) {
            store.Fill(c, Response(19200, 90 + 25 * c, 7u + c));
            PrepareChannel(c, rq::kFileFloat64);
            store[c].selStart = store[c].selectorStart = 40;
            store[c].selEnd = store[c].selectorEnd = 15000;
        }
        selectedXUnit = selectedYUnit = -1;
        maxLagSamples = 30;
    }
    rq::GraphModel graph;
};

struct ViewVariant {
    const char* what;
    int smoothing = 0, selectedBand = -99, showSchroeder = 0, fftLength = 4096;
};

TEST(ProgressCount, EveryViewAnnouncesTheStepsItMakes) {
    const ViewVariant variants[] = {
        {"defaults"},
        {"sliding smoothing", 12},
        {"band averages", 1000},
        {"time view band and Schroeder overlay", 0, 5, 1},
        {"long FFT", 0, -99, 0, 65536},
    };
    for (const ViewVariant& v : variants) {
        for (const rq::ViewDescriptor& view : rq::ViewCatalogue()) {
            SCOPED_TRACE(std::string(v.what) + ", view " + view.cliName);
            Pair s;
            s.options.smoothing = v.smoothing;
            s.options.selectedBand = v.selectedBand;
            s.options.showSchroeder = v.showSchroeder;
            s.options.fftLength = v.fftLength;
            s.options.phaseView = view.phaseView;
            s.viewCode = view.code;

            CountingProgress cold;
            EXPECT_EQ(s.BuildView(s.graph, cold), 0);
            EXPECT_LE(cold.begins, 1);
            EXPECT_EQ(cold.announced, cold.made);
            EXPECT_EQ(cold.begins, cold.announced > 0 ? 1 : 0);
            EXPECT_EQ(cold.ends, 1);
            EXPECT_GT(s.graph.SetCount(), 0u);

            // Everything is there now (the transfer function apart, which its view always
            // makes again, and announces again).
            CountingProgress warm;
            s.BuildView(s.graph, warm);
            EXPECT_EQ(warm.announced, warm.made);
            if (view.code != rq::kViewItf) {
                EXPECT_EQ(warm.announced, 0);
            }
        }
    }
}

TEST(ProgressCount, EveryTabAnnouncesTheStepsItMakes) {
    for (const int smoothing : {0, 24}) {
        for (const rq::TableTab& tab : rq::TableTabs()) {
            for (int c = 0; c < (tab.usesBothChannels ? 1 : 2); ++c) {
                SCOPED_TRACE(std::string(tab.cliName) + " channel " + std::to_string(c) +
                             " smoothing " + std::to_string(smoothing));
                Pair s;
                s.options.smoothing = smoothing;
                rq::TableState table;
                table.sampleRate = kRate;
                ASSERT_TRUE(table.ChooseTab(tab.id, true));
                ASSERT_TRUE(table.ChooseChannel(c, true));
                rq::GridModel grid;
                CountingProgress cold;
                const rq::TableFillResult r = table.Fill(rq::TableContextOf(s), grid, cold);
                EXPECT_TRUE(r.filled);
                EXPECT_FALSE(r.status.Incomplete());
                EXPECT_EQ(cold.announced, cold.made);
                EXPECT_EQ(cold.begins, cold.announced > 0 ? 1 : 0);
                EXPECT_EQ(cold.ends, cold.begins);
                if (tab.needs) {
                    EXPECT_GT(cold.made, 0);
                }

                CountingProgress warm;
                table.Fill(rq::TableContextOf(s), grid, warm);
                EXPECT_EQ(warm.begins, 0);
                EXPECT_EQ(warm.made, 0);
            }
        }
    }
}

// The tables and the views share the records: a tab after its view computes nothing, and a
// view after its tab neither, whatever the two ask for.
TEST(ProgressCount, ViewsAndTabsShareWhatTheyCompute) {
    const struct {
        int view, tab;
    } pairs[] = {{rq::kViewSpectrum, rq::kTabFrequency}, {rq::kViewPhase, rq::kTabPhase},
                 {rq::kViewMtf, rq::kTabSpeech},         {rq::kViewClarity, rq::kTabIso3382},
                 {rq::kViewReverb, rq::kTabReverb},      {rq::kViewIaccFreq, rq::kTabBinauralFreq}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.view);
        Pair s;
        s.viewCode = p.view;
        rq::NullProgress none;
        s.BuildView(s.graph, none);
        rq::TableState table;
        table.sampleRate = kRate;
        ASSERT_TRUE(table.ChooseTab(p.tab, true));
        rq::GridModel grid;
        CountingProgress afterView;
        table.Fill(rq::TableContextOf(s), grid, afterView);
        EXPECT_EQ(afterView.made, 0);
    }
}

}  // namespace
