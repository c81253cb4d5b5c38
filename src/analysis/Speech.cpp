// Speech: MTF by Schroeder's method and the STI family derived from it.
#include "analysis/Speech.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/BandFilters.h"
#include "analysis/SafeScale.h"
#include "dsp/Iir.h"
#include "dsp/Parallel.h"
#include "dsp/Signal.h"
#include "dsp/Simd.h"

namespace rq {

namespace {

// Band weights of the STI (IEC 60268-16): base weights, male and female alpha, and the
// redundancy beta between band k and k+1.
constexpr double kWeight[kSpeechBands] = {0.13, 0.14, 0.11, 0.12, 0.19, 0.17, 0.14};
constexpr double kMaleAlpha[kSpeechBands] = {0.085, 0.127, 0.23, 0.233, 0.309, 0.224, 0.173};
constexpr double kMaleBeta[kSpeechBands - 1] = {0.085, 0.078, 0.065, 0.011, 0.047, 0.095};
constexpr double kFemaleAlpha[kSpeechBands] = {0, 0.117, 0.223, 0.216, 0.328, 0.25, 0.194};
constexpr double kFemaleBeta[kSpeechBands - 1] = {0, 0.099, 0.066, 0.062, 0.025, 0.076};

// RaSTI: five modulation frequencies in the 2000 Hz band, and four of the 500 Hz band
// (1, 2, 4 and 8 Hz) taken from the MTF table.
constexpr double kRastiFrequencies[5] = {0.7, 1.4, 2.8, 5.6, 11.2};
constexpr int kRastiBand = 4;     // 2000 Hz
constexpr int kRastiLowBand = 2;  // 500 Hz
constexpr int kRastiLowIndex[4] = {2, 5, 8, 11};

// STIPa: the two modulation frequencies (indices into modulationFrequencies) of each band.
constexpr int kStipaPair[kSpeechBands][2] = {{4, 11}, {2, 9}, {0, 7}, {5, 12},
                                             {3, 10}, {1, 8}, {6, 13}};

// The phasor of the modulation sums is re-seeded exactly every kBlock samples so that the
// rounding of the rotation recurrence cannot build up over a long response.
constexpr int kBlock = 2048;

double Weighted(const double* alpha, const double* beta, const double* v) {
    double s = 0.0;
    for (int k = 0; k < kSpeechBands; ++k) s += alpha[k] * v[k];
    for (int k = 0; k + 1 < kSpeechBands; ++k) s -= beta[k] * std::sqrt(v[k] * v[k + 1]);
    return s;
}

// The three indices of one set of band MTIs: base weights (no redundancy), male, female.
void IndicesFrom(const double* mti, double& base, double& male, double& female) {
    base = 0.0;
    for (int k = 0; k < kSpeechBands; ++k) base += kWeight[k] * mti[k];
    male = Weighted(kMaleAlpha, kMaleBeta, mti);
    female = Weighted(kFemaleAlpha, kFemaleBeta, mti);
}

void Release(std::vector<double>& v) {
    v.clear();
    v.shrink_to_fit();
}

}  // namespace

void ModulationTransfer(std::span<const double> e, int sampleRate, std::span<const double> freqs,
                        std::span<double> out) {
    const int n = static_cast<int>(e.size());
    double energy = 0.0;
    for (double v : e) energy += v;
    const size_t count = std::min(freqs.size(), out.size());
    if (energy == 0.0 || sampleRate <= 0) {
        for (size_t f = 0; f < count; ++f) out[f] = 0.0;
        return;
    }
    // Four frequencies per pass over e: their recurrences are independent, so the four run
    // side by side instead of each waiting on its own multiply-add latency. Each keeps the
    // operations (and so the bits) it would have alone.
    constexpr int kGroup = 4;
    for (size_t f0 = 0; f0 < count; f0 += kGroup) {
        const int g = static_cast<int>(std::min<size_t>(kGroup, count - f0));
        double w[kGroup], rc[kGroup], rs[kGroup], c[kGroup], sn[kGroup], pc[kGroup], ps[kGroup];
        for (int q = 0; q < kGroup; ++q) {
            // Unused lanes run a zero frequency and are dropped.
            w[q] = q < g ? 2.0 * std::numbers::pi * freqs[f0 + q] / sampleRate : 0.0;  // rad/sample
            rc[q] = std::cos(w[q]);  // one-sample step
            rs[q] = -std::sin(w[q]);
            c[q] = sn[q] = 0.0;
        }
        for (int i0 = 0; i0 < n; i0 += kBlock) {
            for (int q = 0; q < kGroup; ++q) {
                pc[q] = std::cos(w[q] * i0);  // exp(-j w i0)
                ps[q] = -std::sin(w[q] * i0);
            }
            const int end = std::min(n, i0 + kBlock);
            for (int i = i0; i < end; ++i) {
                const double x = e[i];
                for (int q = 0; q < kGroup; ++q) {
                    c[q] += x * pc[q];
                    sn[q] += x * ps[q];
                    const double t = pc[q] * rc[q] - ps[q] * rs[q];
                    ps[q] = pc[q] * rs[q] + ps[q] * rc[q];
                    pc[q] = t;
                }
            }
        }
        for (int q = 0; q < g; ++q) out[f0 + q] = std::sqrt(c[q] * c[q] + sn[q] * sn[q]) / energy;
    }
}

double ModulationTransferValue(std::span<const double> e, int sampleRate, double freq) {
    double m = 0.0;
    ModulationTransfer(e, sampleRate, std::span<const double>(&freq, 1), std::span<double>(&m, 1));
    return m;
}

double ApparentSnr(double m) {
    // m at or above 1 (a perfect response, or 1 plus rounding) is full transmission; the
    // plain ratio would turn negative there and read as the worst case.
    if (!(m < 1.0)) return std::isnan(m) ? -15.0 : 15.0;
    const double snr = 10.0 * std::log10(std::max(m / (1.0 - m), 1e-15));
    return std::clamp(snr, -15.0, 15.0);
}

double AlconsFromSti(double sti) { return std::pow(10.0, (1.0 - sti) / 0.46); }

const char* RatingWord(double value) {
    if (value > 0.75) return "Excellent";
    if (value > 0.6) return "Good";
    if (value > 0.45) return "Fair";
    if (value > 0.3) return "Poor";
    return "Bad";
}

int ComputeSpeechIndices(const ChannelRange& ch, SpeechResult& out, Progress* progress) {
    // The indices are ratios of energies: samples whose squares would not fit are scaled.
    if (const double s = SafeScale(ch.samples); s != 1.0) {
        const std::vector<double> scaled = ScaledCopy(ch.samples, s);
        ChannelRange sc = ch;
        sc.samples = scaled;
        return ComputeSpeechIndices(sc, out, progress);
    }
    out = SpeechResult{};
    out.speechValid = true;
    out.mtf.assign(kSpeechBands * kModulationCount, 0.0);
    out.mtiSti.assign(kSpeechBands, 0.0);
    out.mtiStipa.assign(kSpeechBands, 0.0);

    // The arrival plays no part here: the selection alone is analysed.
    const int size = static_cast<int>(ch.samples.size());
    const int start = std::max(ch.selStart, 0);
    const int last = std::min(ch.selEnd, size - 1);
    const int c = last - start + 1;
    if (c < 1 || ch.sampleRate <= 0) return kStatusNothing;
    const double fs = ch.sampleRate;

    double snr[kSpeechBands][kModulationCount];
    double rastiSnr[5];
    // A band whose centre lies above fs/2 gets no filter. It is taken as transmitting
    // nothing: MTF 0, SNR -15 dB, TI 0 at every modulation frequency, so it adds zero to
    // every sum below (and its redundancy terms vanish with it).
    for (auto& row : snr) std::fill(std::begin(row), std::end(row), -15.0);
    std::fill(std::begin(rastiSnr), std::end(rastiSnr), -15.0);

    // Neighbouring bands run together, block by block: their filters side by side in vector
    // lanes, the squares of a block summed at every modulation frequency with one phasor per
    // frequency shared by the bands (ModulationTransfer's arithmetic, band by band the same
    // bits). A block's squares are all a band keeps, so nothing the length of the response is
    // held. The groups are independent: spread over the cores.
    constexpr int kGroup = 4;
    constexpr int kGroups = (kSpeechBands + kGroup - 1) / kGroup;
    // Each modulation frequency's phasor: its one-sample turn, and its start at sample i0.
    struct Phasors {
        double w[kModulationCount], rc[kModulationCount], rs[kModulationCount];
        int count = 0;
        void Set(const double* freqs, int n, int sampleRate) {
            count = n;
            for (int f = 0; f < n; ++f) {
                w[f] = 2.0 * std::numbers::pi * freqs[f] / sampleRate;  // rad/sample
                rc[f] = std::cos(w[f]);
                rs[f] = -std::sin(w[f]);
            }
        }
        void Start(int i0, double* pc, double* ps) const {
            for (int f = 0; f < count; ++f) {
                pc[f] = std::cos(w[f] * i0);  // exp(-j w i0)
                ps[f] = -std::sin(w[f] * i0);
            }
        }
    };
    Phasors mtfPhasors, rastiPhasors;
    mtfPhasors.Set(modulationFrequencies.data(), kModulationCount, ch.sampleRate);
    rastiPhasors.Set(kRastiFrequencies, 5, ch.sampleRate);
    auto work = [&](int group) {
        // The group's bands whose centre lies below fs/2.
        int band[kGroup];
        dsp::Iir4Taps design[kGroup];
        int count = 0;
        for (int k = group * kGroup; k < std::min(kSpeechBands, (group + 1) * kGroup); ++k) {
            const double centre = kSpeechBandCentres[k];
            if (centre > fs * 0.5) continue;
            std::array<double, 10> taps{};
            DesignBandPass(taps, centre / std::numbers::sqrt2 / fs,
                           std::min(0.5, centre * std::numbers::sqrt2 / fs), 1.0);
            design[count].Set(taps.data(), taps.data() + 5);
            band[count++] = k;
        }
        if (count == 0) return;
        int rasti = -1;  // the group's place of the RaSTI band
        for (int b = 0; b < count; ++b)
            if (band[b] == kRastiBand) rasti = b;
        dsp::Iir4State state[kGroup];
        // The bands' squares of a block, a few cache lines more than a block apart (rows a
        // whole number of pages apart would share the cache sets each sample's stores go to).
        constexpr size_t kRow = kBlock + 40;
        std::vector<double> block(kGroup * kRow);
        double* e[kGroup];
        for (int b = 0; b < count; ++b) e[b] = block.data() + b * kRow;
        double energy[kGroup] = {};
        double mc[kGroup * kModulationCount] = {}, ms[kGroup * kModulationCount] = {};
        double rc5[5] = {}, rs5[5] = {};
        double pc[kModulationCount], ps[kModulationCount];
        for (int i0 = 0; i0 < c; i0 += kBlock) {
            const int len = std::min(kBlock, c - i0);
            {
                const dsp::DenormalsFlushed flush;  // squares that small are zero anyway
                dsp::FilterBank(design, state, count, ch.samples.data() + start + i0, len, e);
            }
            for (int b = 0; b < count; ++b) {
                double* v = e[b];
                for (int i = 0; i < len; ++i) v[i] *= v[i];
                for (int i = 0; i < len; ++i) energy[b] += v[i];
            }
            mtfPhasors.Start(i0, pc, ps);
            dsp::PhasorSums(e, count, len, kModulationCount, mtfPhasors.rc, mtfPhasors.rs, pc, ps,
                            mc, ms);
            if (rasti >= 0) {
                rastiPhasors.Start(i0, pc, ps);
                dsp::PhasorSums(e + rasti, 1, len, 5, rastiPhasors.rc, rastiPhasors.rs, pc, ps,
                                rc5, rs5);
            }
        }
        // m(F) = |sum| / energy, 0 without energy.
        auto transfer = [](double re, double im, double energy) {
            return energy == 0.0 ? 0.0 : std::sqrt(re * re + im * im) / energy;
        };
        for (int b = 0; b < count; ++b) {
            const int k = band[b];
            double* m = out.mtf.data() + k * kModulationCount;
            double sum = 0.0;
            for (int f = 0; f < kModulationCount; ++f) {
                m[f] = transfer(mc[b * kModulationCount + f], ms[b * kModulationCount + f],
                                energy[b]);
                snr[k][f] = ApparentSnr(m[f]);
                sum += snr[k][f] + 15.0;
            }
            out.mtiSti[k] = sum / (30.0 * kModulationCount);
            if (b == rasti)
                for (int f = 0; f < 5; ++f) rastiSnr[f] = ApparentSnr(transfer(rc5[f], rs5[f], energy[b]));
        }
    };
    // One step a band. About 6 ns a sample a group: the filters and 14 (19) frequencies.
    if (!dsp::ParallelFor(
            kGroups, work,
            [&](int group) {
                bool go = true;
                for (int k = group * kGroup; k < std::min(kSpeechBands, (group + 1) * kGroup); ++k)
                    go = (progress == nullptr || progress->Step()) && go;
                return go;
            },
            6.0 * c)) {
        Release(out.mtf);
        Release(out.mtiSti);
        Release(out.mtiStipa);
        out.speechValid = false;
        return kStatusCancelled;
    }
    IndicesFrom(out.mtiSti.data(), out.sti, out.stiMale, out.stiFemale);
    out.alcons = AlconsFromSti(out.sti);

    double rastiSum = 0.0;
    for (double s : rastiSnr) rastiSum += s;
    for (int idx : kRastiLowIndex) rastiSum += snr[kRastiLowBand][idx];
    out.rasti = TransmissionIndex(rastiSum / 9.0);

    for (int k = 0; k < kSpeechBands; ++k)
        out.mtiStipa[k] =
            ((snr[k][kStipaPair[k][0]] + 15.0) + (snr[k][kStipaPair[k][1]] + 15.0)) / 60.0;
    IndicesFrom(out.mtiStipa.data(), out.stipa, out.stipaMale, out.stipaFemale);
    return kStatusDone;
}

int SpeechSteps(const ChannelRange& ch) {
    const int size = static_cast<int>(ch.samples.size());
    const int start = std::max(ch.selStart, 0);
    const int last = std::min(ch.selEnd, size - 1);
    return last - start + 1 >= 1 && ch.sampleRate > 0 ? kSpeechBands : 0;
}

}  // namespace rq
