// The tabs as grid pages: header texts, cell texts and the paged fill.
#include "table/TableModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "table/MusicalNote.h"

namespace rq {

namespace {

constexpr const char* kSpeechNames[9] = {"STI",   "STI (male)",   "STI (female)",   "ALcons",
                                         "STIPa", "STIPa (male)", "STIPa (female)", "RaSTI",
                                         "Ratio"};
constexpr const char* kInfoNames[7] = {"Length [sample]", "Length [ms]", "Val Max",
                                       "Val Min",         "Val Avg",     "Arrival Time [ms]",
                                       "Distance [m]"};
constexpr BandQuantity kIsoColumns[9] = {BandQuantity::Ts,  BandQuantity::C50, BandQuantity::C80,
                                         BandQuantity::D50, BandQuantity::D80, BandQuantity::L50,
                                         BandQuantity::L80, BandQuantity::ST1, BandQuantity::ST2};
constexpr BandQuantity kReverbColumns[3] = {BandQuantity::EDT, BandQuantity::T20,
                                            BandQuantity::T30};

std::string TimeHeader(const char* name, int unit) {
    return std::string(name) + " [" + TimeUnitWord(unit) + "]";
}

std::string LevelHeader(const char* name, int unit) {
    return unit == kUnitDb ? std::string(name) + " [dB]" : std::string(name);
}

// A value the tab does not hold (a result that could not be made) shows as an empty cell.
int Put(char* out, int size, const char* format, double v) {
    if (!std::isfinite(v)) {
        out[0] = 0;
        return 0;
    }
    const int n = std::snprintf(out, static_cast<std::size_t>(size), format, v);
    return n < 0 ? 0 : std::min(n, size - 1);
}

int PutText(char* out, int size, const char* text) {
    const int n = std::snprintf(out, static_cast<std::size_t>(size), "%s", text);
    return n < 0 ? 0 : std::min(n, size - 1);
}

}  // namespace

TableSource::TableSource(const TableContext& cx, int tab, int channel, int fs)
    : v_(cx, tab, channel, fs), tab_(tab) {
    const TableUnits& u = v_.Units();
    switch (tab) {
        case kTabTime: {
            const char* x = "time [sec]";
            if (u.timeX == kUnitMsec) x = "time [ms]";
            if (u.timeX == kUnitSamples) x = "samples";
            if (u.timeX == kUnitCm) x = "distance [cm]";
            headers_ = {x, "IR"};
            elements_ = v_.Channel().sampleCount;
            break;
        }
        case kTabFrequency: {
            const char* y = "FFT";
            if (u.spectrumY == kUnitDb) y = "FFT [dB]";
            if (u.spectrumY == kUnitDbSpl) y = "FFT [dBSPL]";
            headers_ = {"Frequency [Hz]", y};
            const int bins = v_.SpectrumBins();
            elements_ = bins > 0 ? bins + 1 : 0;  // the peak line, then every bin
            note_ = NoteText(v_.PeakFrequency());
            break;
        }
        case kTabPhase: {
            auto phase = [](const char* name, int unit) {
                return std::string(name) + (unit == kUnitDegree ? " [deg]" : " [rad]");
            };
            headers_ = {"Frequency [Hz]", phase("Phase Wrap", u.phaseWrapY),
                        phase("Phase UnWrap", u.phaseUnwrapY),
                        TimeHeader("GroupDelay Wrap", u.gdWrapY),
                        TimeHeader("GroupDelay UnWrap", u.gdUnwrapY)};
            elements_ = v_.PhaseBins();
            break;
        }
        case kTabSpeech:
            headers_ = {"Param", ""};
            elements_ = 9;
            break;
        case kTabIso3382:
            headers_ = {"Frequency [Hz]",
                        TimeHeader("Ts", u.centreTimeY),
                        LevelHeader("C50", u.clarityY),
                        LevelHeader("C80", u.clarityY),
                        LevelHeader("D50", u.definitionY),
                        LevelHeader("D80", u.definitionY),
                        LevelHeader("L50", u.levelY),
                        LevelHeader("L80", u.levelY),
                        LevelHeader("ST1", u.supportY),
                        LevelHeader("ST2", u.supportY)};
            elements_ = v_.BandCount() + 1;
            break;
        case kTabReverb:
            headers_ = {"Frequency [Hz]", TimeHeader("EDT", u.reverbY),
                        TimeHeader("T20", u.reverbY), TimeHeader("T30", u.reverbY)};
            elements_ = v_.BandCount() + 1;
            break;
        case kTabBinauralFreq:
            headers_ = {"Frequency [Hz]", TimeHeader("ITD", u.itdFreqY), "ILD [dB]",
                        TimeHeader("IACC", u.iaccFreqY)};
            elements_ = v_.ErbCount();
            break;
        case kTabBinauralTime:
            headers_ = {"lag [ms]", "ITD", "IACC"};
            elements_ = v_.LagCurvesPoints();
            break;
        case kTabItf:
            headers_ = {"Frequency [Hz]", u.itfY == kUnitDb ? "ITF [dB]" : "ITF"};
            elements_ = v_.ItfBins();
            break;
        case kTabOtherInfo:
            headers_ = {"Param", ""};
            elements_ = 7;
            break;
        default: break;
    }
}

bool TableSource::Paged() const {
    const TableTab* t = FindTableTab(tab_);
    return t && t->paged;
}

int TableSource::Cell(int column, int i, char* out, int size) const {
    if (size <= 0) return 0;
    out[0] = 0;
    if (i < 0 || i >= elements_ || column < 0 || column >= Columns()) return 0;
    const TabValues& v = v_;
    switch (tab_) {
        case kTabTime:
            if (column == 0)
                return v.Units().timeX == kUnitSamples
                           ? std::snprintf(out, static_cast<std::size_t>(size), "%d", i)
                           : Put(out, size, "%.3f", v.TimeAxis(i));
            return Put(out, size, "%.3f", v.TimeSample(i));
        case kTabFrequency:
            if (i == 0)
                return PutText(out, size, column == 0 ? "Peak Musical Note" : note_.c_str());
            if (column == 0) return Put(out, size, "%.1f", v.BinFrequency(i - 1));
            return Put(out, size, "%.2f", v.SpectrumValue(i - 1));
        case kTabPhase:
            if (column == 0) return Put(out, size, "%.3f", v.BinFrequency(i));
            if (column <= 2) {
                const int unit = column == 1 ? v.Units().phaseWrapY : v.Units().phaseUnwrapY;
                return Put(out, size, unit == kUnitDegree ? "%.1f" : "%.3f",
                           v.PhaseValue(column - 1, i));
            }
            return Put(out, size, "%.3f", v.PhaseValue(column - 1, i));
        case kTabSpeech: {
            if (column == 0) return PutText(out, size, kSpeechNames[i]);
            const SpeechResult& s = v.Speech();
            if (!s.speechValid) return 0;
            const double values[8] = {s.sti,   s.stiMale,   s.stiFemale,   s.alcons,
                                      s.stipa, s.stipaMale, s.stipaFemale, s.rasti};
            if (i == 8) return PutText(out, size, SpeechRating(s.rasti));
            return Put(out, size, "%.3f", values[i]);
        }
        case kTabIso3382:
        case kTabReverb: {
            const int band = i - 1;  // row 0 is the broadband row
            if (column == 0)
                return PutText(out, size, band < 0 ? "BroadBand" : v.BandLabel(band).c_str());
            const BandQuantity q =
                tab_ == kTabIso3382 ? kIsoColumns[column - 1] : kReverbColumns[column - 1];
            return Put(out, size, "%.2f", v.BandValue(q, band));
        }
        case kTabBinauralFreq:
            switch (column) {
                case 0: return Put(out, size, "%.2f", v.ErbCentre(i));
                case 1: return Put(out, size, "%.3f", v.ErbItd(i));
                case 2: return Put(out, size, "%.2f", v.ErbIld(i));
                default: return Put(out, size, "%.3f", v.ErbIaccLag(i));
            }
        case kTabBinauralTime:
            switch (column) {
                case 0: return Put(out, size, "%.3f", v.LagMs(i));
                case 1: return Put(out, size, "%.3f", v.Gcc(i));
                default: return Put(out, size, "%.3f", v.Iacc(i));
            }
        case kTabItf:
            if (column == 0) return Put(out, size, "%.1f", v.BinFrequency(i));
            return Put(out, size, "%.2f", v.ItfValue(i));
        case kTabOtherInfo: {
            if (column == 0) return PutText(out, size, kInfoNames[i]);
            const ChannelData& ch = v.Channel();
            const double fs = v.Fs();
            switch (i) {
                case 0: {
                    // "%.d" prints nothing for 0; the fill never gets here for an empty channel.
                    const int n =
                        std::snprintf(out, static_cast<std::size_t>(size), "%.d", ch.sampleCount);
                    return n < 0 ? 0 : std::min(n, size - 1);
                }
                case 1: return Put(out, size, "%.3f", ch.sampleCount * 1000.0 / fs);
                case 2: return Put(out, size, "%.3f", v.Max());
                case 3: return Put(out, size, "%.3f", v.Min());
                case 4: return Put(out, size, "%.3f", v.Mean());
                case 5: return Put(out, size, "%.3f", ch.arrivalIndex * 1000.0 / fs);
                default: return Put(out, size, "%.3f", ch.arrivalIndex * 343.7 / fs);
            }
        }
        default: return 0;
    }
}

// ---- window state -------------------------------------------------------------------------

bool TableState::ChooseTab(int id, bool hasRight) {
    const TableTab* t = FindTableTab(id);
    if (!t) return false;
    if (t->needsRight && !hasRight) return false;
    previousTab = currentTab;
    currentTab = id;
    return true;
}

bool TableState::ChooseChannel(int c, bool hasRight) {
    if (c == 1 && !hasRight) {
        channel = 0;
        return false;
    }
    channel = c == 1 ? 1 : 0;
    return true;
}

void TableState::SetPage(int page) { currentPage = std::clamp(page, 1, std::max(pageCount, 1)); }

void TableState::SetRowsPerPage(int rows) { rowsPerPage = std::clamp(rows, kMinRows, kMaxRows); }

TableFillResult TableState::Fill(const TableContext& cx, GridModel& grid, Progress& progress) {
    TableFillResult result;
    const TableTab* tab = FindTableTab(currentTab);
    if (!tab) return result;
    const int c = tab->usesBothChannels ? 0 : channel;
    if (cx.store[c].sampleCount <= 0) return result;

    // Missing results first, under one progress bar.
    if (EnsureTableResults(cx, currentTab, c, result.status, progress) > 0)
        progress.End(result.status.Summary());

    const TableSource source(cx, currentTab, c, sampleRate);
    const int n = source.Elements();
    rowsPerPage = std::clamp(rowsPerPage, kMinRows, kMaxRows);
    int visible = n;
    if (tab->paged) {
        const int pages = std::max(1, (n + rowsPerPage - 1) / rowsPerPage);
        if (pages != pageCount) {
            pageCount = pages;
            result.pageCountChanged = true;
        }
        if (currentPage > pageCount) {
            currentPage = pageCount;
            result.pageMoved = true;
        }
        if (currentPage < 1) {
            currentPage = 1;
            result.pageMoved = true;
        }
        visible = std::min(n, rowsPerPage);
    } else {
        result.pageCountChanged = pageCount != 1;
        result.pageMoved = currentPage != 1;
        pageCount = 1;
        currentPage = 1;
    }

    if (!grid.HasHeader()) {
        grid.SetRowCount(std::max(grid.RowCount(), 1));
        grid.MakeHeaderRow();
    }
    grid.SetRowCount(visible + 1);
    grid.SetColumnCount(source.Columns());
    for (int col = 0; col < source.Columns(); ++col)
        grid.SetCellText(col, GridModel::kHeaderIndex, source.Header(col));

    const int first = tab->paged ? (currentPage - 1) * rowsPerPage : 0;
    char text[GridModel::kMaxText + 1];
    for (int j = 0; j < visible; ++j) {
        const int i = first + j;
        for (int col = 0; col < source.Columns(); ++col) {
            if (i < n)
                source.Cell(col, i, text, sizeof text);
            else
                text[0] = 0;
            grid.SetCellText(col, j, text);
        }
    }
    result.filled = true;
    result.channelSelectorEnabled = !tab->usesBothChannels;
    return result;
}

}  // namespace rq
