#include "analyses/TimeCourse.h"

#include <algorithm>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/RandomAndSearch.h"

using namespace ParamName;

namespace {

enum class Course { Cumulative, Frequency, Intervals };

// A list named as the variable whose first entry refers to it.
CPar* ReferenceGroup(CPar* var)
{
    auto* group = new CPar(var->m_Name.c_str(), PAR_LIST);
    group->m_pVar = var;
    group->m_SubValues.push_back(new CPar(var->m_Name.c_str(), static_cast<void*>(var)));
    return group;
}

int CalcCourse(Course course, CQelDoc& doc, ParList& params, ParList& results, int* firstGraph,
               IAnalysisView* view)
{
    if (!view)
        return 0;
    const double xmin = GetParameterDouble(params, kXMinSec, 0.0);
    const double xmax = GetParameterDouble(params, kXMaxSec, 100.0);
    *firstGraph = 0;
    if (!(xmax > xmin)) {
        doc.m_LastError = course == Course::Cumulative
                              ? "Cumulative Graph: Invalid XMin, XMax\nXMax should be greater than XMin."
                              : "Invalid XMin, XMax\nXMax should be greater than XMin.";
        return 0;
    }
    const int32_t xminT = doc.SecondsToTicks(xmin);
    const int32_t xmaxT = doc.SecondsToTicks(xmax);

    const int varCount = view->GetVarCount();
    for (int v = 0; v < varCount; ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        int first = 0;
        int end = 0;
        double top = 1.0;
        double sum = 0.0;
        const std::vector<int32_t>& t = var->m_Timestamps;
        if (var->IsEventOrInterval() && !t.empty() &&
            FindTimestampRange(t.data(), static_cast<int>(t.size()), xminT, xmaxT, 0, first, end)) {
            top = 0.0;
            if (course != Course::Cumulative) {
                for (int i = first + 1; i < end; ++i) {
                    const double d = doc.TicksToSeconds(t[static_cast<size_t>(i)] - t[static_cast<size_t>(i) - 1]);
                    if (course == Course::Intervals) {
                        top = std::max(top, d);
                        sum += d;
                    } else if (d > 0.0) {
                        top = std::max(top, 1.0 / d);
                        sum += 1.0 / d;
                    }
                }
            }
        } else {
            first = end = 0;
        }
        const int spikes = std::max(0, end - first);
        CPar* group = ReferenceGroup(var);
        double yMax = top;
        group->m_Low = 0.0;
        switch (course) {
        case Course::Cumulative: {
            const double h = std::max(1, spikes);
            group->m_High = h;
            group->m_Extra1 = h / 2.0;
            yMax = h;
            break;
        }
        case Course::Frequency:
            group->m_High = top;
            group->m_Extra1 = spikes > 0 ? sum / spikes : 0.0;
            break;
        case Course::Intervals:
            group->m_High = top;
            group->m_Extra1 = spikes > 0 ? sum / spikes : top;
            break;
        }
        AddNumber(group, "XMin", xmin);
        AddNumber(group, "XMax", xmax);
        AddNumber(group, "YMin", 0.0);
        AddNumber(group, "YMax", yMax);
        AddNumber(group, "Spikes", spikes);
        AddNumber(group, "Mean Freq.", spikes / (xmax - xmin));
        results.push_back(group);
    }
    return 1;
}

} // namespace

int CalcCumulativeActivity(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                           CBlock*)
{
    return CalcCourse(Course::Cumulative, doc, params, results, firstGraph, view);
}

int CalcInstFrequency(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    return CalcCourse(Course::Frequency, doc, params, results, firstGraph, view);
}

int CalcISIvsTime(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    return CalcCourse(Course::Intervals, doc, params, results, firstGraph, view);
}

int CalcPoincareMaps(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    if (!view)
        return 0;
    const double minInterval = GetParameterDouble(params, kPoincareMinIntSec, 0.0);
    const double maxInterval = GetParameterDouble(params, kPoincareMaxIntSec, 0.5);
    int32_t fromTick = 0;
    int32_t toTick = 0;
    if (!ReadDataSelection(doc, params, fromTick, toTick))
        return 0;
    const int filter = GetParameterInt(params, kIntervalFilter, 0);
    *firstGraph = 0;
    if (!(minInterval < maxInterval)) {
        doc.m_LastError =
            "Poincare Maps: Invalid Min Interval, Max Interval\nMax Interval should be greater than Min Interval.";
        return 0;
    }
    const double length = doc.FilterTimeInRange(filter, doc.GetStartTick(), doc.GetEndTick(), fromTick, toTick);
    std::vector<int> marks;
    const int varCount = view->GetVarCount();
    for (int v = 0; v < varCount; ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        marks.clear();
        const int n = doc.MarkSelectedTimestamps(marks, var, filter, fromTick, toTick);
        CPar* group = ReferenceGroup(var);
        group->m_Low = minInterval;
        group->m_High = maxInterval;
        group->m_Extra1 = maxInterval;
        AddNumber(group, "XMin", minInterval);
        AddNumber(group, "XMax", maxInterval);
        AddNumber(group, "YMin", minInterval);
        AddNumber(group, "YMax", maxInterval);
        AddNumber(group, "Spikes", n);
        AddNumber(group, "Filter Length", length);
        AddNumber(group, "Mean Freq.", length > 0.0 ? n / length : 0.0);
        results.push_back(group);
    }
    return 1;
}
