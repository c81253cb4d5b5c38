// Headerless sample encodings, the raw file reader and writer, and the 16-bit wave save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RawEncoding, BytesPerSampleByType) {
    const int expected[] = {0, 0, 1, 2, 4, 4, 8, 0, 0};  // types 0..8
    for (int t = 0; t <= 8; ++t) EXPECT_EQ(rq::RawBytesPerSample(t), expected[t]) << t;
    EXPECT_EQ(rq::RawBytesPerSample(-1), 0);
}

TEST(RawEncoding, DecodesLittleEndianValuesUnscaled) {
    struct Case {
        int type;
        Bytes bytes;
        std::vector<double> values;
    };
    const std::vector<Case> cases = {
        {rq::kRawI08, {0x00, 0x7F, 0x80, 0xFF}, {0, 127, 128, 255}},  // unsigned on reading
        {rq::kRawI16, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}, {1, -1, -32768, 32767}},
        {rq::kRawI32,
         {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80, 0xFE, 0xFF, 0xFF, 0xFF},
         {305419896, -2147483648.0, -2}},
        {rq::kRawF32,
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0xFF, 0xFF, 0x7F, 0x7F},
         {1.0, -2.5, FLT_MAX}},
        {rq::kRawF64,
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF},
         {1.0, -0.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<double> out(c.values.size(), 99.0);
        ASSERT_EQ(rq::DecodeRawSamples(c.type, c.bytes.data(), out.size(), out.data()), 0);
        EXPECT_EQ(out, c.values);
    }
}

TEST(RawEncoding, EncodesWithTruncationTowardZeroAndSaturation) {
    struct Case {
        int type;
        double value;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        // .i08 goes out signed: 128.0 saturates to 0x7F.
        {rq::kRawI08, 128.0, {0x7F}},
        {rq::kRawI08, 127.9, {0x7F}},
        {rq::kRawI08, -1.7, {0xFF}},
        {rq::kRawI08, -128.9, {0x80}},
        {rq::kRawI08, -300.0, {0x80}},
        {rq::kRawI08, 1e300, {0x7F}},  // past the float range first, then the byte's
        {rq::kRawI08, 0.99, {0x00}},
        {rq::kRawI08, kNaN, {0x00}},
        {rq::kRawI16, -1.7, {0xFF, 0xFF}},
        {rq::kRawI16, 40000.0, {0xFF, 0x7F}},
        {rq::kRawI16, -40000.0, {0x00, 0x80}},
        {rq::kRawI16, 32767.99, {0xFF, 0x7F}},
        {rq::kRawI16, -32768.5, {0x00, 0x80}},
        {rq::kRawI16, 1.99, {0x01, 0x00}},
        {rq::kRawI16, 0.5, {0x00, 0x00}},  // a normalised sample truncates to 0
        {rq::kRawI16, kNaN, {0x00, 0x00}},
        {rq::kRawI32, 3e9, {0xFF, 0xFF, 0xFF, 0x7F}},
        {rq::kRawI32, -3e9, {0x00, 0x00, 0x00, 0x80}},
        {rq::kRawI32, 2147483647.5, {0xFF, 0xFF, 0xFF, 0x7F}},
        {rq::kRawI32, -2.9, {0xFE, 0xFF, 0xFF, 0xFF}},
        {rq::kRawI32, 305419896.0, {0x78, 0x56, 0x34, 0x12}},
        {rq::kRawF32, 1.0, {0x00, 0x00, 0x80, 0x3F}},
        {rq::kRawF32, 1e40, {0xFF, 0xFF, 0x7F, 0x7F}},
        {rq::kRawF32, -1e40, {0xFF, 0xFF, 0x7F, 0xFF}},
        {rq::kRawF32, HUGE_VAL, {0xFF, 0xFF, 0x7F, 0x7F}},
        {rq::kRawF64, -0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        Bytes out(c.bytes.size() + 1, 0xAA);  // one guard byte
        ASSERT_EQ(rq::EncodeRawSamples(c.type, &c.value, 1, out.data()), 0);
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.bytes);
        EXPECT_EQ(out.back(), 0xAA);
    }
}

TEST(RawEncoding, UnknownTypesAreRefusedWithoutTouchingTheBuffers) {
    double v = 1.0;
    unsigned char b[8] = {0xAA};
    for (int type : {0, 1, 7, 8}) {
        EXPECT_EQ(rq::EncodeRawSamples(type, &v, 1, b), -1);
        EXPECT_EQ(rq::DecodeRawSamples(type, b, 1, &v), -1);
    }
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(v, 1.0);
}

class RawFileTest : public ::testing::Test {
protected:
    ~RawFileTest() override { std::filesystem::remove_all(dir); }
    std::string dir = rqtest::TempDir("raw");
    std::string Path(const std::string& name) const { return dir + "/" + name; }
};

TEST_F(RawFileTest, EveryTypeRoundTripsThroughItsFile) {
    struct Case {
        int type;
        std::vector<double> written;
        std::vector<double> read;
    };
    const std::vector<Case> cases = {
        // Written signed, read unsigned: negative bytes come back 256 higher.
        {rq::kRawI08, {0, 1, 127, -1, -128}, {0, 1, 127, 255, 128}},
        {rq::kRawI16, {0, 1, -1, 32767, -32768, 123.9}, {0, 1, -1, 32767, -32768, 123}},
        {rq::kRawI32,
         {0, -1, 2147483647.0, -2147483648.0, 70000},
         {0, -1, 2147483647.0, -2147483648.0, 70000}},
        {rq::kRawF32, {0.5, -0.25, 3.0, 1e-3}, {0.5, -0.25, 3.0, static_cast<double>(1e-3f)}},
        {rq::kRawF64, {0.1, -1e-300, 12345.678901234567}, {0.1, -1e-300, 12345.678901234567}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string p = Path("rt.raw");
        ASSERT_EQ(rq::WriteRawFile(p, c.type, c.written), 0);
        EXPECT_EQ(rqtest::ReadBytes(p).size(), c.written.size() * rq::RawBytesPerSample(c.type));
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadRawFile(p, c.type, 1, d), 0);
        EXPECT_EQ(d.frames, static_cast<int64_t>(c.read.size()));
        EXPECT_FALSE(d.truncated);
        ASSERT_EQ(d.channels.size(), 1u);
        EXPECT_EQ(d.channels[0], c.read);
    }
}

TEST_F(RawFileTest, TwoChannelFilesSplitIntoLeftAndRightAndDropAPartialFrame) {
    const std::string p = Path("st.i16");
    // Two frames of (left, right) and one stray byte: the 7-byte case is the same rule.
    ASSERT_TRUE(rqtest::WriteBytes(p, {0x01, 0x00, 0xFE, 0xFF, 0x03, 0x00, 0x04, 0x80, 0x55}));
    rq::SampleFileData d;
    ASSERT_EQ(rq::ReadRawFile(p, rq::kRawI16, 2, d), 0);
    EXPECT_EQ(d.frames, 2);
    ASSERT_EQ(d.channels.size(), 2u);
    EXPECT_EQ(d.channels[0], (std::vector<double>{1, 3}));
    EXPECT_EQ(d.channels[1], (std::vector<double>{-2, -32764}));

    ASSERT_TRUE(rqtest::WriteBytes(p, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04}));
    ASSERT_EQ(rq::ReadRawFile(p, rq::kRawI16, 2, d), 0);
    EXPECT_EQ(d.frames, 1);
    EXPECT_EQ(d.channels[0], std::vector<double>{1});
    EXPECT_EQ(d.channels[1], std::vector<double>{2});
}

TEST_F(RawFileTest, FilesWithoutACompleteFrameReadAsEmpty) {
    struct Case {
        int type;
        int channels;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {rq::kRawI08, 1, {}},        {rq::kRawI08, 2, {0x10}},       {rq::kRawI16, 1, {0x10}},
        {rq::kRawI32, 1, {1, 2, 3}}, {rq::kRawF64, 2, Bytes(15, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.channels << "/" << c.bytes.size());
        const std::string p = Path("short.raw");
        ASSERT_TRUE(rqtest::WriteBytes(p, c.bytes));
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadRawFile(p, c.type, c.channels, d), 0);
        EXPECT_EQ(d.frames, 0);
        EXPECT_EQ(d.totalFrames, 0);
        ASSERT_EQ(d.channels.size(), static_cast<size_t>(c.channels));
        for (const auto& ch : d.channels) EXPECT_TRUE(ch.empty());
    }
}

TEST_F(RawFileTest, RefusesMissingFilesAndBadArguments) {
    const std::string p = Path("ok.i16");
    ASSERT_TRUE(rqtest::WriteBytes(p, {1, 0, 2, 0}));
    rq::SampleFileData d;
    EXPECT_EQ(rq::ReadRawFile(Path("missing.i16"), rq::kRawI16, 1, d), -1);
    EXPECT_EQ(rq::ReadRawFile(p, rq::kRawI16, 0, d), -1);
    EXPECT_EQ(rq::ReadRawFile(p, rq::kRawI16, 3, d), -1);
    EXPECT_EQ(rq::ReadRawFile(p, 1, 1, d), -1);
    EXPECT_EQ(rq::ReadRawFile(p, 7, 1, d), -1);
    EXPECT_TRUE(d.channels.empty());

    // Nothing to write, an unknown type, a path that cannot be created: no file appears.
    const std::vector<double> one = {1.0};
    EXPECT_EQ(rq::WriteRawFile(Path("empty.i16"), rq::kRawI16, {}), -1);
    EXPECT_EQ(rq::WriteRawFile(Path("bad.raw"), 1, one), -1);
    EXPECT_EQ(rq::WriteRawFile(Path("no/dir/x.i16"), rq::kRawI16, one), -1);
    EXPECT_TRUE(rqtest::ReadBytes(Path("empty.i16")).empty());
    EXPECT_TRUE(rqtest::ReadBytes(Path("bad.raw")).empty());
}

TEST_F(RawFileTest, LongFilesAreCutToTheFrameLimit) {
    struct Case {
        int type;
        int channels;
        int64_t frames;
    };
    for (const Case c :
         {Case{rq::kRawI08, 1, 70000}, Case{rq::kRawI16, 2, 65537}, Case{rq::kRawF64, 1, 65536}}) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.channels << "/" << c.frames);
        std::vector<double> samples(static_cast<size_t>(c.frames * c.channels));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i % 100);
        const std::string p = Path("long.raw");
        ASSERT_EQ(rq::WriteRawFile(p, c.type, samples), 0);
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadRawFile(p, c.type, c.channels, d), 0);
        EXPECT_EQ(d.totalFrames, c.frames);
        EXPECT_EQ(d.truncated, c.frames > 65536);
        EXPECT_EQ(d.frames, std::min<int64_t>(c.frames, 65536));
        ASSERT_EQ(d.channels.size(), static_cast<size_t>(c.channels));
        const size_t last = static_cast<size_t>(d.frames - 1);
        for (int ch = 0; ch < c.channels; ++ch) {
            ASSERT_EQ(d.channels[ch].size(), static_cast<size_t>(d.frames));
            EXPECT_EQ(d.channels[ch][last], samples[last * c.channels + ch]);
            // Every frame in its place, across the reader's blocks too.
            size_t misplaced = 0;
            for (size_t i = 0; i < d.channels[ch].size(); ++i)
                misplaced += d.channels[ch][i] != samples[i * c.channels + ch];
            EXPECT_EQ(misplaced, 0u);
        }
    }
}

TEST_F(RawFileTest, WaveSaveIsMono16BitSaturatedTowardZero) {
    rq::WavClass wav;
    const std::string p = Path("save.wav");
    const std::vector<double> samples = {-1.7, 40000.0, -40000.0, 12.9, kNaN, 0.75, -32768.0};
    ASSERT_EQ(rq::WriteWaveFile(wav, p, samples, 22050), 0);
    rq::SampleFileData d;
    ASSERT_EQ(rq::ReadWaveFile(wav, p, d), 0);
    EXPECT_EQ(d.fileChannels, 1);
    EXPECT_EQ(d.sampleRate, 22050u);
    EXPECT_EQ(wav.BitsPerSample(), 16);
    EXPECT_EQ(wav.DataSize(), samples.size() * 2);
    ASSERT_EQ(d.channels.size(), 1u);
    EXPECT_EQ(d.channels[0], (std::vector<double>{-1, 32767, -32768, 12, 0, 0, -32768}));

    // An empty channel writes nothing: a header alone would not load back, so the file saved
    // above stays as it was.
    const Bytes before = rqtest::ReadBytes(p);
    std::string error;
    EXPECT_EQ(rq::WriteWaveFile(wav, p, {}, 44100, &error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(rqtest::ReadBytes(p), before);
    EXPECT_EQ(rq::ReadWaveFile(wav, p, d), 0);
}

}  // namespace
