// GraphModel: the portable half of the 2D graph (no <windows.h>).
//
// Holds the curves (GraphSet), the five axis texts (GraphText), the requested and displayed
// ranges, the ticks and their pixel segments, the layout (margins, plot rectangle, the five
// regions as polygons) and the value-to-pixel mapping. Everything the window draws is first
// laid out here as pixel geometry (label rectangles, legend rows, reference lines, set
// outlines), so the window only turns the geometry into GDI calls and the rules can be tested
// natively.
//
// Sections:
//   1. small types: colours, points, rectangles, the text-measuring interface
//   2. GraphStyle, GraphSet, GraphText
//   3. GraphModel: sets, texts, ranges and ticks, layout, mapping, drawing geometry
//   4. free helpers: the min/max band reduction
// Value <-> pixel goes through the two AxisTransforms (ui/AxisTransform.h).
//
// Units: ranges and values are in the caller's x/y units (x linear even on a log axis, except
// the stored displayed x range, which is in decades then). Pixels are client coordinates.
// Threads: one thread at a time (the UI thread); nothing here prints, throws or allocates
// globally.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/AxisTransform.h"

namespace rq {

// ---- 1. small types -------------------------------------------------------------------------

using Colour = std::uint32_t;  // 0x00BBGGRR, as a Win32 COLORREF
constexpr Colour MakeColour(int r, int g, int b) {
    return static_cast<Colour>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}

struct GraphPoint {
    int x = 0, y = 0;
    bool operator==(const GraphPoint&) const = default;
};

// Same convention as a Win32 RECT: right and bottom are one past the last pixel for filled
// areas; for lines (segments) all four are end points.
struct GraphRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const GraphRect&) const = default;
};

struct TextSize {
    int cx = 0, cy = 0;
};

// The fonts of the graph, by role.
enum class GraphFont { Title, XUnit, YUnit, XTitle, YTitle, Cursor };

// Label sizes come from the window (GDI) or, in tests, from fixed metrics.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Extent of one line of text in the font of that role. YTitle is measured unrotated.
    virtual TextSize Measure(GraphFont font, std::string_view text) const = 0;
};

// State value of a checked check box ("BroadBand Val").
constexpr int kGraphChecked = 1;

// ---- 2. records -----------------------------------------------------------------------------

struct GraphStyle {
    Colour marginColour = MakeColour(80, 80, 80);
    Colour plotColour = MakeColour(80, 80, 80);
    Colour titleTextColour = MakeColour(220, 220, 220);
    Colour axisTextColour = MakeColour(220, 220, 220);
    Colour plotTextColour = MakeColour(220, 220, 220);
    Colour frameColour = MakeColour(220, 220, 220);
    int frameWidth = 1;
    Colour gridColour = MakeColour(96, 95, 95);
    int titleSize = 12;  // points
    std::string titleFace = "Times New Roman";
    int unitSize = 9;
    std::string unitFace = "Times New Roman";
    int axisTitleSize = 10;
    std::string axisTitleFace = "Times New Roman";
    int plotTextSize = 8;
    std::string plotTextFace = "Times New Roman";
};

class GraphModel;

struct GraphSet {
    GraphModel* graph = nullptr;  // owner
    std::vector<double> x;        // capacity = pointCount given to AddSet; ascending
    std::vector<double> y;
    int pointCount = 0;                  // points in use (<= x.size())
    int firstDrawn = 0, lastDrawn = -1;  // index range drawn last time
    Colour colour = 0;
    int penStyle = 0;  // GDI pen style, 0 solid
    int penWidth = 1;
    int styleCode = 0;  // kept for the caller; drawing ignores it
    int visible = 1;
    int sortKey = 0;
    GraphRect legendSwatch;  // where its colour square was drawn in the legend
    std::string name;
    double referenceLevel = 0;  // y of the reference line of band-parameter views
    int channel = 0;            // 0 left or mono, 1 right
};

// Alignment flags of a text: 1|2 centre on x (1 left edge at x, 2 right edge at x),
// 4|8 centre on y (4 top at y, 8 bottom at y).
constexpr int kTextAlignAll = 15;

struct GraphText {
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    int length = 0;
    int kind = 0;  // 1 title, 2 x unit, 3 y unit, 4 x title, 5 y title
    int id = 0;    // equals kind, or -1 for a refused (too long) text
    int flags = kTextAlignAll;
    // The rectangle the text occupies at its alignment (width/height as stored).
    GraphRect Box() const;
};

// One straight line to draw: a reference, marker or grid line.
struct GraphLine {
    GraphPoint a, b;
    Colour colour = 0;
    int penStyle = 0;
    int penWidth = 1;
    bool framePen = false;  // drawn with the frame pen instead of colour/style/width
};

// A numeric tick label ready to draw.
struct GraphLabel {
    std::string text;
    GraphRect box;
};

// The effective colours of the current scheme.
struct GraphColours {
    Colour margin, plot, frame, grid, axisText, titleText;
};

// Geometry of the legend box for the current sets.
struct GraphLegend {
    bool shown = false;    // false: nothing drawn and the legend button hidden
    bool hasSets = false;  // false: nothing drawn (the button state is left alone)
    GraphRect box;
    struct Row {
        GraphRect swatch;
        GraphPoint textAt;
        bool filled = true;  // set visible
        Colour colour = 0;
        std::string name;
    };
    std::vector<Row> rows;  // expanded form
    GraphPoint expandAt;    // collapsed form: "Expand" from here
    bool expanded = true;
};

// What the line plot draws for one set.
struct SetOutline {
    bool band = false;               // true: filled polygon of the min/max band
    std::vector<GraphPoint> points;  // polyline, or the band outline
};

// ---- 3. the model -----------------------------------------------------------------------------

class GraphModel {
public:
    GraphModel();
    ~GraphModel();
    GraphModel(const GraphModel&) = delete;
    GraphModel& operator=(const GraphModel&) = delete;

    // Borrowed; may be null (then every text measures 0 x 0).
    void SetMeasure(const TextMeasure* measure) { measure_ = measure; }
    void SetStyle(const GraphStyle* style) { style_ = style ? style : &defaultStyle_; }
    const GraphStyle& Style() const { return *style_; }
    // Client size in pixels and the device resolution (LOGPIXELSX/Y).
    void SetClientSize(int width, int height) {
        clientWidth_ = width;
        clientHeight_ = height;
    }
    void SetResolution(int dpiX, int dpiY) {
        dpiX_ = dpiX;
        dpiY_ = dpiY;
    }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    // Extent of a text in one of the graph's fonts (0 x 0 without a measure).
    TextSize MeasureText(GraphFont f, std::string_view s) const;

    // Font height in pixels for a size in points (points x LOGPIXELS / 72).
    int PointsToPixelsX(int points) const { return points * dpiX_ / 72; }
    int PointsToPixelsY(int points) const { return points * dpiY_ / 72; }

    // -- sets
    std::vector<GraphSet*> GetSets() const;
    std::size_t SetCount() const { return sets_.size(); }
    GraphSet* Set(std::size_t index) { return index < sets_.size() ? sets_[index].get() : nullptr; }
    const GraphSet* Set(std::size_t index) const {
        return index < sets_.size() ? sets_[index].get() : nullptr;
    }
    int AddSet(const char* name, int pointCount, Colour colour, int styleCode);
    int SetSetData(int index, const double* xs, const double* ys, int count);
    int RemoveSet(int index);
    int RemoveAllSets();
    // Set indices in drawing order (ascending sort key, insertion order among equal keys).
    const std::vector<int>& DrawOrder() const { return drawOrder_; }
    // Rebuild the draw order after a caller changed sort keys.
    void RebuildDrawOrder();

    // -- axis texts
    void SetTitle(const char* text) { SetText(1, text); }
    void SetXUnit(const char* text) { SetText(2, text); }
    void SetYUnit(const char* text) { SetText(3, text); }
    void SetXLabel(const char* text) { SetText(4, text); }
    void SetYLabel(const char* text) { SetText(5, text); }
    const std::vector<std::unique_ptr<GraphText>>& Texts() const { return texts_; }
    const GraphText* TextOfKind(int kind) const;
    // Places every text again from the current regions (done at each draw).
    void PlaceTexts();
    static GraphFont FontOfKind(int kind);

    // -- ranges and ticks
    int SetRange(double xMin, double xMax, double yMin, double yMax, bool validate);
    void ResetRange();
    double GetXMin() const;
    double GetXMax() const;
    double GetYMin() const { return yMinDisp; }
    double GetYMax() const { return yMaxDisp; }

    // -- layout
    int UpdateLayout();
    bool LayoutValid() const { return layoutValid_; }
    const GraphRect& PlotRect() const { return plot; }
    // Polygons (4 corners, winding) of the regions and their bounding boxes.
    enum Region { kPlotRegion, kLeftRegion, kBottomRegion, kTopRegion, kRightRegion };
    const std::array<GraphPoint, 4>& RegionPolygon(Region r) const { return regions_[r]; }
    GraphRect RegionBox(Region r) const;

    // -- mapping (half-up rounding; x through log10 with logX): the two axis transforms
    AxisTransform XAxis() const { return {logX, plot.left, xOffset, xPerPixel, 1}; }
    AxisTransform YAxis() const { return {false, plot.bottom, yOffset, yPerPixel, -1}; }
    int XToPixel(double x) const { return XAxis().ToPixel(x); }
    int YToPixel(double y) const { return YAxis().ToPixel(y); }
    double PixelToX(int px) const { return XAxis().PixelToDomain(px); }  // decades with logX
    double PixelToY(int py) const { return YAxis().PixelToDomain(py); }
    // Inside the plot rectangle (edges included), the area the pointer acts on.
    bool InPlot(int x, int y) const {
        return x >= plot.left && x <= plot.right && y >= plot.top && y <= plot.bottom;
    }

    // -- markers
    void SetArrivalMarkers(int mode, double pos0, double pos1);
    // Pixel columns of the time view's marker lines as Redraw draws them, -1 where none is
    // drawn: the arrival marker of each channel, and the selector start and end.
    std::array<int, 2> ArrivalMarkerColumns() const;
    std::array<int, 2> SelectorColumns() const;

    // -- drawing geometry (used by the window; all in pixels)
    GraphColours Colours() const;
    // Vertical grid x positions and horizontal grid y positions (strictly inside the plot).
    std::vector<GraphLine> GridLines() const;
    // Labelled and minor tick segments that Redraw draws.
    std::vector<GraphLine> TickLines() const;
    std::vector<GraphLabel> XLabels() const;
    std::vector<GraphLabel> YLabels() const;
    // Lines drawn before the sets, chosen by the name of the first set.
    std::vector<GraphLine> ReferenceLines() const;
    // Selector lines drawn after the sets.
    std::vector<GraphLine> SelectorLines() const;
    // Outline of one set for the line plot; stores firstDrawn/lastDrawn. Returns 0, 1 when
    // the set is not drawn (hidden or empty), -1 when drawing of the sets must stop.
    int BuildSetOutline(int index, SetOutline& out);
    // The index range of a set that the line plot draws at the current range: the points
    // inside it and one beyond each edge. False when it draws none (visibility aside).
    bool DrawnRange(const GraphSet& s, int& first, int& last) const;
    // Legend geometry; stores each set's swatch.
    GraphLegend BuildLegend();

    // ---- fields (public: the window and the interaction code read and write them) ----------
    // requested range (linear x), last requested range and displayed range (x in decades
    // with logX)
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double lastXMin = 0, lastXMax = 0, lastYMin = 0, lastYMax = 0;
    double xMinDisp = 0, xMaxDisp = 0, yMinDisp = 0, yMaxDisp = 0;
    double xPerPixel = 0, yPerPixel = 0;  // value units per pixel
    int xOffset = 0, yOffset = 0;         // pixel offsets of the value origin
    std::vector<double> xTicks, yTicks;   // labelled tick values, linear units
    int xMinorPerMajor = 0, yMinorPerMajor = 0;
    std::vector<GraphRect> xTickMarks, yTickMarks;  // segments; all zero: not shown
    std::string xTickFormat = "%.0f", yTickFormat = "%.0f";
    int xTickLength = 1, yTickLength = 1, xLabelGap = 0, yLabelGap = 0;
    int marginX = 0, marginY = 0;
    GraphRect plot;  // plot rectangle (edges inclusive: the plot covers left..right)
    double plotFraction = 1.0;

    GraphRect legendRect;  // where the legend box was last drawn; empty when it was not
    bool legendExpanded = true;
    bool sizing = false;
    bool panning = false;
    int cursorMode = 0;
    // The cursor and distance read-outs name the axes' units after their numbers (the "U"
    // key); off, they read "x: %.5f, y: %.5f" alone.
    bool readoutUnits = false;
    bool whiteBackground = false;
    bool showGrid = false;
    bool extendShortSets = false;
    bool showLegend = false;
    bool logX = false;
    int showReferenceLines = 0;

    double selectorStart = 0, selectorEnd = 0;
    Colour selectorColour = 0;
    bool selectorOn = false;
    int arrivalMode = 0;
    double arrivalPos[2] = {0, 0};
    Colour arrivalColour[2] = {0, 0};

private:
    void SetText(int kind, const char* text);
    void PlaceText(GraphText& t, bool atDraw) const;
    bool ComputeTicks(double x0, double x1, double y0, double y1);
    void BuildTickMarks();

    std::vector<std::unique_ptr<GraphSet>> sets_;
    std::vector<std::unique_ptr<GraphText>> texts_;
    std::vector<int> sortKeys_;
    std::vector<int> drawOrder_;
    std::array<std::array<GraphPoint, 4>, 5> regions_{};
    bool layoutValid_ = false;
    const TextMeasure* measure_ = nullptr;
    GraphStyle defaultStyle_;
    const GraphStyle* style_ = &defaultStyle_;
    int clientWidth_ = 0, clientHeight_ = 0;
    int dpiX_ = 96, dpiY_ = 96;
};

// ---- 4. free helpers ------------------------------------------------------------------------

// Reduces points [first, last] of a set to one min/max pixel band per plot column: for every
// column colLeft..colRight reached (X clamped into it), the smallest and largest Y. The
// outline runs left to right along the upper edge (smallest Y) and back along the lower edge;
// at most 2 x (colRight - colLeft + 1) points. One pass over the index range, plus work that
// grows with the column count only. Returns 0, or -1 (nothing written) when the range is
// empty or holds an x the x axis cannot map (a negative x on a log axis).
int ReduceToBand(std::span<const double> xs, std::span<const double> ys, int first, int last,
                 const AxisTransform& xAxis, const AxisTransform& yAxis, int colLeft, int colRight,
                 std::vector<GraphPoint>& outline);

}  // namespace rq
