// Graph3DSet: the data set the 3D plot draws, a matrix with one axis value per row and per
// column.
//
// Values are row-major (rows x columns doubles). A set made with a size starts with zero
// values and the axis values 0, 1, 2 ...; both scale factors start at 1. The plot owns its
// set and replaces it only under its lock (view3d/Graph3D.h), so a set is never changed
// while the render thread reads it: the waterfall builds a new one and hands it over.
#pragma once

#include <string>
#include <vector>

namespace rq {

inline constexpr const char* kUnnamedSet = "UNNAMED_SET";
inline constexpr const char* kWaterfallSetName = "DATA3D";

struct Graph3DSet {
    std::string name = kUnnamedSet;
    int rows = 0;                      // along the plot's X axis
    int columns = 0;                   // along the plot's Y axis
    std::vector<double> values;        // rows * columns, row-major
    std::vector<double> rowValues;     // X value of each row
    std::vector<double> columnValues;  // Y value of each column
    double scaleX = 1.0, scaleY = 1.0;

    Graph3DSet() = default;
    // A zero-filled set; a null or empty name gives "UNNAMED_SET". Negative sizes count as 0.
    Graph3DSet(int rowCount, int columnCount, const char* setName = nullptr);

    double& At(int r, int c) { return values[static_cast<size_t>(r) * columns + c]; }
    double At(int r, int c) const { return values[static_cast<size_t>(r) * columns + c]; }
    bool Empty() const { return rows <= 0 || columns <= 0; }
};

}  // namespace rq
