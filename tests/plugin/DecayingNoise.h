// The responses the plug-in state's tests load: noise decaying behind a direct sound, the
// same samples for a seed on every run.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

namespace rqtest {

struct DecayShape {
    double peak;   // the direct sound
    double noise;  // the noise's amplitude just after it
    double t60;    // s the noise takes to fall by 60 dB
};

// n samples at `rate` Hz: silence before sample `direct`, the direct sound there, then noise
// from a linear congruential generator seeded with `seed`.
inline std::vector<double> DecayingNoise(int n, int direct, unsigned seed, DecayShape shape,
                                         int rate) {
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    unsigned s = seed;
    for (int i = direct; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const double u = ((s >> 8) & 0xFFFF) / 32768.0 - 1.0;
        x[static_cast<std::size_t>(i)] =
            shape.noise * u * std::exp(-6.9 * (i - direct) / (shape.t60 * rate));
    }
    if (direct < n) x[static_cast<std::size_t>(direct)] = shape.peak;
    return x;
}

}  // namespace rqtest
