/*
 * Checks how an axis gets its tick step, its decimals and the text of its labels. NiceTickStep
 * turns a range and a size into a step, MakeTickLabelFormat turns a step into a printf format, and
 * FormatTickLabel applies such a format to one value. Each is tested alone on literal inputs, so a
 * failure points at one function.
 */
#include "graphics/AxisTicks.h"

#include <clocale>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

TEST(NiceTickStep, StepMinorAndDecimals)
{
    struct Case {
        double min, max;
        int size;
        double step;
        int minor, decimals;
    };
    // Size matters only sometimes: 0..1 gives step 0.2 at size 4 and 0.5 at size 3, while 0..7
    // gives 2 at both 4 and 1.
    const Case cases[] = {
        {0, 1, 4, 0.2, 2, 1},      {0, 50, 4, 10, 5, 0},   {0, 7, 4, 2, 4, 0},     {0, 7, 1, 2, 4, 0},
        {0, 1, 3, 0.5, 5, 1},      {0, 3.5, 3, 1, 5, 0},   {-2, 2, 4, 1, 5, 0},  {10, 10.025, 4, 0.005, 5, 3},
        {0, 0.0009, 4, 0.0002, 4, 4}, {0, 2e6, 4, 5e5, 5, 0},
    };
    for (const Case& c : cases) {
        // No row expects these start values, so an output left unwritten fails its check.
        double step = 0;
        int minor = 0, decimals = -1;
        NiceTickStep(c.min, c.max, step, minor, decimals, c.size);
        EXPECT_NEAR(step, c.step, 1e-12 * c.step) << c.min << ".." << c.max;
        EXPECT_EQ(minor, c.minor) << c.min << ".." << c.max;
        EXPECT_EQ(decimals, c.decimals) << c.min << ".." << c.max;
    }
}

TEST(NiceTickStep, EmptyOrBrokenRangeStillGivesAStep)
{
    double step = 0;
    int minor = 0, decimals = 0;
    // An empty range gets 0.2, the step that 0..1 has at size 4.
    NiceTickStep(3, 3, step, minor, decimals, 4);
    EXPECT_DOUBLE_EQ(step, 0.2);
    NiceTickStep(0, INFINITY, step, minor, decimals, 4);
    EXPECT_GT(step, 0.0);
    NiceTickStep(NAN, 1, step, minor, decimals, 4);
    EXPECT_TRUE(std::isfinite(step));
}

TEST(MakeTickLabelFormat, DecimalsFromTheStep)
{
    // 1e-8 is the smallest step here with plain decimals; 1e-9 and NaN take the exponent form.
    const std::pair<double, const char*> cases[] = {
        {0.05, "%.2f"}, {1e-9, "%.5e"}, {5, "%.0f"}, {0.25, "%.2f"}, {2, "%.0f"}, {0.0005, "%.4f"}, {1e-8, "%.8f"},
        {NAN, "%.5e"},
    };
    for (const auto& [step, expected] : cases) {
        std::string format;
        MakeTickLabelFormat(step, format);
        EXPECT_EQ(format, expected) << step;
    }
}

TEST(MakeTickLabelFormat, IndependentOfTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the returned text, so it is copied first.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    std::string format;
    MakeTickLabelFormat(0.25, format);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(format, "%.2f");
}

TEST(FormatTickLabel, ZeroHasNoSignAndLongLabelsTakeTheExponentForm)
{
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // Length alone does not decide: 12000000 and 1234.125 both take eight characters, but only the
    // first turns to exponent form.
    const Case cases[] = {
        // A negative axis reaching zero.
        {"%.1f", -0.0, "0"},
        {"%.2f", -1e-17, "0"},
        {"%.0f", -0.4, "0"},
        {"%.5e", -0.0, "0.0e+00"},
        {"%.1f", -0.5, "-0.5"},
        // Long labels of small and large numbers.
        {"%.8f", 0.00000012, "1.2e-07"},
        {"%.6f", 0.000025, "2.5e-05"},
        {"%.6f", 0.00002, "2e-05"},
        {"%.6f", -0.000025, "-2.5e-05"},
        {"%.0f", 12000000.0, "1.2e+07"},
        // Short or ordinary labels stay plain.
        {"%.4f", 0.0005, "0.0005"},
        {"%.2f", 0.25, "0.25"},
        {"%.0f", 2000000.0, "2000000"},
        {"%.3f", 1234.125, "1234.125"},
        {"%.6f", 0.0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTickLabel(c.format, c.value), c.text) << c.format << " " << c.value;
}
