// AxisLabels: where the 3D plot's tick marks and tick labels go, and which labels are drawn.
//
// Every major tick inside the drawn bounds of an axis gets a label, the number in the axis's
// format, a space and the unit. The tick is projected to the window as the frame projects
// it (gluLookAt from the camera, a 45-degree frustum from 0.1 to 10, the whole window as the
// viewport); the label stands 5 pixels away from the axis along its screen normal (straight
// down or up when the axis is nearly horizontal on the screen), left or right of that point
// by the placement's label side.
//
// Labels never overlap on the screen, neither on one axis nor where two axes meet (at the
// default view the Z axis ends where the X axis starts). The ends of every axis come first,
// X before Y before Z; then each axis keeps every k-th of its other labels, with the
// smallest k that keeps them apart, and drops one that would touch a label already kept.
//
// Portable: the renderer measures the texts (LabelMeasure) and prints them.
#pragma once

#include <string>
#include <vector>

#include "view3d/PlotModel.h"

namespace rq {

// Window pixels, y up (the window coordinates of OpenGL), origin at the bottom left.
struct ScreenPoint {
    double x = 0, y = 0;
};
struct ScreenRect {
    double left = 0, bottom = 0, right = 0, top = 0;
};
// Whether a and b come closer than `gap` pixels (touching counts when gap > 0).
bool RectsOverlap(const ScreenRect& a, const ScreenRect& b, double gap);

// A box point in window pixels for the model's camera and window size; false when it lies at
// or behind the eye.
bool ProjectToWindow(const PlotModel& m, const Vec3& p, ScreenPoint& out);

// The box point of the tick of `axis` (0 X, 1 Y, 2 Z) at value v, on the edge the placement
// chooses, and the outward direction of its mark (a unit box axis).
void TickAnchor(const PlotModel& m, int axis, double v, Vec3& at, Vec3& outward);
inline constexpr double kTickLength = 1.0 / 50;  // of the box, majors; minors half of it

class LabelMeasure {
public:
    virtual ~LabelMeasure() = default;
    // The text's size in the label font, pixels.
    virtual void Measure(const std::string& text, int& width, int& height) const = 0;
};

struct AxisLabel {
    int axis = 0;      // 0 X, 1 Y, 2 Z
    int tick = 0;      // index in the axis's majors
    std::string text;  // "number unit"
    ScreenRect rect;   // where the text goes
};

// The labels to draw, axis by axis in tick order. fontHeight decides which axes count as
// horizontal on the screen.
std::vector<AxisLabel> LayoutAxisLabels(const PlotModel& m, const LabelMeasure& measure,
                                        int fontHeight);

// The thinning alone: axes[a] holds axis a's label rectangles in tick order; the answer says
// which of them are drawn.
inline constexpr double kLabelGap = 2;  // pixels kept free between two labels
std::vector<std::vector<bool>> ThinLabels(const std::vector<std::vector<ScreenRect>>& axes,
                                          double gap = kLabelGap);

}  // namespace rq
