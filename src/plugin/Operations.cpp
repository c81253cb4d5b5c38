// The operations of the plug-in state: every command of the main window, of the graph and of
// the filter window, decided here. Each holds a Command, so the view is built once when the
// outermost command ends; the windows hear what changed through OnChanged.
//
// Sections:
//   1. the filter chain's target and the rate
//   2. channels: load, refresh, Normalize, Invert, clear
//   3. views and units
//   4. options of the panel
//   5. the graph: markers, background, diff / sum, log scale, grid
//   6. the 3D window
//   7. the filter chain
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/Binaural.h"
#include "plugin/PlugInState.h"

namespace rq {

// ---- 1. the filter chain's target and the rate --------------------------------------------

// What the filter chain changes: the channels derive again through the state, whose view
// and windows follow.
class PlugInState::ChainTarget final : public FilterTarget {
public:
    explicit ChainTarget(PlugInState& s) : s_(s) {}
    int SampleCount(int c) const override { return s_.store[c].sampleCount; }
    void RederiveChannel(int c) override { s_.RederiveChannel(c); }
    void SetFilterApplied(int c, int applied) override {
        s_.filterApplied[c == 1 ? 1 : 0] = applied;
    }
    void RebuildViews() override {
        s_.RequestBuild();
        s_.Touch(kRefreshTable | kRefresh3D);
    }
    void ReportOverflow(int) override { s_.ReportFilterOverflow(); }

private:
    PlugInState& s_;
};

namespace {

// A double from a box or a marker to an int, truncated toward zero and held inside
// lo .. hi; NaN gives lo. A plain cast of a value outside the int range is undefined.
int TruncateInto(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

}  // namespace

void PlugInState::ChangeRate(int rate) {
    double lagMs = 0.0;
    // The box holds 0 .. 1000 ms once committed; a number typed but not committed is held to
    // the same range, so the lag never exceeds one second of samples.
    maxLagSamples = ReadLagBox(lagMs) ? MaxLagSamples(std::clamp(lagMs, 0.0, 1000.0), rate)
                                      : static_cast<int>(std::floor(rate * 0.001));
    engine.SetSampleRate(rate);
    // The filter designs follow the rate, their frequencies held below the new fs / 2.
    filterChain.SetSampleRate(rate);
    for (FilterSettings& s : filterChain.settings) HoldToRate(s, rate);
    // The band filter list offers the bands up to fs / 2: a band no longer offered is
    // broadband again, as the list then shows.
    if (options.selectedBand != -99) {
        bool offered = false;
        for (const ListItem& e : BandFilterEntries())
            offered = offered || e.data == options.selectedBand;
        if (!offered) ChangeOption(&AnalysisOptions::selectedBand, -99);
    }
    Touch(kChangedRate | kChangedFilter | kChangedBandList | kChangedControls | kRefreshTable |
          kRefresh3DRate);
    RequestBuild();
}

void PlugInState::RederiveChannel(int c) {
    InvalidateChannel(c, kInvalidateSelection);
    store.DeriveWorkingSamples(c);
}

bool PlugInState::ChangeOption(int AnalysisOptions::*option, int value) {
    if (options.*option == value) return false;
    options.*option = value;
    optionsCopy = options;
    return true;
}

void PlugInState::SetSampleRate(int rate) {
    Command command(*this);
    if (rate == SampleRate()) {
        Touch(kChangedControls);  // the rate box shows the rate in force
        return;
    }
    // A rate outside the sane range is refused (it could take the host's memory).
    if (!CheckSampleRate(rate, "It is not used.")) {
        Touch(kChangedControls);
        return;
    }
    ChangeRate(rate);
    // The filters run again at the new rate where they change a channel.
    for (int c = 0; c < 2; ++c) {
        if (filterChain.Bypassed(c)) continue;
        filterApplied[c] = FilterChain::Modifies(filterChain.settings[c], rate);
        if (store[c].sampleCount > 0 && filterApplied[c]) {
            RederiveChannel(c);
            if (filterChain.Overflowed(c)) ReportFilterOverflow();
            Touch(kRefresh3D);
        }
    }
    // The same samples fall at other times: the markers and the arrival text move with them.
    RefreshTimeMarkers();
}

void PlugInState::EnterSampleRate(double typed) { SetSampleRate(TruncateInto(typed, 0, INT_MAX)); }

// ---- 2. channels --------------------------------------------------------------------------

void PlugInState::RefreshTimeMarkers() {
    if (viewGraph) {
        UpdateArrivalMarkers(*viewGraph);
        UpdateSelectorMarkers(*viewGraph);
    }
    UpdateArrivalLabel();
}

void PlugInState::AfterLoad(int c) {
    previousViewCode = viewCode;
    if (!controlsEnabled) {
        controlsEnabled = 1;
        viewCode = kViewTime;
        Touch(kChangedFirstLoad | kChangedControls | kChangedView);
        RefreshTimeMarkers();
        UpdateUnitLists();
    }
    if (store[1 - c].sampleCount > 0) {
        pairLoaded = 1;
        Touch(kChangedPair | kRefresh3DChannels);
    }
    // Loading both channels from one file fills the other too.
    for (int k = 0; k < 2; ++k)
        if (k == c || store[k].sampleCount > 0) normalizeOffered[k] = 1;
    Touch(kChangedControls | kRefreshTable | kRefresh3D | kRefresh3DSteps);
    RequestBuild();
    // dBSPL is offered by the calibration the new file brings (or not).
    if (ViewGroup(viewCode) == kViewSpectrum) UpdateUnitLists();
}

void PlugInState::LoadFinished(int c, bool loaded) {
    Command command(*this);
    if (c < 0 || c > 1) return;
    if (!loaded) {
        RedrawGraph();  // what the dialogs covered
        return;
    }
    AfterLoad(c);
}

void PlugInState::Refresh() {
    Command command(*this);
    for (int c = 0; c < 2; ++c) {
        if (store[c].sampleCount <= 0) continue;
        // Loading clears the record, path included: keep a copy.
        char path[kPathBytes];
        std::memcpy(path, store[c].filePath, sizeof path);
        path[sizeof path - 1] = 0;
        const OpenOptions o = openOptions;
        LoadChannel(c, path, store[c].fileType, false, o.rawSampleRate, o.rawChannelCount,
                    o.rawOpenAll, o.filterIndex);
    }
    Touch(kRefreshTable | kRefresh3D);
    RequestBuild();
}

void PlugInState::SetNormalize(int c, int checked) {
    Command command(*this);
    ChannelData& ch = store[c];
    const int want = checked ? 1 : 0;
    if (want == ch.normalized) return;
    ch.normalized = want;
    Touch(kChangedControls);
    if (ch.sampleCount == 0) return;  // recorded; the next load applies it
    RederiveChannel(c);
    Touch(kRefreshTable | kRefresh3D);
    RequestBuild();
}

void PlugInState::InvertChannels() {
    Command command(*this);
    store.SwapChannels();
    // The entry slots and listening positions belong to the channels.
    std::swap(sessionItem[0], sessionItem[1]);
    std::swap(ambientItem[0], ambientItem[1]);
    std::swap(ambientPosition[0], ambientPosition[1]);
    // The engine's records follow the channels they were made from, and so does the filter
    // each response was derived with: its working samples stay what that filter made of it.
    std::swap(engine.Channel(0), engine.Channel(1));
    filterChain.SwapChannels();
    std::swap(filterApplied[0], filterApplied[1]);
    InvalidateChannel(0, kInvalidateMode4);
    ShowChannelName(0, store[0].channelName);
    ShowChannelName(1, store[1].channelName);
    // Each marker belongs to its channel index: the two arrivals change places.
    RefreshTimeMarkers();
    // The Normalize boxes follow their records, the filter window its settings.
    Touch(kChangedControls | kChangedFilter | kRefreshTable | kRefresh3D | kRefresh3DSteps);
    RequestBuild();
}

void PlugInState::ClearChannel(int c) {
    Command command(*this);
    InvalidateChannel(c, kInvalidateNewData);
    ShowChannelName(c, "");
    // Its arrival and selection are gone with it.
    RefreshTimeMarkers();
    diffActive = 0;
    addActive = 0;
    Touch(kChangedControls | kRefreshTable | kRefresh3DChannels);
    RequestBuild();
}

// ---- 3. views and units -------------------------------------------------------------------

void PlugInState::SelectView(int code, int phaseView) {
    Command command(*this);
    previousViewCode = viewCode;
    viewCode = code;
    ChangeOption(&AnalysisOptions::phaseView, std::clamp(phaseView, 0, kPhaseViewCount - 1));
    monoMode = IsBinauralView(code) ? 0 : 1;
    binauralMode = 1 - monoMode;
    if (viewGraph) SetViewCaptions(*viewGraph);
    Touch(kChangedView | kChangedFamily);
    if (ViewGroup(code) == kViewTime) RefreshTimeMarkers();
    UpdateUnitLists();
    RequestBuild();
}

void PlugInState::SelectGroup(int group) {
    Command command(*this);
    group = ViewGroup(group);
    if (group == kViewGroupOther) return;  // the "Other" button names its measurement
    // The ticked button of the current group: nothing changes.
    if (ViewGroup(viewCode) == group) return;
    previousViewCode = viewCode;
    viewCode = InGroup(viewCode, group);
    // The captions and the log axis (the catalogue's) come with the build.
    Touch(kChangedView);
    if (group == kViewTime) RefreshTimeMarkers();
    UpdateUnitLists();
    RequestBuild();
}

void PlugInState::SelectOther(int subView) {
    Command command(*this);
    if (ViewGroup(viewCode) == kViewGroupOther) return;
    previousViewCode = viewCode;
    viewCode = OtherView(viewCode, subView);
    if (viewGraph) SetViewCaptions(*viewGraph);
    Touch(kChangedView);
    UpdateUnitLists();
    RequestBuild();
}

void PlugInState::SelectMeasurement(int subView) {
    Command command(*this);
    previousViewCode = viewCode;
    viewCode = OtherView(viewCode, subView);
    if (viewGraph) SetViewCaptions(*viewGraph);
    UpdateUnitLists();
    Touch(kChangedView);
    RequestBuild();
}

bool PlugInState::SelectFamily(bool binaural) {
    Command command(*this);
    if (binaural && store[1].sampleCount <= 0) {
        messages->Show("This information is not available on a single impulse response.", "Warning",
                       MsgButtons::Ok);
        Touch(kChangedFamily);  // the list shows the family in force again
        return false;
    }
    previousViewCode = viewCode;
    viewCode = InFamily(viewCode, binaural);
    // In the "other" group the family's first measurement is shown.
    if (ViewGroup(viewCode) == kViewGroupOther) {
        viewCode = binaural ? kViewIaccTime : kViewEtc;
        if (viewGraph) SetViewCaptions(*viewGraph);
    }
    monoMode = binaural ? 0 : 1;
    binauralMode = binaural ? 1 : 0;
    Touch(kChangedFamily | kChangedView);
    UpdateUnitLists();
    RequestBuild();
    return true;
}

void PlugInState::SelectUnits(int xUnit, int yUnit) {
    Command command(*this);
    selectedXUnit = xUnit;
    selectedYUnit = yUnit;
    // The curves convert; nothing is computed again.
    if (viewGraph) ConvertCurvesToSelectedUnits(*viewGraph);
    Touch(kRefreshTable);
}

UnitLists PlugInState::CurrentUnitLists() const {
    UnitLists lists;
    const ViewDescriptor* v = CurrentView();
    if (!v) return lists;
    for (const UnitChoice& e : v->xUnits.All()) lists.x.push_back(e);
    for (const UnitChoice& e : v->yUnits.All()) lists.y.push_back(e);
    if (v->offersDbSpl && store[0].splAvailable && store[1].splAvailable)
        lists.y.push_back({"dBSPL", kUnitDbSpl});
    const ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    auto find = [](const std::vector<UnitChoice>& list, int code) {
        for (const UnitChoice& e : list)
            if (e.code == code) return code;
        return -1;
    };
    // A single entry is selected whatever the slot holds.
    lists.xSelected = lists.x.size() == 1 ? lists.x[0].code : find(lists.x, slot.xUnit);
    lists.ySelected = find(lists.y, slot.yUnit);
    if (lists.ySelected < 0 && v->offersDbSpl) {
        // dBSPL is no longer offered (a channel without calibration): dB instead.
        lists.ySelected = kUnitDb;
        lists.yFallback = true;
    }
    return lists;
}

void PlugInState::UpdateUnitLists() {
    Command command(*this);
    const UnitLists lists = CurrentUnitLists();
    selectedXUnit = lists.xSelected;
    selectedYUnit = lists.ySelected;
    Touch(kChangedUnitLists);
    if (lists.yFallback) {
        if (viewGraph) ConvertCurvesToSelectedUnits(*viewGraph);
        Touch(kRefreshTable);
    }
}

std::vector<PlugInState::ListItem> PlugInState::BandFilterEntries() const {
    std::vector<ListItem> entries{{"BroadBand", -99}};
    const BandBank& bands = Bands();
    const int n = static_cast<int>(std::min(bands.bandLabels.size(), bands.bandCentres.size()));
    for (int i = 0; i < n && i < options.bandDivision; ++i) {
        if (bands.bandCentres[static_cast<std::size_t>(i)] > SampleRate() * 0.5) break;
        entries.push_back({bands.bandLabels[static_cast<std::size_t>(i)] + " Hz", i});
    }
    return entries;
}

// ---- 4. options of the panel ------------------------------------------------------------

void PlugInState::SetBandDivision(int division) {
    Command command(*this);
    if (division == options.bandDivision && Bands().bandDivision == division) return;
    options.bandDivision = division;
    // Per-band results of the old division no longer match the bank.
    InvalidateChannel(0, kInvalidateMode3);
    InvalidateChannel(1, kInvalidateMode3);
    engine.SetBandDivision(division);
    // The time view's band filter list follows the new bank and starts at broadband again.
    if (ViewGroup(viewCode) == kViewTime) options.selectedBand = -99;
    optionsCopy = options;
    Touch(kChangedBandList | kRefreshTable);
    RequestBuild();
}

void PlugInState::SetBandFilter(int band) {
    Command command(*this);
    if (!ChangeOption(&AnalysisOptions::selectedBand, band)) return;
    RequestBuild();
}

void PlugInState::SetFftLength(int fftLength) {
    Command command(*this);
    if (!ChangeOption(&AnalysisOptions::fftLength, fftLength)) return;
    for (int c = 0; c < 2; ++c) InvalidateChannel(c, kInvalidateSpectrum);
    RequestBuild();
}

void PlugInState::SetWindow(int windowType) {
    Command command(*this);
    if (!ChangeOption(&AnalysisOptions::windowType, windowType)) return;
    for (int c = 0; c < 2; ++c) InvalidateChannel(c, kInvalidateSpectrum);
    RequestBuild();
}

void PlugInState::SetSmoothing(int smoothing) {
    Command command(*this);
    if (!ChangeOption(&AnalysisOptions::smoothing, smoothing)) return;
    // The transfer function is smoothed too: it must be made again.
    engine.DropMagnitudes();
    Touch(kRefreshTable);
    RequestBuild();
}

void PlugInState::SetPhaseView(int phaseView) {
    Command command(*this);
    if (!ChangeOption(&AnalysisOptions::phaseView, phaseView)) return;
    UpdateUnitLists();
    RequestBuild();
}

double PlugInState::SetLag(double ms) {
    Command command(*this);
    double v = ms / 1000.0;
    if (!(v > 0.0)) v = 0.0;
    if (v > 1.0) v = 1.0;
    // As a rate change counts it: lag x fs / 1000 in that order, so that a whole number of
    // samples stays whole (350 ms at 44100 Hz is 15435 lags, not 0.35 x 44100 = 15434.99...).
    maxLagSamples = MaxLagSamples(v * 1000.0, SampleRate());
    InvalidateChannel(0, kInvalidateMode4);
    RequestBuild();
    return v * 1000.0;
}

void PlugInState::SetShowArrival(bool on) {
    Command command(*this);
    ChangeOption(&AnalysisOptions::showArrival, on ? 1 : 0);
    if (viewGraph) UpdateArrivalMarkers(*viewGraph);
    UpdateArrivalLabel();
    RedrawGraph();
}

void PlugInState::SetShowSelectors(bool on) {
    Command command(*this);
    ChangeOption(&AnalysisOptions::showSelectors, on ? 1 : 0);
    if (viewGraph) UpdateSelectorMarkers(*viewGraph);
    InvalidateChannel(0, kInvalidateSelection);
    InvalidateChannel(1, kInvalidateSelection);
    RedrawGraph();
    Touch(kRefresh3D);
}

void PlugInState::SetShowSchroeder(bool on) {
    Command command(*this);
    // The runner draws the Schroeder overlay of the ETC view (and re-applies diff or sum), so
    // a rebuild from the cached curves is all it takes.
    ChangeOption(&AnalysisOptions::showSchroeder, on ? 1 : 0);
    RequestBuild();
}

void PlugInState::SetShowBroadband(bool on) {
    Command command(*this);
    showBroadband = on ? 1 : 0;
    if (viewGraph) viewGraph->showReferenceLines = showBroadband != 0;
    RedrawGraph();
}

// ---- 5. the graph ---------------------------------------------------------------------------

void PlugInState::SetLogScale(bool on) {
    Command command(*this);
    logScale = on ? 1 : 0;
    if (viewGraph) {
        GraphModel& m = *viewGraph;
        m.logX = logScale != 0;
        currentRange[2] = m.GetYMin();
        currentRange[3] = m.GetYMax();
        // A placed marker ends with the redraw below (its pixels belong to the old axis).
        m.SetRange(currentRange[0], currentRange[1], currentRange[2], currentRange[3], false);
        SaveViewRange(m, currentRange[0], currentRange[1], currentRange[2], currentRange[3]);
    }
    RedrawGraph();
}

void PlugInState::SetShowGrid(bool on) {
    Command command(*this);
    if (viewGraph) viewGraph->showGrid = on;
    RedrawGraph();
}

void PlugInState::SetCombination(bool diff, bool on) {
    Command command(*this);
    int& mine = diff ? diffActive : addActive;
    int& other = diff ? addActive : diffActive;
    // Both channels or nothing: the buttons untick themselves.
    if (store[0].sampleCount <= 0 || store[1].sampleCount <= 0) {
        diffActive = addActive = 0;
        Touch(kChangedControls);
        return;
    }
    if (viewGraph) {
        GraphModel& m = *viewGraph;
        if (on) {
            if (other) RestoreCurves(m);
            if (diff)
                DiffCurves(m);
            else
                SumCurves(m);
        } else {
            RestoreCurves(m);
        }
    }
    if (on) other = 0;
    mine = on ? 1 : 0;
    Touch(kChangedControls);
    RedrawGraph();
}

void PlugInState::MoveArrival() {
    Command command(*this);
    if (!viewGraph) return;
    GraphModel& m = *viewGraph;
    const double toSamples = SamplesPerTimeUnit();
    for (int c = 0; c < 2; ++c) {
        double v = m.arrivalPos[c] * toSamples;
        const int n = store[c].sampleCount;
        if (n > 0 && v > n - 1) v = n - 1;
        // Before the first sample there is no arrival: the marker stops at 0.
        if (!(v > 0.0)) v = 0.0;
        const int index = TruncateInto(v, 0, n > 0 ? n - 1 : 0);
        const bool changed = index != store[c].arrivalIndex;
        store[c].arrivalIndex = index;
        m.arrivalPos[c] = index / toSamples;
        if (changed) InvalidateChannel(c, kInvalidateSelection);
    }
    UpdateArrivalLabel();
    RedrawGraph();
}

void PlugInState::MoveSelectors() {
    Command command(*this);
    if (!viewGraph) return;
    const double toSamples = SamplesPerTimeUnit();
    SetSelection(viewGraph->selectorStart * toSamples, viewGraph->selectorEnd * toSamples);
}

void PlugInState::SetSelection(double start, double end) {
    Command command(*this);
    const double toSamples = SamplesPerTimeUnit();
    if (!(start > 0)) start = 0;  // NaN too
    if (!(end >= start)) std::swap(start, end);
    // A swap can bring a negative end to the front: no selection starts before sample 0.
    if (!(start > 0)) start = 0;
    int lowest = -1, highest = -1;
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = store[c];
        if (ch.sampleCount <= 0) continue;
        const int last = ch.sampleCount - 1;
        const int s = TruncateInto(start, 0, last);
        const int e = TruncateInto(end, 0, last);
        ch.selStart = ch.selectorStart = s;
        ch.selEnd = ch.selectorEnd = e;
        lowest = lowest < 0 ? s : std::min(lowest, s);
        highest = std::max(highest, e);
    }
    if (viewGraph) {
        GraphModel& m = *viewGraph;
        if (lowest >= 0) {
            m.selectorStart = lowest / toSamples;
            m.selectorEnd = highest / toSamples;
        }
        m.selectorOn = options.showSelectors != 0;
    }
    InvalidateChannel(0, kInvalidateSelection);
    InvalidateChannel(1, kInvalidateSelection);
    RedrawGraph();
    Touch(kRefresh3D);
}

void PlugInState::SwapBackground(int white) {
    Command command(*this);
    whiteBackground = white ? 1 : 0;
    const Colour* next[2] = {colourSets[white ? 2 : 0], colourSets[white ? 3 : 1]};
    auto swap = [](Colour& colour, const Colour* from, const Colour* to) {
        for (int k = 0; k < 8; ++k) {
            if (colour == from[k]) {
                colour = to[k];
                return;
            }
        }
    };
    if (viewGraph) {
        GraphModel& m = *viewGraph;
        const bool combined = diffActive || addActive;
        for (GraphSet* s : m.GetSets()) {
            const int c = combined ? 0 : (s->channel == 1 ? 1 : 0);
            swap(s->colour, store[c].curveColours, next[c]);
        }
        if (combined) {
            for (CurveBackup& b : diffSumBackup) {
                // A backup curve belongs to the channel whose colours it carries.
                for (int c = 0; c < 2; ++c) {
                    const Colour before = b.colour;
                    swap(b.colour, store[c].curveColours, next[c]);
                    if (b.colour != before) break;
                }
            }
        } else {
            m.arrivalColour[0] = next[0][7];
            m.arrivalColour[1] = next[1][7];
        }
    }
    for (int c = 0; c < 2; ++c) std::memcpy(store[c].curveColours, next[c], sizeof(Colour) * 8);
    RedrawGraph();
}

// ---- 6. the 3D window -----------------------------------------------------------------------

void PlugInState::RefreshWaterfall() {
    Command command(*this);
    Touch(kRefresh3D);
}

bool PlugInState::CanShowWaterfall() {
    for (int c = 0; c < 2; ++c)
        if (store[c].sampleCount > kMaxSamples) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "The file exceeds the limit allowed (%d samples). The data will be "
                          "truncated.",
                          kMaxSamples);
            messages->Show(text, "Warning", MsgButtons::Ok);
            return false;
        }
    return true;
}

// ---- 7. the filter chain ----------------------------------------------------------------------

namespace {

// A change of channel c's settings, and of the other channel's while they are linked.
template <class F>
void StoreSettings(FilterChain& chain, int c, F&& change) {
    change(chain.settings[c]);
    if (chain.linked) change(chain.settings[1 - c]);
}

}  // namespace

void PlugInState::ReportFilterOverflow() {
    messages->Show("Data Overflow", "Warning", MsgButtons::Ok);
}

void PlugInState::ApplyFilters(int c) {
    Command command(*this);
    ChainTarget target(*this);
    filterChain.ApplyFilters(target, c);
}

void PlugInState::SetFilterSettings(int c, const FilterSettings& settings) {
    Command command(*this);
    for (int k = 0; k < 2; ++k)
        if (c == -1 || c == k) filterChain.settings[k] = settings;
    ApplyFilters(c);
}

bool PlugInState::SetFilterValue(int c, FilterField field, double v) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    FilterSettings& s = filterChain.settings[c];
    const int fs = filterChain.SampleRate();
    double FilterSettings::*member = &FilterSettings::gain;
    switch (field) {
        case FilterField::Gain: member = &FilterSettings::gain; break;
        case FilterField::Delay: member = &FilterSettings::delay; break;
        case FilterField::LowFreq: member = &FilterSettings::lowFreq; break;
        case FilterField::HighFreq: member = &FilterSettings::highFreq; break;
        case FilterField::NotchFreq: member = &FilterSettings::notchFreq; break;
        case FilterField::NotchQ: member = &FilterSettings::notchQ; break;
    }
    if (v == s.*member) return false;
    switch (field) {
        case FilterField::Gain: v = HoldGain(v, s.gainUnit); break;
        case FilterField::Delay: v = HoldDelay(v, s.delayUnit, fs); break;
        case FilterField::LowFreq: v = HoldLowFreq(v, s); break;
        case FilterField::HighFreq: v = HoldHighFreq(v, s, fs); break;
        case FilterField::NotchFreq: v = HoldNotchFreq(v, fs); break;
        case FilterField::NotchQ: v = HoldNotchQ(v); break;
    }
    StoreSettings(filterChain, c, [member, v](FilterSettings& t) { t.*member = v; });
    ApplyFilters(c);
    return true;
}

void PlugInState::SetFilterGainUnit(int c, int unit) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    if (unit == filterChain.settings[c].gainUnit) return;
    StoreSettings(filterChain, c, [unit](FilterSettings& t) {
        if (t.gainUnit == unit) return;
        t.gain = HoldGain(ConvertGain(t.gain, unit), unit);
        t.gainUnit = unit;
    });
    ApplyFilters(c);
}

void PlugInState::SetFilterDelayUnit(int c, int unit) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    if (unit == filterChain.settings[c].delayUnit) return;
    const int fs = filterChain.SampleRate();
    StoreSettings(filterChain, c, [unit, fs](FilterSettings& t) {
        if (t.delayUnit == unit) return;
        t.delay = HoldDelay(ConvertDelay(t.delay, unit, fs), unit, fs);
        t.delayUnit = unit;
    });
    ApplyFilters(c);
}

void PlugInState::SetFilterSwitch(int c, FilterSwitch which, bool on) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    const int v = on ? 1 : 0;
    StoreSettings(filterChain, c, [which, v](FilterSettings& t) {
        (which == FilterSwitch::DcReject ? t.dcReject
         : which == FilterSwitch::Iir    ? t.iirOn
                                         : t.notchOn) = v;
    });
    ApplyFilters(c);
}

void PlugInState::SetFilterKind(int c, int kind) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    StoreSettings(filterChain, c, [kind](FilterSettings& t) { t.iirKind = kind; });
    const FilterSettings& s = filterChain.settings[c];
    if (s.highFreq < s.lowFreq) {
        const double v = HoldHighFreq(s.lowFreq, s, filterChain.SampleRate());
        StoreSettings(filterChain, c, [v](FilterSettings& t) { t.highFreq = v; });
    }
    ApplyFilters(c);
}

void PlugInState::SetFilterPrototype(int c, int prototype) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    const int order = ChooseSlope(prototype, filterChain.settings[c].order);
    StoreSettings(filterChain, c, [prototype, order](FilterSettings& t) {
        t.prototype = prototype;
        t.order = order;
    });
    ApplyFilters(c);
}

void PlugInState::SetFilterSlope(int c, int order) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    StoreSettings(filterChain, c, [order](FilterSettings& t) { t.order = order; });
    ApplyFilters(c);
}

bool PlugInState::SetFilterLink(int c, bool on) {
    Command command(*this);
    c = c == 1 ? 1 : 0;
    if (store[0].sampleCount <= 0 || store[1].sampleCount <= 0) return false;
    filterChain.linked = on;
    if (on) filterChain.settings[1 - c] = filterChain.settings[c];
    ApplyFilters(c);
    return true;
}

void PlugInState::CopyFilterSettings(int from) {
    Command command(*this);
    from = from == 1 ? 1 : 0;
    filterChain.settings[1 - from] = filterChain.settings[from];
    ApplyFilters(1 - from);
}

void PlugInState::SetFilterBypass(int c, bool on) {
    Command command(*this);
    if (!on) {
        ApplyFilters(c);
        return;
    }
    ChainTarget target(*this);
    filterChain.Bypass(target, c);
}

void PlugInState::ResetFilter(int c) {
    Command command(*this);
    ChainTarget target(*this);
    filterChain.Reset(target, c);
}

}  // namespace rq
