// IsoIacc: the interaural cross-correlation coefficients of ISO 3382-1 for a left/right pair.
//
// IACF over a time window [t1, t2) from a common time origin: the normalised correlation of
// the two ears' windowed segments over lags of +-1 ms (the lag convention of Binaural.h:
// positive lag, the left ear hears it later). IACC = max |IACF| over those lags, so two
// anti-correlated ears give 1, as identical ones do. Windows: whole (origin to the end of
// each ear), early (0 - 80 ms, IACC_E) and late (80 ms - end, IACC_L). The origin is the
// earlier of the two arrivals, so the interaural delay stays in the correlation.
//
// Broadband and in the seven octave bands 125 .. 8000 Hz (private band-pass filters as the
// speech kernel designs them, each ear filtered from its first sample). A band whose centre
// lies above fs/2 is not available; a window in which either ear carries no energy has no
// value. With compensateBandDelay each band's windows start its filter's group delay at the
// centre (rounded to a sample) after the origin, where the band's energy arrives. Any finite
// input (SafeScale). The bands run side by side (dsp/Parallel.h); nothing prints or throws.
#pragma once

#include <span>
#include <vector>

#include "analysis/Progress.h"

namespace rq {

constexpr int kIsoIaccBands = 7;  // octave bands 125 .. 8000 Hz, as kSpeechBandCentres

struct IaccValue {
    double iacc = 0.0;   // max |IACF|, 0 .. 1
    int lag = 0;         // samples, of the first maximum of |IACF|
    bool valid = false;  // both ears carry energy in the window
};

struct IaccWindows {
    IaccValue all, early, late;
};

struct IsoIaccOptions {
    bool compensateBandDelay = false;  // bands' windows from the origin plus their group delay
};

struct IsoIaccResult {
    IaccWindows broadband;
    std::vector<IaccWindows> bands;                // kIsoIaccBands
    std::vector<bool> bandAvailable;               // centre below fs/2
    int origin = 0;                                // samples into the selections
    int maxLag = 0;                                // 1 ms in samples
    bool leftSignal = false, rightSignal = false;  // energy anywhere in each ear
    std::vector<int> bandDelay;                    // samples each band's windows start later
    bool compensateBandDelay = false;              // as asked
    int onset = 0;                                 // the caller's record of how origins came
    bool valid = false;
};

// left and right are the two selections; arrivalLeft / arrivalRight their arrivals counted
// from the selections' starts. Statuses: kStatusDone; kStatusNothing (out empty, valid
// false) when a selection is empty or fs <= 0; kStatusCancelled (one Step per band).
int ComputeIsoIacc(std::span<const double> left, std::span<const double> right, int arrivalLeft,
                   int arrivalRight, int sampleRate, IsoIaccResult& out,
                   Progress* progress = nullptr, const IsoIaccOptions& options = {});

}  // namespace rq
