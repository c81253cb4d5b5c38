// Tests of the portable graph model: ticks, ranges, layout, mapping, texts, sets, the drawing
// geometry and the min/max band reduction. Label sizes come from fixed metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <numbers>
#include <map>
#include <string>
#include <vector>

#include "graph2d/GraphModel.h"

namespace {

using rq::GraphFont;
using rq::GraphModel;
using rq::GraphRect;

// Every character 7 pixels wide; line heights per font.
class FixedMeasure final : public rq::TextMeasure {
public:
    rq::TextSize Measure(GraphFont f, std::string_view s) const override {
        int h = f == GraphFont::Title                            ? 16
                : f == GraphFont::XUnit || f == GraphFont::YUnit ? 12
                                                                 : 13;
        return {static_cast<int>(s.size()) * charWidth, h};
    }
    int charWidth = 7;
};

// At 96 dpi the axis-title font (10 pt) is 13 pixels, so both margins are 65 pixels.
constexpr int kMargin = 65;

struct Graph {
    FixedMeasure measure;
    GraphModel m;
    // A graph whose plot rectangle is plotW x plotH pixels (right - left, bottom - top).
    Graph(int plotW = 500, int plotH = 300) {
        m.SetMeasure(&measure);
        m.SetClientSize(plotW + 2 * kMargin, plotH + 2 * kMargin);
        m.showGrid = true;
        m.showLegend = true;
    }
};

std::vector<std::string> Texts(const std::vector<rq::GraphLabel>& labels) {
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.text);
    return out;
}

// ---- ticks ----------------------------------------------------------------------------------

TEST(GraphTicks, LinearHalfSecondOnFiveHundredPixels) {
    Graph g;
    g.m.SetRange(0, 0.5, -1, 1, false);
    ASSERT_EQ(g.m.PlotRect().right - g.m.PlotRect().left, 500);
    ASSERT_EQ(g.m.xTicks.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(g.m.xTicks[i], 0.1 * i, 1e-12);
    EXPECT_EQ(g.m.xTickFormat, "%2.1f");
    EXPECT_EQ(Texts(g.m.XLabels()),
              (std::vector<std::string>{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}));
    // fit = 500 / width(".00") = 23 labels; 5 steps -> 4 minor ticks between labels
    EXPECT_EQ(g.m.xMinorPerMajor, 4);
    ASSERT_EQ(g.m.xTickMarks.size(), 6u + 4u * 5u);
    // Minor ticks lie strictly between their labelled neighbours, evenly spaced.
    const GraphRect& t0 = g.m.xTickMarks[0];
    const GraphRect& t1 = g.m.xTickMarks[1];
    for (int k = 0; k < 4; ++k) {
        const GraphRect& mk = g.m.xTickMarks[6 + k];
        EXPECT_GT(mk.left, t0.left);
        EXPECT_LT(mk.left, t1.left);
        EXPECT_EQ(mk.left, t0.left + (k + 1) * 20);
    }
    // The labelled ends sit on the plot edges (the right one snaps).
    EXPECT_EQ(g.m.xTickMarks.front().left, g.m.PlotRect().left);
    EXPECT_EQ(g.m.xTickMarks[5].left, g.m.PlotRect().right);
    EXPECT_EQ(g.m.xTickMarks[0].bottom, g.m.PlotRect().bottom - 1);
    EXPECT_EQ(g.m.xTickMarks[0].top, g.m.PlotRect().bottom - 1 - g.m.xTickLength);
}

TEST(GraphTicks, LogarithmicTickLists) {
    struct Case {
        double min, max;
        std::vector<double> expected;
    };
    std::vector<double> full;
    for (double d = 10; d <= 1000; d *= 10)
        for (int k = d == 10 ? 2 : 1; k <= 9; ++k) full.push_back(k * d);
    full.push_back(10000);
    full.push_back(20000);
    const Case cases[] = {
        {20, 500, {20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500}},
        {20, 20000, full},
        {0.5, 5, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        Graph g(670, 300);
        g.m.logX = true;
        g.m.SetRange(c.min, c.max, 0, 1, false);
        SCOPED_TRACE(c.max);
        ASSERT_EQ(g.m.xTicks.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(g.m.xTicks[i], c.expected[i], 1e-9);
        EXPECT_EQ(g.m.xTickFormat, "%.0f");
        EXPECT_EQ(g.m.xMinorPerMajor, 0);
        EXPECT_EQ(g.m.xTickMarks.size(), c.expected.size());  // no minor ticks
        // Every tick is shown; the ends sit on the plot edges and keep their labels.
        for (const GraphRect& t : g.m.xTickMarks) EXPECT_NE(t, GraphRect{});
        EXPECT_EQ(g.m.xTickMarks.front().left, g.m.PlotRect().left);
        EXPECT_EQ(g.m.xTickMarks.back().left, g.m.PlotRect().right);
        const auto labels = g.m.XLabels();
        ASSERT_FALSE(labels.empty());
        char last[16];
        std::snprintf(last, sizeof last, "%.0f", c.max);
        EXPECT_EQ(labels.back().text, last);
    }
    EXPECT_EQ(full.size(), 28u);
}

TEST(GraphTicks, LogAxisStoresDecadesAndReturnsLinearValues) {
    Graph g;
    g.m.logX = true;
    g.m.SetRange(20, 20000, -60, 0, false);
    EXPECT_NEAR(g.m.xMinDisp, std::log10(20.0), 1e-12);
    EXPECT_NEAR(g.m.xMaxDisp, std::log10(20000.0), 1e-12);
    EXPECT_NEAR(g.m.GetXMin(), 20, 1e-9);
    EXPECT_NEAR(g.m.GetXMax(), 20000, 1e-6);
    // A minimum at or below 1 starts the axis at 1 Hz.
    g.m.SetRange(0.5, 500, -60, 0, false);
    EXPECT_DOUBLE_EQ(g.m.xMinDisp, 0);
    EXPECT_DOUBLE_EQ(g.m.GetXMin(), 1);
    EXPECT_EQ(g.m.XToPixel(1), g.m.PlotRect().left);
    // The decade positions are evenly spaced on screen.
    const int p1 = g.m.XToPixel(1), p10 = g.m.XToPixel(10), p100 = g.m.XToPixel(100);
    EXPECT_NEAR(p10 - p1, p100 - p10, 1);
}

TEST(GraphTicks, YLabelsFormatsAndMillions) {
    Graph g;
    g.m.SetRange(0, 1, 0, 5000000, false);
    const auto y = Texts(g.m.YLabels());
    EXPECT_NE(std::find(y.begin(), y.end(), "3M"), y.end());
    EXPECT_EQ(g.m.yTickFormat, "%.0f");

    g.m.SetRange(0, 1, -1, 1, false);
    EXPECT_EQ(g.m.yTickFormat, "%.1f");
    const auto labels = g.m.YLabels();
    ASSERT_FALSE(labels.empty());
    // Right-aligned column left of the plot, centred on the tick pixel.
    for (const auto& l : labels) EXPECT_EQ(l.box.right, g.m.PlotRect().left - g.m.yLabelGap);
    EXPECT_EQ(labels.front().text, "-1.0");
    EXPECT_EQ(labels.back().text, "1.0");
    const int h = labels.front().box.bottom - labels.front().box.top;
    EXPECT_EQ(h, 12);
    EXPECT_EQ(labels.front().box.top, g.m.PlotRect().bottom - 6);  // snapped to the bottom
}

TEST(GraphTicks, XLabelsKeepFivePixelsApart) {
    Graph g(300, 300);
    g.m.logX = true;
    g.m.SetRange(20, 20000, 0, 1, false);
    const auto labels = g.m.XLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_LT(labels.size(), g.m.xTicks.size());  // crowded labels were left out
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i].box.left - labels[i - 1].box.right, 5);
    EXPECT_EQ(labels.front().text, "20");
}

TEST(GraphTicks, LogAxisLabelsEveryDecadeFirst) {
    // Crowded log axes leave labels out, but never a decade: 100, 1000 and 10000 say where
    // the reader is, 80 or 8000 beside them do not. What is drawn stays 5 pixels apart.
    struct Case {
        double min, max;
        int plotWidth;
    };
    const Case cases[] = {{0, 24000, 400},  {0, 24000, 700},   {0, 24000, 1100}, {20, 20000, 300},
                          {20, 20000, 560}, {10, 100000, 450}, {2, 30, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max << " on " << c.plotWidth);
        Graph g(c.plotWidth, 300);
        g.m.logX = true;
        g.m.SetRange(c.min, c.max, 0, 1, false);
        const auto labels = g.m.XLabels();
        const auto texts = Texts(labels);
        for (double d = 1; d <= c.max; d *= 10) {
            if (d < g.m.GetXMin()) continue;
            char want[16];
            std::snprintf(want, sizeof want, "%.0f", d);
            EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
        }
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_GT(labels[i].box.left - labels[i - 1].box.right, 5) << texts[i];
        EXPECT_GT(labels.front().box.left, 5);
    }
}

TEST(GraphTicks, NeighbouringLabelsNeverReadAlike) {
    // Deep in a zoom the tick step falls below the five decimals a label has: the labels get
    // the digits that tell neighbours apart, on both axes; a coarse range keeps its format.
    struct Case {
        double lo, hi;
        const char* xFormat;
        const char* yFormat;
    };
    const Case cases[] = {
        {0.56104, 0.56107, "%7.6f", "%.6f"},  // a few samples of a time signal, in seconds
        {0.5, 0.50002, "%7.6f", "%.6f"},
        {-0.000005, 0.000005, "%8.6f", "%.6f"},
        {-0.00002, 0.00002, "%7.5f", "%.5f"},  // five decimals tell these apart
        {0, 0.5, "%2.1f", "%.1f"},
        {10, 20, "%.0f", "%.0f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
        Graph g(500, 300);
        g.m.SetRange(c.lo, c.hi, c.lo, c.hi, false);
        EXPECT_EQ(g.m.xTickFormat, c.xFormat);
        EXPECT_EQ(g.m.yTickFormat, c.yFormat);
        for (const auto& labels : {g.m.XLabels(), g.m.YLabels()}) {
            ASSERT_GE(labels.size(), 2u);
            for (std::size_t i = 1; i < labels.size(); ++i)
                EXPECT_NE(labels[i].text, labels[i - 1].text);
        }
    }
    // Millions: "3M" stays "3M", half millions get their decimal.
    Graph g;
    g.m.SetRange(0, 1, 2000000, 4000000, false);
    EXPECT_EQ(Texts(g.m.YLabels()).front(), "2.0M");
    const auto y = Texts(g.m.YLabels());
    for (std::size_t i = 1; i < y.size(); ++i) EXPECT_NE(y[i], y[i - 1]);
}

TEST(GraphTicks, NarrowLabelsRoomFallsBackToTwoTicks) {
    Graph g(20, 300);
    g.measure.charWidth = 30;
    g.m.SetRange(0, 1, 0, 1, false);
    EXPECT_EQ(g.m.xTicks.size(), 2u);
    EXPECT_EQ(g.m.xMinorPerMajor, 1);
}

// ---- ranges ---------------------------------------------------------------------------------

TEST(GraphRange, FallBacks) {
    struct Case {
        const char* what;
        double x0, x1, y0, y1;
        bool validate;
        double ex0, ex1, ey0, ey1;  // displayed range afterwards
    };
    const Case cases[] = {
        {"zero x span, validated: x falls back", 0, 0, -2, 2, true, 0, 0.5, -2, 2},
        {"tiny y span, validated: y falls back", 0, 1, 1, 1.000001, true, 0, 1, -1, 1},
        {"huge x span, validated", 0, 1e11, -2, 2, true, 0, 0.5, -2, 2},
        {"zero x span, not validated: refused, old ticks stay", 0, 0, -2, 2, false, 0, 0.5, -1, 1},
        {"origin beyond 32-bit pixels: x falls back", 1e12, 1e12 + 1, -2, 2, false, 0, 0.5, -2, 2},
        {"good range", 1, 3, -3, 3, true, 1, 3, -3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        g.m.SetRange(0, 0.5, -1, 1, false);
        const auto ticksBefore = g.m.xTicks;
        g.m.SetRange(c.x0, c.x1, c.y0, c.y1, c.validate);
        EXPECT_NEAR(g.m.GetXMin(), c.ex0, 1e-9);
        EXPECT_NEAR(g.m.GetXMax(), c.ex1, 1e-9);
        EXPECT_NEAR(g.m.GetYMin(), c.ey0, 1e-9);
        EXPECT_NEAR(g.m.GetYMax(), c.ey1, 1e-9);
        if (!c.validate && c.x0 == c.x1) {
            EXPECT_EQ(g.m.xTicks, ticksBefore);
        }
        // The mapping stays usable: the displayed minimum is at the plot's left edge.
        EXPECT_EQ(g.m.XToPixel(g.m.GetXMin()), g.m.PlotRect().left);
        EXPECT_EQ(g.m.YToPixel(g.m.GetYMin()), g.m.PlotRect().bottom);
    }
}

TEST(GraphRange, ResetRangeReappliesAfterResize) {
    Graph g;
    g.m.SetRange(0, 0.5, -1, 1, false);
    g.m.SetClientSize(330, 230);  // plot 200 x 100
    g.m.ResetRange();
    EXPECT_EQ(g.m.PlotRect().right - g.m.PlotRect().left, 200);
    EXPECT_NEAR(g.m.GetXMax(), 0.5, 1e-12);
    EXPECT_EQ(g.m.XToPixel(0.5), g.m.PlotRect().right + 1);
}

TEST(GraphRange, ValueToPixelRoundsHalfUp) {
    const double cases[][2] = {{2.5, 3}, {2.49, 2}, {-2.5, -2}, {-0.5, 0}, {-0.51, -1}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(rq::RoundHalfUp(c[0]), c[1]) << c[0];

    Graph g(99, 99);  // 100 pixel columns: 0 .. 1 gives 0.01 per pixel
    g.m.SetRange(0, 1, 0, 1, false);
    ASSERT_NEAR(g.m.xPerPixel, 0.01, 1e-15);
    const int l = g.m.PlotRect().left, b = g.m.PlotRect().bottom;
    EXPECT_EQ(g.m.XToPixel(0.105), l + 11);  // 10.5 rounds up
    EXPECT_EQ(g.m.XToPixel(0.1049), l + 10);
    EXPECT_EQ(g.m.YToPixel(0.105), b - 10);  // -10.5 rounds up to -10
    EXPECT_NEAR(g.m.PixelToX(l + 30), 0.3, 1e-12);
    EXPECT_NEAR(g.m.PixelToY(b - 30), 0.3, 1e-12);
}

// ---- layout ---------------------------------------------------------------------------------

TEST(GraphLayout, MarginsGapsTicksAndRegions) {
    GraphModel m;
    m.SetClientSize(800, 600);
    ASSERT_EQ(m.UpdateLayout(), 0);
    EXPECT_EQ(m.marginX, 65);
    EXPECT_EQ(m.marginY, 65);
    EXPECT_EQ(m.PlotRect(), (GraphRect{65, 65, 735, 535}));
    EXPECT_EQ(m.xLabelGap, 4);    // 12 px unit font / 3
    EXPECT_EQ(m.yLabelGap, 6);    // / 2
    EXPECT_EQ(m.xTickLength, 4);  // min(600 / 88, 4)
    EXPECT_EQ(m.yTickLength, 6);  // min(800 / 90, 6)
    EXPECT_EQ(m.RegionBox(GraphModel::kPlotRegion), (GraphRect{65, 65, 736, 536}));
    EXPECT_EQ(m.RegionBox(GraphModel::kLeftRegion), (GraphRect{0, 0, 65, 600}));
    EXPECT_EQ(m.RegionBox(GraphModel::kBottomRegion), (GraphRect{0, 536, 800, 600}));
    EXPECT_EQ(m.RegionBox(GraphModel::kTopRegion), (GraphRect{0, 0, 800, 65}));
    EXPECT_EQ(m.RegionBox(GraphModel::kRightRegion), (GraphRect{736, 0, 800, 600}));

    // A smaller plot fraction gives larger margins.
    m.plotFraction = 0.5;
    m.UpdateLayout();
    EXPECT_EQ(m.marginX, 200);
    EXPECT_EQ(m.marginY, 150);
    // No client area: no layout.
    m.SetClientSize(0, 0);
    EXPECT_EQ(m.UpdateLayout(), -1);
    EXPECT_FALSE(m.LayoutValid());
}

TEST(GraphLayout, TinyWindowStillHasAPlot) {
    Graph g;
    g.m.SetClientSize(50, 40);
    ASSERT_EQ(g.m.UpdateLayout(), 0);
    EXPECT_GE(g.m.PlotRect().right - g.m.PlotRect().left, 1);
    EXPECT_GE(g.m.PlotRect().bottom - g.m.PlotRect().top, 1);
    g.m.SetRange(0, 1, -1, 1, false);
    g.m.AddSet("IR left", 3, 0xff, 0);
    rq::SetOutline out;
    EXPECT_GE(g.m.BuildSetOutline(0, out), 0);
    EXPECT_EQ(g.m.XToPixel(0), g.m.PlotRect().left);
}

// ---- texts ----------------------------------------------------------------------------------

TEST(GraphTexts, KindsIdsFlagsAndLengthRule) {
    Graph g(500, 300);
    g.m.UpdateLayout();
    g.m.SetTitle("IR");
    g.m.SetXUnit("sec");
    g.m.SetYUnit("Amplitude");
    g.m.SetXLabel("Time");
    g.m.SetYLabel("Level");
    ASSERT_EQ(g.m.Texts().size(), 5u);
    for (int k = 1; k <= 5; ++k) {
        const rq::GraphText* t = g.m.TextOfKind(k);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, k);
        EXPECT_EQ(t->flags, 15);
    }
    // The y title is written bottom to top: width and height swapped.
    EXPECT_EQ(g.m.TextOfKind(5)->width, 13);
    EXPECT_EQ(g.m.TextOfKind(5)->height, 5 * 7);
    // Centred on its anchor.
    const rq::GraphText* title = g.m.TextOfKind(1);
    EXPECT_EQ(title->Box().left, title->x - title->width / 2);
    EXPECT_EQ(title->Box().top, title->y - title->height / 2);

    // Replacing keeps one text per kind; 255 characters are kept, 256 are refused.
    g.m.SetTitle(std::string(255, 'a').c_str());
    EXPECT_EQ(g.m.TextOfKind(1)->length, 255);
    g.m.SetTitle(std::string(256, 'a').c_str());
    EXPECT_EQ(g.m.Texts().size(), 5u);
    EXPECT_EQ(g.m.TextOfKind(1)->id, -1);
    EXPECT_EQ(g.m.TextOfKind(1)->text, "");
    g.m.SetTitle(nullptr);
    EXPECT_EQ(g.m.TextOfKind(1)->id, 1);
    EXPECT_EQ(g.m.Texts().size(), 5u);

    // At draw time the titles sit three quarters out in their margins.
    g.m.PlaceTexts();
    const auto left = g.m.RegionBox(GraphModel::kLeftRegion);
    EXPECT_EQ(g.m.TextOfKind(5)->x, g.m.PlotRect().left - (left.Width() / 4) * 3);
}

// ---- sets -----------------------------------------------------------------------------------

TEST(GraphSets, AddSetDefaultsAndNullName) {
    GraphModel m;
    m.AddSet(nullptr, 4, rq::MakeColour(1, 2, 3), 7);
    m.AddSet("IR left", 2, 0, 0);
    const auto sets = m.GetSets();
    ASSERT_EQ(sets.size(), 2u);
    const rq::GraphSet& s = *sets[0];
    EXPECT_EQ(s.name, "UNNAMED_SET");
    EXPECT_EQ(s.pointCount, 4);
    EXPECT_EQ(s.x, std::vector<double>(4, 0.0));
    EXPECT_EQ(s.lastDrawn, 3);
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.penWidth, 1);
    EXPECT_EQ(s.styleCode, 7);
    EXPECT_EQ(s.colour, 0x030201u);
    EXPECT_EQ(s.graph, &m);
    EXPECT_EQ(m.DrawOrder(), (std::vector<int>{0, 1}));
}

TEST(GraphSets, DataRemovalAndDrawOrder) {
    GraphModel m;
    const double xs[] = {1, 2, 3}, ys[] = {4, 5, 6};
    m.AddSet("a", 3, 0, 0);
    EXPECT_EQ(m.SetSetData(0, xs, ys, 3), 0);
    EXPECT_EQ(m.Set(0)->y[2], 6);
    EXPECT_EQ(m.SetSetData(0, nullptr, ys, 2), 0);  // x untouched, fewer points in use
    EXPECT_EQ(m.Set(0)->pointCount, 2);
    EXPECT_EQ(m.SetSetData(0, xs, ys, 0), -1);
    EXPECT_EQ(m.SetSetData(0, xs, ys, 4), -1);  // more than the arrays hold: refused
    EXPECT_EQ(m.SetSetData(5, xs, ys, 1), -1);
    EXPECT_EQ(m.Set(0)->x.size(), 3u);

    m.AddSet("b", 1, 0, 0);
    m.AddSet("c", 1, 0, 0);
    m.Set(0)->sortKey = 2;
    m.Set(2)->sortKey = -1;
    m.RebuildDrawOrder();
    EXPECT_EQ(m.DrawOrder(), (std::vector<int>{2, 1, 0}));

    EXPECT_EQ(m.RemoveSet(7), 0);
    EXPECT_EQ(m.SetCount(), 3u);
    m.RemoveSet(1);
    ASSERT_EQ(m.SetCount(), 2u);
    EXPECT_EQ(m.Set(1)->name, "c");
    EXPECT_EQ(m.RemoveAllSets(), 0);
    EXPECT_EQ(m.SetCount(), 0u);
    EXPECT_TRUE(m.DrawOrder().empty());
    EXPECT_EQ(m.RemoveAllSets(), 0);
}

// ---- drawing geometry -----------------------------------------------------------------------

TEST(GraphOutline, HundredThousandPointsBecomeOneBandPerColumn) {
    Graph g(599, 300);  // 600 pixel columns
    g.m.SetRange(0, 1, -1.2, 1.2, false);
    const int n = 100000;
    g.m.AddSet("IR left", n, 0xff, 0);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i / double(n - 1);
        y[i] = std::sin(2 * std::numbers::pi * 37 * x[i]) * (1 - x[i]) + (i == 54321 ? 1.1 : 0);
    }
    g.m.SetSetData(0, x.data(), y.data(), n);
    rq::SetOutline out;
    ASSERT_EQ(g.m.BuildSetOutline(0, out), 0);
    ASSERT_TRUE(out.band);
    const rq::GraphRect p = g.m.PlotRect();
    const int columns = p.right - p.left + 1;
    ASSERT_EQ(columns, 600);
    EXPECT_LE(out.points.size(), 2u * columns);

    // Brute force: per column the smallest and largest Y of the points that fall into it.
    std::map<int, std::pair<int, int>> expect;
    for (int i = 0; i < n; ++i) {
        const int c = std::clamp(g.m.XToPixel(x[i]), p.left, p.right);
        const int yy = g.m.YToPixel(y[i]);
        auto [it, fresh] = expect.try_emplace(c, yy, yy);
        if (!fresh) it->second = {std::min(it->second.first, yy), std::max(it->second.second, yy)};
    }
    ASSERT_EQ(out.points.size(), 2 * expect.size());
    std::size_t k = 0;
    for (const auto& [c, mm] : expect) {
        EXPECT_EQ(out.points[k], (rq::GraphPoint{c, mm.first})) << c;
        EXPECT_EQ(out.points[out.points.size() - 1 - k], (rq::GraphPoint{c, mm.second})) << c;
        ++k;
    }
    // The spike survives the reduction.
    int top = INT_MAX;
    for (const auto& q : out.points) top = std::min(top, q.y);
    EXPECT_EQ(top, g.m.YToPixel(*std::max_element(y.begin(), y.end())));
    EXPECT_EQ(g.m.Set(0)->firstDrawn, 0);
    EXPECT_EQ(g.m.Set(0)->lastDrawn, n - 1);
}

TEST(GraphOutline, LogAxisBandMatchesTheMappingOfEveryPoint) {
    // The band on a log axis maps one value per column and compares the others: the result
    // must be the one of mapping every point, also for values right at column edges.
    for (const double x0 : {20.0, 1.0, 0.0}) {
        SCOPED_TRACE(x0);
        Graph g(500, 300);
        g.m.logX = true;
        g.m.SetRange(x0 > 0 ? x0 : 1, 24000, -1, 1, false);
        const rq::AxisTransform ax = g.m.XAxis(), ay = g.m.YAxis();
        std::vector<double> xs, ys;
        xs.push_back(x0);
        for (double v = 1; v < 30000; v *= 1.0007) xs.push_back(v);
        // Values at and next to the edges between columns.
        for (int px = g.m.PlotRect().left; px < g.m.PlotRect().right; px += 7) {
            const double e = ax.FromDomain((px - ax.origin - ax.offset + 0.5) * ax.perPixel);
            for (double v : {std::nextafter(e, 0.0), e, std::nextafter(e, 1e300)}) xs.push_back(v);
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i < xs.size(); ++i) ys.push_back(std::sin(i * 0.37));
        const int l = g.m.PlotRect().left, r = g.m.PlotRect().right;
        std::vector<rq::GraphPoint> got;
        ASSERT_EQ(rq::ReduceToBand(xs, ys, 0, static_cast<int>(xs.size()) - 1, ax, ay, l, r, got),
                  0);
        std::map<int, std::pair<int, int>> want;  // column -> (smallest y, largest y)
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const int c = std::clamp(ax.ToPixel(xs[i]), l, r), y = ay.ToPixel(ys[i]);
            auto it = want.find(c);
            if (it == want.end())
                want[c] = {y, y};
            else
                it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
        }
        std::vector<rq::GraphPoint> ref;
        for (const auto& [c, mm] : want) ref.push_back({c, mm.first});
        for (auto it = want.rbegin(); it != want.rend(); ++it)
            ref.push_back({it->first, it->second.second});
        EXPECT_EQ(got, ref);
    }
}

TEST(GraphOutline, VisibleRangeAndPolyline) {
    Graph g(500, 300);
    g.m.SetRange(2, 5, -1, 1, false);
    std::vector<double> x, y;
    for (int i = 0; i < 10; ++i) x.push_back(i), y.push_back(i % 2 ? 0.5 : -0.5);
    g.m.AddSet("s", 10, 0, 0);
    g.m.SetSetData(0, x.data(), y.data(), 10);
    rq::SetOutline out;
    ASSERT_EQ(g.m.BuildSetOutline(0, out), 0);
    EXPECT_FALSE(out.band);
    // One point beyond each edge: indices 1 .. 6.
    EXPECT_EQ(g.m.Set(0)->firstDrawn, 1);
    EXPECT_EQ(g.m.Set(0)->lastDrawn, 6);
    ASSERT_EQ(out.points.size(), 6u);
    EXPECT_EQ(out.points[1], (rq::GraphPoint{g.m.XToPixel(2), g.m.YToPixel(-0.5)}));

    // A hidden set is not drawn; a single point becomes a one-pixel line.
    g.m.Set(0)->visible = 0;
    EXPECT_EQ(g.m.BuildSetOutline(0, out), 1);
    g.m.AddSet("one", 1, 0, 0);
    const double x1 = 3, y1 = 0;
    g.m.SetSetData(1, &x1, &y1, 1);
    ASSERT_EQ(g.m.BuildSetOutline(1, out), 0);
    ASSERT_EQ(out.points.size(), 2u);
    EXPECT_EQ(out.points[1].x, out.points[0].x + 1);
}

TEST(GraphOutline, ShortSetsExtendAlongZeroLine) {
    Graph g(500, 300);
    g.m.extendShortSets = true;
    g.m.SetRange(0, 10, -1, 1, false);
    const double x[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, y[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    g.m.AddSet("long", 11, 0, 0);
    g.m.SetSetData(0, x, y, 11);
    g.m.AddSet("short", 4, 0, 0);
    g.m.SetSetData(1, x, y, 4);
    rq::SetOutline out;
    ASSERT_EQ(g.m.BuildSetOutline(1, out), 0);
    ASSERT_EQ(out.points.size(), 6u);
    const int zero = g.m.PlotRect().bottom + g.m.yOffset;
    EXPECT_EQ(out.points[4], (rq::GraphPoint{2 * out.points[3].x - out.points[2].x, zero}));
    EXPECT_EQ(out.points[5], (rq::GraphPoint{g.m.XToPixel(10), zero}));
    ASSERT_EQ(g.m.BuildSetOutline(0, out), 0);
    EXPECT_EQ(out.points.size(), 11u);  // the longest set is not extended
}

TEST(GraphOutline, NegativeXOnLogAxisStopsDrawing) {
    Graph g;
    g.m.logX = true;
    g.m.SetRange(20, 20000, -1, 1, false);
    const double x[] = {-1, 100, 1000}, y[] = {0, 0, 0};
    g.m.AddSet("s", 3, 0, 0);
    g.m.SetSetData(0, x, y, 3);
    rq::SetOutline out;
    EXPECT_EQ(g.m.BuildSetOutline(0, out), -1);
}

TEST(GraphLines, ReferenceAndSelectorLinesByFirstSetName) {
    struct Case {
        const char* name;
        int refLines;  // with two sets, markers on, reference levels inside the plot
        int selectorLines;
    };
    const Case cases[] = {
        {"IACC", 1, 0},     {"ITD TIME", 1, 0}, {"ITD FREQ", 1, 0}, {"ILD", 1, 0},
        {"IR left", 2, 4},  {"IR right", 2, 4}, {"C80 left", 2, 0}, {"D50", 2, 0},
        {"Ts", 2, 0},       {"ST1", 2, 0},      {"T30 left", 2, 0}, {"EDT", 2, 0},
        {"Spectrum", 0, 0}, {"T10", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g;
        g.m.SetRange(-1, 1, -1, 1, false);
        const double x[] = {-1, 0, 1}, y[] = {0, 0, 0};
        for (int i = 0; i < 2; ++i) {
            g.m.AddSet(i == 0 ? c.name : "other", 3, 0x10 + i, 0);
            g.m.SetSetData(i, x, y, 3);
            g.m.Set(i)->channel = i;
            g.m.Set(i)->referenceLevel = 0.5;
        }
        g.m.showReferenceLines = rq::kGraphChecked;
        g.m.SetArrivalMarkers(1, 0.25, 0.5);
        g.m.arrivalColour[1] = 0x77;
        g.m.selectorOn = true;
        g.m.selectorStart = -0.5;
        g.m.selectorEnd = 0.75;
        const auto ref = g.m.ReferenceLines();
        EXPECT_EQ(static_cast<int>(ref.size()), c.refLines);
        EXPECT_EQ(static_cast<int>(g.m.SelectorLines().size()), c.selectorLines);
        if (std::string(c.name) == "IR left") {
            EXPECT_EQ(ref[1].a.x, g.m.XToPixel(0.5));
            EXPECT_EQ(ref[1].colour, 0x77u);
        }
        if (std::string(c.name) == "EDT") {
            EXPECT_EQ(ref[0].a, (rq::GraphPoint{g.m.PlotRect().left + 50, g.m.YToPixel(0.5)}));
            EXPECT_EQ(ref[0].penWidth, 2);
        }
    }
}

TEST(GraphLines, ArrivalMarkerBeyondTheSetIsNotDrawn) {
    Graph g;
    g.m.SetRange(0, 1, -1, 1, false);
    const double x[] = {0, 0.2}, y[] = {0, 0};
    g.m.AddSet("IR left", 2, 0, 0);
    g.m.SetSetData(0, x, y, 2);
    g.m.SetArrivalMarkers(1, 0.5, 0);
    EXPECT_TRUE(g.m.ReferenceLines().empty());
    g.m.SetArrivalMarkers(-1, 0.1, 0);  // -1 keeps the mode
    EXPECT_EQ(g.m.arrivalMode, 1);
    EXPECT_EQ(g.m.ReferenceLines().size(), 1u);
    g.m.SetArrivalMarkers(0, 0.1, 0);
    EXPECT_TRUE(g.m.ReferenceLines().empty());
}

TEST(GraphLines, GridAndTickLinesStayInsideThePlot) {
    Graph g;
    g.m.SetRange(0, 0.5, -1, 1, false);
    const rq::GraphRect p = g.m.PlotRect();
    const auto grid = g.m.GridLines();
    ASSERT_FALSE(grid.empty());
    for (const auto& l : grid) {
        EXPECT_TRUE((l.a.x > p.left && l.a.x < p.right) || (l.a.y > p.top && l.a.y < p.bottom));
        EXPECT_EQ(l.colour, g.m.Style().gridColour);
    }
    g.m.whiteBackground = true;
    EXPECT_EQ(g.m.GridLines().front().colour, rq::MakeColour(165, 165, 165));
    EXPECT_EQ(g.m.Colours().margin, rq::MakeColour(255, 255, 255));
    EXPECT_EQ(g.m.Colours().frame, 0u);
    for (const auto& l : g.m.TickLines()) EXPECT_TRUE(l.framePen);
}

TEST(GraphLegend, ExpandedCollapsedAndTooTall) {
    Graph g(500, 300);
    g.m.SetRange(0, 1, -1, 1, false);
    EXPECT_FALSE(g.m.BuildLegend().hasSets);
    g.m.AddSet(nullptr, 1, 0x123456, 0);
    g.m.AddSet("IR right", 1, 0x654321, 0);
    g.m.Set(1)->visible = 0;
    rq::GraphLegend l = g.m.BuildLegend();
    ASSERT_TRUE(l.shown);
    const rq::GraphRect p = g.m.PlotRect();
    // widest text: "UNNAMED_SET", 11 characters of 7 pixels
    EXPECT_EQ(l.box,
              (rq::GraphRect{p.right - 77 - 44, p.top + 10, p.right - 10, p.top + 10 + 2 * 14}));
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0].name, "UNNAMED_SET");
    EXPECT_EQ(l.rows[1].swatch,
              (rq::GraphRect{l.box.left + 5, l.box.top + 19, l.box.left + 15, l.box.top + 29}));
    EXPECT_FALSE(l.rows[1].filled);
    EXPECT_EQ(g.m.Set(1)->legendSwatch, l.rows[1].swatch);

    g.m.legendExpanded = false;
    l = g.m.BuildLegend();
    EXPECT_TRUE(l.shown);
    EXPECT_TRUE(l.rows.empty());
    EXPECT_EQ(l.box.bottom, l.box.top + 14);
    EXPECT_EQ(l.expandAt, (rq::GraphPoint{l.box.left + 15, l.box.top + 1}));

    // Enough sets to reach the plot bottom: no legend.
    g.m.legendExpanded = true;
    for (int i = 0; i < 30; ++i) g.m.AddSet("x", 1, 0, 0);
    EXPECT_FALSE(g.m.BuildLegend().shown);
}

}  // namespace
