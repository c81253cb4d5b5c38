// The file layer: saves that cannot destroy a file, 64-bit lengths, UTF-8 names, the save
// path of a typed name, and wave files past 2 and 4 GB.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#else
#include <windows.h>
#endif

#include "TestSupport.h"
#include "ir/FileIo.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"

namespace {

using Bytes = std::vector<unsigned char>;

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override { dir = rqtest::TempDir("fileio"); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

bool Write(const std::string& path, const Bytes& b) { return rqtest::WriteBytes(path, b); }

TEST_F(FileIoTest, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
    const std::string target = Path("out.bin");
    ASSERT_TRUE(Write(target, {1, 2, 3}));
    rq::AtomicFile f;
    ASSERT_TRUE(f.Open(target));
    const Bytes fresh = {9, 8, 7, 6};
    ASSERT_TRUE(f.Write(fresh.data(), fresh.size()));
    // Until the commit the old file is what the target holds.
    EXPECT_EQ(rqtest::ReadBytes(target), (Bytes{1, 2, 3}));
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_EQ(rqtest::ReadBytes(target), fresh);
    EXPECT_EQ(rqtest::ListDir(dir), (std::vector<std::string>{"out.bin"}));
}

TEST_F(FileIoTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    const std::string target = Path("keep.bin");
    ASSERT_TRUE(Write(target, {1, 2, 3}));

    {  // abandoned (or destroyed) before the commit
        rq::AtomicFile f;
        ASSERT_TRUE(f.Open(target));
        f.Write("xyz", 3);
    }
    EXPECT_EQ(rqtest::ReadBytes(target), (Bytes{1, 2, 3}));

    {  // a folder in the way of the rename
        const std::string folder = Path("afolder");
        ASSERT_TRUE(rqtest::MakeDir(folder));
        rq::AtomicFile f;
        ASSERT_TRUE(f.Open(folder));
        f.Write("xyz", 3);
        EXPECT_FALSE(f.Commit());
        EXPECT_FALSE(f.Error().empty());
        EXPECT_TRUE(rq::PathExists(folder));
    }
    {  // no such folder: nothing can be made beside the target
        rq::AtomicFile f;
        EXPECT_FALSE(f.Open(Path("missing/x.bin")));
        EXPECT_FALSE(f.Error().empty());
        EXPECT_FALSE(f.Commit());
    }
    EXPECT_EQ(rqtest::ReadBytes(target), (Bytes{1, 2, 3}));
    std::vector<std::string> names = rqtest::ListDir(dir);
    EXPECT_EQ(names, (std::vector<std::string>{"afolder", "keep.bin"}));
}

#if !defined(_WIN32)
// A write the system refuses half-way (a full disk; here the file-size limit): the save
// reports the system's reason and the old file survives whole.
TEST_F(FileIoTest, AWriteTheSystemRefusesKeepsTheOldWaveFile) {
    const std::string target = Path("old.wav");
    rq::WavClass wav;
    const std::vector<double> first(1000, 1234.0);
    ASSERT_EQ(rq::WriteWaveFile(wav, target, first, 48000), 0);
    const Bytes before = rqtest::ReadBytes(target);

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const std::vector<double> big(100000, -77.0);
    const int wave = rq::WriteWaveFile(wav, target, big, 48000, &error);
    std::string rawError;
    const int raw = rq::WriteRawFile(Path("old.wav"), rq::kRawF64, big, &rawError);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(wave, -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(raw, -1);
    EXPECT_FALSE(rawError.empty());
    EXPECT_EQ(rqtest::ReadBytes(target), before);
    EXPECT_EQ(rqtest::ListDir(dir), (std::vector<std::string>{"old.wav"}));
}
#endif

#ifdef _WIN32
// A rename the system refuses (another program holds the target without sharing it): the
// failure carries the Windows error code, positive, and FormatMessage's text for it.
TEST_F(FileIoTest, AFailedRenameGivesTheWindowsErrorAndItsText) {
    const std::string target = Path("held.bin");
    ASSERT_TRUE(Write(target, {1, 2, 3}));
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    rq::AtomicFile f;
    ASSERT_TRUE(f.Open(target));
    f.Write("xyz", 3);
    EXPECT_FALSE(f.Commit());
    CloseHandle(held);
    EXPECT_GT(f.ErrorCode(), 0);
    EXPECT_EQ(f.Error(), rq::FileErrorText(f.ErrorCode()));
    EXPECT_EQ(rqtest::ReadBytes(target), (Bytes{1, 2, 3}));
    EXPECT_EQ(rqtest::ListDir(dir), (std::vector<std::string>{"held.bin"}));
}
#endif

TEST_F(FileIoTest, NamesOutsideAsciiOpen) {
    // "impulse" in Japanese, and a German umlaut: UTF-8 inside the program.
    for (const char* name : {"\xE3\x82\xA4\xE3\x83\xB3\xE3\x83\x91\xE3\x83\xAB\xE3\x82\xB9.i16",
                             "H\xC3\xB6rsaal.i16"}) {
        SCOPED_TRACE(name);
        const std::string p = Path(name);
        const std::vector<double> x = {1, -2, 3};
        ASSERT_EQ(rq::WriteRawFile(p, rq::kRawI16, x), 0);
        EXPECT_TRUE(rq::PathExists(p));
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadRawFile(p, rq::kRawI16, 1, d), 0);
        EXPECT_EQ(d.channels[0], x);
        EXPECT_TRUE(rq::RemoveFile(p));
    }
}

// A typed extension of a format the program saves is kept and names the format written; any
// other name gets the chosen type's extension.
TEST(SavePath, ATypedExtensionIsKeptAndNamesTheFormat) {
    struct Row {
        const char* typed;
        int type;
        const char* path;
        int written;
    };
    const Row rows[] = {
        {"a", 1, "a.wav", 1},
        {"a.", 2, "a.i08", 2},
        {"a.wav", 1, "a.wav", 1},
        {"a.WAV", 1, "a.WAV", 1},
        {"a.wav", 2, "a.wav", 1},
        {"out.f64", 1, "out.f64", 6},
        {"x.I16", 5, "x.I16", 3},
        {"b.dat", 6, "b.dat", 6},
        {"b.f64", 6, "b.f64", 6},
        {"b.dat", 5, "b.dat", 6},
        {"room 1.5m", 1, "room 1.5m.wav", 1},  // not an extension the program writes
        {"s.ses", 3, "s.ses.i16", 3},          // known, but never written
        {"dir.x/name", 3, "dir.x/name.i16", 3},
        {"C:\\m.v\\ir", 4, "C:\\m.v\\ir.i32", 4},
    };
    for (const Row& r : rows) {
        const rq::SaveTarget t = rq::SaveTargetFor(r.typed, r.type);
        EXPECT_EQ(t.path, r.path) << r.typed;
        EXPECT_EQ(t.type, r.written) << r.typed;
    }
}

// Sparse files: their length is real, their blocks are not.
bool MakeSparse(const std::string& path, const Bytes& head, int64_t length) {
    FILE* f = rq::OpenFile(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    ok = ok && rq::SeekTo(f, length - 1) && std::fputc(0, f) == 0;
    return std::fclose(f) == 0 && ok;
}

Bytes WaveHeader(uint32_t dataSize) {
    Bytes h(44, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    std::memcpy(&h[0], "RIFF", 4);
    put32(4, dataSize + 36u);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(16, 16);
    h[20] = 1;
    h[22] = 1;
    put32(24, 48000);
    put32(28, 96000);
    h[32] = 2;
    h[34] = 16;
    std::memcpy(&h[36], "data", 4);
    put32(40, dataSize);
    return h;
}

TEST_F(FileIoTest, FilesPastTwoAndFourGigabytesTruncateWithTheirRealLength) {
    const int64_t fourGb = int64_t{1} << 32;
    struct Case {
        const char* name;
        int64_t length;
    };
    for (Case k : {Case{"two.wav", (int64_t{1} << 31) + 100}, Case{"four.wav", fourGb + 100}}) {
        SCOPED_TRACE(k.name);
        const std::string p = Path(k.name);
        // A streamed size (0xFFFFFFFF): the samples run to the real end of the file.
        if (!MakeSparse(p, WaveHeader(0xFFFFFFFFu), k.length)) GTEST_SKIP() << "no sparse files";
        rq::WavClass wav;
        rq::SampleFileData d;
        ASSERT_EQ(rq::ReadWaveFile(wav, p, d), 0);
        EXPECT_EQ(d.totalFrames, (k.length - 44) / 2);
        EXPECT_TRUE(d.truncated);
        EXPECT_EQ(d.frames, rq::kSampleFileFrameLimit);
        rq::RemoveFile(p);
    }
    const std::string raw = Path("big.i16");
    if (!MakeSparse(raw, {1, 0}, fourGb + 6)) GTEST_SKIP() << "no sparse files";
    rq::SampleFileData d;
    ASSERT_EQ(rq::ReadRawFile(raw, rq::kRawI16, 1, d), 0);
    EXPECT_EQ(d.totalFrames, (fourGb + 6) / 2);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(d.channels[0][0], 1.0);
    rq::RemoveFile(raw);
}

TEST_F(FileIoTest, SampleWidthsOverFourBytesReadNothing) {
    // 8191-byte samples once kept ReadSamples looping for ever.
    for (uint16_t bits : {uint16_t{40}, uint16_t{65528}}) {
        Bytes h = WaveHeader(8);
        h[34] = static_cast<unsigned char>(bits);
        h[35] = static_cast<unsigned char>(bits >> 8);
        h.insert(h.end(), 8, 0x11);
        const std::string p = Path("wide.wav");
        ASSERT_TRUE(Write(p, h));
        rq::WavClass wav;
        ASSERT_EQ(wav.OpenAndParse(rq::OpenFile(p, "rb")), 0);
        std::vector<unsigned char> buffer(8192 * 2, 0xAA);
        EXPECT_EQ(wav.ReadSamples(2, buffer.data()), 0) << bits;
        wav.Close();
    }
}

}  // namespace
