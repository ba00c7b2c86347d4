// CPar methods of continuous variables (type 13): a signal sampled at m_Y
// samples per second, recorded in fragments. Fragment f starts at tick
// m_Timestamps[f] and holds the samples m_Ends[f] to m_Ends[f + 1] - 1.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "document/BinRule.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "document/SampleClock.h"
#include "platform/Helpers.h"
#include "platform/Options.h"
#include "platform/RandomAndSearch.h"
#include "platform/Reporting.h"

using pardata::ClampTick;
using pardata::FragmentBounds;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Round half up into 64 bits; the seconds-to-ticks rule without the int limit.
// RoundHalfUp's rule written here so that the sample searches inline it.
inline int64_t RoundTicks(double ticks)
{
    const double f = std::floor(ticks);
    return pardata::WholeTicks(ticks - f >= 0.5 ? f + 1.0 : f);
}

// Bisects between good (stop false) and bad (stop true): the first j where
// stop holds.
template <class Stop>
int64_t Narrow(int64_t good, int64_t bad, Stop stop)
{
    while (bad - good > 1) {
        const int64_t mid = good + (bad - good) / 2;
        if (stop(mid))
            bad = mid;
        else
            good = mid;
    }
    return bad;
}

// First j in [lo, hi) for which stop(j) holds, stop being false then true
// along j; hi when it never holds. Gallops from lo, so short runs are cheap.
template <class Stop>
int64_t FirstWhere(int64_t lo, int64_t hi, Stop stop)
{
    if (lo >= hi || stop(lo))
        return lo;
    int64_t good = lo;
    int64_t step = 1;
    int64_t probe = lo + 1;
    while (probe < hi && !stop(probe)) {
        good = probe;
        step *= 2;
        probe = lo + step;
    }
    int64_t bad = std::min(probe, hi);
    return Narrow(good, bad, stop);
}

// The same search started at a guess of the answer: two probes when the
// guess is right, a gallop either way from it when not.
template <class Stop>
int64_t FirstWhereNear(int64_t lo, int64_t hi, int64_t guess, Stop stop)
{
    if (lo >= hi)
        return lo;
    guess = std::clamp(guess, lo, hi - 1);
    if (!stop(guess))
        return FirstWhere(guess + 1, hi, stop);
    if (guess == lo || !stop(guess - 1))
        return guess;
    int64_t bad = guess - 1; // stop holds here
    int64_t good = lo - 1;   // below every candidate
    for (int64_t step = 2;; step *= 2) {
        const int64_t probe = guess - step;
        if (probe < lo)
            break;
        if (!stop(probe)) {
            good = probe;
            break;
        }
        bad = probe;
    }
    return Narrow(good, bad, stop);
}


// Interval k that holds t, for sorted disjoint intervals: the one before the
// first start at or after t, or that one. -1 when none.
int IntervalHolding(const CPar& intervals, int m, int64_t t)
{
    if (m <= 0)
        return -1;
    const int32_t* starts = intervals.m_Timestamps.data();
    const int32_t* ends = intervals.m_Ends.data();
    const int tick = ClampTick(t);
    const int k = FindFirstAtOrAfter(starts, m, tick, 0);
    if (k > 0 && starts[k - 1] <= t && t <= ends[k - 1])
        return k - 1;
    if (k < m && starts[k] <= t && t <= ends[k])
        return k;
    return -1;
}

void ResetCaches(CPar& par)
{
    par.m_MinRaw = par.m_MaxRaw = par.m_MeanMV = kNaN;
}

void TakeSettings(CPar& target, const CPar& source)
{
    target.m_Value = source.m_Value;
    target.m_Y = source.m_Y;
    target.m_ADFactor = source.m_ADFactor;
    target.m_MVOffset = source.m_MVOffset;
}

// New contents of a continuous variable, built aside so that a source may be
// the target itself.
struct Fragments {
    std::vector<int32_t> ticks;
    std::vector<int32_t> starts;
    std::vector<int16_t> samples;

    void Open(int64_t tick)
    {
        ticks.push_back(ClampTick(tick));
        starts.push_back(static_cast<int32_t>(samples.size()));
    }
    void Reserve(size_t fragments, size_t sampleCount)
    {
        ticks.reserve(fragments);
        starts.reserve(fragments + 1);
        samples.reserve(sampleCount);
    }
    void MoveInto(CPar& par)
    {
        starts.push_back(static_cast<int32_t>(samples.size()));
        par.m_Timestamps.swap(ticks);
        par.m_Ends.swap(starts);
        par.m_Samples.swap(samples);
        ResetCaches(par);
    }
};

// A stretch of a source's samples that goes to a result whole: samples
// [from, from + count), opening a new fragment at tick when open is set.
struct SampleRun {
    int64_t from;
    int64_t count;
    bool open;
    int64_t tick;
};

// Sizes the result first, then copies whole runs: one allocation of the
// output, no growth while samples are appended.
void CopyRuns(const CPar& source, const std::vector<SampleRun>& runs, CPar& target)
{
    size_t fragments = 0;
    size_t samples = 0;
    for (const SampleRun& run : runs) {
        fragments += run.open ? 1 : 0;
        samples += static_cast<size_t>(run.count);
    }
    Fragments result;
    result.Reserve(fragments, samples);
    const int16_t* data = source.m_Samples.data();
    for (const SampleRun& run : runs) {
        if (run.open)
            result.Open(run.tick);
        result.samples.insert(result.samples.end(), data + run.from, data + run.from + run.count);
    }
    result.MoveInto(target);
}

} // namespace

int CPar::UpdateFragmentEndIndex()
{
    if (m_Type != PAR_CONTINUOUS)
        return 0;
    const size_t fragments = m_Timestamps.size();
    const auto samples = static_cast<int32_t>(std::min<size_t>(m_Samples.size(), INT32_MAX));
    m_Ends.resize(fragments + 1, samples);
    m_Ends[fragments] = samples;
    return samples;
}

int CPar::GetFragmentPointCount(int f) const
{
    const FragmentBounds bounds(*this);
    if (f < 0 || f >= bounds.Fragments())
        return 0;
    return static_cast<int>(bounds.Count(f));
}

int CPar::GetFragmentEndTick(int f) const
{
    const FragmentBounds bounds(*this);
    if (f < 0 || f >= bounds.Fragments())
        return 0;
    const SampleClock clock(*this);
    const int64_t stamp = m_Timestamps[static_cast<size_t>(f)];
    if (!clock.Valid())
        return static_cast<int>(stamp);
    return ClampTick(clock.Rounded(stamp, bounds.Count(f) - 1));
}

void CPar::SetSamplingRate(double rate)
{
    if (m_Type == PAR_CONTINUOUS)
        m_Y = rate;
}

double CPar::GetContValue(int f, int j) const
{
    const FragmentBounds bounds(*this);
    if (bounds.Samples() == 0 || f < 0 || f >= bounds.Fragments() || j < 0)
        return 0.0;
    const int64_t index = bounds.Start(f) + j;
    if (index >= bounds.Samples())
        return 0.0;
    return RawToMV(m_Samples[static_cast<size_t>(index)]);
}

namespace {

// Fragment holding absolute sample i, or -1.
int64_t FragmentOfSample(const CPar& par, const FragmentBounds& bounds, int64_t i)
{
    const int64_t fragments = bounds.Fragments();
    if (fragments == 0)
        return -1;
    // Binary search over the start indexes; they are ascending in any valid variable.
    int64_t lo = 0;
    int64_t hi = fragments; // first fragment whose start is above i
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (bounds.Start(mid) <= i)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int64_t f = lo - 1;
    if (f >= 0 && bounds.Start(f) <= i && i < bounds.End(f))
        return f;
    for (int64_t g = 0; g < fragments; ++g) // start indexes out of order
        if (bounds.Start(g) <= i && i < bounds.End(g))
            return g;
    return -1;
}

} // namespace

double CPar::GetContPointTime(int i) const
{
    const FragmentBounds bounds(*this);
    if (i < 0 || i >= bounds.Samples())
        return 0.0;
    if (bounds.Samples() == bounds.Fragments())
        return TicksToSeconds(m_Timestamps[static_cast<size_t>(i)]);
    const int64_t f = FragmentOfSample(*this, bounds, i);
    if (f < 0 || !(m_Y > 0.0))
        return 0.0;
    return TicksToSeconds(m_Timestamps[static_cast<size_t>(f)]) + static_cast<double>(i - bounds.Start(f)) / m_Y;
}

int CPar::GetContPointTick(int i) const
{
    const FragmentBounds bounds(*this);
    if (i < 0 || i >= bounds.Samples())
        return 0;
    if (bounds.Samples() == bounds.Fragments())
        return m_Timestamps[static_cast<size_t>(i)];
    const SampleClock clock(*this);
    const int64_t f = FragmentOfSample(*this, bounds, i);
    if (f < 0 || !clock.Valid())
        return 0;
    return ClampTick(clock.Truncated(m_Timestamps[static_cast<size_t>(f)], i - bounds.Start(f)));
}

void CPar::GetContSampleTicks(std::vector<int>& out) const
{
    out.clear();
    const SampleClock clock(*this);
    if (m_Type != PAR_CONTINUOUS || !(m_Y > 0.0))
        return;
    const FragmentBounds bounds(*this);
    if (bounds.Samples() == bounds.Fragments()) {
        out.assign(m_Timestamps.begin(), m_Timestamps.end());
        return;
    }
    out.assign(static_cast<size_t>(bounds.Samples()), 0);
    if (!clock.Valid())
        return;
    for (int64_t f = 0; f < bounds.Fragments(); ++f) {
        const int64_t stamp = m_Timestamps[static_cast<size_t>(f)];
        const int64_t start = bounds.Start(f);
        for (int64_t j = 0; j < bounds.Count(f); ++j)
            out[static_cast<size_t>(start + j)] = ClampTick(clock.Truncated(stamp, j));
    }
}

int CPar::FindContPointInFragment(int tick, int& fragment, int& point) const
{
    fragment = 0;
    point = 0;
    const int fragments = static_cast<int>(m_Timestamps.size());
    if (fragments == 0)
        return 0;
    if (m_Timestamps[0] >= tick)
        return 1;
    if (GetFragmentEndTick(fragments - 1) < tick)
        return 0;
    const int i = FindFirstAtOrAfter(m_Timestamps.data(), fragments, tick, 0);
    if (i < fragments && m_Timestamps[static_cast<size_t>(i)] == tick) {
        fragment = i;
        return 1;
    }
    if (i < fragments && tick > GetFragmentEndTick(i - 1)) { // in the gap before fragment i
        fragment = i;
        return 1;
    }
    const int k = i - 1;
    fragment = k;
    const int last = std::max(GetFragmentPointCount(k) - 1, 0);
    const SampleClock clock(*this);
    if (m_Y > 0.0 && m_Value > 0.0 && clock.Valid()) {
        const int64_t p = clock.CeilSamples(static_cast<int64_t>(tick) - m_Timestamps[static_cast<size_t>(k)]);
        point = static_cast<int>(std::clamp<int64_t>(p, 0, last));
    }
    return 1;
}

int CPar::FindContSampleIndex(int tick, int& fragment, int& index) const
{
    fragment = 0;
    index = 0;
    const int fragments = static_cast<int>(m_Timestamps.size());
    if (fragments == 0 || !(m_Y > 0.0) || !(m_Value > 0.0))
        return 0;
    if (GetFragmentEndTick(fragments - 1) < tick)
        return 0;
    int k = FindFirstAtOrAfter(m_Timestamps.data(), fragments, tick, 0);
    if (k > 0 && GetFragmentEndTick(k - 1) >= tick)
        --k;
    if (k == fragments)
        return 0;
    const FragmentBounds bounds(*this);
    const int64_t stamp = m_Timestamps[static_cast<size_t>(k)];
    int64_t at = bounds.Start(k);
    if (stamp < tick) {
        at += SampleClock(*this).CeilSamples(tick - stamp);
        if (at >= bounds.End(k))
            return 0;
    }
    fragment = k;
    index = static_cast<int>(at);
    return 1;
}

void CPar::JoinAdjacentFragments()
{
    if (m_Type != PAR_CONTINUOUS || !GetCoreOptions().m_ContVarMergeFragments)
        return;
    UpdateFragmentEndIndex();
    const FragmentBounds bounds(*this);
    const int64_t fragments = bounds.Fragments();
    if (bounds.Samples() == 0 || fragments < 2 || !SampleClock(*this).Valid())
        return;
    const double ticksPerSample = m_Value / m_Y;
    if (bounds.Count(0) != 1 && std::fabs(ticksPerSample - std::nearbyint(ticksPerSample)) > 1e-10)
        return;
    const int64_t step = RoundTicks(ticksPerSample);

    std::vector<int32_t> ticks{m_Timestamps[0]};
    std::vector<int32_t> starts{static_cast<int32_t>(bounds.Start(0))};
    int64_t lastStamp = m_Timestamps[0];
    int64_t lastCount = bounds.Count(0);
    for (int64_t f = 1; f < fragments; ++f) {
        const int64_t stamp = m_Timestamps[static_cast<size_t>(f)];
        // Adjacent when the stamp lies step * lastCount after the last one;
        // tested by division, as a damaged rate makes the product overflow.
        const int64_t gap = stamp - lastStamp;
        const bool adjacent = step == 0 ? gap == 0 : gap % step == 0 && gap / step == lastCount;
        if (!adjacent) {
            ticks.push_back(static_cast<int32_t>(stamp));
            starts.push_back(static_cast<int32_t>(bounds.Start(f)));
        }
        lastStamp = stamp;
        lastCount = bounds.Count(f);
    }
    starts.push_back(static_cast<int32_t>(bounds.Samples()));
    m_Timestamps.swap(ticks);
    m_Ends.swap(starts);
}

int CPar::JoinContinuous(const CPar* first, const CPar* second, std::string& error)
{
    CWaitCursor wait;
    error = "Unable to run Join on continuous variables: invalid variable types.";
    if (m_Type != PAR_CONTINUOUS || !first || !second || first->m_Type != PAR_CONTINUOUS ||
        second->m_Type != PAR_CONTINUOUS)
        return 0;
    error = "Unable to run Join: incompatible continuous variables.";
    if (first->m_Y != second->m_Y)
        return 0;

    const CPar* earlier = first;
    const CPar* later = second;
    const bool anyEmpty = first->m_Timestamps.empty() || second->m_Timestamps.empty();
    auto whollyBefore = [](const CPar& a, const CPar& b) {
        const int32_t next = b.m_Timestamps.front();
        return a.m_Timestamps.front() < next && a.GetFragmentEndTick(static_cast<int>(a.m_Timestamps.size()) - 1) < next;
    };
    if (!anyEmpty && !whollyBefore(*first, *second)) {
        if (!whollyBefore(*second, *first)) {
            error = "Unable to run Join: continuous variables should have nonoverlarring timestamp ranges.";
            return 0;
        }
        earlier = second;
        later = first;
    }

    Fragments result;
    result.Reserve(earlier->m_Timestamps.size() + later->m_Timestamps.size(),
                   earlier->m_Samples.size() + later->m_Samples.size());
    for (const CPar* part : {earlier, later}) {
        const FragmentBounds bounds(*part);
        const int64_t offset = static_cast<int64_t>(result.samples.size());
        for (int64_t f = 0; f < bounds.Fragments(); ++f) {
            result.ticks.push_back(part->m_Timestamps[static_cast<size_t>(f)]);
            result.starts.push_back(static_cast<int32_t>(offset + bounds.Start(f)));
        }
        result.samples.insert(result.samples.end(), part->m_Samples.begin(), part->m_Samples.end());
    }
    const double frequency = first->m_Value;
    const double rate = first->m_Y;
    const double factor = first->m_ADFactor;
    const double offset = first->m_MVOffset;
    result.MoveInto(*this);
    m_Value = frequency;
    m_Y = rate;
    m_ADFactor = factor;
    m_MVOffset = offset;
    error.clear();
    return 1;
}

void CPar::FilterContinuous(const CPar* source, const CPar* intervals)
{
    CWaitCursor wait;
    if (!source)
        return;
    TakeSettings(*this, *source);
    const int m = pardata::IntervalCount(intervals);
    const FragmentBounds bounds(*source);
    const SampleClock clock(*source);
    if (bounds.Samples() == 0 || bounds.Fragments() == 0 || m == 0 || !clock.Valid())
        return;

    const int32_t* starts = intervals->m_Timestamps.data();
    const int32_t* ends = intervals->m_Ends.data();
    // Sample ticks only grow within a fragment, so the samples of one
    // interval are one run found by two searches; the samples are copied
    // run by run into a result sized first.
    std::vector<SampleRun> runs;
    int k = 0;
    for (int64_t f = 0; f < bounds.Fragments() && k < m; ++f) {
        const int64_t stamp = source->m_Timestamps[static_cast<size_t>(f)];
        const int64_t first = bounds.Start(f);
        const int64_t count = bounds.Count(f);
        auto tickOf = [&](int64_t j) { return clock.Rounded(stamp, j); };
        // A new source fragment always opens a new fragment: there may be a
        // gap in time between them.
        int64_t keptUpTo = -1;
        int64_t j = 0;
        while (j < count) {
            const int64_t tick = tickOf(j);
            while (k < m && tick > ends[k])
                ++k;
            if (k == m)
                break;
            // Samples before the interval are dropped; a reversed interval
            // keeps none and is passed at the first sample after its end.
            const int64_t from = std::min<int64_t>(starts[k], static_cast<int64_t>(ends[k]) + 1);
            const int64_t in = FirstWhere(j, count, [&](int64_t q) { return tickOf(q) >= from; });
            const int64_t out = FirstWhere(in, count, [&](int64_t q) { return tickOf(q) > ends[k]; });
            if (out > in) {
                if (in == keptUpTo)
                    runs.back().count += out - in;
                else
                    runs.push_back({first + in, out - in, true, tickOf(in)});
                keptUpTo = out;
            }
            j = std::max(in, out);
        }
    }
    CopyRuns(*source, runs, *this);
}

void CPar::ShiftContinuous(const CPar* source, double seconds)
{
    CWaitCursor wait;
    if (!source)
        return;
    TakeSettings(*this, *source);
    const FragmentBounds bounds(*source);
    const SampleClock clock(*source);
    const int64_t shift = RoundTicks(seconds * m_Value);

    std::vector<SampleRun> runs;
    for (int64_t f = 0; f < bounds.Fragments(); ++f) {
        const int64_t count = bounds.Count(f);
        int64_t stamp = source->m_Timestamps[static_cast<size_t>(f)] + shift;
        int64_t skip = 0;
        if (stamp < 0) {
            if (!clock.Valid() || clock.Rounded(stamp, count - 1) < 0)
                continue; // wholly before time 0
            skip = clock.CeilSamples(-stamp);
            int64_t moved = clock.Rounded(stamp, skip);
            if (moved < 0) {
                ++skip;
                moved += RoundTicks(1.0 / m_Y * m_Value);
            }
            if (skip >= count)
                continue;
            stamp = moved;
        }
        if (stamp > INT32_MAX)
            continue; // beyond the ticks a variable can hold
        runs.push_back({bounds.Start(f) + skip, count - skip, true, stamp});
    }
    CopyRuns(*source, runs, *this);
    JoinAdjacentFragments();
}

int CPar::MakePositionSpeed(const CPar* x, const CPar* y, double dt, double smoothing, std::string& error)
{
    CWaitCursor wait;
    if (m_Type != PAR_CONTINUOUS) {
        error = "Invalid result variable type";
        return 0;
    }
    std::vector<int> ticks;
    std::vector<int> ticksY;
    if (x && y && x->m_Type == PAR_CONTINUOUS && y->m_Type == PAR_CONTINUOUS) {
        x->GetContSampleTicks(ticks);
        y->GetContSampleTicks(ticksY);
    }
    if (!x || !y || ticks.size() != ticksY.size() || x->m_Value != y->m_Value || x->m_Y != y->m_Y) {
        error = "Incompatible Position X and Position Y variables";
        return 0;
    }
    if (ticks != ticksY) {
        error = "Incompatible timestamps of Position X and Position Y variables";
        return 0;
    }
    m_Value = x->m_Value;
    m_Y = x->m_Y;
    m_ADFactor = 1.0;
    m_MVOffset = 0.0;

    const size_t n = std::min({ticks.size(), x->m_Samples.size(), y->m_Samples.size()});
    // Millivolts as they are needed: a copy of both signals in doubles
    // would take eight times their memory.
    const auto px = [x](size_t i) { return x->RawToMV(x->m_Samples[i]); };
    const auto py = [y](size_t i) { return y->RawToMV(y->m_Samples[i]); };

    // Times are compared in ticks, where the samples lie exactly: a sample
    // dt after another must not be missed because seconds do not add up
    // exactly (0.2 + 0.1 > 0.3).
    constexpr double kSameTick = 1e-6;
    std::vector<int32_t> speedTicks;
    std::vector<double> speeds;
    speedTicks.reserve(n);
    speeds.reserve(n);
    if (dt > 0.0 && m_Value > 0.0 && std::isfinite(dt)) {
        const double span = dt * m_Value;
        size_t j = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t0 = ticks[i];
            const double target = t0 + span;
            j = std::max(j, i + 1);
            while (j < n && ticks[j] < target - kSameTick)
                ++j;
            if (j >= n)
                break;
            double speed = 0.0;
            if (std::fabs(ticks[j] - target) <= kSameTick) {
                speed = std::hypot(px(j) - px(i), py(j) - py(i)) / dt;
            } else if (ticks[j] < t0 + 2.0 * span - kSameTick) {
                const double share = (target - ticks[j - 1]) / (static_cast<double>(ticks[j]) - ticks[j - 1]);
                const double xt = px(j - 1) + share * (px(j) - px(j - 1));
                const double yt = py(j - 1) + share * (py(j) - py(j - 1));
                speed = std::hypot(xt - px(i), yt - py(i)) / dt;
            } else {
                continue;
            }
            speedTicks.push_back(ticks[i]);
            speeds.push_back(speed);
        }
    }
    if (speeds.empty()) {
        error = "Did not find valid (t, t + deltaT) pairs of data points to calculate speed";
        return 0;
    }

    if (smoothing != 0.0 && std::isfinite(smoothing)) {
        // Gaussian whose full width at half maximum is the smoothing time.
        // The scan stops at 3 * d seconds (d itself, not its root): speed
        // traces made by earlier versions must come out the same.
        const double d = smoothing * smoothing / (4.0 * std::log(2.0));
        const double reach = 3.0 * d;
        const size_t count = speeds.size();
        std::vector<double> smoothed(count);
        for (size_t k = 0; k < count; ++k) {
            const double tk = static_cast<double>(speedTicks[k]) / m_Value;
            double sum = speeds[k];
            double weights = 1.0;
            for (size_t q = k + 1; q < count; ++q) {
                const double delta = static_cast<double>(speedTicks[q]) / m_Value - tk;
                if (delta >= reach)
                    break;
                const double weight = std::exp(-delta * delta / d);
                sum += weight * speeds[q];
                weights += weight;
            }
            for (size_t q = k; q-- > 0;) {
                const double delta = tk - static_cast<double>(speedTicks[q]) / m_Value;
                if (delta >= reach)
                    break;
                const double weight = std::exp(-delta * delta / d);
                sum += weight * speeds[q];
                weights += weight;
            }
            smoothed[k] = sum / weights;
        }
        speeds.swap(smoothed);
    }

    const auto [low, high] = std::minmax_element(speeds.begin(), speeds.end());
    const double largest = std::max(std::fabs(*low), std::fabs(*high));
    const double scale = (largest > 0.0 && std::isfinite(largest)) ? 32767.0 / largest : 1.0;
    Fragments result;
    const size_t count = std::min(speeds.size(), n);
    result.Reserve(count, count);
    for (size_t k = 0; k < speeds.size(); ++k) {
        result.Open(speedTicks[k]);
        const double value = scale * speeds[k];
        const double raw = std::isfinite(value) ? std::clamp(std::trunc(value), -32767.0, 32767.0) : 0.0;
        result.samples.push_back(static_cast<int16_t>(raw));
    }
    result.MoveInto(*this);
    m_ADFactor = 1.0 / scale;
    error.clear();
    return 1;
}

namespace {

// Bin arithmetic of the two forms of the bin averages: seconds and ticks.
struct SecondsBins {
    double frequency;
    double width; // seconds
    int64_t Of(int64_t offsetTicks) const
    {
        const double b = binrule::TickBin(offsetTicks, frequency, width);
        return static_cast<int64_t>(std::clamp(b, -9.0e18, 9.0e18));
    }
    int64_t Span(int64_t count) const { return RoundTicks(static_cast<double>(count) * width * frequency); }
    int64_t Centre(int64_t b) const { return RoundTicks(width * (static_cast<double>(b) + 0.5) * frequency); }
    // Bins of the interval [start, end]: its length in seconds over the
    // width, rounded up, as the timestamp counts take them.
    int64_t InInterval(int64_t start, int64_t end) const
    {
        const double b = binrule::TickBinCount(end - start, frequency, width);
        return static_cast<int64_t>(std::clamp(b, 0.0, 9.0e18));
    }
};

struct TickBins {
    int64_t width;
    int64_t Of(int64_t offsetTicks) const
    {
        return offsetTicks >= 0 ? offsetTicks / width : -((-offsetTicks + width - 1) / width);
    }
    int64_t Span(int64_t count) const { return width * count; }
    int64_t Centre(int64_t b) const { return width / 2 + b * width; }
    // Bins of the interval [start, end], both ends included: its end tick
    // has a bin, as in the timestamp counts.
    int64_t InInterval(int64_t start, int64_t end) const
    {
        const int64_t ticks = end - start + 1;
        return ticks > 0 ? (ticks + width - 1) / width : 0;
    }
};

template <class Bins>
void BinAverages(const CPar& par, int64_t from, const Bins& bins, int count, std::vector<double>& out,
                 const CPar* intervals, std::vector<int>& valid)
{
    const size_t n = static_cast<size_t>(std::max(count, 0));
    out.assign(n, 0.0);
    valid.assign(n, 0);
    const FragmentBounds bounds(par);
    const SampleClock clock(par);
    const int64_t fragments = bounds.Fragments();
    if (par.m_Type != PAR_CONTINUOUS || fragments == 0 || n == 0 || !clock.Valid())
        return;
    const int32_t* stamps = par.m_Timestamps.data();
    const int64_t end = from + bins.Span(count);
    if (stamps[0] >= end || par.GetFragmentEndTick(static_cast<int>(fragments) - 1) < from)
        return;

    const int m = pardata::IntervalCount(intervals);
    const int32_t* intervalEnds = m > 0 ? intervals->m_Ends.data() : nullptr;
    // The sums gather in out and the counts in valid, memory the caller
    // keeps from call to call: sums of 16-bit samples stay exact in doubles
    // (below 2^53) and no bin holds more samples than an int counts.
    double* sums = out.data();
    int* counts = valid.data();

    int64_t f = FindFirstAtOrAfter(stamps, static_cast<int>(fragments), ClampTick(from), 0);
    if (f > 0 && par.GetFragmentEndTick(static_cast<int>(f) - 1) >= from)
        --f;
    int64_t lastRun = 1;
    constexpr int64_t kNoBin = std::numeric_limits<int64_t>::min();
    for (bool firstFragment = true; f < fragments && stamps[f] < end; ++f, firstFragment = false) {
        const int64_t stamp = stamps[f];
        const int64_t begin = bounds.Start(f);
        const int64_t points = bounds.Count(f);
        auto tickOf = [&](int64_t j) { return clock.Rounded(stamp, j); };
        int64_t j = 0;
        if (firstFragment && stamp < from)
            j = std::max<int64_t>(clock.TruncSamples(from - stamp), 0);
        j = FirstWhere(j, points, [&](int64_t q) { return tickOf(q) >= from; });
        // The sample that ended the last run and its tick and bin: where the
        // next run starts.
        int64_t knownSample = -1;
        int64_t knownTick = 0;
        int64_t knownBin = 0;
        while (j < points) {
            const bool known = j == knownSample;
            const int64_t tick = known ? knownTick : tickOf(j);
            if (tick >= end)
                break;
            int64_t limit = end; // the run stops before this tick
            if (intervals) {
                const int k = IntervalHolding(*intervals, m, tick);
                if (k < 0) {
                    // Outside the intervals: go on at the next interval's start.
                    const int next = m > 0 ? FindFirstAtOrAfter(intervals->m_Timestamps.data(), m,
                                                                ClampTick(tick), 0)
                                           : 0;
                    if (next >= m)
                        break;
                    const int64_t resume = intervals->m_Timestamps[static_cast<size_t>(next)];
                    j = FirstWhere(j + 1, points, [&](int64_t q) { return tickOf(q) >= resume; });
                    continue;
                }
                limit = std::min<int64_t>(limit, static_cast<int64_t>(intervalEnds[k]) + 1);
            }
            const int64_t b = known && knownBin != kNoBin ? knownBin : bins.Of(tick - from);
            // Bins of one width: the last run's length guesses this one's.
            int64_t stopTick = 0;
            int64_t stopBin = kNoBin;
            const int64_t stop = FirstWhereNear(j + 1, points, j + lastRun, [&](int64_t q) {
                const int64_t t = tickOf(q);
                if (t >= limit) {
                    stopBin = kNoBin;
                    return true;
                }
                const int64_t tb = bins.Of(t - from);
                if (tb == b)
                    return false;
                // Only the answer's tick and bin are kept: the last probe
                // that holds is the answer.
                stopTick = t;
                stopBin = tb;
                return true;
            });
            knownSample = -1;
            if (stop < points && stopBin != kNoBin) {
                knownSample = stop;
                knownTick = stopTick;
                knownBin = stopBin;
            }
            lastRun = std::max<int64_t>(stop - j, 1);
            if (b >= 0 && b < static_cast<int64_t>(n)) {
                sums[b] += static_cast<double>(
                    pardata::SumRun(par.m_Samples.data() + begin + j, static_cast<size_t>(stop - j)));
                counts[b] += static_cast<int>(stop - j);
            }
            j = stop;
        }
    }

    for (size_t b = 0; b < n; ++b) {
        if (counts[b] > 0) {
            out[b] = par.RawToMV(sums[b] / static_cast<double>(counts[b]));
            valid[b] = 1;
            continue;
        }
        // An empty bin takes the sample at its centre, when there is one.
        const int64_t centre = from + bins.Centre(static_cast<int64_t>(b));
        if (intervals && IntervalHolding(*intervals, m, centre) < 0)
            continue;
        int64_t k = FindFirstAtOrAfter(stamps, static_cast<int>(fragments), ClampTick(centre), 0);
        if (k == fragments || stamps[k] != centre)
            --k;
        if (k < 0 || stamps[k] > centre || centre >= par.GetFragmentEndTick(static_cast<int>(k)))
            continue;
        // Offset over the exact ticks per sample (44.1 with 44.1 kHz ticks
        // and 1 kHz samples), not over a step rounded to whole ticks, which
        // would drift a sample late every few dozen.
        const int64_t offset = clock.TruncSamples(centre - stamps[k]);
        const int64_t last = bounds.Count(k) - 1;
        if (last < 0)
            continue;
        const int64_t index = std::clamp<int64_t>(offset, 0, last);
        out[b] = par.RawToMV(par.m_Samples[static_cast<size_t>(bounds.Start(k) + index)]);
        valid[b] = 1;
    }
}

template <class Bins>
void BinAveragesInIntervals(const CPar& par, const CPar* intervals, const Bins& bins, int count,
                            std::vector<double>& out, IProgressReporting* progress)
{
    const size_t n = static_cast<size_t>(std::max(count, 0));
    out.assign(n, 0.0);
    const FragmentBounds bounds(par);
    const SampleClock clock(par);
    const int m = pardata::IntervalCount(intervals);
    if (par.m_Type != PAR_CONTINUOUS || bounds.Fragments() == 0 || bounds.Samples() == 0 || m == 0 || n == 0 ||
        !clock.Valid())
        return;
    const int32_t* starts = intervals->m_Timestamps.data();
    const int32_t* ends = intervals->m_Ends.data();
    std::vector<int64_t> base(static_cast<size_t>(m));
    std::vector<int64_t> inInterval(static_cast<size_t>(m));
    int64_t total = 0;
    for (int k = 0; k < m; ++k) {
        base[static_cast<size_t>(k)] = total;
        inInterval[static_cast<size_t>(k)] = bins.InInterval(starts[k], ends[k]);
        total += inInterval[static_cast<size_t>(k)];
    }

    std::vector<int64_t> sums(n, 0);
    std::vector<int64_t> counts(n, 0);
    const int64_t samples = bounds.Samples();
    const int64_t every = std::max<int64_t>(samples / 10, 1000);
    const int64_t lastEnd = ends[m - 1];
    int64_t nextReport = 0; // absolute index of the next progress report
    auto reportUpTo = [&](int64_t index) {
        for (; progress && nextReport < index; nextReport += every)
            progress->SetPercent(static_cast<int>(nextReport * 100 / samples));
    };

    int k = 0;
    bool done = false;
    for (int64_t f = 0; f < bounds.Fragments() && !done; ++f) {
        const int64_t stamp = par.m_Timestamps[static_cast<size_t>(f)];
        const int64_t begin = bounds.Start(f);
        const int64_t points = bounds.Count(f);
        auto tickOf = [&](int64_t j) { return clock.Truncated(stamp, j); };
        int64_t j = 0;
        while (j < points) {
            const int64_t tick = tickOf(j);
            if (tick > lastEnd) {
                reportUpTo(begin + j + 1);
                done = true;
                break;
            }
            while (k < m && ends[k] < tick)
                ++k;
            if (tick < starts[k]) { // in a gap: go on at the interval's start
                const int64_t resume = starts[k];
                const int64_t next = FirstWhere(j + 1, points, [&](int64_t q) { return tickOf(q) >= resume; });
                reportUpTo(begin + next);
                j = next;
                continue;
            }
            const int64_t start = starts[k];
            const int64_t limit = static_cast<int64_t>(ends[k]) + 1;
            const int64_t within = bins.Of(tick - start);
            const int64_t stop = FirstWhere(j + 1, points, [&](int64_t q) {
                const int64_t t = tickOf(q);
                return t >= limit || bins.Of(t - start) != within;
            });
            // Samples past the interval's last bin (in seconds bins, one at
            // the end tick of an interval a whole number of bins long) are
            // not counted in the next interval's first bin.
            const int64_t b = base[static_cast<size_t>(k)] + within;
            if (within < inInterval[static_cast<size_t>(k)] && b >= 0 && b < static_cast<int64_t>(n)) {
                sums[static_cast<size_t>(b)] += pardata::SumRun(par.m_Samples.data() + begin + j,
                                                               static_cast<size_t>(stop - j));
                counts[static_cast<size_t>(b)] += stop - j;
            }
            reportUpTo(begin + stop);
            j = stop;
        }
    }
    for (size_t b = 0; b < n; ++b)
        if (counts[b] > 0)
            out[b] = par.RawToMV(static_cast<double>(sums[b]) / static_cast<double>(counts[b]));
}

} // namespace

void CPar::GetContBinAverages(int from, double bin, int count, std::vector<double>& out, const CPar* intervals,
                              std::vector<int>& valid) const
{
    if (!(bin > 0.0) || !std::isfinite(bin)) {
        out.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
        valid.assign(out.size(), 0);
        return;
    }
    BinAverages(*this, from, SecondsBins{m_Value, bin}, count, out, intervals, valid);
}

void CPar::GetContBinAveragesTicks(int from, int bin, int count, std::vector<double>& out, const CPar* intervals,
                                   std::vector<int>& valid) const
{
    if (bin <= 0) {
        out.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
        valid.assign(out.size(), 0);
        return;
    }
    BinAverages(*this, from, TickBins{bin}, count, out, intervals, valid);
}

void CPar::GetContBinAveragesInIntervals(const CPar* intervals, double bin, int count, std::vector<double>& out,
                                         IProgressReporting* progress) const
{
    if (!(bin > 0.0) || !std::isfinite(bin)) {
        out.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
        return;
    }
    BinAveragesInIntervals(*this, intervals, SecondsBins{m_Value, bin}, count, out, progress);
}

void CPar::GetContBinAveragesInIntervalsTicks(const CPar* intervals, int bin, int count, std::vector<double>& out,
                                              IProgressReporting* progress) const
{
    if (bin <= 0) {
        out.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
        return;
    }
    BinAveragesInIntervals(*this, intervals, TickBins{bin}, count, out, progress);
}
