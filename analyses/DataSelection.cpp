/*
 * Turns the selection parameters into two ticks, checking both times in seconds before converting
 * either, so the outputs are written only on success.
 */
#include "analyses/DataSelection.h"

#include <cmath>

#include "analyses/ParameterNames.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"

using namespace ParamName;

namespace {

// 1 when the time fits a tick count; else shows the message for its name.
int CheckSelectionTime(CQelDoc& doc, double seconds, const char* name)
{
    // NaN gets its own test because every ordered comparison with it is false, so a range check
    // may not catch it.
    if (!std::isnan(seconds) && doc.CheckTickRange(seconds) == 0)
        return 1;
    // At 40000 ticks per second the limits shown are about -53687.091 s and 53687.091 s.
    const double f = doc.m_TimestampFrequency;
    ShowMessage("Invalid '%s' value. The value should be within the range (%.3fs, %.3fs)", name,
                -2147483648.0 / f, 2147483647.0 / f);
    return 0;
}

} // namespace

int ReadDataSelection(CQelDoc& doc, const ParList& params, int32_t& fromTick, int32_t& toTick)
{
    const double end = doc.GetEndTime();
    double from = 0.0;
    double to = end;
    if (GetParameterInt(params, kSelectData, 0) == 1) {
        from = GetParameterDouble(params, kSelectDataFromSec, 0.0);
        to = GetParameterDouble(params, kSelectDataToSec, end);
    }
    // Stops at the first bad time, so at most one message appears.
    if (!CheckSelectionTime(doc, from, "Select Data From") || !CheckSelectionTime(doc, to, "Select Data To"))
        return 0;
    fromTick = doc.SecondsToTicks(from);
    toTick = doc.SecondsToTicks(to);
    return 1;
}
