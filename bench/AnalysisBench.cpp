// Speed of the spectral kernels, the decay curves and the gammatone bank on a response of the
// largest size the plug-in holds (65536 samples).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Decay.h"
#include "analysis/Spectrum.h"
#include "dsp/Iir.h"
#include "dsp/Simd.h"

namespace {

std::vector<double> Response(int n) {
    std::vector<double> x(n);
    unsigned s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = std::exp(-i / 8000.0) * ((s >> 8) / 8388608.0 - 1.0);
    }
    return x;
}

void BM_EnergyTimeCurve(benchmark::State& state) {
    const auto x = Response(65536);
    std::vector<double> out;
    for (auto _ : state) {
        rq::EnergyTimeCurve(x, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EnergyTimeCurve)->Unit(benchmark::kMillisecond);

void BM_SchroederCurve(benchmark::State& state) {
    const auto x = Response(65536);
    std::vector<double> out;
    for (auto _ : state) {
        rq::SchroederCurve(x, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SchroederCurve)->Unit(benchmark::kMicrosecond);

void BM_GammatoneBank128(benchmark::State& state) {
    const auto x = Response(65536);
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, 44100);
    std::vector<double> out;
    for (auto _ : state) {
        for (int ch = 0; ch < bank.erbChannelCount; ++ch) rq::FilterErb(bank, ch, x, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GammatoneBank128)->Unit(benchmark::kMillisecond);

// The same bank through dsp::FilterBank on one thread: channels side by side in the lanes of
// the processor's widest vectors (range(0): 0 SSE2, 1 AVX2, 2 AVX-512, capped at what the
// processor has).
void BM_GammatoneBank128Lanes(benchmark::State& state) {
    const auto x = Response(65536);
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, 44100);
    rq::dsp::LimitSimd(static_cast<rq::dsp::SimdLevel>(state.range(0)));
    const int n = static_cast<int>(x.size());
    std::vector<std::vector<double>> out(static_cast<size_t>(bank.erbChannelCount),
                                         std::vector<double>(x.size()));
    std::vector<double*> rows;
    for (auto& o : out) rows.push_back(o.data());
    for (auto _ : state) {
        rq::dsp::FilterBank(bank.erbFilters.data(), bank.erbChannelCount, x.data(), n, rows.data());
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetLabel(rq::dsp::SimdName(rq::dsp::ActiveSimd()));
    rq::dsp::LimitSimd(rq::dsp::SimdLevel::kAvx512);
}
BENCHMARK(BM_GammatoneBank128Lanes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ComputeSpectrum(benchmark::State& state) {
    const auto x = Response(65536);
    std::vector<double> out;
    for (auto _ : state) {
        rq::ComputeSpectrum(x, 4096, 1, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ComputeSpectrum)->Unit(benchmark::kMicrosecond);

void BM_MagnitudeSmoothed(benchmark::State& state) {
    const auto x = Response(65536);
    std::vector<double> packed, mag;
    rq::ComputeSpectrum(x, 65536, 1, packed);
    for (auto _ : state) {
        rq::ComputeMagnitude(packed, static_cast<int>(state.range(0)), 48000, mag);
        benchmark::DoNotOptimize(mag.data());
    }
}
BENCHMARK(BM_MagnitudeSmoothed)->Arg(3)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
