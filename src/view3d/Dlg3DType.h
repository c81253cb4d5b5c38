// Dlg3DType: the "3D Window", the OpenGL plot over a strip of controls (141 pixels) that
// choose the data kind and channel, the computation parameters, the drawing style and the
// X, Y and Z ranges, with the window's own progress bar.
//
// The window holds one Waterfall (view3d/Waterfall.h), which does the work; this class turns
// clicks, list changes and box edits into its calls and shows the results. It reads the
// channels and the gammatone bank through View3DInputs (read only); messages go through
// the Messages seam. The plot (KXIRg3Dlib) runs its own render thread and is destroyed
// first when the window goes.
#pragma once

#include <windows.h>

#include <memory>

#include "engine/ChannelStore.h"
#include "engine/Messages.h"
#include "engine/Results.h"
#include "ui/BaseWnd.h"
#include "ui/NumberBox.h"
#include "ui/PrgBar.h"
#include "ui/TextLineWnd.h"
#include "view3d/Graph3D.h"
#include "view3d/Waterfall.h"

namespace rq {

class DlgColorMap;

// What the window reads from the plug-in; all owned by the caller and alive as long as the
// window.
struct View3DInputs {
    const ChannelStore* store = nullptr;
    const ResultsEngine* engine = nullptr;  // its gammatone bank
    const int* maxLagSamples = nullptr;     // the lag range of the pair kinds, +- samples
    // The owner's message seam, read at each use (the owner may replace it).
    Messages* const* messages = nullptr;
};

inline constexpr int kStripHeight3D = 141;
inline constexpr int kMinWidth3D = 666, kMinHeight3D = 421;

class Dlg3DType : public BaseWnd {
public:
    Dlg3DType();
    ~Dlg3DType() override;

    // The hidden window, its plot, controls, progress bar and colour map editor, then the
    // lists, the matrix, the ranges and the plotted set of the defaults.
    bool Create(COLORREF background, const View3DInputs& inputs, HWND parent, int left, int top,
                int right, int bottom, int sampleRate, HFONT font);
    void Destroy();

    void Show();
    void Hide();
    bool Shown() const { return shown; }
    // ComputeData, ResetRanges, UpdatePlot.
    void Refresh();
    void SetSampleRate(int fs);
    void RebuildStepsList();
    void BuildParameterLists();
    int ComputeData();
    void ResetRanges();
    void UpdatePlot();
    void SetLogScale(bool on);
    // "IR right" follows whether a right channel exists (and the kind takes one channel).
    void ChannelsChanged();
    // The main window's wheel: true when the screen point lies over the plot, which zooms.
    bool ForwardWheel(POINT screen, WPARAM wParam);

    KXIRg3Dlib& Plot() { return plot; }
    Waterfall& Data() { return waterfall; }
    DlgColorMap* ColourMap() { return colourMap.get(); }
    bool UpdatePending() const { return updatePending; }

    // Controls (children of the window), for the main window and tests.
    HWND kindList = nullptr, logBox = nullptr, leftButton = nullptr, rightButton = nullptr;
    HWND colourMapButton = nullptr, fillBox = nullptr, surfaceButton = nullptr,
         slicesButton = nullptr;
    HWND autoUpdateBox = nullptr, backButton = nullptr;
    HWND parameterLists[4] = {};
    TextLineWnd parameterLabels[4];
    TextLineWnd rangeLabels[3];
    NumberBox rangeBoxes[6];  // X min, X max, Y min, Y max, Z min, Z max
    PrgBar progress;

    void OnPaint(HDC paintDc, const RECT& paintRect) override;
    void OnSize(int width, int height, int sizeType) override;
    void OnSizing(WPARAM wParam, LPARAM lParam) override;
    void OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnUserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnClose() override;
    void OnExitSizeMove() override;

private:
    HWND MakeControl(const char* cls, const char* text, DWORD style, int x, int y, int width,
                     int height);
    void PlaceControls(int width, int height);
    void FillList(HWND list, const ParameterList& entries);
    void FillParameterControls();
    void WriteRangeBoxes();
    void ApplyRange(int box, double value);
    void ChooseKind(int kind);
    void ParameterChanged(int list);
    void SetDisplayButtons();
    void SetChannelButtons();
    int SampleCount() const;
    Messages& Msgs();
    int MaxLag() const;

    Waterfall waterfall;
    KXIRg3Dlib plot;
    std::unique_ptr<DlgColorMap> colourMap;
    View3DInputs in;
    HFONT font = nullptr;  // the creator's
    NullProgress noProgress;
    SilentMessages silent;
    bool shown = false;
    bool plotStarted = false;  // the plot's thread and window exist (from the first Show)
    bool autoUpdate = true;
    bool updatePending = false;
    bool resized = false;
    bool maximized = false;
    int clientWidth = 0, clientHeight = 0;
    HBITMAP backBitmaps[2] = {};  // 108 (to white), 109 (to dark); may be absent
};

}  // namespace rq
