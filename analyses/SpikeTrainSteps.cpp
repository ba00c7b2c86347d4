#include "analyses/SpikeTrainSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/ParameterGroups.h"
#include "analyses/numeric/Smoothing.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

// ---- Smoothing ----

int ReadSmoothing(const ParList& params, SmoothingKernel& kernel)
{
    kernel = SmoothingKernel();
    const int type = GetParameterInt(params, "Smooth", 0);
    const double width = GetParameterDouble(params, "Sm. width", 3.0);
    // Written so that NaN is refused too.
    if (!(width >= 3.0 && width <= 100000.0)) {
        ShowMessage("Invalid 'Smooth Width' value. The value should be within the range (3, 100000)");
        return 0;
    }
    kernel.m_Type = type;
    MakeSmoothingKernel(type, width, kernel.m_Weights);
    return 1;
}

void ApplySmoothing(const SmoothingKernel& kernel, std::vector<double>& values)
{
    if (!kernel.Exists() || values.empty())
        return;
    std::vector<double> work(values.size());
    SmoothArray(values.data(), static_cast<long>(values.size()), work.data(), kernel.m_Weights.data(),
                static_cast<int>(kernel.m_Weights.size()));
}

// ---- Bin grid ----

BinGridStatus MakeBinGrid(CQelDoc& doc, double lo, double hi, double bin, BinGrid& grid)
{
    grid = BinGrid();
    grid.m_Lo = lo;
    grid.m_Bin = bin;
    grid.m_Frequency = doc.GetTimestampFrequency();
    const int32_t loT = doc.SecondsToTicks(lo);
    const int32_t hiT = doc.SecondsToTicks(hi);
    const int32_t binT = doc.SecondsToTicks(bin);
    if (!(bin > 0.0) || doc.TickDuration() > bin || binT <= 0)
        return BinGridStatus::BadBin;
    if (hiT <= loT)
        return BinGridStatus::BadRange;
    grid.m_Fractional = std::fabs(doc.TicksToSeconds(binT) - bin) / bin > 0.00001;
    const int64_t span = static_cast<int64_t>(hiT) - loT;
    if (static_cast<double>(span) > 1932735282.3)
        return BinGridStatus::TooLong;
    grid.m_LoT = loT;
    grid.m_BinT = binT;
    int64_t count = 0;
    if (!grid.m_Fractional) {
        count = (span + binT - 1) / binT;
        grid.m_UpT = loT + count * binT;
    } else {
        double n = std::ceil((hi - lo) / bin);
        if (!(n >= 1.0))
            n = 1.0;
        if (n > static_cast<double>(kMaxHistogramBins))
            return BinGridStatus::TooManyBins;
        count = static_cast<int64_t>(n);
        grid.m_UpT = loT + static_cast<int64_t>(doc.SecondsToTicks(static_cast<double>(count) * bin));
    }
    if (count > kMaxHistogramBins)
        return BinGridStatus::TooManyBins;
    grid.m_Count = static_cast<int>(count);
    return BinGridStatus::Ok;
}

std::string InvalidBinText(CQelDoc& doc)
{
    return FormatString("Invalid Bin\nBin should be >= %.6f", doc.TickDuration());
}

std::string TooManyBinsText()
{
    return FormatString("Invalid Bin\nThe range holds more than %lld bins. Use a larger bin or a shorter range.",
                        static_cast<long long>(kMaxHistogramBins));
}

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

// ---- Result layout ----

CPar* MakeHistogramGroup(const std::string& name, CPar* var, std::vector<double>&& values, double lo, double bin)
{
    auto* vector = new CPar(name.c_str(), 0, lo, bin, 0);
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

void DiscardResults(ParList& results, int* firstGraph)
{
    DeleteParameters(results);
    if (firstGraph)
        *firstGraph = 0;
}

void DeliverResults(CQelDoc& doc, const ParList& params, ParList& results)
{
    SendResultsToMatlabIfAsked(params, results, 0, 0);
    PostResultsToExcelIfAsked(params, results, doc.m_CurrentBlock);
}

// ---- Variables ----

CPar* FilterVariableOf(CQelDoc& doc, int filter)
{
    if (filter < 1 || filter > doc.GetIntervalCount())
        return nullptr;
    return doc.GetInterval(filter - 1);
}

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

// ---- Counting kernels ----

namespace {

// First position in [from, n) whose tick is at least value.
int LowerBound(const int32_t* ticks, int from, int n, int64_t value)
{
    return static_cast<int>(std::lower_bound(ticks + from, ticks + n, value,
                                             [](int32_t t, int64_t v) { return t < v; }) -
                            ticks);
}

// The same, galloping from a position whose tick is below value.
int GallopLowerBound(const int32_t* ticks, int from, int n, int64_t value)
{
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
    const size_t m = std::min(filter->m_Timestamps.size(), filter->m_Ends.size());
    for (size_t k = 0; k < m; ++k) {
        const int64_t s = std::max<int64_t>(lo, filter->m_Timestamps[k]);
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
    size_t out = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (out > 0 && runs[i].first <= runs[out - 1].second)
            runs[out - 1].second = std::max(runs[out - 1].second, runs[i].second);
        else
            runs[out++] = runs[i];
    }
    runs.resize(out);
}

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
    if (spikes >= 8 * (static_cast<int64_t>(lastBin) - bin + 1)) {
        // Dense: each bin's end found by a galloping search.
        int i = first;
        while (i < last) {
            const int64_t edge = lo + (static_cast<int64_t>(bin) + 1) * binT;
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
    for (int i = first; i < last; ++i) {
        const int64_t t = ticks[i];
        if (t >= edge) {
            bin = static_cast<int>((t - lo) / binT);
            edge = lo + (static_cast<int64_t>(bin) + 1) * binT;
        }
        ++counts[bin];
    }
}
