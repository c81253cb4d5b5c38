// View units: the captions of each view, the conversion of the graph's curves into the
// selected units, saved ranges, zoom steps and the time view's selector and arrival markers.
// The conversion functions are engine/Units.h's; what each view converts how is the view
// catalogue's.
//
// Sections:
//   3. PlugInState: FindViewSlot, SetViewCaptions
//   4. PlugInState: ConvertCurvesToSelectedUnits, SaveViewRange
//   5. PlugInState: zoom steps and the home range
//   6. PlugInState: selector markers and the arrival label
#include "engine/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plugin/PlugInState.h"

namespace rq {

// ---- 3. slots and captions --------------------------------------------------------------------

int PlugInState::FindViewSlot(int code) const {
    // A code without a slot falls back to slot 0, so callers can index viewSlots with the result
    // unchecked. Code that writes through the result must allow for this, since such a write lands
    // in slot 0.
    const int slot = ViewSlotOf(code, options.phaseView);
    return slot < 0 ? 0 : slot;
}

// Takes captions and the log switch from the catalogue entry, then loads currentRange with the
// view's home range. Without a current view nothing changes, neither the captions nor the range.
void PlugInState::SetViewCaptions(GraphModel& graph) {
    const ViewDescriptor* v = CurrentView();
    if (!v) return;
    graph.SetTitle(v->title);
    graph.SetXLabel(v->xLabel);
    graph.SetXUnit(v->xUnitText);
    graph.SetYLabel(v->yLabel);
    graph.SetYUnit(v->yUnitText);
    EnableLogScale(v->logAllowed);
    // Both conditions must hold: a view that forbids a log axis is drawn linear even while
    // logScale is set, and the setting itself is not altered here.
    graph.logX = v->logAllowed && logScale != 0;
    const HomeRange& h = v->home;
    double x1 = h.x1;
    switch (h.kind) {
        // Returns instead of breaking, so all four entries of currentRange, y bounds included,
        // keep their previous values.
        case HomeX::FromData: return;
        case HomeX::Fixed: break;
        case HomeX::LastBand: {
            const BandBank& bank = Bands();
            // The axis ends at the centre of the highest band. An empty bank would index element
            // -1, so 0.1 stands in as the right end.
            x1 = bank.bandCount > 0 ? bank.bandCentres[bank.bandCount - 1] : 0.1;
            break;
        }
        // Half the sample rate is the highest frequency the data can hold: 24000 at a rate of
        // 48000.
        case HomeX::Nyquist: x1 = SampleRate() / 2.0; break;
        case HomeX::LastErb: {
            const ErbBank& erb = Erb();
            x1 = erb.erbChannelCount > 0 ? erb.erbCentres[erb.erbChannelCount - 1] : 0.1;
            break;
        }
    }
    currentRange[0] = h.x0;
    currentRange[1] = x1;
    currentRange[2] = h.y0;
    currentRange[3] = h.y1;
}

// ---- 4. conversion of the curves and saved ranges ---------------------------------------------

namespace {

// Empty channels are skipped and do not count against the result, but with nothing loaded the
// answer is false, not true. One loaded channel whose flag is not 1 is enough for false.
bool AllLoadedNormalized(const ChannelStore& ch) {
    bool any = false;
    for (int c = 0; c < 2; ++c) {
        if (ch[c].Empty()) continue;
        any = true;
        if (ch[c].normalized != 1) return false;
    }
    return any;
}

}  // namespace

// Rescales the graph's curve values in place from the slot's unit to the selected one, together
// with currentRange. Returns 1 if either axis was converted, otherwise 0. The slot's saved range
// is not touched, because it is kept in its own units (see ConvertSlotRange).
int PlugInState::ConvertCurvesToSelectedUnits(GraphModel& graph, bool redraw) {
    ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    const ViewAxes axes = AxesOfView(viewCode, options.phaseView);
    const auto sets = graph.GetSets();
    int changed = 0;
    double* r = currentRange;

    // A negative selection means no unit is chosen for this axis, and the axis is left as it is.
    if (selectedXUnit >= 0 && XConvertible(axes, slot.xUnit, selectedXUnit)) {
        // The target unit is the first argument and the source the second. From seconds to
        // milliseconds the factor is 1000, so 0.25 becomes 250; swapping the arguments would
        // divide instead.
        const double f = TimeUnitFactor(selectedXUnit, slot.xUnit, SampleRate());
        for (GraphSet* s : sets)
            for (double& v : s->x) v *= f;
        r[0] *= f;
        r[1] *= f;
        graph.SetXUnit(UnitText(selectedXUnit));
        if (axes.xDistanceLabel) graph.SetXLabel(selectedXUnit == kUnitCm ? "Distance" : "Time");
        // The slot's unit states what the curve values are in now, so it must change together with
        // them. Left at the old unit, the next call would work out its factor from the wrong
        // source.
        slot.xUnit = selectedXUnit;
        changed = 1;
        // Comes after the slot's unit is set, because the label text reads its unit from a view
        // slot.
        if (ViewGroup(viewCode) == kViewTime) UpdateArrivalLabel();
    }

    if (selectedYUnit >= 0 && YConvertible(axes, slot.yUnit, selectedYUnit)) {
        const int from = slot.yUnit, to = selectedYUnit;
        switch (axes.y) {
            case YFamily::Normalize: {
                // Only the source unit is passed, so it alone decides the direction of the factor.
                const double f = NormalizeFactor(from, AllLoadedNormalized(store), FullScale());
                for (GraphSet* s : sets)
                    for (double& v : s->y) v *= f;
                r[2] *= f;
                r[3] *= f;
                break;
            }
            case YFamily::Angle:
            case YFamily::Time: {
                const double f = axes.y == YFamily::Angle ? AngleFactor(from)
                                                          : TimeUnitFactor(to, from, SampleRate());
                for (GraphSet* s : sets) {
                    for (double& v : s->y) v *= f;
                    // The reference level is in the same unit as its curve, so it takes the same
                    // factor and keeps its place against it.
                    if (axes.referenceLevels) s->referenceLevel *= f;
                }
                r[2] *= f;
                r[3] *= f;
                break;
            }
            case YFamily::Level: {
                // Each curve with its own channel's calibration; the range with the first's.
                // A negative value (a left-minus-right curve) goes to the floor, not to NaN.
                for (GraphSet* s : sets) {
                    // A curve whose channel is anything but 1 uses the calibration of channel 0.
                    const ChannelData& ch = store[s->channel == 1 ? 1 : 0];
                    for (double& v : s->y)
                        v = ConvertLevel(v, from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb,
                                         true);
                    if (axes.referenceLevels)
                        s->referenceLevel = ConvertLevel(s->referenceLevel, from, to, axes.dbLaw,
                                                         ch.splReference, ch.splOffsetDb, true);
                }
                // The graph has one y range but may show two calibrations, so the first curve
                // decides. With no curves, channel 0 is used.
                const ChannelData& ch = store[!sets.empty() && sets[0]->channel == 1 ? 1 : 0];
                r[2] =
                    ConvertLevel(r[2], from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
                r[3] =
                    ConvertLevel(r[3], from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
                break;
            }
            default: break;
        }
        // Keeps the lower bound first if a conversion reverses the two: with a factor of -1,
        // -60..0 would become 60..0 and is swapped to 0..60.
        if (r[2] > r[3]) std::swap(r[2], r[3]);
        graph.SetYUnit(UnitText(to));
        slot.yUnit = to;
        changed = 1;
    }

    // The range is set even when no unit changed; only the redraw depends on a change.
    graph.SetRange(r[0], r[1], r[2], r[3], false);
    if (changed && redraw) RedrawGraph();
    return changed;
}

// Keeps the range twice: currentRange in the units on display, and the slot's copy in the slot's
// own range units. A later change of the displayed unit therefore leaves the saved copy valid.
void PlugInState::SaveViewRange(const GraphModel& graph, double x0, double x1, double y0,
                                double y1) {
    ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    currentRange[0] = x0;
    currentRange[1] = x1;
    currentRange[2] = y0;
    currentRange[3] = y1;
    double r[4] = {x0, x1, y0, y1};
    // Works on the copy r, so currentRange stays in the displayed units. The graph is needed
    // because a level conversion depends on the first curve's channel.
    ConvertSlotRange(graph, r, true);
    slot.xMin = r[0];
    slot.xMax = r[1];
    slot.yMin = r[2];
    slot.yMax = r[3];
    slot.rangeSaved = 1;
    // The data generation and sample rate are stored with the range, so that a range saved for
    // other data can be told apart.
    slot.rangeGeneration = store.Generation();
    slot.rangeRate = SampleRate();
}

// Converts r in place between the displayed units and the slot's range units; toBase selects the
// direction. With milliseconds displayed and seconds as range unit, 0..250 becomes 0..0.25 with
// true, and goes back with false. The slot itself is only read.
void PlugInState::ConvertSlotRange(const GraphModel& graph, double r[4], bool toBase) const {
    const ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    const ViewAxes axes = AxesOfView(viewCode, options.phaseView);
    const int xFrom = toBase ? slot.xUnit : slot.rangeXUnit;
    const int xTo = toBase ? slot.rangeXUnit : slot.xUnit;
    // Only time units are converted on the x axis; bounds in any other unit pass through
    // unchanged.
    if (xFrom != xTo && IsTimeUnit(xFrom) && IsTimeUnit(xTo)) {
        const double f = TimeUnitFactor(xTo, xFrom, SampleRate());
        r[0] *= f;
        r[1] *= f;
    }
    const int from = toBase ? slot.yUnit : slot.rangeYUnit;
    const int to = toBase ? slot.rangeYUnit : slot.yUnit;
    if (from != to) {
        // Time is recognised by the units themselves and tested before the axis families, so it
        // takes precedence over them.
        if (IsTimeUnit(from) && IsTimeUnit(to)) {
            const double f = TimeUnitFactor(to, from, SampleRate());
            r[2] *= f;
            r[3] *= f;
        } else if (axes.y == YFamily::Normalize) {
            const double f = NormalizeFactor(from, AllLoadedNormalized(store), FullScale());
            r[2] *= f;
            r[3] *= f;
        } else if (axes.y == YFamily::Angle) {
            r[2] *= AngleFactor(from);
            r[3] *= AngleFactor(from);
        } else if (IsLevelUnit(from) && IsLevelUnit(to)) {
            const auto sets = graph.GetSets();
            // The same choice of channel as in ConvertCurvesToSelectedUnits, so the range and the
            // curves are converted with one calibration.
            const ChannelData& ch = store[!sets.empty() && sets[0]->channel == 1 ? 1 : 0];
            r[2] = ConvertLevel(r[2], from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
            r[3] = ConvertLevel(r[3], from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
        }
    }
}

// ---- 5. zoom steps and the home range ---------------------------------------------------------

namespace {

// Zooming in divides the span by this and zooming out multiplies by it, so the two undo each other
// about the same position: 133 to 100 and back to 133.
constexpr double kZoomFactor = 1.33;

// New bounds of one zoom step about position p: p keeps its fraction of the span.
void ZoomAbout(double& lo, double& hi, double p, double newSpan) {
    const double s = hi - lo;
    // An empty span has no fraction to keep and would divide by zero below, so both bounds move to
    // p.
    if (s == 0) {
        lo = hi = p;
        return;
    }
    // f is the share of the span above p. For 0..133 with p at 33.25 and a new span of 100, f is
    // 0.75: hi becomes 108.25, lo 8.25, and p still lies a quarter of the way up.
    const double f = (hi - p) / s;
    hi = p + f * newSpan;
    lo = p - newSpan * (1.0 - f);
}

}  // namespace

// x is in the axis's drawn domain: decades on a logarithmic axis, as the graph's pixel
// mapping gives it.
void PlugInState::ZoomXIn(GraphModel& graph, bool redraw, double x) {
    const bool logX = graph.logX;
    double lo = graph.lastXMin, hi = graph.lastXMax;
    if (logX) {
        // A lower end at or below 1 is drawn at 1: the step goes about what is shown, or the
        // spectrum's home range (from 0) would count 15 unseen decades left of the plot.
        lo = std::log10(std::max(lo, 1.0) + kUnitEps);
        hi = std::log10(hi + kUnitEps);
    }
    ZoomAbout(lo, hi, x, (hi - lo) / kZoomFactor);
    if (logX) {
        // Undoes the logarithm and the small offset added before it. The floor keeps the lower end
        // above zero, where a logarithm exists. For 100..10000 about x = 3, the two decades shrink
        // to about 1.504, giving roughly 177..5648.
        lo = std::max(std::pow(10.0, lo) - kUnitEps, 2e-15);
        hi = std::min(std::pow(10.0, hi) - kUnitEps, 100000.0);
    }
    // Never closer than one sample (one hertz on a frequency axis).
    const int unit = viewSlots[FindViewSlot(viewCode)].xUnit;
    double oneSample = 1.0;
    if (IsTimeUnit(unit) && SampleRate() > 0)
        oneSample = TimeUnitFactor(unit, kUnitSamples, SampleRate());
    // Refuses the step before anything is written, so the graph and the saved range both stay. The
    // negated form also rejects a NaN span, which a plain "less or equal" test would let through.
    if (!(hi - lo > oneSample)) return;
    graph.SetRange(lo, hi, graph.lastYMin, graph.lastYMax, true);
    SaveViewRange(graph, lo, hi, graph.lastYMin, graph.lastYMax);
    if (redraw) RedrawGraph();
}

// The counterpart of ZoomXIn without its minimum span, since a step outwards cannot get too close.
// Only a logarithmic axis has limits here.
void PlugInState::ZoomXOut(GraphModel& graph, bool redraw, double x) {
    const bool logX = graph.logX;
    double lo = graph.lastXMin, hi = graph.lastXMax;
    if (logX) {
        lo = std::log10(std::max(lo, 1.0) + kUnitEps);  // as in ZoomXIn
        hi = std::log10(hi + kUnitEps);
    }
    ZoomAbout(lo, hi, x, (hi - lo) * kZoomFactor);
    if (logX) {
        // The lower end can fall below 1: 1..10000 about x = 2 widens to about 0.22..45709. The
        // next step counts from 1 again, because of the max above.
        lo = std::max(std::pow(10.0, lo) - kUnitEps, 2e-15);
        hi = std::min(std::pow(10.0, hi) - kUnitEps, 100000.0);
    }
    graph.SetRange(lo, hi, graph.lastYMin, graph.lastYMax, true);
    SaveViewRange(graph, lo, hi, graph.lastYMin, graph.lastYMax);
    if (redraw) RedrawGraph();
}

// y is in the axis's displayed units, as this axis has no logarithmic case. The x bounds are
// passed through unchanged, and the result is saved so that the slot follows the graph.
void PlugInState::ZoomYIn(GraphModel& graph, double y) {
    double lo = graph.lastYMin, hi = graph.lastYMax;
    ZoomAbout(lo, hi, y, (hi - lo) / kZoomFactor);
    graph.SetRange(graph.lastXMin, graph.lastXMax, lo, hi, true);
    SaveViewRange(graph, graph.lastXMin, graph.lastXMax, lo, hi);
    RedrawGraph();
}

void PlugInState::ZoomYOut(GraphModel& graph, double y) {
    double lo = graph.lastYMin, hi = graph.lastYMax;
    ZoomAbout(lo, hi, y, (hi - lo) * kZoomFactor);
    graph.SetRange(graph.lastXMin, graph.lastXMax, lo, hi, true);
    SaveViewRange(graph, graph.lastXMin, graph.lastXMax, lo, hi);
    RedrawGraph();
}

// The home bounds are held in the slot's range units, so they are converted to the displayed units
// first. SaveViewRange converts them back, which makes home the slot's saved range too.
void PlugInState::ZoomHome(GraphModel& graph) {
    const ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    double r[4] = {slot.homeXMin, slot.homeXMax, slot.homeYMin, slot.homeYMax};
    ConvertSlotRange(graph, r, false);
    graph.SetRange(r[0], r[1], r[2], r[3], false);
    SaveViewRange(graph, r[0], r[1], r[2], r[3]);
    RedrawGraph();
}

// ---- 6. selector markers and the arrival label ------------------------------------------------

void PlugInState::UpdateSelectorMarkers(GraphModel& graph) {
    // Below zero means that no loaded channel has been met yet.
    int b = -1, a = -1;
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = store[c];
        if (ch.Empty()) continue;
        int s = ch.selectorStart, e = ch.selectorEnd;
        // With the selectors hidden the selection is the whole channel, but selectorStart and
        // selectorEnd are kept, so the user's selection returns when they are shown again.
        if (!options.showSelectors) {
            s = 0;
            e = ch.sampleCount - 1;
        }
        // The start is clamped first because it is the lower limit for the end, which thus cannot
        // precede it. With 1000 samples, a start of 1200 and an end of 500 both become 999.
        s = std::clamp(s, 0, ch.sampleCount - 1);
        e = std::clamp(e, s, ch.sampleCount - 1);
        // A moved selection makes the decay curves, parameters and spectra stale.
        if (s != ch.selStart || e != ch.selEnd) {
            InvalidateChannel(c, kInvalidateSelection);
            // Remembering the selection in force lets the next call see that nothing moved and
            // keep the results.
            ch.selStart = s;
            ch.selEnd = e;
        }
        // One pair of markers serves both channels, from the earliest start to the latest end:
        // 100..500 and 300..900 give 100..900.
        b = b < 0 ? ch.selectorStart : std::min(b, ch.selectorStart);
        a = std::max(a, ch.selectorEnd);
    }
    const int unit = viewSlots[FindViewSlot(0)].xUnit;
    const double toUnit = TimeUnitFactor(unit, kUnitSamples, SampleRate());
    graph.selectorColour = 0x00B4B4;
    graph.selectorOn = options.showSelectors != 0;
    graph.selectorStart = b * toUnit;
    graph.selectorEnd = a * toUnit;
}

// The number of samples in one displayed time unit, so sample positions are divided by it. At
// 48000 a millisecond holds 48.
double PlugInState::SamplesPerTimeUnit() const {
    const double fs = SampleRate();
    switch (viewSlots[FindViewSlot(kViewTime)].xUnit) {
        case kUnitSec: return fs;
        case kUnitMsec: return fs / 1000.0;
        case kUnitCm: return fs / kSoundCmPerSec;
        default: return 1.0;  // Samples
    }
}

void PlugInState::UpdateArrivalMarkers(GraphModel& graph) {
    const double toUnit = SamplesPerTimeUnit();
    graph.arrivalColour[0] = store[0].curveColours[7];
    graph.arrivalColour[1] = store[1].curveColours[7];
    // The divisor is a double, so an integer arrival index keeps its fraction: 100 samples at 48
    // per millisecond give about 2.083.
    graph.SetArrivalMarkers(options.showArrival, store[0].arrivalIndex / toUnit,
                            store[1].arrivalIndex / toUnit);
}

// A negative L-R means that the left channel arrives first. At 48000 in milliseconds, 480 and 528
// samples read 10.000, 11.000 and -1.000.
std::string PlugInState::ArrivalLabelText() const {
    const int unit = viewSlots[FindViewSlot(0)].xUnit;
    const int l = store[0].arrivalIndex, r = store[1].arrivalIndex;
    char text[160];
    if (unit == kUnitSamples) {
        std::snprintf(text, sizeof text, "Show Arrival (L: %d   R: %d   L-R: %d)", l, r, l - r);
        return text;
    }
    const double f = TimeUnitFactor(unit, kUnitSamples, SampleRate());
    // Seconds need more decimals than the other units: one sample at 48000 is about 0.00002 s,
    // which three decimals would show as zero.
    const char* fmt = unit == kUnitSec ? "Show Arrival (L: %.5f   R: %.5f   L-R: %.5f)"
                                       : "Show Arrival (L: %.3f   R: %.3f   L-R: %.3f)";
    std::snprintf(text, sizeof text, fmt, l * f, r * f, (l - r) * f);
    return text;
}

// Does nothing outside the time views, so it may be called from any view. With the arrival display
// off, the label is shown without numbers.
void PlugInState::UpdateArrivalLabel() {
    if (ViewGroup(viewCode) != kViewTime) return;
    const std::string text = ArrivalLabelText();
    ShowArrivalLabel(options.showArrival ? text.c_str() : "Show Arrival");
}

}  // namespace rq
