#include "plugin/TableLink.h"

namespace rq {

TableContext TableContextOf(PlugInState& st) {
    int x[kViewSlotCount], y[kViewSlotCount];
    for (int s = 0; s < kViewSlotCount; ++s) {
        x[s] = st.viewSlots[s].xUnit;
        y[s] = st.viewSlots[s].yUnit;
    }
    return TableContext{st.store, st.engine, TableUnits::FromSlots(x, y), st.Spectrum(),
                        st.maxLagSamples};
}

}  // namespace rq
