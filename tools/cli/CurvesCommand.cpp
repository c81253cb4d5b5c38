// `ressoquarian-cli curves`: the curves one view of the plug-in would draw, after the unit
// conversion, as tab-separated columns. The files load through PlugInState::LoadChannel and
// the curves come from PlugInState::BuildView on a graph model, so what is printed is what
// the plug-in plots.
//
// Output: one header line with two cells per curve ("NAME x", "NAME y"), then one line per
// point index; a curve with fewer points leaves its two cells empty. Numbers read as "%.9g"
// writes them (tools/cli/TextOut.h, about a third of printf's cost).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/Spectrum.h"
#include "engine/ViewCatalogue.h"
#include "plugin/PlugInState.h"
#include "tools/cli/CliFilter.h"
#include "tools/cli/CliLoad.h"
#include "tools/cli/Commands.h"
#include "tools/cli/CurvesCommand.h"
#include "tools/cli/TextOut.h"

namespace rqcli {

namespace {

const char kHelp[] =
    "ressoquarian-cli curves --view NAME|CODE [options] LEFT [RIGHT]\n"
    "\n"
    "  Prints the curves the plug-in's graph shows for one view, in the chosen units, as\n"
    "  tab-separated columns: a header with two cells per curve (\"NAME x\", \"NAME y\"),\n"
    "  then x and y of every point; shorter curves leave their cells empty.\n"
    "\n"
    "  --view NAME|CODE   time (0), spectrum (32), phase-wrap, phase-unwrap, gd-wrap,\n"
    "                     gd-unwrap (64 with the phase view), etc (96), schroeder (97),\n"
    "                     reverb (98), definition (99), clarity (100), level (101),\n"
    "                     centre-time (103), support (104), mti (105), mtf (106),\n"
    "                     cepstrum (107), iacc-time (352), itf (353), itd-time (354),\n"
    "                     itd-freq (355), ild (356), iacc-freq (357)\n"
    "  --x-unit U, --y-unit U  linear, percent, dB, sec, msec, samples, Hz, degree,\n"
    "                     radians, cm, dBSPL, or the unit code 0..10; default: the units\n"
    "                     the plug-in first shows for the view\n"
    "  --fft N            FFT length, 64 .. 65536, a power of two (default 4096)\n"
    "  --window W         window code 0..8 (0 Rectangle, 1 Hann, 2 Hamming, 3 Blackman,\n"
    "                     4 Triangle, 5..8 Tukey 25/50/75/90%)\n"
    "  --smoothing S      0 none, 1 3 6 12 24 48 96 (sliding 1/S octave), 1000 or 3000\n"
    "                     (octave or third-octave averages)\n"
    "  --bands octave|third  band division (default third)\n"
    "  --band LABEL       the time view's band filter (\"1000\", ...) or broadband\n"
    "  --diff, --sum      left minus right or left plus right, as the buttons do\n"
    "  --type N           file type instead of the extension's (1 wave 16-bit .. 6 float 64)\n"
    "  --rate HZ          sample rate of headerless files (default 48000)\n"
    "  --any-wave         also read 8-, 24- and 32-bit integer and float wave files\n"
    "  --full-length      keep up to 1048576 samples a channel instead of the plug-in's\n"
    "                     65536\n"
    "  --dc-reject, --lowpass F, --highpass F, --bandpass F1,F2, --prototype NAME,\n"
    "  --slope DB, --notch F[,Q], --gain V[dB], --delay V[ms|samples]\n"
    "                     the filter window's chain on both channels (as for analyze)\n"
    "  --help, -h         this text\n"
    "\n"
    "  The files load as analyze loads them: a lone two-channel file fills both channels.\n"
    "  Exit status: 0 done, 1 a file did not load or the view cannot be drawn,\n"
    "  2 bad command line, 4 the output could not be written.\n";

constexpr const char* kUnitNames[11] = {"linear", "percent", "dB",      "sec", "msec", "samples",
                                        "Hz",     "degree",  "radians", "cm",  "dBSPL"};

bool Lower(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ParseUnit(const std::string& v, int& out) {
    for (int u = 0; u < 11; ++u)
        if (Lower(v, kUnitNames[u])) return out = u, true;
    return ParseInt(v.c_str(), 0, 10, out);
}

bool ParseView(const std::string& v, CurvesOptions& o) {
    for (const rq::ViewDescriptor& k : rq::ViewCatalogue())
        if (Lower(v, k.cliName)) return o.viewCode = k.code, o.phaseView = k.phaseView, true;
    int code = 0;
    if (!ParseInt(v.c_str(), 0, 1000, code)) return false;
    for (const rq::ViewDescriptor& k : rq::ViewCatalogue())
        if (k.code == code) return o.viewCode = code, o.phaseView = 0, true;
    return false;
}

void UsageError(FILE* err, const char* what, const char* arg) {
    std::fprintf(err, "%s curves: %s", kTool, what);
    if (arg) std::fprintf(err, " '%s'", arg);
    std::fprintf(err, "\nTry '%s curves --help'.\n", kTool);
}

}  // namespace

int ParseCurvesArgs(int argc, char** argv, CurvesOptions& o, FILE* out, FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a) continue;
        const std::string opt = a;
        if (a[0] != '-' || a[1] == '\0') {
            o.files.push_back(opt);
            continue;
        }
        if (opt == "--help" || opt == "-h") {
            std::fputs(kHelp, out);
            return kExitOk;
        }
        if (opt == "--diff" || opt == "--sum") {
            (opt == "--diff" ? o.diff : o.sum) = true;
            continue;
        }
        if (IsLoadFlag(opt, true)) {
            SetLoadFlag(opt, o.load);  // --any-wave, --full-length
            continue;
        }
        std::string filterError;
        const rq::FilterOption f = TakeCliFilter(argc, argv, i, o.filter, filterError);
        if (f == rq::FilterOption::Taken) continue;
        if (f == rq::FilterOption::Error) {
            UsageError(err, filterError.c_str(), nullptr);
            return kExitUsage;
        }
        static const char* const kValued[] = {"--view",   "--x-unit",    "--y-unit", "--fft",
                                              "--window", "--smoothing", "--bands",  "--band"};
        bool valued = IsLoadOption(opt, false);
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
        if (opt == "--view")
            ok = ParseView(v, o);
        else if (opt == "--x-unit")
            ok = ParseUnit(v, o.xUnit);
        else if (opt == "--y-unit")
            ok = ParseUnit(v, o.yUnit);
        else if (opt == "--fft") {
            ok = ParseInt(v.c_str(), 64, 65536, o.fft) && (o.fft & (o.fft - 1)) == 0;
        } else if (opt == "--window")
            ok = ParseInt(v.c_str(), 0, 8, o.window);
        else if (opt == "--smoothing") {
            ok = ParseInt(v.c_str(), 0, 3000, o.smoothing);
            bool listed = o.smoothing == 0;
            for (int c : rq::smoothingChoices) listed = listed || c == o.smoothing;
            ok = ok && listed;
        } else if (opt == "--bands") {
            if (v == "octave")
                o.bandDivision = 7;
            else if (v == "third")
                o.bandDivision = 21;
            else
                ok = false;
        } else if (opt == "--band")
            o.band = v;
        else
            ok = ParseLoadOption(opt, v.c_str(), o.load);  // --type, --rate
        if (!ok) {
            const std::string what = "invalid value for " + opt + ":";
            UsageError(err, what.c_str(), v.c_str());
            return kExitUsage;
        }
    }
    if (o.viewCode < 0) {
        UsageError(err, "no view given (--view)", nullptr);
        return kExitUsage;
    }
    if (o.diff && o.sum) {
        UsageError(err, "--diff and --sum exclude each other", nullptr);
        return kExitUsage;
    }
    return -1;
}

namespace {

void PrintCurves(const rq::GraphModel& graph, FILE* out) {
    const auto sets = graph.GetSets();
    int rows = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        std::fprintf(out, "%s%s x\t%s y", i ? "\t" : "", sets[i]->name.c_str(),
                     sets[i]->name.c_str());
        rows = std::max(rows, sets[i]->pointCount);
    }
    std::fputc('\n', out);
    TextOut text(out);
    for (int p = 0; p < rows; ++p) {
        for (size_t i = 0; i < sets.size(); ++i) {
            const rq::GraphSet& s = *sets[i];
            if (i) text.Put('\t');
            if (p < s.pointCount) {
                text.PutG9(s.x[p]);
                text.Put('\t');
                text.PutG9(s.y[p]);
            } else {
                text.Put('\t');
            }
        }
        text.Put('\n');
    }
}

}  // namespace

int BuildCurves(const Inputs& inputs, const CurvesOptions& o, rq::GraphModel& graph,
                MessageSink err, std::string* reason) {
    auto fail = [&](int status, const std::string& why) {
        err.Printf("%s: error: %s\n", kTool, why.c_str());
        if (reason) *reason = why;
        return status;
    };
    // What the command line asked for does not fit the inputs.
    auto usage = [&](const std::string& what, const std::string& arg) {
        err.Printf("%s curves: %s%s%s%s\nTry '%s curves --help'.\n", kTool, what.c_str(),
                   arg.empty() ? "" : " '", arg.c_str(), arg.empty() ? "" : "'", kTool);
        if (reason) *reason = arg.empty() ? what : what + " '" + arg + "'";
        return kExitUsage;
    };
    rq::PlugInState st(o.load.rate, 1);
    BatchMessages msgs;
    st.messages = &msgs;
    st.SetFftLength(o.fft);
    st.SetWindow(o.window);
    st.SetSmoothing(o.smoothing);

    if (!LoadInputs(st, msgs, inputs, o.load, LoadStyle::AsAnalyze(), err, reason))
        return kExitLoad;
    UseBandDivision(st, o.bandDivision);
    AppliedFilter filter;
    std::string filterError;
    if (!filter.Apply(st, o.filter, filterError)) return fail(kExitUsage, filterError);
    if (!o.band.empty() && !Lower(o.band, "broadband")) {
        int found = -99;
        const rq::BandBank& bank = st.Bands();
        for (int b = 0; b < bank.bandCount; ++b)
            if (bank.bandLabels[b] == o.band) found = b;
        if (found == -99) return usage("no such band at this sample rate:", o.band);
        st.SetBandFilter(found);
    }
    if (rq::IsBinauralView(o.viewCode) && !st.Binaural())
        return fail(kExitLoad, "This information is not available on a single impulse response.");
    if ((o.diff || o.sum) && !st.Binaural())
        return usage("--diff and --sum need LEFT and RIGHT", "");

    if (o.diff || o.sum) st.SetCombination(o.diff, true);

    // The view, in the units asked for (its own otherwise), built once on the caller's model.
    rq::NullProgress progress;
    st.viewGraph = &graph;
    st.viewProgress = &progress;
    {
        rq::PlugInState::Command command(st);
        st.SelectView(o.viewCode, o.phaseView);
        if (o.xUnit >= 0 || o.yUnit >= 0)
            st.SelectUnits(o.xUnit >= 0 ? o.xUnit : st.selectedXUnit,
                           o.yUnit >= 0 ? o.yUnit : st.selectedYUnit);
    }
    st.viewGraph = nullptr;
    st.viewProgress = nullptr;
    const int status = st.lastBuildStatus.Summary();
    if (status < 0)
        err.Printf("%s: warning: part of the analysis had nothing to work on (status %d)\n", kTool,
                   status);
    const rq::ViewSlot& after = st.viewSlots[st.FindViewSlot(o.viewCode)];
    if (o.xUnit >= 0 && after.xUnit != o.xUnit)
        err.Printf("%s: warning: this view's x axis is not shown in %s\n", kTool,
                   kUnitNames[o.xUnit]);
    if (o.yUnit >= 0 && after.yUnit != o.yUnit)
        err.Printf("%s: warning: this view's y axis is not shown in %s\n", kTool,
                   kUnitNames[o.yUnit]);
    return kExitOk;
}

int RunCurves(int argc, char** argv, FILE* out, FILE* err) {
    CurvesOptions o;
    const int parsed = ParseCurvesArgs(argc, argv, o, out, err);
    if (parsed >= 0) return parsed;
    if (o.files.empty() || o.files.size() > 2) {
        UsageError(err, o.files.empty() ? "no input file" : "at most two files (LEFT and RIGHT)",
                   nullptr);
        return kExitUsage;
    }

    Inputs inputs;
    inputs.files = o.files;
    rq::GraphModel graph;
    const int status = BuildCurves(inputs, o, graph, err, nullptr);
    if (status != kExitOk) return status;
    PrintCurves(graph, out);
    return kExitOk;
}

}  // namespace rqcli
