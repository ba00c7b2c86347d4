#include "analyses/Spectrogram.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

#include "analyses/AnalysisView.h"
#include "analyses/BinColumns.h"
#include "analyses/DefaultParameters.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Smoothing.h"
#include "analyses/numeric/Spectra.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "document/SampleClock.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "platform/RandomAndSearch.h"
#include "platform/Reporting.h"

using namespace ParamName;

namespace {

constexpr int kFrequencyCounts[13] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};

// Takes the smallest and the largest of values[0, n) into lo and hi. A
// spectrum's values come in no order, so a compare-and-branch per value
// (as std::minmax_element does) guesses wrong half the time; four lanes of
// selects run without branches and without waiting on each other.
void ValueRange(const double* values, int n, double& lo, double& hi)
{
    double low[4] = {lo, lo, lo, lo};
    double high[4] = {hi, hi, hi, hi};
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        for (int i = 0; i < 4; ++i) {
            const double v = values[k + i];
            low[i] = v < low[i] ? v : low[i];
            high[i] = high[i] < v ? v : high[i];
        }
    }
    for (; k < n; ++k) {
        low[0] = values[k] < low[0] ? values[k] : low[0];
        high[0] = high[0] < values[k] ? values[k] : high[0];
    }
    lo = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
    hi = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
}

} // namespace

CSpectrogram::CSpectrogram(CQelDoc* doc) : m_Doc(doc) {}

CSpectrogram::~CSpectrogram() = default;

int CSpectrogram::ReadParameters(const ParList& params)
{
    const int maxIndex = GetParameterInt(params, kMaxFreqHz, 3);
    if (maxIndex < 0 || maxIndex >= kSpectrogramMaxFrequencyCount) {
        ShowMessage("Invalid 'Maximum Frequency' index");
        return 0;
    }
    m_MaxF = kSpectrogramMaxFrequencies[maxIndex];
    m_S = 1.0 / (2.0 * m_MaxF);
    const double tick = m_Doc->TickDuration();
    if (!(m_S > 0.0) || tick > m_S || m_Doc->SecondsToTicks(m_S) < 1) {
        ShowMessage("Maximum Frequency is too large for file time resolution, should be <= %.1f", 1.0 / (2.0 * tick));
        return 0;
    }
    const int countIndex = GetParameterInt(params, kSpectrogramNumberOfFrValues, 3);
    if (countIndex < 0 || countIndex >= 13) {
        ShowMessage("Invalid 'Number of Frequency Values' index");
        return 0;
    }
    m_G = kFrequencyCounts[countIndex];
    // Each test is written so that NaN fails it.
    m_ShowFrom = GetParameterDouble(params, kShowFreqFrom, 0.0);
    if (!(m_ShowFrom >= 0.0)) {
        ShowMessage("Invalid 'Show Frequency From' value. Non-negative number is expected.");
        return 0;
    }
    m_ShowTo = GetParameterDouble(params, kShowFreqTo, 100000.0);
    if (!(m_ShowTo >= 0.0)) {
        ShowMessage("Invalid 'Show Frequency To' value. Non-negative number is expected.");
        return 0;
    }
    if (!(m_ShowTo > m_ShowFrom)) {
        ShowMessage("Invalid 'Show Frequency From' and 'Show Frequency To' values.\n'Show Frequency From' should be "
                    "less than 'Show Frequency To'.");
        return 0;
    }
    if (!CheckParameterRange(*m_Doc, params, &m_StartTime, kStartSec) ||
        !CheckParameterRange(*m_Doc, params, &m_Shift, kShiftSec))
        return 0;
    if (!(m_Shift > 0.0)) {
        ShowMessage("Invalid 'Shift' value.\nPositive number is expected.");
        return 0;
    }
    const double shifts = std::floor(GetParameterDouble(params, kSpectrogramNumberOfShifts, 20.0));
    if (!(shifts > 0.0)) {
        ShowMessage("Invalid 'Number of Shifts' value.\nPositive number is expected.");
        return 0;
    }
    // More shifts than this could never be held; SizeSeries says so.
    m_NumberOfShifts = static_cast<int>(std::min(shifts, static_cast<double>(kMaxSpectrogramValues) + 1.0));
    m_SmoothType = GetParameterInt(params, kSmooth, 0);
    m_SmoothWidth = GetParameterDouble(params, kSmWidth, 3.0);
    if (!(m_SmoothWidth >= 3.0 && m_SmoothWidth <= 100000.0)) {
        ShowMessage("Invalid 'Smooth Width' value. The value should be within the range (3, 100000)");
        return 0;
    }
    return 1;
}

void CSpectrogram::TakeNormalization(const ParList& params)
{
    m_Normalization = GetParameterInt(params, kNormalization, 0);
    if (m_Normalization != 0 && m_Normalization != 1) {
        ShowMessage("Invalid 'Normalization parameter'. Parameters is set to Raw PSD.");
        m_Normalization = 0;
    }
}

double CSpectrogram::HalfRate(const CPar* var)
{
    const double rate = var->m_Y;
    return rate > 0.0 && std::isfinite(rate) ? rate / 2.0 : 0.0;
}

int CSpectrogram::SetupFrequencyGrid(const ParList& vars)
{
    for (const CPar* var : vars)
        if (var && var->m_Type == PAR_CONTINUOUS && HalfRate(var) > 0.0) {
            m_MaxF = HalfRate(var);
            break;
        }
    m_Df = m_MaxF / m_G;
    m_S = 1.0 / (2.0 * m_MaxF);
    m_FirstIndex = 0;
    m_FirstFrequency = 0.0;
    if (m_ShowFrom > 0.0) {
        if (m_ShowFrom >= m_MaxF) {
            ShowMessage("Invalid 'Show Frequency From' value.\nA number that is larger than maximum frequency (%.5f) "
                        "is expected",
                        m_MaxF);
            return 0;
        }
        m_FirstIndex = static_cast<int>(std::floor(m_ShowFrom / m_Df));
        m_FirstFrequency = m_FirstIndex * m_Df;
    }
    const double n = std::trunc(std::max(1.0, (std::min(m_ShowTo, m_MaxF) - m_FirstFrequency) / m_Df));
    m_N = static_cast<int>(std::min(n, static_cast<double>(m_G - m_FirstIndex)));
    m_UpperFrequency = m_FirstFrequency + m_N * m_Df;
    return 1;
}

int CSpectrogram::SizeSeries(int64_t& d, int64_t& m, int variables) const
{
    const double bins = std::max(1.0, std::floor(binrule::Quotient(m_Shift, m_S)));
    const double series = bins * m_NumberOfShifts + 2.0 * m_G;
    const double values = static_cast<double>(m_NumberOfShifts) * m_N * std::max(variables, 1);
    if (!(series <= static_cast<double>(kMaxSpectrogramValues)) ||
        !(values <= static_cast<double>(kMaxSpectrogramValues))) {
        ShowMessage("Invalid 'Shift' and 'Number of Shifts' values.\nThe spectrogram would need more than %lld "
                    "values. Use fewer or shorter shifts.",
                    static_cast<long long>(kMaxSpectrogramValues));
        return 0;
    }
    d = static_cast<int64_t>(bins);
    m = static_cast<int64_t>(series);
    return 1;
}

namespace {

// The counts of a train in bins of s seconds from the start tick, a window
// of places at a time. Windows come in increasing order of their first place.
class CTrainSeries {
public:
    // ticks in time order (OrderedTicks), kept by the caller.
    CTrainSeries(const std::vector<int32_t>& ticks, int64_t start, double s, int64_t m, double frequency)
        : m_Ticks(ticks), m_Start(start), m_S(s), m_M(m), m_Frequency(frequency)
    {
        const int n = static_cast<int>(m_Ticks.size());
        m_Next = static_cast<size_t>(
            n == 0 || start > INT32_MAX
                ? n
                : FindFirstAtOrAfter(m_Ticks.data(), n, static_cast<int>(std::max<int64_t>(start, INT32_MIN)), 0));
    }
    void Fill(int64_t first, int64_t count, double* out)
    {
        std::fill(out, out + count, 0.0);
        const size_t n = m_Ticks.size();
        const double stop = static_cast<double>(std::min(m_M, first + count));
        // Timestamps before this window are before every later one too.
        while (m_Next < n && Place(m_Next) < static_cast<double>(first))
            ++m_Next;
        for (size_t i = m_Next; i < n; ++i) {
            const double place = Place(i);
            if (place >= stop)
                break;
            if (place >= 0.0)
                out[static_cast<int64_t>(place) - first] += 1.0;
        }
    }

private:
    double Place(size_t i) const
    {
        return binrule::TickBin(m_Ticks[i] - m_Start, m_Frequency, m_S);
    }

    const std::vector<int32_t>& m_Ticks;
    int64_t m_Start;
    double m_S;
    int64_t m_M;
    double m_Frequency;
    size_t m_Next = 0;
};

// The samples of a signal (millivolts) on the m places of the series from
// the start tick: the samples of each fragment that fall in the series form
// one run of places, whose first place the time of its first sample sets.
// Later runs write over earlier ones where they meet.
class CSignalSeries {
public:
    CSignalSeries(const CPar* var, int64_t start, int64_t m, double frequency)
        : m_Raw(var->m_Samples.data()), m_A(var->m_ADFactor), m_Offset(var->m_MVOffset)
    {
        const int64_t samples = static_cast<int64_t>(var->m_Samples.size());
        const double rate = var->m_Y;
        if (static_cast<int64_t>(var->m_Ends.size()) > samples * 8 / 10 || !(rate > 0.0) || start > INT32_MAX)
            return;
        const SampleClock clock(frequency, rate);
        if (!clock.Valid())
            return;
        int fragment = 0;
        int index = 0;
        if (!var->FindContSampleIndex(static_cast<int>(std::max<int64_t>(start, INT32_MIN)), fragment, index))
            return;
        const int64_t fragments = static_cast<int64_t>(var->m_Timestamps.size());
        const pardata::FragmentBounds bounds(*var);
        for (int64_t f = fragment; f < fragments; ++f) {
            const int64_t begin = bounds.Start(f);
            const int64_t end = bounds.End(f);
            // Places count sample periods from the start tick: sample k of
            // the fragment lies k - x periods after it, x = the start's
            // offset into the fragment in samples. Counted on the sample
            // clock, a sample exactly on the start tick is at place 0.
            const int64_t lead = start - var->m_Timestamps[static_cast<size_t>(f)];
            const int64_t firstIn = std::max<int64_t>(clock.CeilSamples(lead), 0); // first at or after the start
            int64_t k = begin + firstIn;
            if (f == fragment)
                k = std::max<int64_t>(k, index);
            if (k >= end)
                continue;
            const int64_t lastIn = clock.FloorSamples(lead) + m; // last not after the series' end
            if (k - begin > lastIn)
                return;
            const int64_t place = k - begin + clock.FloorSamples(-lead);
            const int64_t last = std::min(begin + lastIn, end - 1);
            if (place < m) {
                const int64_t at = place;
                const int64_t count = std::min(last - k + 1, m - at);
                if (!m_Runs.empty() && at < m_Runs.back().m_At + m_Runs.back().m_Count)
                    m_InOrder = false;
                m_Runs.push_back({at, k, count});
            }
            if (last + 1 < end)
                return;
        }
    }
    void Fill(int64_t first, int64_t count, double* out)
    {
        // Runs in order are apart: only the places between them are zeroed,
        // not the whole window first. Runs out of order may meet, so the
        // window is zeroed before any is written.
        if (!m_InOrder)
            std::fill(out, out + count, 0.0);
        const int64_t stop = first + count;
        int64_t zeroFrom = first; // places before it are written (runs in order)
        // Runs in order: those before this window are before every later one.
        while (m_InOrder && m_Next < m_Runs.size() && m_Runs[m_Next].m_At + m_Runs[m_Next].m_Count <= first)
            ++m_Next;
        for (size_t r = m_Next; r < m_Runs.size(); ++r) {
            const Run& run = m_Runs[r];
            if (run.m_At >= stop) {
                if (m_InOrder)
                    break;
                continue;
            }
            const int64_t from = std::max(run.m_At, first);
            const int64_t to = std::min(run.m_At + run.m_Count, stop);
            if (m_InOrder && from > zeroFrom)
                std::fill(out + (zeroFrom - first), out + (from - first), 0.0);
            const int16_t* raw = m_Raw + run.m_Sample + (from - run.m_At);
            double* o = out + (from - first);
            for (int64_t j = 0; j < to - from; ++j)
                o[j] = raw[j] * m_A + m_Offset;
            zeroFrom = std::max(zeroFrom, to);
        }
        if (m_InOrder && zeroFrom < stop)
            std::fill(out + (zeroFrom - first), out + count, 0.0);
    }

private:
    struct Run {
        int64_t m_At;     // its first place
        int64_t m_Sample; // the sample there
        int64_t m_Count;
    };
    const int16_t* m_Raw;
    double m_A;
    double m_Offset;
    std::vector<Run> m_Runs;
    bool m_InOrder = true;
    size_t m_Next = 0;
};

} // namespace

void CSpectrogram::BinTimestamps(const CPar* var, int64_t start, double s, int64_t m, double* buffer) const
{
    BinTimestamps(OrderedTicks(var->m_Timestamps).Ticks(), start, s, m, buffer);
}

void CSpectrogram::BinTimestamps(const std::vector<int32_t>& ticks, int64_t start, double s, int64_t m,
                                 double* buffer) const
{
    CTrainSeries(ticks, start, s, m, m_Doc->GetTimestampFrequency()).Fill(0, m, buffer);
}

void CSpectrogram::FillContinuous(const CPar* var, int64_t start, int64_t m, double* buffer) const
{
    CSignalSeries(var, start, m, m_Doc->GetTimestampFrequency()).Fill(0, m, buffer);
}

void CSpectrogram::PrepareWindow()
{
    const size_t w = 2 * static_cast<size_t>(m_G);
    m_Window.assign(w, 0.0);
    m_WindowPower = HannWindow(m_Window.data(), static_cast<long>(w));
    m_Kernel.clear();
    if (m_SmoothType > 0)
        MakeSmoothingKernel(m_SmoothType, m_SmoothWidth, m_Kernel);
    m_Work.assign(static_cast<size_t>(m_G), 0.0);
    m_Spectra.assign(static_cast<size_t>(BatchShifts()) * static_cast<size_t>(m_G), 0.0);
}

int CSpectrogram::BatchShifts() const
{
    // Some 8 MB of spectra at a time.
    return std::max(4, std::min(64, (1 << 20) / std::max(m_G, 1)));
}

void CSpectrogram::BatchSpectra(const double* series, int64_t d, int first, int count)
{
    WindowSpectra(series + static_cast<int64_t>(first) * d, d, count);
}

void CSpectrogram::WindowSpectra(const double* windows, int64_t stride, int count)
{
    const long w = 2L * m_G;
    // A stretch without a sample or a spike (most of a train of a few
    // events, such as "StartStop") has spectra of exact zeros: the
    // transforms are left out, what follows them is not.
    const double* end = windows + (static_cast<int64_t>(count) - 1) * stride + w;
    if (std::all_of(windows, end, [](double v) { return v == 0.0; }))
        std::fill(m_Spectra.begin(), m_Spectra.begin() + static_cast<std::ptrdiff_t>(count) * m_G, 0.0);
    else
        PowerSpectra(windows, static_cast<long>(stride), count, m_Window.data(), w,
                     static_cast<double>(w) * m_WindowPower, m_Spectra.data());
    for (int c = 0; c < count; ++c) {
        double* spectrum = m_Spectra.data() + static_cast<size_t>(c) * static_cast<size_t>(m_G);
        if (m_Normalization == 1)
            for (int k = 0; k < m_G; ++k)
                spectrum[k] = spectrum[k] > 0.0 ? std::max(10.0 * std::log10(spectrum[k]), -200.0) : -200.0;
        if (m_SmoothType > 0 && !m_Kernel.empty())
            SmoothArray(spectrum, m_G, m_Work.data(), m_Kernel.data(), static_cast<int>(m_Kernel.size()));
    }
}

std::string CSpectrogram::ShiftName(const std::string& name, double seconds) const
{
    // "%s\nat %s sec" with the time as "%.6f" less its trailing zeros, put
    // together without a format: there is one name per shift.
    char time[400];
    const auto [end, ec] = std::to_chars(time, time + sizeof time, seconds, std::chars_format::fixed, 6);
    std::string_view digits;
    std::string formatted;
    if (ec == std::errc() && std::isfinite(seconds)) {
        digits = std::string_view(time, static_cast<size_t>(end - time));
        while (digits.back() == '0')
            digits.remove_suffix(1);
        if (digits.back() == '.')
            digits.remove_suffix(1);
    } else {
        formatted = FormatString("%.6f", seconds);
        TrimTrailingZeros(formatted);
        digits = formatted;
    }
    std::string text;
    text.reserve(name.size() + digits.size() + 8);
    text.append(name).append("\nat ").append(digits).append(" sec");
    return text;
}

void CSpectrogram::CalcShiftSpectra(const std::string& name, int64_t m, const double* series, int64_t d, CPar* list,
                                    double& smallest, double& largest)
{
    ShiftSpectra(
        name, d,
        [&](int64_t first, int64_t count, double* out) {
            // Places past the series read as 0.
            const int64_t inside = std::clamp<int64_t>(m - first, 0, count);
            std::copy(series + first, series + first + inside, out);
            std::fill(out + inside, out + count, 0.0);
        },
        list, smallest, largest);
}

void CSpectrogram::ShiftSpectra(const std::string& name, int64_t d, const SeriesWindow& fill, CPar* list,
                                double& smallest, double& largest)
{
    const int64_t w = 2 * static_cast<int64_t>(m_G);
    const int batch = BatchShifts();
    // Overlapping windows share one stretch of the series; windows apart
    // are filled one by one, side by side.
    const int64_t stride = std::min(d, w);
    m_Windows.resize(static_cast<size_t>((batch - 1) * stride + w));
    list->m_SubValues.reserve(list->m_SubValues.size() + static_cast<size_t>(m_NumberOfShifts));
    for (int j0 = 0; j0 < m_NumberOfShifts; j0 += batch) {
        const int count = std::min(batch, m_NumberOfShifts - j0);
        const int64_t first = static_cast<int64_t>(j0) * d;
        if (d < w) {
            fill(first, (count - 1) * d + w, m_Windows.data());
        } else {
            for (int c = 0; c < count; ++c)
                fill(first + c * d, w, m_Windows.data() + c * w);
        }
        if (CalculationStopped(static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(w)))
            return;
        WindowSpectra(m_Windows.data(), stride, count);
        for (int c = 0; c < count; ++c) {
            const int64_t o = static_cast<int64_t>(j0 + c) * d;
            // The name is made once and moved in, not copied from a temporary.
            auto* vector = new CPar(nullptr, 0, 0.0, m_Df, 0);
            vector->m_Name = ShiftName(name, m_StartTime + static_cast<double>(o) * m_S);
            list->m_SubValues.push_back(vector);
            const double* values = m_Spectra.data() + static_cast<size_t>(c) * static_cast<size_t>(m_G) + m_FirstIndex;
            vector->m_Values.assign(values, values + m_N);
            ValueRange(values, m_N, smallest, largest);
        }
    }
}

void CSpectrogram::AddGridNumbers(CPar* group, int64_t d, double colorMin, double colorMax) const
{
    AddNumber(group, "XMin", m_StartTime);
    AddNumber(group, "XMax", m_StartTime + static_cast<double>(m_NumberOfShifts) * static_cast<double>(d) * m_S);
    AddNumber(group, "YMin", m_FirstFrequency);
    AddNumber(group, "YMax", m_UpperFrequency);
    AddNumber(group, ResultName::kColorScaleMin, colorMin);
    AddNumber(group, ResultName::kColorScaleMax, colorMax);
    AddNumber(group, "Max Frequency Used", m_MaxF);
    AddNumber(group, "Rate Histogram\nBin (sec)", m_S);
}

void CSpectrogram::AddShiftNumbers(CPar* group, int64_t d) const
{
    AddNumber(group, "Window width (sec)", 2.0 * m_G * m_S);
    AddNumber(group, "Actual Shift (sec)", static_cast<double>(d) * m_S);
    AddNumber(group, "Number of Bins in Shift", static_cast<double>(d));
}

void CSpectrogram::Deliver(const ParList& params, ParList& results, int firstGraph, int skipped) const
{
    // The spectrograms of the other variables are made: a note.
    if (skipped > 0)
        ShowNote("Unable to calculate spectrograms for some of the selected continuous variables:\nThese variables "
                 "have digitizing rates different than\nthe digitizing rate of the first selected continuous "
                 "variable.");
    SendResultsToMatlabIfAsked(params, results, 4, firstGraph);
    PostResultsToExcelIfAsked(params, results, m_Block);
}

int CSpectrogram::CalcSpectrograms(ParList& params, ParList& results, int* firstGraph, const ParList& vars)
{
    if (!ReadParameters(params) || !SetupFrequencyGrid(vars))
        return 0;
    TakeNormalization(params);
    // The shift vectors of every variable are held at once: the limit
    // counts them all, as the perievent form's does.
    int variables = 0;
    for (const CPar* var : vars)
        variables += var ? 1 : 0;
    int64_t d = 0;
    int64_t m = 0;
    if (!SizeSeries(d, m, variables))
        return 0;
    const int64_t startTick = m_Doc->SecondsToTicks(m_StartTime);
    // The shift vectors are many small blocks: the room for all of them is
    // asked before the first is made, and their pages come in before they
    // are made, in a few calls rather than a fault each.
    const size_t perShift = sizeof(CPar) + static_cast<size_t>(m_N) * sizeof(double) + 128;
    const size_t resultBytes = perShift * static_cast<size_t>(m_NumberOfShifts) * static_cast<size_t>(variables);
    AskForRoomForPieces(static_cast<int64_t>(resultBytes));
    PrepareHeap(resultBytes);
    AddFrequencyBinColumns(params, results, firstGraph, m_FirstFrequency, m_Df, m_N);
    PrepareWindow();
    const double frequency = m_Doc->GetTimestampFrequency();
    int skipped = 0;
    for (CPar* var : vars) {
        if (!var)
            continue;
        // The series is made a batch of windows at a time, never whole.
        SeriesWindow fill;
        if (var->IsEventOrInterval()) {
            auto ordered = std::make_shared<const OrderedTicks>(var->m_Timestamps);
            fill = [ordered, train = std::make_shared<CTrainSeries>(ordered->Ticks(), startTick, m_S, m, frequency)](
                       int64_t first, int64_t count, double* out) { train->Fill(first, count, out); };
        } else if (var->m_Type == PAR_CONTINUOUS) {
            if (HalfRate(var) != m_MaxF) {
                ++skipped;
                continue;
            }
            fill = [signal = std::make_shared<CSignalSeries>(var, startTick, m, frequency)](
                       int64_t first, int64_t count, double* out) { signal->Fill(first, count, out); };
        }
        auto* group = new CPar(var->m_Name.c_str(), PAR_LIST);
        group->m_pVar = var;
        group->m_Low = m_FirstFrequency;
        group->m_High = m_UpperFrequency;
        auto* inner = new CPar(var->m_Name.c_str(), PAR_LIST);
        group->m_SubValues.push_back(inner);
        results.push_back(group);
        double smallest = DBL_MAX;
        double largest = -DBL_MAX;
        if (fill) {
            ShiftSpectra(var->m_Name, d, fill, inner, smallest, largest);
            if (CalculationStopped())
                return 0;
        } else {
            // Only trains and signals have a spectrogram; other kinds show zeros.
            for (int j = 0; j < m_NumberOfShifts; ++j)
                inner->m_SubValues.push_back(new CPar(
                    ShiftName(var->m_Name, m_StartTime + static_cast<double>(j) * static_cast<double>(d) * m_S)
                        .c_str(),
                    m_N, 0.0, m_Df, 0));
            smallest = largest = 0.0;
        }
        if (smallest == largest) {
            if (smallest == 0.0)
                largest = 1.0;
            else if (smallest == -200.0)
                largest = -190.0;
            else
                largest = smallest + 1.0;
        }
        AddGridNumbers(group, d, smallest, largest);
        AddShiftNumbers(group, d);
    }
    Deliver(params, results, *firstGraph, skipped);
    return 1;
}

int CheckSpectrogramAnalysis(CQelDoc& doc, const ParList& params)
{
    CSpectrogram calculator(&doc);
    return calculator.ReadParameters(params);
}

int CalcSpectrogramAnalysis(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                            CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    ParList vars;
    for (int i = 0; i < view->GetVarCount(); ++i)
        vars.push_back(view->GetVarAt(i));
    CSpectrogram calculator(&doc);
    calculator.m_Block = block;
    return calculator.CalcSpectrograms(params, results, firstGraph, vars);
}
