// TableLink: what the table window and its export read of the plug-in state.
#pragma once

#include "plugin/PlugInState.h"
#include "table/TableData.h"

namespace rq {

// The channels, the engine, the units the user selected for each view, the spectrum
// settings and the lag range, as they are now.
TableContext TableContextOf(PlugInState& st);

}  // namespace rq
