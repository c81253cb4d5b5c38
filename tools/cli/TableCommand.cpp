// `ressoquarian-cli table`: one tab of the plug-in's table window, whole (not paged), as the
// window's "Export" button writes it: tab-separated text, a Scilab or a Matlab script. The
// files load through PlugInState::LoadChannel, the results come from the results engine, and
// the text is made by the table's own export (table/TableExport.h), so the numbers are those
// of the table, of its export and of the graph.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ViewCatalogue.h"
#include "plugin/PlugInState.h"
#include "plugin/TableLink.h"
#include "table/TableExport.h"
#include "table/TableModel.h"
#include "tools/cli/CliFilter.h"
#include "tools/cli/CliLoad.h"
#include "tools/cli/Commands.h"
#include "tools/cli/TableCommand.h"

namespace rqcli {

namespace {

const char kHelp[] =
    "ressoquarian-cli table --tab NAME [options] LEFT [RIGHT]\n"
    "\n"
    "  Prints one tab of the plug-in's table window, every row, the way its \"Export\"\n"
    "  button writes it.\n"
    "\n"
    "  --tab NAME         time, frequency, phase, speech, iso3382, reverb, binaural-time,\n"
    "                     binaural-freq, itf, info (binaural-time, binaural-freq and itf\n"
    "                     need LEFT and RIGHT)\n"
    "  --channel left|right  the channel of the single-channel tabs (default left)\n"
    "  --format tsv|scilab|matlab  text document (default), Scilab or Matlab script\n"
    "  --unit VIEW=UNIT   the unit a view is shown in, as chosen in the main window; VIEW is\n"
    "                     a view name of 'curves --view' (its y axis) or time-x (the time\n"
    "                     axis); UNIT one the view offers: linear, percent, dB, sec, msec,\n"
    "                     samples, degree, radians, cm, dBSPL. May be repeated.\n"
    "  --fft N            FFT length, 64 .. 65536, a power of two (default 4096)\n"
    "  --window W         window code 0..8\n"
    "  --smoothing S      magnitude smoothing code (0 none)\n"
    "  --bands octave|third  band division (default third)\n"
    "  --lag MS           the binaural tabs' lag range, milliseconds, 0 .. 1000 (default 1,\n"
    "                     the plug-in's \"lag [ms]\" box)\n"
    "  --normalize        divide the samples by 32768, as the \"Normalize\" box does\n"
    "  --type N, --rate HZ, --channels 1|2  how the files are read, as for 'analyze'\n"
    "  --dc-reject, --lowpass F, --highpass F, --bandpass F1,F2, --prototype NAME,\n"
    "  --slope DB, --notch F[,Q], --gain V[dB], --delay V[ms|samples]\n"
    "                     the filter window's chain on both channels (as for analyze)\n"
    "  --help, -h         this text\n"
    "\n"
    "  The files load as analyze loads them: a lone two-channel file fills both channels.\n"
    "  Exit status: 0 done, 1 a file did not load or the tab needs a pair, 2 bad command\n"
    "  line.\n";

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

void UsageError(FILE* err, const char* what, const char* arg) {
    std::fprintf(err, "%s table: %s", kTool, what);
    if (arg) std::fprintf(err, " '%s'", arg);
    std::fprintf(err, "\nTry '%s table --help'.\n", kTool);
}

// "VIEW=UNIT": a unit the view's list offers.
bool ParseUnitChoice(const std::string& v, TableUnitChoice& out) {
    const size_t eq = v.find('=');
    if (eq == std::string::npos) return false;
    const std::string view = v.substr(0, eq), unit = v.substr(eq + 1);
    int code = -1;
    for (int u = 0; u < 11; ++u)
        if (Lower(unit, kUnitNames[u])) code = u;
    if (code < 0) return false;
    const bool x = Lower(view, "time-x");
    const rq::ViewDescriptor* d = rq::FindViewByName(x ? "time" : view.c_str());
    if (!d) return false;
    const rq::UnitChoices& offered = x ? d->xUnits : d->yUnits;
    bool ok = code == (x ? d->baseXUnit : d->baseYUnit) ||
              (!x && code == rq::kUnitDbSpl && d->offersDbSpl);
    for (const rq::UnitChoice& c : offered.All()) ok = ok || c.code == code;
    if (!ok) return false;
    out = {rq::ViewSlotOf(d->code, d->phaseView), x, code};
    return out.slot >= 0;
}

}  // namespace

int ParseTableArgs(int argc, char** argv, TableOptions& o, FILE* out, FILE* err) {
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
        if (TakeNormalize(opt, o.load)) continue;
        std::string filterError;
        const rq::FilterOption f = TakeCliFilter(argc, argv, i, o.filter, filterError);
        if (f == rq::FilterOption::Taken) continue;
        if (f == rq::FilterOption::Error) {
            UsageError(err, filterError.c_str(), nullptr);
            return kExitUsage;
        }
        static const char* const kValued[] = {"--tab",       "--channel", "--format",
                                              "--unit",      "--fft",     "--window",
                                              "--smoothing", "--bands",   "--lag"};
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
        if (opt == "--tab") {
            o.tab = rq::FindTableTabByName(v.c_str());
            ok = o.tab != nullptr;
        } else if (opt == "--channel") {
            ok = Lower(v, "left") || Lower(v, "right");
            o.channel = Lower(v, "right") ? 1 : 0;
        } else if (opt == "--format") {
            ok = Lower(v, "tsv") || Lower(v, "scilab") || Lower(v, "matlab");
            o.format = Lower(v, "scilab")   ? rq::kExportScilab
                       : Lower(v, "matlab") ? rq::kExportMatlab
                                            : rq::kExportText;
        } else if (opt == "--unit") {
            TableUnitChoice c{};
            ok = ParseUnitChoice(v, c);
            if (ok) o.units.push_back(c);
        } else if (opt == "--fft") {
            ok = ParseInt(v.c_str(), 64, 65536, o.fft) && (o.fft & (o.fft - 1)) == 0;
        } else if (opt == "--window") {
            ok = ParseInt(v.c_str(), 0, 8, o.window);
        } else if (opt == "--smoothing") {
            ok = ParseInt(v.c_str(), 0, 3000, o.smoothing);
        } else if (opt == "--bands") {
            ok = Lower(v, "octave") || Lower(v, "third");
            o.bandDivision = Lower(v, "octave") ? 7 : 21;
        } else if (opt == "--lag") {
            ok = ParseLagMs(v.c_str(), o.lagMs);
        } else {
            ok = ParseLoadOption(opt, v.c_str(), o.load);
        }
        if (!ok) {
            UsageError(err, "bad value for", a);
            return kExitUsage;
        }
    }
    if (!o.tab) {
        UsageError(err, "--tab is required", nullptr);
        return kExitUsage;
    }
    return -1;
}

int BuildTable(const Inputs& inputs, const TableOptions& o, std::string& text, MessageSink err,
               std::string* reason) {
    auto fail = [&](const char* why) {
        err.Printf("%s: error: %s\n", kTool, why);
        if (reason) *reason = why;
        return kExitLoad;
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
    if (!filter.Apply(st, o.filter, filterError)) {
        err.Printf("%s: error: %s\n", kTool, filterError.c_str());
        if (reason) *reason = filterError;
        return kExitUsage;
    }
    if (o.lagMs >= 0) UseLagMs(st, o.lagMs);

    if (o.channel == 1 && !o.tab->usesBothChannels && st.Channel(1).sampleCount <= 0)
        return fail("there is no right channel");
    if (o.tab->needsRight && st.Channel(1).sampleCount <= 0)
        return fail("This information is not available on a single impulse response.");
    for (const TableUnitChoice& c : o.units)
        (c.x ? st.viewSlots[c.slot].xUnit : st.viewSlots[c.slot].yUnit) = c.unit;

    // As the window does: a fill makes the tab's results sure, the export writes them.
    rq::TableState table;
    table.sampleRate = st.SampleRate();
    table.currentTab = o.tab->id;
    table.channel = o.channel;
    rq::GridModel grid;
    rq::NullProgress progress;
    const rq::TableContext cx = rq::TableContextOf(st);
    const rq::TableFillResult fill = table.Fill(cx, grid, progress);
    if (fill.status.Summary() < 0)
        err.Printf("%s: warning: part of the analysis had nothing to work on\n", kTool);
    rq::FormatExport(cx, o.tab->id, o.tab->usesBothChannels ? 0 : o.channel, table.sampleRate,
                     o.format, text);
    return kExitOk;
}

int RunTable(int argc, char** argv, FILE* out, FILE* err) {
    TableOptions o;
    const int parsed = ParseTableArgs(argc, argv, o, out, err);
    if (parsed >= 0) return parsed;
    if (o.files.empty() || o.files.size() > 2) {
        UsageError(err, "give LEFT or LEFT RIGHT", nullptr);
        return kExitUsage;
    }

    Inputs inputs;
    inputs.files = o.files;
    std::string text;
    const int status = BuildTable(inputs, o, text, err, nullptr);
    if (status != kExitOk) return status;
    std::fwrite(text.data(), 1, text.size(), out);
    return kExitOk;
}

}  // namespace rqcli
