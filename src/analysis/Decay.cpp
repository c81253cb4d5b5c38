#include "analysis/Decay.h"

#include <cmath>
#include <complex>

#include "analysis/SafeScale.h"
#include "dsp/Signal.h"

namespace rq {

int EnergyTimeCurve(std::span<const double> x, std::vector<double>& out) {
    const int n = static_cast<int>(x.size());
    if (n == 0) {
        out.clear();
        out.shrink_to_fit();
        return kStatusNothing;
    }
    std::vector<float> f(x.size());
    float peak = 0.0f;
    for (int i = 0; i < n; ++i) {
        f[i] = dsp::ToFloatSat(x[i]);
        const float a = std::fabs(f[i]);
        peak = a > peak ? a : peak;  // std::fmax without the call (a NaN is never taken)
    }
    if (peak != 0.0f) {
        // The reciprocal is taken in double: for a peak in the float denormal range 1/peak
        // overflows single precision and would turn the curve into infinities and NaNs.
        const double scale = 1.0 / static_cast<double>(peak);
        for (float& v : f) v = static_cast<float>(v * scale);
    }
    std::vector<std::complex<float>> analytic(x.size());
    out.assign(x.size(), 0.0);
    if (!dsp::AnalyticSignal(f.data(), n, analytic.data())) return kStatusDone;
    for (int i = 0; i < n; ++i) {
        const double re = analytic[i].real(), im = analytic[i].imag();
        out[i] = re * re + im * im;
    }
    return kStatusDone;
}

int SchroederCurve(std::span<const double> x, std::vector<double>& out) {
    const std::size_t n = x.size();
    if (n == 0) {
        out.clear();
        out.shrink_to_fit();
        return kStatusNothing;
    }
    // Summed from the end, so the tail stays exact instead of inheriting the rounding of a
    // running subtraction from the total (which would put a false floor under the decay).
    // The samples are taken relative to the peak: the curve is a ratio, and raw squares of
    // very large or very small samples would overflow or underflow the energy sums.
    double peak = 0.0;
    for (double v : x) peak = PeakWith(peak, v);
    out.resize(n);
    const double unit = peak > 0.0 && std::isfinite(peak) ? peak : 1.0;  // divides: no overflow
    double remaining = 0.0;
    for (std::size_t i = n; i-- > 0;) {
        const double v = x[i] / unit;
        remaining += v * v;
        out[i] = remaining;
    }
    const double total = remaining;
    if (total == 0.0 || !std::isfinite(total)) {
        std::fill(out.begin(), out.end(), 0.0);
        return kStatusDone;
    }
    const double scale = 1.0 / total;
    for (double& v : out) v *= scale;
    out[0] = 1.0;
    return kStatusDone;
}

}  // namespace rq
