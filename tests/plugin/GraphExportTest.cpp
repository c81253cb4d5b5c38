// The graph's commands on the plug-in: "S" saving the picture through the dialog seam (the
// name rules, a file another program holds open, a failed creation, the capture size), and a
// marker dragged with real mouse messages reaching the channel and its label.
#include <algorithm>
#include <cstring>

#include "MainWndFixture.h"
#include "SaveSafety.h"

namespace mwtest {
namespace {

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST_F(MainWnd, SaveGraphBitmapNamesAndHeader) {
    LoadPair();
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {{"shot", "shot.bmp"}, {"shot.png", "shot.png"}, {"a.b\\c", ""}};
    CreateDirectoryA((dir + "\\a.b").c_str(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.saves.push_back(ScriptedDialogs::Choose(dir + "\\" + c.typed, 1));
        gHostCalls.clear();
        EXPECT_EQ(plug->SaveGraphBitmap(), 1);
        const std::string path = dir + "\\" + (*c.written ? c.written : "a.b\\c.bmp");
        const auto b = rqtest::ReadBytes(path);
        ASSERT_GT(b.size(), 54u);
        EXPECT_EQ(b[0], 'B');
        // The graph's rectangle less its 2-pixel border.
        const int w = plug->graphRect.right - plug->graphRect.left - 2;
        const int h = plug->graphRect.bottom - plug->graphRect.top - 2;
        EXPECT_EQ(U32(b, 18), static_cast<std::uint32_t>(w));
        EXPECT_EQ(U32(b, 22), static_cast<std::uint32_t>(h));
        EXPECT_EQ(w, plug->graph->BackBufferWidth());
        if (b[28] == 32) {
            EXPECT_EQ(U32(b, 10), 54u);
            EXPECT_EQ(b.size(), 54u + 4u * w * h);
        }
        ASSERT_FALSE(dialogs.seen.empty());
        EXPECT_EQ(dialogs.seen.back().title, "Save File");
        EXPECT_FALSE(dialogs.seen.back().parentEnabled);
        ASSERT_EQ(gHostCalls.size(), 2u);
        EXPECT_EQ(gHostCalls[0].a, 0);
        EXPECT_EQ(gHostCalls[1].a, 1);
    }
    EXPECT_TRUE(messages.shown.empty());
    // Cancelled: nothing is written, nothing is said.
    EXPECT_EQ(plug->SaveGraphBitmap(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWnd, SaveGraphBitmapRefusesAFileHeldOpenAndReplacesOneThatIsNot) {
    LoadPair();
    const std::string path = dir + "\\held.bmp";
    ASSERT_TRUE(rqtest::WriteBytes(path, {'o', 'l', 'd'}));
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    dialogs.saves.push_back(ScriptedDialogs::Choose(path, 1));
    EXPECT_EQ(plug->SaveGraphBitmap(), 0);
    CloseHandle(held);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No Write: File Used in other application");
    EXPECT_EQ(messages.shown[0].caption, "Warning");
    EXPECT_EQ(rqtest::ReadBytes(path), (std::vector<unsigned char>{'o', 'l', 'd'}));

    dialogs.saves.push_back(ScriptedDialogs::Choose(path, 1));
    EXPECT_EQ(plug->SaveGraphBitmap(), 1);
    EXPECT_EQ(rqtest::ReadBytes(path)[0], 'B');
    EXPECT_EQ(messages.shown.size(), 1u);
}

// The system's own error number and text, and one box for each later step, which fails in
// turn: the three writes to a file that did not open. Nothing is left in the folder.
TEST_F(MainWnd, SaveGraphBitmapReportsAFailedCreation) {
    LoadPair();
    dialogs.saves.push_back(ScriptedDialogs::Choose(dir + "\\missing\\x.bmp", 1));
    EXPECT_EQ(plug->SaveGraphBitmap(), 0);
    auto text = [](DWORD code) {
        char t[512] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), t, sizeof t, nullptr);
        std::string s = t;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
            s.pop_back();
        return s;
    };
    const std::vector<std::string> want = {
        "CreateFile failed with error 3: " + text(ERROR_PATH_NOT_FOUND),
        "WriteFile failed with error 6: " + text(ERROR_INVALID_HANDLE),
        "WriteFile failed with error 6: " + text(ERROR_INVALID_HANDLE),
        "WriteFile failed with error 6: " + text(ERROR_INVALID_HANDLE)};
    EXPECT_EQ(messages.Texts(), want);
    for (const auto& m : messages.shown) EXPECT_EQ(m.caption, "Error");
    EXPECT_FALSE(text(ERROR_PATH_NOT_FOUND).empty());
    // The graph goes on as before.
    EXPECT_EQ(plug->graph->Redraw(), 1);
}

// "S" over every save-safety case (SaveSafety.h) but the empty channel, which it does not save.
TEST_F(MainWnd, SaveGraphBitmapKeepsWhatTheUserHad) {
    LoadPair();
    const std::string fresh = dir + "\\reference.bmp";
    dialogs.saves.push_back(ScriptedDialogs::Choose(fresh, 1));
    ASSERT_EQ(plug->SaveGraphBitmap(), 1);
    const std::vector<unsigned char> reference = rqtest::ReadBytes(fresh);
    for (const rqtest::SaveCaseRow& row : rqtest::SaveCases()) {
        if (row.kase == rqtest::SaveCase::EmptyChannel) continue;
        SCOPED_TRACE(row.name);
        const rqtest::SaveSetup setup = rqtest::MakeSaveCase(row.kase, ".bmp");
        if (!setup.skip.empty()) {
            std::printf("  skipped %s: %s\n", row.name, setup.skip.c_str());
            rqtest::CleanSaveCase(setup);
            continue;
        }
        messages.shown.clear();
        dialogs.saves.push_back(ScriptedDialogs::Choose(setup.path, 1));
        const int r = plug->SaveGraphBitmap();
        Pump();
        std::string told;
        for (const std::string& t : messages.Texts()) told += t + "\n";
        rqtest::CheckSave(row.kase, row.written, setup, {r == 1, told}, reference);
        if (row.kase == rqtest::SaveCase::ReadOnlyFile) {
            EXPECT_EQ(told.rfind("CreateFile failed with error 5: ", 0), 0u) << told;
        }
        rqtest::CleanSaveCase(setup);
    }
}

TEST_F(MainWnd, SaveButtonOfTheGraphAsksForTheFile) {
    LoadPair();
    Click(plug->graph->ToolbarButton(7));
    ASSERT_EQ(dialogs.seen.size(), 3u);  // two loads, then the picture
    EXPECT_EQ(dialogs.seen.back().title, "Save File");
}

TEST_F(MainWnd, ToolbarButtonsShowTheirOwnPictures) {
    auto image = [&](int i) {
        return SendMessageA(plug->graph->ToolbarButton(i), BM_GETIMAGE, IMAGE_BITMAP, 0);
    };
    std::vector<LRESULT> seen;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const LRESULT h = image(i);
        EXPECT_NE(h, 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0);
        seen.push_back(h);
    }
    // "W" shows the picture of the scheme it is in.
    Click(plug->graph->ToolbarButton(6));
    EXPECT_NE(image(6), seen[6]);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), image(6)), 0);
    Click(plug->graph->ToolbarButton(6));
    EXPECT_EQ(image(6), seen[6]);
}

TEST_F(MainWnd, DraggedArrivalMarkerMovesTheChannelAndItsLabel) {
    LoadPair(4800);
    // "Show Arrival" on: its empty caption beside it is not shown over the box's values.
    Click(plug->optionControls[2]);
    ASSERT_EQ(plug->options.showArrival, 1);
    EXPECT_EQ(GetWindowLongA(plug->optionLabels[2].Window(), GWL_STYLE) & WS_VISIBLE, 0);
    const rq::GraphModel& m = plug->graph->Model();
    const int from = m.ArrivalMarkerColumns()[0];
    ASSERT_GT(from, 0);
    HWND g = plug->graph->Window();
    const int y = m.PlotRect().top + 40, to = from + 60;
    SendMessageA(g, WM_MOUSEMOVE, 0, MAKELPARAM(from, y));
    SendMessageA(g, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, y));
    SendMessageA(g, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, y));
    SendMessageA(g, WM_LBUTTONUP, 0, MAKELPARAM(to, y));
    Pump();
    const int want = static_cast<int>(m.PixelToX(to) * 48000);
    EXPECT_NEAR(plug->store[0].arrivalIndex, want, 1);
    EXPECT_EQ(plug->store[1].arrivalIndex, 130);
    char text[200] = {};
    GetWindowTextA(plug->optionControls[2], text, sizeof text);
    char l[32];
    std::snprintf(l, sizeof l, "L: %.5f", plug->store[0].arrivalIndex / 48000.0);
    EXPECT_NE(std::string(text).find(l), std::string::npos) << text;
}

}  // namespace
}  // namespace mwtest
