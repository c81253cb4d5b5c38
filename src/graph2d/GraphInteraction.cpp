// GraphInteraction: modes and toolbar | mouse | keys | overlays | free helpers.
#include "graph2d/GraphInteraction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rq {

namespace {

constexpr double kPanMaxX = 500000;  // a log-x pan stops at this upper end
constexpr int kMarkerGrab = 2;       // pixels either side of a marker line that grab it
constexpr int kMinBand = 10;         // a band this narrow or low (or less) does not zoom
constexpr Colour kDistanceDark = MakeColour(0, 255, 255);
constexpr Colour kDistanceWhite = MakeColour(0, 0, 255);

// Whether (x, y) lies in a region polygon (crossing count; an edge belongs to the side it
// faces, as GDI fills polygon regions).
bool InPolygon(const std::array<GraphPoint, 4>& poly, int x, int y) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const GraphPoint& a = poly[i];
        const GraphPoint& b = poly[j];
        if ((a.y > y) != (b.y > y)) {
            const double cx = a.x + double(y - a.y) * (b.x - a.x) / double(b.y - a.y);
            if (x < cx) inside = !inside;
        }
    }
    return inside;
}

bool Contains(const GraphRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// First point of the set whose x is above v, or the last point.
int FirstAbove(const GraphSet& s, double v) {
    const auto b = s.x.begin(), e = s.x.begin() + s.pointCount;
    const auto it = std::upper_bound(b, e, v);
    return it == e ? s.pointCount - 1 : static_cast<int>(it - b);
}

bool ValidPoint(const GraphModel& m, int set, int point) {
    const GraphSet* s = set >= 0 ? m.Set(static_cast<std::size_t>(set)) : nullptr;
    return s && point >= 0 && point < s->pointCount &&
           static_cast<std::size_t>(point) < s->x.size();
}

GraphPoint PixelOf(const GraphModel& m, const GraphSet& s, int i) {
    const auto k = static_cast<std::size_t>(i);
    return {m.XToPixel(s.x[k]), m.YToPixel(s.y[k])};
}

}  // namespace

// ---- modes and toolbar ----------------------------------------------------------------------

const char* GraphInteraction::ModeText(MouseMode mode) {
    switch (mode) {
        case MouseMode::Move: return "Move";
        case MouseMode::Marker: return "Marker / Distance";
        default: return "Zoom Selection";
    }
}

bool GraphInteraction::PressMode(MouseMode mode) {
    if (mode == mode_) return false;
    mode_ = mode;
    // Leaving the marker mode takes the cursor label and a placed marker with it; entering
    // it starts with an empty label.
    cursorLabel_ = {};
    markerShown_ = false;
    distance_ = {};
    m_.cursorMode = mode == MouseMode::Marker ? 1 : 0;
    m_.panning = false;
    return true;
}

double GraphInteraction::ZoomCentreX() const {
    const AxisTransform ax = m_.XAxis();
    // A log axis draws a requested lower end at or below 1 at 1: the middle is taken over
    // the decades the axis shows, not over the 20 unseen ones down to the log floor.
    const double lo = ax.log ? std::max(m_.lastXMin, 1.0) : m_.lastXMin;
    const double hi = ax.log ? std::max(m_.lastXMax, lo) : m_.lastXMax;
    return (ax.ToDomain(lo) + ax.ToDomain(hi)) / 2;
}

void GraphInteraction::ZoomInStep() {
    if (!actions_) return;
    actions_->ZoomXIn(false, ZoomCentreX());
    actions_->ZoomYIn((m_.lastYMin + m_.lastYMax) / 2);
}

void GraphInteraction::ZoomOutStep() {
    if (!actions_) return;
    actions_->ZoomXOut(false, ZoomCentreX());
    actions_->ZoomYOut((m_.lastYMin + m_.lastYMax) / 2);
}

void GraphInteraction::ZoomHome() {
    bandShown_ = false;
    panPress_ = {-1, -1};
    panPressInPlot_ = false;
    m_.panning = false;
    if (actions_) actions_->ZoomHome();
}

void GraphInteraction::FitY() {
    bool any = false;
    double lo = 0, hi = 0;
    for (const GraphSet* s : m_.GetSets()) {
        if (!s->visible || s->pointCount <= 0) continue;
        const int first = std::max(s->firstDrawn, 0);
        const int last = std::min(s->lastDrawn, s->pointCount - 1);
        for (int i = first; i <= last; ++i) {
            const double v = s->y[static_cast<std::size_t>(i)];
            // A silenced or broken sample has no place in a range.
            if (!std::isfinite(v)) continue;
            if (!any) lo = hi = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            any = true;
        }
    }
    if (any) {
        if (lo == hi) {
            lo -= 1;
            hi += 1;
        }
        const double x0 = m_.GetXMin(), x1 = m_.GetXMax();
        m_.SetRange(x0, x1, lo, hi, false);
        SaveRange(x0, x1, lo, hi);
    }
    Redraw();
}

// ---- mouse ----------------------------------------------------------------------------------

GraphPoint GraphInteraction::ClampIntoPlot(int x, int y) const {
    const GraphRect& p = m_.PlotRect();
    return {std::clamp(x, p.left + 1, std::max(p.left + 1, p.right - 1)),
            std::clamp(y, p.top + 1, std::max(p.top + 1, p.bottom - 1))};
}

bool GraphInteraction::InPlotBox(int x, int y) const { return m_.InPlot(x, y); }

bool GraphInteraction::InLegend(int x, int y) const { return Contains(m_.legendRect, x, y); }

PointerShape GraphInteraction::MouseMove(int x, int y, bool leftOnly) {
    if (x == last_.x && y == last_.y) return PointerShape::Unchanged;
    last_ = {x, y};
    if (!InPlotBox(x, y)) return PointerShape::Unchanged;
    PointerShape shape = PointerShape::Unchanged;
    // A drag whose button came up outside the window is over: the marker stays where it was
    // rather than following a pointer that no longer holds it.
    if (!leftOnly) {
        if (arrivalState_ >= kDragArrival0) arrivalState_ = kMarkerIdle;
        if (selectorState_ >= kDragSelectorStart) selectorState_ = kMarkerIdle;
    }

    // Only a marker line that is drawn can be grabbed.
    if (m_.arrivalMode != 0) {
        if (arrivalState_ == kDragArrival0 || arrivalState_ == kDragArrival1) {
            m_.arrivalPos[arrivalState_ - kDragArrival0] = m_.PixelToX(x);
            if (actions_) actions_->ArrivalMarkerMoved();
            return PointerShape::ResizeWE;
        }
        const std::array<int, 2> cols = m_.ArrivalMarkerColumns();
        if (cols[0] >= 0 && std::abs(x - cols[0]) <= kMarkerGrab)
            arrivalState_ = kHoverArrival0;
        else if (cols[1] >= 0 && std::abs(x - cols[1]) <= kMarkerGrab && m_.SetCount() >= 2)
            arrivalState_ = kHoverArrival1;
        else
            arrivalState_ = kMarkerIdle;
        shape = arrivalState_ != kMarkerIdle ? PointerShape::ResizeWE : PointerShape::Arrow;
    } else {
        arrivalState_ = kMarkerIdle;
    }
    if (m_.selectorOn && arrivalState_ == kMarkerIdle) {
        if (selectorState_ == kDragSelectorStart || selectorState_ == kDragSelectorEnd) {
            (selectorState_ == kDragSelectorStart ? m_.selectorStart : m_.selectorEnd) =
                m_.PixelToX(x);
            if (actions_) actions_->SelectorMarkerMoved();
            return PointerShape::ResizeWE;
        }
        const std::array<int, 2> cols = m_.SelectorColumns();
        if (cols[0] >= 0 && std::abs(x - cols[0]) <= kMarkerGrab)
            selectorState_ = kHoverSelectorStart;
        else if (cols[1] >= 0 && std::abs(x - cols[1]) <= kMarkerGrab)
            selectorState_ = kHoverSelectorEnd;
        else
            selectorState_ = kMarkerIdle;
        shape = selectorState_ != kMarkerIdle ? PointerShape::ResizeWE : PointerShape::Arrow;
    } else if (!m_.selectorOn) {
        selectorState_ = kMarkerIdle;
    }

    const GraphPoint p = ClampIntoPlot(x, y);
    if (arrivalState_ != kMarkerIdle || selectorState_ != kMarkerIdle) return shape;
    if (m_.cursorMode == 1) {
        if (markerShown_ && !leftOnly) EndMarker();
        if (markerShown_)
            StepDistance(p.x, p.y);
        else
            UpdateCursor(p.x, p.y);
    } else if (leftOnly) {
        if (mode_ == MouseMode::Move)
            StepPan(p.x, p.y);
        else if (bandShown_)
            bandCorner_ = p;
    }
    return shape;
}

bool GraphInteraction::LegendClick(int x, int y) {
    if (!InLegend(x, y) || !m_.legendExpanded) return false;
    for (GraphSet* s : m_.GetSets()) {
        if (Contains(s->legendSwatch, x, y)) {
            s->visible = s->visible ? 0 : 1;
            Redraw();
            return true;
        }
    }
    return false;
}

void GraphInteraction::LeftDown(int x, int y) {
    leftDown_ = true;
    if (InLegend(x, y)) {
        LegendClick(x, y);
        if (mode_ == MouseMode::Move) {
            panPress_ = {-1, -1};
            panPressInPlot_ = false;
        }
        return;
    }
    if (arrivalState_ == kHoverArrival0 || arrivalState_ == kHoverArrival1) {
        arrivalState_ += 10;
    } else if (selectorState_ == kHoverSelectorStart || selectorState_ == kHoverSelectorEnd) {
        selectorState_ += 10;
    } else if (mode_ == MouseMode::Move) {
        StartPan(x, y);
    } else if (m_.cursorMode == 1) {
        if (m_.InPlot(x, y)) StartMarker();
    } else {
        const GraphPoint p = ClampIntoPlot(x, y);
        bandAnchor_ = bandCorner_ = p;
        bandShown_ = true;
    }
}

void GraphInteraction::LeftUp(int, int) {
    leftDown_ = false;
    if (arrivalState_ >= kDragArrival0) arrivalState_ = kMarkerIdle;
    if (selectorState_ >= kDragSelectorStart) selectorState_ = kMarkerIdle;
    if (m_.panning) EndPan();
    panPress_ = {-1, -1};
    panPressInPlot_ = false;
    // The read-out comes back on every release, also after a press that placed no marker
    // (its point lay beyond the plot's edge).
    if (m_.cursorMode == 1) EndMarker();
    if (bandShown_) ZoomToBand();
}

void GraphInteraction::MouseLeave() { bandShown_ = false; }

void GraphInteraction::DoubleClick(int x, int y) {
    leftDown_ = true;
    if (InLegend(x, y)) {
        LegendClick(x, y);
        return;
    }
    if (m_.InPlot(x, y)) ZoomHome();
}

void GraphInteraction::Wheel(int x, int y, bool forward) {
    if (!actions_) return;
    if (InPolygon(m_.RegionPolygon(GraphModel::kPlotRegion), x, y)) {
        const double vx = m_.PixelToX(x);
        if (forward)
            actions_->ZoomXIn(true, vx);
        else
            actions_->ZoomXOut(true, vx);
    } else if (InPolygon(m_.RegionPolygon(GraphModel::kLeftRegion), x, y)) {
        const double vy = m_.PixelToY(y);
        if (forward)
            actions_->ZoomYIn(vy);
        else
            actions_->ZoomYOut(vy);
    }
}

GraphRect GraphInteraction::Band() const {
    return {std::min(bandAnchor_.x, bandCorner_.x), std::min(bandAnchor_.y, bandCorner_.y),
            std::max(bandAnchor_.x, bandCorner_.x), std::max(bandAnchor_.y, bandCorner_.y)};
}

void GraphInteraction::ZoomToBand() {
    const GraphRect r = Band();
    bandShown_ = false;
    const AxisTransform ax = m_.XAxis(), ay = m_.YAxis();
    const double x1 = ax.PixelToValue(r.left), x2 = ax.PixelToValue(r.right);
    const double y1 = ay.PixelToValue(r.bottom), y2 = ay.PixelToValue(r.top);
    if (r.right - r.left > kMinBand && r.bottom - r.top > kMinBand) {
        m_.SetRange(x1, x2, y1, y2, true);
        SaveRange(x1, x2, y1, y2);
    }
    Redraw();
}

void GraphInteraction::StartPan(int x, int y) {
    panPress_ = {x, y};
    panPressInPlot_ = m_.InPlot(x, y);
    const GraphRect& p = m_.PlotRect();
    // On a log axis the pointer moves the decades shown: a requested lower end of 0 (the
    // spectrum's home range) is 1 on the screen, and its logarithm would make the picture
    // run several times faster than the pointer.
    panXPerPixel_ = m_.logX ? (m_.xMaxDisp - m_.xMinDisp) / (p.right - p.left + 1)
                            : (m_.lastXMax - m_.lastXMin) / (p.right - p.left + 1);
    panYPerPixel_ = (m_.lastYMax - m_.lastYMin) / (p.bottom - p.top + 1);
    // On a log axis the pan moves the displayed decades.
    panX0_ = m_.logX ? m_.xMinDisp : m_.lastXMin;
    panX1_ = m_.logX ? m_.xMaxDisp : m_.lastXMax;
    panY0_ = m_.lastYMin;
    panY1_ = m_.lastYMax;
}

void GraphInteraction::StepPan(int x, int y) {
    if (!panPressInPlot_) return;
    m_.panning = true;
    const double dx = (panPress_.x - x) * panXPerPixel_;
    const double dy = (y - panPress_.y) * panYPerPixel_;
    double x0 = panX0_ + dx, x1 = panX1_ + dx;
    if (m_.logX) {
        // The span in decades stays; the ends stop at 1 and at the top frequency.
        const double span = panX1_ - panX0_;
        const AxisTransform ax = m_.XAxis();
        x0 = ax.FromDomain(x0);
        x1 = ax.FromDomain(x1);
        if (x0 < 1) {
            x0 = 1;
            x1 = ax.FromDomain(span);
        } else if (x1 > kPanMaxX) {
            x0 = ax.FromDomain(ax.ToDomain(kPanMaxX) - span);
            x1 = kPanMaxX;
        }
    }
    m_.SetRange(x0, x1, panY0_ + dy, panY1_ + dy, true);
    Redraw();
}

void GraphInteraction::EndPan() {
    m_.panning = false;
    SaveRange(m_.GetXMin(), m_.GetXMax(), m_.GetYMin(), m_.GetYMax());
    Redraw();
}

// ---- data cursor, marker and distance -------------------------------------------------------

void GraphInteraction::UpdateCursor(int x, int y) {
    if (InLegend(x, y) || m_.SetCount() == 0) return;
    int set = -1, point = -1;
    if (NearestPoint(m_, x, y, set, point)) MoveCursorTo(set, point);
}

void GraphInteraction::MoveCursorTo(int set, int point) {
    if (!ValidPoint(m_, set, point)) return;
    cursorSet_ = set;
    cursorPoint_ = point;
    const GraphSet& s = *m_.Set(static_cast<std::size_t>(set));
    const auto k = static_cast<std::size_t>(point);
    cursorLabel_ = PlaceValueLabel(m_, s, PixelOf(m_, s, point), s.x[k], s.y[k], false);
}

void GraphInteraction::StartMarker() {
    if (!ValidPoint(m_, cursorSet_, cursorPoint_)) return;
    const GraphSet& s = *m_.Set(static_cast<std::size_t>(cursorSet_));
    if (!s.visible) return;
    const ValueLabel at = cursorLabel_.shown
                              ? cursorLabel_
                              : PlaceValueLabel(m_, s, PixelOf(m_, s, cursorPoint_), 0, 0, false);
    cursorLabel_ = {};
    if (!at.circle) return;  // a cursor beyond the plot's edge places no marker
    const auto k = static_cast<std::size_t>(cursorPoint_);
    markerShown_ = true;
    markerX_ = s.x[k];
    markerY_ = s.y[k];
    markerPixel_ = at.point;
    distance_ = {};
    distance_.shown = true;
    distance_.marker = markerPixel_;
    distance_.lineColour = m_.whiteBackground ? kDistanceWhite : kDistanceDark;
}

void GraphInteraction::StepDistance(int x, int) {
    if (!ValidPoint(m_, cursorSet_, cursorPoint_)) return;
    const GraphSet& s = *m_.Set(static_cast<std::size_t>(cursorSet_));
    const int i = FirstAbove(s, m_.XAxis().PixelToValue(x));
    const auto k = static_cast<std::size_t>(i);
    distance_.label =
        PlaceValueLabel(m_, s, PixelOf(m_, s, i), s.x[k] - markerX_, s.y[k] - markerY_, true);
}

void GraphInteraction::EndMarker() {
    markerShown_ = false;
    distance_ = {};
    MoveCursorTo(cursorSet_, cursorPoint_);
}

void GraphInteraction::ForgetCursor() {
    cursorSet_ = cursorPoint_ = -1;
    cursorLabel_ = {};
    markerShown_ = false;
    distance_ = {};
    bandShown_ = false;
    arrivalState_ = selectorState_ = kMarkerIdle;
}

void GraphInteraction::Relayout() {
    markerShown_ = false;
    distance_ = {};
    if (!ValidPoint(m_, cursorSet_, cursorPoint_)) {
        cursorSet_ = cursorPoint_ = -1;
        cursorLabel_ = {};
    } else if (cursorLabel_.shown) {
        MoveCursorTo(cursorSet_, cursorPoint_);
    }
}

// ---- keys -----------------------------------------------------------------------------------

void GraphInteraction::Key(GraphKey key) {
    if (key == GraphKey::Escape) {
        bandShown_ = false;  // the selection is cancelled; the window restores the picture
        return;
    }
    if (key == GraphKey::Home) {
        ZoomHome();
        return;
    }
    if (key == GraphKey::Units) {
        m_.readoutUnits = !m_.readoutUnits;
        // A read-out on show takes the new text at once; a distance read-out with its next
        // move.
        if (cursorLabel_.shown && !markerShown_ && ValidPoint(m_, cursorSet_, cursorPoint_))
            MoveCursorTo(cursorSet_, cursorPoint_);
        return;
    }
    if (m_.cursorMode != 1 || markerShown_ || !ValidPoint(m_, cursorSet_, cursorPoint_)) return;
    const GraphSet& cur = *m_.Set(static_cast<std::size_t>(cursorSet_));
    int set = cursorSet_, point = cursorPoint_;
    if (key == GraphKey::Left || key == GraphKey::Right) {
        point = std::clamp(point + (key == GraphKey::Right ? 1 : -1), 0, cur.pointCount - 1);
    } else {
        // The neighbouring set by y at the same point index; equal values count.
        const double y = cur.y[static_cast<std::size_t>(point)];
        double best = 1e30;
        for (std::size_t i = 0; i < m_.SetCount(); ++i) {
            if (static_cast<int>(i) == cursorSet_) continue;
            const GraphSet& o = *m_.Set(i);
            if (point >= o.pointCount) continue;
            const double d = key == GraphKey::Up ? o.y[static_cast<std::size_t>(point)] - y
                                                 : y - o.y[static_cast<std::size_t>(point)];
            if (d >= 0 && d < best) {
                best = d;
                set = static_cast<int>(i);
            }
        }
    }
    MoveCursorTo(set, point);
}

// ---- free helpers ---------------------------------------------------------------------------

namespace {

// Where a value lies on the screen along one axis, in pixels and unrounded: the pixel the plot
// draws it at is this, rounded.
struct ScreenAxis {
    AxisTransform axis;
    double scale = 0, shift = 0;  // pixel = domain x scale + shift
    explicit ScreenAxis(const AxisTransform& a) : axis(a) {
        const double perPixel = a.perPixel;
        scale = perPixel != 0 && std::isfinite(perPixel) ? a.direction / perPixel : 0;
        shift = a.origin + a.offset;
    }
    double At(double value) const { return axis.ToDomain(value) * scale + shift; }
};

}  // namespace

bool NearestPoint(const GraphModel& m, int px, int py, int& set, int& point) {
    const ScreenAxis sx(m.XAxis()), sy(m.YAxis());
    bool found = false;
    double best = 0;  // squared pixels
    for (std::size_t si = 0; si < m.SetCount(); ++si) {
        const GraphSet& s = *m.Set(si);
        int first = 0, last = -1;
        if (!s.visible || !m.DrawnRange(s, first, last)) continue;
        const int index = static_cast<int>(si);
        // Along ascending x the screen never goes back: start at the pointer's column and
        // walk out either way until x alone lies farther off than the best point so far.
        // false: stop walking this way.
        auto consider = [&](int i) {
            const auto k = static_cast<std::size_t>(i);
            const double dx = sx.At(s.x[k]) - px;
            if (found && dx * dx > best) return false;
            const double dy = sy.At(s.y[k]) - py;
            const double d = dx * dx + dy * dy;
            if (!sx.axis.Maps(s.x[k]) || !std::isfinite(d)) return true;
            if (!found || d < best || (d == best && index == set && i < point)) {
                found = true;
                best = d;
                set = index;
                point = i;
            }
            return true;
        };
        const auto b = s.x.begin();
        const int start = static_cast<int>(
            std::partition_point(b + first, b + last + 1, [&](double v) { return sx.At(v) < px; }) -
            b);
        for (int i = start; i <= last && consider(i); ++i) {}
        for (int i = start - 1; i >= first && consider(i); --i) {}
    }
    return found;
}

namespace {

// A number in %.5f, then its unit when the axis has one. %.5f of the largest doubles needs
// some 320 characters.
std::string WithUnit(double v, const std::string& unit) {
    char text[400];
    std::snprintf(text, sizeof text, "%.5f", v);
    std::string out = text;
    if (!unit.empty()) out += ' ' + unit;
    return out;
}

std::string UnitOf(const GraphModel& m, int kind) {
    const GraphText* t = m.TextOfKind(kind);
    return t && t->id > 0 ? t->text : std::string();
}

}  // namespace

ValueLabel PlaceValueLabel(const GraphModel& m, const GraphSet& s, GraphPoint p, double first,
                           double second, bool distance) {
    ValueLabel l;
    l.shown = true;
    l.colour = s.colour;
    l.penStyle = s.penStyle;
    l.penWidth = s.penWidth;
    const GraphRect& plot = m.PlotRect();
    const char* arrow = nullptr;
    // Beyond an edge: the label sits at the edge and an arrow says which way the point is.
    if (p.x < plot.left + 1) arrow = "<", p.x = plot.left + 1;
    if (p.x > plot.right - 1) arrow = ">", p.x = plot.right - 1;
    if (p.y < plot.top + 1) arrow = "^", p.y = plot.top + 1;
    if (p.y > plot.bottom - 1) arrow = "v", p.y = plot.bottom - 1;
    l.point = p;
    l.circle = arrow == nullptr;
    // The units only when asked for: the plain numbers are the read-out's own look.
    const std::string xUnit = m.readoutUnits ? UnitOf(m, 2) : std::string();
    std::string yUnit = m.readoutUnits ? UnitOf(m, 3) : std::string();
    // Two levels against the same reference differ by a plain level ratio.
    if (distance && yUnit == "dBSPL") yUnit = "dB";
    l.text = (distance ? "dx: " : "x: ") + WithUnit(first, xUnit) +
             (distance ? ", dy: " : ", y: ") + WithUnit(second, yUnit);
    if (arrow) l.text += std::string(" (") + arrow + ")";
    const TextSize sz = m.MeasureText(GraphFont::Cursor, l.text);
    GraphRect b{p.x + 3, p.y + 3, p.x + 3 + sz.cx, p.y + 3 + sz.cy};
    if (b.right >= plot.right) {
        b.right = std::min(p.x - 3, plot.right);
        b.left = b.right - sz.cx;
    }
    if (b.bottom >= plot.bottom) {
        b.bottom = std::min(p.y - 3, plot.bottom);
        b.top = b.bottom - sz.cy;
    }
    l.box = b;
    return l;
}

}  // namespace rq
