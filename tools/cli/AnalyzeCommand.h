// The work `analyze` does for one response or pair, apart from its command line, so that
// other commands (batch) run the very same analysis and print the very same cells. No state
// is shared between calls: each loads into a state of its own, so calls may run on several
// threads at once.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/Progress.h"
#include "tools/cli/CliFilter.h"
#include "tools/cli/CliLoad.h"
#include "tools/cli/Trust.h"

namespace rqcli {

// What an analysis depends on besides its files.
struct AnalyzeSettings {
    LoadOptions load;       // --normalize too
    int bandDivision = 21;  // 7 octave, 21 third octave (the plug-in's default)
    TrustOptions trust;   // --decay, --onset, --band-delay, --sti-partial (tools/cli/Trust.h)
    CliFilter filter;     // the filter window's chain, when options asked for it
    // The channel warnings name the channel's file ("a.wav (left)") instead of the channel
    // alone, for runs over many files.
    bool pathInWarnings = false;
};

// One table as the TSV prints it: title, columns, and rows of printed cells ("" where a
// value was not computed).
struct CellTable {
    std::string title;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

struct Analysis {
    int status = kExitOk;  // kExitLoad: a file did not load, `reason` says why;
                           // kExitIncomplete: a result could not be computed
    std::string reason;
    std::vector<CellTable> tables;  // files, room, speech, gammatone, iacc (empty ones too)
    nlohmann::ordered_json json;    // the document of --format json
    // "left: the channel carries no signal" for each channel with nothing to measure (its
    // values are null): why an analysis had no number at all to give.
    std::vector<std::string> noSignal;
};

// The command line of `analyze`: its files and settings, and whether JSON was asked for.
struct AnalyzeArgs {
    std::vector<std::string> files;
    AnalyzeSettings settings;
    bool json = false;
};
// Parses argv[1..] (argv[0] is the command name) into `o`; the file count is not checked, so
// callers that bring their own inputs parse the options alone. Returns -1 when parsed, else
// the exit status (0 after --help, printed on `out`; usage errors on `err`).
int ParseAnalyzeArgs(int argc, char** argv, AnalyzeArgs& o, FILE* out, FILE* err);

// The options of an analysis, analyze's and batch's alike, at argv[i]: --normalize, the load
// and trust flags, the filter chain, and --bands and the load and trust options with their
// values (i moves past a value). Taken: recorded in `s`; Other: none of these; Error: the
// usage error is `what`, then `arg` quoted unless it is null.
enum class SettingOption { Taken, Other, Error };
SettingOption TakeAnalyzeSetting(int argc, char** argv, int& i, AnalyzeSettings& s,
                                 std::string& what, const char*& arg);

// Loads files (left, then right) as the plug-in does and analyses them. Warnings and errors
// go to `err` as they arise; `progress` may stop the kernels (the result is then partial and
// the caller's to drop).
Analysis AnalyzeFiles(const std::vector<std::string>& files, const AnalyzeSettings& settings,
                      MessageSink err, rq::Progress& progress);

// The same for inputs that may be samples in memory (tools/cli/CliLoad.h's Inputs).
Analysis AnalyzeInputs(const Inputs& inputs, const AnalyzeSettings& settings, MessageSink err,
                       rq::Progress& progress);

// The state an analysis starts from: the inputs loaded as `analyze` loads them (Normalize
// and the load options of `settings`; no band division or filter yet). Null when an input
// did not load (`reason` says why). `msgs` is the state's message seam; it must outlive it.
std::unique_ptr<rq::PlugInState> LoadForAnalysis(const Inputs& inputs,
                                                 const AnalyzeSettings& settings,
                                                 BatchMessages& msgs, MessageSink err,
                                                 std::string* reason);

// The tables' titles and columns, without rows.
std::vector<CellTable> AnalyzeLayout();

}  // namespace rqcli
