// PlotModel: tick lists, camera maths, axis placement, ranges and the data-to-box mapping.
#include "view3d/PlotModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/AxisTransform.h"

namespace rq {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxTicks = 1000;  // no axis gets more, whatever its bounds

bool Finite(double v) { return std::isfinite(v); }

// The span of a bound pair for a scale; degenerate spans count as 1 so nothing divides by 0.
double Span(double lo, double hi) {
    const double s = hi - lo;
    return s > 0 && Finite(s) ? s : 1.0;
}

void CopyText(char* out, size_t size, const char* in) {
    std::memset(out, 0, size);
    if (in) std::strncpy(out, in, size - 1);
}

}  // namespace

// ---------------------------------------------------------------- 1. tick lists

AxisTicks ComputeTicks(double a, double b, bool logarithmic) {
    AxisTicks t;
    if (!Finite(a) || !Finite(b) || a > b) return t;
    auto inside = [&](double v) { return v >= a && v <= b; };
    if (logarithmic) {
        // The graph's log ticks, those inside the bounds (the locator may give one a hair
        // below a). A non-positive lower bound starts at the log axis' floor.
        for (double v : LogTicks(a, b, kMaxTicks + 1))
            if (inside(v) && static_cast<int>(t.majors.size()) < kMaxTicks) t.majors.push_back(v);
        return t;
    }
    const double range = std::fabs(b - a);
    const double s = range > 0 ? std::pow(10.0, std::floor(std::log10(range))) : 1.0;
    if (!(s > 0) || !Finite(s)) return t;
    const double first = std::ceil(a / s) * s;
    const double tt = std::trunc((std::floor(b / s) * s + 0.01 * s - first) / s);
    if (!Finite(tt) || tt > kMaxTicks) return t;
    const int n = static_cast<int>(tt);
    if (n + 1 > 3) {
        for (int i = 0; i <= n; ++i) {
            const double m = first + i * s;
            if (inside(m)) t.majors.push_back(m);
        }
        // Three minors in every interval, and in the one before the first major.
        for (int i = -1; i <= n; ++i)
            for (int q = 1; q <= 3; ++q) {
                const double m = first + i * s + q * s / 4;
                if (inside(m)) t.minors.push_back(m);
            }
    } else {
        const double h = s / 2;
        const int count = 2 * n + 3;
        for (int i = 0; i < count; ++i) {
            const double m = first - h + i * h;
            if (inside(m)) t.majors.push_back(m);
        }
        for (int i = 0; i + 1 < count; ++i) {
            const double m = first - h + i * h + h / 2;
            if (inside(m)) t.minors.push_back(m);
        }
    }
    return t;
}

// ---------------------------------------------------------------- 2. camera

void Camera3D::Reset() {
    baseEye = {2.5, 0, 0};
    baseLookAt = {0, 0, 0};
    baseUp = {0, 1, 0};
    baseRef[0] = {0, 1, -1};
    baseRef[1] = {0, 1, 1};
    baseRef[2] = {0, -1, -1};
    baseRef[3] = {0, -1, 1};
    azimuth = -kPi / 4;
    elevation = kPi / 12;
    Update();
}

Vec3 Camera3D::Rotated(const Vec3& p) const {
    // Elevation first (about z: the eye on +x rises towards +y), then azimuth about y.
    const double ce = std::cos(elevation), se = std::sin(elevation);
    const double ca = std::cos(azimuth), sa = std::sin(azimuth);
    const Vec3 e{p.x * ce - p.y * se, p.x * se + p.y * ce, p.z};
    return {e.x * ca + e.z * sa, e.y, -e.x * sa + e.z * ca};
}

Vec3 Camera3D::RotatedBack(const Vec3& p) const {
    const double ce = std::cos(elevation), se = std::sin(elevation);
    const double ca = std::cos(azimuth), sa = std::sin(azimuth);
    const Vec3 a{p.x * ca - p.z * sa, p.y, p.x * sa + p.z * ca};
    return {a.x * ce + a.y * se, -a.x * se + a.y * ce, a.z};
}

void Camera3D::Update() {
    eye = Rotated(baseEye);
    lookAt = Rotated(baseLookAt);
    up = Rotated(baseUp);
    for (int i = 0; i < 4; ++i) ref[i] = Rotated(baseRef[i]);
}

void Camera3D::Rotate(int dx, int dy, int width, int height) {
    if (width > 0) azimuth += dx * 2 * kPi / width;
    while (azimuth > kPi) azimuth -= 2 * kPi;
    while (azimuth <= -kPi) azimuth += 2 * kPi;
    if (height > 0) elevation += dy * kPi / height;
    elevation = std::clamp(elevation, -kPi / 2, kPi / 2);
    Update();
}

void Camera3D::Pan(int dx, int dy, int width, int height) {
    const double fx = width > 0 ? static_cast<double>(dx) / width : 0.0;
    const double fy = height > 0 ? static_cast<double>(dy) / height : 0.0;
    const Vec3 across{ref[3].x - ref[2].x, ref[3].y - ref[2].y, ref[3].z - ref[2].z};
    const Vec3 upward{ref[0].x - ref[2].x, ref[0].y - ref[2].y, ref[0].z - ref[2].z};
    const Vec3 v = RotatedBack({fx * across.x + fy * upward.x, fx * across.y + fy * upward.y,
                                fx * across.z + fy * upward.z});
    auto add = [&v](Vec3& p) {
        p.x += v.x;
        p.y += v.y;
        p.z += v.z;
    };
    add(baseEye);
    add(baseLookAt);
    for (Vec3& r : baseRef) add(r);
    const Vec3 keepUp = up;
    Update();
    up = keepUp;
}

double Camera3D::Distance() const { return baseEye.x - baseLookAt.x; }

void Camera3D::ZoomIn() {
    baseEye.x = baseLookAt.x + std::max(kNear, Distance() - 0.1);
    Update();
}

void Camera3D::ZoomOut() {
    baseEye.x = baseLookAt.x + std::min(kFar - kFarMargin, Distance() + 0.1);
    Update();
}

// ---------------------------------------------------------------- 3. axis placement

AxisPlacement PlaceAxes(double a) {
    AxisPlacement p{};
    p.xTicksZ = a <= 0 ? -0.5 : 0.5;
    p.yTicksX = a > -kPi / 2 && a <= kPi / 2 ? 0.5 : -0.5;
    p.zTicksZ = a <= 0 ? -0.5 : 0.5;
    const bool right = (a > -kPi / 2 && a <= 0) || (a > kPi / 2 && a <= kPi);
    p.labelSide = right ? 1 : -1;
    return p;
}

// ---------------------------------------------------------------- 4. the model

PlotModel::PlotModel() {
    camera.Reset();
    SetRanges(0, 1, 0, 1, 0, 1);
}

int PlotModel::SetRanges(double x0, double x1, double y0, double y1, double z0, double z1) {
    // NaN compares false: !(min <= max) refuses it as well.
    if (!(x0 <= x1) || !(y0 <= y1) || !(z0 <= z1)) return -1;
    xMin = x0, xMax = x1, yMin = y0, yMax = y1, zMin = z0, zMax = z1;
    RefreshRanges();
    return 0;
}

void PlotModel::RefreshRanges() {
    zMinF = static_cast<float>(zMin);
    zMaxF = static_cast<float>(zMax);
    drawnXMin = DrawnX(xMin), drawnXMax = DrawnX(xMax);
    drawnYMin = DrawnY(yMin), drawnYMax = DrawnY(yMax);
    xMid = (drawnXMin + drawnXMax) / 2;
    yMid = (drawnYMin + drawnYMax) / 2;
    zMid = (zMin + zMax) / 2;
    placement = PlaceAxes(camera.azimuth);
    ticks[0] = ComputeTicks(xMin, xMax, logX);
    ticks[1] = ComputeTicks(yMin, yMax, logY);
    ticks[2] = ComputeTicks(zMin, zMax, false);
}

void PlotModel::SetAxisUnits(const char* x, const char* y, const char* z) {
    const char* in[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        units[i] = in[i] ? in[i] : "";
        if (units[i].size() > 254) units[i].resize(254);
    }
}

void PlotModel::SetFormats(const char* x, const char* y, const char* z) {
    CopyText(formats[0], sizeof formats[0], x);
    CopyText(formats[1], sizeof formats[1], y);
    CopyText(formats[2], sizeof formats[2], z);
}

void PlotModel::SetSet(std::unique_ptr<Graph3DSet> set) { set_ = std::move(set); }

double PlotModel::DrawnX(double v) const { return AxisTransform{logX}.ToDomain(v); }
double PlotModel::DrawnY(double v) const { return AxisTransform{logY}.ToDomain(v); }

double PlotModel::HalfHeight() const {
    return width > 0 ? 0.5 * static_cast<double>(height) / width : 0.5;
}

Vec3 PlotModel::Map(double r, double c, double v) const {
    const double aspect = width > 0 ? static_cast<double>(height) / width : 1.0;
    const double sX = xDirection / Span(drawnXMin, drawnXMax);
    const double sY = yDirection / Span(drawnYMin, drawnYMax);
    const double sZ = aspect / Span(zMin, zMax);
    return {(DrawnX(r) - xMid) * sX, (v - zMid) * sZ, (DrawnY(c) - yMid) * sY};
}

int PlotModel::ColourPosition(double v) const {
    const double span = static_cast<double>(zMaxF) - zMinF;
    double p = span > 0 ? (v - zMinF) / span * colours.count : 0.0;
    if (!(p >= 0)) p = 0;  // NaN and values below the range
    if (p > colours.count) p = colours.count;
    return static_cast<int>(p);
}

std::vector<int> PlotModel::DrawnRows() const {
    std::vector<int> out;
    if (!set_) return out;
    const AxisTransform axis{logX};
    for (int r = 0; r < set_->rows; ++r) {
        const double v = set_->rowValues[static_cast<size_t>(r)];
        const double d = axis.ToDomain(v);
        if (axis.Maps(v) && d >= drawnXMin && d <= drawnXMax) out.push_back(r);
    }
    return out;
}

std::vector<int> PlotModel::DrawnColumns() const {
    std::vector<int> out;
    if (!set_) return out;
    const AxisTransform axis{logY};
    for (int c = 0; c < set_->columns; ++c) {
        const double v = set_->columnValues[static_cast<size_t>(c)];
        const double d = axis.ToDomain(v);
        if (axis.Maps(v) && d >= drawnYMin && d <= drawnYMax) out.push_back(c);
    }
    return out;
}

}  // namespace rq
