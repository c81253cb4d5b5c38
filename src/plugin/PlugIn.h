// PlugIn: the one object of the plug-in. The effect base (what the host sees) comes first,
// then the portable state; this class adds the windows and the host crossings.
//
// The windows decide nothing: a handler reads its control and calls one operation of the
// portable state (plugin/PlugInState.h), and OnChanged shows what the state then says
// changed: the controls at once, the table and the 3D window after the command's build.
//
// Where things are:
//   PlugIn.cpp        construction and destruction, host slots, state restore, OnChanged and
//                     the view hooks
//   MainWindow.cpp    the control strip: creation, LayoutMainWindow, unit and measurement
//                     lists, EnableControls and the controls that follow the state
//   Dispatch.cpp      the main window procedure, HandleCommand, HandleAppMessage
//   OptionsPanel.cpp  BuildOptionsPanel and the commands of its controls
//   FileCommands.cpp  LoadFile, SaveChannel, the common dialogs and the open dialog's hook
//   GraphCommands.cpp the graph's actions (saved ranges, zoom steps) and SaveGraphBitmap
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "filter/DlgFilter.h"
#include "graph2d/Graph2D.h"
#include "host/QVEffect.h"
#include "plugin/FileDialogs.h"
#include "plugin/PlugInState.h"
#include "plugin/Win32EntryDialogs.h"
#include "plugin/Win32Messages.h"
#include "table/DlgTableType.h"
#include "ui/Controls.h"
#include "ui/GdiOwners.h"
#include "ui/NumberBox.h"
#include "ui/PrgBar.h"
#include "ui/TextLineWnd.h"
#include "ui/ToolTips.h"
#include "ui/WindowMessages.h"
#include "view3d/Dlg3DType.h"

// The main window's private messages (from the graph, and the 3D refresh).
using rq::kMsgArrivalMoved;
using rq::kMsgBackgroundChanged;
using rq::kMsgRefresh3D;
using rq::kMsgSelectorMoved;

class PlugIn;

// The graph's toolbar, wheel, band and pan land in the plug-in state (GraphCommands.cpp).
class PlugInGraphActions final : public rq::GraphActions {
public:
    explicit PlugInGraphActions(PlugIn& p) : p_(p) {}
    void SaveViewRange(double x0, double x1, double y0, double y1) override;
    void ZoomXIn(bool redraw, double x) override;
    void ZoomXOut(bool redraw, double x) override;
    void ZoomYIn(double y) override;
    void ZoomYOut(double y) override;
    void ZoomHome() override;
    void Redraw() override;
    // Dragged markers arrive as the graph's messages 0x8003 / 0x8004.
    void ArrivalMarkerMoved() override {}
    void SelectorMarkerMoved() override {}
    void SaveBitmap() override;

private:
    PlugIn& p_;
};

class PlugIn final : public QVEffect, public rq::PlugInState {
public:
    PlugIn(HostCallback callback, int32_t context, HWND parent);
    ~PlugIn();

    // Slots the plug-in overrides.
    void* RQ_THISCALL DeletingDestructor(unsigned flags) override;
    void RQ_THISCALL GetName(char* buffer) override;
    bool RQ_THISCALL Slot5(int32_t, int32_t, int32_t) override;
    int32_t RQ_THISCALL Slot8(int32_t a, int32_t b) override;
    int32_t RQ_THISCALL Slot9(int32_t a, int32_t b) override;
    int32_t RQ_THISCALL Slot12(int32_t, int32_t, int32_t) override;
    HWND RQ_THISCALL GetMainWindow() override;
    void RQ_THISCALL SaveState() override;
    void RQ_THISCALL LoadState() override;
    void RQ_THISCALL SetHostValue(int32_t value, int32_t kind) override;

    // The rate lives twice (the host's copy on the effect base); OnChanged keeps them equal.
    int Rate() const { return SampleRate(); }

    // ---- main window (MainWindow.cpp)
    void EnableControls();
    // The unit lists of the current view (the state's UpdateUnitLists, then shown).
    void FillUnitLists();
    void FillMonoMeasurements();
    void FillBinauralMeasurements();
    void LayoutMainWindow(int width, int height, int sizeType);
    // The smallest outer size the user can give the main window: a client as wide as the
    // layout's least width and as high as the control strip, so every control stays on it.
    POINT MinimumWindowSize() const;

    // ---- dispatch (Dispatch.cpp)
    void HandleCommand(HWND control, WPARAM wParam);
    int HandleAppMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- options panel (OptionsPanel.cpp)
    void BuildOptionsPanel();

    // ---- files (FileCommands.cpp)
    int LoadFile(int channel);     // 1 loaded, 0 not
    int SaveChannel(int channel);  // 1 written, 0 not, -1 cancelled at the warning

    // ---- the graph's picture (GraphCommands.cpp)
    // "S": asks for a bitmap file name and saves the graph's picture. 1 written, 0 not.
    int SaveGraphBitmap();
    // The save dialog's part: 1 with `path` (".bmp" added to a name typed without an
    // extension), 0 when cancelled or refused (a file another program holds open).
    int AskBitmapName(std::string& path);

    // ---- views
    // The view runner on the graph's model with the progress bar, once the command ends (the
    // state's RequestBuild; the runner redraws once).
    void BuildView() { RequestBuild(); }
    // Graph redraws, ever (tests check that a change redraws once).
    int graphRedraws = 0;

    rq::FileDialogs* fileDialogs = nullptr;  // never null; tests replace it

    // ---- table window (TableWindow.cpp)
    std::unique_ptr<rq::DlgTableType> tableWindow;  // created hidden with the main window
    void ToggleTable();  // the "Tabular" button
    // ---- 3D window (PlugIn.cpp)
    // The "3D View" button: shows the window, or hides it when shown.
    void Toggle3DView();
    std::unique_ptr<rq::Dlg3DType> view3d;  // hidden until "3D View"

    // ---- windows (all owned; the controls are children of mainWnd)
    HWND mainWnd = nullptr;  // the main dialog (template 101)
    std::unique_ptr<rq::Graph2D> graph;
    rq::PrgBar progressBar;
    rq::NumberBox sampleRateBox;
    std::unique_ptr<rq::DlgFilter> filterWindow;  // hidden until "Filter"; null if not made

    HWND timeButton = nullptr, fftButton = nullptr, phaseButton = nullptr, otherButton = nullptr;
    HWND monoBinauralList = nullptr, measurementList = nullptr;
    HWND loadButtons[2] = {}, saveButtons[2] = {}, clearButtons[2] = {};
    HWND normalizeBoxes[2] = {};
    HWND refreshButton = nullptr, diffButton = nullptr, addButton = nullptr, invertBox = nullptr;
    rq::ToolTips pictureTips;  // say what the picture buttons do
    HWND xUnitList = nullptr, yUnitList = nullptr;
    HWND gridBox = nullptr, logBox = nullptr;
    HWND filterButton = nullptr, view3DButton = nullptr, tableButton = nullptr;
    rq::TextLineWnd channelCaptions[2];
    rq::TextLineWnd fileNameLabels[2];
    rq::TextLineWnd xCaption, yCaption, rateCaption;

    // The options panel: four captions and up to four controls (the lag box apart).
    rq::TextLineWnd optionLabels[4];
    HWND optionControls[4] = {};
    std::unique_ptr<rq::NumberBox> lagBox;  // the binaural lag views
    int panelViewCode = -1;                 // view the panel was built for; -1 none
    rq::OptionContent optionContent[4] = {};  // what each option control holds

    RECT clientRect = {};  // main window client rectangle
    RECT graphRect = {};   // client left, top, right, bottom - 163
    RECT stripRect = {};   // client left, bottom - 162, right, bottom

protected:
    void ShowChannelName(int channel, const char* text) override;
    // What the state changed: the controls that show it at once, the table and the 3D
    // window after the command's build (the one place they are refreshed from).
    void OnChanged(unsigned changes) override;
    void ShowArrivalLabel(const char* text) override;
    void EnableLogScale(bool enabled) override;
    void RedrawGraph() override;
    bool ReadLagBox(double& ms) override;
    void BringMainWindowForward() override;

private:
    static rq::HostAnswers AskHost(QVEffect* self);
    static INT_PTR CALLBACK MainDlgProc(HWND, UINT, WPARAM, LPARAM);
    INT_PTR HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // MainWindow.cpp
    void CreateControls();
    void DestroyControls();
    HWND MakeControl(const char* cls, const char* text, DWORD style, int id, int width, int height);
    void PlaceControls();
    // The controls that show the state: enabled and ticked states, the rate box.
    void ShowControls();
    // The view buttons' ticks, the measurement list's and the log box's enabled states.
    void ShowView();
    // The Mono / Binaural choice and the family the measurement list holds.
    void ShowFamily();
    void ShowUnitLists();
    bool controlsShownEnabled_ = false;  // EnableControls ran
    int listFamily_ = 0;                 // the family the measurement list holds (1 binaural)

    // OptionsPanel.cpp
    void DestroyOptionsPanel();
    void PlaceOptionsPanel(bool fromLayout);  // false: a panel just built
    void FillBandFilterList(HWND list);
    void FillFftList(HWND list);
    // The rate-dependent contents of the panel (band and FFT lists, the lag box).
    void ShowPanelForRate();
    bool HandleOptionCommand(const rq::CommandOf& command);

    void Create3DView();
    // The 3D window recomputes what it shows from the channels, when it is shown; with
    // `rebuildSteps` its Steps list first follows the channels' lengths (OnChanged only).
    void Refresh3DView(bool rebuildSteps);

    // TableWindow.cpp
    void CreateTableWindow();
    void DestroyTableWindow();
    // Refills the table when it is shown (OnChanged, after the command's build).
    void RefreshTable();
    std::unique_ptr<rq::TableHost> tableHost_;  // what the table window reads of us

    void BracketModal(bool begin);  // host callback 128 and the parent's enabled state

    PlugInGraphActions graphActions_{*this};
    rq::Win32Messages win32Messages_;
    rq::Win32FileDialogs win32Dialogs_;
    rq::Win32EntryDialogs win32EntryDialogs_;
    rq::FontOwner mainFont_;      // "Palatino" 14 for every native control
    rq::BrushOwner faceBrush_;    // button face
    COLORREF faceColour_ = 0;     // button face colour, the background of the labels
    rq::BitmapOwner bitmaps_[6];  // 119, 120, 121, 125, 126, 128

    // PlugIn.cpp: the filter window, a view of the state's filter chain.
    void CreateFilterWindow();
};
