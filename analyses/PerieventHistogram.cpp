/*
 * Counts timestamps, or averages a signal, in lag bins around the events of a reference, and
 * builds one result group for each cell that VisitPerieventCells hands over.
 * CalcPerieventHistograms reads the settings, makes the bin grid, then lets a single
 * PeriCellComputer work through the cells, so its count buffer is shared and must be cleared
 * before every count. The computer normalizes and smooths the bins, derives the expected level
 * from the variable's rate and attaches the statistics to the group. The settings have to be read
 * before the grid, and a failed visit discards the groups gathered so far.
 */
#include "analyses/PerieventHistogram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/HistogramHelpers.h"
#include "analyses/ParameterNames.h"
#include "analyses/Perievent.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

using namespace ParamName;

namespace {

constexpr const char* kPeriRangeError = "PeriEvent Histogram: Invalid XMin, XMax\nXMax should be greater than XMin + Bin";

struct PeriSettings : SpikeTrainSettings {
    bool m_NoSelfCount = true;
    ConfidenceSettings m_Confidence;
};

// Bins that lie wholly before lag 0, at most the bin count.
int BinsBeforeReference(const BinGrid& grid, double xmin, double bin)
{
    // A window that starts at or after lag 0 has nothing before the reference.
    if (grid.m_LoT >= 0)
        return 0;
    // On a whole-tick grid the division truncates: m_LoT = -1000 and m_BinT = 300 give 3, which
    // leaves out the bin that straddles lag 0.
    const double before = grid.m_Fractional ? std::floor(binrule::Quotient(-xmin, bin))
                                            : static_cast<double>(-(grid.m_LoT / grid.m_BinT));
    // A window that ends before lag 0 would yield more bins than exist: -1 to -0.5 s in bins of
    // 0.1 s gives 10, cut here to the 5 of the grid.
    return static_cast<int>(std::clamp(before, 0.0, static_cast<double>(grid.m_Count)));
}

// Keeps references to the document, parameters, settings and grid, so these must outlive it. What
// depends only on the grid is worked out once in the constructor.
class PeriCellComputer {
public:
    PeriCellComputer(CQelDoc& doc, const ParList& params, const PeriSettings& s, const BinGrid& grid)
        : m_Doc(doc), m_Params(params), m_S(s), m_Grid(grid), m_Lags(grid),
          m_Counts(static_cast<size_t>(grid.m_Count))
    {
        m_Before = BinsBeforeReference(grid, s.m_Lo, s.m_Bin);
        const bool zeroOutside = grid.m_LoT > 0 || grid.m_UpT < 0;
        // The zero bin is numbered from 1, so four bins before lag 0 give 5. NaN marks a window
        // that does not reach lag 0 at all.
        m_ZeroBin = zeroOutside ? std::numeric_limits<double>::quiet_NaN() : m_Before + 1.0;
    }

    // Builds the group for one cell and leaves its ownership to the caller. A variable of an
    // unsupported type still gets a complete group, with its bins left at zero.
    CPar* Compute(const PerieventCell& cell)
    {
        CPar* x = cell.m_Var;
        CPar* ref = cell.m_Reference;
        const size_t nB = m_Counts.size();
        const CPar* filterVar = FilterVariableOf(m_Doc, cell.m_Filter);
        const SelectedTicks events(ref, filterVar, m_S.m_From, m_S.m_To);
        const double nRef = static_cast<double>(events.m_Count);
        const int refTimestamps = static_cast<int>(ref->m_Timestamps.size());
        const int pumpEvery = std::max(2, refTimestamps / 10);
        // With no selected events the base becomes 1, so that dividing by the event count gives 0
        // and not NaN.
        const double divisorBase = nRef > 0.0 ? nRef : 1.0;
        const double divisor = NormalizationDivisor(m_S.m_Normalization, divisorBase, m_S.m_Bin);

        std::vector<double> h = VectorOnHugePages<double>(nB);
        double spikes = 0.0; // NX
        double weighted = 0.0; // T of a population vector
        enum class Kind { Timestamps, PopVector, Signal, Other } kind = Kind::Other;
        if (x->IsEventOrInterval()) {
            kind = Kind::Timestamps;
            m_Doc.WaitIfOnline();
            // The buffer still holds the counts of the previous cell.
            std::fill(m_Counts.begin(), m_Counts.end(), 0);
            spikes = static_cast<double>(CountAroundEvents(m_Lags, events, ref, x, filterVar, m_S.m_From, m_S.m_To,
                                                           m_S.m_NoSelfCount, pumpEvery, m_Counts.data()));
            for (size_t b = 0; b < nB; ++b)
                h[b] = m_Counts[b] / divisor;
        } else if (x->m_Type == PAR_POPVECTOR) {
            kind = Kind::PopVector;
            // Entry a weighs the a-th timestamp variable; extra entries weigh nothing.
            const int members = std::min(static_cast<int>(x->m_Values.size()), m_Doc.GetTimestampVarCount());
            for (int a = 0; a < members; ++a) {
                // A zero weight cannot change any bin, so the costly count for that variable is
                // skipped.
                const double w = x->m_Values[static_cast<size_t>(a)];
                if (w == 0.0)
                    continue;
                std::fill(m_Counts.begin(), m_Counts.end(), 0);
                const int64_t n = CountAroundEvents(m_Lags, events, ref, m_Doc.GetTimestampVar(a), filterVar,
                                                    m_S.m_From, m_S.m_To, m_S.m_NoSelfCount, 0, m_Counts.data());
                // The weighted total plays the part that the spike number has for a plain variable
                // when the frequency is computed. With weights 0.5 and -1 and totals 4 and 3 it is
                // 0.5 * 4 - 3 = -1.
                weighted += static_cast<double>(n) * w;
                for (size_t b = 0; b < nB; ++b)
                    h[b] += m_Counts[b] * w;
            }
            for (double& v : h)
                v /= divisor;
        } else if (x->m_Type == PAR_CONTINUOUS || x->m_Type == PAR_WAVEFORMS) {
            kind = Kind::Signal;
            // SignalAroundEvents divides by refTimestamps for its progress, so it must not be
            // entered with an empty reference.
            if (!x->m_Timestamps.empty() && refTimestamps > 0)
                SignalAroundEvents(cell, events, refTimestamps, divisorBase, h);
        }
        // Smoothing comes before the group is made, so the mean before the reference and the peak
        // and trough statistics are taken from smoothed bins.
        ApplySmoothing(m_S.m_Kernel, h);

        const double length = m_Doc.FilterTimeInRange(cell.m_Filter, m_Doc.GetStartTick(), m_Doc.GetEndTick(),
                                                      m_S.m_From, m_S.m_To);
        double frequency = 0.0;
        // The frequency stays 0 for signals and for a selection of no length, which also avoids a
        // division by zero.
        if (length > 0.0 && kind == Kind::Timestamps)
            frequency = spikes / length;
        else if (length > 0.0 && kind == Kind::PopVector)
            frequency = weighted / length;
        // Raw counts expected in one bin if the variable ignored the reference: 100 events, 5
        // spikes per second and a bin of 0.01 s give 100 * 5 * 0.01 = 5. The divisor is passed
        // along to bring it to the scale of the bins.
        const double expected = nRef * frequency * m_S.m_Bin;
        // Poisson limits suit only real counts. Weighted sums and signal means take the flat level
        // instead.
        const ExpectedLevel level = kind == Kind::Timestamps ? PoissonLevel(expected, m_S.m_Confidence.m_Confidence, divisor)
                                                              : FlatLevel(expected, divisor);

        CPar* group = MakeHistogramGroup(x->m_Name, x, std::move(h), m_S.m_Lo, m_S.m_Bin);
        group->m_Name = cell.m_Name;
        group->m_pRefVar = ref;
        WidenGraphRange(group, level, m_S.m_Confidence);
        // The bins were moved into the group, so h must not be read any more and the statistics
        // take them from the first sub-value.
        const CPar* vector = group->m_SubValues.front();
        const std::vector<double>& values = vector->m_Values;
        double before = 0.0;
        // Without a bin before lag 0 the mean is reported as 0 and no division takes place.
        if (m_Before >= 1) {
            const size_t k = std::min(nB, static_cast<size_t>(m_Before));
            for (size_t b = 0; b < k; ++b)
                before += values[b];
            before /= static_cast<double>(k);
        }

        AddPerieventEntries(group, vector, m_Grid, ref,
                            {nRef, kind == Kind::Timestamps ? spikes : 0.0, length, frequency});
        AddLevelEntries(group, level, divisor);
        AddNumber(group, ResultName::kMeanBeforeRef, before);
        AddNumber(group, ResultName::kBinsBeforeRef, m_Before);
        AddNumber(group, "ZeroBin", m_ZeroBin);
        if (nB >= 1)
            AddPeakTroughStatistics(m_Params, vector, static_cast<int>(nB), m_S.m_Lo, m_S.m_Bin, group);
        return group;
    }

private:
    // Mean signal per lag bin: continuous bin averages averaged over the
    // events that reach the bin, or waveform means summed over the events
    // and divided by their number.
    void SignalAroundEvents(const PerieventCell& cell, const SelectedTicks& events, int refTimestamps,
                            double eventCount, std::vector<double>& h)
    {
        CPar* x = cell.m_Var;
        IAppServices& app = GetAppServices();
        app.BeginProgress(0, 100, FormatString("PSTH for %s...", x->m_Name.c_str()));
        const int progressStep = std::max(2, refTimestamps / 100);
        if (x->m_Type == PAR_CONTINUOUS) {
            ContinuousAverages averages;
            AverageAroundEvents(m_Doc, x, m_Grid, events, cell.m_Filter, m_S.m_From, m_S.m_To, progressStep,
                                averages);
            // The averages arrive already divided per bin, so this branch must not divide by the
            // event count again.
            h = std::move(averages.m_Sums);
        } else {
            std::vector<int64_t> begin;
            std::vector<int64_t> end;
            BinSpanOffsets(m_Doc, m_Grid, true, begin, end);
            bool stopped = false;
            events.ForEach([&](int z, int32_t r) {
                // ForEach offers no way to break out here, so once a stop is seen the flag turns
                // the remaining calls into no-ops.
                if (stopped || (stopped = CalculationStopped(begin.size() + 1)))
                    return;
                // The window start is computed in 64 bits because an event near either end of the
                // tick range plus a negative or positive lag may not fit in 32.
                ForEachBinInside(m_Doc, static_cast<int64_t>(r) + m_Grid.m_LoT, begin, end, cell.m_Filter,
                                 m_S.m_From, m_S.m_To, [&](int b, int32_t s, int32_t e) {
                                     h[static_cast<size_t>(b)] += x->GetWaveMeanInRange(s, e);
                                 });
                // The product is taken in 64 bits: z * 100 would overflow an int from about 21.5
                // million events on.
                if (z % progressStep == 0)
                    app.SetProgress(static_cast<int>(static_cast<int64_t>(z) * 100 / refTimestamps));
            });
            for (double& v : h)
                v /= eventCount;
        }
        app.EndProgress();
    }

    CQelDoc& m_Doc;
    const ParList& m_Params;
    const PeriSettings& m_S;
    const BinGrid& m_Grid;
    LagCounter m_Lags;
    std::vector<int32_t> m_Counts;
    int m_Before = 0;
    double m_ZeroBin = 0.0;
};

int ReadPeriSettings(CQelDoc& doc, const ParList& params, PeriSettings& s)
{
    if (!ReadSpikeTrainSettings(doc, params, kXMinSec, -0.2, kXMaxSec, 0.2, s))
        return 0;
    // A missing parameter counts as 1, so self counts are left out by default.
    s.m_NoSelfCount = GetParameterInt(params, kNoSelfcount, 1) != 0;
    return ReadConfidence(params, s.m_Confidence);
}

} // namespace

int CheckPerieventHistograms(CQelDoc& doc, const ParList& params)
{
    PeriSettings s;
    BinGrid grid;
    // The grid is made only to see whether it is accepted, then dropped.
    return ReadPeriSettings(doc, params, s) && MakeCheckedGrid(doc, s, kPeriRangeError, grid) ? 1 : 0;
}

int CalcPerieventHistograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                            CBlock* block)
{
    if (!view)
        return 0;
    PeriSettings s;
    if (!ReadPeriSettings(doc, params, s))
        return 0;
    *firstGraph = 0;
    // A waveform is averaged where its own timestamp puts it.
    for (int v = 0; v < view->GetVarCount(); ++v) {
        const CPar* x = view->GetVarAt(v);
        // This test runs before anything is added to the results, so a refusal leaves nothing to
        // discard.
        if (x && x->m_Type == PAR_WAVEFORMS && !TimestampsInOrder(x)) {
            doc.m_LastError = OutOfOrderText(x);
            return 0;
        }
    }
    BinGrid grid;
    // Runs before the first cell, since the computer sizes its buffers from the grid.
    if (!MakeGridAndColumns(doc, params, s, kPeriRangeError, results, firstGraph, grid))
        return 0;

    PeriCellComputer computer(doc, params, s, grid);
    std::string error;
    const int ok = VisitPerieventCells(
        doc, params, view, "PEH", [&](const PerieventCell& cell) { results.push_back(computer.Compute(cell)); },
        error);
    // Groups of the cells already finished are in results by now and have to go along with the
    // failure.
    if (!ok) {
        doc.m_LastError = error;
        DiscardResults(results, firstGraph);
        return 0;
    }
    DeliverResults(params, results, block);
    return 1;
}
