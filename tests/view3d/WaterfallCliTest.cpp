// `ressoquarian-cli waterfall` prints the matrix the 3D window computes, with its axes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"
#include "plugin/PlugInState.h"
#include "tools/cli/Commands.h"
#include "view3d/Waterfall.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using rqtest::Cli;
using rqtest::CliRun;

// A decaying two-tone response as a headerless 64-bit float file.
std::string WriteResponse(const std::string& dir, const char* name, int n, double f) {
    std::vector<unsigned char> bytes(static_cast<size_t>(n) * 8);
    for (int i = 0; i < n; ++i) {
        const double v = std::exp(-i / 500.0) * (std::sin(2 * kPi * f * i / 48000) +
                                                 0.3 * std::sin(2 * kPi * 3 * f * i / 48000));
        std::memcpy(&bytes[static_cast<size_t>(i) * 8], &v, 8);
    }
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(rqtest::WriteBytes(path, bytes));
    return path;
}

std::vector<std::vector<double>> ParseTsv(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        std::string cell;
        bool first = true;
        while (std::getline(cells, cell, '\t')) {
            if (header && first) {
                row.push_back(NAN);  // the corner names the units
            } else {
                row.push_back(std::strtod(cell.c_str(), nullptr));
            }
            first = false;
        }
        header = false;
        rows.push_back(row);
    }
    return rows;
}

TEST(WaterfallCli, PrintsTheWindowsMatrixWithItsAxes) {
    const std::string dir = rqtest::TempDir("waterfall-cli");
    const std::string left = WriteResponse(dir, "left.f64", 3000, 1000);
    const std::string right = WriteResponse(dir, "right.f64", 2800, 1500);

    rq::PlugInState st(48000, 1);
    rq::SilentMessages silent;
    st.messages = &silent;
    st.LoadChannel(0, left.c_str(), rq::kFileFloat64, false, 48000, 1, 0, 6);
    st.LoadChannel(1, right.c_str(), rq::kFileFloat64, false, 48000, 1, 0, 6);
    ASSERT_EQ(st.store[0].sampleCount, 3000);

    struct Case {
        std::vector<std::string> args;
        int kind, steps, fft, window, smoothing, lag;
    };
    const Case cases[] = {
        {{"--kind", "fft", "--steps", "256", "--fft", "512", "--window", "1"},
         rq::kKindFft,
         256,
         512,
         1,
         0,
         0},
        {{"--kind", "fft-spl", "--steps", "1024", "--fft", "256", "--smoothing", "3"},
         rq::kKindFftSpl,
         1024,
         256,
         0,
         3,
         0},
        {{"--kind", "schroeder"}, rq::kKindSchroeder, 32, 2048, 0, 0, 0},
        {{"--kind", "itd", "--lag", "0.5"}, rq::kKindItd, 32, 2048, 0, 0, 24},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"waterfall", left, right};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        rq::Waterfall w;
        w.kind = c.kind, w.steps = c.steps, w.fftSize = c.fft, w.windowType = c.window;
        w.smoothing = c.smoothing, w.sampleRate = 48000;
        rq::NullProgress p;
        ASSERT_EQ(w.ComputeData(st.store, st.engine.Erb(), c.lag, p, silent), 0);
        const auto table = ParseTsv(r.out);
        ASSERT_EQ(static_cast<int>(table.size()), w.data.rows + 1) << c.args[1];
        ASSERT_EQ(static_cast<int>(table[0].size()), w.data.columns + 1);
        EXPECT_NEAR(table[0].back(), (w.data.columns - 1 - w.columnOffset) * w.columnStep, 1e-6);
        for (int row = 0; row < w.data.rows; ++row) {
            const std::vector<double>& line = table[static_cast<size_t>(row) + 1];
            ASSERT_EQ(static_cast<int>(line.size()), w.data.columns + 1);
            EXPECT_NEAR(line[0], w.rowValues[static_cast<size_t>(row)],
                        1e-8 * (1 + std::fabs(line[0])));
            for (int col = 0; col < w.data.columns; ++col) {
                const double want = w.data.Row(row)[col];
                if (std::isinf(want)) {
                    ASSERT_TRUE(std::isinf(line[static_cast<size_t>(col) + 1]));
                } else {
                    ASSERT_NEAR(line[static_cast<size_t>(col) + 1], want,
                                1e-7 * (1 + std::fabs(want)))
                        << c.args[1] << " " << row << " " << col;
                }
            }
        }
    }

    const CliRun json = Cli({"waterfall", left, "--kind", "etc", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"kind\":\"ETC\""), std::string::npos);
    EXPECT_NE(json.out.find("\"units\":[\"Hz\",\"ms\",\"dB\"]"), std::string::npos);
}

TEST(WaterfallCli, ALoneTwoChannelFileFillsBothChannels) {
    // As analyze loads: the pair kinds run on a two-channel wave file given alone, and the
    // file's rate (not the 48 kHz the run starts with) is taken without a warning.
    const std::string dir = rqtest::TempDir("waterfall-cli-stereo");
    const int fs = 44100, n = 2500;
    std::vector<double> l(n), r(n);
    for (int i = 0; i < n; ++i) {
        l[static_cast<size_t>(i)] = 20000 * std::exp(-i / 300.0) * std::sin(2 * kPi * 700 * i / fs);
        r[static_cast<size_t>(i)] = i >= 7 ? 0.8 * l[static_cast<size_t>(i - 7)] : 0.0;
    }
    const std::string stereo = dir + "/pair.wav", left = dir + "/l.wav", right = dir + "/r.wav";
    ASSERT_TRUE(rqtest::WriteBytes(stereo, rqtest::PcmWave16({l, r}, fs)));
    ASSERT_TRUE(rqtest::WriteBytes(left, rqtest::PcmWave16({l}, fs)));
    ASSERT_TRUE(rqtest::WriteBytes(right, rqtest::PcmWave16({r}, fs)));
    for (const char* kind : {"iacc", "itd", "fft"}) {
        SCOPED_TRACE(kind);
        for (const char* channel : {"left", "right"}) {
            const CliRun lone = Cli({"waterfall", stereo, "--kind", kind, "--channel", channel});
            const CliRun pair =
                Cli({"waterfall", left, right, "--kind", kind, "--channel", channel});
            ASSERT_EQ(lone.code, 0) << lone.err;
            ASSERT_EQ(pair.code, 0) << pair.err;
            EXPECT_EQ(lone.err, "");
            EXPECT_EQ(lone.out, pair.out);
        }
    }
    // A mono file still has no pair.
    const CliRun mono = Cli({"waterfall", left, "--kind", "iacc"});
    EXPECT_EQ(mono.code, 1);
    EXPECT_NE(mono.err.find("not available on a single impulse response"), std::string::npos);
}

TEST(WaterfallCli, MinusInfinityIsSpeltOutInBothFormats) {
    // Whole blocks of a constant: every bin but the first is exactly zero, minus infinity in
    // dB. The TSV writes "-inf", the JSON null and says that null stands for it.
    const std::string dir = rqtest::TempDir("waterfall-cli-inf");
    const std::string path = dir + "/dc.wav";
    ASSERT_TRUE(
        rqtest::WriteBytes(path, rqtest::PcmWave16({std::vector<double>(256, 1000)}, 48000)));
    const std::vector<std::string> args = {"waterfall", path, "--kind", "fft",
                                           "--steps",   "64", "--fft",  "64"};
    const CliRun tsv = Cli(args);
    ASSERT_EQ(tsv.code, 0) << tsv.err;
    const auto table = ParseTsv(tsv.out);
    ASSERT_EQ(table.size(), 5u);  // header and four slices
    int minusInf = 0;
    for (size_t row = 1; row < table.size(); ++row) {
        ASSERT_EQ(table[row].size(), 34u);
        EXPECT_TRUE(std::isfinite(table[row][1]));  // the DC bin
        for (size_t c = 2; c < table[row].size(); ++c) minusInf += table[row][c] == -INFINITY;
    }
    EXPECT_EQ(minusInf, 4 * 32);
    EXPECT_NE(tsv.out.find("\t-inf"), std::string::npos);

    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
    const CliRun js = Cli(jsonArgs);
    ASSERT_EQ(js.code, 0) << js.err;
    const nlohmann::json doc = nlohmann::json::parse(js.out);
    EXPECT_EQ(doc["null"], "-Infinity");
    ASSERT_EQ(doc["values"].size(), 4u);
    int nulls = 0;
    for (size_t row = 0; row < 4; ++row)
        for (size_t c = 0; c < 33; ++c) {
            const nlohmann::json& v = doc["values"][row][c];
            if (v.is_null()) {
                ++nulls;
            } else {
                EXPECT_NEAR(v.get<double>(), table[row + 1][c + 1], 1e-6);
            }
        }
    EXPECT_EQ(nulls, minusInf);
}

TEST(WaterfallCli, RefusalsAndBadCommandLines) {
    const std::string dir = rqtest::TempDir("waterfall-cli-errors");
    const std::string left = WriteResponse(dir, "left.f64", 2000, 1000);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{"--kind", "iacc"}, 1, "This information is not available on a single impulse response."},
        {{"--kind", "fft", "--steps", "3"}, 2, "invalid value for --steps"},
        {{"--kind", "fft", "--smoothing", "5"}, 2, "invalid value for --smoothing"},
        {{"--kind", "waves"}, 2, "invalid value for --kind"},
        {{"--steps", "32"}, 2, "no kind given"},
        {{"--kind", "fft", "--channel", "right"}, 2, "needs a right channel"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"waterfall", left};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, c.status) << c.args[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // 9000 slices of 32769 bins would pass 2 GB: refused with the window's message.
    const std::string longer = WriteResponse(dir, "long.f64", 9000, 1000);
    const CliRun r = Cli({"waterfall", longer, "--kind", "fft", "--steps", "1", "--fft", "65536"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Not a valid Steps value or FFT Size."), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

}  // namespace
