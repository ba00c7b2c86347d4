/*
 * Turns spectrum parameters into a frequency grid, bins spike trains on that grid and packs
 * finished spectra into results. ReadSpectralSettings comes first, since it resets the settings;
 * MakeSpectralGrid then derives the bin, segment and shown range from them. SegmentBinner,
 * AddSpectralColumns and MakeSpectralResult read those derived fields, so they need the grid made
 * before them. The columns and the result cut the shown range in the same way, which keeps their
 * rows matched.
 */
#include "analyses/SpectralSteps.h"

#include <algorithm>
#include <cmath>

#include "analyses/BinColumns.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterNames.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"

using namespace ParamName;

namespace {

constexpr double kMaxFrequencies[14] = {5,    10,   20,    50,    100,   200,   500,
                                        1000, 2000, 5000, 10000, 20000, 50000, 100000};
constexpr int kFrequencyCountChoiceCount = 10;

} // namespace

int ReadSpectralSettings(CQelDoc& doc, const ParList& params, SpectralSettings& s)
{
    s = SpectralSettings();
    const int maxIndex = GetParameterInt(params, kMaxFreqHz, 3);
    s.m_MaxF = maxIndex >= 0 && maxIndex < 14 ? kMaxFrequencies[maxIndex] : 100.0;
    const int countIndex = GetParameterInt(params, kSpectrumNumberOfFrValues, 3);
    s.m_Normalization = GetParameterInt(params, kNormalization, 2);
    s.m_SelectData = GetParameterInt(params, kSelectData, 0);
    s.m_Filter = GetParameterInt(params, kIntervalFilter, 0);
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    if (s.m_From >= s.m_To) {
        ShowMessage("Invalid 'Select Data' interval");
        return 0;
    }
    if (!ReadSmoothing(params, s.m_Kernel))
        return 0;
    // A template or a script can hold any index; the table ends at 16384.
    if (countIndex < 0 || countIndex >= kFrequencyCountChoiceCount) {
        ShowMessage("Invalid 'Number of Frequency Values' index");
        return 0;
    }
    // The index picks a power of two from 32 to 16384: index 3 gives 1 << 8 = 256 frequency values
    // and 512 bins a segment.
    s.m_G = 1 << (countIndex + 5);
    s.m_H = 2 * s.m_G;
    // A filter number outside the document's intervals means no filter and is not an error.
    if (s.m_Filter < 1 || s.m_Filter > doc.GetIntervalCount())
        s.m_Filter = 0;
    return 1;
}

void MakeSpectralGrid(CQelDoc& doc, const ParList& params, SpectralSettings& s)
{
    // Bins of 1 / (2 * MaxF) seconds put the highest frequency at half the bin rate: 100 Hz gives
    // 0.005 s.
    s.m_S = 1.0 / (2.0 * s.m_MaxF);
    s.m_L = doc.SecondsToTicks(s.m_S);
    // Set when a bin is not a whole number of ticks, within a relative error of 0.00001. At 1000
    // ticks a second, a 0.0025 s bin would be 2.5 ticks.
    s.m_Fractional = std::fabs(doc.TicksToSeconds(s.m_L) - s.m_S) / s.m_S > 0.00001;
    // A fractional bin is multiplied out in seconds before it becomes ticks, so the rounding error
    // of one bin is not repeated H times.
    s.m_T = s.m_Fractional ? doc.SecondsToTicks(s.m_H * s.m_S) : static_cast<int64_t>(s.m_H) * s.m_L;
    s.m_T = std::max<int64_t>(s.m_T, 1);
    s.m_Df = 1.0 / (static_cast<double>(s.m_T) / doc.GetTimestampFrequency());
    const int64_t span = static_cast<int64_t>(s.m_To) - s.m_From;
    // Rounds up, so a last partial segment counts too: a span of 1000 ticks with T = 300 gives 4
    // segments.
    s.m_Segments = (span + s.m_T - 1) / s.m_T;

    // Compared as doubles: a NaN or a huge "Show Freq." never becomes an index.
    const double first = std::floor(GetParameterDouble(params, kShowFreqFrom, 0.0) / s.m_Df);
    const double last = std::floor(GetParameterDouble(params, kShowFreqTo, 100000.0) / s.m_Df);
    s.m_SubRange = first >= 0.0 && first < s.m_G && last > first && last <= s.m_G;
    if (s.m_SubRange) {
        s.m_First = static_cast<int>(first);
        s.m_Last = static_cast<int>(last);
    }
}

void AddSpectralColumns(const ParList& params, ParList& results, int* firstGraph, const SpectralSettings& s)
{
    if (!s.m_SubRange) {
        AddBinColumns(params, results, firstGraph, 0.0, s.m_Df, s.m_G);
        return;
    }
    // m_Last may equal m_G, one past the last value, so it is cut to m_G - 1.
    const int last = std::min(s.m_Last, s.m_G - 1);
    AddBinColumns(params, results, firstGraph, s.m_First * s.m_Df, s.m_Df, last - s.m_First + 1);
}

ContinuousFilter::ContinuousFilter(CQelDoc& doc, const SpectralSettings& s)
{
    const CPar* filter = FilterVariableOf(doc, s.m_Filter);
    if (filter && s.m_SelectData) {
        CPar selection("sel_filter", PAR_INTERVALS);
        selection.m_Value = doc.GetTimestampFrequency();
        selection.m_Timestamps.push_back(s.m_From);
        selection.m_Ends.push_back(s.m_To);
        m_Temp = std::make_unique<CPar>("temp_filter", PAR_INTERVALS);
        m_Temp->m_Value = doc.GetTimestampFrequency();
        VarIntAnd(const_cast<CPar*>(filter), &selection, m_Temp.get());
        m_Intervals = m_Temp.get();
    } else if (filter) {
        // Borrowed, not copied: the filter variable must outlive this object.
        m_Intervals = filter;
    } else if (s.m_SelectData) {
        m_Temp = std::make_unique<CPar>("temp_filter", PAR_INTERVALS);
        m_Temp->m_Value = doc.GetTimestampFrequency();
        m_Temp->m_Timestamps.push_back(s.m_From);
        m_Temp->m_Ends.push_back(s.m_To);
        m_Intervals = m_Temp.get();
    }
}

SegmentBinner::SegmentBinner(const int32_t* ticks, int count, const SpectralSettings& s, double frequency)
    : m_Ticks(ticks), m_Count(count), m_S(s), m_Frequency(frequency)
{
}

int SegmentBinner::Fill(int64_t start, float* y)
{
    const int h = m_S.m_H;
    std::fill(y + 1, y + h + 1, 0.0f);
    const int64_t end = start + m_S.m_T;
    // m_Next never moves back, so a segment that starts before an earlier one would miss the
    // timestamps already passed.
    while (m_Next < m_Count && m_Ticks[m_Next] < start)
        ++m_Next;
    int counted = 0;
    for (; m_Next < m_Count && m_Ticks[m_Next] < end; ++m_Next) {
        const int64_t offset = m_Ticks[m_Next] - start;
        int64_t b;
        if (!m_S.m_Fractional) {
            b = offset / m_S.m_L;
        } else {
            const double x = binrule::TickBin(offset, m_Frequency, m_S.m_S);
            // The clamp keeps a quotient that reaches h at the segment's end in the last bin.
            b = static_cast<int64_t>(std::clamp(x, 0.0, static_cast<double>(h - 1)));
        }
        if (b < h) {
            y[b + 1] += 1.0f;
            ++counted;
        }
    }
    return counted;
}

CPar* MakeSpectralResult(CQelDoc& doc, CPar* var, std::vector<double>&& values, const SpectralSettings& s,
                         double spikes, bool floatValues)
{
    ApplySmoothing(s.m_Kernel, values);
    // Narrowing to float and back drops the extra digits that smoothing in double adds; unsmoothed
    // values stay as they came.
    if (floatValues && s.m_Kernel.Exists())
        for (double& v : values)
            v = static_cast<float>(v);
    double origin = 0.0;
    double xMin = 0.0;
    double xMax = s.m_G * s.m_Df;
    if (s.m_SubRange) {
        const int last = std::min(s.m_Last, s.m_G - 1);
        values = std::vector<double>(values.begin() + s.m_First, values.begin() + last + 1);
        origin = s.m_First * s.m_Df;
        xMin = origin;
        xMax = s.m_Last * s.m_Df;
    }
    CPar* group = MakeHistogramGroup(var->m_Name, var, std::move(values), origin, s.m_Df);
    // The values were moved into the group, so the minimum and maximum are read from its vector,
    // after smoothing and cutting.
    const CPar* vector = group->m_SubValues.front();
    const double length = doc.FilterTimeInRange(s.m_Filter, doc.GetStartTick(), doc.GetEndTick(), s.m_From, s.m_To);
    AddNumber(group, "XMin", xMin);
    AddNumber(group, "XMax", xMax);
    AddNumber(group, "YMin", vector->GetVectorMin());
    AddNumber(group, "YMax", vector->GetVectorMax());
    AddNumber(group, "Spikes", spikes);
    AddNumber(group, "Filter Length", length);
    // An empty filter time gives a mean of 0 instead of a division by zero.
    AddNumber(group, "Mean Freq.", length > 0.0 ? spikes / length : 0.0);
    return group;
}

void CancelSpectralRun(CQelDoc& doc, ParList& results, int* firstGraph)
{
    GetAppServices().EndProgress();
    doc.m_LastError.clear();
    DiscardResults(results, firstGraph);
}
