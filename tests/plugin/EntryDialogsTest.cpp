// The entry dialogs on real windows (run modeless, pressed through their controls), and
// session and ambient files through the main window's load button with the dialog seam.
#include <cstring>
#include <string>

#include "EntryFiles.h"
#include "MainWndFixture.h"
#include "ScriptedEntryDialogs.h"
#include "plugin/Win32EntryDialogs.h"
#include "ui/Module.h"
#include "ui/TextLineWnd.h"

namespace mwtest {
namespace {

using rq::EntryOutcome;

std::string TextOf(HWND h) {
    char t[256] = {};
    GetWindowTextA(h, t, sizeof t);
    return t;
}

// A TextLineWnd label of the dialog (labels are BaseWnd windows holding their object).
const rq::TextLineWnd* Label(HWND dialog, int id) {
    HWND h = GetDlgItem(dialog, id);
    if (!h) return nullptr;
    auto* w = reinterpret_cast<const rq::BaseWnd*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    return static_cast<const rq::TextLineWnd*>(w);
}

class EntryDialog : public MainWnd {
protected:
    HWND Open(int templateId, DLGPROC proc) {
        ctx.centreOn = plug->mainWnd;
        HWND d = CreateDialogParamA(rq::ModuleInstance(), MAKEINTRESOURCEA(templateId),
                                    plug->mainWnd, proc, reinterpret_cast<LPARAM>(&ctx));
        EXPECT_NE(d, nullptr);
        dialogs_.push_back(d);
        return d;
    }
    void TearDown() override {
        for (HWND d : dialogs_) DestroyWindow(d);
        MainWnd::TearDown();
    }
    static void Press(HWND dialog, int id) {
        HWND c = GetDlgItem(dialog, id);
        ASSERT_NE(c, nullptr) << id;
        SendMessageA(c, BM_CLICK, 0, 0);
    }
    static bool Ticked(HWND dialog, int entry) {
        return SendDlgItemMessageA(dialog, rq::kIdEntryBox + entry, BM_GETCHECK, 0, 0) ==
               BST_CHECKED;
    }
    static std::string Counter(HWND dialog) {
        const rq::TextLineWnd* l = Label(dialog, rq::kIdEntryCounter);
        return l ? l->Text() : "";
    }
    static RECT Rect(HWND dialog, int id) {
        RECT r = {};
        HWND c = GetDlgItem(dialog, id);
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    rq::EntryDialogContext ctx;
    std::vector<HWND> dialogs_;
};

TEST_F(EntryDialog, SessionOfOneChannelOffersOnlyChannelZero) {
    rq::SessionDialogRequest r;
    r.path = "C:\\data\\one.ses";
    r.header.channelCount = 1;
    r.stored[0] = 3;  // not in the file
    ctx.session = &r;
    HWND d = Open(rq::kSessionTemplate, rq::SessionDialogProc);
    EXPECT_EQ(TextOf(d), "Load Session (one.ses)");
    RECT w, m;
    GetWindowRect(d, &w);
    GetWindowRect(plug->mainWnd, &m);
    EXPECT_EQ(w.right - w.left, 240);
    EXPECT_EQ(w.bottom - w.top, 205);
    EXPECT_LE(std::abs((w.left + w.right) - (m.left + m.right)), 1);
    EXPECT_LE(std::abs((w.top + w.bottom) - (m.top + m.bottom)), 1);

    EXPECT_EQ(Counter(d), "0/1");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, rq::kIdEntryBox + 0)));
    for (int i = 1; i < 8; ++i) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, rq::kIdEntryBox + i))) << i;
        EXPECT_EQ(Label(d, rq::kIdEntryLabel + i)->TextColour(), rq::kGreyedText) << i;
    }
    EXPECT_STREQ(Label(d, rq::kIdEntryLabel + 5)->Text(), "Channel 5");
    EXPECT_EQ(Rect(d, rq::kIdEntryBox + 5).left, 190);
    EXPECT_EQ(Rect(d, rq::kIdEntryBox + 5).top, 45);
    Press(d, rq::kIdEntryLoad);  // nothing ticked: nothing happens
    EXPECT_FALSE(ctx.ended);
    Press(d, rq::kIdEntryBox + 0);
    EXPECT_EQ(Counter(d), "1/1");
    Press(d, rq::kIdEntryLoad);
    EXPECT_TRUE(ctx.ended);
    EXPECT_EQ(ctx.outcome, EntryOutcome::kLoad);
    EXPECT_EQ(ctx.slots.slot[0], 0);
}

TEST_F(EntryDialog, SessionTicksTakeTwoSlotsAndTheButtonsEndAsTheySay) {
    rq::SessionDialogRequest r;
    r.path = "s.ses";
    r.header.channelCount = 8;
    r.stored[0] = 2;
    r.stored[1] = 5;
    struct Case {
        int button;
        EntryOutcome outcome;
    } cases[] = {{rq::kIdEntryLoad, EntryOutcome::kLoad},
                 {rq::kIdEntryOtherFile, EntryOutcome::kOtherFile},
                 {IDCANCEL, EntryOutcome::kCancelled}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        ctx = {};
        ctx.session = &r;
        HWND d = Open(rq::kSessionTemplate, rq::SessionDialogProc);
        EXPECT_TRUE(Ticked(d, 2) && Ticked(d, 5));
        EXPECT_EQ(Counter(d), "2/2");
        Press(d, rq::kIdEntryBox + 7);  // a third tick does not stay
        EXPECT_FALSE(Ticked(d, 7));
        EXPECT_EQ(Counter(d), "2/2");
        Press(d, rq::kIdEntryBox + 2);  // unticking the first moves the second up
        EXPECT_EQ(Counter(d), "1/2");
        Press(d, rq::kIdEntryBox + 7);
        EXPECT_EQ(ctx.slots.slot[0], 5);
        EXPECT_EQ(ctx.slots.slot[1], 7);
        if (k.button == IDCANCEL)
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);  // the close box and Escape
        else
            Press(d, k.button);
        EXPECT_TRUE(ctx.ended);
        EXPECT_EQ(ctx.outcome, k.outcome);
    }
}

TEST_F(EntryDialog, AmbientShowsTheCarTheListsAndTheStoredSeat) {
    rq::AmbientDialogRequest r;
    r.path = "C:\\cars\\demo.qsa";
    r.header.state = rq::AmbientHeaderState::kValid;
    r.header.carName = "Demo";
    r.header.secondText = "Sedan";
    r.stored[0] = 18;
    r.seat = 9;
    r.headPosition = 42;  // not in the list: "Standard"
    ctx.ambient = &r;
    HWND d = Open(rq::kAmbientTemplate, rq::AmbientDialogProc);
    EXPECT_EQ(TextOf(d), "Load Session (demo.qsa)");
    RECT w;
    GetWindowRect(d, &w);
    EXPECT_EQ(w.right - w.left, 390);
    EXPECT_EQ(w.bottom - w.top, 330);
    EXPECT_STREQ(Label(d, rq::kIdEntryHeader)->Text(), "Car : Demo Sedan");
    EXPECT_STREQ(Label(d, rq::kIdEntryLabel + 18)->Text(), "Left ear Total");
    EXPECT_EQ(Label(d, rq::kIdEntryLabel + 18)->FormatFlags() & DT_RIGHT, UINT{DT_RIGHT});
    EXPECT_EQ(Rect(d, rq::kIdEntryBox + 18).left, 341);
    EXPECT_EQ(Rect(d, rq::kIdEntryBox + 18).top, 190);
    EXPECT_EQ(Rect(d, rq::kIdEntryBox + 8).left, 177);
    EXPECT_TRUE(Ticked(d, 18));
    EXPECT_EQ(Counter(d), "1/2");

    HWND seat = GetDlgItem(d, rq::kIdSeatList), head = GetDlgItem(d, rq::kIdHeadList);
    EXPECT_EQ(ListTexts(head),
              (std::vector<std::string>{"45\xB0 Right", "30\xB0 Right", "15\xB0 Right", "Standard",
                                        "15\xB0 Left", "30\xB0 Left", "45\xB0 Left", "Elevation"}));
    EXPECT_EQ(ListData(head), (std::vector<int>{4, 5, 6, 0, 1, 2, 3, 7}));
    EXPECT_EQ(ListData(seat), (std::vector<int>{0, 8, 11, 10, 9, 14, 13, 12}));
    EXPECT_EQ(SelectedText(seat), "Row 1 - Right");
    EXPECT_EQ(SelectedText(head), "Standard");
    EXPECT_FALSE(IsWindowEnabled(head));  // head positions are the driver's only

    SendMessageA(seat, CB_SETCURSEL, 0, 0);  // "Driver"
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(rq::kIdSeatList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(seat));
    EXPECT_TRUE(IsWindowEnabled(head));
    SendMessageA(head, CB_SETCURSEL, 1, 0);  // 30 degrees right
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(rq::kIdHeadList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(head));
    EXPECT_EQ(ctx.seat, 0);
    EXPECT_EQ(ctx.headPosition, 5);
    Press(d, rq::kIdEntryBox + 3);
    Press(d, rq::kIdEntryLoad);
    EXPECT_EQ(ctx.outcome, EntryOutcome::kLoad);
    EXPECT_EQ(ctx.slots.slot[0], 18);
    EXPECT_EQ(ctx.slots.slot[1], 3);
}

TEST_F(EntryDialog, AmbientHeaderWarnsOfOtherFiles) {
    struct Case {
        rq::AmbientHeaderState state;
        const char* text;
    } cases[] = {{rq::AmbientHeaderState::kWrongType, "WARNING: The data type does not match!!"},
                 {rq::AmbientHeaderState::kNotFound, "File Not Found"}};
    for (const Case& k : cases) {
        rq::AmbientDialogRequest r;
        r.header.state = k.state;
        r.messages = &messages;
        messages.shown.clear();
        ctx = {};
        ctx.ambient = &r;
        HWND d = Open(rq::kAmbientTemplate, rq::AmbientDialogProc);
        EXPECT_STREQ(Label(d, rq::kIdEntryHeader)->Text(), k.text);
        EXPECT_FALSE(ctx.ended);  // the warning is up before the error box
        Pump();
        EXPECT_TRUE(ctx.ended);
        EXPECT_EQ(ctx.outcome, EntryOutcome::kCancelled);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Waring");
    }
}

// Session and ambient files through the load button, the entry dialogs scripted.
class EntryLoads : public MainWnd {
protected:
    void SetUp() override {
        MainWnd::SetUp();
        plug->entryDialogs = &entries;
    }
    rqtest::ScriptedEntryDialogs entries;
};

TEST_F(EntryLoads, ASessionPairLoadsAndReopensItsDialogFirst) {
    rqfixtures::SessionContents contents;
    contents.channels = 3;
    contents.length = 2000;
    contents.calibration = {90.0, 95.0, 99.0};
    const std::string path = dir + "\\pair.ses";
    ASSERT_TRUE(rqfixtures::WriteFile(path, rqfixtures::SessionBytes(contents)));

    // Cancelled entry dialog: the open dialog comes back (and is cancelled here).
    dialogs.opens.push_back(ScriptedDialogs::Choose(path, rq::kFileSession));
    Click(plug->loadButtons[0]);
    EXPECT_EQ(entries.sessions.size(), 1u);
    EXPECT_EQ(dialogs.seen.size(), 2u);
    EXPECT_EQ(plug->store[0].sampleCount, 0);

    dialogs.opens.push_back(ScriptedDialogs::Choose(path, rq::kFileSession));
    entries.answers.push_back(rqtest::ScriptedEntryDialogs::Load({2, 0}));
    Click(plug->loadButtons[0]);
    ASSERT_EQ(plug->store[0].sampleCount, 2000);
    ASSERT_EQ(plug->store[1].sampleCount, 2000);
    EXPECT_EQ(plug->store[0].splOffsetDb, 99.0);
    EXPECT_EQ(plug->openOptions.filterIndex, rq::kFileSession);
    EXPECT_TRUE(IsWindowEnabled(plug->invertBox));
    EXPECT_TRUE(IsWindowEnabled(plug->normalizeBoxes[1]));
    EXPECT_EQ(plug->fileNameLabels[1].Text(), path + " (Channel 0)");

    // Load on a channel from a session offers its entries first; cancelling it leads to the
    // open dialog.
    const size_t opens = dialogs.seen.size();
    Click(plug->loadButtons[1]);
    ASSERT_EQ(entries.sessions.size(), 3u);
    EXPECT_EQ(entries.sessions[2].stored[0], 2);
    EXPECT_EQ(entries.sessions[2].stored[1], 0);
    EXPECT_EQ(dialogs.seen.size(), opens + 1);
    EXPECT_EQ(plug->store[1].sampleCount, 2000);  // still there
}

}  // namespace
}  // namespace mwtest
