// The filter chain on the 65536-sample stereo pair at 48 kHz with every stage on (DC reject,
// 8th-order Butterworth band-pass, notch, gain, delay), against a plain direct-form biquad
// loop over the same samples with as many sections; and the chain followed by the rebuild
// of the time and the spectrum view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "filter/FilterChain.h"
#include "plugin/PlugInState.h"

#include "BenchSupport.h"

namespace {

using rqbench::Burst;
using rqbench::kCount;
using rqbench::kFs;

rq::FilterSettings Everything() {
    rq::FilterSettings s;
    s.dcReject = s.iirOn = s.notchOn = 1;
    s.iirKind = rq::kBandPass;
    s.order = 8;
    s.lowFreq = 100;
    s.highFreq = 5000;
    s.gain = 3;
    s.gainUnit = rq::kGainDb;
    s.delay = 1.0;
    return s;
}

class Pair : public rq::PlugInState {
public:
    Pair() : PlugInState(kFs, 1) {
        chain.SetSampleRate(kFs);
        chain.settings[0] = chain.settings[1] = Everything();
        store.filterStage = &chain;
        for (int c = 0; c < 2; ++c) {
            store.Fill(c, Burst(static_cast<uint32_t>(c + 1)));
            PrepareChannel(c, rq::kFileFloat64);
        }
    }
    rq::FilterChain chain;
    rq::StoreFilterTarget target{store, engine, filterApplied};
    rq::GraphModel graph;
    rq::NullProgress progress;
};

void BM_ApplyFiltersStereo(benchmark::State& state) {
    Pair p;
    for (auto _ : state) {
        p.chain.ApplyFilters(p.target, -1);
        benchmark::DoNotOptimize(p.store[1].samples.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kCount);
}
BENCHMARK(BM_ApplyFiltersStereo)->Unit(benchmark::kMicrosecond);

// The yardstick: copy the loaded samples and run 13 plain direct-form I biquads (4 DC
// reject, 8 band-pass, 1 notch) over each channel, taps from the same designs.
void BM_PlainBiquadLoopStereo(benchmark::State& state) {
    Pair p;
    rq::dsp::BiquadTaps dc, iir;
    rq::DesignDcReject(kFs, dc);
    const rq::FilterSettings s = Everything();
    rq::DesignIir(s.prototype, s.iirKind, s.order, s.lowFreq, s.highFreq, kFs, iir);
    double notch[6];
    rq::NotchTaps(s.notchFreq, s.notchQ, kFs, notch);
    std::vector<rq::dsp::BiquadStage> sections(dc.stage, dc.stage + dc.stages);
    sections.insert(sections.end(), iir.stage, iir.stage + iir.stages);
    sections.push_back({notch[0], notch[1], notch[2], notch[4], notch[5]});
    std::vector<double> buf(kCount);
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            const std::vector<double>& in = p.store[c].loadedSamples;
            std::copy(in.begin(), in.end(), buf.begin());
            for (const rq::dsp::BiquadStage& q : sections) {
                double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                for (double& v : buf) {
                    const double y = q.b0 * v + q.b1 * x1 + q.b2 * x2 - q.a1 * y1 - q.a2 * y2;
                    x2 = x1;
                    x1 = v;
                    y2 = y1;
                    y1 = y;
                    v = y;
                }
            }
            benchmark::DoNotOptimize(buf.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * kCount);
}
BENCHMARK(BM_PlainBiquadLoopStereo)->Unit(benchmark::kMicrosecond);

// A change in the window as the user sees it: the chain, then the current view rebuilt.
void BM_ApplyFiltersAndRebuildView(benchmark::State& state) {
    Pair p;
    p.viewCode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        p.chain.ApplyFilters(p.target, -1);
        benchmark::DoNotOptimize(p.BuildView(p.graph, p.progress));
    }
}
BENCHMARK(BM_ApplyFiltersAndRebuildView)
    ->Arg(rq::kViewTime)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
