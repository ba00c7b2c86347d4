/*
 * Compares the default titles of a graph's X and Y axes with tables of literal strings. Each case
 * passes a numeric analysis type and a small parameter list; the X title also depends on a unit
 * multiplier, the Y title on whether spikes, signals or both are drawn. The lists live in a helper
 * that frees its parameters when it goes out of scope, so it must outlive the call that reads it.
 */
#include "block/DefaultAxisTitles.h"

#include <gtest/gtest.h>

#include "document/Par.h"

namespace {

// A list of choice parameters given as (name, index) pairs.
struct Params {
    // Every parameter gets the same four placeholder choices, so a title can depend only on the
    // parameter's name and chosen index.
    explicit Params(std::initializer_list<std::pair<const char*, int>> values)
    {
        for (const auto& [name, index] : values)
            list.push_back(new CPar(name, index, "a\nb\nc\nd"));
    }
    ~Params() { DeleteParameters(list); }
    ParList list;
};

} // namespace

TEST(DefaultAxisTitles, XTitleUnitFollowsTheMultiplier)
{
    Params none({});
    const struct {
        int type;
        // Factor from seconds to the shown unit: 0.01667 is about 1/60 for minutes, 0.0002778
        // about 1/3600 for hours. 60.0 still expects seconds, and the frequency titles ignore the
        // factor.
        double multiplier;
        const char* title;
    } cases[] = {
        {0, 1000.0, "Time (ms)"},      {0, 60.0, "Time (sec)"},     {0, 1.0, "Time (sec)"},
        {0, 0.01667, "Time (min)"},    {5, 0.0002778, "Time (hr)"}, {1, 1000.0, "ISI (ms)"},
        {11, 1.0, "i-th ISI (sec)"},   {14, 1000.0, "Frequency (Hz)"}, {23, 1.0, "Frequency (Hz)"},
        {16, 1.0, "Princ. Comp."},     {17, 1000.0, "PSTH Time (ms)"}, {22, 1.0, "Epoch Number"},
        {21, 1.0, "X (deg)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultXAxisTitle(c.type, none.list, c.multiplier), c.title) << c.type << " " << c.multiplier;
    // Without "Display" type 21 is titled X, as the last row above shows; index 2 turns it to Y.
    Params yTime({{"Display", 2}});
    EXPECT_EQ(DefaultXAxisTitle(21, yTime.list, 1.0), "Y (deg)");
}

TEST(DefaultAxisTitles, YTitleByTypeNormalizationAndVariables)
{
    const struct {
        int type;
        // The same index reads differently by type: 1 is a probability for type 3 but a frequency
        // for type 0.
        int normalization;
        // With both set, the two titles are joined by " / "; with signals alone, only the signal's
        // part remains.
        bool spikes, signals;
        const char* title;
    } cases[] = {
        {3, 1, true, true, "Probability / MilliVolts"},
        {3, 0, true, true, "Counts per bin / MilliVolts"},
        {3, 2, true, false, "Frequency (imp/sec)"},
        {4, 0, false, true, "MilliVolts"},
        {0, 0, true, false, "Counts/bin"},
        {0, 1, true, false, "Frequency (imp/sec)"},
        {0, 1, true, true, "Frequency (imp/sec) / MilliVolts"},
        {0, 2, true, false, ""},
        {2, 1, true, true, "Probability / Correlation"},
        {2, 0, false, true, "Correlation"},
        {1, 1, true, false, "Probability"},
        {14, 0, true, false, "Power Spectral Density"},
        {14, 2, true, false, "Power Spectral Density (dB)"},
        {7, 0, true, false, " "},
        {22, 0, true, false, "Counts/epoch"},
    };
    for (const auto& c : cases) {
        Params p({{"Normalization", c.normalization}});
        EXPECT_EQ(DefaultYAxisTitle(c.type, p.list, c.spikes, c.signals), c.title)
            << c.type << " " << c.normalization;
    }
    Params none({});
    EXPECT_EQ(DefaultYAxisTitle(14, none.list, true, false), "Power Spectral Density (dB)"); // defaults to 2
    // Type 6 has a counted title only with "Histogram" set; without it a single blank is expected,
    // not an empty string.
    Params histogram({{"Histogram", 1}, {"Normalization", 2}});
    EXPECT_EQ(DefaultYAxisTitle(6, histogram.list, true, false), "Frequency (imp/sec)");
    EXPECT_EQ(DefaultYAxisTitle(6, none.list, true, false), " ");
    Params cv({{"CV Graph", 1}});
    EXPECT_EQ(DefaultYAxisTitle(19, cv.list, true, false), "CV");
    // With both graphs chosen, the interval title wins over "CV".
    Params cvAndIsi({{"CV Graph", 1}, {"ISI Graph", 1}});
    EXPECT_EQ(DefaultYAxisTitle(19, cvAndIsi.list, true, false), "Interval (msec)");
    Params minutes({{"Rate Hist. Units", 1}});
    EXPECT_EQ(DefaultYAxisTitle(15, minutes.list, true, false), "Burst Rate (bursts/minute)");
    Params inverted({{"Distance", 1}});
    EXPECT_EQ(DefaultYAxisTitle(12, inverted.list, true, false), "Inverted dist. to the nearest spike (sec)");
}
