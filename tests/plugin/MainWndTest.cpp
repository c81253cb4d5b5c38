// The main window on real windows: layout, the view buttons and lists, the options panel,
// the graph's marker notifications and the state restore.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "MainWndFixture.h"

namespace mwtest {
namespace {

struct Place {
    const char* name;
    HWND PlugIn::*handle;
    bool fromRight;  // x is R - dx instead of L + dx
    int dx, dy;      // dy from S
};

const Place kPlaces[] = {
    {"Time", &PlugIn::timeButton, false, 10, 8},
    {"FFT", &PlugIn::fftButton, false, 50, 8},
    {"Phase", &PlugIn::phaseButton, false, 90, 8},
    {"Other", &PlugIn::otherButton, false, 10, 35},
    {"mono/binaural", &PlugIn::monoBinauralList, false, 64, 34},
    {"measurement", &PlugIn::measurementList, false, 10, 62},
    {"refresh", &PlugIn::refreshButton, false, 10, 136},
    {"diff", &PlugIn::diffButton, false, 30, 136},
    {"add", &PlugIn::addButton, false, 50, 136},
    {"invert", &PlugIn::invertBox, false, 80, 136},
    {"X units", &PlugIn::xUnitList, true, 210, 7},
    {"Y units", &PlugIn::yUnitList, true, 210, 34},
    {"grid", &PlugIn::gridBox, true, 80, 8},
    {"log", &PlugIn::logBox, true, 80, 29},
    {"filter", &PlugIn::filterButton, true, 80, 52},
    {"3D", &PlugIn::view3DButton, true, 80, 80},
    {"table", &PlugIn::tableButton, true, 80, 108},
};

TEST_F(MainWnd, LayoutFollowsWideWindowsAndKeepsNarrowOnes) {
    ResizeClient(1000, 700);
    RECT c;
    GetClientRect(plug->mainWnd, &c);
    ASSERT_EQ(c.right, 1000);
    const int s = c.bottom - 162;
    for (const Place& p : kPlaces) {
        RECT r = ClientPos((*plug).*p.handle);
        EXPECT_EQ(r.left, p.fromRight ? 1000 - p.dx : p.dx) << p.name;
        EXPECT_EQ(r.top, s + p.dy) << p.name;
    }
    RECT name = ClientPos(plug->fileNameLabels[0].Window());
    EXPECT_EQ(name.left, 230);
    EXPECT_EQ(name.top, s + 93);
    EXPECT_EQ(name.right - name.left, 1000 - 365);
    RECT bar = ClientPos(plug->progressBar.Window());
    EXPECT_EQ(bar.left, 135);
    EXPECT_EQ(bar.right - bar.left, 1000 - 270);
    EXPECT_EQ(plug->graphRect.bottom, c.bottom - 163);
    RECT g = ClientPos(plug->graph->Window());
    EXPECT_EQ(g.left, 0);
    EXPECT_EQ(g.right, 1000);
    EXPECT_EQ(g.bottom, c.bottom - 163);

    // Narrower than 710: the horizontal layout stays as it was, the vertical one follows.
    const RECT tableBefore = ClientPos(plug->tableButton);
    ResizeClient(600, 650);
    GetClientRect(plug->mainWnd, &c);
    RECT tableAfter = ClientPos(plug->tableButton);
    EXPECT_EQ(tableAfter.left, tableBefore.left);
    EXPECT_EQ(tableAfter.top, c.bottom - 162 + 108);
    EXPECT_EQ(ClientPos(plug->fileNameLabels[1].Window()).right - 230, 1000 - 365);

    // No room for the graph at all: the layout still runs.
    ResizeClient(800, 120);
    GetClientRect(plug->mainWnd, &c);
    EXPECT_EQ(ClientPos(plug->timeButton).top, c.bottom - 162 + 8);
    EXPECT_LE(plug->graphRect.bottom - plug->graphRect.top, 0);
    ResizeClient(900, 600);
    EXPECT_EQ(ClientPos(plug->tableButton).left, 900 - 80);
}

// The user cannot make the window so small that controls lie off it: the least client is as
// wide as the layout's least width and as high as the control strip.
TEST_F(MainWnd, TheSmallestWindowStillHoldsEveryControl) {
    MINMAXINFO info{};
    SendMessageA(plug->mainWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    RECT least = {0, 0, 710, 163};
    AdjustWindowRectEx(&least, static_cast<DWORD>(GetWindowLongA(plug->mainWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(plug->mainWnd, GWL_EXSTYLE)));
    EXPECT_EQ(info.ptMinTrackSize.x, least.right - least.left);
    EXPECT_EQ(info.ptMinTrackSize.y, least.bottom - least.top);

    ResizeClient(711, 400);  // the narrowest width that is laid out
    ResizeClient(300, 100);
    RECT c;
    GetClientRect(plug->mainWnd, &c);
    EXPECT_EQ(c.right, 710);
    EXPECT_EQ(c.bottom, 163);
    // The check boxes on the right are 100 pixels wide at R - 80 and reach past the client
    // at every width: what counts is the part that holds their box and text.
    for (const Place& p : kPlaces) {
        const RECT r = ClientPos((*plug).*p.handle);
        EXPECT_GE(r.left, 0) << p.name;
        EXPECT_GE(r.top, 0) << p.name;
        EXPECT_LE(std::min<LONG>(r.right, r.left + 70), c.right) << p.name;
        EXPECT_LE(r.bottom, c.bottom) << p.name;
    }
}

// The controls of the channel rows, the captions, the rate box and the options panel: the
// rows of the strip that hold arrays and labels. The time view's two check boxes sit higher
// in a panel just built than after the window's layout.
TEST_F(MainWnd, ChannelRowsCaptionsAndPanelFollowTheLayout) {
    LoadPair(600);
    struct Spot {
        const char* name;
        std::function<HWND(PlugIn&)> window;
        bool fromRight;
        int dx, dy;
    };
    const Spot strip[] = {
        {"load left", [](PlugIn& p) { return p.loadButtons[0]; }, false, 10, 91},
        {"load right", [](PlugIn& p) { return p.loadButtons[1]; }, false, 10, 112},
        {"save left", [](PlugIn& p) { return p.saveButtons[0]; }, false, 30, 91},
        {"save right", [](PlugIn& p) { return p.saveButtons[1]; }, false, 30, 112},
        {"clear left", [](PlugIn& p) { return p.clearButtons[0]; }, false, 50, 91},
        {"clear right", [](PlugIn& p) { return p.clearButtons[1]; }, false, 50, 112},
        {"normalize left", [](PlugIn& p) { return p.normalizeBoxes[0]; }, false, 80, 91},
        {"normalize right", [](PlugIn& p) { return p.normalizeBoxes[1]; }, false, 80, 112},
        {"left caption", [](PlugIn& p) { return p.channelCaptions[0].Window(); }, false, 155, 93},
        {"right caption", [](PlugIn& p) { return p.channelCaptions[1].Window(); }, false, 155, 114},
        {"right name", [](PlugIn& p) { return p.fileNameLabels[1].Window(); }, false, 230, 114},
        {"X caption", [](PlugIn& p) { return p.xCaption.Window(); }, true, 270, 11},
        {"Y caption", [](PlugIn& p) { return p.yCaption.Window(); }, true, 270, 38},
        {"rate caption", [](PlugIn& p) { return p.rateCaption.Window(); }, true, 130, 139},
        {"rate box", [](PlugIn& p) { return p.sampleRateBox.Window(); }, true, 57, 136},
        {"Bandwidth", [](PlugIn& p) { return p.optionControls[0]; }, false, 250, 6},
        {"Filter", [](PlugIn& p) { return p.optionControls[1]; }, false, 250, 29},
        {"Show Arrival", [](PlugIn& p) { return p.optionControls[2]; }, false, 250, 53},
        {"Show IR Selectors", [](PlugIn& p) { return p.optionControls[3]; }, false, 250, 74},
        {"first option caption", [](PlugIn& p) { return p.optionLabels[0].Window(); }, false, 365,
         9},
        {"third option caption", [](PlugIn& p) { return p.optionLabels[2].Window(); }, false, 365,
         56},
    };
    auto top = [&](HWND h) {
        RECT c;
        GetClientRect(plug->mainWnd, &c);
        return ClientPos(h).top - (c.bottom - 162);
    };
    // A panel just built: the check boxes 3 and 8 pixels above their rows.
    EXPECT_EQ(top(plug->optionControls[2]), 53 - 3);
    EXPECT_EQ(top(plug->optionControls[3]), 77 - 8);

    ResizeClient(1000, 700);
    for (const Spot& k : strip) {
        HWND h = k.window(*plug);
        ASSERT_NE(h, nullptr) << k.name;
        EXPECT_EQ(ClientPos(h).left, k.fromRight ? 1000 - k.dx : k.dx) << k.name;
        EXPECT_EQ(top(h), k.dy) << k.name;
    }
    EXPECT_FALSE(IsWindowVisible(plug->optionLabels[3].Window()));

    // The lag box of the binaural time views stands further right.
    Click(plug->otherButton);
    Pick(plug->monoBinauralList, "Binaural");
    ASSERT_EQ(plug->viewCode, 352);
    ASSERT_TRUE(plug->lagBox && plug->lagBox->Window());
    EXPECT_EQ(ClientPos(plug->lagBox->Window()).left, 300);
    EXPECT_EQ(top(plug->lagBox->Window()), 6);
}

// The picture buttons of the channel rows and the curve row say what they do.
TEST_F(MainWnd, PictureButtonsHaveTooltips) {
    const struct {
        HWND button;
        const char* tip;
    } rows[] = {{plug->loadButtons[0], "Load IR left/mono"},
                {plug->loadButtons[1], "Load IR right"},
                {plug->saveButtons[0], "Save IR left/mono"},
                {plug->saveButtons[1], "Save IR right"},
                {plug->clearButtons[0], "Clear IR left/mono"},
                {plug->clearButtons[1], "Clear IR right"},
                {plug->refreshButton, "Load both IR files again"},
                {plug->diffButton, "Show the difference of the curves"},
                {plug->addButton, "Show the sum of the curves"}};
    ASSERT_NE(plug->pictureTips.Window(), nullptr);
    for (const auto& r : rows) EXPECT_EQ(plug->pictureTips.TextOf(r.button), r.tip) << r.tip;
    // The text buttons need none.
    EXPECT_EQ(plug->pictureTips.TextOf(plug->tableButton), "");
}

TEST_F(MainWnd, NewObjectShowsTheDisabledStripAndTheTimeUnits) {
    for (HWND h : {plug->timeButton, plug->fftButton, plug->phaseButton, plug->otherButton,
                   plug->view3DButton, plug->tableButton, plug->filterButton, plug->logBox,
                   plug->invertBox, plug->normalizeBoxes[0], plug->xUnitList})
        EXPECT_FALSE(IsWindowEnabled(h));
    for (HWND h : {plug->loadButtons[0], plug->loadButtons[1], plug->saveButtons[0],
                   plug->refreshButton, plug->gridBox})
        EXPECT_TRUE(IsWindowEnabled(h));
    EXPECT_EQ(ListTexts(plug->xUnitList),
              (std::vector<std::string>{"sec", "msec", "Samples", "cm"}));
    EXPECT_EQ(SelectedText(plug->xUnitList), "sec");
    EXPECT_EQ(SelectedText(plug->yUnitList), "Linear");
    EXPECT_EQ(ListData(plug->measurementList),
              (std::vector<int>{0, 1, 11, 2, 7, 4, 3, 5, 8, 9, 10}));
    EXPECT_EQ(SelectedText(plug->monoBinauralList), "Mono");
    EXPECT_EQ(SendMessageA(plug->gridBox, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_STREQ(plug->graph->Model().TextOfKind(1)->text.c_str(), "IR");
}

TEST_F(MainWnd, FirstLoadEnablesTheControlsAndDrawsTheTimeView) {
    LoadPair();
    EXPECT_EQ(plug->controlsEnabled, 1);
    EXPECT_EQ(plug->viewCode, 0);
    EXPECT_EQ(plug->panelViewCode, 0);
    EXPECT_EQ(SendMessageA(plug->timeButton, BM_GETCHECK, 0, 0), BST_CHECKED);
    for (HWND h : {plug->fftButton, plug->view3DButton, plug->tableButton, plug->filterButton,
                   plug->invertBox, plug->normalizeBoxes[0], plug->normalizeBoxes[1]})
        EXPECT_TRUE(IsWindowEnabled(h));
    EXPECT_EQ(plug->pairLoaded, 1);
    EXPECT_GE(plug->graph->Model().SetCount(), 2u);
    char name[64] = {};
    GetWindowTextA(plug->loadButtons[0], name, sizeof name);
    EXPECT_STREQ(name, "Load IR");
    EXPECT_NE(std::string(plug->fileNameLabels[1].Text()).find("right.wav"), std::string::npos);
}

TEST_F(MainWnd, TickedTimeButtonStaysAndChangesNothing) {
    LoadPair();
    Click(plug->fftButton);
    ASSERT_EQ(plug->viewCode, 32);
    Click(plug->timeButton);
    ASSERT_EQ(plug->viewCode, 0);
    const int previous = plug->previousViewCode;
    const size_t sets = plug->graph->Model().SetCount();
    Click(plug->timeButton);  // the click unticks it: ticked again, nothing else
    EXPECT_EQ(SendMessageA(plug->timeButton, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(plug->viewCode, 0);
    EXPECT_EQ(plug->previousViewCode, previous);
    EXPECT_EQ(plug->graph->Model().SetCount(), sets);
}

TEST_F(MainWnd, ViewButtonsActAsOneRadioGroup) {
    LoadPair();
    struct Case {
        HWND PlugIn::*button;
        int code;
        bool logEnabled;
        bool listEnabled;
    } cases[] = {
        {&PlugIn::fftButton, 32, true, false},
        {&PlugIn::phaseButton, 64, true, false},
        {&PlugIn::otherButton, 96, false, true},
        {&PlugIn::timeButton, 0, false, false},
    };
    for (const Case& k : cases) {
        Click((*plug).*k.button);
        EXPECT_EQ(plug->viewCode, k.code);
        int ticked = 0;
        for (HWND h : {plug->timeButton, plug->fftButton, plug->phaseButton, plug->otherButton})
            ticked += SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
        EXPECT_EQ(ticked, 1) << k.code;
        EXPECT_EQ(SendMessageA((*plug).*k.button, BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(IsWindowEnabled(plug->measurementList) != 0, k.listEnabled) << k.code;
        if (k.code != 96) {
            EXPECT_EQ(IsWindowEnabled(plug->logBox) != 0, k.logEnabled) << k.code;
        }
    }
}

TEST_F(MainWnd, BinauralAndMonoSwitchTheMeasurementFamily) {
    LoadPair();
    Click(plug->otherButton);
    ASSERT_EQ(plug->viewCode, 96);
    Pick(plug->measurementList, "Clarity");
    ASSERT_EQ(plug->viewCode, 100);
    Pick(plug->measurementList, "ETC curve");
    Pick(plug->monoBinauralList, "Binaural");
    EXPECT_EQ(plug->viewCode, 352);
    EXPECT_EQ(ListData(plug->measurementList), (std::vector<int>{0, 5, 1, 2, 3, 4}));
    EXPECT_EQ(SelectedText(plug->measurementList), "IACC vs Time");
    Pick(plug->measurementList, "ILD");
    EXPECT_EQ(plug->viewCode, 356);
    Pick(plug->monoBinauralList, "Mono");
    EXPECT_EQ(plug->viewCode, 96);
    EXPECT_EQ(SelectedText(plug->measurementList), "ETC curve");
    EXPECT_EQ(plug->monoMode, 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWnd, BinauralWithOneChannelWarnsAndStays) {
    std::vector<short> s(2000, 0);
    s[50] = 10000;
    LoadThroughButton(0, WriteWave16(dir + "\\mono.wav", s, 48000), rq::kFileWave16);
    Click(plug->otherButton);
    ASSERT_EQ(plug->viewCode, 96);
    Pick(plug->monoBinauralList, "Binaural");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "This information is not available on a single impulse response.");
    EXPECT_EQ(messages.shown[0].caption, "Warning");
    EXPECT_EQ(plug->viewCode, 96);
    EXPECT_EQ(SelectedText(plug->monoBinauralList), "Mono");
    EXPECT_EQ(ListData(plug->measurementList).size(), 11u);
}

TEST_F(MainWnd, LagBoxIsLimitedToOneSecond) {
    LoadPair();
    Click(plug->otherButton);
    Pick(plug->monoBinauralList, "Binaural");
    ASSERT_TRUE(plug->lagBox && plug->lagBox->Window());
    HWND box = plug->lagBox->Window();
    EXPECT_NE(GetPropA(box, rq::kNumberBoxProcProperty), nullptr);
    RECT r = ClientPos(box);
    EXPECT_EQ(r.left, 300);
    struct Case {
        const char* typed;
        int lags;
        const char* shown;
    } cases[] = {{"0", 0, "0.0"}, {"-3", 0, "0.0"}, {"5000", 48000, "1000.0"}, {"2", 96, "2.0"}};
    for (const Case& k : cases) {
        Commit(box, k.typed);
        EXPECT_EQ(plug->maxLagSamples, k.lags) << k.typed;
        char text[32] = {};
        GetWindowTextA(box, text, sizeof text);
        EXPECT_STREQ(text, k.shown);
    }
    // Leaving the lag views destroys the box; another lag view makes a new one.
    Pick(plug->measurementList, "ILD");
    EXPECT_FALSE(IsWindow(box));
    EXPECT_FALSE(plug->lagBox);
}

TEST_F(MainWnd, OptionsPanelIsRebuiltOnlyWhenTheViewChanges) {
    LoadPair();
    Click(plug->fftButton);
    HWND fftList = plug->optionControls[0];
    ASSERT_NE(fftList, nullptr);
    EXPECT_EQ(ListData(fftList).size(), 11u);
    EXPECT_EQ(SelectedText(fftList).rfind("4096", 0), 0u);
    EXPECT_EQ(ListTexts(plug->optionControls[2]).front(), "None");
    EXPECT_EQ(ListTexts(plug->optionControls[2]).size(), 10u);
    EXPECT_STREQ(plug->optionLabels[0].Text(), "FFT Size");
    Pick(fftList, ListTexts(fftList)[7].c_str());  // 8192
    EXPECT_EQ(plug->options.fftLength, 8192);
    EXPECT_EQ(plug->optionsCopy.fftLength, 8192);
    EXPECT_EQ(plug->optionControls[0], fftList);  // same view: same panel

    Click(plug->timeButton);
    EXPECT_FALSE(IsWindow(fftList));
    EXPECT_EQ(ListData(plug->optionControls[0]), (std::vector<int>{7, 21}));
    std::vector<int> bands = ListData(plug->optionControls[1]);
    ASSERT_GT(bands.size(), 2u);
    EXPECT_EQ(bands.front(), -99);
    EXPECT_EQ(ListTexts(plug->optionControls[1])[1].substr(
                  ListTexts(plug->optionControls[1])[1].size() - 3),
              " Hz");
    Pick(plug->optionControls[0], "Octave");
    EXPECT_EQ(plug->options.bandDivision, 7);
    EXPECT_EQ(ListData(plug->optionControls[1]).size(), 8u);  // broadband and 7 octaves at 48 kHz
}

TEST_F(MainWnd, ArrivalMarkerPastTheEndStopsAtTheLastSample) {
    LoadPair(4800);
    rq::GraphModel& m = plug->graph->Model();
    m.arrivalPos[0] = 10.0;   // seconds: far beyond 0.1 s of samples
    m.arrivalPos[1] = 0.001;  // sample 48
    SendMessageA(plug->mainWnd, kMsgArrivalMoved, reinterpret_cast<WPARAM>(plug->graph->Window()),
                 0);
    EXPECT_EQ(plug->store[0].arrivalIndex, 4799);
    EXPECT_EQ(plug->store[1].arrivalIndex, 48);
    EXPECT_DOUBLE_EQ(m.arrivalPos[0], 4799 / 48000.0);
    // From anything but the graph the message changes nothing.
    m.arrivalPos[0] = 0.0;
    SendMessageA(plug->mainWnd, kMsgArrivalMoved, 0, 0);
    EXPECT_EQ(plug->store[0].arrivalIndex, 4799);
}

TEST_F(MainWnd, DoubleClickOnThePlotGoesHomeAndTheViewKeepsIt) {
    LoadPair(4800);
    rq::GraphModel& m = plug->graph->Model();
    const HWND g = plug->graph->Window();
    const double home[4] = {m.lastXMin, m.lastXMax, m.lastYMin, m.lastYMax};
    const rq::GraphRect p = m.PlotRect();
    const int x = (p.left + p.right) / 2, y = (p.top + p.bottom) / 2;
    auto zoomIn = [&] {
        POINT pt{x, y};
        ClientToScreen(g, &pt);
        for (int k = 0; k < 6; ++k)
            SendMessageA(g, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
        Pump();
        ASSERT_LT(m.lastXMax - m.lastXMin, (home[1] - home[0]) / 4);
    };
    zoomIn();
    const double zoomed = m.lastXMax;
    // The main window's own double-click (its frame) lays the graph out again at the range
    // shown: it is not the way home.
    SendMessageA(plug->mainWnd, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_EQ(m.lastXMax, zoomed);

    const int redraws = plug->graphRedraws;
    SendMessageA(g, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageA(g, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(g, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    SendMessageA(g, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(g, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
    const double shown[4] = {m.lastXMin, m.lastXMax, m.lastYMin, m.lastYMax};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(shown[i], home[i], 1e-12) << i;
        EXPECT_NEAR(plug->currentRange[i], home[i], 1e-12) << i;
    }
    EXPECT_GT(plug->graphRedraws, redraws);
    // The view keeps its home range: away to the spectrum and back.
    Click(plug->fftButton);
    Click(plug->timeButton);
    EXPECT_NEAR(m.lastXMax, home[1], 1e-12);
    // The Home key, from the marker mode.
    zoomIn();
    SendMessageA(plug->graph->ToolbarButton(4), BM_CLICK, 0, 0);  // "M"
    SetFocus(g);
    SendMessageA(g, WM_KEYDOWN, VK_HOME, 0);
    Pump();
    EXPECT_NEAR(m.lastXMax, home[1], 1e-12);
    EXPECT_FALSE(plug->graph->Interaction().MarkerShown());
}

TEST_F(MainWnd, SelectorEndBeforeStartSwaps) {
    LoadPair(4800);
    rq::GraphModel& m = plug->graph->Model();
    struct Case {
        double start, end;  // seconds
        int selStart, selEnd;
    } cases[] = {
        {0.01, 0.005, 240, 480},
        {-0.5, 0.002, 0, 96},
        {0.05, 5.0, 2400, 4799},
    };
    for (const Case& k : cases) {
        m.selectorStart = k.start;
        m.selectorEnd = k.end;
        SendMessageA(plug->mainWnd, kMsgSelectorMoved,
                     reinterpret_cast<WPARAM>(plug->graph->Window()), 0);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(plug->store[c].selStart, k.selStart) << k.start;
            EXPECT_EQ(plug->store[c].selectorStart, k.selStart);
            EXPECT_EQ(plug->store[c].selEnd, k.selEnd) << k.end;
        }
    }
}

TEST_F(MainWnd, SpectrumUnitsOfferDbSplOnlyWithBothCalibrations) {
    LoadPair();
    struct Case {
        int spl0, spl1;
        std::vector<std::string> ys;
    } cases[] = {
        {1, 1, {"Linear", "dB", "dBSPL"}},
        {1, 0, {"Linear", "dB"}},
        {0, 1, {"Linear", "dB"}},
    };
    for (const Case& k : cases) {
        Click(plug->timeButton);
        plug->store[0].splAvailable = k.spl0;
        plug->store[1].splAvailable = k.spl1;
        Click(plug->fftButton);
        EXPECT_EQ(ListTexts(plug->yUnitList), k.ys);
        EXPECT_EQ(ListTexts(plug->xUnitList), (std::vector<std::string>{"Hz"}));
    }
    // A spectrum shown in dBSPL falls back to dB when dBSPL goes away.
    plug->store[0].splAvailable = 1;
    plug->store[1].splAvailable = 1;
    Click(plug->timeButton);
    Click(plug->fftButton);
    Pick(plug->yUnitList, "dBSPL");
    plug->store[1].splAvailable = 0;
    plug->FillUnitLists();
    EXPECT_EQ(SelectedText(plug->yUnitList), "dB");
}

TEST_F(MainWnd, BackgroundChangeSwapsTheCurveColours) {
    LoadPair();
    ASSERT_GE(plug->graph->Model().SetCount(), 2u);
    const rq::Colour dark0 = plug->colourSets[0][0];
    ASSERT_EQ(plug->graph->Model().Set(0)->colour, dark0);
    SendMessageA(plug->mainWnd, kMsgBackgroundChanged, 1, 0);
    EXPECT_EQ(plug->graph->Model().Set(0)->colour, plug->colourSets[2][0]);
    EXPECT_EQ(plug->store[1].curveColours[0], plug->colourSets[3][0]);
    EXPECT_EQ(plug->graph->Model().arrivalColour[1], plug->colourSets[3][7]);
    SendMessageA(plug->mainWnd, kMsgBackgroundChanged, 0, 0);
    EXPECT_EQ(plug->graph->Model().Set(0)->colour, dark0);
}

TEST_F(MainWnd, ClearAndDiffFollowTheChannels) {
    LoadPair();
    Click(plug->diffButton);
    EXPECT_EQ(plug->diffActive, 1);
    Click(plug->addButton);
    EXPECT_EQ(SendMessageA(plug->diffButton, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(plug->addActive, 1);
    Click(plug->clearButtons[1]);
    EXPECT_EQ(plug->store[1].sampleCount, 0);
    EXPECT_EQ(SendMessageA(plug->addButton, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // With one channel the buttons untick themselves.
    Click(plug->diffButton);
    EXPECT_EQ(SendMessageA(plug->diffButton, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(plug->diffActive, 0);
}

TEST_F(MainWnd, RateBoxCommitChangesTheSampleRate) {
    LoadPair();
    Commit(plug->sampleRateBox.Window(), "44100.7");
    EXPECT_EQ(plug->Rate(), 44100);
    EXPECT_EQ(plug->QVEffect::sampleRate, 44100);
    char text[32] = {};
    GetWindowTextA(plug->sampleRateBox.Window(), text, sizeof text);
    EXPECT_STREQ(text, "44100");
}

TEST_F(MainWnd, RestoredStateEnablesAndBuildsTheTimeView) {
    std::vector<short> s(3000, 0);
    s[10] = 12000;
    const std::string path = WriteWave16(dir + "\\restored.wav", s, 48000);
    std::vector<unsigned char> block(rq::kStateBytes, 0);
    for (int i = 0; i < 16; ++i) block[i] = 0xFF;  // session and ambient items -1
    const int32_t opts[4] = {48000, 1, 0, 1};
    std::memcpy(&block[16], opts, sizeof opts);
    // Only the right channel: the controls still come on with that first success.
    std::snprintf(reinterpret_cast<char*>(&block[32 + 261 + 4]), 261, "%s", path.c_str());
    block[32 + 261 + 4 + 261] = 1;
    ASSERT_EQ(plug->RestoreState(block.data(), static_cast<int>(block.size())), 1);
    EXPECT_EQ(plug->controlsEnabled, 1);
    EXPECT_EQ(plug->viewCode, 0);
    EXPECT_EQ(plug->panelViewCode, 0);
    EXPECT_TRUE(IsWindowEnabled(plug->normalizeBoxes[1]));
    EXPECT_GE(plug->graph->Model().SetCount(), 1u);
}

TEST_F(MainWnd, CloseRequestKeepsTheWindow) {
    SendMessageA(plug->mainWnd, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(plug->mainWnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(IsWindow(plug->mainWnd));
}

}  // namespace
}  // namespace mwtest
