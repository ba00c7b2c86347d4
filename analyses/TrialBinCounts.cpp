/*
 * Counts or averages the variables of a view in lag bins around the reference events, with one
 * matrix row per bin and one column per event. CheckTrialBinCounts and CalcTrialBinCounts read
 * their parameters through ReadTrialSettings, which fills the settings and the grid before a
 * TrialCounter is built on them. The counter walks the same marked events for one variable after
 * another, so a column stands for the same trial in all matrices. The finished rows become a
 * result group of bin vectors with their range, means and deviations, and a group enters the
 * results when it is complete.
 */
#include "analyses/TrialBinCounts.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/CorrelogramSteps.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/Perievent.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

using namespace ParamName;

namespace {

constexpr const char* kTrialRangeError = "Invalid XMin, XMax\nXMax should be greater than XMin + Bin";
// Bins times trials held at once; beyond it the memory would decide.
constexpr int64_t kMaxTrialValues = 25000000;

// m_From and m_To are ticks, and both ends belong to the selection. ReadDataSelection sets them
// before a TrialCounter marks its events with them.
struct TrialSettings {
    double m_Bin = 0.1;
    int m_Normalization = 0;
    bool m_NoSelfCount = true;
    int32_t m_From = 0;
    int32_t m_To = 0;
    int m_Filter = 0;
};

// Marks the reference events that pass the selection and the filter once, when it is built, and
// walks them again for each variable. It keeps references to the settings and the grid, so both
// must outlive it and stay unchanged meanwhile.
class TrialCounter {
public:
    TrialCounter(CQelDoc& doc, const TrialSettings& s, const BinGrid& grid, const CPar* reference)
        : m_Doc(doc), m_S(s), m_Grid(grid), m_Lags(grid), m_Reference(reference),
          m_FilterVar(FilterVariableOf(doc, s.m_Filter)), m_Events(reference, m_FilterVar, s.m_From, s.m_To)
    {
    }
    int Trials() const { return static_cast<int>(m_Events.m_Count); }

    // matrix[bin][trial] += weight * count; progress when showProgress.
    void AddCounts(const CPar* x, double weight, bool showProgress, std::vector<std::vector<double>>& matrix)
    {
        // Without timestamps on either side the matrix keeps the zeros it was made with.
        if (x->m_Timestamps.empty() || m_Reference->m_Timestamps.empty())
            return;
        const SelectedTicks selected(x, m_FilterVar, m_S.m_From, m_S.m_To);
        const TickSpan ticks = selected.Gather();
        WindowCursor cursor(ticks.Data(), ticks.Count());
        // When a variable is counted around its own timestamps, each event would find itself at
        // lag zero. The test compares pointers, so another variable with equal timestamps is still
        // counted in full.
        const bool skipSelf = m_S.m_NoSelfCount && x == m_Reference;
        std::vector<double> counts(matrix.size());
        int q = 0;
        Walk(showProgress, [&](int32_t r) {
            // The scratch row holds one event's counts, so it is cleared before the next event.
            // The weighted sum goes to the matrix, where several calls can add up.
            std::fill(counts.begin(), counts.end(), 0.0);
            CountEventWindow(m_Lags, m_Grid, cursor, ticks.Data(), r, skipSelf, 1.0, counts);
            for (size_t b = 0; b < counts.size(); ++b)
                matrix[b][static_cast<size_t>(q)] += weight * counts[b];
            // Trials are numbered by the events handed over, from 0 in every call, so the columns
            // of successive calls line up.
            ++q;
        });
    }

    void AddAverages(const CPar* x, std::vector<std::vector<double>>& matrix)
    {
        if (x->m_Timestamps.empty() || m_Reference->m_Timestamps.empty())
            return;
        std::vector<int64_t> begin;
        std::vector<int64_t> end;
        BinSpanOffsets(m_Doc, m_Grid, true, begin, end);
        std::vector<double> averages;
        std::vector<int> valid;
        int q = 0;
        Walk(true, [&](int32_t r) {
            const int64_t lo = static_cast<int64_t>(r) + m_Grid.m_LoT;
            EventBinAverages(x, m_Grid, lo, m_FilterVar, averages, valid);
            for (size_t b = 0; b < matrix.size(); ++b) {
                // First and last tick of bin b around this event. A bin wholly outside the
                // selection gets 0: with m_From at 1000, a bin ending on tick 999 is zeroed and
                // one ending on 1000 keeps its average. Unlike AddCounts, this overwrites the
                // cell.
                const int64_t s = lo + begin[b];
                const int64_t e = lo + end[b];
                matrix[b][static_cast<size_t>(q)] = (e < m_S.m_From || s > m_S.m_To) ? 0.0 : averages[b];
            }
            ++q;
        });
    }

private:
    // The marked events in order, with the progress and the looks at the
    // stop flag.
    template <class F>
    void Walk(bool showProgress, F&& use)
    {
        IAppServices& app = GetAppServices();
        const int total = static_cast<int>(m_Reference->m_Timestamps.size());
        // With 5000 timestamps the progress is set at every 50th; j = 2500 shows 50. The product
        // is taken in 64 bits because j * 100 passes the int range beyond about 21 million.
        const int progressEvery = std::max(2, total / 100);
        m_Events.ForEach([&](int j, int32_t r) {
            if (showProgress && j % progressEvery == 0)
                app.SetProgress(static_cast<int>(static_cast<int64_t>(j) * 100 / total));
            // Each event fills a trial's bins.
            if (CalculationStopped(static_cast<std::uint64_t>(m_Grid.m_Count) + 1))
                return;
            use(r);
        });
    }

    CQelDoc& m_Doc;
    const TrialSettings& m_S;
    const BinGrid& m_Grid;
    LagCounter m_Lags;
    const CPar* m_Reference;
    const CPar* m_FilterVar;
    // Must stay below m_FilterVar: members are initialized in the order they are declared, and the
    // marking reads the filter.
    SelectedTicks m_Events;
};

} // namespace

namespace {

// The settings, the grid and the reference; 0 with the refusal said, also
// for a matrix of bins by trials too large to hold.
int ReadTrialSettings(CQelDoc& doc, const ParList& params, TrialSettings& s, BinGrid& grid, CPar*& reference)
{
    const int refIndex = GetParameterInt(params, kReference, doc.GetDefaultReferenceIndex());
    if (refIndex < 0 || refIndex >= doc.GetReferenceVarCount()) {
        ShowMessage("Invalid Reference Event in Trial Bin counts.");
        return 0;
    }
    reference = doc.GetReferenceVar(refIndex);
    const double xmin = GetParameterDouble(params, kXMinSec, -1.0);
    const double xmax = GetParameterDouble(params, kXMaxSec, 1.0);
    // The default bin is 0.1, or one tick where a tick lasts longer.
    s.m_Bin = GetParameterDouble(params, kBinSec, std::max(0.1, doc.TickDuration()));
    s.m_Normalization = GetParameterInt(params, kNormalization, 0);
    s.m_NoSelfCount = GetParameterInt(params, kNoSelfcount, 1) != 0;
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    s.m_Filter = GetParameterInt(params, kIntervalFilter, 0);
    const BinGridStatus status = MakeBinGrid(doc, xmin, xmax, s.m_Bin, grid);
    if (status != BinGridStatus::Ok) {
        doc.m_LastError = BinGridErrorText(doc, status, kTrialRangeError);
        return 0;
    }
    // A temporary counter marks the events just to learn their number before the matrix is
    // allocated. It needs the finished grid, so it comes after MakeBinGrid.
    const int trials = TrialCounter(doc, s, grid, reference).Trials();
    // Multiplied in 64 bits, since 1000 bins by 3 million trials already overflow an int. 200 bins
    // by 125000 trials make exactly 25000000 values and still pass; one more trial is refused.
    if (static_cast<int64_t>(grid.m_Count) * trials > kMaxTrialValues) {
        doc.m_LastError = FormatString("Trial Bin Counts: %d bins by %d trials make too large a matrix.\n"
                                       "Use a larger bin, a shorter window or fewer trials.",
                                       grid.m_Count, trials);
        return 0;
    }
    return 1;
}

} // namespace

int CheckTrialBinCounts(CQelDoc& doc, const ParList& params)
{
    TrialSettings s;
    BinGrid grid;
    CPar* reference = nullptr;
    return ReadTrialSettings(doc, params, s, grid, reference);
}

int CalcTrialBinCounts(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                       CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    TrialSettings s;
    BinGrid grid;
    CPar* reference = nullptr;
    if (!ReadTrialSettings(doc, params, s, grid, reference))
        return 0;
    // Esc is looked at between the pieces of the setup (the settings count
    // the trials, the counter marks them again) and before each matrix.
    if (CalculationStoppedNow())
        return 0;
    TrialCounter counter(doc, s, grid, reference);
    if (CalculationStoppedNow())
        return 0;
    const int trials = counter.Trials();
    const size_t n = static_cast<size_t>(grid.m_Count);
    IAppServices& app = GetAppServices();
    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* x = view->GetVarAt(v);
        if (!x)
            continue;
        // The matrix of the variable before it.
        if (CalculationStoppedNow())
            break;
        app.BeginProgress(0, 100, FormatString("Trial Counts for %s...", x->m_Name.c_str()));
        // Made a stretch of bins at a time between looks at the stop flag:
        // the first touch of the matrix is a long stretch of its own.
        std::vector<std::vector<double>> matrix;
        // Room for all the rows up front, so that adding one never moves those already made.
        matrix.reserve(n);
        if (!ForEachStretch(n, [&](std::uint64_t begin, std::uint64_t end) {
                for (std::uint64_t b = begin; b < end; ++b)
                    matrix.emplace_back(static_cast<size_t>(trials), 0.0);
            })) {
            app.EndProgress();
            break;
        }
        if (trials >= 1) {
            // A variable that fits none of the branches, or has no timestamps, still gets its
            // group, with a matrix of zeros.
            if (x->IsEventOrInterval())
                counter.AddCounts(x, 1.0, true, matrix);
            else if (x->m_Type == PAR_CONTINUOUS && !x->m_Timestamps.empty())
                counter.AddAverages(x, matrix);
        }
        if (x->m_Type == PAR_POPVECTOR) {
            // Entry m weighs the m-th timestamp variable.
            const int members = std::min(static_cast<int>(x->m_Values.size()), doc.GetTimestampVarCount());
            for (int m = 0; m < members; ++m) {
                const double w = x->m_Values[static_cast<size_t>(m)];
                if (w == 0.0)
                    continue;
                if (CalculationStopped())
                    break;
                app.SetProgress(static_cast<int>(static_cast<int64_t>(m) * 100 / static_cast<int64_t>(x->m_Values.size())));
                // The walk shows no progress of its own here, because this loop already reports it
                // by member.
                counter.AddCounts(doc.GetTimestampVar(m), w, false, matrix);
            }
        }
        app.EndProgress();

        double lowest = DBL_MAX;
        double highest = -DBL_MAX;
        auto* bins = new CPar(x->m_Name.c_str(), PAR_LIST);
        for (size_t b = 0; b < n; ++b) {
            // A bin's trials, their range and, below, their mean and deviation.
            if (CalculationStopped(4 * static_cast<std::uint64_t>(std::max(trials, 0)) + 1)) {
                // The list hangs on no group yet, so it is deleted by itself; the groups of
                // earlier variables go with DiscardResults.
                delete bins;
                DiscardResults(results, firstGraph);
                return 0;
            }
            std::vector<double>& values = matrix[b];
            for (double& value : values) {
                // Turns a count into a rate: 3 spikes in a bin of 0.1 become 30. It comes before
                // the range is taken, so the color scale is in the same units as the values.
                if (s.m_Normalization >= 1)
                    value /= s.m_Bin;
                lowest = std::min(lowest, value);
                highest = std::max(highest, value);
            }
            const std::string name = FormatString("%s\nbin%03d", x->m_Name.c_str(), static_cast<int>(b) + 1);
            auto* vector = new CPar(name.c_str(), 0, 0.0, 1.0, 0);
            // The row is moved, not copied, which spares a second copy of a large matrix.
            // matrix[b] must not be read after this; the means below go through the vectors
            // instead.
            vector->m_Values = std::move(values);
            bins->m_SubValues.push_back(vector);
        }
        auto* group = new CPar(x->m_Name.c_str(), PAR_LIST);
        group->m_pVar = x;
        group->m_Low = 0.0;
        group->m_High = trials;
        group->m_Extra1 = trials;
        // From here the list is reached through the group, and a stop below deletes the group
        // alone.
        group->m_SubValues.push_back(bins);
        AddNumber(group, "XMin", grid.m_Lo);
        // The upper edge of the last bin, worked out from the grid and not from the parameter: 20
        // bins of 0.1 from -1 end at 1.
        AddNumber(group, "XMax", grid.m_Lo + grid.m_Count * s.m_Bin);
        AddNumber(group, ResultName::kColorScaleMin, lowest);
        AddNumber(group, ResultName::kColorScaleMax, highest);
        group->m_SubValues.push_back(new CPar("Reference", reference->m_Name.c_str()));
        AddNumber(group, ResultName::kNumRefEvents, trials);
        // Two passes over each bin's trials.
        const bool whole = ForEachStretch(n, [&](std::uint64_t begin, std::uint64_t end) {
            for (size_t b = static_cast<size_t>(begin); b < static_cast<size_t>(end); ++b) {
                const CPar* vector = bins->m_SubValues[b];
                AddNumber(group, FormatString("Bin%03dMean", static_cast<int>(b) + 1).c_str(), vector->GetVectorMean());
                AddNumber(group, FormatString("Bin%03dStDev", static_cast<int>(b) + 1).c_str(),
                          vector->GetVectorStdDev());
            }
        });
        if (!whole) {
            // The group is not in the results yet, so DiscardResults would not reach it.
            delete group;
            DiscardResults(results, firstGraph);
            return 0;
        }
        results.push_back(group);
    }
    SendResultsToMatlabIfAsked(params, results, 2, 0);
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
