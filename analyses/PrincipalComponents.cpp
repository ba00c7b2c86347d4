/*
 * Runs a principal component analysis on the binned counts of the event and interval variables in
 * a view. CalcPCA reads the bins and the selection, has CountVariable fill one row of a large
 * array per variable, turns the rows into a correlation matrix and passes that to the eigen
 * routines. The weights reach the document's population vectors through a deferred effect, while
 * weights, correlations and eigenvalues also become one result per variable. The stop checks along
 * the way return 0 before either output is touched.
 */
#include "analyses/PrincipalComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "analyses/AnalysisEffects.h"
#include "analyses/AnalysisView.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SelectionIntervals.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Eigen.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

using namespace ParamName;

namespace {

// How the counts are binned: whole ticks, or seconds when the bin is not a
// whole number of ticks.
struct PcaBins {
    double m_Bin = 1.0;
    int32_t m_BinT = 1;
    bool m_Fractional = false;
    double m_Frequency = 1.0;

    int64_t BinsIn(int64_t span) const
    {
        // Only whole bins count: a span of 105 ticks with 10-tick bins gives 10, and the last 5
        // ticks belong to no bin.
        if (!m_Fractional)
            return span / m_BinT;
        return static_cast<int64_t>(binrule::TickBinCount(span, m_Frequency, m_Bin));
    }
    int64_t IndexOf(int64_t offset) const
    {
        // Must follow the same rule as BinsIn, because CountVariable compares this index with that
        // count.
        if (!m_Fractional)
            return offset / m_BinT;
        return static_cast<int64_t>(binrule::TickBin(offset, m_Frequency, m_Bin));
    }
};

// Adds to counts, which must hold total cells already set to zero. Without ranges, bins run from
// startTick; with ranges, the bins of each range follow those of the one before.
void CountVariable(const CPar* var, const CPar* ranges, int32_t startTick, const PcaBins& bins, int64_t total,
                   int32_t* counts)
{
    const OrderedTicks ordered(var->m_Timestamps);
    const std::vector<int32_t>& t = ordered.Ticks();
    const int count = static_cast<int>(t.size());
    if (count == 0)
        return;
    IAppServices& app = GetAppServices();
    app.BeginProgress(0, 100, FormatString("Rate Histogram for %s", var->m_Name.c_str()));
    // At least 2, so the remainder below never divides by zero for a variable with few timestamps.
    const int step = std::max(count / 10, 2);
    auto progress = [&](int index) {
        if (index % step == 0)
            app.SetProgress(static_cast<int>(static_cast<int64_t>(index) * 100 / count));
    };
    if (ranges) {
        int64_t offset = 0;
        int hint = 0;
        const int n = IntervalCountOf(ranges);
        for (int r = 0; r < n; ++r) {
            const int32_t s = ranges->m_Timestamps[static_cast<size_t>(r)];
            const int32_t e = ranges->m_Ends[static_cast<size_t>(r)];
            const int64_t nb = bins.BinsIn(static_cast<int64_t>(e) - s);
            // The search resumes from the previous range's first tick, which relies on ranges in
            // ascending order of start.
            hint = FindFirstAtOrAfter(t.data(), count, s, hint);
            for (int i = hint; i < count; ++i) {
                progress(i);
                const int64_t local = bins.IndexOf(static_cast<int64_t>(t[static_cast<size_t>(i)]) - s);
                // Also drops ticks in a range's incomplete last bin: in 0..105 with 10-tick bins,
                // tick 103 has index 10 and there are 10 bins.
                if (local >= nb)
                    break;
                // Ranges 0..100 and 200..250 with 10-tick bins take 10 and 5 bins, so tick 223 has
                // local index 2 and lands in bin 12.
                const int64_t bin = offset + local;
                if (bin >= 0 && bin < total)
                    ++counts[bin];
            }
            // Must add up as the total in CalcPCA does, with negative counts taken as zero, or
            // later ranges would land in the wrong cells.
            offset += std::max<int64_t>(nb, 0);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            progress(i);
            const int64_t offset = static_cast<int64_t>(t[static_cast<size_t>(i)]) - startTick;
            // Truncation toward zero, as the division of ticks gives.
            const int64_t bin = bins.IndexOf(offset);
            if (bin >= 0 && bin < total)
                ++counts[bin];
        }
    }
    app.EndProgress();
}

// 1-based square matrix for the eigen routine.
struct SquareMatrix {
    // Row 0 and column 0 are allocated but unused, so indexes run from 1 to n. The row pointers
    // point into m_Data, so a plain copy of the struct still points at the source's cells.
    explicit SquareMatrix(int n)
        : m_N(n), m_Data(static_cast<size_t>(n + 1) * static_cast<size_t>(n + 1), 0.0),
          m_Rows(static_cast<size_t>(n + 1), nullptr)
    {
        for (int i = 0; i <= n; ++i)
            m_Rows[static_cast<size_t>(i)] = m_Data.data() + static_cast<size_t>(i) * static_cast<size_t>(n + 1);
    }
    double& operator()(int i, int j) { return m_Rows[static_cast<size_t>(i)][j]; }
    double** Rows() { return m_Rows.data(); }

    int m_N;
    std::vector<double> m_Data;
    std::vector<double*> m_Rows;
};

} // namespace

namespace {

// The bins and the selection, each refused with its reason.
int ReadPcaSettings(CQelDoc& doc, const ParList& params, PcaBins& bins, int32_t& fromTick, int32_t& toTick)
{
    bins.m_Frequency = doc.GetTimestampFrequency();
    bins.m_Bin = GetParameterDouble(params, kBinSec, std::max(doc.TickDuration(), 1.0));
    if (!ReadDataSelection(doc, params, fromTick, toTick))
        return 0;
    // The selection may reach past the data; its end is cut to the document's end before the range
    // is tested.
    toTick = std::min(toTick, doc.m_EndTick);
    if (fromTick >= toTick) {
        ShowMessage("Invalid 'Select Data' interval");
        return 0;
    }
    const double tick = doc.TickDuration();
    // Refuses NaN, zero and negative bins as well as those below one tick. This keeps m_BinT at 1
    // or more, so the divisions in PcaBins are defined.
    if (!(bins.m_Bin > 0.0) || bins.m_Bin < tick || doc.SecondsToTicks(bins.m_Bin) < 1) {
        doc.m_LastError = InvalidBinText(doc);
        return 0;
    }
    bins.m_BinT = doc.SecondsToTicks(bins.m_Bin);
    // A relative difference above 0.00001 switches to binning in seconds. With 0.001 s ticks, a
    // bin of 0.0015 s cannot be whole ticks and is fractional, while 0.002 s is 2 ticks.
    bins.m_Fractional = std::fabs(doc.TicksToSeconds(bins.m_BinT) - bins.m_Bin) / bins.m_Bin > 0.00001;
    return 1;
}

} // namespace

// Reads the settings as CalcPCA does and discards them; the test for point variables and the limit
// on bins are made only in the calculation.
int CheckPCA(CQelDoc& doc, const ParList& params)
{
    PcaBins bins;
    int32_t fromTick = 0;
    int32_t toTick = 0;
    return ReadPcaSettings(doc, params, bins, fromTick, toTick);
}

int CalcPCA(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;

    PcaBins bins;
    int32_t fromTick = 0;
    int32_t toTick = 0;
    if (!ReadPcaSettings(doc, params, bins, fromTick, toTick))
        return 0;
    const std::string prefix = GetParameterString(params, kVectorsPrefix, "pca1");
    const bool select = GetParameterInt(params, kSelectData, 0) != 0;
    int filter = GetParameterInt(params, kIntervalFilter, 0);
    // The parameter counts from 1, so 3 in a document with 2 interval variables falls back to 0,
    // no filter.
    if (filter - 1 < 0 || filter - 1 >= doc.GetIntervalCount())
        filter = 0;

    // Other variables of the view are passed over. The order here fixes the matrix rows, the count
    // rows and the order of the results.
    std::vector<CPar*> points;
    for (int v = 0; v < view->GetVarCount(); ++v)
        if (CPar* var = view->GetVarAt(v); var && var->IsEventOrInterval())
            points.push_back(var);
    if (points.empty()) {
        doc.m_LastError = "PCA: No point variables selected";
        return 0;
    }
    const int n = static_cast<int>(points.size());

    const std::unique_ptr<CPar> ranges =
        SelectionIntervals(doc, FilterVariableOf(doc, filter), select, fromTick, toTick);
    int64_t total = 0;
    if (ranges) {
        for (int r = 0; r < IntervalCountOf(ranges.get()); ++r)
            total += std::max<int64_t>(0, bins.BinsIn(static_cast<int64_t>(ranges->m_Ends[static_cast<size_t>(r)]) -
                                                      ranges->m_Timestamps[static_cast<size_t>(r)]));
    } else {
        // Without ranges the whole document is binned from m_StartTick, the same origin that is
        // handed to CountVariable.
        total = std::max<int64_t>(0, bins.BinsIn(static_cast<int64_t>(doc.m_EndTick) - doc.m_StartTick));
    }
    // All counts are kept for the pairs: bins times variables is what memory holds.
    if (total > kMaxHistogramBins || total * n > 4 * kMaxHistogramBins) {
        doc.m_LastError = TooManyBinsText();
        return 0;
    }

    IAppServices& app = GetAppServices();
    const size_t width = static_cast<size_t>(total);
    // The counts are zeroed a variable at a time, between looks at the stop
    // flag: zeroing them all at once is a long stretch of its own.
    std::vector<int32_t> counts;
    // Reserving the full size up front means the resize for each variable never moves the rows
    // already counted.
    counts.reserve(width * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        app.PumpMessages();
        if (CalculationStopped(width))
            return 0;
        counts.resize(width * static_cast<size_t>(k + 1), 0);
        if (CalculationStopped(width))
            return 0;
        // Variable k owns the cells from width * k to width * (k + 1) - 1. The pointer is taken
        // after the resize that creates them.
        CountVariable(points[static_cast<size_t>(k)], ranges.get(), doc.m_StartTick, bins, total,
                      counts.data() + width * static_cast<size_t>(k));
    }

    // Pearson correlations of the count series.
    app.BeginProgress(0, 100, "Correlations...");
    std::vector<double> mean(static_cast<size_t>(n), 0.0);
    std::vector<double> ss(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < n; ++k) {
        // Two passes over the variable's bins.
        if (CalculationStopped(2 * static_cast<std::uint64_t>(width))) {
            app.EndProgress();
            return 0;
        }
        const int32_t* c = counts.data() + width * static_cast<size_t>(k);
        int64_t sum = 0;
        for (size_t b = 0; b < width; ++b)
            sum += c[b];
        const double m = static_cast<double>(sum) / static_cast<double>(total);
        double q = 0.0;
        for (size_t b = 0; b < width; ++b)
            q += (c[b] - m) * (c[b] - m);
        // With no bins the mean above is 0 / 0, so both values are replaced by zero and every pair
        // then gets correlation 0.
        mean[static_cast<size_t>(k)] = total > 0 ? m : 0.0;
        ss[static_cast<size_t>(k)] = total > 0 ? q : 0.0;
    }
    SquareMatrix a(n);
    const int64_t half = std::max<int64_t>(static_cast<int64_t>(n) * n / 2, 1);
    for (int k = 0; k < n; ++k) {
        a(k + 1, k + 1) = 1.0;
        const int32_t* ck = counts.data() + width * static_cast<size_t>(k);
        for (int l = k + 1; l < n; ++l) {
            const int32_t* cl = counts.data() + width * static_cast<size_t>(l);
            const double mk = mean[static_cast<size_t>(k)];
            const double ml = mean[static_cast<size_t>(l)];
            double cross = 0.0;
            for (size_t b = 0; b < width; ++b)
                cross += (ck[b] - mk) * (cl[b] - ml);
            const double denominator = ss[static_cast<size_t>(k)] * ss[static_cast<size_t>(l)];
            // Counts 0, 2 and 1, 3 have means 1 and 2, a cross sum of 2 and square sums of 2 each,
            // so r = 2 / sqrt(4) = 1. A series that never varies has no defined correlation and
            // gets 0.
            const double r = denominator > 0.0 ? cross / std::sqrt(denominator) : 0.0;
            a(k + 1, l + 1) = r;
            a(l + 1, k + 1) = r;
            app.SetProgress(static_cast<int>((static_cast<int64_t>(k) * n + l) * 100 / half));
            // A stopped run leaves the document's population vectors as they
            // were, and makes no pass over the rows that are left.
            if (CalculationStopped(width)) {
                app.EndProgress();
                return 0;
            }
        }
    }
    // Assigning an empty vector releases the memory; the counts are not needed once the
    // correlations exist.
    counts = std::vector<int32_t>();
    // The results need the correlations after a has gone to the eigen routine as its work matrix,
    // so they are kept in c.
    SquareMatrix c = a;
    // The copied row pointers still lead into a, so they are rebuilt over c's own cells; otherwise
    // c(i, j) would read a.
    c.m_Rows.assign(static_cast<size_t>(n + 1), nullptr);
    for (int i = 0; i <= n; ++i)
        c.m_Rows[static_cast<size_t>(i)] = c.m_Data.data() + static_cast<size_t>(i) * static_cast<size_t>(n + 1);
    SquareMatrix vectors(n);
    std::vector<double> d(static_cast<size_t>(n + 1), 0.0);
    int rotations = 0;
    JacobiEigen(a.Rows(), n, d.data(), vectors.Rows(), rotations);
    // Sorting comes before the weights are taken, because a vector's position becomes the number
    // in its name. From here vectors(i, k) is the weight of variable i in vector k, and d[k] its
    // eigenvalue.
    SortEigen(d.data(), vectors.Rows(), n);
    app.EndProgress();

    // Population vectors: one weight per timestamp variable of the document.
    const int members = doc.GetTimestampVarCount();
    // Document variables are matched to the analysed ones by name; if two analysed variables share
    // a name, the later one is used.
    std::unordered_map<std::string, int> pointByName;
    for (int i = 0; i < n; ++i)
        pointByName[points[static_cast<size_t>(i)]->m_Name] = i;
    std::vector<int> memberPoint(static_cast<size_t>(members), -1);
    for (int j = 0; j < members; ++j)
        if (const CPar* member = doc.GetTimestampVar(j))
            if (auto it = pointByName.find(member->m_Name); it != pointByName.end())
                memberPoint[static_cast<size_t>(j)] = it->second;
    // The vectors go into the document when the computation is whole.
    std::vector<std::vector<double>> weights(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(members)));
    // Members that were not analysed keep -1 in memberPoint and so a weight of 0, which gives each
    // vector one entry per timestamp variable.
    for (int k = 1; k <= n; ++k)
        for (int j = 0; j < members; ++j)
            if (const int i = memberPoint[static_cast<size_t>(j)]; i >= 0)
                weights[static_cast<size_t>(k - 1)][static_cast<size_t>(j)] = vectors(i + 1, k);
    // The lambda owns the prefix and weights but holds the document by reference, so the document
    // must outlive it. Running it moves the weights out, so it can do its work only once.
    CAnalysisEffects::Add([&doc, prefix, weights = std::move(weights)]() mutable {
        ParList added;
        for (size_t k = 0; k < weights.size(); ++k) {
            const std::string name = FormatString("%s_%02d", prefix.c_str(), static_cast<int>(k + 1));
            CPar* vector = nullptr;
            for (CPar* existing : doc.m_PopVectors)
                if (existing && existing->m_Name == name) {
                    // A vector left by an earlier run with the same prefix is reused and gets new
                    // values, so names such as pca1_01 are not added twice.
                    vector = existing;
                    break;
                }
            if (!vector) {
                vector = new CPar(name.c_str(), PAR_POPVECTOR);
                added.push_back(vector);
            }
            vector->m_Values = std::move(weights[k]);
        }
        // New vectors are added together in one call, and none is made when all names already
        // existed.
        if (!added.empty())
            doc.AddVariables(added, 1);
    });

    // The diagonal of a correlation matrix is all ones, so the eigenvalues add up to n apart from
    // rounding: with 4 variables, an eigenvalue of 2 is 50 percent.
    double sum = 0.0;
    for (int k = 1; k <= n; ++k)
        sum += d[static_cast<size_t>(k)];
    double cumulative = 0.0;
    // Result i mixes two meanings of i: the weights and correlations are those of variable i,
    // while the eigenvalue and its percentages belong to vector i.
    for (int i = 1; i <= n; ++i) {
        CPar* var = points[static_cast<size_t>(i - 1)];
        auto* group = new CPar(var->m_Name.c_str(), PAR_LIST);
        group->m_pVar = var;
        auto* column = new CPar(FormatString("result_of_principal_component_analysis_%02d", i).c_str(), n, 1.0, 1.0, 0);
        // Row i of the matrix: the weight of this variable in each vector, not one vector across
        // the variables.
        for (int j = 1; j <= n; ++j)
            column->m_Values[static_cast<size_t>(j - 1)] = vectors(i, j);
        group->m_Low = column->GetVectorMin();
        group->m_High = column->GetVectorMax();
        group->m_SubValues.push_back(column);
        AddNumber(group, "XMin", 1.0);
        AddNumber(group, "XMax", n + 1.0);
        for (int j = 1; j <= n; ++j)
            AddNumber(group, FormatString("%s_%02d", prefix.c_str(), j).c_str(), vectors(i, j));
        for (int j = 1; j <= n; ++j)
            AddNumber(group, FormatString("Corr. with %s", points[static_cast<size_t>(j - 1)]->m_Name.c_str()).c_str(),
                      c(i, j));
        const double eigenvalue = d[static_cast<size_t>(i)];
        // Added before the numbers are written, so the cumulative percentage includes the current
        // vector and ends near 100.
        cumulative += eigenvalue;
        AddNumber(group, ResultName::kEigenvalue, eigenvalue);
        AddNumber(group, ResultName::kPercentVariance, eigenvalue * 100.0 / sum);
        AddNumber(group, ResultName::kCumulPercentVar, cumulative * 100.0 / sum);
        results.push_back(group);
    }

    SendResultsToMatlabIfAsked(params, results, 0, 0);
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
