// `ressoquarian-cli batch`: the analysis of `analyze` over many files, in parallel, one
// record per file (or pair) in the order given.
#pragma once
#include <atomic>
#include <cstdio>
#include <functional>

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

// `ressoquarian-cli batch ...` with the process's Ctrl-C handler and terminal check.
int RunBatch(int argc, char** argv, FILE* out, FILE* err);
// The same under the caller's control.
int RunBatchWith(int argc, char** argv, FILE* out, FILE* err, const BatchControl& control);
void PrintBatchHelp(FILE* out);

}  // namespace rqcli
