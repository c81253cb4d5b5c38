// --any-wave: the wide wave reader against the plug-in's 16-bit reader on the same content,
// its chunk walk and its refusals, and the option end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "ir/WideWave.h"
#include "tools/cli/Commands.h"

namespace {

using Bytes = std::vector<unsigned char>;

void PutLe(Bytes& b, uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b.push_back(static_cast<unsigned char>((v >> (8 * k)) & 0xFF));
}
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

struct Format {
    const char* name;
    int tag;   // 1 PCM, 3 float (the sub-format when extensible)
    int bits;  // container bits
    bool extensible;
    int validBits = 0;  // extensible: valid bits (0: = bits)
};

// One sample, given in the 16-bit range, in the format's encoding.
void PutSample(Bytes& b, double v, const Format& f) {
    if (f.tag == 3 && f.bits == 32) {
        const float x = static_cast<float>(v / 32768.0);
        uint32_t u;
        std::memcpy(&u, &x, 4);
        PutLe(b, u, 4);
    } else if (f.tag == 3) {
        const double x = v / 32768.0;
        uint64_t u;
        std::memcpy(&u, &x, 8);
        PutLe(b, u, 8);
    } else if (f.bits == 8) {
        PutLe(b, static_cast<uint64_t>(std::lround(v / 256.0) + 128), 1);
    } else {
        const double scale = std::ldexp(1.0, f.bits - 16);
        PutLe(b, static_cast<uint64_t>(static_cast<int64_t>(std::lround(v * scale))), f.bits / 8);
    }
}

// A wave file; `extra` chunks go before "fmt " and after "data".
Bytes Wave(const std::vector<std::vector<double>>& ch, int rate, const Format& f,
           const Bytes& before = {}, const Bytes& after = {}) {
    const int width = f.bits / 8, channels = static_cast<int>(ch.size());
    Bytes data;
    for (size_t i = 0; i < ch[0].size(); ++i)
        for (int c = 0; c < channels; ++c) PutSample(data, ch[c][i], f);
    Bytes fmt;
    PutLe(fmt, f.extensible ? 0xFFFE : f.tag, 2);
    PutLe(fmt, channels, 2);
    PutLe(fmt, rate, 4);
    PutLe(fmt, rate * channels * width, 4);
    PutLe(fmt, channels * width, 2);
    PutLe(fmt, f.bits, 2);
    if (f.extensible) {
        PutLe(fmt, 22, 2);
        PutLe(fmt, f.validBits ? f.validBits : f.bits, 2);
        PutLe(fmt, 3, 4);  // front left and right
        const unsigned char guid[16] = {0,    0,    0,    0,    0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        Bytes g(guid, guid + 16);
        g[0] = static_cast<unsigned char>(f.tag);
        fmt.insert(fmt.end(), g.begin(), g.end());
    }
    Bytes b;
    PutId(b, "RIFF");
    PutLe(b, 0, 4);  // patched below
    PutId(b, "WAVE");
    b.insert(b.end(), before.begin(), before.end());
    PutId(b, "fmt ");
    PutLe(b, fmt.size(), 4);
    b.insert(b.end(), fmt.begin(), fmt.end());
    PutId(b, "data");
    PutLe(b, data.size(), 4);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
    b.insert(b.end(), after.begin(), after.end());
    const uint64_t riff = b.size() - 8;
    for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<unsigned char>((riff >> (8 * k)) & 0xFF);
    return b;
}

Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b;
    PutId(b, id);
    PutLe(b, body.size(), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);  // the pad byte
    return b;
}

// A decay in the 16-bit range with fractions, so wider formats carry more than 16 bits.
std::vector<double> Content(int n, double sign = 1.0) {
    std::vector<double> x(static_cast<size_t>(n));
    uint32_t s = 5;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = sign * 20000.0 * ((s >> 8) / 16777216.0 - 0.5) * std::exp(-i / 800.0);
    }
    return x;
}

class AnyWave : public ::testing::Test {
protected:
    void SetUp() override { dir_ = rqtest::TempDir("anywave"); }
    std::string Write(const std::string& name, const Bytes& b) {
        const std::string p = dir_ + "/" + name;
        EXPECT_TRUE(rqtest::WriteBytes(p, b));
        return p;
    }
    std::string dir_;
};

TEST_F(AnyWave, EveryFormatDecodesToTheSixteenBitSamples) {
    const std::vector<double> l = Content(3000), r = Content(3000, -0.5);
    const Format pcm16{"16-bit", 1, 16, false};
    rq::WavClass wav;
    rq::SampleFileData ref;
    ASSERT_EQ(rq::ReadWaveFile(wav, Write("ref.wav", Wave({l, r}, 44100, pcm16)), ref), 0);
    const Format formats[] = {
        {"8-bit", 1, 8, false},
        {"16-bit", 1, 16, false},
        {"24-bit", 1, 24, false},
        {"32-bit", 1, 32, false},
        {"32-bit float", 3, 32, false},
        {"64-bit float", 3, 64, false},
        {"extensible 24-bit", 1, 24, true},
        {"extensible 24 valid bits in 32", 1, 32, true, 24},
        {"extensible 32-bit float", 3, 32, true},
    };
    // Chunks around the samples: an odd-sized one with its pad byte before, a list after.
    const Bytes before = Chunk("junk", Bytes(7, 0xAB));
    const Bytes after = Chunk("LIST", Bytes(20, 0x7F));
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        rq::SampleFileData d;
        rq::WaveEncoding enc;
        const std::string p =
            Write(std::string(f.name) + ".wav", Wave({l, r}, 44100, f, before, after));
        ASSERT_EQ(rq::ReadWideWaveFile(p, 65536, d, enc), 0);
        EXPECT_EQ(d.sampleRate, 44100u);
        EXPECT_EQ(d.frames, 3000);
        EXPECT_EQ(enc.extensible, f.extensible);
        EXPECT_EQ(enc.Converted(), std::string(f.name) != "16-bit");
        ASSERT_EQ(d.channels.size(), 2u);
        // 16-bit quantisation (half a step) beside the 16-bit file; 8-bit has its own.
        const double tolerance = f.bits == 8 ? 128.5 : 0.5 + 1e-9;
        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < 3000; ++i)
                worst = std::max(worst, std::fabs(d.channels[c][i] - ref.channels[c][i]));
        EXPECT_LE(worst, tolerance);
        EXPECT_FALSE(enc.Describe().empty());
    }
}

TEST_F(AnyWave, LimitsAndRefusals) {
    const std::vector<double> x = Content(1000);
    const Format pcm24{"24-bit", 1, 24, false};
    rq::SampleFileData d;
    rq::WaveEncoding enc;
    // The frame limit keeps the first frames and says so; a third channel is dropped.
    ASSERT_EQ(rq::ReadWideWaveFile(Write("three.wav", Wave({x, x, x}, 8000, pcm24)), 600, d, enc),
              0);
    EXPECT_EQ(d.frames, 600);
    EXPECT_EQ(d.totalFrames, 1000);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(d.fileChannels, 3);
    EXPECT_EQ(d.channels.size(), 2u);

    Bytes good = Wave({x}, 8000, pcm24);
    Bytes cut(good.begin(), good.begin() + 40);  // header only, the data chunk's bytes gone
    Bytes badTag = good;
    badTag[20] = 2;  // ADPCM
    Bytes twelve = good;
    twelve[34] = 12;  // 12 bits a sample
    Bytes noChannels = good;
    noChannels[22] = 0;
    Bytes notRiff = good;
    notRiff[0] = 'X';
    // A data chunk of size 0 and nothing after it (with samples after it, the size 0 of a
    // streaming writer means: to the end of the file).
    Bytes emptyData(good.begin(), good.begin() + 44);
    for (int k = 40; k < 44; ++k) emptyData[k] = 0;
    const struct {
        const char* name;
        Bytes bytes;
        int expected;
    } cases[] = {
        {"no whole frame", cut, -1}, {"ADPCM", badTag, -2},
        {"12-bit", twelve, -2},      {"no channels", noChannels, -1},
        {"not RIFF", notRiff, -1},   {"empty data chunk", emptyData, -1},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rq::ReadWideWaveFile(Write(std::string(c.name) + ".wav", c.bytes), 65536, d, enc),
                  c.expected)
            << c.name;
        EXPECT_TRUE(d.channels.empty()) << c.name;
    }
}

TEST_F(AnyWave, TheOptionReadsWhatThePlugInRefuses) {
    const std::vector<double> x = Content(8000);
    const std::string p16 = Write("d16.wav", Wave({x}, 16000, {"16-bit", 1, 16, false}));
    const std::string p24 = Write("d24.wav", Wave({x}, 16000, {"24-bit", 1, 24, false}));
    auto run = [](std::vector<std::string> args) {
        args.insert(args.begin(), "ressoquarian-cli");
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(s.data());
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        const int code = rqcli::RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
        std::string texts[2];
        FILE* files[2] = {out, err};
        for (int k = 0; k < 2; ++k) {
            std::rewind(files[k]);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, files[k])) > 0) texts[k].append(buf, n);
            std::fclose(files[k]);
        }
        return std::make_tuple(code, texts[0], texts[1]);
    };
    auto [refused, out0, err0] = run({"analyze", p24});
    EXPECT_EQ(refused, 1);
    EXPECT_NE(err0.find("The data type does not match"), std::string::npos) << err0;

    auto [code16, out16, err16] = run({"analyze", p16, "--format", "json"});
    auto [code24, out24, err24] = run({"analyze", p24, "--any-wave", "--format", "json"});
    ASSERT_EQ(code16, 0) << err16;
    ASSERT_EQ(code24, 0) << err24;
    EXPECT_NE(err24.find("note: "), std::string::npos);
    EXPECT_NE(err24.find("24-bit integer PCM"), std::string::npos) << err24;
    const auto a = nlohmann::json::parse(out16)["channels"][0]["room"]["broadband"];
    const auto b = nlohmann::json::parse(out24)["channels"][0]["room"]["broadband"];
    for (const char* k : {"EDT_s", "T20_s", "C50", "D80"})
        EXPECT_NEAR(b[k].get<double>(), a[k].get<double>(), 1e-3 * std::fabs(a[k].get<double>()))
            << k;
}

}  // namespace
