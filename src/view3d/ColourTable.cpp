#include "view3d/ColourTable.h"

#include <algorithm>
#include <cmath>

namespace rq {

void ColourTable::SetDefault(int m) {
    if (m < 1) m = 1;
    count = m;
    lower = 0;
    upper = m;
    entries.assign(static_cast<size_t>(m), Rgb{});
    const int n = (m + 3) / 4;
    std::vector<float> u;
    for (int k = 1; k <= n; ++k) u.push_back(static_cast<float>(k) / n);
    for (int k = 1; k < n; ++k) u.push_back(1.0f);
    for (int k = n; k >= 1; --k) u.push_back(static_cast<float>(k) / n);
    const int g0 = (n + 1) / 2 - (m % 4 == 1 ? 1 : 0);
    for (int k = 1; k <= static_cast<int>(u.size()); ++k) {
        const float v = u[static_cast<size_t>(k - 1)];
        const int g = g0 + k, r = g + n, b = g - n;
        if (g >= 1 && g <= m) entries[static_cast<size_t>(g - 1)].g = v;
        if (r >= 1 && r <= m) entries[static_cast<size_t>(r - 1)].r = v;
        if (b >= 1 && b <= m) entries[static_cast<size_t>(b - 1)].b = v;
    }
}

int ColourTable::IndexOf(double i) const {
    if (count <= 0 || entries.empty()) return 0;
    const int lo = std::min(lower, upper), hi = std::max(lower, upper) - 1;
    double x = lower + static_cast<double>(upper - lower) * i / count;
    // NaN and huge positions end at a bound rather than in an undefined conversion.
    if (!(x >= lo)) x = lo;
    if (x > hi) x = hi;
    int index = static_cast<int>(x);
    return std::clamp(index, 0, static_cast<int>(entries.size()) - 1);
}

Rgb ColourTable::Lookup(double i) const {
    if (entries.empty()) return Rgb{};
    return entries[static_cast<size_t>(IndexOf(i))];
}

namespace {
// trunc(v) held inside lo .. hi; NaN gives lo.
int TruncInto(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}
}  // namespace

void ColourTable::SetLowerFromThumb(double value) {
    lower = TruncInto(value, 0, std::max(count - 1, 0));
}

void ColourTable::SetUpperFromThumb(double value) {
    upper = TruncInto(value + 1.0, 1, std::max(count, 1));
}

}  // namespace rq
