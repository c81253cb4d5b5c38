// The filter window inside the plug-in: the "Filter" button, the chain as the pipeline's
// filter stage (loads, views), the warnings of the load and save commands, and the rate a
// file brings.
#include <cmath>

#include "MainWndFixture.h"

namespace {

using mwtest::MainWnd;

class FilterInPlugIn : public MainWnd {
protected:
    rq::DlgFilter& Dlg() { return *plug->filterWindow; }
    void Tick(HWND box) {
        SendMessageA(box, BM_CLICK, 0, 0);
        mwtest::Pump();
    }
    // A click with a DC offset of 2000 on every sample.
    std::string OffsetFile(const char* name, int rate = 48000) {
        std::vector<short> x(48000, 2000);  // one second at 48 kHz
        x[200] = 30000;
        x[201] = -12000;
        return mwtest::WriteWave16(dir + "\\" + name, x, rate);
    }
};

TEST_F(FilterInPlugIn, TheFilterButtonShowsAndHidesTheWindow) {
    ASSERT_NE(plug->filterWindow, nullptr);
    EXPECT_FALSE(Dlg().Shown());
    EXPECT_EQ(plug->store.filterStage, &Dlg().Chain());
    LoadThroughButton(0, OffsetFile("a.wav"), rq::kFileWave16);
    Click(plug->filterButton);
    EXPECT_TRUE(Dlg().Shown());
    EXPECT_TRUE(IsWindowVisible(Dlg().Window()));
    EXPECT_EQ(GetWindow(Dlg().Window(), GW_OWNER), plug->mainWnd);
    Click(plug->filterButton);
    EXPECT_FALSE(Dlg().Shown());
    EXPECT_FALSE(IsWindowVisible(Dlg().Window()));
}

TEST_F(FilterInPlugIn, DcRejectTakesTheOffsetOutOfTheTimeViewAndTheNextLoad) {
    LoadThroughButton(0, OffsetFile("a.wav"), rq::kFileWave16);
    Click(plug->filterButton);
    const int builds = plug->builds;
    Tick(Dlg().dcBox);
    EXPECT_EQ(plug->builds, builds + 1);
    EXPECT_EQ(plug->filterApplied[0], 1);
    const std::vector<double>& s = plug->store[0].samples;
    double tail = 0.0;
    for (int i = 43200; i < 48000; ++i) tail += s[i];
    EXPECT_LT(std::fabs(tail / 4800.0), 5.0);  // of an offset of 2000
    // The time view shows the filtered samples.
    const rq::GraphSet* curve = plug->graph->Model().Set(0);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->y.size(), s.size());
    EXPECT_DOUBLE_EQ(curve->y[45000], s[45000]);

    // A new file is filtered as it comes in, after the warning; Normalize keeps the filter.
    messages.shown.clear();
    LoadThroughButton(0, OffsetFile("b.wav"), rq::kFileWave16);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].text, "The filter dialog is active. The file will be modified");
    EXPECT_LT(std::fabs(plug->store[0].samples[47000]), 5.0);
    Click(plug->normalizeBoxes[0]);
    EXPECT_LT(std::fabs(plug->store[0].samples[47000]), 5.0 / 32768.0);

    // Saving asks first; Cancel writes nothing.
    messages.shown.clear();
    messages.answers.push_back(rq::kAnswerCancel);
    EXPECT_EQ(plug->SaveChannel(0), -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The file has been changed.\nContinue to saved?");

    // Reset: the loaded samples again, and no more warnings.
    Click(Dlg().resetButton);
    EXPECT_EQ(plug->filterApplied[0], 0);
    EXPECT_DOUBLE_EQ(plug->store[0].samples[47000], 2000.0 / 32768.0);
}

// The window's DC reject on samples of 1e308: the channel is never left non-finite, and the
// user is told.
TEST_F(FilterInPlugIn, SamplesTheChainCannotKeepFiniteAreSilencedAndReported) {
    std::vector<double> huge(4800, 1e308);
    for (std::size_t i = 1; i < huge.size(); i += 2) huge[i] = -1e308;
    mwtest::WriteDoubles(dir + "\\huge.f64", huge);
    dialogs.opens.push_back(
        mwtest::ScriptedDialogs::Choose(dir + "\\huge.f64", rq::kFileFloat64, 48000));
    Click(plug->loadButtons[0]);
    ASSERT_EQ(plug->store[0].sampleCount, 4800);
    Click(plug->filterButton);
    messages.shown.clear();
    Tick(Dlg().dcBox);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Data Overflow"});
    for (double v : plug->store[0].samples) ASSERT_TRUE(std::isfinite(v));
    const rq::GraphSet* curve = plug->graph->Model().Set(0);
    ASSERT_NE(curve, nullptr);
    for (double v : curve->y) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(FilterInPlugIn, AFileAtAnotherRateReholdsTheFrequencies) {
    LoadThroughButton(0, OffsetFile("a.wav"), rq::kFileWave16);
    Tick(Dlg().iirBox);
    ASSERT_EQ(Dlg().Settings(0).highFreq, 5000.0);
    LoadThroughButton(0, OffsetFile("low.wav", 8000), rq::kFileWave16);
    ASSERT_EQ(plug->Rate(), 8000);
    EXPECT_EQ(Dlg().Chain().SampleRate(), 8000);
    EXPECT_EQ(Dlg().Settings(0).highFreq, 4000.0);
    // The samples are those of the low-pass at the new rate, applied once to the loaded ones.
    rq::FilterChain fresh;
    fresh.SetSampleRate(8000);
    std::vector<double> want = plug->store[0].loadedSamples;
    fresh.Run(Dlg().Settings(0), want.data(), static_cast<int>(want.size()));
    ASSERT_EQ(plug->store[0].samples.size(), want.size());
    for (size_t i = 0; i < want.size(); i += 97)
        EXPECT_DOUBLE_EQ(plug->store[0].samples[i], want[i]);
}

}  // namespace
