#include "table/GridModel.h"

#include <algorithm>
#include <cstring>

namespace rq {

// ---- content ------------------------------------------------------------------------------

bool GridModel::HasHeader() const {
    for (const GridRow& r : rows_)
        if (r.index == kHeaderIndex) return true;
    return false;
}

void GridModel::AppendRow() {
    GridRow row;
    int last = -1;
    for (const GridRow& r : rows_)
        if (r.index != kHeaderIndex) last = r.index;
    row.index = last + 1;
    row.height = kRowHeight;
    row.cells.resize(static_cast<std::size_t>(columns_));
    for (int c = 0; c < columns_; ++c) {
        row.cells[c].column = c;
        row.cells[c].width = ColumnWidth(c);
    }
    rows_.push_back(std::move(row));
}

bool GridModel::RemoveLastDataRow() {
    // The last data row is the one numbered (data rows - 1); the header stays.
    const int want = RowCount() - (HasHeader() ? 2 : 1);
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (it->index == want && it->index != kHeaderIndex) {
            rows_.erase(it);
            Renumber();
            return true;
        }
    }
    return false;
}

void GridModel::Renumber() {
    int next = 0;
    for (GridRow& r : rows_)
        if (r.index != kHeaderIndex) r.index = next++;
}

int GridModel::SetRowCount(int n) {
    if (n < 0) n = 0;
    if (n != RowCount()) ClearSelection();
    while (RowCount() < n) AppendRow();
    // With only the header left there is no data row to remove: stop there.
    while (RowCount() > n && RemoveLastDataRow()) {}
    UpdateBar();
    return RowCount();
}

bool GridModel::AppendColumn() {
    if (rows_.empty()) return false;
    const int width = columns_ > 0 ? ColumnWidth(columns_ - 1) : kCellWidth;
    for (GridRow& r : rows_) {
        GridCell cell;
        cell.width = width;
        r.cells.push_back(std::move(cell));
        for (std::size_t c = 0; c < r.cells.size(); ++c) r.cells[c].column = static_cast<int>(c);
    }
    ++columns_;
    return true;
}

bool GridModel::RemoveLastColumn() {
    bool removed = false;
    for (GridRow& r : rows_) {
        if (!r.cells.empty() && static_cast<int>(r.cells.size()) == columns_) {
            r.cells.pop_back();
            removed = true;
        }
    }
    // No row, no cell to take: the count stays (and the caller's loop ends).
    if (!removed) return false;
    --columns_;
    return true;
}

int GridModel::SetColumnCount(int n) {
    if (n < 0) n = 0;
    if (n != columns_) ClearSelection();
    // Columns live in the rows: a grid without rows keeps its count.
    while (columns_ < n && AppendColumn()) {}
    while (columns_ > n && RemoveLastColumn()) {}
    return columns_;
}

void GridModel::MakeHeaderRow() {
    if (rows_.empty()) return;
    ClearSelection();
    for (GridRow& r : rows_)
        if (r.index == kHeaderIndex) r.index = 0;
    rows_.front().index = kHeaderIndex;
    Renumber();
}

GridRow* GridModel::Find(int index) {
    for (GridRow& r : rows_)
        if (r.index == index) return &r;
    return nullptr;
}

const GridRow* GridModel::FindRow(int index) const {
    for (const GridRow& r : rows_)
        if (r.index == index) return &r;
    return nullptr;
}

int GridModel::SetCellText(int column, int row, const char* text) {
    GridRow* r = Find(row);
    if (!r || column < 0 || column >= static_cast<int>(r->cells.size())) return 0;
    GridCell& cell = r->cells[column];
    const std::size_t n = text ? std::min<std::size_t>(std::strlen(text), kMaxText) : 0;
    cell.text.assign(text ? text : "", n);
    cell.alignment = 1;
    return static_cast<int>(n);
}

const std::string* GridModel::CellText(int column, int row) const {
    const GridRow* r = FindRow(row);
    if (!r || column < 0 || column >= static_cast<int>(r->cells.size())) return nullptr;
    return &r->cells[column].text;
}

void GridModel::SetHighlighted(int row, bool on) {
    if (GridRow* r = Find(row)) r->highlighted = on;
}

// ---- geometry -----------------------------------------------------------------------------

void GridModel::SetColumnWidth(int column, int width) {
    for (GridRow& r : rows_)
        if (column >= 0 && column < static_cast<int>(r.cells.size())) r.cells[column].width = width;
    UpdateBar();
}

int GridModel::ColumnWidth(int column) const {
    for (const GridRow& r : rows_)
        if (column >= 0 && column < static_cast<int>(r.cells.size())) return r.cells[column].width;
    return kCellWidth;
}

int GridModel::HeaderHeight() const {
    for (const GridRow& r : rows_)
        if (r.index == kHeaderIndex) return r.height;
    return 0;
}

int GridModel::TotalHeight() const {
    int h = 0;
    for (const GridRow& r : rows_) h += r.height;
    return h;
}

int GridModel::TotalWidth() const {
    int w = 0;
    if (!rows_.empty())
        for (const GridCell& c : rows_.front().cells) w += c.width;
    return w;
}

// ---- vertical scrolling -------------------------------------------------------------------

void GridModel::UpdateBar() {
    vbar_ = clientHeight_ < TotalHeight();
    SetScrollPos(scrollPos_);
}

bool GridModel::SetClientHeight(int height) {
    clientHeight_ = std::max(height, 0);
    UpdateBar();
    return vbar_;
}

int GridModel::ScrollMax() const {
    return vbar_ ? std::max(TotalHeight() - clientHeight_ + 1, 0) : 0;
}

int GridModel::SetScrollPos(int pos) {
    scrollPos_ = std::clamp(pos, 0, ScrollMax());
    return scrollPos_;
}

int GridModel::VerticalOffset() const {
    if (!vbar_) return 0;
    const int span = TotalHeight() - clientHeight_;
    return scrollPos_ < span ? scrollPos_ : span + 1;
}

// ---- mouse --------------------------------------------------------------------------------

bool GridModel::InHeader(int y) const { return HasHeader() && y <= HeaderHeight(); }

int GridModel::ColumnAt(int x) const {
    int left = -HorizontalOffset();
    for (int c = 0; c < columns_; ++c) {
        const int w = ColumnWidth(c);
        if (left < x && x < left + w) return c;
        left += w;
    }
    return -1;
}

int GridModel::BorderAt(int x) const {
    int right = -HorizontalOffset();
    for (int c = 0; c < columns_; ++c) {
        right += ColumnWidth(c);
        if (std::abs(right - x) < kBorderSlop) return c;
    }
    return -1;
}

GridModel::Press GridModel::ButtonDown(int x, int y, int& column) {
    column = -1;
    if (!InHeader(y)) return Press::Body;
    const int border = BorderAt(x);
    if (border >= 0) {
        dragging_ = true;
        dragColumn_ = border;
        lastX_ = x;
        lastY_ = y;
        column = border;
        return Press::DragStart;
    }
    column = ColumnAt(x);
    return column >= 0 ? Press::HeaderCell : Press::Nothing;
}

bool GridModel::DragMove(int x, int y) {
    if (!dragging_ || dragColumn_ < 0) return false;
    const int width = ColumnWidth(dragColumn_);
    const int dx = x - lastX_;
    if (width + dx < kMinColumnWidth) return false;
    lastX_ = x;
    lastY_ = y;
    SetColumnWidth(dragColumn_, width + dx);
    return dx != 0;
}

void GridModel::ButtonUp() {
    dragging_ = false;
    dragColumn_ = -1;
}

bool GridModel::SizingCursorAt(int x, int y) const { return InHeader(y) && BorderAt(x) >= 0; }

// ---- selection ----------------------------------------------------------------------------

GridModel::CellPos GridModel::CellAt(int x, int y) const {
    if (rows_.empty() || columns_ <= 0) return {};
    CellPos at;
    // The column: held to the first and the last.
    int left = -HorizontalOffset();
    at.column = columns_ - 1;
    for (int c = 0; c < columns_; ++c) {
        const int w = ColumnWidth(c);
        if (x < left + w) {
            at.column = c;
            break;
        }
        left += w;
    }
    // The line: the header where it is drawn, else the data row under y in the scrolled rows.
    int header = -1, firstData = -1, lastData = -1;
    for (int i = 0; i < RowCount(); ++i) {
        if (rows_[i].index == kHeaderIndex)
            header = i;
        else if (firstData < 0)
            firstData = i;
        if (rows_[i].index != kHeaderIndex) lastData = i;
    }
    if (header >= 0 && (InHeader(y) || firstData < 0)) {
        at.line = header;
        return at;
    }
    int top = HeaderHeight() - VerticalOffset();
    at.line = lastData;
    for (int i = 0; i < RowCount(); ++i) {
        if (rows_[i].index == kHeaderIndex) continue;
        if (y < top + rows_[i].height) {
            at.line = i;
            break;
        }
        top += rows_[i].height;
    }
    return at;
}

void GridModel::Select(CellPos anchor, CellPos active) {
    if (rows_.empty() || columns_ <= 0) {
        ClearSelection();
        return;
    }
    auto hold = [this](CellPos p) {
        p.line = std::clamp(p.line, 0, RowCount() - 1);
        p.column = std::clamp(p.column, 0, columns_ - 1);
        return p;
    };
    anchor_ = hold(anchor);
    active_ = hold(active);
}

void GridModel::SelectAll() { Select({0, 0}, {RowCount() - 1, columns_ - 1}); }

void GridModel::ClearSelection() {
    anchor_ = active_ = CellPos{};
    selecting_ = false;
}

bool GridModel::SelectionBounds(int& line0, int& column0, int& line1, int& column1) const {
    if (!HasSelection()) return false;
    line0 = std::min(anchor_.line, active_.line);
    line1 = std::max(anchor_.line, active_.line);
    column0 = std::min(anchor_.column, active_.column);
    column1 = std::max(anchor_.column, active_.column);
    return true;
}

bool GridModel::IsSelected(int line, int column) const {
    int l0, c0, l1, c1;
    return SelectionBounds(l0, c0, l1, c1) && line >= l0 && line <= l1 && column >= c0 &&
           column <= c1;
}

std::string GridModel::SelectionText() const {
    int l0, c0, l1, c1;
    if (!SelectionBounds(l0, c0, l1, c1)) return {};
    auto empty = [&](int line) {
        for (int c = c0; c <= c1; ++c)
            if (!rows_[line].cells[c].text.empty()) return false;
        return true;
    };
    while (l1 >= l0 && empty(l1)) --l1;
    std::string out;
    for (int line = l0; line <= l1; ++line) {
        for (int c = c0; c <= c1; ++c) {
            if (c > c0) out += '\t';
            for (char ch : rows_[line].cells[c].text)
                out += ch == '\t' || ch == '\r' || ch == '\n' ? ' ' : ch;
        }
        out += "\r\n";
    }
    return out;
}

void GridModel::SelectPress(int x, int y, bool extend) {
    const CellPos at = CellAt(x, y);
    if (at.line < 0) return;
    Select(extend && HasSelection() ? anchor_ : at, at);
    selecting_ = true;
}

bool GridModel::SelectMove(int x, int y) {
    if (!selecting_ || !HasSelection()) return false;
    const CellPos at = CellAt(x, y);
    if (at.line < 0 || at == active_) return false;
    Select(anchor_, at);
    return true;
}

}  // namespace rq
