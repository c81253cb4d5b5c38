// Validity beside every result of `analyze`: decay flags and compensated decays, the speech
// band check, signal in both ears, the standard-window IACC and no non-finite number.
#include "tools/cli/Trust.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <utility>

#include "analysis/DecayAssessment.h"
#include "analysis/IsoIacc.h"
#include "analysis/Speech.h"
#include "engine/BandQuantities.h"
#include "engine/Results.h"
#include "tools/cli/CliLoad.h"

namespace rqcli {

// The value goes through text and back, so a number stored in a row is the double nearest its own
// nine-digit print: 0.12345678912 becomes 0.123456789. Infinities and NaN pass through unchanged,
// which lets NullNonFinite find them later and replace them with null and a reason.
double Nine(double v) {
    if (!std::isfinite(v)) return v;
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return std::strtod(text, nullptr);
}

// The added 1e-15 keeps a zero energy finite: v = 0 gives -150 dB instead of minus infinity, while
// v = 1 still gives 0 dB to nine digits. A v below -1e-15 yields NaN, which NullNonFinite turns
// into null.
double EnergyDb(double v) { return 10.0 * std::log10(v + 1e-15); }

namespace {

// One line for the error stream, kept in the tally for the caller to print.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Say(TrustTally& tally, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    tally.warnings.emplace_back(text);
}

// An existing key keeps its place in the ordered row, and a missing one is appended. A second call
// for the same key overwrites the first reason, so the last caller wins unless it tests for null
// first, as NullAll does.
void NullWithReason(TrustJson& row, const std::string& key, const std::string& reason) {
    row[key] = nullptr;
    row[key + "_reason"] = reason;
}

// The size test comes first because size() - 7 would wrap around for shorter keys. It is strict,
// so the bare text "_reason" does not count: some key name must stand before the suffix, as in
// "EDT_s_reason".
bool IsReason(const std::string& key) {
    return key.size() > 7 && key.compare(key.size() - 7, 7, "_reason") == 0;
}

// Only exact zeros count as silence, so one tiny sample makes the channel live. A NaN compares
// unequal to zero and also counts as signal. An empty span returns true, so a range without
// samples is treated as silent.
bool Silent(std::span<const double> x) {
    for (double v : x)
        if (v != 0.0) return false;
    return true;
}

// Every value of the row but its labels becomes null with `reason`.
void NullAll(TrustJson& row, const std::string& reason, std::initializer_list<const char*> keep) {
    // The keys are copied before anything changes, because NullWithReason inserts "_reason"
    // entries and an insertion into an ordered_json object can invalidate its iterators. The copy
    // also keeps the new reason entries out of the loop.
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
    for (const std::string& k : keys) {
        bool kept = IsReason(k);
        for (const char* label : keep) kept = kept || k == label;
        // A value that is already null is left alone, so the more specific reason it may have been
        // given earlier is not overwritten by this general one.
        if (!kept && !row[k].is_null()) NullWithReason(row, k, reason);
    }
}

struct TimeKey {
    const char* key;   // the time's column
    const char* name;  // its flag columns' prefix
    int level;         // the fit's lower level, dB
};
// The order must match the fits array in AddDecay, which pairs the two by index. NoTimeReason also
// relies on -10 marking EDT, the one fit that starts at 0 dB; the other two start at -5 dB.
constexpr TimeKey kTimes[3] = {{"EDT_s", "EDT", -10}, {"T20_s", "T20", -25}, {"T30_s", "T30", -35}};

// The energy set at the windows asked for, in place of the plug-in's.
void PutEnergy(TrustJson& row, const rq::EnergyValues& e) {
    // The quantity table drives the columns: each entry with an energy member pointer names the
    // field of e to read, and entries without one are skipped because they do not come from the
    // energy set.
    for (const rq::BandQuantityInfo& q : rq::BandQuantities()) {
        if (!q.energy) continue;
        const double v = e.*q.energy;
        // A time fills one column, its name plus "_s". Any other quantity fills two from the same
        // energy value: the linear figure under the bare name and its level under the name plus
        // "_dB".
        if (q.time) {
            row[std::string(q.name) + "_s"] = Nine(v);
        } else {
            row[q.name] = Nine(v);
            row[std::string(q.name) + "_dB"] = Nine(EnergyDb(v));
        }
    }
}

// Why a time has no value, as true for its case as the assessment knows it.
std::string NoTimeReason(const rq::DecayQuality& q, const rq::DecayFit& f, int level,
                         int method) {
    char reason[200];
    // The order of the tests matters. Silence and a too steep decay are causes of their own and
    // hold for every method, so they are ruled out before the text blames the method's curve. For
    // T20 (level -25) the steep case reads "fell from -5 dB past -25 dB within a sample".
    if (q.silent || f.failure == rq::kFitSilent)
        std::snprintf(reason, sizeof reason, "no energy in this band or range");
    else if (f.failure == rq::kFitTooFewPoints)
        std::snprintf(reason, sizeof reason,
                      "the decay curve fell from %d dB past %d dB within a sample: fewer than "
                      "two points to fit a line to",
                      level == -10 ? 0 : -5, level);
    else if (method == rq::kDecayLundeby)
        std::snprintf(reason, sizeof reason,
                      "the compensated decay never fell to %d dB before the point where "
                      "the decay meets the noise floor",
                      level);
    else if (method == rq::kDecaySubtract)
        std::snprintf(reason, sizeof reason,
                      "the decay curve with the floor subtracted ran out above %d dB (the floor's "
                      "estimate exceeds the energy left)",
                      level);
    else
        std::snprintf(reason, sizeof reason, "the decay curve never fell to %d dB inside the data",
                      level);
    return reason;
}

// Writes one assessment into one row: first the replaced values, then nulls for fits that failed,
// then the quality columns. Rows without an EDT_s column are left untouched, and a row with no
// computed assessment gets only nulls and reasons, without the flag columns.
void AddDecay(TrustJson& row, const rq::DecayQuality& q, const TrustOptions& o) {
    const rq::DecayFit* fits[3] = {&q.edt, &q.t20, &q.t30};
    const bool hasTimes = row.contains("EDT_s");
    if (!hasTimes) return;
    if (!q.computed) {
        // A row whose window starts past the last sample (a band's group delay is longer
        // than the range, or the onset lies at its end).
        NullAll(row, "no samples from this row's start to the end of the range",
                {"channel", "band", "centre_Hz"});
        return;
    }
    // The energy values depend on the windows but not on the decay method. With --decay lundeby
    // alone they stay as they are and only the times below change; with --onset iso both are
    // replaced. The C50 test keeps the energy columns out of rows that do not carry them.
    if (!o.PlugInWindows() && row.contains("C50")) PutEnergy(row, q.energy);
    for (int k = 0; k < 3; ++k) {
        const rq::DecayFit& f = *fits[k];
        const std::string key = kTimes[k].key;
        // With the plain method and the plug-in's windows the row's own time stays. In every other
        // case the assessment's time replaces it. The failure test comes after this write so that
        // a failed fit ends as null whichever way the time was made.
        if (o.decayMethod != rq::kDecayPlain || !o.PlugInWindows()) row[key] = Nine(f.seconds);
        if (f.failure != rq::kFitDone)
            NullWithReason(row, key, NoTimeReason(q, f, kTimes[k].level, o.decayMethod));
    }
    row["startIndex"] = q.start;
    row["range_dB"] = Nine(q.rangeDb);
    row["plateau_dB"] = Nine(q.plateauDb);
    row["usable_dB"] = Nine(q.usableDb);
    for (int k = 0; k < 3; ++k) {
        const rq::DecayFit& f = *fits[k];
        const std::string name = kTimes[k].name;
        row[name + "_flag"] = rq::DecayFlagName(f.flag);
        row[name + "_reached"] = f.reached;
        // Correlation and curvature exist only for a fitted line. Their nulls carry no reason of
        // their own because the reason already stands beside the time itself.
        if (f.failure == rq::kFitDone) {
            row[name + "_r"] = Nine(f.r);
            row[name + "_xi"] = Nine(f.xi);
        } else {
            row[name + "_r"] = nullptr;
            row[name + "_xi"] = nullptr;
        }
    }
    row["energy_flag"] = rq::DecayFlagName(q.energyFlag);
    row["onset_flag"] = rq::OnsetFlagName(q.onsetFlag);
}

// The coefficient and its lag are nulled together, with the reason beside the coefficient only.
// Availability is tested first, so a band the sample rate cannot hold is not reported as a silent
// ear. The lag is converted from samples to seconds: 24 samples at 48000 Hz give 0.0005.
void WindowValue(TrustJson& row, const char* key, const char* lagKey, const rq::IaccValue& v,
                 bool available, int fs) {
    if (!available) {
        NullWithReason(row, key, "the band lies above half the sample rate");
        row[lagKey] = nullptr;
    } else if (!v.valid) {
        NullWithReason(row, key, "an ear carries no signal in this window");
        row[lagKey] = nullptr;
    } else {
        row[key] = Nine(v.iacc);
        row[lagKey] = Nine(static_cast<double>(v.lag) / fs);
    }
}

// One warning per flag other than ok, listing the rows it marks: "T30 broadband, 125".
void SayWhatIsDistrusted(const std::vector<TrustJson>& room, const char* label, TrustTally& tally) {
    // The rows of `label` whose `key` holds `flag`, as "broadband, 125".
    auto rowsWith = [&](const std::string& key, const char* flag) {
        std::string bands;
        // The rows are const, where operator[] on a missing key is undefined behaviour, so every
        // room row must have "channel" and "band". The flag column is tested with contains because
        // rows that AddDecay left early do not have it.
        for (const TrustJson& row : room)
            if (row["channel"] == label && row.contains(key) && row[key] == flag)
                bands += (bands.empty() ? "" : ", ") + row["band"].get<std::string>();
        return bands;
    };
    struct Kind {
        int flag;
        const char* why;
    };
    // The threshold is printed from the constant the assessment uses, so text and limit cannot
    // drift apart. The kinds array below stores a pointer to this buffer, which must therefore
    // stay alive until the loop over it ends.
    char poorFit[120];
    std::snprintf(poorFit, sizeof poorFit,
                  "the decay curve is no straight line over the fit: xi above %g per mille",
                  rq::kPoorFitXi);
    const Kind kinds[] = {
        {rq::kDecayLowRange, "the noise floor lies less than 10 dB under the fit's lower level"},
        {rq::kDecayTruncated,
         "the response ends, or is cut, before its decay reaches the noise floor"},
        {rq::kDecayNotReached,
         "no line could be fitted: the decay never fell to the fit's lower level, or fell past "
         "it within a sample; no value"},
        {rq::kDecayFilterLimited,
         "the band's decay is under twice its filter's own: it measures the filter as much as "
         "the room"},
        {rq::kDecayPoorFit, poorFit},
    };
    // One line gathers all three times for a flag. If T20 is marked in two rows and T30 in one,
    // the list reads "T20 broadband, 125; T30 125": commas between bands, semicolons between
    // times. A flag that marks nothing gives no line.
    for (const Kind& kind : kinds) {
        std::string list;
        for (const TimeKey& t : kTimes) {
            const std::string bands =
                rowsWith(std::string(t.name) + "_flag", rq::DecayFlagName(kind.flag));
            if (!bands.empty())
                list += (list.empty() ? "" : "; ") + std::string(t.name) + " " + bands;
        }
        if (!list.empty())
            Say(tally, "%s: warning: %s: %s (%s): %s\n", kTool, label, rq::DecayFlagName(kind.flag),
                kind.why, list.c_str());
    }
    // The energy quantities share one flag per row, so these warnings list bands without naming a
    // time. The flag names are the same as for the fits, but the reasons differ because here the
    // test is how far the values move.
    const Kind energy[] = {
        {rq::kDecayLowRange,
         "the noise floor's energy moves C50 or C80 by more than 0.5 dB or Ts by more than 5 %"},
        {rq::kDecayTruncated,
         "the tail the response lacks moves C50 or C80 by more than 0.5 dB or Ts by more than "
         "5 %"},
    };
    for (const Kind& kind : energy) {
        const std::string bands = rowsWith("energy_flag", rq::DecayFlagName(kind.flag));
        if (!bands.empty())
            Say(tally, "%s: warning: %s: C, D, Ts %s (%s): %s\n", kTool, label,
                rq::DecayFlagName(kind.flag), kind.why, bands.c_str());
    }
    const Kind onset[] = {
        {rq::kOnsetEarly,
         "starting at the -20 dB rise instead of the detected arrival moves C50 or C80 by more "
         "than 0.5 dB, Ts or EDT by more than 5 %; --onset iso starts there"},
        {rq::kOnsetBandDelay,
         "starting the band at its filter's group delay moves C50 or C80 by more than 0.5 dB, "
         "Ts or EDT by more than 5 %; --band-delay compensate starts there"},
    };
    for (const Kind& kind : onset) {
        const std::string bands = rowsWith("onset_flag", rq::OnsetFlagName(kind.flag));
        if (!bands.empty())
            Say(tally, "%s: warning: %s: %s (%s): %s\n", kTool, label,
                rq::OnsetFlagName(kind.flag), kind.why, bands.c_str());
    }
}

}  // namespace

// The names must match the keys AddDecay writes, letter for letter, since nothing else ties the
// two together. The list is built on the first call and lives until the program ends, so callers
// may keep the reference.
const std::vector<std::string>& RoomTrustColumns() {
    static const std::vector<std::string> c = {
        "range_dB",    "usable_dB", "EDT_flag",    "EDT_reached", "EDT_r",      "T20_flag",
        "T20_reached", "T20_r",     "T30_flag",    "T30_reached", "T30_r",      "EDT_xi",
        "T20_xi",      "T30_xi",    "plateau_dB",  "energy_flag", "onset_flag", "startIndex"};
    return c;
}

const std::vector<std::string>& SpeechTrustColumns() {
    static const std::vector<std::string> c = {"bandsBelowNyquist", "allBands"};
    return c;
}

const std::vector<std::string>& IaccTrustColumns() {
    static const std::vector<std::string> c = {"bothEars"};
    return c;
}

// These are the keys the rows built in ApplyPairTrust can hold, apart from the "_reason" entries.
// The broadband row has no centre_Hz, so a reader of the rows must allow for a missing key.
const std::vector<std::string>& IaccWindowColumns() {
    static const std::vector<std::string> c = {"band",         "centre_Hz", "IACC",
                                               "IACC_lag_s",   "IACC_E",    "IACC_E_lag_s",
                                               "IACC_L",       "IACC_L_lag_s", "startIndex",
                                               "onset_flag"};
    return c;
}

// The accepted spellings come from DecayMethodName, so parsing follows the engine's names. The
// output is written only on a match: after false it still holds its earlier value.
bool ParseDecayMethod(const std::string& text, int& method) {
    for (int m : {rq::kDecayPlain, rq::kDecayLundeby, rq::kDecaySubtract})
        if (text == rq::DecayMethodName(m)) {
            method = m;
            return true;
        }
    return false;
}

bool IsTrustFlag(const std::string& option) { return option == "--sti-partial"; }

void SetTrustFlag(const std::string& option, TrustOptions& o) {
    if (option == "--sti-partial") o.stiPartial = true;
}

bool IsTrustOption(const std::string& option) {
    return option == "--decay" || option == "--onset" || option == "--band-delay";
}

// A refused value leaves the options unchanged, because each branch checks the text before it
// stores anything. An option name this function does not know also returns false, so callers ask
// IsTrustOption first to tell the two cases apart.
bool ParseTrustOption(const std::string& option, const std::string& value, TrustOptions& o) {
    if (option == "--decay") return ParseDecayMethod(value, o.decayMethod);
    if (option == "--onset") {
        for (int r : {rq::kOnsetPlugin, rq::kOnsetIso})
            if (value == rq::OnsetRuleName(r)) {
                o.onset = r;
                return true;
            }
        return false;
    }
    if (option == "--band-delay") {
        if (value != "off" && value != "compensate") return false;
        o.compensateBandDelay = value == "compensate";
        return true;
    }
    return false;
}

// A const array at namespace scope would have internal linkage in C++. The extern declaration in
// Trust.h, included above, is what makes this one visible to other source files.
const char kTrustOptionsHelp[] =
    "  --decay plain|lundeby|subtract\n"
    "                      how the decay curves of EDT, T20 and T30 are made: the plug-in's\n"
    "                      backward integration (default), Lundeby's noise-floor and\n"
    "                      truncation estimate with its compensation, or the floor's energy\n"
    "                      subtracted before integrating\n"
    "  --onset plugin|iso  t = 0 of C, D, L, Ts, ST, EDT and IACC_E/L: the plug-in's arrival\n"
    "                      (default), or where the squared response first rises to -20 dB\n"
    "                      re its peak (ISO 3382-1)\n"
    "  --band-delay off|compensate\n"
    "                      each band's windows from t = 0 plus four samples (default, the\n"
    "                      plug-in's), or plus its filter's group delay at the band centre\n"
    "  --sti-partial       STI, STIPa and ALcons even when speech bands lie above half the\n"
    "                      sample rate (they count as transmitting nothing); null otherwise\n";

// The order of steps counts: silence ends the work before any assessment, the decay columns are
// written next, and the warnings are then gathered from the flags just written. The speech check
// comes last and depends only on the sample rate and the options.
void ApplyChannelTrust(rq::PlugInState& st, int c, const char* label, const TrustOptions& o,
                       std::vector<TrustJson>& room, std::vector<TrustJson>& speech,
                       TrustTally& tally) {
    const rq::ChannelData& ch = st.Channel(c);
    if (Silent(ch.Selection())) {
        // Nothing to measure (an overflowed file is silenced when it loads): no number at
        // all rather than zeros that read like a measurement.
        const char* reason = "the channel carries no signal";
        for (TrustJson& row : room)
            if (row["channel"] == label) NullAll(row, reason, {"channel", "band", "centre_Hz"});
        for (TrustJson& row : speech)
            if (row["channel"] == label) NullAll(row, reason, {"channel"});
        Say(tally, "%s: warning: %s: %s; its results are null\n", kTool, label, reason);
        tally.noSignal.push_back(std::string(label) + ": " + reason);
        tally.incomplete = true;
        return;
    }

    rq::ResultsEngine& engine = st.engine;
    rq::StatusRecord status;
    rq::NullProgress quiet;
    // This call brings the channel's report up to date for the chosen settings and must come
    // before the report is read. The status record is not examined; the code goes by report.valid,
    // and without it the rows stay as they came.
    engine.EnsureDecayReport(c, o.Settings(), status, quiet);
    const rq::DecayReport& report = engine.Channel(c).decay;
    const rq::BandBank& bank = st.Bands();
    // Counts the channel's band rows, leaving out its broadband row and the rows of other
    // channels, so the rows must stand in the order of the filter bank.
    int b = 0;
    for (TrustJson& row : room) {
        if (row["channel"] != label) continue;
        if (row["band"] == "broadband") {
            if (report.valid) AddDecay(row, report.broadband, o);
            continue;
        }
        // The label comparison guards the pairing by position: if a row's band is not the bank's
        // band at this index, the row gets no assessment rather than another band's. The index
        // still advances afterwards, so one mismatch does not shift the rows that follow.
        if (report.valid && b < static_cast<int>(report.bands.size()) &&
            b < static_cast<int>(bank.bandLabels.size()) && row["band"] == bank.bandLabels[b])
            AddDecay(row, report.bands[b], o);
        ++b;
    }
    SayWhatIsDistrusted(room, label, tally);

    // The speech indices weigh all seven octave bands; one above half the rate transmits
    // nothing only because it is not there. RaSTI needs the 500 Hz and 2 kHz bands alone.
    const int fs = st.SampleRate();
    // A centre exactly at half the rate counts as below it: a band at 8000 Hz is present at 16000
    // Hz but missing at 11025 Hz, where the limit is 5512.5 Hz. The missing centres are collected
    // as text for the reason.
    int below = 0;
    std::string missing;
    for (double centre : rq::kSpeechBandCentres) {
        if (centre <= fs * 0.5) {
            ++below;
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%s%g", missing.empty() ? "" : ", ", centre);
            missing += text;
        }
    }
    const bool rastiBands = 2000.0 <= fs * 0.5;
    for (TrustJson& row : speech) {
        if (row["channel"] != label) continue;
        row["bandsBelowNyquist"] = below;
        row["allBands"] = below == rq::kSpeechBands;
        if (below == rq::kSpeechBands) continue;
        // With --sti-partial the numbers already in the row stay, and the warning alone tells that
        // some bands were counted as silent. Without it the affected indices are nulled below.
        if (o.stiPartial) {
            Say(tally,
                "%s: warning: %s: at %d Hz only %d of the 7 speech octave bands lie below "
                "half the sample rate; the others count as transmitting nothing\n",
                kTool, label, fs, below);
            continue;
        }
        // Singular and plural follow the number of missing bands. With only 8000 Hz missing at
        // 11025 Hz this reads "the 8000 Hz octave band lies above half the sample rate (5512.5
        // Hz); --sti-partial counts it as transmitting nothing".
        char reason[200];
        std::snprintf(reason, sizeof reason,
                      "the %s Hz octave band%s above half the sample rate (%g Hz); "
                      "--sti-partial counts %s as transmitting nothing",
                      missing.c_str(), rq::kSpeechBands - below > 1 ? "s lie" : " lies", fs * 0.5,
                      rq::kSpeechBands - below > 1 ? "them" : "it");
        for (const char* key : {"STI", "STI_male", "STI_female", "STIPa", "STIPa_male",
                                "STIPa_female", "ALcons_percent"})
            if (row.contains(key)) NullWithReason(row, key, reason);
        // RaSTI and its rating survive the loss of other bands and are nulled only when 2 kHz is
        // out of reach, that is at sample rates under 4000 Hz. The 500 Hz band is then no separate
        // case, since it lies lower.
        if (!rastiBands)
            for (const char* key : {"RaSTI", "rating"})
                if (row.contains(key)) NullWithReason(row, key, reason);
        Say(tally,
            "%s: warning: %s: at %d Hz only %d of the 7 speech octave bands lie below half the "
            "sample rate; STI, STIPa and ALcons%s are null (--sti-partial prints them, the "
            "missing bands counted as transmitting nothing)\n",
            kTool, label, fs, below, rastiBands ? "" : ", RaSTI and its rating");
    }
}

// Channel 0 is the left ear and channel 1 the right. Call it after ApplyChannelTrust has run for
// both channels with the same options: the onset flag below reads the decay reports those calls
// prepare, and an invalid report counts as not early.
void ApplyPairTrust(rq::PlugInState& st, const TrustOptions& o, std::vector<TrustJson>& gammatone,
                    std::vector<TrustJson>& iacc, std::vector<TrustJson>& windows,
                    TrustTally& tally) {
    const bool leftSignal = !Silent(st.Channel(0).Selection());
    const bool rightSignal = !Silent(st.Channel(1).Selection());
    const bool both = leftSignal && rightSignal;
    // Set before the nulling below, which lists bothEars among the labels to keep, so that a row
    // full of nulls still shows why.
    for (TrustJson& row : iacc) row["bothEars"] = both;
    if (!both) {
        const char* reason = !leftSignal && !rightSignal
                                 ? "neither ear carries signal"
                                 : (!leftSignal ? "the left ear carries no signal"
                                                : "the right ear carries no signal");
        for (TrustJson& row : iacc) NullAll(row, reason, {"maxLagSamples", "bothEars"});
        for (TrustJson& row : gammatone) NullAll(row, reason, {"erbChannel", "centre_Hz"});
        Say(tally, "%s: warning: %s; the binaural results are null\n", kTool, reason);
        tally.incomplete = true;
    }

    rq::StatusRecord status;
    rq::NullProgress quiet;
    // The standard windows are computed even when an ear is silent; WindowValue then nulls each
    // window that is not valid. If the computation fails, no window row is added and the function
    // ends without a warning.
    if (!st.engine.EnsureIsoIacc(status, quiet, o.onset, o.compensateBandDelay)) return;
    const rq::IsoIaccResult& r = st.engine.IsoIacc();
    const int fs = st.SampleRate();
    // The windows start at the earlier arrival: an ear whose arrival the ISO onset would move
    // (its broadband row early-onset) moves them too.
    bool early = false;
    // The loop condition includes the onset rule, so with --onset iso it does not run at all: the
    // windows already start at the -20 dB rise and the rows are marked ok. Otherwise one early ear
    // is enough to mark every window row.
    for (int c = 0; c < 2 && o.onset == rq::kOnsetPlugin; ++c) {
        const rq::DecayReport& report = st.engine.Channel(c).decay;
        early = early || (report.valid && report.broadband.onsetFlag == rq::kOnsetEarly);
    }
    auto add = [&](const char* band, double centre, const rq::IaccWindows& w, bool available,
                   int start) {
        TrustJson row = TrustJson::object();
        row["band"] = band;
        // The broadband call passes 0 as its centre, and this test turns that into an absent
        // column rather than a centre of 0 Hz.
        if (centre > 0) row["centre_Hz"] = centre;
        row["startIndex"] = start;
        WindowValue(row, "IACC", "IACC_lag_s", w.all, available, fs);
        WindowValue(row, "IACC_E", "IACC_E_lag_s", w.early, available, fs);
        WindowValue(row, "IACC_L", "IACC_L_lag_s", w.late, available, fs);
        row["onset_flag"] = rq::OnsetFlagName(early ? rq::kOnsetEarly : rq::kOnsetOk);
        windows.push_back(row);
    };
    add("broadband", 0, r.broadband, true, r.origin);
    // Both limits apply, so a result with fewer bands than the constant is not read past its end.
    // Each band starts at the common origin plus its own delay: an origin of 1000 and a delay of
    // 40 give startIndex 1040.
    for (int k = 0; k < rq::kIsoIaccBands && k < static_cast<int>(r.bands.size()); ++k) {
        char label[16];
        std::snprintf(label, sizeof label, "%g", rq::kSpeechBandCentres[k]);
        add(label, rq::kSpeechBandCentres[k], r.bands[k], r.bandAvailable[k],
            r.origin + r.bandDelay[static_cast<size_t>(k)]);
    }
}

// Run this after the other checks have written to the rows, since values they store later would go
// untested. Integers, texts and values already null are passed over, because only floating-point
// entries can be infinite or NaN.
void NullNonFinite(std::vector<TrustJson>& rows, const char* table, TrustTally& tally) {
    // One warning per quantity, however many rows it spoils.
    std::vector<std::pair<std::string, int>> spoiled;
    for (TrustJson& row : rows) {
        // The keys are collected first and changed afterwards, because NullWithReason adds an
        // entry to the row and would invalidate the iterator of the loop below.
        std::vector<std::string> bad;
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.value().is_number_float() && !std::isfinite(it.value().get<double>()))
                bad.push_back(it.key());
        for (const std::string& k : bad) {
            NullWithReason(row, k,
                           "not a finite number (the samples are too large or too small "
                           "for this quantity)");
            // A linear search keeps the quantities in the order they were first met, so the
            // warnings come out in the order of the columns. Three bad rows of one quantity give a
            // single line with the count 3.
            auto found = std::find_if(spoiled.begin(), spoiled.end(),
                                      [&](const auto& e) { return e.first == k; });
            if (found == spoiled.end())
                spoiled.emplace_back(k, 1);
            else
                ++found->second;
        }
    }
    for (const auto& [key, count] : spoiled) {
        Say(tally, "%s: warning: %s: %s is not a finite number in %d row%s; printed as null\n",
            kTool, table, key.c_str(), count, count == 1 ? "" : "s");
        tally.incomplete = true;
    }
}

// The broadband row is copied so that its band label can be dropped, as the key of the result
// already says it; the octave bands keep theirs. Without a broadband row that key is absent, while
// "bands" is always present, if need be as an empty array.
TrustJson IaccWindowsJson(const std::vector<TrustJson>& windows) {
    TrustJson out = TrustJson::object();
    TrustJson bands = TrustJson::array();
    for (const TrustJson& row : windows) {
        if (row["band"] == "broadband") {
            TrustJson r = row;
            r.erase("band");
            out["broadband"] = r;
        } else {
            bands.push_back(row);
        }
    }
    out["bands"] = bands;
    return out;
}

}  // namespace rqcli
