// Tests of the graph window with real windows: what lands in the back buffer, the legend and
// its button, both colour schemes, resizing, and two sample pictures written as BMP files
// into the working folder for a person to look at.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "graph2d/Graph2D.h"

namespace {

constexpr COLORREF kSine = RGB(255, 96, 0);

// A hidden top-level window as the graph's parent; records the private messages it gets.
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
        wc.lpszClassName = "graph2dTestParent";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 800,
                               nullptr, nullptr, wc.hInstance, nullptr);
        received.clear();
    }
    ~Parent() { DestroyWindow(hwnd); }
};

struct Fixture {
    Parent parent;
    rq::GraphStyle style;
    rq::Graph2D g;
    explicit Fixture(int w = 642, int h = 482) {
        EXPECT_EQ(g.Create(0, 0, w, h, parent.hwnd, nullptr, &style, 1.0f), 0);
        g.SetTitle("IR");
        g.SetXLabel("Time");
        g.SetXUnit("sec");
        g.SetYLabel("Amplitude");
        g.Model().showGrid = true;
        g.Model().showLegend = true;
    }
    rq::GraphModel& m() { return g.Model(); }
    void AddCurve(const char* name, const std::vector<double>& x, const std::vector<double>& y,
                  COLORREF c) {
        g.AddSet(name, static_cast<int>(x.size()), c, 0);
        g.SetSetData(static_cast<int>(m().SetCount()) - 1, x.data(), y.data(),
                     static_cast<int>(x.size()));
    }
    void AddSine(int n = 400) {
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i)
            x[i] = i / double(n - 1), y[i] = std::sin(2 * std::numbers::pi * 3 * x[i]);
        AddCurve("IR left", x, y, kSine);
    }
    int Count(COLORREF c, const RECT& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += g.PixelAt(x, y) == c;
        return n;
    }
    bool Near(int x, int y, COLORREF c) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (g.PixelAt(x + dx, y + dy) == c) return true;
        return false;
    }
};

// The visible style bit itself (the test parent stays hidden, so IsWindowVisible is false).
bool Shown(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0; }

// 24-bit bottom-up BMP of the back buffer.
bool WriteBmp(const rq::Graph2D& g, const std::string& path) {
    const int w = g.BackBufferWidth(), h = g.BackBufferHeight();
    const std::uint32_t* px = g.BackBufferPixels();
    if (!px) return false;
    const int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> f(54 + static_cast<std::size_t>(stride) * h, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    f[26] = 1, f[28] = 24;
    put32(34, static_cast<std::uint32_t>(stride * h));
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &f[54 + static_cast<std::size_t>(h - 1 - y) * stride];
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = px[static_cast<std::size_t>(y) * w + x];
            row[3 * x] = v & 255, row[3 * x + 1] = (v >> 8) & 255, row[3 * x + 2] = (v >> 16) & 255;
        }
    }
    return rqtest::WriteBytes(path, f);
}

TEST(Graph2DWindow, CreatesTheGraphClassWithItsControls) {
    Fixture f;
    HWND w = f.g.Window();
    ASSERT_NE(w, nullptr);
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    EXPECT_STREQ(cls, "graphKXIR");
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(f.g.BackBufferWidth(), rc.right);
    EXPECT_EQ(f.g.BackBufferHeight(), rc.bottom);
    char cap[8] = {};
    GetWindowTextA(f.g.LegendButton(), cap, sizeof cap);
    EXPECT_STREQ(cap, "5");
    GetWindowTextA(f.g.ToolbarButton(5), cap, sizeof cap);
    EXPECT_STREQ(cap, "Z");
    EXPECT_EQ(SendMessageA(f.g.ToolbarButton(5), BM_GETCHECK, 0, 0), BST_CHECKED);
    // A second graph reuses the registered class.
    Fixture second(200, 200);
    EXPECT_NE(second.g.Window(), nullptr);
}

// Every toolbar button says what it does; the tooltips go with the graph, although their
// window belongs to the top-level one.
TEST(Graph2DWindow, ToolbarButtonsHaveTooltips) {
    Fixture f;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    const char* const expected[8] = {"Zoom out",
                                     "Fit the Y range to the data",
                                     "Zoom in",
                                     "Move",
                                     "Marker / Distance",
                                     "Zoom Selection",
                                     "Background white / dark",
                                     "Save the graph as a bitmap"};
    const HWND tips = f.g.ToolbarTips().Window();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f.g.ToolbarTips().TextOf(f.g.ToolbarButton(i)), expected[i]) << i;
    f.g.Destroy();
    EXPECT_FALSE(IsWindow(tips));
    EXPECT_EQ(f.g.ToolbarTips().Window(), nullptr);
}

TEST(Graph2DWindow, SineIsDrawnInItsColourAtItsPixels) {
    Fixture f;
    f.AddSine();
    f.g.SetRange(0, 1, -1.2, 1.2, false);
    ASSERT_EQ(f.g.Redraw(), 1);
    const rq::GraphRect p = f.m().PlotRect();
    const rq::GraphLegend legend = f.m().BuildLegend();
    int checked = 0;
    const rq::GraphSet& s = *f.m().Set(0);
    for (int i = 0; i < s.pointCount; i += 7) {
        const int px = f.m().XToPixel(s.x[i]), py = f.m().YToPixel(s.y[i]);
        if (px <= p.left || px >= p.right || py <= p.top || py >= p.bottom) continue;
        if (px >= legend.box.left - 2 && py <= legend.box.bottom + 2) continue;
        EXPECT_TRUE(f.Near(px, py, kSine)) << i << " at " << px << "," << py;
        ++checked;
    }
    EXPECT_GT(checked, 40);
    // Margins are drawn after the curves and cover anything that strayed into them.
    const RECT left{0, 0, p.left - 1, f.g.BackBufferHeight()};
    EXPECT_EQ(f.Count(kSine, left), 0);
    EXPECT_EQ(f.g.PixelAt(2, 2), f.style.marginColour);
}

TEST(Graph2DWindow, LongSetIsAFilledBand) {
    Fixture f;
    const int n = 100000;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = i / double(n - 1), y[i] = (i % 2 ? 0.5 : -0.5);
    f.AddCurve("IR left", x, y, kSine);
    f.m().showLegend = false;
    f.g.SetRange(0, 1, -1, 1, false);
    ASSERT_EQ(f.g.Redraw(), 1);
    // Alternating +-0.5 fills every column between the two levels.
    const int yTop = f.m().YToPixel(0.5), yBottom = f.m().YToPixel(-0.5);
    const rq::GraphRect p = f.m().PlotRect();
    for (int px = p.left + 10; px < p.right - 5; px += 37)  // clear of the y tick marks
        for (int py = yTop; py <= yBottom; py += 9)
            EXPECT_EQ(f.g.PixelAt(px, py), kSine) << px << "," << py;
}

TEST(Graph2DWindow, LegendShownHiddenAndCollapsed) {
    Fixture f;
    f.AddSine();
    f.g.SetRange(0, 1, -1.2, 1.2, false);
    f.g.Redraw();
    const rq::GraphSet& s = *f.m().Set(0);
    const int cx = (s.legendSwatch.left + s.legendSwatch.right) / 2;
    const int cy = (s.legendSwatch.top + s.legendSwatch.bottom) / 2;
    EXPECT_EQ(f.g.PixelAt(cx, cy), kSine);
    EXPECT_TRUE(Shown(f.g.LegendButton()));

    f.m().showLegend = false;
    f.g.Redraw();
    EXPECT_NE(f.g.PixelAt(cx, cy), kSine);
    EXPECT_FALSE(Shown(f.g.LegendButton()));

    // The button collapses the legend to "Expand".
    f.m().showLegend = true;
    SendMessageA(f.g.Window(), WM_COMMAND, MAKEWPARAM(1100, BN_CLICKED),
                 reinterpret_cast<LPARAM>(f.g.LegendButton()));
    EXPECT_FALSE(f.m().legendExpanded);
    char cap[8] = {};
    GetWindowTextA(f.g.LegendButton(), cap, sizeof cap);
    EXPECT_STREQ(cap, "6");
    EXPECT_TRUE(Shown(f.g.LegendButton()));

    // So many sets that the expanded box would reach the plot bottom: no legend, no button.
    f.m().legendExpanded = true;
    for (int i = 0; i < 40; ++i) f.AddCurve("more", {0, 1}, {0, 0}, RGB(0, 200, 0));
    f.g.Redraw();
    EXPECT_FALSE(Shown(f.g.LegendButton()));
}

// The IR selectors at the home range, on the first and the last sample: both 2-pixel lines
// are seen whole beside the frame, over the curve.
TEST(Graph2DWindow, SelectorsOnThePlotEdgesAreSeen) {
    Fixture f;
    f.AddSine();
    f.m().showLegend = false;
    f.g.SetRange(0, 1, -1.2, 1.2, false);
    const COLORREF selector = RGB(0xB4, 0xB4, 0);
    f.m().selectorColour = selector;
    f.m().selectorOn = true;
    f.m().selectorStart = 0;
    f.m().selectorEnd = 1;
    ASSERT_EQ(f.g.Redraw(), 1);
    const rq::GraphRect p = f.m().PlotRect();
    const std::array<int, 2> cols = f.m().SelectorColumns();
    // Nearly every row: the y axis's tick marks are drawn over the first columns.
    const int rows = p.bottom - p.top - 1;
    for (int k = 0; k < 2; ++k) {
        for (int px : {cols[k] - 1, cols[k]}) {
            SCOPED_TRACE(px);
            EXPECT_GT(px, p.left);
            EXPECT_LT(px, p.right);
            EXPECT_GT(f.Count(selector, RECT{px, p.top + 1, px + 1, p.bottom}), rows * 8 / 10);
        }
    }
}

TEST(Graph2DWindow, DarkAndWhiteSchemes) {
    Fixture f;
    f.AddSine();
    f.g.SetRange(0, 1, -1.2, 1.2, false);
    f.g.Redraw();
    const rq::GraphRect p = f.m().PlotRect();
    struct Expect {
        COLORREF margin, plot, frame;
    };
    const Expect dark{RGB(80, 80, 80), RGB(80, 80, 80), RGB(220, 220, 220)};
    const Expect white{RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0)};
    for (const Expect* e : {&dark, &white}) {
        SCOPED_TRACE(e == &dark ? "dark" : "white");
        EXPECT_EQ(f.g.PixelAt(3, f.g.BackBufferHeight() - 3), e->margin);
        EXPECT_EQ(f.g.PixelAt(p.left + 3, p.top + 3), e->plot);
        EXPECT_EQ(f.g.PixelAt(p.left, (p.top + p.bottom) / 2 + 3), e->frame);
        EXPECT_EQ(f.g.PixelAt(p.right, (p.top + p.bottom) / 2 + 3), e->frame);
        EXPECT_GT(f.Count(kSine, RECT{p.left, p.top, p.right, p.bottom}),
                  100);  // sets keep their colour
        // The "W" button switches the scheme and tells the parent.
        Parent::received.clear();
        SendMessageA(f.g.Window(), WM_COMMAND, MAKEWPARAM(1101 + 6, BN_CLICKED), 0);
        ASSERT_EQ(Parent::received.size(), 1u);
        EXPECT_EQ(Parent::received[0].first, 0x8002u);
        EXPECT_EQ(Parent::received[0].second, e == &dark ? 1u : 0u);
    }
}

TEST(Graph2DWindow, ResizeAndSizeMove) {
    Fixture f;
    f.AddSine();
    f.g.SetRange(0, 1, -1.2, 1.2, false);
    f.g.Redraw();
    MoveWindow(f.g.Window(), 0, 0, 402, 302, TRUE);
    RECT rc;
    GetClientRect(f.g.Window(), &rc);
    EXPECT_EQ(f.g.BackBufferWidth(), rc.right);
    EXPECT_EQ(f.g.BackBufferHeight(), rc.bottom);
    EXPECT_FALSE(Shown(f.g.LegendButton()));
    RECT b;
    GetWindowRect(f.g.LegendButton(), &b);
    MapWindowPoints(nullptr, f.g.Window(), reinterpret_cast<POINT*>(&b), 2);
    EXPECT_EQ(b.left, f.m().PlotRect().right - 21);
    EXPECT_EQ(b.top, f.m().PlotRect().top + 11);

    // While sizing, redraws only fill with the margin colour; the end re-applies the range.
    struct Saved final : rq::GraphActions {
        double v[4] = {};
        void SaveViewRange(double a, double b, double c, double d) override {
            v[0] = a, v[1] = b, v[2] = c, v[3] = d;
        }
        void ZoomXIn(bool, double) override {}
        void ZoomXOut(bool, double) override {}
        void ZoomYIn(double) override {}
        void ZoomYOut(double) override {}
        void ZoomHome() override {}
        void Redraw() override {}
        void ArrivalMarkerMoved() override {}
        void SelectorMarkerMoved() override {}
        void SaveBitmap() override {}
    } saves;
    const double* saved = saves.v;
    f.g.SetActions(&saves);
    SendMessageA(f.g.Window(), WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_EQ(f.g.Redraw(), -1);
    const rq::GraphRect p = f.m().PlotRect();
    EXPECT_EQ(f.Count(kSine, RECT{p.left, p.top, p.right, p.bottom}), 0);
    SendMessageA(f.g.Window(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(f.m().sizing);
    EXPECT_DOUBLE_EQ(saved[1], 1);
    EXPECT_DOUBLE_EQ(saved[2], -1.2);
    EXPECT_GT(f.Count(kSine, RECT{p.left, p.top, p.right, p.bottom}), 50);
    // The destroyed window leaves nothing behind; a new graph can be made in its place.
    f.g.Destroy();
    EXPECT_EQ(f.g.Window(), nullptr);
    EXPECT_EQ(f.g.BackBufferDC(), nullptr);
}

TEST(Graph2DWindow, SamplePicturesAsBmp) {
    {
        // A time signal: a decaying resonance after a short delay.
        Fixture f(802, 482);
        const int n = 4800;
        std::vector<double> x(n), l(n), r(n);
        for (int i = 0; i < n; ++i) {
            const double t = i / 48000.0;
            const double a = t < 0.005 ? 0 : std::exp(-(t - 0.005) * 60);
            x[i] = t;
            l[i] = a * std::sin(2 * std::numbers::pi * 700 * t) * 0.9;
            r[i] = a * std::sin(2 * std::numbers::pi * 900 * t + 1) * 0.6;
        }
        f.AddCurve("IR left", x, l, RGB(255, 96, 0));
        f.AddCurve("IR right", x, r, RGB(0, 200, 255));
        f.m().Set(1)->channel = 1;
        f.m().arrivalColour[0] = RGB(255, 255, 0);
        f.m().arrivalColour[1] = RGB(0, 255, 0);
        f.g.SetArrivalMarkers(1, 0.005, 0.0052);
        f.g.SetYUnit("");
        f.g.SetRange(0, 0.1, -1, 1, false);
        ASSERT_EQ(f.g.Redraw(), 1);
        EXPECT_TRUE(WriteBmp(f.g, "graph2d_time.bmp"));
    }
    {
        // A magnitude spectrum in dB on a log frequency axis, white scheme.
        Fixture f(802, 482);
        std::vector<double> x, y;
        for (double fr = 10; fr <= 24000; fr *= 1.01) {
            const double q = fr / 1000.0;
            x.push_back(fr);
            y.push_back(-10 * std::log10(1 + std::pow(q, 4)) +
                        6 * std::exp(-std::pow(std::log(fr / 120), 2) * 8));
        }
        f.m().whiteBackground = true;
        f.m().logX = true;
        f.AddCurve("Spectrum left", x, y, RGB(200, 0, 0));
        f.g.SetTitle("Spectrum");
        f.g.SetXLabel("Frequency");
        f.g.SetXUnit("Hz");
        f.g.SetYLabel("Magnitude");
        f.g.SetYUnit("dB");
        f.g.SetRange(20, 20000, -60, 10, false);
        ASSERT_EQ(f.g.Redraw(), 1);
        EXPECT_TRUE(WriteBmp(f.g, "graph2d_spectrum.bmp"));
    }
    const auto bytes = rqtest::ReadBytes("graph2d_spectrum.bmp");
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
}

}  // namespace
