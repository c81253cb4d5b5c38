// The filter chain on the command line: analyze --dc-reject and the other options run the
// filter window's chain, and `filter IN OUT` writes what the chain made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"
#include "tools/cli/Commands.h"

namespace {

using rqtest::Cli;
using rqtest::CliRun;

// The room table's rows of a TSV output ("# room" up to the next table).
std::string RoomTable(const std::string& tsv) {
    const size_t from = tsv.find("# room\n");
    if (from == std::string::npos) return "";
    const size_t to = tsv.find("\n# ", from + 1);
    return tsv.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A 64-bit float response at 48 kHz: a decay of about 0.4 s over a DC offset of 2 %.
std::string OffsetResponse(const std::string& dir) {
    std::vector<double> v(24000);
    unsigned s = 7;
    for (size_t i = 0; i < v.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        const double noise = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
        const double t = static_cast<double>(i) / 48000.0;
        v[i] = (i < 100 ? 0.0 : 0.8 * noise * std::exp(-6.9 * (t - 100 / 48000.0) / 0.4)) + 0.02;
    }
    std::vector<unsigned char> b(v.size() * 8);
    std::memcpy(b.data(), v.data(), b.size());
    const std::string p = dir + "/offset.f64";
    EXPECT_TRUE(rqtest::WriteBytes(p, b));
    return p;
}

TEST(CliFilter, AnalyzeRunsTheChainAndFilterWritesWhatItMade) {
    const std::string dir = rqtest::TempDir("clifilter");
    const std::string in = OffsetResponse(dir);
    const CliRun plain = Cli({"analyze", in, "--rate", "48000"});
    const CliRun dc = Cli({"analyze", in, "--rate", "48000", "--dc-reject"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(dc.code, 0) << dc.err;
    // The offset's plateau under the decay goes: the numbers change.
    EXPECT_NE(RoomTable(plain.out), RoomTable(dc.out));

    // The filtered samples written as 64-bit floats (no quantisation) and analysed again
    // give what analyze --dc-reject printed.
    const std::string out = dir + "/filtered.f64";
    const CliRun f = Cli({"filter", in, out, "--rate", "48000", "--dc-reject"});
    ASSERT_EQ(f.code, 0) << f.err;
    const CliRun again = Cli({"analyze", out, "--rate", "48000"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(RoomTable(again.out), RoomTable(dc.out));
}

TEST(CliFilter, BadOptionsAndOutputs) {
    const std::string dir = rqtest::TempDir("clifilter-bad");
    const std::string in = OffsetResponse(dir);
    const struct {
        const char* what;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {"slope the prototype does not offer",
         {"analyze", in, "--rate", "48000", "--lowpass", "1000", "--prototype", "bessel", "--slope",
          "48"},
         2},
        {"a band-pass needs two edges", {"analyze", in, "--rate", "48000", "--bandpass", "100"}, 2},
        {"unknown prototype", {"analyze", in, "--prototype", "chebyshev"}, 2},
        {"OUT without a known extension", {"filter", in, dir + "/out.txt", "--dc-reject"}, 2},
        {"OUT missing", {"filter", in}, 2},
        {"IN missing", {"filter", dir + "/none.f64", dir + "/o.f64"}, 1},
        {"OUT in a folder that does not exist",
         {"filter", in, dir + "/no/such/folder/o.f64", "--rate", "48000"},
         4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const CliRun r = Cli(k.args);
        EXPECT_EQ(r.code, k.code) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

// Finite but huge samples that the chain turns into infinities and NaN: the tool says "Data
// Overflow", exits 3 and writes nothing, also not over an existing OUT.
TEST(CliFilter, SamplesTheChainCannotKeepFiniteAreNotWritten) {
    const std::string dir = rqtest::TempDir("clifilter-overflow");
    std::vector<double> v(3031, 1e308);
    for (size_t i = 1; i < v.size(); i += 2) v[i] = -1e308;
    std::vector<unsigned char> b(v.size() * 8);
    std::memcpy(b.data(), v.data(), b.size());
    const std::string in = dir + "/huge.f64";
    ASSERT_TRUE(rqtest::WriteBytes(in, b));
    const std::string out = dir + "/out.f64";
    const std::vector<unsigned char> old = {1, 2, 3, 4};
    for (const char* option : {"--dc-reject", "--notch"}) {
        SCOPED_TRACE(option);
        ASSERT_TRUE(rqtest::WriteBytes(out, old));
        std::vector<std::string> args = {"filter", in, out, "--rate", "48000", option};
        if (std::string(option) == "--notch") args.push_back("440");
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_NE(r.err.find("Data Overflow"), std::string::npos) << r.err;
        EXPECT_EQ(rqtest::ReadBytes(out), old);
    }
    // Unfiltered, the same samples are finite and are written as they are.
    const CliRun plain = Cli({"filter", in, out, "--rate", "48000", "--gain", "1"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(rqtest::ReadBytes(out), b);
}

}  // namespace
