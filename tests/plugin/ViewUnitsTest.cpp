// Saved ranges, zoom steps, the arrival label and view slots of the plug-in state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Units.h"
#include "graph2d/GraphInteraction.h"
#include "plugin/PlugInState.h"

namespace {

using namespace rq;

class Units : public PlugInState {
public:
    Units() : PlugInState(48000, 1) {}
    std::string label;
    int redraws = 0;

protected:
    void ShowArrivalLabel(const char* t) override { label = t; }
    void RedrawGraph() override { ++redraws; }
};

TEST(ViewUnits, FindViewSlotByGroup) {
    Units s;
    EXPECT_EQ(s.FindViewSlot(0), 0);
    EXPECT_EQ(s.FindViewSlot(5), 0);
    EXPECT_EQ(s.FindViewSlot(32), 1);
    s.options.phaseView = 3;
    EXPECT_EQ(s.FindViewSlot(64), 5);
    EXPECT_EQ(s.FindViewSlot(107), 22);
    EXPECT_EQ(s.FindViewSlot(357), 21);
    EXPECT_EQ(s.FindViewSlot(102), 0);
}

TEST(ViewUnits, ArrivalLabelFormats) {
    Units s;
    s.store[0].arrivalIndex = 480;
    s.store[1].arrivalIndex = 240;
    struct Row {
        int unit;
        const char* text;
    };
    const Row rows[] = {
        {kUnitSec, "Show Arrival (L: 0.01000   R: 0.00500   L-R: 0.00500)"},
        {kUnitMsec, "Show Arrival (L: 10.000   R: 5.000   L-R: 5.000)"},
        {kUnitSamples, "Show Arrival (L: 480   R: 240   L-R: 240)"},
        {kUnitCm, "Show Arrival (L: 343.700   R: 171.850   L-R: 171.850)"},
    };
    s.options.showArrival = 1;
    for (const Row& r : rows) {
        s.viewSlots[0].xUnit = r.unit;
        s.UpdateArrivalLabel();
        EXPECT_EQ(s.label, r.text);
    }
    s.options.showArrival = 0;
    s.UpdateArrivalLabel();
    EXPECT_EQ(s.label, "Show Arrival");
    s.label.clear();
    s.viewCode = 100;  // not the time view: left alone
    s.UpdateArrivalLabel();
    EXPECT_EQ(s.label, "");
}

TEST(ViewUnits, SaveViewRangeStoresBaseUnits) {
    Units s;
    GraphModel g;
    s.viewCode = 96;  // ETC: base sec / linear, shown msec / dB (10 log10)
    ViewSlot& slot = s.viewSlots[s.FindViewSlot(96)];
    slot.xUnit = kUnitMsec;
    slot.yUnit = kUnitDb;
    s.SaveViewRange(g, 10, 50, -60, 0);
    EXPECT_NEAR(slot.xMin, 0.010, 1e-15);
    EXPECT_NEAR(slot.xMax, 0.050, 1e-15);
    EXPECT_NEAR(slot.yMin, 1e-6 - 1e-15, 1e-20);
    EXPECT_NEAR(slot.yMax, 1.0, 1e-12);
    EXPECT_EQ(slot.rangeSaved, 1);
    EXPECT_DOUBLE_EQ(s.currentRange[0], 10);  // the current range stays in display units

    s.viewCode = 100;  // clarity: an energy ratio, 10 log10
    ViewSlot& c = s.viewSlots[s.FindViewSlot(100)];
    c.yUnit = kUnitDb;
    s.SaveViewRange(g, 100, 1000, 0, 10);
    EXPECT_NEAR(c.yMax, 10.0, 1e-12);
}

TEST(ViewUnits, ZoomStepsKeepThePointerPosition) {
    Units s;
    GraphModel g;
    // Zooming in stops one sample short, in the axis's own unit (one hertz on a Hz axis):
    // the step is taken only when span / 1.33 still exceeds it.
    struct Row {
        int code, unit;
        double samples;  // span before the step, in samples (hertz for Hz)
        bool taken;
    };
    const Row rows[] = {
        {0, kUnitSamples, 1.2, false}, {0, kUnitSamples, 1.4, true},   {0, kUnitMsec, 1.2, false},
        {0, kUnitMsec, 1.4, true},     {0, kUnitCm, 1.3, false},       {0, kUnitSec, 1.4, true},
        {96, kUnitMsec, 1.3, false},   {352, kUnitSamples, 1.4, true}, {32, kUnitHz, 1.3, false},
        {32, kUnitHz, 1.4, true},      {100, kUnitHz, 1.3, false},
    };
    for (const Row& r : rows) {
        Units z;
        GraphModel zg;
        z.viewCode = r.code;
        ViewSlot& slot = z.viewSlots[z.FindViewSlot(r.code)];
        slot.xUnit = r.unit;
        const double one = r.unit == kUnitHz ? 1.0 : TimeUnitFactor(r.unit, kUnitSamples, 48000);
        zg.SetRange(10 * one, (10 + r.samples) * one, -1, 1, false);
        z.ZoomXIn(zg, true, 10.5 * one);
        const double span = zg.lastXMax - zg.lastXMin;
        EXPECT_NEAR(span, r.taken ? r.samples * one / 1.33 : r.samples * one, 1e-9 * one)
            << r.code << " unit " << r.unit << " span " << r.samples;
        EXPECT_EQ(slot.rangeSaved, r.taken ? 1 : 0) << r.code;
        EXPECT_EQ(z.redraws, r.taken ? 1 : 0) << r.code;
    }

    s.viewCode = 0;
    s.viewSlots[0].xUnit = kUnitSamples;
    g.SetRange(0, 133, -1, 1, false);
    s.ZoomXIn(g, true, 33.25);  // a quarter in
    EXPECT_NEAR(g.lastXMin, 33.25 - 0.25 * 100, 1e-9);
    EXPECT_NEAR(g.lastXMax, 33.25 + 0.75 * 100, 1e-9);
    EXPECT_EQ(s.viewSlots[0].rangeSaved, 1);
    EXPECT_EQ(s.redraws, 1);
    s.ZoomXOut(g, false, 33.25);
    EXPECT_NEAR(g.lastXMin, 0, 1e-9);
    EXPECT_NEAR(g.lastXMax, 133, 1e-9);

    s.ZoomYOut(g, 0.0);
    EXPECT_NEAR(g.lastYMin, -1.33, 1e-12);
    EXPECT_NEAR(g.lastYMax, 1.33, 1e-12);
    s.ZoomYIn(g, 0.0);
    EXPECT_NEAR(g.lastYMax, 1.0, 1e-12);
}

TEST(ViewUnits, LogAxisZoomStaysInsideItsLimits) {
    Units s;
    GraphModel g;
    s.viewCode = 32;
    g.logX = true;
    g.SetRange(20, 80000, -1, 1, false);
    s.ZoomXOut(g, false, std::log10(20000.0));
    EXPECT_LE(g.lastXMax, 100000.0);
    EXPECT_GE(g.lastXMin, 2e-15);
    // Zooming in about a decade keeps the ratio of the sides.
    g.SetRange(10, 10000, -1, 1, false);
    s.ZoomXIn(g, false, 2.0);
    EXPECT_NEAR(std::log10(g.lastXMin), 2.0 - (1.0 / 1.33), 1e-9);
    EXPECT_NEAR(std::log10(g.lastXMax), 2.0 + (2.0 / 1.33), 1e-9);
}

TEST(ViewUnits, LogAxisZoomGoesAboutWhatIsShown) {
    // The spectrum's home range starts at 0, which a log axis draws at 1 Hz: a step about
    // 100 Hz keeps 100 Hz where it was on the screen (at 2 of the 4.38 decades shown).
    Units s;
    GraphModel g;
    s.viewCode = 32;
    g.logX = true;
    g.SetRange(0, 24000, -1, 1, false);
    const double top = std::log10(24000.0);
    s.ZoomXIn(g, false, 2.0);
    EXPECT_NEAR(std::log10(g.lastXMin), 2.0 - 2.0 / 1.33, 1e-9);
    EXPECT_NEAR(std::log10(g.lastXMax), 2.0 + (top - 2.0) / 1.33, 1e-9);
    s.ZoomXOut(g, false, 2.0);
    EXPECT_NEAR(g.lastXMin, 1.0, 1e-9);
    EXPECT_NEAR(g.lastXMax, 24000.0, 1e-6);
}

// The toolbar's steps as the plug-in answers them (the shell's adapter does no more).
struct StateActions final : GraphActions {
    Units& s;
    GraphModel& g;
    StateActions(Units& st, GraphModel& graph) : s(st), g(graph) {}
    void SaveViewRange(double x0, double x1, double y0, double y1) override {
        s.SaveViewRange(g, x0, x1, y0, y1);
    }
    void ZoomXIn(bool redraw, double x) override { s.ZoomXIn(g, redraw, x); }
    void ZoomXOut(bool redraw, double x) override { s.ZoomXOut(g, redraw, x); }
    void ZoomYIn(double y) override { s.ZoomYIn(g, y); }
    void ZoomYOut(double y) override { s.ZoomYOut(g, y); }
    void ZoomHome() override { s.ZoomHome(g); }
    void Redraw() override {}
    void ArrivalMarkerMoved() override {}
    void SelectorMarkerMoved() override {}
    void SaveBitmap() override {}
};

TEST(ViewUnits, ToolbarStepsOnTheLogSpectrumKeepItsMiddle) {
    // The spectrum's home range 0 .. 24000 Hz on a log axis shows 1 .. 30000 Hz. "+" narrows
    // it on both sides about the middle of those decades, "-" undoes that, and "-" from the
    // home range hides nothing that was shown (the top stops at 100 kHz).
    Units s;
    GraphModel g;
    GraphInteraction in(g);
    StateActions actions(s, g);
    in.SetActions(&actions);
    s.viewCode = 32;
    g.logX = true;
    g.SetRange(0, 24000, -100, 0, false);
    const double middle = std::log10(24000.0) / 2;
    in.ZoomInStep();
    EXPECT_NEAR(std::log10(g.lastXMin), middle - middle / 1.33, 1e-9);
    EXPECT_NEAR(std::log10(g.lastXMax), middle + middle / 1.33, 1e-9);
    EXPECT_GT(g.lastXMax, 2000.0);  // not 1 .. 30 Hz, about a middle 8 decades off
    in.ZoomOutStep();
    EXPECT_NEAR(g.lastXMin, 1.0, 1e-9);
    EXPECT_NEAR(g.lastXMax, 24000.0, 1e-6);
    in.ZoomOutStep();
    EXPECT_LT(g.lastXMin, 1.0);  // not 300 .. 100000 Hz
    EXPECT_EQ(g.lastXMax, 100000.0);
    EXPECT_EQ(g.GetXMin(), 1.0);
}

}  // namespace
