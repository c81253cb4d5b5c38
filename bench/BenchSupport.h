// The test response the benchmarks share: a 65536-sample decaying noise burst at 48 kHz
// (T60 about 1 s), the same samples on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace rqbench {

constexpr int kFs = 48000;
constexpr int kCount = 65536;

// Seeds 1 and 2 give the left and right channels of the pair.
inline std::vector<double> Burst(uint32_t seed) {
    std::vector<double> x(kCount);
    uint32_t s = seed;
    for (int i = 0; i < kCount; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = ((s >> 8) / 16777216.0 - 0.5) * std::pow(10.0, -3.0 * i / kFs);
    }
    return x;
}

}  // namespace rqbench
