// The table: filling a 4096-row page of the time tab, exporting every tab of a 65536-sample
// pair, and the export of the whole time tab against the same numbers written with printf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "engine/ChannelStore.h"
#include "engine/Results.h"
#include "table/TableExport.h"
#include "table/TableModel.h"

namespace {

struct Pair {
    rq::ChannelStore store;
    rq::ResultsEngine engine{store, rqbench::kFs, rq::kThirdOctaveBands};
    rq::TableUnits units;
    rq::SpectrumSettings spectrum;
    rq::NullProgress quiet;
    Pair() {
        for (int c = 0; c < 2; ++c) {
            store.Fill(c, rqbench::Burst(1u + static_cast<uint32_t>(c)));
            store.Prepare(c, rq::kFileFloat64);
        }
    }
    rq::TableContext Context() { return rq::TableContext{store, engine, units, spectrum, 48}; }
};

Pair& Shared() {
    static Pair p;
    return p;
}

void BM_FillTimePage4096(benchmark::State& state) {
    Pair& p = Shared();
    rq::TableState s;
    s.sampleRate = rqbench::kFs;
    s.rowsPerPage = rq::TableState::kMaxRows;
    rq::GridModel grid;
    int page = 0;
    for (auto _ : state) {
        s.currentPage = 1 + (page++ % 16);  // a different page each time, as paging does
        benchmark::DoNotOptimize(s.Fill(p.Context(), grid, p.quiet).filled);
    }
    state.SetItemsProcessed(state.iterations() * rq::TableState::kMaxRows);
}
BENCHMARK(BM_FillTimePage4096)->Unit(benchmark::kMillisecond);

void BM_ExportEveryTab(benchmark::State& state) {
    Pair& p = Shared();
    const int type = static_cast<int>(state.range(0));
    // The fills make the results sure once; the export reads them.
    for (const rq::TableTab& t : rq::TableTabs()) {
        rq::TableState s;
        s.currentTab = t.id;
        rq::GridModel g;
        s.Fill(p.Context(), g, p.quiet);
    }
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (const rq::TableTab& t : rq::TableTabs())
            rq::FormatExport(p.Context(), t.id, 0, rqbench::kFs, type, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ExportEveryTab)
    ->Arg(rq::kExportText)
    ->Arg(rq::kExportMatlab)
    ->Unit(benchmark::kMillisecond);

// The whole time tab as text, to a file, through the export.
void BM_ExportTimeTabToFile(benchmark::State& state) {
    Pair& p = Shared();
    const std::string path = std::string(P_tmpdir) + "/rq-bench-export.txt";
    for (auto _ : state) {
        std::string out;
        rq::FormatExport(p.Context(), rq::kTabTime, 0, rqbench::kFs, rq::kExportText, out);
        benchmark::DoNotOptimize(rq::WriteExportFile(path, out, false, nullptr));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportTimeTabToFile)->Unit(benchmark::kMillisecond);

// The same numbers with fprintf in a loop: the floor the export is measured against.
void BM_PrintfTimeTabToFile(benchmark::State& state) {
    Pair& p = Shared();
    const std::string path = std::string(P_tmpdir) + "/rq-bench-printf.txt";
    const rq::ChannelData& ch = p.store[0];
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("Time [sec]\tIR\n", f);
        for (int i = 0; i < ch.sampleCount; ++i)
            std::fprintf(f, "%.7f\t%.15f\n", static_cast<double>(i) / rqbench::kFs, ch.samples[i]);
        std::fclose(f);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_PrintfTimeTabToFile)->Unit(benchmark::kMillisecond);

}  // namespace
