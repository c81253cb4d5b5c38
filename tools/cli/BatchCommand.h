// `ressoquarian-cli batch`: the analysis of `analyze` over many files, in parallel, one
// record per file (or pair) in the order given.
#pragma once
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/Progress.h"
#include "tools/cli/AnalyzeCommand.h"

namespace rqcli {

// What a batch run takes from outside besides its command line. RunBatch fills it from the
// process (the Ctrl-C handler, the terminal); tests set it themselves.
struct BatchControl {
    // Set to stop: no record is written after it is seen, and none is left half-written.
    const std::atomic<bool>* stop = nullptr;
    // Draw the progress line on the error stream (it is a terminal).
    bool progress = false;
    // Seconds on a steady clock, for the progress line's rate; the default reads the clock.
    std::function<double()> seconds;
    // Called by the writer after each record is out, with the count written so far.
    std::function<void(int written)> afterRecord;
    // Called by a worker as it takes input `index` (0-based), with the records written by
    // then; under the pool's lock, so it must not call back into the run.
    std::function<void(int index, int written)> started;
    // Where `--list -` reads from.
    FILE* in = stdin;
};

// One record of a batch run, for callers that schedule the analyses themselves (the Python
// module's corpus analysis): whether the input was analysed (a result left null still counts),
// its JSON object of --format jsonl ("path", "status", then analyze's document or "reason"),
// its rows of --format tsv (under BatchTsvHeader's line) and its lines for the error stream.
struct BatchRecord {
    bool ok = false;
    nlohmann::ordered_json json;
    std::string tsv;
    std::string messages;
};
// Analyses one input (a file, or a left/right pair) as a batch worker does, the messages
// naming the files; never throws (an analysis that does becomes a failed record).
BatchRecord AnalyzeBatchInput(const std::vector<std::string>& files, AnalyzeSettings settings,
                              rq::Progress& progress);
// The record of an input that could not be analysed (its task failed, say): `reason` in its
// JSON object and its row, and its error line.
BatchRecord BatchFailedRecord(const std::string& path, const std::string& reason);
bool BatchAnalysed(const Analysis& a);
nlohmann::ordered_json BatchRecordJson(const std::string& path, const Analysis& a);
nlohmann::ordered_json BatchFailedJson(const std::string& path, const std::string& reason);
std::string BatchTsvHeader();
std::string BatchTsvRows(const std::string& path, const Analysis& a);
std::string BatchFailedTsv(const std::string& path, const std::string& reason);
// The reason of an input whose analysis threw (memory ran out, say).
std::string AnalysisFailedReason(const std::exception& e);

// `ressoquarian-cli batch ...` with the process's Ctrl-C handler and terminal check.
int RunBatch(int argc, char** argv, FILE* out, FILE* err);
// The same under the caller's control.
int RunBatchWith(int argc, char** argv, FILE* out, FILE* err, const BatchControl& control);
void PrintBatchHelp(FILE* out);

}  // namespace rqcli
