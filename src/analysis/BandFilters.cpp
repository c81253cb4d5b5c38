// Band banks. Sections: band tables, band-pass design, octave / third-octave bank,
// gammatone bank.
#include "analysis/BandFilters.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace rq {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- band tables --------------------------------------------------------------------------

constexpr double kOctaveCentres[kOctaveBands] = {125, 250, 500, 1000, 2000, 4000, 8000};
const char* const kOctaveLabels[kOctaveBands] = {"125",  "250",  "500", "1000",
                                                 "2000", "4000", "8000"};

// Third-octave centres 1000 * 2^(k/3), rounded as the tables print them.
constexpr double kThirdCentres[kThirdOctaveBands] = {
    99.213, 125,    157.49, 198.43, 250,    314.98, 396.85, 500,    629.96, 793.7, 1000,
    1259.9, 1587.4, 2000,   2519.8, 3174.8, 4000,   5039.7, 6349.6, 8000,   10079};
// Nominal names, matched to kThirdCentres by index: 793.7 Hz is labelled 800.
const char* const kThirdLabels[kThirdOctaveBands] = {
    "100",  "125",  "160",  "200",  "250",  "315",  "400",  "500",  "630",  "800",  "1000",
    "1250", "1600", "2000", "2500", "3150", "4000", "5000", "6300", "8000", "10000"};

// The ten taps are five numerator then five denominator coefficients; with both leading ones at 1
// and the rest 0, output equals input.
void Identity(std::array<double, 10>& taps) {
    taps.fill(0.0);
    taps[0] = 1.0;
    taps[5] = 1.0;
}

// Gammatone constants (Glasberg and Moore's ERB, Slaney's auditory toolbox, order 1).
constexpr double kEarQ = 9.26449;
constexpr double kMinBw = 24.7;
constexpr double kEarQMinBw = 228.832903;        // kEarQ * kMinBw
constexpr double kBwFactor = 6.402565828015998;  // 1.019 * 2 pi

}  // namespace

// ---- band-pass design ---------------------------------------------------------------------

void DesignBandPass(std::array<double, 10>& taps, double lowNorm, double highNorm, double gain) {
    // Second-order Butterworth low-pass prototype turned band-pass, bilinear transform with
    // sampling interval 1 and both edges prewarped.
    const double w1 = 2.0 * std::tan(kPi * lowNorm);
    // At highNorm 0.5 the rounded pi / 2 gives a tangent near 1.6e16, not infinity, so the squares
    // below still fit a double and d stays finite.
    const double w2 = 2.0 * std::tan(kPi * highNorm);
    const double bw = w2 - w1;
    const double q = w1 * w2;
    // Real part of the prototype's pole pair, about -0.7071. Being negative, it makes l and m
    // negative too, so for 0 <= lowNorm <= highNorm <= 0.5 every term of d adds up and d is at
    // least 16.
    const double c = std::cos(3.0 * kPi / 4.0);
    const double h = bw * bw + 2.0 * q;
    const double l = 16.0 * c * bw;
    const double m = 4.0 * c * bw * q;
    const double d = q * q + 4.0 * h + 16.0 - l - m;
    if (d == 0.0 || !std::isfinite(d)) {
        Identity(taps);
        return;
    }
    const double t = 4.0 * q * q;
    const double u = 32.0 * c * bw;
    const double v = 8.0 * c * bw * q;
    // With the zeros between them, these numerator taps are a multiple of (1 - z^-2)^2, which puts
    // double zeros at DC and at half the sampling rate. Dividing everything by d keeps the leading
    // denominator tap at 1.
    taps[0] = 4.0 * gain * bw * bw / d;
    taps[1] = 0.0;
    taps[2] = -8.0 * gain * bw * bw / d;
    taps[3] = 0.0;
    taps[4] = taps[0];
    taps[5] = 1.0;
    taps[6] = (t + u - 64.0 - v) / d;
    taps[7] = (96.0 - 8.0 * h + 6.0 * q * q) / d;
    taps[8] = (t + v - u - 64.0) / d;
    taps[9] = (m + l + 16.0 + 4.0 * h + q * q) / d;
}

// ---- octave / third-octave bank -----------------------------------------------------------

int BuildBandFilters(BandBank& bank, int bandDivision, int sampleRate) {
    FreeBandFilters(bank);
    // Any division other than kOctaveBands selects the third-octave bank, and bandDivision records
    // the count really used, not the argument.
    const bool octave = bandDivision == kOctaveBands;
    const int count = octave ? kOctaveBands : kThirdOctaveBands;
    bank.bandDivision = count;
    bank.bandCentres.assign(octave ? kOctaveCentres : kThirdCentres,
                            (octave ? kOctaveCentres : kThirdCentres) + count);
    bank.bandLabels.assign(octave ? kOctaveLabels : kThirdLabels,
                           (octave ? kOctaveLabels : kThirdLabels) + count);
    // Ratio from a centre to either band edge. At 1000 Hz the octave runs from 707.1 to 1414.2 Hz,
    // the third octave from 890.9 to 1122.5 Hz.
    const double k = octave ? std::sqrt(2.0) : std::exp2(1.0 / 6.0);
    const double fs = sampleRate;
    bank.bandFilters.reserve(count);
    int designed = 0;
    for (; designed < count; ++designed) {
        const double centre = bank.bandCentres[designed];
        // Centres ascend, so the first one above half the sampling rate ends the bank. At 8000 Hz
        // the octave bank keeps 125 to 4000, six bands; the 4000 band sits exactly on the limit
        // and has its upper edge clamped to 0.5.
        if (fs * 0.5 < centre) break;
        std::array<double, 10> taps;
        if (fs <= 0.0)
            Identity(taps);
        else
            DesignBandPass(taps, std::max(0.0, centre / k / fs), std::min(0.5, centre * k / fs),
                           1.0);
        dsp::Iir4Taps design;
        design.Set(taps.data(), taps.data() + 5);
        bank.bandFilters.push_back(design);
    }
    // May be smaller than bandCentres and bandLabels, which keep the whole table; loop over
    // bandCount when filtering.
    bank.bandCount = designed;
    return designed;
}

// Leaves bandDivision as it was; the zero bandCount is what makes FilterBand refuse the emptied
// bank.
void FreeBandFilters(BandBank& bank) {
    bank.bandCentres.clear();
    bank.bandCentres.shrink_to_fit();
    bank.bandLabels.clear();
    bank.bandLabels.shrink_to_fit();
    bank.bandFilters.clear();
    bank.bandFilters.shrink_to_fit();
    bank.bandCount = 0;
}

int FilterBand(const BandBank& bank, int band, std::span<const double> in,
               std::vector<double>& out) {
    if (band < 0 || band >= bank.bandCount || band >= static_cast<int>(bank.bandFilters.size())) {
        out.clear();
        return kStatusNothing;
    }
    out.resize(in.size());
    // A new state for each call: nothing carries over between bands or signals, so a signal has to
    // be passed whole, not in pieces.
    dsp::Iir4State state;
    dsp::Filter(bank.bandFilters[band], state, in.data(), out.data(), static_cast<int>(in.size()));
    return kStatusDone;
}

// ---- gammatone bank -----------------------------------------------------------------------

int BuildErbFilters(ErbBank& bank, int sampleRate, double lowHz, double highHz) {
    FreeErbFilters(bank);
    static constexpr double kIdentity[24] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0,
                                             1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    bank.erbFilters.resize(kErbChannels);
    // Every channel starts as four pass-through sections of b0 b1 b2 a0 a1 a2, so a channel whose
    // design is skipped below still holds a usable filter.
    for (dsp::BiquadTaps& f : bank.erbFilters) f.Set(kIdentity, 4);

    // Centres equally spaced on the ERB scale, from highHz down, then reversed to ascend.
    bank.erbCentres.resize(kErbChannels);
    // Negative when lowHz is below highHz. k = kErbChannels lands on lowHz at index 0, while k = 1
    // is already one step below highHz, so highHz itself is not a centre.
    const double step =
        (std::log(lowHz + kEarQMinBw) - std::log(highHz + kEarQMinBw)) / kErbChannels;
    for (int k = 1; k <= kErbChannels; ++k)
        bank.erbCentres[kErbChannels - k] =
            -kEarQMinBw + std::exp(k * step) * (highHz + kEarQMinBw);

    // The centres stay filled and the identity filters stay in place, but the zero count makes
    // FilterErb reject every channel.
    if (sampleRate <= 0) {
        bank.erbChannelCount = 0;
        return 0;
    }
    const double fs = sampleRate;
    const double t = 1.0 / fs;
    // p is 1 + sqrt(2), about 2.4142, and q is sqrt(2) - 1, about 0.4142; with both signs they
    // place the zeros of the four sections.
    const double p = std::sqrt(3.0 + std::pow(2.0, 1.5));
    const double q = std::sqrt(3.0 - std::pow(2.0, 1.5));
    const std::complex<double> j(0.0, 1.0);
    int designed = 0;
    for (; designed < kErbChannels; ++designed) {
        const double cf = bank.erbCentres[designed];
        if (fs * 0.5 < cf) break;
        // At 1000 Hz the bandwidth is 107.94 + 24.7 = 132.64 Hz, which makes b about 849.2.
        const double erb = cf / kEarQ + kMinBw;
        const double b = kBwFactor * erb;
        const double cs = std::cos(2.0 * kPi * cf * t);
        const double sn = std::sin(2.0 * kPi * cf * t);
        const double e = std::exp(b * t);
        // a1 and a2 describe one pole pair of radius exp(-b * t) at the angle of cf, shared by all
        // four sections; only the numerators a11 to a14 differ.
        const double a1 = -2.0 * cs / e;
        const double a2 = std::exp(-2.0 * b * t);
        const double a11 = -(2.0 * t * cs / e + 2.0 * p * t * sn / e) / 2.0;
        const double a12 = -(2.0 * t * cs / e - 2.0 * p * t * sn / e) / 2.0;
        const double a13 = -(2.0 * t * cs / e + 2.0 * q * t * sn / e) / 2.0;
        const double a14 = -(2.0 * t * cs / e - 2.0 * q * t * sn / e) / 2.0;

        const std::complex<double> z2 = std::exp(j * (4.0 * kPi * cf * t));
        const std::complex<double> z1 = std::exp(-b * t + j * (2.0 * kPi * cf * t));
        // A section's numerator evaluated at cf, times a factor of magnitude 2. den carries the
        // same factor, so it cancels in top / den^4 and gain is the magnitude of the whole cascade
        // at cf.
        auto num = [&](double s) { return -2.0 * z2 * t + 2.0 * z1 * t * (cs + s * sn); };
        const double top = std::abs(num(-q) * num(q) * num(-p) * num(p));
        const double den = std::abs(-2.0 * std::exp(-2.0 * b * t) - 2.0 * z2 +
                                    2.0 * (1.0 + z2) * std::exp(-b * t));
        const double gain = top / std::pow(den, 4);
        // The negated comparison also catches NaN. The loop still advances, so the channel counts
        // as designed and passes its input through unchanged.
        if (!(gain > 0.0) || !std::isfinite(gain)) continue;  // keeps the identity design

        // One section per row. Only the first numerator is divided by gain, which is enough to
        // bring the cascade to unit magnitude at cf.
        const double taps[24] = {t / gain, a11 / gain, 0, 1, a1, a2,  //
                                 t,        a12,        0, 1, a1, a2,  //
                                 t,        a13,        0, 1, a1, a2,  //
                                 t,        a14,        0, 1, a1, a2};
        bank.erbFilters[designed].Set(taps, 4);
    }
    // Drops the identity filters of channels above half the sampling rate; erbCentres keeps its
    // full length.
    bank.erbFilters.resize(designed);
    bank.erbChannelCount = designed;
    return designed;
}

void FreeErbFilters(ErbBank& bank) {
    bank.erbCentres.clear();
    bank.erbCentres.shrink_to_fit();
    bank.erbFilters.clear();
    bank.erbFilters.shrink_to_fit();
    bank.erbChannelCount = 0;
}

int FilterErb(const ErbBank& bank, int channel, std::span<const double> in,
              std::vector<double>& out) {
    // Both limits matter: after a build without a valid sample rate the filters exist but the
    // count is 0.
    if (channel < 0 || channel >= bank.erbChannelCount ||
        channel >= static_cast<int>(bank.erbFilters.size())) {
        out.clear();
        return kStatusNothing;
    }
    out.resize(in.size());
    dsp::BiquadState state;
    dsp::Filter(bank.erbFilters[channel], state, in.data(), out.data(),
                static_cast<int>(in.size()));
    return kStatusDone;
}

}  // namespace rq
