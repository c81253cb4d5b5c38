// Parameter kernels on a 65536-sample stereo pair at 48 kHz (a decaying noise burst with
// T60 of about 1 s), binaural kernels at lags of 1 ms and 1000 ms. The ERB rows also run on
// a pair whose last 45536 samples are silent (the filters ring down into the denormal
// range there), over lengths of 8k .. 64k samples and over 1, 2, 4 and 8 worker threads
// (BM_ErbScaling/length/threads); the others use every hardware thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/Binaural.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"
#include "dsp/Parallel.h"

#include "BenchSupport.h"

namespace {

using rqbench::Burst;
using rqbench::kCount;
using rqbench::kFs;

const std::vector<double>& Left() {
    static const std::vector<double> x = Burst(1);
    return x;
}
const std::vector<double>& Right() {
    static const std::vector<double> x = Burst(2);
    return x;
}

rq::ChannelRange Range(const std::vector<double>& x) {
    rq::ChannelRange ch;
    ch.samples = x;
    ch.selEnd = kCount - 1;
    ch.sampleRate = kFs;
    return ch;
}

void BM_EnergyParameters(benchmark::State& state) {
    rq::BandBank bank;
    rq::BuildBandFilters(bank, static_cast<int>(state.range(0)), kFs);
    for (auto _ : state) {
        rq::RoomParams p;
        rq::ComputeEnergyParameters(Range(Left()), bank, p);
        rq::ComputeEnergyParameters(Range(Right()), bank, p);
        benchmark::DoNotOptimize(p.c50);
    }
}
BENCHMARK(BM_EnergyParameters)->Arg(7)->Arg(21)->Unit(benchmark::kMillisecond);

void BM_Reverberation(benchmark::State& state) {
    rq::BandBank bank;
    rq::BuildBandFilters(bank, static_cast<int>(state.range(0)), kFs);
    for (auto _ : state) {
        rq::RoomParams p;
        rq::ComputeReverberation(Range(Left()), bank, p);
        rq::ComputeReverberation(Range(Right()), bank, p);
        benchmark::DoNotOptimize(p.t30);
    }
}
BENCHMARK(BM_Reverberation)->Arg(7)->Arg(21)->Unit(benchmark::kMillisecond);

void BM_SpeechIndices(benchmark::State& state) {
    for (auto _ : state) {
        rq::SpeechResult s;
        rq::ComputeSpeechIndices(Range(Left()), s);
        rq::ComputeSpeechIndices(Range(Right()), s);
        benchmark::DoNotOptimize(s.sti);
    }
}
BENCHMARK(BM_SpeechIndices)->Unit(benchmark::kMillisecond);

void BM_NormalisedCrossCorrelation(benchmark::State& state) {
    const int lag = rq::MaxLagSamples(static_cast<double>(state.range(0)), kFs);
    std::vector<double> out;
    for (auto _ : state) {
        rq::NormalisedCrossCorrelation(lag, Left(), Right(), out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_NormalisedCrossCorrelation)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PhaseTransformCorrelation(benchmark::State& state) {
    const int lag = rq::MaxLagSamples(static_cast<double>(state.range(0)), kFs);
    std::vector<double> out;
    for (auto _ : state) {
        rq::PhaseTransformCorrelation(Left(), Right(), out, lag);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PhaseTransformCorrelation)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ErbCorrelationLags(benchmark::State& state) {
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, kFs);
    const int lag = rq::MaxLagSamples(static_cast<double>(state.range(0)), kFs);
    std::vector<double> out;
    for (auto _ : state) {
        rq::ErbCorrelationLags(bank, kFs, Left(), Right(), rq::kErbChannels, lag, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ErbCorrelationLags)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ErbTimeAndLevelDifferences(benchmark::State& state) {
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, kFs);
    std::vector<double> itd, ild;
    for (auto _ : state) {
        rq::ErbTimeAndLevelDifferences(bank, kFs, Left(), Right(), itd, ild, rq::kErbChannels);
        benchmark::DoNotOptimize(itd.data());
    }
}
BENCHMARK(BM_ErbTimeAndLevelDifferences)->Unit(benchmark::kMillisecond);

// The pair with a silent tail: 20000 samples of the burst, then zeros.
const std::vector<double>& Padded(int which) {
    static const std::vector<double> l = [] {
        std::vector<double> x = Burst(1);
        std::fill(x.begin() + 20000, x.end(), 0.0);
        return x;
    }();
    static const std::vector<double> r = [] {
        std::vector<double> x = Burst(2);
        std::fill(x.begin() + 20000, x.end(), 0.0);
        return x;
    }();
    return which == 0 ? l : r;
}

// IACC lags with the time and level differences, 1 ms lag; range(0) 1: the padded pair.
void BM_ErbLagsAndDifferences(benchmark::State& state) {
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, kFs);
    const int lag = rq::MaxLagSamples(1.0, kFs);
    const bool padded = state.range(0) == 1;
    std::vector<double> out, itd, ild;
    for (auto _ : state) {
        rq::ErbCorrelationLags(bank, kFs, padded ? Padded(0) : Left(), padded ? Padded(1) : Right(),
                               rq::kErbChannels, lag, out, nullptr, &itd, &ild);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(padded ? "silent tail" : "decaying noise");
}
BENCHMARK(BM_ErbLagsAndDifferences)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// IACC lags with the time and level differences (one filtering for both), 1 ms lag.
void BM_ErbScaling(benchmark::State& state) {
    rq::ErbBank bank;
    rq::BuildErbFilters(bank, kFs);
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<double> l(Left().begin(), Left().begin() + n);
    const std::vector<double> r(Right().begin(), Right().begin() + n);
    rq::dsp::LimitWorkers(static_cast<int>(state.range(1)));
    const int lag = rq::MaxLagSamples(1.0, kFs);
    std::vector<double> out, itd, ild;
    for (auto _ : state) {
        rq::ErbCorrelationLags(bank, kFs, l, r, rq::kErbChannels, lag, out, nullptr, &itd, &ild);
        benchmark::DoNotOptimize(out.data());
    }
    rq::dsp::LimitWorkers(0);
}
BENCHMARK(BM_ErbScaling)
    ->ArgsProduct({{8192, 16384, 32768, 65536}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
