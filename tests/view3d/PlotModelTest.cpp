// Tick lists, camera limits, axis placement, the colour table and the plot model's ranges,
// and the one axis law the 3D plot shares with the 2D graph.
#include "view3d/PlotModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graph2d/GraphModel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<double> Range(double from, double to, double step) {
    std::vector<double> v;
    for (double x = from; x <= to + 1e-9; x += step) v.push_back(x);
    return v;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

TEST(Ticks, LinearAndLogarithmicAxes) {
    struct Case {
        double a, b;
        bool log;
        std::vector<double> majors;
        size_t minors;
    };
    const Case cases[] = {
        // Three majors or fewer: the step is halved, one minor in every middle.
        {0, 1, false, {0, 0.5, 1}, 2},
        {0, 2.5, false, Range(0, 2.5, 0.5), 5},
        // More: three minors in every interval.
        {0, 9, false, Range(0, 9, 1), 27},
        {10, 90, false, Range(10, 90, 10), 24},
        {-30, 70, false, {0, 50}, 2},  // s = 100: halved from 0
        {20,
         2000,
         true,
         {20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 2000},
         0},
        {5, 5, false, {5}, 0},
        {3, 1, false, {}, 0},  // inverted: nothing
    };
    for (const Case& c : cases) {
        const rq::AxisTicks t = rq::ComputeTicks(c.a, c.b, c.log);
        SCOPED_TRACE(testing::Message() << c.a << " .. " << c.b);
        ExpectNear(t.majors, c.majors);
        EXPECT_EQ(t.minors.size(), c.minors);
    }
    const rq::AxisTicks quarter = rq::ComputeTicks(0, 1, false);
    ExpectNear(quarter.minors, {0.25, 0.75});
    // Non-finite bounds and huge spans stay bounded.
    EXPECT_TRUE(rq::ComputeTicks(0, INFINITY, false).majors.empty());
    EXPECT_LE(rq::ComputeTicks(1e-300, 1e300, true).majors.size(), 1000u);
}

TEST(Camera, RotationZoomAndTheirLimits) {
    rq::Camera3D cam;
    cam.Reset();
    EXPECT_NEAR(cam.azimuth, -kPi / 4, 1e-12);
    EXPECT_NEAR(cam.elevation, kPi / 12, 1e-12);
    // Dragging far upwards stops at exactly pi / 2.
    cam.Rotate(0, 5000, 400, 300);
    EXPECT_EQ(cam.elevation, kPi / 2);
    cam.Rotate(0, -50000, 400, 300);
    EXPECT_EQ(cam.elevation, -kPi / 2);
    // Past pi in azimuth it continues at -pi.
    cam.azimuth = kPi - 0.1;
    cam.Rotate(40, 0, 400, 300);  // + 2 pi / 10
    EXPECT_NEAR(cam.azimuth, -kPi + 0.2 * kPi - 0.1, 1e-12);
    // The eye keeps its distance from the look-at point while rotating.
    const double d =
        std::hypot(cam.eye.x - cam.lookAt.x, cam.eye.y - cam.lookAt.y, cam.eye.z - cam.lookAt.z);
    EXPECT_NEAR(d, 2.5, 1e-12);

    for (int i = 0; i < 100; ++i) cam.ZoomIn();
    EXPECT_NEAR(cam.Distance(), 0.1, 1e-12);
    for (int i = 0; i < 200; ++i) cam.ZoomOut();
    EXPECT_NEAR(cam.Distance(), 9.0, 1e-12);

    // A pan moves eye and look-at point together.
    cam.Reset();
    const rq::Vec3 eye = cam.eye, at = cam.lookAt;
    cam.Pan(40, -30, 400, 300);
    const double dx = cam.eye.x - eye.x, dy = cam.eye.y - eye.y, dz = cam.eye.z - eye.z;
    EXPECT_GT(std::fabs(dx) + std::fabs(dy) + std::fabs(dz), 0.01);
    EXPECT_NEAR(cam.lookAt.x - at.x, dx, 1e-12);
    EXPECT_NEAR(cam.lookAt.y - at.y, dy, 1e-12);
    EXPECT_NEAR(cam.lookAt.z - at.z, dz, 1e-12);
}

TEST(Camera, AxesAreTickedOnTheSidesFacingTheViewer) {
    struct Case {
        double azimuth, xTicksZ, yTicksX, zTicksZ;
        int side;
    };
    const Case cases[] = {
        {-kPi / 4, -0.5, 0.5, -0.5, 1},   {0, -0.5, 0.5, -0.5, 1},
        {kPi / 4, 0.5, 0.5, 0.5, -1},     {kPi / 2, 0.5, 0.5, 0.5, -1},
        {3 * kPi / 4, 0.5, -0.5, 0.5, 1}, {-3 * kPi / 4, -0.5, -0.5, -0.5, -1},
        {-kPi / 2, -0.5, -0.5, -0.5, -1},
    };
    for (const Case& c : cases) {
        const rq::AxisPlacement p = rq::PlaceAxes(c.azimuth);
        EXPECT_EQ(p.xTicksZ, c.xTicksZ) << c.azimuth;
        EXPECT_EQ(p.yTicksX, c.yTicksX) << c.azimuth;
        EXPECT_EQ(p.zTicksZ, c.zTicksZ) << c.azimuth;
        EXPECT_EQ(p.labelSide, c.side) << c.azimuth;
    }
}

TEST(ColourTableTest, DefaultRampAndTheBoundsOfTheEditor) {
    rq::ColourTable t;
    ASSERT_EQ(t.count, 64);
    // Dark blue first, dark red last, cyan and yellow on the way.
    EXPECT_FLOAT_EQ(t.entries[0].b, 9.0f / 16);
    EXPECT_EQ(t.entries[0].r + t.entries[0].g, 0.0f);
    EXPECT_FLOAT_EQ(t.entries[63].r, 0.5f);
    EXPECT_EQ(t.entries[63].g + t.entries[63].b, 0.0f);
    bool cyan = false, yellow = false;
    for (const rq::Rgb& e : t.entries) {
        cyan |= e.g == 1.0f && e.b == 1.0f;
        yellow |= e.r == 1.0f && e.g == 1.0f;
        for (float v : {e.r, e.g, e.b}) ASSERT_TRUE(v >= 0 && v <= 1);
    }
    EXPECT_TRUE(cyan && yellow);

    // Whole table by default: position i of 0 .. 64 is entry i, the top held at 63.
    EXPECT_EQ(t.IndexOf(0), 0);
    EXPECT_EQ(t.IndexOf(31.9), 31);
    EXPECT_EQ(t.IndexOf(64), 63);
    EXPECT_EQ(t.IndexOf(NAN), 0);
    // Thumbs at 32 and 63: the upper half only.
    t.SetLowerFromThumb(32);
    t.SetUpperFromThumb(63);
    EXPECT_EQ(t.IndexOf(0), 32);
    EXPECT_EQ(t.IndexOf(64), 63);
    // Both at the middle (31.5): one colour for the whole range.
    t.SetLowerFromThumb(31.5);
    t.SetUpperFromThumb(31.5);
    for (double i : {0.0, 10.0, 40.0, 64.0}) EXPECT_EQ(t.IndexOf(i), 31);
    // Crossed thumbs run the ramp backwards.
    t.SetLowerFromThumb(40);
    t.SetUpperFromThumb(9);
    EXPECT_EQ(t.IndexOf(0), 39);
    EXPECT_EQ(t.IndexOf(64), 10);
    // Out of reach values are held inside the table.
    t.SetLowerFromThumb(-5);
    t.SetUpperFromThumb(500);
    EXPECT_EQ(t.lower, 0);
    EXPECT_EQ(t.upper, 64);
}

TEST(PlotModelTest, RangesMappingAndTheDrawnRowsAndColumns) {
    rq::PlotModel m;
    m.width = 400, m.height = 200;
    ASSERT_EQ(m.SetRanges(0, 10, 100, 200, -60, 0), 0);
    EXPECT_EQ(m.SetRanges(5, 1, 0, 1, 0, 1), -1);  // inverted: refused, nothing changes
    EXPECT_EQ(m.SetRanges(0, 1, 0, NAN, 0, 1), -1);
    EXPECT_EQ(m.xMax, 10);
    // The box spans -0.5 .. 0.5 along X and Y and -h / 2w .. h / 2w vertically.
    const rq::Vec3 lo = m.Map(0, 100, -60), hi = m.Map(10, 200, 0);
    EXPECT_NEAR(lo.x, -0.5, 1e-12);
    EXPECT_NEAR(hi.x, 0.5, 1e-12);
    EXPECT_NEAR(lo.z, -0.5, 1e-12);
    EXPECT_NEAR(hi.y, 0.25, 1e-12);
    m.yDirection = -1;
    EXPECT_NEAR(m.Map(0, 200, 0).z, -0.5, 1e-12);
    // Log Y: drawn bounds are log10 of the values.
    m.logY = true;
    m.RefreshRanges();
    EXPECT_NEAR(m.drawnYMin, 2, 1e-12);
    EXPECT_NEAR(m.drawnYMax, std::log10(200), 1e-12);
    EXPECT_EQ(m.ColourPosition(-60), 0);
    EXPECT_EQ(m.ColourPosition(-30), 32);
    EXPECT_EQ(m.ColourPosition(10), 64);

    auto set = std::make_unique<rq::Graph3DSet>(4, 3);
    EXPECT_EQ(set->name, "UNNAMED_SET");
    set->rowValues = {-1, 0, 10, 11};
    set->columnValues = {50, 150, 200};
    m.SetSet(std::move(set));
    EXPECT_EQ(m.DrawnRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.DrawnColumns(), (std::vector<int>{1, 2}));

    m.SetAxisUnits("ms", nullptr, std::string(300, 'x').c_str());
    EXPECT_EQ(m.units[1], "");
    EXPECT_EQ(m.units[2].size(), 254u);
    m.SetFormats("%.2f", "%.1234f", nullptr);
    EXPECT_STREQ(m.formats[1], "%.12");
    EXPECT_STREQ(m.formats[2], "");
}

// The 3D plot places values and log ticks as the 2D graph does: the same domain for every
// value (zero, tiny, negative and NaN ones included) and, on a log axis, the graph's ticks
// inside the plot's bounds, to the bit.
TEST(PlotModelTest, LogAxesFollowTheGraphsLaw) {
    rq::GraphModel graph;
    graph.SetClientSize(800, 400);
    graph.logX = true;
    rq::PlotModel plot;
    plot.logX = plot.logY = true;

    graph.SetRange(20, 20000, 0, 1, false);
    for (double v : {0.0, -3.0, 1e-30, 1e-20, 3e-5, 0.5, 1.0, 20.0, 999.999, 1000.0, 19999.5})
        EXPECT_EQ(plot.DrawnX(v), graph.XAxis().ToDomain(v)) << v;
    EXPECT_TRUE(std::isnan(plot.DrawnY(NAN)));

    // (Below 1 the ranges differ, not the ticks: the graph's axis starts at 1.)
    struct Case {
        double lo, hi;
    } const cases[] = {{20, 20000}, {1, 500}, {100, 9000}, {25, 2500}, {7, 70}, {31, 4e6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
        graph.SetRange(c.lo, c.hi, 0, 1, false);
        std::vector<double> inside;
        std::copy_if(graph.xTicks.begin(), graph.xTicks.end(), std::back_inserter(inside),
                     [&](double v) { return v >= c.lo && v <= c.hi; });
        ASSERT_FALSE(inside.empty());
        EXPECT_EQ(rq::ComputeTicks(c.lo, c.hi, true).majors, inside);
    }
    // The last tick of a range that ends on a power of ten is the power itself.
    EXPECT_EQ(rq::ComputeTicks(20, 1000, true).majors.back(), 1000.0);

    // A negative row or column has no place on a log axis: not drawn, whatever the bounds.
    ASSERT_EQ(plot.SetRanges(0, 100, 0, 100, 0, 1), 0);
    EXPECT_EQ(plot.drawnXMin, -20);
    auto set = std::make_unique<rq::Graph3DSet>(3, 3);
    set->rowValues = {-1, 0, 10};
    set->columnValues = {-5, 1e-25, 50};
    plot.SetSet(std::move(set));
    EXPECT_EQ(plot.DrawnRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(plot.DrawnColumns(), (std::vector<int>{1, 2}));
}

}  // namespace
