/*
 * Fills a result group for each view variable it handles, with a value per timestamp: the gap in
 * seconds to a reference train, or the inverse of that gap in milliseconds. Both entry points go
 * through ReadSynchronySettings, so a check and a run refuse the same range and reference. The
 * calculation puts the reference in time order once, then walks each variable in time order and
 * writes each value back at the variable's own timestamp position. XMin and XMax limit only the
 * maximum and the sum; values outside them are still stored.
 */
#include "analyses/SynchronyVsTime.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

using namespace ParamName;

namespace {

struct SynchronySettings {
    double m_XMin = 0.0;
    double m_XMax = 100.0;
    const CPar* m_Reference = nullptr;
};

// Refusals come in this order: range, reference index, reference type. A bad index shows a message
// at once, the other two leave their text in doc.m_LastError. m_Reference is usable only after a
// return of 1.
int ReadSynchronySettings(CQelDoc& doc, const ParList& params, SynchronySettings& s)
{
    s.m_XMin = GetParameterDouble(params, kXMinSec, 0.0);
    s.m_XMax = GetParameterDouble(params, kXMaxSec, 100.0);
    const int refIndex = GetParameterInt(params, kReference, doc.GetDefaultReferenceIndex());
    // Written so that NaN is refused too.
    if (!(s.m_XMax > s.m_XMin) || !std::isfinite(s.m_XMin) || !std::isfinite(s.m_XMax)) {
        doc.m_LastError = "Invalid XMin, XMax\nXMax should be greater than XMin.";
        return 0;
    }
    if (refIndex < 0 || refIndex >= doc.GetReferenceVarCount()) {
        ShowMessage("Invalid Reference Event.");
        return 0;
    }
    s.m_Reference = doc.GetReferenceVar(refIndex);
    if (!s.m_Reference || !s.m_Reference->IsEventOrInterval()) {
        doc.m_LastError = "Invalid Reference Event.";
        return 0;
    }
    return 1;
}

} // namespace

int CheckSynchronyVsTime(CQelDoc& doc, const ParList& params)
{
    SynchronySettings s;
    return ReadSynchronySettings(doc, params, s);
}

int CalcSynchronyVsTime(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    // A null view returns before *firstGraph is written.
    if (!view)
        return 0;
    *firstGraph = 0;
    SynchronySettings s;
    if (!ReadSynchronySettings(doc, params, s))
        return 0;
    const bool inverted = GetParameterInt(params, kDistance, 0) != 0;
    const double xmin = s.m_XMin;
    const double xmax = s.m_XMax;
    const int64_t lo = doc.SecondsToTicks(xmin);
    const int64_t hi = doc.SecondsToTicks(xmax);
    const CPar* ref = s.m_Reference;
    const double frequency = doc.GetTimestampFrequency();
    const double halfTick = doc.TickDuration() / 2.0;
    // r refers either to the reference's own timestamps or to a sorted copy held by orderedRefs,
    // so orderedRefs has to outlive the loop.
    const OrderedTicks orderedRefs(ref->m_Timestamps);
    const std::vector<int32_t>& r = orderedRefs.Ticks();

    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* x = view->GetVarAt(v);
        if (!x)
            continue;
        // Each timestamp is a search among the references.
        if (CalculationStopped(16 * (x->m_Timestamps.size() + 1)))
            break;
        auto* values = new CPar(x->m_Name.c_str(), static_cast<void*>(x));
        auto* group = new CPar(x->m_Name.c_str(), PAR_LIST);
        group->m_pVar = x;
        group->m_SubValues.push_back(values);
        double mean = 0.0;
        double top = 0.0;
        double count = 0.0;
        if (x->IsEventOrInterval() && !r.empty()) {
            // A value stays beside its own timestamp.
            const OrderedTicks ordered(x->m_Timestamps);
            const std::vector<int32_t>& t = ordered.Ticks();
            const size_t n = t.size();
            count = static_cast<double>(n);
            // Without timestamps top and mean become 1, which avoids sum / 0 and gives the graph a
            // height.
            if (n == 0) {
                mean = 1.0;
                top = 1.0;
            } else {
                values->m_Values.assign(n, 0.0);
                double sum = 0.0;
                for (size_t j = 0; j < n; ++j) {
                    int64_t gap = 0;
                    bool alone = false;
                    // Ticks 100, 130, 190 give gaps 30, 30, 60: INT64_MAX stands for the missing
                    // neighbour at either end, so min picks the real one. The 64-bit cast keeps
                    // the difference of two distant int32 ticks from wrapping.
                    if (x == ref) {
                        // The shorter of the two intervals; a lone timestamp has none.
                        const int64_t before = j > 0 ? static_cast<int64_t>(t[j]) - t[j - 1] : INT64_MAX;
                        const int64_t after = j + 1 < n ? static_cast<int64_t>(t[j + 1]) - t[j] : INT64_MAX;
                        gap = std::min(before, after);
                        alone = gap == INT64_MAX;
                        if (alone)
                            gap = 0;
                    } else {
                        // The test for an empty r above guarantees this search something to find.
                        const int k = FindNearestTimestamp(r.data(), static_cast<int>(r.size()), t[j]);
                        gap = std::llabs(static_cast<int64_t>(r[static_cast<size_t>(k)]) - t[j]);
                    }
                    double d = static_cast<double>(gap) / frequency;
                    // A gap of 0 counts as half a tick, which keeps the division finite. The
                    // factor 0.001 makes the result per millisecond: 0.002 s gives 500 * 0.001 =
                    // 0.5. A lone timestamp skips this and keeps 0.
                    if (inverted && !alone) {
                        if (d == 0.0)
                            d = halfTick;
                        d = (1.0 / d) * 0.001;
                    }
                    values->m_Values[static_cast<size_t>(ordered.SourceOf(static_cast<int>(j)))] = d;
                    if (t[j] >= lo && t[j] < hi) {
                        top = std::max(top, d);
                        sum += d;
                    }
                }
                mean = sum / count;
            }
        }
        group->m_Low = 0.0;
        group->m_High = top;
        group->m_Extra1 = mean;
        AddNumber(group, "XMin", xmin);
        AddNumber(group, "XMax", xmax);
        AddNumber(group, "YMin", 0.0);
        AddNumber(group, "YMax", top);
        AddNumber(group, "Spikes", count);
        AddNumber(group, "Mean Freq.", count / (xmax - xmin));
        results.push_back(group);
    }
    return 1;
}
