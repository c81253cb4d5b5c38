// The plug-in state: construction, invalidation, preparation, Normalize / Invert / Clear,
// the persisted block, and loading files into channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "RecordingMessages.h"
#include "TestSupport.h"
#include "ir/FileIo.h"
#include "plugin/PlugInState.h"

namespace {

using rq::ChannelData;
using rq::PlugInState;

// A state with a recorder for messages, a graph its commands build on, and a log of what it
// tells the shell.
class TestState : public PlugInState {
public:
    explicit TestState(int rate = 48000, int format = 1) : PlugInState(rate, format) {
        messages = &recorder;
        viewGraph = &graph;
    }
    rqtest::RecordingMessages recorder;
    rq::GraphModel graph;
    std::string names[2];
    int firstLoads = 0, loadedEvents = 0;
    int ViewRuns() const { return builds; }

protected:
    void ShowChannelName(int c, const char* text) override { names[c] = text; }
    void OnChanged(unsigned changes) override {
        if (changes & rq::kChangedFirstLoad) ++firstLoads;
        if (changes & rq::kChangedLoaded) ++loadedEvents;
    }
};

void Put16(std::vector<unsigned char>& b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    Put16(b, static_cast<int>(v & 0xFFFF));
    Put16(b, static_cast<int>(v >> 16));
}

// A 16-bit PCM wave file with `channels` interleaved channels; frame i of channel k holds
// values[k][i].
std::vector<unsigned char> Wave(int rate, const std::vector<std::vector<int>>& values) {
    const int ch = static_cast<int>(values.size());
    const int frames = static_cast<int>(values[0].size());
    std::vector<unsigned char> b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    Put32(b, 36 + frames * ch * 2);
    tag("WAVE");
    tag("fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, ch);
    Put32(b, rate);
    Put32(b, rate * ch * 2);
    Put16(b, ch * 2);
    Put16(b, 16);
    tag("data");
    Put32(b, frames * ch * 2);
    for (int i = 0; i < frames; ++i)
        for (int k = 0; k < ch; ++k) Put16(b, values[k][i]);
    return b;
}

class StateFiles : public ::testing::Test {
protected:
    void SetUp() override { dir = rqtest::TempDir("state"); }
    std::string File(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::string p = dir + "/" + name;
        EXPECT_TRUE(rqtest::WriteBytes(p, bytes));
        return p;
    }
    std::string dir;
};

TEST(PlugInStateInit, ConstantTablesAndInitialValues) {
    TestState s(44100, 1);
    EXPECT_EQ(s.SampleRate(), 44100);
    EXPECT_DOUBLE_EQ(s.store.fullScale, 32768.0);
    EXPECT_DOUBLE_EQ(s.store.invFullScale, 1.0 / 32768.0);
    EXPECT_STREQ(s.windowTable[5].name, "Tukey 25%");
    EXPECT_STREQ(s.windowTable[8].name, "Tukey 90%");
    EXPECT_STREQ(s.windowTable[3].name, "Blackman");
    EXPECT_DOUBLE_EQ(s.octaveEdges[0], 22.09709);
    EXPECT_DOUBLE_EQ(s.octaveEdges[10], 22627.417);
    EXPECT_DOUBLE_EQ(s.thirdOctaveEdges[1], 27.84058);
    EXPECT_DOUBLE_EQ(s.thirdOctaveEdges[2], 35.07694);
    EXPECT_DOUBLE_EQ(s.thirdOctaveEdges[29], 17959.39277);
    EXPECT_DOUBLE_EQ(s.modulationFrequencies[13], 12.5);
    EXPECT_EQ(s.smoothingChoices[9], 3000);
    EXPECT_EQ(s.maxLagSamples, 44);
    EXPECT_EQ(s.options.fftLength, 4096);
    EXPECT_EQ(s.options.selectedBand, -99);
    EXPECT_EQ(s.options.bandDivision, 21);
    EXPECT_EQ(s.openOptions.rawSampleRate, 44100);
    EXPECT_EQ(s.openOptions.filterIndex, 1);
    EXPECT_EQ(s.sessionItem[0], -1);
    EXPECT_EQ(s.ambientItem[1], -1);
    EXPECT_STREQ(s.store[0].channelLabel, "left");
    EXPECT_STREQ(s.store[1].channelLabel, "right");
    EXPECT_EQ(s.store[0].curveColours[0], 0xFFFFFFu);
    EXPECT_EQ(s.store[1].curveColours[0], 0x2727FDu);
    EXPECT_DOUBLE_EQ(s.engine.Channel(0).alcons, 150.0);
    EXPECT_GT(s.Bands().bandCount, 0);
    EXPECT_GT(s.Erb().erbChannelCount, 0);
    // Slots: spectrum shows dB of a linear base; ETC msec/dB over sec/linear.
    EXPECT_EQ(s.viewSlots[1].viewCode, 32);
    EXPECT_EQ(s.viewSlots[1].yUnit, rq::kUnitDb);
    EXPECT_EQ(s.viewSlots[1].rangeYUnit, rq::kUnitLinear);
    EXPECT_EQ(s.viewSlots[6].xUnit, rq::kUnitMsec);
    EXPECT_EQ(s.viewSlots[6].rangeXUnit, rq::kUnitSec);
    EXPECT_EQ(s.viewSlots[22].viewCode, 107);
    EXPECT_DOUBLE_EQ(s.viewSlots[22].xMax, 0.1);
    EXPECT_EQ(s.viewSlots[22].rangeSaved, 0);
}

TEST(PlugInStateInit, HostFormatTwoSelectsThe32BitFullScale) {
    TestState s(48000, 2);
    EXPECT_DOUBLE_EQ(s.store.fullScale, 2147483392.0);
    EXPECT_DOUBLE_EQ(s.store.invFullScale, 1.0 / 2147483392.0);
}

// Loaded samples that become the working samples unchanged (no Normalize, no filter).
void FillChannel(PlugInState& s, int c, std::vector<double> v) {
    s.store.Fill(c, std::move(v));
    s.store.DeriveWorkingSamples(c);
}

void GiveResults(PlugInState& s, int c) {
    rq::ChannelResults& r = s.engine.Channel(c);
    r.spectrum.assign(8, 1.0);
    r.magnitude.assign(5, 1.0);
    r.cepstrum.assign(8, 1.0);
    r.fftLength = 8;
    r.room.t30Band.assign(7, 1.0);
    r.room.reverbValid = r.room.energyParamsValid = true;
    r.etc.assign(4, 1.0);
    r.schroeder.assign(4, 1.0);
    r.speech.speechValid = true;
    s.engine.Pair().iaccCurve.assign(3, 1.0);
    s.engine.Pair().itfCurve.assign(3, 1.0);
}

TEST(InvalidateChannel, ModesDropWhatTheyShould) {
    struct Case {
        int mode;
        bool samplesKept, decayKept;
    };
    for (Case k : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false},
                   Case{3, true, true}, Case{4, true, true}}) {
        SCOPED_TRACE(k.mode);
        TestState s;
        FillChannel(s, 0, {1, 2, 3, 4});
        std::strcpy(s.store[0].filePath, "x.wav");
        s.sessionItem[0] = 3;
        s.ambientItem[0] = 4;
        GiveResults(s, 0);
        s.InvalidateChannel(0, k.mode);
        const ChannelData& ch = s.store[0];
        const rq::ChannelResults& r = s.engine.Channel(0);
        EXPECT_TRUE(r.spectrum.empty() && r.magnitude.empty() && r.cepstrum.empty());
        EXPECT_EQ(r.fftLength, 0);
        EXPECT_TRUE(r.room.t30Band.empty());
        EXPECT_FALSE(r.room.reverbValid);
        EXPECT_FALSE(r.room.energyParamsValid);
        EXPECT_TRUE(s.engine.Pair().iaccCurve.empty());
        EXPECT_TRUE(s.engine.Pair().itfCurve.empty());
        EXPECT_EQ(ch.sampleCount == 4, k.samplesKept);
        EXPECT_EQ(!r.etc.empty(), k.decayKept);
        EXPECT_EQ(!r.schroeder.empty(), k.decayKept);
        EXPECT_EQ(r.speech.speechValid, k.decayKept);
        EXPECT_EQ(s.sessionItem[0] == -1, !k.samplesKept);
        EXPECT_EQ(ch.filePath[0] == 0, !k.samplesKept);
    }
}

TEST(PrepareChannel, ArrivalRule) {
    struct Case {
        const char* what;
        std::vector<double> samples;
        int arrival;
    };
    const Case cases[] = {
        {"peak first", {30000, 5, -7, 3}, 0},
        {"all zero", {0, 0, 0, 0, 0}, 5},
        // Peak 1.5: G = 1, so 0.01 > 0.008 counts although it is under 10 % of the peak.
        {"float data, G rule", {0, 0.005, 0.01, 1.5}, 2},
        // 16-bit data: 0.008 x 32768 = 262.1; 300 exceeds it before the 10 % level.
        {"16-bit, full-scale rule", {0, 100, 300, 20000}, 2},
        {"10 percent rule", {0, 50, 250, 2000}, 2},
        {"negative peak", {0, -1, -40, -300}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestState s;
        FillChannel(s, 0, k.samples);
        s.PrepareChannel(0, rq::kFileWave16);
        EXPECT_EQ(s.store[0].arrivalIndex, k.arrival);
        EXPECT_EQ(s.store[0].selStart, 0);
        EXPECT_EQ(s.store[0].selEnd, static_cast<int>(k.samples.size()) - 1);
        EXPECT_EQ(s.store[0].selectorEnd, static_cast<int>(k.samples.size()) - 1);
        EXPECT_EQ(s.store[0].fileType, 1);
        EXPECT_EQ(s.store[0].loadedSamples, k.samples);
        EXPECT_TRUE(s.recorder.shown.empty());
    }
}

TEST(PrepareChannel, NonFiniteOrPositiveDenormalSilencesTheChannel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double denormal = std::numeric_limits<double>::denorm_min();
    for (double bad : {nan, inf, -inf, denormal}) {
        SCOPED_TRACE(bad);
        TestState s;
        FillChannel(s, 0, {1.0, 2.0, bad, 4.0});
        s.PrepareChannel(0, rq::kFileFloat64);
        EXPECT_EQ(s.store[0].sampleCount, 4);
        EXPECT_EQ(s.store[0].samples, std::vector<double>(4, 0.0));
        // The loaded copy is the checked one: deriving again (as the filter chain does)
        // cannot bring the bad value back.
        EXPECT_EQ(s.store[0].loadedSamples, std::vector<double>(4, 0.0));
        s.store.DeriveWorkingSamples(0);
        EXPECT_EQ(s.store[0].samples, std::vector<double>(4, 0.0));
        ASSERT_EQ(s.recorder.Texts(), std::vector<std::string>{"Data Overflow"});
        EXPECT_EQ(s.recorder.shown[0].caption, "Warning");
        EXPECT_EQ(s.store[0].arrivalIndex, 4);
    }
    // Negative denormals are not flagged.
    TestState s;
    FillChannel(s, 0, {1.0, -std::numeric_limits<double>::denorm_min(), 4.0});
    s.PrepareChannel(0, rq::kFileFloat64);
    EXPECT_TRUE(s.recorder.shown.empty());
}

TEST(PrepareChannel, NormalizedChannelIsScaled) {
    TestState s;
    s.store[0].normalized = 1;
    FillChannel(s, 0, {16384.0, -32768.0});
    s.PrepareChannel(0, rq::kFileWave16);
    EXPECT_DOUBLE_EQ(s.store[0].samples[0], 0.5);
    EXPECT_DOUBLE_EQ(s.store[0].samples[1], -1.0);
    EXPECT_DOUBLE_EQ(s.store[0].loadedSamples[0], 16384.0);  // before normalisation
}

TEST(Normalize, ThereAndBackAndOnAnEmptyChannel) {
    TestState s;
    std::vector<double> src = {12345.0, -3.0, 32767.0, 0.5};
    FillChannel(s, 1, src);
    s.engine.Channel(1).etc.assign(4, 1.0);
    s.SetNormalize(1, 1);
    EXPECT_EQ(s.store[1].normalized, 1);
    EXPECT_NEAR(s.store[1].samples[0], 12345.0 / 32768.0, 1e-15);
    EXPECT_TRUE(s.engine.Channel(1).etc.empty());  // selection/normalisation invalidation
    s.SetNormalize(1, 0);
    for (size_t i = 0; i < src.size(); ++i) EXPECT_NEAR(s.store[1].samples[i], src[i], 1e-9);

    s.SetNormalize(0, 1);  // empty: only recorded
    EXPECT_EQ(s.store[0].normalized, 1);
    EXPECT_EQ(s.store[0].sampleCount, 0);
}

TEST(Invert, SwapsRecordsButNotColoursAndTwiceRestores) {
    TestState s;
    FillChannel(s, 0, {1, 2, 3});
    FillChannel(s, 1, {9, 8});
    std::strcpy(s.store[0].channelName, "a.wav");
    std::strcpy(s.store[1].channelName, "b.wav");
    s.store[1].normalized = 1;
    s.engine.Channel(0).magnitude.assign(3, 1.0);
    const rq::Colour left0 = s.store[0].curveColours[0];
    s.InvertChannels();
    EXPECT_EQ(s.store[0].samples, (std::vector<double>{9, 8}));
    EXPECT_EQ(s.store[0].normalized, 1);
    EXPECT_EQ(s.store[0].curveColours[0], left0);
    EXPECT_TRUE(s.engine.Channel(0).magnitude.empty());
    EXPECT_EQ(s.names[0], "b.wav");
    EXPECT_EQ(s.names[1], "a.wav");
    s.InvertChannels();
    EXPECT_EQ(s.store[0].samples, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(s.store[1].samples, (std::vector<double>{9, 8}));
    EXPECT_EQ(s.store[1].curveColours[0], 0x2727FDu);
}

TEST(Clear, EmptiesTheChannelAndItsPersistedItems) {
    TestState s;
    FillChannel(s, 1, {1, 2});
    s.sessionItem[1] = 5;
    s.ambientItem[1] = 2;
    s.diffActive = s.addActive = 1;
    s.store[1].fileType = 3;
    s.ClearChannel(1);
    EXPECT_EQ(s.store[1].sampleCount, 0);
    EXPECT_EQ(s.store[1].fileType, 3);  // kept by clearing
    EXPECT_EQ(s.diffActive + s.addActive, 0);
    auto block = s.SerializeState();
    EXPECT_EQ(block[4], 0xFF);  // sessionItem[1] persisted as -1
    EXPECT_EQ(block[12], 0xFF);
}

TEST_F(StateFiles, StateRoundTripReloadsTheSameFilesIntoTheSameChannels) {
    std::string a = File("a.wav", Wave(44100, {{0, 1000, 20000, -5}}));
    std::string b = File("b.i16", {0x10, 0x00, 0x20, 0x00, 0x30, 0x00});
    TestState first(48000);
    ASSERT_EQ(first.LoadChannel(0, a.c_str(), 1, true, 48000, 1, 0, 1), 0);
    ASSERT_EQ(first.LoadChannel(1, b.c_str(), 3, true, 22050, 1, 0, 3), 0);
    first.openOptions = {22050, 1, 0, 3};
    auto block = first.SerializeState();
    ASSERT_EQ(block.size(), 562u);
    EXPECT_EQ(block[16] | (block[17] << 8), 22050);
    EXPECT_EQ(block[28], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[32])), a);
    EXPECT_EQ(block[32 + 261], 1);  // channel 0 file type
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[32 + 265])), b);
    EXPECT_EQ(block[32 + 265 + 261], 3);

    TestState second(48000);
    EXPECT_EQ(second.RestoreState(block.data(), static_cast<int>(block.size())), 2);
    EXPECT_EQ(second.store[0].samples, first.store[0].samples);
    EXPECT_EQ(second.store[1].samples, (std::vector<double>{16, 32, 48}));
    EXPECT_EQ(second.openOptions.rawSampleRate, 22050);
    EXPECT_EQ(second.firstLoads, 1);
    EXPECT_EQ(second.pairLoaded, 1);
    EXPECT_EQ(second.ViewRuns(), 1);
    EXPECT_EQ(second.viewCode, 0);
    EXPECT_EQ(second.SampleRate(), 22050);  // the last raw load's rate
    // Restoring shows the readers' own messages (the rate change of the mono wave file)
    // but asks nothing.
    ASSERT_EQ(second.recorder.shown.size(), 1u);
    EXPECT_EQ(second.recorder.shown[0].buttons, rq::MsgButtons::Ok);
}

TEST_F(StateFiles, RestoreWithEmptyPaths) {
    std::string b = File("b.wav", Wave(48000, {{5, 6, 7}}));
    TestState s;
    s.viewCode = 100;
    std::vector<unsigned char> block = s.SerializeState();
    EXPECT_EQ(s.RestoreState(block.data(), 562), 0);
    EXPECT_EQ(s.ViewRuns(), 0);
    EXPECT_EQ(s.viewCode, 100);
    EXPECT_EQ(s.names[0], " ");
    EXPECT_EQ(s.names[1], " ");

    // Only the second path: channel 1 loads and still enables the controls.
    std::memcpy(&block[32 + 265], b.c_str(), b.size());
    block[32 + 265 + 261] = 1;
    EXPECT_EQ(s.RestoreState(block.data(), 562), 1);
    EXPECT_EQ(s.firstLoads, 1);
    EXPECT_EQ(s.viewCode, 0);
    EXPECT_EQ(s.store[1].sampleCount, 3);
    EXPECT_EQ(s.store[0].sampleCount, 0);
    EXPECT_EQ(s.pairLoaded, 0);
}

TEST_F(StateFiles, RestoreRejectsBadTypesAndUnterminatedPaths) {
    std::string a = File("a.wav", Wave(48000, {{5, 6, 7}}));
    TestState s;
    std::vector<unsigned char> block = s.SerializeState();
    // A file type outside 1..8 never loads.
    std::memcpy(&block[32], a.c_str(), a.size());
    for (int type : {0, 9, -1, 1000}) {
        block[32 + 261] = static_cast<unsigned char>(type & 0xFF);
        block[32 + 262] = static_cast<unsigned char>((type >> 8) & 0xFF);
        block[32 + 263] = block[32 + 264] = type < 0 ? 0xFF : 0;
        EXPECT_EQ(s.RestoreState(block.data(), 562), 0) << type;
    }
    // A path slot with no terminator inside its 261 bytes loads nothing, not even the
    // file its 260-byte prefix names.
    std::string prefix = dir + "/";
    prefix += std::string(260 - prefix.size(), 'p');
    ASSERT_TRUE(rqtest::WriteBytes(prefix, Wave(48000, {{5, 6, 7}})));
    std::memcpy(&block[32], prefix.c_str(), 260);
    block[32 + 260] = 'x';
    block[32 + 261] = 1;
    block[32 + 262] = block[32 + 263] = block[32 + 264] = 0;
    EXPECT_EQ(s.RestoreState(block.data(), 562), 0);
    EXPECT_EQ(s.store[0].sampleCount, 0);
    // A path longer than the slot holds is refused, also when a caller passes one.
    std::string longer = prefix + "x";
    EXPECT_EQ(s.LoadChannel(0, longer.c_str(), 1, true, 0, 1, 0, 1), -1);
    EXPECT_EQ(s.recorder.Texts(),
              std::vector<std::string>{"The file's path is longer than 260 bytes and has no "
                                       "shorter form.\nFile will not be open"});
    // The prefix itself, in a terminated slot, still loads.
    block[32 + 260] = 0;
    EXPECT_EQ(s.RestoreState(block.data(), 562), 1);
    // Too short a block restores nothing.
    EXPECT_EQ(s.RestoreState(block.data(), 100), 0);
}

// Each option of a restored block is held to its range, a value outside it taking its
// initial one, so the loads use valid options and the block saved back is valid.
TEST_F(StateFiles, RestoreHoldsEachOptionToItsRange) {
    struct Row {
        int32_t rate, count, openAll, filter;  // as stored
        int32_t wantRate, wantCount, wantOpenAll, wantFilter;
    };
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const Row rows[] = {
        {1916739289, 1897515807, -694926313, 1553808457, 48000, 1, 0, 1},  // the report's block
        {0, 0, 2, 0, 48000, 1, 0, 1},
        {-5, 3, -1, 9, 48000, 1, 0, 1},
        {1000001, -2, 1, -1, 48000, 1, 1, 1},
        {kMax, kMax, kMax, kMax, 48000, 1, 0, 1},
        {1, 2, 1, 8, 1, 2, 1, 8},
        {1000000, 1, 0, 5, 1000000, 1, 0, 5},
        {44100, 2, 0, 3, 44100, 2, 0, 3},
    };
    auto put = [](std::vector<unsigned char>& b, int at, int32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
    };
    auto get = [](const std::vector<unsigned char>& b, int at) {
        return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                    (static_cast<uint32_t>(b[at + 3]) << 24));
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.rate << " " << r.count << " " << r.openAll << " " << r.filter);
        TestState s(48000);
        std::vector<unsigned char> block = s.SerializeState();
        put(block, 16, r.rate);
        put(block, 20, r.count);
        put(block, 24, r.openAll);
        put(block, 28, r.filter);
        s.RestoreState(block.data(), 562);
        const std::vector<unsigned char> back = s.SerializeState();
        EXPECT_EQ(get(back, 16), r.wantRate);
        EXPECT_EQ(get(back, 20), r.wantCount);
        EXPECT_EQ(get(back, 24), r.wantOpenAll);
        EXPECT_EQ(get(back, 28), r.wantFilter);
    }

    // A stereo 16-bit raw file restored with a garbage count reads as the one channel of the
    // initial options, at the current rate, and the block says so afterwards.
    const std::string raw = File("pair.i16", {1, 0, 2, 0, 3, 0, 4, 0});
    for (int32_t count : {0, 3, -2, kMax}) {
        SCOPED_TRACE(count);
        TestState s(48000);
        std::vector<unsigned char> block = s.SerializeState();
        put(block, 20, count);
        put(block, 16, 1916739289);
        std::memcpy(&block[32], raw.c_str(), raw.size() + 1);
        put(block, 32 + 261, rq::kFileInt16);
        ASSERT_EQ(s.RestoreState(block.data(), 562), 1);
        EXPECT_EQ(s.store[0].samples, (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(s.SampleRate(), 48000);
        EXPECT_EQ(get(s.SerializeState(), 20), 1);
    }
}

TEST_F(StateFiles, WaveLoadsByChannelCountAndAnswer) {
    std::string mono = File("m.wav", Wave(44100, {{1, 2, 3}}));
    std::string stereo = File("s.wav", Wave(48000, {{1, 2, 3}, {-1, -2, -3}}));
    std::vector<std::vector<int>> six(6);
    for (int k = 0; k < 6; ++k) six[k] = {k * 10, k * 10 + 1};
    std::string hexa = File("six.wav", Wave(48000, six));

    {  // mono into the right channel: named by path, rate changes with a warning
        TestState s(48000);
        ASSERT_EQ(s.LoadChannel(1, mono.c_str(), 1, true, 0, 1, 0, 1), 0);
        EXPECT_EQ(s.store[1].samples, (std::vector<double>{1, 2, 3}));
        EXPECT_STREQ(s.store[1].channelName, mono.c_str());
        EXPECT_EQ(s.SampleRate(), 44100);
        ASSERT_EQ(s.recorder.shown.size(), 1u);
        EXPECT_EQ(
            s.recorder.shown[0].text,
            "File sample rate differs from current rate.\nSample rate will be set to 44100 Hz");
    }
    {  // stereo answered Yes: both channels, names with LEFT/RIGHT, saved ranges dropped
        TestState s(44100);
        s.viewSlots[3].rangeSaved = 1;
        s.recorder.answers = {rq::kAnswerYes};
        ASSERT_EQ(s.LoadChannel(0, stereo.c_str(), 1, true, 0, 1, 0, 1), 0);
        EXPECT_EQ(s.recorder.shown[0].text,
                  "Multichannel file detected:\nopen first two channels?");
        EXPECT_EQ(s.store[0].samples, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(s.store[1].samples, (std::vector<double>{-1, -2, -3}));
        EXPECT_EQ(std::string(s.store[1].channelName), stereo + " (RIGHT channel)");
        EXPECT_EQ(std::string(s.store[1].filePath), stereo);
        EXPECT_EQ(s.viewSlots[3].rangeSaved, 0);
        EXPECT_EQ(s.pairLoaded, 1);
        EXPECT_EQ(s.store[1].fileType, 1);
        EXPECT_EQ(s.SampleRate(), 48000);
        EXPECT_EQ(s.recorder.shown.size(), 1u);  // a pair changes the rate silently
    }
    {  // stereo answered No into the right channel: only channel 1, file channel 1
        TestState s(48000);
        s.recorder.answers = {rq::kAnswerNo};
        ASSERT_EQ(s.LoadChannel(1, stereo.c_str(), 1, true, 0, 1, 0, 1), 0);
        EXPECT_EQ(s.store[0].sampleCount, 0);
        EXPECT_EQ(s.store[1].samples, (std::vector<double>{-1, -2, -3}));
        EXPECT_EQ(std::string(s.store[1].channelName), stereo + " (RIGHT channel)");
    }
    {  // six channels, non-interactive, into channel 1: file channel 1, no question
        TestState s(48000);
        ASSERT_EQ(s.LoadChannel(1, hexa.c_str(), 1, false, 0, 1, 0, 1), 0);
        EXPECT_TRUE(s.recorder.shown.empty());
        EXPECT_EQ(s.store[1].samples, (std::vector<double>{10, 11}));
    }
}

TEST_F(StateFiles, WaveFailures) {
    // 8-bit samples: "The data type does not match", path cleared, label a blank.
    std::vector<unsigned char> eight = Wave(48000, {{1, 2}});
    eight[34] = 8;
    std::string p8 = File("e.wav", eight);
    TestState s;
    FillChannel(s, 0, {4, 5});
    EXPECT_EQ(s.LoadChannel(0, p8.c_str(), 1, true, 0, 1, 0, 1), -1);
    EXPECT_EQ(s.recorder.Texts(), std::vector<std::string>{"The data type does not match"});
    EXPECT_EQ(s.names[0], " ");
    EXPECT_EQ(s.store[0].sampleCount, 2);  // the channel was not cleared

    // Files the reader cannot take say so, and leave the channel as it was: not a wave file,
    // a missing file, a truncated header, a header without frames, zero channels.
    std::vector<unsigned char> headerOnly = Wave(48000, {{1}});
    headerOnly.resize(44);
    std::vector<unsigned char> noChannels = Wave(48000, {{1, 2}});
    noChannels[22] = 0;
    const std::string bad[] = {File("j.wav", {'R', 'I', 'F', 'F', 0, 0}), dir + "/missing.wav",
                               File("h.wav", headerOnly), File("z.wav", noChannels)};
    for (const std::string& p : bad) {
        SCOPED_TRACE(p);
        TestState t;
        FillChannel(t, 0, {4, 5});
        std::strcpy(t.store[0].filePath, "kept.wav");
        EXPECT_EQ(t.LoadChannel(0, p.c_str(), 1, true, 0, 1, 0, 1), -1);
        ASSERT_EQ(t.recorder.Texts(),
                  std::vector<std::string>{"Error occurred opening file\nFile will not be open"});
        EXPECT_EQ(t.recorder.shown[0].caption, "Waring");
        EXPECT_EQ(t.store[0].sampleCount, 2);
        EXPECT_STREQ(t.store[0].filePath, "kept.wav");
        EXPECT_EQ(t.loadedEvents, 0);
    }
    // A restore asks nothing and shows nothing for a file that went away.
    TestState quiet;
    EXPECT_EQ(quiet.LoadChannel(0, bad[1].c_str(), 1, false, 0, 1, 0, 1), -1);
    EXPECT_TRUE(quiet.recorder.shown.empty());
}

TEST_F(StateFiles, SampleRatesOutsideOneHertzToOneMegahertzAreRefused) {
    auto waveAt = [&](uint32_t rate) {
        std::vector<unsigned char> b = Wave(48000, {{1, 2, 3}});
        for (int k = 0; k < 4; ++k) b[24 + k] = static_cast<unsigned char>(rate >> (8 * k));
        return File("r" + std::to_string(rate) + ".wav", b);
    };
    const std::string raw = File("r.i16", {0x10, 0x00, 0x20, 0x00});
    struct Case {
        const char* what;
        long long rate;
        bool accepted;
    };
    const Case cases[] = {
        {"zero", 0, false},        {"one hertz", 1, true},         {"one megahertz", 1000000, true},
        {"above", 1000001, false}, {"2 GHz", 2000000000LL, false}, {"2^32-1", 4294967295LL, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string text = "The sample rate " + std::to_string(k.rate) +
                                 " Hz is outside 1 to 1000000 Hz.\nFile will not be open";
        {  // wave header
            TestState s(48000);
            FillChannel(s, 0, {4, 5});
            const int r = s.LoadChannel(0, waveAt(static_cast<uint32_t>(k.rate)).c_str(), 1, true,
                                        0, 1, 0, 1);
            EXPECT_EQ(r, k.accepted ? 0 : -1);
            EXPECT_EQ(s.SampleRate(), k.accepted ? k.rate : 48000);
            if (!k.accepted) {
                EXPECT_EQ(s.recorder.Texts(), std::vector<std::string>{text});
                EXPECT_EQ(s.store[0].sampleCount, 2);
                EXPECT_EQ(s.loadedEvents, 0);
            }
        }
        if (k.rate <= 2147483647LL) {  // raw rate, as the open dialog or a restore gives it
            TestState s(48000);
            const int rate = static_cast<int>(k.rate);
            EXPECT_EQ(s.LoadChannel(0, raw.c_str(), 3, true, rate, 1, 0, 3), k.accepted ? 0 : -1);
            EXPECT_EQ(s.SampleRate(), k.accepted ? rate : 48000);
            TestState quiet(48000);
            EXPECT_EQ(quiet.LoadChannel(0, raw.c_str(), 3, false, rate, 1, 0, 3),
                      k.accepted ? 0 : -1);
            EXPECT_TRUE(quiet.recorder.shown.empty());  // a restore shows nothing

            // The rate box.
            TestState box(48000);
            box.SetSampleRate(rate);
            EXPECT_EQ(box.SampleRate(), k.accepted ? rate : 48000);
            EXPECT_EQ(box.recorder.shown.size(), k.accepted ? 0u : 1u);
            if (!k.accepted) {
                EXPECT_EQ(box.recorder.Texts()[0],
                          "The sample rate " + std::to_string(k.rate) +
                              " Hz is outside 1 to 1000000 Hz.\nIt is not used.");
            }
            // A host that answers such a rate gets the default.
            EXPECT_EQ(TestState(rate).SampleRate(), k.accepted ? rate : 48000);
        }
    }
}

// A name in any script opens (UTF-8 inside, the wide file functions on Windows). A path
// longer than the 260 bytes of the state's slot is kept in its short form on Windows, so a
// restore reopens the same file; where there is no short form it is refused.
TEST_F(StateFiles, NamesInAnyScriptAndPathsLongerThanTheSlot) {
    auto write = [&](const std::string& path) {
        FILE* f = rq::OpenFile(path, "wb");
        if (!f) return false;
        const std::vector<unsigned char> b = Wave(48000, {{5, 6, 7}});
        const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
        return std::fclose(f) == 0 && ok;
    };
    const std::string shortName = dir + "/\xE6\xB8\xAC\xE5\xAE\x9A.wav";  // 測定.wav
    std::string longName = dir + "/";
    for (int i = 0; i < 80; ++i) longName += "\xE9\x9F\xB3";  // 音 x 80: 240 bytes
    longName += ".wav";
    ASSERT_GT(longName.size(), 260u);
    ASSERT_TRUE(write(shortName));
    ASSERT_TRUE(write(longName));

    TestState s;
    ASSERT_EQ(s.LoadChannel(0, shortName.c_str(), 1, true, 0, 1, 0, 1), 0);
    EXPECT_STREQ(s.store[0].filePath, shortName.c_str());
    const int r = s.LoadChannel(1, longName.c_str(), 1, true, 0, 1, 0, 1);
#ifdef _WIN32
    ASSERT_EQ(r, 0);
    const std::string kept = s.store[1].filePath;
    EXPECT_LE(kept.size(), 260u);
    EXPECT_NE(kept, longName.substr(0, kept.size()));  // not a cut-off prefix
    std::vector<unsigned char> block = s.SerializeState();
    TestState restored;
    EXPECT_EQ(restored.RestoreState(block.data(), static_cast<int>(block.size())), 2);
    EXPECT_EQ(restored.store[1].samples, (std::vector<double>{5, 6, 7}));
#else
    EXPECT_EQ(r, -1);
    EXPECT_EQ(s.store[1].sampleCount, 0);
    ASSERT_EQ(s.recorder.Texts().size(), 1u);
    EXPECT_EQ(s.recorder.shown[0].caption, "Waring");
#endif
}

// The lag follows a new rate from the lag box, held to 0 .. 1 s whatever the box holds.
TEST(SetSampleRate, TheLagStaysWithinOneSecond) {
    struct WithLagBox : TestState {
        double ms = 0;
        bool ReadLagBox(double& out) override {
            out = ms;
            return true;
        }
    };
    const struct {
        double ms;
        int rate, lag;
    } cases[] = {{2.0, 44100, 88},
                 {1000.0, 1000000, 1000000},
                 {99999.0, 1000000, 1000000},
                 {-5.0, 96000, 0}};
    for (const auto& k : cases) {
        WithLagBox s;
        s.ms = k.ms;
        s.SetSampleRate(k.rate);
        EXPECT_EQ(s.maxLagSamples, k.lag) << k.ms << " ms at " << k.rate << " Hz";
    }
}

TEST_F(StateFiles, SessionAndAmbientTypesRefuseAFileThatIsNeither) {
    std::string f = File("a.qsa", {1, 2, 3, 4});
    for (int type : {rq::kFileCarAmbient, rq::kFileSession}) {
        TestState t;
        FillChannel(t, 0, {4, 5});
        // The entry dialog closes as cancelled: the open dialog comes back.
        EXPECT_EQ(t.LoadChannel(0, f.c_str(), type, true, 0, 1, 0, type), -2);
        ASSERT_EQ(t.recorder.shown.size(), 1u);
        EXPECT_EQ(t.recorder.shown[0].text, "Error occurred opening file\nFile will not be open");
        EXPECT_EQ(t.recorder.shown[0].caption, "Waring");
        EXPECT_EQ(t.store[0].sampleCount, 2);
    }
}

TEST_F(StateFiles, LengthLimitTruncatesWithTheMessage) {
    std::vector<int> longer(65536 + 10, 7);
    std::string p = File("long.wav", Wave(48000, {longer}));
    TestState s;
    ASSERT_EQ(s.LoadChannel(0, p.c_str(), 1, true, 0, 1, 0, 1), 0);
    EXPECT_EQ(s.store[0].sampleCount, 65536);
    ASSERT_EQ(s.recorder.shown.size(), 1u);
    EXPECT_EQ(s.recorder.shown[0].text,
              "The file exceeds the limit allowed (65536 samples).\nThe data will be truncated.");
}

TEST_F(StateFiles, RawLoads) {
    // 8-bit, two channels, open-all: both channels, names by column; rate adopted silently.
    std::string p = File("x.i08", {0x80, 0x01, 0xFF, 0x02});
    TestState s(48000);
    ASSERT_EQ(s.LoadChannel(0, p.c_str(), 2, true, 8000, 2, 1, 2), 0);
    EXPECT_EQ(s.store[0].samples, (std::vector<double>{128, 255}));
    EXPECT_EQ(s.store[1].samples, (std::vector<double>{1, 2}));
    EXPECT_EQ(std::string(s.store[0].channelName), p + " (LEFT channel)");
    EXPECT_EQ(s.SampleRate(), 8000);
    EXPECT_TRUE(s.recorder.shown.empty());

    // The same file with count 1 fills only the target channel.
    TestState t(48000);
    ASSERT_EQ(t.LoadChannel(1, p.c_str(), 2, true, 8000, 1, 0, 2), 0);
    EXPECT_EQ(t.store[1].samples, (std::vector<double>{128, 1, 255, 2}));
    EXPECT_EQ(t.store[0].sampleCount, 0);

    // A .dat file read as doubles.
    double d[2] = {0.25, -1.5};
    std::vector<unsigned char> bytes(reinterpret_cast<unsigned char*>(d),
                                     reinterpret_cast<unsigned char*>(d) + sizeof d);
    std::string dat = File("x.dat", bytes);
    TestState u;
    ASSERT_EQ(u.LoadChannel(0, dat.c_str(), 6, true, 48000, 1, 0, 6), 0);
    EXPECT_EQ(u.store[0].samples, (std::vector<double>{0.25, -1.5}));

    // An empty raw file: "Invalid Data", still a successful load of an empty channel.
    std::string empty = File("e.i16", {});
    TestState v(48000);
    EXPECT_EQ(v.LoadChannel(0, empty.c_str(), 3, true, 44100, 1, 0, 3), 0);
    EXPECT_EQ(v.recorder.Texts(), std::vector<std::string>{"Invalid Data"});
    EXPECT_EQ(v.store[0].sampleCount, 0);
    EXPECT_EQ(v.SampleRate(), 44100);
    EXPECT_EQ(v.loadedEvents, 0);
}

TEST_F(StateFiles, LoadingOneChannelLeavesTheOtherNormalizedChannelAlone) {
    std::string p = File("a.wav", Wave(48000, {{100, 200}}));
    TestState s;
    FillChannel(s, 1, {0.5, 0.25});
    s.store[1].normalized = 1;
    ASSERT_EQ(s.LoadChannel(0, p.c_str(), 1, true, 0, 1, 0, 1), 0);
    EXPECT_EQ(s.store[1].samples, (std::vector<double>{0.5, 0.25}));
}

TEST_F(StateFiles, WriteChannelRoundTrips) {
    TestState s(44100);
    FillChannel(s, 0, {-1.7, 40000.0, 128.0, 3.0});
    const std::string w = dir + "/out.wav", r = dir + "/out.i16";
    EXPECT_EQ(s.WriteChannel(0, w.c_str(), 1), 1);
    EXPECT_EQ(s.WriteChannel(0, r.c_str(), 3), 1);
    TestState t(48000);
    ASSERT_EQ(t.LoadChannel(0, w.c_str(), 1, false, 0, 1, 0, 1), 0);
    EXPECT_EQ(t.store[0].samples, (std::vector<double>{-1, 32767, 128, 3}));
    EXPECT_EQ(t.SampleRate(), 44100);
    auto raw = rqtest::ReadBytes(r);
    EXPECT_EQ(raw, (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0x7F, 0x80, 0x00, 0x03, 0x00}));
    // An empty channel writes nothing in any format and says so; a file of that name stays
    // (a wave header alone would not even load back).
    TestState e;
    const std::vector<unsigned char> kept(20000, 0x5A);
    const std::string old = File("none.wav", kept);
    for (int type = 1; type <= 6; ++type) EXPECT_EQ(e.WriteChannel(1, old.c_str(), type), 0);
    EXPECT_EQ(rqtest::ReadBytes(old), kept);
    EXPECT_EQ(e.recorder.Texts(), std::vector<std::string>(6, "There is no data to save"));
}

// A normalised channel is saved at the scale it was loaded in when the format holds
// integers (fractions of full scale would truncate to 0 and -1); float formats keep the
// values shown.
TEST_F(StateFiles, NormalisedChannelsSaveAtTheirFileScale) {
    const std::string src = File("src.wav", Wave(48000, {{16384, -32768, 1000, 32767}}));
    TestState s;
    s.store[0].normalized = 1;
    ASSERT_EQ(s.LoadChannel(0, src.c_str(), 1, false, 0, 1, 0, 1), 0);
    ASSERT_DOUBLE_EQ(s.store[0].samples[0], 0.5);
    struct Case {
        const char* name;
        int type;
        std::vector<double> back;  // what a plain (not normalised) load reads
    };
    const Case cases[] = {
        {"w.wav", rq::kFileWave16, {16384, -32768, 1000, 32767}},
        {"w.i16", rq::kFileInt16, {16384, -32768, 1000, 32767}},
        {"w.i32", rq::kFileInt32, {16384, -32768, 1000, 32767}},
        {"w.f64", rq::kFileFloat64, {0.5, -1.0, 1000 / 32768.0, 32767 / 32768.0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string out = dir + "/" + k.name;
        ASSERT_EQ(s.WriteChannel(0, out.c_str(), k.type), 1);
        TestState t;
        ASSERT_EQ(t.LoadChannel(0, out.c_str(), k.type, false, 48000, 1, 0, k.type), 0);
        EXPECT_EQ(t.store[0].samples, k.back);
    }
}

TEST(RealRecordings, LoadAndPrepare) {
    struct Case {
        const char* file;
        int frames;
    };
    for (Case k : {Case{"openair_living_room_1.wav", 39431}, Case{"seminar_rir_clap.wav", 44100},
                   Case{"seminar_brir_clap_kemar.wav", 45998}}) {
        std::string p = rqtest::SharedIr(k.file);
        if (p.empty()) GTEST_SKIP() << "real recordings not present";
        TestState s(48000);
        s.recorder.answers = {rq::kAnswerYes};
        ASSERT_EQ(s.LoadChannel(0, p.c_str(), 1, true, 0, 1, 0, 1), 0) << k.file;
        EXPECT_EQ(s.store[0].sampleCount, k.frames);
        EXPECT_EQ(s.SampleRate(), 44100);
        // The arrival sits before the peak and well inside the file.
        const auto& v = s.store[0].samples;
        int peakAt = 0;
        for (int i = 0; i < k.frames; ++i)
            if (std::fabs(v[i]) > std::fabs(v[peakAt])) peakAt = i;
        EXPECT_LE(s.store[0].arrivalIndex, peakAt);
        EXPECT_GE(s.store[0].arrivalIndex, 0);
    }
}

}  // namespace
