// Graph2D: the graph window. Sections: back buffer | text measure | creation | drawing |
// overlays | window procedure | toolbar.
#include "graph2d/Graph2D.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ui/Module.h"
#include "ui/WindowMessages.h"

namespace rq {

namespace {

constexpr char kClassName[] = "graphKXIR";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLabelBack = RGB(80, 80, 80);
constexpr COLORREF kLabelText = RGB(220, 220, 220);

constexpr COLORREF kReadOutBack = RGB(60, 60, 60);
constexpr COLORREF kBandDark = RGB(12, 12, 12);

// Child control ids.
constexpr int kLegendButtonId = 1100;
constexpr int kToolbarId = 1101;  // + index 0..7
enum ToolbarIndex { kZoomOut, kFitY, kZoomIn, kMove, kMarker, kZoomSel, kScheme, kSave };
// Bitmap resources of the buttons, by index; the scheme button has 109 (dark) and 108 (white).
constexpr int kToolbarBitmaps[9] = {107, 106, 110, 105, 104, 103, 109, 127, 108};
constexpr int kWhiteSchemeBitmap = 8;  // index of 108 above, after the eight buttons

bool Contains(const GraphRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

GraphRect Grown(const GraphRect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

GraphRect Union(const GraphRect& a, const GraphRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Whether a font of this face exists on the system (GDI would otherwise substitute one).
int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}
bool FontFaceExists(const char* face) {
    bool found = false;
    HDC dc = GetDC(nullptr);
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    EnumFontFamiliesExA(dc, &lf, &FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

RECT ToRect(const GraphRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

HFONT MakeFont(int height, int escapement, int weight, DWORD charset, DWORD quality,
               const std::string& face) {
    return CreateFontA(height, 0, escapement, escapement, weight, FALSE, FALSE, FALSE, charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH,
                       face.c_str());
}

}  // namespace

// ---- back buffer ----------------------------------------------------------------------------

bool BackBuffer::Make(HDC reference, int width, int height) {
    Release();
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // With DIB_RGB_COLORS the DC only has to exist: no palette is read from it.
    if (!memory_.Create(reference,
                        CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &bits, nullptr, 0)))
        return false;
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void BackBuffer::Release() {
    memory_.Reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

const std::uint32_t* BackBuffer::Pixels() const {
    GdiFlush();
    return bits_;
}

// ---- text measure ---------------------------------------------------------------------------

TextSize GdiTextMeasure::Measure(GraphFont font, std::string_view text) const {
    HDC dc = g_.BackBufferDC();
    if (!dc) return {};
    // The y title is measured unrotated: the model swaps its sides itself.
    HFONT f = g_.FontFor(font == GraphFont::YTitle ? GraphFont::XTitle : font);
    SelectIn sel(dc, f);
    SIZE sz{};
    if (!text.empty()) {
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &sz);
    } else {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        sz.cy = tm.tmHeight;
    }
    return {static_cast<int>(sz.cx), static_cast<int>(sz.cy)};
}

// ---- creation -------------------------------------------------------------------------------

Graph2D::Graph2D() : measure_(*this) {
    model_.SetMeasure(&measure_);
    forward_.g = this;
    interaction_.SetActions(&forward_);
}

void Graph2D::SetActions(GraphActions* actions) { actions_ = actions; }

void Graph2D::Forwarder::ArrivalMarkerMoved() {
    if (g->parent_) PostMessageA(g->parent_, kMsgArrivalMoved, reinterpret_cast<WPARAM>(g->hwnd_), 0);
    if (g->actions_) g->actions_->ArrivalMarkerMoved();
}

void Graph2D::Forwarder::SelectorMarkerMoved() {
    if (g->parent_)
        PostMessageA(g->parent_, kMsgSelectorMoved, reinterpret_cast<WPARAM>(g->hwnd_), 0);
    if (g->actions_) g->actions_->SelectorMarkerMoved();
}

Graph2D::~Graph2D() { Destroy(); }

HFONT Graph2D::FontFor(GraphFont f) const {
    switch (f) {
        case GraphFont::Title: return titleFont_.Get();
        case GraphFont::XUnit: return xUnitFont_.Get();
        case GraphFont::YUnit: return yUnitFont_.Get();
        case GraphFont::XTitle: return xTitleFont_.Get();
        case GraphFont::YTitle: return yTitleFont_.Get();
        case GraphFont::Cursor: return cursorFont_.Get();
    }
    return nullptr;
}

int Graph2D::Create(int x, int y, int width, int height, HWND parent, void* owner,
                    const GraphStyle* style, float plotFraction) {
    Destroy();
    instance_ = ModuleInstance();
    parent_ = parent;
    owner_ = owner;
    model_.SetStyle(style);
    model_.plotFraction = plotFraction;
    model_.legendExpanded = true;
    const GraphStyle& st = model_.Style();

    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    model_.SetResolution(dpiX, dpiY);
    auto h = [&](int points) { return -(points * dpiY / 72); };

    marginBrush_.Reset(CreateSolidBrush(st.marginColour));
    plotBrush_.Reset(CreateSolidBrush(st.plotColour));
    whiteBrush_.Reset(CreateSolidBrush(kWhite));
    labelBrush_.Reset(CreateSolidBrush(kLabelBack));
    framePen_.Reset(CreatePen(PS_SOLID, st.frameWidth, st.frameColour));
    blackFramePen_.Reset(CreatePen(PS_SOLID, st.frameWidth, kBlack));
    LOGBRUSH lb{BS_SOLID, st.gridColour, 0};
    gridPen_.Reset(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lb, 0, nullptr));
    lb.lbColor = RGB(165, 165, 165);
    printGridPen_.Reset(ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 1, &lb, 0, nullptr));
    titleFont_.Reset(MakeFont(h(st.titleSize), 0, 1, ANSI_CHARSET, DEFAULT_QUALITY, st.titleFace));
    xUnitFont_.Reset(MakeFont(h(st.unitSize), 0, 1, ANSI_CHARSET, DEFAULT_QUALITY, st.unitFace));
    yUnitFont_.Reset(MakeFont(h(st.unitSize), 0, 1, ANSI_CHARSET, DEFAULT_QUALITY, st.unitFace));
    xTitleFont_.Reset(
        MakeFont(h(st.axisTitleSize), 0, 1, ANSI_CHARSET, DEFAULT_QUALITY, st.axisTitleFace));
    yTitleFont_.Reset(
        MakeFont(h(st.axisTitleSize), 900, 1, ANSI_CHARSET, DEFAULT_QUALITY, st.axisTitleFace));
    cursorFont_.Reset(MakeFont(14, 0, 1, ANSI_CHARSET, DEFAULT_QUALITY, "Times New Roman"));
    glyphFontFound_ = FontFaceExists("Marlett");
    glyphFont_.Reset(MakeFont(10, 0, FW_NORMAL, DEFAULT_CHARSET, PROOF_QUALITY, "Marlett"));
    sizeCursor_ = LoadCursor(nullptr, IDC_SIZEWE);
    arrowCursor_ = LoadCursor(nullptr, IDC_ARROW);
    pointer_ = arrowCursor_;

    if (!classUse_.Acquire(Class())) return -1;
    hwnd_ = CreateWindowExA(0, kClassName, "",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER,
                            x, y, width, height, parent, nullptr, instance_, this);
    if (!hwnd_) {
        classUse_.Release();
        return -1;
    }
    const GraphRect& p = model_.PlotRect();
    legendButton_ = CreateWindowExA(
        0, "BUTTON", "5", WS_CHILD | BS_PUSHBUTTON, p.right - 21, p.top + 11, 12, 12, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLegendButtonId)), instance_, nullptr);
    if (legendButton_) {
        SendMessageA(legendButton_, WM_SETFONT, reinterpret_cast<WPARAM>(glyphFont_.Get()), FALSE);
        // Without the glyph font the button paints an arrow of its own over the digit.
        if (!glyphFontFound_) SetWindowSubclass(legendButton_, &Graph2D::LegendButtonProc, 1, 0);
    }
    CreateToolbar();
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    return 0;
}

void Graph2D::Destroy() {
    // A pop-up of the top-level window: it does not go with the graph's window.
    toolbarTips_.Destroy();
    if (hwnd_) {
        HWND w = hwnd_;
        DestroyWindow(w);  // takes the legend button, the toolbar and the labels with it
    }
    hwnd_ = nullptr;
    legendButton_ = nullptr;
    modeLabel_.Destroy();
    backgroundLabel_.Destroy();
    std::fill(std::begin(toolbar_), std::end(toolbar_), nullptr);
    back_.Release();
    snapshot_.Release();
    snapshotValid_ = false;
    overlaid_.clear();
    for (auto& r : regions_) r.Reset();
    classUse_.Release();  // after the window: the class goes with the module's last graph
}

// ---- drawing --------------------------------------------------------------------------------

HPEN Graph2D::FramePen() const {
    return model_.whiteBackground ? blackFramePen_.Get() : framePen_.Get();
}

void Graph2D::Present() {
    if (!hwnd_) return;
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
}

void Graph2D::FillClient(HBRUSH brush) {
    if (!back_.Dc()) return;
    RECT r{0, 0, back_.Width(), back_.Height()};
    FillRect(back_.Dc(), &r, brush);
}

bool Graph2D::MakeRegions() {
    for (int i = 0; i < 5; ++i) {
        const auto& poly = model_.RegionPolygon(static_cast<GraphModel::Region>(i));
        POINT pts[4];
        for (int k = 0; k < 4; ++k) pts[k] = POINT{poly[k].x, poly[k].y};
        regions_[i].Reset(CreatePolygonRgn(pts, 4, WINDING));
        if (!regions_[i]) return false;
    }
    return true;
}

int Graph2D::Redraw() { return Draw(true); }
int Graph2D::RedrawFrame() { return Draw(false); }

int Graph2D::Draw(bool full) {
    if (!hwnd_ || !back_.Dc()) return -1;
    GraphModel& m = model_;
    if (m.UpdateLayout() != 0 || !MakeRegions() || m.sizing) {
        FillClient(!full && m.whiteBackground ? whiteBrush_.Get() : marginBrush_.Get());
        Present();
        return -1;
    }
    HDC dc = back_.Dc();
    const bool white = m.whiteBackground;
    HBRUSH plotBrush = white ? whiteBrush_.Get() : plotBrush_.Get();
    const GraphRect& p = m.PlotRect();
    RECT pr{p.left, p.top, p.right + 1, p.bottom + 1};
    FillRect(dc, &pr, plotBrush);

    if (m.showGrid) {
        SelectIn pen(dc, white ? printGridPen_.Get() : gridPen_.Get());
        for (const GraphLine& l : m.GridLines()) {
            MoveToEx(dc, l.a.x, l.a.y, nullptr);
            LineTo(dc, l.b.x, l.b.y);
        }
    }
    if (full) DrawLinePlot();
    if (!m.panning) DrawLines(m.TickLines());
    DrawAxes();
    if (full) {
        if (m.showLegend && !m.panning)
            DrawLegend();
        else if (legendButton_)
            ShowWindow(legendButton_, SW_HIDE);
    }
    if (!full || !m.showLegend || m.panning) {
        m.legendRect = {};  // no legend box to click or to keep clear of the band
        legendRect_ = RECT{};
    }
    // A fresh picture: the overlays go on top of it again, at the new scale.
    overlaid_.clear();
    snapshotValid_ = false;
    interaction_.Relayout();
    if (m.cursorMode == 1 || interaction_.BandShown()) TakeSnapshot();
    RenderOverlays();
    Present();
    return 1;
}

void Graph2D::DrawLines(const std::vector<GraphLine>& lines) {
    HDC dc = back_.Dc();
    for (const GraphLine& l : lines) {
        PenOwner own;
        HPEN pen = FramePen();
        if (!l.framePen) {
            own.Reset(CreatePen(l.penStyle, l.penWidth, l.colour));
            pen = own.Get();
        }
        SelectIn sel(dc, pen);
        MoveToEx(dc, l.a.x, l.a.y, nullptr);
        LineTo(dc, l.b.x, l.b.y);
    }
}

void Graph2D::DrawLinePlot() {
    GraphModel& m = model_;
    HDC dc = back_.Dc();
    DrawLines(m.ReferenceLines());
    SetOutline out;
    for (int index : m.DrawOrder()) {
        const int rc = m.BuildSetOutline(index, out);
        if (rc < 0) break;  // a logarithm of a negative x: no further sets this time
        if (rc > 0 || out.points.empty()) continue;
        const GraphSet& s = *m.Set(static_cast<std::size_t>(index));
        PenOwner pen(CreatePen(s.penStyle, s.penWidth, s.colour));
        SelectIn selPen(dc, pen.Get());
        std::vector<POINT> pts(out.points.size());
        for (std::size_t i = 0; i < pts.size(); ++i)
            pts[i] = POINT{out.points[i].x, out.points[i].y};
        BOOL ok;
        if (out.band) {
            BrushOwner brush(CreateSolidBrush(s.colour));
            SelectIn selBrush(dc, brush.Get());
            ok = Polygon(dc, pts.data(), static_cast<int>(pts.size()));
        } else {
            ok = Polyline(dc, pts.data(), static_cast<int>(pts.size()));
        }
        if (!ok) break;
    }
    DrawLines(m.SelectorLines());
    // Outline only: filling here would paint over the curves.
    SelectIn pen(dc, FramePen());
    SelectIn brush(dc, GetStockObject(NULL_BRUSH));
    const GraphRect& p = m.PlotRect();
    Rectangle(dc, p.left, p.top, p.right + 1, p.bottom + 1);
}

void Graph2D::DrawAxes() {
    GraphModel& m = model_;
    HDC dc = back_.Dc();
    if (!dc || !m.LayoutValid()) return;
    if (!regions_[0] && !MakeRegions()) return;
    const GraphColours c = m.Colours();
    HBRUSH margin = m.whiteBackground ? whiteBrush_.Get() : marginBrush_.Get();
    for (int i = 1; i < 5; ++i) FillRgn(dc, regions_[i].Get(), margin);

    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, c.margin);
    SetTextColor(dc, c.axisText);
    {
        SelectIn font(dc, xUnitFont_.Get());
        for (const GraphLabel& l : m.XLabels()) {
            RECT r = ToRect(l.box);
            DrawTextA(dc, l.text.c_str(), -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
        }
    }
    {
        SelectIn font(dc, yUnitFont_.Get());
        for (const GraphLabel& l : m.YLabels()) {
            RECT r = ToRect(l.box);
            DrawTextA(dc, l.text.c_str(), -1, &r,
                      DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
    }
    {
        SelectIn pen(dc, FramePen());
        SelectIn brush(dc, GetStockObject(NULL_BRUSH));
        const GraphRect& p = m.PlotRect();
        Rectangle(dc, p.left, p.top, p.right + 1, p.bottom + 1);
    }
    DrawTexts();
    Present();
}

void Graph2D::DrawTexts() {
    GraphModel& m = model_;
    HDC dc = back_.Dc();
    const GraphColours c = m.Colours();
    m.PlaceTexts();
    for (const auto& t : m.Texts()) {
        if (t->id < 0 || t->text.empty()) continue;
        SelectIn font(dc, FontFor(GraphModel::FontOfKind(t->kind)));
        SetTextColor(dc, t->kind == 1 ? c.titleText : c.axisText);
        SetBkColor(dc, c.margin);
        const GraphRect b = t->Box();
        if (t->kind == 5) {
            // Written bottom to top: the text starts at the lower left corner of its box.
            TextOutA(dc, b.left, b.bottom, t->text.c_str(), t->length);
        } else {
            RECT r = ToRect(b);
            DrawTextA(dc, t->text.c_str(), t->length, &r, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
        }
    }
}

void Graph2D::DrawLegend() {
    GraphModel& m = model_;
    HDC dc = back_.Dc();
    const GraphLegend g = m.BuildLegend();
    if (!g.hasSets || !g.shown) {
        if (legendButton_) ShowWindow(legendButton_, SW_HIDE);
        legendRect_ = RECT{};
        return;
    }
    if (legendButton_) ShowWindow(legendButton_, SW_SHOWNA);
    const GraphColours c = m.Colours();
    legendRect_ = ToRect(g.box);
    {
        SelectIn pen(dc, FramePen());
        SelectIn brush(dc, m.whiteBackground ? whiteBrush_.Get() : plotBrush_.Get());
        Rectangle(dc, g.box.left, g.box.top, g.box.right, g.box.bottom);
    }
    SelectIn font(dc, xUnitFont_.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c.axisText);
    if (g.expanded) {
        for (const auto& row : g.rows) {
            RECT sw = ToRect(row.swatch);
            BrushOwner b(CreateSolidBrush(row.colour));
            if (row.filled)
                FillRect(dc, &sw, b.Get());
            else
                FrameRect(dc, &sw, b.Get());
            TextOutA(dc, row.textAt.x, row.textAt.y, row.name.c_str(),
                     static_cast<int>(row.name.size()));
        }
    } else {
        TextOutA(dc, g.expandAt.x, g.expandAt.y, "Expand", 6);
    }
    SetBkMode(dc, OPAQUE);
}

COLORREF Graph2D::PixelAt(int x, int y) const {
    const std::uint32_t* px = back_.Pixels();
    if (!px || x < 0 || y < 0 || x >= back_.Width() || y >= back_.Height()) return CLR_INVALID;
    const std::uint32_t v = px[static_cast<std::size_t>(y) * back_.Width() + x];
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

// ---- overlays -------------------------------------------------------------------------------

void Graph2D::TakeSnapshot() {
    if (!back_.Dc()) return;
    if (snapshot_.Width() != back_.Width() || snapshot_.Height() != back_.Height())
        snapshot_.Make(back_.Dc(), back_.Width(), back_.Height());
    if (!snapshot_.Dc()) return;
    BitBlt(snapshot_.Dc(), 0, 0, back_.Width(), back_.Height(), back_.Dc(), 0, 0, SRCCOPY);
    snapshotValid_ = true;
}

void Graph2D::DrawValueLabel(const ValueLabel& l) {
    HDC dc = back_.Dc();
    if (l.circle) {
        PenOwner pen(CreatePen(l.penStyle, l.penWidth, l.colour));
        SelectIn sp(dc, pen.Get());
        SelectIn sb(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, l.point.x - 3, l.point.y - 3, l.point.x + 4, l.point.y + 4);
    }
    SelectIn font(dc, cursorFont_.Get());
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, model_.whiteBackground ? kWhite : kReadOutBack);
    SetTextColor(dc, l.colour);
    RECT r = ToRect(l.box);
    DrawTextA(dc, l.text.c_str(), static_cast<int>(l.text.size()), &r,
              DT_LEFT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

void Graph2D::RenderOverlays() {
    if (!hwnd_ || !back_.Dc()) return;
    HDC dc = back_.Dc();
    GraphRect dirty{};
    bool any = false;
    auto touch = [&](const GraphRect& r) {
        dirty = any ? Union(dirty, r) : r;
        any = true;
    };
    // Erase what was drawn last time.
    if (snapshotValid_) {
        for (const GraphRect& r : overlaid_) {
            BitBlt(dc, r.left, r.top, r.Width(), r.Height(), snapshot_.Dc(), r.left, r.top,
                   SRCCOPY);
            touch(r);
        }
    }
    overlaid_.clear();
    if (snapshotValid_) {
        const GraphInteraction& in = interaction_;
        const bool white = model_.whiteBackground;
        if (in.BandShown()) {
            const GraphRect b = in.Band();
            PenOwner pen(CreatePen(PS_DOT, 1, white ? kBandDark : kWhite));
            SelectIn sp(dc, pen.Get());
            SelectIn sb(dc, GetStockObject(NULL_BRUSH));
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, white ? kWhite : kLabelBack);
            Rectangle(dc, b.left, b.top, b.right + 1, b.bottom + 1);
            const GraphRect area = Grown(b, 1);
            overlaid_.push_back(area);
            touch(area);
            // The legend stays readable under the band.
            const GraphRect& lg = model_.legendRect;
            if (lg.Width() > 0 && lg.left < area.right && area.left < lg.right &&
                lg.top < area.bottom && area.top < lg.bottom)
                BitBlt(dc, lg.left, lg.top, lg.Width(), lg.Height(), snapshot_.Dc(), lg.left,
                       lg.top, SRCCOPY);
        }
        if (in.CursorLabel().shown) {
            const ValueLabel& l = in.CursorLabel();
            DrawValueLabel(l);
            GraphRect area = Grown(l.box, 9);
            area =
                Union(area, GraphRect{l.point.x - 4, l.point.y - 4, l.point.x + 5, l.point.y + 5});
            overlaid_.push_back(area);
            touch(area);
        }
        const DistanceOverlay& d = in.Distance();
        if (d.shown) {
            GraphRect area{d.marker.x - 4, d.marker.y - 4, d.marker.x + 5, d.marker.y + 5};
            const GraphSet* s = in.CursorSet() >= 0
                                    ? model_.Set(static_cast<std::size_t>(in.CursorSet()))
                                    : nullptr;
            if (d.label.shown) {
                PenOwner line(CreatePen(PS_DOT, d.label.penWidth, d.lineColour));
                SelectIn sp(dc, line.Get());
                SetBkMode(dc, TRANSPARENT);
                MoveToEx(dc, d.marker.x, d.marker.y, nullptr);
                LineTo(dc, d.label.point.x, d.label.point.y);
                DrawValueLabel(d.label);
                area = Union(area, Grown(d.label.box, 1));
                area = Union(area, GraphRect{d.label.point.x - 4, d.label.point.y - 4,
                                             d.label.point.x + 5, d.label.point.y + 5});
            }
            if (s) {
                PenOwner pen(CreatePen(s->penStyle, s->penWidth, s->colour));
                SelectIn sp(dc, pen.Get());
                SelectIn sb(dc, GetStockObject(NULL_BRUSH));
                Ellipse(dc, d.marker.x - 3, d.marker.y - 3, d.marker.x + 4, d.marker.y + 4);
            }
            area = Grown(area, 1);
            overlaid_.push_back(area);
            touch(area);
        }
    }
    if (any) {
        RECT r = ToRect(dirty);
        InvalidateRect(hwnd_, &r, FALSE);
        UpdateWindow(hwnd_);
    }
}

// ---- window procedure -----------------------------------------------------------------------

WindowClass& Graph2D::Class() {
    static WindowClass c({kClassName, &AttachedWindowProc<Graph2D, &Graph2D::Route>,
                          CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW});
    return c;
}

LRESULT Graph2D::Route(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) hwnd_ = hwnd;
    if (msg == WM_NCDESTROY) {
        hwnd_ = nullptr;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    return HandleMessage(msg, wp, lp);
}

void Graph2D::MakeBackBuffer() {
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    back_.Make(WindowDc(hwnd_).Get(), rc.right, rc.bottom);
    model_.SetClientSize(rc.right, rc.bottom);
    snapshotValid_ = false;
    overlaid_.clear();
}

void Graph2D::OnSize() {
    MakeBackBuffer();
    FillClient(model_.whiteBackground ? whiteBrush_.Get() : marginBrush_.Get());
    if (model_.UpdateLayout() == 0 && MakeRegions()) DrawAxes();
    PlaceToolbar();
    if (legendButton_) {
        ShowWindow(legendButton_, SW_HIDE);
        const GraphRect& p = model_.PlotRect();
        SetWindowPos(legendButton_, nullptr, p.right - 21, p.top + 11, 12, 12,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT Graph2D::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: MakeBackBuffer(); return 0;
        case WM_MOVE: UpdateWindow(hwnd_); return 0;
        case WM_SIZE: OnSize(); return 0;
        case WM_ENTERSIZEMOVE: model_.sizing = true; return 0;
        case WM_EXITSIZEMOVE:
            model_.sizing = false;
            model_.ResetRange();
            forward_.SaveViewRange(model_.xMin, model_.xMax, model_.yMin, model_.yMax);
            Redraw();
            return 0;
        case WM_ERASEBKGND: return 1;  // everything comes from the back buffer
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            if (back_.Dc()) {
                if (model_.sizing && model_.LayoutValid()) {
                    const GraphRect& p = model_.PlotRect();
                    RECT r{p.left + 1, p.top + 1, p.right, p.bottom};
                    FillRect(back_.Dc(), &r,
                             model_.whiteBackground ? whiteBrush_.Get() : marginBrush_.Get());
                }
                const RECT& u = ps.rcPaint;
                BitBlt(dc, u.left, u.top, u.right - u.left, u.bottom - u.top, back_.Dc(), u.left,
                       u.top, SRCCOPY);
            }
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_COMMAND: OnCommand(LOWORD(wp)); return 0;
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wp);
            const bool white = model_.whiteBackground;
            SetTextColor(dc, white ? kBlack : kLabelText);
            SetBkColor(dc, white ? kWhite : kLabelBack);
            return reinterpret_cast<LRESULT>(white ? whiteBrush_.Get() : labelBrush_.Get());
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT && pointer_) {
                SetCursor(pointer_);
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE: {
            const bool leftOnly = (wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == MK_LBUTTON;
            const PointerShape shape =
                interaction_.MouseMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), leftOnly);
            if (shape != PointerShape::Unchanged) {
                pointer_ = shape == PointerShape::ResizeWE ? sizeCursor_ : arrowCursor_;
                SetCursor(pointer_);
            }
            RenderOverlays();
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            SetFocus(hwnd_);
            if (!Contains(model_.legendRect, x, y) && !tracking_) {
                TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
                tracking_ = TrackMouseEvent(&t) != 0;
            }
            const bool bandBefore = interaction_.BandShown();
            interaction_.LeftDown(x, y);
            if (interaction_.BandShown() && !bandBefore) TakeSnapshot();
            RenderOverlays();
            return 0;
        }
        case WM_LBUTTONUP:
            interaction_.LeftUp(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            RenderOverlays();
            return 0;
        case WM_MOUSEWHEEL: {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ScreenToClient(hwnd_, &pt);
            interaction_.Wheel(pt.x, pt.y, static_cast<int>(wp) > 0);
            RenderOverlays();
            return 0;
        }
        case WM_KEYDOWN: {
            GraphKey key;
            switch (wp) {
                case VK_LEFT: key = GraphKey::Left; break;
                case VK_RIGHT: key = GraphKey::Right; break;
                case VK_UP: key = GraphKey::Up; break;
                case VK_DOWN: key = GraphKey::Down; break;
                case VK_ESCAPE: key = GraphKey::Escape; break;
                case VK_HOME: key = GraphKey::Home; break;
                case 'U': key = GraphKey::Units; break;
                default: return DefWindowProcA(hwnd_, msg, wp, lp);
            }
            interaction_.Key(key);
            RenderOverlays();
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking_ = false;
            interaction_.MouseLeave();
            RenderOverlays();
            return 0;
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd_);
            interaction_.DoubleClick(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            RenderOverlays();
            return 0;
        default: break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
}

// ---- toolbar --------------------------------------------------------------------------------

void Graph2D::CreateToolbar() {
    static const char* const captions[8] = {"-", "O", "+", ">", "M", "Z", "W", "S"};
    for (int i = 0; i < 9; ++i)
        toolbarBitmaps_[i].Reset(static_cast<HBITMAP>(LoadImageA(
            instance_, MAKEINTRESOURCEA(kToolbarBitmaps[i]), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    for (int i = 0; i < 8; ++i) {
        DWORD style = WS_CHILD | WS_VISIBLE;
        style |= (i >= kMove && i <= kZoomSel) ? (BS_AUTOCHECKBOX | BS_PUSHLIKE) : BS_PUSHBUTTON;
        // The caption stays the button's text (scripts find buttons by it); the picture shows
        // when the resource is there.
        const bool picture = toolbarBitmaps_[i].Get() != nullptr;
        if (picture) style |= BS_BITMAP;
        toolbar_[i] = CreateWindowExA(0, "BUTTON", captions[i], style, 0, 0, 20, 20, hwnd_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId + i)),
                                      instance_, nullptr);
        if (toolbar_[i] && picture)
            SendMessageA(toolbar_[i], BM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(toolbarBitmaps_[i].Get()));
    }
    if (toolbar_[kZoomSel]) SendMessageA(toolbar_[kZoomSel], BM_SETCHECK, BST_CHECKED, 0);
    // The pictures say little on their own.
    static const char* const tips[8] = {"Zoom out",
                                        "Fit the Y range to the data",
                                        "Zoom in",
                                        "Move",
                                        "Marker / Distance",
                                        "Zoom Selection",
                                        "Background white / dark",
                                        "Save the graph as a bitmap"};
    if (toolbarTips_.Create(hwnd_))
        for (int i = 0; i < 8; ++i) toolbarTips_.Add(toolbar_[i], tips[i]);
    modeLabel_.Create(GraphInteraction::ModeText(interaction_.Mode()), hwnd_, 0, 0, 100, 20,
                      kLabelBack, DT_LEFT, kLabelText);
    backgroundLabel_.Create("Background", hwnd_, 0, 0, 100, 20, kLabelBack, DT_RIGHT, kLabelText);
    // The plug-in's font for both labels.
    modeLabel_.SetFont("Palatino", 14);
    backgroundLabel_.SetFont("Palatino", 14);
    PlaceToolbar();
}

void Graph2D::PlaceToolbar() {
    if (!model_.LayoutValid()) return;
    const GraphRect top = model_.RegionBox(GraphModel::kTopRegion);
    const int r = model_.RegionBox(GraphModel::kPlotRegion).right;
    const int y = top.top + 10;
    const int xs[8] = {top.left + 10,  top.left + 30,  top.left + 50, top.left + 80,
                       top.left + 100, top.left + 120, r - 40,        r - 20};
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    for (int i = 0; i < 8; ++i)
        if (toolbar_[i]) SetWindowPos(toolbar_[i], nullptr, xs[i], y, 20, 20, flags);
    if (modeLabel_.Window())
        SetWindowPos(modeLabel_.Window(), nullptr, top.left + 145, top.top + 13, 100, 20, flags);
    if (backgroundLabel_.Window())
        SetWindowPos(backgroundLabel_.Window(), nullptr, r - 145, top.top + 13, 100, 20, flags);
}

void Graph2D::SyncModeButtons() {
    const MouseMode mode = interaction_.Mode();
    const struct {
        int index;
        MouseMode mode;
    } buttons[] = {{kMove, MouseMode::Move},
                   {kMarker, MouseMode::Marker},
                   {kZoomSel, MouseMode::ZoomSelection}};
    for (const auto& b : buttons)
        if (toolbar_[b.index])
            SendMessageA(toolbar_[b.index], BM_SETCHECK,
                         b.mode == mode ? BST_CHECKED : BST_UNCHECKED, 0);
    modeLabel_.SetText(GraphInteraction::ModeText(mode));
}

void Graph2D::OnMode(MouseMode mode) {
    const bool changed = interaction_.PressMode(mode);
    SyncModeButtons();  // a press on the checked button leaves it checked
    if (!changed) return;
    if (mode == MouseMode::Marker) {
        TakeSnapshot();  // the cursor read-out goes on top of this picture
    } else {
        RenderOverlays();  // the read-out, if any, is erased
        snapshotValid_ = false;
        snapshot_.Release();
    }
}

void Graph2D::SetSchemeLabels() {
    const bool white = model_.whiteBackground;
    for (TextLineWnd* l : {&modeLabel_, &backgroundLabel_}) {
        if (!l->Window()) continue;
        l->SetBackColour(white ? kWhite : kLabelBack);
        l->SetTextColour(white ? kBlack : kLabelText);
    }
    if (toolbar_[kScheme] && toolbarBitmaps_[kScheme].Get())
        SendMessageA(
            toolbar_[kScheme], BM_SETIMAGE, IMAGE_BITMAP,
            reinterpret_cast<LPARAM>(toolbarBitmaps_[white ? kWhiteSchemeBitmap : kScheme].Get()));
}

void Graph2D::OnCommand(int id) {
    switch (id - kToolbarId) {
        case kZoomOut: interaction_.ZoomOutStep(); break;
        case kFitY: interaction_.FitY(); break;
        case kZoomIn: interaction_.ZoomInStep(); break;
        case kMove: OnMode(MouseMode::Move); return;
        case kMarker: OnMode(MouseMode::Marker); return;
        case kZoomSel: OnMode(MouseMode::ZoomSelection); return;
        case kScheme:
            model_.whiteBackground = !model_.whiteBackground;
            SetSchemeLabels();
            if (parent_)
                SendMessageA(parent_, kMsgBackgroundChanged, model_.whiteBackground ? 1 : 0, 0);
            Redraw();
            return;
        case kSave: forward_.SaveBitmap(); return;
        default: break;
    }
    if (id == kLegendButtonId) {
        model_.legendExpanded = !model_.legendExpanded;
        SetWindowTextA(legendButton_, model_.legendExpanded ? "5" : "6");
        Redraw();
    }
}

// Without "Marlett" the digits "5" and "6" would show as digits: an arrow is drawn instead,
// up when expanded ("5"), down when collapsed ("6").
LRESULT CALLBACK Graph2D::LegendButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                           DWORD_PTR) {
    if (msg != WM_PAINT) return DefSubclassProc(h, msg, wp, lp);
    const LRESULT r = DefSubclassProc(h, msg, wp, lp);
    RECT rc;
    GetClientRect(h, &rc);
    char cap[4] = {};
    GetWindowTextA(h, cap, sizeof cap);
    const bool up = cap[0] == '5';
    HDC dc = GetDC(h);
    const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    RECT face{rc.left + 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    POINT tri[3] = {
        {cx - 3, up ? cy + 2 : cy - 2}, {cx + 3, up ? cy + 2 : cy - 2}, {cx, up ? cy - 2 : cy + 2}};
    SelectIn brush(dc, GetStockObject(BLACK_BRUSH));
    SelectIn pen(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, tri, 3);
    ReleaseDC(h, dc);
    return r;
}

}  // namespace rq
