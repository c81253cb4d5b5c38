// GridModel: what the table's grid shows and how it is laid out, without a window.
//
// Rows of text cells under an optional header row, in display order; every row holds one cell
// per column. The model keeps the texts, the column widths, the vertical scroll position and
// the column-drag state, and answers the hit tests of the mouse (header, column, column edge).
// GridWindow (table/GridWindow.h) draws it and turns window messages into these calls.
//
// Rules the window relies on:
//  - a new row is 14 pixels high and gets one empty cell per column, each as wide as the
//    same column of the first row that has one (80 pixels otherwise), so a column dragged to
//    120 pixels stays 120 pixels wide for rows added later;
//  - a new column is as wide as the present last one (80 for the first);
//  - data rows are numbered 0, 1, 2 ... in list order; the header row has kHeaderIndex;
//  - a text holds at most kMaxText characters; writing a cell that does not exist is ignored;
//  - a column is never dragged narrower than kMinColumnWidth pixels;
//  - the vertical scroll bar exists only while the rows are taller than the client area; its
//    range is 0 .. total height with a page of the client height, as a Win32 bar keeps it;
//  - a selection is a rectangle of cells from an anchor to an active cell; it copies as
//    tab-separated text, which a spreadsheet pastes into its own cells. Any change of the row
//    or column count drops it (the cells it named are gone or others now).
//
// Pure data: no windows, one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rq {

struct GridCell {
    int column = 0;  // equals the cell's position in its row
    int width = 80;  // pixels
    std::string text;
    int alignment = 0;    // 0 left, 1 centred, 2 right, anything else drawn as left
    int32_t colour = -1;  // a COLORREF, or -1: the grid's text colour
};

struct GridRow {
    int index = 0;  // data row number, or GridModel::kHeaderIndex
    int height = 14;
    bool highlighted = false;
    std::vector<GridCell> cells;
};

class GridModel {
public:
    static constexpr int kHeaderIndex = -9999;
    static constexpr int kRowHeight = 14;
    static constexpr int kCellWidth = 80;
    static constexpr int kMaxText = 1023;
    static constexpr int kMinColumnWidth = 51;
    static constexpr int kBorderSlop = 4;  // a column edge is hit within 3 pixels
    static constexpr int kWheelStep = 20;  // pixels per wheel notch
    static constexpr int kLineStep = 5;
    static constexpr int kPageStep = 20;

    // ---- content
    int RowCount() const { return static_cast<int>(rows_.size()); }  // header included
    int ColumnCount() const { return columns_; }
    // Adds rows at the end or removes the last data row until there are n rows (a header row
    // is never removed). Returns the row count.
    int SetRowCount(int n);
    // Adds columns at the end or removes the last one until there are n (only a grid with
    // rows has columns). Returns the column count.
    int SetColumnCount(int n);
    // The first row becomes the header; the rows after it are numbered from 0.
    void MakeHeaderRow();
    bool HasHeader() const;
    // Writes the text (at most kMaxText characters) into the cell of `column` in the row with
    // index `row` (kHeaderIndex for the header) and centres it. Returns the characters copied,
    // 0 when there is no such cell.
    int SetCellText(int column, int row, const char* text);
    int SetCellText(int column, int row, const std::string& text) {
        return SetCellText(column, row, text.c_str());
    }
    // The text of a cell, or null when there is no such cell.
    const std::string* CellText(int column, int row) const;
    const std::vector<GridRow>& Rows() const { return rows_; }
    const GridRow* FindRow(int index) const;
    void SetHighlighted(int row, bool on);

    // ---- geometry
    // Sets the width of `column` in every row.
    void SetColumnWidth(int column, int width);
    // The width of `column` in the first row that has it, else kCellWidth.
    int ColumnWidth(int column) const;
    int HeaderHeight() const;  // 0 without a header row
    int TotalHeight() const;   // all rows, the header included
    int TotalWidth() const;    // the cells of the first row

    // ---- vertical scrolling
    // The client height the rows are shown in; decides whether the bar is there and keeps
    // the position inside its range. Returns whether the bar is there.
    bool SetClientHeight(int height);
    int ClientHeight() const { return clientHeight_; }
    bool VerticalBar() const { return vbar_; }
    int ScrollPos() const { return scrollPos_; }
    int ScrollMax() const;  // the largest position the bar takes: total - client + 1
    // Moves the bar; the position stays in range. Returns the new position.
    int SetScrollPos(int pos);
    // One wheel movement of `delta` (120 a notch, positive away from the user): 20 pixels
    // a notch, away from the user scrolls up.
    int Wheel(int delta) { return SetScrollPos(scrollPos_ + delta * -kWheelStep / 120); }
    // The rows' vertical offset: 0 without a bar, else the position (the last pixel row of
    // the range once the position reaches its end).
    int VerticalOffset() const;
    int HorizontalOffset() const { return 0; }  // the grid has no horizontal bar

    // ---- mouse
    // A point is in the header when there is a header row and y is not below its height.
    bool InHeader(int y) const;
    // The column under x (its edges excluded), or -1.
    int ColumnAt(int x) const;
    // The column whose right edge is less than kBorderSlop pixels from x, or -1.
    int BorderAt(int x) const;

    enum class Press { Body, HeaderCell, DragStart, Nothing };
    // Left button down at (x, y): a body click, a header click (column in `column`), the start
    // of a column drag, or nothing.
    Press ButtonDown(int x, int y, int& column);
    // The mouse moved while dragging: the column takes the move when it stays wider than
    // kMinColumnWidth - 1. Returns true when a width changed.
    bool DragMove(int x, int y);
    void ButtonUp();  // ends a drag
    bool Dragging() const { return dragging_; }
    int DraggedColumn() const { return dragColumn_; }
    // Whether the sizing cursor belongs at (x, y) (not dragging: over a header column edge).
    bool SizingCursorAt(int x, int y) const;

    // ---- selection
    // A cell by its line (its position in the row list: the header, when there is one, is
    // line 0, the data rows follow in order) and its column.
    struct CellPos {
        int line = -1, column = -1;
        bool operator==(const CellPos&) const = default;
    };
    // The cell under a client point, the header's where the header is drawn; a point beyond
    // the cells gives the nearest one (a drag past an edge selects up to that edge). {-1, -1}
    // in a grid without cells.
    CellPos CellAt(int x, int y) const;
    // The cells from `anchor` to `active`, both held inside the grid.
    void Select(CellPos anchor, CellPos active);
    void SelectAll();
    void ClearSelection();
    bool HasSelection() const { return anchor_.line >= 0; }
    bool IsSelected(int line, int column) const;
    // Lines and columns of the selection, inclusive; false without one.
    bool SelectionBounds(int& line0, int& column0, int& line1, int& column1) const;
    // The selected cells as text: one line a row, each ended by "\r\n", cells separated by a
    // tab; a tab or line break inside a cell becomes a space. Rows of empty cells at the end
    // (the tail of a table's last page) are left out. Empty without a selection.
    std::string SelectionText() const;
    // The mouse: a press selects the cell under it (with `extend`, the cells from the anchor
    // to it); moves with the button down extend to the cell under the pointer; the release
    // ends it. SelectMove is true when the selection changed.
    void SelectPress(int x, int y, bool extend);
    bool SelectMove(int x, int y);
    void SelectRelease() { selecting_ = false; }
    bool Selecting() const { return selecting_; }

private:
    void AppendRow();
    bool RemoveLastDataRow();
    bool AppendColumn();
    bool RemoveLastColumn();
    void Renumber();
    GridRow* Find(int index);
    void UpdateBar();

    std::vector<GridRow> rows_;
    int columns_ = 0;
    int clientHeight_ = 0;
    bool vbar_ = false;
    int scrollPos_ = 0;
    bool dragging_ = false;
    int dragColumn_ = -1;
    int lastX_ = 0, lastY_ = 0;
    CellPos anchor_, active_;  // the selection; anchor_.line < 0: none
    bool selecting_ = false;   // the button went down on a cell and is still down
};

}  // namespace rq
