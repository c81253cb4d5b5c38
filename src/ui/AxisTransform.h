// AxisTransform: one axis of a plot, from a value to its pixel and back; LogTicks: where a
// logarithmic axis has its labelled ticks. The one axis law of the plug-in: the 2D graph
// (graph2d/GraphModel) and the 3D plot (view3d/PlotModel) both map through it.
//
// A value goes first into the axis's drawn domain (the value itself on a linear axis, its
// decade log10(v) on a logarithmic one), then through the scale the plot fixed (domain units
// per pixel and the pixel offset of the domain's zero). Mapping, ticks, zoom steps, pan and
// every hit test use this one transform, so no plot takes a logarithm elsewhere.
//
// Rounding is half up. Pixels stay far from int overflow whatever the value (NaN included).
// Portable; no state beyond the fields, so copies are cheap and thread-safe to read.
#pragma once

#include <cstddef>
#include <vector>

namespace rq {

struct AxisTransform {
    bool log = false;     // logarithmic: the domain is log10 of the value
    int origin = 0;       // pixel of the plot edge the axis starts at (plot left, plot bottom)
    int offset = 0;       // pixel offset of the domain's zero from the origin
    double perPixel = 0;  // domain units per pixel
    int direction = 1;    // +1 pixels grow with the value (x), -1 they shrink (y)

    // The smallest value a logarithmic axis tells apart from zero: zero and anything below it
    // sit 20 decades down, far left of any plot, instead of at minus infinity.
    static constexpr double kLogFloor = 1e-20;

    double ToDomain(double value) const;
    double FromDomain(double domain) const;
    // A negative value has no place on a logarithmic axis (its set is not drawn).
    bool Maps(double value) const { return !log || value >= 0; }

    int DomainToPixel(double domain) const;
    int ToPixel(double value) const { return DomainToPixel(ToDomain(value)); }
    double PixelToDomain(double pixel) const {
        return direction * (pixel - origin - offset) * perPixel;
    }
    double PixelToValue(double pixel) const { return FromDomain(PixelToDomain(pixel)); }
    // For walking ascending values without a logarithm each: a value v0 such that every
    // value from the one mapped to `pixel` up to (not including) v0 maps to `pixel` too. It
    // lies at or just below the first value of the next pixel; -infinity when no such bound
    // can be given (then every value is mapped on its own). Axes growing with the value only.
    double NextPixelStart(int pixel) const;
    // Domain units between two values (decades on a log axis).
    double Span(double lo, double hi) const { return ToDomain(hi) - ToDomain(lo); }
};

// Half up: floor(v), or ceil(v) when v - floor(v) >= 0.5.
double RoundHalfUp(double v);

// 10^e as a product of tens (exact up to 10^22; the pow() of some C runtimes is an ulp off
// even there), and its reciprocal for e < 0.
double Pow10(int e);

// The multiples d x 10^k (d = 1 .. 9) of a logarithmic axis, ascending, from the first that is
// not below `lo` (less a hair: 1e-9 of its decade) to the last that is not above `hi` (plus
// 1e-12 of it), at most `limit` of them. A `lo` at or below AxisTransform::kLogFloor starts at
// the floor's decade; nothing when `hi` lies below that. The decades are Pow10's, so 1000 is
// 1000 and a range ending there keeps its last tick. Each plot keeps those of its own range:
// the graph all of them over the range it widened to whole multiples, the 3D plot those
// inside its bounds.
std::vector<double> LogTicks(double lo, double hi, std::size_t limit);

}  // namespace rq
