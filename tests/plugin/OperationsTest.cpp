// The operations of the plug-in state as the windows call them: view transitions, the
// family refusal, marker clamping, the lag, the colour swap, what each option drops, one
// build per command with the table and the 3D window told after it, and a load that derives
// each channel once with the file's rate in force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DecayingNoise.h"
#include "RecordingMessages.h"
#include "TestSupport.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "plugin/PlugInState.h"

namespace {

using Field = rq::PlugInState::FilterField;
using Switch = rq::PlugInState::FilterSwitch;

constexpr int kRate = 48000;

std::vector<double> Response(int n, int direct, unsigned seed) {
    return rqtest::DecayingNoise(n, direct, seed, {20000.0, 3000.0, 0.3}, kRate);
}

// A state on a graph of its own, with a log of what it tells the windows.
class Ops : public rq::PlugInState {
public:
    Ops() : PlugInState(kRate, 1) {
        messages = &recorder;
        viewGraph = &graph;
    }
    void Fill(int c, std::vector<double> x) {
        store.Fill(c, std::move(x));
        PrepareChannel(c, rq::kFileFloat64);
    }
    void Pair(int n = 9600) {
        Fill(0, Response(n, 100, 1));
        Fill(1, Response(n, 130, 2));
        controlsEnabled = 1;
    }
    struct Told {
        unsigned changes;
        int builds;  // builds made when it was told
    };
    // The load button's way: the file read, then the command's bookkeeping.
    void Load(int c, const std::string& path) {
        ASSERT_EQ(LoadChannel(c, path.c_str(), rq::kFileWave16, false, 0, 1, 0, 1), 0) << path;
        LoadFinished(c, true);
    }
    rqtest::RecordingMessages recorder;
    rq::GraphModel graph;
    std::vector<Told> told;
    std::string label;  // what the "Show Arrival" box shows
    unsigned All() const {
        unsigned all = 0;
        for (const Told& t : told) all |= t.changes;
        return all;
    }

protected:
    void OnChanged(unsigned changes) override { told.push_back({changes, builds}); }
    void ShowArrivalLabel(const char* text) override { label = text; }
};

// A mono 16-bit wave file of Response(n, direct) in `dir`.
std::string WaveFile(const std::string& dir, const char* name, int rate, int n, int direct) {
    const std::string path = dir + "/" + name;
    rq::WavClass writer;
    EXPECT_EQ(rq::WriteWaveFile(writer, path, Response(n, direct, 7), rate), 0);
    return path;
}

TEST(Operations, ViewButtonsListsAndFamiliesMoveBetweenViews) {
    struct Step {
        const char* what;
        void (*run)(Ops&);
        int code;
    };
    const Step steps[] = {
        {"FFT", [](Ops& s) { s.SelectGroup(rq::kViewSpectrum); }, 32},
        {"Other with the list's ETC", [](Ops& s) { s.SelectOther(0); }, 96},
        {"Clarity", [](Ops& s) { s.SelectMeasurement(4); }, 100},
        // Time, FFT and Phase keep the family and the sub-view bits (0x11F).
        {"Phase from Clarity", [](Ops& s) { s.SelectGroup(rq::kViewPhase); }, 68},
        {"Time", [](Ops& s) { s.SelectGroup(rq::kViewTime); }, 4},
        {"Binaural in the time group", [](Ops& s) { s.SelectFamily(true); }, 260},
        {"Other keeps the family", [](Ops& s) { s.SelectOther(5); }, 357},
        {"Mono in the other group: ETC", [](Ops& s) { s.SelectFamily(false); }, 96},
        {"Binaural in the other group: IACC vs Time", [](Ops& s) { s.SelectFamily(true); }, 352},
        {"ILD", [](Ops& s) { s.SelectMeasurement(4); }, 356},
    };
    Ops s;
    s.Pair();
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        const int before = s.viewCode, builds = s.builds;
        k.run(s);
        EXPECT_EQ(s.viewCode, k.code);
        EXPECT_EQ(s.previousViewCode, before);
        EXPECT_EQ(s.builds, builds + 1);
        EXPECT_NE(s.CurrentView(), nullptr);
    }
    EXPECT_EQ(s.binauralMode, 1);

    // The group in force again (the click unticked its button): nothing happens.
    s.SelectFamily(false);
    s.SelectGroup(rq::kViewTime);
    const int previous = s.previousViewCode, builds = s.builds;
    s.told.clear();
    s.SelectGroup(rq::kViewTime);
    EXPECT_EQ(s.previousViewCode, previous);
    EXPECT_EQ(s.builds, builds);
    EXPECT_TRUE(s.told.empty());
    s.SelectOther(3);
    EXPECT_EQ(s.viewCode, 99);
    s.SelectOther(7);  // the "Other" button of the other group in force
    EXPECT_EQ(s.viewCode, 99);
    EXPECT_EQ(s.builds, builds + 1);
}

TEST(Operations, BinauralNeedsARightChannel) {
    Ops s;
    s.Fill(0, Response(4800, 100, 1));
    s.SelectOther(0);
    const int builds = s.builds;
    s.told.clear();
    EXPECT_FALSE(s.SelectFamily(true));
    EXPECT_EQ(s.recorder.Texts(),
              std::vector<std::string>{"This information is not available on a single impulse "
                                       "response."});
    EXPECT_EQ(s.recorder.shown[0].caption, "Warning");
    EXPECT_EQ(s.viewCode, 96);
    EXPECT_EQ(s.binauralMode, 0);
    EXPECT_EQ(s.builds, builds);
    ASSERT_EQ(s.told.size(), 1u);
    EXPECT_EQ(s.told[0].changes, rq::kChangedFamily);  // the list shows "Mono" again
}

TEST(Operations, MarkersAreHeldInsideTheChannels) {
    Ops s;
    s.Pair(4800);
    // The time view in seconds: 4800 samples are 0.1 s.
    struct Arrival {
        double left, right;
        int leftIndex, rightIndex;
    } arrivals[] = {{10.0, 0.001, 4799, 48}, {-1.0, 0.05, 0, 2400}, {NAN, 1e300, 0, 4799}};
    for (const Arrival& k : arrivals) {
        s.graph.arrivalPos[0] = k.left;
        s.graph.arrivalPos[1] = k.right;
        s.MoveArrival();
        EXPECT_EQ(s.store[0].arrivalIndex, k.leftIndex) << k.left;
        EXPECT_EQ(s.store[1].arrivalIndex, k.rightIndex) << k.right;
        EXPECT_DOUBLE_EQ(s.graph.arrivalPos[0], k.leftIndex / 48000.0);
    }
    struct Selector {
        double start, end;  // seconds
        int selStart, selEnd;
    } selectors[] = {{0.01, 0.005, 240, 480},
                     {-0.5, 0.002, 0, 96},
                     {0.05, 5.0, 2400, 4799},
                     {0.002, -0.5, 0, 96}};
    for (const Selector& k : selectors) {
        s.graph.selectorStart = k.start;
        s.graph.selectorEnd = k.end;
        s.MoveSelectors();
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(s.store[c].selStart, k.selStart) << k.start;
            EXPECT_EQ(s.store[c].selectorStart, k.selStart);
            EXPECT_EQ(s.store[c].selEnd, k.selEnd) << k.end;
        }
    }
}

TEST(Operations, TheLagIsHeldToOneSecond) {
    const struct {
        double typed;
        int lag;
        double shown;
    } cases[] = {{0, 0, 0.0}, {-3, 0, 0.0}, {5000, 48000, 1000.0}, {2, 96, 2.0}, {NAN, 0, 0.0}};
    for (const auto& k : cases) {
        Ops s;
        EXPECT_EQ(s.SetLag(k.typed), k.shown) << k.typed;
        EXPECT_EQ(s.maxLagSamples, k.lag) << k.typed;
    }
}

// A lag typed in the box and the same lag carried through a rate change give the same count:
// the exact lag x fs / 1000 (here whole numbers, which a product through ms / 1000 misses).
TEST(Operations, ATypedLagCountsAsARateChangeDoes) {
    const struct {
        double ms;
        int rate;
        int lag;
    } cases[] = {{350, 44100, 15435}, {0.7, 44100, 30}, {290, 48000, 13920}, {1000, 44100, 44100}};
    for (const auto& k : cases) {
        Ops s;
        s.SetSampleRate(k.rate);
        s.SetLag(k.ms);
        EXPECT_EQ(s.maxLagSamples, k.lag) << k.ms << " ms at " << k.rate;
    }
}

TEST(Operations, TheBackgroundSwapsTheColoursOfEveryCurve) {
    Ops s;
    s.Pair();
    s.SelectOther(4);  // clarity: two curves a channel
    ASSERT_EQ(s.graph.SetCount(), 4u);
    s.SwapBackground(1);
    for (const rq::GraphSet* set : s.graph.GetSets()) {
        const int c = set->channel;
        const int k = set->name.rfind("C50", 0) == 0 ? 1 : 0;
        EXPECT_EQ(set->colour, s.colourSets[2 + c][k]) << set->name;
    }
    EXPECT_EQ(s.graph.arrivalColour[1], s.colourSets[3][7]);
    EXPECT_EQ(s.store[1].curveColours[0], s.colourSets[3][0]);
    s.SwapBackground(0);
    EXPECT_EQ(s.graph.Set(0)->colour, s.colourSets[0][1]);
}

// Each option drops what it makes stale and nothing else; the value in force changes nothing.
TEST(Operations, OptionsDropWhatTheyMakeStale) {
    Ops s;
    s.Pair();
    s.SelectGroup(rq::kViewSpectrum);
    s.SelectOther(0);        // ETC
    s.SelectMeasurement(4);  // clarity
    auto& r = s.engine.Channel(0);
    ASSERT_FALSE(r.spectrum.empty());
    ASSERT_FALSE(r.etc.empty());
    ASSERT_TRUE(r.room.energyParamsValid);

    const int builds = s.builds, calls = s.engine.kernelCalls;
    s.SetFftLength(s.options.fftLength);
    s.SetWindow(s.options.windowType);
    s.SetSmoothing(s.options.smoothing);
    s.SetBandDivision(s.options.bandDivision);
    EXPECT_EQ(s.builds, builds);
    EXPECT_EQ(s.engine.kernelCalls, calls);

    s.SetSmoothing(12);  // the magnitudes only
    EXPECT_TRUE(r.magnitude.empty());
    EXPECT_FALSE(r.spectrum.empty());
    EXPECT_TRUE(r.room.energyParamsValid);
    s.SetFftLength(8192);  // the spectrum family and the band sets; not the decay curves
    EXPECT_TRUE(r.spectrum.empty());
    EXPECT_FALSE(r.etc.empty());
    EXPECT_TRUE(r.room.energyParamsValid);  // the clarity view made them again
    EXPECT_EQ(s.optionsCopy.fftLength, 8192);
    s.SelectGroup(rq::kViewTime);
    s.SetBandFilter(3);
    s.SetBandDivision(7);  // in the time view the band filter starts at broadband again
    EXPECT_EQ(s.options.selectedBand, -99);
    EXPECT_EQ(s.Bands().bandCount, 7);
    EXPECT_FALSE(r.room.energyParamsValid);
}

// However many operations a command holds, the view is built once at its end; the table and
// the 3D window are told after that build, the controls at once.
TEST(Operations, ACommandBuildsOnceAndTellsTheTableAfter) {
    Ops s;
    s.Pair();
    s.told.clear();
    const int builds = s.builds;
    {
        rq::PlugInState::Command command(s);
        s.SelectGroup(rq::kViewSpectrum);
        s.SetFftLength(1024);
        s.SetWindow(2);
        s.SetNormalize(0, 1);
        EXPECT_EQ(s.builds, builds);
    }
    EXPECT_EQ(s.builds, builds + 1);
    ASSERT_FALSE(s.told.empty());
    const Ops::Told& last = s.told.back();
    EXPECT_EQ(last.changes, rq::kRefreshTable | rq::kRefresh3D);
    EXPECT_EQ(last.builds, builds + 1);
    for (size_t i = 0; i + 1 < s.told.size(); ++i) {
        EXPECT_EQ(s.told[i].changes & rq::kChangesAfterBuild, 0u);
        EXPECT_EQ(s.told[i].builds, builds);
    }
}

// What the table shows is refilled after whatever dropped it: a marker drag, a filter change,
// an option of the transfer function's view.
TEST(Operations, TheTableFollowsEveryChangeOfItsResults) {
    Ops s;
    s.Pair();
    s.SelectFamily(true);
    s.SelectMeasurement(1);  // ITF
    const struct {
        const char* what;
        void (*run)(Ops&);
    } cases[] = {
        {"arrival", [](Ops& o) { o.graph.arrivalPos[0] = 0.01, o.MoveArrival(); }},
        {"selectors", [](Ops& o) { o.graph.selectorEnd = 0.1, o.MoveSelectors(); }},
        {"filter", [](Ops& o) { o.SetFilterSwitch(0, Switch::DcReject, true); }},
        {"FFT length in the ITF view", [](Ops& o) { o.SetFftLength(2048); }},
        {"smoothing in the ITF view", [](Ops& o) { o.SetSmoothing(24); }},
        {"lag", [](Ops& o) { o.SetLag(3.0); }},
    };
    for (const auto& k : cases) {
        s.told.clear();
        k.run(s);
        EXPECT_TRUE(s.All() & rq::kRefreshTable) << k.what;
    }
}

// A load that brings another rate: the chain is designed for it before the channel is
// derived, once; the other channel is filtered again at the new rate.
TEST(Operations, ALoadDerivesEachChannelOnceAtTheFilesRate) {
    // Counts the derivations of each channel on the way to the state's chain.
    struct Counting final : rq::SampleStage {
        rq::SampleStage* chain = nullptr;
        int applied[2] = {0, 0};
        void Apply(int c, std::vector<double>& x) override {
            ++applied[c == 1 ? 1 : 0];
            chain->Apply(c, x);
        }
    };
    const std::string dir = rqtest::TempDir("operations");
    auto wave = [&](const char* name, int rate, const std::vector<double>& x) {
        const std::string path = dir + "/" + name;
        rq::WavClass writer;
        EXPECT_EQ(rq::WriteWaveFile(writer, path, x, rate), 0);
        return path;
    };
    const std::string a = wave("a.wav", 48000, Response(6000, 100, 1));
    const std::string b = wave("b.wav", 22050, Response(6000, 80, 2));

    Ops s;
    Counting counting;
    counting.chain = &s.filterChain;
    s.store.filterStage = &counting;
    ASSERT_EQ(s.LoadChannel(1, a.c_str(), rq::kFileWave16, false, 0, 1, 0, 1), 0);
    s.SetFilterSwitch(0, Switch::Iir, true);
    s.SetFilterSwitch(1, Switch::Iir, true);
    counting.applied[0] = counting.applied[1] = 0;

    ASSERT_EQ(s.LoadChannel(0, b.c_str(), rq::kFileWave16, false, 0, 1, 0, 1), 0);
    ASSERT_EQ(s.SampleRate(), 22050);
    EXPECT_EQ(counting.applied[0], 1);
    EXPECT_EQ(counting.applied[1], 1);  // its low-pass is designed for the new rate
    EXPECT_EQ(s.filterChain.SampleRate(), 22050);
    EXPECT_EQ(s.filterChain.settings[0].highFreq, 5000.0);
    for (int c = 0; c < 2; ++c) {
        rq::FilterChain fresh;
        fresh.SetSampleRate(22050);
        std::vector<double> want = s.store[c].loadedSamples;
        fresh.Run(s.filterChain.settings[c], want.data(), static_cast<int>(want.size()));
        EXPECT_EQ(s.store[c].samples, want) << c;
    }
    EXPECT_EQ(s.filterApplied[0], 1);
    EXPECT_EQ(s.filterApplied[1], 1);

    // A rate from the box filters both channels again.
    counting.applied[0] = counting.applied[1] = 0;
    s.SetSampleRate(8000);
    EXPECT_EQ(counting.applied[0], 1);
    EXPECT_EQ(counting.applied[1], 1);
    EXPECT_EQ(s.filterChain.settings[0].highFreq, 4000.0);
    s.store.filterStage = &s.filterChain;
}

// Samples the filter chain cannot keep finite are silenced and reported however they reach
// it: a load through an active chain and a new rate, as well as a change of a setting.
TEST(Operations, AChainThatOverflowsSilencesAndSaysSoOnLoadAndRate) {
    const std::string dir = rqtest::TempDir("operations-overflow");
    const std::string path = dir + "/huge.f64";
    std::vector<double> huge(4800, 1e308);
    for (std::size_t i = 1; i < huge.size(); i += 2) huge[i] = -1e308;
    ASSERT_EQ(rq::WriteRawFile(path, rq::kFileFloat64, huge), 0);

    Ops s;
    s.SetFilterSwitch(0, Switch::DcReject, true);  // nothing loaded yet: nothing to say
    EXPECT_TRUE(s.recorder.Texts().empty());
    ASSERT_EQ(s.LoadChannel(0, path.c_str(), rq::kFileFloat64, false, kRate, 1, 0, 1), 0);
    EXPECT_EQ(s.recorder.Texts(), std::vector<std::string>{"Data Overflow"});
    for (double v : s.store[0].samples) ASSERT_EQ(v, 0.0);

    s.recorder.shown.clear();
    s.SetSampleRate(44100);
    EXPECT_EQ(s.recorder.Texts(), std::vector<std::string>{"Data Overflow"});
    for (double v : s.store[0].samples) ASSERT_EQ(v, 0.0);

    s.recorder.shown.clear();
    s.SetFilterSwitch(0, Switch::DcReject, false);  // the loaded samples come back
    EXPECT_TRUE(s.recorder.Texts().empty());
    EXPECT_EQ(s.store[0].samples[0], 1e308);
}

// The unit lists: dBSPL needs both calibrations, and a spectrum shown in dBSPL falls back to
// dB when it goes; a new rate puts a band the list no longer offers back to broadband.
TEST(Operations, ListsFollowWhatTheyOffer) {
    Ops s;
    s.Pair();
    s.SelectGroup(rq::kViewSpectrum);
    s.SelectUnits(rq::kUnitHz, rq::kUnitDbSpl);
    EXPECT_EQ(s.viewSlots[s.FindViewSlot(32)].yUnit, rq::kUnitDbSpl);
    s.store[1].splAvailable = 0;
    s.told.clear();
    s.UpdateUnitLists();
    const rq::UnitLists lists = s.CurrentUnitLists();
    EXPECT_EQ(lists.y.size(), 2u);
    EXPECT_EQ(s.selectedYUnit, rq::kUnitDb);
    EXPECT_EQ(s.viewSlots[s.FindViewSlot(32)].yUnit, rq::kUnitDb);
    EXPECT_TRUE(s.All() & rq::kRefreshTable);

    s.SelectGroup(rq::kViewTime);
    const std::vector<rq::PlugInState::ListItem> bands = s.BandFilterEntries();
    ASSERT_GE(bands.size(), 3u);
    s.SetBandFilter(bands.back().data);  // the highest band under 24 kHz
    s.SetSampleRate(8000);
    EXPECT_EQ(s.options.selectedBand, -99);
    s.SetBandFilter(bands[1].data);  // the lowest band stays offered
    s.SetSampleRate(16000);
    EXPECT_EQ(s.options.selectedBand, bands[1].data);
}

// Invert IRs swaps the responses with what they were filtered by: deriving them again
// changes nothing, and each channel's warning flag stays with its response.
TEST(Operations, InvertTakesEachChannelsFilterWithIt) {
    Ops s;
    s.Pair();
    s.SetFilterGainUnit(1, rq::kGainDb);
    s.SetFilterValue(1, Field::Gain, 6.0);
    const std::vector<double> right = s.store[1].samples;
    ASSERT_NE(right, s.store[1].loadedSamples);
    s.InvertChannels();
    EXPECT_EQ(s.store[0].samples, right);
    EXPECT_EQ(s.FilterSettingsOf(0).gain, 6.0);
    EXPECT_EQ(s.FilterSettingsOf(1), rq::FilterSettings{});
    EXPECT_EQ(s.filterApplied[0], 1);
    EXPECT_EQ(s.filterApplied[1], 0);
    s.ApplyFilters(-1);
    EXPECT_EQ(s.store[0].samples, right);
    EXPECT_EQ(s.store[1].samples, s.store[1].loadedSamples);
}

TEST(Operations, TheFilterWindowsRulesHoldItsValues) {
    Ops s;
    s.Pair();
    const struct {
        Field field;
        double typed, stored;
    } cases[] = {{Field::HighFreq, 30000, 24000},
                 {Field::NotchQ, 0.01, 0.1},
                 {Field::NotchQ, 500, 200},
                 {Field::NotchFreq, -3, 0},
                 {Field::Delay, 1e9, 65536000.0 / kRate}};
    for (const auto& k : cases) {
        EXPECT_TRUE(s.SetFilterValue(0, k.field, k.typed));
        EXPECT_FALSE(s.SetFilterValue(0, k.field, k.stored));  // the value in force
    }
    EXPECT_EQ(s.FilterSettingsOf(0).highFreq, 24000.0);
    EXPECT_EQ(s.FilterSettingsOf(1).highFreq, 5000.0);  // not linked
    s.SetFilterKind(0, rq::kHighPass);
    s.SetFilterValue(0, Field::LowFreq, 100);
    s.SetFilterValue(0, Field::HighFreq, 50);
    s.SetFilterKind(0, rq::kBandPass);  // a high edge below the low one is raised
    EXPECT_EQ(s.FilterSettingsOf(0).highFreq, 100.0);
    s.SetFilterPrototype(0, rq::kBessel);
    EXPECT_EQ(s.FilterSettingsOf(0).order, 4);
    EXPECT_TRUE(s.SetFilterLink(0, true));
    EXPECT_EQ(s.FilterSettingsOf(1), s.FilterSettingsOf(0));
    s.SetFilterValue(1, Field::Gain, 3);
    EXPECT_EQ(s.FilterSettingsOf(0).gain, 3.0);
    s.ClearChannel(1);
    EXPECT_FALSE(s.SetFilterLink(0, false));  // linking needs both channels
}

// The time view's arrival text and markers follow every operation that changes the channels:
// a cleared channel has no arrival left, Invert IRs swaps the markers with the channels, a
// new rate moves the same samples to other times.
TEST(Operations, TheArrivalTextAndMarkersFollowTheChannels) {
    const std::string dir = rqtest::TempDir("arrival-follows");
    Ops s;
    s.Load(0, WaveFile(dir, "a.wav", kRate, 4800, 480));  // 10 ms
    s.Load(1, WaveFile(dir, "b.wav", kRate, 4800, 960));  // 20 ms
    s.SetShowArrival(true);
    ASSERT_EQ(s.viewCode, rq::kViewTime);
    struct Step {
        const char* what;
        std::function<void(Ops&)> run;
        const char* label;
        double left, right;  // marker positions, seconds
    };
    const Step steps[] = {
        {"both loaded", [](Ops&) {}, "Show Arrival (L: 0.01000   R: 0.02000   L-R: -0.01000)", 0.01,
         0.02},
        {"Invert IRs", [](Ops& o) { o.InvertChannels(); },
         "Show Arrival (L: 0.02000   R: 0.01000   L-R: 0.01000)", 0.02, 0.01},
        {"a rate of 24 kHz", [](Ops& o) { o.SetSampleRate(24000); },
         "Show Arrival (L: 0.04000   R: 0.02000   L-R: 0.02000)", 0.04, 0.02},
        {"the left marker dragged",
         [](Ops& o) {
             o.graph.arrivalPos[0] = 0.05001;
             o.MoveArrival();
         },
         "Show Arrival (L: 0.05000   R: 0.02000   L-R: 0.03000)", 0.05, 0.02},
        {"the left channel cleared", [](Ops& o) { o.ClearChannel(0); },
         "Show Arrival (L: 0.00000   R: 0.02000   L-R: -0.02000)", 0.0, 0.02},
        {"a file at 48 kHz loaded into the left",
         [&](Ops& o) { o.Load(0, WaveFile(dir, "c.wav", kRate, 4800, 240)); },
         "Show Arrival (L: 0.00500   R: 0.01000   L-R: -0.00500)", 0.005, 0.01},
        {"refreshed after the left file changed",
         [&](Ops& o) {
             WaveFile(dir, "c.wav", kRate, 4800, 720);
             o.Refresh();
         },
         "Show Arrival (L: 0.01500   R: 0.01000   L-R: 0.00500)", 0.015, 0.01},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        k.run(s);
        EXPECT_EQ(s.label, k.label);
        EXPECT_NEAR(s.graph.arrivalPos[0], k.left, 1e-12);
        EXPECT_NEAR(s.graph.arrivalPos[1], k.right, 1e-12);
        // The selector markers frame the whole responses, at the rate in force.
        EXPECT_NEAR(s.graph.selectorEnd, 4799.0 / s.SampleRate(), 1e-12);
    }
    rqtest::RemoveTree(dir);
}

// The views over the channels' samples (time signal, ETC, Schroeder) span the longest
// channel after every change of the channels or the rate, whatever range an earlier build
// kept.
TEST(Operations, TheTimeViewsSpanTheLongestChannel) {
    const std::string dir = rqtest::TempDir("home-follows");
    const std::string shorter = WaveFile(dir, "short.wav", kRate, 4800, 100);
    const std::string longer = WaveFile(dir, "long.wav", kRate, 6000, 100);
    struct Step {
        const char* what;
        std::function<void(Ops&)> run;
        int longest;  // samples
        int rate;
    };
    const Step steps[] = {
        {"a longer file on the right", [&](Ops& o) { o.Load(1, longer); }, 6000, kRate},
        {"Invert IRs", [](Ops& o) { o.InvertChannels(); }, 6000, kRate},
        {"the longer one cleared", [](Ops& o) { o.ClearChannel(0); }, 4800, kRate},
        {"the longer file on the left again", [&](Ops& o) { o.Load(0, longer); }, 6000, kRate},
        {"a rate of 24 kHz", [](Ops& o) { o.SetSampleRate(24000); }, 6000, 24000},
    };
    const struct {
        int code;
        double shown;  // shown x unit per second: the decay curves show msec
    } views[] = {{rq::kViewTime, 1.0}, {rq::kViewEtc, 1000.0}, {rq::kViewSchroeder, 1000.0}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.code);
        Ops s;
        s.Load(0, shorter);
        s.SelectView(v.code, 0);
        EXPECT_NEAR(s.graph.lastXMax, 4799.0 / kRate * v.shown, 1e-9);
        for (const Step& k : steps) {
            SCOPED_TRACE(k.what);
            k.run(s);
            EXPECT_EQ(s.graph.lastXMin, 0.0);
            EXPECT_NEAR(s.graph.lastXMax, (k.longest - 1.0) / k.rate * v.shown, 1e-9);
        }
    }
    rqtest::RemoveTree(dir);
}

// A zoom of the time view stays while the responses it shows stay; a change of the channels
// or of the rate (the same samples at other times) takes the view home.
TEST(Operations, ATimeViewZoomLastsAsLongAsItsResponses) {
    const std::string dir = rqtest::TempDir("zoom-lasts");
    const std::string left = WaveFile(dir, "left.wav", kRate, 4800, 100);
    const std::string right = WaveFile(dir, "right.wav", kRate, 6000, 130);
    const struct {
        const char* what;
        std::function<void(Ops&)> run;
        bool kept;
    } cases[] = {
        {"a band filter", [](Ops& o) { o.SetBandFilter(10); }, true},
        {"Normalize", [](Ops& o) { o.SetNormalize(0, 1); }, true},
        {"Invert IRs", [](Ops& o) { o.InvertChannels(); }, true},
        {"the spectrum and back",
         [](Ops& o) {
             o.SelectGroup(rq::kViewSpectrum);
             o.SelectGroup(rq::kViewTime);
         },
         true},
        {"the selectors shown", [](Ops& o) { o.SetShowSelectors(true); }, true},
        {"a filter", [](Ops& o) { o.SetFilterSwitch(0, Switch::DcReject, true); }, true},
        {"the left file loaded again", [&](Ops& o) { o.Load(0, left); }, false},
        {"the right channel cleared", [](Ops& o) { o.ClearChannel(1); }, false},
        {"Refresh", [](Ops& o) { o.Refresh(); }, false},
        {"a new rate", [](Ops& o) { o.SetSampleRate(44100); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Ops s;
        s.Load(0, left);
        s.Load(1, right);
        s.graph.SetRange(0.01, 0.05, -5000, 5000, true);
        s.SaveViewRange(s.graph, 0.01, 0.05, -5000, 5000);
        k.run(s);
        s.SetBandFilter(s.options.selectedBand == 3 ? 4 : 3);  // and one more build
        const int longest = std::max(s.store[0].sampleCount, s.store[1].sampleCount);
        EXPECT_NEAR(s.graph.lastXMin, k.kept ? 0.01 : 0.0, 1e-12);
        EXPECT_NEAR(s.graph.lastXMax, k.kept ? 0.05 : (longest - 1.0) / s.SampleRate(), 1e-12);
    }
    rqtest::RemoveTree(dir);
}

}  // namespace
