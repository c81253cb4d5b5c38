// Samples from memory load as the same samples in a headerless file do: the same channels,
// selections, arrivals, rate and messages, for each of the rules a load applies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "RecordingMessages.h"
#include "TestSupport.h"
#include "ir/RawFormats.h"
#include "plugin/PlugInState.h"

namespace {

using rq::PlugInState;

// Points the state's messages at its own recorder, so each instance logs only what its own loads
// report and two states can be compared message by message.
class Recorded : public PlugInState {
public:
    Recorded() : PlugInState(48000, 1) { messages = &recorder; }
    rqtest::RecordingMessages recorder;
};

// A headerless 64-bit float file of interleaved columns.
std::vector<unsigned char> F64(const std::vector<std::vector<double>>& columns) {
    // The first column's length sets the frame count, so there must be at least one column and the
    // others must not be shorter. Columns {1, 2} and {3, 4} come out as 1, 3, 2, 4; one empty
    // column gives an empty file.
    std::vector<double> frames;
    for (size_t i = 0; i < columns[0].size(); ++i)
        for (const std::vector<double>& c : columns) frames.push_back(c[i]);
    std::vector<unsigned char> b(frames.size() * 8);
    rq::EncodeRawSamples(rq::kRawF64, frames.data(), frames.size(), b.data());
    return b;
}

// A decay with its arrival some way in.
std::vector<double> Decay(int n, int onset, double scale) {
    // Everything before the onset stays exactly zero. The cosine runs on the absolute index, so
    // the first nonzero sample is not the scale itself: onset 5 with scale 0.5 starts at 0.5 *
    // cos(1.5), about 0.035.
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    for (int i = onset; i < n; ++i)
        v[static_cast<size_t>(i)] = scale * std::exp(-(i - onset) / 900.0) * std::cos(0.3 * i);
    return v;
}

// Samples are compared exactly, without tolerance. A NaN left in either vector would fail the
// check even if both sides held it, as NaN never equals itself.
void ExpectSameChannels(const PlugInState& a, const PlugInState& b) {
    EXPECT_EQ(a.SampleRate(), b.SampleRate());
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const rq::ChannelData& x = a.Channel(c);
        const rq::ChannelData& y = b.Channel(c);
        EXPECT_EQ(x.sampleCount, y.sampleCount);
        EXPECT_EQ(x.samples, y.samples);
        EXPECT_EQ(x.loadedSamples, y.loadedSamples);
        EXPECT_EQ(x.arrivalIndex, y.arrivalIndex);
        EXPECT_EQ(x.selStart, y.selStart);
        EXPECT_EQ(x.selEnd, y.selEnd);
        EXPECT_EQ(x.fileType, y.fileType);
        EXPECT_STREQ(x.channelName, y.channelName);
    }
}

TEST(LoadSamples, AsTheSameHeaderlessFile) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> withNan = Decay(3000, 40, 0.5);
    withNan[1200] = nan;
    struct Case {
        const char* what;
        std::vector<std::vector<double>> columns;
        int rate, channel;
        bool openAll;
        int normalized;  // the channel's Normalize box
    } cases[] = {
        {"mono fractions", {Decay(5000, 100, 0.8)}, 44100, 0, false, 0},
        {"mono 16-bit scale, normalised", {Decay(5000, 7, 20000.0)}, 48000, 0, false, 1},
        {"two columns fill both", {Decay(4000, 10, 0.5), Decay(4000, 30, 0.25)}, 96000, 0, true, 0},
        {"two columns, the right's own",
         {Decay(4000, 10, 0.5), Decay(4000, 30, 0.25)},
         8000,
         1,
         false,
         0},
        {"past the length limit", {Decay(70000, 300, 0.9)}, 44100, 0, false, 0},
        {"no frames", {std::vector<double>()}, 44100, 0, false, 0},
        {"a NaN silences it", {withNan}, 44100, 0, false, 0},
    };
    const std::string dir = rqtest::TempDir("memload");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path = dir + "/in.f64";
        // The path is reused by every case, so a failed write must stop the test before the load
        // reads an earlier case's bytes.
        ASSERT_TRUE(rqtest::WriteBytes(path, F64(k.columns)));
        // A new pair for each case keeps rates, channels and messages from carrying over.
        Recorded fromFile, fromMemory;
        // The box is set before either load, so both start from the same setting.
        for (PlugInState* s :
             {static_cast<PlugInState*>(&fromFile), static_cast<PlugInState*>(&fromMemory)})
            s->Channel(k.channel).normalized = k.normalized;
        const int count = static_cast<int>(k.columns.size());
        EXPECT_EQ(fromFile.LoadChannel(k.channel, path.c_str(), rq::kFileFloat64, false, k.rate,
                                       count, k.openAll ? 1 : 0, rq::kFileFloat64),
                  0);
        // The file type is left at its default, which the comparison expects to match that of the
        // headerless file.
        rq::MemorySamples m;
        m.columns = k.columns;
        m.rate = k.rate;
        m.path = path;
        EXPECT_EQ(fromMemory.LoadSamples(k.channel, m, k.openAll), 0);
        ExpectSameChannels(fromFile, fromMemory);
        EXPECT_EQ(fromFile.recorder.Texts(), fromMemory.recorder.Texts());
    }
    // What the rules did, once each.
    Recorded s;
    // Agreement alone would also hold if both loads were wrong in the same way, so these checks
    // pin absolute results: of 70000 samples the last 4464 are dropped.
    rq::MemorySamples m;
    m.columns = {Decay(70000, 300, 0.9)};
    m.rate = 44100;
    ASSERT_EQ(s.LoadSamples(0, m, false), 0);
    EXPECT_EQ(s.Channel(0).sampleCount, 65536);
    ASSERT_EQ(s.recorder.Texts().size(), 1u);
    EXPECT_EQ(s.recorder.Texts()[0],
              "The file exceeds the limit allowed (65536 samples).\nThe data will be truncated.");
    m.columns = {withNan};
    // Without this the truncation message would still be in the list compared below.
    s.recorder.shown.clear();
    ASSERT_EQ(s.LoadSamples(0, m, false), 0);
    EXPECT_EQ(s.recorder.Texts(), std::vector<std::string>{"Data Overflow"});
    // One NaN at index 1200 zeroes the whole channel, not just that sample.
    for (double v : s.Channel(0).samples) ASSERT_EQ(v, 0.0);
    rqtest::RemoveTree(dir);
}

TEST(LoadSamples, RefusesARateOutOfRangeAndBadColumnsAndKeepsTheChannel) {
    Recorded s;
    rq::MemorySamples m;
    m.columns = {Decay(2000, 5, 0.5)};
    m.rate = 44100;
    ASSERT_EQ(s.LoadSamples(0, m, false), 0);
    // A copy, not a reference, so a refused load that altered the channel would show.
    const std::vector<double> before = s.Channel(0).samples;
    // Zero, a negative rate, and the first value above the upper limit.
    for (int rate : {0, -8000, 1000001}) {
        SCOPED_TRACE(rate);
        s.recorder.shown.clear();
        // Length, onset and scale differ from the loaded samples, so a refused load that stored
        // anything would be noticed.
        rq::MemorySamples bad = m;
        bad.columns = {Decay(3000, 50, 0.25)};
        bad.rate = rate;
        EXPECT_EQ(s.LoadSamples(0, bad, false), -1);
        ASSERT_EQ(s.recorder.Texts().size(), 1u);
        EXPECT_EQ(s.recorder.Texts()[0],
                  "The sample rate " + std::to_string(rate) +
                      " Hz is outside 1 to 1000000 Hz.\nFile will not be open");
        EXPECT_EQ(s.Channel(0).samples, before);
        EXPECT_EQ(s.SampleRate(), 44100);
    }
    // Three columns are more than the two channels can take; no columns and channel index 2 are
    // refused as well.
    rq::MemorySamples three = m;
    three.columns = {Decay(10, 0, 1), Decay(10, 0, 1), Decay(10, 0, 1)};
    EXPECT_EQ(s.LoadSamples(0, three, true), -1);
    rq::MemorySamples none = m;
    none.columns.clear();
    EXPECT_EQ(s.LoadSamples(1, none, false), -1);
    EXPECT_EQ(s.LoadSamples(2, m, false), -1);
    EXPECT_EQ(s.Channel(0).samples, before);
    EXPECT_TRUE(s.Channel(1).Empty());
}

TEST(LoadSamples, TheNamesAndCalibrationTheSamplesCameWith) {
    Recorded s;
    rq::MemorySamples m;
    m.columns = {Decay(2000, 5, 0.5), Decay(2000, 9, 0.5)};
    m.rate = 48000;
    // No such file is created here: the samples come from memory and the path only labels them.
    m.path = "session.ses";
    m.fileType = rq::kFileSession;
    m.names[0] = "session.ses Mic 1";
    m.names[1] = "session.ses Mic 2";
    m.splOffsetDb[1] = 94.0;
    m.splReference[1] = 0.5;
    // Only the left flag is cleared; the right keeps its default, expected to be 1 below.
    m.splAvailable[0] = 0;
    ASSERT_EQ(s.LoadSamples(0, m, true), 0);
    EXPECT_STREQ(s.Channel(0).channelName, "session.ses Mic 1");
    EXPECT_STREQ(s.Channel(1).channelName, "session.ses Mic 2");
    EXPECT_STREQ(s.Channel(1).filePath, "session.ses");
    EXPECT_EQ(s.Channel(1).fileType, rq::kFileSession);
    EXPECT_EQ(s.Channel(0).splAvailable, 0);
    EXPECT_EQ(s.Channel(1).splAvailable, 1);
    EXPECT_DOUBLE_EQ(s.Channel(1).splOffsetDb, 94.0);
    EXPECT_DOUBLE_EQ(s.Channel(1).splReference, 0.5);
    // Without names, as the file load names a column of two.
    m.names[0].clear();
    // With its name empty, the left channel is named from the path plus its side, even though only
    // one column is loaded.
    ASSERT_EQ(s.LoadSamples(0, m, false), 0);
    EXPECT_STREQ(s.Channel(0).channelName, "session.ses (LEFT channel)");
}

}  // namespace
