#include "ui/NumberBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WinTestSupport.h"

namespace {

// One log for both ends, so the order in which parent and EDIT saw a message shows.
std::vector<std::string> gOrder;
WNDPROC gEditProc = nullptr;

LRESULT CALLBACK RecordingEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN) gOrder.push_back("edit key " + std::to_string(wp));
    return CallWindowProcA(gEditProc, h, msg, wp, lp);
}

void RecordParent(const uitest::Received& r) {
    if (r.message == WM_COMMAND && HIWORD(r.wParam) == rq::kNumberBoxKey)
        gOrder.push_back("parent key " + std::to_string(LOWORD(r.wParam)));
}

class NumberBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(box.Create(WS_BORDER, nullptr, parent.Get(), 10, 10, 80, 20, nullptr));
        gOrder.clear();
    }
    uitest::ParentWindow parent;
    rq::NumberBox box;
};

TEST_F(NumberBoxTest, KeyReachesTheParentBeforeTheEdit) {
    // Put a recorder between our procedure and the EDIT's, where "AN_WP" points.
    gEditProc = reinterpret_cast<WNDPROC>(GetPropA(box.Window(), "AN_WP"));
    ASSERT_NE(gEditProc, nullptr);
    SetPropA(box.Window(), "AN_WP", reinterpret_cast<HANDLE>(&RecordingEditProc));
    parent.onReceive = &RecordParent;
    SendMessageA(box.Window(), WM_KEYDOWN, VK_RETURN, 0);
    parent.onReceive = nullptr;
    SetPropA(box.Window(), "AN_WP", reinterpret_cast<HANDLE>(gEditProc));
    EXPECT_EQ(gOrder, (std::vector<std::string>{"parent key 13", "edit key 13"}));
    ASSERT_EQ(parent.log.size(), 1u);
    EXPECT_EQ(parent.log[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(parent.log[0].lParam, reinterpret_cast<LPARAM>(box.Window()));
}

TEST_F(NumberBoxTest, WheelAndFocusLossNotifyTheParent) {
    const WPARAM wheel = MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA));
    SendMessageA(box.Window(), WM_MOUSEWHEEL, wheel, 0);
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 100, 10, 50, 20,
                                 parent.Get(), nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(box.Window(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(other), 0);
    // Ours only: the EDIT adds its own EN_KILLFOCUS after.
    std::erase_if(parent.log, [](const uitest::Received& r) {
        return r.message == WM_COMMAND && HIWORD(r.wParam) != rq::kNumberBoxCommit;
    });
    ASSERT_EQ(parent.log.size(), 2u);
    EXPECT_EQ(parent.log[0].message, rq::kNumberBoxWheel);
    EXPECT_EQ(parent.log[0].wParam, wheel);
    EXPECT_EQ(parent.log[0].lParam, reinterpret_cast<LPARAM>(box.Window()));
    EXPECT_EQ(parent.log[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(HIWORD(parent.log[1].wParam), rq::kNumberBoxCommit);
    EXPECT_EQ(parent.log[1].lParam, reinterpret_cast<LPARAM>(box.Window()));
    DestroyWindow(other);
}

TEST_F(NumberBoxTest, FocusHoldsTheMouseCapture) {
    SetFocus(box.Window());
    EXPECT_EQ(GetCapture(), box.Window());
    SetFocus(parent.Get());
    EXPECT_EQ(GetCapture(), nullptr);
    // Losing the focus commits.
    bool committed = false;
    for (const auto& r : parent.log)
        committed |= r.message == WM_COMMAND && HIWORD(r.wParam) == rq::kNumberBoxCommit;
    EXPECT_TRUE(committed);
}

TEST_F(NumberBoxTest, ValuesRoundTripThroughTheText) {
    struct {
        const char* format;
        double value;
        const char* text;
    } rows[] = {
        {nullptr, 3.14159, "3.142"},
        {"%.1f", 44100.04, "44100.0"},
        {"%d", 47999.7, "48000"},
        {"%s", 2.0, "2.000"},
    };
    char text[128];
    for (const auto& r : rows) {
        box.SetValue(r.format, r.value);
        GetWindowTextA(box.Window(), text, sizeof text);
        EXPECT_STREQ(text, r.text);
        EXPECT_DOUBLE_EQ(box.GetValue(), std::stod(r.text));
    }
    SetWindowTextA(box.Window(), "not a number");
    EXPECT_EQ(box.GetValue(), 0.0);
}

TEST_F(NumberBoxTest, OwnFormatIsKeptToTenCharacters) {
    rq::NumberBox other;
    ASSERT_TRUE(other.Create(0, "%.2f and more text", parent.Get(), 0, 40, 80, 20, nullptr));
    EXPECT_STREQ(other.Format(), "%.2f and m");
    other.SetValue(nullptr, 1.5);
    char text[32];
    GetWindowTextA(other.Window(), text, sizeof text);
    EXPECT_STREQ(text, "1.50 and m");
}

TEST_F(NumberBoxTest, ParentGoingFirstLeavesNothingDangling) {
    uitest::ParentWindow shortLived;
    rq::NumberBox inner;
    ASSERT_TRUE(inner.Create(0, nullptr, shortLived.Get(), 0, 0, 80, 20, nullptr));
    DestroyWindow(shortLived.Get());
    EXPECT_EQ(inner.Window(), nullptr);
    inner.Destroy();
}

// By the time the control is destroyed, the procedure in "AN_WP" is back in place and the
// property is gone.
WNDPROC gSeenProc = nullptr;
HANDLE gSeenProp = reinterpret_cast<HANDLE>(1);
LRESULT CALLBACK WatchDestroyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        gSeenProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC));
        gSeenProp = GetPropA(h, "AN_WP");
    }
    return CallWindowProcA(gEditProc, h, msg, wp, lp);
}

TEST_F(NumberBoxTest, DestroyPutsTheEditProcedureBack) {
    HWND h = box.Window();
    gEditProc = reinterpret_cast<WNDPROC>(GetPropA(h, "AN_WP"));
    SetPropA(h, "AN_WP", reinterpret_cast<HANDLE>(&WatchDestroyProc));
    box.Destroy();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(box.Window(), nullptr);
    EXPECT_EQ(gSeenProc, &WatchDestroyProc);
    EXPECT_EQ(gSeenProp, nullptr);
    box.Destroy();
}

}  // namespace
