// `ressoquarian-cli table` apart from its command line: the options, their parsing and the
// export of one tab for any inputs (files or samples in memory), so that other front ends
// (the Python module) read exactly what the command prints.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "table/TableData.h"
#include "table/TableExport.h"
#include "tools/cli/CliFilter.h"
#include "tools/cli/CliLoad.h"

namespace rqcli {

// --unit VIEW=UNIT: the unit of a view slot's x (time-x) or y axis.
struct TableUnitChoice {
    int slot;
    bool x;
    int unit;
};

struct TableOptions {
    std::vector<std::string> files;
    const rq::TableTab* tab = nullptr;
    int channel = 0;
    int format = rq::kExportText;
    std::vector<TableUnitChoice> units;
    int fft = 4096, window = 0, smoothing = 0, bandDivision = 21;
    double lagMs = -1;  // --lag; below 0: the plug-in's 1 ms
    LoadOptions load;
    CliFilter filter;  // the filter window's chain, when options ask for it
};

// Parses argv[1..] (argv[0] is the command name); the file count is not checked. Returns -1
// when parsed, else the exit status (0 after --help, printed on `out`; usage errors on `err`).
int ParseTableArgs(int argc, char** argv, TableOptions& o, FILE* out, FILE* err);

// Loads the inputs as the command does and appends the tab's export in o.format to `text`.
// Returns the exit status (kExitOk; kExitLoad: an input did not load or the tab needs a
// right channel; kExitUsage: the filter does not fit the rate); `reason` then says why.
int BuildTable(const Inputs& inputs, const TableOptions& o, std::string& text, MessageSink err,
               std::string* reason);

}  // namespace rqcli
