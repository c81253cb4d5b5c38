// Filter states against the difference equation written out directly.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dsp/Iir.h"

namespace {

using rq::dsp::BiquadCascade;
using rq::dsp::Iir4;

std::vector<double> Noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

// a0 y[n] = sum b[i] x[n-i] - sum_{i>0} a[i] y[n-i], order taps.size()-1.
std::vector<double> DirectForm(const std::vector<double>& b, const std::vector<double>& a,
                               const std::vector<double>& x) {
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        long double acc = 0;
        for (size_t i = 0; i < b.size() && i <= n; ++i) acc += b[i] * x[n - i];
        for (size_t i = 1; i < a.size() && i <= n; ++i) acc -= a[i] * y[n - i];
        y[n] = static_cast<double>(acc / a[0]);
    }
    return y;
}

double MaxDiff(const std::vector<double>& u, const std::vector<double>& v) {
    double m = 0;
    for (size_t i = 0; i < u.size(); ++i) m = std::max(m, std::abs(u[i] - v[i]));
    return m;
}

// Stable order-4 taps with a0 != 1, so the normalisation is exercised.
const double kB[5] = {0.4, -0.3, 0.7, 0.2, -0.1};
const double kA[5] = {2.0, -1.2, 0.9, -0.3, 0.08};

TEST(Iir4, MatchesDifferenceEquationInPlaceAndInBlocks) {
    const std::vector<double> x = Noise(2000, 1);
    const std::vector<double> ref = DirectForm({kB, kB + 5}, {kA, kA + 5}, x);

    Iir4 f;
    f.SetTaps(kB, kA);
    std::vector<double> out(x.size());
    f.Filter(x.data(), out.data(), static_cast<int>(x.size()));
    EXPECT_LT(MaxDiff(out, ref), 1e-12);

    // In place, fed in uneven blocks after a Reset: the same numbers bit for bit.
    f.Reset();
    std::vector<double> inplace = x;
    int pos = 0;
    for (int len : {1, 7, 500, 0, 1492}) {
        f.Filter(inplace.data() + pos, len);
        pos += len;
    }
    ASSERT_EQ(pos, 2000);
    EXPECT_EQ(inplace, out);
}

TEST(Iir4, TapsAreNormalisedAndReplacingThemKeepsTheDelayLine) {
    Iir4 f;
    f.SetTaps(kB, kA);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(f.B()[i], kB[i] / 2.0);
        EXPECT_DOUBLE_EQ(f.A()[i], kA[i] / 2.0);
    }
    const std::vector<double> x = Noise(300, 2);
    std::vector<double> whole(300), split(300);
    f.Filter(x.data(), whole.data(), 300);

    Iir4 g;
    g.SetTaps(kB, kA);
    g.Filter(x.data(), split.data(), 120);
    g.SetTaps(kB, kA);  // same taps again: the signal goes on as if nothing happened
    g.Filter(x.data() + 120, split.data() + 120, 180);
    EXPECT_EQ(split, whole);

    // a0 == 0 cannot be normalised: the old taps stay.
    const double bad[5] = {1, 1, 1, 1, 1};
    const double zeroA0[5] = {0, 1, 0, 0, 0};
    g.SetTaps(bad, zeroA0);
    EXPECT_DOUBLE_EQ(g.B()[0], 0.2);
    EXPECT_DOUBLE_EQ(g.A()[0], 1.0);
}

TEST(Iir4, DefaultIsPassThrough) {
    Iir4 f;
    std::vector<double> x = Noise(50, 3), y(50);
    f.Filter(x.data(), y.data(), 50);
    EXPECT_EQ(x, y);
}

TEST(BiquadCascade, MatchesStagesOfDifferenceEquations) {
    // Three stages with different a0; the middle one is a plain gain.
    const std::vector<double> taps = {
        0.2, 0.4,  0.2, 1.0, -0.5, 0.25,  //
        3.0, 0.0,  0.0, 2.0, 0.0,  0.0,   //
        1.0, -2.0, 1.0, 4.0, -6.4, 2.72,  // poles at radius 0.82
    };
    const std::vector<double> x = Noise(3000, 4);
    std::vector<double> ref = x;
    for (int s = 0; s < 3; ++s) {
        ref =
            DirectForm({&taps[6 * s], &taps[6 * s] + 3}, {&taps[6 * s + 3], &taps[6 * s] + 6}, ref);
    }
    BiquadCascade c;
    c.SetTaps(taps.data(), 3);
    EXPECT_EQ(c.Stages(), 3);
    std::vector<double> out(x.size());
    c.Filter(x.data(), out.data(), 3000);
    EXPECT_LT(MaxDiff(out, ref), 1e-11);

    c.Reset();
    std::vector<double> inplace = x;
    c.Filter(inplace.data(), 1000);
    c.SetTaps(taps.data(), 3);  // same stage count: state kept
    c.Filter(inplace.data() + 1000, 2000);
    EXPECT_EQ(inplace, out);

    // A new stage count starts from silence.
    c.SetTaps(taps.data(), 1);
    EXPECT_EQ(c.Stages(), 1);
    std::vector<double> one(x.size());
    c.Filter(x.data(), one.data(), 3000);
    EXPECT_LT(MaxDiff(one, DirectForm({0.2, 0.4, 0.2}, {1.0, -0.5, 0.25}, x)), 1e-12);
}

TEST(BiquadCascade, EmptyOrBrokenStagesPassThrough) {
    const std::vector<double> x = Noise(64, 5);
    BiquadCascade c;
    std::vector<double> y(64);
    c.Filter(x.data(), y.data(), 64);
    EXPECT_EQ(y, x);
    const double broken[6] = {5.0, 1.0, 1.0, 0.0, 0.5, 0.5};  // a0 == 0
    c.SetTaps(broken, 1);
    c.Filter(x.data(), y.data(), 64);
    EXPECT_EQ(y, x);
}

}  // namespace
