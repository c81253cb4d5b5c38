// Decay: the energy-time curve and the normalised Schroeder backward integral of a response,
// and where the energy analyses of a channel start.
//
// EnergyTimeCurve: squared magnitude of the analytic signal of x, computed in single
//   precision (as the display needs no more) after scaling x so that its largest magnitude
//   is 1. An all-zero x gives zeros. out has x.size() values.
// SchroederCurve: out[i] = (sum of x[n]^2 for n >= i) / (sum of all x[n]^2); zeros when x
//   carries no energy. out has x.size() values, out[0] = 1.
// Both return kStatusDone, or kStatusNothing (out empty) for an empty x. Neither allocates
// beyond its output and one work block; neither prints or throws.
#pragma once

#include <span>
#include <vector>

#include "analysis/Progress.h"

namespace rq {

int EnergyTimeCurve(std::span<const double> x, std::vector<double>& out);
int SchroederCurve(std::span<const double> x, std::vector<double>& out);

// First sample of the energy and reverberation analyses: the later of the direct sound
// (`arrivalIndex`) and the selection start (`selStart`). They then use the samples up to
// `selEnd` - 1, that is selEnd - AnalysisStart(...) samples.
constexpr int AnalysisStart(int arrivalIndex, int selStart) {
    return arrivalIndex > selStart ? arrivalIndex : selStart;
}

}  // namespace rq
