// The grid control, the paging boxes and the table window on real windows under Wine: the
// scroll bar and the column drag through real messages, the boxes' commits and wheel, the
// window's tabs, refusals, paging, roll-up, layout and export through the dialog seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordingMessages.h"
#include "SaveSafety.h"
#include "TableFixture.h"
#include "TestSupport.h"
#include "table/DlgTableType.h"
#include "ui/Module.h"

namespace {

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// A hidden top-level parent that records the value messages of the boxes.
struct Parent {
    HWND hwnd = nullptr;
    static inline std::vector<std::pair<WPARAM, LPARAM>> values;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == rq::kEditBoxValue) values.emplace_back(w, l);
        return DefWindowProcA(h, m, w, l);
    }
    Parent() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = rq::ModuleInstance();
        wc.lpszClassName = "TableTestParent";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "TableTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 700,
                               nullptr, nullptr, rq::ModuleInstance(), nullptr);
        values.clear();
    }
    ~Parent() { DestroyWindow(hwnd); }
};

bool Visible(HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0; }

bool HasVBar(HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL) != 0; }

RECT Outer(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

TEST(GridWindow, ScrollBarComesAndGoesAndTheOuterSizeStays) {
    Parent p;
    rq::GridWindow g;
    ASSERT_TRUE(g.Create(p.hwnd, 0, 0, 300, 200));
    char cls[64] = {};
    GetClassNameA(g.Window(), cls, sizeof cls);
    EXPECT_STREQ(cls, "QV_GRIDWIN_KXIR");
    g.MakeHeaderRow();
    // 129 rows of 14 pixels do not fit 200.
    EXPECT_TRUE(HasVBar(g.Window()));
    const RECT before = Outer(g.Window());
    g.SetRowCount(5, true);
    EXPECT_FALSE(HasVBar(g.Window()));
    const RECT after = Outer(g.Window());
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

    g.SetRowCount(100, true);
    ASSERT_TRUE(HasVBar(g.Window()));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(g.Window(), SB_VERT, &si);
    EXPECT_EQ(si.nMax, 100 * 14);
    EXPECT_EQ(static_cast<int>(si.nPage), g.Model().ClientHeight());
    // Three line-downs, a page down, then a wheel notch away from the user.
    for (int i = 0; i < 3; ++i) SendMessageA(g.Window(), WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(g.Window(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(g.Model().ScrollPos(), 35);
    EXPECT_EQ(GetScrollPos(g.Window(), SB_VERT), 35);
    SendMessageA(g.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(g.Model().ScrollPos(), 15);
    EXPECT_EQ(GetScrollPos(g.Window(), SB_VERT), 15);
}

TEST(GridWindow, AHeaderEdgeDragsItsColumnAndTextIsDrawn) {
    Parent p;
    rq::GridWindow g;
    ASSERT_TRUE(g.Create(p.hwnd, 0, 0, 400, 300));
    g.MakeHeaderRow();
    g.SetRowCount(4, false);
    SendMessageA(g.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 5));
    EXPECT_TRUE(g.Model().Dragging());
    SendMessageA(g.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 5));
    SendMessageA(g.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5));  // too narrow
    SendMessageA(g.Window(), WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
    EXPECT_FALSE(g.Model().Dragging());
    EXPECT_EQ(g.Model().ColumnWidth(0), 120);
    g.SetRowCount(8, false);
    EXPECT_EQ(g.Model().FindRow(6)->cells[0].width, 120);

    // Row 1 spans y 28 .. 42 (under the header and row 0); its text inks some pixels.
    auto ink = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 3; x < 117; ++x)
                if (GetPixel(g.PictureDc(), x, y) != RGB(255, 255, 255)) ++n;
        return n;
    };
    g.Redraw(true);
    const int blank = ink(30, 41);
    g.SetCellText(0, 1, "12345.678");
    g.Redraw(true);
    EXPECT_GT(ink(30, 41), blank + 10);
}

// What a copy would put on the clipboard (the tests never touch the real one: other runs
// share it).
struct RecordedCopies final : rq::CopyTarget {
    std::vector<std::string> texts;
    bool Put(HWND, const std::string& text) override {
        texts.push_back(text);
        return true;
    }
};

// Selecting as in a spreadsheet: click, drag, shift-click, a right click, Ctrl+A; Ctrl+C and
// the menu's "Copy" hand the selection over as tab-separated rows; selected cells are drawn
// in the highlight colour.
TEST(GridWindow, CellsAreSelectedWithTheMouseAndCopiedAsTabSeparatedText) {
    Parent p;
    rq::GridWindow g;
    RecordedCopies copies;
    g.copyTarget = &copies;
    ASSERT_TRUE(g.Create(p.hwnd, 0, 0, 400, 300));
    g.MakeHeaderRow();
    g.SetRowCount(5, false);  // header and four data rows; columns at 0..80, 80..160
    g.SetCellText(0, rq::GridModel::kHeaderIndex, "time [sec]");
    g.SetCellText(1, rq::GridModel::kHeaderIndex, "IR");
    for (int r = 0; r < 4; ++r) {
        g.SetCellText(0, r, std::to_string(r).c_str());
        g.SetCellText(1, r, std::to_string(10 * r).c_str());
    }
    g.Redraw(true);
    const HWND w = g.Window();
    auto press = [&](int x, int y, WPARAM keys = 0) {
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
    };
    auto release = [&](int x, int y) {
        SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
    };
    auto copy = [&] {
        SendMessageA(w, WM_CHAR, 3, 0);  // Ctrl+C
        return copies.texts.empty() ? std::string("<nothing>") : copies.texts.back();
    };
    const COLORREF highlight = RGB(150, 180, 255);
    // Nothing selected: nothing copied, the cells white, "Copy" grayed.
    SendMessageA(w, WM_CHAR, 3, 0);
    EXPECT_TRUE(copies.texts.empty());
    EXPECT_EQ(GetPixel(g.PictureDc(), 75, 20), RGB(255, 255, 255));
    HMENU menu = g.MakeContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_NE(GetMenuState(menu, rq::kGridCopyCommand, MF_BYCOMMAND) & MF_GRAYED, 0u);
    char item[32] = {};
    GetMenuStringA(menu, rq::kGridCopyCommand, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "Copy");
    DestroyMenu(menu);

    // A click on data row 0 (y 14 .. 28), a drag down to row 2 in the second column.
    press(40, 20);
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 35));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 50));
    release(120, 50);
    EXPECT_EQ(copy(), "0\t0\r\n1\t10\r\n2\t20\r\n");
    EXPECT_EQ(GetPixel(g.PictureDc(), 75, 20), highlight);
    EXPECT_EQ(GetPixel(g.PictureDc(), 75, 62), RGB(255, 255, 255));  // row 3: not selected
    // The pointer moving without the button changes nothing.
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(120, 65));
    EXPECT_EQ(copy(), "0\t0\r\n1\t10\r\n2\t20\r\n");
    // Shift-click on the header of the second column: from the anchor up to the header.
    press(120, 5, MK_SHIFT);
    release(120, 5);
    EXPECT_EQ(copy(), "time [sec]\tIR\r\n0\t0\r\n");
    // A right click outside the selection selects that cell; the menu's Copy copies it.
    SendMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(120, 62));
    menu = g.MakeContextMenu();
    EXPECT_EQ(GetMenuState(menu, rq::kGridCopyCommand, MF_BYCOMMAND) & MF_GRAYED, 0u);
    DestroyMenu(menu);
    SendMessageA(w, WM_COMMAND, rq::kGridCopyCommand, 0);
    EXPECT_EQ(copies.texts.back(), "30\r\n");
    // Ctrl+A: everything, the header first.
    SendMessageA(w, WM_CHAR, 1, 0);
    EXPECT_EQ(copy(), "time [sec]\tIR\r\n0\t0\r\n1\t10\r\n2\t20\r\n3\t30\r\n");
    // Fewer rows: the selection goes, and the highlight with it.
    g.SetRowCount(3, true);
    EXPECT_EQ(GetPixel(g.PictureDc(), 75, 20), RGB(255, 255, 255));
    const size_t before = copies.texts.size();
    SendMessageA(w, WM_CHAR, 3, 0);
    EXPECT_EQ(copies.texts.size(), before);
}

TEST(GridWindow, TheClassLivesAsLongAsItsLastGrid) {
    Parent p;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    {
        rq::GridWindow a, b;
        ASSERT_TRUE(a.Create(p.hwnd, 0, 0, 100, 100));
        ASSERT_TRUE(b.Create(p.hwnd, 0, 0, 100, 100));
        EXPECT_EQ(rq::GridWindow::LiveCount(), 2);
        a.Destroy();
        EXPECT_TRUE(GetClassInfoExA(rq::ModuleInstance(), rq::kGridWindowClassName, &wc));
    }
    EXPECT_EQ(rq::GridWindow::LiveCount(), 0);
    EXPECT_FALSE(GetClassInfoExA(rq::ModuleInstance(), rq::kGridWindowClassName, &wc));
}

TEST(EditBox, ReturnAndTheWheelCommitClampedValues) {
    Parent p;
    ShowWindow(p.hwnd, SW_SHOW);
    SetForegroundWindow(p.hwnd);
    Pump();
    rq::EditBox box;
    ASSERT_TRUE(box.Create("500", p.hwnd, 10, 10, 60, 30, RGB(200, 200, 200), nullptr));
    box.SetRange(30, 4096);
    ASSERT_NE(box.Edit(), nullptr);
    EXPECT_NE(GetPropA(box.Edit(), "AN_WP"), nullptr);
    struct Case {
        const char* typed;
        int value;
    } cases[] = {{"1200", 1200}, {"5", 30}, {"999999999999", 4096}, {"", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Parent::values.clear();
        SendMessageA(box.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        EXPECT_TRUE(Visible(box.Edit()));
        SetWindowTextA(box.Edit(), c.typed);
        SendMessageA(box.Edit(), WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_FALSE(Visible(box.Edit()));
        Pump();
        ASSERT_EQ(Parent::values.size(), 1u);  // once, although the EDIT lost the focus too
        EXPECT_EQ(static_cast<int>(Parent::values[0].first), c.value);
        EXPECT_EQ(reinterpret_cast<HWND>(Parent::values[0].second), box.Window());
        EXPECT_EQ(box.Value(), c.value);
        char shown[32] = {};
        GetWindowTextA(box.Window(), shown, sizeof shown);  // what tools find it by
        EXPECT_EQ(std::atoi(shown), c.value);
    }
    // Focus leaving the EDIT commits as well.
    Parent::values.clear();
    SendMessageA(box.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SetWindowTextA(box.Edit(), "77");
    SetFocus(p.hwnd);
    Pump();
    ASSERT_EQ(Parent::values.size(), 1u);
    EXPECT_EQ(static_cast<int>(Parent::values[0].first), 77);
    // The wheel: +1 away from the user, -1 towards, clamped.
    box.SetValue(4096);
    Parent::values.clear();
    POINT pt{5, 5};
    ClientToScreen(box.Window(), &pt);
    SendMessageA(box.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
    SendMessageA(box.Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
    Pump();
    ASSERT_EQ(Parent::values.size(), 2u);
    EXPECT_EQ(static_cast<int>(Parent::values[0].first), 4096);
    EXPECT_EQ(static_cast<int>(Parent::values[1].first), 4095);
}

// The paging boxes look like fields one types into: a sunken edge, the EDIT inside it.
TEST(EditBox, HasASunkenEdgeWithItsEditInside) {
    Parent p;
    rq::EditBox box;
    ASSERT_TRUE(box.Create("500", p.hwnd, 10, 10, 60, 30, RGB(200, 200, 200), nullptr));
    EXPECT_NE(GetWindowLongA(box.Window(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    RECT outer = Outer(box.Window()), client{}, edit{};
    GetClientRect(box.Window(), &client);
    EXPECT_EQ(outer.right - outer.left, 50);
    EXPECT_EQ(client.right, 50 - 2 * GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(client.bottom, 20 - 2 * GetSystemMetrics(SM_CYEDGE));
    GetWindowRect(box.Edit(), &edit);
    EXPECT_EQ(edit.right - edit.left, client.right);
    EXPECT_EQ(edit.bottom - edit.top, client.bottom);
}

// ---- the table window ---------------------------------------------------------------------

class ScriptedExport final : public rq::ExportDialog {
public:
    std::deque<rq::ExportChoice> answers;  // empty: cancel
    std::vector<int> offered;              // the preselected filter of each call
    bool Ask(HWND, int filterIndex, rq::ExportChoice& choice) override {
        offered.push_back(filterIndex);
        if (answers.empty()) return false;
        choice = answers.front();
        answers.pop_front();
        return true;
    }
};

class Host final : public rq::TableHost {
public:
    rqtest::TableRig rig{1000};
    rqtest::RecordingMessages messages;
    std::vector<int> modal;
    rq::TableContext TableData() override { return rig.Context(); }
    rq::Messages& TableMessages() override { return messages; }
    rq::Progress& TableProgress() override { return rig.quiet; }
    void TableModalState(int s) override { modal.push_back(s); }
};

class TableWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<double> x(1200);
        for (int i = 0; i < 1200; ++i) x[i] = i * 0.001;
        host.rig.Load(0, x);
        table.exportDialog = &dialog;
        ASSERT_TRUE(
            table.Create(nullptr, parent.hwnd, 50, 50, 650, 550, RGB(212, 208, 200), 1000, &host));
    }
    void Pick(HWND list, int position) {
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        SendMessageA(table.Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        Pump();
    }
    int Selected(HWND list) { return static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0)); }
    std::string Cell(int column, int row) {
        return rqtest::CellOf(table.grid.Model(), column, row);
    }
    std::string Text(HWND h) {
        char t[256] = {};
        GetWindowTextA(h, t, sizeof t);
        return t;
    }

    Parent parent;
    Host host;
    ScriptedExport dialog;
    rq::DlgTableType table;
};

TEST_F(TableWindow, StartsHiddenWithItsControlsAndFillsWhenShown) {
    EXPECT_FALSE(IsWindowVisible(table.Window()));
    EXPECT_EQ(Text(table.Window()), "Table Window");
    EXPECT_EQ(Text(table.exportButton), "Export");
    ASSERT_EQ(SendMessageA(table.tabSelector, CB_GETCOUNT, 0, 0), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(SendMessageA(table.tabSelector, CB_GETITEMDATA, i, 0), rq::TableTabs()[i].id);
    EXPECT_STREQ(table.pageCountLabel.Text(), "/1");
    EXPECT_STREQ(table.rowsBox.Text(), "500");

    table.Show();
    EXPECT_TRUE(IsWindowVisible(table.Window()));
    EXPECT_STREQ(table.pageCountLabel.Text(), "/3");
    EXPECT_EQ(table.pageBox.Maximum(), 3);
    EXPECT_EQ(Cell(0, rq::GridModel::kHeaderIndex), "time [sec]");
    EXPECT_EQ(Cell(1, 2), "0.002");
    // The page box's value message moves to page 3: elements 1000 .. 1199, then empty rows.
    SendMessageA(table.Window(), rq::kEditBoxValue, 3,
                 reinterpret_cast<LPARAM>(table.pageBox.Window()));
    EXPECT_EQ(Cell(1, 0), "1.000");
    EXPECT_EQ(Cell(1, 200), "");
    // More rows per page: one page; the page box follows.
    SendMessageA(table.Window(), rq::kEditBoxValue, 4096,
                 reinterpret_cast<LPARAM>(table.rowsBox.Window()));
    EXPECT_STREQ(table.pageCountLabel.Text(), "/1");
    EXPECT_STREQ(table.pageBox.Text(), "1");
    EXPECT_EQ(table.grid.Model().RowCount(), 1201);

    // Closing hides and keeps the window.
    SendMessageA(table.Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(table.Window()));
    EXPECT_FALSE(table.Shown());
    EXPECT_FALSE(IsWindowVisible(table.Window()));
}

// A page of the table copies whole into a spreadsheet: Ctrl+A, Ctrl+C on the grid.
TEST_F(TableWindow, APageCopiesWithItsHeaderAsTabSeparatedText) {
    RecordedCopies copies;
    table.grid.copyTarget = &copies;
    table.Show();
    Pump();
    SendMessageA(table.grid.Window(), WM_CHAR, 1, 0);
    SendMessageA(table.grid.Window(), WM_CHAR, 3, 0);
    ASSERT_EQ(copies.texts.size(), 1u);
    const std::string& text = copies.texts[0];
    const std::string start = "time [sec]\tIR\r\n0.000\t0.000\r\n0.001\t0.001\r\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 501u);  // the header and the page's 500 rows
    EXPECT_NE(text.find("0.499\t0.499\r\n"), std::string::npos);
    // The last page of 200 rows: its empty tail is not copied.
    table.state.SetPage(3);
    table.Fill();
    SendMessageA(table.grid.Window(), WM_CHAR, 1, 0);
    SendMessageA(table.grid.Window(), WM_CHAR, 3, 0);
    ASSERT_EQ(copies.texts.size(), 2u);
    const std::string& last = copies.texts[1];
    const std::string end = "1.198\t1.198\r\n1.199\t1.199\r\n";
    ASSERT_GE(last.size(), end.size());
    EXPECT_EQ(last.substr(last.size() - end.size()), end);
}

TEST_F(TableWindow, PairTabsAndTheRightChannelNeedARightImpulseResponse) {
    table.Show();
    Pick(table.tabSelector, 6);  // "Binaural [Time]"
    ASSERT_EQ(host.messages.shown.size(), 1u);
    EXPECT_EQ(host.messages.shown[0].text, rq::kNoRightChannelText);
    EXPECT_EQ(host.messages.shown[0].caption, "Warning");
    EXPECT_EQ(Selected(table.tabSelector), 0);
    EXPECT_EQ(table.state.currentTab, rq::kTabTime);
    Pick(table.channelSelector, 1);  // "Right": back to "Left", no message
    EXPECT_EQ(Selected(table.channelSelector), 0);
    EXPECT_EQ(host.messages.shown.size(), 1u);

    host.rig.Load(1, std::vector<double>(1200, 0.25));
    Pick(table.channelSelector, 1);
    EXPECT_EQ(table.state.channel, 1);
    EXPECT_EQ(Cell(1, 0), "0.250");
    Pick(table.tabSelector, 6);
    EXPECT_EQ(table.state.currentTab, rq::kTabBinauralTime);
    EXPECT_EQ(table.state.previousTab, rq::kTabTime);
    EXPECT_FALSE(IsWindowEnabled(table.channelSelector));
    EXPECT_EQ(Cell(0, rq::GridModel::kHeaderIndex), "lag [ms]");
    Pick(table.tabSelector, 0);
    EXPECT_TRUE(IsWindowEnabled(table.channelSelector));
    EXPECT_EQ(Cell(1, 0), "0.250");  // still the right channel
}

TEST_F(TableWindow, RollsUpOnACaptionDoubleClickAndKeepsItsMinimumLayout) {
    table.Show();
    const RECT full = Outer(table.Window());
    SendMessageA(table.Window(), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_TRUE(table.RolledUp());
    EXPECT_LT(Outer(table.Window()).bottom - Outer(table.Window()).top, full.bottom - full.top);
    SendMessageA(table.Window(), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_FALSE(table.RolledUp());
    EXPECT_EQ(Outer(table.Window()).bottom - Outer(table.Window()).top, full.bottom - full.top);

    // Narrow: the controls are laid out for 460 pixels; the grid leaves the bottom strip.
    SetWindowPos(table.Window(), nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{}, button{}, grid{};
    GetClientRect(table.Window(), &client);
    GetWindowRect(table.exportButton, &button);
    MapWindowPoints(nullptr, table.Window(), reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, rq::DlgTableType::kMinLayoutWidth - 70);
    GetWindowRect(table.grid.Window(), &grid);
    EXPECT_EQ(grid.bottom - grid.top, client.bottom - rq::DlgTableType::kStripHeight);
}

TEST_F(TableWindow, ExportWritesTheWholeTabAndSaysWhenItCouldNot) {
    const std::string dir = rqtest::TempDir("tablewin");
    table.Show();
    // Cancelled: nothing written, the host told around the dialog all the same.
    EXPECT_EQ(table.Export(), 0);
    EXPECT_EQ(host.modal, (std::vector<int>{0, 1}));
    EXPECT_TRUE(IsWindowEnabled(parent.hwnd));

    dialog.answers.push_back({dir + "\\ir", 3});
    EXPECT_EQ(table.Export(), 1);
    const std::vector<unsigned char> bytes = rqtest::ReadBytes(dir + "\\ir.m");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("time_axis = [0.0000000,\r\n0.0010000,\r\n", 0), 0u);
    // Every element, not the page: 1200 axis lines and 1200 sample lines.
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 2u * 1200 - 1);
    EXPECT_EQ(table.state.exportFilterIndex, 3);
    dialog.answers.push_back({dir + "\\again.txt", 3});
    table.Export();
    EXPECT_EQ(dialog.offered.back(), 3);  // the last filter is offered first
    EXPECT_TRUE(std::filesystem::exists(dir + "\\again.txt"));

    // A folder that is not there: the user is told, with the name.
    host.messages.shown.clear();
    dialog.answers.push_back({dir + "\\missing\\x", 1});
    EXPECT_EQ(table.Export(), 1);
    EXPECT_TRUE(table.lastExportFailed);
    ASSERT_EQ(host.messages.shown.size(), 1u);
    EXPECT_EQ(host.messages.shown[0].caption, "Warning");
    EXPECT_NE(host.messages.shown[0].text.find(dir + "\\missing\\x.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "\\missing"));
    std::filesystem::remove_all(dir);
}

// The export over every save-safety case (SaveSafety.h) but the empty channel.
TEST_F(TableWindow, ExportKeepsWhatTheUserHad) {
    table.Show();
    const std::string fresh = rqtest::TempDir("tablewin-ref");
    dialog.answers.push_back({fresh + "\\reference.txt", 1});
    ASSERT_EQ(table.Export(), 1);
    ASSERT_FALSE(table.lastExportFailed);
    const std::vector<unsigned char> reference = rqtest::ReadBytes(fresh + "\\reference.txt");
    rqtest::RemoveTree(fresh);
    rqtest::ForEachSaveCase(".txt", false, reference,
                            [&](const rqtest::SaveCaseRow&, const rqtest::SaveSetup& setup) {
                                host.messages.shown.clear();
                                dialog.answers.push_back({setup.path, 1});
                                table.Export();
                                Pump();
                                return rqtest::SaveOutcome{!table.lastExportFailed,
                                                           rqtest::Told(host.messages.Texts())};
                            });
}

}  // namespace
