// Malformed and hostile inputs, one table: each file goes into the plug-in's loader (a left
// channel holding a known response beforehand) and through ressoquarian-cli analyze. Each
// case fixes the outcome: the load's result, the messages in order, what the channel holds
// afterwards, and the tool's exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "RecordingMessages.h"
#include "CliRun.h"
#include "TestSupport.h"
#include "plugin/PlugInState.h"
#include "tools/cli/Commands.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

struct Fmt {
    unsigned format = 1, channels = 1, bits = 16;
    uint32_t rate = 48000;
    uint32_t size = 16;  // the fmt chunk's declared size
};

Bytes FmtChunk(const Fmt& f) {
    Bytes b;
    Tag(b, "fmt ");
    Put32(b, f.size);
    Put16(b, f.format);
    Put16(b, f.channels);
    Put32(b, f.rate);
    Put32(b, f.rate * f.channels * (f.bits / 8));
    Put16(b, f.channels * (f.bits / 8));
    Put16(b, f.bits);
    return b;
}

Bytes Chunk(const char* tag, const Bytes& body, bool pad = true) {
    Bytes b;
    Tag(b, tag);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2) b.push_back(0);
    return b;
}

Bytes Pcm16(const std::vector<int>& v) {
    Bytes b;
    for (int s : v) Put16(b, static_cast<unsigned>(s) & 0xFFFF);
    return b;
}

// RIFF/WAVE around `chunks`, the RIFF size correct.
Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    Tag(body, "WAVE");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    Tag(b, "RIFF");
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A data chunk whose declared size is `declared`, holding `samples`.
Bytes DataChunk(uint32_t declared, const Bytes& samples) {
    Bytes b;
    Tag(b, "data");
    Put32(b, declared);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

Bytes Wave(const Fmt& f, const std::vector<int>& v) {
    const Bytes pcm = Pcm16(v);
    return Riff({FmtChunk(f), DataChunk(static_cast<uint32_t>(pcm.size()), pcm)});
}

template <class T>
Bytes RawOf(const std::vector<T>& v) {
    Bytes b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

const std::vector<int> kSamples = {0, 900, -400, 300, -120, 60, -30, 10};

constexpr const char* kOpenFailed = "Error occurred opening file\nFile will not be open";
constexpr const char* kTypeMismatch = "The data type does not match";
const std::string kRateRefused(long long r) {
    return "The sample rate " + std::to_string(r) +
           " Hz is outside 1 to 1000000 Hz.\nFile will not be open";
}

// What the left channel holds afterwards: what it held (path included), what it held with
// its path cleared (the loader's answer to a sample format it does not read), the file's
// samples, or nothing.
enum class Kept { Before, SamplesOnly, Loaded, Empty };

struct Case {
    const char* name;
    Bytes bytes;
    int type;  // 1 wave; 2..6 raw
    int rawRate, rawChannels;
    int loadResult;
    std::vector<std::string> messages;
    Kept kept;
    int samplesAfter;  // when Loaded
    int cliExit;
};

std::vector<Case> Cases() {
    const Fmt plain;
    auto fmt = [](auto change) {
        Fmt f;
        change(f);
        return f;
    };
    const Bytes pcm = Pcm16(kSamples);
    std::vector<int> longer(70000, 5);
    Bytes manyChunks;
    for (int i = 0; i < 5000; ++i) {
        const Bytes c = Chunk("junk", {1, 2});
        manyChunks.insert(manyChunks.end(), c.begin(), c.end());
    }
    std::vector<Case> t = {
        // Wave files that cannot be read at all.
        {"empty file", {}, 1, 0, 1, -1, {kOpenFailed}, Kept::Before, 0, 1},
        {"RIFF tag alone", {'R', 'I', 'F', 'F'}, 1, 0, 1, -1, {kOpenFailed}, Kept::Before, 0, 1},
        {"not RIFF", Bytes(64, 'x'), 1, 0, 1, -1, {kOpenFailed}, Kept::Before, 0, 1},
        {"RIFF without WAVE",
         [&] {
             Bytes b = Wave(plain, kSamples);
             std::memcpy(&b[8], "AVI ", 4);
             return b;
         }(),
         1,
         0,
         1,
         -1,
         {kOpenFailed},
         Kept::Before,
         0,
         1},
        {"no fmt chunk",
         Riff({DataChunk(16, pcm)}),
         1,
         0,
         1,
         -1,
         {kOpenFailed},
         Kept::Before,
         0,
         1},
        {"no data chunk", Riff({FmtChunk(plain)}), 1, 0, 1, -1, {kOpenFailed}, Kept::Before, 0, 1},
        {"fmt size past the end",
         Riff({FmtChunk(fmt([](Fmt& f) { f.size = 0x7FFFFFF0; }))}),
         1,
         0,
         1,
         -1,
         {kOpenFailed},
         Kept::Before,
         0,
         1},
        {"fmt shorter than its fields",
         Riff({Chunk("fmt ", {1, 0, 1, 0}), DataChunk(16, pcm)}),
         1,
         0,
         1,
         -1,
         {kOpenFailed},
         Kept::Before,
         0,
         1},
        {"zero channels",
         Wave(fmt([](Fmt& f) { f.channels = 0; }), kSamples),
         1,
         0,
         1,
         -1,
         {kOpenFailed},
         Kept::Before,
         0,
         1},
        {"header without frames", Wave(plain, {}), 1, 0, 1, -1, {kOpenFailed}, Kept::Before, 0, 1},
        {"data size 0 and nothing after",
         Riff({FmtChunk(plain), DataChunk(0, {})}),
         1,
         0,
         1,
         -1,
         {kOpenFailed},
         Kept::Before,
         0,
         1},
        {"one byte of a sample",
         Riff({FmtChunk(plain), DataChunk(1, {7})}),
         1,
         0,
         1,
         -1,
         {kOpenFailed},
         Kept::Before,
         0,
         1},
        // Formats the plug-in does not read.
        {"8-bit",
         Wave(fmt([](Fmt& f) { f.bits = 8; }), kSamples),
         1,
         0,
         1,
         -1,
         {kTypeMismatch},
         Kept::SamplesOnly,
         0,
         1},
        {"24-bit",
         Wave(fmt([](Fmt& f) { f.bits = 24; }), kSamples),
         1,
         0,
         1,
         -1,
         {kTypeMismatch},
         Kept::SamplesOnly,
         0,
         1},
        {"32-bit float",
         Wave(fmt([](Fmt& f) { f.format = 3, f.bits = 32; }), kSamples),
         1,
         0,
         1,
         -1,
         {kTypeMismatch},
         Kept::SamplesOnly,
         0,
         1},
        // Rates outside 1 Hz .. 1 MHz.
        {"rate 0",
         Wave(fmt([](Fmt& f) { f.rate = 0; }), kSamples),
         1,
         0,
         1,
         -1,
         {kRateRefused(0)},
         Kept::Before,
         0,
         1},
        {"rate 2 GHz",
         Wave(fmt([](Fmt& f) { f.rate = 2000000000u; }), kSamples),
         1,
         0,
         1,
         -1,
         {kRateRefused(2000000000LL)},
         Kept::Before,
         0,
         1},
        {"rate 2^32-1",
         Wave(fmt([](Fmt& f) { f.rate = 0xFFFFFFFFu; }), kSamples),
         1,
         0,
         1,
         -1,
         {kRateRefused(4294967295LL)},
         Kept::Before,
         0,
         1},
        // Sizes that lie, and chunks around the data: what the file holds is read, no more.
        {"data size 0: to the end of the file",
         Riff({FmtChunk(plain), DataChunk(0, pcm)}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"data size 0xFFFFFFFF",
         Riff({FmtChunk(plain), DataChunk(0xFFFFFFFFu, pcm)}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"data size past the end",
         Riff({FmtChunk(plain), DataChunk(1000, pcm)}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"odd data size: the last byte is no sample",
         Riff({FmtChunk(plain), DataChunk(static_cast<uint32_t>(pcm.size() + 1),
                                          [&] {
                                              Bytes b = pcm;
                                              b.push_back(9);
                                              return b;
                                          }())}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"LIST chunk after the data",
         Riff({FmtChunk(plain), DataChunk(static_cast<uint32_t>(pcm.size()), pcm),
               Chunk("LIST", Bytes(40, 'L'))}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"odd chunk with its pad byte before fmt",
         Riff({Chunk("junk", {1, 2, 3}), FmtChunk(plain),
               DataChunk(static_cast<uint32_t>(pcm.size()), pcm)}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"odd chunk without a pad byte",
         Riff({Chunk("junk", {1, 2, 3}, false), FmtChunk(plain),
               DataChunk(static_cast<uint32_t>(pcm.size()), pcm)}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"five thousand chunks before the data",
         Riff({FmtChunk(plain), manyChunks, DataChunk(static_cast<uint32_t>(pcm.size()), pcm)}),
         1,
         0,
         1,
         0,
         {},
         Kept::Loaded,
         8,
         0},
        {"longer than the limit",
         Wave(plain, longer),
         1,
         0,
         1,
         0,
         {"The file exceeds the limit allowed (65536 samples).\nThe data will be truncated."},
         Kept::Loaded,
         65536,
         0},
        // Headerless files. A channel silenced for its overflow loads; the tool's analysis of
        // it is incomplete (exit 3).
        {"raw: empty", {}, 3, 48000, 1, 0, {"Invalid Data"}, Kept::Empty, 0, 1},
        {"raw: one byte of a 16-bit sample",
         {7},
         3,
         48000,
         1,
         0,
         {"Invalid Data"},
         Kept::Empty,
         0,
         1},
        {"raw: stereo with half a frame at the end",
         [&] {
             Bytes b = RawOf(std::vector<int16_t>{1, 2, 3, 4, 5});
             return b;
         }(),
         3,
         48000,
         2,
         0,
         {},
         Kept::Loaded,
         2,
         0},
        {"raw: NaN",
         RawOf(std::vector<float>{0.1f, std::numeric_limits<float>::quiet_NaN()}),
         5,
         48000,
         1,
         0,
         {"Data Overflow"},
         Kept::Loaded,
         2,
         3},
        {"raw: +Inf",
         RawOf(std::vector<double>{0.5, std::numeric_limits<double>::infinity()}),
         6,
         48000,
         1,
         0,
         {"Data Overflow"},
         Kept::Loaded,
         2,
         3},
        {"raw: -Inf",
         RawOf(std::vector<double>{-std::numeric_limits<double>::infinity(), 0.5}),
         6,
         48000,
         1,
         0,
         {"Data Overflow"},
         Kept::Loaded,
         2,
         3},
        // (the tool refuses such a rate on its command line)
        {"raw: rate 0",
         RawOf(std::vector<int16_t>{1, 2, 3}),
         3,
         0,
         1,
         -1,
         {kRateRefused(0)},
         Kept::Before,
         0,
         2},
        {"raw: rate 5 MHz",
         RawOf(std::vector<int16_t>{1, 2, 3}),
         3,
         5000000,
         1,
         -1,
         {kRateRefused(5000000)},
         Kept::Before,
         0,
         1},
    };
    return t;
}

rqtest::CliRun Analyze(const std::string& path, int type, int rate, int channels) {
    std::vector<std::string> a = {"analyze", path, "--type", std::to_string(type)};
    if (type != 1) {
        a.insert(a.end(), {"--rate", std::to_string(rate), "--channels", std::to_string(channels)});
    }
    return rqtest::Cli(a);
}

class State : public rq::PlugInState {
public:
    State() : PlugInState(48000, 1) { messages = &recorder; }
    rqtest::RecordingMessages recorder;
};

TEST(MalformedInput, EachFileHasItsDefinedOutcome) {
    const std::string dir = rqtest::TempDir("malformed");
    int index = 0;
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.name);
        const std::string path = dir + "/case" + std::to_string(index++) + ".dat";
        ASSERT_TRUE(rqtest::WriteBytes(path, k.bytes));

        State s;
        const std::vector<double> before = {3, 2, 1};
        s.store.Fill(0, before);
        s.PrepareChannel(0, rq::kFileWave16);
        std::strcpy(s.store[0].filePath, "before.wav");
        const int rate = s.SampleRate();
        const int r =
            s.LoadChannel(0, path.c_str(), k.type, true, k.rawRate, k.rawChannels, 0, k.type);
        EXPECT_EQ(r, k.loadResult);
        EXPECT_EQ(s.recorder.Texts(), k.messages);
        switch (k.kept) {
            case Kept::Before:
                EXPECT_EQ(s.store[0].samples, before);
                EXPECT_STREQ(s.store[0].filePath, "before.wav");
                EXPECT_EQ(s.SampleRate(), rate);
                break;
            case Kept::SamplesOnly:
                EXPECT_EQ(s.store[0].samples, before);
                EXPECT_STREQ(s.store[0].filePath, "");
                break;
            case Kept::Loaded:
                EXPECT_EQ(s.store[0].sampleCount, k.samplesAfter);
                for (double v : s.store[0].samples) EXPECT_TRUE(std::isfinite(v));
                break;
            case Kept::Empty: EXPECT_EQ(s.store[0].sampleCount, 0); break;
        }

        const rqtest::CliRun cli = Analyze(path, k.type, k.rawRate, k.rawChannels);
        EXPECT_EQ(cli.code, k.cliExit) << cli.err;
        if (k.cliExit != 0) {
            EXPECT_FALSE(cli.err.empty());
        }
    }
}

}  // namespace
