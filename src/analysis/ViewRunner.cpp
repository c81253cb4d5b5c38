// View runner: PlugInState::BuildView and its view builders, and the diff / sum curves.
//
// BuildView computes only what the current view needs and is missing (an empty result
// vector or a cleared valid flag), replaces every curve of the graph model in base units,
// sets the range, and hands over to ConvertCurvesToSelectedUnits (ViewUnits.cpp). A warm
// rebuild therefore costs curve copies and conversions only.
//
// Sections:
//   1. build context: range accumulators, status sum, curve helper
//   2. cached results: spectrum family, decay curves, room and speech sets, binaural
//   3. view builders by family
//   4. BuildView: prologue, dispatch, epilogue
//   5. diff / sum and restore
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <span>

#include "analysis/Binaural.h"
#include "analysis/Decay.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Spectrum.h"
#include "analysis/Speech.h"
#include "analysis/ViewUnits.h"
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
    int total = 0;            // status sum of every analysis call
    int visible[2] = {1, 1};  // carried over from the previous curves, per channel
    bool anyX = false, anyY = false;
    double x0 = 0, x1 = 0.1, y0 = -1, y1 = 1;

    bool Cancelled() const { return total <= kStatusCancelled; }
    void Add(int status) { total += status; }
    // The first contribution replaces the start values, later ones widen them.
    void AddX(double lo, double hi) {
        if (!anyX)
            x0 = lo, x1 = hi;
        else
            x0 = std::min(x0, lo), x1 = std::max(x1, hi);
        anyX = true;
    }
    void AddY(double lo, double hi) {
        if (!anyY)
            y0 = lo, y1 = hi;
        else
            y0 = std::min(y0, lo), y1 = std::max(y1, hi);
        anyY = true;
    }
    void AddYOf(std::span<const double> v) {
        if (v.empty()) return;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        AddY(*lo, *hi);
    }
    // One step of a computation the runner does itself; false: the user cancelled.
    bool Step() {
        if (progress.Step()) return true;
        Add(kStatusCancelled);
        return false;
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

// The selection selStart .. selEnd (inclusive), kept inside the samples.
std::span<const double> Selection(const ChannelData& ch) {
    const int n = std::min(ch.sampleCount, static_cast<int>(ch.samples.size()));
    if (n <= 0) return {};
    const int a = std::clamp(ch.selStart, 0, n - 1);
    const int b = std::clamp(ch.selEnd, a - 1, n - 1);
    return std::span<const double>(ch.samples.data() + a, static_cast<std::size_t>(b - a + 1));
}

std::span<const double> AllSamples(const ChannelData& ch) {
    const int n = std::min(ch.sampleCount, static_cast<int>(ch.samples.size()));
    return n > 0 ? std::span<const double>(ch.samples.data(), static_cast<std::size_t>(n))
                 : std::span<const double>();
}

ChannelRange RangeOf(const ChannelData& ch, int rate) {
    ChannelRange r;
    r.samples = AllSamples(ch);
    const int n = static_cast<int>(r.samples.size());
    r.selStart = std::clamp(ch.selStart, 0, std::max(n - 1, 0));
    r.selEnd = std::clamp(ch.selEnd, r.selStart - 1, n - 1);
    r.arrivalIndex = std::clamp(ch.arrivalIndex, 0, std::max(n, 0));
    r.sampleRate = rate;
    return r;
}

// Room-acoustic and binaural views take channels of 1 to 65536 samples only.
bool RoomEligible(const ChannelData& ch) {
    return ch.sampleCount >= 1 && ch.sampleCount <= kMaxSamples &&
           static_cast<int>(ch.samples.size()) >= ch.sampleCount;
}

bool HasData(const ChannelData& ch) { return ch.sampleCount > 0 && !ch.samples.empty(); }

std::vector<double> Ramp(int n, double step, double origin = 0.0) {
    std::vector<double> x(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) x[i] = (i - origin) * step;
    return x;
}

// ---- 2. cached results ------------------------------------------------------------------------

// A spectrum made with another length than the one asked for is stale with everything
// derived from it.
void DropStaleSpectrum(PlugInState& s, ChannelData& ch, int n) {
    if (ch.spectrum.empty() || static_cast<int>(ch.spectrum.size()) == n) return;
    ch.FreeSpectrumResults();
    FreeVector(s.itfCurve);
}

// Returns the status; 0 when the spectrum was already there.
int EnsureSpectrum(Build& b, ChannelData& ch) {
    const int n = b.s.options.fftLength;
    ch.fftSizeUsed = n;
    DropStaleSpectrum(b.s, ch, n);
    if (!ch.spectrum.empty() || b.Cancelled()) return 0;
    ++b.s.kernelCalls;
    const int st =
        ComputeSpectrum(Selection(ch), n, b.s.options.windowType, ch.spectrum, &b.progress);
    if (st != kStatusDone) FreeVector(ch.spectrum);
    b.Add(st);
    return st;
}

int SpectrumSteps(const ChannelData& ch, int n) {
    return ch.spectrum.empty() || static_cast<int>(ch.spectrum.size()) != n
               ? std::max(ch.sampleCount / std::max(n, 1), 1)
               : 0;
}

// A decay curve of the whole channel (kernel: EnergyTimeCurve or SchroederCurve), made
// once and kept in `curve`; one progress step when it has to be made.
bool EnsureDecayCurve(Build& b, ChannelData& ch, std::vector<double>& curve,
                      int (*kernel)(std::span<const double>, std::vector<double>&)) {
    if (!curve.empty()) return true;
    if (b.Cancelled() || !b.Step()) return false;
    ++b.s.kernelCalls;
    b.Add(kernel(AllSamples(ch), curve));
    return !curve.empty();
}

bool EnsureEtc(Build& b, ChannelData& ch) {
    return EnsureDecayCurve(b, ch, ch.etcCurve, EnergyTimeCurve);
}

bool EnsureSchroeder(Build& b, ChannelData& ch) {
    return EnsureDecayCurve(b, ch, ch.schroederCurve, SchroederCurve);
}

void EnsureEnergySet(Build& b, ChannelData& ch) {
    if (ch.energyParamsValid || b.Cancelled()) return;
    RoomParams p;
    ++b.s.kernelCalls;
    b.Add(ComputeEnergyParameters(RangeOf(ch, b.s.sampleRate), b.s.bands, p, &b.progress));
    ch.c50 = p.c50, ch.c80 = p.c80, ch.d50 = p.d50, ch.d80 = p.d80;
    ch.l50 = p.l50, ch.l80 = p.l80, ch.ts = p.ts, ch.st1 = p.st1, ch.st2 = p.st2;
    ch.c50Band = std::move(p.c50Band), ch.c80Band = std::move(p.c80Band);
    ch.d50Band = std::move(p.d50Band), ch.d80Band = std::move(p.d80Band);
    ch.l50Band = std::move(p.l50Band), ch.l80Band = std::move(p.l80Band);
    ch.tsBand = std::move(p.tsBand);
    ch.st1Band = std::move(p.st1Band), ch.st2Band = std::move(p.st2Band);
    ch.energyParamsValid = p.energyParamsValid ? 1 : 0;
}

void EnsureReverbSet(Build& b, ChannelData& ch) {
    if (ch.reverbValid || b.Cancelled()) return;
    RoomParams p;
    ++b.s.kernelCalls;
    b.Add(ComputeReverberation(RangeOf(ch, b.s.sampleRate), b.s.bands, p, &b.progress));
    ch.edt = p.edt, ch.t20 = p.t20, ch.t30 = p.t30;
    ch.edtBand = std::move(p.edtBand), ch.t20Band = std::move(p.t20Band);
    ch.t30Band = std::move(p.t30Band);
    ch.reverbValid = p.reverbValid ? 1 : 0;
}

void EnsureSpeechSet(Build& b, ChannelData& ch) {
    if (ch.speechValid || b.Cancelled()) return;
    SpeechResult r;
    ++b.s.kernelCalls;
    b.Add(ComputeSpeechIndices(RangeOf(ch, b.s.sampleRate), r, &b.progress));
    ch.mtf = std::move(r.mtf);
    ch.mtiSti = std::move(r.mtiSti);
    ch.mtiStipa = std::move(r.mtiStipa);
    ch.sti = r.sti, ch.stiMale = r.stiMale, ch.stiFemale = r.stiFemale, ch.rasti = r.rasti;
    ch.stipa = r.stipa, ch.stipaMale = r.stipaMale, ch.stipaFemale = r.stipaFemale;
    if (r.speechValid) ch.alcons = r.alcons;
    ch.speechValid = r.speechValid ? 1 : 0;
}

// ---- 3. view builders -------------------------------------------------------------------------

void BuildTimeView(Build& b) {
    PlugInState& s = b.s;
    const double fs = s.sampleRate;
    const int band = s.options.selectedBand;
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = s.channels[c];
        if (!HasData(ch)) continue;
        const std::span<const double> x = AllSamples(ch);
        const int n = static_cast<int>(x.size());
        const std::vector<double> t = Ramp(n, 1.0 / fs);
        std::vector<double> shown;
        if (band != -99) {
            // The band filter delays by about four samples: filter four zeros more and draw
            // from the fifth output on, so the filtered response lines up with the original.
            std::vector<double> in(x.begin(), x.end());
            in.resize(in.size() + 4, 0.0);
            std::vector<double> out;
            if (FilterBand(s.bands, band, in, out) == 0 && static_cast<int>(out.size()) == n + 4)
                shown.assign(out.begin() + 4, out.end());
        }
        const std::span<const double> y = shown.empty() ? x : std::span<const double>(shown);
        b.Curve(Format("IR %s", ch.channelLabel).c_str(), c, ch.curveColours[0], kTimeStyle, t, y);
        b.AddX(0.0, t.back());
        b.AddYOf(x);  // the unfiltered samples set the range, so band changes keep the scale
    }
}

void BuildSpectrumView(Build& b) {
    PlugInState& s = b.s;
    const int n = s.options.fftLength;
    int steps = 0;
    for (const ChannelData& ch : s.channels) {
        if (!HasData(ch)) continue;
        steps += SpectrumSteps(ch, n);
        if (ch.magnitude.empty() && s.options.smoothing < 1000) steps += n / 2;
    }
    if (steps > 0) b.progress.Begin(steps);
    const std::vector<double> f = Ramp(n / 2 + 1, static_cast<double>(s.sampleRate) / n);
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = s.channels[c];
        if (!HasData(ch)) continue;
        const int st = EnsureSpectrum(b, ch);
        if (ch.magnitude.empty() && st == kStatusDone && !ch.spectrum.empty() && !b.Cancelled()) {
            ++s.kernelCalls;
            const int m = ComputeMagnitude(ch.spectrum, s.options.smoothing, s.sampleRate,
                                           ch.magnitude, &b.progress);
            if (m != kStatusDone) FreeVector(ch.magnitude);
            b.Add(m);
        }
        if (static_cast<int>(ch.magnitude.size()) != n / 2 + 1) continue;
        b.Curve(ch.channelLabel, c, ch.curveColours[0], 0, f, ch.magnitude);
        b.AddX(0.0, s.sampleRate / 2.0);
        b.AddYOf(ch.magnitude);
    }
}

void BuildPhaseView(Build& b) {
    PlugInState& s = b.s;
    const int n = s.options.fftLength;
    const int pv = std::clamp(s.options.phaseView, 0, 3);
    int steps = 0;
    for (const ChannelData& ch : s.channels) {
        if (!HasData(ch)) continue;
        steps += SpectrumSteps(ch, n);
        if (ch.phaseWrapped.empty() || ch.phaseUnwrapped.empty() || ch.groupDelayWrapped.empty() ||
            ch.groupDelayUnwrapped.empty())
            steps += n / 2 + 1;
    }
    if (steps > 0) b.progress.Begin(steps);
    const std::vector<double> f = Ramp(n / 2 + 1, static_cast<double>(s.sampleRate) / n);
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = s.channels[c];
        if (!HasData(ch)) continue;
        const int st = EnsureSpectrum(b, ch);
        const bool missing = ch.phaseWrapped.empty() || ch.phaseUnwrapped.empty() ||
                             ch.groupDelayWrapped.empty() || ch.groupDelayUnwrapped.empty();
        if (missing && st == kStatusDone && !ch.spectrum.empty() && !b.Cancelled()) {
            ++s.kernelCalls;
            b.Add(ComputePhase(ch.spectrum, ch.phaseWrapped, ch.phaseUnwrapped,
                               ch.groupDelayWrapped, ch.groupDelayUnwrapped, &b.progress));
        }
        const std::vector<double>* data[4] = {&ch.phaseWrapped, &ch.phaseUnwrapped,
                                              &ch.groupDelayWrapped, &ch.groupDelayUnwrapped};
        const std::vector<double>& y = *data[pv];
        if (static_cast<int>(y.size()) != n / 2 + 1) continue;
        b.Curve(ch.channelLabel, c, ch.curveColours[0], 0, f, y);
        b.AddX(0.0, s.sampleRate / 2.0);
        if (pv == 0)
            b.AddY(-std::numbers::pi, std::numbers::pi);
        else
            b.AddYOf(y);
    }
}

// ETC (96), Schroeder (97) and cepstrum (107): curves over time.
void BuildDecayView(Build& b) {
    PlugInState& s = b.s;
    const int code = s.viewCode;
    const double fs = s.sampleRate;
    int steps = 0;
    for (const ChannelData& ch : s.channels) {
        if (!RoomEligible(ch)) continue;
        if (code == 96)
            steps += ch.etcCurve.empty() + (s.options.showSchroeder && ch.schroederCurve.empty());
        if (code == 97) steps += ch.schroederCurve.empty();
        if (code == 107) steps += SpectrumSteps(ch, s.options.fftLength) + ch.cepstrumCurve.empty();
    }
    if (steps > 0) b.progress.Begin(steps);
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = s.channels[c];
        if (!RoomEligible(ch)) continue;
        const std::vector<double>* y = nullptr;
        if (code == 96 && EnsureEtc(b, ch)) y = &ch.etcCurve;
        if (code == 97 && EnsureSchroeder(b, ch)) y = &ch.schroederCurve;
        if (code == 107) {
            const int st = EnsureSpectrum(b, ch);
            if (ch.cepstrumCurve.empty() && st == kStatusDone && !ch.spectrum.empty() &&
                !b.Cancelled() && b.Step()) {
                ++s.kernelCalls;
                b.Add(ComputeCepstrum(ch.spectrum, ch.cepstrumCurve));
            }
            if (!ch.cepstrumCurve.empty()) y = &ch.cepstrumCurve;
        }
        if (!y) continue;
        const std::vector<double> t = Ramp(static_cast<int>(y->size()), 1.0 / fs);
        b.Curve(ch.channelLabel, c, ch.curveColours[0], 0, t, *y);
        b.AddX(0.0, t.back());
        b.AddYOf(*y);
    }
    if (code != 96 || !s.options.showSchroeder) return;
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = s.channels[c];
        if (!RoomEligible(ch) || !EnsureSchroeder(b, ch)) continue;
        const std::vector<double> t = Ramp(static_cast<int>(ch.schroederCurve.size()), 1.0 / fs);
        b.Curve(Format("Schroeder %s", ch.channelLabel).c_str(), c, ch.curveColours[7], 0, t,
                ch.schroederCurve);
        b.AddX(0.0, t.back());
        b.AddYOf(ch.schroederCurve);
    }
}

struct BandCurve {
    const char* format;
    int colour;
    std::vector<double> ChannelData::*band;
    double ChannelData::*broadband;
};

// The six band-parameter views: one curve per quantity and channel against the band centres.
void BuildBandView(Build& b) {
    PlugInState& s = b.s;
    const int code = s.viewCode;
    const int bandCount = s.bands.bandCount;
    const bool reverb = code == 98;
    int channelsIn = 0, samplesAfterArrival = 0;
    for (const ChannelData& ch : s.channels) {
        if (!RoomEligible(ch)) continue;
        if (reverb ? ch.reverbValid : ch.energyParamsValid) continue;
        ++channelsIn;
        samplesAfterArrival += std::max(ch.sampleCount - ch.arrivalIndex, 0);
    }
    const int steps =
        reverb ? channelsIn * bandCount + samplesAfterArrival : channelsIn * (bandCount + 1);
    if (steps > 0) b.progress.Begin(steps);

    static const BandCurve kReverb[] = {{"T30 %s", 2, &ChannelData::t30Band, &ChannelData::t30},
                                        {"T20 %s", 1, &ChannelData::t20Band, &ChannelData::t20},
                                        {"EDT %s", 0, &ChannelData::edtBand, &ChannelData::edt}};
    static const BandCurve kDefinition[] = {
        {"D50 %s", 1, &ChannelData::d50Band, &ChannelData::d50},
        {"D80 %s", 0, &ChannelData::d80Band, &ChannelData::d80}};
    static const BandCurve kClarity[] = {{"C50 %s", 1, &ChannelData::c50Band, &ChannelData::c50},
                                         {"C80 %s", 0, &ChannelData::c80Band, &ChannelData::c80}};
    static const BandCurve kLevel[] = {{"L50 %s", 1, &ChannelData::l50Band, &ChannelData::l50},
                                       {"L80 %s", 0, &ChannelData::l80Band, &ChannelData::l80}};
    static const BandCurve kCentre[] = {{"Ts %s", 0, &ChannelData::tsBand, &ChannelData::ts}};
    static const BandCurve kSupport[] = {{"ST1 %s", 1, &ChannelData::st1Band, &ChannelData::st1},
                                         {"ST2 %s", 0, &ChannelData::st2Band, &ChannelData::st2}};
    std::span<const BandCurve> curves;
    switch (code) {
        case 98: curves = kReverb; break;
        case 99: curves = kDefinition; break;
        case 100: curves = kClarity; break;
        case 101: curves = kLevel; break;
        case 103: curves = kCentre; break;
        default: curves = kSupport; break;
    }
    const std::span<const double> x(s.bands.bandCentres.data(),
                                    static_cast<std::size_t>(std::max(bandCount, 0)));
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = s.channels[c];
        if (!RoomEligible(ch)) continue;
        if (reverb)
            EnsureReverbSet(b, ch);
        else
            EnsureEnergySet(b, ch);
        if (bandCount <= 0) continue;
        for (const BandCurve& k : curves) {
            const std::vector<double>& y = ch.*k.band;
            if (static_cast<int>(y.size()) != bandCount) continue;
            GraphSet* set = b.Curve(Format(k.format, ch.channelLabel).c_str(), c,
                                    ch.curveColours[k.colour], 0, x, y);
            set->referenceLevel = ch.*k.broadband;
            b.AddX(x.front(), x.back());
            b.AddYOf(y);
        }
    }
}

// MTI (105) and MTF (106).
void BuildSpeechView(Build& b) {
    PlugInState& s = b.s;
    int steps = 0;
    for (const ChannelData& ch : s.channels)
        if (RoomEligible(ch) && !ch.speechValid) steps += kSpeechBands;
    if (steps > 0) b.progress.Begin(steps);
    const std::span<const double> bandsHz(kSpeechBandCentres);
    const std::span<const double> fm(s.modulationFrequencies, kModulationCount);
    for (int c = 0; c < 2; ++c) {
        ChannelData& ch = s.channels[c];
        if (!RoomEligible(ch)) continue;
        EnsureSpeechSet(b, ch);
        if (!ch.speechValid) continue;
        if (s.viewCode == 105) {
            // Each band's index at its octave-band centre: seven points per curve.
            if (ch.mtiStipa.size() != kSpeechBands || ch.mtiSti.size() != kSpeechBands) continue;
            b.Curve(Format("MTI STIPa %s", ch.channelLabel).c_str(), c, ch.curveColours[1], 0,
                    bandsHz, ch.mtiStipa);
            b.Curve(Format("MTI STI %s", ch.channelLabel).c_str(), c, ch.curveColours[0], 0,
                    bandsHz, ch.mtiSti);
            b.AddX(bandsHz.front(), bandsHz.back());
            b.AddYOf(ch.mtiStipa);
            b.AddYOf(ch.mtiSti);
            continue;
        }
        if (ch.mtf.size() != static_cast<std::size_t>(kSpeechBands * kModulationCount)) continue;
        for (int band = 0; band < kSpeechBands; ++band) {
            char name[96];
            std::snprintf(name, sizeof name, "MTF %dHz %s",
                          static_cast<int>(kSpeechBandCentres[band]), ch.channelLabel);
            const std::span<const double> row(ch.mtf.data() + band * kModulationCount,
                                              kModulationCount);
            b.Curve(name, c, ch.curveColours[band], 0, fm, row);
            b.AddYOf(row);
        }
        b.AddX(fm.front(), fm.back());
    }
}

void BuildBinauralView(Build& b) {
    PlugInState& s = b.s;
    ChannelData& l = s.channels[0];
    ChannelData& r = s.channels[1];
    if (!RoomEligible(l) || !RoomEligible(r)) return;
    const int code = s.viewCode;
    const int lag = std::max(s.maxLagSamples, 0);
    const std::size_t lagPoints = static_cast<std::size_t>(2 * lag + 1);
    const int erbCount = s.erb.erbChannelCount;
    const std::size_t erbPoints = static_cast<std::size_t>(std::max(erbCount, 0));
    const int n = s.options.fftLength;
    const double fs = s.sampleRate;
    // A lag curve of another length was made for another lag box value.
    if (s.iaccCurve.size() != lagPoints) FreeVector(s.iaccCurve);
    if (s.itdGccCurve.size() != lagPoints) FreeVector(s.itdGccCurve);
    // The transfer function is made again on every build of its view: it depends on both
    // spectra, the correlation lag and the smoothing, and a stale one would go unnoticed.
    if (code == 353 || s.itfCurve.size() != static_cast<std::size_t>(n / 2 + 1))
        FreeVector(s.itfCurve);

    int steps = 0;
    switch (code) {
        case 352: steps = s.iaccCurve.empty() ? 5 : 0; break;
        case 354: steps = s.itdGccCurve.empty() ? 4 : 0; break;
        case 353:
            steps = (s.itdGccCurve.empty() ? 4 : 0) + SpectrumSteps(l, n) + SpectrumSteps(r, n) +
                    (s.itfCurve.empty()
                         ? (s.options.smoothing > 0 && s.options.smoothing < 1000 ? n + 1 : n / 2)
                         : 0);
            break;
        case 355:
        case 356: steps = s.itdErb.empty() || s.ildErb.empty() ? erbCount : 0; break;
        case 357: steps = s.iaccLagErb.empty() ? 6 * erbCount : 0; break;
        default: break;
    }
    if (steps > 0) b.progress.Begin(steps);
    const std::span<const double> left = Selection(l), right = Selection(r);
    auto ensureGcc = [&] {
        if (!s.itdGccCurve.empty() || b.Cancelled()) return;
        ++s.kernelCalls;
        b.Add(PhaseTransformCorrelation(left, right, s.itdGccCurve, lag, &b.progress));
    };
    const std::vector<double>* y = nullptr;
    std::vector<double> x;
    const char* name = "";
    const std::span<const double> erbX(s.erb.erbCentres.data(),
                                       std::min(erbPoints, s.erb.erbCentres.size()));
    switch (code) {
        case 352:
            if (s.iaccCurve.empty()) {
                ++s.kernelCalls;
                b.Add(NormalisedCrossCorrelation(lag, left, right, s.iaccCurve, &b.progress));
            }
            y = &s.iaccCurve, name = "IACC";
            break;
        case 354:
            ensureGcc();
            y = &s.itdGccCurve, name = "ITD TIME";
            break;
        case 353:
            ensureGcc();
            EnsureSpectrum(b, l);
            EnsureSpectrum(b, r);
            if (s.itfCurve.empty() && !b.Cancelled() && !s.itdGccCurve.empty() &&
                !l.spectrum.empty() && !r.spectrum.empty()) {
                ++s.kernelCalls;
                b.Add(ComputeInterauralTransfer(s.itdGccCurve, lag, l.spectrum, r.spectrum,
                                                s.options.smoothing, s.sampleRate, s.itfCurve,
                                                &b.progress));
            }
            y = &s.itfCurve, name = "ITF";
            x = Ramp(n / 2 + 1, fs / n);
            break;
        case 355:
        case 356:
            if ((s.itdErb.empty() || s.ildErb.empty()) && !b.Cancelled()) {
                ++s.kernelCalls;
                b.Add(ErbTimeAndLevelDifferences(s.erb, s.sampleRate, left, right, s.itdErb,
                                                 s.ildErb, erbCount, &b.progress));
            }
            y = code == 355 ? &s.itdErb : &s.ildErb;
            name = code == 355 ? "ITD FREQ" : "ILD";
            break;
        case 357:
            if (s.iaccLagErb.empty() && !b.Cancelled()) {
                ++s.kernelCalls;
                b.Add(ErbCorrelationLags(s.erb, s.sampleRate, left, right, erbCount, lag,
                                         s.iaccLagErb, &b.progress));
            }
            y = &s.iaccLagErb, name = "IACC FREQ";
            break;
        default: return;
    }
    if (code == 352 || code == 354) x = Ramp(static_cast<int>(lagPoints), 1000.0 / fs, lag);
    if (code >= 355) x.assign(erbX.begin(), erbX.end());
    if (y->empty() || y->size() != x.size()) return;
    b.Curve(name, 0, kBinauralColour, 0, x, *y);
    b.AddX(x.front(), x.back());
    if (code == 352 || code == 354) {
        b.AddY(-1.0, 1.0);
    } else if (code == 353) {
        b.AddYOf(*y);
    } else {
        double m = 0;
        for (double v : *y) m = std::max(m, std::fabs(v));
        if (m > 0) b.AddY(-m, m);  // all zero: the home range stays
    }
}

}  // namespace

// ---- 4. BuildView -----------------------------------------------------------------------------

int PlugInState::BuildView(GraphModel& graph, Progress& progress) {
    if (sampleRate < 1) return 0;
    Build b{*this, graph, progress};

    // Visible flags carry over per channel from the curves being replaced.
    const auto old = graph.GetSets();
    const std::size_t n = old.size();
    if (n > 1) {
        b.visible[0] = b.visible[1] = 0;
        if (n == 4 && viewCode == 96) {
            b.visible[0] = old[0]->visible || old[2]->visible;
            b.visible[1] = old[1]->visible || old[3]->visible;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                b.visible[i < n / 2 ? 0 : 1] |= old[i]->visible ? 1 : 0;
        }
    }
    graph.RemoveAllSets();
    for (ChannelData& ch : channels) ch.fftSizeUsed = options.fftLength;
    curvesShown[0] = curvesShown[1] = 0;

    // Captions and the home range, which the range starts from when no curve sets it.
    const int group = viewCode & 96;
    const bool binaural = IsBinauralView(viewCode);
    if (!binaural && group != 96) {
        currentRange[0] = 0.0, currentRange[1] = 0.1, currentRange[2] = -1.0, currentRange[3] = 1.0;
    }
    SetViewCaptions(graph);
    b.x0 = currentRange[0], b.x1 = currentRange[1], b.y0 = currentRange[2], b.y1 = currentRange[3];

    if (binaural) {
        BuildBinauralView(b);
    } else if (group == 0) {
        BuildTimeView(b);
    } else if (group == 32) {
        BuildSpectrumView(b);
    } else if (group == 64) {
        BuildPhaseView(b);
    } else {
        switch (viewCode) {
            case 96:
            case 97:
            case 107: BuildDecayView(b); break;
            case 98:
            case 99:
            case 100:
            case 101:
            case 103:
            case 104: BuildBandView(b); break;
            case 105:
            case 106: BuildSpeechView(b); break;
            default: break;  // not a view: nothing to build
        }
    }

    // Curves are built in the slot's base units.
    ViewSlot& slot = viewSlots[FindViewSlot(viewCode)];
    slot.xUnit = slot.rangeXUnit;
    slot.yUnit = slot.rangeYUnit;

    // Final range.
    double r[4] = {b.x0, b.x1, b.y0, b.y1};
    if (r[0] == r[1]) r[1] = r[0] + 0.1;
    if (b.total < 0) {
        r[2] = -0.1, r[3] = 0.1;
    } else {
        const double lo = b.y0, hi = b.y1;
        r[2] = lo < 0 ? 1.1 * lo : lo > 0 ? 0.9 * lo : -0.001;
        r[3] = hi > 0 ? 1.1 * hi : hi < 0 ? 0.9 * hi : 0.001;
    }
    // A range saved by zooming wins. Only a complete build with curves saves its own: a
    // cancelled or empty build must not pin its stand-in range for later builds.
    if (slot.rangeSaved) {
        r[0] = slot.xMin, r[1] = slot.xMax, r[2] = slot.yMin, r[3] = slot.yMax;
    } else if (b.total >= 0 && graph.SetCount() > 0) {
        slot.xMin = r[0], slot.xMax = r[1], slot.yMin = r[2], slot.yMax = r[3];
        slot.rangeSaved = 1;
    }
    for (int i = 0; i < 4; ++i) currentRange[i] = r[i];
    graph.SetRange(r[0], r[1], r[2], r[3], false);

    ConvertCurvesToSelectedUnits(graph);
    if (diffActive)
        DiffCurves(graph);
    else if (addActive)
        SumCurves(graph);

    RedrawGraph();
    progress.End(b.total);
    lastBuildStatus = b.total;
    OnViewBuilt();
    return b.total;
}

// ---- 5. diff / sum ----------------------------------------------------------------------------

int PlugInState::DiffCurves(GraphModel& graph) { return CombineCurves(graph, true); }
int PlugInState::SumCurves(GraphModel& graph) { return CombineCurves(graph, false); }

int PlugInState::CombineCurves(GraphModel& graph, bool diff) {
    if (channels[0].sampleCount < 1 || channels[1].sampleCount < 1) return 0;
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
        const std::size_t i = viewCode == 96 ? 2 * p : p;
        const std::size_t j = viewCode == 96 ? 2 * p + 1 : p + n / 2;
        const CurveBackup& a = diffSumBackup[i];
        const CurveBackup& c = diffSumBackup[j];
        const std::size_t m = std::min(a.y.size(), c.y.size());
        std::vector<double> y(m);
        for (std::size_t k = 0; k < m; ++k) y[k] = diff ? a.y[k] - c.y[k] : a.y[k] + c.y[k];
        // "C50 left" -> "C50 " -> "C50  diff": the label's tail goes, its space stays.
        std::string base = a.name;
        const ChannelData& ch = channels[backupChannel_[i] == 1 ? 1 : 0];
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
