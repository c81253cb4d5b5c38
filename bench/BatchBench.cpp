// `ressoquarian-cli batch` over 200 mono wave files of 48000 samples at 48 kHz (decaying
// noise, T60 about 1 s, a different seed per file), third-octave bands, TSV, with 1, 2, 4, 8, 12
// jobs and with every core (the argument 0). The counter files_per_s is the throughput;
// wall-clock time, since the work runs on the pool's threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "tools/cli/BatchCommand.h"

namespace {

constexpr int kFiles = 200;
constexpr int kSamples = 48000;
constexpr int kFs = 48000;

// The files, written once into a folder of their own and removed at exit.
class Folder {
public:
    Folder() {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() /
               ("rq-batch-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        rq::WavClass wav;
        for (int f = 0; f < kFiles; ++f) {
            std::vector<double> x(kSamples);
            uint32_t s = 977u * static_cast<uint32_t>(f) + 1u;
            for (int i = 0; i < kSamples; ++i) {
                s = s * 1664525u + 1013904223u;
                const double u = (s >> 8) / 16777216.0 * 2.0 - 1.0;
                x[i] = 20000.0 * u * std::pow(10.0, -3.0 * i / kFs);
            }
            const std::string p = (dir_ / ("ir" + std::to_string(f) + ".wav")).string();
            if (rq::WriteWaveFile(wav, p, x, kFs) == 0) files_.push_back(p);
        }
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::vector<std::string>& Files() const { return files_; }

private:
    std::filesystem::path dir_;
    std::vector<std::string> files_;
};

const Folder& Responses() {
    static const Folder folder;
    return folder;
}

void BM_Batch(benchmark::State& state) {
    const std::vector<std::string>& files = Responses().Files();
    if (static_cast<int>(files.size()) != kFiles) {
        state.SkipWithError("the test files could not be written");
        return;
    }
    const int jobs = state.range(0) > 0 ? static_cast<int>(state.range(0))
                                        : static_cast<int>(std::thread::hardware_concurrency());
    std::vector<std::string> args = {"batch", "--jobs", std::to_string(jobs)};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* sink = std::tmpfile();
    if (!sink) {
        state.SkipWithError("tmpfile() failed");
        return;
    }
    rqcli::BatchControl control;
    for (auto _ : state) {
        std::rewind(sink);
        const int code = rqcli::RunBatchWith(static_cast<int>(argv.size()) - 1, argv.data(), sink,
                                             sink, control);
        if (code != 0) state.SkipWithError("the batch failed");
    }
    std::fclose(sink);
    state.counters["jobs"] = jobs;
    state.counters["files_per_s"] = benchmark::Counter(
        static_cast<double>(kFiles) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Batch)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->Arg(0)->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
