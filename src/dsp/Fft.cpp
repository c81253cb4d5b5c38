// Fft.cpp - plans, the plan cache and the drivers behind Fft.h.
//
// Sections
//   1. Plans: stage lists, twiddle tables, Bluestein chirps
//   2. The cache: which plans stay, which go when the work that needed them ends
//   3. Kernel choice: instruction set and loop order, measured per size range
//   4. Drivers: scratch space, complex DFT, Bluestein
//   5. Public entry points, the real FFT around its split and join steps
//
// The stage kernels (FftKernels.inc, built once per instruction set, see SimdKernels.h)
// work on split (re[], im[]) arrays because the inner loops then run over contiguous
// doubles with one twiddle set per loop, as many lanes at a time as the processor's
// vectors hold. They come in two loop orders over the same butterflies: Stockham stages,
// each one pass over all the data, and levels of decimation in frequency in place, depth
// first, which finish a sub-problem while it is in a cache. Both read the caller's
// interleaved data themselves. The inverse transform reuses the forward kernels: swapping re
// and im before and after a forward DFT gives the unnormalised inverse, so there is one set
// of kernels to get right.
#include "dsp/Fft.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dsp/Parallel.h"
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
    bool kept = false;          // runs on at most kKeptFftPoints points (see section 2)
    std::vector<Stage> stages;  // empty for n == 1 or when bluestein
    std::vector<simdk::StageView> views;
    long long layout = 0;  // length of the in-place levels' work layout (LayDifLevels)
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

bool IsPowerOfTwo(long long n) { return n > 0 && (n & (n - 1)) == 0; }

// Exact sin/cos of 2 pi k / n: the index is reduced first, long double carries the rest.
void UnitRoot(long long k, long long n, double& c, double& s) {
    k %= n;
    if (k < 0) k += n;
    const long double a = kTwoPiL * static_cast<long double>(k) / static_cast<long double>(n);
    c = static_cast<double>(std::cos(a));
    s = -static_cast<double>(std::sin(a));
}

// Runs fill(begin, end) over [0, count) in pieces, on several threads when there are many:
// a twiddle's long-double sine and cosine cost about a quarter of a microsecond, so the
// tables of a million-point plan would take a quarter of a second on one core. Each entry
// is computed on its own, so the tables do not depend on the threads.
template <typename Fill>
void FillTable(long long count, const Fill& fill) {
    constexpr long long kPiece = 16384;
    if (count <= 2 * kPiece) {
        fill(0LL, count);
        return;
    }
    const int pieces = static_cast<int>((count + kPiece - 1) / kPiece);
    ParallelFor(
        pieces, [&](int i) { fill(i * kPiece, std::min(count, (i + 1) * kPiece)); },
        [](int) { return true; }, static_cast<double>(kPiece) * 250.0);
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
    const int n = plan.n;
    // For a power of two every level's twiddle w_len^e is w_n^(e n / len) bit for bit (the
    // long-double angle 2 pi e / len is the same number: scaling by a power of two is
    // exact), so one table of the n-th roots up to the first level's 3 n / 4 serves them all.
    std::vector<double> rootR, rootI;
    if (IsPowerOfTwo(n) && radices.size() > 1) {
        const long long count = 3LL * n / 4;
        rootR.resize(count);
        rootI.resize(count);
        FillTable(count, [&](long long b, long long e) {
            for (long long k = b; k < e; ++k) UnitRoot(k, n, rootR[k], rootI[k]);
        });
    }
    int len = n;
    int s = 1;
    for (int p : radices) {
        Stage st;
        st.p = p;
        st.m = len / p;
        st.s = s;
        st.twr.resize(static_cast<size_t>(st.m) * (p - 1));
        st.twi.resize(st.twr.size());
        const int m = st.m;
        const int level = len;
        FillTable(m, [&](long long b, long long e) {
            for (long long j = b; j < e; ++j) {
                for (int t = 1; t < p; ++t) {
                    const size_t at = static_cast<size_t>(t - 1) * m + j;
                    if (!rootR.empty()) {
                        const long long k = j * t * (n / level);
                        st.twr[at] = rootR[k];
                        st.twi[at] = rootI[k];
                    } else {
                        UnitRoot(j * t, level, st.twr[at], st.twi[at]);
                    }
                }
            }
        });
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
                              st.sn.empty() ? nullptr : st.sn.data(), 0, 0});
    }
    plan.layout = simdk::LayDifLevels(plan.views.data(), static_cast<int>(plan.views.size()));
}

// The longest complex kernel an n-point complex plan runs (its padded length for Bluestein).
long long KernelPoints(int n) {
    std::vector<int> radices;
    if (Factorise(n, radices)) return n;
    long long l = 1;
    while (l < 2LL * n - 1) l *= 2;
    return l;
}

bool IsLarge(long long points) { return points > kKeptFftPoints; }

std::atomic<size_t> gPlansBuilt{0};

// ---------------------------------------------------------------------------------------
// 2. The cache
// ---------------------------------------------------------------------------------------

// Plans whose kernels run on at most kKeptFftPoints points serve every file the program
// loads and stay (powers of two for the life of the process, the other lengths, which come
// and go with the selections they are made for, as the kKeptOddPlans most recent ones of
// each kind). Larger ones, and the scratch they need, are kept only while an FftPlanScope
// lives; without one a plan lives as long as the transforms using it, and while it does
// another thread asking for the same size gets the same plan.
//
// The lock guards only the maps: a plan is built outside it, once, by the first thread that
// asks for its size (the others asking for that size wait for it, threads asking for other
// sizes do not).
constexpr size_t kKeptOddPlans = 32;

template <typename Plan>
struct Entry {
    std::once_flag once;
    std::shared_ptr<const Plan> plan;
    std::atomic<bool> ready{false};
};

template <typename Plan>
struct Slot {
    std::shared_ptr<Entry<Plan>> held;  // the cache keeps the plan
    std::weak_ptr<Entry<Plan>> seen;    // the plan while anyone uses it
    bool large = false;
};

// A large transform's scratch, kept for the next one while a scope lives.
struct BigScratch {
    std::unique_ptr<double[]> data;
    size_t count = 0;
};

std::shared_ptr<const ComplexPlan> BuildComplex(int n);
std::shared_ptr<const RealPlan> BuildReal(int n);

class PlanCache {
public:
    std::shared_ptr<const ComplexPlan> Complex(int n) {
        return Get(complex_, complexOdd_, n, KernelPoints(n), [n] { return BuildComplex(n); });
    }
    std::shared_ptr<const RealPlan> Real(int n) {
        return Get(real_, realOdd_, n, KernelPoints(n / 2), [n] { return BuildReal(n); });
    }
    void OpenScope() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++scopes_;
    }
    void CloseScope() {
        std::vector<std::shared_ptr<void>> dropped;  // freed after the lock
        std::vector<BigScratch> scratch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (--scopes_ > 0) return;
            Release(complex_, dropped);
            Release(real_, dropped);
            scratch.swap(scratch_);
        }
    }
    size_t Bytes() {
        std::vector<std::shared_ptr<void>> seen;  // freed after the lock
        std::lock_guard<std::mutex> lock(mutex_);
        size_t b = Sum(complex_, seen) + Sum(real_, seen);
        for (const BigScratch& s : scratch_) b += s.count * sizeof(double);
        return b;
    }

    // Scratch for a transform the cache does not keep scratch for: one kept from an earlier
    // transform while a scope lives, else a new one (not cleared: the kernels write before
    // they read).
    BigScratch TakeScratch(size_t count) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = 0; i < scratch_.size(); ++i) {
                if (scratch_[i].count >= count) {
                    BigScratch s = std::move(scratch_[i]);
                    scratch_.erase(scratch_.begin() + static_cast<std::ptrdiff_t>(i));
                    return s;
                }
            }
        }
        return BigScratch{std::unique_ptr<double[]>(new double[count]), count};
    }
    void GiveScratch(BigScratch s) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (scopes_ > 0) scratch_.push_back(std::move(s));
        // else it goes when s does, after the lock: that is fine, freeing takes no lock of ours
    }

private:
    template <typename Plan, typename Build>
    std::shared_ptr<const Plan> Get(std::map<int, Slot<Plan>>& map, std::deque<int>& odd, int n,
                                    long long points, const Build& build) {
        std::shared_ptr<Entry<Plan>> e;
        std::shared_ptr<void> evicted;  // freed after the lock
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Slot<Plan>& slot = map[n];
            slot.large = IsLarge(points);
            e = slot.held ? slot.held : slot.seen.lock();
            if (e == nullptr) {
                if (map.size() > 4 * kKeptOddPlans + 64) Sweep(map, n);
                e = std::make_shared<Entry<Plan>>();
                slot.seen = e;
            }
            if (slot.held == nullptr && (scopes_ > 0 || !slot.large)) {
                slot.held = e;
                if (!IsPowerOfTwo(n) && !slot.large) {
                    odd.push_back(n);
                    if (odd.size() > kKeptOddPlans) {
                        auto it = map.find(odd.front());
                        if (it != map.end() && !it->second.large)
                            evicted = std::move(it->second.held);
                        odd.pop_front();
                    }
                }
            }
        }
        std::call_once(e->once, [&] {
            e->plan = build();
            e->ready.store(true, std::memory_order_release);
            ++gPlansBuilt;
        });
        return std::shared_ptr<const Plan>(e, e->plan.get());
    }
    // Slots whose plan has gone (the lock is held).
    template <typename Plan>
    static void Sweep(std::map<int, Slot<Plan>>& map, int keep) {
        for (auto it = map.begin(); it != map.end();) {
            const bool gone =
                it->first != keep && it->second.held == nullptr && it->second.seen.expired();
            it = gone ? map.erase(it) : std::next(it);
        }
    }
    template <typename Plan>
    static void Release(std::map<int, Slot<Plan>>& map, std::vector<std::shared_ptr<void>>& out) {
        for (auto& e : map) {
            if (e.second.large && e.second.held != nullptr) out.push_back(std::move(e.second.held));
        }
    }
    template <typename Plan>
    static size_t Sum(const std::map<int, Slot<Plan>>& map,
                      std::vector<std::shared_ptr<void>>& keep) {
        size_t b = 0;
        for (const auto& e : map) {
            std::shared_ptr<Entry<Plan>> p = e.second.held ? e.second.held : e.second.seen.lock();
            if (p != nullptr && p->ready.load(std::memory_order_acquire)) b += p->plan->Bytes();
            if (p != nullptr) keep.push_back(std::move(p));
        }
        return b;
    }

    std::mutex mutex_;
    std::map<int, Slot<ComplexPlan>> complex_;
    std::map<int, Slot<RealPlan>> real_;
    std::deque<int> complexOdd_, realOdd_;  // kept lengths other than powers of two, oldest first
    std::vector<BigScratch> scratch_;
    int scopes_ = 0;  // FftPlanScope objects alive
};

PlanCache& Cache() {
    static PlanCache cache;
    return cache;
}

// ---------------------------------------------------------------------------------------
// 3. Kernel choice
// ---------------------------------------------------------------------------------------

// A transform runs one instruction-set build in one loop order; all give the same bits.
// Which is fastest depends on the processor and the size: wider vectors are not always
// faster (a processor may run them at a lower clock or split them), and the in-place levels
// win once the data leaves the first-level cache on one processor and later on another. So
// the first transform of each size range (the power of two at or above its kernel's
// length, at most kKeptFftPoints) times every candidate on a transform of that size (the
// best of a few runs each, under 20 ms for the largest range) and keeps the fastest. Lengths
// other than powers of two run the stages, at the instruction set fastest for them.
struct Choice {
    const simdk::KernelTable* table;
    bool inPlace;
};

constexpr int kRanges = 18;  // 2^0 .. 2^17 = kKeptFftPoints
static_assert((1 << (kRanges - 1)) == kKeptFftPoints);

struct Timings {
    std::once_flag once;
    double ns[3][2];  // [level][in place], infinite where there is no such kernel
    std::atomic<int> calls{0};         // transforms of the range asked for so far
    std::atomic<bool> measured{false};  // ns holds the timings
};

// A range is timed once it has run this many transforms: the timing costs some tens of
// transforms of its size, which a process that makes only a few (one command-line run, one
// view) would never earn back. Until then it runs the widest instruction set in place, the
// order that is fastest on most processors.
constexpr int kCallsBeforeTiming = 64;

// Powers of two, and (stages only) lengths of other radices, which favour other builds: the
// odd radices gain more from wide vectors than the memory-bound powers of two.
Timings gTimings[kRanges];
Timings gMixedTimings[kRanges];
std::atomic<int> gPinned{-1};  // level * 2 + in place, -1: measured

const simdk::KernelTable* TableOf(int level) {
    switch (level) {
        case 2: return simdk::KernelsAvx512();
        case 1: return simdk::KernelsAvx2();
        default: return simdk::KernelsSse2();
    }
}

int RangeOf(long long points) {
    int r = 0;
    while (r < kRanges - 1 && (1LL << r) < points) ++r;
    return r;
}

void TimeCandidates(int range, bool mixed, long long points, Timings& t);

// The loop order of a length other than a power of two is its shape's: with a factor of 4
// the stages (their first stage vectorises over the butterflies, the later ones over the
// stride, which four divides), without one in place (the stages' strides would be odd or
// twice odd, too narrow for vectors; the levels vectorise over the butterflies).
Choice ChooseKernels(long long points, bool powerOfTwo, bool timeNow = false) {
    const int active = static_cast<int>(ActiveSimd());
    const int pinned = gPinned.load(std::memory_order_relaxed);
    const bool mixedInPlace = !powerOfTwo && points % 4 != 0;
    if (pinned >= 0) {
        const int level = std::min(pinned / 2, active);
        return Choice{TableOf(level), powerOfTwo ? pinned % 2 == 1 : mixedInPlace};
    }
    const int range = RangeOf(points);
    Timings& t = powerOfTwo ? gTimings[range] : gMixedTimings[range];
    if (!t.measured.load(std::memory_order_acquire)) {
        if (!timeNow && t.calls.fetch_add(1, std::memory_order_relaxed) + 1 < kCallsBeforeTiming)
            return Choice{TableOf(active), powerOfTwo || mixedInPlace};
        std::call_once(t.once, [&] {
            TimeCandidates(range, !powerOfTwo, points, t);
            t.measured.store(true, std::memory_order_release);
        });
    }
    // A short measurement sees one placement of the buffers in memory, and the stages pass
    // over all the data once per stage, so where the buffers lie relative to each other
    // weighs more on them: they, and narrower vectors, have to be clearly faster to be taken.
    int bestLevel = 0;
    bool bestInPlace = false;
    double best = std::numeric_limits<double>::infinity();
    for (int level = 0; level <= active; ++level) {
        for (int inPlace = 0; inPlace <= (powerOfTwo ? 1 : 0); ++inPlace) {
            const double handicap = (inPlace ? 1.0 : 1.1) * (1.0 + 0.05 * (active - level));
            const double cost = t.ns[level][inPlace] * handicap;
            if (cost < best) {
                best = cost;
                bestLevel = level;
                bestInPlace = inPlace == 1;
            }
        }
    }
    return Choice{TableOf(bestLevel), powerOfTwo ? bestInPlace : mixedInPlace};
}

// ---------------------------------------------------------------------------------------
// 4. Drivers
// ---------------------------------------------------------------------------------------

// Where a transform left its result.
struct Result {
    const double* re;
    const double* im;
};

// Where a transform puts its result: interleaved into dst (re and im exchanged when swap,
// every value times scale), or, when dst is null, split arrays.
struct Out {
    double* dst;
    bool swap;
    double scale;
};

constexpr Out kSplitOut = {nullptr, false, 1.0};

// The split arrays are powers of two long; laid end to end they would all start on the same
// cache sets and the butterflies' streams would evict each other. A few cache lines of gap
// between them spread the streams over different sets.
constexpr size_t kGap = 24;

bool InPlace(const ComplexPlan& plan, const Choice& c) {
    return c.inPlace && plan.views.size() >= 2;
}

// Work space of a plan of mixed radices: the two halves of the in-place levels' layout, or
// the Stockham stages' second pair of arrays and, for an interleaved input, their first.
size_t MixedWork(const ComplexPlan& plan, const Choice& c) {
    if (InPlace(plan, c)) return 2 * static_cast<size_t>(plan.layout) + 2 * kGap;
    return 4 * static_cast<size_t>(plan.n) + 4 * kGap;
}

size_t WorkSize(const ComplexPlan& plan, const Choice& c) {
    if (!plan.bluestein) return MixedWork(plan, c);
    return 2 * static_cast<size_t>(plan.padded) + 2 * kGap + MixedWork(*plan.sub, c);
}

// A plan of mixed radices (not Bluestein), forward: from the interleaved src (exchanged when
// swap) or the split (xr, xi), which it may overwrite; to `out`, or split: to (yr, yi), or,
// when yr is null, wherever the returned arrays say (the Stockham stages leave it in one of
// their pairs). The output may be the input. work: MixedWork(plan, c).
Result RunMixed(const Choice& c, const ComplexPlan& plan, const double* src, bool swap, double* xr,
                double* xi, double* work, const Out& out, double* yr, double* yi) {
    const simdk::KernelTable& kt = *c.table;
    const int n = plan.n;
    const int count = static_cast<int>(plan.views.size());
    if (InPlace(plan, c)) {
        double* wr = work;
        double* wi = work + plan.layout + kGap;
        kt.runDif(plan.views.data(), count, n, src, swap, xr, xi, wr, wi, out.dst, out.swap,
                  out.scale, yr, yi);
        return Result{yr, yi};
    }
    double* ar = xr;
    double* ai = xi;
    double* br = work;
    double* bi = br + n + kGap;
    if (src != nullptr) {
        ar = bi + n + kGap;
        ai = ar + n + kGap;
    }
    const bool inB = kt.runStages(plan.views.data(), count, n, src, swap, ar, ai, br, bi);
    const Result r = inB ? Result{br, bi} : Result{ar, ai};
    if (out.dst != nullptr) {
        kt.interleave(out.swap ? r.im : r.re, out.swap ? r.re : r.im, n, out.scale, out.dst);
    } else if (yr != nullptr && r.re != yr) {
        std::copy(r.re, r.re + n, yr);
        std::copy(r.im, r.im + n, yi);
        return Result{yr, yi};
    }
    return r;
}

// Forward DFT of plan.n points, from the interleaved src (exchanged when swap) or the split
// (xr, xi), which it may overwrite; to `out`, or split: to (yr, yi), or, when yr is null and
// the plan is not Bluestein's, wherever the returned arrays say (the output may be the
// input). work: WorkSize(plan, c).
Result Transform(const Choice& c, const ComplexPlan& plan, const double* src, bool swap, double* xr,
                 double* xi, double* work, const Out& out, double* yr, double* yi) {
    const int n = plan.n;
    if (!plan.bluestein) return RunMixed(c, plan, src, swap, xr, xi, work, out, yr, yi);
    // Bluestein: X_k = c_k * sum_m (x_m c_m) conj(c_{k-m}), the sum a cyclic convolution of
    // length padded done by FFT, pointwise product, inverse FFT (re/im swapped).
    const int L = plan.padded;
    double* ur = work;
    double* ui = ur + L + kGap;
    double* sub = ui + L + kGap;
    for (int k = 0; k < n; ++k) {
        double a, b;
        if (src != nullptr) {
            a = src[2 * k + (swap ? 1 : 0)];
            b = src[2 * k + (swap ? 0 : 1)];
        } else {
            a = xr[k];
            b = xi[k];
        }
        const double cr = plan.chirpR[k], ci = plan.chirpI[k];
        ur[k] = a * cr - b * ci;
        ui[k] = a * ci + b * cr;
    }
    for (int k = n; k < L; ++k) ur[k] = ui[k] = 0.0;
    const Result u = RunMixed(c, *plan.sub, nullptr, false, ur, ui, sub, kSplitOut, ur, ui);
    double* pr = const_cast<double*>(u.re);
    double* pi = const_cast<double*>(u.im);
    // Product, stored swapped so the next forward pass is an inverse one.
    for (int k = 0; k < L; ++k) {
        const double a = pr[k], b = pi[k];
        const double kr = plan.kernR[k], ki = plan.kernI[k];
        pi[k] = a * kr - b * ki;
        pr[k] = a * ki + b * kr;
    }
    const Result r = RunMixed(c, *plan.sub, nullptr, false, pr, pi, sub, kSplitOut, pr, pi);
    double* dst = out.dst;
    for (int k = 0; k < n; ++k) {
        const double a = r.im[k], b = r.re[k];  // swap back
        const double cr = plan.chirpR[k], ci = plan.chirpI[k];
        const double re = a * cr - b * ci, im = a * ci + b * cr;
        if (dst == nullptr) {
            yr[k] = re;
            yi[k] = im;
        } else {
            dst[2 * k] = (out.swap ? im : re) * out.scale;
            dst[2 * k + 1] = (out.swap ? re : im) * out.scale;
        }
    }
    return Result{yr, yi};
}

std::shared_ptr<const ComplexPlan> BuildComplex(int n) {
    auto plan = std::make_shared<ComplexPlan>();
    plan->n = n;
    plan->kept = !IsLarge(KernelPoints(n));
    std::vector<int> radices;
    if (Factorise(n, radices)) {
        BuildStages(*plan, radices);
        return plan;
    }
    plan->bluestein = true;
    int L = 1;
    while (L < 2 * n - 1) L *= 2;
    plan->padded = L;
    plan->sub = Cache().Complex(L);
    plan->chirpR.resize(n);
    plan->chirpI.resize(n);
    const long long twoN = 2LL * n;
    FillTable(n, [&](long long b, long long e) {
        for (long long k = b; k < e; ++k) {
            // e^{-j pi k^2 / n} = e^{-j 2 pi (k^2 mod 2n) / 2n}
            UnitRoot((k * k) % twoN, twoN, plan->chirpR[k], plan->chirpI[k]);
        }
    });
    std::vector<double> br(L, 0.0), bi(L, 0.0);
    const double scale = 1.0 / L;
    for (int k = 0; k < n; ++k) {
        br[k] = plan->chirpR[k] * scale;
        bi[k] = -plan->chirpI[k] * scale;
        if (k > 0) {
            br[L - k] = br[k];
            bi[L - k] = bi[k];
        }
    }
    const Choice c = ChooseKernels(L, true);
    std::vector<double> work(MixedWork(*plan->sub, c)), yr(L), yi(L);
    const Result r = RunMixed(c, *plan->sub, nullptr, false, br.data(), bi.data(), work.data(),
                              kSplitOut, yr.data(), yi.data());
    plan->kernR.assign(r.re, r.re + L);
    plan->kernI.assign(r.im, r.im + L);
    return plan;
}

std::shared_ptr<const RealPlan> BuildReal(int n) {
    auto plan = std::make_shared<RealPlan>();
    plan->n = n;
    plan->half = Cache().Complex(n / 2);
    const int q = n / 4;
    plan->wr.resize(q + 1);
    plan->wi.resize(q + 1);
    FillTable(q + 1, [&](long long b, long long e) {
        for (long long k = b; k < e; ++k) UnitRoot(k, n, plan->wr[k], plan->wi[k]);
    });
    return plan;
}

// Times each kernel build and loop order on a transform of about 2^range points (a mixed
// range on 15 times a power of two: radices 4, 2, 3 and 5), forward and back, which keeps
// the values bounded; the candidates take turns, so that a burst of other work on the
// machine falls on all of them, and the best of several turns counts (the first one only
// brings everything into the caches).
// The plan timed is the cache's when it is the one the transform that asked needs anyway,
// else one of its own that goes when the timing ends.
void TimeCandidates(int range, bool mixed, long long points, Timings& t) {
    for (auto& row : t.ns) row[0] = row[1] = std::numeric_limits<double>::infinity();
    const int n = mixed ? 15 << std::max(0, range - 4) : 1 << range;
    if (n < 2) {
        t.ns[0][0] = 0.0;
        return;
    }
    const std::shared_ptr<const ComplexPlan> plan =
        n == points ? Cache().Complex(n) : BuildComplex(n);
    std::vector<double> data(2 * static_cast<size_t>(n));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>(i % 7) - 3.0;
    struct Candidate {
        int level;
        int inPlace;
        Choice c;
        std::vector<double> work;
    };
    std::vector<Candidate> candidates;
    for (int level = 0; level <= static_cast<int>(DetectedSimd()); ++level) {
        for (int inPlace = 0; inPlace <= 1; ++inPlace) {
            const Choice c = {TableOf(level), inPlace == 1};
            if (c.table == nullptr || (c.inPlace && !InPlace(*plan, c))) continue;
            candidates.push_back({level, inPlace, c, std::vector<double>(WorkSize(*plan, c))});
        }
    }
    const Out fwd = {data.data(), false, 1.0}, inv = {data.data(), true, 1.0 / n};
    const int rounds = std::max(1, (1 << 13) / n);
    const int turns = n <= 4096 ? 6 : n <= 32768 ? 3 : 2;
    for (int turn = 0; turn <= turns; ++turn) {
        for (Candidate& k : candidates) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < rounds; ++r) {
                Transform(k.c, *plan, data.data(), false, nullptr, nullptr, k.work.data(), fwd,
                          nullptr, nullptr);
                Transform(k.c, *plan, data.data(), true, nullptr, nullptr, k.work.data(), inv,
                          nullptr, nullptr);
            }
            const std::chrono::duration<double, std::nano> d =
                std::chrono::steady_clock::now() - t0;
            double& best = t.ns[k.level][k.inPlace];
            if (turn > 0) best = std::min(best, d.count() / rounds);
        }
    }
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


// Split arrays (re, im: plan.n each, when asked for) and work space for one transform. Plans
// the cache keeps for good use the thread's kept buffer; larger ones a buffer of their own
// (kept by the cache while a scope lives).
class Buffers {
public:
    Buffers(const ComplexPlan& plan, const Choice& c, bool split) {
        const size_t n = split ? static_cast<size_t>(plan.n) : 0;
        const size_t count = 2 * n + 3 * kGap + WorkSize(plan, c);
        double* base;
        if (plan.kept) {
            if (tScratch == nullptr) tScratch = Scratches().Make();
            if (tScratch->buffer.size() < count) tScratch->Grow(count);
            base = tScratch->buffer.data();
        } else {
            big_ = Cache().TakeScratch(count);
            base = big_.data.get();
        }
        re = base;
        im = re + n + kGap;
        work = im + n + 2 * kGap;
    }
    ~Buffers() {
        if (big_.data != nullptr) Cache().GiveScratch(std::move(big_));
    }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;

    double* re;
    double* im;
    double* work;

private:
    BigScratch big_;
};

// Powers of two up to these sizes stay in the cache for the life of the process: each thread
// remembers the ones it used and skips the cache's lock.
const ComplexPlan* KeptComplexPlan(int n) {
    thread_local const ComplexPlan* known[32] = {};
    int bit = 0;
    while ((1 << bit) < n) ++bit;
    if (known[bit] == nullptr) known[bit] = Cache().Complex(n).get();
    return known[bit];
}

const RealPlan* KeptRealPlan(int n) {
    static_assert(kMaxRealFftSize / 2 <= kKeptFftPoints);
    thread_local const RealPlan* known[32] = {};
    int bit = 0;
    while ((1 << bit) < n) ++bit;
    if (known[bit] == nullptr) known[bit] = Cache().Real(n).get();
    return known[bit];
}

Choice ChoiceFor(const ComplexPlan& plan) {
    const long long points = plan.bluestein ? plan.padded : plan.n;
    return ChooseKernels(points, IsPowerOfTwo(points));
}

bool ComplexDft(std::complex<double>* data, int n, bool inverse) {
    if (data == nullptr || n < 1) return false;
    if (n == 1) return true;
    // Other lengths may be evicted, so the transform holds a reference while it runs.
    std::shared_ptr<const ComplexPlan> held;
    const ComplexPlan* plan;
    if (IsPowerOfTwo(n) && n <= kKeptFftPoints) {
        plan = KeptComplexPlan(n);
    } else {
        held = Cache().Complex(n);
        plan = held.get();
    }
    const Choice c = ChoiceFor(*plan);
    const Buffers b(*plan, c, false);
    double* raw = reinterpret_cast<double*>(data);  // std::complex is laid out as double[2]
    // The inverse is the forward DFT with re and im exchanged on the way in and out.
    const Out out = {raw, inverse, inverse ? 1.0 / n : 1.0};  // times 1: the same bits
    Transform(c, *plan, raw, inverse, nullptr, nullptr, b.work, out, nullptr, nullptr);
    return true;
}

// Real input x of length n seen as z[m] = x[2m] + j x[2m+1], m < n/2. With Z = DFT(z),
// E[k] = (Z[k] + conj Z[M-k]) / 2 and O[k] = (Z[k] - conj Z[M-k]) / 2j are the spectra of
// the even and odd samples, and X[k] = E + W^k O, X[M-k] = conj(E - W^k O), W = e^{-j2pi/n}.
void RealForward(const RealPlan& plan, double* data) {
    const ComplexPlan& half = *plan.half;
    const Choice c = ChoiceFor(half);
    const Buffers b(half, c, true);
    // The stages may leave Z where they end; the in-place levels and Bluestein need a place.
    const bool place = InPlace(half, c) || half.bluestein;
    const Result z = Transform(c, half, data, false, nullptr, nullptr, b.work, kSplitOut,
                               place ? b.re : nullptr, place ? b.im : nullptr);
    c.table->realSplit(z.re, z.im, plan.wr.data(), plan.wi.data(), plan.n, data);
}

// The way back: E = (X[k] + conj X[M-k]) / 2, O = (X[k] - conj X[M-k]) W^{-k} / 2,
// Z = E + j O, z = IDFT(Z), x[2m] = Re z, x[2m+1] = Im z.
void RealInverse(const RealPlan& plan, double* data) {
    const ComplexPlan& half = *plan.half;
    const Choice c = ChoiceFor(half);
    const Buffers b(half, c, true);
    // Z is stored swapped (re in zi, im in zr) so the forward kernels invert it.
    double* zr = b.re;
    double* zi = b.im;
    c.table->realJoin(data, plan.wr.data(), plan.wi.data(), plan.n, 1.0 / plan.n, zr, zi);
    Transform(c, half, nullptr, false, zr, zi, b.work, Out{data, true, 1.0}, nullptr, nullptr);
}

// Any even length: the plans of powers of two up to kMaxRealFftSize are kept for good, the
// others held while the transform runs.
bool RealAny(double* data, int n, bool inverse) {
    if (data == nullptr || n < 2 || n % 2 != 0) return false;
    std::shared_ptr<const RealPlan> held;
    const RealPlan* plan;
    if (IsRealFftSize(n)) {
        plan = KeptRealPlan(n);
    } else {
        held = Cache().Real(n);
        plan = held.get();
    }
    if (inverse) {
        RealInverse(*plan, data);
    } else {
        RealForward(*plan, data);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// 5. Public entry points
// ---------------------------------------------------------------------------------------

// The work layout of the levels (simdk::kDifGap): level i's rows lie rs_i apart, the size of
// a sub-problem below it plus a gap where that is kDifGapFrom or more. Fills rs and run (the
// contiguous pieces a row is stored in: the rows of the deepest level with gaps), returns
// the layout's length.
long long simdk::LayDifLevels(StageView* stages, int count) {
    long long size = 1;  // of a sub-problem below the current level
    int deepestGapped = -1;
    for (int i = count - 1; i >= 0; --i) {
        const bool gap = size >= kDifGapFrom;
        if (gap && deepestGapped < 0) deepestGapped = i;
        stages[i].rs = static_cast<int>(size + (gap ? kDifGap : 0));
        size = stages[i].p * static_cast<long long>(stages[i].rs);
    }
    for (int i = 0; i < count; ++i) {
        stages[i].run = i <= deepestGapped ? stages[deepestGapped].m : stages[i].m;
    }
    return size;
}

bool IsRealFftSize(int n) { return n >= 2 && n <= kMaxRealFftSize && (n & (n - 1)) == 0; }

bool Fft(std::complex<double>* data, int n) { return ComplexDft(data, n, false); }
bool Ifft(std::complex<double>* data, int n) { return ComplexDft(data, n, true); }

bool RealFft(double* data, int n) {
    if (data == nullptr || !IsRealFftSize(n)) return false;
    RealForward(*KeptRealPlan(n), data);
    return true;
}

bool RealIfft(double* data, int n) {
    if (data == nullptr || !IsRealFftSize(n)) return false;
    RealInverse(*KeptRealPlan(n), data);
    return true;
}

bool RealDft(double* data, int n) { return RealAny(data, n, false); }
bool RealIdft(double* data, int n) { return RealAny(data, n, true); }

FftPlanScope::FftPlanScope() { Cache().OpenScope(); }

FftPlanScope::~FftPlanScope() { Cache().CloseScope(); }

size_t FftCachedBytes() { return Cache().Bytes() + gScratchBytes.load(); }

size_t FftPlansBuilt() { return gPlansBuilt.load(); }

void FftPinKernels(SimdLevel level, FftOrder order) {
    gPinned.store(static_cast<int>(level) * 2 + (order == FftOrder::kInPlace ? 1 : 0),
                  std::memory_order_relaxed);
}

void FftUnpinKernels() { gPinned.store(-1, std::memory_order_relaxed); }

FftKernelChoice FftKernelsFor(int n) {
    if (n < 1) n = 1;
    const long long points = KernelPoints(n);
    const Choice c = ChooseKernels(points, IsPowerOfTwo(points), true);
    SimdLevel level = SimdLevel::kSse2;
    if (c.table == simdk::KernelsAvx2()) level = SimdLevel::kAvx2;
    if (c.table == simdk::KernelsAvx512()) level = SimdLevel::kAvx512;
    return FftKernelChoice{level, c.inPlace ? FftOrder::kInPlace : FftOrder::kStages};
}

void ReleaseThreadFftScratch() {
    if (tScratch == nullptr) return;
    Scratches().Release(tScratch);
    tScratch = nullptr;
}

}  // namespace rq::dsp
