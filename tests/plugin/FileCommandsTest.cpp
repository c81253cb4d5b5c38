// Loading and saving through the dialog seam, and the open dialog's hook on its own.
#include <cstring>

#include "MainWndFixture.h"
#include "SaveSafety.h"
#include "ir/FileIo.h"

#include <commdlg.h>
#include "ui/Module.h"

namespace mwtest {
namespace {

int Count128(const std::vector<HostCall>& calls, int a) {
    int n = 0;
    for (const HostCall& c : calls) n += c.code == kHostModalState && c.a == a;
    return n;
}

TEST_F(MainWnd, DatFileIsReadAsDoubles) {
    const std::vector<double> v = {0.0, 0.25, -0.5, 0.125, 1e-3, 0.0, 0.75, -0.0625};
    WriteDoubles(dir + "\\doubles.dat", v);
    dialogs.opens.push_back(
        ScriptedDialogs::Choose(dir + "\\doubles.dat", rq::kFileFloat64, 22050));
    Click(plug->loadButtons[0]);
    ASSERT_EQ(plug->store[0].sampleCount, 8);
    EXPECT_EQ(plug->store[0].loadedSamples, v);
    EXPECT_EQ(plug->Rate(), 22050);
    // Only the successful load writes the dialog's options back.
    EXPECT_EQ(plug->openOptions.rawSampleRate, 22050);
    EXPECT_EQ(plug->openOptions.filterIndex, rq::kFileFloat64);
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].title, "Load File");
    EXPECT_TRUE(dialogs.seen[0].hadOptions);
    // The host's window is disabled around the dialog and told so with code 128.
    EXPECT_FALSE(dialogs.seen[0].parentEnabled);
    EXPECT_EQ(Count128(gHostCalls, 0), 1);
    EXPECT_EQ(Count128(gHostCalls, 1), 1);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(MainWnd, EightBitPairFillsBothChannelsOnlyWithOpenAll) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 64; ++i) {
        bytes.push_back(static_cast<unsigned char>(i));        // left
        bytes.push_back(static_cast<unsigned char>(200 - i));  // right
    }
    ASSERT_TRUE(rqtest::WriteBytes(dir + "\\pair.i08", bytes));
    struct Case {
        int count, openAll;
        int left, right;  // samples expected per channel
    } cases[] = {{2, 1, 64, 64}, {1, 0, 128, 0}};
    for (const Case& k : cases) {
        plug->ClearChannel(0);
        plug->ClearChannel(1);
        dialogs.opens.push_back(
            ScriptedDialogs::Choose(dir + "\\pair.i08", rq::kFileInt8, 8000, k.count, k.openAll));
        Click(plug->loadButtons[0]);
        EXPECT_EQ(plug->store[0].sampleCount, k.left) << k.count;
        EXPECT_EQ(plug->store[1].sampleCount, k.right) << k.count;
    }
    EXPECT_EQ(plug->openOptions.rawChannelCount, 1);
}

TEST_F(MainWnd, CancelledOrFailedLoadChangesNothing) {
    Click(plug->loadButtons[0]);  // the queue is empty: the dialog is cancelled
    EXPECT_EQ(plug->store[0].sampleCount, 0);
    EXPECT_EQ(plug->controlsEnabled, 0);
    const rq::OpenOptions before = plug->openOptions;
    dialogs.opens.push_back(
        ScriptedDialogs::Choose(dir + "\\missing.f32", rq::kFileFloat32, 12345));
    Click(plug->loadButtons[0]);
    EXPECT_EQ(plug->store[0].sampleCount, 0);
    EXPECT_EQ(plug->openOptions.rawSampleRate, before.rawSampleRate);
    EXPECT_EQ(dialogs.seen.size(), 2u);  // a failure ends the loop: no second dialog
    EXPECT_EQ(Count128(gHostCalls, 0), Count128(gHostCalls, 1));
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(MainWnd, NewFilesMoveTheArrivalMarkersAndTheirLabel) {
    LoadPair(4800);
    Click(plug->optionControls[2]);  // "Show Arrival"
    rq::GraphModel& m = plug->graph->Model();
    EXPECT_DOUBLE_EQ(m.arrivalPos[0], 100 / 48000.0);
    EXPECT_DOUBLE_EQ(m.arrivalPos[1], 130 / 48000.0);

    // A new right file: its marker and the label follow at once.
    std::vector<short> later(4800, 0);
    later[500] = 18000;
    LoadThroughButton(1, WriteWave16(dir + "\\later.wav", later, 48000), rq::kFileWave16);
    ASSERT_EQ(plug->store[1].arrivalIndex, 500);
    EXPECT_DOUBLE_EQ(m.arrivalPos[1], 500 / 48000.0);
    char text[200] = {};
    GetWindowTextA(plug->optionControls[2], text, sizeof text);
    EXPECT_NE(std::strstr(text, "R: 0.01042"), nullptr) << text;

    // Dragging the left marker keeps the right channel's own arrival.
    m.arrivalPos[0] = 0.001;
    SendMessageA(plug->mainWnd, kMsgArrivalMoved, reinterpret_cast<WPARAM>(plug->graph->Window()),
                 0);
    EXPECT_EQ(plug->store[0].arrivalIndex, 48);
    EXPECT_EQ(plug->store[1].arrivalIndex, 500);
}

TEST_F(MainWnd, ALoadThatChangesTheRateBuildsAndRedrawsOnce) {
    LoadPair(4800);
    std::vector<short> x(4410, 0);
    x[50] = 12000;
    const int builds = plug->builds, redraws = plug->graphRedraws;
    LoadThroughButton(0, WriteWave16(dir + "\\cd.wav", x, 44100), rq::kFileWave16);
    ASSERT_EQ(plug->Rate(), 44100);
    EXPECT_EQ(plug->builds - builds, 1);
    EXPECT_EQ(plug->graphRedraws - redraws, 1);
    // The build saw the new rate: the curve of the new file ends at its last sample.
    EXPECT_DOUBLE_EQ(plug->graph->Model().Set(0)->x[4409], 4409 / 44100.0);
}

TEST_F(MainWnd, SessionAndAmbientTypesRefuseOtherFilesAndOfferTheOpenDialogAgain) {
    WriteDoubles(dir + "\\s.ses", {1.0});
    dialogs.opens.push_back(ScriptedDialogs::Choose(dir + "\\s.ses", rq::kFileSession));
    Click(plug->loadButtons[0]);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Waring");
    EXPECT_EQ(dialogs.seen.size(), 2u);
    EXPECT_EQ(plug->store[0].sampleCount, 0);
    EXPECT_EQ(plug->controlsEnabled, 0);
}

TEST_F(MainWnd, FilteredChannelWarnsBeforeLoading) {
    plug->filterApplied[0] = 1;
    WriteDoubles(dir + "\\f.f64", {0.5, 0.25});
    dialogs.opens.push_back(ScriptedDialogs::Choose(dir + "\\f.f64", rq::kFileFloat64, 48000));
    Click(plug->loadButtons[0]);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].text, "The filter dialog is active. The file will be modified");
    EXPECT_TRUE(messages.shown[0].ownerless);
}

TEST_F(MainWnd, SavingAppendsTheTypesExtensionAndReplacesAFile) {
    LoadPair(200);
    struct Case {
        const char* chosen;
        int type;
        const char* written;
    } cases[] = {
        {"out", 1, "out.wav"},
        {"out", 3, "out.i16"},
        {"out", 6, "out.f64"},
        {"named.f32", 5, "named.f32"},
        {"take.2\\out", 2, "take.2\\out.i08"},  // a dot in a folder is no extension
    };
    ASSERT_TRUE(CreateDirectoryA((dir + "\\take.2").c_str(), nullptr));
    for (const Case& k : cases) {
        const std::string written = dir + "\\" + k.written;
        ASSERT_TRUE(rqtest::WriteBytes(written, std::vector<unsigned char>(5000, 0xAB)));
        dialogs.saves.push_back(ScriptedDialogs::Choose(dir + "\\" + k.chosen, k.type));
        EXPECT_EQ(plug->SaveChannel(0), 1) << k.written;
        const size_t size = rqtest::ReadBytes(written).size();
        EXPECT_NE(size, 5000u) << k.written << " was not replaced";
        EXPECT_GT(size, 0u);
    }
    EXPECT_EQ(dialogs.seen.back().title, "Save As");
    EXPECT_FALSE(dialogs.seen.back().hadOptions);
}

// A typed extension of a saved format names the format, whatever type the list showed.
TEST_F(MainWnd, SavingUnderAnotherFormatsExtensionWritesThatFormat) {
    LoadPair(200);
    dialogs.saves.push_back(ScriptedDialogs::Choose(dir + "\\out.f64", rq::kFileWave16));
    EXPECT_EQ(plug->SaveChannel(0), 1);
    EXPECT_FALSE(rq::PathExists(dir + "\\out.f64.wav"));
    const std::vector<unsigned char> b = rqtest::ReadBytes(dir + "\\out.f64");
    ASSERT_EQ(b.size(), 200u * 8);
    std::vector<double> back(200);
    std::memcpy(back.data(), b.data(), b.size());
    EXPECT_EQ(back, plug->store[0].samples);
}

// Save IR through its dialog over every save-safety case (SaveSafety.h): what the user had is
// kept, and a refusal is told.
TEST_F(MainWnd, SaveIrKeepsWhatTheUserHad) {
    LoadPair(12000);
    const std::string fresh = dir + "\\reference.wav";
    dialogs.saves.push_back(ScriptedDialogs::Choose(fresh, rq::kFileWave16));
    ASSERT_EQ(plug->SaveChannel(0), 1);
    const std::vector<unsigned char> reference = rqtest::ReadBytes(fresh);
    for (const rqtest::SaveCaseRow& row : rqtest::SaveCases()) {
        SCOPED_TRACE(row.name);
        const rqtest::SaveSetup setup = rqtest::MakeSaveCase(row.kase, ".wav");
        if (!setup.skip.empty()) {
            std::printf("  skipped %s: %s\n", row.name, setup.skip.c_str());
            rqtest::CleanSaveCase(setup);
            continue;
        }
        // The empty channel is the right one, cleared; the left one is saved otherwise.
        const bool empty = row.kase == rqtest::SaveCase::EmptyChannel;
        if (empty) plug->ClearChannel(1);
        messages.shown.clear();
        const size_t dialogsBefore = dialogs.seen.size();
        dialogs.saves.push_back(ScriptedDialogs::Choose(setup.path, rq::kFileWave16));
        const int r = plug->SaveChannel(empty ? 1 : 0);
        Pump();
        std::string told;
        for (const std::string& t : messages.Texts()) told += t + "\n";
        rqtest::CheckSave(row.kase, row.written, setup, {r == 1, told}, reference);
        if (empty) {
            EXPECT_EQ(messages.Texts(), std::vector<std::string>{"There is no data to save"});
            EXPECT_EQ(dialogs.seen.size(), dialogsBefore);  // no dialog for nothing to save
            dialogs.saves.clear();
        }
        rqtest::CleanSaveCase(setup);
    }
}

TEST_F(MainWnd, SaveAsksFirstForAFilteredChannelAndStartsOnASavableType) {
    LoadPair(200);
    plug->filterApplied[1] = 1;
    messages.answers.push_back(rq::kAnswerCancel);
    EXPECT_EQ(plug->SaveChannel(1), -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The file has been changed.\nContinue to saved?");
    EXPECT_EQ(messages.shown[0].buttons, rq::MsgButtons::OkCancel);
    const size_t dialogsBefore = dialogs.seen.size();
    plug->openOptions.filterIndex = rq::kFileSession;
    messages.answers.push_back(rq::kAnswerOk);
    EXPECT_EQ(plug->SaveChannel(1), 0);  // cancelled in the dialog
    ASSERT_EQ(dialogs.seen.size(), dialogsBefore + 1);
    EXPECT_EQ(dialogs.seen.back().filterIndex, 1);
}

// ---- the open dialog's hook, on a modeless copy of its template

class OpenHook : public ::testing::Test {
protected:
    void Make(int type, int count, int rate, int openAll) {
        options = {rate, count, openAll, type};
        ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.nFilterIndex = static_cast<DWORD>(type);
        ofn.lCustData = reinterpret_cast<LPARAM>(&options);
        host = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 200, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        hook = CreateDialogParamA(rq::ModuleInstance(), MAKEINTRESOURCEA(rq::kOpenTemplate), host,
                                  reinterpret_cast<DLGPROC>(rq::OpenDialogHook),
                                  reinterpret_cast<LPARAM>(&ofn));
        ASSERT_NE(hook, nullptr);
    }
    void TearDown() override {
        if (host) DestroyWindow(host);
        Pump();
    }
    LRESULT Notify(UINT code, DWORD type) {
        ofn.nFilterIndex = type;
        OFNOTIFYW n = {};
        n.hdr.hwndFrom = host;
        n.hdr.code = code;
        n.lpOFN = &ofn;
        SetWindowLongPtrA(hook, DWLP_MSGRESULT, 0);
        SendMessageA(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
        return GetWindowLongPtrA(hook, DWLP_MSGRESULT);
    }
    // The control's own visible style: the test dialog itself is never shown.
    bool Shown(int id) {
        return (GetWindowLongA(GetDlgItem(hook, id), GWL_STYLE) & WS_VISIBLE) != 0;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(hook, id)) != 0; }

    rq::OpenDialogOptions options;
    OPENFILENAMEW ofn = {};
    HWND host = nullptr, hook = nullptr;
};

TEST_F(OpenHook, RawTypesShowTheirControls) {
    Make(rq::kFileWave16, 2, 48000, 1);
    EXPECT_FALSE(Shown(rq::kIdChannelList));
    EXPECT_FALSE(Enabled(rq::kIdRateEdit));
    char text[32] = {};
    GetDlgItemTextA(hook, rq::kIdRateEdit, text, sizeof text);
    EXPECT_STREQ(text, "48000");
    struct Case {
        DWORD type;
        bool raw;
    } cases[] = {{2, true}, {1, false}, {6, true}, {7, false}, {8, false}, {5, true}};
    for (const Case& k : cases) {
        Notify(CDN_TYPECHANGE, k.type);
        for (int id : {rq::kIdChannelCaption, rq::kIdChannelList, rq::kIdRateCaption,
                       rq::kIdRateEdit, rq::kIdOpenAll})
            EXPECT_EQ(Shown(id), k.raw) << k.type << " " << id;
        EXPECT_EQ(Enabled(rq::kIdRateEdit), k.raw);
        if (k.raw) {
            EXPECT_TRUE(Enabled(rq::kIdOpenAll));  // two channels selected
        }
    }
    // One channel: "Open all channel" is shown but off.
    SendDlgItemMessageA(hook, rq::kIdChannelList, CB_SETCURSEL, 0, 0);
    SendMessageA(hook, WM_COMMAND, MAKEWPARAM(rq::kIdChannelList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(hook, rq::kIdChannelList)));
    EXPECT_TRUE(Shown(rq::kIdOpenAll));
    EXPECT_FALSE(Enabled(rq::kIdOpenAll));
}

TEST_F(OpenHook, OkReadsTheRateWithItsFallback) {
    struct Case {
        const char* typed;
        int rate;
    } cases[] = {{"0", 44100},
                 {"abc", 44100},
                 {"-5", 44100},
                 {"22050", 22050},
                 {"1234567890123456789012345678901234567890123456789012345678901234", 44100}};
    for (const Case& k : cases) {
        Make(rq::kFileInt16, 2, 48000, 1);
        SetDlgItemTextA(hook, rq::kIdRateEdit, k.typed);
        EXPECT_EQ(Notify(CDN_FILEOK, rq::kFileInt16), 0) << k.typed;
        EXPECT_EQ(options.sampleRate, k.rate) << k.typed;
        EXPECT_EQ(options.channelCount, 2);
        EXPECT_EQ(options.openAll, 1);
        DestroyWindow(host);
        host = nullptr;
    }
}

TEST_F(OpenHook, EnterInTheRateBoxKeepsTheDialogOpen) {
    Make(rq::kFileInt16, 1, 48000, 0);
    ShowWindow(host, SW_SHOW);
    SetForegroundWindow(host);
    SetFocus(GetDlgItem(hook, rq::kIdRateEdit));
    ASSERT_EQ(GetFocus(), GetDlgItem(hook, rq::kIdRateEdit));
    SetDlgItemTextA(hook, rq::kIdRateEdit, "96000");
    EXPECT_EQ(Notify(CDN_FILEOK, rq::kFileInt16), 1);  // refused
    EXPECT_EQ(options.sampleRate, 48000);
    SetFocus(GetDlgItem(hook, rq::kIdChannelList));
    EXPECT_EQ(Notify(CDN_FILEOK, rq::kFileInt16), 0);
    EXPECT_EQ(options.sampleRate, 96000);
}

// The common dialog keeps the focus in its file-name field; the extension must not take it
// when it opens on a raw type with its controls shown.
TEST_F(OpenHook, OpeningOnARawTypeLeavesTheFocusInTheFileName) {
    for (DWORD type : {DWORD{rq::kFileInt16}, DWORD{rq::kFileWave16}}) {
        options = {48000, 2, 0, static_cast<int>(type)};
        ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.nFilterIndex = type;
        ofn.lCustData = reinterpret_cast<LPARAM>(&options);
        host = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 200,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        HWND fileName = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                        200, 20, host, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(host);
        SetFocus(fileName);
        ASSERT_EQ(GetFocus(), fileName);
        hook = CreateDialogParamA(rq::ModuleInstance(), MAKEINTRESOURCEA(rq::kOpenTemplate), host,
                                  reinterpret_cast<DLGPROC>(rq::OpenDialogHook),
                                  reinterpret_cast<LPARAM>(&ofn));
        ASSERT_NE(hook, nullptr);
        EXPECT_EQ(Shown(rq::kIdChannelList), type == rq::kFileInt16);
        EXPECT_EQ(GetFocus(), fileName) << type;
        DestroyWindow(host);
        host = nullptr;
    }
}

}  // namespace
}  // namespace mwtest
