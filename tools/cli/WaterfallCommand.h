// `ressoquarian-cli waterfall` apart from its command line: the options, their parsing and
// the 3D window's matrix computed for any inputs (files or samples in memory), so that other
// front ends (the Python module) get exactly the matrix the command prints.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/CliLoad.h"
#include "view3d/Waterfall.h"

namespace rqcli {

struct WaterfallOptions {
    std::vector<std::string> files;
    int kind = -1, steps = 32, fft = 2048, window = 0, smoothing = 0, channel = 0;
    double lagMs = 1.0;
    bool json = false;
    LoadOptions load;
};

// Parses argv[1..] (argv[0] is the command name); the file count is not checked. Returns -1
// when parsed, else the exit status (0 after --help, printed on `out`; usage errors on `err`).
int ParseWaterfallArgs(int argc, char** argv, WaterfallOptions& o, FILE* out, FILE* err);

// Loads the inputs as the command does and computes the matrix into `w` (w.data, its row
// values), with the column values into `columns`. Returns the exit status (kExitOk;
// kExitLoad: an input did not load, the kind needs a pair or the matrix was refused;
// kExitUsage: no right channel for --channel right); `reason` then says why.
int BuildWaterfall(const Inputs& inputs, const WaterfallOptions& o, rq::Waterfall& w,
                   std::vector<double>& columns, MessageSink err, std::string* reason);

}  // namespace rqcli
