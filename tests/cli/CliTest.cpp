// ressoquarian-cli analyze, run in-process on wave and raw files the tests write; the output
// is read back through tmpfile() and compared with the kernels run on the same load.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "EntryFiles.h"
#include "CliRun.h"
#include "TestSupport.h"
#include "analysis/Binaural.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"
#include "plugin/PlugInState.h"
#include "tools/cli/Commands.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using nlohmann::json;

// ------------------------------------------------------------------ fixtures

void Put16(std::vector<unsigned char>& b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>((v >> (8 * k)) & 0xFF));
}
void PutId(std::vector<unsigned char>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A PCM wave file: `frames` interleaved per channel; bits other than 16 write bytes of zero
// (only the header matters to the reader's width check).
std::vector<unsigned char> Wave(const std::vector<std::vector<double>>& channels, int rate,
                                int bits = 16) {
    const int ch = static_cast<int>(channels.size());
    const size_t frames = channels[0].size();
    const int width = bits / 8;
    const uint32_t dataBytes = static_cast<uint32_t>(frames * ch * width);
    std::vector<unsigned char> b;
    PutId(b, "RIFF");
    Put32(b, 36 + dataBytes);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, ch);
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * ch * width));
    Put16(b, ch * width);
    Put16(b, bits);
    PutId(b, "data");
    Put32(b, dataBytes);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < ch; ++c) {
            if (bits == 16)
                Put16(b, static_cast<int>(std::lround(channels[c][i])));
            else
                b.insert(b.end(), static_cast<size_t>(width), 0);
        }
    return b;
}

// Amplitude falling so that the energy drops by 60 dB per `t60` seconds.
std::vector<double> ExponentialDecay(int rate, double seconds, double t60, double peak) {
    std::vector<double> x(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = peak * std::pow(10.0, -3.0 * static_cast<double>(i) / rate / t60);
    return x;
}

// Decaying white noise from a fixed seed (a linear congruential generator, so the file is
// the same on every platform).
std::vector<double> DecayingNoise(int rate, int n, double t60, double peak) {
    std::vector<double> x(static_cast<size_t>(n));
    uint32_t s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const double u = static_cast<double>(s >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        x[i] = std::round(peak * u * std::pow(10.0, -3.0 * i / rate / t60));
    }
    return x;
}

using rqtest::Cli;
using rqtest::CliRun;
using rqtest::Drain;

// The TSV as sections of named columns.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // Cell of the first row whose cells `keyColumn` equals `key`; "?" when there is none.
    std::string Cell(const std::string& keyColumn, const std::string& key,
                     const std::string& column, const std::string& channel = "") const {
        const int k = Index(keyColumn), c = Index(column), ch = Index("channel");
        for (const auto& row : rows)
            if (k >= 0 && c >= 0 && row[k] == key && (channel.empty() || row[ch] == channel))
                return row[c];
        return "?";
    }
    int Index(const std::string& name) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name) return static_cast<int>(i);
        return -1;
    }
};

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

std::map<std::string, Table> ParseTsv(const std::string& text) {
    std::map<std::string, Table> sections;
    std::istringstream in(text);
    std::string line;
    Table* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            current = nullptr;
        } else if (line.rfind("# ", 0) == 0) {
            current = &sections[line.substr(2)];
        } else if (current && current->columns.empty()) {
            current->columns = SplitTabs(line);
        } else if (current) {
            current->rows.push_back(SplitTabs(line));
            EXPECT_EQ(current->rows.back().size(), current->columns.size()) << line;
        } else {
            ADD_FAILURE() << "line outside a section: " << line;
        }
    }
    return sections;
}

double Num(const std::string& cell) {
    EXPECT_FALSE(cell.empty() || cell == "?") << "missing cell";
    return std::strtod(cell.c_str(), nullptr);
}

// Nine significant digits: what the tool prints.
void ExpectPrinted(double printed, double computed, const std::string& what) {
    EXPECT_NEAR(printed, computed, 1e-8 * std::fabs(computed) + 1e-300) << what;
}

double Db(double v) { return 10.0 * std::log10(v + 1e-15); }  // energies and their ratios

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = rqtest::TempDir("cli"); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const std::string p = Path(name);
        EXPECT_TRUE(rqtest::WriteBytes(p, bytes));
        return p;
    }
    std::string dir_;
};

// The state the plug-in would hold after loading `path` into the left channel.
std::unique_ptr<rq::PlugInState> LoadLikeThePlugIn(const std::string& path, int bandDivision) {
    auto st = std::make_unique<rq::PlugInState>(48000, 0);
    st->options.bandDivision = bandDivision;
    EXPECT_EQ(st->LoadChannel(0, path.c_str(), rq::kFileWave16, false, 48000, 1, 0, 1), 0);
    return st;
}

// ------------------------------------------------------------------ tsv

TEST_F(CliTest, TsvOfAnExponentialDecayGivesTheOracleTimesAndTheKernelsNumbers) {
    const int fs = 16000;
    // Silence before the arrival: the analysis must start at the arrival, as the plug-in's.
    std::vector<double> x(200, 0.0);
    const std::vector<double> decay = ExponentialDecay(fs, 2.5, 1.0, 30000.0);
    x.insert(x.end(), decay.begin(), decay.end());
    const std::string wav = Write("decay.wav", Wave({x}, fs));

    const CliRun r = Cli({"analyze", wav});
    ASSERT_EQ(r.code, 0) << r.err;
    auto t = ParseTsv(r.out);
    ASSERT_TRUE(t.count("files") && t.count("room") && t.count("speech")) << r.out;
    EXPECT_FALSE(t.count("gammatone") || t.count("iacc")) << "a mono load has no pair";

    const Table& files = t["files"];
    EXPECT_EQ(files.Cell("channel", "left", "sampleRate"), "16000");
    EXPECT_EQ(files.Cell("channel", "left", "arrivalIndex"), "200");
    EXPECT_EQ(files.Cell("channel", "left", "samples"), std::to_string(x.size()));

    const Table& room = t["room"];
    for (const char* time : {"EDT_s", "T20_s", "T30_s"})
        EXPECT_NEAR(Num(room.Cell("band", "broadband", time)), 1.0, 0.01) << time;

    // Every printed number is the kernel's on the plug-in's own load of the file.
    auto st = LoadLikeThePlugIn(wav, 21);
    const rq::ChannelData& ch = st->store[0];
    rq::ChannelRange range{std::span<const double>(ch.samples.data(), ch.samples.size()),
                           ch.selStart, ch.selEnd, ch.arrivalIndex, st->SampleRate()};
    rq::RoomParams p;
    ASSERT_EQ(rq::ComputeEnergyParameters(range, st->Bands(), p), 0);
    ASSERT_EQ(rq::ComputeReverberation(range, st->Bands(), p), 0);
    ASSERT_EQ(static_cast<int>(room.rows.size()), 1 + st->Bands().bandCount);
    struct Quantity {
        const char* column;
        double broadband;
        const std::vector<double>* bands;
        bool withDb;
    };
    const Quantity qs[] = {
        {"EDT_s", p.edt, &p.edtBand, false}, {"T20_s", p.t20, &p.t20Band, false},
        {"T30_s", p.t30, &p.t30Band, false}, {"C50", p.c50, &p.c50Band, true},
        {"C80", p.c80, &p.c80Band, true},    {"D50", p.d50, &p.d50Band, true},
        {"D80", p.d80, &p.d80Band, true},    {"L50", p.l50, &p.l50Band, true},
        {"L80", p.l80, &p.l80Band, true},    {"Ts_s", p.ts, &p.tsBand, false},
        {"ST1", p.st1, &p.st1Band, true},    {"ST2", p.st2, &p.st2Band, true},
    };
    for (const Quantity& q : qs) {
        const std::string dbColumn = std::string(q.column) + "_dB";
        ExpectPrinted(Num(room.Cell("band", "broadband", q.column)), q.broadband, q.column);
        if (q.withDb)
            ExpectPrinted(Num(room.Cell("band", "broadband", dbColumn)), Db(q.broadband), dbColumn);
        for (int b = 0; b < st->Bands().bandCount; ++b) {
            const std::string& label = st->Bands().bandLabels[b];
            ExpectPrinted(Num(room.Cell("band", label, q.column)), (*q.bands)[b],
                          std::string(q.column) + " band " + label);
            if (q.withDb)
                ExpectPrinted(Num(room.Cell("band", label, dbColumn)), Db((*q.bands)[b]),
                              dbColumn + " band " + label);
        }
    }

    rq::SpeechResult s;
    ASSERT_EQ(rq::ComputeSpeechIndices(range, s), 0);
    const Table& speech = t["speech"];
    const std::pair<const char*, double> indices[] = {{"STI", s.sti},
                                                      {"STI_male", s.stiMale},
                                                      {"STI_female", s.stiFemale},
                                                      {"RaSTI", s.rasti},
                                                      {"STIPa", s.stipa},
                                                      {"STIPa_male", s.stipaMale},
                                                      {"STIPa_female", s.stipaFemale},
                                                      {"ALcons_percent", s.alcons}};
    for (const auto& [column, value] : indices)
        ExpectPrinted(Num(speech.Cell("channel", "left", column)), value, column);
    EXPECT_EQ(speech.Cell("channel", "left", "rating"), rq::RatingWord(s.rasti));
}

// ------------------------------------------------------------------ json and pairs

TEST_F(CliTest, JsonOfAPairHasTheBinauralFiguresAndAgreesWithTheTsv) {
    const int fs = 16000, n = 8000, delay = 10;
    const std::vector<double> left = DecayingNoise(fs, n, 0.3, 20000.0);
    std::vector<double> right(n, 0.0);
    for (int i = delay; i < n; ++i) right[i] = left[i - delay] * 0.5;  // later, 6 dB lower
    const std::string l = Write("left.wav", Wave({left}, fs));
    const std::string r = Write("right.wav", Wave({right}, fs));

    const CliRun run = Cli({"analyze", l, r, "--format", "json", "--bands", "octave"});
    ASSERT_EQ(run.code, 0) << run.err;
    const json doc = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << run.out;
    EXPECT_EQ(doc["sampleRate"], fs);
    EXPECT_EQ(doc["bands"], "octave");
    ASSERT_EQ(doc["channels"].size(), 2u);
    EXPECT_EQ(doc["channels"][1]["arrivalIndex"], delay);
    ASSERT_EQ(doc["channels"][0]["room"]["bands"].size(), 7u);  // 125 .. 8000 Hz at 16 kHz
    EXPECT_EQ(doc["channels"][0]["room"]["bands"][6]["band"], "8000");

    const json& b = doc["binaural"];
    EXPECT_EQ(b["maxLagSamples"], 16);
    EXPECT_EQ(b["IACC_peak_lagSamples"], -delay);
    EXPECT_NEAR(b["IACC_peak_lag_s"].get<double>(), -delay / double(fs), 1e-12);
    EXPECT_GT(b["IACC_peak"].get<double>(), 0.99);

    rq::ErbBank erb;
    const int count = rq::BuildErbFilters(erb, fs);
    ASSERT_EQ(static_cast<int>(b["gammatone"].size()), count);
    int checked = 0, checkedItd = 0;
    for (const json& g : b["gammatone"]) {
        const double f = g["centre_Hz"].get<double>();
        if (f < 300.0 || f > 4000.0) continue;  // where the bands resolve the 10-sample delay
        ++checked;
        EXPECT_NEAR(g["ILD_dB"].get<double>(), 6.02, 0.05) << f << " Hz";
        EXPECT_NEAR(g["IACC_lag_s"].get<double>(), -delay / double(fs), 1e-9) << f << " Hz";
        // Zero crossings pair up unambiguously only while half a period exceeds the delay.
        if (f < 600.0) {
            ++checkedItd;
            EXPECT_NEAR(g["ITD_s"].get<double>(), -delay / double(fs), 2e-5) << f << " Hz";
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(checkedItd, 3);

    // The same run as TSV prints the same numbers.
    const CliRun tsv = Cli({"analyze", l, r, "--bands", "octave"});
    ASSERT_EQ(tsv.code, 0) << tsv.err;
    auto t = ParseTsv(tsv.out);
    const json& bb = doc["channels"][1]["room"]["broadband"];
    for (const char* key : {"T30_s", "C80_dB", "Ts_s", "ST2"})
        EXPECT_EQ(Num(t["room"].Cell("band", "broadband", key, "right")), bb[key].get<double>())
            << key;
    EXPECT_EQ(Num(t["speech"].Cell("channel", "right", "STI")),
              doc["channels"][1]["speech"]["STI"].get<double>());
    EXPECT_EQ(t["speech"].Cell("channel", "right", "rating"),
              doc["channels"][1]["speech"]["rating"].get<std::string>());
    EXPECT_EQ(t["gammatone"].rows.size(), static_cast<size_t>(count));
    EXPECT_EQ(t["iacc"].Cell("maxLagSamples", "16", "IACC_peak_lagSamples"), "-10");
}

TEST_F(CliTest, ATwoChannelFileGivenAloneFillsBothChannels) {
    const int fs = 22050;
    const std::vector<double> a = DecayingNoise(fs, 4000, 0.2, 10000.0);
    std::vector<double> b(a.size());
    for (size_t i = 0; i < a.size(); ++i) b[i] = -a[i];
    // Interleaved 16-bit raw frames: the raw reader's two columns.
    std::vector<unsigned char> raw;
    for (size_t i = 0; i < a.size(); ++i) {
        Put16(raw, static_cast<int>(a[i]));
        Put16(raw, static_cast<int>(b[i]));
    }
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> extra;
        std::string sampleRate;
    } cases[] = {
        {"stereo wave", Write("stereo.wav", Wave({a, b}, fs)), {}, "22050"},
        {"two-column i16",
         Write("stereo.i16", raw),
         {"--rate", "22050", "--channels", "2"},
         "22050"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"analyze", c.path};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        auto t = ParseTsv(r.out);
        ASSERT_EQ(t["files"].rows.size(), 2u) << c.name;
        EXPECT_EQ(t["files"].Cell("channel", "left", "name"), c.path + " (LEFT channel)");
        EXPECT_EQ(t["files"].Cell("channel", "right", "name"), c.path + " (RIGHT channel)");
        EXPECT_EQ(t["files"].Cell("channel", "right", "sampleRate"), c.sampleRate) << c.name;
        EXPECT_EQ(t["speech"].rows.size(), 2u) << c.name;
        // A pair, so the binaural tables are there.
        EXPECT_EQ(t["iacc"].rows.size(), 1u) << c.name;
        EXPECT_FALSE(t["gammatone"].rows.empty()) << c.name;
    }
}

TEST_F(CliTest, SessionAndAmbientEntriesAreAnalysedLikeAnyPair) {
    rqfixtures::SessionContents session;
    session.sampleRate = 44100;
    session.channels = 3;
    session.length = 20000;
    const std::string ses = Write("run.ses", rqfixtures::SessionBytes(session));
    const std::string qsa = Write("car.qsa", rqfixtures::AmbientBytes({}));
    struct Case {
        std::vector<std::string> args;
        std::string left, right;  // names in the files table; right "" for one channel
        std::string rate;
    } cases[] = {
        {{"analyze", ses, "--entry", "2", "--entry", "0"},
         ses + " (Channel 2)",
         ses + " (Channel 0)",
         "44100"},
        {{"analyze", ses, "--entry", "1"}, ses + " (Channel 1)", "", "44100"},
        {{"analyze", qsa, "--entry", "18", "--entry", "19", "--seat", "9", "--head", "3"},
         qsa + " (Left ear Total)",
         qsa + " (Right ear Total)",
         "48000"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        ASSERT_EQ(r.code, 0) << c.left << ": " << r.err;
        auto t = ParseTsv(r.out);
        ASSERT_EQ(t["files"].rows.size(), c.right.empty() ? 1u : 2u) << c.left;
        EXPECT_EQ(t["files"].Cell("channel", "left", "name"), c.left);
        if (!c.right.empty()) {
            EXPECT_EQ(t["files"].Cell("channel", "right", "name"), c.right);
            EXPECT_EQ(t["iacc"].rows.size(), 1u);
        }
        EXPECT_EQ(t["files"].Cell("channel", "left", "sampleRate"), c.rate);
    }
    // No entry chosen, or one the file does not have: the load fails.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"analyze", ses}, {"analyze", ses, "--entry", "5"}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(ses), std::string::npos) << r.err;
    }
}

TEST_F(CliTest, OptionsReachTheAnalysis) {
    const int fs = 48000;
    const std::string wav = Write("noise.wav", Wave({DecayingNoise(fs, 24000, 0.4, 16000.0)}, fs));
    const CliRun plain = Cli({"analyze", wav, "--format", "json"});
    const CliRun norm =
        Cli({"analyze", "--normalize", wav, "--format", "json", "--bands", "octave"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(norm.code, 0) << norm.err;
    const json p = json::parse(plain.out), q = json::parse(norm.out);
    EXPECT_EQ(p["bands"], "third");
    EXPECT_EQ(p["channels"][0]["room"]["bands"].size(), 21u);
    EXPECT_EQ(q["channels"][0]["room"]["bands"].size(), 7u);
    EXPECT_EQ(q["channels"][0]["normalized"], 1);
    const json& a = p["channels"][0]["room"]["broadband"];
    const json& b = q["channels"][0]["room"]["broadband"];
    // Normalising divides the samples by 32768: energies by its square, ratios unchanged.
    EXPECT_NEAR(b["L80"].get<double>(), a["L80"].get<double>() / (32768.0 * 32768.0),
                1e-8 * b["L80"].get<double>());
    EXPECT_NEAR(b["C50"].get<double>(), a["C50"].get<double>(), 1e-8 * a["C50"].get<double>());
}

TEST_F(CliTest, ARealRecordingLoadsAsAPair) {
    const std::string path = rqtest::SharedIr("seminar_brir_clap_kemar.wav");
    if (path.empty()) GTEST_SKIP() << "the measured responses are not beside the project";
    const CliRun r = Cli({"analyze", path, "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["sampleRate"], 44100);
    ASSERT_EQ(doc["channels"].size(), 2u);
    for (const json& ch : doc["channels"]) {
        const double t30 = ch["room"]["broadband"]["T30_s"].get<double>();
        EXPECT_GT(t30, 0.1);
        EXPECT_LT(t30, 3.0);
        const double sti = ch["speech"]["STI"].get<double>();
        EXPECT_GT(sti, 0.0);
        EXPECT_LT(sti, 1.0);
    }
    EXPECT_TRUE(doc["binaural"].contains("IACC_peak"));
}

// ------------------------------------------------------------------ what is not computed

TEST_F(CliTest, ShortRangesPrintOnlyWhatWasComputed) {
    const int fs = 48000;
    // 1 sample: arrival 0, selection end 0, no room range at all. 3 samples: two samples of
    // range, broadband values but no band values.
    const std::string one = Write("one.wav", Wave({{1000.0}}, fs));
    const std::string three = Write("three.wav", Wave({{1000.0, 500.0, 250.0}}, fs));

    CliRun r = Cli({"analyze", one});
    ASSERT_EQ(r.code, 0) << r.err;
    auto t = ParseTsv(r.out);
    EXPECT_FALSE(t.count("room")) << r.out;
    EXPECT_NE(r.err.find("too short"), std::string::npos) << r.err;
    EXPECT_EQ(t["speech"].rows.size(), 1u);

    r = Cli({"analyze", three, "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json doc = json::parse(r.out);
    const json& room = doc["channels"][0]["room"];
    EXPECT_TRUE(room.contains("broadband"));
    EXPECT_FALSE(room.contains("bands"));
    EXPECT_NE(r.err.find("broadband values only"), std::string::npos) << r.err;
}

// ------------------------------------------------------------------ bad input

TEST_F(CliTest, BadFilesGiveThePlugInsMessageAndNoResult) {
    const std::vector<double> x = DecayingNoise(48000, 2000, 0.1, 8000.0);
    const std::string good = Write("good.wav", Wave({x}, 48000));
    std::vector<unsigned char> notRiff(100, 'x');
    const struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"8-bit wave", {Write("eight.wav", Wave({x}, 48000, 8))}, "The data type does not match"},
        {"raw file shorter than a frame",
         {Write("short.i16", {0x01}), "--rate", "8000"},
         "Invalid Data"},
        {"two-channel raw file shorter than a frame",
         {Write("short2.i32", {1, 2, 3, 4, 5}), "--channels", "2"},
         "Invalid Data"},
        {"not a wave file",
         {Write("text.wav", notRiff)},
         "Error occurred opening file File will not be open"},
        {"no such file", {Path("absent.wav")}, "Error occurred opening file File will not be open"},
        {"unknown extension", {Write("data.xyz", notRiff)}, "unknown file type"},
        {"good left, bad right",
         {good, Write("bad8.wav", Wave({x}, 48000, 8))},
         "The data type does not match"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"analyze"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
        EXPECT_NE(r.err.find("error"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        // One line per message: a message's own line breaks do not break the stream.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    }
}

TEST_F(CliTest, AFileOverTheLengthLimitIsTruncatedWithAWarning) {
    const std::vector<double> x = DecayingNoise(48000, 70000, 0.5, 8000.0);
    const std::string wav = Write("long.wav", Wave({x}, 48000));
    const CliRun r = Cli({"analyze", wav});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The file exceeds the limit allowed (65536 samples). The data will "
                         "be truncated.\n"),
              std::string::npos)
        << r.err;
    auto t = ParseTsv(r.out);
    EXPECT_EQ(t["files"].Cell("channel", "left", "samples"), "65536");
    EXPECT_FALSE(t["room"].rows.empty());
}

TEST_F(CliTest, CommandLineErrorsExitWithTwoAndPrintNothing) {
    const std::string wav = Write("ok.wav", Wave({DecayingNoise(48000, 500, 0.1, 8000.0)}, 48000));
    const std::vector<std::vector<std::string>> cases = {
        {"analyze"},
        {"analyze", wav, "--format", "xml"},
        {"analyze", wav, "--channels", "3"},
        {"analyze", wav, "--type", "9"},
        {"analyze", wav, "--entry", "0", "--entry", "1", "--entry", "2"},
        {"analyze", wav, "--entry", "20"},
        {"analyze", wav, "--seat", "5"},
        {"analyze", wav, "--head", "8"},
        {"analyze", wav, "--type", "1x"},
        {"analyze", wav, "--bands", "sixth"},
        {"analyze", wav, "--rate"},
        {"analyze", wav, "--rate", "0"},
        {"analyze", wav, "--frobnicate"},
        {"analyze", wav, wav, wav},
        {"analyse", wav},
        {"analyze", wav, "--onset", "arrival"},
        {"analyze", wav, "--onset"},
        {"analyze", wav, "--band-delay", "on"},
        {"analyze", wav, "--decay", "schroeder"},
        {"analyze", "--sti-partial"},
    };
    for (const auto& args : cases) {
        const CliRun r = Cli(args);
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_TRUE(r.out.empty()) << line << r.out;
        EXPECT_FALSE(r.err.empty()) << line;
    }
}

TEST_F(CliTest, HelpDocumentsEveryOption) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--help"}, {"analyze", "--help"}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.err.empty()) << r.err;
        for (const char* option :
             {"analyze", "--type", "--rate", "--channels", "--bands", "--normalize", "--format",
              "--help", "--decay", "--full-length", "--any-wave", "--entry", "--seat", "--head",
              "--onset", "--band-delay", "--sti-partial"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

// ------------------------------------------------------------------ numbers a user can trust

// A headerless float64 file of the samples (type 6, no quantisation).
std::vector<unsigned char> RawF64(const std::vector<double>& x) {
    std::vector<unsigned char> b(x.size() * 8);
    std::memcpy(b.data(), x.data(), b.size());
    return b;
}

// Decaying noise (mean square -60 dB per t60) over a steady floor floorDb under its start.
std::vector<double> DecayOverFloor(int rate, double seconds, double t60, double floorDb,
                                   double peak) {
    const int n = static_cast<int>(rate * seconds);
    std::vector<double> x(static_cast<size_t>(n));
    uint32_t s = 2024, f = 99;
    const double floorAmp = floorDb < 0 ? std::pow(10.0, floorDb / 20.0) : 0.0;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        f = f * 1664525u + 1013904223u;
        const double u = ((s >> 8) / 16777216.0 - 0.5) * 3.4641016;  // unit mean square
        const double v = ((f >> 8) / 16777216.0 - 0.5) * 3.4641016;
        x[i] = peak * (u * std::pow(10.0, -3.0 * i / rate / t60) + floorAmp * v);
    }
    return x;
}

TEST_F(CliTest, DecayMethodsAndFlagsOnADecayOverAFloor) {
    // 0.3 s over a floor 40 dB down: the plain curve bends into the floor's plateau.
    const int fs = 16000;
    const std::string f = Write("floor40.f64", RawF64(DecayOverFloor(fs, 1.0, 0.3, -40, 1.0)));
    struct Case {
        const char* method;
        double t30Low, t30High;  // where the broadband T30 must lie
        const char *t20Flag, *t30Flag;
    };
    const Case cases[] = {
        {"plain", 0.3 * 2.8, 100.0, "low-range", "low-range"},
        {"lundeby", 0.3 * 0.92, 0.3 * 1.08, "ok", "low-range"},
        {"subtract", 0.3 * 0.8, 0.3 * 1.2, "ok", "low-range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const CliRun r = Cli({"analyze", f, "--rate", "16000", "--decay", c.method, "--bands",
                              "octave", "--format", "json"});
        ASSERT_EQ(r.code, 0) << r.err;
        const json doc = json::parse(r.out);
        EXPECT_EQ(doc["decay"], c.method);
        const json& bb = doc["channels"][0]["room"]["broadband"];
        EXPECT_GT(bb["T30_s"].get<double>(), c.t30Low);
        EXPECT_LT(bb["T30_s"].get<double>(), c.t30High);
        EXPECT_EQ(bb["EDT_flag"], "ok");
        EXPECT_EQ(bb["T20_flag"], c.t20Flag);
        EXPECT_EQ(bb["T30_flag"], c.t30Flag);
        EXPECT_EQ(bb["T30_reached"], true);
        EXPECT_NEAR(bb["range_dB"].get<double>(), 40.0, 2.5);
        EXPECT_LT(bb["T30_r"].get<double>(), 0.0);
        // Every band row carries the same fields.
        for (const json& band : doc["channels"][0]["room"]["bands"])
            for (const char* k : {"range_dB", "usable_dB", "EDT_flag", "T20_reached", "T30_r"})
                EXPECT_TRUE(band.contains(k)) << band["band"] << " " << k;
    }
    // The TSV has the same fields as columns; plain numbers are those of the default run.
    const CliRun plain = Cli({"analyze", f, "--rate", "16000"});
    const CliRun explicitPlain = Cli({"analyze", f, "--rate", "16000", "--decay", "plain"});
    EXPECT_EQ(plain.out, explicitPlain.out);
    auto t = ParseTsv(plain.out);
    EXPECT_EQ(t["room"].Cell("band", "broadband", "T30_flag"), "low-range");
    // Standard error says which times are not to be trusted, and why.
    EXPECT_NE(plain.err.find("left: low-range (the noise floor lies less than 10 dB under the "
                             "fit's lower level): "),
              std::string::npos)
        << plain.err;
    EXPECT_NE(plain.err.find("T30 broadband"), std::string::npos) << plain.err;
    EXPECT_EQ(t["room"].Cell("band", "broadband", "T30_reached"), "true");

    // A floor 30 dB down: the compensated decay never reaches -35 dB; null with its reason.
    const std::string f30 = Write("floor30.f64", RawF64(DecayOverFloor(fs, 1.0, 0.3, -30, 1.0)));
    const CliRun r =
        Cli({"analyze", f30, "--rate", "16000", "--decay", "lundeby", "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json bb = json::parse(r.out)["channels"][0]["room"]["broadband"];
    EXPECT_TRUE(bb["T30_s"].is_null());
    EXPECT_NE(bb["T30_s_reason"].get<std::string>().find("-35 dB"), std::string::npos);
    EXPECT_EQ(bb["T30_flag"], "not-reached");
    EXPECT_TRUE(bb["T30_r"].is_null());
    const CliRun tsv = Cli({"analyze", f30, "--rate", "16000", "--decay", "lundeby"});
    EXPECT_EQ(ParseTsv(tsv.out)["room"].Cell("band", "broadband", "T30_s"), "");
}

TEST_F(CliTest, NothingMeasurableIsNullWithAReasonAndExitThree) {
    const int fs = 16000;
    const std::vector<double> decay = DecayOverFloor(fs, 0.5, 0.3, 0, 1.0);
    std::vector<double> huge = decay, withInf = decay;
    for (double& v : huge) v *= 1e160;
    withInf[100] = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> x;
        const char* nullKey;    // a broadband room value that must be null ("": no room row)
        const char* finiteKey;  // one that must stay a number ("" none)
        const char* warning;
    };
    const Case cases[] = {
        // No sample passes the arrival gate: no room range at all.
        {"silent", std::vector<double>(8000, 0.0), "", "", "carries no signal"},
        {"overflowed", withInf, "", "", "Data Overflow"},
        // Ratios are fine at any scale; the energies themselves do not fit a double.
        {"1e160", huge, "L80", "C80", "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = Write(std::string(c.name) + ".f64", RawF64(c.x));
        const CliRun r = Cli({"analyze", f, "--rate", "16000", "--format", "json"});
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("inf"), std::string::npos);
        EXPECT_EQ(r.out.find("nan"), std::string::npos);
        const json doc = json::parse(r.out);
        if (!*c.nullKey) {
            EXPECT_FALSE(doc["channels"][0].contains("room"));
        } else {
            const json& bb = doc["channels"][0]["room"]["broadband"];
            EXPECT_TRUE(bb[c.nullKey].is_null()) << bb;
            EXPECT_TRUE(bb.contains(std::string(c.nullKey) + "_reason")) << bb;
            EXPECT_TRUE(bb[c.finiteKey].is_number()) << bb;
        }
        if (*c.finiteKey) {
            EXPECT_TRUE(doc["channels"][0]["speech"]["STI"].is_number());
        } else {
            EXPECT_TRUE(doc["channels"][0]["speech"]["STI"].is_null());
            EXPECT_TRUE(doc["channels"][0]["speech"]["rating"].is_null());
        }
        // The TSV never shows a non-finite number either.
        const CliRun tsv = Cli({"analyze", f, "--rate", "16000"});
        EXPECT_EQ(tsv.code, 3);
        EXPECT_EQ(tsv.out.find("inf"), std::string::npos) << tsv.out;
        EXPECT_EQ(tsv.out.find("nan"), std::string::npos) << tsv.out;
    }
}

TEST_F(CliTest, PairValidityAndTheStandardWindowIacc) {
    const int fs = 16000, n = 8000;
    const std::vector<double> left = DecayingNoise(fs, n, 0.3, 20000.0);
    std::vector<double> inverted = left;
    for (double& v : inverted) v = -v;
    const std::string l = Write("l.wav", Wave({left}, fs));
    const std::string inv = Write("inv.wav", Wave({inverted}, fs));
    const std::string silent = Write("silent.wav", Wave({std::vector<double>(n, 0.0)}, fs));

    CliRun r = Cli({"analyze", l, inv, "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    json b = json::parse(r.out)["binaural"];
    EXPECT_EQ(b["bothEars"], true);
    EXPECT_LT(b["IACC_peak"].get<double>(), 0.5);  // the signed maximum, as before
    const json& w = b["iaccWindows"];
    for (const char* k : {"IACC", "IACC_E", "IACC_L"})
        EXPECT_NEAR(w["broadband"][k].get<double>(), 1.0, 1e-6) << k;
    EXPECT_EQ(w["bands"].size(), 7u);
    EXPECT_NEAR(w["bands"][3]["IACC"].get<double>(), 1.0, 1e-6);
    // At 16 kHz the 8 kHz band lies at fs/2: still analysed.
    EXPECT_TRUE(w["bands"][6]["IACC"].is_number());
    auto t = ParseTsv(Cli({"analyze", l, inv}).out);
    EXPECT_EQ(t["iacc-windows"].rows.size(), 8u);
    EXPECT_EQ(t["iacc"].Cell("maxLagSamples", "16", "bothEars"), "true");

    r = Cli({"analyze", l, silent, "--format", "json"});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("the right ear carries no signal"), std::string::npos) << r.err;
    b = json::parse(r.out)["binaural"];
    EXPECT_EQ(b["bothEars"], false);
    for (const char* k : {"IACC_peak", "IACC_peak_lag_s"}) {
        EXPECT_TRUE(b[k].is_null()) << k;
        EXPECT_TRUE(b.contains(std::string(k) + "_reason")) << k;
    }
    EXPECT_TRUE(b["iaccWindows"]["broadband"]["IACC"].is_null());
    EXPECT_TRUE(b["gammatone"][10]["IACC_lag_s"].is_null());
    EXPECT_TRUE(b["gammatone"][10]["ILD_dB"].is_null());
}

TEST_F(CliTest, SpeechSaysWhenBandsLieAboveHalfTheRate) {
    for (const int fs : {16000, 11025}) {
        SCOPED_TRACE(fs);
        const std::string f = Write("sp" + std::to_string(fs) + ".wav",
                                    Wave({DecayingNoise(fs, 4000, 0.3, 9000.0)}, fs));
        const CliRun r = Cli({"analyze", f, "--format", "json"});
        ASSERT_EQ(r.code, 0) << r.err;
        const json sp = json::parse(r.out)["channels"][0]["speech"];
        EXPECT_EQ(sp["bandsBelowNyquist"], fs == 16000 ? 7 : 6);
        EXPECT_EQ(sp["allBands"], fs == 16000);
        EXPECT_EQ(r.err.find("speech octave bands") != std::string::npos, fs != 16000) << r.err;
    }
}

TEST_F(CliTest, FullLengthAnalysesTheWholeResponse) {
    // 200000 samples of a 1 s decay at 48 kHz, in float: nothing quantises the tail.
    const int fs = 48000;
    std::vector<double> x = DecayOverFloor(fs, 200000.0 / fs, 1.0, 0, 1.0);
    x.insert(x.begin(), 100, 0.0);
    x.resize(200000);
    const std::string whole = Write("whole.f64", RawF64(x));
    const std::string first =
        Write("first.f64", RawF64(std::vector<double>(x.begin(), x.begin() + 65536)));

    const CliRun full = Cli({"analyze", whole, "--full-length", "--format", "json"});
    ASSERT_EQ(full.code, 0) << full.err;
    // No truncation: neither the loader's cut nor a decay that ends early. (The bands of one
    // noise realisation get warnings of their own: their fits and windows.)
    EXPECT_EQ(full.err.find("65536"), std::string::npos) << full.err;
    EXPECT_EQ(full.err.find("truncated"), std::string::npos) << full.err;
    const CliRun cut = Cli({"analyze", first, "--format", "json"});
    ASSERT_EQ(cut.code, 0) << cut.err;
    const json a = json::parse(full.out)["channels"][0], b = json::parse(cut.out)["channels"][0];
    EXPECT_EQ(a["samples"], 200000);
    EXPECT_EQ(b["samples"], 65536);
    for (const char* k : {"C50", "C80", "D50"}) {
        EXPECT_NEAR(a["room"]["broadband"][k].get<double>(),
                    b["room"]["broadband"][k].get<double>(),
                    1e-7 * std::fabs(b["room"]["broadband"][k].get<double>()))
            << k;
        for (size_t band = 0; band < b["room"]["bands"].size(); band += 5)
            EXPECT_NEAR(a["room"]["bands"][band][k].get<double>(),
                        b["room"]["bands"][band][k].get<double>(),
                        1e-6 * std::fabs(b["room"]["bands"][band][k].get<double>()))
                << k << " band " << band;
    }
    EXPECT_NEAR(a["room"]["broadband"]["T30_s"].get<double>(), 1.0, 0.02);
    EXPECT_EQ(a["room"]["broadband"]["T30_flag"], "ok");
    // Without the option the plug-in's limit holds.
    const CliRun limited = Cli({"analyze", whole});
    EXPECT_NE(limited.err.find("65536 samples"), std::string::npos) << limited.err;
}

TEST_F(CliTest, CurvesFullLengthDrawsTheWholeResponse) {
    // The views take what the load kept: 200000 samples of a 1 s decay give a Schroeder curve
    // of 200000 points and the band times analyze --full-length prints.
    const int fs = 48000;
    std::vector<double> x = DecayOverFloor(fs, 200000.0 / fs, 1.0, 0, 1.0);
    x.insert(x.begin(), 100, 0.0);
    x.resize(200000);
    const std::string whole = Write("whole.f64", RawF64(x));
    auto rows = [](const std::string& text) {
        std::vector<std::vector<std::string>> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            std::istringstream c(line);
            for (std::string cell; std::getline(c, cell, '\t');) cells.push_back(cell);
            out.push_back(cells);
        }
        return out;
    };
    const CliRun schroeder = Cli({"curves", "--view", "schroeder", "--full-length", whole});
    ASSERT_EQ(schroeder.code, 0) << schroeder.err;
    EXPECT_TRUE(schroeder.err.empty()) << schroeder.err;
    EXPECT_EQ(rows(schroeder.out).size(), 200001u);
    const CliRun cut = Cli({"curves", "--view", "schroeder", whole});
    EXPECT_NE(cut.err.find("65536 samples"), std::string::npos) << cut.err;
    EXPECT_EQ(rows(cut.out).size(), 65537u);

    const CliRun reverb = Cli({"curves", "--view", "reverb", "--full-length", whole});
    ASSERT_EQ(reverb.code, 0) << reverb.err;
    const auto t = rows(reverb.out);
    ASSERT_GT(t.size(), 10u);
    ASSERT_EQ(t[0][0], "T30 left x");
    const CliRun analyze = Cli({"analyze", whole, "--full-length", "--format", "json"});
    ASSERT_EQ(analyze.code, 0) << analyze.err;
    const json bands = json::parse(analyze.out)["channels"][0]["room"]["bands"];
    ASSERT_EQ(bands.size(), t.size() - 1);
    for (size_t b = 0; b < bands.size(); ++b) {
        if (bands[b]["T30_s"].is_null()) continue;
        const double analyzed = bands[b]["T30_s"].get<double>();
        EXPECT_NEAR(std::strtod(t[b + 1][1].c_str(), nullptr) / 1000.0, analyzed, 1e-8 * analyzed)
            << bands[b]["band"];
    }
}

// 100 ms of noise at -30 dB before a 1 s decay of 10000 rms: its peaks pass the plug-in's
// gate of 0.008 of the 16-bit scale, so the detected arrival lies near the file's start.
std::vector<double> NoiseThenDecay(int fs, uint32_t seed) {
    std::vector<double> x;
    uint32_t s = seed;
    auto uniform = [&s] {
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) / 16777216.0 - 0.5) * 3.4641016;
    };
    for (int i = 0; i < fs / 10; ++i) x.push_back(316.0 * uniform());
    const std::vector<double> decay = DecayOverFloor(fs, 1.2, 1.0, -70, 10000.0);
    x.insert(x.end(), decay.begin(), decay.end());
    return x;
}

TEST_F(CliTest, TheIsoOnsetStartsEveryWindowAtTheRise) {
    const int fs = 48000, rise = fs / 10;
    const std::vector<double> left = NoiseThenDecay(fs, 7);
    // The other ear hears the same decay behind noise of its own.
    std::vector<double> right = NoiseThenDecay(fs, 8);
    std::copy(left.begin() + rise, left.end(), right.begin() + rise);
    const std::string l = Write("noisy-l.f64", RawF64(left));
    const std::string r = Write("noisy-r.f64", RawF64(right));
    const double c80 = 10.0 * std::log10(1.0 / std::exp(-13.8155 * 0.08) - 1.0);  // T = 1 s

    const CliRun plugin = Cli({"analyze", l, r, "--rate", "48000", "--format", "json"});
    const CliRun iso =
        Cli({"analyze", l, r, "--rate", "48000", "--format", "json", "--onset", "iso"});
    ASSERT_EQ(plugin.code, 0) << plugin.err;
    ASSERT_EQ(iso.code, 0) << iso.err;
    const json p = json::parse(plugin.out), q = json::parse(iso.out);
    EXPECT_EQ(p["onset"], "plugin");
    EXPECT_EQ(q["onset"], "iso");
    const json& pc = p["channels"][0];
    const json& qc = q["channels"][0];
    EXPECT_LT(pc["arrivalIndex"].get<int>(), 100);  // the gate fired on the noise
    EXPECT_NEAR(pc["isoOnsetIndex"].get<int>(), rise, 10);
    // The plug-in's start: C80 of the noise's 80 ms, and a row that says so.
    const json& pb = pc["room"]["broadband"];
    EXPECT_GT(std::fabs(pb["C80_dB"].get<double>() - c80), 10.0);
    EXPECT_EQ(pb["onset_flag"], "early-onset");
    EXPECT_EQ(pb["startIndex"], pc["arrivalIndex"]);
    EXPECT_NE(plugin.err.find("left: early-onset ("), std::string::npos) << plugin.err;
    // The ISO start: the decay's own numbers, broadband and in every band.
    const json& qb = qc["room"]["broadband"];
    EXPECT_EQ(qb["startIndex"], qc["isoOnsetIndex"]);
    EXPECT_NEAR(qb["C80_dB"].get<double>(), c80, 0.5);
    EXPECT_NEAR(qb["EDT_s"].get<double>(), 1.0, 0.1);
    EXPECT_NEAR(qb["Ts_s"].get<double>(), 1.0 / 13.8155, 0.005);
    EXPECT_EQ(qb["onset_flag"], "ok");
    for (const json& band : qc["room"]["bands"])
        EXPECT_EQ(band["startIndex"].get<int>(), qc["isoOnsetIndex"].get<int>() + 4);
    // The ears share the decay, not the noise: 0 - 80 ms from the rise they agree.
    const json& pw = p["binaural"]["iaccWindows"]["broadband"];
    const json& qw = q["binaural"]["iaccWindows"]["broadband"];
    EXPECT_LT(pw["IACC_E"].get<double>(), 0.5);
    EXPECT_EQ(pw["onset_flag"], "early-onset");
    EXPECT_GT(qw["IACC_E"].get<double>(), 0.999);
    EXPECT_EQ(qw["onset_flag"], "ok");
    EXPECT_EQ(qw["startIndex"], qc["isoOnsetIndex"]);
    // The plug-in's numbers are the plug-in's whatever the option: the default run equals
    // the explicit one.
    const CliRun explicitPlugin =
        Cli({"analyze", l, r, "--rate", "48000", "--format", "json", "--onset", "plugin"});
    EXPECT_EQ(explicitPlugin.out, plugin.out);
}

TEST_F(CliTest, BandDelayCompensationStartsEachBandAtItsFiltersDelay) {
    const int fs = 48000;
    // Decaying tones at the octave centres, T 0.3 s: the low bands' filters hold their energy
    // back by milliseconds.
    std::vector<double> x(static_cast<size_t>(fs), 0.0);
    const double centres[] = {125, 250, 500, 1000, 2000, 4000, 8000};
    for (int i = 0; i < fs; ++i) {
        double v = 0.0;
        for (int k = 0; k < 7; ++k)
            v += std::sin(2.0 * 3.141592653589793 * centres[k] * i / fs + 0.7 * k);
        x[i] = 5000.0 * v * std::pow(10.0, -3.0 * i / fs / 0.3);
    }
    const std::string f = Write("tones.f64", RawF64(x));
    const double c50 = 10.0 * std::log10(1.0 / std::exp(-13.8155 / 0.3 * 0.05) - 1.0);
    const CliRun off = Cli({"analyze", f, "--rate", "48000", "--bands", "octave", "--format", "json"});
    const CliRun on = Cli({"analyze", f, "--rate", "48000", "--bands", "octave", "--format", "json",
                           "--band-delay", "compensate"});
    ASSERT_EQ(off.code, 0) << off.err;
    ASSERT_EQ(on.code, 0) << on.err;
    const json a = json::parse(off.out), b = json::parse(on.out);
    EXPECT_EQ(a["bandDelay"], "off");
    EXPECT_EQ(b["bandDelay"], "compensate");
    const json& lowOff = a["channels"][0]["room"]["bands"][0];
    const json& lowOn = b["channels"][0]["room"]["bands"][0];
    ASSERT_EQ(lowOff["band"], "125");
    EXPECT_EQ(lowOff["startIndex"], 4);
    // The 125 Hz octave filter's group delay at its centre: 244.5 samples at 48 kHz.
    EXPECT_EQ(lowOn["startIndex"], 244);
    EXPECT_GT(std::fabs(lowOff["C50_dB"].get<double>() - c50), 1.0);
    EXPECT_EQ(lowOff["onset_flag"], "band-delay");
    EXPECT_NEAR(lowOn["C50_dB"].get<double>(), c50, 0.5);
    EXPECT_NE(off.err.find("band-delay ("), std::string::npos) << off.err;
    // The windows of the IACC bands move with them.
    const CliRun pair = Cli({"analyze", f, f, "--rate", "48000", "--format", "json",
                             "--band-delay", "compensate"});
    ASSERT_EQ(pair.code, 0) << pair.err;
    const json pairDoc = json::parse(pair.out);
    const json& w = pairDoc["binaural"]["iaccWindows"];
    EXPECT_EQ(w["bands"][0]["startIndex"], 244);
    EXPECT_EQ(w["broadband"]["startIndex"], 0);
    EXPECT_NEAR(w["bands"][0]["IACC_E"].get<double>(), 1.0, 1e-9);
}

TEST_F(CliTest, SpeechIndicesThatNeedAMissingBandAreNullUnlessAsked) {
    const int fs = 11025;
    const std::string f =
        Write("sp11025.wav", Wave({DecayingNoise(fs, 4000, 0.3, 9000.0)}, fs));
    const CliRun r = Cli({"analyze", f, "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;  // a known reason, as a level never reached
    const json sp = json::parse(r.out)["channels"][0]["speech"];
    for (const char* key : {"STI", "STI_male", "STI_female", "STIPa", "STIPa_male",
                            "STIPa_female", "ALcons_percent"}) {
        EXPECT_TRUE(sp[key].is_null()) << key;
        EXPECT_NE(sp[std::string(key) + "_reason"].get<std::string>().find("8000 Hz"),
                  std::string::npos)
            << key;
    }
    // RaSTI needs the 500 Hz and 2 kHz bands only.
    EXPECT_TRUE(sp["RaSTI"].is_number());
    EXPECT_TRUE(sp["rating"].is_string());
    EXPECT_NE(r.err.find("STI, STIPa and ALcons are null"), std::string::npos) << r.err;

    // --sti-partial prints the kernel's numbers, the missing band counted as silent.
    const CliRun partial = Cli({"analyze", f, "--format", "json", "--sti-partial"});
    ASSERT_EQ(partial.code, 0) << partial.err;
    const json pp = json::parse(partial.out);
    EXPECT_EQ(pp["stiPartial"], true);
    auto st = std::make_unique<rq::PlugInState>(48000, 0);
    ASSERT_EQ(st->LoadChannel(0, f.c_str(), rq::kFileWave16, false, 48000, 1, 0, 1), 0);
    const rq::ChannelData& ch = st->store[0];
    rq::ChannelRange range{std::span<const double>(ch.samples.data(), ch.samples.size()),
                           ch.selStart, ch.selEnd, ch.arrivalIndex, st->SampleRate()};
    rq::SpeechResult s;
    ASSERT_EQ(rq::ComputeSpeechIndices(range, s), 0);
    ExpectPrinted(pp["channels"][0]["speech"]["STI"].get<double>(), s.sti, "STI");
    ExpectPrinted(pp["channels"][0]["speech"]["ALcons_percent"].get<double>(), s.alcons, "ALcons");
    EXPECT_NE(partial.err.find("the others count as transmitting nothing"), std::string::npos);
}

TEST_F(CliTest, EveryFlagAndReasonIsInBothFormats) {
    const int fs = 48000;
    std::vector<double> impulse(8000, 0.0);
    impulse[100] = 20000.0;
    const std::string f = Write("impulse.f64", RawF64(impulse));
    const CliRun r = Cli({"analyze", f, "--rate", "48000", "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json bb = json::parse(r.out)["channels"][0]["room"]["broadband"];
    for (const char* t : {"EDT", "T20", "T30"}) {
        const std::string key = std::string(t) + "_s";
        EXPECT_TRUE(bb[key].is_null()) << t;
        EXPECT_EQ(bb[std::string(t) + "_reached"], true) << t;
        EXPECT_EQ(bb[std::string(t) + "_flag"], "not-reached") << t;
        EXPECT_NE(bb[key + "_reason"].get<std::string>().find("fewer than two points"),
                  std::string::npos)
            << bb[key + "_reason"];
        EXPECT_TRUE(bb[std::string(t) + "_xi"].is_null()) << t;
    }
    const CliRun tsv = Cli({"analyze", f, "--rate", "48000"});
    auto t = ParseTsv(tsv.out);
    for (const char* column : {"EDT_xi", "T20_xi", "T30_xi", "plateau_dB", "energy_flag",
                               "onset_flag", "startIndex"})
        EXPECT_GE(t["room"].Index(column), 0) << column;
    EXPECT_GE(t["files"].Index("isoOnsetIndex"), 0);
    EXPECT_EQ(t["files"].Cell("channel", "left", "isoOnsetIndex"), "100");
    // A decay: xi beside r in both forms.
    const std::string d = Write("d.f64", RawF64(DecayOverFloor(fs, 1.0, 0.5, -80, 10000.0)));
    const json dj = json::parse(Cli({"analyze", d, "--rate", "48000", "--format", "json"}).out);
    const json& db = dj["channels"][0]["room"]["broadband"];
    EXPECT_NEAR(db["T30_xi"].get<double>(),
                1000.0 * (1.0 - db["T30_r"].get<double>() * db["T30_r"].get<double>()), 1e-5);
    const auto dt = ParseTsv(Cli({"analyze", d, "--rate", "48000"}).out);
    EXPECT_EQ(Num(dt.at("room").Cell("band", "broadband", "T30_xi")), db["T30_xi"].get<double>());
}

TEST_F(CliTest, CurvesLoadsALoneTwoChannelFileAsAnalyzeDoes) {
    const int fs = 44100;  // not the batch run's 48 kHz: no rate warning either way
    const std::vector<double> x = DecayingNoise(fs, 4000, 0.2, 9000.0);
    const std::string stereo = Write("stereo.wav", Wave({x, x}, fs));
    const CliRun curves = Cli({"curves", "--view", "iacc-time", stereo});
    EXPECT_EQ(curves.code, 0) << curves.err;
    EXPECT_TRUE(curves.err.empty()) << curves.err;
    EXPECT_EQ(curves.out.rfind("IACC x\tIACC y\n", 0), 0u) << curves.out.substr(0, 80);
    const CliRun analyze = Cli({"analyze", stereo, "--format", "json"});
    EXPECT_EQ(analyze.code, 0);
    EXPECT_EQ(json::parse(analyze.out)["channels"].size(), 2u);
    EXPECT_EQ(analyze.err.find("rate"), std::string::npos) << analyze.err;
}

TEST_F(CliTest, AFailedWriteOfTheOutputIsAFailure) {
    const std::string wav = Write("w.wav", Wave({DecayingNoise(16000, 3000, 0.2, 9000.0)}, 16000));
    const std::string ro = Write("readonly.txt", {'x'});
    struct Sink {
        const char* name;
        FILE* f;
    };
    std::vector<Sink> sinks = {{"a stream opened for reading", std::fopen(ro.c_str(), "rb")}};
    if (FILE* full = std::fopen("/dev/full", "w")) sinks.push_back({"a full disk", full});
#ifndef _WIN32
    int fds[2];
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    if (pipe(fds) == 0) {
        close(fds[0]);
        sinks.push_back({"a closed pipe", fdopen(fds[1], "w")});
    }
#endif
    for (const Sink& s : sinks) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.f);
        std::string cmd = "analyze", path = wav;
        char* argv[] = {const_cast<char*>("ressoquarian-cli"), cmd.data(), path.data(), nullptr};
        FILE* err = std::tmpfile();
        EXPECT_EQ(rqcli::RunCli(3, argv, s.f, err), 4);
        EXPECT_NE(Drain(err).find("cannot write the output"), std::string::npos);
        std::fclose(s.f);
    }
#ifndef _WIN32
    std::signal(SIGPIPE, previous);
#endif
}

}  // namespace
