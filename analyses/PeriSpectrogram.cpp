/*
 * Averages spectra of a series over the events of a reference. CalcPeriSpectrogramAnalysis
 * collects the view's variables and hands them to CalcPerieventSpectrograms, which needs the
 * parameters read and the frequency grid set up before it sizes its buffers. For a variable and an
 * event it fills one reused series buffer, starting at the event plus the start time, and
 * AddShiftSpectra adds the resulting spectra to one vector per shift. Once the events are through,
 * the sums are divided by the number of events and the group gets its summary numbers.
 */
#include "analyses/PeriSpectrogram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BinColumns.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "platform/Reporting.h"

CPeriSpectrogram::CPeriSpectrogram(CQelDoc* doc) : CSpectrogram(doc) {}

int CPeriSpectrogram::ReadParameters(const ParList& params)
{
    // The reference is resolved before the base class reads its parameters, so a bad reference
    // ends the check before any of those are looked at.
    const int r = GetParameterInt(params, ParamName::kReference, m_Doc->GetDefaultReferenceIndex());
    m_Reference = m_Doc->GetReferenceVar(r);
    if (!m_Reference) {
        ShowMessage("Invalid Reference Event");
        return 0;
    }
    return CSpectrogram::ReadParameters(params);
}

void CPeriSpectrogram::AddShiftSpectra(int64_t m, const double* series, int64_t d, CPar* list,
                                       ProgressThrottle& progress, double a, double b)
{
    (void)m;
    const int batch = BatchShifts();
    for (int j0 = 0; j0 < m_NumberOfShifts; j0 += batch) {
        // The last batch may be shorter: 10 shifts in batches of 4 run as 4, 4 and 2.
        const int count = std::min(batch, m_NumberOfShifts - j0);
        if (CalculationStopped(static_cast<std::uint64_t>(count) * 2 * static_cast<std::uint64_t>(m_G)))
            return;
        BatchSpectra(series, d, j0, count);
        for (int c = 0; c < count; ++c) {
            const int j = j0 + c;
            progress.Update(static_cast<int>(a + b * j));
            std::vector<double>& values = list->m_SubValues[static_cast<size_t>(j)]->m_Values;
            // Row c of the batch starts c * m_G values in, and m_FirstIndex moves to the first
            // value kept. With m_G = 512, c = 2 and m_FirstIndex = 3 the m_N values are read from
            // 1027 on.
            const double* add = m_Spectra.data() + static_cast<size_t>(c) * static_cast<size_t>(m_G) + m_FirstIndex;
            for (int i = 0; i < m_N; ++i)
                values[static_cast<size_t>(i)] += add[i];
        }
    }
}

int CPeriSpectrogram::CalcPerieventSpectrograms(ParList& params, ParList& results, int* firstGraph,
                                                const ParList& vars)
{
    ProgressThrottle progress("Calculating Perievent Spectrograms...", 200);
    if (!ReadParameters(params) || !SetupFrequencyGrid(vars))
        return 0;
    TakeNormalization(params);
    int variables = 0;
    // Null entries are left out here and in the main loop, so v and the progress share agree.
    for (const CPar* var : vars)
        variables += var ? 1 : 0;
    int64_t d = 0;
    int64_t m = 0;
    if (!SizeSeries(d, m, variables))
        return 0;
    AddFrequencyBinColumns(params, results, firstGraph, m_FirstFrequency, m_Df, m_N);
    PrepareWindow();
    std::vector<double> series(static_cast<size_t>(m));
    const OrderedTicks orderedEvents(m_Reference->m_Timestamps);
    const std::vector<int32_t>& events = orderedEvents.Ticks();
    const int64_t r = static_cast<int64_t>(events.size());
    // Added to events in 64 bits, so a window reaching past the 32-bit tick range does not wrap.
    const int64_t startOffset = m_Doc->SecondsToTicks(m_StartTime);
    const double steps = static_cast<double>(r) * std::max(variables, 1) * m_NumberOfShifts;
    int skipped = 0;
    int v = 0;
    for (CPar* var : vars) {
        if (!var)
            continue;
        auto* group = new CPar(var->m_Name.c_str(), PAR_LIST);
        group->m_pVar = var;
        group->m_Low = m_FirstFrequency;
        group->m_High = m_UpperFrequency;
        // Results nest as group, inner list, then one vector per shift, indexed by j in
        // AddShiftSpectra.
        auto* inner = new CPar(var->m_Name.c_str(), PAR_LIST);
        group->m_SubValues.push_back(inner);
        results.push_back(group);
        for (int j = 0; j < m_NumberOfShifts; ++j)
            inner->m_SubValues.push_back(new CPar(
                ShiftName(var->m_Name, m_StartTime + static_cast<double>(j) * static_cast<double>(d) * m_S).c_str(),
                m_N, 0.0, m_Df, 0));

        const bool train = var->IsEventOrInterval();
        const bool continuous = var->m_Type == PAR_CONTINUOUS;
        static const std::vector<int32_t> kNoTicks;
        const OrderedTicks ordered(train ? var->m_Timestamps : kNoTicks);
        // A variable of neither kind skips the loop but still gets its group and numbers.
        for (int64_t k = 0; k < r && (train || continuous); ++k) {
            // The event's series; its spectra look at the flag as they go.
            if (CalculationStopped(static_cast<std::uint64_t>(m)))
                return 0;
            const int64_t e = events[static_cast<size_t>(k)] + startOffset;
            if (train) {
                BinTimestamps(ordered.Ticks(), e, m_S, m, series.data());
            } else if (HalfRate(var) != m_MaxF) {
                // Counted per event, so one mismatched variable with 50 events adds 50.
                ++skipped;
                continue;
            } else {
                FillContinuous(var, e, m, series.data());
            }
            // With 10 events, 2 variables and 4 shifts, steps is 80; v = 1 and k = 5 start at 15 *
            // 4 * 100 / 80 = 75 percent, and each shift adds 1.25.
            const double a = static_cast<double>((static_cast<int64_t>(r) * v + k) * m_NumberOfShifts) * 100.0 / steps;
            AddShiftSpectra(m, series.data(), d, inner, progress, a, 100.0 / steps);
        }

        double smallest = 0.0;
        double largest = 0.0;
        // Without events there is nothing to divide by, and both limits stay 0.
        if (r > 0) {
            smallest = DBL_MAX;
            largest = -DBL_MAX;
            for (CPar* vector : inner->m_SubValues)
                for (double& value : vector->m_Values) {
                    value /= static_cast<double>(r);
                    smallest = std::min(smallest, value);
                    largest = std::max(largest, value);
                }
            if (m_N == 0)
                smallest = largest = 0.0;
        }
        AddGridNumbers(group, d, smallest, largest);
        AddNumber(group, "Number of Ref. Events", static_cast<double>(r));
        AddShiftNumbers(group, d);
        ++v;
    }
    Deliver(params, results, *firstGraph, skipped);
    progress.End();
    return 1;
}

int CheckPeriSpectrogramAnalysis(CQelDoc& doc, const ParList& params)
{
    CPeriSpectrogram calculator(&doc);
    return calculator.ReadParameters(params);
}

int CalcPeriSpectrogramAnalysis(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                                CBlock* block)
{
    // A null view returns before firstGraph is written.
    if (!view)
        return 0;
    *firstGraph = 0;
    ParList vars;
    for (int i = 0; i < view->GetVarCount(); ++i)
        vars.push_back(view->GetVarAt(i));
    CPeriSpectrogram calculator(&doc);
    calculator.m_Block = block;
    return calculator.CalcPerieventSpectrograms(params, results, firstGraph, vars);
}
