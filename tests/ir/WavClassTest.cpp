// Wave header parsing and writing, malformed files, and the real recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "ir/WideWave.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
void PutChunk(Bytes& b, const char* id, const Bytes& body, uint32_t sizeField) {
    PutId(b, id);
    Put32(b, sizeField);
    b.insert(b.end(), body.begin(), body.end());
}
uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A wave file built piece by piece so that each case can break one thing.
struct WaveRecipe {
    uint32_t fmtSize = 16;  // size field of "fmt " (body gets max(16, fmtSize) bytes)
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint32_t rate = 44100;
    Bytes before;  // chunks between "fmt " and "data"
    std::vector<int16_t> samples;
    int64_t dataSizeField = -1;  // -1: the real size
    Bytes after;                 // bytes after the data block
};

Bytes Fmt(uint16_t channels, uint16_t bits, uint32_t rate, uint32_t bodySize) {
    Bytes f;
    Put16(f, 1);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * (bits / 8));
    Put16(f, static_cast<uint16_t>(channels * (bits / 8)));
    Put16(f, bits);
    f.resize(bodySize > 1024 ? 16 : std::max<uint32_t>(16, bodySize),
             0);  // absurd sizes: body stays short
    return f;
}

Bytes MakeWave(const WaveRecipe& s) {
    Bytes data;
    for (int16_t v : s.samples) Put16(data, static_cast<uint16_t>(v));
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, 0);
    PutId(b, "WAVE");
    PutChunk(b, "fmt ", Fmt(s.channels, s.bits, s.rate, s.fmtSize), s.fmtSize);
    b.insert(b.end(), s.before.begin(), s.before.end());
    PutChunk(b, "data", data,
             s.dataSizeField < 0 ? static_cast<uint32_t>(data.size())
                                 : static_cast<uint32_t>(s.dataSizeField));
    b.insert(b.end(), s.after.begin(), s.after.end());
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
    return b;
}

class WavFileTest : public ::testing::Test {
protected:
    ~WavFileTest() override { std::filesystem::remove_all(dir); }
    std::string dir = rqtest::TempDir("wav");
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Write(const std::string& name, const Bytes& b) {
        const std::string p = Path(name);
        EXPECT_TRUE(rqtest::WriteBytes(p, b));
        return p;
    }
    int Parse(const std::string& p, rq::WavClass& wav) {
        return wav.OpenAndParse(std::fopen(p.c_str(), "rb"));
    }
};

TEST_F(WavFileTest, WrittenHeaderHasTheExactLayoutAndPatchedSizes) {
    rq::WavClass wav;
    const std::string p = Path("out.wav");
    const std::vector<double> samples = {1.0, -2.0, 32767.0};
    ASSERT_EQ(rq::WriteWaveFile(wav, p, samples, 48000), 0);
    EXPECT_FALSE(wav.IsOpen());

    Bytes expected;
    PutId(expected, "RIFF");
    Put32(expected, 6 + 36);
    PutId(expected, "WAVE");
    PutId(expected, "fmt ");
    Put32(expected, 16);
    Put16(expected, 1);      // PCM
    Put16(expected, 1);      // mono
    Put32(expected, 48000);  // rate
    Put32(expected, 96000);  // byte rate
    Put16(expected, 2);      // block align
    Put16(expected, 16);     // bits
    PutId(expected, "data");
    Put32(expected, 6);
    for (uint32_t v : {1u, 0xFFFEu, 0x7FFFu}) Put16(expected, v);
    EXPECT_EQ(rqtest::ReadBytes(p), expected);
}

TEST_F(WavFileTest, WriteHeaderFieldsFollowBitsChannelsAndRate) {
    struct Case {
        int bits, channels, rate;
    };
    for (const Case c : {Case{16, 1, 44100}, Case{16, 2, 48000}, Case{24, 2, 96000},
                         Case{8, 1, 8000}, Case{32, 6, 192000}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.channels << " ch");
        rq::WavClass wav;
        const std::string p = Path("h.wav");
        ASSERT_EQ(wav.WriteHeader(c.bits, std::fopen(p.c_str(), "wb"), c.channels, c.rate), 0);
        EXPECT_EQ(wav.BytesPerSample(), c.bits / 8);
        wav.Close();
        const Bytes b = rqtest::ReadBytes(p);
        ASSERT_EQ(b.size(), 44u);
        const uint32_t align = static_cast<uint32_t>(c.channels * c.bits / 8);
        EXPECT_EQ(Get32(b, 4), 0u);  // no samples: sizes stay 0
        EXPECT_EQ(b[22] | (b[23] << 8), c.channels);
        EXPECT_EQ(Get32(b, 24), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(Get32(b, 28), static_cast<uint32_t>(c.rate) * align);
        EXPECT_EQ(static_cast<uint32_t>(b[32] | (b[33] << 8)), align);
        EXPECT_EQ(b[34] | (b[35] << 8), c.bits);
        EXPECT_EQ(Get32(b, 40), 0u);
    }
}

TEST_F(WavFileTest, NullStreamsAndBadWriteArgumentsFail) {
    rq::WavClass wav;
    EXPECT_EQ(wav.OpenAndParse(nullptr), -1);
    EXPECT_EQ(wav.WriteHeader(16, nullptr, 1, 44100), -1);
    EXPECT_FALSE(wav.IsOpen());
    for (int bits : {0, 12, 40}) {
        EXPECT_EQ(wav.WriteHeader(bits, std::fopen(Path("x.wav").c_str(), "wb"), 1, 44100), -1);
        EXPECT_FALSE(wav.IsOpen());
    }
    EXPECT_EQ(wav.WriteHeader(16, std::fopen(Path("x.wav").c_str(), "wb"), 0, 44100), -1);
    int16_t v = 5;
    EXPECT_EQ(wav.WriteSamples(&v, 1), 0);  // nothing open
    EXPECT_EQ(wav.ReadSamples(1, &v), 0);
    EXPECT_EQ(rq::WriteWaveFile(wav, dir + "/no/such/dir/x.wav", std::vector<double>{1.0}, 44100),
              -1);
}

TEST_F(WavFileTest, ReusingTheObjectForReadingNeverPatchesTheReadFile) {
    rq::WavClass wav;
    const std::string out = Path("w.wav");
    ASSERT_EQ(wav.WriteHeader(16, std::fopen(out.c_str(), "wb"), 1, 44100), 0);
    const int16_t s[3] = {1, 2, 3};
    EXPECT_EQ(wav.WriteSamples(s, 3), 3);
    EXPECT_EQ(wav.DataBytesWritten(), 6);
    // Parsing another file closes the written one with its sizes patched.
    WaveRecipe recipe;
    recipe.samples = {7, 8};
    const std::string in = Write("r.wav", MakeWave(recipe));
    ASSERT_EQ(wav.OpenAndParse(std::fopen(in.c_str(), "r+b")), 0);
    EXPECT_EQ(Get32(rqtest::ReadBytes(out), 40), 6u);
    EXPECT_EQ(wav.DataBytesWritten(), 0);
    wav.Close();
    EXPECT_EQ(rqtest::ReadBytes(in), MakeWave(recipe));
}

TEST_F(WavFileTest, RoundTripsWidthsThroughWriteAndReadSamples) {
    struct Case {
        int bits;
        Bytes samples;
    };  // little-endian sample bytes as in the file
    const std::vector<Case> cases = {
        {8, {0x00, 0x80, 0xFF}},
        {16, {0x01, 0x00, 0x00, 0x80, 0xFF, 0x7F}},
        {24, {0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF}},
        {32, {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const int width = c.bits / 8;
        const int count = static_cast<int>(c.samples.size()) / width;
        // The host-order buffer WriteSamples takes for this width.
        Bytes host(c.samples.size());
        for (int i = 0; i < count; ++i) {
            const unsigned char* s = &c.samples[i * width];
            if (width == 2) {
                const int16_t v = static_cast<int16_t>(s[0] | (s[1] << 8));
                std::memcpy(&host[i * 2], &v, 2);
            } else if (width == 4) {
                const int32_t v = static_cast<int32_t>(s[0] | (s[1] << 8) | (s[2] << 16) |
                                                       (static_cast<uint32_t>(s[3]) << 24));
                std::memcpy(&host[i * 4], &v, 4);
            } else {
                std::memcpy(&host[i * width], s, width);
            }
        }
        rq::WavClass wav;
        const std::string p = Path("rt.wav");
        ASSERT_EQ(wav.WriteHeader(c.bits, std::fopen(p.c_str(), "wb"), 1, 44100), 0);
        EXPECT_EQ(wav.WriteSamples(host.data(), count), count);
        wav.Close();
        const Bytes file = rqtest::ReadBytes(p);
        ASSERT_EQ(file.size(), 44 + c.samples.size());
        EXPECT_EQ(Bytes(file.begin() + 44, file.end()), c.samples);
        EXPECT_EQ(Get32(file, 40), c.samples.size());
        EXPECT_EQ(Get32(file, 4), c.samples.size() + 36);

        ASSERT_EQ(Parse(p, wav), 0);
        EXPECT_EQ(wav.BitsPerSample(), c.bits);
        EXPECT_EQ(wav.DataStart(), 44u);
        EXPECT_EQ(wav.DataSize(), c.samples.size());
        Bytes back(host.size() + 2 * width, 0xAA);
        // Asking for two samples too many: the rest comes back as zeros.
        EXPECT_EQ(wav.ReadSamples(count + 2, back.data()), count);
        EXPECT_EQ(Bytes(back.begin(), back.begin() + host.size()), host);
        EXPECT_EQ(Bytes(back.begin() + host.size(), back.end()), Bytes(2 * width, 0));
        wav.Close();
    }
}

// Every header case: the result of OpenAndParse and of the 16-bit reader, and for the ones
// that load, the data start and the frames.
TEST_F(WavFileTest, HeaderCases) {
    Bytes list;
    PutChunk(list, "LIST", Bytes(26, 'x'), 26);
    Bytes oddChunk;
    PutChunk(oddChunk, "note", Bytes(3, 'y'), 3);  // odd size, and no pad byte follows
    Bytes hugeChunk;
    PutChunk(hugeChunk, "LIST", Bytes(4, 0), 0xFFFFFFF0u);
    Bytes junkFirst;  // a whole file with a chunk before "fmt "
    {
        PutId(junkFirst, "RIFF");
        Put32(junkFirst, 0);
        PutId(junkFirst, "WAVE");
        PutChunk(junkFirst, "JUNK", Bytes(28, 0), 28);
        PutChunk(junkFirst, "fmt ", Fmt(1, 16, 22050, 16), 16);
        PutChunk(junkFirst, "data", Bytes{1, 0, 2, 0}, 4);
    }
    Bytes dataFirst;
    {
        PutId(dataFirst, "RIFF");
        Put32(dataFirst, 0);
        PutId(dataFirst, "WAVE");
        PutChunk(dataFirst, "data", Bytes{1, 0, 2, 0}, 4);
        PutChunk(dataFirst, "fmt ", Fmt(1, 16, 22050, 16), 16);
    }
    Bytes noData;
    {
        PutId(noData, "RIFF");
        Put32(noData, 0);
        PutId(noData, "WAVE");
        PutChunk(noData, "fmt ", Fmt(1, 16, 44100, 16), 16);
        PutChunk(noData, "LIST", Bytes(8, 0), 8);
    }

    auto wave = [](auto edit) {
        WaveRecipe s;
        s.samples = {10, -20, 30, -40};
        edit(s);
        return MakeWave(s);
    };
    const Bytes plain = wave([](WaveRecipe&) {});
    auto renamed = [&](size_t at, const char* id) {
        Bytes b = plain;
        std::memcpy(&b[at], id, 4);
        return b;
    };

    struct Case {
        const char* name;
        Bytes file;
        int parse;           // OpenAndParse
        int read;            // ReadWaveFile
        uint32_t dataStart;  // when parse == 0
        int64_t frames;      // when read == 0
    };
    const std::vector<Case> cases = {
        {"plain", plain, 0, 0, 44, 4},
        {"LIST before data", wave([&](WaveRecipe& s) { s.before = list; }), 0, 0, 44 + 34, 4},
        // The data chunk's size ends the samples: a chunk after it is not read as samples.
        {"LIST after data", wave([&](WaveRecipe& s) { s.after = list; }), 0, 0, 44, 4},
        {"odd chunk with its pad byte", wave([&](WaveRecipe& s) {
             s.before = oddChunk;
             s.before.push_back(0);
         }),
         0, 0, 44 + 12, 4},
        {"odd chunk, no pad", wave([&](WaveRecipe& s) { s.before = oddChunk; }), 0, 0, 44 + 11, 4},
        {"data size 0 (streamed)", wave([](WaveRecipe& s) { s.dataSizeField = 0; }), 0, 0, 44, 4},
        {"data size shorter than the file", wave([](WaveRecipe& s) { s.dataSizeField = 4; }), 0,
         0, 44, 2},
        {"fmt of 18 bytes", wave([](WaveRecipe& s) { s.fmtSize = 18; }), 0, 0, 46, 4},
        {"fmt of 40 bytes", wave([](WaveRecipe& s) { s.fmtSize = 40; }), 0, 0, 68, 4},
        {"chunk before fmt", junkFirst, 0, 0, 80, 2},
        {"data size past the end", wave([](WaveRecipe& s) { s.dataSizeField = 0xFFFFFFFFll; }), 0,
         0, 44, 4},
        {"stereo", wave([](WaveRecipe& s) { s.channels = 2; }), 0, 0, 44, 2},
        {"odd trailing byte", wave([](WaveRecipe& s) { s.after = {0x55}; }), 0, 0, 44, 4},
        {"fmt of 15 bytes", wave([](WaveRecipe& s) { s.fmtSize = 15; }), -1, -1, 0, 0},
        {"fmt of 0 bytes", wave([](WaveRecipe& s) { s.fmtSize = 0; }), -1, -1, 0, 0},
        {"fmt size 0xFFFFFFFF", wave([](WaveRecipe& s) { s.fmtSize = 0xFFFFFFFFu; }), -1, -1, 0, 0},
        {"chunk size past the end", wave([&](WaveRecipe& s) { s.before = hugeChunk; }), -1, -1, 0,
         0},
        {"no data chunk", noData, -1, -1, 0, 0},
        {"data before fmt", dataFirst, -1, -1, 0, 0},
        {"not RIFF", renamed(0, "RIFX"), -1, -1, 0, 0},
        {"not WAVE", renamed(8, "AVI "), -1, -1, 0, 0},
        {"empty file", Bytes{}, -1, -1, 0, 0},
        {"19 bytes", Bytes(plain.begin(), plain.begin() + 19), -1, -1, 0, 0},
        {"header cut inside fmt", Bytes(plain.begin(), plain.begin() + 30), -1, -1, 0, 0},
        {"0 channels", wave([](WaveRecipe& s) { s.channels = 0; }), 0, -1, 44, 0},
        {"empty data block", wave([](WaveRecipe& s) { s.samples.clear(); }), 0, -1, 44, 0},
        {"8-bit", wave([](WaveRecipe& s) { s.bits = 8; }), 0, -2, 44, 0},
        {"24-bit", wave([](WaveRecipe& s) { s.bits = 24; }), 0, -2, 44, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = Write("case.wav", c.file);
        rq::WavClass wav;
        ASSERT_EQ(Parse(p, wav), c.parse);
        EXPECT_EQ(wav.IsOpen(), c.parse == 0);
        if (c.parse == 0) {
            EXPECT_EQ(wav.DataStart(), c.dataStart);
        }
        wav.Close();
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadWaveFile(wav, p, d), c.read);
        EXPECT_FALSE(wav.IsOpen());
        if (c.read != 0) {
            EXPECT_TRUE(d.channels.empty());
            continue;
        }
        EXPECT_EQ(d.frames, c.frames);
        EXPECT_EQ(d.totalFrames, c.frames);
        EXPECT_FALSE(d.truncated);
        ASSERT_FALSE(d.channels.empty());
        EXPECT_EQ(d.channels[0].size(), static_cast<size_t>(c.frames));
    }
}

TEST_F(WavFileTest, SamplesAreTheFileValuesUnscaledAndBytesAfterTheDataAreNot) {
    WaveRecipe s;
    s.samples = {-32768, 32767, 0, -1};
    s.after = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 1, 2, 3, 4};  // a chunk after the data
    rq::WavClass wav;
    rq::SampleFileData d;
    ASSERT_EQ(rq::ReadWaveFile(wav, Write("v.wav", MakeWave(s)), d), 0);
    ASSERT_EQ(d.channels.size(), 1u);
    EXPECT_EQ(d.sampleRate, 44100u);
    EXPECT_EQ(d.fileChannels, 1);
    const std::vector<double> expected = {-32768, 32767, 0, -1};
    EXPECT_EQ(d.channels[0], expected);
}

TEST_F(WavFileTest, MultichannelKeepsTheFirstTwoFileChannels) {
    WaveRecipe s;
    s.channels = 6;
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 6; ++c) s.samples.push_back(static_cast<int16_t>(100 * f + c));
    rq::WavClass wav;
    rq::SampleFileData d;
    ASSERT_EQ(rq::ReadWaveFile(wav, Write("m.wav", MakeWave(s)), d), 0);
    EXPECT_EQ(d.fileChannels, 6);
    ASSERT_EQ(d.channels.size(), 2u);
    EXPECT_EQ(d.channels[0], (std::vector<double>{0, 100, 200}));
    EXPECT_EQ(d.channels[1], (std::vector<double>{1, 101, 201}));
}

TEST_F(WavFileTest, LongFilesAreCutToTheFrameLimit) {
    WaveRecipe s;
    s.channels = 2;
    const int total = 70000;
    for (int f = 0; f < total; ++f) {
        s.samples.push_back(static_cast<int16_t>(f % 30000));
        s.samples.push_back(static_cast<int16_t>(-(f % 30000)));
    }
    rq::WavClass wav;
    rq::SampleFileData d;
    ASSERT_EQ(rq::ReadWaveFile(wav, Write("long.wav", MakeWave(s)), d), 0);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(d.totalFrames, total);
    EXPECT_EQ(d.frames, 65536);
    ASSERT_EQ(d.channels.size(), 2u);
    ASSERT_EQ(d.channels[1].size(), 65536u);
    EXPECT_EQ(d.channels[0][65535], 65535 % 30000);
    EXPECT_EQ(d.channels[1][65535], -(65535 % 30000));
}

// An odd-sized chunk before "data", written with and without its pad byte, for data sizes
// whose low byte is a control character, a blank, a letter or the ends of printable ASCII
// ("ata" and that byte once read as a chunk name): every file loads with its samples,
// through the plug-in's reader and the wide one. So does a data size of 0 (streamed).
TEST_F(WavFileTest, OddChunksWithOrWithoutTheirPadByteAndStreamedSizesLoad) {
    struct Case {
        uint32_t dataSize;  // bytes; an odd size leaves a last byte that is no sample
        bool pad;
        uint32_t sizeField;  // what the data chunk declares
    };
    std::vector<Case> cases;
    for (uint32_t low : {0x00u, 0x1Fu, 0x20u, 0x40u, 0x7Eu, 0x7Fu})
        for (bool pad : {true, false}) cases.push_back({0x200u + low, pad, 0x200u + low});
    cases.push_back({0x140, true, 0});
    cases.push_back({0x140, false, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data size 0x" << std::hex << c.dataSize << " field 0x"
                                        << c.sizeField << (c.pad ? " with pad" : " without pad"));
        WaveRecipe s;
        PutChunk(s.before, "LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x'},
                 13);
        if (c.pad) s.before.push_back(0);
        for (uint32_t i = 0; i < c.dataSize / 2; ++i)
            s.samples.push_back(static_cast<int16_t>(i * 37 - 5000));
        s.dataSizeField = c.sizeField;
        Bytes file = MakeWave(s);
        if (c.dataSize % 2) file.push_back(0x33);  // the odd last byte
        const std::string p = Write("pad.wav", file);
        const std::vector<double> want(s.samples.begin(), s.samples.end());

        rq::WavClass wav;
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadWaveFile(wav, p, d), 0);
        ASSERT_EQ(d.channels.size(), 1u);
        EXPECT_EQ(d.channels[0], want);

        rq::SampleFileData w;
        rq::WaveEncoding enc;
        ASSERT_EQ(rq::ReadWideWaveFile(p, 65536, w, enc), 0);
        ASSERT_EQ(w.channels.size(), 1u);
        EXPECT_EQ(w.channels[0], want);
    }
}

TEST(WavFrameCount, FollowsFileLengthDataStartAndChannels) {
    const std::string dir = rqtest::TempDir("fc");
    struct Case {
        uint16_t channels;
        int64_t length;
        int64_t frames;
    };
    for (const Case c :
         {Case{1, 44, 0}, Case{1, 45, 0}, Case{1, 46, 1}, Case{2, 51, 1}, Case{2, 52, 2},
          Case{0, 1000, 0}, Case{1, 10, 0}, Case{1, 44 + 0xFFFFFFFFll, 0x7FFFFFFFll}}) {
        // Fill the format record through a real header.
        WaveRecipe s;
        s.channels = c.channels;
        const std::string p = dir + "/f.wav";
        ASSERT_TRUE(rqtest::WriteBytes(p, MakeWave(s)));
        rq::WavClass wav;
        ASSERT_EQ(wav.OpenAndParse(std::fopen(p.c_str(), "rb")), 0);
        EXPECT_EQ(wav.FrameCount(c.length), c.frames) << c.channels << " " << c.length;
    }
    std::filesystem::remove_all(dir);
}

// Random cuts and byte flips of a valid file: every outcome is a clean status, and what
// loads stays inside the file. Run under the sanitizers this also proves the reads bounded.
TEST_F(WavFileTest, MangledFilesNeverCrashOrReadOutOfBounds) {
    WaveRecipe s;
    s.channels = 2;
    s.before.clear();
    PutChunk(s.before, "LIST", Bytes(10, 'z'), 10);
    for (int i = 0; i < 64; ++i) s.samples.push_back(static_cast<int16_t>(i * 97));
    const Bytes good = MakeWave(s);
    std::mt19937 rng(12345);
    const std::string p = Path("fuzz.wav");
    int loaded = 0;
    for (int iter = 0; iter < 1500; ++iter) {
        Bytes b = good;
        if (rng() % 3 == 0) b.resize(rng() % (b.size() + 1));
        const int flips = static_cast<int>(rng() % 6);
        for (int k = 0; k < flips && !b.empty(); ++k) {
            // Mostly the header, where the sizes and ids live.
            const size_t at = rng() % std::min<size_t>(b.size(), rng() % 2 ? 80 : b.size());
            b[at] = static_cast<unsigned char>(rng() % 4 == 0 ? 0xFF : rng());
        }
        ASSERT_TRUE(rqtest::WriteBytes(p, b));
        rq::WavClass wav;
        const int parse = wav.OpenAndParse(std::fopen(p.c_str(), "rb"));
        ASSERT_TRUE(parse == 0 || parse == -1);
        if (parse == 0) {
            EXPECT_LE(wav.DataStart(), b.size());
            EXPECT_GE(wav.DataStart(), 20u);
        }
        wav.Close();
        rq::SampleFileData d;
        const int r = rq::ReadWaveFile(wav, p, d);
        ASSERT_TRUE(r == 0 || r == -1 || r == -2) << r;
        EXPECT_FALSE(wav.IsOpen());
        if (r == 0) {
            ++loaded;
            ASSERT_GE(d.frames, 1);
            EXPECT_LE(d.frames * d.fileChannels * 2 + wav.DataStart(),
                      static_cast<int64_t>(b.size()));
            ASSERT_EQ(d.channels.size(), static_cast<size_t>(std::min(d.fileChannels, 2)));
            for (const auto& ch : d.channels) EXPECT_EQ(ch.size(), static_cast<size_t>(d.frames));
        }
    }
    EXPECT_GT(loaded, 0);  // the loop did exercise the reading path
}

TEST(WavRealRecordings, ParseWithTheirDocumentedFormat) {
    struct Case {
        const char* file;
        int channels;
        int64_t frames;
    };
    for (const Case c :
         {Case{"openair_living_room_1.wav", 1, 39431}, Case{"seminar_rir_clap.wav", 1, 44100},
          Case{"seminar_brir_clap_kemar.wav", 2, 45998},
          Case{"openair_genesis6_live_room.wav", 2, 42996}}) {
        SCOPED_TRACE(c.file);
        const std::string p = rqtest::SharedIr(c.file);
        if (p.empty()) continue;
        rq::WavClass wav;
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadWaveFile(wav, p, d), 0);
        EXPECT_EQ(d.sampleRate, 44100u);
        EXPECT_EQ(wav.BitsPerSample(), 16);
        EXPECT_EQ(d.fileChannels, c.channels);
        EXPECT_EQ(d.frames, c.frames);
        EXPECT_FALSE(d.truncated);
        ASSERT_EQ(d.channels.size(), static_cast<size_t>(c.channels));
        double peak = 0;
        for (const auto& ch : d.channels)
            for (double v : ch) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 1000.0);  // a real recording, not silence or a misread header
        EXPECT_LE(peak, 32768.0);
    }
}

}  // namespace
