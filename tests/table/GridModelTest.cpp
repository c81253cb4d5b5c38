// The grid's content and geometry without a window: row and column changes, widths that
// follow the columns, scrolling limits, the header's hit tests and the column drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/GridModel.h"

namespace {

using rq::GridModel;

// A grid as the table window makes it: header + data rows, columns.
GridModel Grid(int rows, int columns) {
    GridModel g;
    g.SetRowCount(rows);
    g.SetColumnCount(columns);
    g.MakeHeaderRow();
    return g;
}

TEST(GridModel, RowsComeAndGoBehindTheHeaderWithTheColumnsWidths) {
    GridModel g = Grid(3, 2);
    g.SetColumnWidth(1, 120);
    EXPECT_EQ(g.SetRowCount(5), 5);
    ASSERT_NE(g.FindRow(3), nullptr);
    EXPECT_EQ(g.FindRow(3)->cells.size(), 2u);
    EXPECT_EQ(g.FindRow(3)->cells[0].width, 80);
    EXPECT_EQ(g.FindRow(3)->cells[1].width, 120);
    EXPECT_EQ(g.FindRow(3)->height, 14);
    EXPECT_EQ(g.SetRowCount(2), 2);
    EXPECT_TRUE(g.HasHeader());
    EXPECT_NE(g.FindRow(0), nullptr);
    EXPECT_EQ(g.FindRow(1), nullptr);
    // The header is never removed.
    EXPECT_EQ(g.SetRowCount(0), 1);
    EXPECT_TRUE(g.HasHeader());
    // Rows are numbered again in list order.
    g.SetRowCount(4);
    int expect = 0;
    for (const rq::GridRow& r : g.Rows())
        if (r.index != GridModel::kHeaderIndex) {
            EXPECT_EQ(r.index, expect++);
        }
    EXPECT_EQ(expect, 3);
}

TEST(GridModel, ColumnsAreAddedAsWideAsTheLastAndRemovedFromEveryRow) {
    GridModel g = Grid(4, 2);
    g.SetColumnWidth(1, 95);
    EXPECT_EQ(g.SetColumnCount(4), 4);
    for (const rq::GridRow& r : g.Rows()) {
        ASSERT_EQ(r.cells.size(), 4u);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(r.cells[c].column, c);
        EXPECT_EQ(r.cells[3].width, 95);
    }
    g.SetCellText(3, 2, "x");
    EXPECT_EQ(g.SetColumnCount(1), 1);
    for (const rq::GridRow& r : g.Rows()) EXPECT_EQ(r.cells.size(), 1u);
    EXPECT_EQ(g.CellText(3, 2), nullptr);
    // Columns live in rows: a grid without rows has none.
    GridModel empty;
    EXPECT_EQ(empty.SetColumnCount(3), 0);
}

TEST(GridModel, CellTextsAreCutCentredAndMissingCellsIgnored) {
    GridModel g = Grid(3, 2);
    struct Case {
        int column, row;
        std::string text;
        int copied;
    } cases[] = {
        {0, GridModel::kHeaderIndex, "time [sec]", 10},
        {1, 1, "0.125", 5},
        {1, 1, std::string(5000, 'x'), GridModel::kMaxText},
        {2, 0, "no such column", 0},
        {0, 7, "no such row", 0},
        {-1, 0, "negative column", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(g.SetCellText(c.column, c.row, c.text), c.copied);
        if (c.copied) {
            EXPECT_EQ(g.CellText(c.column, c.row)->size(), static_cast<std::size_t>(c.copied));
            EXPECT_EQ(g.FindRow(c.row)->cells[c.column].alignment, 1);
        }
    }
}

TEST(GridModel, FourThousandRowsScrollWithinTheirRange) {
    GridModel g = Grid(4097, 2);
    EXPECT_EQ(g.RowCount(), 4097);
    EXPECT_EQ(g.TotalHeight(), 4097 * 14);
    g.SetClientHeight(400);
    EXPECT_TRUE(g.VerticalBar());
    const int span = g.TotalHeight() - 400;
    struct Case {
        int pos, expectPos, expectOffset;
    } cases[] = {
        {-50, 0, 0},
        {100, 100, 100},
        {span - 1, span - 1, span - 1},
        // At the end of the range the last pixel row shows.
        {span + 1, span + 1, span + 1},
        {1 << 30, span + 1, span + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(g.SetScrollPos(c.pos), c.expectPos);
        EXPECT_EQ(g.VerticalOffset(), c.expectOffset);
    }
    // A wheel notch away from the user moves the view 20 pixels up; towards, down.
    g.SetScrollPos(100);
    EXPECT_EQ(g.Wheel(120), 80);
    EXPECT_EQ(g.Wheel(-240), 120);
    // Shrinking the rows below the client height drops the bar and the offset.
    g.SetRowCount(10);
    EXPECT_FALSE(g.VerticalBar());
    EXPECT_EQ(g.VerticalOffset(), 0);
    EXPECT_EQ(g.ScrollPos(), 0);
}

TEST(GridModel, HeaderHitsFindColumnsAndTheirEdges) {
    GridModel g = Grid(3, 3);  // columns at 0..80, 80..160, 160..240
    struct Case {
        int x, y, column, border;
        bool sizing;
    } cases[] = {
        {40, 5, 0, -1, false},   {80, 5, -1, 0, true},   {78, 5, 0, 0, true},
        {83, 5, 1, 0, true},     {84, 5, 1, -1, false},  {239, 14, 2, 2, true},
        {300, 5, -1, -1, false}, {80, 15, -1, 0, false},  // below the header: no sizing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(g.ColumnAt(c.x), c.column);
        EXPECT_EQ(g.BorderAt(c.x), c.border);
        EXPECT_EQ(g.SizingCursorAt(c.x, c.y), c.sizing);
    }
    int column = 0;
    EXPECT_EQ(g.ButtonDown(40, 30, column), GridModel::Press::Body);
    EXPECT_EQ(g.ButtonDown(40, 5, column), GridModel::Press::HeaderCell);
    EXPECT_EQ(column, 0);
    EXPECT_FALSE(g.Dragging());
}

TEST(GridModel, ADraggedColumnStopsAtItsMinimumAndRowsAddedLaterFollowIt) {
    GridModel g = Grid(3, 2);
    int column = -1;
    ASSERT_EQ(g.ButtonDown(80, 5, column), GridModel::Press::DragStart);
    EXPECT_EQ(column, 0);
    EXPECT_TRUE(g.DragMove(120, 5));
    EXPECT_EQ(g.ColumnWidth(0), 120);
    // Narrower than 51 pixels is refused, and the drag keeps its anchor.
    EXPECT_FALSE(g.DragMove(50, 5));
    EXPECT_EQ(g.ColumnWidth(0), 120);
    EXPECT_TRUE(g.DragMove(91, 5));
    EXPECT_EQ(g.ColumnWidth(0), 91);
    EXPECT_FALSE(g.DragMove(50, 5));  // would be 50 pixels wide
    EXPECT_TRUE(g.DragMove(51, 5));
    EXPECT_EQ(g.ColumnWidth(0), 51);
    g.ButtonUp();
    EXPECT_FALSE(g.Dragging());
    EXPECT_FALSE(g.DragMove(200, 5));
    g.SetRowCount(6);
    EXPECT_EQ(g.FindRow(4)->cells[0].width, g.ColumnWidth(0));
}

// What a user selects by pointing: the header where it is drawn, the data rows under it as
// scrolled, and the nearest cell for a point past an edge.
TEST(GridModel, CellsUnderThePointerFollowTheScrolledRows) {
    GridModel g = Grid(5, 3);  // header line 0 (y 0..14), data lines 1..4, columns of 80
    g.SetClientHeight(1000);
    using Pos = GridModel::CellPos;
    struct Case {
        int x, y;
        Pos at;
    } cases[] = {
        {40, 5, {0, 0}},   {100, 20, {1, 1}}, {100, 30, {2, 1}},  {239, 69, {4, 2}},
        {500, 20, {1, 2}}, {-10, 20, {1, 0}}, {40, 1000, {4, 0}}, {40, -30, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(g.CellAt(c.x, c.y), c.at);
    }
    // Scrolled down by one row: the first line under the header is data row 1.
    g.SetClientHeight(40);
    ASSERT_TRUE(g.VerticalBar());
    g.SetScrollPos(14);
    EXPECT_EQ(g.CellAt(40, 20), (Pos{2, 0}));
    EXPECT_EQ(g.CellAt(40, 5), (Pos{0, 0}));
    EXPECT_EQ(GridModel().CellAt(10, 10), Pos{});
}

// A selection copies as tab-separated text a spreadsheet pastes cell by cell: the header when
// it is selected, no rows of empty cells at the end, nothing that would break a cell apart.
TEST(GridModel, SelectionsCopyAsTabSeparatedRows) {
    GridModel g = Grid(6, 3);
    const char* texts[6][3] = {{"time [sec]", "IR", "note"},
                               {"0.000", "0.500", "a\tb"},
                               {"0.001", "-0.250", "c\r\nd"},
                               {"0.002", "0.125", ""},
                               {"", "", ""},
                               {"", "", ""}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            g.SetCellText(c, r == 0 ? GridModel::kHeaderIndex : r - 1, texts[r][c]);
    using Pos = GridModel::CellPos;
    struct Case {
        const char* what;
        Pos anchor, active;
        std::string text;
    } cases[] = {
        {"one cell", {2, 1}, {2, 1}, "-0.250\r\n"},
        {"a block, dragged up and left",
         {3, 1},
         {1, 0},
         "0.000\t0.500\r\n0.001\t-0.250\r\n"
         "0.002\t0.125\r\n"},
        {"a column with its header", {0, 1}, {5, 1}, "IR\r\n0.500\r\n-0.250\r\n0.125\r\n"},
        {"tabs and breaks in cells", {1, 2}, {2, 2}, "a b\r\nc  d\r\n"},
        {"only empty rows", {4, 0}, {5, 2}, ""},
        {"held inside the grid", {-3, -3}, {99, 0}, "time [sec]\r\n0.000\r\n0.001\r\n0.002\r\n"},
    };
    for (const Case& c : cases) {
        g.Select(c.anchor, c.active);
        EXPECT_EQ(g.SelectionText(), c.text) << c.what;
    }
    g.SelectAll();
    EXPECT_EQ(g.SelectionText(),
              "time [sec]\tIR\tnote\r\n0.000\t0.500\ta b\r\n0.001\t-0.250\tc  d\r\n"
              "0.002\t0.125\t\r\n");
    EXPECT_TRUE(g.IsSelected(0, 0));
    EXPECT_TRUE(g.IsSelected(5, 2));
    // The same shape keeps the selection (a new page); another shape drops it.
    g.SetRowCount(6);
    EXPECT_TRUE(g.HasSelection());
    g.SetRowCount(4);
    EXPECT_FALSE(g.HasSelection());
    EXPECT_EQ(g.SelectionText(), "");
    g.SelectAll();
    g.SetColumnCount(2);
    EXPECT_FALSE(g.HasSelection());
}

// Click, drag and shift-click: the anchor stays where the button first went down.
TEST(GridModel, PressDragAndExtendSelectFromTheAnchor) {
    GridModel g = Grid(5, 3);
    g.SetClientHeight(1000);
    EXPECT_FALSE(g.SelectMove(100, 50));  // no button down
    g.SelectPress(40, 20, false);
    EXPECT_TRUE(g.Selecting());
    int l0, c0, l1, c1;
    ASSERT_TRUE(g.SelectionBounds(l0, c0, l1, c1));
    EXPECT_EQ((std::vector<int>{l0, c0, l1, c1}), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_TRUE(g.SelectMove(100, 50));
    EXPECT_FALSE(g.SelectMove(110, 52));  // the same cell
    g.SelectRelease();
    EXPECT_FALSE(g.SelectMove(200, 60));
    ASSERT_TRUE(g.SelectionBounds(l0, c0, l1, c1));
    EXPECT_EQ((std::vector<int>{l0, c0, l1, c1}), (std::vector<int>{1, 0, 3, 1}));
    g.SelectPress(200, 5, true);  // shift-click on the third header cell
    ASSERT_TRUE(g.SelectionBounds(l0, c0, l1, c1));
    EXPECT_EQ((std::vector<int>{l0, c0, l1, c1}), (std::vector<int>{0, 0, 1, 2}));
    g.SelectPress(200, 60, false);  // a plain click starts anew
    ASSERT_TRUE(g.SelectionBounds(l0, c0, l1, c1));
    EXPECT_EQ((std::vector<int>{l0, c0, l1, c1}), (std::vector<int>{4, 2, 4, 2}));
}

}  // namespace
