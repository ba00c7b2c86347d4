#pragma once
// Steps that the spike-train analyses share: the smoothing kernel and pass,
// the bin grid over a time or interval range, the result group and the
// delivery to Matlab and Excel (the selection range is ReadDataSelection of
// DataSelection.h, the leading bin columns AddBinColumns of BinColumns.h).
// The counting kernels at the end work on sorted tick arrays and are what the
// histograms spend their time in.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "document/BinRule.h"

class CBlock;
class CPar;
class CQelDoc;

// ---- Smoothing ----

struct SmoothingKernel {
    int m_Type = 0;                // 0 none, 1 boxcar, 2 Gauss
    std::vector<double> m_Weights; // empty: no smoothing
    bool Exists() const { return !m_Weights.empty(); }
};

// typeName ("Smooth", or "Smooth histogram" for the perievent rasters) and
// "Sm. width": a width outside 3..100000 shows its message and gives 0,
// whatever the type is.
int ReadSmoothing(const ParList& params, SmoothingKernel& kernel, ParameterName typeName = ParamName::kSmooth);
// The kernel cut at both ends of the values and renormalised there, a
// stretch at a time between looks at the stop flag. False when the
// calculation was stopped: the values are then as they were.
bool ApplySmoothing(const SmoothingKernel& kernel, std::vector<double>& values);

// ---- Bin grid ----

// o / bin for 0 <= o < 2^31 (tick offsets inside a grid), exactly, by a
// multiply and a shift instead of a division per count: with 2^(l-1) < bin
// <= 2^l and m = floor(2^(31+l) / bin) + 1 the error of o * m / 2^(31+l)
// stays below 1 / bin.
class TickDivider {
public:
    explicit TickDivider(int64_t bin)
    {
        const uint64_t d = bin > 0 ? static_cast<uint64_t>(bin) : 1;
        int l = 0;
        while ((uint64_t{1} << l) < d)
            ++l;
        m_Shift = 31 + l;
        m_Magic = (uint64_t{1} << m_Shift) / d + 1;
    }
    int64_t operator()(int64_t o) const
    {
        return static_cast<int64_t>((static_cast<uint64_t>(o) * m_Magic) >> m_Shift);
    }

private:
    uint64_t m_Magic = 1;
    int m_Shift = 0;
};

// Bins closed on the left, open on the right, in whole ticks when the bin is
// a whole number of ticks (relative difference at most 0.00001) and in
// seconds otherwise, by the bin rule of BinRule.h.
struct BinGrid {
    double m_Lo = 0.0;       // seconds, left edge of bin 0
    double m_Bin = 1.0;      // seconds
    double m_Frequency = 1.0;
    int32_t m_LoT = 0;
    int32_t m_BinT = 1;
    int64_t m_UpT = 0;       // upper tick, excluded
    int m_Count = 0;
    bool m_Fractional = false;

    // The bin of a tick offset from m_LoT, 0 <= offset < m_UpT - m_LoT.
    int IndexOf(int64_t offset) const
    {
        if (!m_Fractional)
            return static_cast<int>(offset / m_BinT);
        const double i = binrule::TickQuotient(offset, m_Frequency, m_Bin);
        if (!(i >= 0.0))
            return 0;
        if (i >= m_Count)
            return m_Count - 1;
        return static_cast<int>(i);
    }
};

enum class BinGridStatus { Ok, BadBin, BadRange, TooLong, TooManyBins };

// The largest bin count a histogram may have: beyond it the memory, not the
// data, would decide the result.
inline constexpr int64_t kMaxHistogramBins = 50000000;

// Grid over [lo, hi) seconds with bin b. A range end that is not a finite
// number is a bad range, a bin that is not one a bad bin.
BinGridStatus MakeBinGrid(CQelDoc& doc, double lo, double hi, double bin, BinGrid& grid);
// "Invalid Bin\nBin should be >= %.6f" with the tick duration.
std::string InvalidBinText(CQelDoc& doc);
// The text for TooManyBins.
std::string TooManyBinsText();
inline constexpr const char* kRangeTooLongText =
    "Invalid XMin, XMax:\n(XMax - XMin) in time ticks exceeds 32-bit integer limit.";
// The last-error text for a grid status; empty for Ok. The caller gives its
// own text for a bad range, and for a range too long when it differs.
std::string BinGridErrorText(CQelDoc& doc, BinGridStatus status, const std::string& badRange,
                             const char* tooLong = kRangeTooLongText);

// ---- The start of a histogram analysis ----

struct SpikeTrainSettings {
    double m_Lo = 0.0;  // seconds
    double m_Hi = 0.0;
    double m_Bin = 0.001;
    int m_Normalization = 0;
    int32_t m_From = 0; // selection, ticks, both included
    int32_t m_To = 0;
    int m_Filter = 0;
    SmoothingKernel m_Kernel;
};
// The range (loName and hiName with their defaults), "Bin (sec)" (0.001 s, or
// one tick when that is longer), "Normalization", the selection, "Interval
// filter" and the smoothing (of smoothName). 0 after a message on the screen.
int ReadSpikeTrainSettings(CQelDoc& doc, const ParList& params, ParameterName loName, double loDefault,
                           ParameterName hiName, double hiDefault, SpikeTrainSettings& s,
                           ParameterName smoothName = ParamName::kSmooth);
// The grid over the range; 0 with the last error set (badRange for an empty
// range).
int MakeCheckedGrid(CQelDoc& doc, const SpikeTrainSettings& s, const char* badRange, BinGrid& grid);
// The grid over the range and the leading bin columns; 0 with the last error
// set (badRange for an empty range) and nothing appended.
int MakeGridAndColumns(CQelDoc& doc, const ParList& params, const SpikeTrainSettings& s, const char* badRange,
                       ParList& results, int* firstGraph, BinGrid& grid);

// ---- Result layout ----

// A list named name for var holding a vector of the same name (origin lo,
// step bin); m_Low, m_High and m_Extra1 are the vector's min, max and mean.
CPar* MakeHistogramGroup(const std::string& name, CPar* var, std::vector<double>&& values, double lo, double bin);
void AddNumber(CPar* group, const char* name, double value);
// "Mean Hist.", "St. Dev. Hist." and "St. Err. Mean Hist." of the vector, a
// pass over its values each with a look at the stop flag after it. False
// when the calculation was stopped (the rest is then not added).
bool AddHistogramStatistics(CPar* group, const CPar* vector);
// Deletes every result and empties the list; the counter goes back to 0.
void DiscardResults(ParList& results, int* firstGraph);
// Matlab (mode 0) and Excel, as the parameter list asks.
void DeliverResults(const ParList& params, ParList& results, CBlock* block);

// ---- Normalisation, expected level and confidence limits ----

struct ConfidenceSettings {
    int m_DrawLimits = 0;
    double m_Confidence = 99.0;
    int m_DrawMean = 0;
};
// "Draw confidence limits", "Confidence (%)" and "Draw mean freq.". With the
// first set, a confidence outside (0.00001, 99.999999) shows its message and
// gives 0; without it the confidence is not tested.
int ReadConfidence(const ParList& params, ConfidenceSettings& s);

// n for "Probability" (1), n * bin for "Spikes/Sec" (2), 1 for any other
// choice and whenever it comes out 0.
double NormalizationDivisor(int normalization, double n, double bin);

struct ExpectedLevel {
    double m_Low = 0.0;
    double m_High = 0.0;
    double m_Mean = 0.0;
};
// The two-sided limits of an expected count per bin (Poisson tails below a
// mean of 30, normal from there), each value divided by divisor.
ExpectedLevel PoissonLevel(double expected, double confidence, double divisor);
// A level without limits of its own: low = high = mean = value / divisor.
ExpectedLevel FlatLevel(double value, double divisor);
// m_Low and m_High widened to the limits and to the mean as the flags ask.
void WidenGraphRange(CPar* group, const ExpectedLevel& level, const ConfidenceSettings& s);
// "Conf. Low", "Conf. High", "Mean" and "Norm. Factor".
void AddLevelEntries(CPar* group, const ExpectedLevel& level, double divisor);

// ---- Variables ----

// The interval variable of filter number k (1-based), null for no filter.
CPar* FilterVariableOf(CQelDoc& doc, int filter);
// Timestamps an analysis may count: neurons, events, markers and interval
// starts; withSingleSamples adds waveforms and continuous variables that hold
// one point per wave.
const std::vector<int32_t>* UsableTimestamps(const CPar* var, bool withSingleSamples);

// ---- Time order ----

// A train in time order. Timestamps already in order (repeats allowed) are
// read where they are, without a copy; a train a script left out of order
// (appending below its last timestamp) is read from a sorted copy, which
// keeps for each of its positions the variable's own position of that
// timestamp, so values kept beside a timestamp (waveforms, a marker's
// fields) follow it. Copies and moves share the sorted copy.
class OrderedTicks {
public:
    explicit OrderedTicks(const std::vector<int32_t>& ticks);
    // A variable's timestamps; the order it was last seen in stands while
    // nothing may have rewritten them (CPar::m_OrderSeen).
    explicit OrderedTicks(const CPar& var);
    const std::vector<int32_t>& Ticks() const { return *m_Ticks; }
    bool IsCopy() const { return m_Copy != nullptr; }
    // The variable's position of the timestamp at position z of Ticks().
    int SourceOf(int z) const { return m_Copy ? m_Copy->m_Source[static_cast<size_t>(z)] : z; }

private:
    void SortCopy(const std::vector<int32_t>& ticks);

    struct SortedCopy {
        std::vector<int32_t> m_Ticks;
        std::vector<int> m_Source;
    };
    std::shared_ptr<const SortedCopy> m_Copy;
    const std::vector<int32_t>* m_Ticks = nullptr;
};

// Whether a variable's timestamps are in time order (repeats allowed); a
// null variable is.
bool TimestampsInOrder(const CPar* var);
// The refusal of an analysis that cannot take var's timestamps out of order.
std::string OutOfOrderText(const CPar* var);

// ---- Counting kernels ----

using IndexRuns = std::vector<std::pair<int, int>>;

// The positions [first, last) of the sorted ticks t with lo <= t < hi that
// lie inside an interval of filter (both ends included); all of them when
// filter is null, none when it has no intervals. Runs are disjoint, in order.
void AdmittedRuns(const std::vector<int32_t>& ticks, const CPar* filter, int64_t lo, int64_t hi, IndexRuns& runs);

// Adds the sorted ticks[first, last), all inside the grid, to counts.
void CountIntoGrid(const int32_t* ticks, int first, int last, const BinGrid& grid, int32_t* counts);

// ---- Selection and lag counting ----

// The positions that CQelDoc::MarkSelectedTimestamps marks (inside the
// filter and the selection from..to, both ends included; (-1, -1) is no
// selection), further cut to [lo, hi), as disjoint runs. No mark vector.
void SelectedRuns(const std::vector<int32_t>& ticks, const CPar* filter, int32_t from, int32_t to, IndexRuns& runs,
                  int64_t lo = INT64_MIN, int64_t hi = INT64_MAX);
int64_t RunsLength(const IndexRuns& runs);

// Selected ticks as one sorted array: a slice of the timestamps when they
// form one run, else a compact copy. The counters take their neighbours
// from a TickSpan only, so they never meet ticks out of order.
class TickSpan {
public:
    TickSpan() = default;
    // A copy would point into the original's storage; a move keeps it.
    TickSpan(const TickSpan&) = delete;
    TickSpan& operator=(const TickSpan&) = delete;
    TickSpan(TickSpan&&) = default;
    TickSpan& operator=(TickSpan&&) = default;

    // Ticks of any order; a gathered range out of order is sorted in a copy.
    void Gather(const std::vector<int32_t>& ticks, const IndexRuns& runs);
    const int32_t* Data() const { return m_Data; }
    int Count() const { return m_Count; }

private:
    friend struct SelectedTicks;
    // Ticks known to be in order: gathered without a look.
    void Take(const std::vector<int32_t>& ticks, const IndexRuns& runs);

    const int32_t* m_Data = nullptr;
    int m_Count = 0;
    std::vector<int32_t> m_Copy;
};

// The timestamps of a variable that CQelDoc::MarkSelectedTimestamps would
// mark, kept as runs of positions (no mark per timestamp). A null variable
// has none. The timestamps are taken in time order (OrderedTicks): positions
// are those of m_Ticks, which m_Order.SourceOf maps to the variable's.
struct SelectedTicks {
    SelectedTicks(const CPar* var, const CPar* filter, int32_t from, int32_t to);
    OrderedTicks m_Order;
    const std::vector<int32_t>& m_Ticks; // all of the variable's timestamps, in time order
    IndexRuns m_Runs;
    int64_t m_Count = 0;                 // the number marked

    // The selected ticks in one array, for neighbour searches.
    TickSpan Gather() const;
    // Calls f(z, t) for every selected tick t at position z of m_Ticks.
    template <class F>
    void ForEach(F&& f) const
    {
        for (const auto& [first, last] : m_Runs)
            for (int z = first; z < last; ++z)
                f(z, m_Ticks[static_cast<size_t>(z)]);
    }
};

// Event-aligned counts over the lag window of a grid: every neighbour m of an
// event r with r + m_LoT <= m < r + m_UpT adds 1 to the bin of the offset
// m - (r + m_LoT). Window ends are 64-bit, so events near the ends of the
// tick range never wrap. The first neighbour of each event is found by a
// galloping search from the previous event's; whole-tick windows shorter
// than kLagTableTicks take the bin from a table.
class LagCounter {
public:
    static constexpr int64_t kLagTableTicks = 10000;

    explicit LagCounter(const BinGrid& grid);
    // skipSelf: a neighbour at the event's own tick is not counted (a train
    // against itself). pumpEvery > 0: messages are pumped at each event
    // whose position is a multiple of it; the cancel flag is not looked at.
    void Count(const SelectedTicks& events, const TickSpan& neighbours, bool skipSelf, int pumpEvery,
               int32_t* counts) const;
    // A train against itself as the autocorrelogram counts it: only the event
    // itself is left out, so repeats at its tick count at lag 0. Backward
    // neighbours are counted only when the window reaches below lag 0, so
    // with m_LoT = 0 each repeat counts only those after it.
    void CountOwnTrain(const SelectedTicks& train, int pumpEvery, int32_t* counts) const;
    // Bin of an offset 0 <= o < m_UpT - m_LoT.
    int BinOf(int64_t offset) const;
    bool HasTable() const { return !m_Table.empty(); }

private:
    template <class Bin>
    void CountWith(const Bin& bin, const SelectedTicks& events, const TickSpan& neighbours, bool skipSelf,
                   bool ownTrain, int pumpEvery, int32_t* counts) const;
    template <class... Args>
    void Dispatch(Args&&... args) const;

    BinGrid m_Grid;
    int64_t m_Span;
    TickDivider m_Divider;
    std::vector<int32_t> m_Table;
};
