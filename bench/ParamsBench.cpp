// Parameter kernels on a 65536-sample stereo pair at 48 kHz (a decaying noise burst with
// T60 of about 1 s), binaural kernels at lags of 1 ms and 1000 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/Binaural.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"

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

}  // namespace
