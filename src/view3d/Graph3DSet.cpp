#include "view3d/Graph3DSet.h"

namespace rq {

Graph3DSet::Graph3DSet(int rowCount, int columnCount, const char* setName)
    : name(setName && *setName ? setName : kUnnamedSet),
      rows(rowCount > 0 ? rowCount : 0),
      columns(columnCount > 0 ? columnCount : 0) {
    values.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0.0);
    rowValues.resize(static_cast<size_t>(rows));
    columnValues.resize(static_cast<size_t>(columns));
    for (int i = 0; i < rows; ++i) rowValues[static_cast<size_t>(i)] = i;
    for (int j = 0; j < columns; ++j) columnValues[static_cast<size_t>(j)] = j;
}

}  // namespace rq
