// The graph window driven by real messages under Wine: toolbar buttons and the mode label,
// a rubber band drawn over the picture and erased again, the data cursor's read-out and keys,
// the double-click and the Home key, the wheel, a dragged arrival marker posting its
// notification, and the captured picture written as bitmap files of every depth. The bitmaps
// (with the raw pixels they came from) go into bitmap-export/ for the decoder check that runs
// after this executable.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RecordingMessages.h"
#include "TestSupport.h"
#include "graph2d/Graph2D.h"
#include "graph2d/GraphBitmap.h"

namespace {

constexpr COLORREF kCurve = RGB(255, 96, 0);
constexpr COLORREF kReadOutBack = RGB(60, 60, 60);

struct Parent {
    static inline std::vector<std::pair<UINT, WPARAM>> received;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m >= 0x8000 && m < 0xC000) received.emplace_back(m, w);
        return DefWindowProcA(h, m, w, l);
    }
    HWND hwnd = nullptr;
    Parent() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "graphInteractionParent";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 800,
                               nullptr, nullptr, wc.hInstance, nullptr);
        received.clear();
    }
    ~Parent() { DestroyWindow(hwnd); }
};

struct Recorder final : rq::GraphActions {
    std::vector<std::string> calls;
    double lastX = 0;
    void SaveViewRange(double, double, double, double) override { calls.push_back("save"); }
    void ZoomXIn(bool, double x) override { calls.push_back("xin"), lastX = x; }
    void ZoomXOut(bool, double x) override { calls.push_back("xout"), lastX = x; }
    void ZoomYIn(double) override { calls.push_back("yin"); }
    void ZoomYOut(double) override { calls.push_back("yout"); }
    void ZoomHome() override { calls.push_back("home"); }
    void Redraw() override {
        calls.push_back("redraw");
        g->Redraw();
    }
    void ArrivalMarkerMoved() override {}
    void SelectorMarkerMoved() override {}
    void SaveBitmap() override { calls.push_back("bitmap"); }
    rq::Graph2D* g = nullptr;
};

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

struct Fixture {
    Parent parent;
    rq::GraphStyle style;
    rq::Graph2D g;
    Recorder rec;
    Fixture() {
        EXPECT_EQ(g.Create(0, 0, 642, 482, parent.hwnd, nullptr, &style, 1.0f), 0);
        rec.g = &g;
        g.SetActions(&rec);
        m().showLegend = false;
        std::vector<double> x(200), y(200);
        for (int i = 0; i < 200; ++i) x[i] = i / 199.0, y[i] = std::sin(i / 20.0) * 0.8;
        g.AddSet("IR left", 200, kCurve, 0);
        g.SetSetData(0, x.data(), y.data(), 200);
        g.SetRange(0, 1, -1, 1, false);
        g.Redraw();
    }
    rq::GraphModel& m() { return g.Model(); }
    HWND W() const { return g.Window(); }
    void Send(UINT msg, int x, int y, WPARAM keys = 0) {
        SendMessageA(W(), msg, keys, MAKELPARAM(x, y));
    }
    void Button(int index) {
        SendMessageA(g.ToolbarButton(index), BM_CLICK, 0, 0);
        Pump();
    }
    bool Checked(int index) const {
        return SendMessageA(g.ToolbarButton(index), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    std::vector<std::uint32_t> Picture() const {
        const std::uint32_t* p = g.BackBufferPixels();
        return {p, p + static_cast<std::size_t>(g.BackBufferWidth()) * g.BackBufferHeight()};
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < g.BackBufferHeight(); ++y)
            for (int x = 0; x < g.BackBufferWidth(); ++x) n += g.PixelAt(x, y) == c;
        return n;
    }
};

enum { kZoomOut, kFitY, kZoomIn, kMove, kMarker, kZoomSel, kScheme, kSave };

TEST(GraphWindowInteraction, ModeButtonsAndLabels) {
    Fixture f;
    EXPECT_STREQ(f.g.ModeLabel().Text(), "Zoom Selection");
    EXPECT_STREQ(f.g.BackgroundLabel().Text(), "Background");
    struct Step {
        int button;
        const char* label;
        bool move, marker, zoom;
    };
    const Step steps[] = {
        {kZoomSel, "Zoom Selection", false, false, true},  // checked: stays, nothing changes
        {kMarker, "Marker / Distance", false, true, false},
        {kMarker, "Marker / Distance", false, true, false},
        {kMove, "Move", true, false, false},
        {kZoomSel, "Zoom Selection", false, false, true},
    };
    for (const Step& s : steps) {
        f.Button(s.button);
        EXPECT_STREQ(f.g.ModeLabel().Text(), s.label);
        EXPECT_EQ(f.Checked(kMove), s.move);
        EXPECT_EQ(f.Checked(kMarker), s.marker);
        EXPECT_EQ(f.Checked(kZoomSel), s.zoom);
    }
    EXPECT_TRUE(f.rec.calls.empty());
    // The push buttons reach the plug-in's side.
    f.Button(kZoomIn);
    f.Button(kZoomOut);
    f.Button(kSave);
    f.Button(kFitY);
    EXPECT_EQ(f.rec.calls,
              (std::vector<std::string>{"xin", "yin", "xout", "yout", "bitmap", "save", "redraw"}));
    // "W": the labels follow the scheme and the parent is told synchronously.
    f.Button(kScheme);
    EXPECT_TRUE(f.m().whiteBackground);
    ASSERT_FALSE(Parent::received.empty());
    EXPECT_EQ(Parent::received.back(), (std::pair<UINT, WPARAM>{0x8002, 1}));
    EXPECT_EQ(f.g.ModeLabel().TextColour(), RGB(0, 0, 0));
    // The legend button's arrows come from "Marlett" (installed with Wine's fonts).
    EXPECT_TRUE(f.g.GlyphFontFound());
}

TEST(GraphWindowInteraction, RubberBandIsDrawnErasedAndZooms) {
    Fixture f;
    const rq::GraphRect p = f.m().PlotRect();
    const auto clean = f.Picture();
    const int x0 = p.left + 50, y0 = p.top + 40;
    f.Send(WM_MOUSEMOVE, x0, y0);
    f.Send(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, x0 + 120, y0 + 90, MK_LBUTTON);
    ASSERT_TRUE(f.g.Interaction().BandShown());
    EXPECT_NE(f.Picture(), clean);  // the dotted frame is in the picture
    EXPECT_EQ(f.g.PixelAt(x0 + 121, y0 + 50), RGB(80, 80, 80));  // gap or outside: plot colour
    // Escape takes it away: the picture is the clean one again.
    SendMessageA(f.W(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(f.g.Interaction().BandShown());
    EXPECT_EQ(f.Picture(), clean);
    f.Send(WM_LBUTTONUP, x0 + 120, y0 + 90);
    EXPECT_EQ(f.m().lastXMax, 1);

    // A real band zooms to the values under its corners.
    f.Send(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, x0 + 100, y0 + 80, MK_LBUTTON);
    const double wantX0 = f.m().XAxis().PixelToValue(x0);
    const double wantX1 = f.m().XAxis().PixelToValue(x0 + 100);
    f.Send(WM_LBUTTONUP, x0 + 100, y0 + 80);
    EXPECT_EQ(f.m().lastXMin, wantX0);
    EXPECT_EQ(f.m().lastXMax, wantX1);
    EXPECT_EQ(f.rec.calls, (std::vector<std::string>{"save", "redraw"}));
}

TEST(GraphWindowInteraction, CursorReadOutFollowsPointerAndKeys) {
    Fixture f;
    f.Button(kMarker);
    ASSERT_EQ(f.Count(kReadOutBack), 0);
    const rq::GraphSet& s = *f.m().Set(0);
    const int px = f.m().XToPixel(s.x[50]), py = f.m().YToPixel(s.y[50]);
    f.Send(WM_MOUSEMOVE, px, py);
    EXPECT_EQ(f.g.Interaction().CursorPoint(), 50);
    const rq::ValueLabel label = f.g.Interaction().CursorLabel();
    ASSERT_TRUE(label.shown);
    EXPECT_EQ(f.g.PixelAt(label.box.right - 1, label.box.top), kReadOutBack);
    EXPECT_EQ(f.g.PixelAt(label.point.x + 3, label.point.y), kCurve);  // the circle
    SendMessageA(f.W(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(f.g.Interaction().CursorPoint(), 51);
    // Back to "Z": the read-out is erased.
    f.Button(kZoomSel);
    EXPECT_EQ(f.Count(kReadOutBack), 0);
    EXPECT_EQ(SendMessageA(f.W(), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST(GraphWindowInteraction, DoubleClickAndHomeKeyGoHomeAndPlaceNothing) {
    // The class asks for double-clicks, so the system sends them in place of a second press.
    Fixture f;
    EXPECT_EQ(GetClassLongA(f.W(), GCL_STYLE) & CS_DBLCLKS, static_cast<DWORD>(CS_DBLCLKS));
    const rq::GraphSet& s = *f.m().Set(0);
    const int px = f.m().XToPixel(s.x[50]), py = f.m().YToPixel(s.y[50]);
    auto doubleClick = [&](int x, int y) {
        f.Send(WM_MOUSEMOVE, x, y);
        f.Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        f.Send(WM_LBUTTONUP, x, y);
        f.Send(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
        f.Send(WM_MOUSEMOVE, x + 30, y + 20, MK_LBUTTON);  // on with the button down
        f.Send(WM_LBUTTONUP, x + 30, y + 20);
        Pump();
    };
    // "Z": the first click is a band of no size (a redraw), the second press only goes home.
    const auto clean = f.Picture();
    doubleClick(px, py);
    EXPECT_EQ(f.rec.calls, (std::vector<std::string>{"redraw", "home"}));
    EXPECT_FALSE(f.g.Interaction().BandShown());
    EXPECT_EQ(f.Picture(), clean);  // no band left over the picture
    // "M": no marker and no distance line; the read-out stays with the pointer.
    f.Button(kMarker);
    f.rec.calls.clear();
    doubleClick(px, py);
    EXPECT_EQ(f.rec.calls, std::vector<std::string>{"home"});
    EXPECT_FALSE(f.g.Interaction().MarkerShown());
    EXPECT_FALSE(f.g.Interaction().Distance().shown);
    EXPECT_EQ(f.Count(RGB(0, 255, 255)), 0);
    EXPECT_TRUE(f.g.Interaction().CursorLabel().shown);
    // The Home key, in any mode; the graph keeps the focus the click gave it.
    EXPECT_EQ(GetFocus(), f.W());
    f.rec.calls.clear();
    SendMessageA(f.W(), WM_KEYDOWN, VK_HOME, 0);
    f.Button(kMove);
    SendMessageA(f.W(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(f.rec.calls, (std::vector<std::string>{"home", "home"}));
    // In the margins a double-click does nothing.
    f.rec.calls.clear();
    doubleClick(f.m().PlotRect().left - 30, py);
    EXPECT_TRUE(f.rec.calls.empty());
}

TEST(GraphWindowInteraction, WheelOverThePlotZoomsX) {
    Fixture f;
    const rq::GraphRect p = f.m().PlotRect();
    POINT pt{p.left + 100, p.top + 50};
    ClientToScreen(f.W(), &pt);
    SendMessageA(f.W(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
    SendMessageA(f.W(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(f.rec.calls, (std::vector<std::string>{"xin", "xout"}));
    EXPECT_DOUBLE_EQ(f.rec.lastX, f.m().PixelToX(p.left + 100));
}

TEST(GraphWindowInteraction, DraggedArrivalMarkerIsPostedToTheParent) {
    Fixture f;
    f.m().SetArrivalMarkers(1, 0.25, 0);
    f.g.Redraw();
    const int m0 = f.m().XToPixel(0.25), y = f.m().PlotRect().top + 60;
    f.Send(WM_MOUSEMOVE, m0 + 1, y);
    EXPECT_EQ(f.g.Interaction().ArrivalState(), rq::kHoverArrival0);
    f.Send(WM_LBUTTONDOWN, m0 + 1, y, MK_LBUTTON);
    f.Send(WM_MOUSEMOVE, m0 + 40, y, MK_LBUTTON);
    f.Send(WM_LBUTTONUP, m0 + 40, y);
    Pump();
    ASSERT_FALSE(Parent::received.empty());
    EXPECT_EQ(Parent::received.back().first, 0x8003u);
    EXPECT_EQ(Parent::received.back().second, reinterpret_cast<WPARAM>(f.W()));
    EXPECT_DOUBLE_EQ(f.m().arrivalPos[0], f.m().PixelToX(m0 + 40));
    EXPECT_FALSE(f.g.Interaction().BandShown());
}

// ---- the captured picture as bitmap files ---------------------------------------------------

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(GraphWindowBitmap, EveryDepthWithItsHeaderAndTable) {
    Fixture f;
    const std::string dir = "bitmap-export";
    CreateDirectoryA(dir.c_str(), nullptr);
    const RECT r{0, 0, f.g.BackBufferWidth() - 7, f.g.BackBufferHeight() - 5};
    const int w = r.right, h = r.bottom;
    // The raw pixels the files must decode to: top row first, red, green, blue.
    std::vector<unsigned char> raw;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = f.g.PixelAt(x, y);
            raw.insert(raw.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    ASSERT_TRUE(rqtest::WriteBytes(dir + "/graph.rgb", raw));
    char size[32];
    std::snprintf(size, sizeof size, "%d %d\n", w, h);
    ASSERT_TRUE(rqtest::WriteBytes(dir + "/graph.size",
                                   std::vector<unsigned char>(size, size + std::strlen(size))));
    struct Case {
        int bits;
        std::uint32_t colours;
    };
    for (const Case& c : {Case{32, 0}, Case{24, 0}, Case{16, 65536}, Case{8, 256}}) {
        SCOPED_TRACE(c.bits);
        rqtest::RecordingMessages messages;
        const std::string path = dir + "/graph" + std::to_string(c.bits) + ".bmp";
        ASSERT_TRUE(rq::SaveBitmapFile(f.g.BackBufferDC(), r, path, messages, 1, c.bits));
        EXPECT_TRUE(messages.shown.empty());
        const auto b = rqtest::ReadBytes(path);
        const std::uint32_t stride = (c.bits * w + 31) / 32 * 4;
        ASSERT_EQ(b.size(), 54 + 4 * c.colours + stride * h);
        EXPECT_EQ(U32(b, 10), 54 + 4 * c.colours);
        EXPECT_EQ(b[28], c.bits);
        EXPECT_EQ(U32(b, 46), c.colours);
        EXPECT_EQ(U32(b, 18), static_cast<std::uint32_t>(w));
        EXPECT_EQ(U32(b, 22), static_cast<std::uint32_t>(h));
        if (c.bits == 8) {
            // The top-left pixel (in the last row of the file) names a table entry near the
            // margin's grey: the table holds real colours, not zeros.
            const std::size_t at = U32(b, 10) + static_cast<std::size_t>(h - 1) * stride;
            const std::size_t e = 54 + 4 * static_cast<std::size_t>(b[at]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[e + k], 80, 48) << k;
        }
        if (c.bits == 32) {
            // Bottom-up rows: the last row of the picture comes first.
            const COLORREF first = RGB(b[56], b[55], b[54]);
            EXPECT_EQ(first, f.g.PixelAt(0, h - 1));
        }
    }
    // The display's own depth when none is asked for.
    rqtest::RecordingMessages messages;
    ASSERT_TRUE(rq::SaveBitmapFile(f.g.BackBufferDC(), r, dir + "/display.bmp", messages));
    HDC screen = GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    const auto d = rqtest::ReadBytes(dir + "/display.bmp");
    ASSERT_GT(d.size(), 54u);
    EXPECT_EQ(d[28], depth > 24 ? 32 : depth);
}

TEST(GraphWindowBitmap, FailedCreateIsReportedAndNothingIsWritten) {
    Fixture f;
    rqtest::RecordingMessages messages;
    const RECT r{0, 0, 50, 40};
    EXPECT_FALSE(rq::SaveBitmapFile(f.g.BackBufferDC(), r, "no such folder\\x.bmp", messages));
    // The creation, then each of the three writes, which fail in turn.
    ASSERT_EQ(messages.shown.size(), 4u);
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.caption, "Error");
        EXPECT_TRUE(shown.ownerless);
        EXPECT_EQ(shown.text.find("failed with error 0:"), std::string::npos) << shown.text;
    }
    const std::string& text = messages.shown[0].text;
    EXPECT_EQ(text.rfind("CreateFile failed with error 3: ", 0), 0u) << text;  // the path's
    EXPECT_GT(text.size(), std::string("CreateFile failed with error 3: ").size()) << text;
    EXPECT_EQ(messages.shown[3].text.rfind("WriteFile failed with error 6: ", 0), 0u);
}

}  // namespace
