// ressoquarian-cli table, run in-process: the tab printed through the export's own code,
// the same numbers as `analyze` for the room-acoustic parameters, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"
#include "tools/cli/Commands.h"

namespace {

using rqtest::Cli;
using rqtest::CliRun;

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, sep)) cells.push_back(cell);
    if (!line.empty() && line.back() == sep) cells.emplace_back();
    return cells;
}

// A room-like response as 64-bit floats at 16 kHz: a click, then decaying noise.
std::string WriteResponse(const std::string& dir, const char* name, unsigned seed) {
    std::vector<double> x(16000, 0.0);
    unsigned s = seed;
    for (int i = 40; i < 16000; ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = ((s >> 8) / 16777216.0 - 0.5) * std::exp(-6.9 * (i - 40) / (0.4 * 16000));
    }
    x[40] = 1.0;
    std::vector<unsigned char> bytes(x.size() * sizeof(double));
    std::memcpy(bytes.data(), x.data(), bytes.size());
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(rqtest::WriteBytes(path, bytes));
    return path;
}

TEST(TableCli, Iso3382AgreesWithAnalyzeToEveryPrintedDigit) {
    const std::string dir = rqtest::TempDir("tablecli");
    const std::string file = WriteResponse(dir, "room.f64", 3);
    const CliRun t = Cli({"table", "--tab", "iso3382", "--rate", "16000", "--unit",
                          "centre-time=sec", "--unit", "definition=dB", file});
    ASSERT_EQ(t.code, 0) << t.err;
    const CliRun a = Cli({"analyze", "--rate", "16000", file});
    ASSERT_EQ(a.code, 0) << a.err;

    // The analyze "# room" section, by band label.
    std::map<std::string, std::map<std::string, double>> room;
    std::istringstream in(a.out);
    std::vector<std::string> columns;
    bool inRoom = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0) {
            inRoom = line == "# room";
            columns.clear();
            continue;
        }
        if (!inRoom || line.empty()) continue;
        const std::vector<std::string> cells = Split(line, '\t');
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        for (std::size_t c = 0; c < cells.size() && c < columns.size(); ++c)
            room[cells[1]][columns[c]] = std::strtod(cells[c].c_str(), nullptr);
    }
    ASSERT_FALSE(room.empty()) << a.out;

    std::istringstream tin(t.out);
    std::string header;
    std::getline(tin, header);
    EXPECT_EQ(header,
              "Frequency [Hz]\tTs [sec]\tC50 [dB]\tC80 [dB]\tD50 [dB]\tD80 [dB]\tL50 [dB]\t"
              "L80 [dB]\tST1 [dB]\tST2 [dB]");
    const char* analyzeColumns[9] = {"Ts_s",   "C50_dB", "C80_dB", "D50_dB", "D80_dB",
                                     "L50_dB", "L80_dB", "ST1_dB", "ST2_dB"};
    int bands = 0;
    for (std::string line; std::getline(tin, line);) {
        const std::vector<std::string> cells = Split(line, '\t');
        ASSERT_EQ(cells.size(), 10u) << line;
        ASSERT_TRUE(room.count(cells[0])) << cells[0];
        for (int q = 0; q < 9; ++q) {
            const double mine = std::strtod(cells[q + 1].c_str(), nullptr);
            const double theirs = room[cells[0]][analyzeColumns[q]];
            // Seven decimals here, nine significant digits there: each rounding at most half
            // of its last digit.
            EXPECT_NEAR(mine, theirs, 0.5e-7 + 0.5e-8 * std::fabs(theirs) + 1e-12)
                << cells[0] << " " << analyzeColumns[q];
        }
        ++bands;
    }
    EXPECT_GT(bands, 10);  // third octaves up to the 8 kHz Nyquist limit
    std::filesystem::remove_all(dir);
}

TEST(TableCli, FormatsChannelsAndRefusals) {
    const std::string dir = rqtest::TempDir("tablecli");
    const std::string left = WriteResponse(dir, "l.f64", 5);
    const std::string right = WriteResponse(dir, "r.f64", 9);
    const CliRun m = Cli({"table", "--tab", "info", "--format", "matlab", "--rate", "16000",
                          "--channel", "right", left, right});
    ASSERT_EQ(m.code, 0) << m.err;
    EXPECT_NE(m.out.find("file_path = '" + right + "';\n"), std::string::npos) << m.out;
    EXPECT_NE(m.out.find("length_sample = 16000;\n"), std::string::npos);
    const CliRun s = Cli({"table", "--tab", "info", "--format", "scilab", "--rate", "16000",
                          "--channel", "right", left, right});
    EXPECT_EQ(s.out, m.out);
    const CliRun lags = Cli({"table", "--tab", "binaural-time", "--rate", "16000", left, right});
    ASSERT_EQ(lags.code, 0) << lags.err;
    EXPECT_EQ(lags.out.rfind("lag [msec]\tITD\tIACC\n", 0), 0u);

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    } cases[] = {
        {{"table", "--tab", "itf", "--rate", "16000", left}, 1, "not available on a single"},
        {{"table", "--tab", "time", "--channel", "right", "--rate", "16000", left},
         1,
         "no right channel"},
        {{"table", "--tab", "nonsense", left}, 2, "bad value"},
        {{"table", left}, 2, "--tab is required"},
        {{"table", "--tab", "time", "--unit", "time-x=dB", left}, 2, "bad value"},
        {{"table", "--tab", "time", "--unit", "clarity=degree", left}, 2, "bad value"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[2];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
