// The view catalogue: one row per view slot, and the lookups.
#include "engine/ViewCatalogue.h"

#include <array>
#include <cstring>

#include "engine/Units.h"

namespace rq {

namespace {

// List entries of the unit lists.
constexpr UnitChoice kSec{"sec", kUnitSec};
constexpr UnitChoice kMsec{"msec", kUnitMsec};
constexpr UnitChoice kSamples{"Samples", kUnitSamples};
constexpr UnitChoice kCm{"cm", kUnitCm};
// Shares its visible text with kHzLinear but not its unit code, so code that has to tell the two
// entries apart must compare the code, not the text.
constexpr UnitChoice kHz{"Hz", kUnitHz};
constexpr UnitChoice kHzLinear{"Hz", kUnitLinear};  // the frequency axis of the ERB views
constexpr UnitChoice kLinear{"Linear", kUnitLinear};
constexpr UnitChoice kPercent{"% normalize", kUnitPercent};
constexpr UnitChoice kDb{"dB", kUnitDb};
constexpr UnitChoice kDegree{"Degree", kUnitDegree};
constexpr UnitChoice kRadians{"Radians", kUnitRadians};

// The number after the braces must equal the entries listed: All() spans exactly that many, so a
// larger count would expose an entry with null text and a smaller one would drop the last unit.
// This list fills all kMaxUnitChoices places; a fifth time unit needs that constant raised first.
constexpr UnitChoices kTimeAxis{{kSec, kMsec, kSamples, kCm}, 4};
// For y axes that hold times. It leaves out cm because YConvertible refuses distances in the Time
// family, so an entry for it could be chosen but not converted to.
constexpr UnitChoices kTimeValues{{kSec, kMsec, kSamples}, 3};
constexpr UnitChoices kLinDb{{kLinear, kDb}, 2};
// With one entry there is nothing to switch to. The views using this list also have xTime false,
// so XConvertible refuses every x conversion for them.
constexpr UnitChoices kHzOnly{{kHz}, 1};
constexpr UnitChoices kHzLinearOnly{{kHzLinear}, 1};
constexpr UnitChoices kLinearOnly{{kLinear}, 1};
constexpr UnitChoices kDbOnly{{kDb}, 1};
// These two units are the pair that YConvertible accepts for YFamily::Normalize; the list and that
// test have to change together.
constexpr UnitChoices kAmplitude{{kLinear, kPercent}, 2};
constexpr UnitChoices kAngle{{kDegree, kRadians}, 2};
// Matches xMsecOnly: the cepstrum offers the two units XConvertible lets it move between, and no
// sample counts or distances.
constexpr UnitChoices kSecMsec{{kSec, kMsec}, 2};

// A list has a label beside it and no text of its own. The unused string is empty rather than
// null, as in the OptionRow defaults, so a reader need not test for null.
constexpr OptionRow List(OptionContent c, const char* caption) {
    return {OptionKind::List, c, caption, ""};
}
// The reverse of List: the words belong to the check box itself and the label beside it stays
// empty.
constexpr OptionRow Check(OptionContent c, const char* text) {
    return {OptionKind::Check, c, "", text};
}
constexpr OptionRow WideCheck(OptionContent c, const char* text) {
    return {OptionKind::WideCheck, c, "", text};
}
constexpr OptionRow kNoRow{};
// Kind None with a caption: the row has a label but no control of its own kind. The views that use
// it also set lagBox, which puts the lag box in the control's place.
constexpr OptionRow kLagCaption{OptionKind::None, OptionContent::None, "lag [ms]", ""};

// Axes by family.
constexpr ViewAxes kTimeSignalAxes{true, false, true, YFamily::Normalize, 20, false};
// Magnitudes use the 20 log10 law: a value of 0.1 is -20 dB here, where the energy law of 10 would
// make it -10 dB.
constexpr ViewAxes kSpectrumAxes{false, false, false, YFamily::Level, 20, false};
constexpr ViewAxes kPhaseAxes{false, false, false, YFamily::Angle, 20, false};
constexpr ViewAxes kGroupDelayAxes{false, false, false, YFamily::Time, 20, false};
// ETC and Schroeder are energy curves: 10 log10.
constexpr ViewAxes kDecayAxes{true, false, true, YFamily::Level, 10, false};
// The second flag narrows x to sec and msec, and the third is false because an axis that cannot
// reach cm never needs the "Distance" label.
constexpr ViewAxes kCepstrumAxes{true, true, false, YFamily::Level, 10, false};
// The last flag marks curves that carry a broadband reference level. In this table it is set for
// the views built by Band() and for no others.
constexpr ViewAxes kBandTimeAxes{false, false, false, YFamily::Time, 20, true};
// D, C, L and ST are energies and energy ratios: their level is 10 log10, as ISO 3382
// defines C50, C80 and the support values. (A 20 log10 law would show every one of them at
// twice its level in dB.)
constexpr ViewAxes kEnergyRatioAxes{false, false, false, YFamily::Level, 10, true};
constexpr ViewAxes kSpeechAxes{false, false, false, YFamily::Level, 20, false};
// YFamily::None makes YConvertible refuse every y conversion, so only the x axis of the lag views
// can change its unit.
constexpr ViewAxes kLagAxes{true, false, true, YFamily::None, 20, false};
constexpr ViewAxes kErbTimeAxes{false, false, false, YFamily::Time, 20, false};
// All defaults: neither axis converts. The law of 20 is still there, so DbLawOfView has an answer
// for a view that uses these axes.
constexpr ViewAxes kNoAxes{};

// Exactly kOptionRows entries, with kNoRow filling the rest. Band() copies them one by one because
// a C array member cannot be initialised from another array.
constexpr OptionRow kBandViewRows[kOptionRows] = {Check(OptionContent::Broadband, "BroadBand Val"),
                                                  List(OptionContent::Bandwidth, "Bandwidth"),
                                                  kNoRow, kNoRow};
constexpr OptionRow kPhaseRows[kOptionRows] = {List(OptionContent::FftSize, "FFT Size"),
                                               List(OptionContent::Window, "Window"),
                                               List(OptionContent::PhaseView, "View"), kNoRow};

// The phase sub-views: the group delays are built in samples, so that is the unit text until
// a conversion.
constexpr ViewDescriptor Phase(int pv, const char* cli, const char* title, const char* yLabel,
                               const char* yUnitText, ViewAxes axes, int baseY, int shownY,
                               UnitChoices ys) {
    // All four sub-views share the code kViewPhase and differ in phaseView, so a search by code
    // alone finds only the first. They take their home range from the data, need the same record,
    // and have no measurement list entry, hence the null text and position -1.
    return {kViewPhase, pv, cli, ViewBuilder::Phase, title, "Frequency", "Hz", yLabel, yUnitText,
            {HomeX::FromData}, true, axes, kUnitHz, baseY, kUnitHz, shownY, kHzOnly, ys, false,
            {kPhaseRows[0], kPhaseRows[1], kPhaseRows[2], kPhaseRows[3]}, false, nullptr, -1,
            kNeedPhase};
}

// Makes the descriptor of a view with one value per frequency band. x is always in Hz and ends at
// the last band centre, so the callers pass only the y limits y0 and y1; the two zeros before them
// in the home range are the unused x limits.
constexpr ViewDescriptor Band(int code, const char* cli, const char* title, const char* yLabel,
                              const char* yUnitText, double y0, double y1, ViewAxes axes,
                              int baseY, int shownY, UnitChoices ys, const char* list, int pos,
                              unsigned needs) {
    return {code, 0, cli, ViewBuilder::Band, title, "Frequency", "Hz", yLabel, yUnitText,
            {HomeX::LastBand, 0, 0, y0, y1}, true, axes, kUnitHz, baseY, kUnitHz, shownY, kHzOnly,
            ys, false,
            {kBandViewRows[0], kBandViewRows[1], kBandViewRows[2], kBandViewRows[3]}, false, list,
            pos, needs};
}

// The position in this table is the slot number, so moving a row changes the slot of every view it
// passes. The four Phase rows must stay together in order 0 to 3, because ViewSlotOf adds the
// sub-view to the first one's slot. The row count must match kViewSlotCount: extra rows do not
// compile, while missing ones leave zeroed descriptors at the end whose null cliName would reach
// strcmp in FindViewByName.
constexpr ViewDescriptor kCatalogue[kViewSlotCount] = {
    // The time view has no logarithmic axis: the "Log Scale" box keeps its tick for the
    // spectrum views but is off here.
    {kViewTime, 0, "time", ViewBuilder::Time, "IR", "Time", "sec", "Amplitude", "",
     {HomeX::FromData}, false, kTimeSignalAxes, kUnitSec, kUnitLinear, kUnitSec, kUnitLinear,
     kTimeAxis, kAmplitude, false,
     {List(OptionContent::Bandwidth, "Bandwidth"), List(OptionContent::BandFilter, "Filter"),
      WideCheck(OptionContent::ShowArrival, "Show Arrival"),
      WideCheck(OptionContent::ShowSelectors, "Show IR Selectors")},
     false, nullptr, -1, kNeedBandSignal},
    {kViewSpectrum, 0, "spectrum", ViewBuilder::Spectrum, "Magnitude", "Frequency", "Hz",
     "Amplitude", "", {HomeX::FromData}, true, kSpectrumAxes, kUnitHz, kUnitLinear, kUnitHz,
     kUnitDb, kHzOnly, kLinDb, true,
     {List(OptionContent::FftSize, "FFT Size"), List(OptionContent::Window, "Window"),
      List(OptionContent::Smoothing, "Algorithm"), kNoRow},
     false, nullptr, -1, kNeedMagnitude},
    Phase(0, "phase-wrap", "Wrap Phase", "Phase", "rad", kPhaseAxes, kUnitRadians, kUnitDegree,
          kAngle),
    Phase(1, "phase-unwrap", "Unwrap Phase", "Phase", "rad", kPhaseAxes, kUnitRadians,
          kUnitDegree, kAngle),
    Phase(2, "gd-wrap", "Wrapped Group Delay", "GD", "Samples", kGroupDelayAxes, kUnitSamples,
          kUnitMsec, kTimeValues),
    Phase(3, "gd-unwrap", "Unwraped Group Delay", "GD", "Samples", kGroupDelayAxes, kUnitSamples,
          kUnitMsec, kTimeValues),
    {kViewEtc, 0, "etc", ViewBuilder::Decay, "ETC", "Time", "sec", "Amplitude", "",
     {HomeX::Fixed, 0, 0.1, -90, 0}, false, kDecayAxes, kUnitSec, kUnitLinear, kUnitMsec, kUnitDb,
     kTimeAxis, kLinDb, false,
     {Check(OptionContent::ShowSchroeder, "Show Schroeder"), kNoRow, kNoRow, kNoRow}, false,
     "ETC curve", 0, kNeedEtc | kNeedSchroederOverlay},
    {kViewSchroeder, 0, "schroeder", ViewBuilder::Decay, "SCHROEDER curve", "Time", "sec",
     "Amplitude", "", {HomeX::Fixed, 0, 0.1, -90, 5}, false, kDecayAxes, kUnitSec, kUnitLinear,
     kUnitMsec, kUnitDb, kTimeAxis, kLinDb, false, {}, false, "Schroeder curve", 1,
     kNeedSchroeder},
    Band(kViewReverb, "reverb", "Reverb Time (EDT - T20 - T30)", "Time", "sec", -0.0001, 0.2,
         kBandTimeAxes, kUnitSec, kUnitMsec, kTimeValues, "Reverb. Time", 3, kNeedReverb),
    Band(kViewDefinition, "definition", "Defenition (D50 - D80)", "", "", -2, 2,
         kEnergyRatioAxes, kUnitLinear, kUnitLinear, kLinDb, "Definition", 6, kNeedEnergy),
    Band(kViewClarity, "clarity", "Clarity (C50 - C80)", "", "", -10, 300, kEnergyRatioAxes,
         kUnitLinear, kUnitDb, kLinDb, "Clarity", 5, kNeedEnergy),
    Band(kViewLevel, "level", "Level (L50 - L80)", "", "", -80, 0, kEnergyRatioAxes, kUnitLinear,
         kUnitDb, kLinDb, "Level", 7, kNeedEnergy),
    Band(kViewCentreTime, "centre-time", "Central Time curve", "Time", "sec", -0.1, 50,
         kBandTimeAxes, kUnitSec, kUnitMsec, kTimeValues, "Central Time", 4, kNeedEnergy),
    Band(kViewSupport, "support", "Support (ST1 - ST2)", "", "", -10, 50, kEnergyRatioAxes,
         kUnitLinear, kUnitDb, kLinDb, "Support", 8, kNeedEnergy),
    // The MTI view draws each band's index at its octave-band centre (125 .. 8000 Hz), so its
    // x axis is a frequency axis like the other band views, not the modulation-frequency axis
    // of the MTF view.
    {kViewMti, 0, "mti", ViewBuilder::Speech, "Modulation Transfer Index MTI", "Frequency", "Hz",
     "", "", {HomeX::Fixed, 125, 8000, 0, 1}, true, kSpeechAxes, kUnitHz, kUnitLinear, kUnitHz,
     kUnitLinear, kHzOnly, kLinDb, false, {}, false, "MTI", 9, kNeedSpeech},
    {kViewMtf, 0, "mtf", ViewBuilder::Speech, "Modulation Transfer Function MTF",
     "Modulation Frequency", "Hz", "", "", {HomeX::Fixed, 0.63, 12.5, 0, 1}, true, kSpeechAxes,
     kUnitHz, kUnitLinear, kUnitHz, kUnitLinear, kHzOnly, kLinDb, false, {}, false, "MTF", 10,
     kNeedSpeech},
    {kViewIaccTime, 0, "iacc-time", ViewBuilder::Binaural, "IACC vs Time", "Time", "ms", "", "",
     {HomeX::Fixed, -1, 1, -1, 1}, false, kLagAxes, kUnitMsec, kUnitLinear, kUnitMsec, kUnitLinear,
     kTimeAxis, kLinearOnly, false, {kLagCaption, kNoRow, kNoRow, kNoRow}, true, "IACC vs Time",
     0, kNeedIacc},
    {kViewItf, 0, "itf", ViewBuilder::Binaural, "ITF", "Frequency", "Hz", "Amplitude", "",
     {HomeX::Nyquist, 0, 0, -40, 40}, true, kSpectrumAxes, kUnitHz, kUnitLinear, kUnitHz, kUnitDb,
     kHzOnly, kLinDb, false,
     {List(OptionContent::FftSize, "FFT Size"), List(OptionContent::Smoothing, "Algorithm"),
      kNoRow, kNoRow},
     false, "ITF", 2, kNeedTransfer},
    {kViewItdTime, 0, "itd-time", ViewBuilder::Binaural, "ITD vs Time", "Time", "ms", "", "",
     {HomeX::Fixed, -1, 1, -1, 1}, false, kLagAxes, kUnitMsec, kUnitLinear, kUnitMsec, kUnitLinear,
     kTimeAxis, kLinearOnly, false, {kLagCaption, kNoRow, kNoRow, kNoRow}, true, "ITD vs Time",
     3, kNeedGcc},
    {kViewItdFreq, 0, "itd-freq", ViewBuilder::Binaural, "ITD vs Frequency", "Frequency", "Hz",
     "lag", "sec", {HomeX::LastErb, 0, 0, -1, 1}, true, kErbTimeAxes, kUnitHz, kUnitSec, kUnitHz,
     kUnitMsec, kHzLinearOnly, kTimeValues, false, {}, false, "ITD vs Freq", 4,
     kNeedErbDifferences},
    {kViewIld, 0, "ild", ViewBuilder::Binaural, "ILD", "Frequency", "Hz", "Amplitude", "dB",
     {HomeX::LastErb, 0, 0, -200, 200}, true, kNoAxes, kUnitHz, kUnitDb, kUnitHz, kUnitDb,
     kHzLinearOnly, kDbOnly, false, {}, false, "ILD", 5, kNeedErbDifferences},
    {kViewIaccFreq, 0, "iacc-freq", ViewBuilder::Binaural, "IACC vs Freq", "Frequency", "Hz",
     "IACC", "sec", {HomeX::LastErb, 0, 0, -1, 1}, true, kErbTimeAxes, kUnitHz, kUnitSec, kUnitHz,
     kUnitMsec, kHzLinearOnly, kTimeValues, false, {kLagCaption, kNoRow, kNoRow, kNoRow}, true,
     "IACC vs Freq", 1, kNeedErbLags},
    {kViewCepstrum, 0, "cepstrum", ViewBuilder::Decay, "Cepstrum", "Time", "sec", "Amplitude", "",
     {HomeX::Fixed, 0, 0.1, 0, 10}, false, kCepstrumAxes, kUnitSec, kUnitLinear, kUnitMsec,
     kUnitLinear, kSecMsec, kLinDb, false,
     {List(OptionContent::FftSize, "FFT Size"), kNoRow, kNoRow, kNoRow}, false, "Cepstrum", 2,
     kNeedCepstrum},
};

}  // namespace

// The span refers to the constant table itself, which has static storage, so it and pointers to
// its rows stay valid for the whole run.
std::span<const ViewDescriptor> ViewCatalogue() { return kCatalogue; }

// Reduces the code to the one its table row carries, then searches for it. For example 37 is in
// group 32 and gives the spectrum slot 1, and 320 is phase with the binaural bit and gives slots 2
// to 5. Code 102 has no row and gives -1.
int ViewSlotOf(int code, int phaseView) {
    int want = code;
    const int group = ViewGroup(code);
    // Codes of the time, spectrum and phase groups get here even with the binaural bit set, since
    // IsBinauralView also asks for group 96. Their sub-view and family bits are dropped; codes of
    // the "other" group keep all their bits and must match exactly.
    if (!IsBinauralView(code)) {
        if (group == kViewTime) want = kViewTime;
        if (group == kViewSpectrum) want = kViewSpectrum;
        if (group == kViewPhase) {
            // An option outside 0 to 3 is clamped, so a bad value shows the nearest phase view
            // instead of running into the ETC slot behind them: 7 becomes 3.
            const int pv = phaseView < 0 ? 0 : phaseView > 3 ? 3 : phaseView;
            // The four phase slots follow each other; the first has code 64.
            for (int s = 0; s < kViewSlotCount; ++s)
                if (kCatalogue[s].code == kViewPhase) return s + pv;
            return -1;
        }
    }
    for (int s = 0; s < kViewSlotCount; ++s)
        if (kCatalogue[s].code == want) return s;
    return -1;
}

// Returns a pointer into the static table; the caller must test it for null but never frees it.
const ViewDescriptor* FindView(int code, int phaseView) {
    const int s = ViewSlotOf(code, phaseView);
    return s < 0 ? nullptr : &kCatalogue[s];
}

// Out of range slots are clamped rather than refused, so the reference is always to a real row: -1
// gives the time view and 30 gives slot 22, the cepstrum.
const ViewDescriptor& ViewOfSlot(int slot) {
    return kCatalogue[slot < 0 ? 0 : slot >= kViewSlotCount ? kViewSlotCount - 1 : slot];
}

// An exact, case-sensitive comparison with each row's cliName. If two rows had the same name, the
// later one could not be reached.
const ViewDescriptor* FindViewByName(const char* name) {
    // strcmp must not be given a null pointer.
    if (!name) return nullptr;
    for (const ViewDescriptor& v : kCatalogue)
        if (std::strcmp(v.cliName, name) == 0) return &v;
    return nullptr;
}

// Returns a copy, so an unknown code can get default axes, which convert nothing and use the law
// of 20.
ViewAxes AxesOfView(int code, int phaseView) {
    const ViewDescriptor* v = FindView(code, phaseView);
    return v ? v->axes : ViewAxes{};
}

// Sub-view 0 can stand for the whole phase group because its four rows all have a law of 20. A
// phase row with another law would need phaseView passed in here.
int DbLawOfView(int code) { return AxesOfView(code, 0).dbLaw; }

// The time test goes by group, so it also holds for time codes with sub-view or family bits. The
// cepstrum has a time axis too but is not included.
bool RangeFollowsChannels(int code) {
    return ViewGroup(code) == kViewTime || code == kViewEtc || code == kViewSchroeder;
}

// Equal units give false as well, because there is nothing to convert; a caller cannot read false
// as "unit not allowed".
bool XConvertible(const ViewAxes& a, int from, int to) {
    if (!a.xTime || from == to) return false;
    // Both ends are tested, so for the cepstrum sec to msec passes while sec to Samples fails,
    // although both are time units.
    if (a.xMsecOnly)
        return (from == kUnitSec || from == kUnitMsec) && (to == kUnitSec || to == kUnitMsec);
    return IsTimeUnit(from) && IsTimeUnit(to);
}

// The family picks the set of units, and both ends must belong to it. A pair from two families,
// such as Linear to Degree, therefore fails in every case.
bool YConvertible(const ViewAxes& a, int from, int to) {
    if (from == to) return false;
    switch (a.y) {
        case YFamily::Normalize:
            return (from == kUnitLinear || from == kUnitPercent) &&
                   (to == kUnitLinear || to == kUnitPercent);
        case YFamily::Level:
            // dBSPL is an amplitude level: not offered for energy curves.
            if (a.dbLaw == 10 && (from == kUnitDbSpl || to == kUnitDbSpl)) return false;
            // With the law of 20, dBSPL gets past the test above and is left to IsLevelUnit;
            // whether the list offers it is a separate matter, set by offersDbSpl.
            return IsLevelUnit(from) && IsLevelUnit(to);
        case YFamily::Angle:
            return (from == kUnitDegree || from == kUnitRadians) &&
                   (to == kUnitDegree || to == kUnitRadians);
        case YFamily::Time:
            // Sample counts, seconds and milliseconds; no distances on a y axis.
            return IsTimeUnit(from) && IsTimeUnit(to) && from != kUnitCm && to != kUnitCm;
        // YFamily::None ends here: a y axis with no family has no conversion.
        default: return false;
    }
}

}  // namespace rq
