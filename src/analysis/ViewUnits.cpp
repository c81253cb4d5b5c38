// View units: the conversion functions, the captions of each view, the conversion of the
// graph's curves into the selected units, saved ranges, zoom steps and the time view's
// selector and arrival markers.
//
// Sections:
//   1. conversion functions
//   2. view axes (what converts how)
//   3. PlugInState: FindViewSlot, SetViewCaptions
//   4. PlugInState: ConvertCurvesToSelectedUnits, SaveViewRange
//   5. PlugInState: zoom steps
//   6. PlugInState: selector markers and the arrival label
#include "analysis/ViewUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plugin/PlugInState.h"

namespace rq {

// ---- 1. conversion functions ------------------------------------------------------------------

double TimeUnitFactor(int target, int source, int sampleRate) {
    const double fs = sampleRate;
    if (source == target) return 1.0;
    switch (source) {
        case kUnitSec:
            if (target == kUnitMsec) return 1000.0;
            if (target == kUnitSamples) return fs;
            if (target == kUnitCm) return kSoundCmPerSec;
            break;
        case kUnitMsec:
            if (target == kUnitSec) return 0.001;
            if (target == kUnitSamples) return fs * 0.001;
            if (target == kUnitCm) return 34.37;
            break;
        case kUnitSamples:
            if (fs <= 0) break;
            if (target == kUnitSec) return 1.0 / fs;
            if (target == kUnitMsec) return 1000.0 / fs;
            if (target == kUnitCm) return kSoundCmPerSec / fs;
            break;
        case kUnitCm:
            if (target == kUnitSec) return kSecPerCm;
            if (target == kUnitMsec) return 0.02909514111143439;
            if (target == kUnitSamples) return fs / kSoundCmPerSec;
            break;
        default: break;
    }
    return 1.0;
}

double NormalizeFactor(int source, bool bothNormalized, double fullScale) {
    if (source == kUnitLinear) return bothNormalized ? 100.0 : 100.0 / fullScale;
    if (source == kUnitPercent) return bothNormalized ? 0.01 : fullScale * 0.01;
    return 1.0;
}

double AngleFactor(int source) {
    if (source == kUnitDegree) return 0.017453292519943295;
    if (source == kUnitRadians) return 57.29577951308232;
    return 1.0;
}

double DbToDbSpl(double db, double ref, double off) {
    return 20.0 * std::log10((std::pow(10.0, db / 20.0) - kUnitEps) / ref + kUnitEps) + off;
}

double DbSplToLinear(double s, double ref, double off) {
    return (std::pow(10.0, (s - off) / 20.0) - kUnitEps) * ref;
}

double DbSplToDb(double s, double ref, double off) {
    return 20.0 * std::log10((std::pow(10.0, (s - off) / 20.0) - kUnitEps) * ref + kUnitEps);
}

double LinearToDbSpl(double v, double ref, double off) {
    return 20.0 * std::log10(v / ref + kUnitEps) + off;
}

bool IsTimeUnit(int u) {
    return u == kUnitSec || u == kUnitMsec || u == kUnitSamples || u == kUnitCm;
}

bool IsLevelUnit(int u) { return u == kUnitLinear || u == kUnitDb || u == kUnitDbSpl; }

double ConvertLevel(double v, int from, int to, int law, double ref, double off,
                    bool clampNegative) {
    if (from == to) return v;
    const double k = law == 10 ? 10.0 : 20.0;
    if (from == kUnitLinear) {
        if (clampNegative && v < 0) v = 0;
        if (to == kUnitDb) return k * std::log10(v + kUnitEps);
        if (to == kUnitDbSpl) return LinearToDbSpl(v, ref, off);
    } else if (from == kUnitDb) {
        if (to == kUnitLinear) return std::pow(10.0, v / k) - kUnitEps;
        if (to == kUnitDbSpl) return DbToDbSpl(v, ref, off);
    } else if (from == kUnitDbSpl) {
        if (to == kUnitLinear) return DbSplToLinear(v, ref, off);
        if (to == kUnitDb) return DbSplToDb(v, ref, off);
    }
    return v;
}

const char* UnitText(int unit) {
    switch (unit) {
        case kUnitPercent: return "% normalize";
        case kUnitDb: return "dB";
        case kUnitSec: return "sec";
        case kUnitMsec: return "msec";
        case kUnitSamples: return "Samples";
        case kUnitHz: return "Hz";
        case kUnitDegree: return "degree";
        case kUnitRadians: return "rad";
        case kUnitCm: return "cm";
        case kUnitDbSpl: return "dBSPL";
        default: return "";
    }
}

// ---- 2. view axes -----------------------------------------------------------------------------

ViewAxes AxesOfView(int code, int phaseView) {
    ViewAxes a;
    switch (code & 96) {
        case 0:
            a.xTime = a.xDistanceLabel = true;
            a.y = YFamily::Normalize;
            return a;
        case 32: a.y = YFamily::Level; return a;
        case 64: a.y = phaseView >= 2 ? YFamily::Time : YFamily::Angle; return a;
        default: break;
    }
    switch (code) {
        case 96:
        case 97:
            a.xTime = a.xDistanceLabel = true;
            a.y = YFamily::Level;
            a.dbLaw = 10;
            break;
        case 107:
            a.xTime = a.xMsecOnly = true;
            a.y = YFamily::Level;
            a.dbLaw = 10;
            break;
        case 98:
        case 103:
            a.y = YFamily::Time;
            a.referenceLevels = true;
            break;
        case 99:
        case 100:
        case 101:
        case 104:
            // D, C, L and ST are energies and energy ratios: their level is 10 log10, as
            // ISO 3382 defines C50, C80 and the support values. (A 20 log10 law would show
            // every one of them at twice its level in dB.)
            a.y = YFamily::Level;
            a.dbLaw = 10;
            a.referenceLevels = true;
            break;
        case 105:
        case 106:
        case 353: a.y = YFamily::Level; break;
        case 352:
        case 354: a.xTime = a.xDistanceLabel = true; break;
        case 355:
        case 357: a.y = YFamily::Time; break;
        default: break;
    }
    return a;
}

bool XConvertible(const ViewAxes& a, int from, int to) {
    if (!a.xTime || from == to) return false;
    if (a.xMsecOnly)
        return (from == kUnitSec || from == kUnitMsec) && (to == kUnitSec || to == kUnitMsec);
    return IsTimeUnit(from) && IsTimeUnit(to);
}

bool YConvertible(const ViewAxes& a, int from, int to) {
    if (from == to) return false;
    switch (a.y) {
        case YFamily::Normalize:
            return (from == kUnitLinear || from == kUnitPercent) &&
                   (to == kUnitLinear || to == kUnitPercent);
        case YFamily::Level:
            // dBSPL is an amplitude level: not offered for energy curves.
            if (a.dbLaw == 10 && (from == kUnitDbSpl || to == kUnitDbSpl)) return false;
            return IsLevelUnit(from) && IsLevelUnit(to);
        case YFamily::Angle:
            return (from == kUnitDegree || from == kUnitRadians) &&
                   (to == kUnitDegree || to == kUnitRadians);
        case YFamily::Time:
            // Sample counts, seconds and milliseconds; no distances on a y axis.
            return IsTimeUnit(from) && IsTimeUnit(to) && from != kUnitCm && to != kUnitCm;
        default: return false;
    }
}

// ---- 3. slots and captions --------------------------------------------------------------------

int PlugInState::FindViewSlot(int code) const {
    int want = code;
    const int group = code & 96;
    if (!IsBinauralView(code)) {
        if (group == 0) want = 0;
        if (group == 32) want = 32;
        if (group == 64) {
            const int pv = std::clamp(options.phaseView, 0, 3);
            // The four phase slots follow each other; the first has code 64.
            for (int s = 0; s < kViewSlotCount; ++s)
                if (viewSlots[s].viewCode == 64) return std::min(s + pv, kViewSlotCount - 1);
            return 0;
        }
    }
    for (int s = 0; s < kViewSlotCount; ++s)
        if (viewSlots[s].viewCode == want) return s;
    return 0;
}

namespace {

struct Caption {
    int code;
    const char* title;
    const char* xLabel;
    const char* xUnit;
    const char* yLabel;
    const char* yUnit;
    // Home range kind: 0 fixed (x0, x1), 1 x up to the last band centre, 2 up to fs/2,
    // 3 up to the last ERB centre, 4 from the data (not written).
    int xKind;
    double x0, x1, y0, y1;
    bool logAllowed;
};

// The MTI view draws each band's index at its octave-band centre (125 .. 8000 Hz), so its
// x axis is a frequency axis like the other band views, not the modulation-frequency axis
// of the MTF view.
constexpr Caption kCaptions[] = {
    {0, "IR", "Time", "sec", "Amplitude", "", 4, 0, 0, 0, 0, true},
    {32, "Magnitude", "Frequency", "Hz", "Amplitude", "", 4, 0, 0, 0, 0, true},
    {96, "ETC", "Time", "sec", "Amplitude", "", 0, 0, 0.1, -90, 0, false},
    {97, "SCHROEDER curve", "Time", "sec", "Amplitude", "", 0, 0, 0.1, -90, 5, false},
    {98, "Reverb Time (EDT - T20 - T30)", "Frequency", "Hz", "Time", "sec", 1, 0, 0, -0.0001, 0.2,
     true},
    {99, "Defenition (D50 - D80)", "Frequency", "Hz", "", "", 1, 0, 0, -2, 2, true},
    {100, "Clarity (C50 - C80)", "Frequency", "Hz", "", "", 1, 0, 0, -10, 300, true},
    {101, "Level (L50 - L80)", "Frequency", "Hz", "", "", 1, 0, 0, -80, 0, true},
    {103, "Central Time curve", "Frequency", "Hz", "Time", "sec", 1, 0, 0, -0.1, 50, true},
    {104, "Support (ST1 - ST2)", "Frequency", "Hz", "", "", 1, 0, 0, -10, 50, true},
    {105, "Modulation Transfer Index MTI", "Frequency", "Hz", "", "", 0, 125, 8000, 0, 1, true},
    {106, "Modulation Transfer Function MTF", "Modulation Frequency", "Hz", "", "", 0, 0.63, 12.5,
     0, 1, true},
    {107, "Cepstrum", "Time", "sec", "Amplitude", "", 0, 0, 0.1, 0, 10, false},
    {352, "IACC vs Time", "Time", "ms", "", "", 0, -1, 1, -1, 1, false},
    {353, "ITF", "Frequency", "Hz", "Amplitude", "", 2, 0, 0, -40, 40, true},
    {354, "ITD vs Time", "Time", "ms", "", "", 0, -1, 1, -1, 1, false},
    {355, "ITD vs Frequency", "Frequency", "Hz", "lag", "sec", 3, 0, 0, -1, 1, true},
    {356, "ILD", "Frequency", "Hz", "Amplitude", "dB", 3, 0, 0, -200, 200, true},
    {357, "IACC vs Freq", "Frequency", "Hz", "IACC", "sec", 3, 0, 0, -1, 1, true},
};

struct PhaseCaption {
    const char* title;
    const char* yLabel;
    const char* yUnit;
};
// The group delays are built in samples, so that is the unit text until a conversion.
constexpr PhaseCaption kPhaseCaptions[4] = {
    {"Wrap Phase", "Phase", "rad"},
    {"Unwrap Phase", "Phase", "rad"},
    {"Wrapped Group Delay", "GD", "Samples"},
    {"Unwraped Group Delay", "GD", "Samples"},
};

}  // namespace

void PlugInState::SetViewCaptions(GraphModel& graph) {
    if ((viewCode & 96) == 64) {
        const PhaseCaption& p = kPhaseCaptions[std::clamp(options.phaseView, 0, 3)];
        graph.SetTitle(p.title);
        graph.SetXLabel("Frequency");
        graph.SetXUnit("Hz");
        graph.SetYLabel(p.yLabel);
        graph.SetYUnit(p.yUnit);
        EnableLogScale(true);
        graph.logX = logScale != 0;
        return;
    }
    const Caption* c = nullptr;
    const int code = (viewCode & 96) == 0 ? 0 : (viewCode & 96) == 32 ? 32 : viewCode;
    for (const Caption& k : kCaptions)
        if (k.code == code) c = &k;
    if (!c) return;
    graph.SetTitle(c->title);
    graph.SetXLabel(c->xLabel);
    graph.SetXUnit(c->xUnit);
    graph.SetYLabel(c->yLabel);
    graph.SetYUnit(c->yUnit);
    EnableLogScale(c->logAllowed);
    graph.logX = c->logAllowed && logScale != 0;
    if (c->xKind == 4) return;
    double x1 = c->x1;
    if (c->xKind == 1) x1 = bands.bandCount > 0 ? bands.bandCentres[bands.bandCount - 1] : 0.1;
    if (c->xKind == 2) x1 = sampleRate / 2.0;
    if (c->xKind == 3) x1 = erb.erbChannelCount > 0 ? erb.erbCentres[erb.erbChannelCount - 1] : 0.1;
    currentRange[0] = c->x0;
    currentRange[1] = x1;
    currentRange[2] = c->y0;
    currentRange[3] = c->y1;
}

// ---- 4. conversion of the curves and saved ranges ---------------------------------------------

namespace {

bool AllLoadedNormalized(const ChannelData* ch) {
    bool any = false;
    for (int c = 0; c < 2; ++c) {
        if (ch[c].Empty()) continue;
        any = true;
        if (ch[c].normalized != 1) return false;
    }
    return any;
}

}  // namespace

int PlugInState::ConvertCurvesToSelectedUnits(GraphModel& graph) {
    ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    const ViewAxes axes = AxesOfView(viewCode, options.phaseView);
    const auto sets = graph.GetSets();
    int changed = 0;
    double* r = currentRange;

    if (selectedXUnit >= 0 && XConvertible(axes, slot.xUnit, selectedXUnit)) {
        const double f = TimeUnitFactor(selectedXUnit, slot.xUnit, sampleRate);
        for (GraphSet* s : sets)
            for (double& v : s->x) v *= f;
        r[0] *= f;
        r[1] *= f;
        graph.SetXUnit(UnitText(selectedXUnit));
        if (axes.xDistanceLabel) graph.SetXLabel(selectedXUnit == kUnitCm ? "Distance" : "Time");
        slot.xUnit = selectedXUnit;
        changed = 1;
        if ((viewCode & 96) == 0) UpdateArrivalLabel();
    }

    if (selectedYUnit >= 0 && YConvertible(axes, slot.yUnit, selectedYUnit)) {
        const int from = slot.yUnit, to = selectedYUnit;
        switch (axes.y) {
            case YFamily::Normalize: {
                const double f = NormalizeFactor(from, AllLoadedNormalized(channels), fullScale);
                for (GraphSet* s : sets)
                    for (double& v : s->y) v *= f;
                r[2] *= f;
                r[3] *= f;
                break;
            }
            case YFamily::Angle:
            case YFamily::Time: {
                const double f = axes.y == YFamily::Angle ? AngleFactor(from)
                                                          : TimeUnitFactor(to, from, sampleRate);
                for (GraphSet* s : sets) {
                    for (double& v : s->y) v *= f;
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
                    const ChannelData& ch = channels[s->channel == 1 ? 1 : 0];
                    for (double& v : s->y)
                        v = ConvertLevel(v, from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb,
                                         true);
                    if (axes.referenceLevels)
                        s->referenceLevel = ConvertLevel(s->referenceLevel, from, to, axes.dbLaw,
                                                         ch.splReference, ch.splOffsetDb, true);
                }
                const ChannelData& ch = channels[!sets.empty() && sets[0]->channel == 1 ? 1 : 0];
                r[2] =
                    ConvertLevel(r[2], from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
                r[3] =
                    ConvertLevel(r[3], from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
                break;
            }
            default: break;
        }
        if (r[2] > r[3]) std::swap(r[2], r[3]);
        graph.SetYUnit(UnitText(to));
        slot.yUnit = to;
        changed = 1;
    }

    graph.SetRange(r[0], r[1], r[2], r[3], false);
    if (changed) RedrawGraph();
    return changed;
}

void PlugInState::SaveViewRange(const GraphModel& graph, double x0, double x1, double y0,
                                double y1) {
    ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    const ViewAxes axes = AxesOfView(viewCode, options.phaseView);
    currentRange[0] = x0;
    currentRange[1] = x1;
    currentRange[2] = y0;
    currentRange[3] = y1;
    if (slot.xUnit != slot.rangeXUnit && IsTimeUnit(slot.xUnit) && IsTimeUnit(slot.rangeXUnit)) {
        const double f = TimeUnitFactor(slot.rangeXUnit, slot.xUnit, sampleRate);
        x0 *= f;
        x1 *= f;
    }
    const int from = slot.yUnit, to = slot.rangeYUnit;
    if (from != to) {
        if (IsTimeUnit(from) && IsTimeUnit(to)) {
            const double f = TimeUnitFactor(to, from, sampleRate);
            y0 *= f;
            y1 *= f;
        } else if (axes.y == YFamily::Normalize) {
            const double f = NormalizeFactor(from, AllLoadedNormalized(channels), fullScale);
            y0 *= f;
            y1 *= f;
        } else if (axes.y == YFamily::Angle) {
            y0 *= AngleFactor(from);
            y1 *= AngleFactor(from);
        } else if (IsLevelUnit(from) && IsLevelUnit(to)) {
            const auto sets = graph.GetSets();
            const ChannelData& ch = channels[!sets.empty() && sets[0]->channel == 1 ? 1 : 0];
            y0 = ConvertLevel(y0, from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
            y1 = ConvertLevel(y1, from, to, axes.dbLaw, ch.splReference, ch.splOffsetDb, true);
        }
    }
    slot.xMin = x0;
    slot.xMax = x1;
    slot.yMin = y0;
    slot.yMax = y1;
    slot.rangeSaved = 1;
}

// ---- 5. zoom steps ----------------------------------------------------------------------------

namespace {

constexpr double kZoomFactor = 1.33;

// New bounds of one zoom step about position p: p keeps its fraction of the span.
void ZoomAbout(double& lo, double& hi, double p, double newSpan) {
    const double s = hi - lo;
    if (s == 0) {
        lo = hi = p;
        return;
    }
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
        lo = std::log10(lo + kUnitEps);
        hi = std::log10(hi + kUnitEps);
    }
    ZoomAbout(lo, hi, x, (hi - lo) / kZoomFactor);
    if (logX) {
        lo = std::max(std::pow(10.0, lo) - kUnitEps, 2e-15);
        hi = std::min(std::pow(10.0, hi) - kUnitEps, 100000.0);
    }
    // Never closer than one sample (one hertz on a frequency axis).
    const int unit = viewSlots[FindViewSlot(viewCode)].xUnit;
    double oneSample = 1.0;
    if (IsTimeUnit(unit) && sampleRate > 0)
        oneSample = TimeUnitFactor(unit, kUnitSamples, sampleRate);
    if (!(hi - lo > oneSample)) return;
    graph.SetRange(lo, hi, graph.lastYMin, graph.lastYMax, true);
    SaveViewRange(graph, lo, hi, graph.lastYMin, graph.lastYMax);
    if (redraw) RedrawGraph();
}

void PlugInState::ZoomXOut(GraphModel& graph, bool redraw, double x) {
    const bool logX = graph.logX;
    double lo = graph.lastXMin, hi = graph.lastXMax;
    if (logX) {
        lo = std::log10(lo + kUnitEps);
        hi = std::log10(hi + kUnitEps);
    }
    ZoomAbout(lo, hi, x, (hi - lo) * kZoomFactor);
    if (logX) {
        lo = std::max(std::pow(10.0, lo) - kUnitEps, 2e-15);
        hi = std::min(std::pow(10.0, hi) - kUnitEps, 100000.0);
    }
    graph.SetRange(lo, hi, graph.lastYMin, graph.lastYMax, true);
    SaveViewRange(graph, lo, hi, graph.lastYMin, graph.lastYMax);
    if (redraw) RedrawGraph();
}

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

// ---- 6. selector markers and the arrival label ------------------------------------------------

void PlugInState::UpdateSelectorMarkers(GraphModel& graph) {
    int b = -1, a = -1;
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = channels[c];
        if (ch.Empty()) continue;
        int s = ch.selectorStart, e = ch.selectorEnd;
        if (!options.showSelectors) {
            s = 0;
            e = ch.sampleCount - 1;
        }
        s = std::clamp(s, 0, ch.sampleCount - 1);
        e = std::clamp(e, s, ch.sampleCount - 1);
        // A moved selection makes the decay curves, parameters and spectra stale.
        if (s != ch.selStart || e != ch.selEnd) {
            InvalidateChannel(c, kInvalidateSelection);
            ch.selStart = s;
            ch.selEnd = e;
        }
        b = b < 0 ? ch.selectorStart : std::min(b, ch.selectorStart);
        a = std::max(a, ch.selectorEnd);
    }
    const int unit = viewSlots[FindViewSlot(0)].xUnit;
    const double toUnit = TimeUnitFactor(unit, kUnitSamples, sampleRate);
    graph.selectorColour = 0x00B4B4;
    graph.selectorOn = options.showSelectors != 0;
    graph.selectorStart = b * toUnit;
    graph.selectorEnd = a * toUnit;
}

std::string PlugInState::ArrivalLabelText() const {
    const int unit = viewSlots[FindViewSlot(0)].xUnit;
    const int l = channels[0].arrivalIndex, r = channels[1].arrivalIndex;
    char text[160];
    if (unit == kUnitSamples) {
        std::snprintf(text, sizeof text, "Show Arrival (L: %d   R: %d   L-R: %d)", l, r, l - r);
        return text;
    }
    const double f = TimeUnitFactor(unit, kUnitSamples, sampleRate);
    const char* fmt = unit == kUnitSec ? "Show Arrival (L: %.5f   R: %.5f   L-R: %.5f)"
                                       : "Show Arrival (L: %.3f   R: %.3f   L-R: %.3f)";
    std::snprintf(text, sizeof text, fmt, l * f, r * f, (l - r) * f);
    return text;
}

void PlugInState::UpdateArrivalLabel() {
    if ((viewCode & 96) != 0) return;
    const std::string text = ArrivalLabelText();
    ShowArrivalLabel(options.showArrival ? text.c_str() : "Show Arrival");
}

}  // namespace rq
