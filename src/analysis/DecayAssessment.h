// DecayAssessment: how far a reverberation time can be trusted, and decay curves that allow
// for the noise floor.
//
// The reverberation kernel (RoomAcoustics) integrates the squared response back from the
// last sample. Over a noise floor that curve bends into a plateau and T20 / T30 come out far
// too long; a file that ends inside the decay makes them too short. This kernel measures, per
// signal (the broadband range or a band, the same samples the reverberation kernel reads):
//
//  - the dynamic range available: the highest 10 ms mean of the squared response over the
//    noise floor, the floor being the mean square of the last tenth of the response (or,
//    with the Lundeby method, its iterated estimate); at most kMaxRangeDb;
//  - whether the last fifth still falls by more than kTailFallDb (a line through the levels
//    of twenty blocks) at no less than half the decay's rate (Lundeby's late decay line): the
//    response is cut inside its decay, so the "floor" is decay and the range a lower bound;
//  - the usable depth of the decay curve: the range, and for the plain curve, which
//    integrates the floor along with the decay, no deeper than kPlateauMarginDb under the
//    plateau the floor's share of the curve's start puts under it (a long noisy tail lifts
//    that plateau well above the floor itself);
//  - per EDT, T20 and T30: the time, whether the fit's lower level (-10, -25, -35 dB) lies
//    inside the decay curve, the correlation coefficient of the fitted line, and a flag:
//      not-reached  the lower level was never reached: no time;
//      truncated    the usable depth is short of the time's need and the response ends
//                   mid-decay;
//      low-range    the usable depth is short of the need: the floor lies less than 10 dB
//                   under the fit's lower level (needs: EDT 20 dB, T20 35 dB, T30 45 dB);
//      ok           otherwise.
//
// Decay methods:
//  kDecayPlain     the reverberation kernel's curve (same numbers, bit for bit).
//  kDecayLundeby   Lundeby, Vigran, Bietz and Vorlaender (Acustica 81, 1995): the noise
//                  floor and the point where the decay meets it are estimated iteratively
//                  from interval means of the squared response; the curve is integrated back
//                  from that point and the energy the decay would have carried after it (from
//                  the late decay line) is added.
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
    kDecayTruncated = 3
};

constexpr double kMaxRangeDb = 300.0;     // the range reported for a floor of digital silence
constexpr double kTailFallDb = 3.0;       // a last fifth falling more than this is still decay
constexpr double kPlateauMarginDb = 5.0;  // the plain curve's usable depth below its plateau
// Range each time needs: its fit's lower level plus 10 dB of clearance above the floor.
constexpr double kEdtRangeDb = 20.0, kT20RangeDb = 35.0, kT30RangeDb = 45.0;

// "plain", "lundeby", "subtract".
const char* DecayMethodName(int method);
// "ok", "low-range", "not-reached", "truncated".
const char* DecayFlagName(int flag);

struct DecayFit {
    double seconds = 0.0;  // -60 / slope; 0 when not reached
    bool reached = false;  // the fit's lower level lies inside the decay curve
    double r = 0.0;        // correlation coefficient of level against time over the fit (-1 .. 1)
    int flag = kDecayNotReached;
};

struct DecayQuality {
    DecayFit edt, t20, t30;
    double rangeDb = 0.0;       // peak 10 ms mean square over the floor, dB, 0 .. kMaxRangeDb
    double usableDb = 0.0;      // depth of the decay curve the floor leaves intact, dB
    bool tailDecaying = false;  // the last fifth still falls: the response ends inside its decay
    int curveLength = 0;        // samples of the decay curve (Lundeby: the truncation point)
    bool silent = false;        // no energy at all: nothing is computed
};

// Everything one channel gives for one method: broadband and per band of the bank.
struct DecayReport {
    int method = kDecayPlain;
    DecayQuality broadband;
    std::vector<DecayQuality> bands;  // bandCount entries once computed
    bool valid = false;
};

// The assessment of one signal (already the analysed range) for one method.
DecayQuality AssessDecay(std::span<const double> x, int sampleRate, int method);

// The same ranges as ComputeReverberation: broadband X .. selEnd-1, each band from its
// filtered channel at X+4 (n-4 samples). Statuses as there: kStatusDone, kStatusNothing
// (n < 1: nothing; n - 4 < 1: broadband only), kStatusCancelled (out.valid false, bands
// cleared). One progress step per band, cancel honoured.
int ComputeDecayReport(const ChannelRange& channel, const BandBank& bank, int method,
                       DecayReport& out, Progress* progress = nullptr);

}  // namespace rq
