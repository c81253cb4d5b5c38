// The filter window on real windows: its controls, the value rules as the user meets them,
// tabs, link, copy, bypass, reset and a rate change, on a real channel store.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/DlgFilter.h"
#include "plugin/PlugInState.h"

namespace {

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string Text(HWND h) {
    char buf[256] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char buf[64] = {};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

std::string Selected(HWND list) {
    const LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i < 0) return "";
    char buf[64] = {};
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}

bool Checked(HWND h) { return SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The plug-in state the window is a view of: it builds on a graph of its own (the builds
// count the rebuilds of the views) and shows the window settings changed from elsewhere.
class Owner : public rq::PlugInState {
public:
    Owner() : PlugInState(48000, 1) { viewGraph = &graph; }
    rq::DlgFilter* window = nullptr;
    rq::GraphModel graph;

protected:
    void OnChanged(unsigned changes) override {
        if ((changes & rq::kChangedFilter) && window) window->ShowChannel(window->CurrentChannel());
    }
};

class FilterWindow : public ::testing::Test {
protected:
    void SetUp() override {
        owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        state.window = &dlg;
        ASSERT_TRUE(dlg.Create(&state, owner, 10, 10, 220, 480, nullptr));
        Pump();
    }
    void TearDown() override {
        dlg.Destroy();
        DestroyWindow(owner);
        Pump();
    }
    void Load(int c, int n = 1000) {
        std::vector<double> x(n, 0.0);
        for (int i = 0; i < n; ++i) x[i] = (i % 7) - 3.0;
        store.Fill(c, x);
        store.Prepare(c, rq::kFileFloat64);
    }
    void Commit(HWND box, const char* text) {
        SetWindowTextA(box, text);
        SendMessageA(dlg.Window(), WM_COMMAND, MAKEWPARAM(0, rq::kNumberBoxCommit),
                     reinterpret_cast<LPARAM>(box));
        Pump();
    }
    void Click(HWND button) {
        ASSERT_TRUE(IsWindowEnabled(button));
        SendMessageA(button, BM_CLICK, 0, 0);
        Pump();
    }
    void Pick(HWND list, const char* text) {
        const LRESULT i = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text));
        ASSERT_NE(i, CB_ERR) << text;
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageA(dlg.Window(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        Pump();
    }
    void ChooseTab(int t) {
        SendMessageA(dlg.tab, TCM_SETCURSEL, t, 0);
        NMHDR n = {dlg.tab, 0, static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageA(dlg.Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
        Pump();
    }
    int CurrentTab() { return static_cast<int>(SendMessageA(dlg.tab, TCM_GETCURSEL, 0, 0)); }

    HWND owner = nullptr;
    Owner state;
    rq::ChannelStore& store = state.store;
    int (&applied)[2] = state.filterApplied;
    int& rebuilds = state.builds;
    rq::DlgFilter dlg;
};

TEST_F(FilterWindow, OpensHiddenWithTheDefaultsOfChannelZero) {
    EXPECT_EQ(Text(dlg.Window()), "Filter Window");
    EXPECT_FALSE(IsWindowVisible(dlg.Window()));
    EXPECT_FALSE(dlg.Shown());
    EXPECT_EQ(Text(dlg.gainBox.Window()), "1.000");
    EXPECT_EQ(Text(dlg.delayBox.Window()), "0.0");
    EXPECT_EQ(Selected(dlg.gainUnitList), "linear");
    EXPECT_EQ(Selected(dlg.delayUnitList), "msec");
    EXPECT_EQ(Text(dlg.lowBox.Window()), "100.0");
    EXPECT_EQ(Text(dlg.highBox.Window()), "5000.0");
    EXPECT_EQ(Text(dlg.notchFreqBox.Window()), "440.0");
    EXPECT_EQ(Text(dlg.notchQBox.Window()), "5.0");
    EXPECT_EQ(Selected(dlg.prototypeList), "Butterworth");
    EXPECT_EQ(Items(dlg.slopeList),
              (std::vector<std::string>{"6 dB/Oct", "12 dB/Oct", "18 dB/Oct", "24 dB/Oct",
                                        "36 dB/Oct", "48 dB/Oct"}));
    EXPECT_EQ(Selected(dlg.slopeList), "48 dB/Oct");
    EXPECT_TRUE(Checked(dlg.kindButtons[0]));
    // Low-pass: only the upper edge is editable.
    EXPECT_FALSE(IsWindowEnabled(dlg.lowBox.Window()));
    EXPECT_TRUE(IsWindowEnabled(dlg.highBox.Window()));
    EXPECT_EQ(Text(dlg.copyButton), "Copy to Right");
    RECT r;
    GetClientRect(dlg.tab, &r);
    EXPECT_EQ(r.bottom, 21);

    dlg.Show();
    EXPECT_TRUE(IsWindowVisible(dlg.Window()));
    EXPECT_TRUE(dlg.Shown());
    // The close box only hides.
    SendMessageA(dlg.Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dlg.Window()));
    EXPECT_FALSE(IsWindowVisible(dlg.Window()));
    EXPECT_FALSE(dlg.Shown());
}

TEST_F(FilterWindow, TypedValuesAreHeldInRangeAndShownInTheirFormat) {
    Load(0);
    struct Row {
        HWND box;
        const char* typed;
        const char* shown;
    } rows[] = {
        {dlg.highBox.Window(), "30000", "24000.0"},    {dlg.notchQBox.Window(), "0.01", "0.1"},
        {dlg.notchQBox.Window(), "500", "200.0"},      {dlg.notchFreqBox.Window(), "-3", "0.0"},
        {dlg.notchFreqBox.Window(), "1e9", "24000.0"}, {dlg.gainBox.Window(), "abc", "0.000"},
        {dlg.delayBox.Window(), "1e9", "1365.3"},
    };
    for (const Row& r : rows) {
        Commit(r.box, r.typed);
        EXPECT_EQ(Text(r.box), r.shown) << r.typed;
    }
    EXPECT_EQ(dlg.Settings(0).highFreq, 24000.0);
    EXPECT_EQ(dlg.Settings(0).notchQ, 200.0);
    // In band-pass an L.Freq above H.Freq stores H.Freq's value.
    Click(dlg.kindButtons[1]);
    EXPECT_TRUE(IsWindowEnabled(dlg.lowBox.Window()));
    Commit(dlg.lowBox.Window(), "30000");
    EXPECT_EQ(Text(dlg.lowBox.Window()), "24000.0");
    EXPECT_EQ(dlg.Settings(0).lowFreq, 24000.0);
}

TEST_F(FilterWindow, UnitsConvertTheirValues) {
    Load(0);
    Commit(dlg.gainBox.Window(), "2");
    Pick(dlg.gainUnitList, "dB");
    EXPECT_EQ(Text(dlg.gainBox.Window()), "6.02");
    Pick(dlg.gainUnitList, "linear");
    EXPECT_EQ(Text(dlg.gainBox.Window()), "2.000");
    Pick(dlg.delayUnitList, "Sample");
    Commit(dlg.delayBox.Window(), "48");
    Pick(dlg.delayUnitList, "msec");
    EXPECT_EQ(Text(dlg.delayBox.Window()), "1.0");
    EXPECT_EQ(dlg.Settings(0).delay, 1.0);
}

TEST_F(FilterWindow, AWheelTurnStepsTheFieldAndAppliesTheFilters) {
    Load(0);
    Pick(dlg.gainUnitList, "dB");
    const int before = rebuilds;
    SendMessageA(dlg.gainBox.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    Pump();
    EXPECT_EQ(Text(dlg.gainBox.Window()), "0.50");
    EXPECT_EQ(rebuilds, before + 1);
    EXPECT_NEAR(store[0].samples[0], store[0].loadedSamples[0] * 1.0592537251772889, 1e-12);
    EXPECT_EQ(applied[0], 1);
    SendMessageA(dlg.notchQBox.Window(), WM_MOUSEWHEEL,
                 MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    Pump();
    EXPECT_EQ(Text(dlg.notchQBox.Window()), "4.0");
    Pick(dlg.delayUnitList, "msec");
    SendMessageA(dlg.delayBox.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    Pump();
    EXPECT_DOUBLE_EQ(dlg.Settings(0).delay, 0.05);
}

// The wheel steps from what is stored, not from the rounded text: 0.05 msec steps in the
// "%.1f" delay box add up instead of sticking at 0.2; what the user typed over a field counts.
TEST_F(FilterWindow, WheelStepsAddUpFromTheStoredValue) {
    Load(0);
    ASSERT_EQ(Selected(dlg.delayUnitList), "msec");
    auto wheel = [&](HWND box, int notches) {
        for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
            SendMessageA(box, WM_MOUSEWHEEL,
                         MAKEWPARAM(0, static_cast<WORD>(notches < 0 ? -WHEEL_DELTA : WHEEL_DELTA)),
                         0);
            Pump();
        }
    };
    double last = dlg.Settings(0).delay;
    for (int i = 1; i <= 8; ++i) {
        wheel(dlg.delayBox.Window(), 1);
        EXPECT_GT(dlg.Settings(0).delay, last) << "step " << i;
        last = dlg.Settings(0).delay;
    }
    EXPECT_NEAR(dlg.Settings(0).delay, 0.4, 1e-9);
    EXPECT_EQ(Text(dlg.delayBox.Window()), "0.4");
    wheel(dlg.delayBox.Window(), -3);
    EXPECT_NEAR(dlg.Settings(0).delay, 0.25, 1e-9);
    // Typed but not committed: the step starts from the typed number.
    SetWindowTextA(dlg.delayBox.Window(), "2.0");
    wheel(dlg.delayBox.Window(), 1);
    EXPECT_NEAR(dlg.Settings(0).delay, 2.05, 1e-9);
    // The other fields step from their stored values too.
    Commit(dlg.notchFreqBox.Window(), "440.04");
    wheel(dlg.notchFreqBox.Window(), 2);
    EXPECT_NEAR(dlg.Settings(0).notchFreq, 442.04, 1e-9);
    EXPECT_EQ(Text(dlg.notchFreqBox.Window()), "442.0");
}

struct Child {
    HWND h;
    RECT r;  // in its parent's client coordinates
    std::string cls, text;
};

BOOL CALLBACK CollectShown(HWND h, LPARAM lp) {
    if (!IsWindowVisible(h)) return TRUE;
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    Child c{h, {}, cls, Text(h)};
    GetWindowRect(h, &c.r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&c.r), 2);
    reinterpret_cast<std::vector<Child>*>(lp)->push_back(c);
    return TRUE;
}

// Every field shows its whole text: no label, list or button lies over any part of a field
// (the notch's "Frequency" label once covered the first digits, so 440.0 read "0.0"), and
// each label's text fits its label in the plug-in's font.
TEST(FilterWindowLayout, NothingOverlapsAFieldAndLabelsHoldTheirText) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, "Palatino");
    Owner state;
    rq::DlgFilter dlg;
    state.window = &dlg;
    ASSERT_TRUE(dlg.Create(&state, owner, 10, 10, 220, 480, font));
    dlg.Show();
    Pump();

    std::vector<Child> children;
    EnumChildWindows(dlg.Window(), CollectShown, reinterpret_cast<LPARAM>(&children));
    const HWND fields[] = {dlg.gainBox.Window(), dlg.delayBox.Window(),     dlg.lowBox.Window(),
                           dlg.highBox.Window(), dlg.notchFreqBox.Window(), dlg.notchQBox.Window()};
    for (const Child& c : children) {
        if (GetParent(c.h) != dlg.Window()) continue;  // a combo box's own parts
        for (HWND f : fields) {
            if (c.h == f) continue;
            RECT fr{}, overlap{};
            GetWindowRect(f, &fr);
            MapWindowPoints(nullptr, dlg.Window(), reinterpret_cast<POINT*>(&fr), 2);
            EXPECT_FALSE(IntersectRect(&overlap, &c.r, &fr))
                << c.cls << " \"" << c.text << "\" (" << c.r.left << ", " << c.r.top << ", "
                << c.r.right << ", " << c.r.bottom << ") over the field at (" << fr.left << ", "
                << fr.top << ", " << fr.right << ", " << fr.bottom << ")";
        }
    }
    for (int i = 0; i < rq::DlgFilter::kLabels; ++i) {
        const rq::TextLineWnd& label = dlg.Label(i);
        RECT client{};
        GetClientRect(label.Window(), &client);
        HDC dc = GetDC(label.Window());
        HGDIOBJ old = SelectObject(dc, label.Font());
        SIZE size{};
        GetTextExtentPoint32A(dc, label.Text(), static_cast<int>(std::strlen(label.Text())), &size);
        SelectObject(dc, old);
        ReleaseDC(label.Window(), dc);
        EXPECT_LE(size.cx, client.right) << "label \"" << label.Text() << "\"";
    }
    dlg.Destroy();
    DestroyWindow(owner);
    DeleteObject(font);
    Pump();
}

TEST_F(FilterWindow, SwitchesAndListsChangeTheSamples) {
    Load(0);
    Click(dlg.iirBox);
    EXPECT_EQ(dlg.Settings(0).iirOn, 1);
    EXPECT_NE(store[0].samples, store[0].loadedSamples);
    EXPECT_EQ(applied[0], 1);
    Pick(dlg.slopeList, "36 dB/Oct");
    EXPECT_EQ(dlg.Settings(0).order, 6);
    Pick(dlg.prototypeList, "Bessel");
    EXPECT_EQ(Items(dlg.slopeList),
              (std::vector<std::string>{"12 dB/Oct", "18 dB/Oct", "24 dB/Oct"}));
    EXPECT_EQ(Selected(dlg.slopeList), "24 dB/Oct");
    EXPECT_EQ(dlg.Settings(0).order, 4);
    Pick(dlg.prototypeList, "Linkwitz-Riley");
    EXPECT_EQ(Selected(dlg.slopeList), "24 dB/Oct");
    // High-pass with H.Freq below L.Freq raises H.Freq to it.
    Commit(dlg.highBox.Window(), "50");
    Click(dlg.kindButtons[2]);
    EXPECT_EQ(dlg.Settings(0).iirKind, 2);
    EXPECT_EQ(dlg.Settings(0).highFreq, 100.0);
    EXPECT_TRUE(IsWindowEnabled(dlg.lowBox.Window()));
    EXPECT_FALSE(IsWindowEnabled(dlg.highBox.Window()));
    Click(dlg.iirBox);
    Click(dlg.dcBox);
    Click(dlg.notchBox);
    EXPECT_EQ(dlg.Settings(0).dcReject, 1);
    EXPECT_EQ(dlg.Settings(0).notchOn, 1);
    EXPECT_EQ(dlg.Settings(0).iirOn, 0);
}

TEST_F(FilterWindow, TabsAndLinkNeedBothChannels) {
    Load(0);
    dlg.ShowChannel(0);
    ChooseTab(1);
    EXPECT_EQ(CurrentTab(), 0);
    EXPECT_EQ(dlg.CurrentChannel(), 0);
    Click(dlg.linkBox);
    EXPECT_FALSE(Checked(dlg.linkBox));
    EXPECT_FALSE(dlg.Chain().linked);

    // Only the right channel: ShowChannel(0) moves to it.
    store.Reset(0);
    Load(1);
    dlg.ShowChannel(0);
    EXPECT_EQ(dlg.CurrentChannel(), 1);
    EXPECT_EQ(CurrentTab(), 1);
    EXPECT_EQ(Text(dlg.copyButton), "Copy to Left");
}

TEST_F(FilterWindow, LinkCopyBypassAndReset) {
    Load(0);
    Load(1);
    Commit(dlg.gainBox.Window(), "3");
    EXPECT_EQ(dlg.Settings(1).gain, 1.0);
    ChooseTab(1);
    EXPECT_EQ(dlg.CurrentChannel(), 1);
    EXPECT_EQ(Text(dlg.gainBox.Window()), "1.000");
    ChooseTab(0);

    // Copy: the whole record, and the other channel is filtered with it.
    Click(dlg.copyButton);
    EXPECT_EQ(dlg.Settings(1), dlg.Settings(0));
    EXPECT_EQ(store[1].samples[0], 3.0 * store[1].loadedSamples[0]);

    // Link: the record is copied and changes go to both; tabs stay put, copy is disabled.
    Commit(dlg.notchQBox.Window(), "7");
    Click(dlg.linkBox);
    EXPECT_TRUE(dlg.Chain().linked);
    EXPECT_EQ(dlg.Settings(1).notchQ, 7.0);
    EXPECT_FALSE(IsWindowEnabled(dlg.copyButton));
    Commit(dlg.gainBox.Window(), "5");
    EXPECT_EQ(store[1].samples[0], 5.0 * store[1].loadedSamples[0]);
    ChooseTab(1);
    EXPECT_EQ(dlg.CurrentChannel(), 0);

    // Bypass restores both loaded channels; unticking applies again.
    Click(dlg.bypassBox);
    EXPECT_EQ(store[0].samples, store[0].loadedSamples);
    EXPECT_EQ(store[1].samples, store[1].loadedSamples);
    Click(dlg.bypassBox);
    EXPECT_EQ(store[0].samples[0], 5.0 * store[0].loadedSamples[0]);

    // Reset: defaults in both (linked), the loaded samples, filterApplied cleared.
    Click(dlg.resetButton);
    EXPECT_EQ(dlg.Settings(0), rq::FilterSettings{});
    EXPECT_EQ(dlg.Settings(1), rq::FilterSettings{});
    EXPECT_EQ(applied[0], 0);
    EXPECT_EQ(applied[1], 0);
    EXPECT_EQ(store[1].samples, store[1].loadedSamples);
    EXPECT_EQ(Text(dlg.gainBox.Window()), "1.000");
}

TEST_F(FilterWindow, ANewRateHoldsTheFrequenciesOfBothChannels) {
    Load(0);
    Load(1);
    Click(dlg.kindButtons[1]);
    Commit(dlg.lowBox.Window(), "6000");
    Commit(dlg.highBox.Window(), "9000");
    rq::FilterSettings& right = dlg.Chain().settings[1];
    right.highFreq = 7000;
    right.lowFreq = 1000;
    state.SetSampleRate(8000);
    EXPECT_EQ(dlg.Settings(0).lowFreq, 2000.0);
    EXPECT_EQ(dlg.Settings(0).highFreq, 4000.0);
    EXPECT_EQ(Text(dlg.highBox.Window()), "4000.0");
    EXPECT_EQ(Text(dlg.lowBox.Window()), "2000.0");
    EXPECT_EQ(right.lowFreq, 1000.0);
    EXPECT_EQ(right.highFreq, 4000.0);
    EXPECT_EQ(dlg.Chain().SampleRate(), 8000);
}

}  // namespace
