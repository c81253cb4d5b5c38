// Tests of the bitmap file layout and writer: the rounding of bit depths with their colour
// tables and sizes, the header bytes, and a write that fails at creation (the old file stays).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "graph2d/BmpFile.h"

namespace {

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
unsigned U16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

TEST(BmpLayout, DepthsRoundWithTheirColourTables) {
    struct Case {
        int planes, bits;
        int rounded;
        std::uint32_t colours;
    };
    const Case cases[] = {{1, 1, 1, 2},   {1, 2, 4, 16},      {1, 4, 4, 16},      {1, 5, 8, 256},
                          {1, 8, 8, 256}, {1, 15, 16, 65536}, {1, 16, 16, 65536}, {1, 24, 24, 0},
                          {1, 32, 32, 0}, {4, 1, 4, 16},      {3, 8, 24, 0}};
    const int w = 101, h = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " x " << c.bits);
        rq::BmpLayout l;
        ASSERT_TRUE(rq::BmpLayoutFor(w, h, c.planes, c.bits, l));
        EXPECT_EQ(l.bitCount, c.rounded);
        EXPECT_EQ(l.colours, c.colours);
        EXPECT_EQ(l.imageSize, static_cast<std::uint32_t>((c.rounded * w + 31) / 32 * 4 * h));
        EXPECT_EQ(l.pixelOffset, 54 + 4 * c.colours);
        EXPECT_EQ(l.fileSize, l.pixelOffset + l.imageSize);
    }
    rq::BmpLayout l;
    EXPECT_FALSE(rq::BmpLayoutFor(0, 5, 1, 32, l));
    EXPECT_FALSE(rq::BmpLayoutFor(5, -1, 1, 32, l));
    EXPECT_FALSE(rq::BmpLayoutFor(5, 5, 1, 33, l));
    EXPECT_FALSE(rq::BmpLayoutFor(70000, 70000, 1, 32, l));  // past 4 GiB
}

TEST(BmpLayout, ThirtyTwoBitFileHeaderAndBytes) {
    rq::BmpLayout l;
    ASSERT_TRUE(rq::BmpLayoutFor(3, 2, 1, 32, l));
    std::vector<std::uint8_t> px(l.imageSize);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i);
    const std::string dir = rqtest::TempDir("bmpfile");
    const std::string path = dir + "/a.bmp";
    rq::BmpWriteError err;
    ASSERT_TRUE(rq::WriteBmpFile(path, l, {}, px, &err)) << err.text;
    const auto b = rqtest::ReadBytes(path);
    ASSERT_EQ(b.size(), 54u + 4 * 3 * 2);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), 54u + 24u);  // file size
    EXPECT_EQ(U32(b, 6), 0u);         // reserved
    EXPECT_EQ(U32(b, 10), 54u);       // pixel offset
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 3u);
    EXPECT_EQ(U32(b, 22), 2u);  // positive: bottom-up
    EXPECT_EQ(U16(b, 26), 1u);
    EXPECT_EQ(U16(b, 28), 32u);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), 24u);
    EXPECT_EQ(U32(b, 38), 0u);
    EXPECT_EQ(U32(b, 42), 0u);
    EXPECT_EQ(U32(b, 46), 0u);
    EXPECT_EQ(U32(b, 50), 0u);
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 54, b.end()),
              std::vector<unsigned char>(px.begin(), px.end()));
}

TEST(BmpLayout, EightBitTableIsPaddedToItsCount) {
    rq::BmpLayout l;
    ASSERT_TRUE(rq::BmpLayoutFor(5, 1, 1, 8, l));
    const std::vector<std::uint8_t> table = {1, 2, 3, 0, 4, 5, 6, 0};  // two entries given
    const std::vector<std::uint8_t> px(l.imageSize, 1);
    const std::string path = rqtest::TempDir("bmpfile8") + "/p.bmp";
    ASSERT_TRUE(rq::WriteBmpFile(path, l, table, px));
    const auto b = rqtest::ReadBytes(path);
    ASSERT_EQ(b.size(), 54u + 1024u + 8u);
    EXPECT_EQ(U32(b, 10), 54u + 1024u);
    EXPECT_EQ(U32(b, 46), 256u);
    EXPECT_EQ(b[54 + 4], 4);
    EXPECT_EQ(b[54 + 8], 0);  // entries not given are black
    EXPECT_EQ(b[54 + 1024], 1);
}

TEST(BmpLayout, FailuresNameTheStepAndKeepTheOldFile) {
    rq::BmpLayout l;
    ASSERT_TRUE(rq::BmpLayoutFor(2, 2, 1, 24, l));
    const std::vector<std::uint8_t> px(l.imageSize, 7);
    rq::BmpWriteError err;
    const std::string dir = rqtest::TempDir("bmpfail");
    EXPECT_FALSE(rq::WriteBmpFile(dir + "/no such folder/x.bmp", l, {}, px, &err));
    EXPECT_EQ(err.step, "CreateFile");
    EXPECT_NE(err.code, 0);
    EXPECT_FALSE(err.text.empty());
    // Too few pixels for the header: nothing replaces the existing file.
    const std::string path = dir + "/old.bmp";
    ASSERT_TRUE(rqtest::WriteBytes(path, {1, 2, 3}));
    EXPECT_FALSE(rq::WriteBmpFile(path, l, {}, std::vector<std::uint8_t>(3), &err));
    EXPECT_EQ(err.step, "WriteFile");
    EXPECT_EQ(rqtest::ReadBytes(path), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(rq::FailureText("CreateFile", 5, "Access denied. %s"),
              "CreateFile failed with error 5: Access denied. %s");
}

}  // namespace
