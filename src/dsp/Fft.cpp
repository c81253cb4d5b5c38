// Fft.cpp - plans, the plan cache and the drivers behind Fft.h.
//
// Sections
//   1. Plans: stage lists, twiddle tables, Bluestein chirps
//   2. The cache: which plans stay, which go when the work that needed them ends
//   3. Drivers: kernel choice, scratch space, complex DFT, Bluestein
//   4. Public entry points, the real FFT around its split and join steps
//
// The stage kernels (FftKernels.inc, built once per instruction set, see SimdKernels.h)
// work on split (re[], im[]) arrays because the inner loops then run over contiguous
// doubles with one twiddle set per loop, as many lanes at a time as the processor's
// vectors hold. The first stage reads the caller's interleaved data
// itself, so only the way out costs a pass. The inverse transform reuses the forward
// kernels: swapping re and im before and after a forward DFT gives the unnormalised inverse,
// so there is one set of kernels to get right.
#include "dsp/Fft.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dsp/SimdKernels.h"
#include "dsp/Simd.h"

namespace rq::dsp {
namespace {

// ---------------------------------------------------------------------------------------
// 1. Plans
// ---------------------------------------------------------------------------------------

constexpr long double kTwoPiL = 6.283185307179586476925286766559005768L;

// One Stockham stage (see simdk::StageView), with its tables.
struct Stage {
    int p = 0;
    int m = 0;
    int s = 0;
    std::vector<double> twr, twi;
    std::vector<double> cs, sn;  // odd p: cos, sin of 2 pi k / p, k = 0 .. (p-1)/2
};

struct ComplexPlan {
    int n = 0;
    std::vector<Stage> stages;  // empty for n == 1 or when bluestein
    std::vector<simdk::StageView> views;
    // Bluestein: chirp c_k = e^{-j pi k^2 / n}, and the transform of the conjugate chirp,
    // already divided by the padded length, so one pointwise product does the convolution.
    bool bluestein = false;
    int padded = 0;
    std::shared_ptr<const ComplexPlan> sub;  // power-of-two plan of length padded
    std::vector<double> chirpR, chirpI;
    std::vector<double> kernR, kernI;

    size_t Bytes() const {
        size_t d = chirpR.size() + chirpI.size() + kernR.size() + kernI.size();
        for (const Stage& st : stages)
            d += st.twr.size() + st.twi.size() + st.cs.size() + st.sn.size();
        return d * sizeof(double) + views.size() * sizeof(simdk::StageView) + sizeof(*this);
    }
};

struct RealPlan {
    int n = 0;
    std::shared_ptr<const ComplexPlan> half;  // complex plan of n/2
    std::vector<double> wr, wi;               // e^{-j 2 pi k / n}, k = 0 .. n/4

    size_t Bytes() const { return (wr.size() + wi.size()) * sizeof(double) + sizeof(*this); }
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
        if (p % 2 == 1) {
            for (int k = 0; k <= (p - 1) / 2; ++k) {
                double c, sv;
                UnitRoot(k, p, c, sv);
                st.cs.push_back(c);
                st.sn.push_back(-sv);
            }
        }
        plan.stages.push_back(std::move(st));
        len /= p;
        s *= p;
    }
    for (const Stage& st : plan.stages) {
        plan.views.push_back({st.p, st.m, st.s, st.twr.data(), st.twi.data(),
                              st.cs.empty() ? nullptr : st.cs.data(),
                              st.sn.empty() ? nullptr : st.sn.data()});
    }
}

// ---------------------------------------------------------------------------------------
// 2. The cache
// ---------------------------------------------------------------------------------------

// Plans whose kernels run on at most kKeptFftPoints points serve every file the program
// loads and stay (powers of two for the life of the process, the other lengths, which come
// and go with the selections they are made for, as the kKeptOddPlans most recent ones).
// Larger ones, and the scratch they need, are kept only while an FftPlanScope lives; a plan
// still in use by a thread lives on through its shared_ptr until that transform ends.
constexpr size_t kKeptOddPlans = 32;

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The longest complex kernel an n-point complex plan runs (its padded length for Bluestein).
long long KernelPoints(int n) {
    std::vector<int> radices;
    if (Factorise(n, radices)) return n;
    long long l = 1;
    while (l < 2LL * n - 1) l *= 2;
    return l;
}

bool IsLarge(long long points) { return points > kKeptFftPoints; }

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
        plan->half = ComplexLocked(n / 2);
        const int q = n / 4;
        plan->wr.resize(q + 1);
        plan->wi.resize(q + 1);
        for (int k = 0; k <= q; ++k) UnitRoot(k, n, plan->wr[k], plan->wi[k]);
        if (Keeps(n / 2)) real_.emplace(n, plan);
        return plan;
    }
    void OpenScope() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++scopes_;
    }
    void CloseScope() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--scopes_ > 0) return;
        for (auto it = real_.begin(); it != real_.end();) {
            it = IsLarge(it->first / 2) ? real_.erase(it) : std::next(it);
        }
        for (auto it = complex_.begin(); it != complex_.end();) {
            it = IsLarge(KernelPoints(it->first)) ? complex_.erase(it) : std::next(it);
        }
    }
    size_t Bytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t b = 0;
        for (const auto& e : complex_) b += e.second->Bytes();
        for (const auto& e : real_) b += e.second->Bytes();
        return b;
    }

private:
    std::shared_ptr<const ComplexPlan> ComplexLocked(int n);
    bool Keeps(int complexN) const { return scopes_ > 0 || !IsLarge(KernelPoints(complexN)); }

    std::mutex mutex_;
    std::map<int, std::shared_ptr<const ComplexPlan>> complex_;
    std::map<int, std::shared_ptr<const RealPlan>> real_;
    std::vector<int> oddOrder_;  // lengths other than powers of two, oldest first
    int scopes_ = 0;             // FftPlanScope objects alive
};

PlanCache& Cache() {
    static PlanCache cache;
    return cache;
}

// ---------------------------------------------------------------------------------------
// 3. Drivers
// ---------------------------------------------------------------------------------------

const simdk::KernelTable& Kernels() { return simdk::Table(); }

// Where a transform left its result.
struct Result {
    const double* re;
    const double* im;
};

Result RunStages(const simdk::KernelTable& k, const ComplexPlan& plan, const double* src, bool swap,
                 double* ar, double* ai, double* br, double* bi) {
    const bool inB = k.runStages(plan.views.data(), static_cast<int>(plan.views.size()), plan.n,
                                 src, swap, ar, ai, br, bi);
    return inB ? Result{br, bi} : Result{ar, ai};
}

// The split arrays are powers of two long; laid end to end they would all start on the same
// cache sets and the butterflies' streams would evict each other. A few cache lines of gap
// between them spread the streams over different sets.
constexpr size_t kGap = 24;

size_t WorkSize(const ComplexPlan& plan) {
    if (!plan.bluestein) return 2 * static_cast<size_t>(plan.n) + 2 * kGap;
    return 4 * static_cast<size_t>(plan.padded) + 4 * kGap;
}

// Forward DFT of plan.n points: from interleaved src (swapped when swap) if src is set, else
// from (ar, ai). (ar, ai) must hold n each, work WorkSize(plan).
Result Transform(const simdk::KernelTable& kt, const ComplexPlan& plan, const double* src,
                 bool swap, double* ar, double* ai, double* work) {
    const int n = plan.n;
    if (!plan.bluestein) return RunStages(kt, plan, src, swap, ar, ai, work, work + n + kGap);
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
    const Result u = RunStages(kt, sub, nullptr, false, ur, ui, vr, vi);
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
    const Result r = RunStages(kt, sub, nullptr, false, pr, pi, qr, qi);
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
        const Result r = RunStages(Kernels(), *plan->sub, nullptr, false, br.data(), bi.data(),
                                   work.data(), work.data() + L);
        plan->kernR.assign(r.re, r.re + L);
        plan->kernI.assign(r.im, r.im + L);
    }
    if (!Keeps(n)) return plan;  // lives as long as the transform that asked for it
    if (!IsPowerOfTwo(n) && !IsLarge(KernelPoints(n))) {  // large ones go with their scope
        if (oddOrder_.size() >= kKeptOddPlans) {
            complex_.erase(oddOrder_.front());
            oddOrder_.erase(oddOrder_.begin());
        }
        oddOrder_.push_back(n);
    }
    complex_.emplace(n, plan);
    return plan;
}

// Scratch space. Each thread keeps one buffer for the plans the cache keeps for good, so a
// transform of a size already planned allocates nothing; a larger transform gets a buffer of
// its own for the call (its cost is small beside the transform's), so no thread is left
// holding one.
//
// The kept buffers belong to one list, and a thread reaches its own through a plain
// thread_local pointer, never through a thread_local object with a destructor: the 32-bit
// Windows compiler registers such a destructor with the wrong calling convention (it is
// handed its object on the stack but reads it from ECX), so each ending worker thread left
// its buffer behind, megabytes per computation in the DLL, and the registration pins the
// DLL in the host's process besides. A thread gives its buffer back with
// ReleaseThreadFftScratch(), which the dsp layer's threads do as they end (dsp/Parallel.h);
// what no thread gave back goes with the list, when the process ends or the DLL unloads.
std::atomic<size_t> gScratchBytes{0};

struct ThreadScratch {
    std::vector<double> buffer;
    ~ThreadScratch() { gScratchBytes -= buffer.capacity() * sizeof(double); }
    void Grow(size_t count) {
        gScratchBytes -= buffer.capacity() * sizeof(double);
        buffer.resize(count);
        gScratchBytes += buffer.capacity() * sizeof(double);
    }
};

class ScratchList {
public:
    ThreadScratch* Make() {
        auto s = std::make_unique<ThreadScratch>();
        ThreadScratch* raw = s.get();
        std::lock_guard<std::mutex> lock(mutex_);
        all_.push_back(std::move(s));
        return raw;
    }
    void Release(ThreadScratch* s) {
        std::unique_ptr<ThreadScratch> gone;  // freed outside the lock
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& p : all_) {
            if (p.get() != s) continue;
            gone = std::move(p);
            p = std::move(all_.back());
            all_.pop_back();
            break;
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<ThreadScratch>> all_;
};

ScratchList& Scratches() {
    static ScratchList list;
    return list;
}

thread_local ThreadScratch* tScratch = nullptr;  // this thread's kept buffer, in Scratches()

// What a kept plan of the largest kept length needs (a Bluestein plan padded to it).
constexpr size_t kKeptScratch = 6 * kKeptFftPoints + 7 * kGap;

// Split input arrays and work space for one transform.
class Buffers {
public:
    explicit Buffers(const ComplexPlan& plan) {
        const size_t n = static_cast<size_t>(plan.n);
        const size_t count = 2 * n + 3 * kGap + WorkSize(plan);
        double* base;
        if (count <= kKeptScratch) {
            if (tScratch == nullptr) tScratch = Scratches().Make();
            if (tScratch->buffer.size() < count) tScratch->Grow(count);
            base = tScratch->buffer.data();
        } else {
            own_.resize(count);
            base = own_.data();
        }
        re = base;
        im = re + n + kGap;
        work = im + n + 2 * kGap;
    }
    double* re;
    double* im;
    double* work;

private:
    std::vector<double> own_;  // a large transform's buffer, freed with it
};

// Real plans (n <= kMaxRealFftSize, so n / 2 <= kKeptFftPoints) stay in the cache for the
// life of the process: each thread remembers the ones it used and skips the cache's lock.
const RealPlan* KeptRealPlan(int n) {
    static_assert(kMaxRealFftSize / 2 <= kKeptFftPoints);
    thread_local const RealPlan* known[32] = {};
    int bit = 0;
    while ((1 << bit) < n) ++bit;
    if (known[bit] == nullptr) known[bit] = Cache().Real(n).get();
    return known[bit];
}

bool ComplexDft(std::complex<double>* data, int n, bool inverse) {
    if (data == nullptr || n < 1) return false;
    if (n == 1) return true;
    // Powers of two up to kKeptFftPoints stay in the cache for good (see KeptRealPlan);
    // other lengths may be evicted, so the transform holds a reference while it runs.
    std::shared_ptr<const ComplexPlan> held;
    const ComplexPlan* plan;
    if (IsPowerOfTwo(n) && n <= kKeptFftPoints) {
        thread_local const ComplexPlan* known[32] = {};
        int bit = 0;
        while ((1 << bit) < n) ++bit;
        if (known[bit] == nullptr) known[bit] = Cache().Complex(n).get();
        plan = known[bit];
    } else {
        held = Cache().Complex(n);
        plan = held.get();
    }
    const simdk::KernelTable& kt = Kernels();
    const Buffers b(*plan);
    double* raw = reinterpret_cast<double*>(data);  // std::complex is laid out as double[2]
    // The inverse is the forward DFT with re and im exchanged on the way in and out.
    const Result r = Transform(kt, *plan, raw, inverse, b.re, b.im, b.work);
    if (inverse) {
        kt.interleave(r.im, r.re, n, 1.0 / n, raw);
    } else {
        kt.interleave(r.re, r.im, n, 1.0, raw);  // times 1: the same bits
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
    const RealPlan* plan = KeptRealPlan(n);
    const simdk::KernelTable& kt = Kernels();
    const Buffers b(*plan->half);
    const Result z = Transform(kt, *plan->half, data, false, b.re, b.im, b.work);
    kt.realSplit(z.re, z.im, plan->wr.data(), plan->wi.data(), n, data);
    return true;
}

// The way back: E = (X[k] + conj X[M-k]) / 2, O = (X[k] - conj X[M-k]) W^{-k} / 2,
// Z = E + j O, z = IDFT(Z), x[2m] = Re z, x[2m+1] = Im z.
bool RealIfft(double* data, int n) {
    if (data == nullptr || !IsRealFftSize(n)) return false;
    const int M = n / 2;
    const RealPlan* plan = KeptRealPlan(n);
    const simdk::KernelTable& kt = Kernels();
    const Buffers b(*plan->half);
    // Z is stored swapped (re in zi, im in zr) so the forward kernels invert it.
    double* zr = b.re;
    double* zi = b.im;
    kt.realJoin(data, plan->wr.data(), plan->wi.data(), n, 1.0 / n, zr, zi);
    const Result z = Transform(kt, *plan->half, nullptr, false, zr, zi, b.work);
    kt.interleave(z.im, z.re, M, 1.0, data);
    return true;
}

FftPlanScope::FftPlanScope() { Cache().OpenScope(); }

FftPlanScope::~FftPlanScope() { Cache().CloseScope(); }

size_t FftCachedBytes() { return Cache().Bytes() + gScratchBytes.load(); }

void ReleaseThreadFftScratch() {
    if (tScratch == nullptr) return;
    Scratches().Release(tScratch);
    tScratch = nullptr;
}

}  // namespace rq::dsp
