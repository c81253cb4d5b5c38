// The readers of identification sessions and car-ambient files: what they read, and that a
// malformed file of any kind is refused without a read past its end.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EntryFiles.h"
#include "TestSupport.h"
#include "ir/AmbientFile.h"
#include "ir/SessionFile.h"

namespace {

using Bytes = std::vector<unsigned char>;
using rqfixtures::AmbientContents;
using rqfixtures::SessionContents;

const int32_t kBoth[2] = {0, 1};

TEST(SessionFile, ReadsTheChosenChannelsPastTheSkippedBlocks) {
    SessionContents contents;
    contents.sampleRate = 44100;
    contents.channels = 3;
    contents.length = 10;
    contents.skipRows = 2;
    contents.skipValues = 3;
    contents.calibration = {94.0, 120.5, 249.0};
    contents.reference = 20.0;
    const Bytes file = rqfixtures::SessionBytes(contents);
    const int32_t slots[2] = {2, 0};
    rq::SessionData d;
    ASSERT_EQ(rq::ReadSessionBuffer(file, slots, d), 0);
    EXPECT_EQ(d.header.sampleRate, 44100);
    EXPECT_EQ(d.header.dataStart, 116 + 2 * 3 * 8 + 3 * 8);
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0].channel, 2);  // slot order, not channel order
    EXPECT_EQ(d.entries[1].channel, 0);
    for (const rq::SessionEntry& e : d.entries) {
        ASSERT_EQ(e.samples.size(), 10u);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(e.samples[i], rqfixtures::SessionSample(e.channel, i)) << e.channel;
        EXPECT_FALSE(e.truncated);
    }
    EXPECT_EQ(d.entries[0].calibration, 249.0);
    EXPECT_EQ(d.entries[1].calibration, 94.0);
    EXPECT_EQ(d.entries[0].name, "(Channel 2)");
    EXPECT_EQ(d.reference, 20.0);

    // The same through a file.
    const std::string path = rqtest::TempDir("ses") + "/s.ses";
    ASSERT_TRUE(rqtest::WriteBytes(path, file));
    rq::SessionData f;
    ASSERT_EQ(rq::ReadSessionFile(path, slots, f), 0);
    EXPECT_EQ(f.entries[0].samples, d.entries[0].samples);
}

TEST(SessionFile, CalibrationAndReferenceOutsideTheirRangesFallBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value, calibration, reference;
    } cases[] = {{300.0, 0.0, 300.0}, {250.0, 0.0, 250.0}, {0.5, 0.5, 1.0}, {0.0, 0.0, 1.0},
                 {-3.0, 0.0, 1.0},    {1.0, 1.0, 1.0},     {nan, 0.0, 1.0}, {inf, 0.0, 1.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        SessionContents contents;
        contents.channels = 1;
        contents.calibration = {k.value};
        contents.reference = k.value;
        rq::SessionData d;
        ASSERT_EQ(rq::ReadSessionBuffer(rqfixtures::SessionBytes(contents), kBoth, d), 0);
        ASSERT_EQ(d.entries.size(), 1u);  // slot 1 names a channel the file does not have
        EXPECT_EQ(d.entries[0].calibration, k.calibration);
        EXPECT_EQ(d.reference, k.reference);
    }
}

TEST(SessionFile, LongResponsesAreCutButOffsetsUseTheFilesLength) {
    SessionContents contents;
    contents.channels = 2;
    contents.length = 70000;
    contents.calibration = {10.0, 20.0};
    contents.reference = 4.0;
    const int32_t slots[2] = {1, -1};
    rq::SessionData d;
    ASSERT_EQ(rq::ReadSessionBuffer(rqfixtures::SessionBytes(contents), slots, d), 0);
    ASSERT_EQ(d.entries.size(), 1u);
    const rq::SessionEntry& e = d.entries[0];
    EXPECT_TRUE(e.truncated);
    ASSERT_EQ(e.samples.size(), 65536u);
    EXPECT_EQ(e.samples[0], rqfixtures::SessionSample(1, 0));
    EXPECT_EQ(e.samples[65535], rqfixtures::SessionSample(1, 65535));
    EXPECT_EQ(e.calibration, 20.0);
    EXPECT_EQ(d.reference, 4.0);
}

// A small valid file, then every way of breaking its header or its length.
TEST(SessionFile, MalformedFilesAreRefusedWithoutReadingPastTheirEnd) {
    SessionContents contents;
    contents.channels = 2;
    contents.length = 4;
    contents.skipRows = 1;
    contents.skipValues = 1;
    const Bytes good = rqfixtures::SessionBytes(contents);
    rq::SessionHeader h;
    {
        rq::MemorySource m(good);
        ASSERT_EQ(rq::CheckSessionHeader(m, h), 0);
    }

    // Cut at every byte: inside the identifier, each header field, the skipped blocks, the
    // responses, the calibration values and the reference value.
    for (size_t size = 0; size < good.size(); ++size) {
        // An exact-size heap copy, so a read past the end would be caught by the sanitizer.
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
        rq::SessionData d;
        EXPECT_EQ(rq::ReadSessionBuffer(cut, kBoth, d), -1) << size;
        EXPECT_TRUE(d.entries.empty());
    }

    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        int expected;
    } cases[] = {
        {"no channels", rqfixtures::kSessionChannelsAt, 0, -1},
        {"nine channels", rqfixtures::kSessionChannelsAt, 9, -1},
        {"negative channels", rqfixtures::kSessionChannelsAt, -2, -1},
        {"huge channels", rqfixtures::kSessionChannelsAt, INT_MAX, -1},
        {"zero length", rqfixtures::kSessionLengthAt, 0, -1},
        {"negative length", rqfixtures::kSessionLengthAt, -4, -1},
        {"length past the end", rqfixtures::kSessionLengthAt, 5, -1},
        {"huge length", rqfixtures::kSessionLengthAt, INT_MAX, -1},
        {"skipped rows past the end", rqfixtures::kSessionSkipRowsAt, 2, -1},
        {"huge skipped rows", rqfixtures::kSessionSkipRowsAt, INT_MAX, -1},
        {"huge skipped values", rqfixtures::kSessionSkipValuesAt, INT_MAX, -1},
        {"fewer skipped rows (data read earlier, still inside)", rqfixtures::kSessionSkipRowsAt, 0,
         0},
        {"negative skipped rows add nothing", rqfixtures::kSessionSkipRowsAt, INT_MIN, 0},
        {"negative skipped values add nothing", rqfixtures::kSessionSkipValuesAt, -7, 0},
        {"another identifier", 11, 'X', -1},
        {"identifier without its terminator", 12, 'X', -1},
        {"bytes after the terminator are free", 13, 0x7F7F7F, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes b = good;
        if (k.at < 16 && k.at != 13)
            b[k.at] = static_cast<unsigned char>(k.value);
        else
            rqfixtures::Patch32(b, k.at, k.value);
        rq::SessionData d;
        EXPECT_EQ(rq::ReadSessionBuffer(b, kBoth, d), k.expected);
        EXPECT_EQ(d.entries.size(), k.expected == 0 ? 2u : 0u);
    }

    // The largest counts together: C x N x 8 needs 64 bits, and is refused by the size.
    Bytes big = good;
    rqfixtures::Patch32(big, rqfixtures::kSessionChannelsAt, 8);
    rqfixtures::Patch32(big, rqfixtures::kSessionLengthAt, INT_MAX);
    rqfixtures::Patch32(big, rqfixtures::kSessionSkipRowsAt, INT_MAX);
    rqfixtures::Patch32(big, rqfixtures::kSessionSkipValuesAt, INT_MAX);
    rq::SessionData d;
    EXPECT_EQ(rq::ReadSessionBuffer(big, kBoth, d), -1);
    EXPECT_EQ(rq::ReadSessionFile(rqtest::TempDir("ses") + "/missing.ses", kBoth, d), -1);
}

// Every block holds one value: 2^loudspeaker (x 128 for the right ear) + 16384 x position,
// so a sum tells which blocks went into it.
float BlockValue(int position, int ear, int loudspeaker) {
    return static_cast<float>((1 << loudspeaker) * (ear ? 128 : 1) + 16384 * position);
}

Bytes MarkedAmbient() {
    AmbientContents contents;
    contents.sample = [](int p, int ear, int ls, int) { return BlockValue(p, ear, ls); };
    return rqfixtures::AmbientBytes(contents);
}

TEST(AmbientFile, EntriesReadTheirBlocksAndSumsAddTheListedLoudspeakers) {
    const Bytes file = MarkedAmbient();
    const double p = 16384.0 * 9;  // position 9, "Row 1 - Right"
    struct Case {
        int entry;
        double value;
    } cases[] = {
        {0, 1 + p},
        {1, 2 + p},
        {6, 64 + p},
        {7, 128 + p},
        {13, 64 * 128 + p},
        {14, 1 + 32 + 64 + 3 * p},               // left ear from the left side: 0, 5, 6
        {15, 4 + 8 + 16 + 3 * p},                // left ear from the right side: 2, 3, 4
        {16, (1 + 32 + 64) * 128 + 3 * p},       // right ear, left side
        {17, (4 + 8 + 16) * 128 + 3 * p},        // right ear, right side
        {18, 1 + 32 + 64 + 4 + 8 + 16 + 6 * p},  // the six side loudspeakers, not the centre
        {19, (1 + 32 + 64 + 4 + 8 + 16) * 128.0 + 6 * p},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        const int32_t slots[2] = {k.entry, -1};
        std::vector<rq::AmbientEntry> e;
        ASSERT_EQ(rq::ReadAmbientBuffer(file, slots, 9, e), 0);
        ASSERT_EQ(e.size(), 1u);
        ASSERT_EQ(e[0].samples.size(), 4096u);
        EXPECT_EQ(e[0].samples[0], k.value);
        EXPECT_EQ(e[0].samples[4095], k.value);
    }
}

TEST(AmbientFile, HeaderNamesAndPositions) {
    AmbientContents contents;
    contents.carName = "Roadster";
    contents.secondText = "V8";
    const Bytes bytes = rqfixtures::AmbientBytes(contents);
    rq::MemorySource m(bytes);
    rq::AmbientHeader h;
    ASSERT_EQ(rq::CheckAmbientHeader(m, h), rq::AmbientHeaderState::kValid);
    EXPECT_EQ(h.carName, "Roadster");
    EXPECT_EQ(h.secondText, "V8");

    EXPECT_EQ(rq::AmbientEntryName(0), "(Loudsp.Front Left - LEFT ear)");
    EXPECT_EQ(rq::AmbientEntryName(8), "(Loudsp.Front Center - RIGHT ear)");
    EXPECT_EQ(rq::AmbientEntryName(13), "(Loudsp.Row 1 Left - RIGHT ear)");
    EXPECT_EQ(rq::AmbientEntryName(18), "(Left ear Total)");

    // The seat decides unless it is the driver's; then the head position does.
    EXPECT_EQ(rq::AmbientPosition(5, 0), 5);
    EXPECT_EQ(rq::AmbientPosition(5, 11), 11);
    EXPECT_EQ(rq::AmbientPosition(0, 0), 0);

    // Two entries, slot order, from one pass.
    const int32_t slots[2] = {19, 3};
    std::vector<rq::AmbientEntry> e;
    ASSERT_EQ(rq::ReadAmbientBuffer(MarkedAmbient(), slots, 0, e), 0);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].entry, 19);
    EXPECT_EQ(e[1].samples[7], 8.0);
}

TEST(AmbientFile, MalformedFilesAreRefused) {
    const Bytes good = MarkedAmbient();
    struct Case {
        const char* what;
        Bytes bytes;
        rq::AmbientHeaderState state;
    };
    Bytes wrongId = good;
    wrongId[2] = 'B';
    AmbientContents fewer;
    fewer.positions = 14;
    std::vector<Case> cases;
    cases.push_back({"empty", {}, rq::AmbientHeaderState::kWrongType});
    cases.push_back({"identifier only", {'Q', 'S', 'A'}, rq::AmbientHeaderState::kWrongType});
    cases.push_back({"another identifier", wrongId, rq::AmbientHeaderState::kWrongType});
    cases.push_back(
        {"a position short", rqfixtures::AmbientBytes(fewer), rq::AmbientHeaderState::kWrongType});
    cases.push_back({"one byte short", Bytes(good.begin(), good.end() - 1),
                     rq::AmbientHeaderState::kWrongType});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        rq::MemorySource m(k.bytes);
        rq::AmbientHeader h;
        EXPECT_EQ(rq::CheckAmbientHeader(m, h), k.state);
        std::vector<rq::AmbientEntry> e;
        EXPECT_EQ(rq::ReadAmbientBuffer(k.bytes, kBoth, 0, e), -1);
        EXPECT_TRUE(e.empty());
    }
    // Positions outside the file's fifteen, and a file that is not there.
    std::vector<rq::AmbientEntry> e;
    EXPECT_EQ(rq::ReadAmbientBuffer(good, kBoth, 15, e), -1);
    EXPECT_EQ(rq::ReadAmbientBuffer(good, kBoth, -1, e), -1);
    rq::FileSource missing(rqtest::TempDir("qsa") + "/missing.qsa");
    rq::AmbientHeader h;
    EXPECT_EQ(rq::CheckAmbientHeader(missing, h), rq::AmbientHeaderState::kNotFound);
}

}  // namespace
