// `ressoquarian-cli waterfall`: the matrix the 3D window computes for one kind, with its row
// and column axis values, so that a waterfall can be plotted anywhere. The files load
// through PlugInState::LoadChannel and the matrix comes from Waterfall::ComputeData, the
// 3D window's own computation.
//
// TSV output: a header line "ROWS\COLUMNS" and the column values, then one line per row: the
// row value and the row's values. JSON: {"kind", "units": [x, y, z], "rows": [...],
// "columns": [...], "values": [[...], ...], "null": ...}. Numbers use "%.9g" (JSON: full
// precision). The decibels of a zero magnitude are minus infinity: "-inf" in the TSV, null
// in the JSON (which has no such number), and "null" says what a null stands for.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/Binaural.h"
#include "plugin/PlugInState.h"
#include "tools/cli/CliLoad.h"
#include "tools/cli/Commands.h"
#include "view3d/Waterfall.h"

namespace rqcli {

namespace {

// The defaults and ranges quoted here repeat the initial values in Options and the checks in Parse
// by hand, so a change to either needs the same change in this text.
const char kHelp[] =
    "ressoquarian-cli waterfall --kind KIND [options] FILE [RIGHT]\n"
    "\n"
    "  Prints the matrix of the 3D window's waterfall with its axis values: a header with\n"
    "  the column values, then per row the row value and the row's values.\n"
    "\n"
    "  --kind KIND        fft, fft-spl (time slices x frequency, dB or dBSPL), etc,\n"
    "                     schroeder (gammatone channels x time, dB), iacc, itd\n"
    "                     (gammatone channels x lag; they need FILE and RIGHT)\n"
    "  --steps S          hop between slices in samples, a power of two (default 32)\n"
    "  --fft N            FFT size, 64 .. 65536, a power of two (default 2048)\n"
    "  --window W         window code 0..8 (0 Rectangle, 1 Hann, 2 Hamming, 3 Blackman,\n"
    "                     4 Triangle, 5..8 Tukey 25/50/75/90%)\n"
    "  --smoothing n      0 none, or 1 3 6 12 24 48 96 (1/n octave)\n"
    "  --lag MS           lag range of iacc and itd, milliseconds, 0 .. 1000 (default 1)\n"
    "  --channel left|right  the channel of the one-channel kinds (default left)\n"
    "  --format tsv|json  output format (default tsv)\n"
    "  --type N, --rate HZ, --channels 1|2  how the files are read, as for 'analyze'\n"
    "  --help, -h         this text\n"
    "\n"
    "  The files load as analyze loads them: a lone two-channel file fills both channels.\n"
    "  A zero magnitude reads minus infinity in dB: \"-inf\" in the TSV; in the JSON, which\n"
    "  has no such number, null, and the key \"null\" says so (\"-Infinity\").\n"
    "  Exit status: 0 done, 1 a file did not load or the matrix is refused, 2 bad command\n"
    "  line.\n";

// The settings Parse fills in, starting from the defaults the help text quotes. A kind of -1 means
// that none was given, which Parse refuses; channel is 0 for left and 1 for right.
struct Options {
    std::vector<std::string> files;
    int kind = -1, steps = 32, fft = 2048, window = 0, smoothing = 0, channel = 0;
    double lagMs = 1.0;
    bool json = false;
    LoadOptions load;
};

// Prints one message and a pointer to --help. A null arg leaves out the quoted part. It does not
// end the command: the caller returns kExitUsage itself.
void UsageError(FILE* err, const char* what, const char* arg) {
    std::fprintf(err, "%s waterfall: %s", kTool, what);
    if (arg) std::fprintf(err, " '%s'", arg);
    std::fprintf(err, "\nTry '%s waterfall --help'.\n", kTool);
}

// v & (v - 1) clears the lowest set bit, so nothing is left of a power of two: 32 & 31 is 0, but
// 48 & 47 is 32. The v > 0 test is needed because 0 would pass the bit test as well.
bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Returns -1 when the command should go on, else the exit status to end with. Arguments are
// handled from left to right and the first bad one ends parsing, so --help prints the text only if
// nothing before it was refused. When one of the single-value settings is repeated, the last value
// wins.
int Parse(int argc, char** argv, Options& o, FILE* out, FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a) continue;
        const std::string opt = a;
        // A lone "-" and an empty argument count as file names. A negative number after an option
        // does not get here, because the option has already consumed it as its value.
        if (a[0] != '-' || a[1] == '\0') {
            o.files.push_back(opt);
            continue;
        }
        if (opt == "--help" || opt == "-h") {
            std::fputs(kHelp, out);
            return kExitOk;
        }
        static const char* const kValued[] = {"--kind",      "--steps", "--fft",     "--window",
                                              "--smoothing", "--lag",   "--channel", "--format"};
        // The name is checked before the value is fetched, so an unknown option at the end of the
        // line is reported as unknown and not as missing its value.
        bool valued = IsLoadOption(opt, true);
        for (const char* k : kValued) valued = valued || opt == k;
        if (!valued) {
            UsageError(err, "unknown option", a);
            return kExitUsage;
        }
        if (i + 1 >= argc || !argv[i + 1]) {
            UsageError(err, "missing value after", a);
            return kExitUsage;
        }
        const std::string v = argv[++i];
        bool ok = true;
        if (opt == "--kind") {
            // Starts as false so that a name matching no entry of the kind table is refused.
            ok = false;
            for (const rq::WaterfallKindInfo& k : rq::WaterfallKinds())
                if (v == k.cli) o.kind = k.kind, ok = true;
        } else if (opt == "--steps") {
            // The range alone is not enough: 48 lies within 1..65536 but is no power of two.
            ok = ParseInt(v.c_str(), 1, 65536, o.steps) && PowerOfTwo(o.steps);
        } else if (opt == "--fft") {
            ok = ParseInt(v.c_str(), 64, 65536, o.fft) && PowerOfTwo(o.fft);
        } else if (opt == "--window") {
            ok = ParseInt(v.c_str(), 0, 8, o.window);
        } else if (opt == "--smoothing") {
            // The range lets through numbers that are no offered fraction, such as 5, so the value
            // must also be 0 or stand in the list. The parse result still counts: o.smoothing
            // starts at 0, which is itself a listed value.
            ok = ParseInt(v.c_str(), 0, 96, o.smoothing);
            bool listed = o.smoothing == 0;
            for (int n : rq::kWaterfallSmoothing) listed = listed || n == o.smoothing;
            ok = ok && listed;
        } else if (opt == "--lag") {
            ok = ParseLagMs(v.c_str(), o.lagMs);
        } else if (opt == "--channel") {
            ok = v == "left" || v == "right";
            o.channel = v == "right" ? 1 : 0;
        } else if (opt == "--format") {
            ok = v == "tsv" || v == "json";
            o.json = v == "json";
        } else {
            // Only names accepted by IsLoadOption are left for this branch, since the check above
            // turned away the rest.
            ok = ParseLoadOption(opt, v.c_str(), o.load);
        }
        if (!ok) {
            const std::string what = "invalid value for " + opt + ":";
            UsageError(err, what.c_str(), v.c_str());
            return kExitUsage;
        }
    }
    // Checked after the loop, so --kind and the files may come in any order.
    if (o.kind < 0) {
        UsageError(err, "no kind given (--kind)", nullptr);
        return kExitUsage;
    }
    if (o.files.empty() || o.files.size() > 2) {
        UsageError(err, o.files.empty() ? "no input file" : "at most two files (FILE and RIGHT)",
                   nullptr);
        return kExitUsage;
    }
    return -1;
}

}  // namespace

// Parses, loads the files into a plug-in state, checks that the channels the request needs are
// there, computes the matrix and prints it. The matrix is complete before the first byte goes to
// out, so a refused request leaves no partial table there.
int RunWaterfall(int argc, char** argv, FILE* out, FILE* err) {
    Options o;
    const int parsed = Parse(argc, argv, o, out, err);
    if (parsed >= 0) return parsed;

    rq::PlugInState st(o.load.rate, 1);
    BatchMessages msgs;
    st.messages = &msgs;
    const LoadStyle style = LoadStyle::AsAnalyze();
    if (!LoadFiles(st, msgs, o.files, o.load, style, err)) return kExitLoad;
    const rq::WaterfallKindInfo& info = rq::KindInfo(o.kind);
    // Judged by the samples loaded and not by the number of files, because one two-channel file
    // can fill both channels.
    if (info.needsPair && (st.store[0].sampleCount <= 0 || st.store[1].sampleCount <= 0)) {
        std::fprintf(err,
                     "%s: error: This information is not available on a single impulse "
                     "response.\n",
                     kTool);
        return kExitLoad;
    }
    // This has to wait until the files are loaded, as only then is it known whether a lone file
    // brought a right channel. It still ends with the usage status, because the option does not
    // fit the input.
    if (o.channel == 1 && st.store[1].sampleCount <= 0) {
        UsageError(err, "--channel right needs a right channel", nullptr);
        return kExitUsage;
    }

    rq::Waterfall w;
    w.kind = o.kind;
    w.channel = o.channel;
    w.steps = o.steps;
    w.fftSize = o.fft;
    w.windowType = o.window;
    w.smoothing = o.smoothing;
    // The rate is read from the state after loading, and the lag range below is converted from
    // milliseconds with the same rate, so both agree with the samples handed to ComputeData.
    w.sampleRate = st.SampleRate();
    const int lag = rq::MaxLagSamples(o.lagMs, st.SampleRate());
    // A separate sink from the one used for loading, so that a refusal prints just the messages of
    // the computation.
    BatchMessages computeMsgs;
    rq::NullProgress progress;
    if (w.ComputeData(st.store, st.engine.Erb(), lag, progress, computeMsgs) != rq::kStatusDone) {
        for (const std::string& t : computeMsgs.texts)
            std::fprintf(err, "%s: error: %s\n", kTool, t.c_str());
        return kExitLoad;
    }

    // A reference into w, not a copy, so it is valid only as long as w is.
    const rq::WaterfallMatrix& m = w.data;
    std::vector<double> cols(static_cast<size_t>(m.columns));
    // Row values come ready in w.rowValues, but column values are derived here. The offset is the
    // index of the column whose value is zero: with an offset of 48 and a step of 0.5, column 0
    // reads -24, column 48 reads 0 and column 50 reads 1.
    for (int j = 0; j < m.columns; ++j)
        cols[static_cast<size_t>(j)] = (j - w.columnOffset) * w.columnStep;
    if (o.json) {
        // This JSON type keeps its keys sorted, so the output order is alphabetical and not the
        // order of the assignments below.
        nlohmann::json j;
        j["kind"] = info.text;
        j["units"] = {info.units[0], info.units[1], info.units[2]};
        j["rows"] = w.rowValues;
        j["columns"] = cols;
        // Made an array explicitly, because a default-constructed value is null and a matrix
        // without rows would then print null instead of [].
        nlohmann::json values = nlohmann::json::array();
        // A zero bin reads minus infinity in dB: JSON has no such number, null stands in, and
        // "null" says for what. Checked samples give no other value that is not finite; should
        // one come, "null" no longer claims minus infinity.
        bool onlyMinusInfinity = true;
        for (int r = 0; r < m.rows; ++r) {
            nlohmann::json row = nlohmann::json::array();
            for (int c = 0; c < m.columns; ++c) {
                const double v = m.Row(r)[c];
                if (std::isfinite(v)) {
                    row.push_back(v);
                } else {
                    // Comparisons with NaN are false, so a NaN clears the flag just as plus
                    // infinity does, and once cleared it stays so.
                    onlyMinusInfinity = onlyMinusInfinity && v < 0;
                    row.push_back(nullptr);
                }
            }
            values.push_back(std::move(row));
        }
        j["values"] = std::move(values);
        // The key is written even when the matrix holds no null; it then reads "-Infinity", as the
        // flag was never cleared.
        j["null"] = onlyMinusInfinity ? "-Infinity" : "not a finite number";
        std::fputs(j.dump().c_str(), out);
        std::fputc('\n', out);
        return kExitOk;
    }
    // The corner cell names the row unit and the column unit. The unit of the values themselves,
    // units[2], appears only in the JSON.
    std::fprintf(out, "%s\\%s", info.units[0], info.units[1]);
    // The tab goes before each value, so no line ends in a stray tab and the header has as many
    // fields as each row: one plus the number of columns.
    for (double c : cols) std::fprintf(out, "\t%.9g", c);
    std::fputc('\n', out);
    for (int r = 0; r < m.rows; ++r) {
        std::fprintf(out, "%.9g", w.rowValues[static_cast<size_t>(r)]);
        for (int c = 0; c < m.columns; ++c) {
            // Spelt out: C runtimes differ in how they print an infinity.
            const double v = m.Row(r)[c];
            if (std::isinf(v))
                std::fputs(v < 0 ? "\t-inf" : "\tinf", out);
            else if (std::isnan(v))
                std::fputs("\tnan", out);
            else
                std::fprintf(out, "\t%.9g", v);
        }
        std::fputc('\n', out);
    }
    return kExitOk;
}

}  // namespace rqcli
