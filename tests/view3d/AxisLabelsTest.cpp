// The 3D plot's tick labels on the screen: the projection the frame uses, and the thinning
// that keeps labels apart on an axis and where two axes meet.
#include "view3d/AxisLabels.h"
#include "view3d/Waterfall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;

using rq::ScreenRect;

// A label of `w` pixels at x along a horizontal axis, 14 pixels high.
ScreenRect At(double x, double y, double w = 15, double h = 14) { return {x, y, x + w, y + h}; }

std::vector<ScreenRect> Row(int n, double spacing) {
    std::vector<ScreenRect> r;
    for (int i = 0; i < n; ++i) r.push_back(At(i * spacing, 0));
    return r;
}

std::vector<int> Kept(const std::vector<bool>& keep) {
    std::vector<int> out;
    for (size_t i = 0; i < keep.size(); ++i)
        if (keep[i]) out.push_back(static_cast<int>(i));
    return out;
}

TEST(ThinLabels, KeepsTheEndsAndEveryKthLabelThatStaysApart) {
    struct Case {
        const char* what;
        std::vector<std::vector<ScreenRect>> axes;
        std::vector<std::vector<int>> kept;
    };
    // A column of labels standing on the point (0, 0), as the Z axis stands where X begins.
    std::vector<ScreenRect> column;
    for (int i = 0; i < 4; ++i) column.push_back(At(0, -60 + 20 * i));
    const Case cases[] = {
        {"far apart: all", {Row(5, 40)}, {{0, 1, 2, 3, 4}}},
        {"neighbours touch: every other, both ends", {Row(11, 10)}, {{0, 2, 4, 6, 8, 10}}},
        {"the last of every other is too near the end", {Row(10, 10)}, {{0, 2, 4, 6, 9}}},
        {"dense: every fourth", {Row(13, 5)}, {{0, 4, 8, 12}}},
        {"two ends on one another: the first", {Row(2, 5)}, {{0}}},
        {"one label, no label", {Row(1, 5), {}}, {{0}, {}}},
        {"two axes meet: the earlier axis keeps the corner",
         {Row(4, 40), column},
         {{0, 1, 2, 3}, {0, 1, 2}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::vector<bool>> keep = rq::ThinLabels(c.axes);
        ASSERT_EQ(keep.size(), c.kept.size()) << c.what;
        for (size_t a = 0; a < keep.size(); ++a) EXPECT_EQ(Kept(keep[a]), c.kept[a]) << c.what;
    }
}

// The frame's projection: gluLookAt from the camera, a 45-degree frustum, the whole window.
TEST(ProjectToWindow, MatchesTheFrustumOfTheFrame) {
    rq::PlotModel m;
    m.width = 400, m.height = 300;
    m.camera.Reset();
    m.camera.azimuth = 0, m.camera.elevation = 0;
    m.camera.Update();  // the eye at (2.5, 0, 0) looking at the origin, y up
    const double t = std::tan(kPi / 8) * 2.5;
    struct {
        rq::Vec3 p;
        double x, y;
    } rows[] = {
        {{0, 0, 0}, 200, 150},
        {{0, t, 0}, 200, 300},               // the top edge at the look-at distance
        {{0, 0, -t * 400 / 300}, 400, 150},  // +z is to the left of an eye on +x
        {{1.25, t / 2, 0}, 200, 300},        // halfway to the eye, half as high
    };
    for (const auto& r : rows) {
        rq::ScreenPoint s;
        ASSERT_TRUE(rq::ProjectToWindow(m, r.p, s));
        EXPECT_NEAR(s.x, r.x, 1e-9);
        EXPECT_NEAR(s.y, r.y, 1e-9);
    }
    rq::ScreenPoint s;
    EXPECT_FALSE(rq::ProjectToWindow(m, {2.5, 0, 0}, s));  // the eye itself
    EXPECT_FALSE(rq::ProjectToWindow(m, {3, 0, 0}, s));    // behind it
}

struct FixedMeasure final : rq::LabelMeasure {
    void Measure(const std::string& text, int& width, int& height) const override {
        width = 7 * static_cast<int>(text.size());  // Times New Roman 10 pt at 96 dpi, about
        height = 16;
    }
};

// The waterfalls at the default view, as the 3D window first shows them (spectra run along
// +X and -Y, the band kinds along -X and -Y): no two labels drawn on top of one another, on an
// axis or across axes, at any size; from the first size up every axis still shows two labels,
// one of them an end of its range.
TEST(LayoutAxisLabels, DefaultViewsHaveNoOverlappingLabels) {
    struct Kind {
        rq::WaterfallKind kind;
        double range[6];
        const char* formats[3];
    } const kinds[] = {
        {rq::kKindFft, {0, 1200, 0, 24000, -200, 36.6}, {"%.2f", "%.1f", "%.1f"}},
        {rq::kKindEtc, {0, 24000, 0, 1200, -120, 0}, {"%.1f", "%.2f", "%.1f"}},
        {rq::kKindIacc, {0, 24000, -1, 1, 0, 1}, {"%.1f", "%.2f", "%.2f"}},
    };
    struct Window {
        int width, height;
        bool roomy;  // the plot of the first showing or larger
    } const windows[] = {{720, 419, true}, {700, 579, true}, {1400, 900, true}, {650, 240, false}};
    for (const Kind& k : kinds)
        for (const Window& w : windows) {
            rq::PlotModel m;
            m.width = w.width, m.height = w.height;
            const rq::WaterfallKindInfo& info = rq::KindInfo(k.kind);
            m.SetAxisUnits(info.units[0], info.units[1], info.units[2]);
            m.SetFormats(k.formats[0], k.formats[1], k.formats[2]);
            m.xDirection = info.spectral ? 1 : -1;
            m.yDirection = -1;
            const double* r = k.range;
            ASSERT_EQ(m.SetRanges(r[0], r[1], r[2], r[3], r[4], r[5]), 0);
            const std::vector<rq::AxisLabel> labels = rq::LayoutAxisLabels(m, FixedMeasure{}, 16);
            std::ostringstream where;
            where << info.text << " in " << w.width << " x " << w.height;
            int shown[3] = {0, 0, 0};
            bool anEnd[3] = {false, false, false};
            for (size_t i = 0; i < labels.size(); ++i) {
                const rq::AxisLabel& l = labels[i];
                ++shown[l.axis];
                anEnd[l.axis] |=
                    l.tick == 0 || l.tick + 1 == static_cast<int>(m.ticks[l.axis].majors.size());
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(rq::RectsOverlap(l.rect, labels[j].rect, 0))
                        << where.str() << ": \"" << l.text << "\" over \"" << labels[j].text
                        << "\"";
            }
            for (int a = 0; a < 3 && w.roomy; ++a) {
                EXPECT_GE(shown[a], 2) << where.str() << ", axis " << a;
                EXPECT_TRUE(anEnd[a]) << where.str() << ", axis " << a;
            }
        }
}

}  // namespace
