#include "analyses/Bursts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analyses/AnalysisEffects.h"
#include "analyses/AnalysisView.h"
#include "analyses/DataSelection.h"
#include "analyses/HistogramHelpers.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "analyses/SelectionIntervals.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Probability.h"
#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

using namespace ParamName;

namespace {

constexpr double kNoMaxEndMarker = -1e37;
constexpr const char* kVersion1Text =
    "This is a version 1 template which is no longer supported.\nPlease create a new template with this "
    "analysis:\n -- run the Burst Analysis\n -- use Templates | Save As New Template menu command to create a new "
    "template.";

// Looks at the stop flag whenever the position reaches the next multiple of
// `every` (never when it is not positive), the events handled as
// CalculationStopped lets them: a comparison per position, no division.
// True once the user stopped the calculation.
class StopSchedule {
public:
    StopSchedule(int first, int every) : m_Every(every)
    {
        m_Next = every > 0 ? (static_cast<int64_t>(first) + every - 1) / every * every : INT64_MAX;
    }
    bool At(int j)
    {
        if (j < m_Next)
            return false;
        m_Next = (j / m_Every + 1) * static_cast<int64_t>(m_Every);
        return CalculationStopped(static_cast<std::uint64_t>(m_Every));
    }

private:
    int m_Every;
    int64_t m_Next;
};

constexpr uint64_t kOpensBits = 0x0101010101010101ULL;
constexpr uint64_t kGoesOnBits = 0x0202020202020202ULL;

// The first position at or after k whose code has `bits` other than in
// `unwanted` (8 codes per look); the caller's padding ends the search.
inline int NextCode(const uint8_t* code, int k, uint64_t bits, uint64_t unwanted)
{
    for (;; k += 8) {
        uint64_t word = 0;
        std::memcpy(&word, code + k, 8);
        const uint64_t hits = (word ^ unwanted) & bits;
        if (hits)
            return k + std::countr_zero(hits) / 8;
    }
}

constexpr int kIntervalBlock = 4096;

// Walks the intervals t[j] - t[j - 1] for j in [first + 1, final) a block at
// a time: code[k] = codeOf(interval) for the block (a loop the compiler
// vectorises; intervals of sorted ticks fit 32 unsigned bits), then
// scan(count, block) reads the codes. The stop flag is looked at between
// blocks; a stopped walk ends there.
template <class CodeOf, class Scan>
void ForEachIntervalBlock(const int32_t* t, int first, int final, int pumpEvery, uint8_t* code, CodeOf codeOf,
                          Scan scan)
{
    StopSchedule stop(first + 1, pumpEvery);
    for (int block = first + 1; block < final; block += kIntervalBlock) {
        const int count = std::min(final - block, kIntervalBlock);
        if (stop.At(block + count - 1))
            return;
        const int32_t* p = t + block;
        for (int k = 0; k < count; ++k)
            code[k] = codeOf(static_cast<uint32_t>(p[k]) - static_cast<uint32_t>(p[k - 1]));
        scan(count, block);
    }
}

// The maximum-interval rules when one limit opens and continues a burst
// (the default): a burst is a run of short intervals. 64 intervals become
// one bit mask (bytes from a vectorised loop, packed by a multiply), and
// the runs' edges are read off the mask.
void DetectShortRuns(const int32_t* t, int first, int last, int64_t limit, int pumpEvery,
                     std::vector<BurstSpan>& bursts)
{
    if (limit < 0)
        return; // no interval is short: nothing opens
    constexpr uint64_t kPack = 0x0102040810204080ULL; // byte i (0 or 1) to bit i
    uint8_t code[kIntervalBlock + 64];
    const uint32_t shortLimit = static_cast<uint32_t>(std::min<int64_t>(limit, UINT32_MAX));
    const int final = last - 1;
    bool open = false;
    int start = 0;
    ForEachIntervalBlock(
        t, first, final, pumpEvery, code, [shortLimit](uint32_t d) -> uint8_t { return d <= shortLimit ? 1 : 0; },
        [&](int count, int block) {
            const int words = (count + 63) / 64;
            std::memset(code + count, 0, static_cast<size_t>(words * 64 - count));
            for (int w = 0; w < words; ++w) {
                uint64_t shortBits = 0;
                for (int c = 0; c < 8; ++c) {
                    uint64_t bytes = 0;
                    std::memcpy(&bytes, code + w * 64 + c * 8, 8);
                    shortBits |= ((bytes * kPack) >> 56) << (8 * c);
                }
                const int valid = std::min(64, count - w * 64);
                const uint64_t validBits = valid == 64 ? ~uint64_t{0} : (uint64_t{1} << valid) - 1;
                const uint64_t before = (shortBits << 1) | (open ? 1 : 0);
                uint64_t edges = (shortBits ^ before) & validBits;
                const int base = block + w * 64 - 1; // interval j closes or opens at spike j - 1
                while (edges) {
                    const int at = base + std::countr_zero(edges);
                    if (open)
                        bursts.push_back({start, at});
                    else
                        start = at;
                    open = !open;
                    edges &= edges - 1;
                }
            }
        });
    if (open) {
        const int64_t d = static_cast<int64_t>(t[final]) - t[final - 1];
        bursts.push_back({start, d > limit ? final - 1 : final});
    }
}

inline double Surprise(int n, double rate, double seconds)
{
    return PoissonSurprise(n, rate, seconds, nullptr);
}

// Zero where the probability underflowed: such values must not win a
// comparison during extension and trimming.
inline double CappedSurprise(int n, double rate, double seconds)
{
    const double s = Surprise(n, rate, seconds);
    return s == 300.0 ? 0.0 : s;
}

// Standard deviation of c values with sum s and square sum q; 0 when the
// variance term is not positive.
double StdDev(double c, double s, double q)
{
    if (c <= 1.0)
        return 0.0;
    const double v = (q - s * s / c) / (c - 1.0);
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

struct BurstSettings {
    int m_Algorithm = 0;
    int64_t m_MaxInt = 0;
    int64_t m_MaxEnd = 0;
    int64_t m_MinInterburst = 0;
    int64_t m_MinDuration = 0;
    int m_MinSpikes = 4;
    double m_MinSurprise = 2.0;
    double m_Bin = 0.0;
    int32_t m_BinT = 1;
    int m_Units = 0;
    int64_t m_HistBins = 0;
    int m_Filter = 0;
    int32_t m_From = 0;
    int32_t m_To = 0;
};

// The counting ranges, both ends included.
struct Range {
    int32_t m_Start;
    int32_t m_End;
};

// Which filter the "Interval filter" entry names: found again by the name
// its line begins with, so a list saved with another document's filters,
// or made before a script wrote the interval in place (the count after the
// name is the one the list was made with), names the right one. The first
// line is no filter, whatever an interval is called.
int FilterFromEntry(CQelDoc& doc, const ParList& params)
{
    CPar* entry = FindParameter(params, kIntervalFilter);
    if (!entry || entry->m_IntValue < 1)
        return 0;
    int k = entry->m_IntValue;
    CPar probe("probe", entry->m_IntValue, entry->m_Choices.c_str());
    if (probe.SelectChoice(entry->m_IntValue) == 1) {
        std::string name = probe.m_Text;
        CutNameAtBlank(name);
        k = 0;
        for (int i = 0; i < doc.GetIntervalCount(); ++i)
            if (CPar* var = doc.GetInterval(i); var && !name.empty() && var->m_Name == name) {
                k = i + 1;
                break;
            }
    }
    if (k < 1 || k > doc.GetIntervalCount())
        return 0;
    return k;
}

std::vector<Range> CountingRanges(CQelDoc& doc, const CPar* ranges)
{
    std::vector<Range> out;
    if (!ranges) {
        out.push_back({doc.m_StartTick, doc.m_EndTick});
        return out;
    }
    const int n = IntervalCountOf(ranges);
    for (int r = 0; r < n; ++r)
        out.push_back({ranges->m_Timestamps[static_cast<size_t>(r)], ranges->m_Ends[static_cast<size_t>(r)]});
    return out;
}

// Positions [first, last) of the ticks in [start, end].
void RangePositions(const std::vector<int32_t>& t, const Range& r, int& first, int& last)
{
    first = static_cast<int>(std::lower_bound(t.begin(), t.end(), r.m_Start) - t.begin());
    last = static_cast<int>(std::upper_bound(t.begin(), t.end(), r.m_End) - t.begin());
    last = std::max(first, last);
}

CPar* BurstResult(CQelDoc& doc, CPar* var, const BurstSettings& s, const std::vector<int32_t>* ticks,
                  const std::vector<BurstSpan>& bursts, int64_t spikes, double rate, double filterLength,
                  const CPar* ranges)
{
    const double f = doc.GetTimestampFrequency();
    auto seconds = [f](double ticksValue) { return ticksValue / f; };
    std::vector<int32_t> histogram(static_cast<size_t>(s.m_HistBins), 0);
    double inBursts = 0.0, intervalsInBursts = 0.0, sumN = 0.0, sumN2 = 0.0, sumD = 0.0, sumD2 = 0.0;
    double sumSurprise = 0.0, sumF = 0.0, sumF2 = 0.0, sumIsi = 0.0, sumIsi2 = 0.0, sumP = 0.0, sumP2 = 0.0;
    double sumIb = 0.0, sumIb2 = 0.0, countIb = 0.0;
    CPar starts("starts", f, 0);
    for (size_t k = 0; k < bursts.size(); ++k) {
        const int a = bursts[k].m_First;
        const int e = bursts[k].m_Last;
        const int32_t* t = ticks->data();
        const double n = e - a + 1;
        const double d = static_cast<double>(static_cast<int64_t>(t[e]) - t[a]);
        const double ds = seconds(d);
        inBursts += n;
        intervalsInBursts += n - 1;
        sumN += n;
        sumN2 += n * n;
        sumD += d;
        sumD2 += ds * ds;
        sumSurprise += Surprise(static_cast<int>(n), rate, ds);
        const double freq = (n - 1) / ds;
        sumF += freq;
        sumF2 += freq * freq;
        double smallest = d;
        for (int i = a + 1; i <= e; ++i) {
            const double di = static_cast<double>(static_cast<int64_t>(t[i]) - t[i - 1]);
            sumIsi += di;
            sumIsi2 += seconds(di) * seconds(di);
            smallest = std::min(smallest, di);
        }
        if (smallest > 0.0) {
            const double p = 1.0 / seconds(smallest);
            sumP += p;
            sumP2 += p * p;
        }
        const int64_t h = t[a] / s.m_BinT;
        if (h >= 0 && h < s.m_HistBins)
            ++histogram[static_cast<size_t>(h)];
        starts.m_Timestamps.push_back(t[a]);
        if (k > 0) {
            const double ib = static_cast<double>(static_cast<int64_t>(t[a]) - t[bursts[k - 1].m_First]);
            sumIb += ib;
            sumIb2 += seconds(ib) * seconds(ib);
            countIb += 1.0;
        }
    }

    const double scale = s.m_Units == 1 ? 60.0 : 1.0;
    std::vector<double> values(histogram.size());
    double yMax = 0.0;
    for (size_t i = 0; i < histogram.size(); ++i) {
        values[i] = histogram[i] / s.m_Bin * scale;
        yMax = std::max(yMax, values[i]);
    }
    CPar* group = MakeHistogramGroup(var->m_Name, var, std::move(values), 0.0, s.m_Bin);
    const double w = bursts.empty() ? 1.0 : static_cast<double>(bursts.size());
    const double u = intervalsInBursts > 0.0 ? intervalsInBursts : 1.0;
    const double v = countIb > 0.0 ? countIb : 1.0;
    const double count = static_cast<double>(bursts.size());
    const double n = static_cast<double>(spikes);
    AddNumber(group, "XMin", 0.0);
    AddNumber(group, "XMax", doc.GetEndTime());
    AddNumber(group, "YMin", 0.0);
    AddNumber(group, "YMax", yMax);
    AddNumber(group, "Spikes", n);
    AddNumber(group, "Filter Length", filterLength);
    AddNumber(group, "Mean Freq.", filterLength > 0.0 ? n / filterLength : 0.0);
    AddNumber(group, "Num. Bursts", count);
    const double perSecond = filterLength > 0.0 ? count / filterLength : 0.0;
    AddNumber(group, "Bursts\nPer Second", perSecond);
    AddNumber(group, "Bursts\nPer Minute", perSecond * 60.0);
    AddNumber(group, "% of Spikes\nin Bursts", inBursts * 100.0 / (n > 0.0 ? n : 1.0));
    AddNumber(group, "Mean Burst\nDuration", seconds(sumD) / w);
    AddNumber(group, "St. Dev. of\nBurst Duration", StdDev(count, seconds(sumD), sumD2));
    AddNumber(group, "Mean Spikes\nin Burst", sumN / w);
    AddNumber(group, "St. Dev. of\nSpikes In Burst", StdDev(count, sumN, sumN2));
    AddNumber(group, "Mean ISI\nin Burst", seconds(sumIsi) / u);
    AddNumber(group, "St. Dev. of\nISI In Burst", StdDev(intervalsInBursts, seconds(sumIsi), sumIsi2));
    AddNumber(group, "Mean Freq.\nin Burst", sumF / w);
    AddNumber(group, "St. Dev. of\nFreq. in Burst", StdDev(count, sumF, sumF2));
    AddNumber(group, "Mean Peak\nFreq. in Burst", sumP / w);
    AddNumber(group, "St. Dev. of\nPeak Fr. In Burst", StdDev(count, sumP, sumP2));
    AddNumber(group, "Mean Interburst\nInterval", seconds(sumIb) / v);
    AddNumber(group, "St. Dev. of\nInterburst Int.", StdDev(countIb, seconds(sumIb), sumIb2));
    AddNumber(group, "Mean Burst\nSurprise", sumSurprise / w);
    const int m = ranges ? IntervalCountOf(ranges) : 1;
    AddNumber(group, "St. Dev. Bursts\nPer Minute",
              BinCountStdDev(&starts, ranges, 60.0, m, doc.m_StartTick, doc.m_EndTick));
    return group;
}

} // namespace

void DetectMaxIntervalBursts(const int32_t* t, int first, int last, int64_t maxInt, int64_t maxEnd, int pumpEvery,
                             std::vector<BurstSpan>& bursts)
{
    if (last - first < 2)
        return;
    if (maxInt == maxEnd) {
        DetectShortRuns(t, first, last, maxInt, pumpEvery, bursts);
        return;
    }
    // One code per interval (bit 0: short enough to open, bit 1: short
    // enough to go on); the open and close events are found eight codes at
    // a time.
    uint8_t code[kIntervalBlock + 8];
    const uint32_t openLimit = static_cast<uint32_t>(std::clamp<int64_t>(maxInt, 0, UINT32_MAX));
    const uint32_t goOnLimit = static_cast<uint32_t>(std::clamp<int64_t>(maxEnd, 0, UINT32_MAX));
    const bool opens = maxInt >= 0;
    const bool goesOn = maxEnd >= 0;
    const int final = last - 1; // the last interval follows its own rule
    bool open = false;
    int start = 0;
    ForEachIntervalBlock(
        t, first, final, pumpEvery, code,
        [=](uint32_t d) -> uint8_t {
            return static_cast<uint8_t>((opens && d <= openLimit ? 1 : 0) | (goesOn && d <= goOnLimit ? 2 : 0));
        },
        [&](int count, int block) {
            // Both searches stop in the padding.
            std::memset(code + count, 1, 8);
            int k = 0;
            while (k < count) {
                if (!open) {
                    k = NextCode(code, k, kOpensBits, 0);
                    if (k >= count)
                        break;
                    open = true;
                    start = block + k - 1;
                } else {
                    k = NextCode(code, k, kGoesOnBits, kGoesOnBits);
                    if (k >= count)
                        break;
                    bursts.push_back({start, block + k - 1});
                    open = false;
                }
                ++k;
            }
        });
    // The last interval closes what is open; a burst it would open is lost.
    if (open) {
        const int64_t d = static_cast<int64_t>(t[final]) - t[final - 1];
        bursts.push_back({start, d > maxEnd ? final - 1 : final});
    }
}

void DetectSurpriseBursts(const int32_t* t, int first, int last, int64_t maxInt, double rate, double frequency,
                          double minSurprise, int pumpEvery, std::vector<BurstSpan>& bursts)
{
    auto seconds = [frequency](int64_t ticks) { return static_cast<double>(ticks) / frequency; };
    auto span = [t](int from, int to) { return static_cast<int64_t>(t[to]) - t[from]; };
    int j = first + 2;
    StopSchedule stop(j, pumpEvery);
    while (j < last) {
        if (stop.At(j))
            return;
        if (span(j - 1, j) > maxInt || span(j - 2, j - 1) > maxInt) {
            ++j;
            continue;
        }
        int a = j - 2;
        double s = Surprise(3, rate, seconds(span(a, j)));
        int e = j;
        for (int k = j + 1; k < last && span(k - 1, k) < 2 * maxInt; ++k) {
            const double sk = CappedSurprise(k - j + 3, rate, seconds(span(a, k)));
            if (sk > s) {
                s = sk;
                e = k;
            }
        }
        int bestStart = -1;
        double best = 0.0;
        for (int i = a + 1; i < e - 3; ++i) {
            const double ui = CappedSurprise(e - i + 1, rate, seconds(span(i, e)));
            if (bestStart < 0 || ui > best) {
                best = ui;
                bestStart = i;
            }
        }
        if (bestStart >= 0 && best > s) {
            a = bestStart;
            s = best;
        }
        if (s > minSurprise && e - a + 1 >= 4) {
            bursts.push_back({a, e});
            j = e + 3;
        } else {
            ++j;
        }
    }
}

void MergeAndFilterBursts(const int32_t* t, int64_t minInterburst, int minSpikes, int64_t minDuration,
                          std::vector<BurstSpan>& bursts)
{
    if (bursts.empty())
        return;
    // One pass: the burst being joined is written out (when it passes the
    // filters) once the next one stays apart. Without branches on the data:
    // joins and passes are as good as random.
    auto passes = [&](const BurstSpan& b) {
        return b.m_Last - b.m_First + 1 >= minSpikes && static_cast<int64_t>(t[b.m_Last]) - t[b.m_First] >= minDuration;
    };
    size_t n = 0;
    BurstSpan current = bursts.front();
    for (size_t k = 1; k < bursts.size(); ++k) {
        const BurstSpan next = bursts[k];
        const bool joins = static_cast<int64_t>(t[next.m_First]) - t[current.m_Last] < minInterburst;
        bursts[n] = current; // n < k: nothing unread is overwritten
        n += !joins && passes(current) ? 1 : 0;
        current.m_First = joins ? current.m_First : next.m_First;
        current.m_Last = next.m_Last;
    }
    bursts[n] = current;
    n += passes(current) ? 1 : 0;
    bursts.resize(n);
}

namespace {

// The settings, each refused with its reason.
int ReadBurstSettings(CQelDoc& doc, const ParList& params, BurstSettings& s)
{
    const double maxEndSeconds = GetParameterDouble(params, kMaxEndInt, kNoMaxEndMarker);
    if (maxEndSeconds == kNoMaxEndMarker) {
        ShowMessage("%s", kVersion1Text);
        return 0;
    }
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    {
        double from = 0.0;
        double to = doc.GetEndTime();
        if (GetParameterInt(params, kSelectData, 0) == 1) {
            from = GetParameterDouble(params, kSelectDataFromSec, 0.0);
            to = GetParameterDouble(params, kSelectDataToSec, to);
        }
        if (!(from < to)) {
            ShowMessage("Invalid 'Select Data' interval");
            return 0;
        }
    }
    s.m_Algorithm = GetParameterInt(params, kAlgorithm, 0);
    s.m_MaxInt = doc.SecondsToTicks(GetParameterDouble(params, kBurstMaxIntSec, 0.01));
    s.m_MaxEnd = doc.SecondsToTicks(maxEndSeconds);
    s.m_MinInterburst = doc.SecondsToTicks(GetParameterDouble(params, kMinInterburstInt, 0.01));
    s.m_MinDuration = doc.SecondsToTicks(GetParameterDouble(params, kMinBurstDuration, 0.02));
    s.m_MinSpikes = RoundToNearest(GetParameterDouble(params, kMinNumSpikes, 4.0));
    s.m_MinSurprise = GetParameterDouble(params, kMinSurprise, 2.0);
    s.m_Bin = GetParameterDouble(params, kRateHistBin, doc.GetEndTime() * 0.01);
    s.m_BinT = doc.SecondsToTicks(s.m_Bin);
    s.m_Units = GetParameterInt(params, kRateHistUnits, 0);

    const double tick = doc.TickDuration();
    if (s.m_BinT < 1 || !(s.m_Bin > 0.0)) {
        doc.m_LastError = FormatString("Burst Analysis: Invalid Bin\nBin should be >= %.6f", tick);
        return 0;
    }
    if (s.m_MaxInt < 1) {
        doc.m_LastError = FormatString("Burst Analysis: Invalid Max Int.\nMax Int should be >= %.6f", tick);
        return 0;
    }
    if (s.m_MaxEnd < 1) {
        doc.m_LastError = FormatString("Burst Analysis: Invalid Max End Int.\nMax End Int should be >= %.6f", tick);
        return 0;
    }
    if (s.m_MinDuration < 0) {
        doc.m_LastError = "Burst Analysis: Invalid Min Burst Duration\nMin Burst Duration should be >= 0.";
        return 0;
    }
    if (s.m_MinSpikes < 2) {
        doc.m_LastError = "Burst Analysis: Invalid Min Num. Spikes\nMin Num. Spikes should be >= 2";
        return 0;
    }
    if (doc.SecondsToTicks(doc.GetEndTime()) < 1) {
        doc.m_LastError = FormatString("Burst Analysis: Invalid Hist. Max\nHist. Max should be >= %.6f", tick);
        return 0;
    }
    s.m_HistBins = (static_cast<int64_t>(doc.m_EndTick) + s.m_BinT - 1) / s.m_BinT;
    if (s.m_HistBins > kMaxHistogramBins) {
        doc.m_LastError = TooManyBinsText();
        return 0;
    }
    return 1;
}

} // namespace

int CheckBursts(CQelDoc& doc, const ParList& params)
{
    BurstSettings s;
    return ReadBurstSettings(doc, params, s);
}

int CalcBursts(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    BurstSettings s;
    if (!ReadBurstSettings(doc, params, s))
        return 0;
    const bool select = GetParameterInt(params, kSelectData, 0) != 0;

    s.m_Filter = FilterFromEntry(doc, params);
    if (s.m_Filter > 0) {
        const std::string& name = doc.GetInterval(s.m_Filter - 1)->m_Name;
        if (name.size() >= 7 && name.compare(name.size() - 7, 7, "_bursts") == 0) {
            ShowMessage("Burst intervals cannot be used as filters in burst analysis.");
            s.m_Filter = 0;
            SetParameterChoice(params, kIntervalFilter, 0);
            doc.m_ParametersChanged = 1;
        }
    }
    const std::unique_ptr<CPar> ranges =
        SelectionIntervals(doc, FilterVariableOf(doc, s.m_Filter), select, s.m_From, s.m_To);
    const std::vector<Range> counting = CountingRanges(doc, ranges.get());
    const double filterLength =
        doc.FilterTimeInRange(s.m_Filter, doc.m_StartTick, doc.m_EndTick, s.m_From, s.m_To);

    ParList added;
    // The old bursts of the document's "<name>_bursts" variables this run
    // rewrites.
    struct RewrittenBursts {
        CPar* m_Var;
        std::vector<int32_t> m_Timestamps;
        std::vector<int32_t> m_Ends;
    };
    std::vector<RewrittenBursts> rewritten;
    std::vector<BurstSpan> bursts;
    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        // The walks of the intervals and the rate histogram of the bursts.
        if (CalculationStopped(var->m_Timestamps.size() + static_cast<std::uint64_t>(s.m_HistBins)))
            break;
        bursts.clear();
        if (!var->IsEventOrInterval()) {
            results.push_back(BurstResult(doc, var, s, nullptr, bursts, 0, 0.0, filterLength, ranges.get()));
            continue;
        }
        const OrderedTicks ordered(var->m_Timestamps);
        const std::vector<int32_t>& t = ordered.Ticks();
        int64_t spikes = 0;
        int64_t span = 0;
        for (const Range& r : counting) {
            int first = 0, last = 0;
            RangePositions(t, r, first, last);
            spikes += last - first;
            span += static_cast<int64_t>(r.m_End) - r.m_Start;
        }
        const double spanSeconds = static_cast<double>(span) / doc.GetTimestampFrequency();
        const double rate = span > 0 ? static_cast<double>(spikes) / spanSeconds : 0.0;
        int64_t maxInt = s.m_MaxInt;
        if (s.m_Algorithm == 1)
            maxInt = rate > 0.0 ? doc.SecondsToTicks(0.5 / rate) : 0;

        const std::string burstName = var->m_Name + "_bursts";
        CPar* burstVar = nullptr;
        for (CPar* existing : doc.m_Intervals)
            if (existing && existing->m_Name == burstName) {
                burstVar = existing;
                break;
            }
        if (!burstVar) {
            burstVar = new CPar(burstName.c_str(), PAR_INTERVALS);
            burstVar->m_Value = doc.GetTimestampFrequency();
            added.push_back(burstVar);
        }
        // A variable the document has already keeps its old bursts aside
        // until the whole run is done.
        if (std::find(added.begin(), added.end(), burstVar) == added.end())
            rewritten.push_back(RewrittenBursts{burstVar, burstVar->m_Timestamps, burstVar->m_Ends});

        const int pumpEvery = std::max(static_cast<int>(t.size() / 10), 2);
        for (const Range& r : counting) {
            int first = 0, last = 0;
            RangePositions(t, r, first, last);
            if (s.m_Algorithm == 1)
                DetectSurpriseBursts(t.data(), first, last, maxInt, rate, doc.GetTimestampFrequency(),
                                     s.m_MinSurprise, pumpEvery, bursts);
            else
                DetectMaxIntervalBursts(t.data(), first, last, maxInt, s.m_MaxEnd, pumpEvery, bursts);
        }
        if (s.m_Algorithm != 1)
            MergeAndFilterBursts(t.data(), s.m_MinInterburst, s.m_MinSpikes, s.m_MinDuration, bursts);

        burstVar->m_Timestamps.clear();
        burstVar->m_Ends.clear();
        for (const BurstSpan& b : bursts) {
            burstVar->m_Timestamps.push_back(t[static_cast<size_t>(b.m_First)]);
            burstVar->m_Ends.push_back(t[static_cast<size_t>(b.m_Last)]);
        }
        results.push_back(BurstResult(doc, var, s, &t, bursts, spikes, rate, filterLength, ranges.get()));
    }

    // A stopped run adds no burst variables and changes none: the rewritten
    // ones get their old bursts back, and its results are dropped. So too
    // when the computation does not commit what it did.
    const bool rewrote = !rewritten.empty();
    auto putBack = [rewritten = std::move(rewritten)]() mutable {
        for (auto r = rewritten.rbegin(); r != rewritten.rend(); ++r) {
            r->m_Var->m_Timestamps.swap(r->m_Timestamps);
            r->m_Var->m_Ends.swap(r->m_Ends);
        }
    };
    if (CalculationStopped()) {
        DeleteParameters(added);
        putBack();
        return 0;
    }
    auto newBursts = std::make_shared<ParList>(std::move(added));
    IDocView* window = dynamic_cast<IDocView*>(view ? view->Window() : nullptr);
    CAnalysisEffects::Add(
        [&doc, newBursts, window, rewrote] {
            // Bursts rewritten in variables the document had: its other
            // views (the Variables sheet's counts) read them again.
            if (rewrote) {
                doc.SetModified(1);
                doc.UpdateAllViews(window, HINT_VALUES_CHANGED);
            }
            if (newBursts->empty())
                return;
            doc.CloseAnalysisWindows(window, 1, 0);
            doc.AddVariables(*newBursts, 1);
            newBursts->clear();
        },
        [newBursts, putBack]() mutable {
            DeleteParameters(*newBursts);
            putBack();
        });
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
