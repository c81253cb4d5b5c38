// `ressoquarian-cli curves` apart from its command line: the options, their parsing and the
// view built for any inputs (files or samples in memory), so that other front ends (the Python
// module) draw exactly what the command prints.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "graph2d/GraphModel.h"
#include "tools/cli/CliFilter.h"
#include "tools/cli/CliLoad.h"

namespace rqcli {

struct CurvesOptions {
    std::vector<std::string> files;
    CliFilter filter;  // the filter window's chain, when options ask for it
    int viewCode = -1, phaseView = 0;
    int xUnit = -1, yUnit = -1;  // -1: the view's initial display unit
    int fft = 4096, window = 0, smoothing = 0, bandDivision = 21;
    std::string band;  // "" or "broadband": no band filter
    bool diff = false, sum = false;
    LoadOptions load;  // --type, --rate; one channel per frame
};

// Parses argv[1..] (argv[0] is the command name); the file count is not checked. Returns -1
// when parsed, else the exit status (0 after --help, printed on `out`; usage errors on `err`).
int ParseCurvesArgs(int argc, char** argv, CurvesOptions& o, FILE* out, FILE* err);

// Loads the inputs as the command does and builds the view on `graph` in the units asked for:
// every curve, its axis texts. Returns the exit status (kExitOk; kExitLoad: an input did not
// load or the view needs a pair; kExitUsage: an option does not fit the inputs); `reason`
// then says why, in the words printed on `err`.
int BuildCurves(const Inputs& inputs, const CurvesOptions& o, rq::GraphModel& graph,
                MessageSink err, std::string* reason);

}  // namespace rqcli
