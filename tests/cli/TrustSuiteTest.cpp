// The synthetic suite behind the flags of `analyze`: responses whose truth comes from their
// construction (exponentially decaying noise or tones of a known reverberation time, with
// floors, pre-arrival noise, cuts, short files, an impulse, rates 8 - 96 kHz), run through
// the command as a user runs it. Every EDT, T20, T30, C50, C80, D50, D80 and Ts is either
// within its tolerance of the truth or carries a flag other than ok; the responses that
// leave nothing to doubt carry none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"
#include "analysis/DecayAssessment.h"

namespace {

using nlohmann::json;

// ------------------------------------------------------------------ construction

// Near-Gaussian noise of unit mean square from a fixed generator (the same on every platform).
struct Noise {
    uint32_t s;
    double operator()() {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) {
            s = s * 1664525u + 1013904223u;
            sum += (s >> 8) / 16777216.0 - 0.5;
        }
        return sum * 1.7320508075688772;  // four uniforms of variance 1/12: times sqrt(3)
    }
};

constexpr double kAmplitude = 20000.0;  // rms of the decay's start, in 16-bit units

struct Case {
    const char* name;
    int fs = 48000;
    double t60 = 0.5;           // s
    double seconds = 1.5;       // of the decay (before a cut; padding comes after)
    double floorDb = 0.0;       // steady floor's mean square re the decay's start (0: none)
    double preSeconds = 0.0;    // noise before the decay starts
    double preDb = 0.0;         // its mean square re the decay's start
    double cutDb = 0.0;         // the decay stops once it has fallen this far (0: never)
    double afterCutDb = 0.0;    // what follows the cut: a floor this far down (0: silence)
    double padSeconds = 0.0;    // digital silence after everything
    bool impulse = false;       // a unit impulse instead of a decay
    bool tones = false;         // decaying tones at the octave centres instead of noise
    std::vector<std::string> options;  // extra command-line options
    bool clean = false;         // nothing to doubt: every broadband flag is ok
};

// The response of a case and where its decay starts.
std::vector<double> Construct(const Case& c, int& onset) {
    const int fs = c.fs;
    const int pre = static_cast<int>(c.preSeconds * fs);
    const int decay = static_cast<int>(c.seconds * fs);
    int cut = decay;
    if (c.cutDb < 0.0) cut = std::min(decay, static_cast<int>(-c.cutDb / 60.0 * c.t60 * fs));
    const int n = pre + decay + static_cast<int>(c.padSeconds * fs);
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    onset = pre;
    if (c.impulse) {
        x[pre] = kAmplitude;
        return x;
    }
    Noise source{12345}, floor{777}, before{4242}, after{99};
    const double floorAmp = c.floorDb < 0.0 ? std::pow(10.0, c.floorDb / 20.0) : 0.0;
    const double preAmp = std::pow(10.0, c.preDb / 20.0);
    const double afterAmp = c.afterCutDb < 0.0 ? std::pow(10.0, c.afterCutDb / 20.0) : 0.0;
    const double centres[7] = {125, 250, 500, 1000, 2000, 4000, 8000};
    for (int i = 0; i < pre; ++i) x[i] = kAmplitude * preAmp * before();
    for (int i = 0; i < decay; ++i) {
        const double t = static_cast<double>(i) / fs;
        const double envelope = std::pow(10.0, -3.0 * t / c.t60);
        double v = 0.0;
        if (c.tones) {
            // Equal power in every tone below 0.4 fs, phases spread.
            int count = 0;
            for (int k = 0; k < 7; ++k)
                if (centres[k] < 0.4 * fs) ++count;
            for (int k = 0; k < count; ++k)
                v += std::sqrt(2.0 / count) * std::sin(2.0 * std::numbers::pi * centres[k] * t + 0.7 * k);
        } else {
            v = source();
        }
        double y = i < cut ? v * envelope : afterAmp * after();
        if (floorAmp > 0.0 && (i < cut || c.cutDb == 0.0)) y += floorAmp * floor();
        x[pre + i] = kAmplitude * y;
    }
    return x;
}

// The truth of the construction: the decay as it would go on forever from its start.
struct Truth {
    double t = 0, c50 = 0, c80 = 0, d50 = 0, d80 = 0, ts = 0;
};

Truth TruthOf(const Case& c) {
    Truth r;
    if (c.impulse) {
        r.d50 = r.d80 = 1.0;
        r.c50 = r.c80 = 150.0;  // all of the energy before 50 ms: printed as 1e15
        return r;
    }
    const double k = 6.0 * std::log(10.0) / c.t60;  // energy decay rate, 1/s
    r.t = c.t60;
    r.d50 = 1.0 - std::exp(-k * 0.05);
    r.d80 = 1.0 - std::exp(-k * 0.08);
    r.c50 = 10.0 * std::log10(r.d50 / (1.0 - r.d50));
    r.c80 = 10.0 * std::log10(r.d80 / (1.0 - r.d80));
    r.ts = 1.0 / k;
    return r;
}

// ------------------------------------------------------------------ the checks

struct Quantity {
    const char* key;        // the printed value
    double Truth::*truth;   // its truth
    bool relative;          // tolerance relative to the truth, else absolute
    double tolerance;
    const char* flags[2];   // the flags that speak for it
};

const Quantity kQuantities[] = {
    {"EDT_s", &Truth::t, true, 0.10, {"EDT_flag", "onset_flag"}},
    {"T20_s", &Truth::t, true, 0.10, {"T20_flag", nullptr}},
    {"T30_s", &Truth::t, true, 0.10, {"T30_flag", nullptr}},
    {"C50_dB", &Truth::c50, false, 1.0, {"energy_flag", "onset_flag"}},
    {"C80_dB", &Truth::c80, false, 1.0, {"energy_flag", "onset_flag"}},
    {"D50", &Truth::d50, false, 0.05, {"energy_flag", "onset_flag"}},
    {"D80", &Truth::d80, false, 0.05, {"energy_flag", "onset_flag"}},
    {"Ts_s", &Truth::ts, true, 0.10, {"energy_flag", "onset_flag"}},
};

bool Flagged(const json& row, const Quantity& q) {
    for (const char* f : q.flags)
        if (f && row.contains(f) && row[f].is_string() && row[f] != "ok") return true;
    return false;
}

std::string Describe(const json& row) {
    std::string s;
    for (const char* k : {"EDT_s", "EDT_flag", "EDT_xi", "T20_s", "T20_flag", "T20_xi", "T30_s",
                          "T30_flag", "T30_xi", "C50_dB", "C80_dB", "Ts_s", "energy_flag",
                          "onset_flag", "range_dB", "plateau_dB", "startIndex"})
        if (row.contains(k)) s += std::string(k) + "=" + row[k].dump() + " ";
    return s;
}

// The rows of a run to hold against the truth: broadband, and the bands: for tones those
// that hold one, for noise every band, whose single random realisation scatters around the
// truth (below).
std::vector<const json*> RowsToCheck(const json& room, const Case& c) {
    std::vector<const json*> rows = {&room["broadband"]};
    if (room.contains("bands"))
        for (const json& band : room["bands"]) {
            const double f = band["centre_Hz"].get<double>();
            if (!c.tones) rows.push_back(&band);
            for (double tone : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0})
                if (c.tones && std::fabs(f - tone) < 1.0 && tone < 0.4 * c.fs)
                    rows.push_back(&band);
        }
    return rows;
}

// The relative tolerance of a time of a noise band: four times the statistical uncertainty
// ISO 3382-2 gives a decay of one impulse response in a band of width B (0.71 of the centre
// for octaves, 0.23 for third octaves): 0.88 T sqrt(1.19 / (B T)) for T20 (and EDT), 0.55 T
// sqrt(1.152 / (B T)) for T30; at least the broadband tolerance.
double BandTimeTolerance(const std::string& key, double centre, bool octave, double t60) {
    const double bt = (octave ? 0.71 : 0.23) * centre * t60;
    const double sigma = key == "T30_s" ? 0.55 * std::sqrt(1.152 / bt) : 0.88 * std::sqrt(1.19 / bt);
    return std::max(0.10, 4.0 * sigma);
}

class TrustSuite : public ::testing::Test {
protected:
    void SetUp() override { dir_ = rqtest::TempDir("trust-suite"); }
    std::string Write(const std::string& name, const std::vector<double>& x) const {
        std::vector<unsigned char> bytes(x.size() * sizeof(double));
        std::memcpy(bytes.data(), x.data(), bytes.size());
        const std::string p = dir_ + "/" + name;
        EXPECT_TRUE(rqtest::WriteBytes(p, bytes));
        return p;
    }
    std::string dir_;
};

// One case: its name and what differs from the defaults.
template <class Set>
Case Make(const char* name, Set set) {
    Case c;
    c.name = name;
    set(c);
    return c;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back(Make("clean", [](Case& c) { c.clean = true; }));
    cases.push_back(Make("clean long", [](Case& c) {
        c.t60 = 1.0, c.seconds = 1.3;
        c.clean = true;
    }));
    for (double floorDb : {-30.0, -40.0, -50.0, -60.0})
        for (double t60 : {0.3, 1.0})
            cases.push_back(Make("floor", [&](Case& c) {
                c.t60 = t60, c.seconds = t60 < 0.5 ? 1.0 : 1.3, c.floorDb = floorDb;
            }));
    cases.push_back(Make("floor -40 dB, 5 s", [](Case& c) {
        c.t60 = 0.3, c.seconds = 5.0, c.floorDb = -40.0;
        c.options = {"--full-length"};
    }));
    for (bool iso : {false, true})
        cases.push_back(Make(iso ? "pre-arrival noise, iso onset" : "pre-arrival noise",
                             [&](Case& c) {
                                 c.t60 = 1.0, c.seconds = 1.2, c.floorDb = -70.0;
                                 c.preSeconds = 0.1, c.preDb = -36.0;
                                 if (iso) c.options = {"--onset", "iso"};
                             }));
    cases.push_back(Make("cut at -15 dB, silence", [](Case& c) {
        c.cutDb = -15.0, c.padSeconds = 1.0;
    }));
    cases.push_back(Make("cut at -25 dB, silence", [](Case& c) {
        c.cutDb = -25.0, c.padSeconds = 1.0;
    }));
    cases.push_back(Make("cut at -15 dB, floor -70 dB", [](Case& c) {
        c.seconds = 1.0, c.cutDb = -15.0, c.afterCutDb = -70.0;
    }));
    for (double seconds : {0.1, 0.15, 0.2})
        cases.push_back(Make("short file", [&](Case& c) { c.t60 = 1.0, c.seconds = seconds; }));
    cases.push_back(Make("65536 samples of a long decay", [](Case& c) {
        c.t60 = 2.0, c.seconds = 3.0, c.floorDb = -80.0;
    }));
    cases.push_back(Make("impulse", [](Case& c) { c.seconds = 0.5, c.impulse = true; }));
    for (int fs : {8000, 16000, 44100, 96000})
        cases.push_back(Make("rate", [&](Case& c) {
            c.fs = fs, c.floorDb = -70.0;
            c.clean = true;
        }));
    const std::vector<std::string> octave = {"--bands", "octave"};
    cases.push_back(Make("tones", [&](Case& c) {
        c.t60 = 1.0, c.seconds = 1.3, c.floorDb = -80.0, c.tones = true, c.options = octave;
    }));
    cases.push_back(Make("tones, short decay", [&](Case& c) {
        c.t60 = 0.3, c.seconds = 1.0, c.floorDb = -80.0, c.tones = true, c.options = octave;
    }));
    cases.push_back(Make("tones, third octaves", [](Case& c) {
        c.t60 = 1.0, c.seconds = 1.3, c.floorDb = -80.0, c.tones = true;
    }));
    cases.push_back(Make("tones, delay compensated", [](Case& c) {
        c.t60 = 0.3, c.seconds = 1.0, c.floorDb = -80.0, c.tones = true;
        c.options = {"--bands", "octave", "--band-delay", "compensate"};
    }));
    return cases;
}

TEST_F(TrustSuite, EveryValueIsNearTheTruthOrFlagged) {
    int index = 0;
    for (const Case& c : Cases()) {
        int onset = 0;
        const std::vector<double> x = Construct(c, onset);
        const std::string file = Write("case" + std::to_string(index++) + ".f64", x);
        const Truth truth = TruthOf(c);
        for (const char* method : {"plain", "lundeby", "subtract"}) {
            std::vector<std::string> args = {"analyze", file, "--rate", std::to_string(c.fs),
                                             "--format", "json", "--decay", method};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const rqtest::CliRun r = rqtest::Cli(args);
            SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.fs) + " Hz, T " +
                         std::to_string(c.t60) + " s, floor " + std::to_string(c.floorDb) +
                         " dB), --decay " + method);
            ASSERT_EQ(r.code, 0) << r.err;
            const json doc = json::parse(r.out);
            const json& room = doc["channels"][0]["room"];
            for (const json* row : RowsToCheck(room, c)) {
                const std::string band = row->contains("band") ? (*row)["band"].get<std::string>()
                                                               : "broadband";
                const bool noiseBand = !c.tones && row->contains("centre_Hz");
                for (const Quantity& q : kQuantities) {
                    const bool time = q.truth == &Truth::t;
                    // A noise band's energy ratios scatter by decibels: its times are checked.
                    if (noiseBand && !time) continue;
                    double tolerance = q.tolerance;
                    if (noiseBand)
                        tolerance = BandTimeTolerance(q.key, (*row)["centre_Hz"].get<double>(),
                                                      doc["bands"] == "octave", c.t60);
                    if (!row->contains(q.key) || !(*row)[q.key].is_number()) {
                        // No value: only with its reason and a flag that says so.
                        EXPECT_TRUE(Flagged(*row, q) || row->contains(std::string(q.key) + "_reason"))
                            << band << " " << q.key;
                        continue;
                    }
                    const double v = (*row)[q.key].get<double>(), t = truth.*q.truth;
                    // Relative tolerances hold of a truth of 0 (an impulse's Ts) as 1 ms.
                    const double off = !q.relative ? std::fabs(v - t)
                                       : t != 0.0  ? std::fabs(v / t - 1.0)
                                                   : std::fabs(v) / 0.01;
                    if (!Flagged(*row, q)) {
                        EXPECT_LE(off, tolerance)
                            << band << " " << q.key << " " << v << " against " << t << ": "
                            << Describe(*row);
                    }
                }
            }
            if (c.clean) {
                const json& bb = room["broadband"];
                for (const char* f : {"EDT_flag", "T20_flag", "T30_flag", "energy_flag",
                                      "onset_flag"})
                    EXPECT_EQ(bb[f], "ok") << f << ": " << Describe(bb);
            }
        }
    }
}

// The measured responses beside the project have no known truth, but what the flags let
// through must hang together: a time flagged ok by two decay methods is the same time (the
// methods differ only in how they treat the floor), and a row's T20 and T30 both flagged ok
// agree (a straight decay has one slope). The living room's broadband T20 with the DC removed
// and the floor subtracted, a fit across a bent curve (r = -0.91), is not ok.
TEST_F(TrustSuite, RealResponsesHangTogetherWhereFlaggedOk) {
    const char* files[] = {"openair_living_room_1.wav", "seminar_rir_clap.wav",
                           "seminar_brir_clap_kemar.wav", "openair_genesis6_live_room.wav"};
    int found = 0;
    for (const char* name : files) {
        const std::string path = rqtest::SharedIr(name);
        if (path.empty()) continue;
        ++found;
        SCOPED_TRACE(name);
        std::vector<json> docs;
        for (const char* method : {"plain", "lundeby", "subtract"}) {
            const rqtest::CliRun r =
                rqtest::Cli({"analyze", path, "--bands", "octave", "--format", "json", "--decay",
                             method});
            ASSERT_EQ(r.code, 0) << r.err;
            docs.push_back(json::parse(r.out));
        }
        for (size_t c = 0; c < docs[0]["channels"].size(); ++c) {
            auto rowsOf = [&](const json& doc) {
                const json& room = doc["channels"][c]["room"];
                std::vector<json> rows = {room["broadband"]};
                for (const json& b : room["bands"]) rows.push_back(b);
                return rows;
            };
            std::vector<std::vector<json>> rows;
            for (const json& d : docs) rows.push_back(rowsOf(d));
            for (size_t i = 0; i < rows[0].size(); ++i)
                for (const char* t : {"EDT", "T20", "T30"}) {
                    const std::string flag = std::string(t) + "_flag", key = std::string(t) + "_s";
                    double low = 1e9, high = 0.0;
                    for (const auto& method : rows)
                        if (method[i][flag] == "ok") {
                            low = std::min(low, method[i][key].get<double>());
                            high = std::max(high, method[i][key].get<double>());
                        }
                    if (high > 0.0) {
                        EXPECT_LE(high / low, 1.1) << i << " " << t;
                    }
                }
            for (size_t i = 0; i < rows[0].size(); ++i)
                for (const auto& method : rows)
                    if (method[i]["T20_flag"] == "ok" && method[i]["T30_flag"] == "ok") {
                        EXPECT_NEAR(method[i]["T30_s"].get<double>() /
                                        method[i]["T20_s"].get<double>(),
                                    1.0, 0.1)
                            << i;
                    }
        }
    }
    if (found == 0) GTEST_SKIP() << "the measured responses are not beside the project";
    const std::string living = rqtest::SharedIr("openair_living_room_1.wav");
    if (living.empty()) return;
    const rqtest::CliRun r = rqtest::Cli({"analyze", living, "--dc-reject", "--decay", "subtract",
                                          "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json bb = json::parse(r.out)["channels"][0]["room"]["broadband"];
    EXPECT_NE(bb["T20_flag"], "ok") << bb;
}

}  // namespace
