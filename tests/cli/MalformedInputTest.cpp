// Malformed and hostile inputs, one table: each file goes into the plug-in's loader (a left
// channel holding a known response beforehand) and through ressoquarian-cli analyze (wave
// files also with --any-wave). Each case fixes the outcome: the load's result, the messages
// in order, what the channel holds afterwards, and the tool's exit status. The table holds
// every file format: wave, headerless, session and car-ambient files, each field of their
// headers out of range and each cut at every boundary of their headers.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr int kSameExit = -100;  // --any-wave ends as the plain tool does

struct Case {
    std::string name;
    Bytes bytes;
    int type;  // 1 wave; 2..6 raw
    int rawRate, rawChannels;
    int loadResult;
    std::vector<std::string> messages;
    Kept kept;
    int samplesAfter;  // when Loaded
    int cliExit;
    int anyWaveExit = kSameExit;  // wave files: analyze --any-wave
};

// A session of `channels` x `length` doubles with the header fields given (Layout in
// ir/SessionFile.h); `cut` > 0 keeps only that many bytes.
struct Ses {
    const char* ident = "IR_IDENT_SES";
    int32_t rate = 48000, channels = 2, length = 8, skipRows = 0, skipValues = 0;
    size_t cut = 0;
};

Bytes Session(const Ses& s) {
    Bytes b(116, 0);
    std::memcpy(b.data(), s.ident, std::strlen(s.ident));
    auto at = [&](size_t off, int32_t v) {
        for (int k = 0; k < 4; ++k) b[off + k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
    };
    at(20, s.rate);
    at(24, s.channels);
    at(40, s.length);
    at(108, s.skipRows);
    at(112, s.skipValues);
    const int c = std::max(0, std::min(s.channels, 8)), n = std::max(0, std::min(s.length, 64));
    std::vector<double> values;
    for (int i = 0; i < c * n; ++i) values.push_back(0.25 * std::sin(i * 0.7));
    for (int i = 0; i < c; ++i) values.push_back(94.0);  // calibration
    values.push_back(2.0);                               // reference
    const Bytes v = RawOf(values);
    b.insert(b.end(), v.begin(), v.end());
    if (s.cut) b.resize(s.cut);
    return b;
}

// A car-ambient file of the full size (ir/AmbientFile.h), silent, `cut` > 0 keeps that many
// bytes; `id` at offset 0.
Bytes Ambient(const char* id, size_t cut = 0) {
    Bytes b(60 + 15 * 14 * 4096 * 4, 0);
    std::memcpy(b.data(), id, std::strlen(id));
    std::memcpy(b.data() + 12, "Demo", 4);
    if (cut) b.resize(cut);
    return b;
}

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

    // The plug-in's reader refuses other sample widths; --any-wave reads these.
    for (Case& k : t)
        if (k.name == "8-bit" || k.name == "24-bit" || k.name == "32-bit float") k.anyWaveExit = 0;

    // A wave file cut at every boundary of its header, and inside its first sample: nothing
    // that holds no whole frame loads; the first whole frame does.
    const Bytes whole = Wave(plain, kSamples);
    for (size_t cut : {4, 8, 11, 12, 16, 20, 22, 24, 28, 32, 34, 36, 40, 43, 44, 45})
        t.push_back({"wave cut at " + std::to_string(cut),
                     Bytes(whole.begin(), whole.begin() + cut),
                     1,
                     0,
                     1,
                     -1,
                     {kOpenFailed},
                     Kept::Before,
                     0,
                     1});
    // (one sample is too short a response for the tool's parameters)
    t.push_back({"wave cut after its first frame",
                 Bytes(whole.begin(), whole.begin() + 46),
                 1,
                 0,
                 1,
                 0,
                 {},
                 Kept::Loaded,
                 1,
                 3});

    // Header fields out of range. The plug-in's reader takes any format tag and rate fields it
    // does not use; --any-wave is stricter about what it decodes.
    t.push_back({"65535 channels: no whole frame",
                 Wave(fmt([](Fmt& f) { f.channels = 65535; }), kSamples),
                 1,
                 0,
                 1,
                 -1,
                 {kOpenFailed},
                 Kept::Before,
                 0,
                 1});
    t.push_back({"0 bits",
                 Wave(fmt([](Fmt& f) { f.bits = 0; }), kSamples),
                 1,
                 0,
                 1,
                 -1,
                 {kTypeMismatch},
                 Kept::SamplesOnly,
                 0,
                 1});
    t.push_back({"65535 bits",
                 Wave(fmt([](Fmt& f) { f.bits = 65535; }), kSamples),
                 1,
                 0,
                 1,
                 -1,
                 {kTypeMismatch},
                 Kept::SamplesOnly,
                 0,
                 1});
    t.push_back({"format tag 0xFFFF",
                 Wave(fmt([](Fmt& f) { f.format = 0xFFFF; }), kSamples),
                 1,
                 0,
                 1,
                 0,
                 {},
                 Kept::Loaded,
                 8,
                 0,
                 1});
    {
        Bytes b = Wave(plain, kSamples);
        b[32] = b[33] = 0;                  // block align 0
        b[28] = b[29] = b[30] = b[31] = 0;  // byte rate 0
        b[4] = b[5] = b[6] = b[7] = 0;      // RIFF size 0
        t.push_back(
            {"RIFF size, byte rate and block align 0", b, 1, 0, 1, 0, {}, Kept::Loaded, 8, 0});
        Bytes odd = Wave(plain, kSamples);
        odd[32] = 3;  // a block align the frame does not have
        t.push_back({"block align 3", odd, 1, 0, 1, 0, {}, Kept::Loaded, 8, 0, 1});
    }
    // An odd chunk whose pad byte its writer left out, before data sizes whose low byte reads
    // as a letter: it loads with every sample.
    for (uint32_t size : {0x41u, 0x141u}) {
        Bytes data = Pcm16(std::vector<int>(size / 2, 300));
        data.push_back(0x33);  // the odd last byte, no sample
        t.push_back({"odd chunk without its pad byte before a data size of " + std::to_string(size),
                     Riff({FmtChunk(plain), Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}, false),
                           DataChunk(size, data)}),
                     1,
                     0,
                     1,
                     0,
                     {},
                     Kept::Loaded,
                     static_cast<int>(size / 2),
                     0});
    }

    // Identification sessions: the identifier, each count out of its range, and every cut of
    // the layout. An invalid file is refused as its entry dialog would refuse it.
    const char* kWaring = "Error occurred opening file\nFile will not be open";
    auto sesCase = [&](std::string name, const Ses& s) {
        t.push_back({"session: " + name, Session(s), 8, 0, 1, -2, {kWaring}, Kept::Before, 0, 1});
    };
    sesCase("another identifier", Ses{.ident = "IR_IDENT_SEZ"});
    sesCase("0 channels", Ses{.channels = 0});
    sesCase("9 channels", Ses{.channels = 9});
    sesCase("-1 channels", Ses{.channels = -1});
    sesCase("length 0", Ses{.length = 0});
    sesCase("length -1", Ses{.length = -1});
    sesCase("length 2^31-1", Ses{.length = 0x7FFFFFFF});
    sesCase("skipped rows 2^31-1", Ses{.skipRows = 0x7FFFFFFF});
    sesCase("skipped values 2^31-1", Ses{.skipValues = 0x7FFFFFFF});
    for (size_t cut : {1, 12, 16, 20, 24, 40, 108, 112, 116, 180, 243, 259, 267})
        sesCase("cut at " + std::to_string(cut), Ses{.cut = cut});
    // A valid session: its dialog (none here) is cancelled; the tool reads the entry asked.
    t.push_back({"session: valid", Session(Ses{}), 8, 0, 1, -2, {}, Kept::Before, 0, 0});
    t.push_back({"session: rate 0", Session(Ses{.rate = 0}), 8, 0, 1, -2, {}, Kept::Before, 0, 1});

    // Car-ambient files: the identifier and every cut short of the fifteen positions.
    auto ambCase = [&](std::string name, Bytes b) {
        t.push_back({"ambient: " + name, std::move(b), 7, 0, 1, -2, {kWaring}, Kept::Before, 0, 1});
    };
    ambCase("another identifier", Ambient("QSB"));
    for (size_t cut : {1, 3, 12, 60, 60 + 16384, 60 + 15 * 14 * 16384 - 1})
        ambCase("cut at " + std::to_string(cut), Ambient("QSA", cut));
    t.push_back({"ambient: valid and silent", Ambient("QSA"), 7, 0, 1, -2, {}, Kept::Before, 0, 3});
    return t;
}

rqtest::CliRun Analyze(const std::string& path, int type, int rate, int channels,
                       bool anyWave = false) {
    std::vector<std::string> a = {"analyze", path, "--type", std::to_string(type)};
    if (type == rq::kFileSession || type == rq::kFileCarAmbient) {
        a.insert(a.end(), {"--entry", "0"});
    } else if (type != 1) {
        a.insert(a.end(), {"--rate", std::to_string(rate), "--channels", std::to_string(channels)});
    }
    if (anyWave) a.push_back("--any-wave");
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
        if (k.type == rq::kFileWave16) {
            const int want = k.anyWaveExit == kSameExit ? k.cliExit : k.anyWaveExit;
            const rqtest::CliRun wide = Analyze(path, k.type, k.rawRate, k.rawChannels, true);
            EXPECT_EQ(wide.code, want) << "--any-wave: " << wide.err;
        }
    }
}

}  // namespace
