// DecayAssessment: how far the room-acoustic parameters of a response can be trusted, the
// decay curves that allow for the noise floor, and the same parameters over the standard
// windows (ISO 3382-1 onset, band filters' delay allowed for).
//
// The reverberation kernel (RoomAcoustics) integrates the squared response back from the
// last sample. Over a noise floor that curve bends into a plateau and T20 / T30 come out far
// too long; a response that ends inside its decay makes them too short. This kernel measures,
// per signal (the broadband range or a band, the same samples the reverberation kernel reads):
//
//  - where the response stops: a cut (a step of kCutDropDb or more after which the level
//    never comes back: digital silence or a much lower floor; in a band, within the time its
//    filter takes to ring down by as much) ends it early, wherever it lies;
//  - the dynamic range available: the highest 10 ms mean of the squared response over the
//    noise floor, the floor being the mean square of the last tenth before the end (or, with
//    the Lundeby method, its iterated estimate); at most kMaxRangeDb;
//  - whether the response ends inside its decay: its last fifth still falls (a line through
//    the levels of twenty blocks, by more than kTailFallDb and three standard errors) at no
//    less than half the decay's own rate: the "floor" is then decay, and the range a lower
//    bound;
//  - the plateau the curve bends into: for the plain curve, which integrates the floor along
//    with the decay, the floor's energy (and whatever follows a cut) over the whole; for the
//    subtracted one what its floor estimate (the last tenth) misses of the floor's mean square
//    over the longer stretch Lundeby's iteration finds (a drifting floor); none for Lundeby's.
//    The usable depth is the smaller of range and plateau depth;
//  - per EDT, T20 and T30: the time, whether the fit's lower level (-10, -25, -35 dB) lies in
//    the decay curve, the correlation coefficient r of the fitted line and the non-linearity
//    xi = 1000 (1 - r^2) (per mille, ISO 3382-2 / ISO 18233), and a flag, the first that
//    applies of:
//      not-reached  no time: the lower level was never reached, or the fit has fewer than two
//                   points (an impulse falls past every level in one sample; `failure` says
//                   which);
//      truncated    the range or the plateau is short of the time's need and the response
//                   ends mid-decay;
//      low-range    the range or the plateau is short of the need: the floor lies less than
//                   10 dB under the fit's lower level (range needs: EDT 20 dB, T20 35 dB,
//                   T30 45 dB), or the plateau less than 10, 7 or 5 dB under it (plateau
//                   needs: 20, 32, 40 dB);
//      filter-limited  a band's time is under kFilterLimit times the band filter's own (its
//                   impulse response's): the decay is the filter's as much as the room's;
//      poor-fit     xi above kPoorFitXi: the curve is no straight line over the fit;
//      ok           otherwise;
//  - for the energy set (C50, C80, D50, D80, L50, L80, Ts, ST1, ST2) a flag of its own:
//      truncated    the response ends mid-decay and the tail it lacks (the decay line carried
//                   on) would move C50 or C80 by more than kWindowShiftDb or Ts by more than
//                   kWindowShiftTs;
//      low-range    taking the floor's energy out would move them as much;
//      ok           otherwise.
//
// The channel kernel adds what needs the whole channel: the ISO onset (the first sample whose
// square rises to -20 dB re the peak's, ISO 3382-1) and each band filter's group delay at its
// centre. With the plug-in's onset (the arrival) it flags a row `early-onset` when starting at
// the ISO onset instead would move C50 or C80 by more than kWindowShiftDb, Ts by more than
// kWindowShiftTs or EDT by more than kWindowShiftEdt; a band `band-delay` when starting it at
// its group delay instead of four samples in (or, with the delay compensated, a further
// spread of the filter's squared impulse response later) would move them as much: the band's
// filter delays and smears its energy by that much.
//
// Decay methods:
//  kDecayPlain     the reverberation kernel's curve (same numbers, bit for bit).
//  kDecayLundeby   Lundeby, Vigran, Bietz and Vorlaender (Acustica 81, 1995): the noise
//                  floor and the point where the decay meets it are estimated iteratively
//                  from interval means of the squared response; the curve is integrated back
//                  from that point with the floor's mean square taken out of every sample,
//                  and the energy the decay would have carried after it (from the late decay
//                  line) is added.
//  kDecaySubtract  the floor's mean square is subtracted from every squared sample before
//                  the backward integration; the curve ends where it reaches zero.
// The times are fitted as the reverberation kernel fits them (first crossings of -5, -10,
// -25 and -35 dB, least-squares lines, -60 / slope).
//
// Any finite input: the samples are scaled by SafeScale first. Nothing prints or throws.
#pragma once

#include <span>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Progress.h"
#include "analysis/RoomAcoustics.h"

namespace rq {

enum DecayMethod : int { kDecayPlain = 0, kDecayLundeby = 1, kDecaySubtract = 2 };
enum DecayFlag : int {
    kDecayOk = 0,
    kDecayLowRange = 1,
    kDecayNotReached = 2,
    kDecayTruncated = 3,
    kDecayPoorFit = 4,
    kDecayFilterLimited = 5
};
// Why a fit gave no time.
enum FitFailure : int {
    kFitDone = 0,          // a time was fitted
    kFitNeverFell = 1,     // the curve never fell to the fit's lower level
    kFitTooFewPoints = 2,  // it did, but within one sample: fewer than two points to fit
    kFitSilent = 3         // no energy at all
};
// Where t = 0 of the time-windowed parameters lies.
enum OnsetRule : int {
    kOnsetPlugin = 0,  // the plug-in's arrival (0.1 of the peak or the scale's gate)
    kOnsetIso = 1      // the first sample whose square reaches -20 dB re the peak's
};
enum OnsetFlag : int { kOnsetOk = 0, kOnsetEarly = 1, kOnsetBandDelay = 2 };

constexpr double kMaxRangeDb = 300.0;  // the range reported for a floor of digital silence
constexpr double kTailFallDb = 1.0;    // a last fifth falling less than this is not decay
constexpr double kCutDropDb = 20.0;    // a step at least this deep that never recovers: a cut
// Non-linearity above which a fit is poor, per mille. In the synthetic suite of the tests
// (tests/cli/TrustSuiteTest.cpp, tests/analysis/DecayAssessmentTest.cpp) every straight
// decay, broadband or a band of decaying tones, stays under 10, and a fit across a bend (a
// flat start, two slopes, a floor subtracted wrongly) lies at 100 and above; single noise
// bands of little bandwidth times reverberation time scatter between, where their times do.
constexpr double kPoorFitXi = 10.0;
// A band's time shorter than this many times the band filter's own (the same time of its
// impulse response) measures the filter as much as the room.
constexpr double kFilterLimit = 2.0;
// What a window start (onset, band delay), the floor or a missing tail may move before the
// row is flagged.
constexpr double kWindowShiftDb = 0.5;   // C50, C80
constexpr double kWindowShiftTs = 0.05;  // Ts, relative
constexpr double kWindowShiftEdt = 0.05;  // EDT, relative (window starts only)
// Range each time needs: its fit's lower level plus 10 dB of clearance above the floor.
constexpr double kEdtRangeDb = 20.0, kT20RangeDb = 35.0, kT30RangeDb = 45.0;
// Plateau depth each time needs: its lower level plus 10, 7 and 5 dB. The plateau lifts the
// curve at the fit's lower level by 0.4, 0.8 and 1.2 dB, about 4 % of each fit's span.
constexpr double kEdtPlateauDb = 20.0, kT20PlateauDb = 32.0, kT30PlateauDb = 40.0;

// "plain", "lundeby", "subtract".
const char* DecayMethodName(int method);
// "ok", "low-range", "not-reached", "truncated", "poor-fit", "filter-limited".
const char* DecayFlagName(int flag);
// "plugin", "iso".
const char* OnsetRuleName(int rule);
// "ok", "early-onset", "band-delay".
const char* OnsetFlagName(int flag);

// How the trust pass makes its curves and places its windows.
struct TrustSettings {
    int method = kDecayPlain;          // DecayMethod
    int onset = kOnsetPlugin;          // OnsetRule
    bool compensateBandDelay = false;  // bands from t0 + their group delay, else t0 + 4
    bool operator==(const TrustSettings&) const = default;
};

struct DecayFit {
    double seconds = 0.0;  // -60 / slope; 0 when no line was fitted
    bool reached = false;  // the fit's lower level lies inside the decay curve
    double r = 0.0;        // correlation coefficient of level against time over the fit (-1 .. 1)
    double xi = 0.0;       // 1000 (1 - r^2), per mille
    int failure = kFitNeverFell;  // FitFailure
    int flag = kDecayNotReached;
};

struct DecayQuality {
    DecayFit edt, t20, t30;
    double rangeDb = 0.0;       // peak 10 ms mean square over the floor, dB, 0 .. kMaxRangeDb
    double plateauDb = 0.0;     // depth of the plateau under the curve's start, dB
    double usableDb = 0.0;      // depth of the decay curve the floor leaves intact: the
                                // smaller of range and plateau, dB
    bool tailDecaying = false;  // the response ends inside its decay (at its end or a cut)
    int curveLength = 0;        // samples of the decay curve (Lundeby: the truncation point)
    bool silent = false;        // no energy at all: nothing is computed
    int end = 0;                // samples before the response stops (its length without a cut)
    bool cut = false;           // it stops before its last sample
    EnergyValues energy{};      // C, D, L, Ts, ST of the signal (the energy kernel's numbers)
    int energyFlag = kDecayOk;  // ok, low-range or truncated (see above)
    int onsetFlag = kOnsetOk;   // set by the channel kernel
    int start = 0;              // channel sample the signal starts at (channel kernel)
    bool computed = false;      // the signal had at least one sample
};

// Everything one channel gives for one setting: broadband and per band of the bank.
struct DecayReport {
    int method = kDecayPlain;
    DecayQuality broadband;
    std::vector<DecayQuality> bands;  // bandCount entries once computed
    bool valid = false;
    TrustSettings settings;
    int isoOnset = 0;               // channel sample of the ISO onset (the selection's end + 1
                                    // for a silent one)
    std::vector<int> bandDelay;     // samples: each band filter's group delay at its centre
};

// The first index of x whose square reaches a hundredth of the largest square (x.size() when
// x is silent).
int IsoOnset(std::span<const double> x);

// Group delay in samples of a band filter at a frequency given as a fraction of the rate.
double GroupDelaySamples(const dsp::Iir4Taps& taps, double frequencyNorm);

// The assessment of one signal (already the analysed range) for one method.
DecayQuality AssessDecay(std::span<const double> x, int sampleRate, int method);

// The ranges of ComputeReverberation at the settings' windows: broadband t0 .. selEnd-1 with
// t0 the later of the onset and selStart, each band from its filtered channel at t0 + 4 (or
// t0 + its group delay) to selEnd-1. Statuses as there: kStatusDone, kStatusNothing (nothing
// from t0: nothing; fewer than five samples: broadband only), kStatusCancelled (out.valid
// false, bands cleared). One progress step per band, cancel honoured.
//
// When `plugIn` is given it also receives both room-acoustic sets exactly as
// ComputeEnergyParameters and ComputeReverberation give them (the same bands filtered once),
// and `plugInStatus` their status.
int ComputeDecayReport(const ChannelRange& channel, const BandBank& bank,
                       const TrustSettings& settings, DecayReport& out,
                       Progress* progress = nullptr, RoomParams* plugIn = nullptr,
                       int* plugInStatus = nullptr);
// The plug-in's windows with `method`.
int ComputeDecayReport(const ChannelRange& channel, const BandBank& bank, int method,
                       DecayReport& out, Progress* progress = nullptr);

}  // namespace rq
