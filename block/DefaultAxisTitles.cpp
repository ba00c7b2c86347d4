/*
 * Builds the default axis titles from the title rule in the analysis type's descriptor, the
 * current parameters and, for Y, the kinds of variable shown. Each public function looks up the
 * descriptor and switches on its rule; a rule that needs no choice falls out of the switch to the
 * common return at the end. Choices read from parameters that match no known line mostly give an
 * empty title. Nothing is kept between calls.
 */
#include "block/DefaultAxisTitles.h"

#include <cmath>

#include "analyses/AnalysisDescriptors.h"
#include "analyses/ParameterNames.h"

namespace {

// The unit a label multiplier turns seconds into.
const char* TimeSuffix(double m)
{
    // The multipliers for minutes and hours are rounded forms of 1/60 and 1/3600, so they are
    // compared within a tolerance; an exact 1/60 still matches 0.01667. Any other multiplier, 1.0
    // included, reads as seconds.
    if (std::fabs(m - 1000.0) < 0.1)
        return " (ms)";
    if (std::fabs(m - 0.01667) < 0.0001)
        return " (min)";
    if (std::fabs(m - 0.0002778) < 0.00001)
        return " (hr)";
    return " (sec)";
}

// Line n of a fixed table; empty outside it.
template <size_t N>
std::string Pick(const char* const (&table)[N], int n)
{
    // The index comes from a parameter and may lie outside the table, so it is checked before use.
    return n >= 0 && static_cast<size_t>(n) < N ? table[n] : std::string();
}

const char* const kHistogramUnits[] = {"Counts/bin", "Probability", "Frequency (imp/sec)"};
// The same units where a second quantity shares the axis.
const char* const kSharedUnits[] = {"Counts per bin", "Probability", "Frequency (imp/sec)"};

// Histograms of spikes, of a signal (the other unit alone) or of both.
std::string HistogramTitle(int n, int units, bool spikes, bool signals, const char* other)
{
    // A signal alone has no count units, so its title ignores n, even one out of range.
    if (signals && !spikes)
        return other;
    // With both kinds shown the two units are joined: n of 1 and "MilliVolts" give "Probability /
    // MilliVolts". The units argument must not exceed the length of either table.
    if (signals)
        return n >= 0 && n < units ? std::string(kSharedUnits[n]) + " / " + other : std::string();
    return n >= 0 && n < units ? std::string(kHistogramUnits[n]) : std::string();
}

} // namespace

std::string DefaultXAxisTitle(int type, const ParList& params, double multiplier)
{
    const AnalysisDescriptor& d = DescribeAnalysis(type);
    const std::string suffix = TimeSuffix(multiplier);
    switch (d.m_XTitleRule) {
    // Leaves the switch for the return at the end, which puts the unit after "Time": a multiplier
    // of 1000 gives "Time (ms)".
    case XTitleRule::Time: break;
    case XTitleRule::Text: return d.m_XTitle;
    case XTitleRule::TextAndUnit: return d.m_XTitle + suffix;
    case XTitleRule::Display: {
        const int display = GetParameterInt(params, ParamName::kDisplay, 0);
        if (display == 0 || display == 1)
            return "X (deg)";
        return display == 2 ? "Y (deg)" : std::string();
    }
    }
    return "Time" + suffix;
}

std::string DefaultYAxisTitle(int type, const ParList& params, bool spikes, bool signals)
{
    using namespace ParamName;
    const AnalysisDescriptor& d = DescribeAnalysis(type);
    // A missing normalization reads as the decibel line for a spectrum and as the first line for
    // the other rules.
    const int n = GetParameterInt(params, kNormalization, d.m_YTitleRule == YTitleRule::Spectrum ? 2 : 0);
    switch (d.m_YTitleRule) {
    case YTitleRule::Text: break;
    case YTitleRule::RateHistogram: {
        // The rate histogram has no probability line.
        const int line = n == 0 ? 0 : n == 1 ? 2 : -1;
        return HistogramTitle(line, 3, spikes, signals, "MilliVolts");
    }
    case YTitleRule::Histogram: return HistogramTitle(n, 3, spikes, signals, d.m_YTitle);
    case YTitleRule::IntervalUnits: return Pick(kHistogramUnits, n);
    case YTitleRule::PerieventRaster:
        // Without its histogram the raster has no Y unit; the title is then one space, not an
        // empty string.
        return GetParameterInt(params, kHistogram, 0) == 1 ? Pick(kHistogramUnits, n) : std::string(" ");
    case YTitleRule::Distance: {
        static const char* const kDistanceTitles[] = {"Dist. to the nearest spike (sec)",
                                                "Inverted dist. to the nearest spike (sec)"};
        return Pick(kDistanceTitles, GetParameterInt(params, kDistance, 0));
    }
    case YTitleRule::Spectrum: {
        static const char* const kSpectrum[] = {"Power Spectral Density", "Power Spectral Density (%)",
                                                "Power Spectral Density (dB)"};
        return Pick(kSpectrum, n);
    }
    case YTitleRule::BurstRate:
        return GetParameterInt(params, kRateHistUnits, 0) != 0 ? "Burst Rate (bursts/minute)"
                                                               : "Burst Rate (bursts/sec)";
    case YTitleRule::Regularity:
        // "CV" stands only when that graph is the sole one on; with the SD or ISI graph also on,
        // the axis is titled in milliseconds.
        if (GetParameterInt(params, kCvGraph, 0) > 0 && GetParameterInt(params, kSdGraph, 0) == 0 &&
            GetParameterInt(params, kIsiGraph, 0) == 0)
            return "CV";
        return "Interval (msec)";
    case YTitleRule::Display: {
        const int display = GetParameterInt(params, kDisplay, 0);
        // Display 0 puts Y position on this axis. Displays 1 and 2 put time here, and their X
        // title names the position: X for 1, Y for 2.
        if (display == 0)
            return "Y (deg)";
        return display == 1 || display == 2 ? "Time (sec)" : std::string();
    }
    }
    return d.m_YTitle;
}
