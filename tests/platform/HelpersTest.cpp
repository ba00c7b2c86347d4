/*
 * Checks small helpers for rounding, number and text handling, statistics and messages, mostly by
 * tables of inputs and expected results. The parsers return 1 or 0 and also write a value on
 * failure, so the tables state both. The helpers for keys and messages go through a fake
 * application object, which must exist before they are called: the test sets its keys and answer
 * and then looks at what it recorded.
 */
#include "platform/Helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/support/FakeAppServices.h"

TEST(Helpers, RoundHalfUp)
{
    // Halves go upwards, not away from zero: -2.5 becomes -2, while -2.6 becomes -3. Values beyond
    // an int stop at its ends, and NaN gives 0.
    const struct {
        double x;
        int expected;
    } cases[] = {{0.49999999, 0}, {0.5, 1},  {-0.5, 0},        {-0.51, -1},     {2.5, 3},
                 {-2.5, -2},      {-2.6, -3}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {NAN, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToNearest(c.x), c.expected) << c.x;
        // RoundHalfUp is compared only where the expected int was not clamped; at 1e12 the table
        // holds INT_MAX, which is not the rounded double.
        if (!std::isnan(c.x) && std::fabs(c.x) < 1e9) {
            EXPECT_EQ(RoundHalfUp(c.x), static_cast<double>(c.expected)) << c.x;
        }
    }
}

TEST(Helpers, NumberTexts)
{
    std::string s;
    const struct {
        double seconds;
        const char* text;
    } hms[] = {{0.2, "0:00:01"}, {NAN, "0:00:01"}, {3725.9, "1:02:05"}, {1e10, "2777777:46:40"}};
    // Fractions are dropped: 3725.9 is 3600 + 2 * 60 + 5, so 1:02:05. Less than a second, or NaN,
    // shows as one second, and the hours may take more than two digits.
    for (const auto& c : hms) {
        FormatSecondsHms(c.seconds, s);
        EXPECT_EQ(s, c.text) << c.seconds;
    }

    const struct {
        const char* in;
        const char* out;
    } trims[] = {{"10", "10"},          {"0.000", "0"}, {"1.500", "1.5"},
                 {"2.000", "2"},        {"2.500e+003", "2.5e+003"}, {"2.000e+003", "2.0e+003"},
                 {"1.500E+003", "1.500E+003"}, {"-0.0100", "-0.01"}};
    // A point with only zeros behind it goes too, but before a small e one zero stays: 2.000e+003
    // becomes 2.0e+003. With a capital E the text is left alone.
    for (const auto& c : trims) {
        s = c.in;
        TrimTrailingZeros(s);
        EXPECT_EQ(s, c.out) << c.in;
    }

    const struct {
        double x;
        const char* text;
    } autos[] = {{0.0, "0.000000"},      {-0.00005, "-0.00005000000"}, {1e-9, "1.000000e-009"},
                 {1.5, "1.500000"},      {-2.5e-8, "-2.500000e-008"},  {0.0001, "0.000100"},
                 {1e-7, "0.00000010000"}};
    // Small values get more decimals first, 11 for 1e-7, and only smaller ones such as 2.5e-8 get
    // an exponent, written with three digits.
    for (const auto& c : autos) {
        FormatNumberAuto(c.x, s);
        EXPECT_EQ(s, c.text) << c.x;
    }
}

TEST(Helpers, ParseDoubleStrict)
{
    const struct {
        const char* text;
        int result;
        double value; // NaN: must be NaN
    } cases[] = {{" 12.5 \t", 1, 12.5}, {"1e3", 1, 1000.0}, {"", 0, NAN},      {"   ", 1, 0.0},
                 {"+.0", 1, 0.0},       {"-0", 1, 0.0},     {"0.000", 1, 0.0}, {".0", 1, 0.0},
                 {"abc", 0, NAN},       {".", 0, NAN},      {"1.5x", 0, 1.5},  {"-7.25", 1, -7.25},
                 {"0x", 0, 0.0},        {"inf", 0, NAN},    {"-infinity", 0, NAN}, {"nan", 0, NAN},
                 {"0x10", 0, 0.0},      {"1e", 0, 1.0},     {"2.5E-1", 1, 0.25}};
    for (const auto& c : cases) {
        // No row expects 99, so a value left unwritten would show. A failed read gives NaN when no
        // number was found and otherwise the part read: 1.5x returns 0 with 1.5.
        double v = 99.0;
        EXPECT_EQ(ParseDoubleStrict(c.text, v), c.result) << '"' << c.text << '"';
        // NaN is not equal to itself, so it needs its own check.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << c.text;
        else
            EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(Helpers, ParseIntStrict)
{
    const struct {
        const char* text;
        int result;
        int value;
    } cases[] = {{"", 1, 0},         {"  ", 0, 0},     {"-007", 1, -7}, {"0", 1, 0},
                 {"000", 1, 0},      {"-0", 1, 0},     {"a", 0, 0},     {"12abc", 1, 12},
                 {"1.5", 1, 1},      {" 42", 1, 42},   {"0a", 0, 0},    {"99999999999", 0, INT_MAX},
                 {"-99999999999", 0, INT_MIN}};
    // Unlike ParseDoubleStrict, the empty text succeeds here and blanks alone fail. Trailing text
    // is ignored after 12 but not after 0, and a number too large returns 0 with the nearest int.
    for (const auto& c : cases) {
        int v = 99;
        EXPECT_EQ(ParseIntStrict(c.text, v), c.result) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(Helpers, NamesAndSplitting)
{
    const struct {
        const char* in;
        const char* out;
    } cuts[] = {{"Neuron01 [120]", "Neuron01"}, {"Name[3]", "Name"}, {" lead", ""}, {"plain", "plain"}};
    // The cut comes at the first blank or bracket, so a leading blank leaves nothing.
    for (const auto& c : cuts) {
        std::string s = c.in;
        CutNameAtBlank(s);
        EXPECT_EQ(s, c.out);
    }
    std::vector<std::string> parts{"keep"};
    // Each character of the second text separates, empty pieces are dropped, and the pieces are
    // added behind what the list already holds.
    SplitText(",a,,b;c;", ",;", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"keep", "a", "b", "c"}));
    parts.clear();
    SplitText(";;;", ";", parts);
    EXPECT_TRUE(parts.empty());
}

TEST(Helpers, CaseAndBlanks)
{
    // Only ASCII letters change: the bytes of a UTF-8 character stay as they are.
    EXPECT_EQ(UpperCase("ab.Qtp_\xC3\xA9z"), "AB.QTP_\xC3\xA9Z");
    const struct {
        const char* in;
        const char* blanks;
        const char* out;
    } trims[] = {
        {" \ta b\t ", " \t", "a b"}, {"\nkey\r\n", " \t", "\nkey\r\n"}, {"\nkey\r\n", " \t\r\n", "key"},
        {"\t x \t", " ", "\t x \t"},  {" \t ", " \t", ""},                  {"", " \t", ""},
    };
    // Only the characters named are removed, and only at the ends: with a blank alone, a text that
    // begins and ends with tabs stays as it is.
    for (const auto& t : trims)
        EXPECT_EQ(Trim(t.in, t.blanks), t.out) << t.in;
    EXPECT_EQ(Trim("  spaces and tabs\t"), "spaces and tabs");
}

TEST(Helpers, SmallStatistics)
{
    double mean, sd;
    MeanAndSd({}, mean, sd);
    EXPECT_TRUE(std::isnan(mean) && std::isnan(sd));
    MeanAndSd({3.0}, mean, sd);
    EXPECT_EQ(mean, 3.0);
    // The spread divides by n - 1, which is 0 for a single value.
    EXPECT_TRUE(std::isnan(sd));
    MeanAndSd({1, 2, 3, 4}, mean, sd);
    EXPECT_DOUBLE_EQ(mean, 2.5);
    // The squared distances from 2.5 add up to 5, divided by 4 - 1.
    EXPECT_DOUBLE_EQ(sd, std::sqrt(5.0 / 3.0));
    // Large equal values: the spread is 0, not NaN.
    MeanAndSd({1e9 + 0.1, 1e9 + 0.1, 1e9 + 0.1}, mean, sd);
    EXPECT_EQ(sd, 0.0);

    // The end of the first range is excluded, that of the second included: 0 to 10 against 5 to 20
    // shares 5..9, and against -5 to 3 shares 0..3, which is 4.
    EXPECT_EQ(RangeOverlapLength(0, 10, 5, 20), 5);
    EXPECT_EQ(RangeOverlapLength(0, 10, 10, 20), 0);
    EXPECT_EQ(RangeOverlapLength(0, 10, -5, 3), 4);
    EXPECT_EQ(RangeOverlapLength(5, 6, 5, 5), 1);
    EXPECT_EQ(RangeOverlapLength(INT_MIN, INT_MIN, 0, 1), 0);

    std::vector<int> order{7};
    SortIndices(std::vector<int>{}, order);
    // An empty input leaves the index list as it was.
    EXPECT_EQ(order, std::vector<int>{7});
    const int values[] = {30, 10, 20, -5};
    SortIndices(values, 4, order);
    // The result holds positions, not values: -5 stands at 3, 10 at 1, 20 at 2 and 30 at 0.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0}));

    // The difference of these two does not fit an int, so a comparison by subtraction would give
    // the wrong sign.
    const int lo = INT_MIN, hi = INT_MAX;
    EXPECT_LT(CompareInts(&lo, &hi), 0);
    EXPECT_GT(CompareInts(&hi, &lo), 0);
    EXPECT_EQ(CompareInts(&hi, &hi), 0);
}

TEST(Helpers, KeysAndMessagesGoThroughTheApplication)
{
    FakeAppServices app;
    app.m_Keys = kKeyCtrl;
    EXPECT_EQ(IsOnlyCtrlDown(), 1);
    app.m_Keys = kKeyCtrl | kKeyShift;
    // Ctrl must be the only key held; testing its bit alone would accept Ctrl with Shift.
    EXPECT_EQ(IsOnlyCtrlDown(), 0);
    app.m_Keys = 0;
    EXPECT_EQ(IsOnlyCtrlDown(), 0);

    ShowMessage("Value %s is %d%%", "100%d", 5);
    ASSERT_EQ(app.m_Messages.size(), 1u);
    // The argument's own %d appears unchanged: the text is formatted once, not again on its way to
    // the message.
    EXPECT_EQ(app.m_Messages[0].text, "Value 100%d is 5%");
    EXPECT_EQ(app.m_Messages[0].icon, kIconExclamation);

    app.m_Answer = kAnswerNo;
    EXPECT_EQ(AskYesNo("Delete?"), kAnswerNo);
    EXPECT_EQ(app.m_Questions, std::vector<std::string>{"Delete?"});
}

// Every line of a note in the log carries the program's name.
TEST(Helpers, PrefixedLines)
{
    struct Case {
        const char* text;
        const char* lines;
    };
    const Case cases[] = {
        {"one", "V: one\n"},
        {"one\ntwo", "V: one\nV: two\n"},
        {"one\r\ntwo\n", "V: one\nV: two\n"},
        {"one\n\nthree", "V: one\nV: \nV: three\n"},
        {"", "V: \n"},
    };
    // A final line break opens no further line and \r is dropped, but an empty text still gives
    // one prefixed line.
    for (const Case& c : cases)
        EXPECT_EQ(PrefixedLines("V: ", c.text), c.lines) << c.text;
}
