// View runner: PlugInState::BuildView and its view builders, and the diff / sum curves.
//
// BuildView hands the results engine what the current view needs (the catalogue's needs with
// the options: one call counts the steps, begins the progress bar and computes only what is
// missing), then the view's builder replaces every curve of the graph model from the records
// in base units, sets the range, and hands over to ConvertCurvesToSelectedUnits
// (ViewUnits.cpp). A warm rebuild therefore costs curve copies and conversions only. Which
// builder a view takes, its captions, its units and its needs come from the view catalogue.
// The decay, band, speech and binaural views take channels of up to the store's sampleLimit
// (65536 in the plug-in; the command-line tool raises it for --full-length).
//
// Sections:
//   1. build context: range accumulators, status record, curve helper
//   2. view builders by family
//   3. BuildView: prologue, dispatch, epilogue
//   4. diff / sum and restore
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <span>

#include "analysis/Binaural.h"
#include "analysis/Speech.h"
#include "engine/BandQuantities.h"
#include "engine/Units.h"
#include "plugin/PlugInState.h"

namespace rq {

namespace {

// ---- 1. build context -------------------------------------------------------------------------

constexpr Colour kBinauralColour = 255;  // pure red
constexpr int kTimeStyle = 6;

struct Build {
    PlugInState& s;
    GraphModel& graph;
    Progress& progress;
    StatusRecord status;      // every analysis the build asked for
    int visible[2] = {1, 1};  // carried over from the previous curves, per channel
    bool anyX = false, anyY = false;
    double x0 = 0, x1 = 0.1, y0 = -1, y1 = 1;

    ResultsEngine& engine() { return s.engine; }
    // The first contribution replaces the start values, later ones widen them.
    void AddX(double lo, double hi) {
        if (!anyX) x0 = lo, x1 = hi;
        else x0 = std::min(x0, lo), x1 = std::max(x1, hi);
        anyX = true;
    }
    void AddY(double lo, double hi) {
        if (!anyY) y0 = lo, y1 = hi;
        else y0 = std::min(y0, lo), y1 = std::max(y1, hi);
        anyY = true;
    }
    void AddYOf(std::span<const double> v) {
        if (v.empty()) return;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        AddY(*lo, *hi);
    }

    GraphSet* Curve(const char* name, int channel, Colour colour, int style,
                    std::span<const double> x, std::span<const double> y) {
        const int n = static_cast<int>(std::min(x.size(), y.size()));
        graph.AddSet(name, n, colour, style);
        const int index = static_cast<int>(graph.SetCount()) - 1;
        graph.SetSetData(index, x.data(), y.data(), n);
        GraphSet* set = graph.Set(static_cast<std::size_t>(index));
        set->channel = channel;
        set->visible = visible[channel == 1 ? 1 : 0];
        if (channel == 0 || channel == 1) ++s.curvesShown[channel];
        return set;
    }
};

std::string Format(const char* fmt, const char* label) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, label);
    return text;
}

bool HasData(const ChannelData& ch) { return ch.sampleCount > 0 && !ch.samples.empty(); }

std::vector<double> Ramp(int n, double step, double origin = 0.0) {
    std::vector<double> x(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) x[i] = (i - origin) * step;
    return x;
}

// ---- 2. view builders -------------------------------------------------------------------------

void BuildTimeView(Build& b) {
    PlugInState& s = b.s;
    const double fs = s.SampleRate();
    const int band = s.options.selectedBand;
    for (int c = 0; c < 2; ++c) {
        const ChannelData& ch = s.Channel(c);
        if (!HasData(ch)) continue;
        const std::span<const double> x = ch.All();
        const int n = static_cast<int>(x.size());
        const std::vector<double> t = Ramp(n, 1.0 / fs);
        // With a band chosen, the engine's band-filtered samples (when it could make them).
        const ChannelResults& r = b.engine().Channel(c);
        const bool filtered = band != -99 && r.bandSignalBand == band &&
                              static_cast<int>(r.bandSignal.size()) == n;
        const std::span<const double> y = filtered ? std::span<const double>(r.bandSignal) : x;
        b.Curve(Format("IR %s", ch.channelLabel).c_str(), c, ch.curveColours[0], kTimeStyle, t, y);
        b.AddX(0.0, t.back());
        b.AddYOf(x);  // the unfiltered samples set the range, so band changes keep the scale
    }
}

void BuildSpectrumView(Build& b) {
    PlugInState& s = b.s;
    ResultsEngine& e = b.engine();
    const SpectrumSettings set = s.Spectrum();
    const int n = set.fftLength;
    const std::vector<double> f = Ramp(n / 2 + 1, static_cast<double>(s.SampleRate()) / n);
    for (int c = 0; c < 2; ++c) {
        const ChannelData& ch = s.Channel(c);
        if (!HasData(ch)) continue;
        const std::vector<double>& m = e.Channel(c).magnitude;
        if (static_cast<int>(m.size()) != n / 2 + 1) continue;
        b.Curve(ch.channelLabel, c, ch.curveColours[0], 0, f, m);
        b.AddX(0.0, s.SampleRate() / 2.0);
        b.AddYOf(m);
    }
}

void BuildPhaseView(Build& b) {
    PlugInState& s = b.s;
    ResultsEngine& e = b.engine();
    const SpectrumSettings set = s.Spectrum();
    const int n = set.fftLength;
    const int pv = std::clamp(s.options.phaseView, 0, 3);
    const std::vector<double> f = Ramp(n / 2 + 1, static_cast<double>(s.SampleRate()) / n);
    for (int c = 0; c < 2; ++c) {
        const ChannelData& ch = s.Channel(c);
        if (!HasData(ch)) continue;
        const std::vector<double>& y = e.Channel(c).phase.Of(pv);
        if (static_cast<int>(y.size()) != n / 2 + 1) continue;
        b.Curve(ch.channelLabel, c, ch.curveColours[0], 0, f, y);
        b.AddX(0.0, s.SampleRate() / 2.0);
        if (pv == 0) b.AddY(-std::numbers::pi, std::numbers::pi);
        else b.AddYOf(y);
    }
}

// ETC, Schroeder and cepstrum: curves over time.
void BuildDecayView(Build& b) {
    PlugInState& s = b.s;
    ResultsEngine& e = b.engine();
    const int code = s.viewCode;
    const double fs = s.SampleRate();
    const bool overlay = code == kViewEtc && s.options.showSchroeder;
    for (int c = 0; c < 2; ++c) {
        const ChannelData& ch = s.Channel(c);
        if (!ch.RoomEligible(s.store.sampleLimit)) continue;
        const ChannelResults& r = e.Channel(c);
        const std::vector<double>* y = code == kViewEtc         ? &r.etc
                                       : code == kViewSchroeder ? &r.schroeder
                                       : code == kViewCepstrum  ? &r.cepstrum
                                                                : nullptr;
        if (!y || y->empty()) continue;
        const std::vector<double> t = Ramp(static_cast<int>(y->size()), 1.0 / fs);
        b.Curve(ch.channelLabel, c, ch.curveColours[0], 0, t, *y);
        b.AddX(0.0, t.back());
        b.AddYOf(*y);
    }
    if (!overlay) return;
    for (int c = 0; c < 2; ++c) {
        const ChannelData& ch = s.Channel(c);
        const std::vector<double>& y = e.Channel(c).schroeder;
        if (!ch.RoomEligible(s.store.sampleLimit) || y.empty()) continue;
        const std::vector<double> t = Ramp(static_cast<int>(y.size()), 1.0 / fs);
        b.Curve(Format("Schroeder %s", ch.channelLabel).c_str(), c, ch.curveColours[7], 0, t, y);
        b.AddX(0.0, t.back());
        b.AddYOf(y);
    }
}

// The curves of the six band-parameter views: quantity and colour index, in drawing order.
struct BandCurve {
    BandQuantity q;
    int colour;
};

struct BandView {
    int code;
    std::span<const BandCurve> curves;
};

constexpr BandCurve kReverb[] = {{BandQuantity::T30, 2}, {BandQuantity::T20, 1},
                                 {BandQuantity::EDT, 0}};
constexpr BandCurve kDefinition[] = {{BandQuantity::D50, 1}, {BandQuantity::D80, 0}};
constexpr BandCurve kClarity[] = {{BandQuantity::C50, 1}, {BandQuantity::C80, 0}};
constexpr BandCurve kLevel[] = {{BandQuantity::L50, 1}, {BandQuantity::L80, 0}};
constexpr BandCurve kCentre[] = {{BandQuantity::Ts, 0}};
constexpr BandCurve kSupport[] = {{BandQuantity::ST1, 1}, {BandQuantity::ST2, 0}};
constexpr BandView kBandViews[] = {
    {kViewReverb, kReverb},   {kViewDefinition, kDefinition}, {kViewClarity, kClarity},
    {kViewLevel, kLevel},     {kViewCentreTime, kCentre},     {kViewSupport, kSupport},
};

// The six band-parameter views: one curve per quantity and channel against the band centres.
void BuildBandView(Build& b) {
    PlugInState& s = b.s;
    ResultsEngine& e = b.engine();
    const int code = s.viewCode;
    const int bandCount = s.Bands().bandCount;
    std::span<const BandCurve> curves;
    for (const BandView& v : kBandViews)
        if (v.code == code) curves = v.curves;
    const std::span<const double> x(s.Bands().bandCentres.data(),
                                    static_cast<std::size_t>(std::max(bandCount, 0)));
    for (int c = 0; c < 2; ++c) {
        const ChannelData& ch = s.Channel(c);
        if (!ch.RoomEligible(s.store.sampleLimit) || bandCount <= 0) continue;
        const RoomParams& room = e.Channel(c).room;
        for (const BandCurve& k : curves) {
            const BandQuantityInfo& q = InfoOf(k.q);
            const std::vector<double>& y = room.*q.band;
            if (!BandSetValid(room, k.q) || static_cast<int>(y.size()) != bandCount) continue;
            const std::string name = std::string(q.name) + " " + ch.channelLabel;
            GraphSet* set = b.Curve(name.c_str(), c, ch.curveColours[k.colour], 0, x, y);
            set->referenceLevel = room.*q.broadband;
            b.AddX(x.front(), x.back());
            b.AddYOf(y);
        }
    }
}

// MTI and MTF.
void BuildSpeechView(Build& b) {
    PlugInState& s = b.s;
    ResultsEngine& e = b.engine();
    const std::span<const double> bandsHz(kSpeechBandCentres);
    const std::span<const double> fm(s.modulationFrequencies, kModulationCount);
    for (int c = 0; c < 2; ++c) {
        const ChannelData& ch = s.Channel(c);
        const SpeechResult& sp = e.Channel(c).speech;
        if (!ch.RoomEligible(s.store.sampleLimit) || !sp.speechValid) continue;
        if (s.viewCode == kViewMti) {
            // Each band's index at its octave-band centre: seven points per curve.
            if (sp.mtiStipa.size() != kSpeechBands || sp.mtiSti.size() != kSpeechBands) continue;
            b.Curve(Format("MTI STIPa %s", ch.channelLabel).c_str(), c, ch.curveColours[1], 0,
                    bandsHz, sp.mtiStipa);
            b.Curve(Format("MTI STI %s", ch.channelLabel).c_str(), c, ch.curveColours[0], 0,
                    bandsHz, sp.mtiSti);
            b.AddX(bandsHz.front(), bandsHz.back());
            b.AddYOf(sp.mtiStipa);
            b.AddYOf(sp.mtiSti);
            continue;
        }
        if (sp.mtf.size() != static_cast<std::size_t>(kSpeechBands * kModulationCount)) continue;
        for (int band = 0; band < kSpeechBands; ++band) {
            char name[96];
            std::snprintf(name, sizeof name, "MTF %dHz %s",
                          static_cast<int>(kSpeechBandCentres[band]), ch.channelLabel);
            const std::span<const double> row(sp.mtf.data() + band * kModulationCount,
                                              kModulationCount);
            b.Curve(name, c, ch.curveColours[band], 0, fm, row);
            b.AddYOf(row);
        }
        b.AddX(fm.front(), fm.back());
    }
}

void BuildBinauralView(Build& b) {
    PlugInState& s = b.s;
    ResultsEngine& e = b.engine();
    if (!e.PairEligible()) return;
    const int code = s.viewCode;
    const int lag = std::max(s.maxLagSamples, 0);
    const std::size_t lagPoints = static_cast<std::size_t>(2 * lag + 1);
    const int erbCount = s.Erb().erbChannelCount;
    const std::size_t erbPoints = static_cast<std::size_t>(std::max(erbCount, 0));
    const SpectrumSettings set = s.Spectrum();
    const int n = set.fftLength;
    const double fs = s.SampleRate();
    const BinauralResult& pair = e.Pair();
    const std::vector<double>* y = nullptr;
    std::vector<double> x;
    const char* name = "";
    const std::span<const double> erbX(s.Erb().erbCentres.data(),
                                       std::min(erbPoints, s.Erb().erbCentres.size()));
    switch (code) {
        case kViewIaccTime: y = &pair.iaccCurve, name = "IACC"; break;
        case kViewItdTime: y = &pair.itdGccCurve, name = "ITD TIME"; break;
        case kViewItf:
            y = &pair.itfCurve, name = "ITF";
            x = Ramp(n / 2 + 1, fs / n);
            break;
        case kViewItdFreq:
        case kViewIld:
            y = code == kViewItdFreq ? &pair.itdErb : &pair.ildErb;
            name = code == kViewItdFreq ? "ITD FREQ" : "ILD";
            break;
        case kViewIaccFreq: y = &pair.iaccLagErb, name = "IACC FREQ"; break;
        default: return;
    }
    const bool lagCurve = code == kViewIaccTime || code == kViewItdTime;
    if (lagCurve) x = Ramp(static_cast<int>(lagPoints), 1000.0 / fs, lag);
    if (code == kViewItdFreq || code == kViewIld || code == kViewIaccFreq)
        x.assign(erbX.begin(), erbX.end());
    if (y->empty() || y->size() != x.size()) return;
    b.Curve(name, 0, kBinauralColour, 0, x, *y);
    b.AddX(x.front(), x.back());
    if (lagCurve) {
        b.AddY(-1.0, 1.0);
    } else if (code == kViewItf) {
        b.AddYOf(*y);
    } else {
        double m = 0;
        for (double v : *y) m = std::max(m, std::fabs(v));
        if (m > 0) b.AddY(-m, m);  // all zero: the home range stays
    }
}

using Builder = void (*)(Build&);
struct BuilderEntry {
    ViewBuilder kind;
    Builder build;
};
constexpr BuilderEntry kBuilders[] = {
    {ViewBuilder::Time, BuildTimeView},         {ViewBuilder::Spectrum, BuildSpectrumView},
    {ViewBuilder::Phase, BuildPhaseView},       {ViewBuilder::Decay, BuildDecayView},
    {ViewBuilder::Band, BuildBandView},         {ViewBuilder::Speech, BuildSpeechView},
    {ViewBuilder::Binaural, BuildBinauralView},
};

}  // namespace

// ---- 3. BuildView -----------------------------------------------------------------------------

ResultRequest PlugInState::ViewRequest() const {
    ResultRequest q;
    const ViewDescriptor* view = CurrentView();
    q.needs = view ? view->needs : 0;
    q.channels = 3;
    q.spectrum = Spectrum();
    q.maxLag = std::max(maxLagSamples, 0);
    q.band = options.selectedBand;
    q.schroederOverlay = options.showSchroeder != 0;
    return q;
}

int PlugInState::BuildView(GraphModel& graph, Progress& progress) {
    if (SampleRate() < 1) return 0;
    ++builds;
    Build b{*this, graph, progress, StatusRecord{}};

    // Visible flags carry over per channel from the curves being replaced.
    const auto old = graph.GetSets();
    const std::size_t n = old.size();
    if (n > 1) {
        b.visible[0] = b.visible[1] = 0;
        if (n == 4 && viewCode == kViewEtc) {
            b.visible[0] = old[0]->visible || old[2]->visible;
            b.visible[1] = old[1]->visible || old[3]->visible;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                b.visible[i < n / 2 ? 0 : 1] |= old[i]->visible ? 1 : 0;
        }
    }
    graph.RemoveAllSets();
    curvesShown[0] = curvesShown[1] = 0;

    // Captions and the home range, which the range starts from when no curve sets it.
    const ViewDescriptor* view = CurrentView();
    const int group = ViewGroup(viewCode);
    if (!IsBinauralView(viewCode) && group != kViewGroupOther) {
        currentRange[0] = 0.0, currentRange[1] = 0.1, currentRange[2] = -1.0, currentRange[3] = 1.0;
    }
    SetViewCaptions(graph);
    b.x0 = currentRange[0], b.x1 = currentRange[1], b.y0 = currentRange[2], b.y1 = currentRange[3];

    // A code no view has builds nothing.
    if (view) {
        // The transfer function is made again on every build of its view: it depends on both
        // spectra, the correlation lag and the smoothing, and a stale one would go unnoticed.
        if (viewCode == kViewItf) engine.DropTransfer();
        // What the view draws, under one progress bar.
        engine.Ensure(ViewRequest(), b.status, progress);
        for (const BuilderEntry& k : kBuilders)
            if (k.kind == view->builder) k.build(b);
    }

    // Curves are built in the slot's base units.
    ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    slot.xUnit = slot.rangeXUnit;
    slot.yUnit = slot.rangeYUnit;

    // Final range.
    double r[4] = {b.x0, b.x1, b.y0, b.y1};
    if (r[0] == r[1]) r[1] = r[0] + 0.1;
    const bool incomplete = b.status.Incomplete();
    if (incomplete) {
        r[2] = -0.1, r[3] = 0.1;
    } else {
        const double lo = b.y0, hi = b.y1;
        r[2] = lo < 0 ? 1.1 * lo : lo > 0 ? 0.9 * lo : -0.001;
        r[3] = hi > 0 ? 1.1 * hi : hi < 0 ? 0.9 * hi : 0.001;
    }
    slot.homeXMin = r[0], slot.homeXMax = r[1], slot.homeYMin = r[2], slot.homeYMax = r[3];
    // The views over the channels' samples frame what the channels hold: a range saved for
    // other responses or another rate (by a build or by a zoom) would cut off a longer
    // file's tail or show an empty stretch past a shorter one's end, so they start at home
    // again. A zoom on the same responses stays, whatever else changed.
    if (slot.rangeSaved && RangeFollowsChannels(viewCode) &&
        (slot.rangeGeneration != store.Generation() || slot.rangeRate != SampleRate()))
        slot.rangeSaved = 0;
    // A range saved by zooming wins. Only a complete build with curves saves its own: a
    // cancelled or empty build must not pin its stand-in range for later builds.
    if (slot.rangeSaved) {
        r[0] = slot.xMin, r[1] = slot.xMax, r[2] = slot.yMin, r[3] = slot.yMax;
    } else if (!incomplete && graph.SetCount() > 0) {
        slot.xMin = r[0], slot.xMax = r[1], slot.yMin = r[2], slot.yMax = r[3];
        slot.rangeSaved = 1;
        slot.rangeGeneration = store.Generation();
        slot.rangeRate = SampleRate();
    }
    for (int i = 0; i < 4; ++i) currentRange[i] = r[i];
    graph.SetRange(r[0], r[1], r[2], r[3], false);

    ConvertCurvesToSelectedUnits(graph, false);
    if (diffActive) DiffCurves(graph);
    else if (addActive) SumCurves(graph);

    RedrawGraph();
    // "Nothing computable" is not a failure of the bar: only a cancel leaves the stop text.
    progress.End(b.status.Cancelled() ? kStatusCancelled : kStatusDone);
    lastBuildStatus = b.status;
    return b.status.Summary();
}

// ---- 4. diff / sum ----------------------------------------------------------------------------

int PlugInState::DiffCurves(GraphModel& graph) { return CombineCurves(graph, true); }
int PlugInState::SumCurves(GraphModel& graph) { return CombineCurves(graph, false); }

int PlugInState::CombineCurves(GraphModel& graph, bool diff) {
    if (store[0].sampleCount < 1 || store[1].sampleCount < 1) return 0;
    FreeVector(diffSumBackup);
    backupVisible_.clear();
    backupChannel_.clear();
    const auto sets = graph.GetSets();
    for (const GraphSet* set : sets) {
        CurveBackup k;
        k.name = set->name;
        const auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(
            static_cast<std::size_t>(std::max(set->pointCount, 0)), set->x.size()));
        k.x.assign(set->x.begin(), set->x.begin() + count);
        k.y.assign(set->y.begin(), set->y.begin() + count);
        k.colour = set->colour;
        diffSumBackup.push_back(std::move(k));
        backupVisible_.push_back(set->visible);
        backupChannel_.push_back(set->channel);
    }
    graph.RemoveAllSets();
    const std::size_t n = diffSumBackup.size();
    for (std::size_t p = 0; p < n / 2; ++p) {
        // ETC pairs neighbours (left, right, then the two Schroeder curves); the other
        // views list every left curve before the right ones.
        const std::size_t i = viewCode == kViewEtc ? 2 * p : p;
        const std::size_t j = viewCode == kViewEtc ? 2 * p + 1 : p + n / 2;
        const CurveBackup& a = diffSumBackup[i];
        const CurveBackup& c = diffSumBackup[j];
        const std::size_t m = std::min(a.y.size(), c.y.size());
        std::vector<double> y(m);
        for (std::size_t k = 0; k < m; ++k) y[k] = diff ? a.y[k] - c.y[k] : a.y[k] + c.y[k];
        // "C50 left" -> "C50 " -> "C50  diff": the label's tail goes, its space stays.
        std::string base = a.name;
        const ChannelData& ch = store[backupChannel_[i] == 1 ? 1 : 0];
        for (int t = static_cast<int>(std::strlen(ch.channelLabel)) - 1;
             t >= 0 && !base.empty() && base.back() == ch.channelLabel[t]; --t)
            base.pop_back();
        char name[128];
        std::snprintf(name, sizeof name, diff ? "%s diff" : "%s sum", base.c_str());
        graph.AddSet(name, static_cast<int>(m), a.colour, kTimeStyle);
        const int index = static_cast<int>(graph.SetCount()) - 1;
        graph.SetSetData(index, a.x.data(), y.data(), static_cast<int>(m));
        GraphSet* set = graph.Set(static_cast<std::size_t>(index));
        set->visible = backupVisible_[i];
        set->channel = 0;
    }
    return 1;
}

void PlugInState::RestoreCurves(GraphModel& graph) {
    graph.RemoveAllSets();
    for (std::size_t i = 0; i < diffSumBackup.size(); ++i) {
        const CurveBackup& k = diffSumBackup[i];
        const int m = static_cast<int>(std::min(k.x.size(), k.y.size()));
        graph.AddSet(k.name.c_str(), m, k.colour, kTimeStyle);
        const int index = static_cast<int>(graph.SetCount()) - 1;
        graph.SetSetData(index, k.x.data(), k.y.data(), m);
        GraphSet* set = graph.Set(static_cast<std::size_t>(index));
        set->visible = i < backupVisible_.size() ? backupVisible_[i] : 1;
        set->channel = i < backupChannel_.size() ? backupChannel_[i] : 0;
    }
    FreeVector(diffSumBackup);
    FreeVector(backupVisible_);
    FreeVector(backupChannel_);
}

}  // namespace rq
