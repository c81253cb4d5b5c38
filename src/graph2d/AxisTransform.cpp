#include "graph2d/AxisTransform.h"

#include <algorithm>
#include <cmath>

namespace rq {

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

}  // namespace rq
