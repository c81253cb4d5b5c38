// ressoquarian-cli analyze, run in-process on wave and raw files the tests write; the output
// is read back through tmpfile() and compared with the kernels run on the same load.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "EntryFiles.h"
#include "TestSupport.h"
#include "analysis/Binaural.h"
#include "analysis/RoomAcoustics.h"
#include "analysis/Speech.h"
#include "plugin/PlugInState.h"
#include "tools/cli/Commands.h"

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

struct CliRun {
    int code = -1;
    std::string out, err;
};

std::string Drain(FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

CliRun Cli(const std::vector<std::string>& args) {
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
    r.code = rqcli::RunCli(static_cast<int>(a.size()), argv.data(), out, err);
    r.out = Drain(out);
    r.err = Drain(err);
    return r;
}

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
              "--help", "--entry", "--seat", "--head"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
