/*
 * Counts timestamps, or averages a signal, in bins along the recording, over one range or over
 * each row of a range table. The settings reader checks everything before any work starts and
 * keeps the grid of the single range; for a table it only tries each row, and the calculation
 * makes the row's grid again. Each histogram then passes through the same steps: fill the bins,
 * normalize, smooth, wrap in a group, add the named numbers and statistics. A stop in these steps
 * comes back as a null group, which ends the whole calculation with 0.
 */
#include "analyses/RateHistogram.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/BinColumns.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

using namespace ParamName;

namespace {

struct RateSettings {
    int m_RangeType = 1; // 2: the ranges of the "XMin (sec)" table
    double m_Bin = 0.0;
    int m_Normalization = 0;
    int m_Filter = 0;
    // Both ends of the selection belong to it, unlike a grid's upper end, which is outside.
    int32_t m_SelectFrom = 0;
    int32_t m_SelectTo = 0;
    SmoothingKernel m_Kernel;
    // The grid of the range given (not a table).
    double m_XMin = 0.0;
    // Filled only when m_RangeType is not 2; each row of a table gets a grid of its own.
    BinGrid m_Grid;
};

// The end of a grid is handled in 64 bits, while the filter's time is asked for with 32-bit ticks.
// A value that does not fit goes to the nearest limit, so 2147483650 becomes 2147483647, where a
// bare cast would wrap to a negative tick.
int32_t ClampToTick(int64_t tick)
{
    return static_cast<int32_t>(std::clamp<int64_t>(tick, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Adds the admitted timestamps of ticks to counts; returns how many.
int64_t CountTimestamps(const std::vector<int32_t>& timestamps, const CPar* filter, const RateSettings& s,
                        const BinGrid& grid, std::vector<int32_t>& counts)
{
    // Bins and filters are found by walking runs of ascending times, so the timestamps are read in
    // order.
    const OrderedTicks ordered(timestamps);
    const std::vector<int32_t>& ticks = ordered.Ticks();
    // Inside the range, the selection and the filter.
    const int64_t lo = std::max<int64_t>(grid.m_LoT, s.m_SelectFrom);
    // The grid ends before m_UpT but the selection includes its last tick, hence the added 1, done
    // in 64 bits because that tick may be the largest 32-bit number. With a selection up to 500, a
    // grid ending at 1000 gives 501 and one ending at 400 gives 400.
    const int64_t hi = std::min<int64_t>(grid.m_UpT, static_cast<int64_t>(s.m_SelectTo) + 1);
    IndexRuns runs;
    AdmittedRuns(ticks, filter, lo, hi, runs);
    int64_t spikes = 0;
    for (const auto& [first, last] : runs) {
        // Adds to what counts already holds, so the caller has to clear it between histograms.
        CountIntoGrid(ticks.data(), first, last, grid, counts.data());
        spikes += last - first;
    }
    return spikes;
}

CPar* ContinuousHistogram(CQelDoc& doc, CPar* var, const std::string& name, const BinGrid& grid,
                          const RateSettings& s)
{
    IAppServices& app = GetAppServices();
    app.BeginProgress(0, 100, FormatString("Rate Histograms for %s...", var->m_Name.c_str()));
    // The selection as an interval variable of its own.
    CPar selection("tf", PAR_INTERVALS);
    // The selection's limits are in ticks, so it carries the document's timestamp frequency along
    // with them. It lives on the stack and is lent out only for the calls below.
    selection.m_Value = doc.GetTimestampFrequency();
    selection.m_Timestamps.push_back(s.m_SelectFrom);
    selection.m_Ends.push_back(s.m_SelectTo);
    std::vector<double> means;
    std::vector<int> valid;
    // A grid with m_Fractional set is averaged by its width in seconds. Rounding the width to
    // ticks would add up over the bins: 2.5 ticks taken as 2 would put the end of 1000 bins 500
    // ticks too early.
    if (!grid.m_Fractional)
        var->GetContBinAveragesTicks(grid.m_LoT, grid.m_BinT, grid.m_Count, means, &selection, valid);
    else
        var->GetContBinAverages(grid.m_LoT, grid.m_Bin, grid.m_Count, means, &selection, valid);
    app.EndProgress();
    // Guarantees one value for each bin, with 0 for those the averaging did not return.
    means.resize(static_cast<size_t>(grid.m_Count), 0.0);
    return MakeHistogramGroup(name, var, std::move(means), grid.m_Lo, grid.m_Bin);
}

// The steps of one histogram, for the looks at the stop flag: its bins and
// the samples or timestamps it reads.
std::uint64_t HistogramWork(const CPar* var, const BinGrid& grid)
{
    // The bin count is kept from going negative before the cast, which would turn it into an
    // enormous unsigned number.
    return static_cast<std::uint64_t>(std::max(grid.m_Count, 0)) + var->m_Timestamps.size() + var->m_Samples.size();
}

// The histogram of one variable; null when the calculation was stopped.
CPar* OneHistogram(CQelDoc& doc, CPar* var, const std::string& name, const BinGrid& grid, const RateSettings& s)
{
    const CPar* filter = FilterVariableOf(doc, s.m_Filter);
    const size_t n = static_cast<size_t>(grid.m_Count);
    int64_t spikes = 0;
    CPar* group = nullptr;

    if (var->m_Type == PAR_CONTINUOUS) {
        group = ContinuousHistogram(doc, var, name, grid, s);
    } else if (var->m_Type == PAR_WAVEFORMS) {
        // Waveforms are not binned. The group points to the variable and takes its range and mean,
        // and the histogram statistics at the end are passed over for it.
        group = new CPar(name.c_str(), PAR_LIST);
        group->m_pVar = var;
        group->m_SubValues.push_back(new CPar(name.c_str(), static_cast<void*>(var)));
        group->m_Low = var->GetMinValue();
        group->m_High = var->GetMaxValue();
        group->m_Extra1 = var->GetMeanValue();
    } else {
        std::vector<int32_t> counts;
        std::vector<double> values;
        // Even the filling of large buffers can be stopped. No group exists yet at this point, so
        // there is nothing to delete.
        if (!AssignOnHugePagesLooking(counts, n) || !AssignOnHugePagesLooking(values, n))
            return nullptr;
        if (var->IsEventOrInterval()) {
            doc.WaitIfOnline();
            spikes = CountTimestamps(var->m_Timestamps, filter, s, grid, counts);
            // Done in stretches so that a stop is noticed inside a very long histogram; false
            // means that it was cut short.
            const bool whole = ForEachStretch(n, [&](std::uint64_t begin, std::uint64_t end) {
                for (size_t i = static_cast<size_t>(begin); i < static_cast<size_t>(end); ++i)
                    values[i] = counts[i];
            });
            if (!whole)
                return nullptr;
        } else if (var->m_Type == PAR_POPVECTOR) {
            // Entry j weighs the j-th timestamp variable of the document.
            const int members = std::min<int>(static_cast<int>(var->m_Values.size()), doc.GetTimestampVarCount());
            for (int j = 0; j < members; ++j) {
                const double weight = var->m_Values[static_cast<size_t>(j)];
                const CPar* member = doc.GetTimestampVar(j);
                // A weight of 0 adds nothing to any bin, so its timestamps are not counted at all,
                // and they are missing from the spike total too.
                if (weight == 0.0 || !member || member->m_Timestamps.empty())
                    continue;
                std::fill(counts.begin(), counts.end(), 0);
                // The total is not weighted, but the bins are. With weights 0.5 and -1 and counts
                // of 4 and 3 in a bin, the bin becomes 2 - 3 = -1, while 7 spikes are added.
                spikes += CountTimestamps(member->m_Timestamps, filter, s, grid, counts);
                for (size_t i = 0; i < n; ++i)
                    values[i] += weight * counts[i];
            }
        }
        // Any value other than 0 asks for a rate: 3 counts in a bin of 0.1 s become 30 per second.
        if (s.m_Normalization != 0) {
            const bool whole = ForEachStretch(n, [&](std::uint64_t begin, std::uint64_t end) {
                for (size_t i = static_cast<size_t>(begin); i < static_cast<size_t>(end); ++i)
                    values[i] /= s.m_Bin;
            });
            if (!whole)
                return nullptr;
        }
        if (!ApplySmoothing(s.m_Kernel, values))
            return nullptr;
        // Three passes over the bins (lowest, highest, mean), then a look.
        group = MakeHistogramGroup(name, var, std::move(values), grid.m_Lo, grid.m_Bin);
        // From here on a group exists that nobody else holds, so each early return has to delete
        // it first.
        if (CalculationStoppedNow()) {
            delete group;
            return nullptr;
        }
    }

    // The time that lies in the grid's range, the selection and the filter together, which is what
    // the spikes were counted in; their quotient is the mean frequency.
    const double length = doc.FilterTimeInRange(s.m_Filter, grid.m_LoT, ClampToTick(grid.m_UpT), s.m_SelectFrom,
                                                s.m_SelectTo);
    const double k = static_cast<double>(spikes);
    AddNumber(group, "XMin", grid.m_Lo);
    // The end of the last bin, not the XMax that was asked for: 3 bins of 0.3 s from 0 give 0.9.
    AddNumber(group, "XMax", grid.m_Lo + grid.m_Count * grid.m_Bin);
    // The lowest and highest value the group was made with (of the
    // variable for waveforms, else of the bins).
    AddNumber(group, "YMin", group->m_Low);
    AddNumber(group, "YMax", group->m_High);
    AddNumber(group, "Spikes", k);
    AddNumber(group, "Filter Length", length);
    AddNumber(group, "Mean Freq.", length > 0.0 ? k / length : 0.0);
    if (var->m_Type != PAR_WAVEFORMS) {
        // Works on the first sub-value, which is the histogram itself, so nothing may be put in
        // front of it.
        if (!AddHistogramStatistics(group, group->m_SubValues.front())) {
            delete group;
            return nullptr;
        }
    }
    return group;
}

// Reads "xmin xmax" as the table row holds it; 0 without two numbers.
int ParseRangeRow(const std::string& text, double& xmin, double& xmax)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    // Skips blanks and one plus sign, which from_chars does not accept by itself, then moves p
    // past the number so that the next call goes on from there. from_chars ignores the locale, so
    // the decimal sign is a point on every system.
    auto number = [&](double& out) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p < end && *p == '+')
            ++p;
        auto [next, ec] = std::from_chars(p, end, out);
        if (ec != std::errc())
            return false;
        p = next;
        return true;
    };
    // The order matters, as the first call takes the first number. What follows the second is
    // ignored: "0 +10.5 s" gives 0 and 10.5. A comma between them, as in "0,10", makes the second
    // call fail.
    return number(xmin) && number(xmax) ? 1 : 0;
}

// The grid of row r of the range table; the refusal's text, empty for none.
std::string RangeRowGrid(CQelDoc& doc, const RateSettings& s, int r, const std::string& text, BinGrid& grid)
{
    // Fills grid only for a row that is accepted. Both the settings reader and the calculation
    // come here, so a row is judged and worded the same way in each.
    double xmin = 0.0;
    double xmax = 0.0;
    if (!ParseRangeRow(text, xmin, xmax))
        return FormatString("Rate histogram: Invalid XMin, XMax in row %d: %s", r, text.c_str());
    const BinGridStatus status = MakeBinGrid(doc, xmin, xmax, s.m_Bin, grid);
    if (status == BinGridStatus::Ok)
        return std::string();
    const std::string tooLong =
        FormatString("Invalid XMin, XMax in row %d:\n(XMax - XMin) in time ticks exceeds 32-bit integer limit.", r);
    return BinGridErrorText(doc, status,
                            FormatString("Rate histogram: Invalid XMin, XMax in row %d: %s.\nXMax should be greater "
                                         "than XMin",
                                         r, text.c_str()),
                            tooLong.c_str());
}

// A null row becomes empty text, which holds no numbers and is refused like any other unreadable
// row.
const char* RowText(const CPar* row)
{
    return row ? row->m_Text.c_str() : "";
}

// The settings and the grid of the range (or each row of the range table);
// 0 with the refusal said.
int ReadRateSettings(CQelDoc& doc, const ParList& params, RateSettings& s)
{
    s.m_RangeType = GetParameterInt(params, kXMinXMaxType, 1);
    // 1/400 of the session, rounded to the tick: a session of 400 s gets bins of 1 s.
    const double defaultBin = doc.RoundToTick((doc.GetEndTime() - doc.GetStartTime()) * 0.0025);
    s.m_Bin = GetParameterDouble(params, kBinSec, defaultBin);
    s.m_Normalization = GetParameterInt(params, kNormalization, 0);
    if (!ReadDataSelection(doc, params, s.m_SelectFrom, s.m_SelectTo))
        return 0;
    s.m_Filter = GetParameterInt(params, kIntervalFilter, 0);
    if (!ReadSmoothing(params, s.m_Kernel))
        return 0;

    // Tested before any grid is made from it. The first test catches NaN, zero and negative bins,
    // the others a bin that is shorter than a tick or comes to no ticks when converted.
    if (!(s.m_Bin > 0.0) || s.m_Bin < doc.TickDuration() || doc.SecondsToTicks(s.m_Bin) < 1) {
        doc.m_LastError = InvalidBinText(doc);
        return 0;
    }
    if (s.m_RangeType != 2) {
        s.m_XMin = GetParameterDouble(params, kXMinSec, doc.GetStartTime());
        const double xmax = GetParameterDouble(params, kXMaxSec, doc.GetEndTime());
        const BinGridStatus status = MakeBinGrid(doc, s.m_XMin, xmax, s.m_Bin, s.m_Grid);
        if (status != BinGridStatus::Ok) {
            doc.m_LastError = BinGridErrorText(
                doc, status, "Rate histogram: Invalid XMin, XMax\nXMax should be greater than XMin+Bin");
            return 0;
        }
        return 1;
    }
    // For a table the same parameter holds the rows as its sub-values, each row being the text of
    // one range.
    const CPar* table = FindParameter(params, kXMinSec);
    if (!table) {
        doc.m_LastError = "Rate histogram: Invalid XMin, XMax";
        return 0;
    }
    // The grids are thrown away. Trying all rows first means that a bad last row is refused before
    // the histograms of the earlier rows are made.
    for (size_t r = 0; r < table->m_SubValues.size(); ++r) {
        BinGrid grid;
        const std::string error = RangeRowGrid(doc, s, static_cast<int>(r), RowText(table->m_SubValues[r]), grid);
        if (!error.empty()) {
            doc.m_LastError = error;
            return 0;
        }
    }
    return 1;
}

} // namespace

int CheckRateHistograms(CQelDoc& doc, const ParList& params)
{
    RateSettings s;
    return ReadRateSettings(doc, params, s);
}

int CalcRateHistograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                       CBlock* block)
{
    if (!view)
        return 0;

    *firstGraph = 0;
    RateSettings s;
    if (!ReadRateSettings(doc, params, s))
        return 0;

    const int varCount = view->GetVarCount();
    if (s.m_RangeType != 2) {
        const BinGrid& grid = s.m_Grid;
        // The columns describe the one grid that all variables share, and they enter the results
        // before the histograms. Rows of a table each have their own bins, so that branch adds no
        // common columns.
        AddBinColumns(params, results, firstGraph, s.m_XMin, s.m_Bin, grid.m_Count);
        for (int v = 0; v < varCount; ++v)
            if (CPar* var = view->GetVarAt(v)) {
                // The expected work goes to the stop check, so that it can weigh a long histogram
                // differently from a short one.
                if (CalculationStopped(HistogramWork(var, grid)))
                    return 0;
                CPar* histogram = OneHistogram(doc, var, var->m_Name, grid, s);
                if (!histogram)
                    return 0;
                results.push_back(histogram);
            }
    } else {
        const CPar* table = FindParameter(params, kXMinSec);
        // All rows of one variable come before the next variable: A and B with three rows give A1,
        // A2, A3, B1, B2, B3.
        for (int v = 0; v < varCount; ++v) {
            CPar* var = view->GetVarAt(v);
            if (!var)
                continue;
            if (!table) {
                doc.m_LastError = "Rate histogram: Invalid XMin, XMax";
                DiscardResults(results, firstGraph);
                return 0;
            }
            const int rows = static_cast<int>(table->m_SubValues.size());
            for (int r = 0; r < rows; ++r) {
                const std::string text = RowText(table->m_SubValues[static_cast<size_t>(r)]);
                BinGrid grid;
                const std::string error = RangeRowGrid(doc, s, r, text, grid);
                if (!error.empty()) {
                    doc.m_LastError = error;
                    DiscardResults(results, firstGraph);
                    return 0;
                }
                if (CalculationStopped(HistogramWork(var, grid)))
                    return 0;
                // The row's text goes into the name, as the same variable appears once for each
                // row.
                const std::string name = FormatString("%s\n(%s)", var->m_Name.c_str(), text.c_str());
                CPar* histogram = OneHistogram(doc, var, name, grid, s);
                if (!histogram)
                    return 0;
                results.push_back(histogram);
            }
        }
    }

    // Reached only when every histogram was made; a stop or a refused row has returned before it,
    // so nothing partial is sent on.
    DeliverResults(params, results, block);
    return 1;
}
