// The four X range commands of an analysis window: zoom in, zoom out and
// shift, on the range parameters of the analysis type. Every end lands on the
// document's tick grid and a range never collapses.
#include <algorithm>
#include <cmath>

#include "analyses/AnalysisDescriptors.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "platform/Options.h"

// What every command shares: the snapshot, the rate histogram's range switch
// and the tick. False when the command stops here.
bool CBlock::BeginXRangeCommand(double& tick, size_t& step)
{
    // The snapshot comes first, before the range type can be switched below, so undo also brings
    // back the old range type.
    step = SaveChangeSnapshot();
    if (Describe().m_RangeTypeChoice) {
        const int rangeType = GetParameterInt(m_Params, ParamName::kXMinXMaxType, 1);
        // A missing range type reads as 1. Type 2 ends the command with the range untouched, while
        // type 0 is turned into 1 so that the ends written later apply.
        if (rangeType == 2)
            return false;
        if (rangeType == 0)
            SetParameterChoice(m_Params, ParamName::kXMinXMaxType, 1);
    }
    if (!m_pDoc)
        return false;
    // The caller divides spans by the tick and uses it as the smallest step, so a tick that is not
    // above zero ends the command here.
    tick = m_pDoc->TicksToSeconds(1);
    return tick > 0.0;
}

void CBlock::StoreXRange(ParameterName minName, ParameterName maxName, double lo, double hi, double tick)
{
    // Rounding can bring both ends to one value. With a tick of 0.001, ends of 5.0 and 5.0 are
    // stored as 4.999 and 5.001.
    if (lo >= hi) {
        lo -= tick;
        hi += tick;
    }
    SetParameterDouble(m_Params, minName, lo);
    SetParameterDouble(m_Params, maxName, hi);
}

// Works on one of two forms of range: a start with a count of shifts, or a minimum with a maximum.
// Any other kind is computed again with its range as it stands. The early returns leave without
// computing, so a range too small to halve or too large to double keeps its values.
void CBlock::ChangeXRange(int command)
{
    // The step is the change's only for the computation the command asks
    // for; a command that asks none leaves it an ordinary step.
    CChangeStep change;
    double t = 0.0;
    if (!BeginXRangeCommand(t, change.step))
        return;
    auto R = [this](double x) { return m_pDoc->RoundToTick(x); };
    // A step that rounds to zero ticks would leave the range where it was; this makes every step
    // at least one tick.
    auto atLeastTick = [t](double x) { return std::max(x, t); };
    const bool shift = command == kShiftRight || command == kShiftLeft;

    using namespace ParamName;
    const XRangeRule& r = Describe().m_XRange;
    if (r.m_Kind == XRangeKind::Shifts) {
        const double n = std::floor(GetParameterDouble(m_Params, kSpectrogramNumberOfShifts, 1.0));
        const double step = GetParameterDouble(m_Params, kShiftSec, 0.1);
        const double start = GetParameterDouble(m_Params, kStartSec, 0.0);
        // The range runs from start to start plus span, so zooming changes the count of shifts and
        // keeps the length of each.
        const double span = n * step;
        if (command == kDecrease) {
            if (n < 2 || span < 0.001)
                return;
            // Start 2 with 10 shifts of 0.1 s covers 2 to 3; it becomes start 2.25 with 5 shifts,
            // 2.25 to 2.75, around the same centre. A start of exactly 0 stays, and the range then
            // shrinks from its far end only. An odd count rounds down: 5 gives 2.
            const double by = atLeastTick(R(span * 0.25));
            if (start != 0.0)
                SetParameterDouble(m_Params, kStartSec, start + by);
            SetParameterDouble(m_Params, kSpectrogramNumberOfShifts,
                               std::max(static_cast<double>(static_cast<long long>(n) / 2), 1.0));
        } else if (command == kIncrease) {
            if (span / t >= 944892804.68)
                return;
            // Half a span is added on each side: 2 to 3 becomes 1.5 to 3.5 with twice the shifts.
            // Where the start is held at 0, the doubled count puts the rest of the growth at the
            // far end.
            const double by = atLeastTick(R(span * 0.5));
            SetParameterDouble(m_Params, kStartSec, std::max(start - by, 0.0));
            SetParameterDouble(m_Params, kSpectrogramNumberOfShifts, 2.0 * n);
        } else {
            const double by = atLeastTick(R(span * 0.5));
            SetParameterDouble(m_Params, kStartSec,
                               command == kShiftRight ? start + by : std::max(start - by, 0.0));
        }
        RecalculateChange(change);
        return;
    }

    if (r.m_Kind != XRangeKind::MinMax) {
        RecalculateChange(change);
        return;
    }
    // These defaults stand in only for ends the parameters lack. A shift may take 0 and 100 where
    // zooming takes the defaults of the rule.
    const bool shiftDefaults = shift && r.m_ShiftDefaults;
    const double maxDefault = r.m_MaxDefaultIsEnd ? m_pDoc->TicksToSeconds(m_pDoc->m_EndTick) : r.m_MaxDefault;
    const double min = GetParameterDouble(m_Params, r.m_Min, shiftDefaults ? 0.0 : r.m_MinDefault);
    const double max = GetParameterDouble(m_Params, r.m_Max, shiftDefaults ? 100.0 : maxDefault);
    const double span = max - min;
    double lo = min, hi = max;
    switch (command) {
    case kDecrease: {
        // Zooming in halves the span, so the bin must still fit into the half: a bin of 0.3 stops
        // a span of 0.5, because 0.3 is above 0.25. Without a bin the tick takes its place.
        if (r.m_BinKind != XRangeBin::None) {
            if (GetParameterDouble(m_Params, r.m_Bin, r.m_BinForSizeTest) > span / 2)
                return;
        } else if (t > span / 2) {
            return;
        }
        // A quarter comes off each end: 0 to 10 becomes 2.5 to 7.5, or 0 to 7.5 where the rule
        // keeps a zero minimum.
        const double step = atLeastTick(R(span * 0.25));
        hi = R(max - step);
        lo = (r.m_KeepZeroMinimum && min == 0.0) ? 0.0 : R(min + step);
        break;
    }
    case kIncrease: {
        if (span / t >= 944892804.68)
            return;
        // Half a span goes on each end: 2 to 4 becomes 1 to 5. With the floor at zero, 0 to 10
        // becomes 0 to 15, as the part cut off below is not added above.
        const double step = atLeastTick(R(span * 0.5));
        hi = R(max + step);
        double low = min - step;
        if (r.m_FloorAtZero && low < 0.0)
            low = 0.0;
        lo = R(low);
        break;
    }
    // Both ends move by the same half span, so the width stays: 0 to 10 shifted right is 5 to 15.
    default: {
        const double step = atLeastTick(R(span * 0.5));
        const double by = command == kShiftRight ? step : -step;
        lo = R(min + by);
        hi = R(max + by);
        break;
    }
    }
    StoreXRange(r.m_Min, r.m_Max, lo, hi, t);
    // The bin follows the span to keep about the same number of bins: a bin of 0.1 over 10 s
    // becomes 0.05 over 5 s. The new span is read back from the parameters because storing may
    // have widened it, so this has to come after StoreXRange. A shift keeps its width and needs no
    // new bin.
    if (!shift && r.m_BinKind == XRangeBin::Rescaled && GetCoreOptions().m_RecalcBin && span > 0.0) {
        const double newSpan = GetParameterDouble(m_Params, r.m_Max, 0.0) - GetParameterDouble(m_Params, r.m_Min, 0.0);
        const double bin =
            GetParameterDouble(m_Params, r.m_Bin, command == kDecrease ? r.m_BinOnDecrease : r.m_BinOnIncrease);
        SetParameterDouble(m_Params, r.m_Bin, atLeastTick(R(bin * newSpan / span)));
    }
    RecalculateChange(change);
}

void CBlock::DecreaseXRange()
{
    ChangeXRange(kDecrease);
}

void CBlock::IncreaseXRange()
{
    ChangeXRange(kIncrease);
}

void CBlock::ShiftXRangeRight()
{
    ChangeXRange(kShiftRight);
}

void CBlock::ShiftXRangeLeft()
{
    ChangeXRange(kShiftLeft);
}
