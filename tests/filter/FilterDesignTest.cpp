// The designs against the analog prototypes they come from: magnitudes at the edges and an
// octave away, slopes, the Bessel group delay, the notch, and the stability of every design.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "filter/FilterDesign.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

cd Poly(const double* c, int n, cd zinv) {
    cd r = 0.0;
    for (int i = n; i >= 0; --i) r = r * zinv + c[i];
    return r;
}

// Response of a cascade at f Hz.
cd Response(const rq::dsp::BiquadTaps& taps, double f, int fs) {
    const cd zinv = std::exp(cd(0.0, -2.0 * kPi * f / fs));
    cd h = 1.0;
    for (int i = 0; i < taps.stages; ++i) {
        const rq::dsp::BiquadStage& s = taps.stage[i];
        const double b[3] = {s.b0, s.b1, s.b2}, a[3] = {1.0, s.a1, s.a2};
        h *= Poly(b, 2, zinv) / Poly(a, 2, zinv);
    }
    return h;
}

double Db(cd h) { return 20.0 * std::log10(std::abs(h)); }

// The prewarped analog frequency of f.
double W(double f, int fs) { return std::tan(kPi * f / fs); }

// |H|^2 of the Butterworth prototype of order n at normalised frequency x.
double ButterworthDb(int n, double x) { return -10.0 * std::log10(1.0 + std::pow(x, 2.0 * n)); }

// Bessel polynomials from the textbook (coefficients of s^n .. s^0), and the same scaled so
// that the leading and the constant coefficient are 1.
std::vector<double> BesselPoly(int n) {
    std::vector<double> c = n == 2   ? std::vector<double>{1, 3, 3}
                            : n == 3 ? std::vector<double>{1, 6, 15, 15}
                                     : std::vector<double>{1, 10, 45, 105, 105};
    const double a = std::pow(c[n], 1.0 / n);
    for (int i = 0; i <= n; ++i) c[i] = c[i] / c[n] * std::pow(a, n - i);
    return c;
}
double BesselDb(int n, cd s) {
    const std::vector<double> p = BesselPoly(n);
    cd v = 0.0;
    for (int i = 0; i <= n; ++i) v = v * s + p[i];
    return -20.0 * std::log10(std::abs(v));
}

// Normalised band-pass frequency of the prewarped edges.
double BandX(double f, double fl, double fh, int fs) {
    const double w = W(f, fs), wl = W(fl, fs), wh = W(fh, fs);
    return (w * w - wl * wh) / (w * (wh - wl));
}

struct Case {
    int prototype, kind, order;
    double fl, fh;
    int fs;
};

// The expected dB of a design at f from its analog prototype.
double Expected(const Case& c, double f) {
    const int n = c.order;
    const double x = c.kind == rq::kLowPass    ? W(f, c.fs) / W(c.fh, c.fs)
                     : c.kind == rq::kHighPass ? W(c.fl, c.fs) / W(f, c.fs)
                                               : BandX(f, c.fl, c.fh, c.fs);
    if (c.prototype == rq::kButterworth) return ButterworthDb(n, std::fabs(x));
    if (c.prototype == rq::kLinkwitzRiley) return 2.0 * ButterworthDb(n / 2, std::fabs(x));
    // Bessel: scaled edges, 1 / P(s / w); the high-pass is 1 / P(w / s).
    const double up = n == 2 ? 1.272 : 1.0, down = n == 2 ? 0.786 : 1.0;
    if (c.kind == rq::kLowPass) return BesselDb(n, cd(0.0, W(f, c.fs) / W(c.fh * up, c.fs)));
    if (c.kind == rq::kHighPass) return BesselDb(n, cd(0.0, -W(c.fl * down, c.fs) / W(f, c.fs)));
    return BesselDb(n, cd(0.0, BandX(f, c.fl * down, c.fh * up, c.fs)));
}

TEST(FilterDesign, MagnitudesFollowTheAnalogPrototypeAtEdgesAndAnOctaveAway) {
    const Case cases[] = {
        {0, 0, 1, 100, 1000, 48000},  {0, 0, 2, 100, 1000, 44100}, {0, 0, 3, 100, 3000, 48000},
        {0, 0, 4, 100, 20000, 48000}, {0, 0, 6, 100, 500, 8000},   {0, 0, 8, 100, 1000, 96000},
        {0, 2, 1, 50, 1000, 48000},   {0, 2, 3, 200, 1000, 48000}, {0, 2, 8, 1000, 5000, 192000},
        {0, 2, 4, 3000, 5000, 8000},  {0, 1, 1, 200, 2000, 48000}, {0, 1, 2, 100, 5000, 48000},
        {0, 1, 3, 500, 700, 48000},   {0, 1, 8, 300, 3000, 44100}, {0, 1, 6, 1000, 23000, 48000},
        {1, 0, 2, 100, 1000, 48000},  {1, 0, 4, 100, 1000, 48000}, {1, 0, 6, 100, 2000, 44100},
        {1, 0, 8, 100, 1000, 96000},  {1, 2, 4, 300, 1000, 48000}, {1, 2, 6, 300, 1000, 8000},
        {1, 2, 8, 300, 1000, 48000},  {1, 1, 2, 100, 1000, 48000}, {1, 1, 4, 200, 4000, 48000},
        {1, 1, 6, 200, 4000, 48000},  {1, 1, 8, 500, 1500, 48000}, {2, 0, 2, 100, 1000, 48000},
        {2, 0, 3, 100, 2000, 48000},  {2, 0, 4, 100, 1000, 44100}, {2, 2, 2, 500, 1000, 48000},
        {2, 2, 3, 500, 1000, 48000},  {2, 2, 4, 500, 1000, 96000}, {2, 1, 2, 300, 3000, 48000},
        {2, 1, 3, 300, 3000, 48000},  {2, 1, 4, 300, 3000, 48000}, {2, 1, 4, 1000, 20000, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "prototype " << c.prototype << " kind " << c.kind
                                          << " order " << c.order << " fs " << c.fs);
        rq::dsp::BiquadTaps taps;
        const int stages = rq::DesignIir(c.prototype, c.kind, c.order, c.fl, c.fh, c.fs, taps);
        ASSERT_GT(stages, 0);
        std::vector<double> at;
        if (c.kind != rq::kHighPass) at.push_back(c.fh);
        if (c.kind != rq::kLowPass) at.push_back(c.fl);
        if (c.kind == rq::kLowPass && 2 * c.fh < c.fs / 2) at.push_back(2 * c.fh);
        if (c.kind == rq::kHighPass) at.push_back(c.fl / 2);
        if (c.kind == rq::kBandPass) {
            at.push_back(c.fl / 2);
            if (2 * c.fh < c.fs / 2) at.push_back(2 * c.fh);
            at.push_back(std::sqrt(c.fl * c.fh));
        }
        // The Linkwitz-Riley quartic uses rounded constants: a hundredth of a dB.
        const double tol = c.prototype == rq::kLinkwitzRiley && c.order == 8 ? 0.02 : 1e-6;
        for (double f : at)
            EXPECT_NEAR(Db(Response(taps, f, c.fs)), Expected(c, f),
                        tol * std::max(1.0, std::fabs(Expected(c, f)) / 10.0))
                << "at " << f << " Hz";
    }
}

TEST(FilterDesign, EdgeLevelsAndSlopesOfTheFamilies) {
    const int fs = 48000;
    rq::dsp::BiquadTaps taps;
    struct Row {
        int prototype, order;
        double edgeDb;   // at the entered edge
        double slopeDb;  // per octave far above the edge
    } rows[] = {{0, 1, -3.0103, -6},  {0, 2, -3.0103, -12}, {0, 3, -3.0103, -18},
                {0, 4, -3.0103, -24}, {0, 6, -3.0103, -36}, {0, 8, -3.0103, -48},
                {1, 2, -6.0206, -12}, {1, 4, -6.0206, -24}, {1, 6, -6.0206, -36},
                {1, 8, -6.0206, -48}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.prototype << "/" << r.order);
        rq::DesignIir(r.prototype, rq::kLowPass, r.order, 0, 100, fs, taps);
        EXPECT_NEAR(Db(Response(taps, 100, fs)), r.edgeDb, 0.01);
        const double slope = Db(Response(taps, 1600, fs)) - Db(Response(taps, 800, fs));
        EXPECT_NEAR(slope, r.slopeDb, 0.5);
    }
    // The Bessel 12 dB/oct edge sits at 1.272 times the entered frequency: -4.77 dB there.
    EXPECT_EQ(rq::DesignIir(rq::kBessel, rq::kLowPass, 2, 0, 1000, fs, taps), 1);
    EXPECT_NEAR(Db(Response(taps, 1272, fs)), -10 * std::log10(3.0), 1e-6);
    rq::DesignIir(rq::kBessel, rq::kHighPass, 2, 1000, 0, fs, taps);
    EXPECT_NEAR(Db(Response(taps, 786, fs)), -10 * std::log10(3.0), 1e-6);
}

TEST(FilterDesign, LinkwitzRileyIsTheHalfOrderButterworthTwice) {
    const int fs = 48000;
    rq::dsp::BiquadTaps lr, bw;
    const int kinds[] = {rq::kLowPass, rq::kHighPass, rq::kBandPass};
    for (int kind : kinds)
        for (int order : {2, 4, 6}) {
            rq::DesignIir(rq::kLinkwitzRiley, kind, order, 300, 1000, fs, lr);
            rq::DesignIir(rq::kButterworth, kind, order / 2, 300, 1000, fs, bw);
            for (double f : {50.0, 300.0, 1000.0, 2000.0, 9000.0}) {
                const cd b = Response(bw, f, fs);
                EXPECT_NEAR(std::abs(Response(lr, f, fs)), std::abs(b * b), 1e-9)
                    << kind << "/" << order << " at " << f;
            }
        }
}

// Group delay in samples from the phase slope.
double GroupDelay(const rq::dsp::BiquadTaps& taps, double f, int fs) {
    const double df = 0.01;
    const double p1 = std::arg(Response(taps, f + df, fs) / Response(taps, f, fs));
    return -p1 / (2.0 * kPi * df / fs);
}

TEST(FilterDesign, BesselLowPassDelayIsMaximallyFlat) {
    const int fs = 48000;
    rq::dsp::BiquadTaps taps;
    // DC delay of 1 / P(s / w): p[n-1] / w samples, w = 2 tan(pi f / fs) at the used edge.
    for (int order : {2, 3, 4}) {
        const double f = 1000 * (order == 2 ? 1.272 : 1.0);
        const std::vector<double> p = BesselPoly(order);
        const double dc = p[order - 1] / (2 * W(f, fs));
        rq::DesignIir(rq::kBessel, rq::kLowPass, order, 0, 1000, fs, taps);
        EXPECT_NEAR(GroupDelay(taps, 1.0, fs), dc, 1e-3 * dc) << order;
        // Flat well into the pass band: within 2 % at a fifth of the edge (a Butterworth of
        // the same order drifts far more).
        EXPECT_NEAR(GroupDelay(taps, f / 5, fs), dc, 0.02 * dc) << order;
    }
}

TEST(FilterDesign, NotchHasAZeroAtItsCentreAndTheBandwidthOfItsQ) {
    for (int fs : {8000, 48000, 192000})
        for (double q : {0.7, 5.0, 50.0}) {
            const double f0 = 440.0;
            double t[6];
            rq::NotchTaps(f0, q, fs, t);
            auto mag = [&](double f) {
                const cd zinv = std::exp(cd(0.0, -2.0 * kPi * f / fs));
                const double b[3] = {t[0], t[1], t[2]}, a[3] = {t[3], t[4], t[5]};
                return std::abs(Poly(b, 2, zinv) / Poly(a, 2, zinv));
            };
            EXPECT_LT(mag(f0), 1e-9);
            EXPECT_NEAR(mag(0.0), 1.0, 1e-12);
            // -3 dB where the prewarped half bandwidth says, on both sides of the centre.
            const double w0 = 2 * kPi * f0 / fs, half = w0 / (2 * q);
            const double lo = std::acos((std::cos(w0)) / std::cos(half) * 1.0);
            (void)lo;
            // The -3 dB points of this form satisfy tan(bw / 2) = tan(w0 / 2q): bw = w0 / q.
            double lowEdge = 0, highEdge = 0;
            for (double f = 1.0; f < f0; f += 0.01)
                if (mag(f) < std::sqrt(0.5)) {
                    lowEdge = f;
                    break;
                }
            for (double f = f0; f < fs / 2.0; f += 0.01)
                if (mag(f) > std::sqrt(0.5)) {
                    highEdge = f;
                    break;
                }
            const double bwHz = (highEdge - lowEdge);
            EXPECT_NEAR(bwHz, f0 / q, 0.02 * f0 / q + 0.05) << fs << " q " << q;
        }
}

TEST(FilterDesign, DcRejectIsMinus3dBAt10HzAndRemovesAStep) {
    for (int fs : {8000, 44100, 48000, 192000}) {
        rq::dsp::BiquadTaps taps;
        rq::DesignDcReject(fs, taps);
        ASSERT_EQ(taps.stages, 4);
        auto mag = [&](double f) {
            const cd zinv = std::exp(cd(0.0, -2.0 * kPi * f / fs));
            cd h = 1.0;
            for (int i = 0; i < 4; ++i) {
                const rq::dsp::BiquadStage& s = taps.stage[i];
                h *= (s.b0 + s.b1 * zinv + s.b2 * zinv * zinv) /
                     (1.0 + s.a1 * zinv + s.a2 * zinv * zinv);
            }
            return Db(h);
        };
        EXPECT_NEAR(mag(10.0), -3.0103, 1e-6) << fs;
        EXPECT_NEAR(mag(1000.0), 0.0, 1e-3) << fs;
        EXPECT_LT(mag(1.0), -150.0) << fs;
        // A DC step decays to nothing: the last tenth of two seconds holds no offset.
        std::vector<double> x(2 * fs, 1.0);
        rq::dsp::BiquadState st;
        rq::dsp::Filter(taps, st, x.data(), static_cast<int>(x.size()));
        double mean = 0.0;
        for (size_t i = x.size() * 9 / 10; i < x.size(); ++i) mean += x[i];
        EXPECT_LT(std::fabs(mean / (x.size() / 10)), 1e-3) << fs;
    }
    // No rate: silence rather than garbage.
    rq::dsp::BiquadTaps none;
    rq::DesignDcReject(0, none);
    std::vector<double> x(16, 1.0);
    rq::dsp::BiquadState st;
    rq::dsp::Filter(none, st, x.data(), 16);
    for (double v : x) EXPECT_EQ(v, 0.0);
}

// Schur-Cohn step-down: true when every root of 1 + a1 z^-1 + ... lies inside the unit circle.
bool Stable(const double* a, int n) {
    std::vector<double> p(a, a + n + 1);
    for (int m = n; m >= 1; --m) {
        const double k = p[m] / p[0];
        if (!(std::fabs(k) < 1.0)) return false;
        std::vector<double> q(m);
        for (int i = 0; i < m; ++i) q[i] = (p[i] - k * p[m - i]) / (1.0 - k * k);
        p = q;
    }
    return true;
}

bool Stable(const rq::dsp::BiquadTaps& t) {
    for (int i = 0; i < t.stages; ++i) {
        const double a[3] = {1.0, t.stage[i].a1, t.stage[i].a2};
        if (!Stable(a, 2)) return false;
    }
    return true;
}

TEST(FilterDesign, EveryDesignIsStableAndAnImpulseStaysFinite) {
    const int rates[] = {8000, 22050, 44100, 48000, 96000, 192000};
    for (int fs : rates) {
        std::vector<double> edges;
        for (double f = 10.0; f < fs / 2.0; f *= 2.0) edges.push_back(f);
        edges.push_back(fs / 2.0);
        for (int prototype = 0; prototype < 3; ++prototype) {
            int count = 0;
            const rq::SlopeEntry* slopes = rq::SlopesOf(prototype, count);
            for (int s = 0; s < count; ++s)
                for (int kind = 0; kind < 3; ++kind)
                    for (double f : edges) {
                        // Band-pass: a band of a tenth of an octave and one of an octave
                        // ending at f, and a band from 10 Hz to f.
                        const double bands[3][2] = {{f / 1.07, f}, {f / 2, f}, {10.0, f}};
                        for (int b = 0; b < (kind == rq::kBandPass ? 3 : 1); ++b) {
                            const double fl = kind == rq::kBandPass ? bands[b][0] : f;
                            const double fh = kind == rq::kBandPass ? bands[b][1] : f;
                            rq::dsp::BiquadTaps taps;
                            const int n =
                                rq::DesignIir(prototype, kind, slopes[s].order, fl, fh, fs, taps);
                            ASSERT_GT(n, 0);
                            ASSERT_LE(n, rq::kMaxIirStages);
                            ASSERT_LE(taps.stages, 2 * n);
                            ASSERT_TRUE(Stable(taps)) << "fs " << fs << " prototype " << prototype
                                                      << " order " << slopes[s].order << " kind "
                                                      << kind << " fl " << fl << " fh " << fh;
                            std::vector<double> x(8192, 0.0);
                            x[0] = 1.0;
                            rq::dsp::BiquadState st;
                            rq::dsp::Filter(taps, st, x.data(), 8192);
                            for (double v : x) ASSERT_TRUE(std::isfinite(v));
                        }
                    }
        }
    }
}

TEST(FilterDesign, EveryNotchTheWindowAllowsIsStable) {
    // Q down to 0.1 and centres up to fs / 2: a half bandwidth w0 / 2Q beyond pi / 2 would
    // put a pole outside the unit circle.
    for (int fs : {8000, 48000, 192000})
        for (double f : {0.0, 10.0, 440.0, 1000.0, fs / 4.0, fs / 2.0})
            for (double q : {0.1, 0.3, 1.0, 5.0, 200.0}) {
                double t[6];
                rq::NotchTaps(f, q, fs, t);
                const double a[3] = {t[3], t[4], t[5]};
                EXPECT_TRUE(Stable(a, 2) || (f == 0.0 || f == fs / 2.0))
                    << fs << " " << f << " " << q;
                std::vector<double> x(20000, 0.0);
                x[0] = 1.0;
                rq::RunNotch(x.data(), 20000, f, q, fs);
                for (double v : x) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10.0);
            }
}

TEST(FilterDesign, EdgesOutsideTheBandAreHeldInsideIt) {
    // Edges of 0 Hz, beyond fs / 2, a Bessel edge scaled past fs / 2, an empty band, an
    // unknown order: finite stable taps (or no stage), never NaN.
    struct Row {
        int prototype, kind, order;
        double fl, fh;
        int stages;
    } rows[] = {{0, 2, 8, 0, 0, 4},         {0, 0, 8, 0, 30000, 4},   {2, 0, 2, 0, 23000, 1},
                {2, 2, 2, 0, 0, 1},         {0, 1, 8, 1000, 1000, 4}, {1, 1, 8, 0, 24000, 4},
                {2, 1, 4, 24000, 24000, 2}, {0, 0, 5, 0, 1000, 0},    {1, 0, 3, 0, 1000, 0},
                {3, 0, 2, 0, 1000, 0}};
    for (const Row& r : rows) {
        rq::dsp::BiquadTaps taps;
        EXPECT_EQ(rq::DesignIir(r.prototype, r.kind, r.order, r.fl, r.fh, 48000, taps), r.stages);
        EXPECT_TRUE(Stable(taps));
        if (r.stages == 0) {
            EXPECT_EQ(taps.stages, 0);
        }
        for (int i = 0; i < taps.stages; ++i) {
            const rq::dsp::BiquadStage& st = taps.stage[i];
            for (double v : {st.b0, st.b1, st.b2, st.a1, st.a2}) EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(FilterDesign, LowAndHighPassEdgesNearHalfTheRateAreDesignedWhereTheyAre) {
    // Below fs / 2 every low- and high-pass edge has its design: a 23990 Hz high-pass at
    // 48 kHz is that filter, not one at 23976 Hz. Only at fs / 2 and beyond, where tan()
    // runs out, is the edge held, just below fs / 2.
    const Case cases[] = {
        {0, 2, 8, 23990, 0, 48000},  {0, 2, 1, 23990, 0, 48000}, {1, 2, 8, 23990, 0, 48000},
        {2, 2, 4, 23990, 0, 48000},  {0, 2, 4, 22040, 0, 44100}, {0, 0, 8, 0, 23990, 48000},
        {1, 0, 4, 0, 23995, 48000},  {2, 0, 3, 0, 23990, 48000}, {2, 0, 2, 0, 18865, 48000},
        {0, 0, 6, 0, 95990, 192000}, {0, 2, 3, 3998, 0, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "prototype " << c.prototype << " kind " << c.kind
                                          << " order " << c.order << " fs " << c.fs);
        rq::dsp::BiquadTaps taps;
        ASSERT_GT(rq::DesignIir(c.prototype, c.kind, c.order, c.fl, c.fh, c.fs, taps), 0);
        const double edge = c.kind == rq::kLowPass ? c.fh : c.fl;
        const double tol = c.prototype == rq::kLinkwitzRiley && c.order == 8 ? 0.02 : 1e-6;
        for (double f : {edge, edge / 2, edge * 0.9, edge * 0.99})
            EXPECT_NEAR(Db(Response(taps, f, c.fs)), Expected(c, f),
                        tol * std::max(1.0, std::fabs(Expected(c, f)) / 10.0))
                << "at " << f << " Hz";
    }
    // At and beyond fs / 2: the design of the highest edge, stable.
    for (int prototype = 0; prototype < 3; ++prototype)
        for (int kind : {rq::kLowPass, rq::kHighPass})
            for (double f : {24000.0, 30000.0}) {
                const int order = prototype == rq::kBessel ? 4 : 8;
                rq::dsp::BiquadTaps held, top;
                rq::DesignIir(prototype, kind, order, f, f, 48000, held);
                rq::DesignIir(prototype, kind, order, rq::kMaxLowHighEdgeRatio * 48000,
                              rq::kMaxLowHighEdgeRatio * 48000, 48000, top);
                ASSERT_EQ(held.stages, top.stages);
                for (int i = 0; i < held.stages; ++i) {
                    EXPECT_EQ(held.stage[i].b0, top.stage[i].b0);
                    EXPECT_EQ(held.stage[i].a1, top.stage[i].a1);
                    EXPECT_EQ(held.stage[i].a2, top.stage[i].a2);
                }
                EXPECT_TRUE(Stable(held)) << prototype << " " << kind << " " << f;
            }
}

TEST(FilterDesign, SlopeListsAndTheSlopeChosenOnAPrototypeChange) {
    int count = 0;
    const rq::SlopeEntry* bw = rq::SlopesOf(rq::kButterworth, count);
    ASSERT_EQ(count, 6);
    EXPECT_STREQ(bw[0].text, "6 dB/Oct");
    EXPECT_STREQ(bw[5].text, "48 dB/Oct");
    const rq::SlopeEntry* be = rq::SlopesOf(rq::kBessel, count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(be[2].text, "24 dB/Oct");
    struct Row {
        int prototype, order, chosen;
    } rows[] = {{rq::kBessel, 6, 4},        {rq::kBessel, 1, 2},        {rq::kBessel, 3, 3},
                {rq::kLinkwitzRiley, 3, 4}, {rq::kLinkwitzRiley, 1, 2}, {rq::kButterworth, 6, 6}};
    for (const Row& r : rows) EXPECT_EQ(rq::ChooseSlope(r.prototype, r.order), r.chosen);
}

}  // namespace
