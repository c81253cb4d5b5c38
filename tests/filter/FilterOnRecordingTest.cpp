// The chain on a real measured response with a DC offset, through the plug-in state: the
// offset goes, and the decay results made before are not served again.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "filter/FilterChain.h"
#include "plugin/PlugInState.h"

namespace {

struct State : rq::PlugInState {
    State() : PlugInState(48000, 1) {
        chain.SetSampleRate(48000);
        store.filterStage = &chain;
    }
    rq::FilterChain chain;
    rq::StoreFilterTarget target{store, engine, filterApplied};
    rq::StatusRecord status;
    rq::NullProgress progress;
    const std::vector<double>& Schroeder() {
        engine.EnsureSchroeder(0, status, progress);
        return engine.Channel(0).schroeder;
    }
};

double TailMean(const std::vector<double>& x) {
    double s = 0.0;
    for (size_t i = x.size() - 5000; i < x.size(); ++i) s += x[i];
    return s / 5000.0;
}

TEST(FilterOnRecording, DcRejectTakesTheLivingRoomsOffsetOutOfItsDecay) {
    const std::string path = rqtest::SharedIr("openair_living_room_1.wav");
    if (path.empty()) GTEST_SKIP() << "the measured responses are not beside the project";
    State s;
    ASSERT_EQ(s.LoadChannel(0, path.c_str(), rq::kFileWave16, false, 48000, 1, 0, 1), 0);
    s.chain.SetSampleRate(s.SampleRate());
    const double offset = TailMean(s.store[0].samples);
    ASSERT_GT(std::fabs(offset), 100.0);  // the recording carries one
    const std::vector<double> before = s.Schroeder();

    s.chain.settings[0].dcReject = 1;
    s.chain.ApplyFilters(s.target, 0);
    EXPECT_EQ(s.filterApplied[0], 1);
    EXPECT_LT(std::fabs(TailMean(s.store[0].samples)), 0.02 * std::fabs(offset));
    // Without the offset's energy the decay reaches far lower at three quarters of the file.
    const std::vector<double> after = s.Schroeder();
    ASSERT_EQ(after.size(), before.size());
    const size_t at = after.size() * 3 / 4;
    EXPECT_LT(after[at], 0.1 * before[at]);

    // The same as a state that had the filter on when the file came in.
    State fresh;
    fresh.chain.settings[0].dcReject = 1;
    ASSERT_EQ(fresh.LoadChannel(0, path.c_str(), rq::kFileWave16, false, 48000, 1, 0, 1), 0);
    fresh.chain.SetSampleRate(fresh.SampleRate());
    fresh.chain.ApplyFilters(fresh.target, -1);
    EXPECT_EQ(fresh.store[0].samples, s.store[0].samples);
    EXPECT_EQ(fresh.Schroeder(), after);
}

}  // namespace
