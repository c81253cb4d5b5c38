// A small pair of channels with their results engine, as the table reads them.
#pragma once

#include <string>
#include <vector>

#include "engine/ChannelStore.h"
#include "engine/Results.h"
#include "table/GridModel.h"
#include "table/TableData.h"

namespace rqtest {

struct TableRig {
    rq::ChannelStore store;
    rq::ResultsEngine engine;
    rq::TableUnits units;
    rq::SpectrumSettings spectrum;
    int maxLag = 48;
    rq::NullProgress quiet;

    explicit TableRig(int rate = 48000, int bands = rq::kThirdOctaveBands)
        : engine(store, rate, bands) {}
    void Load(int c, std::vector<double> samples) {
        store.Fill(c, std::move(samples));
        store.Prepare(c, rq::kFileFloat64);
        engine.Drop(c, rq::kInvalidateNewData);
    }
    rq::TableContext Context() { return rq::TableContext{store, engine, units, spectrum, maxLag}; }
};

// The text of a grid cell, "<none>" when the cell does not exist.
inline std::string CellOf(const rq::GridModel& g, int column, int row) {
    const std::string* t = g.CellText(column, row);
    return t ? *t : "<none>";
}

}  // namespace rqtest
