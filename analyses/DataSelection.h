#pragma once
// The data-selection range of an analysis: the "Select Data" group read into
// two ticks, both included.
#include <cstdint>

#include "analyses/ParameterList.h"

class CQelDoc;

// "Select Data" 0 gives 0 .. the document's end; 1 the range "Select Data
// From (sec)" .. "Select Data To (sec)". A time outside the 32-bit tick range
// shows its message and gives 0; the caller then returns 0 without a last
// error of its own.
int ReadDataSelection(CQelDoc& doc, const ParList& params, int32_t& fromTick, int32_t& toTick);
