// The results engine: records made once and kept, the status record, cancel, the drops by
// invalidation mode and by sample rate, and the lag curves of a pair.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestSupport.h"
#include "analysis/Decay.h"
#include "engine/Results.h"

namespace {

using rq::ChannelStore;
using rq::ResultsEngine;
using rq::StatusRecord;

constexpr int kRate = 48000;

std::vector<double> Decay(int n, double t60, unsigned seed) {
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    unsigned s = seed;
    for (int i = 50; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = (((s >> 8) & 0xFFFF) / 32768.0 - 1.0) * std::exp(-6.9 * (i - 50) / (t60 * kRate));
    }
    x[50] = 1.0;
    return x;
}

struct Pair {
    ChannelStore store;
    ResultsEngine engine{store, kRate, rq::kThirdOctaveBands};
    rq::NullProgress quiet;
    Pair(int n = 9600) {
        for (int c = 0; c < 2; ++c) {
            store.Fill(c, Decay(n, 0.3, 7u + static_cast<unsigned>(c)));
            store.Prepare(c, rq::kFileFloat64);
        }
    }
};

TEST(StatusRecord, CountsApartSoManyNothingsNeverReadAsACancel) {
    StatusRecord r;
    for (int i = 0; i < 10; ++i) r.Add(rq::kStatusNothing);
    EXPECT_FALSE(r.Cancelled());
    EXPECT_TRUE(r.Incomplete());
    EXPECT_EQ(r.Summary(), rq::kStatusNothing);
    r.Add(rq::kStatusDone);
    EXPECT_EQ(r.Summary(), rq::kStatusNothing);
    r.Add(rq::kStatusCancelled);
    EXPECT_EQ(r.Summary(), rq::kStatusCancelled);
    StatusRecord fine;
    fine.Add(rq::kStatusDone);
    EXPECT_EQ(fine.Summary(), rq::kStatusDone);
    EXPECT_FALSE(fine.Incomplete());
}

TEST(ResultsEngine, RecordsAreMadeOnceAndMatchTheirKernels) {
    Pair p;
    StatusRecord st;
    ASSERT_TRUE(p.engine.EnsureSchroeder(0, st, p.quiet));
    ASSERT_TRUE(p.engine.EnsureReverb(0, st, p.quiet));
    const int calls = p.engine.kernelCalls;
    EXPECT_TRUE(p.engine.EnsureSchroeder(0, st, p.quiet));
    EXPECT_TRUE(p.engine.EnsureReverb(0, st, p.quiet));
    EXPECT_EQ(p.engine.kernelCalls, calls);
    EXPECT_EQ(st.Summary(), rq::kStatusDone);

    std::vector<double> direct;
    rq::SchroederCurve(p.store[0].All(), direct);
    EXPECT_EQ(p.engine.Channel(0).schroeder, direct);
    // A decay of 0.3 s gives a reverberation time near it (the oracle tests of the kernel
    // hold the exact numbers).
    EXPECT_NEAR(p.engine.Channel(0).room.t30, 0.3, 0.05);
}

TEST(ResultsEngine, ATooShortRangeKeepsItsStatusForTheCaller) {
    ChannelStore store;
    store.Fill(0, {0.0, 1.0, 0.5});  // arrival at 1: two samples to the selection end
    store.Prepare(0, rq::kFileFloat64);
    ResultsEngine engine(store, kRate, rq::kOctaveBands);
    rq::NullProgress quiet;
    StatusRecord st;
    EXPECT_TRUE(engine.EnsureEnergy(0, st, quiet));  // broadband values only
    EXPECT_EQ(engine.Channel(0).energyStatus, rq::kStatusNothing);
    EXPECT_EQ(st.Summary(), rq::kStatusNothing);
    EXPECT_FALSE(st.Cancelled());
}

TEST(ResultsEngine, ACancelLeavesTheRecordMissingAndTheNextCallMakesIt) {
    Pair p;
    rqtest::ScriptedProgress cancel(3);
    StatusRecord st;
    EXPECT_FALSE(p.engine.EnsureEnergy(0, st, cancel));
    EXPECT_TRUE(st.Cancelled());
    EXPECT_FALSE(p.engine.Channel(0).room.energyParamsValid);
    // Once a record holds a cancel, nothing more is asked of the kernels.
    const int calls = p.engine.kernelCalls;
    EXPECT_FALSE(p.engine.EnsureSpeech(1, st, p.quiet));
    EXPECT_EQ(p.engine.kernelCalls, calls);

    StatusRecord again;
    EXPECT_TRUE(p.engine.EnsureEnergy(0, again, p.quiet));
    EXPECT_EQ(again.Summary(), rq::kStatusDone);
}

TEST(ResultsEngine, DropsFollowTheInvalidationModes) {
    for (int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        Pair p;
        StatusRecord st;
        const rq::SpectrumSettings s{1024, 1, 0};
        ASSERT_TRUE(p.engine.EnsureMagnitude(0, s, st, p.quiet));
        ASSERT_TRUE(p.engine.EnsureEtc(0, st, p.quiet));
        ASSERT_TRUE(p.engine.EnsureEnergy(0, st, p.quiet));
        ASSERT_TRUE(p.engine.EnsureSpeech(0, st, p.quiet));
        ASSERT_TRUE(p.engine.EnsureIacc(48, st, p.quiet));
        ASSERT_TRUE(p.engine.EnsureEtc(1, st, p.quiet));
        const double alcons = p.engine.Channel(0).alcons;
        p.engine.Drop(0, mode);
        const rq::ChannelResults& r = p.engine.Channel(0);
        EXPECT_TRUE(r.spectrum.empty() && r.magnitude.empty());
        EXPECT_FALSE(r.room.energyParamsValid);
        EXPECT_TRUE(p.engine.Pair().iaccCurve.empty());
        const bool decayDropped = mode == 0 || mode == 2;
        EXPECT_EQ(r.etc.empty(), decayDropped);
        EXPECT_EQ(!r.speech.speechValid, decayDropped);
        EXPECT_DOUBLE_EQ(r.alcons, alcons);                 // the last ALcons stays
        EXPECT_FALSE(p.engine.Channel(1).etc.empty());      // the other channel is untouched
    }
}

TEST(ResultsEngine, ANewRateRebuildsTheBanksAndDropsWhatDependsOnIt) {
    Pair p;
    StatusRecord st;
    const rq::SpectrumSettings s{1024, 0, 0};
    ASSERT_TRUE(p.engine.EnsureMagnitude(0, s, st, p.quiet));
    ASSERT_TRUE(p.engine.EnsureReverb(0, st, p.quiet));
    ASSERT_TRUE(p.engine.EnsureErbLags(48, st, p.quiet));
    ASSERT_TRUE(p.engine.EnsureEtc(0, st, p.quiet));
    const int erbAt48k = p.engine.Erb().erbChannelCount;
    p.engine.SetSampleRate(16000);
    EXPECT_EQ(p.engine.SampleRate(), 16000);
    // Third-octave bands up to 8 kHz and fewer gammatone channels below 8 kHz.
    EXPECT_EQ(p.engine.Bands().bandCount, 20);
    EXPECT_LT(p.engine.Erb().erbChannelCount, erbAt48k);
    const rq::ChannelResults& r = p.engine.Channel(0);
    EXPECT_FALSE(r.room.reverbValid);
    EXPECT_TRUE(r.magnitude.empty());
    EXPECT_FALSE(r.spectrum.empty());  // the bins do not depend on the rate
    EXPECT_FALSE(r.etc.empty());
    EXPECT_TRUE(p.engine.Pair().iaccLagErb.empty());
}

TEST(ResultsEngine, LagCurvesFollowTheLagRangeAndASpectrumItsLength) {
    Pair p;
    StatusRecord st;
    ASSERT_TRUE(p.engine.EnsureIacc(48, st, p.quiet));
    EXPECT_EQ(p.engine.Pair().iaccCurve.size(), 97u);
    ASSERT_TRUE(p.engine.EnsureIacc(10, st, p.quiet));
    EXPECT_EQ(p.engine.Pair().iaccCurve.size(), 21u);

    ASSERT_TRUE(p.engine.EnsureSpectrum(1, {1024, 0, 0}, st, p.quiet));
    ASSERT_TRUE(p.engine.EnsureSpectrum(1, {2048, 0, 0}, st, p.quiet));
    EXPECT_EQ(p.engine.Channel(1).spectrum.size(), 2048u);
    EXPECT_EQ(p.engine.Channel(1).fftLength, 2048);
}

TEST(ResultsEngine, PairResultsNeedBothChannels) {
    ChannelStore store;
    store.Fill(0, Decay(4800, 0.2, 1));
    store.Prepare(0, rq::kFileFloat64);
    ResultsEngine engine(store, kRate, rq::kThirdOctaveBands);
    rq::NullProgress quiet;
    StatusRecord st;
    EXPECT_FALSE(engine.PairEligible());
    EXPECT_FALSE(engine.EnsureIacc(48, st, quiet));
    EXPECT_FALSE(engine.EnsureErbDifferences(st, quiet));
    EXPECT_EQ(engine.kernelCalls, 0);
}

TEST(ResultsEngine, TrustRecordsFollowTheMethodTheDropsAndTheStoreLimit) {
    Pair p;
    StatusRecord st;
    ASSERT_TRUE(p.engine.EnsureDecayReport(0, rq::kDecayLundeby, st, p.quiet));
    ASSERT_TRUE(p.engine.EnsureIsoIacc(st, p.quiet));
    const int calls = p.engine.kernelCalls;
    ASSERT_TRUE(p.engine.EnsureDecayReport(0, rq::kDecayLundeby, st, p.quiet));
    ASSERT_TRUE(p.engine.EnsureIsoIacc(st, p.quiet));
    EXPECT_EQ(p.engine.kernelCalls, calls);  // kept
    EXPECT_EQ(p.engine.Channel(0).decay.bands.size(),
              static_cast<std::size_t>(p.engine.Bands().bandCount));
    // Another method is another report.
    ASSERT_TRUE(p.engine.EnsureDecayReport(0, rq::kDecayPlain, st, p.quiet));
    EXPECT_EQ(p.engine.Channel(0).decay.method, rq::kDecayPlain);
    EXPECT_EQ(p.engine.kernelCalls, calls + 1);
    // Whatever drops the room-acoustic sets and the pair drops these too.
    p.engine.Drop(0, rq::kInvalidateSelection);
    EXPECT_FALSE(p.engine.Channel(0).decay.valid);
    EXPECT_FALSE(p.engine.IsoIacc().valid);

    // A channel over the plug-in's limit takes part in pair results only under a raised
    // store limit.
    Pair longPair(rq::kMaxSamples + 100);
    EXPECT_FALSE(longPair.engine.EnsureIsoIacc(st, longPair.quiet));
    longPair.store.sampleLimit = rq::kLongestSamples;
    EXPECT_TRUE(longPair.engine.EnsureIsoIacc(st, longPair.quiet));
}

}  // namespace
