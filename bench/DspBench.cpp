// Speed of the transforms, with FFTW3 on the same sizes in the same run when it is there.
// For each size our transform and FFTW's are registered one after the other, so the pair
// runs back to back under the same machine load. FFTW plans are made with FFTW_MEASURE, out
// of place (its fastest form); ours run in place on a fresh copy of the input each time.
// The /simd:N variants cap our kernels at SSE2 (0), AVX2 (1) or AVX-512 (2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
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

using rq::dsp::SimdLevel;

std::vector<double> Noise(size_t n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

// Times `transform` run in place on a fresh copy of `src`. The copy keeps values bounded;
// FFTW's out-of-place form reads a fresh input too.
template <typename T, typename Transform>
void TimeInPlace(benchmark::State& state, int n, const std::vector<T>& src, Transform transform) {
    std::vector<T> buf = src;
    transform(buf.data(), n);  // plan outside the loop
    for (auto _ : state) {
        std::copy(src.begin(), src.end(), buf.begin());
        transform(buf.data(), n);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

struct Capped {
    explicit Capped(int level) { rq::dsp::LimitSimd(static_cast<SimdLevel>(level)); }
    ~Capped() { rq::dsp::LimitSimd(SimdLevel::kAvx512); }
};

void RealFftOurs(benchmark::State& state, int n, int level) {
    const Capped cap(level);
    TimeInPlace(state, n, Noise(n), [](double* x, int len) { rq::dsp::RealFft(x, len); });
}

void RealIfftOurs(benchmark::State& state, int n, int level) {
    const Capped cap(level);
    TimeInPlace(state, n, Noise(n), [](double* x, int len) { rq::dsp::RealIfft(x, len); });
}

void ComplexFftOurs(benchmark::State& state, int n, int level) {
    const Capped cap(level);
    const std::vector<double> raw = Noise(2 * static_cast<size_t>(n));
    std::vector<std::complex<double>> src(n);
    for (int i = 0; i < n; ++i) src[i] = {raw[2 * i], raw[2 * i + 1]};
    TimeInPlace(state, n, src, [](std::complex<double>* x, int len) { rq::dsp::Fft(x, len); });
}

#ifdef RQ_HAVE_FFTW3
// Times `plan` on its prepared input, then frees the plan and both arrays.
void TimePlan(benchmark::State& state, fftw_plan plan, void* in, void* out, int n) {
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}

void RealFftFftw(benchmark::State& state, int n) {
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const std::vector<double> src = Noise(n);
    std::copy(src.begin(), src.end(), in);
    TimePlan(state, plan, in, out, n);
}

void ComplexFftFftw(benchmark::State& state, int n) {
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    const std::vector<double> src = Noise(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        in[i][0] = src[2 * i];
        in[i][1] = src[2 * i + 1];
    }
    TimePlan(state, plan, in, out, n);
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

// Registers ours (at every level the processor has, and capped at SSE2) and FFTW's per size.
int RegisterTransforms() {
    const int top = static_cast<int>(rq::dsp::DetectedSimd());
    auto levels = [&](const std::string& name, auto fn, int n) {
        for (int level = 0; level <= top; ++level) {
            benchmark::RegisterBenchmark(
                (name + "/" + std::to_string(n) + "/simd:" + std::to_string(level)).c_str(),
                [=](benchmark::State& s) { fn(s, n, level); });
        }
    };
    for (int n = 1024; n <= 262144; n *= 2) {
        levels("RealFft", RealFftOurs, n);
#ifdef RQ_HAVE_FFTW3
        benchmark::RegisterBenchmark(("FftwRealFft/" + std::to_string(n)).c_str(),
                                     [=](benchmark::State& s) { RealFftFftw(s, n); });
#endif
    }
    for (int n : {1024, 4096, 16384, 65536}) levels("RealIfft", RealIfftOurs, n);
    // 4096 and 65536 powers of two, 48000 and 44100 mixed radix, 65535 and 96000 ...
    for (int n : {4096, 65536, 44100, 48000, 65535, 96000}) {
        levels("ComplexFft", ComplexFftOurs, n);
#ifdef RQ_HAVE_FFTW3
        benchmark::RegisterBenchmark(("FftwComplexFft/" + std::to_string(n)).c_str(),
                                     [=](benchmark::State& s) { ComplexFftFftw(s, n); });
#endif
    }
    return 0;
}
const int kRegistered = RegisterTransforms();

}  // namespace

BENCHMARK_MAIN();
