// Fft.cpp - plans and kernels behind Fft.h.
//
// Sections
//   1. Plans: stage lists, twiddle tables, Bluestein chirps, the per-size cache
//   2. Kernels: Stockham autosort stages on split (re[], im[]) arrays
//   3. Drivers: complex DFT, Bluestein, real FFT split step
//   4. Public entry points
//
// The kernels work on split arrays because the inner loops then run over contiguous
// doubles with one twiddle per loop, which the compiler turns into packed SIMD code. The
// cost is one interleave pass in and one out. The inverse transform reuses the forward
// kernels: swapping re and im before and after a forward DFT gives the unnormalised
// inverse, so there is a single set of kernels to get right.
#include "dsp/Fft.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

bool Factorise(int n, std::vector<int>& radices) {
  radices.clear();
  int r = n;
  while (r % 4 == 0) { radices.push_back(4); r /= 4; }
  for (int p : {2, 3, 5, 7}) {
    while (r % p == 0) { radices.push_back(p); r /= p; }
  }
  return r == 1;
}

void BuildStages(ComplexPlan& plan, const std::vector<int>& radices) {
  int len = plan.n;
  int s = 1;
  // Radix 4 first, the odd one (2, 3, ...) last: the last stage has m == 1 and needs no
  // twiddles, the wide radix-4 stages do the bulk of the work with wide strides.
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

class PlanCache {
public:
  const ComplexPlan* Complex(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ComplexLocked(n);
  }
  const RealPlan* Real(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = real_.find(n);
    if (it != real_.end()) return it->second.get();
    auto plan = std::make_unique<RealPlan>();
    plan->n = n;
    plan->half = ComplexLocked(n / 2);
    const int q = n / 4;
    plan->wr.resize(q + 1);
    plan->wi.resize(q + 1);
    for (int k = 0; k <= q; ++k) UnitRoot(k, n, plan->wr[k], plan->wi[k]);
    const RealPlan* out = plan.get();
    real_.emplace(n, std::move(plan));
    return out;
  }

private:
  const ComplexPlan* ComplexLocked(int n);

  std::mutex mutex_;
  std::map<int, std::unique_ptr<ComplexPlan>> complex_;
  std::map<int, std::unique_ptr<RealPlan>> real_;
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
typedef long long V2i __attribute__((vector_size(16)));

inline V2 Load(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }
inline V2 Splat(double v) { return V2{v, v}; }

// One radix-4 butterfly on T = double or V2: inputs a..d, outputs u0..u3 with twiddles
// applied (w1..w3 as re/im pairs). u1 = (a - c) - j (b - d), u3 = (a - c) + j (b - d).
template <typename T>
inline void Butterfly4(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, T w1r, T w1i, T w2r,
                       T w2i, T w3r, T w3i, T* ur, T* ui) {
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
// them go through one vector butterfly and the outputs are transposed on the way out.
void StageRadix4First(const Stage& st, const double* __restrict xr,
                      const double* __restrict xi, double* __restrict yr,
                      double* __restrict yi) {
  const int m = st.m;
  const double* t1r = st.twr.data();
  const double* t1i = st.twi.data();
  const double* t2r = t1r + m;
  const double* t2i = t1i + m;
  const double* t3r = t2r + m;
  const double* t3i = t2i + m;
  int j = 0;
  for (; j + 1 < m; j += 2) {
    V2 ur[4], ui[4];
    Butterfly4<V2>(Load(xr + j), Load(xi + j), Load(xr + j + m), Load(xi + j + m),
                   Load(xr + j + 2 * m), Load(xi + j + 2 * m), Load(xr + j + 3 * m),
                   Load(xi + j + 3 * m), Load(t1r + j), Load(t1i + j), Load(t2r + j),
                   Load(t2i + j), Load(t3r + j), Load(t3i + j), ur, ui);
    const V2i lo = {0, 2}, hi = {1, 3};
    double* y0r = yr + 4 * j;
    double* y0i = yi + 4 * j;
    Store(y0r, __builtin_shuffle(ur[0], ur[1], lo));
    Store(y0r + 2, __builtin_shuffle(ur[2], ur[3], lo));
    Store(y0r + 4, __builtin_shuffle(ur[0], ur[1], hi));
    Store(y0r + 6, __builtin_shuffle(ur[2], ur[3], hi));
    Store(y0i, __builtin_shuffle(ui[0], ui[1], lo));
    Store(y0i + 2, __builtin_shuffle(ui[2], ui[3], lo));
    Store(y0i + 4, __builtin_shuffle(ui[0], ui[1], hi));
    Store(y0i + 6, __builtin_shuffle(ui[2], ui[3], hi));
  }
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

// Later radix-4 stages: s is a power of four >= 4, so the q loop runs over whole vectors
// with one twiddle set per j.
void StageRadix4(const Stage& st, const double* __restrict xr, const double* __restrict xi,
                 double* __restrict yr, double* __restrict yi) {
  const int m = st.m, s = st.s;
  if (s == 1) {
    StageRadix4First(st, xr, xi, yr, yi);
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

// Odd radix p (3, 5, 7) by the symmetric pair form of the small DFT.
void StageOdd(const Stage& st, const double* __restrict xr, const double* __restrict xi,
              double* __restrict yr, double* __restrict yi) {
  const int p = st.p, m = st.m, s = st.s;
  const int h = (p - 1) / 2;
  double cs[4], sn[4];  // cos and sin of 2 pi k / p, k = 1..h
  for (int k = 1; k <= h; ++k) {
    double c, sv;
    UnitRoot(k, p, c, sv);
    cs[k] = c;
    sn[k] = -sv;
  }
  for (int j = 0; j < m; ++j) {
    for (int q = 0; q < s; ++q) {
      double vr[8] = {}, vi[8] = {}, ur[8] = {}, ui[8] = {};
      for (int r = 0; r < p; ++r) {
        vr[r] = xr[q + s * (j + m * r)];
        vi[r] = xi[q + s * (j + m * r)];
      }
      double sr[4] = {}, si[4] = {}, dr[4] = {}, di[4] = {};
      ur[0] = vr[0];
      ui[0] = vi[0];
      for (int r = 1; r <= h; ++r) {
        sr[r] = vr[r] + vr[p - r];
        si[r] = vi[r] + vi[p - r];
        dr[r] = vr[r] - vr[p - r];
        di[r] = vi[r] - vi[p - r];
        ur[0] += sr[r];
        ui[0] += si[r];
      }
      for (int t = 1; t <= h; ++t) {
        double ar = vr[0], ai = vi[0], br = 0, bi = 0;
        for (int r = 1; r <= h; ++r) {
          // cos is even and sin odd about p/2: fold r t mod p into 1..h
          const int k = (r * t) % p;
          const int kk = k <= h ? k : p - k;
          const double sgn = k <= h ? 1.0 : -1.0;
          ar += cs[kk] * sr[r];
          ai += cs[kk] * si[r];
          br += sgn * sn[kk] * dr[r];
          bi += sgn * sn[kk] * di[r];
        }
        // u_t = A - j B, u_{p-t} = A + j B
        ur[t] = ar + bi;
        ui[t] = ai - br;
        ur[p - t] = ar - bi;
        ui[p - t] = ai + br;
      }
      yr[q + s * p * j] = ur[0];
      yi[q + s * p * j] = ui[0];
      for (int t = 1; t < p; ++t) {
        const size_t at = static_cast<size_t>(t - 1) * m + j;
        const double wr = st.twr[at], wi = st.twi[at];
        yr[q + s * (p * j + t)] = ur[t] * wr - ui[t] * wi;
        yi[q + s * (p * j + t)] = ur[t] * wi + ui[t] * wr;
      }
    }
  }
}

// Runs all stages, ping-ponging between (ar, ai) and (br, bi). Returns true when the
// result ended in (br, bi).
bool RunStages(const ComplexPlan& plan, double* ar, double* ai, double* br, double* bi) {
  bool inB = false;
  for (const Stage& st : plan.stages) {
    const double* xr = inB ? br : ar;
    const double* xi = inB ? bi : ai;
    double* yr = inB ? ar : br;
    double* yi = inB ? ai : bi;
    switch (st.p) {
      case 4: StageRadix4(st, xr, xi, yr, yi); break;
      case 2: StageRadix2(st, xr, xi, yr, yi); break;
      default: StageOdd(st, xr, xi, yr, yi); break;
    }
    inB = !inB;
  }
  return inB;
}

// ---------------------------------------------------------------------------------------
// 3. Drivers
// ---------------------------------------------------------------------------------------

// Forward DFT of (ar, ai) in place for any plan. work must hold WorkSize(plan) doubles.
size_t WorkSize(const ComplexPlan& plan) {
  if (!plan.bluestein) return 2 * static_cast<size_t>(plan.n);
  return 4 * static_cast<size_t>(plan.padded);
}

void Transform(const ComplexPlan& plan, double* ar, double* ai, double* work) {
  const int n = plan.n;
  if (!plan.bluestein) {
    double* br = work;
    double* bi = work + n;
    if (RunStages(plan, ar, ai, br, bi)) {
      for (int k = 0; k < n; ++k) {
        ar[k] = br[k];
        ai[k] = bi[k];
      }
    }
    return;
  }
  // Bluestein: X_k = c_k * sum_m (x_m c_m) conj(c_{k-m}), the sum a cyclic convolution of
  // length padded done by FFT, pointwise product, inverse FFT (re/im swapped).
  const int L = plan.padded;
  double* ur = work;
  double* ui = work + L;
  double* vr = work + 2 * L;
  double* vi = work + 3 * L;
  for (int k = 0; k < n; ++k) {
    const double cr = plan.chirpR[k], ci = plan.chirpI[k];
    ur[k] = ar[k] * cr - ai[k] * ci;
    ui[k] = ar[k] * ci + ai[k] * cr;
  }
  for (int k = n; k < L; ++k) ur[k] = ui[k] = 0.0;
  const ComplexPlan& sub = *plan.sub;
  const bool inV = RunStages(sub, ur, ui, vr, vi);
  double* pr = inV ? vr : ur;
  double* pi = inV ? vi : ui;
  double* qr = inV ? ur : vr;
  double* qi = inV ? ui : vi;
  // Product, stored swapped so the next forward pass is an inverse one.
  for (int k = 0; k < L; ++k) {
    const double xr = pr[k], xi = pi[k];
    const double kr = plan.kernR[k], ki = plan.kernI[k];
    pi[k] = xr * kr - xi * ki;
    pr[k] = xr * ki + xi * kr;
  }
  const bool inQ = RunStages(sub, pr, pi, qr, qi);
  const double* rr = inQ ? qr : pr;
  const double* ri = inQ ? qi : pi;
  for (int k = 0; k < n; ++k) {
    const double yr = ri[k], yi = rr[k];  // swap back
    const double cr = plan.chirpR[k], ci = plan.chirpI[k];
    ar[k] = yr * cr - yi * ci;
    ai[k] = yr * ci + yi * cr;
  }
}

const ComplexPlan* PlanCache::ComplexLocked(int n) {
  auto it = complex_.find(n);
  if (it != complex_.end()) return it->second.get();
  auto plan = std::make_unique<ComplexPlan>();
  plan->n = n;
  std::vector<int> radices;
  if (Factorise(n, radices)) {
    BuildStages(*plan, radices);
  } else {
    plan->bluestein = true;
    int L = 1;
    while (L < 2 * n - 1) L *= 2;
    plan->padded = L;
    plan->sub = ComplexLocked(L);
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
    Transform(*plan->sub, br.data(), bi.data(), work.data());
    plan->kernR = std::move(br);
    plan->kernI = std::move(bi);
  }
  const ComplexPlan* out = plan.get();
  complex_.emplace(n, std::move(plan));
  return out;
}

// Per-thread scratch, grown on demand and kept: after the first call for the largest size a
// thread uses, no transform allocates.
double* Scratch(size_t count) {
  thread_local std::vector<double> buffer;
  if (buffer.size() < count) buffer.resize(count);
  return buffer.data();
}

bool ComplexDft(std::complex<double>* data, int n, bool inverse) {
  if (data == nullptr || n < 1) return false;
  if (n == 1) return true;
  const ComplexPlan* plan = Cache().Complex(n);
  double* s = Scratch(2 * static_cast<size_t>(n) + WorkSize(*plan));
  double* re = s;
  double* im = s + n;
  double* raw = reinterpret_cast<double*>(data);  // std::complex is laid out as double[2]
  // The inverse is the forward DFT with re and im exchanged on the way in and out.
  double* inR = inverse ? im : re;
  double* inI = inverse ? re : im;
  for (int k = 0; k < n; ++k) {
    inR[k] = raw[2 * k];
    inI[k] = raw[2 * k + 1];
  }
  Transform(*plan, re, im, s + 2 * static_cast<size_t>(n));
  if (inverse) {
    const double scale = 1.0 / n;
    for (int k = 0; k < n; ++k) {
      raw[2 * k] = inR[k] * scale;
      raw[2 * k + 1] = inI[k] * scale;
    }
  } else {
    for (int k = 0; k < n; ++k) {
      raw[2 * k] = re[k];
      raw[2 * k + 1] = im[k];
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
  const RealPlan* plan = Cache().Real(n);
  double* s = Scratch(2 * static_cast<size_t>(M) + WorkSize(*plan->half));
  double* zr = s;
  double* zi = s + M;
  for (int m = 0; m < M; ++m) {
    zr[m] = data[2 * m];
    zi[m] = data[2 * m + 1];
  }
  if (M > 1) Transform(*plan->half, zr, zi, s + 2 * static_cast<size_t>(M));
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
  const RealPlan* plan = Cache().Real(n);
  double* s = Scratch(2 * static_cast<size_t>(M) + WorkSize(*plan->half));
  // Z is stored swapped (re in zi, im in zr) so the forward kernels invert it.
  double* zr = s;
  double* zi = s + M;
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
    const double er = xkr + xlr, ei = xki - xli;  // 2E
    const double dr = xkr - xlr, di = xki + xli;  // 2 W^k O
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
  if (M > 1) Transform(*plan->half, zr, zi, s + 2 * static_cast<size_t>(M));
  for (int m = 0; m < M; ++m) {
    data[2 * m] = zi[m];
    data[2 * m + 1] = zr[m];
  }
  return true;
}

}  // namespace rq::dsp
