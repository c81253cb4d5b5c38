// `ressoquarian-cli analyze`: loads one response or a left/right pair exactly as the plug-in
// does (LoadChannel, PrepareChannel, arrival, selection, rate adoption) and prints the
// room-acoustic, speech and binaural parameters as tab-separated tables or one JSON document.
//
// Index:
//   1. options and their parsing
//   2. the result rows (one model for both output formats)
//   3. output: TSV and JSON
//   4. AnalyzeFiles (the work for one response or pair) and RunAnalyze
// The loading (the file options, the batch message seam, the load loop) is CliLoad's.
//
// Both formats are made from the same rows of named values, so they cannot disagree: a value
// that was not computed is not in its row, and prints as nothing (TSV: an empty cell, JSON:
// no key). Numbers are rounded once to nine significant digits, the "%.9g" of the TSV.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/Binaural.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"
#include "engine/BandQuantities.h"
#include "engine/Results.h"
#include "plugin/PlugInState.h"
#include "tools/cli/AnalyzeCommand.h"
#include "tools/cli/CliFilter.h"
#include "tools/cli/CliLoad.h"
#include "tools/cli/Commands.h"
#include "tools/cli/Trust.h"

namespace rqcli {

// The text is a template: two marker lines stand for the option lists kept with the shared trust
// and filter code, so this help and their own texts stay one.
void PrintAnalyzeHelp(FILE* out) {
    static const char kHelp[] =
        "ressoquarian-cli analyze LEFT [RIGHT] [options]\n"
        "\n"
        "  Loads one impulse response (or a left/right pair) the way the plug-in does and\n"
        "  prints its parameters: broadband and per-band EDT, T20, T30 (s), C50, C80 (linear\n"
        "  and dB), D50, D80 (fractions and dB), L50, L80 (energies and dB), Ts (s), ST1, ST2\n"
        "  (linear and dB); STI (base, male, female), RaSTI, STIPa (base, male, female),\n"
        "  ALcons (%) and the rating word of RaSTI; for a pair, per gammatone channel ILD (dB),\n"
        "  ITD (s) and the IACC lag (s), and the peak of the IACC curve over +-1 ms.\n"
        "  dB forms are 10 log10(v + 1e-15): the quantities are energies and energy\n"
        "  ratios. Numbers are printed with %.9g.\n"
        "\n"
        "  LEFT, RIGHT         sample files: .wav (16-bit PCM), .i08, .i16, .i32, .f32, .f64,\n"
        "                      .dat. A two-channel file given alone fills both channels (a\n"
        "                      wave file: its first two channels); in a pair, each file gives\n"
        "                      the column of its own channel.\n"
        "                      Identification sessions (.ses) and car-ambient files (.qsa)\n"
        "                      give the entries chosen with --entry.\n"
        "  --type N            file type of both files, instead of the extension's:\n"
        "                      1 wave 16-bit, 2 integer 8-bit, 3 integer 16-bit,\n"
        "                      4 integer 32-bit, 5 float 32-bit, 6 float 64-bit,\n"
        "                      7 car ambient, 8 identification session\n"
        "  --entry K           entry of a session (channel 0..7) or ambient file (0..19) for\n"
        "                      the left channel; a second --entry for the right one (one\n"
        "                      file with two entries fills both channels)\n"
        "  --seat N, --head N  listening position of ambient entries: the item data of the\n"
        "                      \"Seat\" (0 driver, 8 .. 14) and \"Head Pos\" (0 .. 7) lists;\n"
        "                      the seat decides unless it is 0\n"
        "  --rate HZ           sample rate of headerless files (default 48000); a wave file\n"
        "                      brings its own rate\n"
        "  --channels 1|2      channels per frame of headerless files (default 1)\n"
        "  --bands octave|third  band division of the per-band parameters (default third)\n"
        "  --normalize         divide the samples by the 16-bit full scale (32768), as the\n"
        "                      \"Normalize\" box does\n"
        "  --format tsv|json   tab-separated tables (default) or one JSON document\n"
        "@TRUST@"
        "  --full-length       analyse up to 1048576 samples a channel instead of the plug-in's\n"
        "                      65536\n"
        "  --any-wave          also read 8-, 24- and 32-bit integer and 32- and 64-bit\n"
        "                      float wave files (WAVE_FORMAT_EXTENSIBLE too), scaled to the\n"
        "                      16-bit range; the conversion is noted on standard error\n"
        "  the filter window's chain, run on both channels before the analysis:\n"
        "@FILTER@"
        "  --help, -h          this text\n"
        "\n"
        "  The analysis range starts at the detected arrival; the whole file is selected.\n"
        "  Every EDT, T20 and T30 comes with the dynamic range it had, whether its fit range\n"
        "  was reached, the fit's correlation coefficient r and non-linearity xi and a flag\n"
        "  (not-reached, truncated, low-range, poor-fit, ok); C, D, L, Ts, ST with a flag of\n"
        "  their own (truncated, low-range, ok) and every row with its onset's (early-onset,\n"
        "  band-delay, ok); a pair adds IACC, IACC_E and IACC_L (max |IACF| over +-1 ms).\n"
        "  A value that cannot be computed is null (an empty TSV cell) with its reason in\n"
        "  the JSON and a warning. Every field and rule: docs/cli.md.\n"
        "  The plug-in's messages go to standard error, as warnings, or as errors when the\n"
        "  file did not load. Exit status: 0 done, 1 a file did not load, 2 bad command line,\n"
        "  3 a result could not be computed (a silent channel or ear, a number that is not\n"
        "  finite), 4 the output could not be written.\n";
    std::string help = kHelp;
    // The counts 7 and 8 are the lengths of "@TRUST@" and "@FILTER@" and must change with the
    // markers. A marker missing from kHelp makes find return npos, and replace then throws
    // std::out_of_range.
    help.replace(help.find("@TRUST@"), 7, kTrustOptionsHelp);
    help.replace(help.find("@FILTER@"), 8, rq::kFilterOptionsHelp);
    // Written with fputs because the text holds percent signs ("%.9g", "(%)") that a printf format
    // would interpret.
    std::fputs(help.c_str(), out);
}

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- 1. options

void UsageError(FILE* err, const char* what, const char* arg) {
    // The line is built in pieces, so `arg` may be null when there is nothing to quote. A
    // forgotten value gives "analyze: missing value after '--bands'", followed by the hint line.
    std::fprintf(err, "%s analyze: %s", kTool, what);
    if (arg) std::fprintf(err, " '%s'", arg);
    std::fprintf(err, "\nTry '%s --help'.\n", kTool);
}

}  // namespace

// Tries argv[i] as one setting. Taken leaves i on the last word used, so the caller's ++i reaches
// the next option; Error fills `what` and perhaps `arg` for UsageError; Other hands the option
// back for the caller to judge. Options without a value are tested first, because everything after
// the guard below takes the next word as its value.
SettingOption TakeAnalyzeSetting(int argc, char** argv, int& i, AnalyzeSettings& s,
                                 std::string& what, const char*& arg) {
    const std::string opt = argv[i];
    // Cleared first, so an error that needs no quoted word leaves it null. Where it is set it
    // points into argv and is not a copy.
    arg = nullptr;
    if (TakeNormalize(opt, s.load)) return SettingOption::Taken;
    if (IsTrustFlag(opt)) {
        SetTrustFlag(opt, s.trust);
        return SettingOption::Taken;
    }
    if (IsLoadFlag(opt, true)) {
        SetLoadFlag(opt, s.load);
        return SettingOption::Taken;
    }
    // The filter parser gets the whole argument list and i by reference, since it reads its own
    // values. On an error it has written `what` itself, and `arg` stays null.
    const rq::FilterOption f = TakeCliFilter(argc, argv, i, s.filter, what);
    if (f == rq::FilterOption::Taken) return SettingOption::Taken;
    if (f == rq::FilterOption::Error) return SettingOption::Error;
    // Must stand before i is advanced: an option not known here goes back as Other with its value
    // still unread, which is how --format reaches ParseAnalyzeArgs.
    if (!IsLoadOption(opt, true) && opt != "--bands" && !IsTrustOption(opt))
        return SettingOption::Other;
    // Only the end of the list counts as a missing value. A following option is taken as the
    // value, so "--bands --format" fails as an invalid value '--format'.
    if (i + 1 >= argc || !argv[i + 1]) {
        what = "missing value after";
        arg = argv[i];
        return SettingOption::Error;
    }
    const char* v = argv[++i];
    const std::string value = v;
    bool ok = true;
    if (IsLoadOption(opt, true)) {
        ok = ParseLoadOption(opt, v, s.load);
    } else if (opt == "--bands") {
        // The division is held as 7 for octave and 21 for third. Document compares with 7 to
        // choose the printed word, so a further division needs a change there too.
        if (value == "octave")
            s.bandDivision = 7;
        else if (value == "third")
            s.bandDivision = 21;
        else
            ok = false;
    } else {
        // The guard above let through only load options, --bands and trust options, so what
        // remains here is a trust option.
        ok = ParseTrustOption(opt, value, s.trust);
    }
    if (ok) return SettingOption::Taken;
    // Ends in a colon because UsageError appends the quoted word: "invalid value for --bands:
    // 'fifth'".
    what = "invalid value for " + opt + ":";
    arg = v;
    return SettingOption::Error;
}

// Reads the command line from left to right into `o`. Returns -1 when the run should go on, else
// the exit status to end with. The first error or --help ends the reading, so later arguments are
// not checked, and the number of files is left to CheckAnalyzeFiles.
int ParseAnalyzeArgs(int argc, char** argv, AnalyzeArgs& o, FILE* out, FILE* err) {
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!a) continue;
        // A lone "-" and an empty argument count as file names, not options. After "--" every
        // argument does, which lets a file name begin with a dash.
        if (optionsDone || a[0] != '-' || a[1] == '\0') {
            o.files.emplace_back(a);
            continue;
        }
        const std::string opt = a;
        if (opt == "--") {
            optionsDone = true;
            continue;
        }
        if (opt == "--help" || opt == "-h") {
            PrintAnalyzeHelp(out);
            return kExitOk;
        }
        std::string what;
        const char* arg = nullptr;
        // The shared settings get the first try; --format is handled below because it belongs to
        // AnalyzeArgs, not to AnalyzeSettings. The call may move i past a value.
        const SettingOption taken = TakeAnalyzeSetting(argc, argv, i, o.settings, what, arg);
        if (taken == SettingOption::Taken) continue;
        if (taken == SettingOption::Error) {
            UsageError(err, what.c_str(), arg);
            return kExitUsage;
        }
        if (opt != "--format") {
            UsageError(err, "unknown option", a);
            return kExitUsage;
        }
        if (i + 1 >= argc || !argv[i + 1]) {
            UsageError(err, "missing value after", a);
            return kExitUsage;
        }
        const char* v = argv[++i];
        const std::string value = v;
        // Both words assign o.json, so with a repeated --format the last one wins.
        if (value == "tsv" || value == "json") {
            o.json = value == "json";
        } else {
            UsageError(err, "invalid value for --format:", v);
            return kExitUsage;
        }
    }
    return -1;
}

namespace {

// LEFT and perhaps RIGHT: -1, else the exit status.
int CheckAnalyzeFiles(const std::vector<std::string>& files, FILE* err) {
    // Kept apart from the parsing so that --help works without a file: RunAnalyze calls this only
    // after the arguments parsed with -1.
    if (files.empty()) {
        UsageError(err, "no input file", nullptr);
        return kExitUsage;
    }
    // files[2] exists here, as the size is at least 3. With "a.wav b.wav c.wav" the message quotes
    // 'c.wav', the first one too many.
    if (files.size() > 2) {
        UsageError(err, "at most two files (LEFT and RIGHT), got another:", files[2].c_str());
        return kExitUsage;
    }
    return -1;
}

// ---------------------------------------------------------------- 2. result rows

void PutNumber(Json& row, const char* key, double v) { row[key] = Nine(v); }
// Stores two keys, "C50" and "C50_dB" for example. The dB value is computed from v before
// rounding, so it can differ in the last digit from one computed from the printed number. By the
// formula in the help, v = 0 gives -150 dB rather than minus infinity.
void PutWithDb(Json& row, const char* key, double v) {
    PutNumber(row, key, v);
    row[std::string(key) + "_dB"] = Nine(EnergyDb(v));
}

// Indexed by channel number, 0 left and 1 right. The same words are the "channel" value of the
// rows, and RowsOf finds a channel's rows by them.
constexpr const char* kChannelLabels[2] = {"left", "right"};

// Column order of each table (the TSV header and the JSON key order).
const std::vector<std::string> kFileColumns = {"channel",      "file",          "name",
                                               "sampleRate",   "samples",       "arrivalIndex",
                                               "selStart",     "selEnd",        "normalized",
                                               "isoOnsetIndex"};
// The names must match the keys that AddBandSet builds from the quantity names plus "_s" or "_dB".
// Ordered drops a key that is not listed, so a new quantity without an entry here vanishes from
// both formats.
const std::vector<std::string> kRoomColumns = {
    "channel", "band",   "centre_Hz", "EDT_s",  "T20_s",  "T30_s",  "C50",   "C50_dB",
    "C80",     "C80_dB", "D50",       "D50_dB", "D80",    "D80_dB", "L50",   "L50_dB",
    "L80",     "L80_dB", "Ts_s",      "ST1",    "ST1_dB", "ST2",    "ST2_dB"};
// Speech rows do not pass through Ordered: their JSON order is the order in which AnalyseChannel
// fills them, and this list rules the TSV alone. A new key must be added in both places.
const std::vector<std::string> kSpeechColumns = {
    "channel", "STI",        "STI_male",     "STI_female",     "RaSTI",
    "STIPa",   "STIPa_male", "STIPa_female", "ALcons_percent", "rating"};
const std::vector<std::string> kGammatoneColumns = {"erbChannel", "centre_Hz", "ILD_dB", "ITD_s",
                                                    "IACC_lag_s"};
// The single row of this table is spread over the "binaural" object in the JSON, next to
// "gammatone" and "iaccWindows", so a column may not take one of those two names.
const std::vector<std::string> kIaccColumns = {"maxLagSamples", "IACC_peak", "IACC_peak_lagSamples",
                                               "IACC_peak_lag_s"};

// The printed tables: the columns above and those of the validity checks.
std::vector<std::string> Joined(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
    std::vector<std::string> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Everything the command prints, as rows of named values.
struct Results {
    int sampleRate = 0;
    // Read back from the loaded state's band bank, not from the settings.
    int bandDivision = 0;
    std::vector<Json> files;      // one per loaded channel
    std::vector<Json> room;       // channel x (broadband, bands)
    std::vector<Json> speech;     // one per channel where computed
    std::vector<Json> gammatone;  // one per designed ERB channel, pairs only
    std::vector<Json> iacc;       // one row, pairs only
    // Set by AnalysePair even when its computations fail, so the JSON then still has a "binaural"
    // object, and AddTrust still assesses the pair.
    bool binaural = false;
    // Copy of the options used; Document prints the decay method, onset rule and the other choices
    // from it.
    TrustOptions trust;
    std::vector<Json> iaccWindows;  // broadband and octave bands, pairs only
    // Collects the warnings and the incomplete and no-signal marks while the rows are being
    // checked. AnalyzeInputs turns them into messages and the exit status afterwards.
    TrustTally tally;
};

// The quantities of one set (reverberation or energy) of band `band` (-1: broadband): the
// times in seconds ("EDT_s"), the others linear and in dB ("C50", "C50_dB").
void AddBandSet(Json& row, const rq::RoomParams& rp, bool reverb, int band) {
    // The table of quantities drives the loop, so one row can be filled with the reverberation
    // set, the energy set or both, depending on which the caller found computed. A time such as
    // EDT becomes "EDT_s" and gets no dB form.
    for (const rq::BandQuantityInfo& q : rq::BandQuantities()) {
        if (q.reverb != reverb) continue;
        const double v = rq::BandValueOf(rp, q.q, band);
        if (q.time)
            PutNumber(row, (std::string(q.name) + "_s").c_str(), v);
        else
            PutWithDb(row, q.name, v);
    }
}

// Orders a row's keys as in `columns` (rows are filled set by set).
Json Ordered(const Json& row, const std::vector<std::string>& columns) {
    // A key missing from the row is left out rather than set to null: absent means not computed,
    // while NullNonFinite deals with values that were computed but are not finite.
    Json out = Json::object();
    for (const std::string& k : columns)
        if (row.contains(k)) out[k] = row[k];
    return out;
}

// Adds one channel's rows to `res`: one file row, the room rows for which values exist, and a
// speech row. Too short a range is not a failure here; it leaves rows out and prints a warning.
// The caller skips empty channels.
void AnalyseChannel(rq::PlugInState& st, int c, Results& res, const AnalyzeSettings& settings,
                    MessageSink err, rq::Progress& quiet) {
    const bool pathInWarnings = settings.pathInWarnings;
    const rq::ChannelData& ch = st.Channel(c);
    const char* label = kChannelLabels[c];
    // Warnings name the channel as "left", or as "a.wav (left)" when paths are asked for.
    const std::string where =
        pathInWarnings ? std::string(ch.filePath) + " (" + label + ")" : label;
    Json file = Json::object();
    file["channel"] = label;
    file["file"] = ch.filePath;
    file["name"] = ch.channelName;
    file["sampleRate"] = st.SampleRate();
    file["samples"] = ch.sampleCount;
    file["arrivalIndex"] = ch.arrivalIndex;
    file["selStart"] = ch.selStart;
    file["selEnd"] = ch.selEnd;
    file["normalized"] = ch.normalized;

    // Room-acoustic sets. The decay assessment comes first: its pass over the filtered bands
    // makes both sets too (the kernels' numbers), so no band is filtered twice. -1 from a
    // kernel means either nothing (range under one sample) or broadband values only (under
    // five): tell which from the range itself.
    rq::ResultsEngine& engine = st.engine;
    rq::StatusRecord status;
    engine.EnsureDecayReport(c, settings.trust.Settings(), status, quiet);
    // The onset is known only after the decay report, and push_back copies the row, so this key
    // has to be set before the next line.
    if (engine.Channel(c).decay.valid) file["isoOnsetIndex"] = engine.Channel(c).decay.isoOnset;
    res.files.push_back(file);
    engine.EnsureEnergy(c, status, quiet);
    engine.EnsureReverb(c, status, quiet);
    // A reference into the engine, not a copy: EnsureSpeech further down fills results.speech, and
    // the code there reads it through this same reference.
    const rq::ChannelResults& results = engine.Channel(c);
    const rq::RoomParams& rp = results.room;
    const int es = results.energyStatus;
    const int rs = results.reverbStatus;
    // Length of the analysed range in samples. It is needed only to tell the two meanings of
    // kStatusNothing apart.
    const int n = ch.selEnd - ch.AnalysisStart();
    // With kStatusNothing, n = 3 gives broadband values without bands and n = 0 gives neither. A
    // status other than done or nothing gives neither as well, whatever n is.
    const bool energyBroad = es == rq::kStatusDone || (es == rq::kStatusNothing && n >= 1);
    const bool reverbBroad = rs == rq::kStatusDone || (rs == rq::kStatusNothing && n >= 1);
    const bool energyBands = es == rq::kStatusDone;
    const bool reverbBands = rs == rq::kStatusDone;
    // One set is enough for a row; the cells of the other set stay empty.
    if (energyBroad || reverbBroad) {
        Json row = Json::object();
        row["channel"] = label;
        row["band"] = "broadband";
        if (reverbBroad) AddBandSet(row, rp, true, -1);
        if (energyBroad) AddBandSet(row, rp, false, -1);
        res.room.push_back(Ordered(row, kRoomColumns));
    } else {
        err.Printf(
            "%s: warning: %s: the range from the arrival to the selection end is too "
            "short for room-acoustic parameters\n",
            kTool, where.c_str());
    }
    if (energyBands || reverbBands) {
        const rq::BandBank& bank = st.Bands();
        // Limited by the label list too, so that bandLabels[b] below stays in range should the two
        // counts differ.
        const int bands = std::min<int>(bank.bandCount, static_cast<int>(bank.bandLabels.size()));
        for (int b = 0; b < bands; ++b) {
            Json row = Json::object();
            row["channel"] = label;
            row["band"] = bank.bandLabels[b];
            PutNumber(row, "centre_Hz", bank.bandCentres[b]);
            // The size of edtBand stands for the whole reverberation set, as d50Band does for the
            // energy set below. A band beyond it keeps its label and centre frequency but gets no
            // values from that set.
            if (reverbBands && b < static_cast<int>(rp.edtBand.size()))
                AddBandSet(row, rp, true, b);
            if (energyBands && b < static_cast<int>(rp.d50Band.size()))
                AddBandSet(row, rp, false, b);
            res.room.push_back(Ordered(row, kRoomColumns));
        }
    } else if (energyBroad || reverbBroad) {
        // Reached when the broadband row was made but neither set has bands, as with a range of
        // three samples.
        err.Printf(
            "%s: warning: %s: range too short for the band parameters; broadband "
            "values only\n",
            kTool, where.c_str());
    }

    engine.EnsureSpeech(c, status, quiet);
    const rq::SpeechResult& sr = results.speech;
    // Both the result's own flag and the status of the run must agree before the indices are
    // printed.
    if (sr.speechValid && results.speechStatus == rq::kStatusDone) {
        Json row = Json::object();
        row["channel"] = label;
        PutNumber(row, "STI", sr.sti);
        PutNumber(row, "STI_male", sr.stiMale);
        PutNumber(row, "STI_female", sr.stiFemale);
        PutNumber(row, "RaSTI", sr.rasti);
        PutNumber(row, "STIPa", sr.stipa);
        PutNumber(row, "STIPa_male", sr.stipaMale);
        PutNumber(row, "STIPa_female", sr.stipaFemale);
        PutNumber(row, "ALcons_percent", sr.alcons);
        // The table rates RaSTI.
        row["rating"] = rq::RatingWord(sr.rasti);
        res.speech.push_back(row);
    } else {
        // Without a row, the channel's JSON object has no "speech" key and the TSV table has no
        // line for it.
        err.Printf("%s: warning: %s: empty selection, no speech indices\n", kTool, where.c_str());
    }
}

// Fills the gammatone and IACC rows from three separate computations. Each is judged on its own,
// so a failed one removes only its own values. AnalyzeInputs calls this only when both channels
// have samples.
void AnalysePair(rq::PlugInState& st, Results& res, rq::Progress& quiet) {
    const int fs = st.SampleRate();
    // The plug-in's lag range without an options panel: 1 ms.
    const int lag = rq::MaxLagSamples(1.0, fs);
    const int count = st.Erb().erbChannelCount;
    rq::ResultsEngine& engine = st.engine;
    rq::StatusRecord iaccStatus, lagsStatus, tldStatus;
    engine.DropStaleLagCurves(lag);
    // These references are bound before the Ensure calls and read after them, so the vectors may
    // still be empty or hold earlier results at this point.
    const std::vector<double>& iacc = engine.Pair().iaccCurve;
    const std::vector<double>& lags = engine.Pair().iaccLagErb;
    const std::vector<double>& itd = engine.Pair().itdErb;
    const std::vector<double>& ild = engine.Pair().ildErb;
    // The operands run from left to right, so the size is checked after the curve has been
    // computed. The curve must cover the lags -lag to +lag: with a lag of 48 samples that is 97
    // values, with lag 0 at index 48.
    const bool iaccOk = engine.EnsureIacc(lag, iaccStatus, quiet) && !iaccStatus.Incomplete() &&
                        iacc.size() == static_cast<size_t>(2 * lag + 1);
    const bool lagsOk = engine.EnsureErbLags(lag, lagsStatus, quiet) && !lagsStatus.Incomplete();
    const bool tldOk = engine.EnsureErbDifferences(tldStatus, quiet) && !tldStatus.Incomplete();
    res.binaural = true;
    // The rows are made even if all three computations failed; they then hold just the channel
    // number and its centre frequency.
    for (int c = 0; c < count && c < static_cast<int>(st.Erb().erbCentres.size()); ++c) {
        Json row = Json::object();
        row["erbChannel"] = c;
        PutNumber(row, "centre_Hz", st.Erb().erbCentres[c]);
        // Each column is guarded by its own success flag and vector size, so a short vector gives
        // empty cells for the last channels instead of a read past its end.
        if (tldOk && c < static_cast<int>(ild.size())) PutNumber(row, "ILD_dB", ild[c]);
        if (tldOk && c < static_cast<int>(itd.size())) PutNumber(row, "ITD_s", itd[c]);
        if (lagsOk && c < static_cast<int>(lags.size())) PutNumber(row, "IACC_lag_s", lags[c]);
        res.gammatone.push_back(row);
    }
    if (iaccOk) {
        // peakLag is signed and the curve starts at -lag, hence the offset when indexing. With lag
        // = 48 and a peak at -5 samples the value is iacc[43], and at 48 kHz the lag prints as
        // -0.000104166667 s.
        const int peakLag = rq::PeakLag(iacc, lag);
        Json row = Json::object();
        row["maxLagSamples"] = lag;
        PutNumber(row, "IACC_peak", iacc[static_cast<size_t>(peakLag + lag)]);
        row["IACC_peak_lagSamples"] = peakLag;
        PutNumber(row, "IACC_peak_lag_s", static_cast<double>(peakLag) / fs);
        res.iacc.push_back(row);
    }
}

// The validity of every result (Trust.h), and no number printed that is not finite.
void AddTrust(rq::PlugInState& st, const TrustOptions& trust, Results& res) {
    // Runs after all rows exist, because the checks work on the finished tables, those of the pair
    // included.
    res.trust = trust;
    for (int c = 0; c < 2; ++c)
        if (!st.Channel(c).Empty())
            ApplyChannelTrust(st, c, kChannelLabels[c], trust, res.room, res.speech, res.tally);
    if (res.binaural)
        ApplyPairTrust(st, trust, res.gammatone, res.iacc, res.iaccWindows, res.tally);
    // Last on purpose: the checks above also get these tables to write to, so nulling earlier
    // would miss what they add. The titles are the ones Tables prints.
    NullNonFinite(res.room, "room", res.tally);
    NullNonFinite(res.speech, "speech", res.tally);
    NullNonFinite(res.gammatone, "gammatone", res.tally);
    NullNonFinite(res.iacc, "iacc", res.tally);
    NullNonFinite(res.iaccWindows, "iacc-windows", res.tally);
}

// ---------------------------------------------------------------- 3. output

void WriteText(FILE* out, const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }

// One TSV cell: numbers with "%.9g", integers as they are, texts with their tabs and line
// breaks blanked so a path cannot break the table.
std::string Cell(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    // Must precede the next test, since is_number is also true for integers. It keeps sample
    // counts and indices out of "%.9g", which would print 1234567890 as 1.23456789e+09.
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) {
        // Nine digits with sign, point and exponent take at most 16 characters, so 40 leaves ample
        // room.
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", v.get<double>());
        return text;
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        for (char& ch : s)
            if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
        return s;
    }
    // Null ends up here, so a value nulled by NullNonFinite looks the same in the TSV as one that
    // is absent.
    return "";
}

// Every row gets one cell per column in header order, with an empty text for a missing key, so the
// cells stay aligned. A key without a column is not printed in the TSV, although the JSON may
// still show it.
CellTable Cells(const char* title, const std::vector<std::string>& columns,
                const std::vector<Json>& rows) {
    CellTable t{title, columns, {}};
    for (const Json& row : rows) {
        std::vector<std::string> cells;
        for (const std::string& column : columns)
            cells.push_back(row.contains(column) ? Cell(row[column]) : std::string());
        t.rows.push_back(std::move(cells));
    }
    return t;
}

// The order here is the order of the printed tables. All six are returned even when they have no
// rows; AnalyzeLayout relies on that.
std::vector<CellTable> Tables(const Results& r) {
    return {Cells("files", kFileColumns, r.files),
            Cells("room", Joined(kRoomColumns, RoomTrustColumns()), r.room),
            Cells("speech", Joined(kSpeechColumns, SpeechTrustColumns()), r.speech),
            Cells("gammatone", kGammatoneColumns, r.gammatone),
            Cells("iacc", Joined(kIaccColumns, IaccTrustColumns()), r.iacc),
            Cells("iacc-windows", IaccWindowColumns(), r.iaccWindows)};
}

void WriteTsv(FILE* out, const std::vector<CellTable>& tables) {
    bool first = true;
    for (const CellTable& t : tables) {
        // A table without rows prints neither title nor header, so a single channel shows no pair
        // tables.
        if (t.rows.empty()) continue;
        // The blank line goes before each table but the first one printed, so skipped tables leave
        // no stray blank lines.
        std::string s = first ? "" : "\n";
        first = false;
        s += "# " + t.title + '\n';
        for (size_t k = 0; k < t.columns.size(); ++k) s += (k ? "\t" : "") + t.columns[k];
        s += '\n';
        for (const std::vector<std::string>& row : t.rows) {
            for (size_t k = 0; k < row.size(); ++k) s += (k ? "\t" : "") + row[k];
            s += '\n';
        }
        WriteText(out, s);
    }
}

// Rows of `table` whose "channel" is `label`, without that key.
Json RowsOf(const std::vector<Json>& table, const char* label) {
    // The key is removed from a copy because the rows end up inside their channel's object, where
    // it would be redundant. The order of the rows is kept.
    Json out = Json::array();
    for (const Json& row : table) {
        if (!row.contains("channel") || row["channel"] != label) continue;
        Json r = row;
        r.erase("channel");
        out.push_back(r);
    }
    return out;
}

// Regroups the flat rows by channel: each file row becomes a channel object that receives its
// "room" and "speech" parts, and the pair's results go under "binaural". Values are copied as they
// are, so AddTrust must have run before.
Json Document(const Results& r) {
    Json doc = Json::object();
    doc["sampleRate"] = r.sampleRate;
    doc["bands"] = r.bandDivision == 7 ? "octave" : "third";
    doc["decay"] = rq::DecayMethodName(r.trust.decayMethod);
    doc["onset"] = rq::OnsetRuleName(r.trust.onset);
    doc["bandDelay"] = r.trust.compensateBandDelay ? "compensate" : "off";
    doc["stiPartial"] = r.trust.stiPartial;
    Json channels = Json::array();
    for (const Json& f : r.files) {
        const std::string label = f["channel"].get<std::string>();
        Json ch = f;
        Json room = RowsOf(r.room, label.c_str());
        Json roomOut = Json::object();
        // The "broadband" row becomes an object of that name, hence its "band" key is dropped; the
        // others keep theirs and go into the "bands" array.
        for (Json& row : room) {
            if (row["band"] == "broadband") {
                row.erase("band");
                roomOut["broadband"] = row;
            } else {
                // The first access creates "bands" as null, and push_back turns null into an
                // array. Without band rows the key is therefore absent rather than an empty array.
                roomOut["bands"].push_back(row);
            }
        }
        if (!roomOut.empty()) ch["room"] = roomOut;
        Json speech = RowsOf(r.speech, label.c_str());
        // AnalyseChannel adds at most one speech row per channel, so the first is the only one.
        if (!speech.empty()) ch["speech"] = speech[0];
        channels.push_back(ch);
    }
    doc["channels"] = channels;
    if (r.binaural) {
        Json b = Json::object();
        if (!r.iacc.empty())
            for (auto it = r.iacc[0].begin(); it != r.iacc[0].end(); ++it) b[it.key()] = it.value();
        // Present whenever "binaural" is, as an empty array if no channel was designed.
        b["gammatone"] = r.gammatone;
        if (!r.iaccWindows.empty()) b["iaccWindows"] = IaccWindowsJson(r.iaccWindows);
        doc["binaural"] = b;
    }
    return doc;
}

}  // namespace

// Shorthand for callers that have only paths; the other fields of Inputs keep their defaults.
Analysis AnalyzeFiles(const std::vector<std::string>& files, const AnalyzeSettings& settings,
                      MessageSink err, rq::Progress& progress) {
    Inputs in;
    in.files = files;
    return AnalyzeInputs(in, settings, err, progress);
}

// Returns the loaded state, or null if loading failed. The state keeps a pointer to `msgs`, so the
// caller must let `msgs` outlive it; AnalyzeInputs does so by declaring it first, since locals are
// destroyed in reverse order.
std::unique_ptr<rq::PlugInState> LoadForAnalysis(const Inputs& inputs,
                                                 const AnalyzeSettings& settings,
                                                 BatchMessages& msgs, MessageSink err,
                                                 std::string* reason) {
    // The host of a batch run answers 48 kHz and 16-bit full scale, the plug-in's defaults.
    auto st = std::make_unique<rq::PlugInState>(48000, 0);
    st->messages = &msgs;
    if (!LoadInputs(*st, msgs, inputs, settings.load, LoadStyle::AsAnalyze(), err, reason))
        return nullptr;
    return st;
}

// Runs the whole analysis without writing tables: load, band division, filter, channel and pair
// rows, checks, then both output forms. The result carries the TSV tables and the JSON document
// together, and the caller picks one. Warnings go to `err` along the way.
Analysis AnalyzeInputs(const Inputs& inputs, const AnalyzeSettings& settings, MessageSink err,
                       rq::Progress& progress) {
    Analysis a;
    BatchMessages msgs;
    const std::unique_ptr<rq::PlugInState> st =
        LoadForAnalysis(inputs, settings, msgs, err, &a.reason);
    if (!st) {
        a.status = kExitLoad;
        return a;
    }
    // Has to come before the analysis, which takes band labels and centres from the state's bank.
    UseBandDivision(*st, settings.bandDivision);
    // The filter window's chain, when options asked for it.
    AppliedFilter filter;
    std::string filterError;
    // The filter changes what the analysis sees, so it runs before any rows are made. A chain that
    // cannot be applied counts as a bad command line, and the result returns without tables.
    if (!filter.Apply(*st, settings.filter, filterError)) {
        a.status = kExitUsage;
        a.reason = filterError;
        err.Printf("%s: error: %s\n", kTool, filterError.c_str());
        return a;
    }

    Results res;
    res.sampleRate = st->SampleRate();
    res.bandDivision = st->Bands().bandDivision;
    for (int c = 0; c < 2; ++c)
        if (!st->Channel(c).Empty())
            AnalyseChannel(*st, c, res, settings, err, progress);
    // Stricter than the loop above: one loaded channel is enough for its own rows, but the pair
    // needs samples on both sides.
    if (st->Channel(0).sampleCount > 0 && st->Channel(1).sampleCount > 0)
        AnalysePair(*st, res, progress);
    AddTrust(*st, settings.trust, res);
    // The text is passed as an argument, not as the format, so a percent sign in it does no harm.
    // No line break is added; each warning must bring its own.
    for (const std::string& line : res.tally.warnings) err.Printf("%s", line.c_str());
    // An incomplete result changes only the status. The tables and the document are still made,
    // and RunAnalyze prints them.
    if (res.tally.incomplete) a.status = kExitIncomplete;
    a.noSignal = res.tally.noSignal;
    a.tables = Tables(res);
    a.json = Document(res);
    return a;
}

// An empty Results gives the titles and columns without rows, so the layout comes from the same
// code as real output and cannot drift from it.
std::vector<CellTable> AnalyzeLayout() { return Tables(Results{}); }

// ---------------------------------------------------------------- 4. RunAnalyze

int RunAnalyze(int argc, char** argv, FILE* out, FILE* err) {
    // Both checks below return -1 to go on, so `parsed` ends the command as soon as it holds a
    // real exit status, including the success status of --help.
    AnalyzeArgs o;
    int parsed = ParseAnalyzeArgs(argc, argv, o, out, err);
    if (parsed < 0) parsed = CheckAnalyzeFiles(o.files, err);
    if (parsed >= 0) return parsed;

    rq::NullProgress quiet;
    const Analysis a = AnalyzeFiles(o.files, o.settings, err, quiet);
    // Only a complete or an incomplete analysis has something to print. After a load or filter
    // failure, standard output stays empty.
    if (a.status != kExitOk && a.status != kExitIncomplete) return a.status;

    if (o.json)  // paths need not be UTF-8: replace what is not rather than fail
        WriteText(out, a.json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    else
        WriteTsv(out, a.tables);
    std::fflush(out);
    return a.status;
}

}  // namespace rqcli
