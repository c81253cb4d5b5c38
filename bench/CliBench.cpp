// ressoquarian-cli analyze in-process: one 65536-sample channel with third-octave bands,
// and the pair with its binaural set, both from the shared burst written once as 64-bit
// float files (headerless, 48 kHz) into a scratch folder of the system's temporary place.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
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

void BM_CliAnalyzeMonoThird(benchmark::State& state) {
    Analyze(state, {LeftFile(), "--rate", "48000", "--bands", "third"});
}
BENCHMARK(BM_CliAnalyzeMonoThird)->Unit(benchmark::kMillisecond);

void BM_CliAnalyzePairBinaural(benchmark::State& state) {
    Analyze(state, {LeftFile(), RightFile(), "--rate", "48000", "--bands", "third"});
}
BENCHMARK(BM_CliAnalyzePairBinaural)->Unit(benchmark::kMillisecond);

}  // namespace
