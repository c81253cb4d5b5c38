// Graph2D: the graph window (class "graphKXIR"). It owns a GraphModel and draws it with GDI
// into a back buffer (a 32-bit top-down DIB section in a memory DC) that WM_PAINT copies to
// the screen. Everything the window draws is laid out by the model; this file only turns that
// geometry into GDI calls. Shell code (Win32); single-threaded (the UI thread).
//
// Sections of Graph2D.cpp: back buffer | text measure | creation | drawing (Redraw,
// RedrawFrame, DrawAxes, line plot, legend) | overlays | window procedure | toolbar.
//
// The mouse, the keys and the toolbar go to a GraphInteraction (portable); the window draws
// its overlays (rubber band, cursor read-out, marker and distance) into the back buffer on
// top of a snapshot of the clean picture, and erases them by copying the snapshot back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "graph2d/GraphInteraction.h"
#include "graph2d/GraphModel.h"
#include "ui/GdiOwners.h"
#include "ui/TextLineWnd.h"
#include "ui/ToolTips.h"
#include "ui/WindowClass.h"

namespace rq {

// The back buffer: a memory DC with a DIB section of the client size selected into it.
class BackBuffer {
public:
    BackBuffer() = default;
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    bool Make(HDC reference, int width, int height);
    void Release();
    HDC Dc() const { return memory_.Get(); }
    HBITMAP Bitmap() const { return memory_.Bitmap(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixels as 0x00RRGGBB, top row first, Width() per row (GDI is flushed first).
    const std::uint32_t* Pixels() const;

private:
    MemoryDc memory_;                // owns the DC and the DIB section selected into it
    std::uint32_t* bits_ = nullptr;  // owned by the DIB section
    int width_ = 0, height_ = 0;
};

class Graph2D;

// Label sizes for the model, measured with the graph's fonts in its back buffer.
class GdiTextMeasure final : public TextMeasure {
public:
    explicit GdiTextMeasure(const Graph2D& g) : g_(g) {}
    TextSize Measure(GraphFont font, std::string_view text) const override;

private:
    const Graph2D& g_;
};

class Graph2D {
public:
    Graph2D();
    ~Graph2D();
    Graph2D(const Graph2D&) = delete;
    Graph2D& operator=(const Graph2D&) = delete;

    // Creates fonts, pens, brushes, the child window of class "graphKXIR" in parent, the
    // legend button and the toolbar. style is borrowed (null: the defaults). Returns 0 or -1.
    int Create(int x, int y, int width, int height, HWND parent, void* owner,
               const GraphStyle* style, float plotFraction);
    void Destroy();

    GraphModel& Model() { return model_; }
    const GraphModel& Model() const { return model_; }

    // The model operations callers use most, forwarded.
    int AddSet(const char* name, int pointCount, Colour colour, int styleCode) {
        return model_.AddSet(name, pointCount, colour, styleCode);
    }
    int SetSetData(int index, const double* xs, const double* ys, int count) {
        return model_.SetSetData(index, xs, ys, count);
    }
    int RemoveSet(int index) { return model_.RemoveSet(index); }
    int RemoveAllSets() { return model_.RemoveAllSets(); }
    void SetTitle(const char* t) { model_.SetTitle(t); }
    void SetXUnit(const char* t) { model_.SetXUnit(t); }
    void SetYUnit(const char* t) { model_.SetYUnit(t); }
    void SetXLabel(const char* t) { model_.SetXLabel(t); }
    void SetYLabel(const char* t) { model_.SetYLabel(t); }
    int SetRange(double x0, double x1, double y0, double y1, bool validate) {
        return model_.SetRange(x0, x1, y0, y1, validate);
    }
    void ResetRange() { model_.ResetRange(); }
    void SetArrivalMarkers(int mode, double p0, double p1) {
        model_.SetArrivalMarkers(mode, p0, p1);
    }

    int Redraw();       // 1, or -1 when there is no layout (or while sizing)
    int RedrawFrame();  // as Redraw without the sets and the legend
    void DrawAxes();

    HWND Window() const { return hwnd_; }
    HWND LegendButton() const { return legendButton_; }
    HWND ToolbarButton(int i) const { return (i >= 0 && i < 8) ? toolbar_[i] : nullptr; }
    const ToolTips& ToolbarTips() const { return toolbarTips_; }
    void* Owner() const { return owner_; }
    // Back buffer access for tests and the bitmap export.
    HDC BackBufferDC() const { return back_.Dc(); }
    HBITMAP BackBufferBitmap() const { return back_.Bitmap(); }
    int BackBufferWidth() const { return back_.Width(); }
    int BackBufferHeight() const { return back_.Height(); }
    const std::uint32_t* BackBufferPixels() const { return back_.Pixels(); }
    COLORREF PixelAt(int x, int y) const;  // CLR_INVALID outside the buffer

    HFONT FontFor(GraphFont f) const;

    // The plug-in's side of the toolbar, the zoom steps and the saved ranges (borrowed; null:
    // the graph only redraws itself). Dragged markers are posted to the parent window as
    // 0x8003 (arrival) and 0x8004 (selector) with the graph window in wParam.
    void SetActions(GraphActions* actions);
    GraphInteraction& Interaction() { return interaction_; }
    const GraphInteraction& Interaction() const { return interaction_; }
    // The mode label and the "Background" label of the toolbar.
    const TextLineWnd& ModeLabel() const { return modeLabel_; }
    const TextLineWnd& BackgroundLabel() const { return backgroundLabel_; }
    // Whether the legend button shows its glyph in "Marlett" (else a drawn arrow).
    bool GlyphFontFound() const { return glyphFontFound_; }

private:
    static WindowClass& Class();  // "graphKXIR"
    // Takes the window handle at WM_CREATE and forgets it at WM_NCDESTROY.
    LRESULT Route(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    void MakeBackBuffer();  // the client's size
    void OnSize();
    void OnCommand(int id);
    int Draw(bool full);
    void FillClient(HBRUSH brush);
    bool MakeRegions();
    void DrawLines(const std::vector<GraphLine>& lines);
    void DrawLinePlot();
    void DrawLegend();
    void DrawTexts();
    void CreateToolbar();
    void PlaceToolbar();
    void Present();
    HPEN FramePen() const;
    void OnMode(MouseMode mode);
    void SyncModeButtons();
    void TakeSnapshot();
    void RenderOverlays();
    void DrawValueLabel(const ValueLabel& l);
    void SetSchemeLabels();
    static LRESULT CALLBACK LegendButtonProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

    // What the interaction asks for: the plug-in's actions when attached (else only the
    // redraw), and the marker notifications posted to the parent window.
    struct Forwarder final : GraphActions {
        Graph2D* g = nullptr;
        void SaveViewRange(double a, double b, double c, double d) override {
            if (g->actions_) g->actions_->SaveViewRange(a, b, c, d);
        }
        void ZoomXIn(bool r, double x) override {
            if (g->actions_) g->actions_->ZoomXIn(r, x);
        }
        void ZoomXOut(bool r, double x) override {
            if (g->actions_) g->actions_->ZoomXOut(r, x);
        }
        void ZoomYIn(double y) override {
            if (g->actions_) g->actions_->ZoomYIn(y);
        }
        void ZoomYOut(double y) override {
            if (g->actions_) g->actions_->ZoomYOut(y);
        }
        void ZoomHome() override {
            if (g->actions_) g->actions_->ZoomHome();
        }
        void Redraw() override {
            if (g->actions_)
                g->actions_->Redraw();
            else
                g->Redraw();
        }
        void ArrivalMarkerMoved() override;
        void SelectorMarkerMoved() override;
        void SaveBitmap() override {
            if (g->actions_) g->actions_->SaveBitmap();
        }
    };

    GraphModel model_;
    GraphInteraction interaction_{model_};
    Forwarder forward_;
    GraphActions* actions_ = nullptr;  // borrowed; null: no plug-in attached
    GdiTextMeasure measure_;
    HINSTANCE instance_ = nullptr;
    ClassUse classUse_;      // held while the graph window may exist
    HWND hwnd_ = nullptr;    // the graph window (destroyed by Destroy)
    HWND parent_ = nullptr;  // borrowed: receives the notifications
    void* owner_ = nullptr;  // borrowed: the plug-in object
    BackBuffer back_;

    BrushOwner marginBrush_, plotBrush_, whiteBrush_, labelBrush_;
    PenOwner framePen_, blackFramePen_, gridPen_, printGridPen_;
    FontOwner titleFont_, xUnitFont_, yUnitFont_, xTitleFont_, yTitleFont_, cursorFont_, glyphFont_;
    GdiObject<HRGN> regions_[5];
    HCURSOR sizeCursor_ = nullptr, arrowCursor_ = nullptr;  // shared system cursors
    HCURSOR pointer_ = nullptr;                             // the one shown now
    bool glyphFontFound_ = false;

    BackBuffer snapshot_;  // the clean picture under the overlays
    bool snapshotValid_ = false;
    std::vector<GraphRect> overlaid_;  // back-buffer areas the overlays cover now
    bool tracking_ = false;            // mouse-leave tracking requested

    HWND legendButton_ = nullptr;           // child of hwnd_
    HWND toolbar_[8] = {};                  // children of hwnd_: - O + > M Z W S
    ToolTips toolbarTips_;                  // what each button does
    GdiObject<HBITMAP> toolbarBitmaps_[9];  // one per button, then 108; may be empty
    TextLineWnd modeLabel_, backgroundLabel_;
    RECT legendRect_ = {};
};

}  // namespace rq
