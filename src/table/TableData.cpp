// The tabs, the units they read, their values and the results they ask the engine for.
#include "table/TableData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/Speech.h"
#include "engine/Units.h"
#include "engine/ViewCatalogue.h"

namespace rq {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRadToDeg = 57.29577951308232;

constexpr TableTab kTabs[kTableTabCount] = {
    {"Time", kTabTime, false, true, false, "time", 0},
    {"Frequency", kTabFrequency, false, true, false, "frequency", kNeedMagnitude},
    {"Phase", kTabPhase, false, true, false, "phase", kNeedPhase},
    {"Speech", kTabSpeech, false, false, false, "speech", kNeedSpeech},
    {"ISO3382", kTabIso3382, false, false, false, "iso3382", kNeedEnergy},
    {"Reveb.Time", kTabReverb, false, false, false, "reverb", kNeedReverb},
    {"Binaural [Time]", kTabBinauralTime, true, true, true, "binaural-time", kNeedIacc | kNeedGcc},
    {"Binaural [Freq]", kTabBinauralFreq, true, true, true, "binaural-freq",
     kNeedErbDifferences | kNeedErbLags},
    {"ITF", kTabItf, true, true, true, "itf", kNeedTransfer},
    {"Other Info", kTabOtherInfo, false, false, false, "info", 0},
};

// The unit a band quantity follows.
int UnitOf(const TableUnits& u, int view) {
    switch (view) {
        case kViewCentreTime: return u.centreTimeY;
        case kViewClarity: return u.clarityY;
        case kViewDefinition: return u.definitionY;
        case kViewLevel: return u.levelY;
        case kViewSupport: return u.supportY;
        default: return u.reverbY;
    }
}

// A linear value shown in a level unit of `view`: its dB by the view's law, or as it is.
double Level(double v, int unit, int view) {
    if (unit != kUnitDb) return v;
    return ConvertLevel(v, kUnitLinear, kUnitDb, DbLawOfView(view), 1.0, 0.0, false);
}

double At(const std::vector<double>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : kNaN;
}

}  // namespace

// ---- tabs ---------------------------------------------------------------------------------

std::span<const TableTab> TableTabs() { return kTabs; }

const TableTab* FindTableTab(int id) {
    for (const TableTab& t : kTabs)
        if (t.id == id) return &t;
    return nullptr;
}

const TableTab* FindTableTabByName(const char* name) {
    if (!name) return nullptr;
    for (const TableTab& t : kTabs)
        if (std::strcmp(t.cliName, name) == 0) return &t;
    return nullptr;
}

int TableTabPosition(int id) {
    for (int i = 0; i < kTableTabCount; ++i)
        if (kTabs[i].id == id) return i;
    return -1;
}

// ---- units --------------------------------------------------------------------------------

TableUnits TableUnits::FromSlots(std::span<const int> xUnits, std::span<const int> yUnits) {
    auto y = [&](int code, int phaseView = 0) {
        const int slot = ViewSlotOf(code, phaseView);
        return slot >= 0 && slot < static_cast<int>(yUnits.size()) ? yUnits[slot] : kUnitLinear;
    };
    TableUnits u;
    const int timeSlot = ViewSlotOf(kViewTime, 0);
    if (timeSlot >= 0 && timeSlot < static_cast<int>(xUnits.size())) u.timeX = xUnits[timeSlot];
    u.timeY = y(kViewTime);
    u.spectrumY = y(kViewSpectrum);
    u.phaseWrapY = y(kViewPhase, 0);
    u.phaseUnwrapY = y(kViewPhase, 1);
    u.gdWrapY = y(kViewPhase, 2);
    u.gdUnwrapY = y(kViewPhase, 3);
    u.centreTimeY = y(kViewCentreTime);
    u.clarityY = y(kViewClarity);
    u.definitionY = y(kViewDefinition);
    u.levelY = y(kViewLevel);
    u.supportY = y(kViewSupport);
    u.reverbY = y(kViewReverb);
    u.itdFreqY = y(kViewItdFreq);
    u.iaccFreqY = y(kViewIaccFreq);
    u.itfY = y(kViewItf);
    return u;
}

double SecondsIn(int unit, int fs) {
    if (unit == kUnitMsec) return 1000.0;
    if (unit == kUnitSamples) return fs;
    return 1.0;
}

double SamplesIn(int unit, int fs) {
    if (unit == kUnitSamples) return 1.0;
    if (unit == kUnitMsec) return 1000.0 / fs;
    return 1.0 / fs;
}

const char* TimeUnitWord(int unit) {
    if (unit == kUnitMsec) return "ms";
    if (unit == kUnitSamples) return "sample";
    return "sec";
}

const char* SpeechRating(double rasti) { return RatingWord(rasti); }

// ---- values -------------------------------------------------------------------------------

TabValues::TabValues(const TableContext& cx, int tab, int channel, int fs)
    : cx_(cx),
      tab_(tab),
      fs_(fs > 0 ? fs : 1),
      ch_(cx.store[channel]),
      r_(static_cast<const ResultsEngine&>(cx.engine).Channel(channel)),
      pair_(static_cast<const ResultsEngine&>(cx.engine).Pair()),
      units_(cx.units),
      m_(std::max(cx.spectrum.fftLength, 2)),
      lag_(std::max(cx.maxLag, 0)) {
    if (tab == kTabOtherInfo) {
        const std::span<const double> x = ch_.All();
        if (!x.empty()) {
            max_ = *std::max_element(x.begin(), x.end());
            min_ = *std::min_element(x.begin(), x.end());
            double sum = 0.0;
            for (double v : x) sum += v;
            mean_ = sum / static_cast<double>(x.size());
        }
    }
}

double TabValues::TimeAxis(int i) const {
    switch (units_.timeX) {
        case kUnitSamples: return i;
        case kUnitMsec: return 1000.0 * i / fs_;
        case kUnitCm: return kSoundCmPerSec * i / fs_;
        default: return static_cast<double>(i) / fs_;
    }
}

double TabValues::TimeSample(int i) const {
    const std::span<const double> x = ch_.All();
    if (i < 0 || i >= static_cast<int>(x.size())) return kNaN;
    double g = 1.0;
    if (units_.timeY == kUnitPercent)
        g = ch_.normalized == 1 ? 100.0 : cx_.store.invFullScale * 100.0;
    return x[static_cast<std::size_t>(i)] * g;
}

int TabValues::SpectrumBins() const {
    const std::size_t want = static_cast<std::size_t>(m_ / 2 + 1);
    return r_.fftLength == m_ && r_.magnitude.size() == want ? static_cast<int>(want) : 0;
}

double TabValues::SpectrumValue(int k) const {
    if (k < 0 || k >= SpectrumBins()) return kNaN;
    const double m = r_.magnitude[static_cast<std::size_t>(k)];
    if (units_.spectrumY == kUnitDbSpl) return LinearToDbSpl(m, ch_.splReference, ch_.splOffsetDb);
    return Level(m, units_.spectrumY, kViewSpectrum);
}

double TabValues::PeakFrequency() const {
    const int bins = SpectrumBins();
    if (bins <= 0) return 0.0;
    const int last = std::min(r_.fftLength / 2, bins - 1);
    int peak = 0;
    for (int k = 1; k <= last; ++k)
        if (r_.magnitude[static_cast<std::size_t>(k)] >
            r_.magnitude[static_cast<std::size_t>(peak)])
            peak = k;
    return BinFrequency(peak);
}

int TabValues::PhaseBins() const {
    const std::size_t want = static_cast<std::size_t>(m_ / 2 + 1);
    const PhaseRecord& p = r_.phase;
    const bool there = r_.fftLength == m_ && p.wrapped.size() == want &&
                       p.unwrapped.size() == want && p.groupDelayWrapped.size() == want &&
                       p.groupDelayUnwrapped.size() == want;
    return there ? static_cast<int>(want) : 0;
}

double TabValues::PhaseValue(int which, int k) const {
    if (k < 0 || k >= PhaseBins()) return kNaN;
    const double v = At(r_.phase.Of(which), k);
    switch (which) {
        case 0: return units_.phaseWrapY == kUnitDegree ? v * kRadToDeg : v;
        case 1: return units_.phaseUnwrapY == kUnitDegree ? v * kRadToDeg : v;
        case 2: return v * SamplesIn(units_.gdWrapY, fs_);
        default: return v * SamplesIn(units_.gdUnwrapY, fs_);
    }
}

int TabValues::ItfBins() const {
    const std::size_t want = static_cast<std::size_t>(m_ / 2 + 1);
    return pair_.itfCurve.size() == want ? static_cast<int>(want) : 0;
}

double TabValues::ItfValue(int k) const {
    if (k < 0 || k >= ItfBins()) return kNaN;
    return Level(pair_.itfCurve[static_cast<std::size_t>(k)], units_.itfY, kViewItf);
}

int TabValues::BandCount() const {
    const BandBank& b = cx_.engine.Bands();
    return std::min<int>(b.bandCount, static_cast<int>(b.bandLabels.size()));
}

const std::string& TabValues::BandLabel(int b) const { return cx_.engine.Bands().bandLabels[b]; }

double TabValues::BandValue(BandQuantity q, int band) const {
    const double v = BandValueOf(r_.room, q, band);
    if (std::isnan(v)) return v;
    const BandQuantityInfo& info = InfoOf(q);
    const int unit = UnitOf(units_, info.view);
    if (info.time) return v * SecondsIn(unit, fs_);
    return Level(v, unit, info.view);
}

int TabValues::BandsWithValues() const {
    const RoomParams& room = r_.room;
    int n = BandCount();
    const bool reverb = tab_ == kTabReverb;
    if (!(reverb ? room.reverbValid : room.energyParamsValid)) return 0;
    for (const BandQuantityInfo& i : BandQuantities())
        if (i.reverb == reverb) n = std::min(n, static_cast<int>((room.*i.band).size()));
    return n;
}

int TabValues::ErbCount() const {
    const ErbBank& e = cx_.engine.Erb();
    return std::min<int>(e.erbChannelCount, static_cast<int>(e.erbCentres.size()));
}

int TabValues::ErbWithValues() const {
    std::size_t n = static_cast<std::size_t>(ErbCount());
    n = std::min({n, pair_.itdErb.size(), pair_.ildErb.size(), pair_.iaccLagErb.size()});
    return static_cast<int>(n);
}

double TabValues::ErbCentre(int p) const { return At(cx_.engine.Erb().erbCentres, p); }
double TabValues::ErbItd(int p) const {
    return At(pair_.itdErb, p) * SecondsIn(units_.itdFreqY, fs_);
}
double TabValues::ErbIld(int p) const { return At(pair_.ildErb, p); }
double TabValues::ErbIaccLag(int p) const {
    return At(pair_.iaccLagErb, p) * SecondsIn(units_.iaccFreqY, fs_);
}

int TabValues::LagCurvesPoints() const {
    const std::size_t n = static_cast<std::size_t>(LagPoints());
    return pair_.itdGccCurve.size() == n && pair_.iaccCurve.size() == n ? static_cast<int>(n) : 0;
}

double TabValues::Gcc(int i) const {
    return pair_.itdGccCurve.size() == static_cast<std::size_t>(LagPoints())
               ? At(pair_.itdGccCurve, i)
               : kNaN;
}

double TabValues::Iacc(int i) const {
    return pair_.iaccCurve.size() == static_cast<std::size_t>(LagPoints()) ? At(pair_.iaccCurve, i)
                                                                           : kNaN;
}

// ---- results ------------------------------------------------------------------------------

ResultRequest TableRequest(const TableContext& cx, int tab, int channel) {
    ResultRequest q;
    const TableTab* t = FindTableTab(tab);
    q.needs = t ? t->needs : 0;
    q.channels = 1u << (channel == 1 ? 1 : 0);
    q.spectrum = cx.spectrum;
    q.maxLag = std::max(cx.maxLag, 0);
    return q;
}

int EnsureTableResults(const TableContext& cx, int tab, int channel, StatusRecord& status,
                       Progress& progress) {
    return cx.engine.Ensure(TableRequest(cx, tab, channel), status, progress);
}

int TableResultSteps(const TableContext& cx, int tab, int channel) {
    return cx.engine.StepsFor(TableRequest(cx, tab, channel));
}

}  // namespace rq
