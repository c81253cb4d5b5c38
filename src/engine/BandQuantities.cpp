// The band quantities and their record members.
#include "engine/BandQuantities.h"

#include <limits>

#include "engine/ViewCatalogue.h"

namespace rq {

namespace {

using R = RoomParams;
using E = EnergyValues;

constexpr BandQuantityInfo kQuantities[] = {
    {BandQuantity::Ts, "Ts", kViewCentreTime, true, false, &R::ts, &R::tsBand, &E::ts},
    {BandQuantity::C50, "C50", kViewClarity, false, false, &R::c50, &R::c50Band, &E::c50},
    {BandQuantity::C80, "C80", kViewClarity, false, false, &R::c80, &R::c80Band, &E::c80},
    {BandQuantity::D50, "D50", kViewDefinition, false, false, &R::d50, &R::d50Band, &E::d50},
    {BandQuantity::D80, "D80", kViewDefinition, false, false, &R::d80, &R::d80Band, &E::d80},
    {BandQuantity::L50, "L50", kViewLevel, false, false, &R::l50, &R::l50Band, &E::l50},
    {BandQuantity::L80, "L80", kViewLevel, false, false, &R::l80, &R::l80Band, &E::l80},
    {BandQuantity::ST1, "ST1", kViewSupport, false, false, &R::st1, &R::st1Band, &E::st1},
    {BandQuantity::ST2, "ST2", kViewSupport, false, false, &R::st2, &R::st2Band, &E::st2},
    {BandQuantity::EDT, "EDT", kViewReverb, true, true, &R::edt, &R::edtBand, nullptr},
    {BandQuantity::T20, "T20", kViewReverb, true, true, &R::t20, &R::t20Band, nullptr},
    {BandQuantity::T30, "T30", kViewReverb, true, true, &R::t30, &R::t30Band, nullptr},
};

}  // namespace

std::span<const BandQuantityInfo> BandQuantities() { return kQuantities; }

const BandQuantityInfo& InfoOf(BandQuantity q) {
    for (const BandQuantityInfo& i : kQuantities)
        if (i.q == q) return i;
    return kQuantities[0];
}

bool BandSetValid(const RoomParams& room, BandQuantity q) {
    return InfoOf(q).reverb ? room.reverbValid : room.energyParamsValid;
}

double BandValueOf(const RoomParams& room, BandQuantity q, int band) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (!BandSetValid(room, q)) return kNaN;
    const BandQuantityInfo& info = InfoOf(q);
    if (band < 0) return room.*info.broadband;
    const std::vector<double>& v = room.*info.band;
    return band < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(band)] : kNaN;
}

}  // namespace rq
