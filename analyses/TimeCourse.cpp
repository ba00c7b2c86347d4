/*
 * Builds a result group per view variable for the cumulative, frequency, interval and Poincare
 * graphs. No series is computed here: a group refers to its variable and carries axis ranges, a
 * spike count and a mean frequency. The first three graphs share CalcCourse, where a Course value
 * picks the refusal text, the quantity taken between neighbouring timestamps and the vertical
 * range. The Poincare map has its own settings and counts timestamps through the document's
 * marking. Each calculation reads its settings with the same function as its check, before it adds
 * a result.
 */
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

// Cumulative needs just the number of timestamps in range; the other two also look at the gaps
// between neighbours.
enum class Course { Cumulative, Frequency, Intervals };

// A list named as the variable whose first entry refers to it.
CPar* ReferenceGroup(CPar* var)
{
    auto* group = new CPar(var->m_Name.c_str(), PAR_LIST);
    group->m_pVar = var;
    group->m_SubValues.push_back(new CPar(var->m_Name.c_str(), static_cast<void*>(var)));
    return group;
}

// The range of a course; 0 with the refusal said.
int ReadCourseRange(Course course, CQelDoc& doc, const ParList& params, double& xmin, double& xmax)
{
    xmin = GetParameterDouble(params, kXMinSec, 0.0);
    xmax = GetParameterDouble(params, kXMaxSec, 100.0);
    // The negated test refuses NaN as well as equal or reversed ends.
    if (!(xmax > xmin)) {
        doc.m_LastError = course == Course::Cumulative
                              ? "Cumulative Graph: Invalid XMin, XMax\nXMax should be greater than XMin."
                              : "Invalid XMin, XMax\nXMax should be greater than XMin.";
        return 0;
    }
    return 1;
}

int CheckCourse(Course course, CQelDoc& doc, const ParList& params)
{
    double xmin = 0.0;
    double xmax = 0.0;
    return ReadCourseRange(course, doc, params, xmin, xmax);
}

int CalcCourse(Course course, CQelDoc& doc, ParList& params, ParList& results, int* firstGraph,
               IAnalysisView* view)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    double xmin = 0.0;
    double xmax = 0.0;
    if (!ReadCourseRange(course, doc, params, xmin, xmax))
        return 0;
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
        const OrderedTicks ordered(var->m_Timestamps);
        const std::vector<int32_t>& t = ordered.Ticks();
        // The search gets t in time order from OrderedTicks. When it finds nothing, or the
        // variable has no events to search, top stays 1, so an empty graph still has a height.
        if (var->IsEventOrInterval() && !t.empty() &&
            FindTimestampRange(t.data(), static_cast<int>(t.size()), xminT, xmaxT, 0, first, end)) {
            top = 0.0;
            if (course != Course::Cumulative) {
                // Starting at first + 1 keeps both ends of a gap inside the range, and a single
                // timestamp gives no gap. Times 0, 0.5 and 0.75 s have gaps 0.5 and 0.25, so top
                // is 0.5 for Intervals and 1 / 0.25 = 4 for Frequency.
                for (int i = first + 1; i < end; ++i) {
                    const double d = doc.TicksToSeconds(t[static_cast<size_t>(i)] - t[static_cast<size_t>(i) - 1]);
                    if (course == Course::Intervals) {
                        top = std::max(top, d);
                        sum += d;
                    } else if (d > 0.0) {
                        // Repeated timestamps have d = 0 and no finite frequency, so they are left
                        // out.
                        top = std::max(top, 1.0 / d);
                        sum += 1.0 / d;
                    }
                }
            }
        } else {
            // Whatever the search left in first and end is dropped, so spikes comes out 0.
            first = end = 0;
        }
        const int spikes = std::max(0, end - first);
        CPar* group = ReferenceGroup(var);
        double yMax = top;
        group->m_Low = 0.0;
        switch (course) {
        case Course::Cumulative: {
            // At least 1, so the axis never collapses: 7 spikes give a height of 7 and an m_Extra1
            // of 3.5, none give 1 and 0.5.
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
        // The range test has already made the divisor positive.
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

// The three course checks test the range alone and need neither a view nor a result list.
int CheckCumulativeActivity(CQelDoc& doc, const ParList& params)
{
    return CheckCourse(Course::Cumulative, doc, params);
}

int CheckInstFrequency(CQelDoc& doc, const ParList& params)
{
    return CheckCourse(Course::Frequency, doc, params);
}

int CheckISIvsTime(CQelDoc& doc, const ParList& params)
{
    return CheckCourse(Course::Intervals, doc, params);
}

namespace {

struct PoincareSettings {
    double m_MinInterval = 0.0;
    double m_MaxInterval = 0.5;
    int32_t m_From = 0;
    int32_t m_To = 0;
};

// The selection is read before the interval bounds are compared, so its refusal comes first.
// Equal, reversed or NaN bounds are refused next. The bounds are in seconds, the selection in
// ticks.
int ReadPoincareSettings(CQelDoc& doc, const ParList& params, PoincareSettings& s)
{
    s.m_MinInterval = GetParameterDouble(params, kPoincareMinIntSec, 0.0);
    s.m_MaxInterval = GetParameterDouble(params, kPoincareMaxIntSec, 0.5);
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    if (!(s.m_MinInterval < s.m_MaxInterval)) {
        doc.m_LastError =
            "Poincare Maps: Invalid Min Interval, Max Interval\nMax Interval should be greater than Min Interval.";
        return 0;
    }
    return 1;
}

} // namespace

int CheckPoincareMaps(CQelDoc& doc, const ParList& params)
{
    PoincareSettings s;
    return ReadPoincareSettings(doc, params, s);
}

int CalcPoincareMaps(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    PoincareSettings s;
    if (!ReadPoincareSettings(doc, params, s))
        return 0;
    const double minInterval = s.m_MinInterval;
    const double maxInterval = s.m_MaxInterval;
    const int32_t fromTick = s.m_From;
    const int32_t toTick = s.m_To;
    const int filter = GetParameterInt(params, kIntervalFilter, 0);
    // Taken once, since filter and selection are the same for every variable. The marking below
    // gets the same filter and selection, and its count is divided by this length: 120 timestamps
    // in 60 s give 2.
    const double length = doc.FilterTimeInRange(filter, doc.GetStartTick(), doc.GetEndTick(), fromTick, toTick);
    std::vector<int> marks;
    const int varCount = view->GetVarCount();
    for (int v = 0; v < varCount; ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        marks.clear();
        // Only the count is used; marks is scratch space kept outside the loop so that its storage
        // is reused.
        const int n = doc.MarkSelectedTimestamps(marks, var, filter, fromTick, toTick);
        CPar* group = ReferenceGroup(var);
        // Both axes carry intervals, so they share the same bounds.
        group->m_Low = minInterval;
        group->m_High = maxInterval;
        group->m_Extra1 = maxInterval;
        AddNumber(group, "XMin", minInterval);
        AddNumber(group, "XMax", maxInterval);
        AddNumber(group, "YMin", minInterval);
        AddNumber(group, "YMax", maxInterval);
        AddNumber(group, "Spikes", n);
        AddNumber(group, "Filter Length", length);
        // A filter or selection that leaves no time gives 0 instead of a division by 0.
        AddNumber(group, "Mean Freq.", length > 0.0 ? n / length : 0.0);
        results.push_back(group);
    }
    return 1;
}
