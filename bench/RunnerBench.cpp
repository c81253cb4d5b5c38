// The view runner on a 65536-sample stereo pair at 48 kHz (decaying noise, T60 about 1 s):
// every view built in turn with empty caches, then again with warm caches, and a unit
// change of a built view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "plugin/PlugInState.h"

#include "BenchSupport.h"

namespace {

using rqbench::Burst;
using rqbench::kCount;
using rqbench::kFs;

struct View {
    int code, phaseView;
};
constexpr View kViews[] = {{0, 0},   {32, 0},  {64, 0},  {64, 1},  {64, 2},  {64, 3},
                           {96, 0},  {97, 0},  {98, 0},  {99, 0},  {100, 0}, {101, 0},
                           {103, 0}, {104, 0}, {105, 0}, {106, 0}, {107, 0}, {352, 0},
                           {353, 0}, {354, 0}, {355, 0}, {356, 0}, {357, 0}};

class Pair : public rq::PlugInState {
public:
    Pair() : PlugInState(kFs, 1) {
        for (int c = 0; c < 2; ++c) {
            store.Fill(c, Burst(static_cast<uint32_t>(c + 1)));
            PrepareChannel(c, rq::kFileFloat64);
        }
    }
    // withItf false leaves out the transfer function, which its view makes again on every
    // build by design.
    void BuildAll(bool withItf = true) {
        for (const View& v : kViews) {
            if (!withItf && v.code == rq::kViewItf) continue;
            viewCode = v.code;
            options.phaseView = v.phaseView;
            const ViewSlot& slot = viewSlots[FindViewSlot(v.code)];
            selectedXUnit = slot.xUnit;
            selectedYUnit = slot.yUnit;
            benchmark::DoNotOptimize(BuildView(graph, progress));
        }
    }
    using ViewSlot = rq::ViewSlot;
    rq::GraphModel graph;
    rq::NullProgress progress;
};

// Every view once, all caches empty at the start (a fresh pair per iteration).
void BM_AllViewsCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Pair p;
        state.ResumeTiming();
        p.BuildAll();
    }
}
BENCHMARK(BM_AllViewsCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every view once more with everything cached: only curve copies and conversions remain.
void BM_AllViewsWarm(benchmark::State& state) {
    Pair p;
    p.BuildAll();
    const int calls = p.engine.kernelCalls;
    for (auto _ : state) p.BuildAll(false);
    if (p.engine.kernelCalls != calls) state.SkipWithError("a warm build ran an analysis");
}
BENCHMARK(BM_AllViewsWarm)->Unit(benchmark::kMillisecond);

// A unit change of the built time view (65536-point curves, two channels).
void BM_TimeViewUnitChange(benchmark::State& state) {
    Pair p;
    p.viewCode = 0;
    p.selectedXUnit = rq::kUnitSec;
    p.BuildView(p.graph, p.progress);
    bool toCm = true;
    for (auto _ : state) {
        p.selectedXUnit = toCm ? rq::kUnitCm : rq::kUnitSec;
        toCm = !toCm;
        benchmark::DoNotOptimize(p.ConvertCurvesToSelectedUnits(p.graph));
    }
}
BENCHMARK(BM_TimeViewUnitChange)->Unit(benchmark::kMicrosecond);

}  // namespace
