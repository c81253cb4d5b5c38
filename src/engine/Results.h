// ResultsEngine: every analysis result of the two channels and of the pair, computed on
// demand and cached as whole records, and dropped by what makes them stale.
//
// The view runner, the table, the export and the command-line tool ask this engine for the
// results of the two channels and the pair (the waterfall's gammatone rows use its bank with
// kernels of their own). An Ensure* call computes its record when it is missing (an empty
// vector or a cleared valid flag) and returns whether it is there now; it adds the kernel's
// status to the caller's StatusRecord and does nothing once that record holds a cancel.
//
// Progress: a consumer hands its needs (engine/ResultNeeds.h: what a view or a table tab
// declares) to Ensure(ResultRequest), which drops what is stale for them, counts the steps
// of the missing records (StepsFor: the kernels' own counts), begins the caller's Progress
// with that count and makes them in a fixed order; the kernels step it. The caller ends it.
//
// The engine owns the band banks (octave / third octave and gammatone), designed for its
// sample rate. It reads the channels' working samples, selections and arrivals from the
// store it is given; whoever changes those drops the stale records (Drop, by the
// invalidation modes of engine/Channel.h).
//
// One thread at a time per engine. The banks are read-only designs once built, so several
// threads may filter with them.
#pragma once

#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Binaural.h"
#include "analysis/DecayAssessment.h"
#include "analysis/IsoIacc.h"
#include "analysis/Progress.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"
#include "engine/ChannelStore.h"
#include "engine/ResultNeeds.h"
#include "engine/Status.h"

namespace rq {

// The analysis settings the spectrum family depends on.
struct SpectrumSettings {
    int fftLength = 4096;  // N, a power of two
    int windowType = 0;    // window code 0 .. 8
    int smoothing = 0;     // magnitude smoothing code
};

// The four phase arrays, N/2+1 bins each.
struct PhaseRecord {
    std::vector<double> wrapped;              // radians in (-pi, pi]
    std::vector<double> unwrapped;            // radians
    std::vector<double> groupDelayWrapped;    // samples
    std::vector<double> groupDelayUnwrapped;  // samples
    bool Complete() const {
        return !wrapped.empty() && !unwrapped.empty() && !groupDelayWrapped.empty() &&
               !groupDelayUnwrapped.empty();
    }
    // The array of phase sub-view 0 .. 3 (wrapped, unwrapped, the two group delays).
    const std::vector<double>& Of(int phaseView) const;
    void Free();
};

// Everything computed from one channel.
struct ChannelResults {
    int fftLength = 0;              // N of the spectrum family below (0: none)
    std::vector<double> spectrum;   // packed spectrum of the selection, N values
    std::vector<double> magnitude;  // N/2+1, linear, divided by N, smoothed
    PhaseRecord phase;
    std::vector<double> cepstrum;   // N, |real cepstrum|
    std::vector<double> etc;        // sampleCount, linear energy ratio
    std::vector<double> schroeder;  // sampleCount, linear energy ratio
    RoomParams room;                // energy and reverberation sets with their valid flags
    int energyStatus = 0;           // kernel status of the energy set, once valid
    int reverbStatus = 0;           // kernel status of the reverberation set, once valid
    SpeechResult speech;            // speechValid says whether it is there
    int speechStatus = 0;
    double alcons = 150.0;  // the last ALcons computed, percent; survives every drop
    // How far the reverberation times can be trusted, and the noise-compensated times, for
    // one decay method at a time (DecayAssessment.h); dropped with the room-acoustic sets.
    DecayReport decay;
    int decayStatus = 0;
    // The working samples through one band filter of the bank (the time view's "Filter"),
    // sampleCount values; empty when there is none.
    std::vector<double> bandSignal;
    int bandSignalBand = -99;  // the band it was filtered with

    void FreeSpectrumFamily();  // spectrum, magnitude, phases, cepstrum
    void FreeBandResults();     // both room-acoustic sets and the band signal
    void FreeDecay();           // ETC and Schroeder curves, the speech set
};

// What a consumer asks for in one go: its needs, the channels they are for, and the settings
// the records depend on.
struct ResultRequest {
    unsigned needs = 0;            // ResultNeed bits
    unsigned channels = 3;         // bit k: channel k's records (the pair's take both)
    SpectrumSettings spectrum;     // the spectrum family and the transfer function
    int maxLag = 0;                // lag range of the pair's correlations, +- samples
    int band = -99;                // the band signal's band; -99: none (broadband)
    bool schroederOverlay = false; // kNeedSchroederOverlay asks for the Schroeder curve
};

class ResultsEngine {
public:
    ResultsEngine(const ChannelStore& store, int sampleRate, int bandDivision);
    ~ResultsEngine();
    ResultsEngine(const ResultsEngine&) = delete;
    ResultsEngine& operator=(const ResultsEngine&) = delete;

    // ---- configuration
    int SampleRate() const { return rate_; }
    const BandBank& Bands() const { return bands_; }
    const ErbBank& Erb() const { return erb_; }
    // Designs both banks for `rate` (Hz, 0 for none) and drops every result that depends on
    // the rate or the banks: band results, speech sets, magnitudes, the pair's results.
    void SetSampleRate(int rate);
    // Designs the band bank for a division (7 octave, else third octave); drops nothing.
    void SetBandDivision(int division);

    // ---- records
    ChannelResults& Channel(int c) { return channels_[c == 1 ? 1 : 0]; }
    const ChannelResults& Channel(int c) const { return channels_[c == 1 ? 1 : 0]; }
    BinauralResult& Pair() { return pair_; }
    const BinauralResult& Pair() const { return pair_; }

    // ---- invalidation
    // What InvalidateChannel(c, mode) drops: the spectrum family, both room-acoustic sets, the
    // transfer function and the pair's results for every mode; the decay curves and the speech
    // set too for new data and selection changes.
    void Drop(int c, int mode);
    void DropPair();       // the pair's results except the transfer function
    void DropTransfer();   // the transfer function
    void DropMagnitudes(); // both magnitudes and the transfer function (smoothing changed)
    // Lag curves made for another lag range than +-maxLag are stale.
    void DropStaleLagCurves(int maxLag);
    // A spectrum made with another length than N is stale with everything derived from it.
    void DropStaleSpectrum(int c, int n);

    // ---- one request
    // Drops the records that are stale for `request` (a spectrum of another length, lag
    // curves of another range, a transfer function of another length), begins `p` with the
    // steps of the missing records when there are any, and makes them: the needs in the
    // order of their bits, each for channel 0, then channel 1. Returns the steps announced.
    int Ensure(const ResultRequest& request, StatusRecord& st, Progress& p);
    // The steps Ensure would announce now: the kernels' counts of the missing records.
    int StepsFor(const ResultRequest& request) const;

    // ---- channel records
    // The working samples through band filter `band` from a zeroed state, four zeros
    // appended and the first four outputs dropped (the filter's delay); no steps.
    bool EnsureBandSignal(int c, int band, StatusRecord& st, Progress& p);
    bool EnsureSpectrum(int c, const SpectrumSettings& s, StatusRecord& st, Progress& p);
    bool EnsureMagnitude(int c, const SpectrumSettings& s, StatusRecord& st, Progress& p);
    bool EnsurePhase(int c, const SpectrumSettings& s, StatusRecord& st, Progress& p);
    // One step of its own.
    bool EnsureCepstrum(int c, const SpectrumSettings& s, StatusRecord& st, Progress& p);
    // Over all samples; one step each.
    bool EnsureEtc(int c, StatusRecord& st, Progress& p);
    bool EnsureSchroeder(int c, StatusRecord& st, Progress& p);
    // From the arrival (or the selection start) to the selection end, broadband and per band.
    bool EnsureEnergy(int c, StatusRecord& st, Progress& p);
    bool EnsureReverb(int c, StatusRecord& st, Progress& p);
    bool EnsureSpeech(int c, StatusRecord& st, Progress& p);

    // ---- pair records (both channels hold 1 .. the store's sampleLimit samples; the
    // selections)
    bool EnsureIacc(int maxLag, StatusRecord& st, Progress& p);
    bool EnsureGcc(int maxLag, StatusRecord& st, Progress& p);
    bool EnsureTransfer(const SpectrumSettings& s, int maxLag, StatusRecord& st, Progress& p);
    bool EnsureErbDifferences(StatusRecord& st, Progress& p);  // ITD and ILD together
    bool EnsureErbLags(int maxLag, StatusRecord& st, Progress& p);

    // ---- trust and standard forms (the command-line tool; any later view)
    // The decay assessment of channel c for `settings` (DecayAssessment.h: the method, the
    // onset, the band delay); a report made for other settings is replaced. One step per
    // band. Room-acoustic sets that are missing come from the same pass (the bands filtered
    // once for all three; the kernels' own numbers and statuses).
    bool EnsureDecayReport(int c, const TrustSettings& settings, StatusRecord& st, Progress& p);
    // The plug-in's windows with `method` (kDecayPlain, kDecayLundeby, kDecaySubtract).
    bool EnsureDecayReport(int c, int method, StatusRecord& st, Progress& p);
    // IACC, IACC_E and IACC_L of the pair's selections (IsoIacc.h) from the earlier arrival
    // (onset kOnsetPlugin) or the earlier ISO onset (kOnsetIso), the bands' windows shifted by
    // their filters' group delay when asked; seven steps.
    bool EnsureIsoIacc(StatusRecord& st, Progress& p, int onset = kOnsetPlugin,
                       bool compensateBandDelay = false);
    const IsoIaccResult& IsoIacc() const { return iso_; }

    // The range of channel c the room-acoustic and speech kernels read.
    ChannelRange RangeOf(int c) const;
    bool PairEligible() const;

    int kernelCalls = 0;  // kernel calls made, ever (tests and benchmarks watch the cache)

private:
    // The needs a request resolves to (the overlay to the Schroeder curve or nothing, pair
    // needs only for a pair that can take them).
    unsigned Resolved(const ResultRequest& request) const;
    bool ChannelTakes(int c, unsigned need) const;
    const ChannelStore& store_;
    int rate_ = 0;
    BandBank bands_;
    ErbBank erb_;
    ChannelResults channels_[2];
    BinauralResult pair_;
    IsoIaccResult iso_;
};

}  // namespace rq
