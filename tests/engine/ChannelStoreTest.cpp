// The channel store: the one pipeline (loaded -> filter stage -> Normalize), preparation,
// swapping and the file scale of a save.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ChannelStore.h"

namespace {

using rq::ChannelStore;

// A filter stage that remembers how often it ran and adds what it was given before: a
// pipeline that carried state from one run to the next would show it.
class CountingStage final : public rq::SampleStage {
public:
    void Apply(int channel, std::vector<double>& samples) override {
        ++runs[channel];
        for (double& v : samples) v = 2.0 * v + carry;
        carry += 1.0;  // a stateful stage: only its first run after a reset is clean
    }
    int runs[2] = {0, 0};
    double carry = 0.0;
};

TEST(ChannelStore, PipelineFiltersThenNormalizesAlwaysFromTheLoadedSamples) {
    ChannelStore store;
    CountingStage stage;
    store.filterStage = &stage;
    store.Fill(0, {16384.0, -8192.0, 0.0});
    store[0].normalized = 1;
    EXPECT_FALSE(store.Prepare(0, rq::kFileWave16));
    EXPECT_EQ(stage.runs[0], 1);
    EXPECT_EQ(store[0].samples, (std::vector<double>{1.0, -0.5, 0.0}));  // x 2, / 32768
    EXPECT_EQ(store[0].loadedSamples, (std::vector<double>{16384.0, -8192.0, 0.0}));

    // Re-deriving starts from the loaded samples again (the stage sees them, not its own
    // output), so only the stage's own carry shows.
    stage.carry = 0.0;
    store.DeriveWorkingSamples(0);
    EXPECT_EQ(store[0].samples, (std::vector<double>{1.0, -0.5, 0.0}));
    EXPECT_EQ(stage.runs[0], 2);
    EXPECT_EQ(stage.runs[1], 0);
}

TEST(ChannelStore, NormalizeThereAndBackIsExactAtEveryFullScale) {
    for (double scale : {32768.0, 2147483392.0}) {
        ChannelStore store(scale);
        const std::vector<double> loaded = {12345.0, -3.0, 32767.0, 0.5, -2147483392.0};
        store.Fill(1, loaded);
        store.Prepare(1, rq::kFileInt32);
        for (int k = 0; k < 50; ++k) {
            store[1].normalized = 1 - store[1].normalized;
            store.DeriveWorkingSamples(1);
        }
        EXPECT_EQ(store[1].samples, loaded) << scale;  // 50 toggles: back where it started
        store[1].normalized = 1;
        store.DeriveWorkingSamples(1);
        EXPECT_EQ(store.FileScaleSamples(1), loaded) << scale;
    }
}

TEST(ChannelStore, PrepareSelectsTheWholeFileAndFindsTheArrival) {
    ChannelStore store;
    store.Fill(0, {0, 0, 0.2, 1.0, 0.5});
    EXPECT_FALSE(store.Prepare(0, rq::kFileFloat32));
    EXPECT_EQ(store[0].selStart, 0);
    EXPECT_EQ(store[0].selEnd, 4);
    EXPECT_EQ(store[0].selectorEnd, 4);
    EXPECT_EQ(store[0].arrivalIndex, 2);
    EXPECT_EQ(store[0].fileType, rq::kFileFloat32);
    EXPECT_EQ(store[0].Selection().size(), 5u);
    EXPECT_TRUE(store[0].RoomEligible());
}

TEST(ChannelStore, SwapKeepsColoursAndResetKeepsTheLabelTypeAndNormalize) {
    ChannelStore store;
    store[0].curveColours[0] = 1;
    store[1].curveColours[0] = 2;
    store.Fill(0, {1, 2});
    store.Fill(1, {3});
    std::strcpy(store[0].channelName, "a");
    store.SwapChannels();
    EXPECT_EQ(store[0].sampleCount, 1);
    EXPECT_EQ(store[1].sampleCount, 2);
    EXPECT_STREQ(store[1].channelName, "a");
    EXPECT_EQ(store[0].curveColours[0], 1u);
    EXPECT_EQ(store[1].curveColours[0], 2u);
    EXPECT_STREQ(store[0].channelLabel, "right");  // the label travels with its record

    store[1].fileType = rq::kFileInt16;
    store[1].normalized = 1;
    store.Reset(1);
    EXPECT_EQ(store[1].sampleCount, 0);
    EXPECT_TRUE(store[1].loadedSamples.empty());
    EXPECT_EQ(store[1].channelName[0], 0);
    EXPECT_EQ(store[1].fileType, rq::kFileInt16);
    EXPECT_EQ(store[1].normalized, 1);
    EXPECT_STREQ(store[1].channelLabel, "left");
}

}  // namespace
