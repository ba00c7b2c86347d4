// The four X range commands of an analysis window: zoom in, zoom out and
// shift, on the range parameters of the analysis type. Every end lands on the
// document's tick grid and a range never collapses.
#include <algorithm>
#include <cmath>

#include "analyses/ParameterList.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "platform/Options.h"

namespace {

enum class BinKind { none, rescaled, sizeOnly };

struct RangeNames {
    const char* min = nullptr;
    double minDefault = 0.0;
    const char* max = nullptr;
    double maxDefault = 0.0;
    const char* bin = nullptr;
    double binOnDecrease = 0.0;
    double binOnIncrease = 0.0;
    double binForSizeTest = 0.0;
    BinKind binKind = BinKind::none;
    bool keepZeroMinimum = false; // on decrease
    bool floorAtZero = false;     // on increase
};

// Null names for types without a range of their own.
RangeNames RangeOf(int type, double endTime)
{
    RangeNames r;
    r.min = "XMin (sec)";
    r.max = "XMax (sec)";
    switch (type) {
    case 0:
        r.maxDefault = endTime;
        r.bin = "Bin (sec)";
        r.binOnDecrease = 0.1;
        r.binOnIncrease = 1.0;
        r.binForSizeTest = 0.1;
        r.binKind = BinKind::rescaled;
        break;
    case 1:
        r.min = "Min interval (sec)";
        r.max = "Max interval (sec)";
        r.maxDefault = 0.5;
        r.bin = "Bin (sec)";
        r.binOnDecrease = r.binOnIncrease = r.binForSizeTest = 0.001;
        r.binKind = BinKind::rescaled;
        r.keepZeroMinimum = true;
        r.floorAtZero = true;
        break;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 13:
        r.minDefault = -0.2;
        r.maxDefault = 0.2;
        r.bin = "Bin (sec)";
        r.binOnDecrease = type == 6 ? 0.1 : 0.001;
        r.binOnIncrease = r.binForSizeTest = 0.001;
        r.binKind = BinKind::rescaled;
        break;
    case 5:
    case 8:
    case 9:
    case 10:
    case 12:
        r.maxDefault = 100.0;
        r.floorAtZero = true;
        break;
    case 11:
        r.min = "Min int. (sec)";
        r.max = "Max int. (sec)";
        r.maxDefault = 0.5;
        r.keepZeroMinimum = true;
        r.floorAtZero = true;
        break;
    case 17:
        r.min = "XMinPSTH (sec)";
        r.max = "XMaxPSTH (sec)";
        r.minDefault = -0.2;
        r.maxDefault = 0.2;
        r.bin = "BinPSTH (sec)";
        r.binOnDecrease = r.binOnIncrease = 0.01;
        r.binForSizeTest = 0.001;
        r.binKind = BinKind::rescaled;
        break;
    case 18:
    case 19:
        r.minDefault = -0.1;
        r.maxDefault = 0.1;
        r.bin = "Bin (sec)";
        r.binForSizeTest = 0.01;
        r.binKind = BinKind::sizeOnly;
        r.keepZeroMinimum = type == 19;
        r.floorAtZero = type == 19;
        break;
    default:
        r.min = r.max = nullptr;
        break;
    }
    return r;
}

bool UsesShiftDefaults(int type)
{
    return (type >= 2 && type <= 10) || type == 12 || type == 13 || type == 18 || type == 19;
}

} // namespace

// What every command shares: the snapshot, the type-0 range switch and the
// tick. False when the command stops here.
bool CBlock::BeginXRangeCommand(double& tick)
{
    SaveUndoSnapshot(0);
    if (m_Type == 0) {
        const int rangeType = GetParameterInt(m_Params, "XMin/XMax type", 1);
        if (rangeType == 2)
            return false;
        if (rangeType == 0)
            SetParameterInt(m_Params, "XMin/XMax type", 1);
    }
    if (!m_pDoc)
        return false;
    tick = m_pDoc->TicksToSeconds(1);
    return tick > 0.0;
}

void CBlock::StoreXRange(const char* minName, const char* maxName, double lo, double hi, double tick)
{
    if (lo >= hi) {
        lo -= tick;
        hi += tick;
    }
    SetParameterDouble(m_Params, minName, lo);
    SetParameterDouble(m_Params, maxName, hi);
}

void CBlock::ChangeXRange(int command)
{
    double t = 0.0;
    if (!BeginXRangeCommand(t))
        return;
    auto R = [this](double x) { return m_pDoc->RoundToTick(x); };
    auto atLeastTick = [t](double x) { return std::max(x, t); };
    const bool shift = command == kShiftRight || command == kShiftLeft;

    if (m_Type == 24) {
        const double n = std::floor(GetParameterDouble(m_Params, "Number of Shifts", 1.0));
        const double step = GetParameterDouble(m_Params, "Shift (sec)", 0.1);
        const double start = GetParameterDouble(m_Params, "Start (sec)", 0.0);
        const double span = n * step;
        if (command == kDecrease) {
            if (n < 2 || span < 0.001)
                return;
            const double by = atLeastTick(R(span * 0.25));
            if (start != 0.0)
                SetParameterDouble(m_Params, "Start (sec)", start + by);
            SetParameterDouble(m_Params, "Number of Shifts", std::max(static_cast<double>(static_cast<long long>(n) / 2), 1.0));
        } else if (command == kIncrease) {
            if (span / t >= 944892804.68)
                return;
            const double by = atLeastTick(R(span * 0.5));
            SetParameterDouble(m_Params, "Start (sec)", std::max(start - by, 0.0));
            SetParameterDouble(m_Params, "Number of Shifts", 2.0 * n);
        } else {
            const double by = atLeastTick(R(span * 0.5));
            SetParameterDouble(m_Params, "Start (sec)",
                               command == kShiftRight ? start + by : std::max(start - by, 0.0));
        }
        Recalculate();
        return;
    }

    const RangeNames r = RangeOf(m_Type, m_pDoc->TicksToSeconds(m_pDoc->m_EndTick));
    if (!r.min) {
        Recalculate();
        return;
    }
    const bool shiftDefaults = shift && UsesShiftDefaults(m_Type);
    const double min = GetParameterDouble(m_Params, r.min, shiftDefaults ? 0.0 : r.minDefault);
    const double max = GetParameterDouble(m_Params, r.max, shiftDefaults ? 100.0 : r.maxDefault);
    const double span = max - min;
    double lo = min, hi = max;
    switch (command) {
    case kDecrease: {
        if (r.binKind != BinKind::none) {
            if (GetParameterDouble(m_Params, r.bin, r.binForSizeTest) > span / 2)
                return;
        } else if (t > span / 2) {
            return;
        }
        const double step = atLeastTick(R(span * 0.25));
        hi = R(max - step);
        lo = (r.keepZeroMinimum && min == 0.0) ? 0.0 : R(min + step);
        break;
    }
    case kIncrease: {
        if (span / t >= 944892804.68)
            return;
        const double step = atLeastTick(R(span * 0.5));
        hi = R(max + step);
        double low = min - step;
        if (r.floorAtZero && low < 0.0)
            low = 0.0;
        lo = R(low);
        break;
    }
    default: {
        const double step = atLeastTick(R(span * 0.5));
        const double by = command == kShiftRight ? step : -step;
        lo = R(min + by);
        hi = R(max + by);
        break;
    }
    }
    StoreXRange(r.min, r.max, lo, hi, t);
    if (!shift && r.binKind == BinKind::rescaled && GetCoreOptions().m_RecalcBin && span > 0.0) {
        const double newSpan = GetParameterDouble(m_Params, r.max, 0.0) - GetParameterDouble(m_Params, r.min, 0.0);
        const double bin =
            GetParameterDouble(m_Params, r.bin, command == kDecrease ? r.binOnDecrease : r.binOnIncrease);
        SetParameterDouble(m_Params, r.bin, atLeastTick(R(bin * newSpan / span)));
    }
    Recalculate();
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
