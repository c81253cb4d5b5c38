// TableModel: the table window without its window. TableSource turns one tab of one channel
// into header texts and cell texts; TableState holds the window's choices (tab, channel,
// page, rows per page, the export filter) and fills a GridModel page by page.
//
// A tab has N data elements (samples, bins, bands, lags, ...). A paged tab shows at most
// rows-per-page of them, page by page; the tail of the last page is empty rows. An unpaged
// tab shows them all. Row 0 of the grid is the header.
//
// Portable; one thread.
#pragma once

#include <string>
#include <vector>

#include "table/GridModel.h"
#include "table/TableData.h"

namespace rq {

class TableSource {
public:
    TableSource(const TableContext& cx, int tab, int channel, int fs);

    int Elements() const { return elements_; }  // N
    int Columns() const { return static_cast<int>(headers_.size()); }
    bool Paged() const;
    const std::string& Header(int column) const { return headers_[column]; }
    const std::vector<std::string>& Headers() const { return headers_; }
    // The text of `column` for data element i (0 .. N-1) into `out`; returns its length.
    int Cell(int column, int i, char* out, int size) const;
    const TabValues& Values() const { return v_; }

private:
    TabValues v_;
    int tab_;
    int elements_ = 0;
    std::vector<std::string> headers_;
    std::string note_;  // the spectral peak's note
};

// What a fill changed besides the grid, for the window's controls.
struct TableFillResult {
    bool filled = false;            // false: the channel holds no samples, nothing changed
    bool pageCountChanged = false;  // the "/%d" label and the page box's maximum follow
    bool pageMoved = false;         // the page box shows another page now
    bool channelSelectorEnabled = true;
    StatusRecord status;  // of the results the fill asked for
};

class TableState {
public:
    static constexpr int kMinRows = 30;
    static constexpr int kMaxRows = 4096;

    int previousTab = -1;
    int currentTab = kTabTime;
    int channel = 0;
    int currentPage = 1;
    int rowsPerPage = 500;
    int pageCount = 1;
    int sampleRate = 48000;     // the axes of this window
    int exportFilterIndex = 1;  // 1 text, 2 Scilab, 3 Matlab

    // The tab selector chose `id`. False, and nothing changes, when the tab needs a right
    // channel that is not there (the window then warns and puts the selector back).
    bool ChooseTab(int id, bool hasRight);
    // The channel selector chose `c`. False when it is the right one and there is none.
    bool ChooseChannel(int c, bool hasRight);
    // The page boxes' values (the boxes clamp them already; so does this).
    void SetPage(int page);
    void SetRowsPerPage(int rows);

    // Rebuilds the grid for the current tab, channel and page; asks the engine for missing
    // results first.
    TableFillResult Fill(const TableContext& cx, GridModel& grid, Progress& progress);
};

}  // namespace rq
