// The waterfall's matrices on a 65536-sample channel at 48 kHz (decaying noise, T60 about
// 1 s): short-time spectra, the band decay curves over every gammatone channel, and the
// band IACC with a short and a long lag range (the long one goes through the FFT
// correlation). `threads` is the number of worker threads (0: one per core, up to 8).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/BandFilters.h"
#include "view3d/WaterfallKernels.h"

#include "BenchSupport.h"

namespace {

using rqbench::Burst;
using rqbench::kCount;
using rqbench::kFs;

const rq::ErbBank& Bank() {
    static rq::ErbBank bank = [] {
        rq::ErbBank b;
        rq::BuildErbFilters(b, kFs);
        return b;
    }();
    return bank;
}

rq::WaterfallMatrix Sized(int rows, int cols) {
    rq::WaterfallMatrix m;
    m.rows = rows, m.columns = cols;
    m.values.assign(static_cast<size_t>(rows) * cols, 0.0);
    return m;
}

void BM_WaterfallFft(benchmark::State& state) {
    const std::vector<double> x = Burst(1);
    rq::WaterfallMatrix m = Sized(rq::WaterfallSlices(kCount, 32), 1025);
    for (auto _ : state)
        rq::ComputeWaterfallDb(x, 32, 2048, 1, 0, m, nullptr, static_cast<int>(state.range(0)));
    state.counters["rows"] = m.rows;
}
BENCHMARK(BM_WaterfallFft)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WaterfallEtc(benchmark::State& state) {
    const std::vector<double> x = Burst(1);
    rq::WaterfallMatrix m = Sized(Bank().erbChannelCount, kCount);
    for (auto _ : state)
        rq::ComputeBandEtc(Bank(), x, m, nullptr, static_cast<int>(state.range(0)));
    state.counters["channels"] = m.rows;
}
BENCHMARK(BM_WaterfallEtc)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_WaterfallSchroeder(benchmark::State& state) {
    const std::vector<double> x = Burst(1);
    rq::WaterfallMatrix m = Sized(Bank().erbChannelCount, kCount);
    for (auto _ : state)
        rq::ComputeBandSchroeder(Bank(), x, m, nullptr, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_WaterfallSchroeder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// range(0): lag in ms, range(1): threads.
void BM_WaterfallIacc(benchmark::State& state) {
    const std::vector<double> l = Burst(1), r = Burst(2);
    const int lag = static_cast<int>(state.range(0)) * kFs / 1000;
    rq::WaterfallMatrix m = Sized(Bank().erbChannelCount, 2 * lag + 1);
    for (auto _ : state)
        rq::ComputeBandIacc(Bank(), l, r, lag, m, nullptr, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_WaterfallIacc)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
