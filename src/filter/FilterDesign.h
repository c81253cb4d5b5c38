// FilterDesign: the coefficient designs and the sample operations of the filter chain.
//
// All designs are closed form. Analog prototypes are mapped with the bilinear transform
// s = 2 (1 - z^-1) / (1 + z^-1) after prewarping every edge to 2 tan(pi f / fs), so an edge
// lands on its digital frequency exactly. Taps are b0.. / a0.. of
// H(z) = (b0 + b1 z^-1 + ...) / (a0 + a1 z^-1 + ...); dsp::Iir4Taps normalises by a0.
//
// Edges are held inside the band a design can realise before they are used: at least
// 0.1 Hz, below fs / 2, and a band-pass at least 0.1 Hz wide. An edge at or beyond fs / 2
// would make tan() infinite or negative, which gives NaN or unstable taps; the window
// already keeps the edges at most fs / 2, the hold here covers the rest (the Bessel edge
// scaling, a rate change, other callers). A low- or high-pass edge is designed where it is
// up to 1e-5 fs under fs / 2 (DesignLowHighEdge); band-pass edges stay below
// 0.4995 fs (DesignEdge).
//
// Nothing here allocates while filtering; the designs allocate nothing at all.
#pragma once

#include "dsp/Iir.h"
#include "filter/FilterSettings.h"

namespace rq {

constexpr int kMaxIirStages = 4;          // stages of order up to 4 in one design
constexpr double kDcRejectHz = 10.0;      // edge of the DC reject high-pass
constexpr double kMinEdgeHz = 0.1;        // lowest edge a design uses
constexpr double kMaxEdgeRatio = 0.4995;  // highest band-pass edge a design uses, times fs
// Highest low- or high-pass edge, times fs. Its poles lie some 6e-5 from z = -1; much
// nearer fs / 2 rounded biquad coefficients could no longer keep them off the unit circle.
constexpr double kMaxLowHighEdgeRatio = 0.49999;
constexpr double kMinNotchQ = 0.1, kMaxNotchQ = 200.0;

// The edge frequency a design uses for `f` at rate fs (fs > 0): band-pass edges.
double DesignEdge(double f, int fs);
// The same for the edge of a low-pass or a high-pass.
double DesignLowHighEdge(double f, int fs);

// The DC reject: an 8th-order Butterworth high-pass at 10 Hz as four biquads. With fs not
// positive the four sections output zeros (b = 0, a0 = 1).
void DesignDcReject(int fs, dsp::BiquadTaps& taps);

// The IIR filter of one channel: prototype (FilterPrototype), kind (FilterKind), order in
// units of 6 dB/oct (Butterworth 1, 2, 3, 4, 6, 8; Linkwitz-Riley 2, 4, 6, 8; Bessel 2, 3,
// 4), edges in Hz. Returns the number of stages of order up to 4 the design has (0 .. 4; 0
// for an order the prototype does not have, or fs not positive) and loads `taps` with the
// same filter as a cascade of up to eight biquads (none when 0), each stage as one or two of
// them: a fourth-order polynomial cannot hold poles as close to z = 1 as a narrow low band
// puts them, its two biquads can.
int DesignIir(int prototype, int kind, int order, double lowFreq, double highFreq, int fs,
              dsp::BiquadTaps& taps);

// The edge factor of the 12 dB/oct Bessel: 1.272 for a low-pass edge and a band's upper
// edge, 0.786 for a high-pass edge and a band's lower edge; 1 for every other order.
double BesselEdgeFactor(int order, bool upperEdge);

// The notch at freq Hz with quality q, run over x[0..n) in place from a zero state:
// H(z) = g (1 - 2t z^-1 + z^-2) / (1 - 2tg z^-1 + (2g - 1) z^-2), t = cos w0,
// g = 1 / (1 + tan(w0 / 2q)). The half bandwidth w0 / 2q is held below pi / 2, where the
// notch would become unstable (g < 0 or infinite); q is held to 0.1 .. 200.
void RunNotch(double* x, int n, double freq, double q, int fs);
// The notch's taps b0 b1 b2 a0 a1 a2 (for response checks).
void NotchTaps(double freq, double q, int fs, double taps[6]);

// The gain factor of the settings: gain, or 10^(gain / 20) in dB.
double GainFactor(const FilterSettings& s);
// The delay of the settings in samples: truncated toward zero in samples, rounded to the
// nearest sample in msec. Held to +-(2^31 - 1) so that no value can overflow an int.
int DelaySamples(const FilterSettings& s, int fs);
// Moves x[0..n) d places later (d > 0) or earlier (d < 0), filling with zeros; all zeros
// when |d| >= n.
void ShiftSamples(double* x, int n, int d);

}  // namespace rq
