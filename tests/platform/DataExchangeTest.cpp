/*
 * Checks how numbers become field text and how such text is read back. The Parse functions take a
 * text only as a whole and leave the target alone when they refuse it; the Read functions add a
 * range and a message for the user. A refused entry therefore never costs the value held before.
 */
#include "platform/DataExchange.h"

#include <gtest/gtest.h>

#include <string>

TEST(DataExchange, NumbersShowFifteenSignificantDigits)
{
    EXPECT_EQ(FormatDdxNumber(0.5), "0.5");
    EXPECT_EQ(FormatDdxNumber(100.0), "100");
    // The sum is 0.30000000000000004 as a double; fifteen digits round that away.
    EXPECT_EQ(FormatDdxNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatDdxNumber(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(FormatDdxNumber(1e-9), "1e-09");
    EXPECT_EQ(FormatDdxInteger(-42), "-42");
}

TEST(DataExchange, NumberFieldsReadOnlyWholeNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5},   {"  -3 ", true, -3.0},  {"1e3", true, 1000.0}, {".5", true, 0.5},
        {"", false, 0},         {"   ", false, 0},      {"abc", false, 0},     {"12abc", false, 0},
        {"1e999", false, 0},    {"inf", false, 0},      {"nan", false, 0},     {"0x10", false, 0},
        {"1 2", false, 0},      {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -7, so finding it afterwards proves that a refused text wrote nothing.
        double value = -7.0;
        EXPECT_EQ(ParseDdxNumber(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7.0) << c.text;
    }
    double value = 1.0;
    // A thousand nines exceed the largest double, about 1.8e308, and must be refused rather than
    // read as infinity.
    EXPECT_FALSE(ParseDdxNumber(std::string(1000, '9'), value));
    EXPECT_FALSE(ParseDdxNumber(std::string(1000, 'x'), value));
    EXPECT_EQ(value, 1.0);
}

TEST(DataExchange, IntegerFieldsReadOnlyWholeIntegers)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // 2147483647 is the largest int and is taken; one more is refused, not wrapped or clamped.
    const Case cases[] = {
        {"12", true, 12},   {" -3 ", true, -3},        {"+7", true, 7},           {"2147483647", true, 2147483647},
        {"1.5", false, 0},  {"2147483648", false, 0}, {"", false, 0},            {"-", false, 0},
        {"12a", false, 0},  {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        int value = -7;
        EXPECT_EQ(ParseDdxInteger(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
    }
    int value = 3;
    EXPECT_FALSE(ParseDdxInteger(std::string(1000, '1'), value));
}

TEST(DataExchange, RangeChecksGiveTheFrameworkTexts)
{
    std::string message;
    double value = 0.5;
    // 150 is a number, so the message names the range; a text that is no number gets the shorter
    // message.
    EXPECT_FALSE(ReadDdxNumber("150", DdxRange(0, 100), value, message));
    EXPECT_EQ(message, "Please enter a number between 0 and 100.");
    EXPECT_EQ(value, 0.5);
    EXPECT_FALSE(ReadDdxNumber("x", DdxRange(0, 100), value, message));
    EXPECT_EQ(message, "Please enter a number.");
    EXPECT_FALSE(ReadDdxNumber("1e999", {}, value, message));
    EXPECT_EQ(message, "Please enter a number.");
    // The bounds belong to the range, and success empties the message left by the failure before.
    EXPECT_TRUE(ReadDdxNumber("100", DdxRange(0, 100), value, message));
    EXPECT_EQ(value, 100.0);
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(ReadDdxNumber("1e6", {}, value, message));
    // The bounds in the message are written in short form: 1e-9 as 1e-09, 1e8 as 100000000.
    EXPECT_FALSE(ReadDdxNumber("1e-10", DdxRange(1e-9, 1e8), value, message));
    EXPECT_EQ(message, "Please enter a number between 1e-09 and 100000000.");

    int count = 5;
    EXPECT_FALSE(ReadDdxInteger("1", DdxRange(2, 1000), count, message));
    EXPECT_EQ(message, "Please enter an integer between 2 and 1000.");
    // 2.5 lies between 2 and 1000 but is no integer, so the range is not mentioned.
    EXPECT_FALSE(ReadDdxInteger("2.5", DdxRange(2, 1000), count, message));
    EXPECT_EQ(message, "Please enter an integer.");
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(ReadDdxInteger("1000", DdxRange(2, 1000), count, message));
    EXPECT_EQ(count, 1000);
}
