// TableData: what the table window and its export show, tab by tab, as numbers.
//
// The ten tabs (list order, ids, whether they need a right channel and whether they are
// paged, the result records it needs), the units the table reads from the main window's view
// slots, and TabValues: every quantity of a tab in the units the user
// selected for its view. The grid (table/TableModel.h) formats these values with few digits,
// the export (table/TableExport.h) with many; both read the same functions, so a column of
// the table and the array of the export can never disagree.
//
// Decibels follow the view catalogue's law per quantity (DbLawOfView): 10 log10 for the
// energies and energy ratios (C, D, L, ST), 20 log10 for amplitudes (spectrum, ITF).
//
// Portable; one thread, like the state it reads.
#pragma once

#include <span>
#include <string>

#include "engine/BandQuantities.h"
#include "engine/ChannelStore.h"
#include "engine/ResultNeeds.h"
#include "engine/Results.h"
#include "engine/Status.h"
#include "engine/Units.h"
#include "engine/ViewCatalogue.h"

namespace rq {

// Tab ids (the item data of the tab selector).
enum TableTabId : int {
    kTabTime = 0,
    kTabFrequency = 1,
    kTabPhase = 2,
    kTabSpeech = 3,
    kTabIso3382 = 4,
    kTabBinauralFreq = 5,
    kTabBinauralTime = 6,
    kTabOtherInfo = 7,
    kTabReverb = 8,
    kTabItf = 9,
};
constexpr int kTableTabCount = 10;

struct TableTab {
    const char* text;       // the selector's entry
    int id;                 // TableTabId
    bool needsRight;        // only with a right-channel impulse response
    bool paged;             // long data cut into pages
    bool usesBothChannels;  // the channel selector is disabled on it
    const char* cliName;    // the command-line tool's name of the tab
    unsigned needs;         // the result records it shows (ResultNeed bits)
};

// The tabs in selector order.
std::span<const TableTab> TableTabs();
const TableTab* FindTableTab(int id);
const TableTab* FindTableTabByName(const char* name);
// Position of a tab id in the selector, or -1.
int TableTabPosition(int id);

// The units the table reads, from the view slots of the main window (each the slot's unit
// now, that is the one the user last selected for that view).
struct TableUnits {
    // From the x and y units of the view slots (kViewSlotCount of each, in slot order).
    static TableUnits FromSlots(std::span<const int> xUnits, std::span<const int> yUnits);

    int timeX = kUnitSec, timeY = kUnitLinear;
    int spectrumY = kUnitDb;
    int phaseWrapY = kUnitDegree, phaseUnwrapY = kUnitDegree;
    int gdWrapY = kUnitMsec, gdUnwrapY = kUnitMsec;
    int centreTimeY = kUnitMsec;
    int clarityY = kUnitDb, definitionY = kUnitLinear, levelY = kUnitDb, supportY = kUnitDb;
    int reverbY = kUnitMsec;
    int itdFreqY = kUnitMsec, iaccFreqY = kUnitMsec;
    int itfY = kUnitDb;
};

// What the table reads: the channels, the results engine it asks for missing results, the
// units of the views, the spectrum settings and the binaural lag range. The plug-in makes
// one for every fill and export; tests and the command-line tool make their own.
struct TableContext {
    const ChannelStore& store;
    ResultsEngine& engine;
    TableUnits units;
    SpectrumSettings spectrum;
    int maxLag = 48;  // the binaural views' lag range, +-samples

    bool HasRight() const { return store[1].sampleCount > 0; }
};

// Factor of a time stored in seconds shown in `unit` (sec x1, msec x1000, samples x fs).
double SecondsIn(int unit, int fs);
// Factor of a time stored in samples shown in `unit`.
double SamplesIn(int unit, int fs);
// "sec", "ms" or "sample" for the headers of times.
const char* TimeUnitWord(int unit);

// The band quantities of "ISO3382" and "Reveb.Time" are engine/BandQuantities.h's.

// Everything one tab of one channel shows, in the selected units. Values that are not there
// (a result that could not be computed) come back as NaN; counts say how many exist.
class TabValues {
public:
    TabValues(const TableContext& cx, int tab, int channel, int fs);

    int Tab() const { return tab_; }
    int Fs() const { return fs_; }
    const TableUnits& Units() const { return units_; }
    const ChannelData& Channel() const { return ch_; }
    int FftLength() const { return m_; }

    // ---- "Time": sample i
    double TimeAxis(int i) const;    // in the time view's x unit (samples: i)
    double TimeSample(int i) const;  // samples[i] x g (g: 1, or percent of full scale)
    // ---- "Frequency", "Phase", "ITF": bin k = 0 .. M/2
    double BinFrequency(int k) const { return static_cast<double>(k) * fs_ / m_; }
    int SpectrumBins() const;           // magnitude values there (M/2 + 1, or 0)
    double SpectrumValue(int k) const;  // linear, dB or dBSPL by the spectrum view
    double PeakFrequency() const;       // of the largest magnitude; 0 when there is none
    int PhaseBins() const;
    double PhaseValue(int which, int k) const;  // 0 wrapped, 1 unwrapped, 2, 3 group delays
    int ItfBins() const;
    double ItfValue(int k) const;
    // ---- "ISO3382", "Reveb.Time": band -1 is broadband
    int BandCount() const;  // designed bands
    const std::string& BandLabel(int b) const;
    double BandValue(BandQuantity q, int band) const;
    // Bands with values of every quantity of the tab (the export's element count).
    int BandsWithValues() const;
    // ---- "Binaural [Freq]": ERB channel p
    int ErbCount() const;  // designed channels
    int ErbWithValues() const;
    double ErbCentre(int p) const;
    double ErbItd(int p) const;
    double ErbIld(int p) const;
    double ErbIaccLag(int p) const;
    // ---- "Binaural [Time]": lag index i = 0 .. 2L
    int MaxLag() const { return lag_; }
    int LagPoints() const { return 2 * lag_ + 1; }
    int LagCurvesPoints() const;  // elements both curves have
    double LagMs(int i) const { return 1000.0 * (i - lag_) / fs_; }
    double Gcc(int i) const;
    double Iacc(int i) const;
    // ---- "Speech"
    const SpeechResult& Speech() const { return r_.speech; }
    // ---- "Other Info"
    double Max() const { return max_; }
    double Min() const { return min_; }
    double Mean() const { return mean_; }

private:
    const TableContext& cx_;
    int tab_, fs_;
    const ChannelData& ch_;
    const ChannelResults& r_;
    const BinauralResult& pair_;
    TableUnits units_;
    int m_;
    int lag_;
    double max_ = 0, min_ = 0, mean_ = 0;
};

// The rating word of the speech tab (of RaSTI).
const char* SpeechRating(double rasti);

// What `tab` of `channel` asks the results engine for: the tab's needs, for that channel
// (the pair for the binaural tabs), with the context's settings.
ResultRequest TableRequest(const TableContext& cx, int tab, int channel);
// Computes every result `tab` shows for `channel` that the engine does not hold yet, under
// `progress` (begun with their steps when there are any; the caller ends it). Returns the
// steps announced.
int EnsureTableResults(const TableContext& cx, int tab, int channel, StatusRecord& status,
                       Progress& progress);
// Progress steps the missing results of a tab will take (0 when all are there).
int TableResultSteps(const TableContext& cx, int tab, int channel);

}  // namespace rq
