// ColourTable: the plot's colour ramp and the part of it the Z range is spread over.
//
// `count` entries of red, green, blue in 0 .. 1. Lookup(i) maps a position i of 0 .. count
// (the value's place in the Z range times count) onto lower + (upper - lower) * i / count,
// truncated and held inside [min(lower, upper), max(lower, upper) - 1], so with crossed
// bounds the ramp runs backwards. The colour map editor moves the bounds; the render thread
// reads the table, so it is changed only under the plot's lock.
#pragma once

#include <vector>

namespace rq {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

class ColourTable {
public:
    static constexpr int kDefaultCount = 64;

    ColourTable() { SetDefault(kDefaultCount); }

    // Fills m entries (at least 1) with the blue - cyan - yellow - red ramp: n = ceil(m / 4),
    // the ramp u = 1/n .. 1, n - 1 ones, 1 .. 1/n (3n - 1 values); for k = 1 .. 3n - 1 the
    // green index is ceil(n / 2) - (m mod 4 == 1) + k, red that + n, blue that - n
    // (1-based), and each index inside 1 .. m takes u_k in its component. Resets the bounds
    // to 0 .. m.
    void SetDefault(int m);
    // The table index Lookup(i) uses (see above); 0 for an empty table.
    int IndexOf(double i) const;
    Rgb Lookup(double i) const;
    // The colour map editor's thumbs: the first sets the lower bound (truncated, held inside
    // 0 .. count - 1); the second makes the entry under it the last one used (value + 1,
    // held inside 1 .. count).
    void SetLowerFromThumb(double value);
    void SetUpperFromThumb(double value);

    int count = 0;
    int lower = 0;  // first entry used
    int upper = 0;  // one past the last entry used
    std::vector<Rgb> entries;
};

}  // namespace rq
