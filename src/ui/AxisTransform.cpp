#include "ui/AxisTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace rq {

namespace {

constexpr double kSnap = 1e-9;  // tolerance of floor/ceil on quotients that should be whole

}  // namespace

double Pow10(int e) {
    double p = 1;
    for (int i = 0; i < std::abs(e); ++i) p *= 10;
    return e >= 0 ? p : 1 / p;
}

double RoundHalfUp(double v) {
    const double f = std::floor(v);
    return v - f >= 0.5 ? f + 1 : f;
}

double AxisTransform::ToDomain(double value) const {
    if (!log) return value;
    // NaN stays NaN (and maps to the far pixel below).
    return std::log10(value > kLogFloor || value != value ? value : kLogFloor);
}

double AxisTransform::FromDomain(double domain) const {
    return log ? std::pow(10.0, domain) : domain;
}

int AxisTransform::DomainToPixel(double domain) const {
    const double q = perPixel != 0 ? direction * domain / perPixel : 0;
    const double p = offset + RoundHalfUp(q);
    if (!(p == p)) return origin - 100000000;
    return origin + static_cast<int>(std::clamp(p, -1e8, 1e8));
}

double AxisTransform::NextPixelStart(int pixel) const {
    const double none = -std::numeric_limits<double>::infinity();
    if (direction != 1 || !(perPixel > 0) || !std::isfinite(perPixel)) return none;
    // DomainToPixel passes `pixel` once the rounded quotient reaches pixel - origin - offset
    // + 1, that is at the domain (pixel - origin - offset + 0.5) x perPixel. A hair below that
    // value, checked with the mapping itself, is a safe bound whatever pow() rounds to.
    const double edge = FromDomain((double(pixel) - origin - offset + 0.5) * perPixel);
    if (!(edge == edge)) return none;
    const double below = edge > 0 ? edge * (1 - 1e-12) : edge - std::fabs(edge) * 1e-12;
    if (std::isinf(below)) return below > 0 ? below : none;
    return ToPixel(below) <= pixel ? below : none;
}

std::vector<double> LogTicks(double lo, double hi, std::size_t limit) {
    std::vector<double> ticks;
    const double start = lo > AxisTransform::kLogFloor ? lo : AxisTransform::kLogFloor;
    if (!std::isfinite(start) || !(hi >= start)) return ticks;
    int e = static_cast<int>(std::floor(std::log10(start) + kSnap));
    double decade = Pow10(e);
    int k = static_cast<int>(std::ceil(start / decade - kSnap));
    const double stop = hi * (1 + 1e-12);
    while (ticks.size() < limit) {
        if (k > 9) {
            k = 1;
            decade = Pow10(++e);
        }
        const double v = k * decade;
        if (!std::isfinite(v) || v > stop) break;
        ticks.push_back(v);
        ++k;
    }
    return ticks;
}

}  // namespace rq
