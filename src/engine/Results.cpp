// The results engine: Ensure*, the drops and the bank designs.
#include "engine/Results.h"

#include <algorithm>

#include "analysis/Decay.h"
#include "analysis/Spectrum.h"
#include "analysis/Speech.h"
#include "engine/BandQuantities.h"

namespace rq {

// ---- records ------------------------------------------------------------------------------

const std::vector<double>& PhaseRecord::Of(int phaseView) const {
    switch (std::clamp(phaseView, 0, 3)) {
        case 0: return wrapped;
        case 1: return unwrapped;
        case 2: return groupDelayWrapped;
        default: return groupDelayUnwrapped;
    }
}

void PhaseRecord::Free() {
    FreeVector(wrapped);
    FreeVector(unwrapped);
    FreeVector(groupDelayWrapped);
    FreeVector(groupDelayUnwrapped);
}

void ChannelResults::FreeSpectrumFamily() {
    FreeVector(spectrum);
    FreeVector(magnitude);
    phase.Free();
    FreeVector(cepstrum);
    fftLength = 0;
}

void ChannelResults::FreeBandResults() {
    room = RoomParams{};
    energyStatus = reverbStatus = 0;
    decay = DecayReport{};
    decayStatus = 0;
    FreeVector(bandSignal);
    bandSignalBand = -99;
}

void ChannelResults::FreeDecay() {
    FreeVector(etc);
    FreeVector(schroeder);
    speech = SpeechResult{};
    speechStatus = 0;
}

// ---- configuration ------------------------------------------------------------------------

ResultsEngine::ResultsEngine(const ChannelStore& store, int sampleRate, int bandDivision)
    : store_(store), rate_(sampleRate) {
    BuildBandFilters(bands_, bandDivision, rate_);
    BuildErbFilters(erb_, rate_, kErbLowHz, kErbHighHz);
}

ResultsEngine::~ResultsEngine() {
    FreeErbFilters(erb_);
    FreeBandFilters(bands_);
}

void ResultsEngine::SetSampleRate(int rate) {
    rate_ = rate;
    const int division = bands_.bandDivision;
    BuildBandFilters(bands_, division, rate);
    BuildErbFilters(erb_, rate, kErbLowHz, kErbHighHz);
    // Everything measured in bands, in seconds or against the ERB bank is stale now; so are
    // the band-averaged magnitudes and the transfer function built from them.
    for (ChannelResults& r : channels_) {
        r.FreeBandResults();
        r.speech = SpeechResult{};
        FreeVector(r.magnitude);
    }
    DropPair();
    DropTransfer();
}

void ResultsEngine::SetBandDivision(int division) {
    BuildBandFilters(bands_, division, rate_);
}

// ---- invalidation -------------------------------------------------------------------------

void ResultsEngine::Drop(int c, int mode) {
    ChannelResults& r = Channel(c);
    r.FreeSpectrumFamily();
    r.FreeBandResults();
    DropTransfer();
    if (mode == kInvalidateNewData || mode == kInvalidateSelection) r.FreeDecay();
    DropPair();
}

void ResultsEngine::DropPair() {
    FreeVector(pair_.iaccCurve);
    FreeVector(pair_.itdGccCurve);
    FreeVector(pair_.iaccLagErb);
    FreeVector(pair_.itdErb);
    FreeVector(pair_.ildErb);
    iso_ = IsoIaccResult{};
}

void ResultsEngine::DropTransfer() { FreeVector(pair_.itfCurve); }

void ResultsEngine::DropMagnitudes() {
    for (ChannelResults& r : channels_) FreeVector(r.magnitude);
    DropTransfer();
}

void ResultsEngine::DropStaleLagCurves(int maxLag) {
    const std::size_t points = static_cast<std::size_t>(2 * std::max(maxLag, 0) + 1);
    if (pair_.iaccCurve.size() != points) FreeVector(pair_.iaccCurve);
    if (pair_.itdGccCurve.size() != points) FreeVector(pair_.itdGccCurve);
}

void ResultsEngine::DropStaleSpectrum(int c, int n) {
    ChannelResults& r = Channel(c);
    if (r.spectrum.empty() || static_cast<int>(r.spectrum.size()) == n) return;
    r.FreeSpectrumFamily();
    DropTransfer();
}

// ---- channel records ----------------------------------------------------------------------

ChannelRange ResultsEngine::RangeOf(int c) const {
    const ChannelData& ch = store_[c];
    ChannelRange r;
    r.samples = ch.All();
    const int n = static_cast<int>(r.samples.size());
    r.selStart = std::clamp(ch.selStart, 0, std::max(n - 1, 0));
    r.selEnd = std::clamp(ch.selEnd, r.selStart - 1, n - 1);
    r.arrivalIndex = std::clamp(ch.arrivalIndex, 0, std::max(n, 0));
    r.sampleRate = rate_;
    return r;
}

bool ResultsEngine::EnsureBandSignal(int c, int band, StatusRecord& st, Progress&) {
    ChannelResults& r = Channel(c);
    if (!r.bandSignal.empty() && r.bandSignalBand == band) return true;
    if (st.Cancelled()) return false;
    FreeVector(r.bandSignal);
    r.bandSignalBand = -99;
    const std::span<const double> x = store_[c].All();
    if (x.empty()) return false;
    // The band filter delays by about four samples: four zeros more go in and the output
    // is read from the fifth value on, so the filtered response lines up with the original.
    std::vector<double> in(x.begin(), x.end());
    in.resize(in.size() + 4, 0.0);
    std::vector<double> out;
    ++kernelCalls;
    // A band the bank does not have leaves the record missing: the samples are shown.
    if (FilterBand(bands_, band, in, out) != kStatusDone || out.size() != in.size()) return false;
    r.bandSignal.assign(out.begin() + 4, out.end());
    r.bandSignalBand = band;
    return true;
}

bool ResultsEngine::EnsureSpectrum(int c, const SpectrumSettings& s, StatusRecord& st,
                                   Progress& p) {
    ChannelResults& r = Channel(c);
    DropStaleSpectrum(c, s.fftLength);
    if (!r.spectrum.empty()) return true;
    if (st.Cancelled()) return false;
    ++kernelCalls;
    r.fftLength = s.fftLength;
    const int status = ComputeSpectrum(store_[c].Selection(), s.fftLength, s.windowType,
                                       r.spectrum, &p);
    if (status != kStatusDone) FreeVector(r.spectrum);
    st.Add(status);
    return !r.spectrum.empty();
}

bool ResultsEngine::EnsureMagnitude(int c, const SpectrumSettings& s, StatusRecord& st,
                                    Progress& p) {
    ChannelResults& r = Channel(c);
    if (!EnsureSpectrum(c, s, st, p)) return false;
    if (!r.magnitude.empty()) return true;
    if (st.Cancelled()) return false;
    ++kernelCalls;
    const int status = ComputeMagnitude(r.spectrum, s.smoothing, rate_, r.magnitude, &p);
    if (status != kStatusDone) FreeVector(r.magnitude);
    st.Add(status);
    return !r.magnitude.empty();
}

bool ResultsEngine::EnsurePhase(int c, const SpectrumSettings& s, StatusRecord& st, Progress& p) {
    ChannelResults& r = Channel(c);
    if (!EnsureSpectrum(c, s, st, p)) return false;
    if (r.phase.Complete()) return true;
    if (st.Cancelled()) return false;
    ++kernelCalls;
    st.Add(ComputePhase(r.spectrum, r.phase.wrapped, r.phase.unwrapped, r.phase.groupDelayWrapped,
                        r.phase.groupDelayUnwrapped, &p));
    return r.phase.Complete();
}

bool ResultsEngine::EnsureCepstrum(int c, const SpectrumSettings& s, StatusRecord& st,
                                   Progress& p) {
    ChannelResults& r = Channel(c);
    if (!EnsureSpectrum(c, s, st, p)) return false;
    if (!r.cepstrum.empty()) return true;
    if (st.Cancelled()) return false;
    if (!p.Step()) {
        st.Add(kStatusCancelled);
        return false;
    }
    ++kernelCalls;
    st.Add(ComputeCepstrum(r.spectrum, r.cepstrum));
    return !r.cepstrum.empty();
}

namespace {

// A decay curve of the whole channel, made once; one progress step when it has to be made.
bool EnsureDecayCurve(std::span<const double> samples, std::vector<double>& curve,
                      int (*kernel)(std::span<const double>, std::vector<double>&),
                      int& kernelCalls, StatusRecord& st, Progress& p) {
    if (!curve.empty()) return true;
    if (st.Cancelled()) return false;
    if (!p.Step()) {
        st.Add(kStatusCancelled);
        return false;
    }
    ++kernelCalls;
    st.Add(kernel(samples, curve));
    return !curve.empty();
}

}  // namespace

bool ResultsEngine::EnsureEtc(int c, StatusRecord& st, Progress& p) {
    return EnsureDecayCurve(store_[c].All(), Channel(c).etc, EnergyTimeCurve, kernelCalls, st, p);
}

bool ResultsEngine::EnsureSchroeder(int c, StatusRecord& st, Progress& p) {
    return EnsureDecayCurve(store_[c].All(), Channel(c).schroeder, SchroederCurve, kernelCalls, st,
                            p);
}


namespace {

// The energy set of `from` into `to`, the reverberation set left as it is (and the other way
// round): each kernel fills only its own set.
void TakeSet(RoomParams& to, RoomParams& from, bool reverb) {
    for (const BandQuantityInfo& i : BandQuantities()) {
        if (i.reverb != reverb) continue;
        to.*i.broadband = from.*i.broadband;
        to.*i.band = std::move(from.*i.band);
    }
    bool RoomParams::*valid = reverb ? &RoomParams::reverbValid : &RoomParams::energyParamsValid;
    to.*valid = from.*valid;
}

void TakeEnergySet(RoomParams& to, RoomParams& from) { TakeSet(to, from, false); }
void TakeReverbSet(RoomParams& to, RoomParams& from) { TakeSet(to, from, true); }

}  // namespace

bool ResultsEngine::EnsureEnergy(int c, StatusRecord& st, Progress& p) {
    ChannelResults& r = Channel(c);
    if (r.room.energyParamsValid) return true;
    if (st.Cancelled()) return false;
    // The energy kernel fills only its own set; the reverberation set stays as it is.
    RoomParams q;
    ++kernelCalls;
    const int status = ComputeEnergyParameters(RangeOf(c), bands_, q, &p);
    st.Add(status);
    TakeEnergySet(r.room, q);
    r.energyStatus = status;
    return r.room.energyParamsValid;
}

bool ResultsEngine::EnsureReverb(int c, StatusRecord& st, Progress& p) {
    ChannelResults& r = Channel(c);
    if (r.room.reverbValid) return true;
    if (st.Cancelled()) return false;
    RoomParams q;
    ++kernelCalls;
    const int status = ComputeReverberation(RangeOf(c), bands_, q, &p);
    st.Add(status);
    TakeReverbSet(r.room, q);
    r.reverbStatus = status;
    return r.room.reverbValid;
}

bool ResultsEngine::EnsureSpeech(int c, StatusRecord& st, Progress& p) {
    ChannelResults& r = Channel(c);
    if (r.speech.speechValid) return true;
    if (st.Cancelled()) return false;
    ++kernelCalls;
    const int status = ComputeSpeechIndices(RangeOf(c), r.speech, &p);
    st.Add(status);
    r.speechStatus = status;
    if (r.speech.speechValid) r.alcons = r.speech.alcons;
    return r.speech.speechValid;
}

// ---- pair records -------------------------------------------------------------------------

bool ResultsEngine::PairEligible() const {
    return store_[0].RoomEligible(store_.sampleLimit) &&
           store_[1].RoomEligible(store_.sampleLimit);
}

bool ResultsEngine::EnsureIacc(int maxLag, StatusRecord& st, Progress& p) {
    DropStaleLagCurves(maxLag);
    if (!pair_.iaccCurve.empty()) return true;
    if (st.Cancelled() || !PairEligible()) return false;
    ++kernelCalls;
    st.Add(NormalisedCrossCorrelation(std::max(maxLag, 0), store_[0].Selection(),
                                      store_[1].Selection(), pair_.iaccCurve, &p));
    return !pair_.iaccCurve.empty();
}

bool ResultsEngine::EnsureGcc(int maxLag, StatusRecord& st, Progress& p) {
    DropStaleLagCurves(maxLag);
    if (!pair_.itdGccCurve.empty()) return true;
    if (st.Cancelled() || !PairEligible()) return false;
    ++kernelCalls;
    st.Add(PhaseTransformCorrelation(store_[0].Selection(), store_[1].Selection(),
                                     pair_.itdGccCurve, std::max(maxLag, 0), &p));
    return !pair_.itdGccCurve.empty();
}

bool ResultsEngine::EnsureTransfer(const SpectrumSettings& s, int maxLag, StatusRecord& st,
                                   Progress& p) {
    if (pair_.itfCurve.size() != static_cast<std::size_t>(s.fftLength / 2 + 1)) DropTransfer();
    const bool gcc = EnsureGcc(maxLag, st, p);
    const bool left = EnsureSpectrum(0, s, st, p);
    const bool right = EnsureSpectrum(1, s, st, p);
    if (!pair_.itfCurve.empty()) return true;
    if (st.Cancelled() || !gcc || !left || !right) return false;
    ++kernelCalls;
    st.Add(ComputeInterauralTransfer(pair_.itdGccCurve, std::max(maxLag, 0), Channel(0).spectrum,
                                     Channel(1).spectrum, s.smoothing, rate_, pair_.itfCurve, &p));
    return !pair_.itfCurve.empty();
}

bool ResultsEngine::EnsureErbDifferences(StatusRecord& st, Progress& p) {
    if (!pair_.itdErb.empty() && !pair_.ildErb.empty()) return true;
    if (st.Cancelled() || !PairEligible()) return false;
    ++kernelCalls;
    st.Add(ErbTimeAndLevelDifferences(erb_, rate_, store_[0].Selection(), store_[1].Selection(),
                                      pair_.itdErb, pair_.ildErb, erb_.erbChannelCount, &p));
    return !pair_.itdErb.empty() && !pair_.ildErb.empty();
}

bool ResultsEngine::EnsureErbLags(int maxLag, StatusRecord& st, Progress& p) {
    if (!pair_.iaccLagErb.empty()) return true;
    if (st.Cancelled() || !PairEligible()) return false;
    ++kernelCalls;
    // The time and level differences come from the same filtered channels at no extra cost.
    const bool differences = pair_.itdErb.empty() || pair_.ildErb.empty();
    st.Add(ErbCorrelationLags(erb_, rate_, store_[0].Selection(), store_[1].Selection(),
                              erb_.erbChannelCount, std::max(maxLag, 0), pair_.iaccLagErb, &p,
                              differences ? &pair_.itdErb : nullptr,
                              differences ? &pair_.ildErb : nullptr));
    return !pair_.iaccLagErb.empty();
}

// ---- one request ----------------------------------------------------------------------

unsigned ResultsEngine::Resolved(const ResultRequest& q) const {
    unsigned needs = q.needs;
    if (needs & kNeedSchroederOverlay) {
        needs &= ~static_cast<unsigned>(kNeedSchroederOverlay);
        if (q.schroederOverlay) needs |= kNeedSchroeder;
    }
    if (q.band < 0) needs &= ~static_cast<unsigned>(kNeedBandSignal);
    if (!PairEligible()) needs &= ~kPairNeeds;
    return needs;
}

bool ResultsEngine::ChannelTakes(int c, unsigned need) const {
    const ChannelData& ch = store_[c];
    // The band signal and the spectrum family take any channel with samples; the curves
    // over time and the parameters only a channel the analyses may take whole.
    if (need & (kNeedBandSignal | kNeedMagnitude | kNeedPhase))
        return ch.sampleCount > 0 && !ch.samples.empty();
    return ch.RoomEligible(store_.sampleLimit);
}

int ResultsEngine::StepsFor(const ResultRequest& q) const {
    const unsigned needs = Resolved(q);
    const int n = q.spectrum.fftLength;
    const int smoothing = q.spectrum.smoothing;
    int steps = 0;
    // Per channel: whether the spectrum family of length n is there as it is (a spectrum of
    // another length goes with everything made from it), and whether a spectrum will be.
    bool current[2], spectrum[2];
    for (int c = 0; c < 2; ++c) {
        const ChannelResults& r = Channel(c);
        current[c] = !r.spectrum.empty() && static_cast<int>(r.spectrum.size()) == n;
        spectrum[c] = current[c];
    }
    auto spectrumFor = [&](int c) {
        if (spectrum[c]) return true;
        const int s = SpectrumSteps(store_[c].Selection().size(), n);
        if (s <= 0) return false;
        steps += s;
        spectrum[c] = true;
        return true;
    };
    const BinauralResult& pair = pair_;
    const std::size_t lagPoints = static_cast<std::size_t>(2 * std::max(q.maxLag, 0) + 1);
    bool gcc = pair.itdGccCurve.size() == lagPoints;
    bool differences = !pair.itdErb.empty() && !pair.ildErb.empty();

    for (unsigned need = 1; need <= kNeedErbLags; need <<= 1) {
        if (!(needs & need)) continue;
        if (need & kPairNeeds) {
            switch (need) {
                case kNeedIacc:
                    if (pair.iaccCurve.size() != lagPoints) steps += kCrossCorrelationSteps;
                    break;
                case kNeedGcc:
                    if (!gcc) steps += kPhaseTransformSteps;
                    gcc = true;
                    break;
                case kNeedTransfer: {
                    bool there = pair.itfCurve.size() == static_cast<std::size_t>(n / 2 + 1);
                    if (!gcc) steps += kPhaseTransformSteps;
                    gcc = true;
                    // A spectrum of another length is dropped with the transfer function.
                    for (int c = 0; c < 2; ++c)
                        if (!Channel(c).spectrum.empty() && !current[c]) there = false;
                    const bool left = spectrumFor(0), right = spectrumFor(1);
                    if (!there && left && right) steps += InterauralTransferSteps(n, smoothing);
                    break;
                }
                case kNeedErbDifferences:
                    if (!differences) steps += ErbDifferenceSteps(erb_, erb_.erbChannelCount);
                    differences = true;
                    break;
                case kNeedErbLags:
                    if (pair.iaccLagErb.empty())
                        steps += ErbCorrelationLagSteps(erb_, erb_.erbChannelCount);
                    break;
                default: break;
            }
            continue;
        }
        for (int c = 0; c < 2; ++c) {
            if (!((q.channels >> c) & 1) || !ChannelTakes(c, need)) continue;
            const ChannelResults& r = Channel(c);
            switch (need) {
                case kNeedMagnitude:
                    if (!(current[c] && !r.magnitude.empty()) && spectrumFor(c))
                        steps += MagnitudeSteps(n, smoothing);
                    break;
                case kNeedPhase:
                    if (!(current[c] && r.phase.Complete()) && spectrumFor(c)) steps += PhaseSteps(n);
                    break;
                case kNeedCepstrum:
                    if (!(current[c] && !r.cepstrum.empty()) && spectrumFor(c)) steps += 1;
                    break;
                case kNeedEtc: steps += r.etc.empty() ? 1 : 0; break;
                case kNeedSchroeder: steps += r.schroeder.empty() ? 1 : 0; break;
                case kNeedEnergy:
                    if (!r.room.energyParamsValid) steps += EnergyParameterSteps(RangeOf(c), bands_);
                    break;
                case kNeedReverb:
                    if (!r.room.reverbValid) steps += ReverberationSteps(RangeOf(c), bands_);
                    break;
                case kNeedSpeech:
                    if (!r.speech.speechValid) steps += SpeechSteps(RangeOf(c));
                    break;
                default: break;  // the band signal takes no steps
            }
        }
    }
    return steps;
}

int ResultsEngine::Ensure(const ResultRequest& q, StatusRecord& st, Progress& p) {
    const unsigned needs = Resolved(q);
    const SpectrumSettings& set = q.spectrum;
    const int lag = q.maxLag;
    const int steps = StepsFor(q);
    if (steps > 0) p.Begin(steps);
    for (unsigned need = 1; need <= kNeedErbLags; need <<= 1) {
        if (!(needs & need)) continue;
        switch (need) {
            case kNeedIacc: EnsureIacc(lag, st, p); continue;
            case kNeedGcc: EnsureGcc(lag, st, p); continue;
            case kNeedTransfer: EnsureTransfer(set, lag, st, p); continue;
            case kNeedErbDifferences: EnsureErbDifferences(st, p); continue;
            case kNeedErbLags: EnsureErbLags(lag, st, p); continue;
            default: break;
        }
        for (int c = 0; c < 2; ++c) {
            if (!((q.channels >> c) & 1) || !ChannelTakes(c, need)) continue;
            switch (need) {
                case kNeedBandSignal: EnsureBandSignal(c, q.band, st, p); break;
                case kNeedMagnitude: EnsureMagnitude(c, set, st, p); break;
                case kNeedPhase: EnsurePhase(c, set, st, p); break;
                case kNeedCepstrum: EnsureCepstrum(c, set, st, p); break;
                case kNeedEtc: EnsureEtc(c, st, p); break;
                case kNeedSchroeder: EnsureSchroeder(c, st, p); break;
                case kNeedEnergy: EnsureEnergy(c, st, p); break;
                case kNeedReverb: EnsureReverb(c, st, p); break;
                case kNeedSpeech: EnsureSpeech(c, st, p); break;
                default: break;
            }
        }
    }
    return steps;
}

// ---- trust and standard forms -----------------------------------------------------------

bool ResultsEngine::EnsureDecayReport(int c, int method, StatusRecord& st, Progress& p) {
    TrustSettings s;
    s.method = method;
    return EnsureDecayReport(c, s, st, p);
}

bool ResultsEngine::EnsureDecayReport(int c, const TrustSettings& settings, StatusRecord& st,
                                      Progress& p) {
    ChannelResults& r = Channel(c);
    if (r.decay.valid && r.decay.settings == settings) return true;
    if (st.Cancelled()) return false;
    ++kernelCalls;
    const bool energy = !r.room.energyParamsValid, reverb = !r.room.reverbValid;
    RoomParams q;
    int setsStatus = kStatusDone;
    const int status = ComputeDecayReport(RangeOf(c), bands_, settings, r.decay, &p,
                                          energy || reverb ? &q : nullptr, &setsStatus);
    st.Add(status);
    r.decayStatus = status;
    if (status != kStatusCancelled && energy) {
        TakeEnergySet(r.room, q);
        r.energyStatus = setsStatus;
    }
    if (status != kStatusCancelled && reverb) {
        TakeReverbSet(r.room, q);
        r.reverbStatus = setsStatus;
    }
    return r.decay.valid;
}

bool ResultsEngine::EnsureIsoIacc(StatusRecord& st, Progress& p, int onset,
                                  bool compensateBandDelay) {
    if (iso_.valid && iso_.onset == onset && iso_.compensateBandDelay == compensateBandDelay)
        return true;
    if (st.Cancelled() || !PairEligible()) return false;
    ++kernelCalls;
    const ChannelData& l = store_[0];
    const ChannelData& r = store_[1];
    // The origins counted from the selections' starts (the selections are what is read).
    auto origin = [&](const ChannelData& ch) {
        return onset == kOnsetIso ? IsoOnset(ch.Selection())
                                  : ch.arrivalIndex - std::max(ch.selStart, 0);
    };
    IsoIaccOptions o;
    o.compensateBandDelay = compensateBandDelay;
    st.Add(ComputeIsoIacc(l.Selection(), r.Selection(), origin(l), origin(r), rate_, iso_, &p, o));
    iso_.onset = onset;
    return iso_.valid;
}

}  // namespace rq
