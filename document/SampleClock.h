#pragma once
// Ticks of the samples of a sampled variable (continuous or waveform) and
// samples in a stretch of ticks: the conversions between the tick clock
// (m_Value ticks per second) and the sample clock (m_Y samples per second).
//
// Where a sample takes a whole number of ticks, as it does in nearly every
// recording, both directions are computed in integers and are exact. Where
// it does not, the quotient is formed in one division and a result within a
// few ulps of a whole number is taken as that number (the bin rule of
// BinRule.h): seconds times a rate in doubles lands just beside a whole
// number often enough (4094 / 1000 * 1000 is 4094.0000000000005) that
// rounding it up would miss the sample lying exactly on the tick.

#include <cmath>
#include <cstdint>

#include "document/BinRule.h"
#include "document/Par.h"
#include "document/ParData.h"

class SampleClock {
public:
    explicit SampleClock(const CPar& par) : SampleClock(par.m_Value, par.m_Y) {}
    SampleClock(double frequency, double rate) : m_rate(rate), m_frequency(frequency)
    {
        // A whole number k of ticks per sample: j / rate * frequency is then
        // j * k within three roundings, under half a tick while j * k stays
        // below 2^50, and the rounded tick is exactly stamp + j * k.
        const double k = Valid() ? m_frequency / m_rate : 0.0;
        if (k >= 1.0 && k <= 1.0e6 && k == std::floor(k) && k * m_rate == m_frequency) {
            m_step = static_cast<int64_t>(k);
            m_exactBelow = (int64_t{1} << 50) / m_step;
        }
    }

    bool Valid() const
    {
        return m_rate > 0.0 && m_frequency > 0.0 && std::isfinite(m_rate) && std::isfinite(m_frequency);
    }
    // Whole ticks per sample, 0 when a sample takes no whole number of ticks.
    int64_t Step() const { return m_step; }

    // Tick of sample j after stamp, rounded half up: SecondsToTicks(j / rate) + stamp.
    int64_t Rounded(int64_t stamp, int64_t j) const
    {
        if (j >= 0 && j < m_exactBelow)
            return stamp + j * m_step;
        const double ticks = static_cast<double>(j) / m_rate * m_frequency;
        const double f = std::floor(ticks);
        return stamp + pardata::WholeTicks(ticks - f >= 0.5 ? f + 1.0 : f);
    }
    // Tick of sample j after stamp, truncated: trunc(j * frequency / rate) + stamp.
    int64_t Truncated(int64_t stamp, int64_t j) const
    {
        if (j >= 0 && j < m_exactBelow)
            return stamp + j * m_step;
        return stamp + pardata::WholeTicks(std::trunc(Snapped(static_cast<double>(j) * m_frequency / m_rate)));
    }

    // Sample periods in a stretch of ticks, rounded up: the index of the
    // first sample at or after a tick that lies `ticks` after a fragment's
    // first sample.
    int64_t CeilSamples(int64_t ticks) const
    {
        if (m_step > 0)
            return ticks >= 0 ? (ticks + m_step - 1) / m_step : -(-ticks / m_step);
        return pardata::WholeTicks(std::ceil(Snapped(Samples(ticks))));
    }
    // The same rounded down: the index of the last sample at or before it.
    int64_t FloorSamples(int64_t ticks) const
    {
        if (m_step > 0)
            return ticks >= 0 ? ticks / m_step : -((-ticks + m_step - 1) / m_step);
        return pardata::WholeTicks(std::floor(Snapped(Samples(ticks))));
    }
    // The same truncated toward zero.
    int64_t TruncSamples(int64_t ticks) const { return ticks >= 0 ? FloorSamples(ticks) : CeilSamples(ticks); }

private:
    double Samples(int64_t ticks) const
    {
        if (!Valid())
            return 0.0;
        // The product first: whole ticks times a whole rate is exact, and one
        // division then rounds once.
        return static_cast<double>(ticks) * m_rate / m_frequency;
    }
    static double Snapped(double x) { return binrule::SnapToWhole(x); }

    double m_rate;
    double m_frequency;
    int64_t m_step = 0;       // whole ticks per sample, when they are
    int64_t m_exactBelow = 0; // samples below this take their tick by m_step
};
