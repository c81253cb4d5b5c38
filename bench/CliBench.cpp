// ressoquarian-cli in-process: analyze of one 65536-sample channel with third-octave bands
// and of the pair with its binaural set, and curves of every view of the pair, from the
// shared burst written once as 64-bit float files (headerless, 48 kHz) into a scratch
// folder of the system's temporary place.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "dsp/Parallel.h"
#include "tools/cli/Commands.h"

namespace {

std::string WriteChannel(const std::vector<double>& x, const char* name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "rq-cli-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(x.data(), sizeof(double), x.size(), f);
        std::fclose(f);
    }
    return path;
}

const std::string& LeftFile() {
    static const std::string p = WriteChannel(rqbench::Burst(1), "left.f64");
    return p;
}
const std::string& RightFile() {
    static const std::string p = WriteChannel(rqbench::Burst(2), "right.f64");
    return p;
}

void Analyze(benchmark::State& state, std::vector<std::string> args) {
    args.insert(args.begin(), "analyze");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FILE* sink = std::tmpfile();
    for (auto _ : state) {
        std::rewind(sink);
        const int rc = rqcli::RunAnalyze(static_cast<int>(argv.size()), argv.data(), sink, sink);
        if (rc != 0) state.SkipWithError("analyze failed");
    }
    std::fclose(sink);
}

// The views of `curves --help`, one command each, as a script drawing every view would run.
const char* const kViews[] = {"time",      "spectrum", "phase-wrap",  "phase-unwrap", "gd-wrap",
                              "gd-unwrap", "etc",      "schroeder",   "reverb",       "definition",
                              "clarity",   "level",    "centre-time", "support",      "mti",
                              "mtf",       "cepstrum", "iacc-time",   "itf",          "itd-time",
                              "itd-freq",  "ild",      "iacc-freq"};

// Every view's curves of the pair, each a fresh command (files loaded, analysed, printed), the
// text written to a temporary file: what the 23 processes cost less their start and exit.
void BM_CliCurvesEveryView(benchmark::State& state) {
    FILE* sink = std::tmpfile();
    for (auto _ : state) {
        for (const char* view : kViews) {
            std::vector<std::string> args = {"ressoquarian-cli", "curves", "--view",   view,
                                             "--rate",           "48000",  LeftFile(), RightFile()};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            std::rewind(sink);
            if (rqcli::RunCli(static_cast<int>(argv.size()), argv.data(), sink, sink) != 0)
                state.SkipWithError(view);
        }
    }
    std::fclose(sink);
}
BENCHMARK(BM_CliCurvesEveryView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliAnalyzeMonoThird(benchmark::State& state) {
    Analyze(state, {LeftFile(), "--rate", "48000", "--bands", "third"});
}
BENCHMARK(BM_CliAnalyzeMonoThird)->Unit(benchmark::kMillisecond);

void BM_CliAnalyzePairBinaural(benchmark::State& state) {
    Analyze(state, {LeftFile(), RightFile(), "--rate", "48000", "--bands", "third"});
}
BENCHMARK(BM_CliAnalyzePairBinaural)->Unit(benchmark::kMillisecond);

// The same two on the calling thread alone: the work itself, apart from how the machine's
// other threads are shared out.
void BM_CliAnalyzeMonoThirdOneThread(benchmark::State& state) {
    rq::dsp::LimitWorkers(1);
    Analyze(state, {LeftFile(), "--rate", "48000", "--bands", "third"});
    rq::dsp::LimitWorkers(0);
}
BENCHMARK(BM_CliAnalyzeMonoThirdOneThread)->Unit(benchmark::kMillisecond);

void BM_CliAnalyzePairBinauralOneThread(benchmark::State& state) {
    rq::dsp::LimitWorkers(1);
    Analyze(state, {LeftFile(), RightFile(), "--rate", "48000", "--bands", "third"});
    rq::dsp::LimitWorkers(0);
}
BENCHMARK(BM_CliAnalyzePairBinauralOneThread)->Unit(benchmark::kMillisecond);

}  // namespace
