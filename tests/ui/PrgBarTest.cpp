#include "ui/PrgBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>

#include "WinTestSupport.h"
#include "analysis/Progress.h"

namespace {

constexpr COLORREF kWindowColour = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kFill = 0xFFB496;
constexpr COLORREF kFrame = RGB(0xBE, 0xBE, 0xBE);

// The keyboard the watcher sees in these tests.
std::atomic<int> gDownKeys[4];  // Escape, Shift, Control, Alt
SHORT WINAPI FakeKeys(int key) {
    int i = key == VK_ESCAPE    ? 0
            : key == VK_SHIFT   ? 1
            : key == VK_CONTROL ? 2
            : key == VK_MENU    ? 3
                                : -1;
    return i >= 0 && gDownKeys[i].load() ? static_cast<SHORT>(0x8000) : 0;
}
void PressKeys(bool esc, bool shift, bool ctrl, bool alt) {
    gDownKeys[0] = esc;
    gDownKeys[1] = shift;
    gDownKeys[2] = ctrl;
    gDownKeys[3] = alt;
}

class PrgBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        PressKeys(false, false, false, false);
        ASSERT_TRUE(bar.Create(kWindowColour, parent.Get(), 10, 300, 10 + 102, 300 + 13));
        bar.SetKeyStateReader(&FakeKeys);
    }
    void TearDown() override {
        bar.Destroy();
        EXPECT_EQ(rq::BaseWnd::LiveCount(), 0);
    }
    COLORREF At(int x, int y) { return GetPixel(bar.PictureDc(), x, y); }
    COLORREF Stored(COLORREF c) { return uitest::Stored(bar.PictureDc(), c); }
    bool Visible() { return (GetWindowLongPtrA(bar.Window(), GWL_STYLE) & WS_VISIBLE) != 0; }

    uitest::ParentWindow parent;
    rq::PrgBar bar;
};

TEST_F(PrgBarTest, StepsFillBetweenTheFramesAndStopAtTheLastColumn) {
    EXPECT_FALSE(Visible());
    bar.Begin(10);
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(bar.IsBusy());
    EXPECT_TRUE(bar.WatcherRunning());
    EXPECT_DOUBLE_EQ(bar.StepWidth(), 10.0);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(bar.Step());
    // 4 steps of 10 pixels: columns 1..40 filled, 41 not.
    EXPECT_EQ(At(1, 6), Stored(kFill));
    EXPECT_EQ(At(40, 6), Stored(kFill));
    EXPECT_EQ(At(41, 6), Stored(kWindowColour));
    for (int i = 4; i < 25; ++i) ASSERT_TRUE(bar.Step());
    EXPECT_EQ(bar.StepCounter(), 25);
    for (int y = 1; y < 12; ++y) {
        EXPECT_EQ(At(100, y), Stored(kFill)) << y;   // the last column inside
        EXPECT_EQ(At(101, y), Stored(kFrame)) << y;  // the right frame untouched
        EXPECT_EQ(At(0, y), Stored(kFrame)) << y;
    }
    for (int x : {0, 50, 101}) {
        EXPECT_EQ(At(x, 0), Stored(kFrame)) << x;
        EXPECT_EQ(At(x, 12), Stored(kFrame)) << x;
    }
    bar.End(rq::kStatusDone);
    EXPECT_FALSE(Visible());
    EXPECT_FALSE(bar.IsBusy());
    EXPECT_FALSE(bar.WatcherRunning());
    EXPECT_FALSE(bar.StopTextShown());
}

TEST_F(PrgBarTest, EscapeSeenByTheWatcherCancelsTheComputation) {
    rq::Progress& progress = bar;
    progress.Begin(1000000);
    PressKeys(true, false, false, false);
    // The watcher looks every 80 ms; allow it a very long time before calling it broken.
    bool cancelled = false;
    for (int i = 0; i < 20000 && !cancelled; ++i) {
        cancelled = !progress.Step();
        if (!cancelled) Sleep(1);
    }
    PressKeys(false, false, false, false);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(bar.CancelPending());  // Step consumed the request
    progress.End(rq::kStatusCancelled);
    EXPECT_FALSE(bar.WatcherRunning());
    EXPECT_TRUE(bar.StopTextShown());
    EXPECT_TRUE(Visible());
    // The stop text is on the bar.
    const RECT t = bar.TextRect();
    int dark = 0;
    for (int x = t.left; x < t.right; ++x)
        for (int y = t.top; y < t.bottom; ++y) dark += At(x, y) == Stored(RGB(0, 0, 0));
    EXPECT_GT(dark, 20);
    // The next computation starts clean.
    bar.Begin(5);
    EXPECT_FALSE(bar.StopTextShown());
    EXPECT_TRUE(bar.Step());
    bar.End(rq::kStatusDone);
}

TEST_F(PrgBarTest, OnlyEscapeAloneCancels) {
    struct {
        bool esc, shift, ctrl, alt, cancels;
    } rows[] = {
        {true, false, false, false, true},   {true, true, false, false, false},
        {true, false, true, false, false},   {true, false, false, true, false},
        {false, false, false, false, false}, {false, true, true, true, false},
    };
    bar.Begin(10);
    for (const auto& r : rows) {
        PressKeys(r.esc, r.shift, r.ctrl, r.alt);
        bar.PollKeys();
        PressKeys(false, false, false, false);
        EXPECT_EQ(bar.Step(), !r.cancels) << r.esc << r.shift << r.ctrl << r.alt;
    }
    bar.End(rq::kStatusDone);
}

TEST_F(PrgBarTest, CancelRequestCountsOnlyWhileBusy) {
    bar.RequestCancel();
    bar.Begin(3);
    EXPECT_TRUE(bar.Step());
    bar.RequestCancel();
    EXPECT_FALSE(bar.Step());
    EXPECT_TRUE(bar.Step());
    bar.End(rq::kStatusCancelled);
    // A request left over when a phase ends does not cancel the next one.
    bar.Begin(3);
    bar.RequestCancel();
    bar.End(rq::kStatusDone);
    bar.Begin(3);
    EXPECT_TRUE(bar.Step());
    bar.End(rq::kStatusDone);
}

TEST_F(PrgBarTest, EndWithoutBeginDoesNothing) {
    bar.End(rq::kStatusCancelled);
    EXPECT_FALSE(Visible());
    EXPECT_FALSE(bar.StopTextShown());
    EXPECT_TRUE(bar.Step());  // idle Step neither draws nor counts
    EXPECT_EQ(bar.StepCounter(), 0);
    EXPECT_FALSE(bar.WatcherRunning());
}

// Resizing mid-computation redraws exactly the progress reached.
TEST_F(PrgBarTest, ResizeRedrawsTheProgressReached) {
    struct {
        int steps, done, newWidth;
    } rows[] = {{10, 4, 202}, {7, 3, 60}, {10, 0, 150}, {4, 9, 80}};
    for (const auto& r : rows) {
        MoveWindow(bar.Window(), 10, 300, 102, 13, FALSE);
        bar.Begin(r.steps);
        for (int i = 0; i < r.done; ++i) bar.Step();
        MoveWindow(bar.Window(), 10, 300, r.newWidth, 13, TRUE);
        ASSERT_EQ(bar.InnerWidth(), r.newWidth);
        const double w = (r.newWidth - 2.0) / r.steps;
        const int edge = std::min(static_cast<int>(std::ceil(r.done * w)) + 1, r.newWidth - 1);
        for (int x = 1; x < r.newWidth - 1; ++x)
            ASSERT_EQ(At(x, 6), Stored(x < edge ? kFill : kWindowColour))
                << "x " << x << " case " << r.steps << "/" << r.done << "/" << r.newWidth;
        EXPECT_EQ(At(r.newWidth - 1, 6), Stored(kFrame));
        bar.End(rq::kStatusDone);
    }
}

TEST_F(PrgBarTest, DestroyWhileBusyEndsTheWatcherAndReleasesGdi) {
    bar.Begin(10);
    HDC dc = bar.PictureDc();
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    HBRUSH brush = bar.BackBrush();
    bar.Destroy();
    EXPECT_FALSE(bar.WatcherRunning());
    EXPECT_FALSE(bar.IsBusy());
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_TRUE(bar.Step());
}

TEST_F(PrgBarTest, NoStepsAtAllIsSafe) {
    bar.Begin(0);
    EXPECT_DOUBLE_EQ(bar.StepWidth(), 1.0);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(bar.Step());
    EXPECT_EQ(At(101, 6), Stored(kFrame));
    bar.End(rq::kStatusDone);
}

}  // namespace
