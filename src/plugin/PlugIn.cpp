#include "plugin/PlugIn.h"

#include <cstring>
#include <new>

#include "ui/Module.h"

namespace {

constexpr int kMainTemplate = 101;
constexpr int kStripHeight = 162;
constexpr int kMinLayoutWidth = 710;

}  // namespace

rq::HostAnswers PlugIn::AskHost(QVEffect* self) {
    // Runs after the effect base is built and before the state: the state's tables depend
    // on the rate and the sample format.
    self->hostValue = self->Call(kHostQuery, 0, 1);
    self->sampleRate = self->Call(kHostQuery, 1, 1);
    int format = self->Call(kHostQuerySampleFormat, 1, 0);
    return {self->sampleRate, format};
}

PlugIn::PlugIn(HostCallback callback, int32_t context, HWND parent)
    : QVEffect(callback, context, parent),
      rq::PlugInState(AskHost(this)) {
    messages = &win32Messages_;

    mainWnd = CreateDialogParamA(rq::ModuleInstance(), MAKEINTRESOURCEA(kMainTemplate), parent,
                                 MainDlgProc, reinterpret_cast<LPARAM>(this));
    win32Messages_.owner = mainWnd;
    if (!mainWnd) return;
    GetClientRect(mainWnd, &clientRect);
    graphRect = {clientRect.left, clientRect.top, clientRect.right,
                 clientRect.bottom - kStripHeight - 1};
    stripRect = {clientRect.left, clientRect.bottom - kStripHeight, clientRect.right,
                 clientRect.bottom};

    // The channels' file-name labels (the full control strip comes with the main window).
    for (int c = 0; c < 2; ++c) {
        fileNameLabels[c] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT,
                                            0, 0, 10, 20, mainWnd, nullptr,
                                            rq::ModuleInstance(), nullptr);
    }

    // The first layout: client width by 720 pixels, without moving the window.
    SetWindowPos(mainWnd, nullptr, 0, 0, clientRect.right - clientRect.left, 720,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

PlugIn::~PlugIn() {
    for (HWND& h : fileNameLabels) {
        if (h) DestroyWindow(h);
        h = nullptr;
    }
    if (mainWnd) {
        SetWindowLongPtrA(mainWnd, GWLP_USERDATA, 0);
        DestroyWindow(mainWnd);
        mainWnd = nullptr;
    }
}

void* PlugIn::DeletingDestructor(unsigned flags) {
    this->~PlugIn();
    if (flags & 1) ::operator delete(this);
    return this;
}

void PlugIn::GetName(char* buffer) {
    if (buffer) std::memcpy(buffer, "Ressoquarian", 12);
}

bool PlugIn::Slot5(int32_t, int32_t, int32_t) { return true; }
int32_t PlugIn::Slot8(int32_t, int32_t) { return Slot6(); }
int32_t PlugIn::Slot9(int32_t, int32_t) { return Slot7(); }
int32_t PlugIn::Slot12(int32_t, int32_t, int32_t) { return -1; }
HWND PlugIn::GetMainWindow() { return mainWnd; }

void PlugIn::SetHostValue(int32_t value, int32_t kind) {
    if (kind == 1 && value != hostValue) hostValue = value;
}

void PlugIn::SaveState() {
    std::vector<unsigned char> block = SerializeState();
    int off = 0;
    for (int size : kChunkSizes) {
        Call(kHostWriteChunk, size, static_cast<int32_t>(reinterpret_cast<intptr_t>(block.data() + off)));
        off += size;
    }
}

void PlugIn::LoadState() {
    std::vector<unsigned char> block(rq::kStateBytes, 0);
    int off = 0;
    for (int size : kChunkSizes) {
        Call(kHostReadChunk, size, static_cast<int32_t>(reinterpret_cast<intptr_t>(block.data() + off)));
        off += size;
    }
    RestoreState(block.data(), static_cast<int>(block.size()));
}

void PlugIn::SetSampleRate(int rate) {
    rq::PlugInState::SetSampleRate(rate);
    QVEffect::sampleRate = PlugInState::sampleRate;
}

void PlugIn::EnableControls() {
    // The main window's analysis controls arrive with the control strip; this is where
    // they are switched on after the first load.
    controlsEnabled = 1;
}

void PlugIn::ShowChannelName(int channel, const char* text) {
    if (channel >= 0 && channel < 2 && fileNameLabels[channel])
        SetWindowTextA(fileNameLabels[channel], text);
}

void PlugIn::OnFirstLoad() { EnableControls(); }

void PlugIn::RunCurrentView() {
    // The analysis runner draws the current view here.
}

void PlugIn::LayoutMainWindow(int width, int height, int sizeType) {
    if (sizeType != 0) {
        clientRect = {0, 0, width > kMinLayoutWidth ? width : kMinLayoutWidth, height};
    } else {
        RECT rc;
        GetClientRect(mainWnd, &rc);
        clientRect.top = rc.top;
        clientRect.bottom = rc.bottom;
        if (width > kMinLayoutWidth) {
            clientRect.left = rc.left;
            clientRect.right = rc.right;
        }
    }
    const RECT& c = clientRect;
    graphRect = {c.left, c.top, c.right, c.bottom - kStripHeight - 1};
    stripRect = {c.left, c.bottom - kStripHeight, c.right, c.bottom};
    const int s = stripRect.top;
    const int nameWidth = c.right - c.left - 365;
    if (fileNameLabels[0]) MoveWindow(fileNameLabels[0], c.left + 230, s + 93, nameWidth, 20, TRUE);
    if (fileNameLabels[1]) MoveWindow(fileNameLabels[1], c.left + 230, s + 114, nameWidth, 20, TRUE);
}

INT_PTR CALLBACK PlugIn::MainDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, lp);
        if (HICON icon = LoadIconA(rq::ModuleInstance(), MAKEINTRESOURCEA(129)))
            SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        return TRUE;
    }
    auto* self = reinterpret_cast<PlugIn*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return FALSE;  // messages before the object is attached are ignored
    switch (msg) {
        case WM_SIZE:
            if (!self->mainWnd) self->mainWnd = hwnd;
            self->LayoutMainWindow(LOWORD(lp), HIWORD(lp), static_cast<int>(wp));
            return TRUE;
        case WM_COMMAND:
            // The system menu's close arrives as IDCANCEL: the window's life is the
            // plug-in's, so it stays open.
            return TRUE;
        case WM_CLOSE:
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return TRUE;
        }
        default:
            return FALSE;
    }
}
