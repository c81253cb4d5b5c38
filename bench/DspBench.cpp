// Speed of the transforms, with FFTW3 on the same sizes in the same run when it is there,
// and the ratio of ours to FFTW's per size at the end.
//
// Each size registers ours (the kernels the transforms choose on this processor), FFTW's
// (FFTW_MEASURE plans, out of place: its fastest form) and, for the powers of two, ours
// pinned to each instruction set and loop order (/simd:N/stages, /simd:N/inplace: SSE2 0,
// AVX2 1, AVX-512 2). The runs are interleaved (random order, every repetition apart) and
// repeated, so ours and FFTW's meet the same machine load; the ratio rows use the medians.
// Our timed loop runs the forward transform and the inverse one in place (the same kernels,
// which keeps the values bounded without copying the input back) and counts each as one;
// the real rows are RealDft and RealIdft (RealFft's own transforms for the powers of two).
// The two large cases, 2^20 points and the prime 65537 (Bluestein through 2^18), run inside
// a plan scope (plans and scratch kept, as a computation that makes several holds one) and,
// as /alone, without one, where every call builds its plan and scratch anew.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/Signal.h"
#include "dsp/Simd.h"

#ifdef RQ_HAVE_FFTW3
#include <fftw3.h>
#endif

namespace {

using rq::dsp::FftOrder;
using rq::dsp::SimdLevel;

std::vector<double> Noise(size_t n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

enum class Kind { kReal, kComplex };

// Pins our kernels for one benchmark (level < 0: the measured choice).
struct Pinned {
    Pinned(int level, FftOrder order) {
        if (level >= 0) rq::dsp::FftPinKernels(static_cast<SimdLevel>(level), order);
    }
    ~Pinned() { rq::dsp::FftUnpinKernels(); }
};

// Our transform of n points, forward then back in place, counted as two transforms.
void Ours(benchmark::State& state, Kind kind, int n, int level, FftOrder order, bool scope) {
    const Pinned pin(level, order);
    std::vector<double> buf = Noise(kind == Kind::kComplex ? 2 * static_cast<size_t>(n) : n);
    auto* c = reinterpret_cast<std::complex<double>*>(buf.data());
    auto pair = [&] {
        if (kind == Kind::kComplex) {
            rq::dsp::Fft(c, n);
            rq::dsp::Ifft(c, n);
        } else {
            rq::dsp::RealDft(buf.data(), n);
            rq::dsp::RealIdft(buf.data(), n);
        }
    };
    if (scope) {
        const rq::dsp::FftPlanScope plans;
        pair();  // plans, scratch and the kernel choice outside the loop
        for (auto _ : state) {
            pair();
            benchmark::DoNotOptimize(buf.data());
        }
    } else {
        pair();
        for (auto _ : state) {
            pair();
            benchmark::DoNotOptimize(buf.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(n));
    state.counters["per_transform_us"] =
        benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#ifdef RQ_HAVE_FFTW3
void Fftw(benchmark::State& state, Kind kind, int n) {
    const std::vector<double> src = Noise(2 * static_cast<size_t>(n) + 2);
    double* re = fftw_alloc_real(2 * static_cast<size_t>(n) + 2);
    fftw_complex* co = fftw_alloc_complex(static_cast<size_t>(n) + 1);
    fftw_plan plan;
    if (kind == Kind::kComplex) {
        plan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(re), co, FFTW_FORWARD,
                                FFTW_MEASURE);
    } else {
        plan = fftw_plan_dft_r2c_1d(n, re, co, FFTW_MEASURE);
    }
    std::copy(src.begin(), src.end(), re);  // planning may have written over the input
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(co);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    state.counters["per_transform_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fftw_destroy_plan(plan);
    fftw_free(co);
    fftw_free(re);
}
#endif

void BM_CrossCorrelateFull(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = Noise(n), b = Noise(n);
    std::vector<double> out(2 * static_cast<size_t>(n) - 1);
    for (auto _ : state) {
        rq::dsp::CrossCorrelate(a.data(), n, b.data(), n, -(n - 1), 2 * n - 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CrossCorrelateFull)->Arg(4096)->Arg(65536);

// Short lag ranges go through the direct sums: 97 lags (1 ms at 48 kHz) of 65536 samples.
void BM_CrossCorrelateShort(benchmark::State& state) {
    const int n = 65536, lags = static_cast<int>(state.range(0));
    const std::vector<double> a = Noise(n), b = Noise(n);
    std::vector<double> out(2 * static_cast<size_t>(lags) + 1);
    for (auto _ : state) {
        rq::dsp::CrossCorrelate(a.data(), n, b.data(), n, -lags, 2 * lags + 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CrossCorrelateShort)->Arg(48)->Arg(480);

const char* KindName(Kind kind) { return kind == Kind::kReal ? "RealFft" : "ComplexFft"; }

struct Case {
    Kind kind;
    int n;
    bool pinned;  // also each instruction set and loop order
    bool large;   // also without a plan scope
};

std::vector<Case> Cases() {
    std::vector<Case> c;
    for (int n = 1024; n <= 262144; n *= 2) c.push_back({Kind::kReal, n, true, false});
    for (int n : {44100, 48000, 96000}) c.push_back({Kind::kReal, n, false, false});
    for (int n = 256; n <= 131072; n *= 2) c.push_back({Kind::kComplex, n, true, false});
    for (int n : {1000, 44100, 48000, 49152, 96000, 65535}) {
        c.push_back({Kind::kComplex, n, false, false});
    }
    c.push_back({Kind::kComplex, 1 << 20, false, true});
    c.push_back({Kind::kComplex, 65537, false, true});
    return c;
}

std::string CaseName(const Case& c) {
    return std::string(KindName(c.kind)) + "/" + std::to_string(c.n);
}

int RegisterTransforms() {
    const int top = static_cast<int>(rq::dsp::DetectedSimd());
    for (const Case& c : Cases()) {
        const std::string name = CaseName(c);
        const bool scope = c.large;
        // Wall time throughout: building a large plan fills its tables on several threads.
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
            Ours(s, c.kind, c.n, -1, FftOrder::kStages, scope);
        })->UseRealTime();
        if (c.large) {
            benchmark::RegisterBenchmark((name + "/alone").c_str(), [=](benchmark::State& s) {
                Ours(s, c.kind, c.n, -1, FftOrder::kStages, false);
            })->UseRealTime();
        }
#ifdef RQ_HAVE_FFTW3
        benchmark::RegisterBenchmark(("Fftw" + name).c_str(), [=](benchmark::State& s) {
            Fftw(s, c.kind, c.n);
        })->UseRealTime();
#endif
        if (!c.pinned) continue;
        for (int level = 0; level <= top; ++level) {
            for (FftOrder order : {FftOrder::kStages, FftOrder::kInPlace}) {
                const std::string pinned = name + "/simd:" + std::to_string(level) +
                                           (order == FftOrder::kInPlace ? "/inplace" : "/stages");
                benchmark::RegisterBenchmark(pinned.c_str(), [=](benchmark::State& s) {
                    Ours(s, c.kind, c.n, level, order, false);
                })->UseRealTime();
            }
        }
    }
    return 0;
}
const int kRegistered = RegisterTransforms();

// The console report, then the ratio rows: ours (the chosen kernels) over FFTW's, per size,
// from the medians of the repetitions (or the single run).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            auto it = r.counters.find("per_transform_us");
            if (it == r.counters.end()) continue;
            std::string name = r.run_name.str();
            const std::string suffix = "/real_time";
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                name.resize(name.size() - suffix.size());
            }
            const double us = it->second.value * 1e6;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") median_[name] = us;
            } else {
                samples_[name].push_back(us);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOurs / FFTW (medians of the interleaved runs, microseconds a transform)\n");
        std::printf("%-22s %11s %11s %8s  %s\n", "case", "ours", "FFTW", "ratio", "our kernels");
        for (const Case& c : Cases()) {
            const std::string name = CaseName(c);
            const double fftw = Median("Fftw" + name);
            for (int alone = 0; alone <= (c.large ? 1 : 0); ++alone) {
                const std::string ours = alone ? name + "/alone" : name;
                const double us = Median(ours);
                if (us <= 0) continue;
                const int n = c.kind == Kind::kComplex ? c.n : c.n / 2;
                const rq::dsp::FftKernelChoice k = rq::dsp::FftKernelsFor(n);
                char ratio[16] = "-";
                if (fftw > 0) std::snprintf(ratio, sizeof ratio, "%.2f", us / fftw);
                std::printf(
                    "%-22s %11.2f %11.2f %8s  %s %s%s\n", ours.c_str(), us, fftw, ratio,
                    rq::dsp::SimdName(k.level),
                    k.order == FftOrder::kInPlace ? "in place" : "stages",
                    c.large ? (alone ? ", plans built every call" : ", in a plan scope") : "");
            }
        }
    }

private:
    double Median(const std::string& name) const {
        auto m = median_.find(name);
        if (m != median_.end()) return m->second;
        auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty()) return 0.0;
        std::vector<double> v = s->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, double> median_;
    std::map<std::string, std::vector<double>> samples_;
};

}  // namespace

// Interleaved and repeated unless the command line says otherwise.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const std::string& flag) {
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
        }
        return false;
    };
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repeat = "--benchmark_repetitions=3";
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    if (!given("--benchmark_repetitions")) args.push_back(repeat.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
