// RoomAcoustics: ISO 3382-style parameters of one channel, broadband and per band of the
// octave / third-octave bank.
//
// Range: X = max(arrivalIndex, selStart), n = selEnd - X samples from X (selEnd itself is
// left out). Each band filters the channel from its start with a zeroed filter state and
// analyses the n - 4 filtered samples from X + 4 (the filter's group delay, roughly).
//
// Energy set (ComputeEnergyParameters): D50, D80 (fractions), C50, C80, ST1, ST2 (linear
// energy ratios), L50, L80 (sums of squares), Ts (seconds). Reverberation set
// (ComputeReverberation): EDT, T20, T30 in seconds from least-squares lines through the
// Schroeder decay in dB; a time whose decay level is never reached is 0.
//
// Progress: the kernels only call Step(); the caller begins and ends the bar because one
// bar spans both channels. Energy set: one Step for the broadband pass (answer ignored),
// one per band. Reverberation: one Step per scanned sample of the broadband decay search,
// one per band. A null Progress never cancels.
//
// Statuses: kStatusDone; kStatusNothing when n < 1 (no results) or n - 4 < 1 (broadband
// values only, bands zero); kStatusCancelled: the set's band arrays are cleared (missing),
// its broadband scalars zeroed and its valid flag cleared. Nothing here throws or prints.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "analysis/BandFilters.h"
#include "analysis/Progress.h"

namespace rq {

// One channel's samples and the part of them an analysis looks at.
struct ChannelRange {
    std::span<const double> samples;  // the whole channel (sampleCount values)
    int selStart = 0;                 // first selected sample
    int selEnd = -1;                  // last selected sample, inclusive
    int arrivalIndex = 0;             // direct-sound sample
    int sampleRate = 0;               // Hz
};

// Results of both sets for one channel. Band arrays hold bandCount values; empty = missing.
struct RoomParams {
    double edt = 0, t20 = 0, t30 = 0;  // seconds
    double c50 = 0, c80 = 0;           // linear energy ratios
    double d50 = 0, d80 = 0;           // fractions
    double l50 = 0, l80 = 0;           // energies (sums of squares)
    double ts = 0;                     // centre time, seconds
    double st1 = 0, st2 = 0;           // support, linear energy ratios
    std::vector<double> edtBand, t20Band, t30Band;
    std::vector<double> c50Band, c80Band, d50Band, d80Band, l50Band, l80Band, tsBand, st1Band,
        st2Band;
    bool energyParamsValid = false;
    bool reverbValid = false;
};

// Sample counts of the time limits at fs: floor(fs * t + 0.5).
struct TimeLimits {
    int s10, s20, s50, s80, s100, s200;
};
TimeLimits TimeLimitsFor(int sampleRate);

// Energy sums of r[i] = x[i]^2, i = 0 .. m-1 (m = x.size()); each limit is cut to m.
struct EnergySums {
    double e = 0;        // total
    double e10 = 0;      // first S10 samples
    double e50 = 0;      // first S50
    double e80 = 0;      // first S80
    double e20_100 = 0;  // S20 .. S100-1 (0 when S20 >= m)
    double e20_200 = 0;  // S20 .. S200-1 (0 when S20 >= m)
    double m1 = 0;       // sum of i * r[i] / fs
};
EnergySums SumEnergies(std::span<const double> x, const TimeLimits& limits, int sampleRate);

// The nine energy parameters from the sums (eps 1e-15 guards the divisions).
struct EnergyValues {
    double d50, d80, c50, c80, l50, l80, ts, st1, st2;
};
EnergyValues EnergyValuesFrom(const EnergySums& s);

// Least-squares line through values[start .. end-1] (dB) against time i / fs (seconds).
// slope in dB per second. -1 (slope = intercept = 0) when end >= total, start > end or
// fewer than two points.
int FitDecayLine(std::span<const double> values, int end, int start, int total, double& slope,
                 double& intercept, int sampleRate);

// EDT, T20, T30 of a decay curve in dB (d[0] = 0 dB at the start).
struct DecayTimes {
    double edt = 0, t20 = 0, t30 = 0;
};
DecayTimes DecayTimesFromCurve(std::span<const double> decayDb, int sampleRate);

// The reverberation kernel's steps on one signal, for callers that read its decay curve further
// (the decay assessment), with the kernel's own arithmetic so the times agree bit for bit.
//
// NormalisedBackwardIntegral: out[i] = (sum of x[j]^2, j >= i) / (sum of all), summed from the
// end; all zero for a silent x. out holds x.size() values.
void NormalisedBackwardIntegral(std::span<const double> x, double* out);
// SearchDecayCurve: the levels 10 log10(lin + 1e-15) of a normalised curve into db while
// scanning for the first crossings of -5, -10, -25 and -35 dB; the scan stops at -35 dB, so db
// holds `levels` values (room for lin.size()). EDT, T20 and T30 fitted as the kernel fits them;
// each fit's FitDecayLine status and slope are kept, for callers that read the same lines.
struct LineFit {
    int status = -1;     // FitDecayLine's return (-1 also when no line was tried)
    bool tried = false;  // FitDecayLine ran
    double slope = 0.0;  // dB per second
};
struct DecaySearch {
    int i5 = -1, i10 = -1, i25 = -1, i35 = -1;  // first indices below each level (-1: none)
    int levels = 0;                             // values of db filled
    LineFit edt, t20, t30;                      // the fits of the times
};
DecayTimes SearchDecayCurve(std::span<const double> lin, int sampleRate, double* db,
                            DecaySearch* found = nullptr);
// One band of a channel from a zero delay line, as both kernels filter it (denormals flushed).
void FilterBandRange(const dsp::Iir4Taps& taps, const double* in, double* out, int n);

// The first `bands` bands of a bank over in[0..n), each as FilterBandRange filters it, for
// kernels that spread the bands over threads. Neighbouring bands are filtered side by side
// in vector lanes (dsp::FilterBank), a group at a time, when one of its bands is first asked
// for: Get filters the band's group once, whichever thread asks first (others asking for its
// bands meanwhile wait), and returns the band's n samples; Drop frees them after their last
// reader, and the next group filtered reuses their memory. Order() is the order to hand the
// bands out in: every group's first band first when the calling thread's computations may
// use several threads, so the groups are filtered at once; group by group on one thread, so
// only one group is held at a time. Get and Drop may be called from any thread. A group is
// vectorsPerGroup (1 or 2) vectors of the filter bank's lanes, 4 to 8 bands.
class BandSignals {
public:
    BandSignals(const BandBank& bank, int bands, const double* in, int n, int vectorsPerGroup = 2);
    ~BandSignals();
    BandSignals(const BandSignals&) = delete;
    BandSignals& operator=(const BandSignals&) = delete;

    const double* Get(int band);
    void Drop(int band);
    const std::vector<int>& Order() const { return order_; }

private:
    struct Group;
    void Filter(Group& group, int first, int count);
    const BandBank& bank_;
    const double* in_;
    int n_, bands_, size_;  // samples, bands, bands a group
    size_t stride_;         // doubles from one band's samples to the next one's in a group
    std::vector<int> order_;
    std::unique_ptr<Group[]> groups_;
    std::vector<std::unique_ptr<double[]>> spare_;  // blocks of dropped groups, under mutex_
    std::mutex mutex_;
};

int ComputeEnergyParameters(const ChannelRange& channel, const BandBank& bank, RoomParams& out,
                            Progress* progress = nullptr);
int ComputeReverberation(const ChannelRange& channel, const BandBank& bank, RoomParams& out,
                         Progress* progress = nullptr);

// The Steps the two kernels make when they run to their end (the reverberation's scan stops
// where the broadband decay falls below -35 dB: counting it runs that scan).
int EnergyParameterSteps(const ChannelRange& channel, const BandBank& bank);
int ReverberationSteps(const ChannelRange& channel, const BandBank& bank);

}  // namespace rq
