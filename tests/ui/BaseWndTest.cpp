#include "ui/BaseWnd.h"

#include <gtest/gtest.h>
#include <windowsx.h>

#include <memory>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "ui/Module.h"
#include "ui/TextLineWnd.h"

namespace {

bool ClassRegistered() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(rq::ModuleInstance(), rq::kBaseWndClassName, &wc) != 0;
}

// Records what the base dispatches to it.
class Probe : public rq::BaseWnd {
public:
    std::vector<std::string> calls;
    int closeAnswer = 1;
    POINT wheelAt{-1, -1};
    UINT userMessage = 0;
    WPARAM userWParam = 0;
    int paints = 0;

    bool CreateChild(HWND parent, int left, int top) {
        return Create(RGB(10, 20, 30), parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, left, top,
                      left + 100, top + 60);
    }
    void OnPaint(HDC dc, const RECT& r) override {
        ++paints;
        BaseWnd::OnPaint(dc, r);
    }
    void OnLButtonDown(int, int, WPARAM) override { calls.push_back("ldown"); }
    void OnRButtonDown(int, int, WPARAM) override { calls.push_back("rdown"); }
    void OnMouseWheel(int x, int y, WPARAM) override { wheelAt = {x, y}; }
    void OnSetFocus() override { calls.push_back("setfocus"); }
    LRESULT OnKeyDown(WPARAM key, LPARAM) override { return key == 'Q' ? 42 : 0; }
    LRESULT OnUserMessage(HWND, UINT msg, WPARAM wp, LPARAM) override {
        userMessage = msg;
        userWParam = wp;
        return 1000 + wp;
    }
    int OnClose() override {
        calls.push_back("close");
        return closeAnswer;
    }
    void OnDestroy() override { calls.push_back("destroy"); }
};

class BaseWndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rq::BaseWnd::LiveCount(), 0); }
    void TearDown() override { EXPECT_EQ(rq::BaseWnd::LiveCount(), 0); }
    uitest::ParentWindow parent;
};

TEST_F(BaseWndTest, ClassLivesFromTheFirstWindowToTheLast) {
    EXPECT_FALSE(ClassRegistered());
    rq::TextLineWnd a, b, c;
    ASSERT_TRUE(a.Create("a", parent.Get(), 0, 0, 50, 20, RGB(255, 255, 255), 0, 0));
    EXPECT_TRUE(ClassRegistered());
    ASSERT_TRUE(b.Create("b", parent.Get(), 0, 30, 50, 50, RGB(255, 255, 255), 0, 0));
    EXPECT_EQ(rq::BaseWnd::LiveCount(), 2);
    a.Destroy();
    EXPECT_TRUE(ClassRegistered());
    EXPECT_TRUE(IsWindow(b.Window()));
    b.Destroy();
    EXPECT_EQ(rq::BaseWnd::LiveCount(), 0);
    EXPECT_FALSE(ClassRegistered());
    ASSERT_TRUE(c.Create("c", parent.Get(), 0, 0, 50, 20, RGB(255, 255, 255), 0, 0));
    EXPECT_TRUE(ClassRegistered());
    c.Destroy();
    c.Destroy();  // twice is harmless and does not count down again
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(BaseWndTest, ObjectGoingAwayTakesItsWindowAlong) {
    HWND h = nullptr;
    {
        auto label = std::make_unique<rq::TextLineWnd>();
        ASSERT_TRUE(label->Create("x", parent.Get(), 0, 0, 50, 20, 0, 0, 0));
        h = label->Window();
    }
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(BaseWndTest, WindowDestroyedByTheSystemIsForgotten) {
    Probe p;
    ASSERT_TRUE(p.CreateChild(parent.Get(), 0, 0));
    DestroyWindow(p.Window());  // as when the parent goes first
    EXPECT_EQ(p.Window(), nullptr);
    EXPECT_EQ(rq::BaseWnd::LiveCount(), 1);
    p.Destroy();
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(BaseWndTest, MessagesFrom0x8000UpGoToOnUserMessage) {
    Probe p;
    ASSERT_TRUE(p.CreateChild(parent.Get(), 0, 0));
    for (UINT msg : {0x8000u, 0x8084u, 0xBFFFu, 0xC123u}) {
        EXPECT_EQ(SendMessageA(p.Window(), msg, 7, 0), 1007) << std::hex << msg;
        EXPECT_EQ(p.userMessage, msg);
    }
    p.userMessage = 0;
    SendMessageA(p.Window(), 0x7FFF, 7, 0);
    EXPECT_EQ(p.userMessage, 0u);
}

TEST_F(BaseWndTest, KeysDialogCodeAndPaint) {
    Probe p;
    ASSERT_TRUE(p.CreateChild(parent.Get(), 0, 0));
    EXPECT_EQ(SendMessageA(p.Window(), WM_GETDLGCODE, 0, 0), 4);
    EXPECT_EQ(SendMessageA(p.Window(), WM_KEYDOWN, 'Q', 0), 42);
    EXPECT_EQ(SendMessageA(p.Window(), WM_KEYDOWN, 'A', 0), 0);
    const int before = p.paints;
    SendMessageA(p.Window(), WM_PAINT, 0, 0);
    EXPECT_EQ(p.paints, before + 1);
}

TEST_F(BaseWndTest, CloseIsSwallowedWhenOnCloseSaysNo) {
    Probe p;
    ASSERT_TRUE(p.CreateChild(parent.Get(), 0, 0));
    p.closeAnswer = 0;
    SendMessageA(p.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(p.Window()));
    p.closeAnswer = 1;
    HWND h = p.Window();
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(p.Window(), nullptr);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"close", "close", "destroy"}));
    p.Destroy();
}

TEST_F(BaseWndTest, WheelArrivesInClientCoordinates) {
    Probe p;
    ASSERT_TRUE(p.CreateChild(parent.Get(), 37, 23));
    POINT screen{5, 7};
    ClientToScreen(p.Window(), &screen);
    SendMessageA(p.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
                 MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(p.wheelAt.x, 5);
    EXPECT_EQ(p.wheelAt.y, 7);
}

TEST_F(BaseWndTest, ButtonDownFocusesAndRaises) {
    Probe lower, upper;
    ASSERT_TRUE(lower.CreateChild(parent.Get(), 0, 0));
    ASSERT_TRUE(upper.CreateChild(parent.Get(), 50, 0));
    SetWindowPos(upper.Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_NE(GetWindow(parent.Get(), GW_CHILD), lower.Window());
    for (UINT msg : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
        SetWindowPos(upper.Window(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetFocus(upper.Window());
        lower.calls.clear();
        SendMessageA(lower.Window(), msg, MK_LBUTTON, MAKELPARAM(3, 3));
        EXPECT_EQ(GetWindow(parent.Get(), GW_CHILD), lower.Window()) << msg;
        EXPECT_EQ(GetFocus(), lower.Window()) << msg;
        // Focus first, then the button handler.
        ASSERT_EQ(lower.calls.size(), 2u) << msg;
        EXPECT_EQ(lower.calls[0], "setfocus");
    }
}

TEST_F(BaseWndTest, CreateFailsCleanlyWithoutAParent) {
    Probe p;
    // A child style without a parent cannot be created: no window and no count held.
    EXPECT_FALSE(p.Create(0, nullptr, WS_CHILD, 0, 0, 10, 10));
    EXPECT_EQ(p.Window(), nullptr);
    EXPECT_EQ(rq::BaseWnd::LiveCount(), 0);
    EXPECT_FALSE(ClassRegistered());
}

// The window is sized so that its client area is the background bitmap, whatever its
// frame, and the picture starts out as the bitmap.
TEST_F(BaseWndTest, BackgroundBitmapSetsTheClientSize) {
    for (DWORD frame :
         {0ul, static_cast<unsigned long>(WS_BORDER), static_cast<unsigned long>(WS_THICKFRAME)}) {
        Probe p;
        p.SetBackBitmap(201);  // 30 x 17, from the test's resources
        ASSERT_TRUE(
            p.Create(RGB(1, 2, 3), parent.Get(), WS_CHILD | WS_VISIBLE | frame, 5, 6, 205, 156));
        RECT client, placed;
        GetClientRect(p.Window(), &client);
        EXPECT_EQ(client.right, 30) << frame;
        EXPECT_EQ(client.bottom, 17) << frame;
        GetWindowRect(p.Window(), &placed);
        MapWindowPoints(nullptr, parent.Get(), reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, 5);  // not moved
        EXPECT_EQ(placed.top, 6);
        HDC dc = p.PictureDc();
        EXPECT_EQ(GetPixel(dc, 2, 2), uitest::Stored(dc, RGB(255, 0, 0)));
        EXPECT_EQ(GetPixel(dc, 27, 2), uitest::Stored(dc, RGB(0, 0, 255)));
        EXPECT_EQ(GetPixel(dc, 20, 16), uitest::Stored(dc, RGB(0, 255, 0)));
        // Redraw restores the bitmap over whatever was drawn.
        RECT all{0, 0, 30, 17};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        p.Redraw(0);
        EXPECT_EQ(GetPixel(dc, 2, 2), uitest::Stored(dc, RGB(255, 0, 0)));
        p.Destroy();
    }
}

TEST_F(BaseWndTest, MissingBackgroundBitmapKeepsTheRectangle) {
    Probe p;
    p.SetBackBitmap(999);
    ASSERT_TRUE(p.Create(RGB(1, 2, 3), parent.Get(), WS_CHILD | WS_VISIBLE, 0, 0, 64, 40));
    RECT client;
    GetClientRect(p.Window(), &client);
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 40);
    EXPECT_EQ(p.BitmapDc(), nullptr);
    EXPECT_EQ(GetPixel(p.PictureDc(), 10, 10), uitest::Stored(p.PictureDc(), RGB(1, 2, 3)));
}

}  // namespace
