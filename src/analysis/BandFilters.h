// BandFilters: the octave / third-octave band-pass bank and the 128-channel gammatone bank.
//
// Lifecycle: Build* for a sample rate (allocates and designs), then per use filter samples in
// order through a design from a zeroed state that whoever filters owns (FilterBand / FilterErb
// keep theirs on the stack), Free* when the rate or the band division changes. Building
// allocates; filtering does not.
//
// Octave bank: 7 bands at 125 .. 8000 Hz, edges at centre / sqrt(2) and centre * sqrt(2).
// Third-octave bank: 21 bands at 100 .. 10000 Hz (nominal labels), edges at centre / 2^(1/6)
// and centre * 2^(1/6). Each band is one order-4 IIR (second-order Butterworth prototype
// turned band-pass, bilinear transform with prewarped edges). Bands whose centre lies above
// fs/2 are not designed: `bandCount` says how many of the leading bands exist.
//
// Gammatone bank: Slaney's ERB filter bank (four biquads per channel), centres spaced on the
// ERB scale between lowHz and highHz, ascending. Channels above fs/2 are not designed.
//
// Thread safety: a bank holds designs only (the delay lines live with whoever filters), so
// after Build it may be shared read-only by any number of threads, each filtering with its
// own state. Build and Free need the bank to themselves.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "analysis/Progress.h"
#include "dsp/Iir.h"

namespace rq {

constexpr int kOctaveBands = 7;
constexpr int kThirdOctaveBands = 21;
constexpr int kErbChannels = 128;
constexpr double kErbLowHz = 50.0;      // default lower limit of the gammatone bank
constexpr double kErbHighHz = 15000.0;  // default upper limit of the gammatone bank

struct BandBank {
    int bandDivision = 0;                    // 7 (octave) or 21 (third octave); 0 before Build
    std::vector<double> bandCentres;         // bandDivision centre frequencies, Hz
    std::vector<std::string> bandLabels;     // bandDivision nominal labels ("125", "1000", ...)
    std::vector<dsp::Iir4Taps> bandFilters;  // one design per designed band: bandCount entries
    int bandCount = 0;                       // designed bands (the leading ones, centre <= fs/2)
};

struct ErbBank {
    std::vector<double> erbCentres;           // 128 centre frequencies, Hz, ascending
    std::vector<dsp::BiquadTaps> erbFilters;  // one 4-biquad design per designed channel
    int erbChannelCount = 0;                  // designed channels (centre <= fs/2)
};

// The 10 taps b0..b4, a0..a4 (a0 = 1) of one band filter with edges lowNorm, highNorm given
// as fractions of the sample rate (0 .. 0.5). Degenerate input gives the identity.
void DesignBandPass(std::array<double, 10>& taps, double lowNorm, double highNorm, double gain);

// Fills centres and labels for bandDivision (7 = octave, anything else = third octave) and
// designs the bands up to fs/2. Returns the designed band count (also in bank.bandCount).
// sampleRate <= 0 designs no band (count 0); centres and labels are still filled.
int BuildBandFilters(BandBank& bank, int bandDivision, int sampleRate);
void FreeBandFilters(BandBank& bank);

// Filters `in` into `out` (resized) through band `band`, from a zero delay line. -1 (and `out`
// empty) when the band is not designed. `in` and `out` must not overlap.
int FilterBand(const BandBank& bank, int band, std::span<const double> in,
               std::vector<double>& out);

// Designs the gammatone bank for sampleRate. Returns the designed channel count (also in
// bank.erbChannelCount). sampleRate <= 0: 128 identity designs, count 0.
int BuildErbFilters(ErbBank& bank, int sampleRate, double lowHz = kErbLowHz,
                    double highHz = kErbHighHz);
void FreeErbFilters(ErbBank& bank);

// Filters `in` into `out` (resized) through channel `channel`, from zero delay lines. -1 (and
// `out` empty) when the channel is not designed. `in` and `out` must not overlap.
int FilterErb(const ErbBank& bank, int channel, std::span<const double> in,
              std::vector<double>& out);

}  // namespace rq
