// Fft.cpp - plans and kernels behind Fft.h.
//
// Sections
//   1. Plans: stage lists, twiddle tables, Bluestein chirps, the per-size cache
//   2. Kernels: Stockham autosort stages on split (re[], im[]) arrays
//   3. Drivers: complex DFT, Bluestein, real FFT split step
//   4. Public entry points
//
// The kernels work on split arrays because the inner loops then run over contiguous
// doubles with one twiddle set per loop, two lanes at a time in SSE2 registers. The first
// stage reads the caller's interleaved data itself, so only the way out costs a pass. The
// inverse transform reuses the forward kernels: swapping re and im before and after a
// forward DFT gives the unnormalised inverse, so there is one set of kernels to get right.
#include "dsp/Fft.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace rq::dsp {
namespace {

// ---------------------------------------------------------------------------------------
// 1. Plans
// ---------------------------------------------------------------------------------------

constexpr long double kTwoPiL = 6.283185307179586476925286766559005768L;

// One Stockham stage: radix p, m = (length still to split) / p, s = stride (product of
// the radices before). tw holds w^{j t} for j < m, t = 1..p-1 at [(t-1)*m + j], so the
// first stage (s == 1) can load the twiddles of neighbouring j as one vector.
struct Stage {
    int p = 0;
    int m = 0;
    int s = 0;
    std::vector<double> twr, twi;
};

struct ComplexPlan {
    int n = 0;
    std::vector<Stage> stages;  // empty for n == 1 or when bluestein
    // Bluestein: chirp c_k = e^{-j pi k^2 / n}, and the transform of the conjugate chirp,
    // already divided by the padded length, so one pointwise product does the convolution.
    bool bluestein = false;
    int padded = 0;
    const ComplexPlan* sub = nullptr;  // power-of-two plan of length padded
    std::vector<double> chirpR, chirpI;
    std::vector<double> kernR, kernI;
};

struct RealPlan {
    int n = 0;
    const ComplexPlan* half = nullptr;  // complex plan of n/2
    std::vector<double> wr, wi;         // e^{-j 2 pi k / n}, k = 0 .. n/4
};

// Exact sin/cos of 2 pi k / n: the index is reduced first, long double carries the rest.
void UnitRoot(long long k, long long n, double& c, double& s) {
    k %= n;
    if (k < 0) k += n;
    const long double a = kTwoPiL * static_cast<long double>(k) / static_cast<long double>(n);
    c = static_cast<double>(std::cos(a));
    s = -static_cast<double>(std::sin(a));
}

// Stage order: radix 4 while it divides (the first one reads the interleaved input), then
// 2, then the odd radices. The last stage has m == 1 and so no twiddles to apply.
bool Factorise(int n, std::vector<int>& radices) {
    radices.clear();
    int r = n;
    while (r % 4 == 0) {
        radices.push_back(4);
        r /= 4;
    }
    for (int p : {2, 3, 5, 7}) {
        while (r % p == 0) {
            radices.push_back(p);
            r /= p;
        }
    }
    return r == 1;
}

void BuildStages(ComplexPlan& plan, const std::vector<int>& radices) {
    int len = plan.n;
    int s = 1;
    for (int p : radices) {
        Stage st;
        st.p = p;
        st.m = len / p;
        st.s = s;
        st.twr.resize(static_cast<size_t>(st.m) * (p - 1));
        st.twi.resize(st.twr.size());
        for (int j = 0; j < st.m; ++j) {
            for (int t = 1; t < p; ++t) {
                const size_t at = static_cast<size_t>(t - 1) * st.m + j;
                UnitRoot(static_cast<long long>(j) * t, len, st.twr[at], st.twi[at]);
            }
        }
        plan.stages.push_back(std::move(st));
        len /= p;
        s *= p;
    }
}

// Plans for powers of two (at most one per size up to 2^18, and the sub-plans of Bluestein)
// stay for the life of the process. Other lengths come and go with the selections they are
// made for, so only the most recent kKeptOddPlans of them stay; a plan still in use by a
// thread lives on through its shared_ptr until that transform ends.
constexpr size_t kKeptOddPlans = 32;

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

class PlanCache {
public:
    std::shared_ptr<const ComplexPlan> Complex(int n) {
        std::lock_guard<std::mutex> lock(mutex_);
        return ComplexLocked(n);
    }
    std::shared_ptr<const RealPlan> Real(int n) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = real_.find(n);
        if (it != real_.end()) return it->second;
        auto plan = std::make_shared<RealPlan>();
        plan->n = n;
        plan->half = ComplexLocked(n / 2).get();  // a power of two: never evicted
        const int q = n / 4;
        plan->wr.resize(q + 1);
        plan->wi.resize(q + 1);
        for (int k = 0; k <= q; ++k) UnitRoot(k, n, plan->wr[k], plan->wi[k]);
        real_.emplace(n, plan);
        return plan;
    }

private:
    std::shared_ptr<const ComplexPlan> ComplexLocked(int n);

    std::mutex mutex_;
    std::map<int, std::shared_ptr<const ComplexPlan>> complex_;
    std::map<int, std::shared_ptr<const RealPlan>> real_;
    std::vector<int> oddOrder_;  // lengths other than powers of two, oldest first
};

PlanCache& Cache() {
    static PlanCache cache;
    return cache;
}

// ---------------------------------------------------------------------------------------
// 2. Kernels. Each stage reads (xr, xi) and writes (yr, yi); the buffers never overlap.
// ---------------------------------------------------------------------------------------

void StageRadix2(const Stage& st, const double* __restrict xr, const double* __restrict xi,
                 double* __restrict yr, double* __restrict yi) {
    const int m = st.m, s = st.s;
    for (int j = 0; j < m; ++j) {
        const double wr = st.twr[j], wi = st.twi[j];
        const double* ar = xr + s * j;
        const double* ai = xi + s * j;
        const double* br = ar + s * m;
        const double* bi = ai + s * m;
        double* y0r = yr + s * 2 * j;
        double* y0i = yi + s * 2 * j;
        double* y1r = y0r + s;
        double* y1i = y0i + s;
        if (j == 0) {
            for (int q = 0; q < s; ++q) {
                y0r[q] = ar[q] + br[q];
                y0i[q] = ai[q] + bi[q];
                y1r[q] = ar[q] - br[q];
                y1i[q] = ai[q] - bi[q];
            }
            continue;
        }
        for (int q = 0; q < s; ++q) {
            const double dr = ar[q] - br[q], di = ai[q] - bi[q];
            y0r[q] = ar[q] + br[q];
            y0i[q] = ai[q] + bi[q];
            y1r[q] = dr * wr - di * wi;
            y1i[q] = dr * wi + di * wr;
        }
    }
}

// Two doubles in one SSE2 register; the i686 build has -msse2, the x86-64 one has it anyway.
typedef double V2 __attribute__((vector_size(16)));

inline V2 Load(const double* p) {
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }
inline V2 Splat(double v) { return V2{v, v}; }
// The even and the odd lanes of two vectors: (a0, b0) and (a1, b1). Plain lane access, which
// every compiler with vector extensions turns into one unpack instruction.
inline V2 EvenLanes(V2 a, V2 b) { return V2{a[0], b[0]}; }
inline V2 OddLanes(V2 a, V2 b) { return V2{a[1], b[1]}; }

// One radix-4 butterfly on T = double or V2: inputs a..d, outputs u0..u3 with twiddles
// applied (w1..w3 as re/im pairs). u1 = (a - c) - j (b - d), u3 = (a - c) + j (b - d).
template <typename T>
inline void Butterfly4(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, T w1r, T w1i, T w2r, T w2i,
                       T w3r, T w3i, T* ur, T* ui) {
    const T pr = ar + cr, pi = ai + ci, mr = ar - cr, mi = ai - ci;
    const T qr = br + dr, qi = bi + di, nr = br - dr, ni = bi - di;
    const T u1r = mr + ni, u1i = mi - nr;
    const T u2r = pr - qr, u2i = pi - qi;
    const T u3r = mr - ni, u3i = mi + nr;
    ur[0] = pr + qr;
    ui[0] = pi + qi;
    ur[1] = u1r * w1r - u1i * w1i;
    ui[1] = u1r * w1i + u1i * w1r;
    ur[2] = u2r * w2r - u2i * w2i;
    ui[2] = u2r * w2i + u2i * w2r;
    ur[3] = u3r * w3r - u3i * w3i;
    ui[3] = u3r * w3i + u3i * w3r;
}

// First radix-4 stage (s == 1): neighbouring j share nothing but sit side by side, so two of
// them go through one vector butterfly and the outputs are transposed on the way out. The
// Interleaved form reads the caller's (re, im) pairs directly, swapped for the inverse, and
// so saves the pass that would split them first.
template <bool Interleaved, bool Swap>
void StageRadix4First(const Stage& st, const double* __restrict xr, const double* __restrict xi,
                      double* __restrict yr, double* __restrict yi) {
    const int m = st.m;
    const double* t1r = st.twr.data();
    const double* t1i = st.twi.data();
    const double* t2r = t1r + m;
    const double* t2i = t1i + m;
    const double* t3r = t2r + m;
    const double* t3i = t2i + m;
    // Values of element k and k+1 as a re vector and an im vector.
    auto pair = [&](int k, V2& re, V2& im) {
        if constexpr (Interleaved) {
            const V2 v0 = Load(xr + 2 * k), v1 = Load(xr + 2 * k + 2);
            re = Swap ? OddLanes(v0, v1) : EvenLanes(v0, v1);
            im = Swap ? EvenLanes(v0, v1) : OddLanes(v0, v1);
        } else {
            re = Load(xr + k);
            im = Load(xi + k);
        }
    };
    int j = 0;
    for (; j + 1 < m; j += 2) {
        V2 ar, ai, br, bi, cr, ci, dr, di;
        pair(j, ar, ai);
        pair(j + m, br, bi);
        pair(j + 2 * m, cr, ci);
        pair(j + 3 * m, dr, di);
        V2 ur[4], ui[4];
        Butterfly4<V2>(ar, ai, br, bi, cr, ci, dr, di, Load(t1r + j), Load(t1i + j), Load(t2r + j),
                       Load(t2i + j), Load(t3r + j), Load(t3i + j), ur, ui);
        double* y0r = yr + 4 * j;
        double* y0i = yi + 4 * j;
        Store(y0r, EvenLanes(ur[0], ur[1]));
        Store(y0r + 2, EvenLanes(ur[2], ur[3]));
        Store(y0r + 4, OddLanes(ur[0], ur[1]));
        Store(y0r + 6, OddLanes(ur[2], ur[3]));
        Store(y0i, EvenLanes(ui[0], ui[1]));
        Store(y0i + 2, EvenLanes(ui[2], ui[3]));
        Store(y0i + 4, OddLanes(ui[0], ui[1]));
        Store(y0i + 6, OddLanes(ui[2], ui[3]));
    }
    if (j < m) {  // odd m: only for plain split input (the interleaved form needs m even)
        for (; j < m; ++j) {
            double ur[4], ui[4];
            Butterfly4<double>(xr[j], xi[j], xr[j + m], xi[j + m], xr[j + 2 * m], xi[j + 2 * m],
                               xr[j + 3 * m], xi[j + 3 * m], t1r[j], t1i[j], t2r[j], t2i[j], t3r[j],
                               t3i[j], ur, ui);
            for (int t = 0; t < 4; ++t) {
                yr[4 * j + t] = ur[t];
                yi[4 * j + t] = ui[t];
            }
        }
    }
}

// Later radix-4 stages: s is a power of four >= 4, so the q loop runs over whole vectors
// with one twiddle set per j.
void StageRadix4(const Stage& st, const double* __restrict xr, const double* __restrict xi,
                 double* __restrict yr, double* __restrict yi) {
    const int m = st.m, s = st.s;
    if (s == 1) {
        StageRadix4First<false, false>(st, xr, xi, yr, yi);
        return;
    }
    const int sm = s * m;
    for (int j = 0; j < m; ++j) {
        const V2 w1r = Splat(st.twr[j]), w1i = Splat(st.twi[j]);
        const V2 w2r = Splat(st.twr[m + j]), w2i = Splat(st.twi[m + j]);
        const V2 w3r = Splat(st.twr[2 * m + j]), w3i = Splat(st.twi[2 * m + j]);
        const double* ar = xr + s * j;
        const double* ai = xi + s * j;
        double* y0r = yr + s * 4 * j;
        double* y0i = yi + s * 4 * j;
        for (int q = 0; q < s; q += 2) {
            V2 ur[4], ui[4];
            Butterfly4<V2>(Load(ar + q), Load(ai + q), Load(ar + q + sm), Load(ai + q + sm),
                           Load(ar + q + 2 * sm), Load(ai + q + 2 * sm), Load(ar + q + 3 * sm),
                           Load(ai + q + 3 * sm), w1r, w1i, w2r, w2i, w3r, w3i, ur, ui);
            for (int t = 0; t < 4; ++t) {
                Store(y0r + q + t * s, ur[t]);
                Store(y0i + q + t * s, ui[t]);
            }
        }
    }
}

template <typename T>
inline T LoadT(const double* p) {
    if constexpr (std::is_same_v<T, double>) {
        return *p;
    } else {
        return Load(p);
    }
}
template <typename T>
inline void StoreT(double* p, T v) {
    if constexpr (std::is_same_v<T, double>) {
        *p = v;
    } else {
        Store(p, v);
    }
}

// Odd radix P (3, 5, 7) by the symmetric pair form of the small DFT; T = V2 when the stride
// is even, double otherwise.
template <int P, typename T>
void StageOddT(const Stage& st, const double* __restrict xr, const double* __restrict xi,
               double* __restrict yr, double* __restrict yi) {
    constexpr int H = (P - 1) / 2;
    constexpr int W = sizeof(T) / sizeof(double);
    const int m = st.m, s = st.s;
    double cs[H + 1], sn[H + 1];  // cos and sin of 2 pi k / P, k = 1..H
    for (int k = 1; k <= H; ++k) {
        double c, sv;
        UnitRoot(k, P, c, sv);
        cs[k] = c;
        sn[k] = -sv;
    }
    // Coefficient of pair r in output t: cos and signed sin of 2 pi r t / P, folded into 1..H.
    double cc[H + 1][H + 1], ss[H + 1][H + 1];
    for (int t = 1; t <= H; ++t) {
        for (int r = 1; r <= H; ++r) {
            const int k = (r * t) % P;
            const int kk = k <= H ? k : P - k;
            cc[t][r] = cs[kk];
            ss[t][r] = k <= H ? sn[kk] : -sn[kk];
        }
    }
    for (int j = 0; j < m; ++j) {
        double wr[P], wi[P];
        for (int t = 1; t < P; ++t) {
            wr[t] = st.twr[static_cast<size_t>(t - 1) * m + j];
            wi[t] = st.twi[static_cast<size_t>(t - 1) * m + j];
        }
        for (int q = 0; q < s; q += W) {
            T vr[P], vi[P];
            for (int r = 0; r < P; ++r) {
                vr[r] = LoadT<T>(xr + q + s * (j + m * r));
                vi[r] = LoadT<T>(xi + q + s * (j + m * r));
            }
            T sr[H + 1], si[H + 1], dr[H + 1], di[H + 1];
            T u0r = vr[0], u0i = vi[0];
            for (int r = 1; r <= H; ++r) {
                sr[r] = vr[r] + vr[P - r];
                si[r] = vi[r] + vi[P - r];
                dr[r] = vr[r] - vr[P - r];
                di[r] = vi[r] - vi[P - r];
                u0r += sr[r];
                u0i += si[r];
            }
            double* out0r = yr + q + static_cast<size_t>(s) * P * j;
            double* out0i = yi + q + static_cast<size_t>(s) * P * j;
            StoreT<T>(out0r, u0r);
            StoreT<T>(out0i, u0i);
            for (int t = 1; t <= H; ++t) {
                T ar = vr[0], ai = vi[0], br = T{}, bi = T{};
                for (int r = 1; r <= H; ++r) {
                    ar += cc[t][r] * sr[r];
                    ai += cc[t][r] * si[r];
                    br += ss[t][r] * dr[r];
                    bi += ss[t][r] * di[r];
                }
                // u_t = A - j B, u_{P-t} = A + j B, then the stage twiddles
                const T utr = ar + bi, uti = ai - br;
                const T uvr = ar - bi, uvi = ai + br;
                StoreT<T>(out0r + t * s, utr * wr[t] - uti * wi[t]);
                StoreT<T>(out0i + t * s, utr * wi[t] + uti * wr[t]);
                StoreT<T>(out0r + (P - t) * s, uvr * wr[P - t] - uvi * wi[P - t]);
                StoreT<T>(out0i + (P - t) * s, uvr * wi[P - t] + uvi * wr[P - t]);
            }
        }
    }
}

template <int P>
void StageOdd(const Stage& st, const double* xr, const double* xi, double* yr, double* yi) {
    if (st.s % 2 == 0) {
        StageOddT<P, V2>(st, xr, xi, yr, yi);
    } else {
        StageOddT<P, double>(st, xr, xi, yr, yi);
    }
}

// Where a transform left its result.
struct Result {
    const double* re;
    const double* im;
};

// Runs all stages, ping-ponging between (ar, ai) and (br, bi). With src set, the input is
// the interleaved array src (re and im exchanged when swap) and (ar, ai) is only work space.
Result RunStages(const ComplexPlan& plan, const double* src, bool swap, double* ar, double* ai,
                 double* br, double* bi) {
    const int n = plan.n;
    size_t first = 0;
    bool inB = false;
    if (src != nullptr) {
        const Stage* st0 = plan.stages.empty() ? nullptr : &plan.stages[0];
        if (st0 != nullptr && st0->p == 4 && st0->m % 2 == 0) {
            if (swap) {
                StageRadix4First<true, true>(*st0, src, nullptr, br, bi);
            } else {
                StageRadix4First<true, false>(*st0, src, nullptr, br, bi);
            }
            first = 1;
            inB = true;
        } else {
            double* dr = swap ? ai : ar;
            double* di = swap ? ar : ai;
            for (int k = 0; k < n; ++k) {
                dr[k] = src[2 * k];
                di[k] = src[2 * k + 1];
            }
        }
    }
    for (size_t i = first; i < plan.stages.size(); ++i) {
        const Stage& st = plan.stages[i];
        const double* xr = inB ? br : ar;
        const double* xi = inB ? bi : ai;
        double* yr = inB ? ar : br;
        double* yi = inB ? ai : bi;
        switch (st.p) {
            case 4: StageRadix4(st, xr, xi, yr, yi); break;
            case 2: StageRadix2(st, xr, xi, yr, yi); break;
            case 3: StageOdd<3>(st, xr, xi, yr, yi); break;
            case 5: StageOdd<5>(st, xr, xi, yr, yi); break;
            default: StageOdd<7>(st, xr, xi, yr, yi); break;
        }
        inB = !inB;
    }
    return inB ? Result{br, bi} : Result{ar, ai};
}

// ---------------------------------------------------------------------------------------
// 3. Drivers
// ---------------------------------------------------------------------------------------

// The split arrays are powers of two long; laid end to end they would all start on the same
// cache sets and the butterflies' streams would evict each other. A few cache lines of gap
// between them spread the streams over different sets.
constexpr size_t kGap = 24;

size_t WorkSize(const ComplexPlan& plan) {
    if (!plan.bluestein) return 2 * static_cast<size_t>(plan.n) + 2 * kGap;
    return 4 * static_cast<size_t>(plan.padded) + 4 * kGap;
}

// Split input arrays and work space for one transform, from the calling thread's scratch.
struct Buffers {
    double* re;
    double* im;
    double* work;
};

// Forward DFT of plan.n points: from interleaved src (swapped when swap) if src is set, else
// from (ar, ai). (ar, ai) must hold n each, work WorkSize(plan).
Result Transform(const ComplexPlan& plan, const double* src, bool swap, double* ar, double* ai,
                 double* work) {
    const int n = plan.n;
    if (!plan.bluestein) return RunStages(plan, src, swap, ar, ai, work, work + n + kGap);
    // Bluestein: X_k = c_k * sum_m (x_m c_m) conj(c_{k-m}), the sum a cyclic convolution of
    // length padded done by FFT, pointwise product, inverse FFT (re/im swapped).
    const int L = plan.padded;
    double* ur = work;
    double* ui = ur + L + kGap;
    double* vr = ui + L + kGap;
    double* vi = vr + L + kGap;
    for (int k = 0; k < n; ++k) {
        double xr, xi;
        if (src != nullptr) {
            xr = src[2 * k + (swap ? 1 : 0)];
            xi = src[2 * k + (swap ? 0 : 1)];
        } else {
            xr = ar[k];
            xi = ai[k];
        }
        const double cr = plan.chirpR[k], ci = plan.chirpI[k];
        ur[k] = xr * cr - xi * ci;
        ui[k] = xr * ci + xi * cr;
    }
    for (int k = n; k < L; ++k) ur[k] = ui[k] = 0.0;
    const ComplexPlan& sub = *plan.sub;
    const Result u = RunStages(sub, nullptr, false, ur, ui, vr, vi);
    double* pr = const_cast<double*>(u.re);
    double* pi = const_cast<double*>(u.im);
    double* qr = pr == ur ? vr : ur;
    double* qi = pr == ur ? vi : ui;
    // Product, stored swapped so the next forward pass is an inverse one.
    for (int k = 0; k < L; ++k) {
        const double xr = pr[k], xi = pi[k];
        const double kr = plan.kernR[k], ki = plan.kernI[k];
        pi[k] = xr * kr - xi * ki;
        pr[k] = xr * ki + xi * kr;
    }
    const Result r = RunStages(sub, nullptr, false, pr, pi, qr, qi);
    for (int k = 0; k < n; ++k) {
        const double yr = r.im[k], yi = r.re[k];  // swap back
        const double cr = plan.chirpR[k], ci = plan.chirpI[k];
        ar[k] = yr * cr - yi * ci;
        ai[k] = yr * ci + yi * cr;
    }
    return Result{ar, ai};
}

std::shared_ptr<const ComplexPlan> PlanCache::ComplexLocked(int n) {
    auto it = complex_.find(n);
    if (it != complex_.end()) return it->second;
    auto plan = std::make_shared<ComplexPlan>();
    plan->n = n;
    std::vector<int> radices;
    if (Factorise(n, radices)) {
        BuildStages(*plan, radices);
    } else {
        plan->bluestein = true;
        int L = 1;
        while (L < 2 * n - 1) L *= 2;
        plan->padded = L;
        plan->sub = ComplexLocked(L).get();  // a power of two: never evicted
        plan->chirpR.resize(n);
        plan->chirpI.resize(n);
        const long long twoN = 2LL * n;
        for (int k = 0; k < n; ++k) {
            // e^{-j pi k^2 / n} = e^{-j 2 pi (k^2 mod 2n) / 2n}
            const long long kk = (static_cast<long long>(k) * k) % twoN;
            UnitRoot(kk, twoN, plan->chirpR[k], plan->chirpI[k]);
        }
        std::vector<double> br(L, 0.0), bi(L, 0.0), work(2 * static_cast<size_t>(L));
        const double scale = 1.0 / L;
        for (int k = 0; k < n; ++k) {
            br[k] = plan->chirpR[k] * scale;
            bi[k] = -plan->chirpI[k] * scale;
            if (k > 0) {
                br[L - k] = br[k];
                bi[L - k] = bi[k];
            }
        }
        const Result r = RunStages(*plan->sub, nullptr, false, br.data(), bi.data(), work.data(),
                                   work.data() + L);
        plan->kernR.assign(r.re, r.re + L);
        plan->kernI.assign(r.im, r.im + L);
    }
    if (!IsPowerOfTwo(n)) {
        if (oddOrder_.size() >= kKeptOddPlans) {
            complex_.erase(oddOrder_.front());
            oddOrder_.erase(oddOrder_.begin());
        }
        oddOrder_.push_back(n);
    }
    complex_.emplace(n, plan);
    return plan;
}

// Per-thread scratch, grown on demand and kept: after the first call for the largest size a
// thread uses, no transform allocates.
Buffers Scratch(const ComplexPlan& plan) {
    thread_local std::vector<double> buffer;
    const size_t n = static_cast<size_t>(plan.n);
    const size_t count = 2 * n + 3 * kGap + WorkSize(plan);
    if (buffer.size() < count) buffer.resize(count);
    Buffers b;
    b.re = buffer.data();
    b.im = b.re + n + kGap;
    b.work = b.im + n + 2 * kGap;
    return b;
}

bool ComplexDft(std::complex<double>* data, int n, bool inverse) {
    if (data == nullptr || n < 1) return false;
    if (n == 1) return true;
    const std::shared_ptr<const ComplexPlan> plan = Cache().Complex(n);
    const Buffers b = Scratch(*plan);
    double* raw = reinterpret_cast<double*>(data);  // std::complex is laid out as double[2]
    // The inverse is the forward DFT with re and im exchanged on the way in and out.
    const Result r = Transform(*plan, raw, inverse, b.re, b.im, b.work);
    if (inverse) {
        const double scale = 1.0 / n;
        for (int k = 0; k < n; ++k) {
            raw[2 * k] = r.im[k] * scale;
            raw[2 * k + 1] = r.re[k] * scale;
        }
    } else {
        for (int k = 0; k < n; ++k) {
            raw[2 * k] = r.re[k];
            raw[2 * k + 1] = r.im[k];
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// 4. Public entry points
// ---------------------------------------------------------------------------------------

bool IsRealFftSize(int n) { return n >= 2 && n <= kMaxRealFftSize && (n & (n - 1)) == 0; }

bool Fft(std::complex<double>* data, int n) { return ComplexDft(data, n, false); }
bool Ifft(std::complex<double>* data, int n) { return ComplexDft(data, n, true); }

// Real input x of length n seen as z[m] = x[2m] + j x[2m+1], m < n/2. With Z = DFT(z),
// E[k] = (Z[k] + conj Z[M-k]) / 2 and O[k] = (Z[k] - conj Z[M-k]) / 2j are the spectra of
// the even and odd samples, and X[k] = E + W^k O, X[M-k] = conj(E - W^k O), W = e^{-j2pi/n}.
bool RealFft(double* data, int n) {
    if (data == nullptr || !IsRealFftSize(n)) return false;
    const int M = n / 2;
    const std::shared_ptr<const RealPlan> plan = Cache().Real(n);
    const Buffers b = Scratch(*plan->half);
    const Result z = Transform(*plan->half, data, false, b.re, b.im, b.work);
    const double* zr = z.re;
    const double* zi = z.im;
    data[0] = zr[0] + zi[0];
    data[n - 1] = zr[0] - zi[0];
    for (int k = 1; k <= M / 2; ++k) {
        const int l = M - k;
        const double er = 0.5 * (zr[k] + zr[l]), ei = 0.5 * (zi[k] - zi[l]);
        // O = (Z[k] - conj Z[l]) / 2j
        const double or_ = 0.5 * (zi[k] + zi[l]), oi = -0.5 * (zr[k] - zr[l]);
        const double wr = plan->wr[k], wi = plan->wi[k];
        const double tr = or_ * wr - oi * wi, ti = or_ * wi + oi * wr;
        data[2 * k - 1] = er + tr;
        data[2 * k] = ei + ti;
        if (l != k) {
            data[2 * l - 1] = er - tr;
            data[2 * l] = ti - ei;
        }
    }
    return true;
}

// The way back: E = (X[k] + conj X[M-k]) / 2, O = (X[k] - conj X[M-k]) W^{-k} / 2,
// Z = E + j O, z = IDFT(Z), x[2m] = Re z, x[2m+1] = Im z.
bool RealIfft(double* data, int n) {
    if (data == nullptr || !IsRealFftSize(n)) return false;
    const int M = n / 2;
    const std::shared_ptr<const RealPlan> plan = Cache().Real(n);
    const Buffers b = Scratch(*plan->half);
    // Z is stored swapped (re in zi, im in zr) so the forward kernels invert it.
    double* zr = b.re;
    double* zi = b.im;
    const double scale = 1.0 / n;
    {
        const double x0 = data[0], xm = data[n - 1];
        zi[0] = (x0 + xm) * scale;
        zr[0] = (x0 - xm) * scale;
    }
    for (int k = 1; k <= M / 2; ++k) {
        const int l = M - k;
        const double xkr = data[2 * k - 1], xki = data[2 * k];
        const double xlr = data[2 * l - 1], xli = data[2 * l];
        const double er = xkr + xlr, ei = xki - xli;       // 2E
        const double dr = xkr - xlr, di = xki + xli;       // 2 W^k O
        const double wr = plan->wr[k], wi = -plan->wi[k];  // W^{-k}
        const double or_ = dr * wr - di * wi, oi = dr * wi + di * wr;
        // Z[k] = E + j O, Z[l] = conj(E) + j conj(O)
        zi[k] = (er - oi) * scale;
        zr[k] = (ei + or_) * scale;
        if (l != k) {
            zi[l] = (er + oi) * scale;
            zr[l] = (or_ - ei) * scale;
        }
    }
    const Result z = Transform(*plan->half, nullptr, false, zr, zi, b.work);
    for (int m = 0; m < M; ++m) {
        data[2 * m] = z.im[m];
        data[2 * m + 1] = z.re[m];
    }
    return true;
}

}  // namespace rq::dsp
