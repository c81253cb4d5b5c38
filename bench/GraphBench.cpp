// The graph model's share of one redraw while the user zooms or pans: a 65536-point stereo
// time view and a 32768-bin stereo spectrum on a log axis, each step a new range (SetRange:
// ticks and scale) and the outlines of both curves (the min/max band per column), on a
// 1280 x 700 graph; and a step of the data cursor, which finds the drawn point nearest the
// pointer and lays out its read-out. The GDI half is measured under Wine, not here.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "graph2d/GraphInteraction.h"

namespace {

class FixedMeasure final : public rq::TextMeasure {
public:
    rq::TextSize Measure(rq::GraphFont, std::string_view s) const override {
        return {static_cast<int>(s.size()) * 7, 13};
    }
};

struct NoActions final : rq::GraphActions {
    void SaveViewRange(double, double, double, double) override {}
    void ZoomXIn(bool, double) override {}
    void ZoomXOut(bool, double) override {}
    void ZoomYIn(double) override {}
    void ZoomYOut(double) override {}
    void ZoomHome() override {}
    void Redraw() override {}
    void ArrivalMarkerMoved() override {}
    void SelectorMarkerMoved() override {}
    void SaveBitmap() override {}
};

struct Graph {
    FixedMeasure measure;
    rq::GraphModel m;
    explicit Graph(bool spectrum) {
        m.SetMeasure(&measure);
        m.SetClientSize(1280, 700);
        m.logX = spectrum;
        const int n = spectrum ? 32768 : 65536;
        std::vector<double> x(n), y(n);
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < n; ++i) {
                x[i] = spectrum ? i * 24000.0 / n : i / 48000.0;
                y[i] = spectrum ? -20 * std::log10(1 + i * 0.001 * (c + 1))
                                : std::exp(-i / 9000.0) * std::sin(i * 0.37 * (c + 1));
            }
            m.AddSet(c ? "IR right" : "IR left", n, 0x10 + c, 0);
            m.SetSetData(c, x.data(), y.data(), n);
        }
        if (spectrum)
            m.SetRange(20, 20000, -80, 10, false);
        else
            m.SetRange(0, 65536 / 48000.0, -1, 1, false);
    }
    // What Redraw asks of the model: the scale, the grid, the ticks and the outlines.
    std::size_t Outlines() {
        std::size_t points = 0;
        rq::SetOutline out;
        for (int i : m.DrawOrder()) {
            out.points.clear();
            if (m.BuildSetOutline(i, out) == 0) points += out.points.size();
        }
        points += m.GridLines().size() + m.TickLines().size() + m.XLabels().size();
        return points;
    }
};

// A pan step: the range moved by a few columns, then the outlines.
void PanStep(benchmark::State& state) {
    Graph g(state.range(0) != 0);
    NoActions none;
    rq::GraphInteraction in(g.m);
    in.SetActions(&none);
    in.PressMode(rq::MouseMode::Move);
    const rq::GraphRect p = g.m.PlotRect();
    const int y = (p.top + p.bottom) / 2;
    in.LeftDown(p.left + 400, y);
    int x = p.left + 400, dir = -1;
    for (auto _ : state) {
        x += dir * 3;
        if (x < p.left + 100 || x > p.right - 100) dir = -dir;
        in.MouseMove(x, y, true);
        benchmark::DoNotOptimize(g.Outlines());
    }
}
BENCHMARK(PanStep)->Arg(0)->Arg(1)->ArgNames({"spectrum"})->Unit(benchmark::kMicrosecond);

// A zoom step about the middle: in, and back out after a few steps.
void ZoomStep(benchmark::State& state) {
    Graph g(state.range(0) != 0);
    const rq::AxisTransform ax0 = g.m.XAxis();
    const double lo = ax0.ToDomain(g.m.lastXMin), hi = ax0.ToDomain(g.m.lastXMax);
    int k = 0;
    for (auto _ : state) {
        const double f = 1.0 / std::pow(1.33, k % 8);
        const double mid = (lo + hi) / 2, half = (hi - lo) / 2 * f;
        g.m.SetRange(ax0.FromDomain(mid - half), ax0.FromDomain(mid + half), g.m.lastYMin,
                     g.m.lastYMax, true);
        benchmark::DoNotOptimize(g.Outlines());
        ++k;
    }
}
BENCHMARK(ZoomStep)->Arg(0)->Arg(1)->ArgNames({"spectrum"})->Unit(benchmark::kMicrosecond);

// A pointer move in the marker mode: the cursor goes to the point nearest the pointer and its
// read-out is laid out. The pointer crosses the plot 3 columns a step, at the top edge, the
// middle and the bottom edge in turn (far from the curves as well as on them).
void CursorStep(benchmark::State& state) {
    Graph g(state.range(0) != 0);
    benchmark::DoNotOptimize(g.Outlines());  // the drawn index ranges, as after a redraw
    NoActions none;
    rq::GraphInteraction in(g.m);
    in.SetActions(&none);
    in.PressMode(rq::MouseMode::Marker);
    const rq::GraphRect p = g.m.PlotRect();
    const int rows[3] = {p.top + 1, (p.top + p.bottom) / 2, p.bottom - 1};
    int x = p.left + 1, k = 0;
    for (auto _ : state) {
        x += 3;
        if (x >= p.right) x = p.left + 1;
        in.MouseMove(x, rows[k++ % 3], false);
        benchmark::DoNotOptimize(in.CursorPoint());
    }
}
BENCHMARK(CursorStep)->Arg(0)->Arg(1)->ArgNames({"spectrum"})->Unit(benchmark::kMicrosecond);

}  // namespace
