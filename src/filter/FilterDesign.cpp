// FilterDesign.cpp - the designs of the filter chain.
//
// Index:
//   1. the prototypes (Butterworth, Linkwitz-Riley, Bessel) and their analog sections
//   2. edges, the DC reject, DesignIir
//   3. notch, gain, delay
//   4. the slope lists
#include "filter/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>

namespace rq {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- 1. designs
//
// Every design is built as analog sections of order 1 or 2 and mapped section by section: a
// band-pass at 10 Hz and 192 kHz has its poles within 1e-4 of z = 1, where the coefficients
// of a fourth-order polynomial cannot hold them (rounding alone moves them outside the unit
// circle), while the biquads of the same poles can. The prototypes are given by their roots
// in the normalised variable x, H = 1 / prod(1 - x / r), which is 1 at x = 0.

double K(double f, int fs) { return std::tan(kPi * f / fs); }

using cplx = std::complex<double>;

// The roots of a prototype: real ones, and one of each complex pair.
struct Prototype {
    double real[8] = {};
    int reals = 0;
    cplx pair[4];
    int pairs = 0;
    void AddReal(double r) {
        if (reals < 8) real[reals++] = r;
    }
    void AddPair(cplx r) {
        if (pairs < 4) pair[pairs++] = r;
    }
};

void AddQuadratic(Prototype& p, double u, double v) {
    // x^2 + u x + v
    const double disc = u * u - 4.0 * v;
    if (disc >= 0.0) {
        const double q = -0.5 * (u + std::copysign(std::sqrt(disc), u));
        p.AddReal(q);
        p.AddReal(v / q);
    } else {
        p.AddPair(cplx(-u / 2.0, std::sqrt(-disc) / 2.0));
    }
}

Prototype ButterworthPrototype(int n) {
    Prototype p;
    if (n % 2 == 1) p.AddReal(-1.0);
    for (int i = 1; i <= n / 2; ++i) {
        const double m = std::cos((n - 1 + 2 * i) * kPi / (2.0 * n));
        p.AddPair(cplx(m, std::sqrt(1.0 - m * m)));
    }
    return p;
}

// The Bessel polynomial of order n (2 .. 4), p[i] the coefficient of x^(n - i), scaled so
// that p[0] = p[n] = 1.
void BesselPolynomial(int n, double p[5]) {
    auto fact = [](int k) {
        double f = 1.0;
        for (int i = 2; i <= k; ++i) f *= i;
        return f;
    };
    double c[5] = {};
    for (int i = 0; i <= n; ++i) c[i] = fact(n + i) / (fact(i) * fact(n - i) * std::ldexp(1.0, i));
    const double a = std::pow(c[0] / c[n], 1.0 / n);
    for (int i = 0; i <= n; ++i) p[i] = c[i] / c[n] / std::pow(a, n - i);
    p[0] = p[n] = 1.0;
}

// The largest real root of x^3 + a x^2 + b x + c (Cardano, or the trigonometric form when all
// three roots are real).
double LargestCubicRoot(double a, double b, double c) {
    const double q = (a * a - 3.0 * b) / 9.0;
    const double r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double shift = a / 3.0;
    if (r * r < q * q * q) {
        const double theta = std::acos(std::clamp(r / std::sqrt(q * q * q), -1.0, 1.0));
        return -2.0 * std::sqrt(q) * std::cos((theta + 2.0 * kPi) / 3.0) - shift;  // largest
    }
    const double big = -std::copysign(std::cbrt(std::fabs(r) + std::sqrt(r * r - q * q * q)), r);
    const double small = big == 0.0 ? 0.0 : q / big;
    return big + small - shift;
}

// The monic quartic x^4 + a x^3 + b x^2 + c x + d as (x^2 + f00 x + f01)(x^2 + f10 x + f11)
// (Ferrari: the depressed quartic completed to a difference of squares).
void SplitQuartic(double a, double b, double c, double d, double f[2][2]) {
    const double a2 = a * a;
    const double pp = b - 3.0 * a2 / 8.0;
    const double qq = c - a * b / 2.0 + a2 * a / 8.0;
    const double rr = d - a * c / 4.0 + a2 * b / 16.0 - 3.0 * a2 * a2 / 256.0;
    // y^4 + pp y^2 + qq y + rr = (y^2 + m)^2 - ((2m - pp) y^2 - qq y + m^2 - rr); the bracket
    // is a square for a root m of 8 m^3 - 4 pp m^2 - 8 rr m + 4 pp rr - qq^2.
    const double m = LargestCubicRoot(-pp / 2.0, -rr, (4.0 * pp * rr - qq * qq) / 8.0);
    const double s = std::sqrt(std::max(2.0 * m - pp, 0.0));
    const double t = s > 0.0 ? qq / (2.0 * s) : 0.0;
    // (y^2 + s y + m - t)(y^2 - s y + m + t), y = x + a / 4.
    const double sh = a / 4.0;
    const double ss[2] = {s, -s}, tt[2] = {m - t, m + t};
    for (int i = 0; i < 2; ++i) {
        f[i][0] = 2.0 * sh + ss[i];
        f[i][1] = sh * sh + ss[i] * sh + tt[i];
    }
}

Prototype BesselPrototype(int n) {
    double p[5];
    BesselPolynomial(n, p);
    Prototype r;
    if (n == 2) {
        AddQuadratic(r, p[1], p[2]);
    } else if (n == 3) {
        // x^3 + p1 x^2 + p2 x + p3 = (x - root)(x^2 + (p1 + root) x - p3 / root)
        const double root = LargestCubicRoot(p[1], p[2], p[3]);
        r.AddReal(root);
        AddQuadratic(r, p[1] + root, -p[3] / root);
    } else {
        double f[2][2];
        SplitQuartic(p[1], p[2], p[3], p[4], f);
        AddQuadratic(r, f[0][0], f[0][1]);
        AddQuadratic(r, f[1][0], f[1][1]);
    }
    return r;
}

// The half-order Linkwitz-Riley sections: the Butterworth polynomials, the quartic with the
// rounded constants the filter has always used.
Prototype LinkwitzRileyPrototype(int half) {
    if (half < 4) return ButterworthPrototype(half);
    double f[2][2];
    SplitQuartic(2.613, 3.414, 2.613, 1.0, f);
    Prototype r;
    AddQuadratic(r, f[0][0], f[0][1]);
    AddQuadratic(r, f[1][0], f[1][1]);
    return r;
}

// An analog section beta(s) / alpha(s) of order 1 or 2 (ascending coefficients).
struct Analog {
    double beta[3] = {}, alpha[3] = {};
    int order = 2;
};

// Collects the sections of one design and maps them to biquads.
struct Builder {
    Analog sec[dsp::kMaxBiquadStages];
    int count = 0;
    void Add(const Analog& a) {
        if (count < dsp::kMaxBiquadStages) sec[count++] = a;
    }
    // s = 2 (1 - z^-1) / (1 + z^-1), times (1 + z^-1)^order: a first-order section stays
    // first order (times (1 + z^-1)^2 it would keep a pole on the unit circle at z = -1).
    void Load(dsp::BiquadTaps& taps) const {
        double t[6 * dsp::kMaxBiquadStages] = {};
        for (int i = 0; i < count; ++i) {
            const Analog& a = sec[i];
            auto map = [&a](const double c[3], double out[3]) {
                if (a.order == 1) {
                    // c0 (1 + z) + 2 c1 (1 - z), z = z^-1
                    out[0] = c[0] + 2.0 * c[1];
                    out[1] = c[0] - 2.0 * c[1];
                    out[2] = 0.0;
                    return;
                }
                // c0 (1 + z)^2 + 2 c1 (1 - z)(1 + z) + 4 c2 (1 - z)^2
                out[0] = c[0] + 2.0 * c[1] + 4.0 * c[2];
                out[1] = 2.0 * c[0] - 8.0 * c[2];
                out[2] = c[0] - 2.0 * c[1] + 4.0 * c[2];
            };
            map(a.beta, t + 6 * i);
            map(a.alpha, t + 6 * i + 3);
        }
        taps.Set(t, count);
    }
};

// Low-pass (x = s / w) or high-pass (x = w / s) sections of a prototype.
void AddLowHigh(Builder& b, const Prototype& p, bool low, double w) {
    for (int i = 0; i < p.reals; ++i) {
        const double inv = 1.0 / p.real[i];  // 1 / (1 - x / r)
        Analog a;
        a.order = 1;
        if (low) {
            a.beta[0] = 1.0;
            a.alpha[0] = 1.0;
            a.alpha[1] = -inv / w;
        } else {
            a.beta[1] = 1.0;
            a.alpha[0] = -w * inv;
            a.alpha[1] = 1.0;
        }
        b.Add(a);
    }
    for (int i = 0; i < p.pairs; ++i) {
        const cplx inv = 1.0 / p.pair[i];
        const double c1 = -2.0 * inv.real(), c2 = std::norm(inv);  // 1 + c1 x + c2 x^2
        Analog a;
        if (low) {
            a.beta[0] = 1.0;
            a.alpha[0] = 1.0;
            a.alpha[1] = c1 / w;
            a.alpha[2] = c2 / (w * w);
        } else {
            a.beta[2] = 1.0;
            a.alpha[0] = c2 * w * w;
            a.alpha[1] = c1 * w;
            a.alpha[2] = 1.0;
        }
        b.Add(a);
    }
}

// Band-pass sections, x = (s^2 + w0^2) / (B s): each root r gives s^2 - r B s + w0^2.
void AddBand(Builder& b, const Prototype& p, double wl, double wh) {
    const double w02 = wl * wh, bw = wh - wl;
    for (int i = 0; i < p.reals; ++i) {
        // 1 / (1 - x / r) = -r B s / (s^2 - r B s + w0^2)
        const double r = p.real[i];
        Analog a;
        a.beta[1] = -r * bw;
        a.alpha[0] = w02;
        a.alpha[1] = -r * bw;
        a.alpha[2] = 1.0;
        b.Add(a);
    }
    for (int i = 0; i < p.pairs; ++i) {
        const cplx r = p.pair[i];
        // The two roots of s^2 - r B s + w0^2, each with its conjugate as one section; the
        // numerator |r|^2 B^2 s^2 is shared as |r| B s per section.
        const cplx h = r * bw / 2.0;
        cplx d = std::sqrt(h * h - w02);
        if ((std::conj(h) * d).real() < 0.0) d = -d;
        const cplx s1 = h + d;
        const cplx s2 = w02 / s1;
        for (const cplx& root : {s1, s2}) {
            Analog a;
            a.beta[1] = std::abs(r) * bw;
            a.alpha[0] = std::norm(root);
            a.alpha[1] = -2.0 * root.real();
            a.alpha[2] = 1.0;
            b.Add(a);
        }
    }
}

// The stages of the design as the settings count them: one per section of order up to 4.
int StageCount(int prototype, int kind, int order) {
    if (prototype == kButterworth) return (order % 2) + order / 2;
    if (prototype == kLinkwitzRiley) {
        if (kind != kBandPass) return 2;
        return 2 * ((order / 2) % 2 + order / 4);
    }
    if (kind != kBandPass) return 1;
    return order == 2 ? 1 : 2;
}

bool HasOrder(int prototype, int order) {
    int count = 0;
    const SlopeEntry* e = SlopesOf(prototype, count);
    for (int i = 0; i < count; ++i)
        if (e[i].order == order) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- 2. edges, DC reject

namespace {
double HoldEdge(double f, int fs, double maxRatio) {
    if (!(f == f)) f = kMinEdgeHz;  // NaN
    return std::clamp(f, kMinEdgeHz, std::max(kMinEdgeHz, maxRatio * fs));
}
}  // namespace

double DesignEdge(double f, int fs) { return HoldEdge(f, fs, kMaxEdgeRatio); }

double DesignLowHighEdge(double f, int fs) { return HoldEdge(f, fs, kMaxLowHighEdgeRatio); }

void DesignDcReject(int fs, dsp::BiquadTaps& taps) {
    double t[6 * 4] = {};
    if (fs <= 0) {
        for (int i = 0; i < 4; ++i) t[6 * i + 3] = 1.0;  // b = 0: silence
        taps.Set(t, 4);
        return;
    }
    const double c = 2.0 * K(DesignEdge(kDcRejectHz, fs), fs);
    for (int i = 0; i < 4; ++i) {
        const double m = std::cos((2 * i + 9) * kPi / 16.0);
        double* s = t + 6 * i;
        s[0] = 4.0;
        s[1] = -8.0;
        s[2] = 4.0;
        s[3] = 4.0 + c * c - 4.0 * c * m;
        s[4] = 2.0 * c * c - 8.0;
        s[5] = 4.0 + c * c + 4.0 * c * m;
    }
    taps.Set(t, 4);
}

double BesselEdgeFactor(int order, bool upperEdge) {
    if (order != 2) return 1.0;
    return upperEdge ? 1.272 : 0.786;
}

int DesignIir(int prototype, int kind, int order, double lowFreq, double highFreq, int fs,
              dsp::BiquadTaps& taps) {
    taps.Set(nullptr, 0);
    if (fs <= 0 || !HasOrder(prototype, order) || kind < kLowPass || kind > kHighPass) return 0;

    if (prototype == kBessel) {
        lowFreq *= BesselEdgeFactor(order, false);
        highFreq *= BesselEdgeFactor(order, true);
    }
    // A low- or high-pass is defined for every edge below fs / 2; only a band keeps the
    // wider margin.
    const bool band = kind == kBandPass;
    double fl = band ? DesignEdge(lowFreq, fs) : DesignLowHighEdge(lowFreq, fs);
    double fh = band ? DesignEdge(highFreq, fs) : DesignLowHighEdge(highFreq, fs);
    if (band) {
        // A band needs a width: hold it at least kMinEdgeHz wide inside the usable range.
        if (fh < fl) std::swap(fl, fh);
        if (fh - fl < kMinEdgeHz) {
            fh = DesignEdge(fl + kMinEdgeHz, fs);
            fl = fh - kMinEdgeHz;
        }
    }
    const double wl = 2.0 * K(fl, fs), wh = 2.0 * K(fh, fs);

    Builder b;
    if (prototype == kLinkwitzRiley) {
        // The half-order Butterworth twice.
        const Prototype half = LinkwitzRileyPrototype(order / 2);
        for (int twice = 0; twice < 2; ++twice) {
            if (kind == kBandPass)
                AddBand(b, ButterworthPrototype(order / 2), wl, wh);
            else
                AddLowHigh(b, half, kind == kLowPass, kind == kLowPass ? wh : wl);
        }
    } else {
        const Prototype p =
            prototype == kButterworth ? ButterworthPrototype(order) : BesselPrototype(order);
        if (kind == kBandPass)
            AddBand(b, p, wl, wh);
        else
            AddLowHigh(b, p, kind == kLowPass, kind == kLowPass ? wh : wl);
    }
    b.Load(taps);
    return StageCount(prototype, kind, order);
}

// ---------------------------------------------------------------- 3. notch, gain, delay

void NotchTaps(double freq, double q, int fs, double taps[6]) {
    if (fs <= 0) {
        const double id[6] = {1, 0, 0, 1, 0, 0};
        std::copy(id, id + 6, taps);
        return;
    }
    if (!(q == q)) q = kMaxNotchQ;
    q = std::clamp(q, kMinNotchQ, kMaxNotchQ);
    const double w0 = 2.0 * kPi * std::clamp(freq == freq ? freq : 0.0, 0.0, fs / 2.0) / fs;
    const double t = std::cos(w0);
    // Beyond a half bandwidth of pi / 2 the poles leave the unit circle.
    const double halfBand = std::min(w0 / (2.0 * q), 0.49 * kPi);
    const double g = 1.0 / (1.0 + std::tan(halfBand));
    taps[0] = g;
    taps[1] = -2.0 * t * g;
    taps[2] = g;
    taps[3] = 1.0;
    taps[4] = -2.0 * t * g;
    taps[5] = 2.0 * g - 1.0;
}

void RunNotch(double* x, int n, double freq, double q, int fs) {
    if (x == nullptr || n <= 0) return;
    double taps[6];
    NotchTaps(freq, q, fs, taps);
    const double g = taps[0], t = -taps[1] / (2.0 * g);
    const double f1 = 2.0 * t * g, f2 = 2.0 * g - 1.0;
    double v1 = 0.0, v2 = 0.0;  // v(n-1), v(n-2)
    for (int i = 0; i < n; ++i) {
        const double v = g * x[i] + f1 * v1 - f2 * v2;
        x[i] = v - 2.0 * t * v1 + v2;
        v2 = v1;
        v1 = v;
    }
}

double GainFactor(const FilterSettings& s) {
    return s.gainUnit == kGainDb ? std::pow(10.0, s.gain / 20.0) : s.gain;
}

int DelaySamples(const FilterSettings& s, int fs) {
    const double d =
        s.delayUnit == kDelayMsec ? std::floor(s.delay / 1000.0 * fs + 0.5) : std::trunc(s.delay);
    constexpr double lim = std::numeric_limits<int>::max();
    if (!(d == d)) return 0;
    return static_cast<int>(std::clamp(d, -lim, lim));
}

void ShiftSamples(double* x, int n, int d) {
    if (x == nullptr || n <= 0 || d == 0) return;
    if (d >= n || d <= -n) {
        std::fill(x, x + n, 0.0);
    } else if (d > 0) {
        std::copy_backward(x, x + n - d, x + n);
        std::fill(x, x + d, 0.0);
    } else {
        std::copy(x - d, x + n, x);
        std::fill(x + n + d, x + n, 0.0);
    }
}

// ---------------------------------------------------------------- 4. slopes

namespace {
constexpr SlopeEntry kButterworthSlopes[] = {{"6 dB/Oct", 1},  {"12 dB/Oct", 2}, {"18 dB/Oct", 3},
                                             {"24 dB/Oct", 4}, {"36 dB/Oct", 6}, {"48 dB/Oct", 8}};
constexpr SlopeEntry kLinkwitzRileySlopes[] = {
    {"12 dB/Oct", 2}, {"24 dB/Oct", 4}, {"36 dB/Oct", 6}, {"48 dB/Oct", 8}};
constexpr SlopeEntry kBesselSlopes[] = {{"12 dB/Oct", 2}, {"18 dB/Oct", 3}, {"24 dB/Oct", 4}};
}  // namespace

const SlopeEntry* SlopesOf(int prototype, int& count) {
    switch (prototype) {
        case kButterworth: count = 6; return kButterworthSlopes;
        case kLinkwitzRiley: count = 4; return kLinkwitzRileySlopes;
        case kBessel: count = 3; return kBesselSlopes;
        default: count = 0; return nullptr;
    }
}

int ChooseSlope(int prototype, int order) {
    int count = 0;
    const SlopeEntry* e = SlopesOf(prototype, count);
    if (count == 0) return order;
    for (int i = 0; i < count; ++i)
        if (e[i].order >= order) return e[i].order;
    return e[count - 1].order;
}

}  // namespace rq
