// ressoquarian-cli batch, run in-process on files the tests write: its records against
// `analyze` run on each file alone, its output under different job counts, interruption
// through the stop flag, the list and pairing rules and the command-line errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"
#include "dsp/Parallel.h"
#include "ir/RawFormats.h"
#include "ir/WavClass.h"
#include "plugin/PlugInState.h"
#include "tools/cli/BatchCommand.h"
#include "tools/cli/Commands.h"

namespace {

using nlohmann::json;

// ------------------------------------------------------------------ running the tool

using rqtest::CliRun;
using rqtest::Drain;

// `ressoquarian-cli <args>`; a control given runs batch through RunBatchWith instead.
CliRun Cli(const std::vector<std::string>& args, const rqcli::BatchControl* control = nullptr) {
    std::vector<std::string> a = {"ressoquarian-cli"};
    a.insert(a.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    CliRun r;
    if (!out || !err) {
        ADD_FAILURE() << "tmpfile() failed";
        return r;
    }
    const int argc = static_cast<int>(a.size());
    r.code = control ? rqcli::RunBatchWith(argc - 1, argv.data() + 1, out, err, *control)
                     : rqcli::RunCli(argc, argv.data(), out, err);
    r.out = Drain(out);
    r.err = Drain(err);
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

// A table of named columns (the batch TSV, or one section of analyze's).
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    int Index(const std::string& name) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name) return static_cast<int>(i);
        return -1;
    }
    std::string At(const std::vector<std::string>& row, const std::string& column) const {
        const int k = Index(column);
        return k >= 0 && k < static_cast<int>(row.size()) ? row[k] : "?";
    }
};

Table ParseBatchTsv(const std::string& text) {
    Table t;
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty()) return t;
    t.columns = SplitTabs(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        t.rows.push_back(SplitTabs(lines[i]));
        EXPECT_EQ(t.rows.back().size(), t.columns.size()) << lines[i];
    }
    return t;
}

std::map<std::string, Table> ParseAnalyzeTsv(const std::string& text) {
    std::map<std::string, Table> sections;
    Table* current = nullptr;
    for (const std::string& line : Lines(text)) {
        if (line.empty())
            current = nullptr;
        else if (line.rfind("# ", 0) == 0)
            current = &sections[line.substr(2)];
        else if (current && current->columns.empty())
            current->columns = SplitTabs(line);
        else if (current)
            current->rows.push_back(SplitTabs(line));
    }
    return sections;
}

// ------------------------------------------------------------------ fixtures

// Decaying noise from a fixed seed, in 16-bit units.
std::vector<double> DecayingNoise(uint32_t seed, int rate, int n, double t60) {
    std::vector<double> x(static_cast<size_t>(n));
    uint32_t s = seed;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const double u = static_cast<double>(s >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        // A quiet lead-in, so the arrival is not the first sample.
        x[i] = i < 40 ? 0.0 : std::round(20000.0 * u * std::pow(10.0, -3.0 * i / rate / t60));
    }
    return x;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = rqtest::TempDir("batch"); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Wave(const std::string& name, uint32_t seed, int rate, int n, double t60) const {
        rq::WavClass wav;
        const std::string p = Path(name);
        EXPECT_EQ(rq::WriteWaveFile(wav, p, DecayingNoise(seed, rate, n, t60), rate), 0) << p;
        return p;
    }
    std::string Raw(const std::string& name, uint32_t seed, int n) const {
        const std::string p = Path(name);
        EXPECT_EQ(rq::WriteRawFile(p, rq::kFileFloat64, DecayingNoise(seed, 48000, n, 0.6)), 0);
        return p;
    }
    std::string Bytes(const std::string& name, const std::string& bytes) const {
        const std::string p = Path(name);
        EXPECT_TRUE(rqtest::WriteBytes(p, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        return p;
    }

    // Good, malformed and missing files, a pair whose right file comes first, other rates
    // and lengths. What each input's record holds, in order.
    struct Mixed {
        std::vector<std::string> args;                 // the files, as given
        std::vector<std::vector<std::string>> inputs;  // per record: its files
        std::vector<bool> ok;
    };
    Mixed MixedFiles() const {
        Mixed m;
        const std::string good = Wave("good.wav", 1, 48000, 24000, 0.8);
        const std::string bad = Bytes("bad.wav", "RIFF but not a wave file at all");
        const std::string missing = Path("missing.wav");
        const std::string right = Wave("seat_R.wav", 2, 44100, 30000, 1.1);
        const std::string raw = Raw("short.f64", 3, 3001);
        const std::string left = Wave("seat_L.wav", 4, 44100, 30000, 1.0);
        const std::string fast = Wave("fast.wav", 5, 96000, 65536, 0.4);
        m.args = {good, bad, missing, right, raw, left, fast};
        m.inputs = {{good}, {bad}, {missing}, {left, right}, {raw}, {fast}};
        m.ok = {true, false, false, true, true, true};
        return m;
    }

    std::string dir_;
};

// Every cell analyze prints for a record's files is in the batch row for the same channel
// and band, and the batch has no row analyze would not print: one per channel and band (the
// broadband one also holding the channel's file and speech rows), one for the pair's IACC
// and one per gammatone channel.
void ExpectSameCells(const Table& batch, const std::string& path, const std::string& analyzeTsv) {
    std::map<std::string, const std::vector<std::string>*> rows;  // "channel/band" -> row
    size_t count = 0;
    for (const auto& row : batch.rows) {
        if (batch.At(row, "path") != path) continue;
        ++count;
        EXPECT_EQ(batch.At(row, "status"), "ok") << path;
        rows[batch.At(row, "channel") + "/" + batch.At(row, "band")] = &row;
    }
    EXPECT_EQ(count, rows.size()) << path << ": two rows for one channel and band";
    std::map<std::string, bool> expected;
    for (const auto& [title, t] : ParseAnalyzeTsv(analyzeTsv)) {
        for (const auto& row : t.rows) {
            const std::string channel = t.Index("channel") >= 0 ? t.At(row, "channel") : "pair";
            std::string band = t.Index("band") >= 0 ? t.At(row, "band") : "broadband";
            if (title == "gammatone") band = "erb" + t.At(row, "erbChannel");
            expected[channel + "/" + band] = true;
            const auto it = rows.find(channel + "/" + band);
            ASSERT_NE(it, rows.end()) << path << ": no row " << channel << "/" << band;
            for (const std::string& column : t.columns) {
                if (column == "channel" || column == "band") continue;
                EXPECT_EQ(batch.At(*it->second, column), t.At(row, column))
                    << path << " " << channel << "/" << band << " " << column;
            }
        }
    }
    EXPECT_EQ(rows.size(), expected.size()) << path;
}

// ------------------------------------------------------------------ tests

TEST_F(BatchTest, MixedFilesGiveOneRecordEachInInputOrderWithAnalyzesNumbers) {
    const Mixed m = MixedFiles();
    std::vector<std::string> args = {"batch", "--pair-suffix", "_L,_R", "--bands", "octave"};
    args.insert(args.end(), m.args.begin(), m.args.end());

    // TSV: each record's rows together, records in input order, the same cells as analyze.
    const CliRun tsv = Cli(args);
    EXPECT_EQ(tsv.code, 1) << tsv.err;
    const Table batch = ParseBatchTsv(tsv.out);
    ASSERT_FALSE(batch.columns.empty());
    EXPECT_EQ(batch.columns[0], "path");
    std::vector<std::string> order;
    for (const auto& row : batch.rows)
        if (order.empty() || order.back() != row[0]) order.push_back(row[0]);
    ASSERT_EQ(order.size(), m.inputs.size()) << tsv.out;
    for (size_t i = 0; i < m.inputs.size(); ++i) {
        EXPECT_EQ(order[i], m.inputs[i][0]) << "record " << i;
        if (!m.ok[i]) {
            size_t rows = 0;
            for (const auto& row : batch.rows)
                if (row[0] == m.inputs[i][0]) {
                    ++rows;
                    EXPECT_EQ(batch.At(row, "status"), "failed");
                    EXPECT_NE(batch.At(row, "reason").find("Error occurred opening file"),
                              std::string::npos)
                        << batch.At(row, "reason");
                }
            EXPECT_EQ(rows, 1u);
            EXPECT_NE(tsv.err.find("error: " + m.inputs[i][0]), std::string::npos) << tsv.err;
            continue;
        }
        std::vector<std::string> alone = {"analyze", "--bands", "octave"};
        alone.insert(alone.end(), m.inputs[i].begin(), m.inputs[i].end());
        const CliRun a = Cli(alone);
        ASSERT_EQ(a.code, 0) << a.err;
        ExpectSameCells(batch, m.inputs[i][0], a.out);
    }
    EXPECT_NE(tsv.err.find("batch: 4 of 6 analysed, 2 failed"), std::string::npos) << tsv.err;

    // JSONL: one object per record, analyze's document behind "path" and "status".
    args.push_back("--format");
    args.push_back("jsonl");
    const CliRun jsonl = Cli(args);
    EXPECT_EQ(jsonl.code, 1);
    const std::vector<std::string> lines = Lines(jsonl.out);
    ASSERT_EQ(lines.size(), m.inputs.size()) << jsonl.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        json rec = json::parse(lines[i]);
        EXPECT_EQ(rec["path"], m.inputs[i][0]);
        EXPECT_EQ(rec["status"], m.ok[i] ? "ok" : "failed");
        if (!m.ok[i]) {
            EXPECT_TRUE(rec["reason"].is_string() && !rec["reason"].get<std::string>().empty());
            continue;
        }
        std::vector<std::string> alone = {"analyze", "--bands", "octave", "--format", "json"};
        alone.insert(alone.end(), m.inputs[i].begin(), m.inputs[i].end());
        const CliRun a = Cli(alone);
        ASSERT_EQ(a.code, 0) << a.err;
        rec.erase("path");
        rec.erase("status");
        EXPECT_EQ(rec, json::parse(a.out)) << "record " << i;
    }
}

TEST_F(BatchTest, JobCountsGiveByteIdenticalOutput) {
    // Analyses at several rates and lengths run side by side (band banks, FFT plans of
    // several sizes at once) and must give what one thread gives.
    Mixed m = MixedFiles();
    for (int k = 0; k < 10; ++k)
        m.args.push_back(Wave("more" + std::to_string(k) + ".wav", 10 + k,
                              k % 3 == 0   ? 44100
                              : k % 3 == 1 ? 48000
                                           : 32000,
                              9000 + 3371 * k, 0.3 + 0.1 * k));
    for (const char* format : {"tsv", "jsonl"}) {
        std::vector<std::string> args = {"batch", "--pair-suffix", "_L,_R", "--format", format};
        args.insert(args.end(), m.args.begin(), m.args.end());
        std::vector<std::string> one = args, eight = args;
        one.insert(one.begin() + 1, {"--jobs", "1"});
        eight.insert(eight.begin() + 1, {"--jobs", "8"});
        const CliRun a = Cli(one), b = Cli(eight);
        EXPECT_EQ(a.code, 1);
        EXPECT_EQ(b.code, 1);
        EXPECT_EQ(a.out, b.out) << format;
        EXPECT_EQ(a.err, b.err) << format;
        EXPECT_GE(Lines(a.out).size(), 16u) << format;
    }
}

TEST_F(BatchTest, AStopLeavesOnlyTheCompleteRecordsWrittenBeforeIt) {
    std::vector<std::string> files;
    for (int k = 0; k < 12; ++k)
        files.push_back(Wave("r" + std::to_string(k) + ".wav", 100 + k, 48000, 12000, 0.5));
    struct Case {
        const char* format;
        const char* jobs;
        int stopAfter;  // records written when the flag goes up; 0: up before the start
    };
    const Case cases[] = {{"tsv", "1", 3}, {"tsv", "4", 1}, {"jsonl", "4", 5}, {"jsonl", "2", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " jobs " + c.jobs + " stop after " +
                     std::to_string(c.stopAfter));
        std::vector<std::string> args = {"batch", "--jobs", c.jobs, "--format", c.format};
        args.insert(args.end(), files.begin(), files.end());
        const CliRun full = Cli(args);
        ASSERT_EQ(full.code, 0) << full.err;

        std::atomic<bool> stop{c.stopAfter == 0};
        rqcli::BatchControl control;
        control.stop = &stop;
        control.afterRecord = [&](int written) {
            if (written == c.stopAfter) stop.store(true);
        };
        const CliRun part = Cli(args, &control);
        EXPECT_EQ(part.code, 1);
        EXPECT_NE(part.err.find("stopped: " + std::to_string(c.stopAfter) + " of 12 written"),
                  std::string::npos)
            << part.err;
        // Exactly the first records of the full run, each whole.
        const std::vector<std::string> all = Lines(full.out), some = Lines(part.out);
        const bool tsv = std::string(c.format) == "tsv";
        size_t expected = tsv ? 1 : 0;  // the header
        for (size_t i = expected; i < all.size(); ++i) {
            const std::string path =
                tsv ? SplitTabs(all[i])[0] : json::parse(all[i])["path"].get<std::string>();
            if (path == files[static_cast<size_t>(c.stopAfter)]) break;
            ++expected;
        }
        ASSERT_EQ(some.size(), expected);
        for (size_t i = 0; i < some.size(); ++i) EXPECT_EQ(some[i], all[i]) << "line " << i;
        EXPECT_TRUE(part.out.empty() || part.out.back() == '\n');
    }
}

TEST_F(BatchTest, WorkersRunAheadOfTheWriterByTwoRecordsPerJobAtMost) {
    // Memory follows the job count: a slow first record must not let the others pile up.
    std::vector<std::string> files = {Wave("slow.wav", 50, 48000, 65536, 2.0)};
    for (int k = 0; k < 15; ++k)
        files.push_back(Wave("quick" + std::to_string(k) + ".wav", 51 + k, 8000, 800, 0.1));
    for (const char* jobs : {"1", "3"}) {
        std::vector<std::string> args = {"batch", "--jobs", jobs, "--format", "jsonl"};
        args.insert(args.end(), files.begin(), files.end());
        int ahead = 0, taken = 0;
        rqcli::BatchControl control;
        control.started = [&](int index, int written) {
            ahead = std::max(ahead, index - written);
            ++taken;
        };
        const CliRun r = Cli(args, &control);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(taken, 16);
        EXPECT_LT(ahead, 2 * std::atoi(jobs)) << "jobs " << jobs;
    }
}

// The jobs share the machine: the kernels of each job use that job's part of the cores, so
// jobs x kernel threads never exceed them (15 cores and 4 jobs: 4, 4, 4 and 3 threads).
TEST_F(BatchTest, EachJobsKernelsTakeItsShareOfTheCores) {
    std::vector<std::string> files;
    for (int k = 0; k < 12; ++k)
        files.push_back(Wave("share" + std::to_string(k) + ".wav", 70 + k, 8000, 800, 0.1));
    const int cores = rq::dsp::WorkerCount();
    for (int jobs : {1, 2, 3, 4}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> args = {"batch", "--jobs", std::to_string(jobs), "--format",
                                         "jsonl"};
        args.insert(args.end(), files.begin(), files.end());
        std::map<std::thread::id, int> budgets;  // each worker thread's, as it takes an input
        rqcli::BatchControl control;
        control.started = [&](int, int) {
            budgets[std::this_thread::get_id()] = rq::dsp::WorkerCount();
        };
        const CliRun r = Cli(args, &control);
        EXPECT_EQ(r.code, 0) << r.err;
        int sum = 0;
        for (const auto& b : budgets) {
            EXPECT_GE(b.second, 1);
            EXPECT_GE(b.second, cores / jobs);
            sum += b.second;
        }
        EXPECT_LE(static_cast<int>(budgets.size()), jobs);
        EXPECT_LE(sum, std::max(cores, jobs));
        if (jobs == 1) {
            EXPECT_EQ(sum, cores) << "one job has the whole machine";
        }
    }
}

TEST_F(BatchTest, ListsAndPairingByName) {
    const std::string a = Wave("a.wav", 21, 48000, 8000, 0.5);
    const std::string l = Wave("hall_L.wav", 22, 48000, 8000, 0.5);
    const std::string r = Wave("hall_R.wav", 23, 48000, 8000, 0.5);
    const std::string lone = Wave("stage_R.wav", 24, 48000, 8000, 0.5);
    const std::string other = Raw("hall_R.f64", 25, 8000);  // another extension
    const std::vector<std::string> files = {a, r, lone, l, other};

    std::vector<std::string> direct = {"batch", "--pair-suffix", "_L,_R", "--format", "jsonl"};
    direct.insert(direct.end(), files.begin(), files.end());
    const CliRun given = Cli(direct);
    std::vector<std::string> paths;
    for (const std::string& line : Lines(given.out)) paths.push_back(json::parse(line)["path"]);
    // The pair stands where its first file stood, under the left file's path; a name without
    // its partner (or with it under another extension) is a record of its own, with a warning.
    EXPECT_EQ(paths, (std::vector<std::string>{a, l, lone, other}));
    EXPECT_NE(given.err.find("warning: " + lone + ": no left partner in the list"),
              std::string::npos)
        << given.err;
    const json pair = json::parse(Lines(given.out)[1]);
    ASSERT_EQ(pair["channels"].size(), 2u);
    EXPECT_EQ(pair["channels"][1]["file"], r);
    EXPECT_TRUE(pair.contains("binaural"));

    // The same files from a list file (CRLF, blank lines) and from standard input.
    std::string list = "\r\n" + a + "\r\n" + r + "\n\n" + lone + "\r\n" + l + "\n" + other;
    const std::string listFile = Bytes("list.txt", list);
    const CliRun fromFile =
        Cli({"batch", "--pair-suffix", "_L,_R", "--format", "jsonl", "--list", listFile});
    EXPECT_EQ(fromFile.out, given.out);
    EXPECT_EQ(fromFile.code, given.code);

    FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fputs(list.c_str(), in);
    std::rewind(in);
    rqcli::BatchControl control;
    control.in = in;
    const CliRun fromStdin =
        Cli({"batch", "--pair-suffix", "_L,_R", "--format", "jsonl", "--list", "-"}, &control);
    std::fclose(in);
    EXPECT_EQ(fromStdin.out, given.out);
}

TEST_F(BatchTest, BadCommandLinesExitWithTwoAndWriteNoRecord) {
    const std::string a = Wave("a.wav", 31, 48000, 4000, 0.3);
    const std::string empty = Bytes("empty.txt", "\n\r\n");
    const std::vector<std::vector<std::string>> cases = {
        {"batch"},
        {"batch", "--jobs", "0", a},
        {"batch", "--jobs", "many", a},
        {"batch", "--format", "json", a},
        {"batch", "--pair-suffix", "_L", a},
        {"batch", "--pair-suffix", "_L,_L", a},
        {"batch", "--pair-suffix", ",_R", a},
        {"batch", "--bands", "fifth", a},
        {"batch", "--list", Path("no-such-list.txt")},
        {"batch", "--list", empty},
        {"batch", "--frobnicate", a},
        {"batch", a, "--jobs"},
        {"batch", "--onset", "first", a},
        {"batch", "--band-delay", "yes", a},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const std::string& s : args) line += s + " ";
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 2) << line << r.err;
        EXPECT_TRUE(r.out.empty()) << line << r.out;
        EXPECT_NE(r.err.find("batch"), std::string::npos) << line << r.err;
    }
    const CliRun help = Cli({"batch", "--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* option : {"--list", "--pair-suffix", "--jobs", "--format", "--normalize",
                               "--onset", "--band-delay", "--sti-partial"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// The trust options reach every record as they reach analyze.
TEST_F(BatchTest, TrustOptionsGiveAnalyzesNumbers) {
    const std::string a = Wave("a.wav", 31, 11025, 6000, 0.3);
    const std::string b = Wave("b.wav", 32, 11025, 6000, 0.5);
    const std::vector<std::string> options = {"--onset",       "iso",         "--band-delay",
                                              "compensate",    "--sti-partial", "--decay",
                                              "lundeby",       "--bands",     "octave"};
    std::vector<std::string> args = {"batch", "--format", "jsonl", a, b};
    args.insert(args.end(), options.begin(), options.end());
    const CliRun run = Cli(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        json rec = json::parse(lines[i]);
        std::vector<std::string> alone = {"analyze", "--format", "json", i == 0 ? a : b};
        alone.insert(alone.end(), options.begin(), options.end());
        const CliRun one = Cli(alone);
        ASSERT_EQ(one.code, 0) << one.err;
        rec.erase("path");
        rec.erase("status");
        EXPECT_EQ(rec, json::parse(one.out)) << i;
        EXPECT_EQ(rec["onset"], "iso");
        EXPECT_TRUE(rec["channels"][0]["speech"]["STI"].is_number());
    }
}

TEST_F(BatchTest, TheProgressLineKeepsMessagesOnLinesOfTheirOwn) {
    const std::string a = Wave("a.wav", 41, 48000, 4000, 0.3);
    const std::string bad = Bytes("bad.wav", "nothing");
    const std::string b = Wave("b.wav", 42, 48000, 4000, 0.3);
    double now = 0.0;
    rqcli::BatchControl control;
    control.progress = true;
    control.seconds = [&] { return now += 0.5; };
    const CliRun r = Cli({"batch", "--jobs", "1", a, bad, b}, &control);
    EXPECT_EQ(r.code, 1);
    // The last state of the line, before it is cleared for the summary.
    EXPECT_NE(r.err.find("\r3/3 files"), std::string::npos) << r.err;
    // Each message starts on a cleared line and ends with its own line break.
    const size_t error = r.err.find("ressoquarian-cli: error: " + bad);
    ASSERT_NE(error, std::string::npos) << r.err;
    EXPECT_EQ(r.err[error - 1], '\r') << r.err;
    const size_t summary = r.err.find("ressoquarian-cli batch: 2 of 3 analysed, 1 failed\n");
    ASSERT_NE(summary, std::string::npos) << r.err;
    EXPECT_EQ(r.err[summary - 1], '\r') << r.err;
    // Nothing of the line reaches the output.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

}  // namespace
