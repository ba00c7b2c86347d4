#include "analyses/PositionData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/Par.h"
#include "document/ParData.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/RandomAndSearch.h"

namespace {

// Ticks per sample; 0 when the rates do not give one.
double TicksPerSample(const CPar* var)
{
    const double r = var->m_Value / var->m_Y;
    return std::isfinite(r) && r > 0.0 ? r : 0.0;
}

void FixCoordinate(std::vector<float>& p, const std::vector<float>& p0, float bad, float threshold, int step,
                   const std::vector<int>& t, size_t i)
{
    auto near = [&](size_t k, int64_t limit) {
        const int64_t gap = k < i ? static_cast<int64_t>(t[i]) - t[k] : static_cast<int64_t>(t[k]) - t[i];
        return gap < limit;
    };
    const int64_t s = step;
    const size_t candidates[4] = {i - 2, i - 1, i + 1, i + 2};
    const int64_t limits[4] = {8 * s, 4 * s, 4 * s, 8 * s};
    double sum = 0.0;
    int c = 0;
    for (int q = 0; q < 4; ++q) {
        const size_t k = candidates[q];
        if (!near(k, limits[q]) || !(std::fabs(p0[k] - bad) > threshold * 0.25f))
            continue;
        sum += p[k];
        ++c;
    }
    if (c == 0)
        return;
    const double mean = sum / c;
    const double deviation = std::trunc(static_cast<double>(p0[i]) - mean);
    if (std::fabs(deviation) > threshold)
        p[i] = static_cast<float>(mean);
}

} // namespace

int GetPositionSampleTimes(const CPar* var, std::vector<int>& ticks, std::string& error)
{
    const pardata::FragmentBounds bounds(*var);
    const int64_t samples = bounds.Samples();
    if (samples == 0) {
        error = FormatString("Position variable '%s' has no data points.", var->m_Name.c_str());
        return 0;
    }
    const int64_t fragments = bounds.Fragments();
    const size_t before = ticks.size();
    if (fragments == samples) {
        ticks.insert(ticks.end(), var->m_Timestamps.begin(), var->m_Timestamps.end());
    } else {
        const double r = TicksPerSample(var);
        if (r > 0.0) {
            for (int64_t f = 0; f < fragments; ++f) {
                const int64_t start = var->m_Timestamps[static_cast<size_t>(f)];
                const int64_t first = bounds.Start(f);
                for (int64_t i = first; i < bounds.End(f); ++i)
                    ticks.push_back(pardata::ClampTick(
                        start + static_cast<int64_t>(std::trunc(static_cast<double>(i - first) * r))));
            }
        }
    }
    if (static_cast<int64_t>(ticks.size() - before) != samples) {
        ticks.resize(before);
        error = FormatString("Invalid fragment information in position variable '%s'", var->m_Name.c_str());
        return 0;
    }
    return 1;
}

void MarkPositionSamples(CQelDoc& doc, int from, int to, int filter, const std::vector<int>& ticks,
                         std::vector<int>& mask)
{
    mask.resize(ticks.size(), -1);
    auto inRange = [&](int t) { return from <= t && t <= to; };
    if (filter >= 1 && filter <= doc.GetIntervalCount()) {
        const CPar* var = doc.GetInterval(filter - 1);
        const size_t n = std::min(var->m_Timestamps.size(), var->m_Ends.size());
        for (size_t k = 0; k < n; ++k) {
            const auto first = std::lower_bound(ticks.begin(), ticks.end(), var->m_Timestamps[k]);
            const auto last = std::upper_bound(first, ticks.end(), var->m_Ends[k]);
            for (auto it = first; it < last; ++it)
                if (inRange(*it))
                    mask[static_cast<size_t>(it - ticks.begin())] = 0;
        }
        return;
    }
    for (size_t i = 0; i < ticks.size(); ++i)
        if (inRange(ticks[i]))
            mask[i] = 0;
}

int GetPositionStep(const CPar* var)
{
    const double r = TicksPerSample(var);
    if (var->m_Timestamps.size() != var->m_Samples.size()) {
        const double up = std::ceil(r);
        if (up > 1.0)
            return up < 2147483647.0 ? static_cast<int>(up) : 2147483647;
        return 1;
    }
    const double second = std::ceil(var->m_Value);
    const int64_t n = std::isfinite(second) && second > 0.0 ? static_cast<int64_t>(std::min(second, 4.0e18)) : 0;
    std::vector<int64_t> gaps;
    const std::vector<int32_t>& ts = var->m_Timestamps;
    for (size_t i = 1; i < ts.size(); ++i) {
        const int64_t d = static_cast<int64_t>(ts[i]) - ts[i - 1];
        if (d >= 1 && d < n)
            gaps.push_back(d);
    }
    std::sort(gaps.begin(), gaps.end());
    int64_t best = 0;
    size_t bestCount = 0;
    for (size_t i = 0; i < gaps.size();) {
        size_t j = i;
        while (j < gaps.size() && gaps[j] == gaps[i])
            ++j;
        if (j - i > bestCount) {
            bestCount = j - i;
            best = gaps[i];
        }
        i = j;
    }
    return static_cast<int>(best);
}

void FixPositions(int mode, int step, float badX, float badY, float threshold, const std::vector<int>& ticks,
                  std::vector<float>& x, std::vector<float>& y)
{
    const size_t n = std::min({ticks.size(), x.size(), y.size()});
    if (mode != 1 || n <= 4)
        return;
    const std::vector<float> x0 = x;
    const std::vector<float> y0 = y;
    for (size_t i = 2; i + 3 <= n; ++i) {
        FixCoordinate(x, x0, badX, threshold, step, ticks, i);
        FixCoordinate(y, y0, badY, threshold, step, ticks, i);
    }
}

int PreparePositionData(CQelDoc& doc, const ParList& params, std::vector<int>& ticks, std::vector<float>& x,
                        std::vector<float>& y, int* step, std::string& error)
{
    const int count = static_cast<int>(doc.m_Continuous.size());
    const int a = GetParameterInt(params, "X Position", 0);
    const int b = GetParameterInt(params, "Y Position", 0);
    if (a < 0 || a >= count || !doc.m_Continuous[static_cast<size_t>(a)]) {
        error = "Invalid X position variable.";
        return 0;
    }
    if (b < 0 || b >= count || !doc.m_Continuous[static_cast<size_t>(b)]) {
        error = "Invalid Y position variable.";
        return 0;
    }
    const CPar* xv = doc.m_Continuous[static_cast<size_t>(a)];
    const CPar* yv = doc.m_Continuous[static_cast<size_t>(b)];
    if (xv->m_Y != yv->m_Y) {
        error = "Position variables have different sampling rates.";
        return 0;
    }
    std::vector<int> xt;
    std::vector<int> yt;
    if (!GetPositionSampleTimes(xv, xt, error) || !GetPositionSampleTimes(yv, yt, error))
        return 0;

    double from = 0.0;
    double to = doc.GetEndTime();
    if (GetParameterInt(params, "Select Data", 0) != 0) {
        from = GetParameterDouble(params, "Select Data From (sec)", 0.0);
        to = GetParameterDouble(params, "Select Data To (sec)", to);
    }
    std::vector<int> mask;
    MarkPositionSamples(doc, doc.SecondsToTicks(from), doc.SecondsToTicks(to),
                        GetParameterInt(params, "Interval filter", 0), xt, mask);

    const int64_t tolerance = doc.SecondsToTicks(0.005);
    int last = -1;
    for (size_t j = 0; j < xt.size(); ++j) {
        if (mask[j] == -1)
            continue;
        int m = -1;
        if (j < yt.size() && std::llabs(static_cast<int64_t>(yt[j]) - xt[j]) < tolerance) {
            m = static_cast<int>(j);
        } else {
            const int nearest = FindNearestTimestampInVector(yt, xt[j]);
            if (nearest >= 0 && std::llabs(static_cast<int64_t>(yt[static_cast<size_t>(nearest)]) - xt[j]) < tolerance)
                m = nearest;
        }
        if (m < 0) {
            mask[j] = -1;
            continue;
        }
        if (last >= 0 && m == last) {
            error = "Unable to align X and Y position timestamps";
            return 0;
        }
        mask[j] = m;
        last = m;
    }

    const int mode = GetParameterInt(params, "Fix Positions", 0);
    const float threshold = static_cast<float>(GetParameterDouble(params, "Fix Threshold", 16.0));
    const float badX = static_cast<float>(GetParameterDouble(params, "Fix Bad X", 0.0));
    const float badY = static_cast<float>(GetParameterDouble(params, "Fix Bad Y", 0.0));
    std::vector<int> outTicks;
    std::vector<float> outX;
    std::vector<float> outY;
    for (size_t j = 0; j < xt.size(); ++j) {
        const int m = mask[j];
        if (m == -1)
            continue;
        const float px = static_cast<float>(xv->RawToMV(xv->m_Samples[j]));
        const float py = static_cast<float>(yv->RawToMV(yv->m_Samples[static_cast<size_t>(m)]));
        if (mode == 2 && (std::fabs(px - badX) < 0.00001f || std::fabs(py - badY) < 0.00001f))
            continue;
        outTicks.push_back(xt[j]);
        outX.push_back(px);
        outY.push_back(py);
    }
    const int positionStep = GetPositionStep(xv);
    if (mode == 1)
        FixPositions(1, positionStep, badX, badY, threshold, outTicks, outX, outY);
    ticks = std::move(outTicks);
    x = std::move(outX);
    y = std::move(outY);
    *step = positionStep;
    return 1;
}
