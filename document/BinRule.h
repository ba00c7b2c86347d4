#pragma once
// Which bin holds a tick where the bin is given in seconds and is no whole
// number of ticks: the one rule behind every seconds-form bin index, bin
// count and count of bins before lag zero, in the analyses and in the
// variables' own bin counts and averages.
//
// The quotient of a tick offset in seconds by the bin is formed in doubles,
// and for a tick exactly on a bin edge it lands a rounding beside the whole
// number: 9 ticks at 1000 ticks per second over a 1.5 ms bin come out as
// 5.999999999999999, whose floor counted the tick one bin early (and
// 0.07 / 0.0025 = 28.000000000000004 made a 29th bin). A quotient within a
// few ulps of a whole number is therefore taken as that number before it is
// floored, rounded up or truncated. A quotient that is truly not whole lies
// far further from one: with a bin of p/q ticks (1.5 ms at 1 kHz is 3/2) at
// least 1/p, against a few ulps of quotients below 2^31. The sample clock
// (SampleClock.h) takes its sample counts by the same rule.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace binrule {

// x, or the whole number within a few ulps of it. scale is the size of the
// operands x was formed from (at least |x|): their roundings are what x may
// be off by.
inline double SnapToWhole(double x, double scale)
{
    const double whole = std::nearbyint(x);
    return std::fabs(x - whole) <= 4.0 * DBL_EPSILON * scale ? whole : x;
}
inline double SnapToWhole(double x)
{
    return SnapToWhole(x, std::fabs(x));
}

// a / b, for a time and a bin in seconds.
inline double Quotient(double a, double b)
{
    return SnapToWhole(a / b);
}

// (hi - lo) / bin: lo and hi bring their own roundings at their own size,
// which the difference can leave larger than an ulp of the quotient.
inline double SpanQuotient(double lo, double hi, double bin)
{
    const double q = (hi - lo) / bin;
    return SnapToWhole(q, std::max(std::fabs(q), (std::fabs(lo) + std::fabs(hi)) / std::fabs(bin)));
}

// A tick offset in seconds (ticks / frequency) over a bin in seconds.
inline double TickQuotient(int64_t ticks, double frequency, double bin)
{
    return SnapToWhole(static_cast<double>(ticks) / frequency / bin);
}

// The bin of a tick offset: bins are closed on the left, open on the right.
inline double TickBin(int64_t ticks, double frequency, double bin)
{
    return std::floor(TickQuotient(ticks, frequency, bin));
}

// The bins a stretch of ticks takes: the quotient rounded up.
inline double TickBinCount(int64_t ticks, double frequency, double bin)
{
    return std::ceil(TickQuotient(ticks, frequency, bin));
}

} // namespace binrule
