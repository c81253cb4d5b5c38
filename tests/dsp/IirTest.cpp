// Filter states against the difference equation written out directly; the bank filter
// against one cascade at a time; the denormal scope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "dsp/Iir.h"
#include "dsp/Simd.h"

// The filter lanes once more with eight doubles a vector (as in FftTest.cpp): the AVX-512
// build's loops run here on any processor.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define RQ_SIMDK_LANES 8
#include "dsp/IirKernels.inc"
#undef RQ_SIMDK_LANES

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

// The transposed direct form II recursion written out once more, in the order the filters
// use: y = b0 x + z0, then each state from the products nearest the output. The same order
// gives the same rounding, so the filters must match it bit for bit.
std::vector<double> TransposedForm(const std::vector<double>& b, const std::vector<double>& a,
                                   const std::vector<double>& x) {
    const size_t order = b.size() - 1;
    std::vector<double> z(order + 1, 0.0), y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        y[n] = b[0] * x[n] + z[0];
        for (size_t k = 1; k <= order; ++k) z[k - 1] = b[k] * x[n] - a[k] * y[n] + z[k];
    }
    return y;
}

// kB / kA divided by a0 = 2 (exact in binary, so the normalised taps are known exactly).
const std::vector<double> kBn = {0.2, -0.15, 0.35, 0.1, -0.05};
const std::vector<double> kAn = {1.0, -0.6, 0.45, -0.15, 0.04};

TEST(Iir4Taps, DesignAndStateGiveTheTransposedFormBitForBitInBlocksAndInterleaved) {
    rq::dsp::Iir4Taps taps;
    ASSERT_TRUE(taps.Set(kB, kA));
    const rq::dsp::Iir4Taps& design = taps;  // filtering only reads the design
    const std::vector<double> x = Noise(2000, 6), w = Noise(2000, 7);
    const std::vector<double> refX = TransposedForm(kBn, kAn, x);
    const std::vector<double> refW = TransposedForm(kBn, kAn, w);

    std::vector<double> whole(x.size());
    rq::dsp::Iir4State s;
    rq::dsp::Filter(design, s, x.data(), whole.data(), 2000);
    EXPECT_EQ(whole, refX);

    // Two streams through one design, block by block in turns, each with its own state, in
    // place for one and into a buffer for the other: neither notices the other.
    std::vector<double> inplace = x, intoBuffer(w.size());
    rq::dsp::Iir4State sx, sw;
    int pos = 0;
    for (int len : {1, 7, 500, 0, 1492}) {
        rq::dsp::Filter(design, sx, inplace.data() + pos, len);
        rq::dsp::Filter(design, sw, w.data() + pos, intoBuffer.data() + pos, len);
        pos += len;
    }
    ASSERT_EQ(pos, 2000);
    EXPECT_EQ(inplace, refX);
    EXPECT_EQ(intoBuffer, refW);

    // The combined filter is the same design with the same state.
    Iir4 f;
    f.SetTaps(kB, kA);
    std::vector<double> combined(x.size());
    f.Filter(x.data(), combined.data(), 2000);
    EXPECT_EQ(combined, refX);

    // A reset state starts over; a combined filter made from a design starts at rest.
    s.Reset();
    std::vector<double> again(x.size());
    rq::dsp::Filter(design, s, x.data(), again.data(), 2000);
    EXPECT_EQ(again, refX);
    Iir4 fromDesign = design;
    fromDesign.Filter(x.data(), again.data(), 2000);
    EXPECT_EQ(again, refX);
}

TEST(Iir4Taps, UnusableTapsAreRefusedAndTheOldOnesKept) {
    const double nan = std::nan("");
    const double zeroA0[5] = {0, 1, 0, 0, 0};
    const double nanB[5] = {1, nan, 0, 0, 0};
    const double infA[5] = {1, 0, 0, 0, HUGE_VAL};
    rq::dsp::Iir4Taps taps;
    ASSERT_TRUE(taps.Set(kB, kA));
    for (const auto& [b, a] : {std::pair{kB, zeroA0}, std::pair{nanB, kA}, std::pair{kB, infA},
                               std::pair<const double*, const double*>{nullptr, kA}}) {
        EXPECT_FALSE(taps.Set(b, a));
        EXPECT_EQ(std::vector<double>(taps.b, taps.b + 5), kBn);
        EXPECT_EQ(std::vector<double>(taps.a, taps.a + 5), kAn);
    }
    // A fresh design is the identity.
    const std::vector<double> x = Noise(40, 8);
    std::vector<double> y(40);
    rq::dsp::Iir4State s;
    rq::dsp::Filter(rq::dsp::Iir4Taps{}, s, x.data(), y.data(), 40);
    EXPECT_EQ(y, x);
}

// Stage taps with a0 != 1 per stage, poles inside the unit circle.
std::vector<double> StageTaps(int stages) {
    std::vector<double> t;
    for (int s = 0; s < stages; ++s) {
        const double a0 = 1.0 + 0.5 * s, r = 0.5 + 0.05 * s;
        for (double v : {0.3, 0.1 * s - 0.2, 0.25, a0, -2.0 * r * 0.6 * a0, r * r * a0}) {
            t.push_back(v);
        }
    }
    return t;
}

TEST(BiquadTaps, EveryAllowedStageCountMatchesItsStagesAndBlocksCarryTheState) {
    const std::vector<double> x = Noise(1500, 9);
    for (int stages = 0; stages <= rq::dsp::kMaxBiquadStages; ++stages) {
        const std::vector<double> t = StageTaps(stages);
        std::vector<double> ref = x;
        for (int s = 0; s < stages; ++s) {
            const double g = 1.0 / t[6 * s + 3];  // the filters normalise the same way
            ref = TransposedForm({t[6 * s] * g, t[6 * s + 1] * g, t[6 * s + 2] * g},
                                 {1.0, t[6 * s + 4] * g, t[6 * s + 5] * g}, ref);
        }
        rq::dsp::BiquadTaps taps;
        ASSERT_TRUE(taps.Set(t.data(), stages)) << stages;
        EXPECT_EQ(taps.stages, stages);

        std::vector<double> blocks = x;
        rq::dsp::BiquadState st;
        int pos = 0;
        for (int len : {500, 1, 0, 999}) {
            rq::dsp::Filter(taps, st, blocks.data() + pos, len);
            pos += len;
        }
        EXPECT_EQ(blocks, ref) << stages;

        BiquadCascade c;
        c.SetTaps(t.data(), stages);
        std::vector<double> combined(x.size());
        c.Filter(x.data(), combined.data(), 1500);
        EXPECT_EQ(combined, ref) << stages;
    }
}

TEST(BiquadTaps, StageCountsOutsideTheRangeLeaveThePassThrough) {
    const std::vector<double> t = StageTaps(rq::dsp::kMaxBiquadStages + 1);
    const std::vector<double> x = Noise(64, 10);
    for (int stages : {-1, rq::dsp::kMaxBiquadStages + 1}) {
        rq::dsp::BiquadTaps taps;
        ASSERT_TRUE(taps.Set(t.data(), 2));
        EXPECT_FALSE(taps.Set(t.data(), stages)) << stages;
        EXPECT_EQ(taps.stages, 0);
        std::vector<double> y(64);
        rq::dsp::BiquadState st;
        rq::dsp::Filter(taps, st, x.data(), y.data(), 64);
        EXPECT_EQ(y, x) << stages;
    }
    rq::dsp::BiquadTaps taps;
    EXPECT_FALSE(taps.Set(nullptr, 1));
    EXPECT_TRUE(taps.Set(nullptr, 0));
    EXPECT_EQ(taps.stages, 0);
}

// FilterBank against Filter, one cascade at a time, at every instruction set the processor
// has: groups of neighbours with the same stage count run in vector lanes, the rest alone;
// either way the bits are those of Filter.
TEST(FilterBank, EveryCascadeGetsFiltersBitsAtEveryInstructionSet) {
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> d(-0.4, 0.4);
    // Stable stages (poles inside the unit circle), stage counts 0 .. 5 in runs that leave
    // odd groups: 4-stage runs of 11 and 3, then singles and a 5-stage cascade.
    const int counts[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 1, 3, 5, 0, 4, 4, 4};
    std::vector<rq::dsp::BiquadTaps> taps;
    for (int stages : counts) {
        std::vector<double> t;
        for (int s = 0; s < stages; ++s) {
            const double r = 0.5 + d(gen), w = 1.0 + d(gen);
            t.insert(t.end(), {1.0 + d(gen), d(gen), d(gen), 1.0, -2 * r * std::cos(w), r * r});
        }
        rq::dsp::BiquadTaps bt;
        ASSERT_TRUE(bt.Set(t.data(), stages));
        taps.push_back(bt);
    }
    const int n = 1001;
    const std::vector<double> x = Noise(n, 3);
    std::vector<std::vector<double>> want(taps.size(), std::vector<double>(n));
    for (size_t c = 0; c < taps.size(); ++c) {
        rq::dsp::BiquadState st;
        rq::dsp::Filter(taps[c], st, x.data(), want[c].data(), n);
    }
    const int detected = static_cast<int>(rq::dsp::DetectedSimd());
    for (int level = 0; level <= detected; ++level) {
        rq::dsp::LimitSimd(static_cast<rq::dsp::SimdLevel>(level));
        SCOPED_TRACE(rq::dsp::SimdName(rq::dsp::ActiveSimd()));
        for (int first : {0, 1, 5}) {  // groups start at every offset
            std::vector<std::vector<double>> got(taps.size() - first, std::vector<double>(n));
            std::vector<double*> rows;
            for (auto& g : got) rows.push_back(g.data());
            rq::dsp::FilterBank(taps.data() + first, static_cast<int>(rows.size()), x.data(), n,
                                rows.data());
            for (size_t c = 0; c < got.size(); ++c) {
                ASSERT_EQ(std::memcmp(got[c].data(), want[c + first].data(), n * sizeof(double)), 0)
                    << "cascade " << c + first;
            }
        }
    }
    rq::dsp::LimitSimd(rq::dsp::SimdLevel::kAvx512);

    // The eight-lane loops on the first eight cascades (four stages each).
    double coef[4 * 5 * 8];
    for (int s = 0; s < 4; ++s)
        for (int l = 0; l < 8; ++l) {
            const rq::dsp::BiquadStage& st = taps[l].stage[s];
            double* at = coef + 40 * s + l;
            at[0] = st.b0, at[8] = st.b1, at[16] = st.b2, at[24] = st.a1, at[32] = st.a2;
        }
    std::vector<std::vector<double>> got(8, std::vector<double>(n));
    std::vector<double*> rows;
    for (auto& g : got) rows.push_back(g.data());
    ASSERT_TRUE(rq::dsp::simdk::BiquadLanes(8, 4, coef, x.data(), n, rows.data()));
    for (int c = 0; c < 8; ++c)
        ASSERT_EQ(std::memcmp(got[c].data(), want[c].data(), n * sizeof(double)), 0) << c;
}

// The order-4 bank against Filter, one section at a time: every count of sections from one
// to more than three vectors of the widest lanes, at every instruction set, fed in blocks that
// carry each section's delay line from one to the next; and the eight-lane loops.
TEST(FilterBank, EveryOrder4SectionGetsFiltersBitsInBlocks) {
    std::mt19937 gen(21);
    std::uniform_real_distribution<double> d(-0.3, 0.3);
    std::vector<rq::dsp::Iir4Taps> taps(27);
    for (rq::dsp::Iir4Taps& t : taps) {
        // Two stable pole pairs multiplied out.
        const double r1 = 0.6 + d(gen), w1 = 1.0 + d(gen), r2 = 0.5 + d(gen), w2 = 2.0 + d(gen);
        const double p1 = -2 * r1 * std::cos(w1), q1 = r1 * r1, p2 = -2 * r2 * std::cos(w2),
                     q2 = r2 * r2;
        const double a[5] = {1.5, 1.5 * (p1 + p2), 1.5 * (q1 + q2 + p1 * p2),
                             1.5 * (p1 * q2 + p2 * q1), 1.5 * q1 * q2};
        const double b[5] = {d(gen), d(gen), 1.0 + d(gen), d(gen), d(gen)};
        ASSERT_TRUE(t.Set(b, a));
    }
    const int n = 1001;
    const std::vector<double> x = Noise(n, 5);
    std::vector<std::vector<double>> want(taps.size(), std::vector<double>(n));
    for (size_t c = 0; c < taps.size(); ++c) {
        rq::dsp::Iir4State st;
        rq::dsp::Filter(taps[c], st, x.data(), want[c].data(), n);
    }
    auto check = [&](int count, auto run) {
        std::vector<std::vector<double>> got(count, std::vector<double>(n, -1.0));
        std::vector<double*> rows;
        for (auto& g : got) rows.push_back(g.data());
        run(count, rows);
        for (int c = 0; c < count; ++c)
            ASSERT_EQ(std::memcmp(got[c].data(), want[c].data(), n * sizeof(double)), 0)
                << count << " sections, section " << c;
    };
    const int detected = static_cast<int>(rq::dsp::DetectedSimd());
    for (int level = 0; level <= detected; ++level) {
        rq::dsp::LimitSimd(static_cast<rq::dsp::SimdLevel>(level));
        SCOPED_TRACE(rq::dsp::SimdName(rq::dsp::ActiveSimd()));
        for (int count : {1, 2, 3, 5, 7, 8, 12, 13, 21, 27}) {
            check(count, [&](int k, std::vector<double*>& rows) {
                std::vector<rq::dsp::Iir4State> states(k);
                int pos = 0;
                for (int len : {1, 300, 0, 700}) {
                    std::vector<double*> at;
                    for (double* r : rows) at.push_back(r + pos);
                    rq::dsp::FilterBank(taps.data(), states.data(), k, x.data() + pos, len,
                                        at.data());
                    pos += len;
                }
            });
        }
    }
    rq::dsp::LimitSimd(rq::dsp::SimdLevel::kAvx512);

    // The eight-lane build, one to three vectors, with its taps and delay lines laid out as
    // the bank lays them out, in two blocks.
    for (int vectors = 1; vectors <= 3; ++vectors) {
        check(8 * vectors, [&](int k, std::vector<double*>& rows) {
            std::vector<double> coef(9 * k), z(4 * k, 0.0);
            for (int c = 0; c < k; ++c) {
                const int v = c / 8, l = c % 8;
                for (int i = 0; i < 5; ++i) coef[72 * v + 8 * i + l] = taps[c].b[i];
                for (int i = 1; i < 5; ++i) coef[72 * v + 8 * (4 + i) + l] = taps[c].a[i];
            }
            std::vector<double*> at(rows);
            ASSERT_TRUE(rq::dsp::simdk::Iir4Lanes(8, vectors, coef.data(), z.data(), x.data(), 400,
                                                  at.data()));
            for (double*& r : at) r += 400;
            ASSERT_TRUE(rq::dsp::simdk::Iir4Lanes(8, vectors, coef.data(), z.data(),
                                                  x.data() + 400, n - 400, at.data()));
        });
    }
}

// Inside the scope denormal results become zero; outside it, and after it, they do not.
TEST(DenormalsFlushed, FlushesInsideTheScopeOnlyAndRestores) {
    volatile double tiny = 1e-300, scale = 1e-10;
    EXPECT_GT(tiny * scale, 0.0);
    {
        const rq::dsp::DenormalsFlushed flush;
        EXPECT_EQ(tiny * scale, 0.0);
        { const rq::dsp::DenormalsFlushed nested; }
        EXPECT_EQ(tiny * scale, 0.0) << "a nested scope restores its outer one's mode";
    }
    EXPECT_GT(tiny * scale, 0.0);
}

}  // namespace
