// Speed of the transforms, with FFTW3 on the same sizes in the same run when it is there.
// FFTW plans are made with FFTW_MEASURE, out of place (its fastest form); ours run in place.
#include <benchmark/benchmark.h>

#include <complex>
#include <random>
#include <vector>

#include "dsp/Fft.h"
#include "dsp/Signal.h"

#ifdef RQ_HAVE_FFTW3
#include <fftw3.h>
#endif

namespace {

std::vector<double> Noise(size_t n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

// Times `transform` run in place on a fresh copy of `src` (n = the benchmark argument). The
// copy keeps values bounded; FFTW's out-of-place form reads a fresh input too.
template <typename T, typename Transform>
void TimeInPlace(benchmark::State& state, const std::vector<T>& src, Transform transform) {
    const int n = static_cast<int>(state.range(0));
    std::vector<T> buf = src;
    transform(buf.data(), n);  // plan outside the loop
    for (auto _ : state) {
        std::copy(src.begin(), src.end(), buf.begin());
        transform(buf.data(), n);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RealFft(benchmark::State& state) {
    TimeInPlace(state, Noise(state.range(0)), [](double* x, int n) { rq::dsp::RealFft(x, n); });
}
BENCHMARK(BM_RealFft)->RangeMultiplier(2)->Range(1024, 65536);

void BM_RealIfft(benchmark::State& state) {
    TimeInPlace(state, Noise(state.range(0)), [](double* x, int n) { rq::dsp::RealIfft(x, n); });
}
BENCHMARK(BM_RealIfft)->RangeMultiplier(4)->Range(1024, 65536);

void BM_ComplexFft(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> raw = Noise(2 * static_cast<size_t>(n));
    std::vector<std::complex<double>> src(n);
    for (int i = 0; i < n; ++i) src[i] = {raw[2 * i], raw[2 * i + 1]};
    TimeInPlace(state, src, [](std::complex<double>* x, int len) { rq::dsp::Fft(x, len); });
}
// 48000 and 44100 take the mixed-radix path, 65535 Bluestein.
BENCHMARK(BM_ComplexFft)->Arg(4096)->Arg(65536)->Arg(48000)->Arg(44100)->Arg(65535);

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

void BM_FftwRealFft(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const std::vector<double> src = Noise(n);
    std::copy(src.begin(), src.end(), in);
    TimePlan(state, plan, in, out, n);
}
BENCHMARK(BM_FftwRealFft)->RangeMultiplier(2)->Range(1024, 65536);

void BM_FftwComplexFft(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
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
BENCHMARK(BM_FftwComplexFft)->Arg(4096)->Arg(65536)->Arg(48000)->Arg(44100)->Arg(65535);
#endif

}  // namespace

BENCHMARK_MAIN();
