// Tests of the portable graph interaction: mode buttons, rubber band, pan, wheel, fit-y, zoom
// steps, the data cursor with its read-out and keys, marker and distance, and the hit-testing
// and dragging of the time view's markers. The plug-in side is a recorder of GraphActions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "graph2d/GraphInteraction.h"

namespace {

using rq::GraphFont;
using rq::GraphInteraction;
using rq::GraphKey;
using rq::GraphModel;
using rq::GraphPoint;
using rq::GraphRect;
using rq::MouseMode;

class FixedMeasure final : public rq::TextMeasure {
public:
    rq::TextSize Measure(GraphFont, std::string_view s) const override {
        return {static_cast<int>(s.size()) * 7, 13};
    }
};

struct Call {
    std::string what;
    double a = 0, b = 0, c = 0, d = 0;
};

struct Recorder final : rq::GraphActions {
    std::vector<Call> calls;
    void SaveViewRange(double x0, double x1, double y0, double y1) override {
        calls.push_back({"save", x0, x1, y0, y1});
    }
    void ZoomXIn(bool redraw, double x) override { calls.push_back({"xin", redraw ? 1. : 0., x}); }
    void ZoomXOut(bool redraw, double x) override {
        calls.push_back({"xout", redraw ? 1. : 0., x});
    }
    void ZoomYIn(double y) override { calls.push_back({"yin", y}); }
    void ZoomYOut(double y) override { calls.push_back({"yout", y}); }
    void ZoomHome() override { calls.push_back({"home"}); }
    void Redraw() override { calls.push_back({"redraw"}); }
    void ArrivalMarkerMoved() override { calls.push_back({"arrival"}); }
    void SelectorMarkerMoved() override { calls.push_back({"selector"}); }
    void SaveBitmap() override { calls.push_back({"bitmap"}); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.what);
        return out;
    }
};

// Margins are 65 pixels at 96 dpi; a 499 x 199 plot has 500 x 200 pixel steps, so the range
// 0 .. 0.5 x -1 .. 1 gives 0.001 per column and 0.01 per row.
struct Fixture {
    FixedMeasure measure;
    GraphModel m;
    GraphInteraction g{m};
    Recorder rec;
    explicit Fixture(double x0 = 0, double x1 = 0.5, double y0 = -1, double y1 = 1) {
        m.SetMeasure(&measure);
        m.SetClientSize(499 + 130, 199 + 130);
        m.SetRange(x0, x1, y0, y1, false);
        g.SetActions(&rec);
    }
    const GraphRect& P() const { return m.PlotRect(); }
    int AddSet(const char* name, std::vector<double> x, std::vector<double> y, int ch = 0) {
        const int i = static_cast<int>(m.SetCount());
        m.AddSet(name, static_cast<int>(x.size()), rq::MakeColour(10 + i, 0, 0), 0);
        m.SetSetData(i, x.data(), y.data(), static_cast<int>(x.size()));
        m.Set(i)->channel = ch;
        return i;
    }
    // Two sets "a" and "b" with the legend shown: the swatch of the second.
    GraphRect LegendOfTwoSets() {
        m.showLegend = true;
        AddSet("a", {0.1}, {0});
        AddSet("b", {0.1}, {0});
        m.BuildLegend();
        return m.Set(1)->legendSwatch;
    }
    void Drag(int x0, int y0, int x1, int y1) {
        g.MouseMove(x0, y0, false);
        g.LeftDown(x0, y0);
        g.MouseMove((x0 + x1) / 2, (y0 + y1) / 2, true);
        g.MouseMove(x1, y1, true);
        g.LeftUp(x1, y1);
    }
};

// ---- modes ----------------------------------------------------------------------------------

TEST(GraphModes, ButtonsActAsOneGroup) {
    Fixture f;
    EXPECT_EQ(f.g.Mode(), MouseMode::ZoomSelection);
    struct Step {
        MouseMode press;
        bool changed;
        int cursorMode;
        const char* label;
    };
    const Step steps[] = {
        {MouseMode::ZoomSelection, false, 0, "Zoom Selection"},  // "Z" while checked
        {MouseMode::Marker, true, 1, "Marker / Distance"},
        {MouseMode::Marker, false, 1, "Marker / Distance"},
        {MouseMode::Move, true, 0, "Move"},
        {MouseMode::ZoomSelection, true, 0, "Zoom Selection"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(f.g.PressMode(s.press), s.changed);
        EXPECT_EQ(f.g.Mode(), s.press);
        EXPECT_EQ(f.m.cursorMode, s.cursorMode);
        EXPECT_STREQ(GraphInteraction::ModeText(f.g.Mode()), s.label);
    }
    EXPECT_TRUE(f.rec.calls.empty());
    EXPECT_EQ(f.m.lastXMax, 0.5);
}

TEST(GraphModes, LeavingMarkerModeDropsTheReadOut) {
    Fixture f;
    f.AddSet("s", {0.1, 0.2, 0.3}, {0, 0.5, 0});
    f.g.PressMode(MouseMode::Marker);
    f.g.MouseMove(f.m.XToPixel(0.2), f.m.YToPixel(0.5), false);
    ASSERT_TRUE(f.g.CursorLabel().shown);
    f.g.PressMode(MouseMode::Move);
    EXPECT_FALSE(f.g.CursorLabel().shown);
    EXPECT_EQ(f.m.cursorMode, 0);
}

// ---- rubber band ----------------------------------------------------------------------------

TEST(GraphBand, ZoomsOnlyWhenWiderAndHigherThanTenPixels) {
    struct Case {
        int w, h;
        bool zooms;
    };
    const Case cases[] = {{200, 8, false}, {8, 100, false}, {10, 50, false},
                          {50, 10, false}, {11, 11, true},  {200, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Fixture f;
        const int x0 = f.P().left + 100, y0 = f.P().top + 20;
        const double wantY0 = f.m.YAxis().PixelToValue(y0 + c.h);
        const double wantY1 = f.m.YAxis().PixelToValue(y0);
        f.Drag(x0, y0, x0 + c.w, y0 + c.h);
        EXPECT_FALSE(f.g.BandShown());
        if (!c.zooms) {
            EXPECT_EQ(f.rec.Names(), std::vector<std::string>{"redraw"});
            EXPECT_EQ(f.m.lastXMax, 0.5);
            continue;
        }
        ASSERT_EQ(f.rec.Names(), (std::vector<std::string>{"save", "redraw"}));
        const Call& s = f.rec.calls[0];
        EXPECT_NEAR(s.a, 0.100, 1e-12);
        EXPECT_NEAR(s.b, 0.001 * (100 + c.w), 1e-12);
        EXPECT_EQ(s.c, wantY0);  // y from the lower corner up
        EXPECT_EQ(s.d, wantY1);
        EXPECT_EQ(f.m.lastXMin, s.a);
        EXPECT_EQ(f.m.lastYMax, s.d);
    }
}

TEST(GraphBand, CornersClampIntoThePlotAndEscapeCancels) {
    Fixture f;
    f.g.MouseMove(f.P().left + 50, f.P().top + 50, false);
    f.g.LeftDown(f.P().left + 50, f.P().top + 50);
    f.g.MouseMove(f.P().right, f.P().bottom, true);  // on the edge: clamped one inside
    EXPECT_TRUE(f.g.BandShown());
    EXPECT_EQ(f.g.Band(),
              (GraphRect{f.P().left + 50, f.P().top + 50, f.P().right - 1, f.P().bottom - 1}));
    f.g.Key(GraphKey::Escape);
    EXPECT_FALSE(f.g.BandShown());
    f.g.LeftUp(f.P().right, f.P().bottom);
    EXPECT_TRUE(f.rec.calls.empty());
}

TEST(GraphBand, LogAxisZoomsToTheValuesUnderTheCorners) {
    Fixture f(20, 20000, -1, 1);
    f.m.logX = true;
    f.m.SetRange(20, 20000, -1, 1, false);
    const int a = f.m.XToPixel(100), b = f.m.XToPixel(1000);
    f.Drag(a, f.P().top + 10, b, f.P().top + 60);
    ASSERT_FALSE(f.rec.calls.empty());
    EXPECT_NEAR(std::log10(f.rec.calls[0].a), 2, 0.01);
    EXPECT_NEAR(std::log10(f.rec.calls[0].b), 3, 0.01);
}

// ---- pan --------------------------------------------------------------------------------------

TEST(GraphPan, LinearMovesByThePixelsDragged) {
    Fixture f;
    f.g.PressMode(MouseMode::Move);
    const int x = f.P().left + 200, y = f.P().top + 100;
    f.g.MouseMove(x, y, false);
    f.g.LeftDown(x, y);
    f.g.MouseMove(x - 100, y + 20, true);  // content follows: left 100 columns, down 20 rows
    EXPECT_TRUE(f.g.Panning());
    EXPECT_NEAR(f.m.lastXMin, 0.1, 1e-12);
    EXPECT_NEAR(f.m.lastXMax, 0.6, 1e-12);
    EXPECT_NEAR(f.m.lastYMin, -0.8, 1e-12);
    f.g.LeftUp(x - 100, y + 20);
    EXPECT_FALSE(f.g.Panning());
    EXPECT_EQ(f.rec.Names(), (std::vector<std::string>{"redraw", "save", "redraw"}));
    EXPECT_NEAR(f.rec.calls[1].a, 0.1, 1e-12);
    EXPECT_NEAR(f.rec.calls[1].d, 1.2, 1e-12);
}

TEST(GraphPan, LogAxisKeepsItsDecadesAndStopsAtTheEnds) {
    struct Case {
        double x0, x1;
        int from, to;  // press and release columns, from the plot's left edge
        double wantLo, wantHi;
    };
    const Case cases[] = {
        {20, 20000, 50, 450, 1, 1000},       // past 1 Hz: 1 .. 10^3
        {20, 20000, 450, 50, 500, 500000},   // past the top: 500000 / 10^3 .. 500000
        {100, 1000, 300, 134, 214.8, 2148},  // 166 of 500 columns: a third of a decade
        // Requested from 0 (shown from 1 to 30000): the picture follows the pointer, 100 of
        // 500 columns moving a fifth of the 4.48 decades shown.
        {0, 24000, 300, 200, 7.86, 235600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x0);
        Fixture f;
        f.m.logX = true;
        f.m.SetRange(c.x0, c.x1, -1, 1, false);
        f.g.PressMode(MouseMode::Move);
        const int y = f.P().top + 100;
        f.g.MouseMove(f.P().left + c.from, y, false);
        f.g.LeftDown(f.P().left + c.from, y);
        f.g.MouseMove(f.P().left + c.to, y, true);
        EXPECT_NEAR(std::log10(f.m.lastXMin), std::log10(c.wantLo), 0.001);
        EXPECT_NEAR(std::log10(f.m.lastXMax), std::log10(c.wantHi), 0.001);
        f.g.LeftUp(f.P().left + c.to, y);
        // What is kept is the displayed range.
        ASSERT_FALSE(f.rec.calls.empty());
        EXPECT_EQ(f.rec.calls[1].a, f.m.GetXMin());
        EXPECT_EQ(f.rec.calls[1].b, f.m.GetXMax());
    }
}

TEST(GraphPan, PressOutsideThePlotDoesNothing) {
    Fixture f;
    f.g.PressMode(MouseMode::Move);
    const int x = f.P().left - 20, y = f.P().top + 100;
    f.g.LeftDown(x, y);
    f.g.MouseMove(x + 60, y, true);
    f.g.LeftUp(x + 60, y);
    EXPECT_TRUE(f.rec.calls.empty());
    EXPECT_EQ(f.m.lastXMin, 0);
}

// ---- wheel, toolbar steps, fit-y ------------------------------------------------------------

TEST(GraphWheel, PlotZoomsXLeftMarginZoomsYElsewhereNothing) {
    Fixture f;
    f.m.logX = true;
    f.m.SetRange(20, 20000, -1, 1, false);
    const int px = f.m.XToPixel(1000), py = f.P().top + 50;
    f.g.Wheel(px, py, true);
    f.g.Wheel(px, py, false);
    f.g.Wheel(f.P().left - 30, py, true);
    f.g.Wheel(f.P().left - 30, py, false);
    f.g.Wheel(f.P().right + 30, py, true);   // right margin
    f.g.Wheel(px, f.P().bottom + 30, true);  // bottom margin
    ASSERT_EQ(f.rec.Names(), (std::vector<std::string>{"xin", "xout", "yin", "yout"}));
    EXPECT_EQ(f.rec.calls[0].a, 1);          // with redraw
    EXPECT_NEAR(f.rec.calls[0].b, 3, 0.01);  // in decades
    EXPECT_NEAR(f.rec.calls[2].a, f.m.PixelToY(py), 0);
}

TEST(GraphToolbar, ZoomStepsAboutTheMiddleOfTheLastRange) {
    Fixture f;
    f.m.logX = true;
    f.m.SetRange(10, 1000, -4, 2, false);
    f.g.ZoomInStep();
    f.g.ZoomOutStep();
    ASSERT_EQ(f.rec.Names(), (std::vector<std::string>{"xin", "yin", "xout", "yout"}));
    EXPECT_EQ(f.rec.calls[0].a, 0);  // the x step does not redraw
    EXPECT_NEAR(f.rec.calls[0].b, 2, 1e-12);
    EXPECT_NEAR(f.rec.calls[1].a, -1, 1e-12);
}

TEST(GraphToolbar, ZoomStepsGoAboutTheMiddleOfWhatTheAxisShows) {
    // A log axis draws a requested lower end at or below 1 at 1 Hz: the middle lies between
    // 1 and the upper end, never 20 decades down at the log floor.
    struct Case {
        bool logX;
        double x0, x1;
        double centre;  // in the drawn domain (decades on a log axis)
    };
    const Case cases[] = {
        {true, 0, 24000, std::log10(24000.0) / 2},  // the spectrum's home range
        {true, 0.5, 100, 1},
        {true, 1, 30, std::log10(30.0) / 2},
        {true, 20, 20000, (std::log10(20.0) + std::log10(20000.0)) / 2},
        {false, -0.2, 0.6, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << " .. " << c.x1 << (c.logX ? " log" : ""));
        Fixture f;
        f.m.logX = c.logX;
        f.m.SetRange(c.x0, c.x1, -1, 1, false);
        f.g.ZoomOutStep();
        f.g.ZoomInStep();
        ASSERT_EQ(f.rec.Names(), (std::vector<std::string>{"xout", "yout", "xin", "yin"}));
        EXPECT_NEAR(f.rec.calls[0].b, c.centre, 1e-12);
        EXPECT_NEAR(f.rec.calls[2].b, c.centre, 1e-12);
    }
}

TEST(GraphToolbar, FitYOverTheDrawnPointsOfVisibleSets) {
    struct Case {
        std::vector<double> y0, y1;
        bool hideSecond;
        double lo, hi;
    };
    const Case cases[] = {
        {{0.2, -0.3, 0.1}, {0.5, 0.4, 0.6}, false, -0.3, 0.6},
        {{0.2, -0.3, 0.1}, {0.5, 0.4, 9.0}, true, -0.3, 0.2},
        {{0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}, false, -0.75, 1.25},  // flat: value +- 1
    };
    for (const Case& c : cases) {
        Fixture f;
        f.AddSet("a", {0.1, 0.2, 0.3}, c.y0);
        f.AddSet("b", {0.1, 0.2, 0.3}, c.y1);
        f.m.Set(1)->visible = c.hideSecond ? 0 : 1;
        f.g.FitY();
        ASSERT_EQ(f.rec.Names(), (std::vector<std::string>{"save", "redraw"}));
        EXPECT_EQ(f.rec.calls[0].c, c.lo);
        EXPECT_EQ(f.rec.calls[0].d, c.hi);
        EXPECT_EQ(f.m.lastYMin, c.lo);
        EXPECT_EQ(f.rec.calls[0].b, f.m.GetXMax());
    }
    Fixture none;
    none.g.FitY();
    EXPECT_EQ(none.rec.Names(), std::vector<std::string>{"redraw"});
}

// ---- home: the double-click and the Home key ------------------------------------------------

TEST(GraphHome, DoubleClickOnThePlotGoesHomeAndDoesNothingElse) {
    // The system's order: press, release, the double-click in place of the second press,
    // release; then the pointer moves on with the button still down.
    struct Case {
        MouseMode mode;
        std::vector<std::string> calls;  // the first click's own, then home
    };
    const Case cases[] = {
        {MouseMode::ZoomSelection, {"redraw", "home"}},  // the first click: a band of no size
        {MouseMode::Move, {"home"}},
        {MouseMode::Marker, {"home"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GraphInteraction::ModeText(c.mode));
        Fixture f;
        f.AddSet("a", {0.1, 0.2, 0.3}, {0.2, 0.5, -0.2});
        f.g.PressMode(c.mode);
        const int x = f.m.XToPixel(0.2), y = f.m.YToPixel(0.5);
        f.g.MouseMove(x, y, false);
        f.g.LeftDown(x, y);
        f.g.LeftUp(x, y);
        f.g.DoubleClick(x, y);
        EXPECT_FALSE(f.g.BandShown());
        EXPECT_FALSE(f.g.MarkerShown());
        f.g.MouseMove(x + 40, y + 30, true);
        EXPECT_FALSE(f.g.BandShown());
        EXPECT_FALSE(f.g.MarkerShown());
        EXPECT_FALSE(f.g.Panning());
        f.g.LeftUp(x + 40, y + 30);
        EXPECT_EQ(f.rec.Names(), c.calls);
        EXPECT_EQ(f.m.lastXMax, 0.5);  // the range itself is the plug-in's to change
        EXPECT_FALSE(f.g.Distance().shown);
        if (c.mode == MouseMode::Marker) {
            EXPECT_TRUE(f.g.CursorLabel().shown);  // the read-out goes on with the pointer
            EXPECT_EQ(f.g.CursorPoint(), 1);
        }
    }
}

TEST(GraphHome, DoubleClickInTheLegendIsASecondClickAndInTheMarginsNothing) {
    Fixture f;
    const GraphRect sw = f.LegendOfTwoSets();
    ASSERT_GT(sw.Width(), 0);
    f.g.LeftDown(sw.left + 1, sw.top + 1);
    f.g.LeftUp(sw.left + 1, sw.top + 1);
    EXPECT_EQ(f.m.Set(1)->visible, 0);
    f.g.DoubleClick(sw.left + 1, sw.top + 1);  // a quick second click shows the set again
    EXPECT_EQ(f.m.Set(1)->visible, 1);
    f.g.LeftUp(sw.left + 1, sw.top + 1);
    for (const GraphPoint at : {GraphPoint{f.P().left - 20, f.P().top + 50},
                                GraphPoint{f.P().left + 50, f.P().bottom + 20},
                                GraphPoint{f.P().right + 20, f.P().top + 50}})
        f.g.DoubleClick(at.x, at.y);
    EXPECT_EQ(f.rec.Names(), (std::vector<std::string>{"redraw", "redraw"}));
}

TEST(GraphHome, HomeKeyInEveryModeEndsABandOrAPanFirst) {
    Fixture f;
    f.AddSet("a", {0.1, 0.2, 0.3}, {0.2, 0.5, -0.2});
    const int x = f.P().left + 100, y = f.P().top + 50;
    // During a rubber band: the band goes, and the release zooms to nothing.
    f.g.MouseMove(x, y, false);
    f.g.LeftDown(x, y);
    f.g.MouseMove(x + 100, y + 80, true);
    ASSERT_TRUE(f.g.BandShown());
    f.g.Key(GraphKey::Home);
    EXPECT_FALSE(f.g.BandShown());
    f.g.LeftUp(x + 100, y + 80);
    EXPECT_EQ(f.rec.Names(), std::vector<std::string>{"home"});
    // During a pan: it stops, and moving on with the button down pans no more.
    f.rec.calls.clear();
    f.g.PressMode(MouseMode::Move);
    f.g.LeftDown(x, y);
    f.g.MouseMove(x - 50, y, true);
    ASSERT_TRUE(f.g.Panning());
    f.g.Key(GraphKey::Home);
    EXPECT_FALSE(f.g.Panning());
    const double x0 = f.m.lastXMin;
    f.g.MouseMove(x - 90, y, true);
    EXPECT_EQ(f.m.lastXMin, x0);
    f.g.LeftUp(x - 90, y);
    EXPECT_EQ(f.rec.Names(), (std::vector<std::string>{"redraw", "home"}));
    // In the marker mode, with or without a cursor.
    f.rec.calls.clear();
    f.g.PressMode(MouseMode::Marker);
    f.g.Key(GraphKey::Home);
    f.g.MouseMove(f.m.XToPixel(0.2), f.m.YToPixel(0.5), false);
    f.g.Key(GraphKey::Home);
    EXPECT_EQ(f.g.CursorPoint(), 1);
    EXPECT_EQ(f.rec.Names(), (std::vector<std::string>{"home", "home"}));
    // Without the plug-in's side nothing happens.
    GraphModel alone;
    GraphInteraction in(alone);
    in.Key(GraphKey::Home);
    in.DoubleClick(100, 100);
}

// ---- data cursor ------------------------------------------------------------------------------

TEST(GraphCursor, NearestPointOverVisibleSets) {
    // Distances are pixels on the screen: 0.001 per column and 0.01 per row here, so a row
    // weighs ten columns' worth of x.
    struct Case {
        const char* what;
        bool logX;
        double vx, vy;  // the pointer, at the pixel of these values
        bool hideFirst;
        int set, point;
    };
    const Case cases[] = {
        {"between points, nearer the earlier", false, 0.12, 0, false, 0, 0},
        {"beyond the last point", false, 0.9, 0.9, false, 1, 2},
        {"y decides between sets", false, 0.2, 0.45, false, 1, 1},
        {"tie between the sets keeps the first", false, 0.2, 0.25, false, 0, 1},
        {"hidden set skipped", false, 0.2, 0, true, 1, 1},
        // 145 is 0.161 decades above 100 and 0.140 below 200: 200 is nearer on the screen,
        // though 100 is nearer in hertz.
        {"log x: distances on the screen", true, 145, 0, false, 0, 1},
        // A tenth of x units from the second point but 35 rows above the first: pixels, not
        // units, decide.
        {"units do not outweigh pixels", false, 0.105, 0.35, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.m.logX = c.logX;
        if (c.logX) f.m.SetRange(50, 500, -1, 1, false);
        const double s = c.logX ? 1000 : 1;
        f.AddSet("a", {0.1 * s, 0.2 * s, 0.3 * s}, {0, 0, 0});
        f.AddSet("b", {0.1 * s, 0.2 * s, 0.3 * s}, {0.5, 0.5, 0.5});
        f.m.Set(0)->visible = c.hideFirst ? 0 : 1;
        int set = -1, point = -1;
        ASSERT_TRUE(rq::NearestPoint(f.m, f.m.XToPixel(c.vx), f.m.YToPixel(c.vy), set, point));
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(point, c.point);
    }
    Fixture empty;
    int set = -1, point = -1;
    EXPECT_FALSE(rq::NearestPoint(empty.m, 0, 0, set, point));
}

TEST(GraphCursor, NearestPointIsADrawnPointWithAPixel) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        double vx, vy;
        int point;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        // 0.56 lies nearer the pointer but is not drawn: only 0.55, the first point beyond
        // the right edge (0.5), is.
        {"only the points the plot draws", {0.1, 0.55, 0.56}, {0, -1, 0.5}, 0.499, 0.5, 1},
        {"a point without a y is passed over", {0.1, 0.21, 0.3}, {0.5, nan, 0}, 0.21, 0, 2},
        {"one place twice: the lower index", {0.2, 0.2, 0.3}, {0.5, 0.5, 0}, 0.2, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.AddSet("a", c.x, c.y);
        int set = -1, point = -1;
        ASSERT_TRUE(rq::NearestPoint(f.m, f.m.XToPixel(c.vx), f.m.YToPixel(c.vy), set, point));
        EXPECT_EQ(point, c.point);
    }
    // A negative x has no pixel on a log axis.
    Fixture f;
    f.m.logX = true;
    f.m.SetRange(1, 1000, -1, 1, false);
    f.AddSet("a", {-5, 10, 100}, {0.5, 0, 0});
    int set = -1, point = -1;
    ASSERT_TRUE(rq::NearestPoint(f.m, f.P().left + 1, f.m.YToPixel(0.5), set, point));
    EXPECT_EQ(point, 1);
}

TEST(GraphCursor, PeakOfADenseResponseFromNearItsTip) {
    // A time signal with four samples a column and a direct sound one sample wide: the
    // pointer a few pixels beside its tip finds the peak, not the silent sample next to it
    // (which a distance in value units, over the two samples around the pointer's x, picked).
    Fixture f;
    std::vector<double> x(2001), y(2001, 0.0);
    for (int i = 0; i <= 2000; ++i) x[i] = i * 0.00025;
    y[400] = 0.8;  // at 0.1 s
    y[401] = -0.3;
    f.AddSet("IR left", x, y);
    f.AddSet("IR right", x, std::vector<double>(2001, 0.01));
    f.m.SetXUnit("sec");
    f.m.SetYUnit("");
    f.g.PressMode(MouseMode::Marker);
    struct Case {
        int dx, dy;  // pixels from the tip
    };
    for (const Case& c : {Case{0, 0}, Case{3, 2}, Case{-2, 4}, Case{1, -6}}) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        f.g.MouseMove(f.m.XToPixel(0.1) + c.dx, f.m.YToPixel(0.8) + c.dy, false);
        EXPECT_EQ(f.g.CursorSet(), 0);
        EXPECT_EQ(f.g.CursorPoint(), 400);
        EXPECT_EQ(f.g.CursorLabel().text, "x: 0.10000, y: 0.80000");
    }
    // Just above the zero line: of the other set's samples, the one under the pointer, not
    // the first of the four that share its pixel (1198 .. 1201 all fall into the column of
    // 0.3 s).
    f.g.MouseMove(f.m.XToPixel(0.3), f.m.YToPixel(0.012), false);
    EXPECT_EQ(f.g.CursorSet(), 1);
    EXPECT_EQ(f.g.CursorPoint(), 1200);
}

TEST(GraphCursor, ReadOutNamesTheUnitsOfTheAxes) {
    struct Case {
        const char* xUnit;
        const char* yUnit;
        bool distance, beyond;
        const char* text;
    };
    const std::string tooLong(300, 'u');  // refused by the graph: no unit
    const Case cases[] = {
        {"sec", "", false, false, "x: 0.01234 sec, y: -3.20000"},
        {"Hz", "dB", false, false, "x: 0.01234 Hz, y: -3.20000 dB"},
        {"msec", "% normalize", false, true, "x: 0.01234 msec, y: -3.20000 % normalize (<)"},
        {"Hz", "dBSPL", false, false, "x: 0.01234 Hz, y: -3.20000 dBSPL"},
        {"Hz", "dBSPL", true, false, "dx: 0.01234 Hz, dy: -3.20000 dB"},  // a level difference
        {"Samples", "rad", true, true, "dx: 0.01234 Samples, dy: -3.20000 rad (<)"},
        {"", "", false, false, "x: 0.01234, y: -3.20000"},
        {tooLong.c_str(), "dB", false, false, "x: 0.01234, y: -3.20000 dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        const int i = f.AddSet("s", {0.1}, {0.2});
        f.m.SetXUnit(c.xUnit);
        f.m.SetYUnit(c.yUnit);
        f.m.readoutUnits = true;
        const GraphPoint at{c.beyond ? f.P().left - 5 : f.P().left + 40, f.P().top + 40};
        const rq::ValueLabel l =
            rq::PlaceValueLabel(f.m, *f.m.Set(i), at, 0.01234, -3.2, c.distance);
        EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.box.Width(), static_cast<int>(l.text.size()) * 7);  // measured whole
    }
}

TEST(GraphCursor, UnitsOfTheReadOutComeAndGoWithTheUKey) {
    Fixture f;
    f.AddSet("s", {0.0, 0.1, 0.2}, {0.0, 0.5, 0.0});
    f.m.SetXUnit("sec");
    f.m.SetYUnit("dB");
    f.g.PressMode(MouseMode::Marker);
    f.g.MouseMove(f.m.XToPixel(0.1), f.m.YToPixel(0.5), false);
    EXPECT_EQ(f.g.CursorLabel().text, "x: 0.10000, y: 0.50000");  // the plain look first
    f.g.Key(rq::GraphKey::Units);
    EXPECT_EQ(f.g.CursorLabel().text, "x: 0.10000 sec, y: 0.50000 dB");
    f.g.Key(rq::GraphKey::Units);
    EXPECT_EQ(f.g.CursorLabel().text, "x: 0.10000, y: 0.50000");
}

TEST(GraphCursor, ReadOutTextAndPlacementAtTheEdges) {
    Fixture f;
    const int i = f.AddSet("s", {0.1}, {0.2});
    const rq::GraphSet& s = *f.m.Set(i);
    const GraphRect& p = f.P();
    struct Case {
        const char* what;
        GraphPoint at;
        const char* arrow;  // nullptr: inside, a circle
        GraphPoint clamped;
    };
    const Case cases[] = {
        {"inside", {p.left + 100, p.top + 50}, nullptr, {p.left + 100, p.top + 50}},
        {"near the right edge", {p.right - 20, p.top + 50}, nullptr, {p.right - 20, p.top + 50}},
        {"near the bottom", {p.left + 100, p.bottom - 5}, nullptr, {p.left + 100, p.bottom - 5}},
        {"left of the plot", {p.left - 40, p.top + 50}, "<", {p.left + 1, p.top + 50}},
        {"right of the plot", {p.right + 40, p.top + 50}, ">", {p.right - 1, p.top + 50}},
        {"above", {p.left + 100, p.top - 9}, "^", {p.left + 100, p.top + 1}},
        {"below, right: the last edge wins",
         {p.right + 9, p.bottom + 9},
         "v",
         {p.right - 1, p.bottom - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const rq::ValueLabel l = rq::PlaceValueLabel(f.m, s, c.at, 0.1, 0.2, false);
        std::string want = "x: 0.10000, y: 0.20000";
        if (c.arrow) want += std::string(" (") + c.arrow + ")";
        EXPECT_EQ(l.text, want);
        EXPECT_EQ(l.circle, c.arrow == nullptr);
        EXPECT_EQ(l.point, c.clamped);
        const int w = static_cast<int>(want.size()) * 7;
        // Right of and below the point, or ending left of / above it at an edge.
        const int left = c.clamped.x + 3 + w >= p.right ? std::min(c.clamped.x - 3, p.right) - w
                                                        : c.clamped.x + 3;
        const int top = c.clamped.y + 3 + 13 >= p.bottom ? std::min(c.clamped.y - 3, p.bottom) - 13
                                                         : c.clamped.y + 3;
        EXPECT_EQ(l.box, (GraphRect{left, top, left + w, top + 13}));
        EXPECT_LE(l.box.right, p.right);
        EXPECT_LE(l.box.bottom, p.bottom);
    }
    EXPECT_EQ(rq::PlaceValueLabel(f.m, s, {p.left + 9, p.top + 9}, -1.5, 2, true).text,
              "dx: -1.50000, dy: 2.00000");
}

TEST(GraphCursor, MovesWithThePointerAndTheKeys) {
    Fixture f;
    f.AddSet("low", {0.1, 0.2, 0.3, 0.8}, {-0.5, -0.5, -0.5, -0.5});
    f.AddSet("mid", {0.1, 0.2, 0.3}, {0.0, 0.0, 0.0});
    f.AddSet("high", {0.1, 0.2, 0.3}, {0.5, 0.25, 0.5});
    f.AddSet("twin", {0.1, 0.2}, {0.5, 0.25});  // equal to "high", one point shorter
    f.g.PressMode(MouseMode::Marker);
    f.g.MouseMove(f.m.XToPixel(0.1), f.m.YToPixel(0), false);
    EXPECT_EQ(f.g.CursorSet(), 1);
    EXPECT_EQ(f.g.CursorPoint(), 0);
    struct Step {
        GraphKey key;
        int set, point;
    };
    const Step steps[] = {
        {GraphKey::Up, 2, 0},    {GraphKey::Up, 3, 0},     // an equal y counts
        {GraphKey::Right, 3, 1}, {GraphKey::Right, 3, 1},  // end of the set
        {GraphKey::Down, 2, 1},  {GraphKey::Right, 2, 2}, {GraphKey::Up, 2, 2},  // uppermost
        {GraphKey::Down, 1, 2},  {GraphKey::Down, 0, 2},  {GraphKey::Down, 0, 2},
        {GraphKey::Left, 0, 1},  {GraphKey::Left, 0, 0},  {GraphKey::Left, 0, 0},
    };
    for (const Step& s : steps) {
        f.g.Key(s.key);
        EXPECT_EQ(f.g.CursorSet(), s.set);
        EXPECT_EQ(f.g.CursorPoint(), s.point);
    }
    // Right past the plot's right edge (x = 0.8 > 0.5): the arrow form at the edge.
    for (int k = 0; k < 5; ++k) f.g.Key(GraphKey::Right);
    EXPECT_EQ(f.g.CursorPoint(), 3);
    const rq::ValueLabel& l = f.g.CursorLabel();
    EXPECT_EQ(l.text, "x: 0.80000, y: -0.50000 (>)");
    EXPECT_FALSE(l.circle);
    EXPECT_EQ(l.point.x, f.P().right - 1);
    EXPECT_EQ(l.box.right, f.P().right - 4);
}

TEST(GraphCursor, KeysNeedTheMarkerModeAndACursor) {
    Fixture f;
    f.AddSet("a", {0.1, 0.2}, {0, 0});
    f.g.Key(GraphKey::Right);  // zoom mode, no cursor: nothing, no crash
    f.g.PressMode(MouseMode::Marker);
    f.g.Key(GraphKey::Right);
    EXPECT_EQ(f.g.CursorSet(), -1);
    f.g.MouseMove(f.m.XToPixel(0.1), f.m.YToPixel(0), false);
    f.m.RemoveAllSets();  // a new view came in: the old indices point at nothing
    f.g.Key(GraphKey::Right);
    f.g.Key(GraphKey::Up);
    f.g.LeftDown(f.P().left + 10, f.P().top + 10);
    EXPECT_FALSE(f.g.MarkerShown());
}

TEST(GraphCursor, MarkerAndDistance) {
    Fixture f;
    f.AddSet("a", {0.1, 0.2, 0.3, 0.4}, {0.0, 0.25, 0.5, -0.25});
    f.g.PressMode(MouseMode::Marker);
    const int x = f.m.XToPixel(0.1), y = f.m.YToPixel(0);
    f.g.MouseMove(x, y, false);
    f.g.LeftDown(x, y);
    ASSERT_TRUE(f.g.MarkerShown());
    EXPECT_FALSE(f.g.CursorLabel().shown);  // erased while the marker is placed
    EXPECT_EQ(f.g.Distance().marker, (GraphPoint{x, y}));
    EXPECT_EQ(f.g.Distance().lineColour, rq::MakeColour(0, 255, 255));
    // The pointer between 0.2 and 0.3: the first point above it is 0.3.
    f.g.MouseMove(f.m.XToPixel(0.25), y, true);
    const rq::ValueLabel& d = f.g.Distance().label;
    EXPECT_EQ(d.text, "dx: 0.20000, dy: 0.50000");
    EXPECT_EQ(d.point, (GraphPoint{f.m.XToPixel(0.3), f.m.YToPixel(0.5)}));
    EXPECT_TRUE(d.circle);
    f.g.LeftUp(f.m.XToPixel(0.25), y);
    EXPECT_FALSE(f.g.MarkerShown());
    EXPECT_FALSE(f.g.Distance().shown);
    EXPECT_TRUE(f.g.CursorLabel().shown);  // the read-out is back at the cursor point
    EXPECT_EQ(f.g.CursorPoint(), 0);
    EXPECT_TRUE(f.rec.calls.empty());
}

TEST(GraphCursor, ReadOutReturnsOnReleaseAfterAPressThatPlacedNoMarker) {
    // The cursor's point lies left of the plot (a bin below 1 Hz of a log spectrum zoomed to
    // 1 .. 30 Hz, nearer the left edge than the next bin beyond the right one): the press
    // places no marker, and the release still shows the read-out.
    Fixture f;
    f.m.logX = true;
    f.m.SetRange(1, 30, -1, 1, false);
    f.AddSet("Spectrum left", {0.5, 40, 80}, {0.5, 0.2, 0.1});
    f.g.PressMode(MouseMode::Marker);
    const int x = f.P().left + 2, y = f.m.YToPixel(0.5);
    f.g.MouseMove(x, y, false);
    ASSERT_EQ(f.g.CursorPoint(), 0);
    ASSERT_TRUE(f.g.CursorLabel().shown);
    ASSERT_FALSE(f.g.CursorLabel().circle);  // beyond the left edge: the arrow form
    f.g.LeftDown(x, y);
    EXPECT_FALSE(f.g.MarkerShown());
    f.g.LeftUp(x, y);
    const rq::ValueLabel& l = f.g.CursorLabel();
    ASSERT_TRUE(l.shown);
    EXPECT_EQ(l.text, "x: 0.50000, y: 0.50000 (<)");
    EXPECT_EQ(l.point.x, f.P().left + 1);
    EXPECT_EQ(f.g.CursorPoint(), 0);
    // The keys go on from there.
    f.g.Key(GraphKey::Right);
    EXPECT_EQ(f.g.CursorPoint(), 1);
    EXPECT_TRUE(f.g.CursorLabel().shown);
}

// ---- time view markers ------------------------------------------------------------------------

struct TimeView : Fixture {
    explicit TimeView(int sets) {
        AddSet("IR left", {0, 0.1, 0.2, 0.3, 0.4}, {0, 1, 0, 0, 0}, 0);
        if (sets > 1) AddSet("IR right", {0, 0.1, 0.2, 0.3, 0.4}, {0, 0, 1, 0, 0}, 1);
        m.SetArrivalMarkers(1, 0.1, 0.2);
    }
};

TEST(GraphMarkers, ArrivalMarkersHoverAndDrag) {
    TimeView f(2);
    const int m0 = f.m.XToPixel(0.1), m1 = f.m.XToPixel(0.2), y = f.P().top + 50;
    struct Hover {
        int x;
        int state;
        rq::PointerShape shape;
    };
    const Hover hovers[] = {{m0 - 2, rq::kHoverArrival0, rq::PointerShape::ResizeWE},
                            {m0 + 3, rq::kMarkerIdle, rq::PointerShape::Arrow},
                            {m1 + 2, rq::kHoverArrival1, rq::PointerShape::ResizeWE}};
    for (const Hover& h : hovers) {
        EXPECT_EQ(f.g.MouseMove(h.x, y, false), h.shape);
        EXPECT_EQ(f.g.ArrivalState(), h.state);
    }
    f.g.LeftDown(m1 + 2, y);
    EXPECT_EQ(f.g.ArrivalState(), rq::kDragArrival1);
    EXPECT_EQ(f.g.MouseMove(m1 + 50, y, true), rq::PointerShape::ResizeWE);
    EXPECT_NEAR(f.m.arrivalPos[1], f.m.PixelToX(m1 + 50), 0);
    EXPECT_EQ(f.m.arrivalPos[0], 0.1);
    f.g.LeftUp(m1 + 50, y);
    EXPECT_EQ(f.g.ArrivalState(), rq::kMarkerIdle);
    EXPECT_EQ(f.rec.Names(), std::vector<std::string>{"arrival"});
    EXPECT_FALSE(f.g.BandShown());  // the drag started no rubber band

    // A drag whose button was let go outside the window: the pointer coming back without
    // the button moves nothing.
    const double kept = f.m.arrivalPos[0];
    f.g.MouseMove(m0, y, false);
    f.g.LeftDown(m0, y);
    f.g.MouseMove(m0 + 20, y, false);
    EXPECT_EQ(f.m.arrivalPos[0], kept);
    EXPECT_LT(f.g.ArrivalState(), rq::kDragArrival0);
    EXPECT_EQ(f.rec.Names(), std::vector<std::string>{"arrival"});
}

TEST(GraphMarkers, WhatCannotBeGrabbed) {
    {  // channel 1's marker with one set shown
        TimeView f(1);
        f.m.Set(0)->channel = 1;
        f.g.MouseMove(f.m.XToPixel(0.2), f.P().top + 50, false);
        EXPECT_EQ(f.g.ArrivalState(), rq::kMarkerIdle);
    }
    {  // markers not drawn: not a time view, or the mode off
        TimeView f(2);
        f.m.Set(0)->name = "Spectrum left";
        f.g.MouseMove(f.m.XToPixel(0.1), f.P().top + 50, false);
        EXPECT_EQ(f.g.ArrivalState(), rq::kMarkerIdle);
        f.m.Set(0)->name = "IR left";
        f.m.SetArrivalMarkers(0, 0.1, 0.2);
        f.g.MouseMove(f.m.XToPixel(0.1) + 1, f.P().top + 50, false);
        EXPECT_EQ(f.g.ArrivalState(), rq::kMarkerIdle);
        f.g.LeftDown(f.m.XToPixel(0.1) + 1, f.P().top + 50);
        EXPECT_TRUE(f.g.BandShown());
    }
}

TEST(GraphMarkers, SelectorMarkersWhenNoArrivalMarkerIsHovered) {
    TimeView f(2);
    f.m.selectorOn = true;
    f.m.selectorStart = 0.1;  // under the arrival marker of channel 0: that one wins
    f.m.selectorEnd = 0.35;
    const int y = f.P().top + 50;
    f.g.MouseMove(f.m.XToPixel(0.1), y, false);
    EXPECT_EQ(f.g.ArrivalState(), rq::kHoverArrival0);
    EXPECT_EQ(f.g.SelectorState(), rq::kMarkerIdle);
    const int end = f.m.XToPixel(0.35);
    f.g.MouseMove(end + 1, y, false);
    EXPECT_EQ(f.g.SelectorState(), rq::kHoverSelectorEnd);
    f.g.LeftDown(end + 1, y);
    EXPECT_EQ(f.g.SelectorState(), rq::kDragSelectorEnd);
    f.g.MouseMove(end + 40, y, true);
    EXPECT_NEAR(f.m.selectorEnd, f.m.PixelToX(end + 40), 0);
    f.g.LeftUp(end + 40, y);
    EXPECT_EQ(f.g.SelectorState(), rq::kMarkerIdle);
    EXPECT_EQ(f.rec.Names(), std::vector<std::string>{"selector"});
}

// At the home range the selectors start on the first and the last sample, the plot's two
// edges: each is drawn in the nearest column its 2-pixel line clears the frame in, and is
// grabbed there. Off the plot (zoomed past it) it is neither.
TEST(GraphMarkers, SelectorsOnThePlotEdgesAreDrawnInsideAndGrabbed) {
    TimeView f(1);  // 0 .. 0.4 on the columns of 0 .. 0.5: home is the set's range
    f.m.SetRange(0, 0.4, -1, 1, false);
    f.m.SetArrivalMarkers(0, 0, 0);
    f.m.selectorOn = true;
    f.m.selectorStart = 0;
    f.m.selectorEnd = 0.4;
    ASSERT_EQ(f.m.XToPixel(0), f.P().left);
    ASSERT_EQ(f.m.XToPixel(0.4), f.P().right + 1);
    const std::array<int, 2> cols = f.m.SelectorColumns();
    EXPECT_EQ(cols[0], f.P().left + 2);
    EXPECT_EQ(cols[1], f.P().right - 1);
    const auto lines = f.m.SelectorLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].a.x, cols[0]);
    EXPECT_EQ(lines[1].a.x, cols[1]);
    EXPECT_EQ(lines[0].penWidth, 2);

    const int y = f.P().top + 50;
    f.g.MouseMove(f.P().left + 1, y, false);
    EXPECT_EQ(f.g.SelectorState(), rq::kHoverSelectorStart);
    f.g.LeftDown(f.P().left + 1, y);
    f.g.MouseMove(cols[0] + 30, y, true);
    EXPECT_NEAR(f.m.selectorStart, f.m.PixelToX(cols[0] + 30), 0);
    f.g.LeftUp(cols[0] + 30, y);
    f.g.MouseMove(f.P().right, y, false);
    EXPECT_EQ(f.g.SelectorState(), rq::kHoverSelectorEnd);

    // Zoomed in past both: neither is drawn nor grabbed.
    f.m.selectorStart = 0;
    f.m.SetRange(0.1, 0.3, -1, 1, false);
    EXPECT_EQ(f.m.SelectorColumns(), (std::array<int, 2>{-1, -1}));
    EXPECT_TRUE(f.m.SelectorLines().empty());
}

TEST(GraphLegendClick, SwatchTogglesItsSet) {
    Fixture f;
    const GraphRect sw = f.LegendOfTwoSets();
    ASSERT_GT(sw.Width(), 0);
    f.g.LeftDown(sw.left + 1, sw.top + 1);
    EXPECT_EQ(f.m.Set(1)->visible, 0);
    EXPECT_EQ(f.m.Set(0)->visible, 1);
    EXPECT_EQ(f.rec.Names(), std::vector<std::string>{"redraw"});
    EXPECT_FALSE(f.g.BandShown());
    f.m.legendExpanded = false;
    f.m.BuildLegend();
    f.g.LeftDown(f.m.legendRect.left + 1, f.m.legendRect.top + 1);
    EXPECT_EQ(f.m.Set(0)->visible, 1);
}

}  // namespace
