// The view catalogue: slots, lookups, the dB law per quantity, and the consistency of every
// row (what a slot starts in can be reached from what its curves are built in, and the lists
// offer it).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/Units.h"
#include "engine/ViewCatalogue.h"

namespace {

using namespace rq;

TEST(ViewCatalogue, SlotsAndLookups) {
    ASSERT_EQ(ViewCatalogue().size(), static_cast<std::size_t>(kViewSlotCount));
    struct Row {
        int code, phaseView, slot;
    };
    const Row rows[] = {
        {0, 0, 0},     {5, 0, 0},      {256, 0, 0},    {32, 0, 1},     {288, 0, 1},
        {64, 0, 2},    {64, 3, 5},     {64, 9, 5},     {320, 1, 3},    {96, 0, 6},
        {97, 0, 7},    {98, 0, 8},     {104, 0, 13},   {106, 0, 15},   {352, 0, 16},
        {357, 0, 21},  {107, 0, 22},   {102, 0, -1},   {108, 0, -1},   {96 + 256 + 11, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(ViewSlotOf(r.code, r.phaseView), r.slot);
        const ViewDescriptor* v = FindView(r.code, r.phaseView);
        EXPECT_EQ(v == nullptr, r.slot < 0);
        if (v) {
            EXPECT_EQ(v, &ViewOfSlot(r.slot));
        }
    }
    EXPECT_FALSE(IsBinauralView(256));   // the binaural time view is the time view
    EXPECT_FALSE(IsBinauralView(320));
    EXPECT_TRUE(IsBinauralView(352));
    EXPECT_FALSE(IsBinauralView(96));
}

TEST(ViewCatalogue, CommandLineNamesAreUniqueAndFindTheirView) {
    std::set<std::string> names;
    for (const ViewDescriptor& v : ViewCatalogue()) {
        EXPECT_TRUE(names.insert(v.cliName).second) << v.cliName;
        const ViewDescriptor* found = FindViewByName(v.cliName);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->code, v.code);
        EXPECT_EQ(found->phaseView, v.phaseView);
    }
    EXPECT_EQ(FindViewByName("nonsense"), nullptr);
    EXPECT_EQ(FindViewByName(nullptr), nullptr);
}

// Energies and energy ratios (ETC, Schroeder, cepstrum display, C, D, L, ST) are 10 log10;
// amplitudes and amplitude ratios 20 log10.
TEST(ViewCatalogue, DecibelLawPerQuantity) {
    struct Row {
        int code, law;
    };
    const Row rows[] = {{kViewTime, 20},       {kViewSpectrum, 20},   {kViewEtc, 10},
                        {kViewSchroeder, 10},  {kViewDefinition, 10}, {kViewClarity, 10},
                        {kViewLevel, 10},      {kViewSupport, 10},    {kViewCepstrum, 10},
                        {kViewMti, 20},        {kViewMtf, 20},        {kViewItf, 20}};
    for (const Row& r : rows) EXPECT_EQ(DbLawOfView(r.code), r.law) << r.code;
}

TEST(ViewCatalogue, EverySlotStartsInUnitsItCanReachAndOffers) {
    for (const ViewDescriptor& v : ViewCatalogue()) {
        SCOPED_TRACE(std::string(v.cliName));
        // The curves are built in the base units; the slot first shows its shown units.
        if (v.shownXUnit != v.baseXUnit) {
            EXPECT_TRUE(XConvertible(v.axes, v.baseXUnit, v.shownXUnit));
        }
        if (v.shownYUnit != v.baseYUnit) {
            EXPECT_TRUE(YConvertible(v.axes, v.baseYUnit, v.shownYUnit));
        }
        bool yOffered = false;
        for (const UnitChoice& c : v.yUnits.All()) yOffered = yOffered || c.code == v.shownYUnit;
        EXPECT_TRUE(yOffered);
        // An x list of one entry is simply selected; longer lists select the slot's unit.
        if (v.xUnits.count > 1) {
            bool xOffered = false;
            for (const UnitChoice& c : v.xUnits.All())
                xOffered = xOffered || c.code == v.shownXUnit;
            EXPECT_TRUE(xOffered);
        }
        // A lag box takes the first row's place.
        if (v.lagBox) {
            EXPECT_EQ(v.rows[0].kind, OptionKind::None);
        }
    }
}

TEST(ViewCatalogue, MeasurementListsInTheirOrder) {
    const char* mono[] = {"ETC curve",    "Schroeder curve", "Cepstrum", "Reverb. Time",
                          "Central Time", "Clarity",         "Definition", "Level",
                          "Support",      "MTI",             "MTF"};
    const int monoData[] = {0, 1, 11, 2, 7, 4, 3, 5, 8, 9, 10};
    const char* binaural[] = {"IACC vs Time", "IACC vs Freq", "ITF",
                              "ITD vs Time",  "ITD vs Freq",  "ILD"};
    const int binauralData[] = {0, 5, 1, 2, 3, 4};
    auto entry = [](bool bin, int pos) -> const ViewDescriptor* {
        for (const ViewDescriptor& v : ViewCatalogue())
            if (v.listText && IsBinauralView(v.code) == bin && v.listPosition == pos) return &v;
        return nullptr;
    };
    for (int i = 0; i < 11; ++i) {
        const ViewDescriptor* v = entry(false, i);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_STREQ(v->listText, mono[i]);
        EXPECT_EQ(v->code & 31, monoData[i]);
    }
    for (int i = 0; i < 6; ++i) {
        const ViewDescriptor* v = entry(true, i);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_STREQ(v->listText, binaural[i]);
        EXPECT_EQ(v->code & 31, binauralData[i]);
    }
    EXPECT_EQ(entry(false, 11), nullptr);
    EXPECT_EQ(entry(true, 6), nullptr);
}

TEST(ViewCatalogue, AxesKnowWhatTheyConvert) {
    const ViewAxes time = AxesOfView(0, 0), cep = AxesOfView(107, 0), etc = AxesOfView(96, 0);
    EXPECT_TRUE(XConvertible(time, kUnitSamples, kUnitCm));
    EXPECT_FALSE(XConvertible(cep, kUnitSec, kUnitSamples));
    EXPECT_TRUE(XConvertible(cep, kUnitSec, kUnitMsec));
    EXPECT_TRUE(YConvertible(time, kUnitLinear, kUnitPercent));
    EXPECT_FALSE(YConvertible(time, kUnitLinear, kUnitDb));
    EXPECT_EQ(etc.dbLaw, 10);
    EXPECT_FALSE(YConvertible(etc, kUnitDb, kUnitDbSpl));
    EXPECT_TRUE(YConvertible(AxesOfView(32, 0), kUnitDb, kUnitDbSpl));
    EXPECT_TRUE(YConvertible(AxesOfView(64, 2), kUnitSamples, kUnitMsec));
    EXPECT_TRUE(YConvertible(AxesOfView(64, 0), kUnitRadians, kUnitDegree));
    EXPECT_FALSE(YConvertible(AxesOfView(356, 0), kUnitDb, kUnitLinear));
}

}  // namespace
