// Every saver of the portable program through the save-safety cases (SaveSafety.h): the
// command line's filter, Save IR's writer (the state's WriteChannel), the table's export
// writer and the graph's bitmap writer. The Windows windows run the same cases through their
// dialogs (FileCommandsTest, GraphExportTest, TableWindowTest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CliRun.h"
#include "RecordingMessages.h"
#include "SaveSafety.h"
#include "TestSupport.h"
#include "graph2d/BmpFile.h"
#include "plugin/PlugInState.h"
#include "table/TableExport.h"

namespace {

using rqtest::SaveCase;
using rqtest::SaveOutcome;

// A decaying response of 10000 samples in the 16-bit range.
std::vector<double> Response() {
    std::vector<double> x(10000);
    unsigned s = 11;
    for (std::size_t i = 0; i < x.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        x[i] = 20000.0 * ((s >> 8) / 8388608.0 - 1.0) * std::exp(-static_cast<double>(i) / 900.0);
    }
    return x;
}

// The input files of the command line, made once.
const std::string& InputFolder() {
    static const std::string dir = [] {
        const std::string d = rqtest::TempDir("savesafety-in");
        const std::vector<double> x = Response();
        std::vector<unsigned char> b(x.size() * 8);
        std::memcpy(b.data(), x.data(), b.size());
        rqtest::WriteBytes(d + "/in.f64", b);
        rqtest::WriteBytes(d + "/empty.f64", {});
        return d;
    }();
    return dir;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += t + "\n";
    return all;
}

struct Saver {
    const char* name;
    const char* ext;
    bool channel;     // saves a channel: the empty-channel case applies
    bool ownSigxfsz;  // a program of its own, which must see to SIGXFSZ itself
    std::function<SaveOutcome(const std::string& path, bool empty)> save;
};

const std::vector<Saver>& Savers() {
    static const std::vector<Saver> savers = {
        {"filter", ".wav", true, true,
         [](const std::string& path, bool empty) {
             const std::string in = InputFolder() + (empty ? "/empty.f64" : "/in.f64");
             const rqtest::CliRun r =
                 rqtest::Cli({"filter", in, path, "--rate", "48000", "--gain", "-6dB"});
             return SaveOutcome{r.code == 0, r.err};
         }},
        {"Save IR", ".wav", true, false,
         [](const std::string& path, bool empty) {
             rq::PlugInState st(48000, 1);
             rqtest::RecordingMessages recorder;
             st.messages = &recorder;
             st.store.Fill(0, Response());
             st.PrepareChannel(0, rq::kFileWave16);
             if (empty) st.ClearChannel(0);
             std::string error;
             const bool saved = st.WriteChannel(0, path.c_str(), rq::kFileWave16, &error) == 1;
             return SaveOutcome{saved, error + "\n" + Joined(recorder.Texts())};
         }},
        {"table export", ".txt", false, false,
         [](const std::string& path, bool) {
             std::string text = "Time [sec]\tIR\n";
             const std::vector<double> x = Response();
             char line[64];
             for (int i = 0; i < 2000; ++i) {
                 std::snprintf(line, sizeof line, "%.7f\t%.15f\n", i / 48000.0, x[i]);
                 text += line;
             }
             std::string error;
             const bool saved = rq::WriteExportFile(path, text, true, &error);
             return SaveOutcome{saved, error};
         }},
        {"bitmap export", ".bmp", false, false,
         [](const std::string& path, bool) {
             rq::BmpLayout layout;
             rq::BmpLayoutFor(64, 64, 1, 32, layout);
             std::vector<std::uint8_t> pixels(layout.imageSize);
             for (std::size_t i = 0; i < pixels.size(); ++i)
                 pixels[i] = static_cast<std::uint8_t>(i * 13);
             std::vector<rq::BmpWriteError> failures;
             const bool saved = rq::WriteBmpFile(path, layout, {}, pixels, failures);
             std::string told;
             for (const auto& f : failures) told += rq::FailureText(f.step, f.code, f.text) + "\n";
             return SaveOutcome{saved, told};
         }},
    };
    return savers;
}

class SaveSafety : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(SaveSafety, KeepsWhatTheUserHad) {
    const Saver& saver = Savers()[std::get<0>(GetParam())];
    const rqtest::SaveCaseRow& row = rqtest::SaveCases()[std::get<1>(GetParam())];
    // What the saver writes into a fresh file.
    const std::string fresh = rqtest::TempDir("savesafety-ref");
    const SaveOutcome first = saver.save(fresh + "/reference" + saver.ext, false);
    ASSERT_TRUE(first.saved) << first.told;
    const std::vector<unsigned char> reference =
        rqtest::ReadBytes(fresh + "/reference" + saver.ext);
    rqtest::RemoveTree(fresh);

    const rqtest::SaveSetup setup = rqtest::MakeSaveCase(row.kase, saver.ext);
    if (!setup.skip.empty()) {
        rqtest::CleanSaveCase(setup);
        GTEST_SKIP() << row.name << ": " << setup.skip;
    }
    const bool empty = row.kase == SaveCase::EmptyChannel;
    const SaveOutcome o = rqtest::RunSave(
        row.kase, setup, [&] { return saver.save(setup.path, empty); }, !saver.ownSigxfsz);
    rqtest::CheckSave(row.kase, row.written, setup, o, reference);
    if (row.kase == SaveCase::EmptyChannel && saver.channel &&
        std::string(saver.name) != "filter") {
        EXPECT_NE(o.told.find("There is no data to save"), std::string::npos) << o.told;
    }
    if (row.kase == SaveCase::FileSizeLimit) {
        EXPECT_NE(o.told.find("File too large"), std::string::npos) << o.told;
    }
    rqtest::CleanSaveCase(setup);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    std::string name = std::string(Savers()[std::get<0>(info.param)].name) + "_" +
                       rqtest::SaveCases()[std::get<1>(info.param)].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Every saver with every case that applies to it (an empty channel only to channel savers).
std::vector<std::tuple<int, int>> Combinations() {
    std::vector<std::tuple<int, int>> all;
    for (int saver = 0; saver < static_cast<int>(Savers().size()); ++saver)
        for (int k = 0; k < static_cast<int>(rqtest::SaveCases().size()); ++k)
            if (Savers()[saver].channel || rqtest::SaveCases()[k].kase != SaveCase::EmptyChannel)
                all.emplace_back(saver, k);
    return all;
}

INSTANTIATE_TEST_SUITE_P(EverySaver, SaveSafety, ::testing::ValuesIn(Combinations()), CaseName);

}  // namespace
