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

// Two ears of a decaying tone, the right a little later and softer, at rate fs.
std::vector<std::vector<double>> Ears(int fs, int n) {
    std::vector<double> l(static_cast<size_t>(n)), r(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        l[static_cast<size_t>(i)] = 20000 * std::exp(-i / 300.0) * std::sin(6.2832 * 700 * i / fs);
    for (int i = 7; i < n; ++i) r[static_cast<size_t>(i)] = 0.8 * l[static_cast<size_t>(i - 7)];
    return {l, r};
}

std::string WriteWave(const std::string& dir, const char* name,
                      const std::vector<std::vector<double>>& channels, int fs) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(rqtest::WriteBytes(path, rqtest::PcmWave16(channels, fs)));
    return path;
}

// The cells of a table's lines after the header.
std::vector<std::vector<std::string>> Body(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) rows.push_back(Split(line, '\t'));
    return rows;
}

TEST(TableCli, LoadsAsAnalyzeDoes) {
    // A lone two-channel file fills both channels, and the first file's rate is taken
    // without a warning, as analyze and curves do; a pair whose second file has another rate
    // still warns.
    const std::string dir = rqtest::TempDir("tablecli-load");
    const auto ears = Ears(44100, 3000);
    const std::string stereo = WriteWave(dir, "pair.wav", ears, 44100);
    const std::string left = WriteWave(dir, "l.wav", {ears[0]}, 44100);
    const std::string right = WriteWave(dir, "r.wav", {ears[1]}, 44100);
    const std::string slower = WriteWave(dir, "r32.wav", {ears[1]}, 32000);
    for (const char* tab : {"binaural-time", "binaural-freq", "itf"}) {
        const CliRun lone = Cli({"table", "--tab", tab, stereo});
        const CliRun pair = Cli({"table", "--tab", tab, left, right});
        ASSERT_EQ(lone.code, 0) << tab << ": " << lone.err;
        EXPECT_EQ(lone.err, "") << tab;
        EXPECT_EQ(lone.out, pair.out) << tab;
    }
    const CliRun rightEar = Cli({"table", "--tab", "time", "--channel", "right", stereo});
    ASSERT_EQ(rightEar.code, 0) << rightEar.err;
    EXPECT_EQ(rightEar.out, Cli({"table", "--tab", "time", right}).out);

    struct Case {
        std::vector<std::string> files;
    };
    const Case cases[] = {{{left}}, {{stereo}}, {{left, right}}, {{left, slower}}};
    for (const Case& c : cases) {
        std::vector<std::string> t = {"table", "--tab", "info"}, a = {"analyze"};
        t.insert(t.end(), c.files.begin(), c.files.end());
        a.insert(a.end(), c.files.begin(), c.files.end());
        const CliRun table = Cli(t), analyze = Cli(a);
        const bool tableWarns = table.err.find("sample rate") != std::string::npos;
        const bool analyzeWarns = analyze.err.find("sample rate") != std::string::npos;
        EXPECT_EQ(tableWarns, analyzeWarns) << c.files.back() << ": " << table.err;
        EXPECT_EQ(tableWarns, c.files.back() == slower) << table.err;
    }

    // The real binaural response, two channels in one file at 44.1 kHz.
    const std::string brir = rqtest::SharedIr("seminar_brir_clap_kemar.wav");
    if (!brir.empty()) {
        const CliRun r = Cli({"table", "--tab", "binaural-time", brir});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("lag [msec]\tITD\tIACC\n", 0), 0u);
        EXPECT_EQ(Body(r.out).size(), 2u * 44u + 1u);  // +-1 ms at 44.1 kHz
    }
    std::filesystem::remove_all(dir);
}

TEST(TableCli, NormalizeFilterAndLagRange) {
    const std::string dir = rqtest::TempDir("tablecli-options");
    const auto ears = Ears(44100, 3000);
    const std::string stereo = WriteWave(dir, "pair.wav", ears, 44100);
    const auto plain = Body(Cli({"table", "--tab", "time", stereo}).out);
    ASSERT_EQ(plain.size(), 3000u);
    struct Case {
        std::vector<std::string> options;
        double factor;  // of the amplitudes
    };
    const Case cases[] = {
        {{"--normalize"}, 1.0 / 32768},
        {{"--gain", "2"}, 2.0},
        {{"--gain", "6dB", "--normalize"}, std::pow(10.0, 6.0 / 20) / 32768},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"table", "--tab", "time"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(stereo);
        const CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << c.options[0] << ": " << r.err;
        const auto rows = Body(r.out);
        ASSERT_EQ(rows.size(), plain.size());
        for (size_t i = 0; i < rows.size(); i += 97) {
            EXPECT_EQ(rows[i][0], plain[i][0]);
            const double want = std::strtod(plain[i][1].c_str(), nullptr) * c.factor;
            EXPECT_NEAR(std::strtod(rows[i][1].c_str(), nullptr), want,
                        1e-12 + 1e-13 * std::fabs(want))
                << c.options[0] << " row " << i;
        }
    }
    // A low-pass takes the 700 Hz tone down only a little, a high-pass at 5 kHz far down.
    auto energy = [&](const std::vector<std::string>& filter) {
        std::vector<std::string> args = {"table", "--tab", "time"};
        args.insert(args.end(), filter.begin(), filter.end());
        args.push_back(stereo);
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        double e = 0;
        for (const auto& row : Body(r.out)) e += std::pow(std::strtod(row[1].c_str(), nullptr), 2);
        return e;
    };
    const double all = energy({});
    EXPECT_GT(energy({"--lowpass", "5000"}), 0.9 * all);
    EXPECT_LT(energy({"--highpass", "5000"}), 0.01 * all);
    EXPECT_EQ(Cli({"table", "--tab", "time", "--slope", "7", stereo}).code, 2);

    // The lag range of the binaural tabs: +-0.2 ms at 44.1 kHz is lags -8 .. 8.
    const CliRun lag = Cli({"table", "--tab", "binaural-time", "--lag", "0.2", stereo});
    ASSERT_EQ(lag.code, 0) << lag.err;
    const auto lags = Body(lag.out);
    ASSERT_EQ(lags.size(), 17u);
    EXPECT_NEAR(std::strtod(lags.front()[0].c_str(), nullptr), -8 * 1000.0 / 44100, 1e-6);
    EXPECT_EQ(Body(Cli({"table", "--tab", "binaural-time", stereo}).out).size(), 89u);
    for (const char* bad : {"-1", "1001", "x"})
        EXPECT_EQ(Cli({"table", "--tab", "binaural-time", "--lag", bad, stereo}).code, 2) << bad;
    std::filesystem::remove_all(dir);
}

}  // namespace
