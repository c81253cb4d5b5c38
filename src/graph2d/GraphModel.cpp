// GraphModel: sets, texts, ranges, ticks, layout and the drawing geometry of the 2D graph.
//
// Sections: helpers | sets | texts | layout | ranges and ticks | mapping | drawing geometry |
// band reduction.
#include "graph2d/GraphModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace rq {

// ---- helpers --------------------------------------------------------------------------------

namespace {

constexpr Colour kWhite = MakeColour(255, 255, 255);
constexpr Colour kBlack = MakeColour(0, 0, 0);
constexpr Colour kPrintGrid = MakeColour(165, 165, 165);
constexpr int kMaxTextLength = 256;  // texts this long or longer are refused
constexpr double kSnap = 1e-9;       // tolerance of floor/ceil on value/step quotients

bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

struct AxisResult {
    std::vector<double> ticks;
    int minorPerMajor = 0;
    std::string format;
    double minDisp = 0, maxDisp = 0;
};

constexpr int kMaxLabelDecimals = 12;  // beyond this a double's digits are noise

// Whether two neighbouring values print alike with `format` (one %f conversion) after the
// division by `scale`; pairs with a value of magnitude below minAbs are not looked at.
bool NeighboursAlike(const std::vector<double>& v, const char* format, double scale,
                     double minAbs) {
    char a[64], b[64];
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        if (std::fabs(v[i]) < minAbs || std::fabs(v[i + 1]) < minAbs) continue;
        std::snprintf(a, sizeof a, format, v[i] / scale);
        std::snprintf(b, sizeof b, format, v[i + 1] / scale);
        if (std::strcmp(a, b) == 0) return true;
    }
    return false;
}

// The fewest decimals from `decimals` up at which no two neighbouring values print alike.
int DistinctDecimals(const std::vector<double>& v, int decimals, double scale = 1,
                     double minAbs = 0) {
    int d = decimals;
    for (; d < kMaxLabelDecimals; ++d) {
        char format[16];
        std::snprintf(format, sizeof format, "%%.%df", d);
        if (!NeighboursAlike(v, format, scale, minAbs)) break;
    }
    return std::max(d, decimals);
}

bool IsDecade(double v) {
    if (!(v > 0)) return false;
    const double p = Pow10(static_cast<int>(std::lround(std::log10(v))));
    return std::fabs(v / p - 1) < 1e-9;
}

// Nice linear axis: ticks at 1, 2 or 5 times a power of ten, as many as the labels allow.
AxisResult LinearAxis(double min, double max, int pixels, bool isX, const TextMeasure* m) {
    AxisResult r;
    const int e = static_cast<int>(RoundHalfUp(std::log10(max - min))) - 1;
    const double step = Pow10(e);
    r.minDisp = std::floor(min / step + kSnap) * step;
    r.maxDisp = std::ceil(max / step - kSnap) * step;
    const int decimals = e >= 0 ? 0 : std::min(-e, 5);
    const double absMax = std::fabs(r.maxDisp);
    const int intDigits = absMax >= 1 ? static_cast<int>(std::ceil(std::log10(absMax + 0.001))) : 0;

    std::string sample;
    if (r.minDisp < 0) sample += '-';
    sample.append(static_cast<std::size_t>(std::max(intDigits, 0)), '0');
    if (decimals > 0) sample += '.';
    sample.append(static_cast<std::size_t>(decimals), '0');
    if (sample.size() > 8) sample.resize(8);
    const int width = static_cast<int>(std::min<std::size_t>(sample.size(), 8));
    sample += '0';

    int labelSize = 0;
    if (m)
        labelSize =
            isX ? m->Measure(GraphFont::XUnit, sample).cx : m->Measure(GraphFont::YUnit, "0").cy;
    const int fit = labelSize > 0 ? pixels / labelSize : 0;

    const double span = r.maxDisp - r.minDisp;
    const int counts[3] = {static_cast<int>(RoundHalfUp(span / step)),
                           static_cast<int>(RoundHalfUp(span / (2 * step))),
                           static_cast<int>(RoundHalfUp(span / (5 * step)))};
    const double steps[3] = {step, 2 * step, 5 * step};
    int tickCount = 2;
    double tickStep = span;
    r.minorPerMajor = 1;
    for (int i = 0; i < 3; ++i) {
        if (counts[i] != 0 && counts[i] <= fit) {
            tickCount = counts[i] + 1;
            tickStep = steps[i];
            r.minorPerMajor = fit / counts[i];
            break;
        }
    }
    r.ticks.resize(static_cast<std::size_t>(tickCount));
    for (int i = 0; i < tickCount; ++i)
        r.ticks[static_cast<std::size_t>(i)] = r.minDisp + i * tickStep;

    // Deep in a zoom the step is below the five decimals: neighbours would read alike
    // ("0.56105 0.56105 0.56106"), so the labels get the digits that tell them apart.
    const int shown = DistinctDecimals(r.ticks, decimals);
    char buf[16];
    if (isX) {
        if (shown == 0)
            std::snprintf(buf, sizeof buf, "%%.0f");
        else
            std::snprintf(buf, sizeof buf, "%%%d.%df", std::min(width + shown - decimals, 9),
                          shown);
    } else {
        std::snprintf(buf, sizeof buf, "%%.%df", shown);
    }
    r.format = buf;
    return r;
}

// Logarithmic axis: every k x 10^j, k = 1..9, from the low to the high decade. Returns false
// when the widened range is empty (both ends at or below 1).
bool LogAxis(double min, double max, AxisResult& r) {
    double low = 1, high = 1;
    if (min <= 1) {
        r.minDisp = 1;
    } else {
        low = Pow10(static_cast<int>(std::floor(std::log10(min) + kSnap)));
        r.minDisp = std::floor(min / low + kSnap) * low;
    }
    if (max < 1) {
        r.maxDisp = 1;
    } else {
        high = Pow10(static_cast<int>(std::floor(std::log10(max) + kSnap)));
        r.maxDisp = std::ceil(max / high - kSnap) * high;
    }
    if (!(r.maxDisp > r.minDisp)) return false;
    r.ticks = LogTicks(r.minDisp, r.maxDisp, 1000);
    r.minorPerMajor = 0;
    r.format = "%.0f";
    // Stored in decades. A requested end not above 1 was widened to 1 above: decade 0.
    const AxisTransform axis{true};
    r.minDisp = axis.ToDomain(r.minDisp);
    r.maxDisp = axis.ToDomain(r.maxDisp);
    return true;
}

}  // namespace

GraphRect GraphText::Box() const {
    GraphRect r;
    if ((flags & 3) == 3)
        r.left = x - width / 2;
    else if (flags & 2)
        r.left = x - width;
    else
        r.left = x;
    if ((flags & 12) == 12)
        r.top = y - height / 2;
    else if (flags & 8)
        r.top = y - height;
    else
        r.top = y;
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

// ---- sets -----------------------------------------------------------------------------------

GraphModel::GraphModel() = default;
GraphModel::~GraphModel() = default;

TextSize GraphModel::MeasureText(GraphFont f, std::string_view s) const {
    return measure_ ? measure_->Measure(f, s) : TextSize{};
}

std::vector<GraphSet*> GraphModel::GetSets() const {
    std::vector<GraphSet*> out;
    out.reserve(sets_.size());
    for (const auto& s : sets_) out.push_back(s.get());
    return out;
}

int GraphModel::AddSet(const char* name, int pointCount, Colour colour, int styleCode) {
    auto s = std::make_unique<GraphSet>();
    s->graph = this;
    const int n = std::max(pointCount, 0);
    s->pointCount = n;
    s->name = name ? name : "UNNAMED_SET";
    s->x.assign(static_cast<std::size_t>(n), 0.0);
    s->y.assign(static_cast<std::size_t>(n), 0.0);
    s->firstDrawn = 0;
    s->lastDrawn = n - 1;
    s->colour = colour;
    s->penStyle = 0;
    s->penWidth = 1;
    s->styleCode = styleCode;
    sets_.push_back(std::move(s));
    RebuildDrawOrder();
    return 0;
}

void GraphModel::RebuildDrawOrder() {
    sortKeys_.resize(sets_.size());
    drawOrder_.resize(sets_.size());
    for (std::size_t i = 0; i < sets_.size(); ++i) {
        sortKeys_[i] = sets_[i]->sortKey;
        drawOrder_[i] = static_cast<int>(i);
    }
    // Stable: sets with equal keys keep their insertion order.
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(),
                     [&](int a, int b) { return sortKeys_[a] < sortKeys_[b]; });
}

int GraphModel::SetSetData(int index, const double* xs, const double* ys, int count) {
    GraphSet* s = index >= 0 ? Set(static_cast<std::size_t>(index)) : nullptr;
    // More points than the set was made for would write past its arrays: refuse.
    if (!s || count > static_cast<int>(s->x.size())) return -1;
    s->pointCount = std::max(count, 0);
    if (count <= 0) return -1;
    if (xs) std::copy(xs, xs + count, s->x.begin());
    if (ys) std::copy(ys, ys + count, s->y.begin());
    return 0;
}

int GraphModel::RemoveSet(int index) {
    if (index < 0 || index >= static_cast<int>(sets_.size())) return 0;
    sets_.erase(sets_.begin() + index);
    RebuildDrawOrder();
    return 0;
}

int GraphModel::RemoveAllSets() {
    for (int i = static_cast<int>(sets_.size()) - 1; i >= 0; --i) RemoveSet(i);
    return 0;
}

// ---- texts ----------------------------------------------------------------------------------

GraphFont GraphModel::FontOfKind(int kind) {
    switch (kind) {
        case 1: return GraphFont::Title;
        case 2: return GraphFont::XUnit;
        case 3: return GraphFont::YUnit;
        case 4: return GraphFont::XTitle;
        default: return GraphFont::YTitle;
    }
}

const GraphText* GraphModel::TextOfKind(int kind) const {
    for (const auto& t : texts_)
        if (t->kind == kind) return t.get();
    return nullptr;
}

void GraphModel::SetText(int kind, const char* text) {
    auto t = std::make_unique<GraphText>();
    t->kind = kind;
    t->flags = kTextAlignAll;
    const std::string_view s = text ? std::string_view(text) : std::string_view();
    if (s.size() >= kMaxTextLength) {
        t->id = -1;  // refused: an empty item
    } else {
        t->id = kind;
        t->text.assign(s);
        t->length = static_cast<int>(s.size());
        const TextSize sz = MeasureText(FontOfKind(kind), s);
        t->width = sz.cx;
        t->height = sz.cy;
        if (kind == 5) std::swap(t->width, t->height);  // written bottom to top
    }
    // One text per kind: a refused text also replaces an earlier one (and an earlier refusal).
    std::erase_if(texts_, [&](const auto& o) { return o->id == kind || o->kind == kind; });
    PlaceText(*t, false);
    texts_.push_back(std::move(t));
}

void GraphModel::PlaceText(GraphText& t, bool atDraw) const {
    const GraphRect top = RegionBox(kTopRegion);
    const GraphRect bottom = RegionBox(kBottomRegion);
    const GraphRect left = RegionBox(kLeftRegion);
    switch (t.kind) {
        case 1:
            t.x = plot.left - marginX + top.Width() / 2;
            t.y = plot.top - top.Height() / 2;
            break;
        case 2:
            t.x = plot.right + marginX / 3;
            t.y = plot.bottom + bottom.Height() / 2;
            break;
        case 3:
            t.x = plot.left - left.Width() / 2;
            t.y = plot.top - marginY / 3;
            break;
        case 4:
            if (atDraw) {
                t.x = plot.left - marginX + bottom.Width() / 2;
                t.y = plot.bottom + (bottom.Height() / 4) * 3;
            } else {
                t.x = plot.left + bottom.Width() / 2;
                t.y = plot.bottom + bottom.Height() / 2;
            }
            break;
        case 5:
            t.x = atDraw ? plot.left - (left.Width() / 4) * 3 : plot.left - left.Width() / 2;
            t.y = plot.top + left.Height() / 2;
            break;
        default: break;
    }
}

void GraphModel::PlaceTexts() {
    for (auto& t : texts_) PlaceText(*t, true);
}

// ---- layout ---------------------------------------------------------------------------------

int GraphModel::UpdateLayout() {
    const int w = clientWidth_, h = clientHeight_;
    if (w <= 0 || h <= 0) {
        layoutValid_ = false;
        return -1;
    }
    const GraphStyle& st = *style_;
    marginX = static_cast<int>(RoundHalfUp((1 - plotFraction) * w * 0.5));
    marginY = static_cast<int>(RoundHalfUp((1 - plotFraction) * h * 0.5));
    marginX = std::max(marginX, 5 * PointsToPixelsX(st.axisTitleSize));
    marginY = std::max(marginY, 5 * PointsToPixelsY(st.axisTitleSize));
    plot = {marginX, marginY, w - marginX, h - marginY};
    if (plot.bottom < plot.top) plot.bottom = plot.top + 1;
    if (plot.right < plot.left) plot.right = plot.left + 1;

    xLabelGap = PointsToPixelsX(st.unitSize) / 3;
    yLabelGap = PointsToPixelsY(st.unitSize) / 2;
    xTickLength = std::max(1, std::min(h / 88, xLabelGap));
    yTickLength = std::max(1, std::min(w / 90, yLabelGap));

    const int l = plot.left, t = plot.top, r = plot.right, b = plot.bottom;
    const int mx = marginX, my = marginY;
    regions_[kPlotRegion] = {{{l, t}, {r + 1, t}, {r + 1, b + 1}, {l, b + 1}}};
    regions_[kLeftRegion] = {{{l - mx, b + my}, {l, b + 1}, {l, t}, {l - mx, t - my}}};
    regions_[kBottomRegion] = {{{l - mx, b + my}, {l, b + 1}, {r + 1, b + 1}, {r + mx, b + my}}};
    regions_[kTopRegion] = {{{l - mx, t - my}, {r + mx, t - my}, {r + 1, t}, {l, t}}};
    regions_[kRightRegion] = {{{r + mx, t - my}, {r + mx, b + my}, {r + 1, b + 1}, {r + 1, t}}};
    layoutValid_ = true;
    return 0;
}

GraphRect GraphModel::RegionBox(Region r) const {
    const auto& p = regions_[r];
    GraphRect box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const GraphPoint& q : p) {
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    return box;
}

// ---- ranges and ticks -----------------------------------------------------------------------

bool GraphModel::ComputeTicks(double x0, double x1, double y0, double y1) {
    if (!layoutValid_ || !(x1 > x0) || !(y1 > y0)) return false;
    if (!std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
    if (plot.right <= plot.left || plot.bottom <= plot.top) return false;
    AxisResult ax, ay;
    if (logX) {
        if (!LogAxis(x0, x1, ax)) return false;
    } else {
        ax = LinearAxis(x0, x1, plot.right - plot.left, true, measure_);
    }
    ay = LinearAxis(y0, y1, plot.bottom - plot.top, false, measure_);

    xMin = x0, xMax = x1, yMin = y0, yMax = y1;
    xTicks = std::move(ax.ticks);
    yTicks = std::move(ay.ticks);
    xMinorPerMajor = ax.minorPerMajor;
    yMinorPerMajor = ay.minorPerMajor;
    xTickFormat = ax.format;
    yTickFormat = ay.format;
    xMinDisp = ax.minDisp, xMaxDisp = ax.maxDisp;
    yMinDisp = ay.minDisp, yMaxDisp = ay.maxDisp;
    return true;
}

int GraphModel::SetRange(double x0, double x1, double y0, double y1, bool validate) {
    const double fb[4] = {xMin, xMax, yMin, yMax};
    UpdateLayout();
    if (validate) {
        const double dy = y1 - y0, dx = x1 - x0;
        if (!(dy >= 0.00001 && dy <= 1e10)) y0 = fb[2], y1 = fb[3];
        if (!(dx >= 0.00001 && dx <= 1e10)) x0 = fb[0], x1 = fb[1];
    }
    const int pw = plot.right - plot.left, ph = plot.bottom - plot.top;
    for (int pass = 0; pass < 2; ++pass) {
        lastXMin = x0, lastXMax = x1, lastYMin = y0, lastYMax = y1;
        ComputeTicks(x0, x1, y0, y1);
        xPerPixel = (xMaxDisp - xMinDisp) / (pw + 1);
        yPerPixel = (yMaxDisp - yMinDisp) / (ph + 1);
        // A scale whose origin lies beyond a 32-bit pixel offset cannot be drawn. A zero
        // scale only passes when the origin is 0 too (then nothing divides by it below).
        auto bad = [](double minDisp, double perPixel) {
            if (perPixel == 0) return minDisp != 0;
            const double q = std::fabs(minDisp / perPixel);
            return !(q <= 2147483647.0);
        };
        const bool xBad = bad(xMinDisp, xPerPixel), yBad = bad(yMinDisp, yPerPixel);
        if (!xBad && !yBad) break;
        if (xBad) x0 = fb[0], x1 = fb[1];
        if (yBad) y0 = fb[2], y1 = fb[3];
    }
    if (yPerPixel != 0 && xPerPixel != 0 && std::isfinite(yMinDisp / yPerPixel) &&
        std::isfinite(xMinDisp / xPerPixel) && std::fabs(yMinDisp / yPerPixel) <= 2147483647.0 &&
        std::fabs(xMinDisp / xPerPixel) <= 2147483647.0) {
        // Rounded, not truncated: a truncated offset shifts the whole scale by up to a pixel,
        // which pushes the last tick of a range two pixels past the plot edge, where it is
        // lost (the 20000 Hz tick of a 20 .. 20000 Hz axis, for one).
        yOffset = static_cast<int>(std::lround(yMinDisp / yPerPixel));
        xOffset = -static_cast<int>(std::lround(xMinDisp / xPerPixel));
    } else {
        xOffset = yOffset = 0;
    }
    BuildTickMarks();
    return 0;
}

void GraphModel::ResetRange() { SetRange(xMin, xMax, yMin, yMax, false); }

double GraphModel::GetXMin() const { return XAxis().FromDomain(xMinDisp); }
double GraphModel::GetXMax() const { return XAxis().FromDomain(xMaxDisp); }

void GraphModel::BuildTickMarks() {
    const GraphRect& p = plot;
    const int minorLen = std::max(xTickLength, yTickLength) / 2;
    std::vector<int> xs, ys;
    std::vector<bool> xShown, yShown;
    xTickMarks.clear();
    yTickMarks.clear();
    for (double v : xTicks) {
        int px = XToPixel(v);
        if (std::abs(px - p.right) <= 1)
            px = p.right;
        else if (std::abs(px - p.left) <= 1)
            px = p.left;
        const bool shown = px >= p.left && px <= p.right;
        xs.push_back(px);
        xShown.push_back(shown);
        xTickMarks.push_back(shown ? GraphRect{px, p.bottom - 1 - xTickLength, px, p.bottom - 1}
                                   : GraphRect{});
    }
    for (double v : yTicks) {
        int py = YToPixel(v);
        if (std::abs(py - p.top) <= 1)
            py = p.top;
        else if (std::abs(py - p.bottom) <= 1)
            py = p.bottom;
        const bool shown = py >= p.top && py <= p.bottom;
        ys.push_back(py);
        yShown.push_back(shown);
        yTickMarks.push_back(shown ? GraphRect{p.left, py, p.left + yTickLength, py} : GraphRect{});
    }
    // Minor ticks: evenly between two shown labelled ticks (none on a log axis).
    const int mx = logX ? 0 : xMinorPerMajor;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const int spacing = static_cast<int>(RoundHalfUp((xs[i + 1] - xs[i]) / double(mx + 1)));
        for (int k = 1; k <= mx; ++k) {
            const int px = xs[i] + k * spacing;
            xTickMarks.push_back(xShown[i] && xShown[i + 1]
                                     ? GraphRect{px, p.bottom - 1 - minorLen, px, p.bottom - 1}
                                     : GraphRect{});
        }
    }
    const int my = yMinorPerMajor;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        // y pixels grow downwards: measure the gap upwards so the minors fall between.
        const int spacing = static_cast<int>(RoundHalfUp((ys[i] - ys[i + 1]) / double(my + 1)));
        for (int k = 1; k <= my; ++k) {
            const int py = ys[i] - k * spacing;
            yTickMarks.push_back(yShown[i] && yShown[i + 1]
                                     ? GraphRect{p.left, py, p.left + minorLen, py}
                                     : GraphRect{});
        }
    }
}

// ---- mapping --------------------------------------------------------------------------------

void GraphModel::SetArrivalMarkers(int mode, double pos0, double pos1) {
    if (mode != -1) arrivalMode = mode;
    arrivalPos[0] = pos0;
    arrivalPos[1] = pos1;
}

namespace {

bool TimeSignalName(const std::string& name) { return name == "IR left" || name == "IR right"; }

// Column of a vertical marker line at x value pos over set s, or -1: only a position that is
// not beyond the set's last x and falls strictly inside the plot is drawn.
int MarkerColumn(const GraphModel& m, const GraphSet& s, double pos) {
    if (!s.visible || s.pointCount <= 0) return -1;
    if (pos > s.x[static_cast<std::size_t>(s.pointCount - 1)]) return -1;
    const int px = m.XToPixel(pos);
    const GraphRect& p = m.PlotRect();
    return px > p.left && px < p.right ? px : -1;
}

// Column of an IR selector line `width` pixels wide at x value pos over set s, or -1. The
// selectors start at the first and the last sample, which the home range puts on the plot's
// edges, under the frame: a position on an edge column (the right one is one past the plot,
// where the range ends) is drawn, and grabbed, in the nearest column whose whole line
// clears the frame. Beyond the set's last x or off the plot it is not drawn.
int SelectorColumn(const GraphModel& m, const GraphSet& s, double pos, int width) {
    if (!s.visible || s.pointCount <= 0) return -1;
    if (pos > s.x[static_cast<std::size_t>(s.pointCount - 1)]) return -1;
    const int px = m.XToPixel(pos);
    const GraphRect& p = m.PlotRect();
    if (px < p.left || px > p.right + 1) return -1;
    // A line of even width covers the column before its own.
    const int lo = p.left + 1 + width / 2, hi = p.right - 1 - (width - 1) / 2;
    if (lo > hi) return -1;
    return std::clamp(px, lo, hi);
}

}  // namespace

std::array<int, 2> GraphModel::ArrivalMarkerColumns() const {
    std::array<int, 2> out{-1, -1};
    if (sets_.empty() || arrivalMode != 1 || !TimeSignalName(sets_.front()->name)) return out;
    for (int i : drawOrder_) {
        const GraphSet& s = *sets_[static_cast<std::size_t>(i)];
        const int ch = s.channel == 1 ? 1 : 0;
        if (out[ch] < 0) out[ch] = MarkerColumn(*this, s, arrivalPos[ch]);
    }
    return out;
}

std::array<int, 2> GraphModel::SelectorColumns() const {
    std::array<int, 2> out{-1, -1};
    if (sets_.empty() || !selectorOn || !TimeSignalName(sets_.front()->name)) return out;
    const double pos[2] = {selectorStart, selectorEnd};
    for (int i : drawOrder_) {
        const GraphSet& s = *sets_[static_cast<std::size_t>(i)];
        for (int k = 0; k < 2; ++k)
            if (out[k] < 0) out[k] = SelectorColumn(*this, s, pos[k], 2 * s.penWidth);
    }
    return out;
}

// ---- drawing geometry -----------------------------------------------------------------------

GraphColours GraphModel::Colours() const {
    if (whiteBackground) return {kWhite, kWhite, kBlack, kPrintGrid, kBlack, kBlack};
    const GraphStyle& s = *style_;
    return {s.marginColour, s.plotColour,     s.frameColour,
            s.gridColour,   s.axisTextColour, s.titleTextColour};
}

std::vector<GraphLine> GraphModel::GridLines() const {
    std::vector<GraphLine> out;
    const Colour c = Colours().grid;
    for (const GraphRect& s : xTickMarks)
        if (s != GraphRect{} && s.left > plot.left && s.left < plot.right)
            out.push_back({{s.left, plot.bottom}, {s.left, plot.top}, c, 0, 1, false});
    for (const GraphRect& s : yTickMarks)
        if (s != GraphRect{} && s.top > plot.top && s.top < plot.bottom)
            out.push_back({{plot.left, s.top}, {plot.right, s.top}, c, 0, 1, false});
    return out;
}

std::vector<GraphLine> GraphModel::TickLines() const {
    std::vector<GraphLine> out;
    for (const GraphRect& s : xTickMarks)
        if (s != GraphRect{} && s.left <= plot.right)
            out.push_back({{s.left, s.bottom}, {s.right, s.top}, 0, 0, 1, true});
    for (const GraphRect& s : yTickMarks)
        if (s != GraphRect{} && s.top >= plot.top)
            out.push_back({{s.left, s.bottom}, {s.right, s.top}, 0, 0, 1, true});
    return out;
}

std::vector<GraphLabel> GraphModel::XLabels() const {
    const int top = plot.bottom + xLabelGap + xTickLength - 1;
    const int h = PointsToPixelsY(style_->unitSize);
    // Labels sit at the (edge-snapped) tick pixels, so the end ticks keep their labels.
    std::vector<GraphLabel> all;
    std::vector<bool> decade;
    for (std::size_t i = 0; i < xTicks.size() && i < xTickMarks.size(); ++i) {
        const double v = xTicks[i];
        const int px = xTickMarks[i].left;
        if (xTickMarks[i] == GraphRect{} || px < plot.left || px > plot.right) continue;
        char buf[40];
        std::snprintf(buf, sizeof buf, xTickFormat.c_str(), v);
        const int cx = MeasureText(GraphFont::XUnit, buf).cx;
        all.push_back({buf, {px - (cx + 1) / 2, top, px + cx / 2, top + h}});
        decade.push_back(logX && IsDecade(v));
    }
    // A label that would come within 5 pixels of one already placed is left out (nor may
    // it start within 5 pixels of the client's left edge). On a log axis the decades are
    // placed first: 100, 1000, 10000 tell where the reader is, 80 or 800 do not.
    std::vector<bool> placed(all.size(), false);
    auto fits = [&](std::size_t i) {
        int leftEdge = 0;
        for (std::size_t k = i; k-- > 0;)
            if (placed[k]) {
                leftEdge = all[k].box.right;
                break;
            }
        if (all[i].box.left - leftEdge <= 5) return false;
        for (std::size_t k = i + 1; k < all.size(); ++k)
            if (placed[k]) return all[k].box.left - all[i].box.right > 5;
        return true;
    };
    for (int pass = logX ? 0 : 1; pass < 2; ++pass)
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!placed[i] && (pass == 1 || decade[i])) placed[i] = fits(i);
    std::vector<GraphLabel> out;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (placed[i]) out.push_back(std::move(all[i]));
    return out;
}

std::vector<GraphLabel> GraphModel::YLabels() const {
    std::vector<GraphLabel> out;
    const int h = PointsToPixelsY(style_->unitSize);
    // Millions read "3M"; with more digits where neighbours would read alike ("2M 2M").
    char millions[16];
    std::snprintf(millions, sizeof millions, "%%.%dfM",
                  DistinctDecimals(yTicks, 0, 1000000, 1000000));
    for (std::size_t i = 0; i < yTicks.size() && i < yTickMarks.size(); ++i) {
        const double v = yTicks[i];
        const int py = yTickMarks[i].top;
        if (yTickMarks[i] == GraphRect{} || py < plot.top || py > plot.bottom) continue;
        char buf[40];
        if (std::fabs(v) >= 1000000)
            std::snprintf(buf, sizeof buf, millions, v / 1000000);
        else
            std::snprintf(buf, sizeof buf, yTickFormat.c_str(), v);
        const int chars = static_cast<int>(std::char_traits<char>::length(buf));
        const int right = plot.left - yLabelGap;
        const int left = right - chars * h - yLabelGap;
        out.push_back({buf, {left, py - h / 2, right, py + h - h / 2}});
    }
    return out;
}

std::vector<GraphLine> GraphModel::ReferenceLines() const {
    std::vector<GraphLine> out;
    if (sets_.empty()) return out;
    const std::string& name = sets_.front()->name;
    const GraphRect& p = plot;
    if (name == "IACC" || name == "ITD TIME") {
        if (showGrid && xMin * xMax < 0) {
            const int px = XToPixel(0);
            out.push_back({{px, p.bottom}, {px, p.top}, 0, 0, 1, true});
        }
    } else if (name == "ITD FREQ" || name == "ILD" || name == "IACC FREQ") {
        if (showGrid && yMin * yMax < 0) {
            const int py = YToPixel(0);
            out.push_back({{p.left, py}, {p.right, py}, 0, 0, 1, true});
        }
    } else if (TimeSignalName(name)) {
        if (arrivalMode != 1) return out;
        for (int i : drawOrder_) {
            const GraphSet& s = *sets_[static_cast<std::size_t>(i)];
            const int ch = s.channel == 1 ? 1 : 0;
            const int px = MarkerColumn(*this, s, arrivalPos[ch]);
            if (px < 0) continue;
            out.push_back(
                {{px, p.bottom}, {px, p.top}, arrivalColour[ch], s.penStyle, s.penWidth, false});
        }
    } else if (StartsWith(name, "C") || StartsWith(name, "L") || StartsWith(name, "D") ||
               StartsWith(name, "Ts") || StartsWith(name, "ST") || StartsWith(name, "T30") ||
               StartsWith(name, "T20") || StartsWith(name, "EDT")) {
        if (showReferenceLines != kGraphChecked) return out;
        for (int i : drawOrder_) {
            const GraphSet& s = *sets_[static_cast<std::size_t>(i)];
            if (!s.visible) continue;
            const int py = YToPixel(s.referenceLevel);
            if (py <= p.top || py >= p.bottom) continue;
            out.push_back({{p.left + 50, py},
                           {p.right - 50, py},
                           s.colour,
                           s.penStyle,
                           2 * s.penWidth,
                           false});
        }
    }
    return out;
}

std::vector<GraphLine> GraphModel::SelectorLines() const {
    std::vector<GraphLine> out;
    if (sets_.empty() || !selectorOn) return out;
    if (!TimeSignalName(sets_.front()->name)) return out;
    for (int i : drawOrder_) {
        const GraphSet& s = *sets_[static_cast<std::size_t>(i)];
        for (double pos : {selectorStart, selectorEnd}) {
            const int px = SelectorColumn(*this, s, pos, 2 * s.penWidth);
            if (px < 0) continue;
            out.push_back({{px, plot.bottom},
                           {px, plot.top},
                           selectorColour,
                           s.penStyle,
                           2 * s.penWidth,
                           false});
        }
    }
    return out;
}

bool GraphModel::DrawnRange(const GraphSet& s, int& first, int& last) const {
    const int pc = std::min(s.pointCount, static_cast<int>(std::min(s.x.size(), s.y.size())));
    if (pc <= 0) return false;
    const auto xb = s.x.begin(), xe = s.x.begin() + pc;
    // The drawn domain never decreases along ascending x (the log floor takes zero and the
    // negatives together), so the searches stay valid.
    const AxisTransform ax = XAxis();
    const int lo = static_cast<int>(
        std::partition_point(xb, xe, [&](double v) { return ax.ToDomain(v) < xMinDisp; }) - xb);
    const int hi = static_cast<int>(
        std::partition_point(xb, xe, [&](double v) { return ax.ToDomain(v) <= xMaxDisp; }) - xb);
    first = std::max(lo - 1, 0);
    last = std::min(hi, pc - 1);  // (last index with x <= max) + 1
    return last >= first;
}

int GraphModel::BuildSetOutline(int index, SetOutline& out) {
    out.band = false;
    out.points.clear();
    GraphSet* s = index >= 0 ? Set(static_cast<std::size_t>(index)) : nullptr;
    if (!s || !s->visible) return 1;
    int first = 0, last = -1;
    if (!DrawnRange(*s, first, last)) return 1;
    const AxisTransform ax = XAxis(), ay = YAxis();
    s->firstDrawn = first;
    s->lastDrawn = last;
    if (!ax.Maps(s->x[static_cast<std::size_t>(first)])) return -1;

    const int n = last - first + 1;
    const int columns = plot.right - plot.left + 1;
    if (n > columns) {
        out.band = true;
        return ReduceToBand(s->x, s->y, first, last, ax, ay, plot.left, plot.right, out.points);
    }
    out.points.reserve(static_cast<std::size_t>(n) + 2);
    for (int i = first; i <= last; ++i) {
        const double xv = s->x[static_cast<std::size_t>(i)];
        if (!ax.Maps(xv)) return -1;
        out.points.push_back({ax.ToPixel(xv), ay.ToPixel(s->y[static_cast<std::size_t>(i)])});
    }
    if (n == 1) out.points.push_back({out.points[0].x + 1, out.points[0].y});

    if (extendShortSets) {
        // Continue a shorter set along the zero line to the end of the longest one.
        const GraphSet* longest = nullptr;
        bool differ = false;
        for (const auto& o : sets_) {
            if (!longest || o->pointCount > longest->pointCount) longest = o.get();
            if (o->pointCount != s->pointCount) differ = true;
        }
        if (differ && longest != s && longest->pointCount > 0) {
            const int zeroY = plot.bottom + yOffset;
            const GraphPoint lastP = out.points[static_cast<std::size_t>(n - 1)];
            const int nextX =
                n < 3 ? lastP.x + 1 : 2 * lastP.x - out.points[static_cast<std::size_t>(n - 2)].x;
            out.points.resize(static_cast<std::size_t>(n));
            out.points.push_back({nextX, zeroY});
            const double endX = longest->x[static_cast<std::size_t>(longest->pointCount - 1)];
            out.points.push_back({ax.ToPixel(endX), zeroY});
        }
    }
    return 0;
}

GraphLegend GraphModel::BuildLegend() {
    GraphLegend g;
    g.expanded = legendExpanded;
    legendRect = {};
    if (sets_.empty()) return g;
    g.hasSets = true;
    TextSize e = MeasureText(GraphFont::XUnit, "Expand");
    int cw = e.cx, ch = e.cy;
    for (const auto& s : sets_) {
        const TextSize t = MeasureText(GraphFont::XUnit, s->name);
        cw = std::max(cw, t.cx);
        ch = std::max(ch, t.cy);
    }
    GraphRect& b = g.box;
    b.right = plot.right - 10;
    b.left = plot.right - cw - 44;
    b.top = plot.top + 10;
    b.bottom = legendExpanded ? b.top + (ch + 2) * static_cast<int>(sets_.size()) : b.top + ch + 2;
    if (b.bottom >= plot.bottom) return g;  // would reach the plot bottom: not shown
    g.shown = true;
    legendRect = b;
    if (legendExpanded) {
        int offset = 0;
        for (auto& s : sets_) {
            GraphLegend::Row row;
            row.swatch = {b.left + 5, b.top + offset + 5, b.left + 15, b.top + offset + 15};
            row.textAt = {b.left + 20, b.top + offset + 1};
            row.filled = s->visible != 0;
            row.colour = s->colour;
            row.name = s->name;
            s->legendSwatch = row.swatch;
            g.rows.push_back(std::move(row));
            offset += ch + 2;
        }
    } else {
        g.expandAt = {b.left + 15, b.top + 1};
    }
    return g;
}

// ---- band reduction -------------------------------------------------------------------------

int ReduceToBand(std::span<const double> xs, std::span<const double> ys, int first, int last,
                 const AxisTransform& xAxis, const AxisTransform& yAxis, int colLeft, int colRight,
                 std::vector<GraphPoint>& outline) {
    const int n = static_cast<int>(std::min(xs.size(), ys.size()));
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    const int columns = colRight - colLeft + 1;
    if (first > last || columns <= 0) return -1;
    std::vector<int> upper(static_cast<std::size_t>(columns), INT_MAX);
    std::vector<int> lower(static_cast<std::size_t>(columns), INT_MIN);
    // The xs ascend: on a log axis a value below the start of the next pixel stays in the
    // current column without its logarithm (one per column instead of one per point).
    const bool skipLogs = xAxis.log;
    double colStart = 0, nextStart = -std::numeric_limits<double>::infinity();
    int col = 0;
    for (int i = first; i <= last; ++i) {
        const double xv = xs[static_cast<std::size_t>(i)];
        if (!xAxis.Maps(xv)) return -1;
        if (!(xv < nextStart && xv >= colStart)) {
            const int px = xAxis.ToPixel(xv);
            col = std::clamp(px, colLeft, colRight) - colLeft;
            colStart = xv;
            if (skipLogs) nextStart = xAxis.NextPixelStart(px);
        }
        const int y = yAxis.ToPixel(ys[static_cast<std::size_t>(i)]);
        auto c = static_cast<std::size_t>(col);
        upper[c] = std::min(upper[c], y);
        lower[c] = std::max(lower[c], y);
    }
    outline.clear();
    outline.reserve(2 * static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        if (lower[static_cast<std::size_t>(c)] != INT_MIN)
            outline.push_back({colLeft + c, upper[static_cast<std::size_t>(c)]});
    for (int c = columns - 1; c >= 0; --c)
        if (lower[static_cast<std::size_t>(c)] != INT_MIN)
            outline.push_back({colLeft + c, lower[static_cast<std::size_t>(c)]});
    return 0;
}

}  // namespace rq
