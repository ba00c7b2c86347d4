/*
 * Holds the steps a histogram analysis of spike trains is put together from: reading settings,
 * laying a bin grid in ticks, selecting timestamps, counting them or their lags into bins,
 * smoothing, and building the result groups. Settings come first, since MakeCheckedGrid works on
 * what ReadSpikeTrainSettings has read. Timestamps are put in time order by OrderedTicks, cut by
 * the filter and the data selection into runs of positions, and gathered into a TickSpan that
 * LagCounter walks. Runs, bins and windows are half-open, so neighbouring ones never share a tick.
 * The counting kernels add to the caller's array and neither clear it nor check its bounds.
 */
#include "analyses/SpikeTrainSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analyses/BigArrays.h"
#include "analyses/BinColumns.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/numeric/Probability.h"
#include "analyses/numeric/Smoothing.h"
#include "platform/AppServices.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Reporting.h"

using namespace ParamName;

// ---- Smoothing ----

int ReadSmoothing(const ParList& params, SmoothingKernel& kernel, ParameterName typeName)
{
    // Reset before anything is checked, so a refused width leaves an empty kernel rather than that
    // of an earlier run. The width is checked whatever the type, and both ends, 3 and 100000,
    // pass.
    kernel = SmoothingKernel();
    const int type = GetParameterInt(params, typeName, 0);
    const double width = GetParameterDouble(params, kSmWidth, 3.0);
    // Written so that NaN is refused too.
    if (!(width >= 3.0 && width <= 100000.0)) {
        ShowMessage("Invalid 'Smooth Width' value. The value should be within the range (3, 100000)");
        return 0;
    }
    kernel.m_Type = type;
    MakeSmoothingKernel(type, width, kernel.m_Weights);
    return 1;
}

// False means stopped, either while the work array was made or between two stretches. Without a
// kernel, or without values, there is nothing to do and the answer is true.
bool ApplySmoothing(const SmoothingKernel& kernel, std::vector<double>& values)
{
    if (!kernel.Exists() || values.empty())
        return true;
    // A stretch at a time between looks at the stop flag: a long series
    // with a wide kernel is seconds of work. The smoothed values go to a
    // vector of their own, which takes the place of the values only when
    // whole, so a stopped smoothing leaves them as they were.
    const long n = static_cast<long>(values.size());
    const int k = static_cast<int>(kernel.m_Weights.size());
    std::vector<double> work;
    if (!AssignOnHugePagesLooking(work, values.size()))
        return false;
    // Each stretch reads from the whole unsmoothed series and writes only its own part of work. A
    // stretch border therefore leaves no mark on the result, which smoothing in place would.
    const bool whole = ForEachStretch(values.size(), [&](std::uint64_t begin, std::uint64_t end) {
        SmoothRange(values.data(), n, work.data(), kernel.m_Weights.data(), k, static_cast<long>(begin),
                    static_cast<long>(end));
    });
    if (!whole)
        return false;
    values.swap(work);
    return true;
}

// ---- Bin grid ----

BinGridStatus MakeBinGrid(CQelDoc& doc, double lo, double hi, double bin, BinGrid& grid)
{
    // Any status but Ok leaves the grid partly filled, with m_Count as the reset left it, so the
    // status has to be looked at before the grid is used.
    grid = BinGrid();
    grid.m_Lo = lo;
    grid.m_Bin = bin;
    grid.m_Frequency = doc.GetTimestampFrequency();
    const int32_t loT = doc.SecondsToTicks(lo);
    const int32_t hiT = doc.SecondsToTicks(hi);
    const int32_t binT = doc.SecondsToTicks(bin);
    // Scripts can set any double: a NaN or an infinity never reaches the tick
    // conversions below as a number.
    if (!(bin > 0.0) || !std::isfinite(bin) || doc.TickDuration() > bin || binT <= 0)
        return BinGridStatus::BadBin;
    if (!std::isfinite(lo) || !std::isfinite(hi) || hiT <= loT)
        return BinGridStatus::BadRange;
    // A bin that is no whole number of ticks makes the grid fractional. At 1000 ticks per second a
    // bin of 0.00125 s cannot be held in ticks, and the way there and back is off by far more than
    // the 0.00001 allowed. Such grids find their bins through IndexOf, not by dividing by m_BinT.
    grid.m_Fractional = std::fabs(doc.TicksToSeconds(binT) - bin) / bin > 0.00001;
    // Widened before the subtraction: from -2000000000 to 2000000000 the distance does not fit 32
    // bits.
    const int64_t span = static_cast<int64_t>(hiT) - loT;
    if (static_cast<double>(span) > 1932735282.3)
        return BinGridStatus::TooLong;
    grid.m_LoT = loT;
    grid.m_BinT = binT;
    int64_t count = 0;
    if (!grid.m_Fractional) {
        // Rounded up, so the last bin may reach past hi. A span of 1001 ticks with bins of 10
        // gives (1001 + 9) / 10 = 101 bins, and m_UpT lies 1010 ticks above m_LoT.
        count = (span + binT - 1) / binT;
        grid.m_UpT = loT + count * binT;
    } else {
        // The count stays a double until it is known to be small enough, as converting a huge one
        // to an integer is undefined. The test below is written so that NaN becomes one bin too.
        double n = std::ceil(binrule::SpanQuotient(lo, hi, bin));
        if (!(n >= 1.0))
            n = 1.0;
        if (n > static_cast<double>(kMaxHistogramBins))
            return BinGridStatus::TooManyBins;
        count = static_cast<int64_t>(n);
        // The whole width is converted once, so the rounding of a single bin does not add up.
        // Eight bins of 0.00125 s at 1000 ticks per second end at 0.01 s, 10 ticks on, where eight
        // bins of one tick would end at 8.
        grid.m_UpT = loT + static_cast<int64_t>(doc.SecondsToTicks(static_cast<double>(count) * bin));
    }
    // Catches the whole-tick count, which nothing has limited so far, while it is still 64 bits
    // wide.
    if (count > kMaxHistogramBins)
        return BinGridStatus::TooManyBins;
    grid.m_Count = static_cast<int>(count);
    return BinGridStatus::Ok;
}

// The smallest bin named is one tick, the same limit MakeBinGrid refuses below.
std::string InvalidBinText(CQelDoc& doc)
{
    return FormatString("Invalid Bin\nBin should be >= %.6f", doc.TickDuration());
}

std::string TooManyBinsText()
{
    return FormatString("Invalid Bin\nThe range holds more than %lld bins. Use a larger bin or a shorter range.",
                        static_cast<long long>(kMaxHistogramBins));
}

// Ok falls through to the empty string at the end. tooLong is turned into a string when it is
// returned, so it must not be null for that status.
std::string BinGridErrorText(CQelDoc& doc, BinGridStatus status, const std::string& badRange, const char* tooLong)
{
    switch (status) {
    case BinGridStatus::Ok:
        break;
    case BinGridStatus::BadBin:
        return InvalidBinText(doc);
    case BinGridStatus::BadRange:
        return badRange;
    case BinGridStatus::TooLong:
        return tooLong;
    case BinGridStatus::TooManyBins:
        return TooManyBinsText();
    }
    return std::string();
}

// ---- The start of a histogram analysis ----

int ReadSpikeTrainSettings(CQelDoc& doc, const ParList& params, ParameterName loName, double loDefault,
                           ParameterName hiName, double hiDefault, SpikeTrainSettings& s, ParameterName smoothName)
{
    // After a 0 the settings are only partly read: a refused data selection leaves the filter and
    // the kernel at their defaults.
    s = SpikeTrainSettings();
    s.m_Lo = GetParameterDouble(params, loName, loDefault);
    s.m_Hi = GetParameterDouble(params, hiName, hiDefault);
    // The default bin is 1 ms, or one tick where ticks are coarser: at 500 ticks per second it is
    // 0.002 s, since 0.001 s would be refused by MakeBinGrid.
    s.m_Bin = GetParameterDouble(params, kBinSec, std::max(0.001, doc.TickDuration()));
    s.m_Normalization = GetParameterInt(params, kNormalization, 0);
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    s.m_Filter = GetParameterInt(params, kIntervalFilter, 0);
    return ReadSmoothing(params, s.m_Kernel, smoothName);
}

// The reason for a refusal goes to the document's m_LastError and no message is shown here, unlike
// in ReadSmoothing and ReadConfidence.
int MakeCheckedGrid(CQelDoc& doc, const SpikeTrainSettings& s, const char* badRange, BinGrid& grid)
{
    const BinGridStatus status = MakeBinGrid(doc, s.m_Lo, s.m_Hi, s.m_Bin, grid);
    if (status != BinGridStatus::Ok) {
        doc.m_LastError = BinGridErrorText(doc, status, badRange);
        return 0;
    }
    return 1;
}

// The grid is checked first, so a refused bin or range adds no columns to the results. The columns
// are laid out from the settings in seconds; only their number comes from the tick grid.
int MakeGridAndColumns(CQelDoc& doc, const ParList& params, const SpikeTrainSettings& s, const char* badRange,
                       ParList& results, int* firstGraph, BinGrid& grid)
{
    if (!MakeCheckedGrid(doc, s, badRange, grid))
        return 0;
    AddBinColumns(params, results, firstGraph, s.m_Lo, s.m_Bin, grid.m_Count);
    return 1;
}

// ---- Result layout ----

CPar* MakeHistogramGroup(const std::string& name, CPar* var, std::vector<double>&& values, double lo, double bin)
{
    auto* vector = new CPar(name.c_str(), 0, lo, bin, 0);
    // The values move in before the minimum, maximum and mean are taken below, which would
    // otherwise be those of an empty vector. The caller's array is given up here.
    vector->m_Values = std::move(values);
    auto* group = new CPar(name.c_str(), PAR_LIST);
    group->m_pVar = var;
    group->m_SubValues.push_back(vector);
    group->m_Low = vector->GetVectorMin();
    group->m_High = vector->GetVectorMax();
    group->m_Extra1 = vector->GetVectorMean();
    return group;
}

void AddNumber(CPar* group, const char* name, double value)
{
    group->m_SubValues.push_back(new CPar(name, value));
}

// Each statistic is a pass over the whole vector, so the stop flag is looked at after each one. A
// false return leaves the group with the entries added so far.
bool AddHistogramStatistics(CPar* group, const CPar* vector)
{
    const std::pair<const char*, double (CPar::*)() const> statistics[] = {
        {"Mean Hist.", &CPar::GetVectorMean},
        {"St. Dev. Hist.", &CPar::GetVectorStdDev},
        {"St. Err. Mean Hist.", &CPar::GetVectorStdErr}};
    for (const auto& [name, statistic] : statistics) {
        AddNumber(group, name, (vector->*statistic)());
        if (CalculationStopped(vector->m_Values.size()))
            return false;
    }
    return true;
}

// Empties the results and sets the first graph back to 0, so that no index is left pointing at a
// deleted entry. firstGraph may be null.
void DiscardResults(ParList& results, int* firstGraph)
{
    DeleteParameters(results);
    if (firstGraph)
        *firstGraph = 0;
}

void DeliverResults(const ParList& params, ParList& results, CBlock* block)
{
    SendResultsToMatlabIfAsked(params, results, 0, 0);
    PostResultsToExcelIfAsked(params, results, block);
}

// ---- Normalisation, expected level and confidence limits ----

int ReadConfidence(const ParList& params, ConfidenceSettings& s)
{
    s = ConfidenceSettings();
    s.m_DrawLimits = GetParameterInt(params, kDrawConfidenceLimits, 0);
    s.m_Confidence = GetParameterDouble(params, kConfidencePercent, 99.0);
    s.m_DrawMean = GetParameterInt(params, kDrawMeanFreq, 0);
    // Written so that NaN is refused too.
    if (s.m_DrawLimits && !(s.m_Confidence > 0.00001 && s.m_Confidence < 99.999999)) {
        ShowMessage("Invalid 'Confidence' value. The value should be within the range (0.00001, 99.999999)");
        return 0;
    }
    return 1;
}

// Choice 1 divides by n, choice 2 by n times the bin, anything else leaves counts as they are.
// With n = 500 and a bin of 0.01 s, a count of 20 becomes 20 / 500 = 0.04 or 20 / 5 = 4. A divisor
// of 0, from an empty train for instance, becomes 1, so empty histograms stay at 0 and do not turn
// into NaN.
double NormalizationDivisor(int normalization, double n, double bin)
{
    double divisor = 1.0;
    if (normalization == 1)
        divisor = n;
    else if (normalization == 2)
        divisor = n * bin;
    return divisor == 0.0 ? 1.0 : divisor;
}

// expected is a plain count, not a normalised value: Poisson limits hold for counts, so they are
// found first and then scaled by the divisor that scales the histogram. The divisor must not be 0,
// which NormalizationDivisor sees to.
ExpectedLevel PoissonLevel(double expected, double confidence, double divisor)
{
    ExpectedLevel level;
    CErrorReporting errors;
    PoissonConfidenceLimits(expected, confidence, level.m_Low, level.m_High, &errors);
    level.m_Low /= divisor;
    level.m_High /= divisor;
    level.m_Mean = expected / divisor;
    return level;
}

// Puts the limits on the mean, for a level that has no spread of its own, so that WidenGraphRange
// and AddLevelEntries can take it like any other.
ExpectedLevel FlatLevel(double value, double divisor)
{
    ExpectedLevel level;
    level.m_Low = level.m_High = level.m_Mean = value / divisor;
    return level;
}

// Only lines that are drawn widen the range, and it never shrinks. A NaN level changes nothing,
// because std::min and std::max keep their first argument when the comparison fails.
void WidenGraphRange(CPar* group, const ExpectedLevel& level, const ConfidenceSettings& s)
{
    if (s.m_DrawLimits) {
        group->m_Low = std::min(group->m_Low, level.m_Low);
        group->m_High = std::max(group->m_High, level.m_High);
    }
    if (s.m_DrawMean) {
        group->m_Low = std::min(group->m_Low, level.m_Mean);
        group->m_High = std::max(group->m_High, level.m_Mean);
    }
}

// The four entries are added whether or not the lines are drawn. The divisor goes with them, so
// counts can be had back from normalised values.
void AddLevelEntries(CPar* group, const ExpectedLevel& level, double divisor)
{
    AddNumber(group, ResultName::kConfLow, level.m_Low);
    AddNumber(group, ResultName::kConfHigh, level.m_High);
    AddNumber(group, ResultName::kMean, level.m_Mean);
    AddNumber(group, ResultName::kNormFactor, divisor);
}

// ---- Variables ----

CPar* FilterVariableOf(CQelDoc& doc, int filter)
{
    // Filters are numbered from 1. With 3 interval variables, 1 to 3 give positions 0 to 2, while
    // 0 or 4 gives null, which AdmittedRuns takes as no filter at all and not as one that admits
    // nothing.
    if (filter < 1 || filter > doc.GetIntervalCount())
        return nullptr;
    return doc.GetInterval(filter - 1);
}

// The pointer leads into the variable itself, so it holds only as long as the variable and its
// timestamps do. Waveforms and continuous variables pass only on request, and only with one point
// per wave.
const std::vector<int32_t>* UsableTimestamps(const CPar* var, bool withSingleSamples)
{
    if (!var)
        return nullptr;
    if (var->IsEventOrInterval())
        return &var->m_Timestamps;
    if (withSingleSamples && (var->m_Type == PAR_WAVEFORMS || var->m_Type == PAR_CONTINUOUS) &&
        var->m_PointsPerWave == 1)
        return &var->m_Timestamps;
    return nullptr;
}

// ---- Time order ----

OrderedTicks::OrderedTicks(const std::vector<int32_t>& ticks) : m_Ticks(&ticks)
{
    // Ticks already in order are used where they lie, without a copy, so the caller's vector has
    // to outlive this object.
    if (!std::is_sorted(ticks.begin(), ticks.end()))
        SortCopy(ticks);
}

OrderedTicks::OrderedTicks(const CPar& var) : m_Ticks(&var.m_Timestamps)
{
    const std::vector<int32_t>& ticks = var.m_Timestamps;
    // The outcome of the order check is kept with the variable, so repeated analyses need not walk
    // a long train again. It counts only while address, size and epoch all match; address and size
    // alone would miss values changed in place.
    CPar::OrderSeen& seen = var.m_OrderSeen;
    const uint64_t epoch = TimestampsOrderEpoch();
    if (seen.m_Data != ticks.data() || seen.m_Size != ticks.size() || seen.m_Epoch != epoch)
        seen = {ticks.data(), ticks.size(), epoch, std::is_sorted(ticks.begin(), ticks.end())};
    if (!seen.m_InOrder)
        SortCopy(ticks);
}

// Sorts positions rather than ticks, so m_Source tells where each sorted tick came from and values
// kept beside the timestamps can still be found. Ticks 30, 10, 20 give m_Source 1, 2, 0 and
// m_Ticks 10, 20, 30.
void OrderedTicks::SortCopy(const std::vector<int32_t>& ticks)
{
    auto copy = std::make_shared<SortedCopy>();
    const size_t n = ticks.size();
    copy->m_Source.resize(n);
    for (size_t i = 0; i < n; ++i)
        copy->m_Source[i] = static_cast<int>(i);
    // Stable: repeats keep the order the variable holds them in.
    std::stable_sort(copy->m_Source.begin(), copy->m_Source.end(),
                     [&ticks](int a, int b) { return ticks[static_cast<size_t>(a)] < ticks[static_cast<size_t>(b)]; });
    copy->m_Ticks.resize(n);
    for (size_t i = 0; i < n; ++i)
        copy->m_Ticks[i] = ticks[static_cast<size_t>(copy->m_Source[i])];
    m_Copy = std::move(copy);
    // The address is taken from the block m_Copy holds, which stays in place when the pointer to
    // it is handed on.
    m_Ticks = &m_Copy->m_Ticks;
}

// A null variable counts as in order. The timestamps are walked afresh at each call, without the
// check remembered by OrderedTicks.
bool TimestampsInOrder(const CPar* var)
{
    return !var || std::is_sorted(var->m_Timestamps.begin(), var->m_Timestamps.end());
}

std::string OutOfOrderText(const CPar* var)
{
    return FormatString("The timestamps of '%s' are not in time order.\n"
                        "The analysis cannot use the values kept beside them.",
                        var ? var->m_Name.c_str() : "");
}

// ---- Counting kernels ----

namespace {

// First position in [from, n) whose tick is at least value.
int LowerBound(const int32_t* ticks, int from, int n, int64_t value)
{
    // The value is 64 bits wide because window edges can lie beyond the range of a tick. The
    // position returned counts from the start of the array, not from the place the search began.
    return static_cast<int>(std::lower_bound(ticks + from, ticks + n, value,
                                             [](int32_t t, int64_t v) { return t < v; }) -
                            ticks);
}

// The same, galloping from a position whose tick is below value.
int GallopLowerBound(const int32_t* ticks, int from, int n, int64_t value)
{
    // Steps of 1, 2, 4 and so on bracket the value, and a binary search finishes, so the cost
    // follows the distance moved and not the length of the train. For ticks 0, 10, 20 ... and
    // value 55 from position 0, lo goes 0, 1, 3; position 7 holds 70, so 4 to 6 are searched and
    // 6, holding 60, is returned.
    int lo = from;
    int step = 1;
    while (lo + step < n && ticks[lo + step] < value) {
        lo += step;
        step *= 2;
    }
    const int hi = std::min(n, lo + step);
    return LowerBound(ticks, lo + 1 > hi ? hi : lo + 1, hi, value);
}

} // namespace

// Gives the positions whose ticks lie in [lo, hi) and in some interval of the filter, as ascending
// runs that neither overlap nor touch. The binary searches need the ticks in time order.
void AdmittedRuns(const std::vector<int32_t>& ticks, const CPar* filter, int64_t lo, int64_t hi, IndexRuns& runs)
{
    runs.clear();
    const int n = static_cast<int>(ticks.size());
    if (n == 0 || lo >= hi)
        return;
    const int32_t* t = ticks.data();
    if (!filter) {
        const int a = LowerBound(t, 0, n, lo);
        const int b = LowerBound(t, a, n, hi);
        if (a < b)
            runs.emplace_back(a, b);
        return;
    }
    // An interval lacking its start or its end is left out.
    const size_t m = std::min(filter->m_Timestamps.size(), filter->m_Ends.size());
    for (size_t k = 0; k < m; ++k) {
        const int64_t s = std::max<int64_t>(lo, filter->m_Timestamps[k]);
        // The end of an interval belongs to it, hence the 1 added for the half-open search, after
        // widening so that the largest tick does not overflow.
        const int64_t e = std::min<int64_t>(hi, static_cast<int64_t>(filter->m_Ends[k]) + 1);
        if (s >= e)
            continue;
        const int a = LowerBound(t, 0, n, s);
        const int b = LowerBound(t, a, n, e);
        if (a < b)
            runs.emplace_back(a, b);
    }
    // A timestamp passes once, however the filter's intervals lie.
    std::sort(runs.begin(), runs.end());
    // Merges in place; out never overtakes i, so nothing unread is overwritten. Runs 2-5, 4-8, 8-9
    // and 12-14 become 2-9 and 12-14. Touching runs are joined too, which often leaves a single
    // run that TickSpan::Take need not copy.
    size_t out = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (out > 0 && runs[i].first <= runs[out - 1].second)
            runs[out - 1].second = std::max(runs[out - 1].second, runs[i].second);
        else
            runs[out++] = runs[i];
    }
    runs.resize(out);
}

// Positions first to last - 1 must be in time order and their ticks inside the grid, from m_LoT up
// to but not including m_UpT, as no index is checked here.
void CountIntoGrid(const int32_t* ticks, int first, int last, const BinGrid& grid, int32_t* counts)
{
    if (first >= last)
        return;
    const int64_t lo = grid.m_LoT;
    if (grid.m_Fractional) {
        for (int i = first; i < last; ++i)
            ++counts[grid.IndexOf(ticks[i] - lo)];
        return;
    }
    const int64_t binT = grid.m_BinT;
    int bin = static_cast<int>((ticks[first] - lo) / binT);
    const int lastBin = static_cast<int>((ticks[last - 1] - lo) / binT);
    const int64_t spikes = last - first;
    // Dense means at least 8 spikes per bin on average between the first and the last occupied
    // bin: 80 spikes over 10 bins pass, 79 do not. Below that a search per bin costs more than it
    // saves.
    if (spikes >= 8 * (static_cast<int64_t>(lastBin) - bin + 1)) {
        // Dense: each bin's end found by a galloping search.
        int i = first;
        while (i < last) {
            const int64_t edge = lo + (static_cast<int64_t>(bin) + 1) * binT;
            // The search needs a start below the edge, which holds because position i lies in the
            // current bin.
            const int j = GallopLowerBound(ticks, i, last, edge);
            counts[bin] += j - i;
            i = j;
            if (i < last)
                bin = static_cast<int>((ticks[i] - lo) / binT);
        }
        return;
    }
    // Sparse: divide only when a spike leaves the current bin.
    int64_t edge = lo + (static_cast<int64_t>(bin) + 1) * binT;
    // With bins of 10 from tick 0, ticks 3 and 7 stay below the edge at 10 and count in bin 0
    // undivided; 25 passes it, so the bin becomes 2 and the edge 30. A tick out of order would be
    // counted in the wrong bin.
    for (int i = first; i < last; ++i) {
        const int64_t t = ticks[i];
        if (t >= edge) {
            bin = static_cast<int>((t - lo) / binT);
            edge = lo + (static_cast<int64_t>(bin) + 1) * binT;
        }
        ++counts[bin];
    }
}

// ---- Selection and lag counting ----

void SelectedRuns(const std::vector<int32_t>& ticks, const CPar* filter, int32_t from, int32_t to, IndexRuns& runs,
                  int64_t lo, int64_t hi)
{
    // Only -1 in both places means no selection. Otherwise it narrows the lo and hi given, and its
    // last tick is included.
    if (!(from == -1 && to == -1)) {
        lo = std::max<int64_t>(lo, from);
        hi = std::min<int64_t>(hi, static_cast<int64_t>(to) + 1);
    }
    // A filter without intervals admits nothing, as the marks do.
    AdmittedRuns(ticks, filter, lo, hi, runs);
}

int64_t RunsLength(const IndexRuns& runs)
{
    int64_t n = 0;
    for (const auto& [first, last] : runs)
        n += last - first;
    return n;
}

void TickSpan::Gather(const std::vector<int32_t>& ticks, const IndexRuns& runs)
{
    Take(ticks, runs);
    // Ticks of unknown order are put in order here, so a counter never
    // meets a neighbour below its window.
    if (!std::is_sorted(m_Data, m_Data + m_Count)) {
        // An empty m_Copy means m_Data still points into the caller's ticks, which must not be
        // reordered, so they are copied before the sort.
        if (m_Copy.empty())
            m_Copy.assign(m_Data, m_Data + m_Count);
        std::sort(m_Copy.begin(), m_Copy.end());
        m_Data = m_Copy.data();
    }
}

// No run or a single one needs no copy: the span then points into ticks and holds only while that
// vector stays unchanged. Several runs are joined end to end in m_Copy.
void TickSpan::Take(const std::vector<int32_t>& ticks, const IndexRuns& runs)
{
    m_Copy.clear();
    if (runs.empty()) {
        m_Data = nullptr;
        m_Count = 0;
    } else if (runs.size() == 1) {
        m_Data = ticks.data() + runs.front().first;
        m_Count = runs.front().second - runs.front().first;
    } else {
        m_Copy.reserve(static_cast<size_t>(RunsLength(runs)));
        for (const auto& [first, last] : runs)
            m_Copy.insert(m_Copy.end(), ticks.begin() + first, ticks.begin() + last);
        // Taken after the last insert, since a growing vector may move its data.
        m_Data = m_Copy.data();
        m_Count = static_cast<int>(m_Copy.size());
    }
}

namespace {
const std::vector<int32_t> kNoTicks;
}

// A null variable gets the static empty vector, because OrderedTicks keeps the address of what it
// is given and a temporary would be gone. The runs are positions in the ordered ticks, not in the
// variable's own timestamps.
SelectedTicks::SelectedTicks(const CPar* var, const CPar* filter, int32_t from, int32_t to)
    : m_Order(var ? OrderedTicks(*var) : OrderedTicks(kNoTicks)), m_Ticks(m_Order.Ticks())
{
    SelectedRuns(m_Ticks, filter, from, to, m_Runs);
    m_Count = RunsLength(m_Runs);
}

TickSpan SelectedTicks::Gather() const
{
    // m_Ticks are in time order (m_Order): the runs are gathered as they are.
    TickSpan span;
    span.Take(m_Ticks, m_Runs);
    return span;
}

LagCounter::LagCounter(const BinGrid& grid)
    : m_Grid(grid), m_Span(grid.m_UpT - grid.m_LoT), m_Divider(grid.m_BinT)
{
    // For short spans the bin of each offset is worked out once, so counting a pair needs a lookup
    // and no division: with bins of 10 ticks, offsets 0 to 9 hold 0 and 10 to 19 hold 1. An empty
    // table sends BinOf and Dispatch to the other rules.
    if (!grid.m_Fractional && m_Span > 0 && m_Span < kLagTableTicks) {
        m_Table.resize(static_cast<size_t>(m_Span));
        for (int64_t o = 0; o < m_Span; ++o)
            m_Table[static_cast<size_t>(o)] = static_cast<int32_t>(o / grid.m_BinT);
    }
}

// The offset is measured from the lower edge of the window and must lie in [0, m_Span). The choice
// of rule has to match that of Dispatch, or single lags and whole counts would disagree.
int LagCounter::BinOf(int64_t offset) const
{
    if (!m_Table.empty())
        return m_Table[static_cast<size_t>(offset)];
    if (!m_Grid.m_Fractional)
        return static_cast<int>(m_Divider(offset));
    return m_Grid.IndexOf(offset);
}

// For each event at r, counts the neighbours in [r + m_LoT, r + m_UpT) by their offset from the
// lower edge. Events and neighbours must both be in time order, as the window only moves forward.
// With a grid from -50 to 50 in bins of 10, an event at 1000 looks at 950 to 1049, and a neighbour
// at 1000 has offset 50, bin 5. A stop returns with the counts made so far and gives no sign of
// it.
template <class Bin>
void LagCounter::CountWith(const Bin& bin, const SelectedTicks& events, const TickSpan& neighbours, bool skipSelf,
                           bool ownTrain, int pumpEvery, int32_t* counts) const
{
    const int32_t* t = neighbours.Data();
    const int n = neighbours.Count();
    if (n == 0 || m_Span <= 0)
        return;
    IAppServices& app = GetAppServices();
    const int64_t lo = m_Grid.m_LoT;
    const int64_t up = m_Grid.m_UpT;
    const std::vector<int32_t>& ticks = events.m_Ticks;
    int h = 0;    // first neighbour of the last window
    int past = 0; // first neighbour after it
    int64_t lastUpper = INT64_MIN;
    // With ownTrain the neighbours are the events themselves, in the same
    // order: self is the event's position among them.
    int self = -1;
    for (const auto& [first, last] : events.m_Runs) {
        for (int z = first; z < last; ++z) {
            // Raised before any way out of the loop body, to stay in step with the gathered
            // neighbours: runs 2-4 and 7-9 visit z = 2, 3, 7, 8 while self is 0, 1, 2, 3.
            ++self;
            if (pumpEvery > 0 && z % pumpEvery == 0)
                app.PumpMessages();
            // Esc stops the count; the window's earlier count is its work.
            if (CalculationStopped(static_cast<std::uint64_t>(past - h) + 1))
                return;
            const int64_t r = ticks[static_cast<size_t>(z)];
            const int64_t lower = r + lo;
            const int64_t upper = r + up;
            // Window starts only grow, so the first neighbour never moves
            // back; a window that starts past the last one's end starts its
            // search after that window.
            if (lower >= lastUpper)
                h = std::max(h, past);
            if (h < n && t[h] < lower) {
                // Short gaps are walked (one predictable branch per step),
                // long ones galloped.
                const int walk = std::min(n, h + 64);
                while (h < walk && t[h] < lower)
                    ++h;
                if (h == walk && h < n && t[h] < lower)
                    h = GallopLowerBound(t, h, n, lower);
            }
            if (h == n)
                return; // no later event has a neighbour either
            int k = h;
            if (ownTrain) {
                // Earlier neighbours reach the window only at lag 0, and are
                // counted only when it extends below lag 0.
                if (lo >= 0)
                    k = std::max(k, self + 1);
                // The event is left out by position, so another spike on the same tick still
                // counts. Two spikes at tick 100 with a window starting at lag 0 give one pair,
                // the first seeing the second; with a window starting below 0 each sees the other.
                for (; k < n; ++k) {
                    const int64_t m = t[k];
                    if (m >= upper)
                        break;
                    if (k != self)
                        ++counts[bin(m - lower)];
                }
            } else {
                for (; k < n; ++k) {
                    const int64_t m = t[k];
                    if (m >= upper)
                        break;
                    // Here the test is by time, so every neighbour on the event's own tick is
                    // dropped, not just one.
                    if (skipSelf && m == r)
                        continue;
                    ++counts[bin(m - lower)];
                }
            }
            // Every neighbour before k lies below upper, which is what lets a later window start
            // its search here.
            past = k;
            lastUpper = upper;
        }
    }
}

// Picks the bin rule once per count and not once per pair, so the inner loop is built for each
// rule separately and carries no test of the grid's kind.
template <class... Args>
void LagCounter::Dispatch(Args&&... args) const
{
    if (!m_Table.empty()) {
        const int32_t* table = m_Table.data();
        CountWith([table](int64_t o) { return table[o]; }, std::forward<Args>(args)...);
    } else if (!m_Grid.m_Fractional) {
        const TickDivider divide = m_Divider;
        CountWith([divide](int64_t o) { return divide(o); }, std::forward<Args>(args)...);
    } else {
        const BinGrid& grid = m_Grid;
        CountWith([&grid](int64_t o) { return grid.IndexOf(o); }, std::forward<Args>(args)...);
    }
}

// Neighbours have to be in time order, as both forms of Gather leave them. A pumpEvery of 0 keeps
// messages from being pumped.
void LagCounter::Count(const SelectedTicks& events, const TickSpan& neighbours, bool skipSelf, int pumpEvery,
                       int32_t* counts) const
{
    Dispatch(events, neighbours, skipSelf, false, pumpEvery, counts);
}

// The neighbours are gathered from the very runs that give the events, which makes self a valid
// position among them. skipSelf stays false, as it would also drop other spikes on the same tick.
void LagCounter::CountOwnTrain(const SelectedTicks& train, int pumpEvery, int32_t* counts) const
{
    const TickSpan neighbours = train.Gather();
    Dispatch(train, neighbours, false, true, pumpEvery, counts);
}
