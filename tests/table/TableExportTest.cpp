// The export: exact text of the three formats for a paged and an unpaged tab, arrays of one
// and of no element, the file name's extension, the write and its failure, and the files
// loaded back by their real consumers (GNU Octave for the Matlab script, Scilab for the Scilab
// script, a parser for the text document), compared with the table's numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "TestSupport.h"
#include "table/TableExport.h"
#include "table/TableModel.h"

namespace {

using rqtest::TableRig;

std::string Export(TableRig& rig, int tab, int type, int fs, int channel = 0) {
    rq::TableState s;
    s.sampleRate = fs;
    s.currentTab = tab;
    s.channel = channel;
    rq::GridModel g;
    s.Fill(rig.Context(), g, rig.quiet);  // makes the results sure, as the window does
    std::string out;
    rq::FormatExport(rig.Context(), tab, channel, fs, type, out);
    return out;
}

std::string Text(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

TEST(TableExport, TimeOfThreeSamplesInEveryFormat) {
    TableRig rig(1000);
    rig.Load(0, {0.5, -0.25, 0.125});
    struct Case {
        int xUnit, type;
        const char* text;
    } cases[] = {
        {rq::kUnitSamples, rq::kExportText,
         "Time [sample]\tIR\n0\t0.500000000000000\n1\t-0.250000000000000\n2\t0.125000000000000\n"},
        {rq::kUnitSamples, rq::kExportMatlab,
         "time_axis = [0,\n1,\n2];\nir_time = [0.500000000000000,\n-0.250000000000000,\n"
         "0.125000000000000];"},
        {rq::kUnitMsec, rq::kExportText,
         "Time [ms]\tIR\n0.0000000\t0.500000000000000\n1.0000000\t-0.250000000000000\n"
         "2.0000000\t0.125000000000000\n"},
        {rq::kUnitCm, rq::kExportScilab,
         "distance_axis = [0.0000000,\n34.3700000,\n68.7400000];\nir_time = "
         "[0.500000000000000,\n-0.250000000000000,\n0.125000000000000];"},
        {rq::kUnitSec, rq::kExportScilab,
         "time_axis = [0.0000000,\n0.0010000,\n0.0020000];\nir_time = [0.500000000000000,\n"
         "-0.250000000000000,\n0.125000000000000];"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        rig.units.timeX = c.xUnit;
        EXPECT_EQ(Export(rig, rq::kTabTime, c.type, 1000), c.text);
    }
    // The two scripts are the same text.
    EXPECT_EQ(Export(rig, rq::kTabTime, rq::kExportScilab, 1000),
              Export(rig, rq::kTabTime, rq::kExportMatlab, 1000));
}

TEST(TableExport, ArraysOfOneAndOfNoElementStayThatLong) {
    TableRig rig(1000);
    rig.Load(0, {0.75});
    rig.units.timeX = rq::kUnitSamples;
    EXPECT_EQ(Export(rig, rq::kTabTime, rq::kExportMatlab, 1000),
              "time_axis = [0];\nir_time = [0.750000000000000];");
    // A pair of one sample each: no lag curve can be made, the arrays are empty.
    rig.Load(1, {0.5});
    const std::string lags = Export(rig, rq::kTabBinauralTime, rq::kExportMatlab, 1000);
    EXPECT_EQ(lags.rfind("lag_axis = [", 0), 0u) << lags;
}

TEST(TableExport, SpeechAndReverberationWriteEveryBandUnpaged) {
    const int rate = 8000;
    TableRig rig(rate, rq::kOctaveBands);
    std::vector<double> x(rate);
    for (int i = 0; i < rate; ++i) x[i] = std::exp(-6.9 * i / (0.4 * rate)) * ((i % 2) ? 1 : -1);
    rig.Load(0, x);
    rig.units.reverbY = rq::kUnitMsec;

    const std::string text = Export(rig, rq::kTabSpeech, rq::kExportText, rate);
    const std::string script = Export(rig, rq::kTabSpeech, rq::kExportScilab, rate);
    const rq::SpeechResult& s = rig.engine.Channel(0).speech;
    char line[64];
    std::snprintf(line, sizeof line, "STI (female) = %.5f\n", s.stiFemale);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    std::snprintf(line, sizeof line, "STI_female = %.5f;\n", s.stiFemale);
    EXPECT_NE(script.find(line), std::string::npos) << script;
    EXPECT_NE(text.find(std::string("Ratio = ") + rq::SpeechRating(s.rasti) + "\n"),
              std::string::npos);
    EXPECT_NE(script.find(std::string("Ratio = '") + rq::SpeechRating(s.rasti) + "';\n"),
              std::string::npos);

    const std::string rt = Export(rig, rq::kTabReverb, rq::kExportText, rate);
    std::istringstream in(rt);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "Frequency [Hz]\tEDT [ms]\tT20 [ms]\tT30 [ms]");
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_EQ(lines, rig.engine.Bands().bandCount);  // no broadband line
    const std::string rts = Export(rig, rq::kTabReverb, rq::kExportMatlab, rate);
    EXPECT_EQ(rts.rfind("freq_axis = [125,\n250,\n", 0), 0u) << rts.substr(0, 60);
    EXPECT_NE(rts.find("\nT30 = ["), std::string::npos);
}

TEST(TableExport, AChosenNameGetsTheFiltersExtensionOnlyWhenItHasNone) {
    struct Case {
        const char* chosen;
        int filter;
        const char* name;
    } cases[] = {
        {"C:\\data\\room", 1, "C:\\data\\room.txt"},
        {"C:\\data\\room", 2, "C:\\data\\room.sci"},
        {"C:\\data\\room", 3, "C:\\data\\room.m"},
        {"C:\\data\\room.txt", 3, "C:\\data\\room.txt"},
        {"C:\\my.data\\room", 2, "C:\\my.data\\room.sci"},
        {"/srv/room.d/x", 3, "/srv/room.d/x.m"},
    };
    for (const Case& c : cases) EXPECT_EQ(rq::ExportFileName(c.chosen, c.filter), c.name);
}

TEST(TableExport, WritesLineEndsAsAskedAndReportsAFolderThatIsNotThere) {
    const std::string dir = rqtest::TempDir("export");
    const std::string path = dir + "/a.txt";
    ASSERT_TRUE(rq::WriteExportFile(path, "x\ny\n", true, nullptr));
    EXPECT_EQ(Text(rqtest::ReadBytes(path)), "x\r\ny\r\n");
    ASSERT_TRUE(rq::WriteExportFile(path, "z\n", false, nullptr));
    EXPECT_EQ(Text(rqtest::ReadBytes(path)), "z\n");
    std::string error;
    EXPECT_FALSE(rq::WriteExportFile(dir + "/no/such/folder/b.m", "q", false, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/no/such/folder/b.m"));
    std::filesystem::remove_all(dir);
}

// ---- real consumers ---------------------------------------------------------------------------

bool Have(const char* program) {
#ifdef _WIN32
    (void)program;
    return false;  // the interpreters are Linux programs beside the native build
#else
    const std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
#endif
}

// Runs a shell command and returns what it printed on standard output.
std::string RunCommand(const std::string& command) {
    std::string out;
#ifndef _WIN32
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
#else
    (void)command;
#endif
    return out;
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (std::string w; in >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
    return v;
}

// A pair with every tab filled, written as a file of each script type.
struct Exported {
    TableRig rig{8000, rq::kOctaveBands};
    std::string dir = rqtest::TempDir("consumers");
    Exported() {
        std::vector<double> l(4000), r(4000);
        for (int i = 0; i < 4000; ++i) {
            const double e = std::exp(-6.9 * i / (0.3 * 8000));
            l[i] = e * std::sin(0.37 * i) + (i == 20 ? 1.0 : 0.0);
            r[i] = e * std::sin(0.41 * i + 0.3) + (i == 24 ? 0.8 : 0.0);
        }
        rig.Load(0, l);
        rig.Load(1, r);
        rig.spectrum.fftLength = 1024;
        rig.units.timeX = rq::kUnitMsec;
        rig.units.spectrumY = rq::kUnitDb;
        std::snprintf(rig.store[0].filePath, sizeof rig.store[0].filePath, "%s",
                      "C:\\rooms\\it's \"quoted\"; disp(1).wav");
    }
    ~Exported() { std::filesystem::remove_all(dir); }
    std::string Write(int tab, int type, const std::string& name) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(rq::WriteExportFile(path, Export(rig, tab, type, 8000), false, nullptr));
        return path;
    }
    // The table's cell texts of a column over every page.
    std::vector<double> TableColumn(int tab, int column) {
        rq::TableState s;
        s.sampleRate = 8000;
        s.currentTab = tab;
        s.rowsPerPage = rq::TableState::kMaxRows;
        rq::GridModel g;
        s.Fill(rig.Context(), g, rig.quiet);
        const rq::TableSource src(rig.Context(), tab, 0, 8000);
        std::vector<double> v;
        char text[64];
        for (int i = 0; i < src.Elements(); ++i) {
            src.Cell(column, i, text, sizeof text);
            v.push_back(std::strtod(text, nullptr));
        }
        return v;
    }
};

// Exported values agree with the table's to the table's digits.
void ExpectSameAsTable(const std::vector<double>& loaded, const std::vector<double>& table,
                       double halfDigit, std::size_t skipTable = 0) {
    ASSERT_EQ(loaded.size() + skipTable, table.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        ASSERT_NEAR(loaded[i], table[i + skipTable], halfDigit * 1.0001) << "element " << i;
}

// The interpreters print each array with enough digits to tell the export's apart.
struct Consumer {
    const char* program;
    int type;
    const char* extension;
    // Command that loads `file` and prints the variables `vars` (space separated lists).
    std::string (*command)(const std::string& file, const std::string& print);
};

void PrintTo(const Consumer& c, std::ostream* os) { *os << c.program; }

// No history: Octave 7 saves it at exit and, in a home without ~/.local/share, prints an
// error into the output it read.
std::string OctaveCommand(const std::string& file, const std::string& print) {
    return "octave-cli --no-gui --norc --no-history --quiet --eval \"source('" + file + "'); " +
           print + "\" 2>&1";
}
std::string ScilabCommand(const std::string& file, const std::string& print) {
    // A settings folder of its own, removed again.
    return "h=$(mktemp -d); SCIHOME=$h scilab-cli -nb -nouserstartup -quit -e \"exec('" + file +
           "', -1); " + print + "\" 2>&1; rm -rf \"$h\"";
}

class TableExportConsumer : public ::testing::TestWithParam<Consumer> {};

TEST_P(TableExportConsumer, LoadsTheValuesTheTableShows) {
    const Consumer& c = GetParam();
    if (!Have(c.program))
        GTEST_SKIP() << c.program << " is not installed (tools/install-deps installs it); "
                     << "the export was not checked by its consumer";
    Exported e;
    const bool scilab = c.type == rq::kExportScilab;
    auto print = [&](const char* var) {
        return scilab ? std::string("mprintf('%.9g\\n', ") + var + "(:))"
                      : std::string("printf('%.9g\\n', ") + var + ")";
    };
    struct Array {
        int tab;
        const char* var;
        int column;
        double halfDigit;  // of the table's format
        std::size_t skip;  // leading table rows that are not in the export
    } arrays[] = {
        {rq::kTabTime, "time_axis", 0, 0.0005, 0},
        {rq::kTabTime, "ir_time", 1, 0.0005, 0},
        {rq::kTabFrequency, "ir_mag", 1, 0.005, 1},  // the peak-note line is not exported
        {rq::kTabPhase, "ir_groupdelay_unwrap", 4, 0.0005, 0},
        {rq::kTabBinauralTime, "IACC", 2, 0.0005, 0},
        {rq::kTabItf, "ITF", 1, 0.005, 0},
        {rq::kTabIso3382, "ISO_C80", 3, 0.005, 1},  // the broadband row is not exported
        {rq::kTabReverb, "T30", 3, 0.005, 1},
    };
    for (const Array& a : arrays) {
        SCOPED_TRACE(a.var);
        const std::string file =
            e.Write(a.tab, c.type, std::string("tab") + std::to_string(a.tab) + c.extension);
        const std::string out = RunCommand(c.command(file, print(a.var)));
        ExpectSameAsTable(Numbers(out), e.TableColumn(a.tab, a.column), a.halfDigit, a.skip);
    }
    // A file name with quotes is a string to the interpreter, never code.
    const std::string info = e.Write(rq::kTabOtherInfo, c.type, std::string("info") + c.extension);
    const std::string out =
        RunCommand(c.command(info, scilab ? "mprintf('%s|%d\\n', file_path, length_sample)"
                                          : "printf('%s|%d\\n', file_path, length_sample)"));
    EXPECT_EQ(out, std::string(e.rig.store[0].filePath) + "|4000\n");
}

INSTANTIATE_TEST_SUITE_P(
    Interpreters, TableExportConsumer,
    ::testing::Values(Consumer{"octave-cli", rq::kExportMatlab, ".m", OctaveCommand},
                      Consumer{"scilab-cli", rq::kExportScilab, ".sci", ScilabCommand}),
    [](const auto& info) {
        return std::string(info.param.type == rq::kExportMatlab ? "Octave" : "Scilab");
    });

TEST(TableExport, ATextDocumentParsesBackToTheTablesNumbers) {
    Exported e;
    const std::string text = Export(e.rig, rq::kTabPhase, rq::kExportText, 8000);
    std::istringstream in(text);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header,
              "Frequency [Hz]\tPhase Wrap [deg]\tPhase UnWrap [deg]\tGroupDelay Wrap [ms]\t"
              "GroupDelay UnWrap [ms]");
    std::vector<std::vector<double>> columns(5);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        for (auto& col : columns) {
            double v;
            l >> v;
            col.push_back(v);
        }
    }
    ExpectSameAsTable(columns[0], e.TableColumn(rq::kTabPhase, 0), 0.0005);
    ExpectSameAsTable(columns[1], e.TableColumn(rq::kTabPhase, 1), 0.05);
    ExpectSameAsTable(columns[3], e.TableColumn(rq::kTabPhase, 3), 0.0005);
}

}  // namespace
