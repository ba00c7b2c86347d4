#include "document/VarOperations.h"

#include "document/Par.h"
#include "document/ParData.h"
#include "document/SampleClock.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Interval = std::pair<int64_t, int64_t>;
using Ticks = std::vector<int32_t>;

// A read-only view of a variable's timestamps.
struct Span {
    const int32_t* data = nullptr;
    size_t n = 0;

    Span() = default;
    explicit Span(const CPar* var)
    {
        if (var) {
            data = var->m_Timestamps.data();
            n = std::min<size_t>(var->m_Timestamps.size(), INT_MAX);
        }
    }
    bool empty() const { return n == 0; }
    bool Sorted() const
    {
        for (size_t i = 1; i < n; ++i)
            if (data[i] < data[i - 1])
                return false;
        return true;
    }
};

// LowerBound away from the hint, or before it (references out of order).
size_t FarLowerBound(const Span& v, int32_t t, size_t hint)
{
    if (hint >= v.n || (hint > 0 && v.data[hint - 1] >= t))
        return static_cast<size_t>(
            FindFirstAtOrAfter(v.data, static_cast<int>(v.n), t, static_cast<int>(hint)));
    // v[hint - 1] < t: gallop to a value >= t, then search between.
    size_t below = hint;
    size_t step = 1;
    size_t above = v.n;
    if (v.data[below] >= t)
        return below;
    while (below + step < v.n) {
        if (v.data[below + step] >= t) {
            above = below + step;
            break;
        }
        below += step;
        step *= 2;
    }
    return static_cast<size_t>(std::lower_bound(v.data + below + 1, v.data + above, t) - v.data);
}

// First position whose value is >= t; t may lie outside the 32-bit range.
// Successive windows move forward, so the search looks near the hint first,
// without branches to mispredict, and gallops from there when the target
// lies further on.
inline size_t LowerBound(const Span& v, int64_t t, size_t hint)
{
    if (t <= INT32_MIN || v.n == 0)
        return 0;
    if (t > INT32_MAX)
        return v.n;
    constexpr size_t kNear = 32;
    if (hint + kNear <= v.n && v.data[hint + kNear - 1] >= t && (hint == 0 || v.data[hint - 1] < t)) {
        const int32_t* base = v.data + hint;
        for (size_t len = kNear; len > 1;) {
            const size_t half = len / 2;
            base = base[half] < t ? base + half : base;
            len -= half;
        }
        return static_cast<size_t>(base - v.data) + (*base < t ? 1 : 0);
    }
    return FarLowerBound(v, static_cast<int32_t>(t), hint);
}

// Ranges of positions [first, last) marked for a result, fed with ascending
// starts: passes on the part of each that earlier ones did not cover, so
// every position comes once and in order. Notes when a start goes back.
class RunMerger {
public:
    explicit RunMerger(size_t n) : m_n(n) {}

    template <class Emit>
    void Add(size_t first, size_t last, Emit emit)
    {
        last = std::min(last, m_n);
        if (first >= last || !m_ordered)
            return;
        if (first < m_lastFirst) {
            m_ordered = false;
            return;
        }
        m_lastFirst = first;
        // Everything marked from m_lastFirst on lies below m_done.
        first = std::max(first, m_done);
        if (first >= last)
            return;
        emit(first, last);
        m_done = last;
    }
    bool Ordered() const { return m_ordered; }

private:
    size_t m_n;
    size_t m_lastFirst = 0;
    size_t m_done = 0;
    bool m_ordered = true;
};

// Copies values[i] for each position i that ranges(mark) marks (or, with
// !marked, each one it leaves) into out, in position order, each once.
// ranges calls mark(first, last) for every range. While ranges come in order
// (sorted references and intervals) one pass writes the values into a
// buffer of the largest size, of which only the written pages are ever
// touched, and the result gets exactly what was written. Ranges out of
// order fall back to one flag per position.
template <class Ranges>
void CollectMarked(const int32_t* values, size_t n, Ranges ranges, Ticks& out, bool marked = true)
{
    const auto copy = [values](int32_t*& to, size_t a, size_t b) {
        if (b - a < 16) {
            for (size_t i = a; i < b; ++i)
                *to++ = values[i];
        } else {
            std::memcpy(to, values + a, (b - a) * sizeof(int32_t));
            to += b - a;
        }
    };
    {
        std::unique_ptr<int32_t[]> buffer(new int32_t[n]);
        int32_t* to = buffer.get();
        RunMerger merger(n);
        size_t gap = 0;
        ranges([&](size_t first, size_t last) {
            merger.Add(first, last, [&](size_t a, size_t b) {
                if (marked) {
                    copy(to, a, b);
                } else {
                    copy(to, gap, a);
                    gap = b;
                }
            });
        });
        if (merger.Ordered()) {
            if (!marked)
                copy(to, gap, n);
            out.assign(buffer.get(), to);
            return;
        }
    }
    std::vector<uint8_t> flags(n, 0);
    ranges([&](size_t first, size_t last) {
        last = std::min(last, n);
        if (first < last)
            std::fill(flags.begin() + static_cast<ptrdiff_t>(first), flags.begin() + static_cast<ptrdiff_t>(last), 1);
    });
    const uint8_t want = marked ? 1 : 0;
    out.resize(static_cast<size_t>(std::count(flags.begin(), flags.end(), want)));
    int32_t* to = out.data();
    for (size_t i = 0; i < n; ++i)
        if (flags[i] == want)
            *to++ = values[i];
}

// Hands a result built aside to the variable (which may be an input).
void SetTimestamps(CPar* result, Ticks& ticks)
{
    result->m_Timestamps.swap(ticks);
}

void SetIntervals(CPar* result, Ticks& starts, Ticks& ends)
{
    result->m_Timestamps.swap(starts);
    result->m_Ends.swap(ends);
}

int Count(const CPar* result) { return static_cast<int>(std::min<size_t>(result->m_Timestamps.size(), INT_MAX)); }

// The window [r + a, r + b] around every reference, in 64 bits; f(first,
// last) gets the positions it holds (possibly none). Nothing for a > b.
template <class F>
void ForEachWindow(const Span& v, const Span& ref, int64_t a, int64_t b, F f)
{
    if (a > b)
        return;
    size_t hint = 0;
    for (size_t j = 0; j < ref.n; ++j) {
        const int64_t r = ref.data[j];
        const size_t first = LowerBound(v, r + a, hint);
        const size_t last = std::max(first, LowerBound(v, r + b + 1, first));
        f(first, last);
        hint = first;
    }
}

enum class WindowPick { All, None, First, Last };

void SelectByWindows(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds,
                     CPar* result, WindowPick pick)
{
    if (!result)
        return;
    const Span v(variable);
    const Span ref(reference);
    Ticks out;
    if (!v.empty() && (!ref.empty() || pick == WindowPick::None)) {
        const int64_t a = variable->SecondsToTicks(fromSeconds);
        const int64_t b = variable->SecondsToTicks(toSeconds);
        const auto ranges = [&](auto mark) {
            ForEachWindow(v, ref, a, b, [&](size_t first, size_t last) {
                if (first == last)
                    return;
                if (pick == WindowPick::First)
                    mark(first, first + 1);
                else if (pick == WindowPick::Last)
                    mark(last - 1, last);
                else
                    mark(first, last);
            });
        };
        CollectMarked(v.data, v.n, ranges, out, pick != WindowPick::None);
    }
    SetTimestamps(result, out);
}

// trunc(n) as a count; 0 for NaN and below 1.
int64_t WholeCount(double n)
{
    if (!(n >= 1.0))
        return 0;
    if (n >= 9.0e18)
        return INT64_MAX;
    return static_cast<int64_t>(std::trunc(n));
}

enum class IntervalPick { All, First, Last };

int SelectByIntervals(const CPar* variable, const CPar* intervals, CPar* result, IntervalPick pick)
{
    if (!result)
        return 0;
    const Span v(variable);
    const int m = pardata::IntervalCount(intervals);
    Ticks out;
    if (!v.empty() && m > 0) {
        const auto ranges = [&](auto mark) {
            size_t hint = 0;
            for (int k = 0; k < m; ++k) {
                const int64_t s = intervals->m_Timestamps[static_cast<size_t>(k)];
                const int64_t e = intervals->m_Ends[static_cast<size_t>(k)];
                if (s > e)
                    continue;
                const size_t first = LowerBound(v, s, hint);
                const size_t last = std::max(first, LowerBound(v, e + 1, first));
                hint = first;
                if (first == last)
                    continue;
                if (pick == IntervalPick::First)
                    mark(first, first + 1);
                else if (pick == IntervalPick::Last)
                    mark(last - 1, last);
                else
                    mark(first, last);
            }
        };
        CollectMarked(v.data, v.n, ranges, out);
    }
    SetTimestamps(result, out);
    return Count(result);
}

// The intervals of a variable, sorted, reversed ones dropped and the ones
// that share a tick merged; starts without an end are ignored.
std::vector<Interval> MergedIntervals(const CPar* var)
{
    std::vector<Interval> out;
    const int n = pardata::IntervalCount(var);
    out.reserve(static_cast<size_t>(n));
    bool sorted = true;
    for (int k = 0; k < n; ++k) {
        const int64_t s = var->m_Timestamps[static_cast<size_t>(k)];
        const int64_t e = var->m_Ends[static_cast<size_t>(k)];
        if (e < s)
            continue;
        if (!out.empty() && s < out.back().first)
            sorted = false;
        out.emplace_back(s, e);
    }
    if (!sorted)
        std::sort(out.begin(), out.end());
    size_t kept = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (kept > 0 && out[k].first <= out[kept - 1].second) {
            out[kept - 1].second = std::max(out[kept - 1].second, out[k].second);
        } else {
            out[kept++] = out[k];
        }
    }
    out.resize(kept);
    return out;
}

void StoreIntervals(CPar* result, const std::vector<Interval>& intervals)
{
    Ticks starts;
    Ticks ends;
    starts.reserve(intervals.size());
    ends.reserve(intervals.size());
    for (const auto& [s, e] : intervals) {
        starts.push_back(pardata::ClampTick(s));
        ends.push_back(pardata::ClampTick(e));
    }
    SetIntervals(result, starts, ends);
}

// Shifted intervals made by the two MakeInt routines, checked as they come.
class ShiftedIntervals {
public:
    ShiftedIntervals(int64_t a1, int64_t a2) : m_a1(a1), m_a2(a2) {}

    // false when the interval would end before it starts.
    bool Add(int64_t start, int64_t end)
    {
        start += m_a1;
        end += m_a2;
        if (start > end)
            return false;
        if (start < INT32_MIN || end > INT32_MAX)
            return true; // beyond the ticks a variable can hold
        m_starts.push_back(static_cast<int32_t>(start));
        m_ends.push_back(static_cast<int32_t>(end));
        return true;
    }
    // Touching intervals (a start equal to the previous end) are allowed.
    bool Overlap() const
    {
        for (size_t k = 1; k < m_starts.size(); ++k)
            if (m_starts[k] < m_ends[k - 1])
                return true;
        return false;
    }
    // Hands what was made to the result: 0 after a failed Add or with
    // overlapping intervals, else 1.
    int Finish(CPar* result, bool failed)
    {
        const bool overlap = failed || Overlap();
        SetIntervals(result, m_starts, m_ends);
        return overlap ? 0 : 1;
    }

private:
    int64_t m_a1;
    int64_t m_a2;
    Ticks m_starts;
    Ticks m_ends;
};

} // namespace

void VarJoin(const CPar* first, const CPar* second, CPar* result)
{
    if (!result)
        return;
    const Span a(first);
    const Span b(second);
    Ticks out;
    out.reserve(a.n + b.n);
    if (a.Sorted() && b.Sorted()) {
        // One merge of the two ascending arrays; repeats are kept once.
        size_t i = 0;
        size_t j = 0;
        while (i < a.n || j < b.n) {
            int32_t t;
            if (j == b.n || (i < a.n && a.data[i] <= b.data[j]))
                t = a.data[i++];
            else
                t = b.data[j++];
            if (out.empty() || out.back() != t)
                out.push_back(t);
        }
    } else {
        out.insert(out.end(), a.data, a.data + a.n);
        out.insert(out.end(), b.data, b.data + b.n);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    SetTimestamps(result, out);
}

void VarSync(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result)
{
    SelectByWindows(variable, reference, fromSeconds, toSeconds, result, WindowPick::All);
}

void VarNotSync(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result)
{
    SelectByWindows(variable, reference, fromSeconds, toSeconds, result, WindowPick::None);
}

void VarFirstAfter(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result)
{
    SelectByWindows(variable, reference, fromSeconds, toSeconds, result, WindowPick::First);
}

void VarLastBefore(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result)
{
    SelectByWindows(variable, reference, fromSeconds, toSeconds, result, WindowPick::Last);
}

namespace {

// The selections counted from each reference: each(r, next, count, hint,
// mark) marks what it picks after reference r (next is the reference after
// it) and returns false to stop the walk. n below 1 selects nothing.
template <class Each>
void SelectAfterReferences(const CPar* variable, const CPar* reference, double n, CPar* result, Each each)
{
    if (!result)
        return;
    const Span v(variable);
    const Span ref(reference);
    const int64_t count = WholeCount(n);
    Ticks out;
    if (!v.empty() && count > 0) {
        const auto ranges = [&](auto mark) {
            size_t hint = 0;
            for (size_t j = 0; j < ref.n; ++j) {
                const int64_t next = j + 1 < ref.n ? static_cast<int64_t>(ref.data[j + 1]) : INT64_MAX;
                if (!each(v, ref.data[j], next, count, hint, mark))
                    break;
            }
        };
        CollectMarked(v.data, v.n, ranges, out);
    }
    SetTimestamps(result, out);
}

} // namespace

void VarFirstNAfter(const CPar* variable, const CPar* reference, double n, CPar* result)
{
    SelectAfterReferences(variable, reference, n, result,
                          [](const Span& v, int64_t r, int64_t next, int64_t count, size_t& hint, auto mark) {
                              size_t i = LowerBound(v, r, hint);
                              hint = i;
                              if (i < v.n && v.data[i] == r)
                                  ++i; // only timestamps strictly after the reference count
                              if (i >= v.n)
                                  return false;
                              const size_t byCount =
                                  static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(v.n - i))) + i;
                              mark(i, std::min(byCount, LowerBound(v, next, i)));
                              return true;
                          });
}

void VarNthAfter(const CPar* variable, const CPar* reference, double n, CPar* result)
{
    SelectAfterReferences(variable, reference, n, result,
                          [](const Span& v, int64_t r, int64_t next, int64_t count, size_t& hint, auto mark) {
                              const size_t i = LowerBound(v, r, hint);
                              if (i >= v.n)
                                  return false;
                              const bool onReference = v.data[i] == r;
                              const int64_t k = static_cast<int64_t>(i) + (onReference ? count : count - 1);
                              if (k >= static_cast<int64_t>(v.n) || k < 0)
                                  return false;
                              if (v.data[k] < next)
                                  mark(static_cast<size_t>(k), static_cast<size_t>(k) + 1);
                              hint = onReference ? i + 1 : i;
                              return true;
                          });
}

int VarIntervalFilter(const CPar* variable, const CPar* intervals, CPar* result)
{
    return SelectByIntervals(variable, intervals, result, IntervalPick::All);
}

int VarFirstInInterval(const CPar* variable, const CPar* intervals, CPar* result)
{
    return SelectByIntervals(variable, intervals, result, IntervalPick::First);
}

int VarLastInInterval(const CPar* variable, const CPar* intervals, CPar* result)
{
    return SelectByIntervals(variable, intervals, result, IntervalPick::Last);
}

int VarSelectTrials(const CPar* variable, const int* ranges, int numberCount, CPar* result)
{
    if (!variable || !result || !ranges || numberCount <= 0)
        return 0;
    const bool intervals = variable->m_Type == PAR_INTERVALS;
    if (!intervals && variable->m_Type != PAR_TIMESTAMPS)
        return 0;
    const size_t n = intervals ? static_cast<size_t>(pardata::IntervalCount(variable)) : Span(variable).n;
    if (n == 0)
        return 0;
    const auto ordinals = [&](auto mark) {
        for (int k = 0; k < numberCount; k += 2) {
            const int64_t from = ranges[k];
            const int64_t to = k + 1 < numberCount ? ranges[k + 1] : from;
            const int64_t first = std::max<int64_t>(from, 1) - 1;
            const int64_t last = std::min<int64_t>(to, static_cast<int64_t>(n));
            if (first < last)
                mark(static_cast<size_t>(first), static_cast<size_t>(last));
        }
    };
    Ticks starts;
    CollectMarked(variable->m_Timestamps.data(), n, ordinals, starts);
    if (intervals) {
        Ticks ends;
        CollectMarked(variable->m_Ends.data(), n, ordinals, ends);
        result->m_Type = PAR_INTERVALS;
        SetIntervals(result, starts, ends);
    } else {
        SetTimestamps(result, starts);
    }
    return Count(result);
}

int VarSelectRandom(const CPar* variable, int n, CPar* result)
{
    const Span v(variable);
    if (!result || v.empty() || n <= 0)
        return 0;
    Ticks out;
    if (static_cast<size_t>(n) >= v.n) {
        out.assign(v.data, v.data + v.n);
        SetTimestamps(result, out);
        return Count(result);
    }
    // Draw j picks the p-th of the positions not drawn yet. A Fenwick tree
    // of the positions still free finds it in log(c) steps.
    const size_t c = v.n;
    std::vector<int32_t> tree(c + 1, 0);
    for (size_t i = 1; i <= c; ++i) {
        tree[i] += 1;
        const size_t parent = i + (i & (~i + 1));
        if (parent <= c)
            tree[parent] += tree[i];
    }
    size_t top = 1;
    while (top * 2 <= c)
        top *= 2;
    std::vector<uint8_t> drawn(c, 0);
    for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
        const double u = RandomUniform();
        const double left = static_cast<double>(c - j);
        const size_t p = std::min(c - 1 - j, static_cast<size_t>(std::trunc(u * left)));
        // Position whose count of free positions up to it is p + 1.
        size_t at = 0;
        int64_t rest = static_cast<int64_t>(p) + 1;
        for (size_t step = top; step > 0; step /= 2) {
            if (at + step <= c && tree[at + step] < rest) {
                at += step;
                rest -= tree[at];
            }
        }
        drawn[at] = 1; // position at (0-based) is the (p+1)-th free one
        for (size_t i = at + 1; i <= c; i += i & (~i + 1))
            tree[i] -= 1;
    }
    out.reserve(static_cast<size_t>(n));
    for (size_t i = 0; i < c; ++i)
        if (drawn[i])
            out.push_back(v.data[i]);
    SetTimestamps(result, out);
    return Count(result);
}

namespace {

int SelectEveryOther(const CPar* variable, size_t firstIndex, CPar* result)
{
    const Span v(variable);
    if (!result || v.empty())
        return 0;
    Ticks out;
    out.reserve(v.n / 2 + 1);
    for (size_t i = firstIndex; i < v.n; i += 2)
        out.push_back(v.data[i]);
    SetTimestamps(result, out);
    return Count(result);
}

} // namespace

int VarSelectEven(const CPar* variable, CPar* result) { return SelectEveryOther(variable, 1, result); }

int VarSelectOdd(const CPar* variable, CPar* result) { return SelectEveryOther(variable, 0, result); }

int VarISIFilter(const CPar* variable, double minSeconds, CPar* result)
{
    if (!result)
        return 0;
    const Span v(variable);
    Ticks out;
    if (!v.empty()) {
        const int64_t d = variable->SecondsToTicks(minSeconds);
        out.push_back(v.data[0]);
        for (size_t i = 1; i < v.n; ++i)
            if (static_cast<int64_t>(v.data[i]) - v.data[i - 1] > d)
                out.push_back(v.data[i]);
    }
    SetTimestamps(result, out);
    return Count(result);
}

int VarMakeIntFromStart(const CPar* starts, const CPar* ends, double shift1Seconds, double shift2Seconds,
                        CPar* result)
{
    const Span s(starts);
    const Span e(ends);
    if (!result || s.empty() || e.empty())
        return 1;
    ShiftedIntervals made(starts->SecondsToTicks(shift1Seconds), starts->SecondsToTicks(shift2Seconds));
    size_t hint = 0;
    for (size_t i = 0; i < s.n; ++i) {
        // The first end strictly after this start.
        size_t k = LowerBound(e, s.data[i], hint);
        hint = k;
        if (k < e.n && e.data[k] == s.data[i])
            ++k;
        if (k >= e.n)
            break;
        const int32_t t = e.data[k];
        if (i + 1 < s.n && s.data[i + 1] < t)
            continue; // a later start comes before this end
        if (!made.Add(s.data[i], t))
            return made.Finish(result, true);
    }
    return made.Finish(result, false);
}

int VarMakeIntFromEnd(const CPar* starts, const CPar* ends, double shift1Seconds, double shift2Seconds,
                      CPar* result)
{
    const Span s(starts);
    const Span e(ends);
    if (!result || s.empty() || e.empty())
        return 1;
    ShiftedIntervals made(starts->SecondsToTicks(shift1Seconds), starts->SecondsToTicks(shift2Seconds));
    size_t hint = 0;
    for (size_t i = 0; i < e.n; ++i) {
        const size_t k = LowerBound(s, e.data[i], hint);
        hint = k;
        if (k == 0)
            continue; // no start before this end
        const int32_t t = s.data[k - 1];
        if (i == 0 || t >= e.data[i - 1]) {
            if (!made.Add(t, e.data[i]))
                return made.Finish(result, true);
        }
        if (k == s.n)
            break; // every start lies before this end
    }
    return made.Finish(result, false);
}

int VarIntOpposite(const CPar* intervals, int fromTick, int toTick, CPar* result)
{
    if (!result)
        return 0;
    const std::vector<Interval> in = MergedIntervals(intervals);
    std::vector<Interval> out;
    if (in.empty()) {
        out.emplace_back(fromTick, toTick);
    } else {
        if (in.front().first - 1 >= fromTick)
            out.emplace_back(fromTick, in.front().first - 1);
        for (size_t k = 1; k < in.size(); ++k)
            if (in[k].first - 1 >= in[k - 1].second + 1)
                out.emplace_back(in[k - 1].second + 1, in[k].first - 1);
        if (toTick >= in.back().second + 1)
            out.emplace_back(in.back().second + 1, toTick);
    }
    StoreIntervals(result, out);
    return Count(result);
}

int VarIntOr(const CPar* first, const CPar* second, int fromTick, int toTick, CPar* result)
{
    (void)fromTick;
    (void)toTick;
    if (!result)
        return 0;
    const int na = pardata::IntervalCount(first);
    const int nb = pardata::IntervalCount(second);
    if (na == 0 || nb == 0) {
        // A copy of the other input, as it is.
        const CPar* other = na == 0 ? second : first;
        const size_t n = static_cast<size_t>(na == 0 ? nb : na);
        Ticks starts;
        Ticks ends;
        if (n > 0) {
            starts.assign(other->m_Timestamps.begin(), other->m_Timestamps.begin() + static_cast<ptrdiff_t>(n));
            ends.assign(other->m_Ends.begin(), other->m_Ends.begin() + static_cast<ptrdiff_t>(n));
        }
        SetIntervals(result, starts, ends);
        return Count(result);
    }
    std::vector<Interval> all = MergedIntervals(first);
    const std::vector<Interval> b = MergedIntervals(second);
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    std::vector<Interval> out;
    out.reserve(all.size());
    for (const Interval& iv : all) {
        if (!out.empty() && iv.first <= out.back().second)
            out.back().second = std::max(out.back().second, iv.second);
        else
            out.push_back(iv);
    }
    StoreIntervals(result, out);
    return 1;
}

int VarIntAnd(const CPar* first, const CPar* second, CPar* result)
{
    if (!result)
        return 1;
    const std::vector<Interval> a = MergedIntervals(first);
    const std::vector<Interval> b = MergedIntervals(second);
    // One walk over both sorted lists: every overlap of an interval of each
    // gives one piece, from the later start to the earlier end.
    std::vector<Interval> out;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const int64_t start = std::max(a[i].first, b[j].first);
        const int64_t end = std::min(a[i].second, b[j].second);
        if (start <= end)
            out.emplace_back(start, end);
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
    StoreIntervals(result, out);
    return 1;
}

CPar* MakeFragmentIntervals(const CPar* continuous, double timestampFrequency)
{
    auto* var = new CPar("domain_filter", PAR_INTERVALS);
    var->m_Value = timestampFrequency;
    if (!continuous || continuous->m_Timestamps.empty())
        return var;
    const pardata::FragmentBounds bounds(*continuous);
    const int64_t fragments = bounds.Fragments();
    // The truncated tick of each fragment's last sample; no span where the
    // rate gives no clock.
    const SampleClock clock(timestampFrequency, continuous->m_Y);
    std::vector<Interval> out;
    out.reserve(static_cast<size_t>(fragments));
    for (int64_t f = 0; f < fragments; ++f) {
        const int64_t start = continuous->m_Timestamps[static_cast<size_t>(f)];
        const int64_t span = clock.Valid() ? clock.Truncated(0, bounds.Count(f) - 1) : 0;
        out.emplace_back(start, start + 1 + std::clamp<int64_t>(span, -4000000000, 4000000000));
    }
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i].second >= out[i + 1].first)
            out[i].second = out[i + 1].first - 1;
        if (out[i].first >= out[i].second) {
            const Interval whole(out.front().first, out.back().second);
            out.assign(1, whole);
            break;
        }
    }
    StoreIntervals(var, out);
    return var;
}
