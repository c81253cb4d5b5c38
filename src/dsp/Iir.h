// Iir.h - recursive filter states.
//
// Iir4: one order-4 direct-form section,
//   a0 y[n] = b0 x[n] + b1 x[n-1] + ... + b4 x[n-4] - a1 y[n-1] - ... - a4 y[n-4].
//   SetTaps stores the taps divided by a0 (a0 == 0 or not finite leaves the old taps and
//   state alone). The delay line (transposed direct form II, 4 values) survives SetTaps, so
//   taps can be replaced while a signal streams through; Reset zeroes it.
// BiquadCascade: stages of order 2 in series, taps per stage b0 b1 b2 a0 a1 a2, each stage
//   normalised by its own a0. A stage with a0 == 0 (or non-finite taps) passes its input
//   through unchanged. SetTaps with a different stage count resets the delay line; with the
//   same count it keeps it.
//
// Filter(inout, n) and Filter(in, out, n): n <= 0 does nothing; in == out is allowed (the
// in-place form), partial overlap is not. Filtering allocates nothing. The state carries
// over from one call to the next, so a long signal may be fed in blocks.
//
// Thread safety: an object is not shared between threads while it filters; distinct
// objects are independent.
#pragma once

#include <vector>

namespace rq::dsp {

class Iir4 {
public:
    Iir4();
    void SetTaps(const double b[5], const double a[5]);  // keeps the delay line
    void Reset();                                        // zero the delay line
    void Filter(double* inout, int n);
    void Filter(const double* in, double* out, int n);
    const double* B() const;  // b0..b4 divided by a0
    const double* A() const;  // 1, a1..a4 divided by a0

private:
    double b_[5];  // feed-forward taps, normalised
    double a_[5];  // feedback taps, normalised (a_[0] == 1)
    double z_[4];  // transposed direct form II state
};

class BiquadCascade {
public:
    void SetTaps(const double* taps, int stages);  // 6 doubles per stage
    void Reset();
    void Filter(double* inout, int n);
    void Filter(const double* in, double* out, int n);
    int Stages() const;

private:
    struct Stage {
        double b0, b1, b2, a1, a2;  // normalised by a0
        double z1, z2;              // transposed direct form II state
    };
    std::vector<Stage> stages_;
};

}  // namespace rq::dsp
