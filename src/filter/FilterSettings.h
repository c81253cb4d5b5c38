// FilterSettings: the processing chain of one channel, and the lists the filter window
// offers for it.
//
// The window copies the record as a whole between channels, so it stays a plain record with
// its fields in this order. The defaults are what every new plug-in object starts with; the
// settings are not persisted.
#pragma once

namespace rq {

struct FilterSettings {
    double gain = 1.0;         // in the unit of gainUnit
    double delay = 0.0;        // in the unit of delayUnit; negative values advance
    int gainUnit = 0;          // 0 linear, 1 dB
    int delayUnit = 1;         // 0 samples, 1 msec
    int dcReject = 0;          // DC reject filter on
    int iirOn = 0;             // IIR filter on
    int notchOn = 0;           // notch filter on
    int iirKind = 0;           // 0 low-pass, 1 band-pass, 2 high-pass
    double lowFreq = 100.0;    // Hz: high-pass edge and lower band edge
    double highFreq = 5000.0;  // Hz: low-pass edge and upper band edge
    int prototype = 0;         // 0 Butterworth, 1 Linkwitz-Riley, 2 Bessel
    int order = 8;             // slope in units of 6 dB per octave
    double notchFreq = 440.0;  // Hz
    double notchQ = 5.0;       // quality factor

    bool operator==(const FilterSettings&) const = default;
};

enum FilterKind { kLowPass = 0, kBandPass = 1, kHighPass = 2 };
enum FilterPrototype { kButterworth = 0, kLinkwitzRiley = 1, kBessel = 2 };
enum GainUnit { kGainLinear = 0, kGainDb = 1 };
enum DelayUnit { kDelaySamples = 0, kDelayMsec = 1 };

// One entry of the "Slope" list: its text and the order it stands for.
struct SlopeEntry {
    const char* text;
    int order;
};

// The slopes a prototype offers, in list order; `count` gets their number (0 for an unknown
// prototype, which gets no entries).
const SlopeEntry* SlopesOf(int prototype, int& count);
// The slope the list chooses when the prototype changes: the first entry whose order is at
// least `order`, else the last entry.
int ChooseSlope(int prototype, int order);

}  // namespace rq
