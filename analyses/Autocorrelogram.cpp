/*
 * Turns the timestamps of each variable into a histogram of the lags between them, set against a
 * Poisson level. One helper reads the settings for both the check and the computation, so they
 * start from the same defaults. The computation then takes the view's variables in turn: it counts
 * lags, divides by the normalization, smooths, wraps the values into a result group and adds the
 * summary numbers. The grid, the filter and its length are worked out once and shared by the whole
 * run.
 */
#include "analyses/Autocorrelogram.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"

namespace {

constexpr const char* kAutoRangeError = "Invalid XMin, XMax\nXMax should be greater than XMin + Bin";

int ReadAutoSettings(CQelDoc& doc, const ParList& params, SpikeTrainSettings& s, ConfidenceSettings& confidence)
{
    return ReadSpikeTrainSettings(doc, params, ParamName::kXMinSec, -0.2, ParamName::kXMaxSec, 0.2, s) &&
           ReadConfidence(params, confidence);
}

} // namespace

int CheckAutocorrelograms(CQelDoc& doc, const ParList& params)
{
    SpikeTrainSettings s;
    ConfidenceSettings confidence;
    BinGrid grid;
    // The grid is built only to learn whether it would be refused, then dropped.
    return ReadAutoSettings(doc, params, s, confidence) && MakeCheckedGrid(doc, s, kAutoRangeError, grid) ? 1 : 0;
}

int CalcAutocorrelograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                         CBlock* block)
{
    if (!view)
        return 0;
    SpikeTrainSettings s;
    ConfidenceSettings confidence;
    if (!ReadAutoSettings(doc, params, s, confidence))
        return 0;
    *firstGraph = 0;
    BinGrid grid;
    // Needs *firstGraph at zero beforehand, because bin columns are counted by adding to it.
    if (!MakeGridAndColumns(doc, params, s, kAutoRangeError, results, firstGraph, grid))
        return 0;
    const double xmin = s.m_Lo;
    const double bin = s.m_Bin;

    const LagCounter lags(grid);
    const CPar* filterVar = FilterVariableOf(doc, s.m_Filter);
    const double length = doc.FilterTimeInRange(s.m_Filter, doc.GetStartTick(), doc.GetEndTick(), s.m_From, s.m_To);
    const size_t nB = static_cast<size_t>(grid.m_Count);
    std::vector<int32_t> counts = VectorOnHugePages<int32_t>(nB);
    IAppServices& app = GetAppServices();
    app.BeginProgress(0, 100, "Calculating...");
    const int varCount = view->GetVarCount();
    for (int v = 0; v < varCount; ++v) {
        app.SetProgress(static_cast<int>(static_cast<int64_t>(v) * 100 / varCount));
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        // The buffer is reused, so without this a variable would start from the previous one's
        // counts. A variable that is neither events nor intervals keeps the zeros and still gets a
        // result.
        std::fill(counts.begin(), counts.end(), 0);
        int64_t spikes = 0;
        if (var->IsEventOrInterval()) {
            doc.WaitIfOnline();
            if (!var->m_Timestamps.empty()) {
                const SelectedTicks selected(var, filterVar, s.m_From, s.m_To);
                spikes = selected.m_Count;
                // A tenth of the train, but at least 2: 5000 timestamps give 500, 15 give 2.
                const int pumpEvery = std::max(2, static_cast<int>(var->m_Timestamps.size() / 10));
                lags.CountOwnTrain(selected, pumpEvery, counts.data());
            }
        }
        const double n = static_cast<double>(spikes);
        const double rate = length > 0.0 ? n / length : 0.0;
        // In raw counts per bin: 1000 spikes over 100 s are 10 per second, so a 0.005 s bin
        // expects 50. The divisor goes to PoissonLevel separately.
        const double expected = n * rate * bin;
        const double divisor = NormalizationDivisor(s.m_Normalization, n, bin);
        std::vector<double> h = VectorOnHugePages<double>(nB);
        for (size_t j = 0; j < nB; ++j)
            h[j] = counts[j] / divisor;
        ApplySmoothing(s.m_Kernel, h);
        CPar* group = MakeHistogramGroup(var->m_Name, var, std::move(h), xmin, bin);
        // h was moved into the group, so the values must be read from there from now on.
        const CPar* vector = group->m_SubValues.front();
        const ExpectedLevel level = PoissonLevel(expected, confidence.m_Confidence, divisor);
        WidenGraphRange(group, level, confidence);

        AddNumber(group, "XMin", xmin);
        // The right edge of the last counted bin, not the XMax parameter.
        AddNumber(group, "XMax", grid.m_Count * bin + xmin);
        AddNumber(group, "YMin", vector->GetVectorMin());
        AddNumber(group, "YMax", vector->GetVectorMax());
        AddNumber(group, "Spikes", n);
        AddNumber(group, "Filter Length", length);
        AddNumber(group, "Mean Freq.", rate);
        AddHistogramStatistics(group, vector);
        AddLevelEntries(group, level, divisor);
        results.push_back(group);
    }
    app.EndProgress();

    DeliverResults(params, results, block);
    return 1;
}
