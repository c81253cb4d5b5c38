// What `analyze` says about how far each number can be trusted, beside the number: the decay
// assessment of every EDT / T20 / T30 (and the times of a noise-compensated decay method),
// whether the speech bands all lay below fs/2, whether both ears carried signal, the
// interaural coefficients over the standard windows, and the rule that no result prints as a
// number it is not: a value that cannot be computed, or is not finite, becomes null with a
// reason ("<key>_reason" beside it) and a warning. The warnings are kept in the tally, one
// line each, for the caller to print where its messages go.
//
// The functions work on the result rows of AnalyzeCommand (named values, one model for the
// TSV and the JSON); each adds its columns at the end of a row, in the order of its column
// list below.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/DecayAssessment.h"
#include "plugin/PlugInState.h"

namespace rqcli {

using TrustJson = nlohmann::ordered_json;

// Nine significant digits, the precision every number of the tool is printed with.
double Nine(double v);
// The dB form of the energies and energy ratios (C, D, L, ST): 10 log10(v + 1e-15), the level
// ISO 3382 gives them and the graph shows.
double EnergyDb(double v);

// What the checks found across the whole run.
struct TrustTally {
    bool incomplete = false;            // a value was null for want of data or finiteness: exit 3
    std::vector<std::string> warnings;  // lines for the error stream, each ending in '\n'
    std::vector<std::string> noSignal;  // "left: the channel carries no signal", per channel
};

// Extra columns of the room, speech and binaural (iacc) tables; the standard-window IACC table.
const std::vector<std::string>& RoomTrustColumns();
const std::vector<std::string>& SpeechTrustColumns();
const std::vector<std::string>& IaccTrustColumns();
const std::vector<std::string>& IaccWindowColumns();

// The options of the checks and the standard forms; analyze and batch take the same ones.
struct TrustOptions {
    int decayMethod = rq::kDecayPlain;  // --decay plain|lundeby|subtract
    int onset = rq::kOnsetPlugin;       // --onset plugin|iso
    bool compensateBandDelay = false;   // --band-delay off|compensate
    bool stiPartial = false;            // --sti-partial: STI with bands above fs/2 as silent
    rq::TrustSettings Settings() const {
        rq::TrustSettings s;
        s.method = decayMethod;
        s.onset = onset;
        s.compensateBandDelay = compensateBandDelay;
        return s;
    }
    // The plug-in's windows: the room values are the plug-in's own.
    bool PlugInWindows() const { return onset == rq::kOnsetPlugin && !compensateBandDelay; }
};

// "plain", "lundeby" or "subtract" into a method code; false for any other text.
bool ParseDecayMethod(const std::string& text, int& method);
// --sti-partial, the option without a value.
bool IsTrustFlag(const std::string& option);
void SetTrustFlag(const std::string& option, TrustOptions& o);
// --decay, --onset, --band-delay, the options with a value; false for a value they do not take.
bool IsTrustOption(const std::string& option);
bool ParseTrustOption(const std::string& option, const std::string& value, TrustOptions& o);
// Their lines of a help text.
extern const char kTrustOptionsHelp[];

// Channel c (`label`): the decay assessment for the options into its room rows (all rows of
// `room` whose "channel" is label), the times of the method when it is not plain and the
// values at the windows asked for when they are not the plug-in's, the speech band check into
// its speech row; a silent channel (no energy in the analysed range) nulls every value of its
// rows.
void ApplyChannelTrust(rq::PlugInState& st, int c, const char* label, const TrustOptions& o,
                       std::vector<TrustJson>& room, std::vector<TrustJson>& speech,
                       TrustTally& tally);

// The pair: whether both ears carry signal (else the binaural values are null), and the
// standard-window IACC rows (broadband, then the octave bands) into `windows`, from the onset
// and with the band delay the options ask for.
void ApplyPairTrust(rq::PlugInState& st, const TrustOptions& o, std::vector<TrustJson>& gammatone,
                    std::vector<TrustJson>& iacc, std::vector<TrustJson>& windows,
                    TrustTally& tally);

// Every number of `rows` that is not finite becomes null with its reason and a warning.
void NullNonFinite(std::vector<TrustJson>& rows, const char* table, TrustTally& tally);

// The JSON form of the standard-window rows: {"broadband": {...}, "bands": [...]}.
TrustJson IaccWindowsJson(const std::vector<TrustJson>& windows);

}  // namespace rqcli
