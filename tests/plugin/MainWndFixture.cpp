#include "MainWndFixture.h"

#include <cstdio>
#include <cstring>

namespace mwtest {

std::vector<HostCall> gHostCalls;
namespace {
HWND gParent = nullptr;
}

int32_t FakeHost(QVEffect*, int32_t code, int32_t a, int32_t b) {
    gHostCalls.push_back({code, a, b, gParent ? IsWindowEnabled(gParent) != 0 : true});
    switch (code) {
        case kHostQuery: return a == 0 ? 7 : 48000;
        case kHostQuerySampleFormat: return 1;
        default: return 0;
    }
}

ScriptedDialogs::Answer ScriptedDialogs::Choose(std::string path, int type, int rate, int count,
                                                int openAll) {
    return [=](const rq::FileDialogRequest& r, rq::FileChoice& c) {
        c.path = path;
        c.type = type;
        if (r.options) {
            // What the hook's OK leaves in the local options.
            r.options->sampleRate = rate > 0 ? rate : 44100;
            r.options->channelCount = count;
            r.options->openAll = openAll;
        }
        return true;
    };
}

bool ScriptedDialogs::Run(std::deque<Answer>& q, const rq::FileDialogRequest& r,
                          rq::FileChoice& c) {
    seen.push_back({r.title ? r.title : "", r.filterIndex, r.options != nullptr,
                    parent ? IsWindowEnabled(parent) != 0 : true});
    if (q.empty()) return false;
    Answer a = q.front();
    q.pop_front();
    return a(r, c);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void MainWnd::SetUp() {
    gHostCalls.clear();
    parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    gParent = parent;
    plug = std::make_unique<PlugIn>(FakeHost, 0, parent);
    ASSERT_NE(plug->mainWnd, nullptr);
    plug->messages = &messages;
    plug->fileDialogs = &dialogs;
    dialogs.parent = parent;
    dir = rqtest::TempDir("mainwnd");
    Pump();
}

void MainWnd::TearDown() {
    plug.reset();
    gParent = nullptr;
    if (parent) DestroyWindow(parent);
    Pump();
}

void MainWnd::LoadThroughButton(int c, const std::string& path, int type) {
    dialogs.opens.push_back(ScriptedDialogs::Choose(path, type));
    Click(plug->loadButtons[c]);
}

void MainWnd::LoadPair(int samples) {
    std::vector<short> left(samples, 0), right(samples, 0);
    left[100] = 20000;
    left[101] = -9000;
    right[130] = 16000;
    right[131] = -7000;
    LoadThroughButton(0, WriteWave16(dir + "\\left.wav", left, 48000), rq::kFileWave16);
    LoadThroughButton(1, WriteWave16(dir + "\\right.wav", right, 48000), rq::kFileWave16);
    ASSERT_EQ(plug->store[0].sampleCount, samples);
    ASSERT_EQ(plug->store[1].sampleCount, samples);
}

void MainWnd::Click(HWND button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowEnabled(button)) << "clicking a disabled control";
    SendMessageA(button, BM_CLICK, 0, 0);
    Pump();
}

void MainWnd::Pick(HWND list, const char* text) {
    LRESULT i = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(text));
    ASSERT_NE(i, CB_ERR) << text;
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(plug->mainWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    Pump();
}

void MainWnd::Commit(HWND box, const char* text) {
    SetWindowTextA(box, text);
    SendMessageA(plug->mainWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), rq::kNumberBoxCommit),
                 reinterpret_cast<LPARAM>(box));
    Pump();
}

void MainWnd::ResizeClient(int width, int height) {
    RECT r = {0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(plug->mainWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(plug->mainWnd, GWL_EXSTYLE)));
    SetWindowPos(plug->mainWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

RECT MainWnd::ClientPos(HWND child) const {
    RECT r = {};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, plug->mainWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<std::string> MainWnd::ListTexts(HWND list) const {
    std::vector<std::string> out;
    LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char buf[256] = {};
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

std::vector<int> MainWnd::ListData(HWND list) const {
    std::vector<int> out;
    LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        out.push_back(
            static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    return out;
}

std::string MainWnd::SelectedText(HWND list) const {
    LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return "";
    char buf[256] = {};
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}

std::string WriteWave16(const std::string& path, const std::vector<short>& s, int rate) {
    const uint32_t data = static_cast<uint32_t>(s.size() * 2);
    std::vector<unsigned char> b;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * 2), 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (short v : s) put(static_cast<uint16_t>(v), 2);
    EXPECT_TRUE(rqtest::WriteBytes(path, b));
    return path;
}

void WriteDoubles(const std::string& path, const std::vector<double>& v) {
    std::vector<unsigned char> b(v.size() * sizeof(double));
    std::memcpy(b.data(), v.data(), b.size());
    EXPECT_TRUE(rqtest::WriteBytes(path, b));
}

}  // namespace mwtest
