// PlugIn: construction and destruction, the host slots, the state restore, and OnChanged and
// the hooks through which the portable state and the view runner reach the windows.
#include "plugin/PlugIn.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ui/Module.h"

namespace {

constexpr int kMainTemplate = 101;
constexpr int kStripHeight = 162;
constexpr int kFirstHeight = 720;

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
    : QVEffect(callback, context, parent), rq::PlugInState(AskHost(this)) {
    messages = &win32Messages_;
    fileDialogs = &win32Dialogs_;
    entryDialogs = &win32EntryDialogs_;
    faceColour_ = GetSysColor(COLOR_BTNFACE);
    faceBrush_.Reset(CreateSolidBrush(faceColour_));

    mainWnd = CreateDialogParamA(rq::ModuleInstance(), MAKEINTRESOURCEA(kMainTemplate), parent,
                                 MainDlgProc, reinterpret_cast<LPARAM>(this));
    win32Messages_.owner = mainWnd;
    win32EntryDialogs_.owner = mainWnd;
    if (!mainWnd) return;
    GetClientRect(mainWnd, &clientRect);
    graphRect = {clientRect.left, clientRect.top, clientRect.right,
                 clientRect.bottom - kStripHeight - 1};
    stripRect = {clientRect.left, clientRect.bottom - kStripHeight, clientRect.right,
                 clientRect.bottom};

    // The graph first: the controls of the strip sit below it.
    graph = std::make_unique<rq::Graph2D>();
    if (graph->Create(graphRect.left, graphRect.top, graphRect.right - graphRect.left,
                      graphRect.bottom - graphRect.top, mainWnd, this, nullptr, 1.0f) != 0) {
        graph.reset();
    } else {
        rq::GraphModel& m = graph->Model();
        m.SetTitle("IR");
        m.SetXLabel("Time");
        m.SetXUnit("sec");
        m.SetYLabel("Amplitude");
        m.whiteBackground = false;
        m.showGrid = true;
        m.showLegend = true;
        m.SetRange(currentRange[0], currentRange[1], currentRange[2], currentRange[3], false);
        graph->SetActions(&graphActions_);
        graph->Redraw();
        // The operations build on the graph's model under the progress bar.
        viewGraph = &m;
        viewProgress = &progressBar;
    }

    CreateControls();
    CreateFilterWindow();
    CreateTableWindow();
    Create3DView();

    // The first layout: client width by 720 pixels, without moving the window.
    SetWindowPos(mainWnd, nullptr, 0, 0, clientRect.right - clientRect.left, kFirstHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (graph) graph->Redraw();
}

PlugIn::~PlugIn() {
    viewGraph = nullptr;
    viewProgress = nullptr;
    if (graph) {
        graph->RemoveAllSets();
        graph->Destroy();
        graph.reset();
    }
    if (filterWindow) filterWindow->Destroy();
    filterWindow.reset();
    DestroyTableWindow();
    if (view3d) {
        view3d->Destroy();
        view3d.reset();
    }
    DestroyOptionsPanel();
    DestroyControls();
    progressBar.Destroy();
    InvalidateChannel(0, rq::kInvalidateNewData);
    InvalidateChannel(1, rq::kInvalidateNewData);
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
        Call(kHostWriteChunk, size,
             static_cast<int32_t>(reinterpret_cast<intptr_t>(block.data() + off)));
        off += size;
    }
}

void PlugIn::LoadState() {
    std::vector<unsigned char> block(rq::kStateBytes, 0);
    int off = 0;
    for (int size : kChunkSizes) {
        Call(kHostReadChunk, size,
             static_cast<int32_t>(reinterpret_cast<intptr_t>(block.data() + off)));
        off += size;
    }
    // The view is built once, when the restore is done.
    rq::PlugInState::Command command(*this);
    RestoreState(block.data(), static_cast<int>(block.size()));
}

void PlugIn::OnChanged(unsigned changes) {
    // ---- at once: the controls that show the state
    if ((changes & rq::kChangedFirstLoad) && !controlsShownEnabled_) EnableControls();
    if (changes & (rq::kChangedControls | rq::kChangedPair)) ShowControls();
    if (changes & rq::kChangedFamily) ShowFamily();
    if (changes & rq::kChangedView) {
        ShowView();
        BuildOptionsPanel();
    }
    if (changes & rq::kChangedUnitLists) ShowUnitLists();
    if (changes & rq::kChangedRate) {
        QVEffect::sampleRate = SampleRate();
        if (tableWindow) tableWindow->SetSampleRate(Rate());
    }
    if (changes & (rq::kChangedRate | rq::kChangedBandList)) ShowPanelForRate();
    // The filter window shows the loaded channels and the settings a new rate held.
    if ((changes & rq::kChangedFilter) && filterWindow)
        filterWindow->ShowChannel(filterWindow->CurrentChannel());

    // ---- after the build: the windows that show results
    if ((changes & rq::kRefresh3DRate) && view3d) view3d->SetSampleRate(Rate());
    if ((changes & rq::kRefresh3DChannels) && view3d) view3d->ChannelsChanged();
    if (changes & (rq::kRefresh3D | rq::kRefresh3DSteps))
        Refresh3DView((changes & rq::kRefresh3DSteps) != 0);
    if (changes & rq::kRefreshTable) RefreshTable();
}

void PlugIn::Create3DView() {
    RECT frame{};
    GetWindowRect(mainWnd, &frame);
    auto w = std::make_unique<rq::Dlg3DType>();
    const rq::View3DInputs in{&store, &engine, &maxLagSamples, &messages};
    const int left = frame.left + 40, top = frame.top + 40;
    if (w->Create(faceColour_, in, mainWnd, left, top, left + 720, top + 560, Rate(),
                  mainFont_.Get()))
        view3d = std::move(w);
}

void PlugIn::Refresh3DView(bool rebuildSteps) {
    if (!view3d || !view3d->Shown()) return;
    view3d->ChannelsChanged();
    if (rebuildSteps) view3d->RebuildStepsList();
    view3d->Refresh();
}

void PlugIn::Toggle3DView() {
    if (!view3d) return;
    if (view3d->Shown()) {
        view3d->Hide();
        return;
    }
    if (!CanShowWaterfall()) return;
    view3d->ChannelsChanged();
    view3d->Show();
}

void PlugIn::ShowChannelName(int channel, const char* text) {
    if (channel >= 0 && channel < 2) fileNameLabels[channel].SetText(text);
}

void PlugIn::CreateFilterWindow() {
    // Hidden, owned by the main window, a little inside its top left corner.
    RECT main = {};
    if (mainWnd) GetWindowRect(mainWnd, &main);
    RECT outer = {0, 0, rq::kFilterClientWidth, rq::kFilterClientHeight};
    AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, 0);
    filterWindow = std::make_unique<rq::DlgFilter>();
    if (!filterWindow->Create(this, mainWnd, main.left + 40, main.top + 40,
                              outer.right - outer.left, outer.bottom - outer.top, mainFont_.Get()))
        filterWindow.reset();
}

void PlugIn::BringMainWindowForward() {
    if (mainWnd) SetForegroundWindow(mainWnd);
}

void PlugIn::ShowArrivalLabel(const char* text) {
    // The "Show Arrival" box is the third control of the time view's panel.
    if (panelViewCode == 0 && optionControls[2]) SetWindowTextA(optionControls[2], text);
}

void PlugIn::EnableLogScale(bool enabled) {
    if (logBox) EnableWindow(logBox, enabled ? TRUE : FALSE);
}

void PlugIn::RedrawGraph() {
    if (!graph) return;
    ++graphRedraws;
    graph->Redraw();
}

bool PlugIn::ReadLagBox(double& ms) {
    if (!lagBox || !lagBox->Window()) return false;
    ms = lagBox->GetValue();
    return true;
}

void PlugIn::BracketModal(bool begin) {
    // Every modal file dialog: the host's window is disabled and told (code 128) around it.
    HWND host = mainWnd ? GetParent(mainWnd) : nullptr;
    if (!host) host = parentWindow;
    if (begin) {
        if (host) EnableWindow(host, FALSE);
        Call(kHostModalState, 0, 0);
    } else {
        Call(kHostModalState, 1, 0);
        if (host) EnableWindow(host, TRUE);
    }
}
