// The 3D window from the main window: the "3D View" button, the refreshes after changes of
// the channels, the private refresh request and the wheel over the plot.
#include <windows.h>

#include <cmath>

#include "plugin/MainWndFixture.h"

namespace {

class View3DMain : public mwtest::MainWnd {
protected:
    rq::Dlg3DType& View() { return *plug->view3d; }
    double Distance() {
        View().Plot().Lock();
        const double d = View().Plot().Model().camera.Distance();
        View().Plot().Unlock();
        return d;
    }
};

TEST_F(View3DMain, ButtonShowsAndHidesTheWindowWhichFollowsTheChannels) {
    ASSERT_TRUE(plug->view3d);
    EXPECT_FALSE(View().Shown());
    LoadPair();
    Click(plug->view3DButton);
    ASSERT_TRUE(View().Shown());
    EXPECT_TRUE(IsWindowVisible(View().Window()));
    EXPECT_TRUE(IsWindowEnabled(View().rightButton));
    const rq::Waterfall& w = View().Data();
    EXPECT_EQ(w.data.rows, (4800 + 31) / 32);
    const double before = w.data.Row(0)[10];

    // Normalize divides the samples by the full scale: the window's matrix follows at once.
    Click(plug->normalizeBoxes[0]);
    EXPECT_NEAR(w.data.Row(0)[10], before + 20 * std::log10(1.0 / 32768), 1e-6);
    // The private refresh request recomputes too (here after a direct change of the store).
    plug->store[0].selEnd = 1599;
    SendMessageA(plug->mainWnd, kMsgRefresh3D, 0, 0);
    EXPECT_EQ(w.data.rows, 1600 / 32);

    // The wheel over the plot zooms it, elsewhere it does nothing.
    ASSERT_TRUE(View().Plot().WaitUntilReady(30000));
    RECT r;
    GetWindowRect(View().Plot().Window(), &r);
    const double d = Distance();
    SendMessageA(plug->mainWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_NEAR(Distance(), d - 0.1, 1e-12);
    SendMessageA(plug->mainWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
                 MAKELPARAM(r.right + 50, r.bottom + 50));
    EXPECT_NEAR(Distance(), d - 0.1, 1e-12);

    Click(plug->view3DButton);
    EXPECT_FALSE(View().Shown());
    EXPECT_FALSE(IsWindowVisible(View().Window()));
    // Hidden, it is left alone; shown again it computes what the channels hold now.
    plug->store[0].selEnd = 3199;
    SendMessageA(plug->mainWnd, kMsgRefresh3D, 0, 0);
    EXPECT_EQ(w.data.rows, 1600 / 32);
    Click(plug->view3DButton);
    EXPECT_EQ(w.data.rows, 3200 / 32);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
