// PlotModel: everything the 3D plot draws from, apart from the window and the OpenGL context:
// the set, the ranges and the drawn bounds, tick lists, axis texts, options, colour table and
// camera. The window (view3d/Graph3D.h) holds one under its lock; the user-interface thread
// changes it only while holding that lock, the render thread draws from it.
//
// Index: 1. tick lists  2. camera  3. axis placement  4. the model (ranges, mapping)
//
// Box coordinates: x along the data's X axis (rows), z along its Y axis (columns), y up. The
// box spans -0.5 .. 0.5 in x and z and -h/(2w) .. h/(2w) in y for a window w x h pixels.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "view3d/ColourTable.h"
#include "view3d/Graph3DSet.h"

namespace rq {

// ---------------------------------------------------------------- 1. tick lists

struct AxisTicks {
    std::vector<double> majors;  // positions inside [a, b], ascending
    std::vector<double> minors;  // likewise; none on a log axis
};

// Ticks of an axis from a to b (values, not log10 of them).
// Linear: s = 10^floor(log10 |b - a|) (1 when a == b), first = ceil(a / s) s,
// t = trunc((floor(b / s) s + 0.01 s - first) / s). With more than three majors they are
// first + i s (i = 0 .. t) with three minors at the quarters of every interval; otherwise
// the step is halved (2t + 3 majors from first - s/2) with one minor in every middle.
// Log: d * 10^k for d = 1 .. 9 from the first not below a to the last not above b (the
// graph's locator, LogTicks of ui/AxisTransform.h). Only ticks inside [a, b] are kept.
// Non-finite or inverted bounds give no ticks.
AxisTicks ComputeTicks(double a, double b, bool logarithmic);

// ---------------------------------------------------------------- 2. camera

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// The eye, look-at point, up vector and the four reference points of the view plane, each
// kept unrotated (base) and rotated by the azimuth about y and the elevation (current).
struct Camera3D {
    static constexpr double kNear = 0.1;
    static constexpr double kFar = 10.0;
    static constexpr double kFarMargin = 1.0;  // the eye stays this far inside the far plane

    double azimuth = 0;    // radians, (-pi, pi]
    double elevation = 0;  // radians, [-pi/2, pi/2]
    Vec3 baseEye, baseLookAt, baseUp;
    Vec3 baseRef[4];
    Vec3 eye, lookAt, up;
    Vec3 ref[4];

    // Eye at distance 2.5 on x, look-at the origin, up y, reference points (0, 1, -1),
    // (0, 1, 1), (0, -1, -1), (0, -1, 1); azimuth -pi/4, elevation pi/12.
    void Reset();
    // Current points from the base ones.
    void Update();
    Vec3 Rotated(const Vec3& p) const;
    Vec3 RotatedBack(const Vec3& p) const;
    // Left drag by (dx, dy) pixels in a window w x h.
    void Rotate(int dx, int dy, int width, int height);
    // Right drag by (dx, dy) pixels in a window w x h.
    void Pan(int dx, int dy, int width, int height);
    // One wheel step: the eye 0.1 nearer the look-at point (not nearer than the near plane)
    // or farther (not beyond far - 1).
    void ZoomIn();
    void ZoomOut();
    double Distance() const;  // eye to look-at point, base
};

// ---------------------------------------------------------------- 3. axis placement

// Where the ticks and labels of the three axes go for an azimuth.
struct AxisPlacement {
    double xTicksZ;  // X ticks on the floor edge at this z (-0.5 or +0.5)
    double yTicksX;  // Y ticks on the floor edge at this x
    double zTicksZ;  // Z ticks on the vertical edge at x = -0.5 and this z
    int labelSide;   // +1: labels right of the tick on screen, -1: left
};
AxisPlacement PlaceAxes(double azimuth);

// ---------------------------------------------------------------- 4. the model

enum class DisplayMode { Surface = 1, TimeSlices = 2 };

class PlotModel {
public:
    PlotModel();

    // Ranges as passed in; -1 and nothing changes when a minimum is above its maximum (or a
    // bound is not a number). Recomputes the drawn bounds, mid-points, colour bounds, axis
    // placement and tick lists.
    int SetRanges(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax);
    // The stored ranges again (after a change of log flags).
    void RefreshRanges();
    // Up to 254 characters of each; null gives an empty unit.
    void SetAxisUnits(const char* x, const char* y, const char* z);
    // Number formats of the tick labels, up to 4 characters each ("%.2f").
    void SetFormats(const char* x, const char* y, const char* z);
    // Replaces the set (the old one is freed).
    void SetSet(std::unique_ptr<Graph3DSet> set);
    const Graph3DSet* Set() const { return set_.get(); }

    // A row or column value as drawn: its domain on the graph's axis transform
    // (ui/AxisTransform.h), so log10(v) on a log axis, zero and below at the floor 1e-20.
    double DrawnX(double v) const;
    double DrawnY(double v) const;
    // Box coordinates of a data point for a window of the given aspect (height / width).
    Vec3 Map(double rowValue, double columnValue, double value) const;
    // Position of v in the Z range times the colour count, truncated (Lookup's argument).
    int ColourPosition(double v) const;
    // Rows / columns of the set whose drawn value lies inside the drawn bounds (a negative
    // value has no place on a log axis).
    std::vector<int> DrawnRows() const;
    std::vector<int> DrawnColumns() const;
    // Half the box height: h / (2 w).
    double HalfHeight() const;

    // The last window size (pixels), set by the render thread.
    int width = 1, height = 1;

    // Ranges as passed in.
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1, zMin = 0, zMax = 1;
    // X and Y bounds as drawn, and the mid-points of the drawn bounds.
    double drawnXMin = 0, drawnXMax = 1, drawnYMin = 0, drawnYMax = 1;
    double xMid = 0.5, yMid = 0.5, zMid = 0.5;
    float zMinF = 0, zMaxF = 1;  // the Z bounds of the colour lookup
    AxisTicks ticks[3];          // X, Y, Z
    AxisPlacement placement{};
    char formats[3][5] = {"%.0f", "%.0f", "%.0f"};
    std::string units[3];

    // Options.
    bool logX = false, logY = false;
    int xDirection = 1, yDirection = 1;  // +1 or -1
    DisplayMode displayMode = DisplayMode::Surface;
    int surfaceStyle = 1;  // 1 quads, 2 triangles
    bool fill = true;
    bool whiteBackground = false;

    ColourTable colours;
    Camera3D camera;

private:
    std::unique_ptr<Graph3DSet> set_;
};

}  // namespace rq
