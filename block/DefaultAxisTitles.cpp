#include "block/DefaultAxisTitles.h"

#include <cmath>

namespace {

// The unit a label multiplier turns seconds into.
const char* TimeSuffix(double m)
{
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
    return n >= 0 && static_cast<size_t>(n) < N ? table[n] : std::string();
}

const char* const kHistogramUnits[] = {"Counts/bin", "Probability", "Frequency (imp/sec)"};
// The same units where a second quantity shares the axis.
const char* const kSharedUnits[] = {"Counts per bin", "Probability", "Frequency (imp/sec)"};

// Histograms of spikes, of a signal (the other unit alone) or of both.
std::string HistogramTitle(int n, int units, bool spikes, bool signals, const char* other)
{
    if (signals && !spikes)
        return other;
    if (signals)
        return n >= 0 && n < units ? std::string(kSharedUnits[n]) + " / " + other : std::string();
    return n >= 0 && n < units ? std::string(kHistogramUnits[n]) : std::string();
}

} // namespace

std::string DefaultXAxisTitle(int type, const ParList& params, double multiplier)
{
    const std::string suffix = TimeSuffix(multiplier);
    switch (type) {
    case 1: return "ISI" + suffix;
    case 11: return "i-th ISI" + suffix;
    case 14:
    case 23: return "Frequency (Hz)";
    case 16: return "Princ. Comp.";
    case 17: return "PSTH Time" + suffix;
    case 21: {
        const int display = GetParameterInt(params, "Display", 0);
        if (display == 0 || display == 1)
            return "X (deg)";
        return display == 2 ? "Y (deg)" : std::string();
    }
    case 22: return "Epoch Number";
    default: return "Time" + suffix;
    }
}

std::string DefaultYAxisTitle(int type, const ParList& params, bool spikes, bool signals)
{
    const int n = GetParameterInt(params, "Normalization", type == 14 ? 2 : 0);
    switch (type) {
    case 0: {
        // The rate histogram has no probability line.
        const int line = n == 0 ? 0 : n == 1 ? 2 : -1;
        return HistogramTitle(line, 3, spikes, signals, "MilliVolts");
    }
    case 3:
    case 4: return HistogramTitle(n, 3, spikes, signals, "MilliVolts");
    case 2: return HistogramTitle(n, 3, spikes, signals, "Correlation");
    case 1: return Pick(kHistogramUnits, n);
    case 9: return "Frequency (imp/sec)";
    case 6: return GetParameterInt(params, "Histogram", 0) == 1 ? Pick(kHistogramUnits, n) : std::string(" ");
    case 8: return "Spikes";
    case 10: return "Interspike Interval (sec)";
    case 11: return "i+1-th ISI (sec)";
    case 12: {
        static const char* const kDistance[] = {"Dist. to the nearest spike (sec)",
                                                "Inverted dist. to the nearest spike (sec)"};
        return Pick(kDistance, GetParameterInt(params, "Distance", 0));
    }
    case 13: return "Trial Number";
    case 14: {
        static const char* const kSpectrum[] = {"Power Spectral Density", "Power Spectral Density (%)",
                                                "Power Spectral Density (dB)"};
        return Pick(kSpectrum, n);
    }
    case 15:
        return GetParameterInt(params, "Rate Hist. Units", 0) != 0 ? "Burst Rate (bursts/minute)"
                                                                    : "Burst Rate (bursts/sec)";
    case 16: return "Neuron Weight in P.C.";
    case 17: return "Window Time (sec)";
    case 18: return "Correlation";
    case 19:
        if (GetParameterInt(params, "CV Graph", 0) > 0 && GetParameterInt(params, "SD Graph", 0) == 0 &&
            GetParameterInt(params, "ISI Graph", 0) == 0)
            return "CV";
        return "Interval (msec)";
    case 21: {
        const int display = GetParameterInt(params, "Display", 0);
        if (display == 0)
            return "Y (deg)";
        return display == 1 || display == 2 ? "Time (sec)" : std::string();
    }
    case 22: return "Counts/epoch";
    case 23: return "Coherence";
    case 24:
    case 25: return "Frequency (Hz)";
    default: return " ";
    }
}
