// BandQuantities: the twelve room-acoustic quantities that come broadband and per band, and
// where each lives in a RoomParams record.
//
// One row per quantity: its name, the set that computes it (energy or reverberation), the
// view that draws it (whose units and dB law it follows), whether it is a time, and the
// record members of its broadband value and its band array. The view runner, the table, the
// export and the command-line tool read quantities through this table only.
//
// Pure data and lookups: no state, thread safe.
#pragma once

#include <span>
#include <vector>

#include "analysis/RoomAcoustics.h"

namespace rq {

enum class BandQuantity { Ts, C50, C80, D50, D80, L50, L80, ST1, ST2, EDT, T20, T30 };

struct BandQuantityInfo {
    BandQuantity q;
    const char* name;  // "Ts", "C50", ...
    int view;          // the view code that draws it (its unit and dB law)
    bool time;         // seconds (else a linear value, shown linear or in dB)
    bool reverb;       // made by the reverberation set (else by the energy set)
    double RoomParams::*broadband;
    std::vector<double> RoomParams::*band;
    // The energy set's value of it at windows of the caller's choosing; null for the times.
    double EnergyValues::*energy;
};

// Every quantity: the energy set's in the order of the "ISO3382" tab, then EDT, T20, T30.
std::span<const BandQuantityInfo> BandQuantities();
const BandQuantityInfo& InfoOf(BandQuantity q);

// The quantity's value in `room`: broadband for band < 0, else band `band`; NaN when its set
// is not valid there or the band is not in its array.
double BandValueOf(const RoomParams& room, BandQuantity q, int band);
// Whether the set that makes `q` is valid in `room`.
bool BandSetValid(const RoomParams& room, BandQuantity q);

}  // namespace rq
