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
#include "engine/Results.h"
#include "tools/cli/CliLoad.h"

namespace rqcli {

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

// Nine significant digits, as every number of the tool.
double Nine(double v) {
    if (!std::isfinite(v)) return v;
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return std::strtod(text, nullptr);
}

void NullWithReason(TrustJson& row, const std::string& key, const std::string& reason) {
    row[key] = nullptr;
    row[key + "_reason"] = reason;
}

bool IsReason(const std::string& key) {
    return key.size() > 7 && key.compare(key.size() - 7, 7, "_reason") == 0;
}

bool Silent(std::span<const double> x) {
    for (double v : x)
        if (v != 0.0) return false;
    return true;
}

// Every value of the row but its labels becomes null with `reason`.
void NullAll(TrustJson& row, const std::string& reason, std::initializer_list<const char*> keep) {
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
    for (const std::string& k : keys) {
        bool kept = IsReason(k);
        for (const char* label : keep) kept = kept || k == label;
        if (!kept && !row[k].is_null()) NullWithReason(row, k, reason);
    }
}

struct TimeKey {
    const char* key;   // the time's column
    const char* name;  // its flag columns' prefix
    int level;         // the fit's lower level, dB
};
constexpr TimeKey kTimes[3] = {{"EDT_s", "EDT", -10}, {"T20_s", "T20", -25}, {"T30_s", "T30", -35}};

void AddDecay(TrustJson& row, const rq::DecayQuality& q, int method) {
    const rq::DecayFit* fits[3] = {&q.edt, &q.t20, &q.t30};
    const bool hasTimes = row.contains("EDT_s");
    if (!hasTimes) return;
    for (int k = 0; k < 3; ++k) {
        const rq::DecayFit& f = *fits[k];
        const std::string key = kTimes[k].key;
        if (method != rq::kDecayPlain) row[key] = Nine(f.seconds);
        if (!f.reached) {
            char reason[160];
            if (q.silent)
                std::snprintf(reason, sizeof reason, "no energy in this band or range");
            else if (method == rq::kDecayLundeby)
                std::snprintf(reason, sizeof reason,
                              "the compensated decay never fell to %d dB before the point where "
                              "the decay meets the noise floor",
                              kTimes[k].level);
            else
                std::snprintf(reason, sizeof reason,
                              "the decay curve never fell to %d dB inside the data",
                              kTimes[k].level);
            NullWithReason(row, key, reason);
        }
    }
    row["range_dB"] = Nine(q.rangeDb);
    row["usable_dB"] = Nine(q.usableDb);
    for (int k = 0; k < 3; ++k) {
        const rq::DecayFit& f = *fits[k];
        const std::string name = kTimes[k].name;
        row[name + "_flag"] = rq::DecayFlagName(f.flag);
        row[name + "_reached"] = f.reached;
        if (f.reached)
            row[name + "_r"] = Nine(f.r);
        else
            row[name + "_r"] = nullptr;
    }
}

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

// One warning per flag other than ok, listing the times it marks: "T30 broadband, 125".
void SayWhatIsDistrusted(const std::vector<TrustJson>& room, const char* label, TrustTally& tally) {
    struct Kind {
        int flag;
        const char* why;
    };
    const Kind kinds[] = {
        {rq::kDecayLowRange, "the noise floor lies less than 10 dB under the fit's lower level"},
        {rq::kDecayTruncated, "the response ends before its decay reaches the noise floor"},
        {rq::kDecayNotReached, "the decay never fell to the fit's lower level; no value"},
    };
    for (const Kind& kind : kinds) {
        std::string list;
        for (const TimeKey& t : kTimes) {
            std::string bands;
            const std::string key = std::string(t.name) + "_flag";
            for (const TrustJson& row : room)
                if (row["channel"] == label && row.contains(key) &&
                    row[key] == rq::DecayFlagName(kind.flag))
                    bands += (bands.empty() ? "" : ", ") + row["band"].get<std::string>();
            if (!bands.empty())
                list += (list.empty() ? "" : "; ") + std::string(t.name) + " " + bands;
        }
        if (!list.empty())
            Say(tally, "%s: warning: %s: %s (%s): %s\n", kTool, label, rq::DecayFlagName(kind.flag),
                kind.why, list.c_str());
    }
}

}  // namespace

const std::vector<std::string>& RoomTrustColumns() {
    static const std::vector<std::string> c = {
        "range_dB",    "usable_dB", "EDT_flag", "EDT_reached", "EDT_r", "T20_flag",
        "T20_reached", "T20_r",     "T30_flag", "T30_reached", "T30_r"};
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

const std::vector<std::string>& IaccWindowColumns() {
    static const std::vector<std::string> c = {"band",   "centre_Hz",    "IACC",   "IACC_lag_s",
                                               "IACC_E", "IACC_E_lag_s", "IACC_L", "IACC_L_lag_s"};
    return c;
}

bool ParseDecayMethod(const std::string& text, int& method) {
    for (int m : {rq::kDecayPlain, rq::kDecayLundeby, rq::kDecaySubtract})
        if (text == rq::DecayMethodName(m)) {
            method = m;
            return true;
        }
    return false;
}

void ApplyChannelTrust(rq::PlugInState& st, int c, const char* label, int method,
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
        tally.incomplete = true;
        return;
    }

    rq::ResultsEngine& engine = st.engine;
    rq::StatusRecord status;
    rq::NullProgress quiet;
    engine.EnsureDecayReport(c, method, status, quiet);
    const rq::DecayReport& report = engine.Channel(c).decay;
    const rq::BandBank& bank = st.Bands();
    int b = 0;
    for (TrustJson& row : room) {
        if (row["channel"] != label) continue;
        if (row["band"] == "broadband") {
            if (report.valid) AddDecay(row, report.broadband, method);
            continue;
        }
        if (report.valid && b < static_cast<int>(report.bands.size()) &&
            b < static_cast<int>(bank.bandLabels.size()) && row["band"] == bank.bandLabels[b])
            AddDecay(row, report.bands[b], method);
        ++b;
    }
    SayWhatIsDistrusted(room, label, tally);

    const int fs = st.SampleRate();
    int below = 0;
    for (double centre : rq::kSpeechBandCentres)
        if (centre <= fs * 0.5) ++below;
    for (TrustJson& row : speech) {
        if (row["channel"] != label) continue;
        row["bandsBelowNyquist"] = below;
        row["allBands"] = below == rq::kSpeechBands;
        if (below < rq::kSpeechBands)
            Say(tally,
                "%s: warning: %s: at %d Hz only %d of the 7 speech octave bands lie below "
                "half the sample rate; the others count as transmitting nothing\n",
                kTool, label, fs, below);
    }
}

void ApplyPairTrust(rq::PlugInState& st, std::vector<TrustJson>& gammatone,
                    std::vector<TrustJson>& iacc, std::vector<TrustJson>& windows,
                    TrustTally& tally) {
    const bool leftSignal = !Silent(st.Channel(0).Selection());
    const bool rightSignal = !Silent(st.Channel(1).Selection());
    const bool both = leftSignal && rightSignal;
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
    if (!st.engine.EnsureIsoIacc(status, quiet)) return;
    const rq::IsoIaccResult& r = st.engine.IsoIacc();
    const int fs = st.SampleRate();
    auto add = [&](const char* band, double centre, const rq::IaccWindows& w, bool available) {
        TrustJson row = TrustJson::object();
        row["band"] = band;
        if (centre > 0) row["centre_Hz"] = centre;
        WindowValue(row, "IACC", "IACC_lag_s", w.all, available, fs);
        WindowValue(row, "IACC_E", "IACC_E_lag_s", w.early, available, fs);
        WindowValue(row, "IACC_L", "IACC_L_lag_s", w.late, available, fs);
        windows.push_back(row);
    };
    add("broadband", 0, r.broadband, true);
    for (int k = 0; k < rq::kIsoIaccBands && k < static_cast<int>(r.bands.size()); ++k) {
        char label[16];
        std::snprintf(label, sizeof label, "%g", rq::kSpeechBandCentres[k]);
        add(label, rq::kSpeechBandCentres[k], r.bands[k], r.bandAvailable[k]);
    }
}

void NullNonFinite(std::vector<TrustJson>& rows, const char* table, TrustTally& tally) {
    // One warning per quantity, however many rows it spoils.
    std::vector<std::pair<std::string, int>> spoiled;
    for (TrustJson& row : rows) {
        std::vector<std::string> bad;
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.value().is_number_float() && !std::isfinite(it.value().get<double>()))
                bad.push_back(it.key());
        for (const std::string& k : bad) {
            NullWithReason(row, k,
                           "not a finite number (the samples are too large or too small "
                           "for this quantity)");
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
