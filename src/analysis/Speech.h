// Speech: modulation transfer function and speech transmission indices of one channel.
//
// The selection selStart .. selEnd (inclusive) is split into the seven octave bands 125 ..
// 8000 Hz by private band filters; the modulation index of each squared band response
// (Schroeder's method, no noise or masking correction) gives the MTF at the 14 modulation
// frequencies, and from it the MTI per band, STI (base, male and female weights), RaSTI,
// STIPa (three weightings) and ALcons.
//
// Progress: one Step per band (7), cancel honoured; the caller begins and ends the bar. A
// null Progress never cancels.
//
// Statuses: kStatusDone; kStatusNothing when the selection is empty; kStatusCancelled with
// every result cleared and speechValid false.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "analysis/Progress.h"
#include "analysis/RoomAcoustics.h"

namespace rq {

constexpr int kSpeechBands = 7;
constexpr int kModulationCount = 14;
constexpr std::array<double, kSpeechBands> kSpeechBandCentres = {125,  250,  500, 1000,
                                                                 2000, 4000, 8000};
// Modulation frequencies of the MTF, Hz (one-third-octave steps 0.63 .. 12.5).
constexpr std::array<double, kModulationCount> modulationFrequencies = {
    0.63, 0.8, 1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0, 10.0, 12.5};

struct SpeechResult {
    std::vector<double> mtf;       // 7 x 14 modulation transfer values, band-major
    std::vector<double> mtiSti;    // 7 MTI values over all 14 modulation frequencies
    std::vector<double> mtiStipa;  // 7 MTI values over the two STIPa frequencies of the band
    double sti = 0, stiMale = 0, stiFemale = 0;
    double rasti = 0;
    double stipa = 0, stipaMale = 0, stipaFemale = 0;
    double alcons = 0;  // percent
    bool speechValid = false;
};

// m(F) = |sum e[i] exp(-j 2 pi F i / fs)| / sum e[i] for each F of freqs into out (same size),
// e being a squared band response. 0 when the energy is 0. No exp or cos per sample.
void ModulationTransfer(std::span<const double> e, int sampleRate, std::span<const double> freqs,
                        std::span<double> out);
double ModulationTransferValue(std::span<const double> e, int sampleRate, double freq);

// Apparent signal-to-noise ratio of a modulation index, dB, limited to -15 .. +15.
double ApparentSnr(double m);
// Transmission index (SNR + 15) / 30 of a limited SNR.
inline double TransmissionIndex(double snr) { return (snr + 15.0) / 30.0; }
// 10^((1 - sti) / 0.46), percent.
double AlconsFromSti(double sti);

// "Excellent" (> 0.75), "Good" (> 0.6), "Fair" (> 0.45), "Poor" (> 0.3), else "Bad".
const char* RatingWord(double value);

int ComputeSpeechIndices(const ChannelRange& channel, SpeechResult& out,
                         Progress* progress = nullptr);
// The Steps ComputeSpeechIndices makes when it runs to its end: one per band, none for an
// empty selection.
int SpeechSteps(const ChannelRange& channel);

}  // namespace rq
