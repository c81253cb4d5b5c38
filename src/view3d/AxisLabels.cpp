#include "view3d/AxisLabels.h"

#include <cmath>

#include "ui/NumberText.h"

namespace rq {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLabelOffset = 5;  // pixels from the tick's end to the label

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalised(const Vec3& a) {
    const double n = std::sqrt(Dot(a, a));
    return n > 0 ? Vec3{a.x / n, a.y / n, a.z / n} : a;
}

}  // namespace

bool RectsOverlap(const ScreenRect& a, const ScreenRect& b, double gap) {
    return a.left < b.right + gap && b.left < a.right + gap && a.bottom < b.top + gap &&
           b.bottom < a.top + gap;
}

bool ProjectToWindow(const PlotModel& m, const Vec3& p, ScreenPoint& out) {
    // gluLookAt: side, up and back axes of the eye.
    const Camera3D& c = m.camera;
    const Vec3 f = Normalised(Minus(c.lookAt, c.eye));
    const Vec3 s = Normalised(Cross(f, c.up));
    const Vec3 u = Cross(s, f);
    const Vec3 d = Minus(p, c.eye);
    const double xe = Dot(s, d), ye = Dot(u, d), depth = Dot(f, d);  // depth = -z of the eye
    if (!(depth > 0)) return false;
    // glFrustum with top = tan(pi / 8) near and right = top * width / height; the viewport
    // is the whole window.
    const double w = m.width > 0 ? m.width : 1, h = m.height > 0 ? m.height : 1;
    const double t = std::tan(kPi / 8);
    const double ndcX = xe / (depth * t * w / h), ndcY = ye / (depth * t);
    out = {(ndcX + 1) * w / 2, (ndcY + 1) * h / 2};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

void TickAnchor(const PlotModel& m, int axis, double v, Vec3& at, Vec3& outward) {
    const AxisPlacement& p = m.placement;
    const double h2 = m.HalfHeight();
    outward = {};
    if (axis == 0) {
        at = {m.Map(v, m.yMin, m.zMin).x, -h2, p.xTicksZ};
        outward.z = p.xTicksZ > 0 ? 1 : -1;
    } else if (axis == 1) {
        at = {p.yTicksX, -h2, m.Map(m.xMin, v, m.zMin).z};
        outward.x = p.yTicksX > 0 ? 1 : -1;
    } else {
        at = {-0.5, m.Map(m.xMin, m.yMin, v).y, p.zTicksZ};
        outward.z = p.zTicksZ > 0 ? 1 : -1;
    }
}

std::vector<std::vector<bool>> ThinLabels(const std::vector<std::vector<ScreenRect>>& axes,
                                          double gap) {
    std::vector<std::vector<bool>> keep(axes.size());
    std::vector<ScreenRect> placed;
    auto free = [&](const ScreenRect& r) {
        for (const ScreenRect& q : placed)
            if (RectsOverlap(r, q, gap)) return false;
        return true;
    };
    auto take = [&](size_t a, size_t i) {
        if (keep[a][i] || !free(axes[a][i])) return;
        keep[a][i] = true;
        placed.push_back(axes[a][i]);
    };
    // The ends of every axis first: they say where its range begins and ends.
    for (size_t a = 0; a < axes.size(); ++a) {
        keep[a].assign(axes[a].size(), false);
        if (axes[a].empty()) continue;
        take(a, 0);
        take(a, axes[a].size() - 1);
    }
    // Then every k-th label, k as small as keeps those labels of the axis apart.
    for (size_t a = 0; a < axes.size(); ++a) {
        const std::vector<ScreenRect>& r = axes[a];
        const size_t n = r.size();
        if (n < 3) continue;
        size_t step = 1;
        for (; step < n - 1; ++step) {
            bool apart = true;
            for (size_t i = step; i < n - 1 && apart; i += step)
                for (size_t j = 0; j < i && apart; j += step)
                    if (RectsOverlap(r[i], r[j], gap)) apart = false;
            if (apart) break;
        }
        for (size_t i = step; i < n - 1; i += step) take(a, i);
    }
    return keep;
}

std::vector<AxisLabel> LayoutAxisLabels(const PlotModel& m, const LabelMeasure& measure,
                                        int fontHeight) {
    ScreenPoint centre{};
    const bool haveCentre = ProjectToWindow(m, {0, 0, 0}, centre);
    std::vector<std::vector<AxisLabel>> candidates(3);
    std::vector<std::vector<ScreenRect>> rects(3);
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<double>& majors = m.ticks[axis].majors;
        std::vector<ScreenPoint> points;
        std::vector<AxisLabel>& labels = candidates[axis];
        for (size_t i = 0; i < majors.size(); ++i) {
            Vec3 at, out;
            TickAnchor(m, axis, majors[i], at, out);
            const Vec3 end{at.x + out.x * kTickLength, at.y + out.y * kTickLength,
                           at.z + out.z * kTickLength};
            ScreenPoint sp;
            if (!ProjectToWindow(m, end, sp)) continue;
            AxisLabel l;
            l.axis = axis;
            l.tick = static_cast<int>(i);
            l.text = FormatNumber(m.formats[axis], majors[i]) + " " + m.units[axis];
            labels.push_back(l);
            points.push_back(sp);
        }
        if (labels.empty()) continue;
        // The labels move away from the box along the axis's normal on the screen.
        const ScreenPoint a0 = points.front(), a1 = points.back();
        double nx = -(a1.y - a0.y), ny = a1.x - a0.x;
        const double length = std::hypot(nx, ny);
        if (std::fabs(a1.y - a0.y) < fontHeight || length == 0) {
            nx = 0;
            ny = haveCentre && a0.y < centre.y ? -1 : 1;
        } else {
            nx /= length, ny /= length;
            if (haveCentre && (a0.x - centre.x) * nx + (a0.y - centre.y) * ny < 0)
                nx = -nx, ny = -ny;
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            int w = 0, h = 0;
            measure.Measure(labels[i].text, w, h);
            const double px = points[i].x + nx * kLabelOffset, py = points[i].y + ny * kLabelOffset;
            ScreenRect& r = labels[i].rect;
            // Whole pixels, as the raster position takes them.
            r.left = std::trunc(m.placement.labelSide > 0 ? px : px - w);
            r.right = r.left + w;
            r.bottom = std::trunc(py - h / 2.0);
            r.top = r.bottom + h;
            rects[axis].push_back(r);
        }
    }
    const std::vector<std::vector<bool>> keep = ThinLabels(rects);
    std::vector<AxisLabel> drawn;
    for (int axis = 0; axis < 3; ++axis)
        for (size_t i = 0; i < candidates[axis].size(); ++i)
            if (keep[axis][i]) drawn.push_back(candidates[axis][i]);
    return drawn;
}

}  // namespace rq
