// GraphInteraction: what the mouse, the cursor keys and the toolbar do to the 2D graph.
//
// Portable (no <windows.h>): the window turns its messages into the calls below and draws the
// overlays this object describes (rubber band, cursor read-out, distance read-out) on top of
// the picture; the plug-in side of a range change (saved ranges, zoom steps) and the marker
// notifications go out through GraphActions. Every value <-> pixel step uses the model's axis
// transforms, so a log x axis zooms, pans and hit-tests like it draws.
//
// Sections:
//   1. GraphActions, the overlay records
//   2. GraphInteraction: modes and toolbar | mouse | keys | overlays
//   3. free helpers: nearest point, read-out placement
//
// Pixels are client coordinates of the graph window. One thread (the UI thread).
#pragma once

#include <array>
#include <string>

#include "graph2d/GraphModel.h"

namespace rq {

// ---- 1. what goes out, and what the window draws ------------------------------------------

// The plug-in's side of the graph's commands (the window forwards them).
class GraphActions {
public:
    virtual ~GraphActions() = default;
    // The range the user chose, to keep for the current view (linear x units).
    virtual void SaveViewRange(double x0, double x1, double y0, double y1) = 0;
    // Zoom steps about a position: x in the drawn domain (decades on a log axis).
    virtual void ZoomXIn(bool redraw, double x) = 0;
    virtual void ZoomXOut(bool redraw, double x) = 0;
    virtual void ZoomYIn(double y) = 0;
    virtual void ZoomYOut(double y) = 0;
    // Back to the view's home range, the range the view starts with (the double-click on the
    // plot and the Home key); the plug-in keeps it as the view's range, as after a zoom step.
    virtual void ZoomHome() = 0;
    virtual void Redraw() = 0;
    // A marker was dragged: the model's arrivalPos / selectorStart / selectorEnd hold it.
    virtual void ArrivalMarkerMoved() = 0;
    virtual void SelectorMarkerMoved() = 0;
    // "S": save the picture.
    virtual void SaveBitmap() = 0;
};

enum class MouseMode { ZoomSelection, Move, Marker };
enum class GraphKey { Left, Right, Up, Down, Escape, Home, Units };
// The pointer shape the window should show after a mouse move.
enum class PointerShape { Unchanged, Arrow, ResizeWE };

// Hover and drag states of the arrival markers (channel 0 / 1) and of the selector markers.
constexpr int kMarkerIdle = 0;
constexpr int kHoverArrival0 = 2, kHoverArrival1 = 3;
constexpr int kDragArrival0 = 12, kDragArrival1 = 13;
constexpr int kHoverSelectorStart = 2, kHoverSelectorEnd = 4;
constexpr int kDragSelectorStart = 12, kDragSelectorEnd = 14;

// A value label beside a point: the cursor read-out or the distance read-out.
struct ValueLabel {
    bool shown = false;
    GraphPoint point;     // pixel of the point, clamped into the plot's inner edge
    bool circle = false;  // the point lies inside the plot: a circle of radius 3 marks it
    std::string text;
    GraphRect box;      // where the text goes
    Colour colour = 0;  // the set's colour (text, circle)
    int penStyle = 0, penWidth = 1;
};

// The marker-and-distance overlay: marker circle, dotted line to the point, label.
struct DistanceOverlay {
    bool shown = false;
    GraphPoint marker;  // pixel of the marker
    Colour lineColour = 0;
    ValueLabel label;  // at the point the pointer selects
};

// ---- 2. the interaction ---------------------------------------------------------------------

class GraphInteraction {
public:
    explicit GraphInteraction(GraphModel& model) : m_(model) {}
    GraphInteraction(const GraphInteraction&) = delete;
    GraphInteraction& operator=(const GraphInteraction&) = delete;

    // Borrowed; null: range changes only redraw nothing and report nowhere.
    void SetActions(GraphActions* actions) { actions_ = actions; }

    // -- modes and toolbar
    MouseMode Mode() const { return mode_; }
    // A press on a mode button. Pressing the current mode changes nothing; returns whether
    // the mode changed. The window sets the three check boxes from Mode() after every press.
    bool PressMode(MouseMode mode);
    static const char* ModeText(MouseMode mode);  // the mode label's text
    // "+": x then y about the middle of the last requested range (on a log axis the middle
    // of the decades shown: a lower end at or below 1 counts as 1).
    void ZoomInStep();
    void ZoomOutStep();          // "-"
    double ZoomCentreX() const;  // the x position of both steps, in the axis's drawn domain
    void FitY();                 // "O"
    // Home: a rubber band or a pan in progress ends (its pixels belong to the old scale) and
    // the plug-in's side goes back to the home range.
    void ZoomHome();

    // -- mouse (client pixels). leftOnly: the left button is down and no other button.
    PointerShape MouseMove(int x, int y, bool leftOnly);
    void LeftDown(int x, int y);
    void LeftUp(int x, int y);
    // forward: the wheel turned away from the user (a positive delta).
    void Wheel(int x, int y, bool forward);
    void MouseLeave();
    // A double-click: the system sends it in place of the second press, so the first click of
    // the pair has already done what a click does (a band of no size, a marker placed and
    // lifted). On the plot it goes home, in any mode, and places no marker and starts no band;
    // in the legend it is a second click on a swatch; elsewhere nothing.
    void DoubleClick(int x, int y);
    // Whether the press at (x, y) hits the expanded legend's swatch of a set: toggles it.
    bool LegendClick(int x, int y);

    // -- keys: Home in any mode; Escape cancels the band; the arrows move the data cursor; U
    //    turns the units of the read-outs on or off.
    void Key(GraphKey key);

    // -- state the window reads
    bool BandShown() const { return bandShown_; }
    // The rubber band's rectangle: anchor to pointer, ordered (right/bottom are corners).
    GraphRect Band() const;
    const ValueLabel& CursorLabel() const { return cursorLabel_; }
    const DistanceOverlay& Distance() const { return distance_; }
    bool MarkerShown() const { return markerShown_; }
    int CursorSet() const { return cursorSet_; }
    int CursorPoint() const { return cursorPoint_; }
    int ArrivalState() const { return arrivalState_; }
    int SelectorState() const { return selectorState_; }
    bool Panning() const { return m_.panning; }
    // Drops the cursor, the marker and the band (new curves came in; their indices are gone).
    void ForgetCursor();
    // After a redraw (a new scale): the read-out moves to its point's new pixel, a placed
    // marker ends, and a cursor whose point no longer exists goes.
    void Relayout();

private:
    GraphPoint ClampIntoPlot(int x, int y) const;
    bool InPlotBox(int x, int y) const;
    bool InLegend(int x, int y) const;
    void MoveCursorTo(int set, int point);
    void UpdateCursor(int x, int y);
    void StartMarker();
    void StepDistance(int x, int y);
    void EndMarker();
    void StartPan(int x, int y);
    void StepPan(int x, int y);
    void EndPan();
    void ZoomToBand();
    void SaveRange(double x0, double x1, double y0, double y1) {
        if (actions_) actions_->SaveViewRange(x0, x1, y0, y1);
    }
    void Redraw() {
        if (actions_) actions_->Redraw();
    }

    GraphModel& m_;
    GraphActions* actions_ = nullptr;
    MouseMode mode_ = MouseMode::ZoomSelection;

    GraphPoint last_{-1, -1};  // last pointer position seen by MouseMove
    bool leftDown_ = false;

    // rubber band
    bool bandShown_ = false;
    GraphPoint bandAnchor_, bandCorner_;

    // pan anchor: press point, the range at the press (x in the drawn domain), units/pixel
    GraphPoint panPress_{-1, -1};
    bool panPressInPlot_ = false;
    double panX0_ = 0, panX1_ = 0, panY0_ = 0, panY1_ = 0;
    double panXPerPixel_ = 0, panYPerPixel_ = 0;

    // data cursor and marker
    int cursorSet_ = -1, cursorPoint_ = -1;
    ValueLabel cursorLabel_;
    bool markerShown_ = false;
    double markerX_ = 0, markerY_ = 0;
    GraphPoint markerPixel_;
    DistanceOverlay distance_;

    int arrivalState_ = kMarkerIdle;
    int selectorState_ = kMarkerIdle;
};

// ---- 3. free helpers ------------------------------------------------------------------------

// The drawn point nearest to the pixel (px, py) on the screen, over the visible sets: the
// distance is counted in pixels between the pointer and where the point lies on the screen
// (its decade on a log axis; unrounded, so of the points that share a pixel the one nearest
// the pointer counts), so neither axis's units outweigh the other's, and a peak one sample
// wide is found from anywhere near its tip. Only the points the line plot draws at the current
// range count (those inside and one beyond each edge); a point with no pixel (not finite, a
// negative x on a log axis) is passed over. Ties keep the first found: the lower set index,
// then the lower point index. False when no visible set draws a point.
bool NearestPoint(const GraphModel& m, int px, int py, int& set, int& point);

// The label "x: %.5f sec, y: %.5f dB" for a point of set s at pixel p ("dx: ..., dy: ..." for
// the distance read-out), each number followed by the unit text of its axis (nothing when
// the axis has none, and a difference of dBSPL levels in dB), placed beside the point and kept
// inside the plot; an arrow ("<", ">", "^", "v") names the edge a point outside the plot lies
// beyond. first/second: the two numbers.
ValueLabel PlaceValueLabel(const GraphModel& m, const GraphSet& s, GraphPoint p, double first,
                           double second, bool distance);

}  // namespace rq
