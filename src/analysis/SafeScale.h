// SafeScale: keeps the energy sums of the kernels finite for any finite input.
//
// Squares and products of samples beyond about 1e154 overflow a double, and those below
// about 1e-154 vanish. A kernel whose results are ratios (decay curves, clarity, correlation
// coefficients, modulation indices, level differences) therefore works on samples scaled by
// SafeScale, a power of two, which changes no ratio and rounds nothing. Ordinary data (peaks
// between 2^-480 and 2^480) gets the factor 1 and is used as it is.
#pragma once

#include <cmath>
#include <span>
#include <vector>

namespace rq {

// The larger of peak and |v|, a NaN never taken: std::fmax(peak, std::fabs(v)) for a peak that
// is not NaN, without the library call (a sizeable part of a short kernel, once a sample).
inline double PeakWith(double peak, double v) {
    const double a = std::fabs(v);
    return a > peak ? a : peak;
}

// 1, or the power of two that brings the larger peak of a and b near 1.
inline double SafeScale(std::span<const double> a, std::span<const double> b = {}) {
    double peak = 0.0;
    for (double v : a) peak = PeakWith(peak, v);
    for (double v : b) peak = PeakWith(peak, v);
    if (!(peak > 0.0) || !std::isfinite(peak)) return 1.0;
    const double kHigh = std::ldexp(1.0, 480), kLow = std::ldexp(1.0, -480);
    if (peak < kHigh && peak > kLow) return 1.0;
    int exponent = 0;
    std::frexp(peak, &exponent);
    return std::ldexp(1.0, -exponent);
}

// x times s (a power of two: exact).
inline std::vector<double> ScaledCopy(std::span<const double> x, double s) {
    std::vector<double> out(x.begin(), x.end());
    for (double& v : out) v *= s;
    return out;
}

}  // namespace rq
