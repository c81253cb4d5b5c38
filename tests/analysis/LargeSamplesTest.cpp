// Samples far outside the usual scales: the room-acoustic, speech and binaural kernels give
// the same ratios as for the same response at an ordinary scale, never NaN or infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/Binaural.h"
#include "analysis/DecayAssessment.h"
#include "analysis/IsoIacc.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"

namespace {

constexpr int kFs = 16000;

// The seed is fixed, so every call yields the same noise sequence and two responses differ only by
// the factor scale. The generator relies on unsigned wraparound, and its top 24 bits map to [-0.5,
// 0.5). The envelope loses 60 dB in 0.3 s, which is 4800 samples, so the 8000 samples span 100 dB.
std::vector<double> Response(double scale) {
    std::vector<double> x(8000);
    uint32_t s = 4242;
    for (size_t i = 0; i < x.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = scale * ((s >> 8) / 16777216.0 - 0.5) * std::pow(10.0, -3.0 * i / kFs / 0.3);
    }
    return x;
}

// selEnd is the index of the last sample, 7999 here, not the count.
rq::ChannelRange Whole(const std::vector<double>& x) {
    rq::ChannelRange ch;
    ch.samples = x;
    ch.selEnd = static_cast<int>(x.size()) - 1;
    ch.sampleRate = kFs;
    return ch;
}

// The absolute term 1e-12 keeps the tolerance above zero when the ordinary value is 0. The
// finiteness check also catches a big value that matches an infinite ordinary one.
void ExpectSameRatio(double big, double ordinary, const char* what, double scale) {
    EXPECT_TRUE(std::isfinite(big)) << what << " at " << scale;
    EXPECT_NEAR(big, ordinary, 1e-6 * std::fabs(ordinary) + 1e-12) << what << " at " << scale;
}

TEST(LargeSamples, RatiosDoNotDependOnTheScale) {
    // The reference results and both filter banks are built once, so each scale below differs from
    // them only in its samples.
    const std::vector<double> ref = Response(1.0);
    rq::BandBank bank;
    rq::BuildBandFilters(bank, 7, kFs);
    rq::ErbBank erb;
    rq::BuildErbFilters(erb, kFs);
    rq::RoomParams r0;
    rq::ComputeEnergyParameters(Whole(ref), bank, r0);
    rq::ComputeReverberation(Whole(ref), bank, r0);
    rq::SpeechResult s0;
    rq::ComputeSpeechIndices(Whole(ref), s0);
    std::vector<double> c0, itd0, ild0;
    rq::NormalisedCrossCorrelation(16, ref, ref, c0);
    rq::ErbTimeAndLevelDifferences(erb, kFs, ref, ref, itd0, ild0, 8);

    // Squaring leaves the double range at each scale: 1e160 and -1e300 overflow, 1e-160 gives
    // about 1e-320, a denormal with few digits left, and 1e-300 becomes 0. The negative scale also
    // flips the polarity.
    for (double scale : {1e160, -1e300, 1e-160, 1e-300}) {
        const std::vector<double> x = Response(scale);
        rq::RoomParams r;
        rq::ComputeEnergyParameters(Whole(x), bank, r);
        rq::ComputeReverberation(Whole(x), bank, r);
        ExpectSameRatio(r.edt, r0.edt, "EDT", scale);
        ExpectSameRatio(r.t30, r0.t30, "T30", scale);
        ExpectSameRatio(r.c80, r0.c80, "C80", scale);
        ExpectSameRatio(r.d50, r0.d50, "D50", scale);
        ExpectSameRatio(r.ts, r0.ts, "Ts", scale);
        ExpectSameRatio(r.st1, r0.st1, "ST1", scale);
        ExpectSameRatio(r.t20Band[3], r0.t20Band[3], "T20 1 kHz", scale);
        ExpectSameRatio(r.c50Band[3], r0.c50Band[3], "C50 1 kHz", scale);

        rq::SpeechResult s;
        rq::ComputeSpeechIndices(Whole(x), s);
        ExpectSameRatio(s.sti, s0.sti, "STI", scale);
        ExpectSameRatio(s.rasti, s0.rasti, "RaSTI", scale);

        std::vector<double> c, itd, ild;
        rq::NormalisedCrossCorrelation(16, x, x, c);
        // With lags up to 16 on either side, index 16 is the unshifted position.
        ExpectSameRatio(c[16], c0[16], "IACC at lag 0", scale);
        rq::ErbTimeAndLevelDifferences(erb, kFs, x, x, itd, ild, 8);
        ExpectSameRatio(ild[4], ild0[4], "ILD", scale);

        const rq::DecayQuality q = rq::AssessDecay(x, kFs, rq::kDecayLundeby);
        EXPECT_TRUE(std::isfinite(q.t30.seconds) && q.t30.seconds > 0.0) << scale;
        rq::IsoIaccResult iso;
        rq::ComputeIsoIacc(x, x, 0, 0, kFs, iso);
        // Both ears get the same signal, so the expected value is exactly 1 and needs no reference
        // run.
        ExpectSameRatio(iso.broadband.all.iacc, 1.0, "IACC", scale);
    }
    // The loop uses the bank on every pass, so it is released only after the last one.
    rq::FreeBandFilters(bank);
}

}  // namespace
