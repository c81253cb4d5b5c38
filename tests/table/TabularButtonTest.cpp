// The main window's "Tabular" button and the table's refills: the plug-in object on real
// windows, driven as a user would.
#include "MainWndFixture.h"

namespace {

using mwtest::MainWnd;

std::string Cell(PlugIn& p, int column, int row) {
    const std::string* t = p.tableWindow->grid.Model().CellText(column, row);
    return t ? *t : "<none>";
}

TEST_F(MainWnd, TabularShowsAndHidesTheTableWhichFollowsUnitsAndRate) {
    ASSERT_NE(plug->tableWindow, nullptr);
    EXPECT_FALSE(plug->tableWindow->Shown());
    LoadPair();
    Click(plug->tableButton);
    ASSERT_TRUE(plug->tableWindow->Shown());
    EXPECT_TRUE(IsWindowVisible(plug->tableWindow->Window()));
    // It opens at (50, 50) on the screen, 510 x 500, wherever the main window stands.
    RECT r{};
    GetWindowRect(plug->tableWindow->Window(), &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 560);
    EXPECT_EQ(r.bottom, 550);
    EXPECT_EQ(Cell(*plug, 0, rq::GridModel::kHeaderIndex), "time [sec]");
    EXPECT_EQ(Cell(*plug, 1, 100), "20000.000");

    // A unit chosen in the main window: the table shows the same axis.
    Pick(plug->xUnitList, "msec");
    EXPECT_EQ(Cell(*plug, 0, rq::GridModel::kHeaderIndex), "time [ms]");
    EXPECT_EQ(Cell(*plug, 0, 48), "1.000");
    // A new rate: the table's axes follow it.
    Commit(plug->sampleRateBox.Window(), "24000");
    EXPECT_EQ(plug->tableWindow->state.sampleRate, 24000);
    EXPECT_EQ(Cell(*plug, 0, 48), "2.000");
    Click(plug->tableButton);
    EXPECT_FALSE(plug->tableWindow->Shown());
    EXPECT_FALSE(IsWindowVisible(plug->tableWindow->Window()));
}

}  // namespace
