// The table's tabs as grid pages: headers by the views' units, row counts, paging, and cells
// worked out by hand from small signals; the note of the spectral peak; the tab and channel
// choices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "table/MusicalNote.h"
#include "table/TableModel.h"

namespace {

using rq::GridModel;
using rq::TableState;
using rqtest::CellOf;
using rqtest::TableRig;
// Passed to CellOf as the row, this reads the header. Data rows count from 0, while RowCount()
// includes the header, so a full page of 500 elements reports 501 rows.
constexpr int kHead = GridModel::kHeaderIndex;

std::vector<double> Ramp(int n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    // A sawtooth of period 7 from -0.25 to 0.5 in steps of 1/8, which doubles hold exactly, so the
    // expected texts need no tolerance. Element 500 has 500 % 7 = 3 and is 0.125; element 1000 has
    // 1000 % 7 = 6 and is 0.5. These are the first cells of pages 2 and 3.
    for (int i = 0; i < n; ++i) x[i] = (i % 7) * 0.125 - 0.25;
    return x;
}

// Two unit impulses 100 ms apart: C50 = D50 x 2 = 1, exactly, broadband.
std::vector<double> TwoClicks(int rate, int n) {
    // n must be greater than 10 + rate / 10, or the second click is written past the end. At 48000
    // Hz the clicks sit at 10 and 4810. The 50 ms limit falls between them, so one click is early
    // energy and the other is late.
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    x[10] = 1.0;
    x[10 + rate / 10] = 1.0;
    return x;
}

// A decay of amplitude exp(-6.9 t / t60): 59.93 dB of energy per t60 seconds.
std::vector<double> Decay(int rate, int n, double t60) {
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    // The peak is the very first sample, with no silence before it, and the tail shrinks without
    // reaching zero at the lengths used here.
    for (int i = 0; i < n; ++i) x[i] = std::exp(-6.9 * i / (t60 * rate));
    return x;
}

// Each fill gets its own grid, so a cell left over from an earlier tab or page cannot satisfy an
// expectation.
struct Page {
    rq::TableFillResult result;
    GridModel grid;
};

// Writes currentTab directly instead of going through ChooseTab, so no right-channel check runs
// and previousTab is not touched. The state is the caller's: its page, rows per page and page
// count carry over from one call to the next.
Page FillTab(TableRig& rig, TableState& s, int tab) {
    Page p;
    s.currentTab = tab;
    p.result = s.Fill(rig.Context(), p.grid, rig.quiet);
    return p;
}

TEST(MusicalNote, NamesTheNearestNoteWithSignedCents) {
    // The cents are 1200 log2(f / note), cut towards zero: 445 Hz is 19.56 cents above A4 and
    // reads +19, 428 Hz is 47.87 below and reads -47. When less than one whole cent remains, as
    // for 261.6 Hz, the suffix is dropped. Zero, negative and NaN frequencies give an empty text.
    struct Case {
        double f;
        const char* text;
    } cases[] = {
        {440.0, "A4"},     {261.6, "C4"},     {261.63, "C4"}, {445.0, "A4 +19"}, {435.0, "A4 -19"},
        {493.9, "B4"},     {246.94, "B3"},    {523.25, "C5"}, {880.0, "A5"},     {220.0, "A3"},
        {466.16, "A#4"},   {27.5, "A0"},      {4186.0, "C8"}, {130.81, "C3"},    {123.47, "B2"},
        {452.0, "A4 +46"}, {428.0, "A4 -47"}, {0.0, ""},      {-440.0, ""},      {NAN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(rq::NoteText(c.f), c.text);
    }
}

TEST(TableTime, HeadersFollowTheTimeViewAndPagesCutTheSamples) {
    // At 1000 Hz one sample lasts one millisecond, so axis values in ms equal sample indices. 1200
    // samples at the default 500 rows make three pages, starting at elements 0, 500 and 1000.
    TableRig rig(1000);
    rig.Load(0, Ramp(1200));
    TableState s;
    s.sampleRate = 1000;
    struct Case {
        int xUnit, yUnit;
        const char* header;
        int page;
        const char* axis0;  // the first row's axis cell
        const char* ir0;
    } cases[] = {
        {rq::kUnitSec, rq::kUnitLinear, "time [sec]", 1, "0.000", "-0.250"},
        {rq::kUnitMsec, rq::kUnitLinear, "time [ms]", 2, "500.000", "0.125"},
        {rq::kUnitSamples, rq::kUnitLinear, "samples", 3, "1000", "0.500"},
        {rq::kUnitCm, rq::kUnitLinear, "distance [cm]", 1, "0.000", "-0.250"},
        // Percent of full scale for a channel that is not normalised.
        {rq::kUnitSamples, rq::kUnitPercent, "samples", 1, "0", "-0.001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        rig.units.timeX = c.xUnit;
        rig.units.timeY = c.yUnit;
        s.currentPage = c.page;
        Page p = FillTab(rig, s, rq::kTabTime);
        ASSERT_TRUE(p.result.filled);
        EXPECT_EQ(s.pageCount, 3);
        // The height is the same on all three pages, even the last with its 200 elements: 500 rows
        // and the header.
        EXPECT_EQ(p.grid.RowCount(), 501);
        EXPECT_EQ(p.grid.ColumnCount(), 2);
        EXPECT_EQ(CellOf(p.grid, 0, kHead), c.header);
        EXPECT_EQ(CellOf(p.grid, 1, kHead), "IR");
        EXPECT_EQ(CellOf(p.grid, 0, 0), c.axis0);
        EXPECT_EQ(CellOf(p.grid, 1, 0), c.ir0);
        // The last page holds elements 1000 .. 1199, then empty rows.
        if (c.page == 3) {
            EXPECT_EQ(CellOf(p.grid, 0, 199), "1199");
            EXPECT_EQ(CellOf(p.grid, 0, 200), "");
            EXPECT_EQ(CellOf(p.grid, 1, 499), "");
        }
    }
    // Normalised, percent is of the largest sample.
    rig.store[0].normalized = 1;
    rig.units.timeY = rq::kUnitPercent;
    s.currentPage = 1;
    // Only the flag differs from an ordinary channel. The stored -0.25 now reads -25.000, a factor
    // of 100, where the unnormalised case above gave -0.001.
    EXPECT_EQ(CellOf(FillTab(rig, s, rq::kTabTime).grid, 1, 0), "-25.000");
}

TEST(TableTime, APageBeyondTheNewCountMovesToTheLastAndRowsAreClamped) {
    TableRig rig(1000);
    rig.Load(0, Ramp(1200));
    TableState s;
    s.sampleRate = 1000;
    s.currentPage = 3;
    // Page 3 is requested before any fill has counted the pages. The fill has to work out the new
    // count of 3 first and only then check the page, otherwise page 3 would be moved.
    Page p = FillTab(rig, s, rq::kTabTime);
    EXPECT_TRUE(p.result.pageCountChanged);
    EXPECT_FALSE(p.result.pageMoved);
    s.SetRowsPerPage(700);  // two pages now
    p = FillTab(rig, s, rq::kTabTime);
    EXPECT_EQ(s.pageCount, 2);
    // 1200 elements at 700 rows need two pages, so page 3 falls back to page 2. That page starts
    // at element 700, which is 0.700 s at this rate.
    EXPECT_EQ(s.currentPage, 2);
    EXPECT_TRUE(p.result.pageMoved);
    EXPECT_EQ(CellOf(p.grid, 0, 0), "0.700");
    s.SetRowsPerPage(5);
    EXPECT_EQ(s.rowsPerPage, TableState::kMinRows);
    s.SetRowsPerPage(100000);
    EXPECT_EQ(s.rowsPerPage, TableState::kMaxRows);
    p = FillTab(rig, s, rq::kTabTime);
    EXPECT_EQ(s.pageCount, 1);
    // A tab that fits on one page is as tall as its 1200 elements and the header. It is not padded
    // to the row setting, unlike the last of several pages.
    EXPECT_EQ(p.grid.RowCount(), 1201);
    // An unpaged tab is always page 1 of 1; a shorter response on the paged tab moves back.
    s.currentPage = 1;
    FillTab(rig, s, rq::kTabSpeech);
    EXPECT_EQ(s.pageCount, 1);
    // An empty channel leaves everything as it was.
    TableRig none(1000);
    GridModel g;
    // The same state is used with a rig whose channels were never loaded. The fill reports false
    // and the new grid stays without rows.
    EXPECT_FALSE(s.Fill(none.Context(), g, none.quiet).filled);
    EXPECT_EQ(g.RowCount(), 0);
}

TEST(TableFrequency, ThePeakLineNamesTheNoteAndBinsFollowTheScale) {
    const int rate = 44100, m = 4096;
    TableRig rig(rate);
    // A cosine exactly on bin 41 (441.43 Hz, 5.6 cents above A4).
    std::vector<double> x(m);
    // Exactly 41 periods fit into the 4096 samples, so nothing leaks into neighbouring bins. Bins
    // are 44100 / 4096 = 10.77 Hz apart. A real cosine splits its amplitude between the positive
    // and negative frequency, hence 1/2, or -6.02 dB.
    for (int i = 0; i < m; ++i) x[i] = std::cos(2.0 * 3.14159265358979323846 * 41.0 * i / m);
    rig.Load(0, x);
    TableState s;
    s.sampleRate = rate;
    struct Case {
        int unit;
        const char* header;
        const char* bin41;  // amplitude 1/2 after the division by N
    } cases[] = {
        {rq::kUnitDb, "FFT [dB]", "-6.02"},
        {rq::kUnitLinear, "FFT", "0.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        rig.units.spectrumY = c.unit;
        Page p = FillTab(rig, s, rq::kTabFrequency);
        // The tab holds M/2 + 1 = 2049 bins and one row for the note, 2050 in all. Adding 499
        // before dividing rounds up: 2549 / 500 = 5 pages.
        EXPECT_EQ(s.pageCount, (m / 2 + 2 + 499) / 500);
        EXPECT_EQ(CellOf(p.grid, 0, kHead), "Frequency [Hz]");
        EXPECT_EQ(CellOf(p.grid, 1, kHead), c.header);
        EXPECT_EQ(CellOf(p.grid, 0, 0), "Peak Musical Note");
        // The 5.6 cents are cut to 5, not rounded to 6.
        EXPECT_EQ(CellOf(p.grid, 1, 0), "A4 +5");
        EXPECT_EQ(CellOf(p.grid, 0, 1), "0.0");
        // The note takes row 0, so bin k stands on row k + 1 and bin 41 on row 42.
        EXPECT_EQ(CellOf(p.grid, 0, 42), "441.4");
        EXPECT_EQ(CellOf(p.grid, 1, 42), c.bin41);
    }
    // The last page ends with bin M/2, then empty rows.
    s.currentPage = 5;
    Page p = FillTab(rig, s, rq::kTabFrequency);
    // Page 5 starts at element 2000. Bin 2048 is element 2049 because of the note row, so it lands
    // on row 49 of this page.
    EXPECT_EQ(CellOf(p.grid, 0, 2049 - 2000), "22050.0");
    EXPECT_EQ(CellOf(p.grid, 0, 2050 - 2000), "");
}

TEST(TablePhase, ADelayedClickShowsItsDelayAndPhaseInTheViewsUnits) {
    const int rate = 1000;
    TableRig rig(rate);
    // The transform is as long as the signal, giving 129 bins spaced 1000 / 256 = 3.906 Hz.
    rig.spectrum.fftLength = 256;
    std::vector<double> x(256, 0.0);
    x[8] = 1.0;  // 8 samples late: group delay 8 samples, phase -2 pi k 8 / 256
    rig.Load(0, x);
    TableState s;
    s.sampleRate = rate;
    struct Case {
        int phaseUnit, gdUnit;
        const char* h1;
        const char* h3;
        const char* phaseBin2;  // unwrapped, bin 2: -pi/8
        const char* gdBin10;
    } cases[] = {
        {rq::kUnitDegree, rq::kUnitMsec, "Phase UnWrap [deg]", "GroupDelay Wrap [ms]", "-22.5",
         "8.000"},
        {rq::kUnitRadians, rq::kUnitSamples, "Phase UnWrap [rad]", "GroupDelay Wrap [sample]",
         "-0.393", "8.000"},
        {rq::kUnitRadians, rq::kUnitSec, "Phase UnWrap [rad]", "GroupDelay Wrap [sec]", "-0.393",
         "0.008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h3);
        // The wrapped and unwrapped views get the same unit. A constant delay of 8 samples reads
        // alike in both group delay columns, so columns 3 and 4 share one expected text.
        rig.units.phaseWrapY = rig.units.phaseUnwrapY = c.phaseUnit;
        rig.units.gdWrapY = rig.units.gdUnwrapY = c.gdUnit;
        Page p = FillTab(rig, s, rq::kTabPhase);
        EXPECT_EQ(p.grid.ColumnCount(), 5);
        EXPECT_EQ(p.grid.RowCount(), 130);  // 129 bins
        EXPECT_EQ(CellOf(p.grid, 2, kHead), c.h1);
        EXPECT_EQ(CellOf(p.grid, 3, kHead), c.h3);
        EXPECT_EQ(CellOf(p.grid, 0, 1), "3.906");
        // Bin 2 has phase -2 pi x 2 x 8 / 256 = -pi/8, which is -22.5 degrees or -0.393 rad.
        EXPECT_EQ(CellOf(p.grid, 2, 2), c.phaseBin2);
        EXPECT_EQ(CellOf(p.grid, 3, 10), c.gdBin10);
        EXPECT_EQ(CellOf(p.grid, 4, 10), c.gdBin10);
    }
}

TEST(TableSpeech, NamesValuesAndTheRatingWord) {
    TableRig rig(48000);
    rig.Load(0, Decay(48000, 24000, 0.3));
    TableState s;
    s.sampleRate = 48000;
    Page p = FillTab(rig, s, rq::kTabSpeech);
    EXPECT_EQ(p.grid.RowCount(), 10);
    EXPECT_EQ(CellOf(p.grid, 0, kHead), "Param");
    EXPECT_EQ(CellOf(p.grid, 1, kHead), "");
    // Read after the fill, which is what makes the engine compute the speech results. The expected
    // texts are formatted from the engine's own numbers, so this test covers how the table shows
    // them, not whether the STI itself is right.
    const rq::SpeechResult& r = rig.engine.Channel(0).speech;
    ASSERT_TRUE(r.speechValid);
    char sti[32];
    std::snprintf(sti, sizeof sti, "%.3f", r.sti);
    EXPECT_EQ(CellOf(p.grid, 0, 0), "STI");
    EXPECT_EQ(CellOf(p.grid, 1, 0), sti);
    EXPECT_EQ(CellOf(p.grid, 0, 8), "Ratio");
    EXPECT_EQ(CellOf(p.grid, 1, 8), rq::SpeechRating(r.rasti));
    struct Case {
        double rasti;
        // A value exactly on a limit takes the lower word: 0.75 is still Good, 0.6 is Fair, 0.45
        // Poor and 0.3 Bad.
        const char* word;
    } ratings[] = {{0.76, "Excellent"}, {0.75, "Good"}, {0.61, "Good"}, {0.6, "Fair"},
                   {0.45, "Poor"},      {0.31, "Poor"}, {0.3, "Bad"},   {0.0, "Bad"}};
    for (const Case& c : ratings) EXPECT_STREQ(rq::SpeechRating(c.rasti), c.word) << c.rasti;
}

TEST(TableIso3382, TwoClicksGiveEqualEarlyAndLateEnergyInTheViewsUnits) {
    const int rate = 48000;
    TableRig rig(rate, rq::kOctaveBands);
    rig.Load(0, TwoClicks(rate, rate / 2));
    TableState s;
    s.sampleRate = rate;
    struct Case {
        int clarity, definition;
        const char* hC50;
        const char* hD50;
        const char* c50;  // 10 log10(1) or 1
        const char* d50;  // 10 log10(0.5) or 0.5
    } cases[] = {
        {rq::kUnitDb, rq::kUnitDb, "C50 [dB]", "D50 [dB]", "0.00", "-3.01"},
        {rq::kUnitLinear, rq::kUnitLinear, "C50", "D50", "1.00", "0.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hC50);
        rig.units.clarityY = c.clarity;
        rig.units.definitionY = c.definition;
        rig.units.centreTimeY = rq::kUnitMsec;
        Page p = FillTab(rig, s, rq::kTabIso3382);
        EXPECT_EQ(p.grid.ColumnCount(), 10);
        // The header, the broadband row and one row for each octave band, so band rows start at 1.
        // Only their labels are checked; the exact ratios are expected of the unfiltered broadband
        // row.
        EXPECT_EQ(p.grid.RowCount(), 1 + 1 + rq::kOctaveBands);
        EXPECT_EQ(CellOf(p.grid, 1, kHead), "Ts [ms]");
        EXPECT_EQ(CellOf(p.grid, 2, kHead), c.hC50);
        EXPECT_EQ(CellOf(p.grid, 4, kHead), c.hD50);
        EXPECT_EQ(CellOf(p.grid, 9, kHead), "ST2 [dB]");
        EXPECT_EQ(CellOf(p.grid, 0, 0), "BroadBand");
        EXPECT_EQ(CellOf(p.grid, 0, 1), "125");
        EXPECT_EQ(CellOf(p.grid, 0, 7), "8000");
        EXPECT_EQ(CellOf(p.grid, 2, 0), c.c50);
        EXPECT_EQ(CellOf(p.grid, 4, 0), c.d50);
        // Centre time: half the energy at 0, half at 100 ms.
        EXPECT_EQ(CellOf(p.grid, 1, 0), "50.00");
    }
}

TEST(TableReverb, AnExponentialDecayShowsItsReverberationTime) {
    const int rate = 8000;
    TableRig rig(rate, rq::kOctaveBands);
    // Two seconds are four times the reverberation time, so the decay runs through about 240 dB,
    // far more than a T30 fit needs.
    rig.Load(0, Decay(rate, rate * 2, 0.5));
    TableState s;
    s.sampleRate = rate;
    struct Case {
        int unit;
        const char* header;
        // The same time in each unit: 0.5006 s, 500.6 ms, and 0.5006 x 8000 = 4005 samples. The
        // tolerances are all about two percent.
        double t30;  // 0.5 s x 60 / 59.93
        double tolerance;
    } cases[] = {
        {rq::kUnitSec, "T30 [sec]", 0.5006, 0.011},
        {rq::kUnitMsec, "T30 [ms]", 500.6, 10.0},
        {rq::kUnitSamples, "T30 [sample]", 4005.0, 80.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        rig.units.reverbY = c.unit;
        Page p = FillTab(rig, s, rq::kTabReverb);
        EXPECT_EQ(p.grid.ColumnCount(), 4);
        EXPECT_EQ(CellOf(p.grid, 3, kHead), c.header);
        EXPECT_EQ(CellOf(p.grid, 0, kHead), "Frequency [Hz]");
        EXPECT_NEAR(std::stod(CellOf(p.grid, 3, 0)), c.t30, c.tolerance);
        // The decay is a straight line in dB, so a fit over another part of it has the same slope
        // and column 2 must show the same time.
        EXPECT_NEAR(std::stod(CellOf(p.grid, 2, 0)), c.t30, c.tolerance);
    }
}

TEST(TableBinaural, IdenticalEarsHaveNoDifferencesAndFullCorrelation) {
    const int rate = 48000;
    TableRig rig(rate);
    const std::vector<double> x = Decay(rate, 4800, 0.05);
    rig.Load(0, x);
    rig.Load(1, x);
    rig.maxLag = 48;
    TableState s;
    s.sampleRate = rate;

    Page t = FillTab(rig, s, rq::kTabBinauralTime);
    EXPECT_FALSE(t.result.channelSelectorEnabled);
    // Lags run from -48 to +48 samples, which is 97 rows. At 48000 Hz, 48 samples are 1 ms, so row
    // 0 is -1.000 and lag 0 is on row 48, where identical signals correlate fully.
    EXPECT_EQ(t.grid.RowCount(), 1 + 97);
    EXPECT_EQ(CellOf(t.grid, 0, kHead), "lag [ms]");
    EXPECT_EQ(CellOf(t.grid, 0, 0), "-1.000");
    EXPECT_EQ(CellOf(t.grid, 0, 48), "0.000");
    EXPECT_EQ(CellOf(t.grid, 2, 48), "1.000");

    rig.units.itdFreqY = rq::kUnitMsec;
    rig.units.iaccFreqY = rq::kUnitSamples;
    Page f = FillTab(rig, s, rq::kTabBinauralFreq);
    EXPECT_EQ(f.grid.ColumnCount(), 4);
    EXPECT_EQ(CellOf(f.grid, 1, kHead), "ITD [ms]");
    EXPECT_EQ(CellOf(f.grid, 2, kHead), "ILD [dB]");
    EXPECT_EQ(CellOf(f.grid, 3, kHead), "IACC [sample]");
    ASSERT_GT(f.grid.RowCount(), 2);
    // Compared as numbers because a tiny negative difference may print as "-0.00", which would not
    // match a fixed text.
    EXPECT_NEAR(std::stod(CellOf(f.grid, 2, 0)), 0.0, 0.005);
    EXPECT_NEAR(std::stod(CellOf(f.grid, 1, 0)), 0.0, 0.0005);

    rig.units.itfY = rq::kUnitDb;
    Page i = FillTab(rig, s, rq::kTabItf);
    EXPECT_EQ(i.grid.RowCount(), 501);  // 2049 bins, the first page
    EXPECT_EQ(CellOf(i.grid, 1, kHead), "ITF [dB]");
    EXPECT_EQ(CellOf(i.grid, 1, 3), "0.00");
    // This tab has no note row, so bin k is on row k: 3 x 48000 / 4096 = 35.2 Hz. Equal spectra
    // have the ratio 1, which is 0 dB.
    EXPECT_EQ(CellOf(i.grid, 0, 3), "35.2");
    // Back on a single-channel tab the selector is enabled again.
    EXPECT_TRUE(FillTab(rig, s, rq::kTabTime).result.channelSelectorEnabled);
}

TEST(TableOtherInfo, StatisticsOfTheSelectedChannel) {
    const int rate = 1000;
    TableRig rig(rate);
    // The values sum to 1 - 3 + 2 = 0, giving the average 0.000. The largest magnitude is
    // negative, which shows that Val Max and Val Min go by sign.
    rig.Load(0, {0.0, 0.0, 0.0, 0.0, 1.0, -3.0, 2.0, 0.0});
    rig.Load(1, {0.5, 0.5});
    TableState s;
    s.sampleRate = rate;
    Page p = FillTab(rig, s, rq::kTabOtherInfo);
    // The arrival is taken from the store rather than written as a number, so the test holds for
    // whichever sample the detection picks. One sample is 1 ms, in which sound travels 0.3437 m.
    const int a = rig.store[0].arrivalIndex;
    char arrival[32], distance[32];
    std::snprintf(arrival, sizeof arrival, "%.3f", a * 1.0);
    std::snprintf(distance, sizeof distance, "%.3f", a * 0.3437);
    const char* expected[7][2] = {{"Length [sample]", "8"},  {"Length [ms]", "8.000"},
                                  {"Val Max", "2.000"},      {"Val Min", "-3.000"},
                                  {"Val Avg", "0.000"},      {"Arrival Time [ms]", arrival},
                                  {"Distance [m]", distance}};
    EXPECT_EQ(p.grid.RowCount(), 8);
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(CellOf(p.grid, 0, r), expected[r][0]);
        EXPECT_EQ(CellOf(p.grid, 1, r), expected[r][1]);
    }
    // Choosing the channel changes only the state; the grid shows the new channel after the next
    // fill. Channel 1 differs in length and average, so reading the wrong channel would be
    // noticed.
    ASSERT_TRUE(s.ChooseChannel(1, true));
    p = FillTab(rig, s, rq::kTabOtherInfo);
    EXPECT_EQ(CellOf(p.grid, 1, 0), "2");
    EXPECT_EQ(CellOf(p.grid, 1, 4), "0.500");
}

TEST(TableState, TabsNeedingARightChannelAreRefusedWithoutOne) {
    TableState s;
    struct Case {
        int id;
        bool hasRight, accepted;
    } cases[] = {
        {rq::kTabFrequency, false, true},
        {rq::kTabBinauralTime, false, false},
        {rq::kTabBinauralFreq, false, false},
        {rq::kTabItf, false, false},
        {rq::kTabItf, true, true},
        {rq::kTabOtherInfo, false, true},
        {42, true, false},
    };
    // All cases run on one state, so each starts from the tab the previous one left. A refusal
    // must keep that tab, whether the right channel is missing or, as with 42, the id is unknown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int before = s.currentTab;
        EXPECT_EQ(s.ChooseTab(c.id, c.hasRight), c.accepted);
        EXPECT_EQ(s.currentTab, c.accepted ? c.id : before);
        if (c.accepted) {
            EXPECT_EQ(s.previousTab, before);
        }
    }
    EXPECT_FALSE(s.ChooseChannel(1, false));
    EXPECT_EQ(s.channel, 0);
    // The selector's order and ids.
    const char* texts[10] = {"Time",    "Frequency",  "Phase",           "Speech",
                             "ISO3382", "Reveb.Time", "Binaural [Time]", "Binaural [Freq]",
                             "ITF",     "Other Info"};
    // Positions in the selector are not tab ids: position 5 holds id 8, while id 5 stands at
    // position 7. The loop checks the mapping both ways.
    const int ids[10] = {0, 1, 2, 3, 4, 8, 6, 5, 9, 7};
    for (int i = 0; i < 10; ++i) {
        EXPECT_STREQ(rq::TableTabs()[i].text, texts[i]);
        EXPECT_EQ(rq::TableTabs()[i].id, ids[i]);
        EXPECT_EQ(rq::TableTabPosition(ids[i]), i);
    }
}

}  // namespace
