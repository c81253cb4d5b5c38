// The 3D window and the colour map editor under Wine, driven by the messages their
// controls send: kinds and channels, parameter lists, range boxes, resizing, the style and
// background buttons, and the slider's thumbs on the plot's colour table.
#include "view3d/Dlg3DType.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <random>

#include "RecordingMessages.h"
#include "view3d/ColorMap.h"

namespace {

constexpr int kRate = 48000;

class Parent {
public:
    Parent() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Dlg3DTestParent";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "Dlg3DTestParent", "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~Parent() { DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
};

struct Fixture {
    Parent parent;
    rq::ChannelStore store;
    rq::ResultsEngine engine{store, kRate, 21};
    int maxLag = 48;
    rqtest::RecordingMessages messages;
    rq::Messages* seam = &messages;
    rq::Dlg3DType dlg;

    explicit Fixture(int left, int right = 0) {
        Load(0, left);
        if (right) Load(1, right);
        rq::View3DInputs in{&store, &engine, &maxLag, &seam};
        EXPECT_TRUE(dlg.Create(GetSysColor(COLOR_BTNFACE), in, parent.hwnd, 0, 0, 700, 500, kRate,
                               nullptr));
        dlg.ChannelsChanged();
    }
    void Load(int c, int n) {
        std::mt19937 gen(c + 3);
        std::normal_distribution<double> d(0.0, 0.1);
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = d(gen) * std::exp(-i / 400.0);
        store.Fill(c, x);
        store.Prepare(c, rq::kFileFloat64);
    }
    // A click as the control reports it; auto check boxes toggle first.
    void Click(HWND control, bool toggle = false) {
        if (toggle)
            SendMessageA(control, BM_SETCHECK,
                         SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED
                                                                                 : BST_CHECKED,
                         0);
        SendMessageA(dlg.Window(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
    }
    void Select(HWND list, int index) {
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dlg.Window(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    }
    int Selected(HWND list) {
        return static_cast<int>(
            SendMessageA(list, CB_GETITEMDATA, SendMessageA(list, CB_GETCURSEL, 0, 0), 0));
    }
    void Type(int box, const char* text) {
        SetWindowTextA(dlg.rangeBoxes[box].Window(), text);
        SendMessageA(dlg.Window(), WM_COMMAND, MAKEWPARAM(0, rq::kNumberBoxCommit),
                     reinterpret_cast<LPARAM>(dlg.rangeBoxes[box].Window()));
    }
    std::string Text(HWND h) {
        char t[128] = {};
        GetWindowTextA(h, t, sizeof t);
        return t;
    }
    int SetColumns() {
        dlg.Plot().Lock();
        const rq::Graph3DSet* s = dlg.Plot().Model().Set();
        const int n = s ? s->columns : -1;
        dlg.Plot().Unlock();
        return n;
    }
    bool Checked(HWND h) { return SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

TEST(Dlg3DType, PairKindsAndTheRightChannelNeedARightImpulseResponse) {
    Fixture f(4800);
    EXPECT_EQ(f.Text(f.dlg.Window()), "3D Window");
    f.dlg.Show();
    EXPECT_TRUE(f.dlg.Shown());
    EXPECT_FALSE(IsWindowEnabled(f.dlg.rightButton));
    f.Select(f.dlg.kindList, 4);  // "IACC"
    EXPECT_EQ(f.messages.Texts(),
              std::vector<std::string>{"This information is not available on a single impulse "
                                       "response."});
    EXPECT_EQ(f.messages.shown[0].caption, "Warning");
    EXPECT_EQ(f.Selected(f.dlg.kindList), rq::kKindFft);
    EXPECT_EQ(f.dlg.Data().kind, rq::kKindFft);
    // "IR right" cannot be checked.
    f.Click(f.dlg.rightButton);
    EXPECT_TRUE(f.Checked(f.dlg.leftButton));
    EXPECT_FALSE(f.Checked(f.dlg.rightButton));
    EXPECT_EQ(f.dlg.Data().channel, 0);

    // With a pair: IACC computes over the lags and disables both channel buttons.
    f.Load(1, 4000);
    f.dlg.ChannelsChanged();
    EXPECT_TRUE(IsWindowEnabled(f.dlg.rightButton));
    f.Select(f.dlg.kindList, 4);
    EXPECT_EQ(f.dlg.Data().kind, rq::kKindIacc);
    EXPECT_EQ(f.dlg.Data().data.columns, 2 * 48 + 1);
    EXPECT_FALSE(IsWindowEnabled(f.dlg.leftButton));
    EXPECT_FALSE(IsWindowEnabled(f.dlg.rightButton));
    // No parameter lists for the band kinds, and their labels are empty.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f.dlg.parameterLists[k], nullptr);
        EXPECT_EQ(std::string(f.dlg.parameterLabels[k].Text()), "");
    }
    f.Select(f.dlg.kindList, 0);
    f.Click(f.dlg.rightButton);
    EXPECT_EQ(f.dlg.Data().channel, 1);
    EXPECT_TRUE(f.Checked(f.dlg.rightButton));
    EXPECT_FALSE(f.Checked(f.dlg.leftButton));
    EXPECT_EQ(f.dlg.Data().data.rows, (4000 + 31) / 32);
    f.dlg.Hide();
    EXPECT_FALSE(f.dlg.Shown());
    EXPECT_FALSE(IsWindowVisible(f.dlg.Window()));
}

TEST(Dlg3DType, ParameterListsRangeBoxesAndTheirLimits) {
    Fixture f(4800);
    f.dlg.Show();
    ASSERT_NE(f.dlg.parameterLists[2], nullptr);
    EXPECT_EQ(std::string(f.dlg.parameterLabels[0].Text()), "Steps");
    // FFT 65536 is fine for steps 32; steps 1 then would need a matrix beyond 2 GB.
    f.Select(f.dlg.parameterLists[2], 10);
    EXPECT_EQ(f.dlg.Data().fftSize, 65536);
    EXPECT_EQ(f.dlg.Data().data.columns, 32769);
    f.Select(f.dlg.parameterLists[0], 0);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text,
              "Not a valid Steps value for FFT Size = 65536.\nReduce FFT points or Steps value");
    EXPECT_EQ(f.Selected(f.dlg.parameterLists[0]), 32);
    EXPECT_EQ(f.dlg.Data().steps, 32);
    // A smaller size and a window recompute.
    f.Select(f.dlg.parameterLists[2], 4);  // 1024
    f.Select(f.dlg.parameterLists[1], 1);  // Hann
    EXPECT_EQ(f.dlg.Data().data.columns, 513);
    EXPECT_EQ(f.dlg.Data().windowType, 1);

    // 30000 in the Y maximum at 48 kHz stores the upper limit 24000; a text that is no
    // number reads 0 and is clamped; the wheel adds the axis' step.
    f.Type(3, "30000");
    EXPECT_EQ(f.dlg.Data().ranges[1].max, 24000);
    EXPECT_EQ(f.Text(f.dlg.rangeBoxes[3].Window()), "24000.0");
    f.Type(3, "abc");
    EXPECT_EQ(f.dlg.Data().ranges[1].max, 0);
    SendMessageA(f.dlg.Window(), rq::kNumberBoxWheel, MAKEWPARAM(0, WHEEL_DELTA),
                 reinterpret_cast<LPARAM>(f.dlg.rangeBoxes[3].Window()));
    EXPECT_EQ(f.dlg.Data().ranges[1].max, 5);
    f.Type(3, "1000");
    EXPECT_EQ(f.SetColumns(), static_cast<int>(std::ceil(1000 / (48000.0 / 1024))) + 1);

    // Log scale: the frequency minimum goes to 10 and the plot's Y axis turns logarithmic.
    f.Click(f.dlg.logBox, true);
    EXPECT_EQ(f.dlg.Data().ranges[1].min, 10);
    EXPECT_EQ(f.Text(f.dlg.rangeBoxes[2].Window()), "10.0");
    f.dlg.Plot().Lock();
    EXPECT_TRUE(f.dlg.Plot().Model().logY);
    f.dlg.Plot().Unlock();
}

TEST(Dlg3DType, ResizingFollowsAutoupdateAndTheFrameHasAMinimumSize) {
    Fixture f(4800);
    f.dlg.Show();
    const int before = f.SetColumns();
    RECT client;
    GetClientRect(f.dlg.Window(), &client);
    EXPECT_EQ(before, (client.bottom - rq::kStripHeight3D) / 2);
    // Autoupdate off: the old grid stays until the box is ticked again.
    f.Click(f.dlg.autoUpdateBox, true);
    SetWindowPos(f.dlg.Window(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(f.dlg.Window(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_TRUE(f.dlg.UpdatePending());
    EXPECT_EQ(f.SetColumns(), before);
    f.Click(f.dlg.autoUpdateBox, true);
    GetClientRect(f.dlg.Window(), &client);
    EXPECT_EQ(f.SetColumns(), (client.bottom - rq::kStripHeight3D) / 2);
    EXPECT_FALSE(f.dlg.UpdatePending());

    // Dragging the frame smaller stops at 666 x 421.
    RECT r{100, 100, 400, 300};
    SendMessageA(f.dlg.Window(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right - r.left, rq::kMinWidth3D);
    EXPECT_EQ(r.bottom - r.top, rq::kMinHeight3D);
    EXPECT_EQ(r.left, 100);
    RECT l{100, 100, 400, 300};
    SendMessageA(f.dlg.Window(), WM_SIZING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&l));
    EXPECT_EQ(l.right, 400);
    EXPECT_EQ(l.left, 400 - rq::kMinWidth3D);
    EXPECT_EQ(l.top, 300 - rq::kMinHeight3D);

    // Closing from the system menu hides; the window stays.
    SendMessageA(f.dlg.Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(f.dlg.Window()));
    EXPECT_FALSE(f.dlg.Shown());
}

TEST(Dlg3DType, StyleAndBackgroundButtonsReachThePlot) {
    Fixture f(2000);
    f.dlg.Show();
    f.Click(f.dlg.slicesButton);
    EXPECT_TRUE(f.Checked(f.dlg.slicesButton));
    EXPECT_FALSE(f.Checked(f.dlg.surfaceButton));
    f.Click(f.dlg.slicesButton);  // a second click keeps it
    EXPECT_TRUE(f.Checked(f.dlg.slicesButton));
    f.Click(f.dlg.fillBox, true);
    f.Click(f.dlg.backButton);
    EXPECT_EQ(f.Text(f.dlg.backButton), "B");
    f.dlg.Plot().Lock();
    EXPECT_EQ(f.dlg.Plot().Model().displayMode, rq::DisplayMode::TimeSlices);
    EXPECT_FALSE(f.dlg.Plot().Model().fill);
    EXPECT_TRUE(f.dlg.Plot().Model().whiteBackground);
    f.dlg.Plot().Unlock();
    f.Click(f.dlg.backButton);
    EXPECT_EQ(f.Text(f.dlg.backButton), "W");
    f.Click(f.dlg.surfaceButton);
    f.dlg.Plot().Lock();
    EXPECT_EQ(f.dlg.Plot().Model().displayMode, rq::DisplayMode::Surface);
    f.dlg.Plot().Unlock();
}

TEST(DlgColorMap, ThumbsMoveTheBoundsOfThePlotsColourTable) {
    Fixture f(2000);
    f.Click(f.dlg.colourMapButton);
    rq::DlgColorMap* cm = f.dlg.ColourMap();
    ASSERT_NE(cm, nullptr);
    EXPECT_TRUE(IsWindowVisible(cm->Window()));
    rq::PngSlider& s = cm->Slider();
    EXPECT_TRUE(s.ThumbLoaded(1) && s.ThumbLoaded(2));
    EXPECT_EQ(s.Value(1), 0);
    EXPECT_EQ(s.Value(2), 63);
    auto bounds = [&] {
        f.dlg.Plot().Lock();
        const rq::ColourTable t = f.dlg.Plot().Model().colours;
        f.dlg.Plot().Unlock();
        return std::pair<int, int>(t.lower, t.upper);
    };
    // Arrow keys before any thumb was pressed change nothing.
    SendMessageA(s.Window(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(bounds(), (std::pair<int, int>(0, 64)));
    // Drag the first thumb up: from the bottom of the track (pixel 184) by 89 pixels is
    // value 63 * 89 / 178 = 31.5.
    const int x = (rq::PngSlider::kTrackLeft + rq::PngSlider::kTrackRight) / 2 + 1;
    SendMessageA(s.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 184));
    EXPECT_EQ(s.ActiveThumb(), 1);
    SendMessageA(s.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 95));
    SendMessageA(s.Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, 95));
    EXPECT_DOUBLE_EQ(s.Value(1), 31.5);
    EXPECT_EQ(bounds(), (std::pair<int, int>(31, 64)));
    // Now the arrow moves the active thumb by 2 pixels (up: towards the maximum).
    SendMessageA(s.Window(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_DOUBLE_EQ(s.Value(1), 31.5 + 2 * 63.0 / 178);
    EXPECT_EQ(bounds().first, 32);
    // A double click puts both at the middle: one colour for everything.
    SendMessageA(s.Window(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 50));
    EXPECT_DOUBLE_EQ(s.Value(1), 31.5);
    EXPECT_DOUBLE_EQ(s.Value(2), 31.5);
    EXPECT_EQ(bounds(), (std::pair<int, int>(31, 32)));
    // Closing hides the editor; the bounds stay.
    SendMessageA(cm->Window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(cm->Window()));
    EXPECT_EQ(bounds(), (std::pair<int, int>(31, 32)));
}

}  // namespace
