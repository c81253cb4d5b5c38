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
    // Columns live in the rows: a grid without rows keeps its count.
    while (columns_ < n && AppendColumn()) {}
    while (columns_ > n && RemoveLastColumn()) {}
    return columns_;
}

void GridModel::MakeHeaderRow() {
    if (rows_.empty()) return;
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

}  // namespace rq
