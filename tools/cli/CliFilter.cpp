#include "tools/cli/CliFilter.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/cli/CliLoad.h"

namespace rqcli {

rq::FilterOption TakeCliFilter(int argc, char** argv, int& i, CliFilter& f, std::string& error) {
    const rq::FilterOption r = rq::TakeFilterOption(argc, argv, i, f.options, error);
    if (r == rq::FilterOption::Taken) f.given = true;
    return r;
}

bool AppliedFilter::Apply(rq::PlugInState& st, const CliFilter& f, std::string& error) {
    if (!f.given) return true;
    rq::FilterOptions o = f.options;
    if (!rq::FinishFilterOptions(o, st.SampleRate(), error)) return false;
    st.SetFilterSettings(-1, o.settings);
    st_ = &st;
    return true;
}

namespace {

void PrintFilterHelp(FILE* out) {
    std::fputs(
        "ressoquarian-cli filter IN OUT [options]\n"
        "\n"
        "  Loads IN the way the plug-in does, runs it through the filter window's chain and\n"
        "  writes the result to OUT, whose extension gives the format (.wav 16-bit, .i08,\n"
        "  .i16, .i32, .f32, .f64), at the scale the plug-in saves. The file is written\n"
        "  whole or not at all: a failure leaves an existing OUT as it was.\n"
        "\n"
        "  --channel left|right   the channel written (default left; a two-channel IN fills\n"
        "                         both)\n"
        "  --type N, --rate HZ, --channels 1|2, --any-wave\n"
        "                         how IN is read, as for 'analyze'\n",
        out);
    std::fputs(rq::kFilterOptionsHelp, out);
    std::fputs(
        "\n"
        "  Exit status: 0 written, 1 IN did not load, 2 bad command line, 3 the filtered\n"
        "  samples are not finite (\"Data Overflow\", nothing written), 4 OUT could not be\n"
        "  written.\n",
        out);
}

void Usage(FILE* err, const std::string& what) {
    std::fprintf(err, "%s filter: %s\nTry '%s filter --help'.\n", kTool, what.c_str(), kTool);
}

}  // namespace

int RunFilter(int argc, char** argv, FILE* out, FILE* err) {
    std::vector<std::string> files;
    LoadOptions load;
    CliFilter filter;
    int channel = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a) continue;
        const std::string opt = a;
        if (opt == "--help" || opt == "-h") {
            PrintFilterHelp(out);
            return kExitOk;
        }
        if (a[0] != '-' || a[1] == '\0') {
            files.push_back(opt);
            continue;
        }
        std::string error;
        const rq::FilterOption f = TakeCliFilter(argc, argv, i, filter, error);
        if (f == rq::FilterOption::Taken) continue;
        if (f == rq::FilterOption::Error) {
            Usage(err, error);
            return kExitUsage;
        }
        if (IsLoadFlag(opt, false)) {
            SetLoadFlag(opt, load);
            continue;
        }
        const bool valued = IsLoadOption(opt, true) || opt == "--channel";
        if (!valued) {
            Usage(err, "unknown option '" + opt + "'");
            return kExitUsage;
        }
        if (i + 1 >= argc || !argv[i + 1]) {
            Usage(err, "missing value after '" + opt + "'");
            return kExitUsage;
        }
        const char* v = argv[++i];
        bool ok = true;
        if (opt == "--channel") {
            ok = std::strcmp(v, "left") == 0 || std::strcmp(v, "right") == 0;
            channel = std::strcmp(v, "right") == 0 ? 1 : 0;
        } else {
            ok = ParseLoadOption(opt, v, load);
        }
        if (!ok) {
            Usage(err, "invalid value for " + opt + ": '" + v + "'");
            return kExitUsage;
        }
    }
    if (files.size() != 2) {
        Usage(err, files.size() < 2 ? "needs IN and OUT" : "takes one IN and one OUT");
        return kExitUsage;
    }
    const int outType = TypeFromExtension(files[1]);
    if (outType < rq::kFileWave16 || outType > rq::kFileFloat64) {
        Usage(err,
              "OUT needs one of the extensions .wav .i08 .i16 .i32 .f32 .f64: '" + files[1] + "'");
        return kExitUsage;
    }

    auto st = std::make_unique<rq::PlugInState>(48000, 0);
    BatchMessages msgs;
    st->messages = &msgs;
    Inputs input;
    input.files = {files[0]};
    if (!LoadInputs(*st, msgs, input, load, LoadStyle::AsAnalyze(), MessageSink(err)))
        return kExitLoad;
    if (st->Channel(channel).Empty()) {
        std::fprintf(err, "%s: error: %s: no %s channel\n", kTool, files[0].c_str(),
                     channel ? "right" : "left");
        return kExitLoad;
    }
    AppliedFilter applied;
    std::string error;
    if (!applied.Apply(*st, filter, error)) {
        Usage(err, error);
        return kExitUsage;
    }
    // Samples the chain could not keep finite are not written, neither as NaN nor as the
    // silence the plug-in shows in their place.
    if (applied.Overflowed(channel)) {
        std::fprintf(err,
                     "%s: error: %s: Data Overflow (the filtered samples are not finite); "
                     "%s is not written\n",
                     kTool, files[0].c_str(), files[1].c_str());
        return kExitIncomplete;
    }
    if (!st->WriteChannel(channel, files[1].c_str(), outType, &error)) {
        std::fprintf(err, "%s: error: %s: %s\n", kTool, files[1].c_str(),
                     error.empty() ? "cannot be written" : error.c_str());
        return kExitWrite;
    }
    return kExitOk;
}

}  // namespace rqcli
