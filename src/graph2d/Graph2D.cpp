// Graph2D: the graph window. Sections: back buffer | text measure | creation | drawing |
// window procedure | toolbar.
#include "graph2d/Graph2D.h"

#include <algorithm>
#include <string>

namespace rq {

namespace {

constexpr char kClassName[] = "graphKXIR";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLabelBack = RGB(80, 80, 80);
constexpr COLORREF kLabelText = RGB(220, 220, 220);

// Child control ids.
constexpr int kLegendButtonId = 1100;
constexpr int kToolbarId = 1101;  // + index 0..7
enum ToolbarIndex { kZoomOut, kFitY, kZoomIn, kMove, kMarker, kZoomSel, kScheme, kSave };

RECT ToRect(const GraphRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

HINSTANCE ThisModule() {
    HMODULE m = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ThisModule), &m);
    return m;
}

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

Graph2D::Graph2D() : measure_(*this) { model_.SetMeasure(&measure_); }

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
    instance_ = ThisModule();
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
    glyphFont_.Reset(MakeFont(10, 0, FW_NORMAL, DEFAULT_CHARSET, PROOF_QUALITY, "Marlett"));
    sizeCursor_ = LoadCursor(nullptr, IDC_SIZEWE);
    arrowCursor_ = LoadCursor(nullptr, IDC_ARROW);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Graph2D::WndProc;
    wc.hInstance = instance_;
    wc.hCursor = arrowCursor_;
    wc.lpszClassName = kClassName;
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return -1;

    hwnd_ = CreateWindowExA(0, kClassName, "",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER,
                            x, y, width, height, parent, nullptr, instance_, this);
    if (!hwnd_) return -1;
    const GraphRect& p = model_.PlotRect();
    legendButton_ = CreateWindowExA(
        0, "BUTTON", "5", WS_CHILD | BS_PUSHBUTTON, p.right - 21, p.top + 11, 12, 12, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLegendButtonId)), instance_, nullptr);
    if (legendButton_)
        SendMessageA(legendButton_, WM_SETFONT, reinterpret_cast<WPARAM>(glyphFont_.Get()), FALSE);
    CreateToolbar();
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    return 0;
}

void Graph2D::Destroy() {
    if (hwnd_) {
        HWND w = hwnd_;
        DestroyWindow(w);  // takes the legend button, the toolbar and the labels with it
    }
    hwnd_ = nullptr;
    legendButton_ = nullptr;
    modeLabel_ = backgroundLabel_ = nullptr;
    std::fill(std::begin(toolbar_), std::end(toolbar_), nullptr);
    back_.Release();
    for (auto& r : regions_) r.Reset();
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

// ---- window procedure -----------------------------------------------------------------------

LRESULT CALLBACK Graph2D::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* self = static_cast<Graph2D*>(cs->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<Graph2D*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);  // before WM_CREATE
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    return self->HandleMessage(msg, wp, lp);
}

void Graph2D::MakeBackBuffer() {
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    back_.Make(WindowDc(hwnd_).Get(), rc.right, rc.bottom);
    model_.SetClientSize(rc.right, rc.bottom);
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
            if (saveViewRange) saveViewRange(model_.xMin, model_.xMax, model_.yMin, model_.yMax);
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
        case WM_LBUTTONDBLCLK: return 0;
        default: break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
}

// ---- toolbar --------------------------------------------------------------------------------

void Graph2D::CreateToolbar() {
    static const char* const captions[8] = {"-", "O", "+", ">", "M", "Z", "W", "S"};
    for (int i = 0; i < 8; ++i) {
        DWORD style = WS_CHILD | WS_VISIBLE;
        style |= (i >= kMove && i <= kZoomSel) ? (BS_AUTOCHECKBOX | BS_PUSHLIKE) : BS_PUSHBUTTON;
        toolbar_[i] = CreateWindowExA(0, "BUTTON", captions[i], style, 0, 0, 20, 20, hwnd_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId + i)),
                                      instance_, nullptr);
    }
    if (toolbar_[kZoomSel]) SendMessageA(toolbar_[kZoomSel], BM_SETCHECK, BST_CHECKED, 0);
    modeLabel_ = CreateWindowExA(0, "STATIC", "Zoom Selection", WS_CHILD | WS_VISIBLE | SS_LEFT, 0,
                                 0, 100, 20, hwnd_, nullptr, instance_, nullptr);
    backgroundLabel_ = CreateWindowExA(0, "STATIC", "Background", WS_CHILD | WS_VISIBLE | SS_RIGHT,
                                       0, 0, 100, 20, hwnd_, nullptr, instance_, nullptr);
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
    if (modeLabel_) SetWindowPos(modeLabel_, nullptr, top.left + 145, top.top + 13, 100, 20, flags);
    if (backgroundLabel_)
        SetWindowPos(backgroundLabel_, nullptr, r - 145, top.top + 13, 100, 20, flags);
}

void Graph2D::OnCommand(int id) {
    if (id == kLegendButtonId) {
        model_.legendExpanded = !model_.legendExpanded;
        SetWindowTextA(legendButton_, model_.legendExpanded ? "5" : "6");
        Redraw();
    } else if (id == kToolbarId + kScheme) {
        model_.whiteBackground = !model_.whiteBackground;
        if (modeLabel_) InvalidateRect(modeLabel_, nullptr, TRUE);
        if (backgroundLabel_) InvalidateRect(backgroundLabel_, nullptr, TRUE);
        if (parent_) SendMessageA(parent_, 0x8002, model_.whiteBackground ? 1 : 0, 0);
        Redraw();
    }
    // The other toolbar buttons are handled with the mouse interaction.
}

}  // namespace rq
