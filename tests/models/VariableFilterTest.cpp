#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "models/sheets/VariableFilter.h"

namespace {

struct PatternCase {
    const char* pattern;
    const char* name;
    bool match;
};

TEST(VariableFilter, NamePatterns)
{
    const PatternCase cases[] = {
        {"*", "sig001a", true},
        {"**", "x", true},
        {"sig*", "sig001a", true},
        {"sig*", "xsig001", false},
        {"*a", "sig001a", true},
        {"*a", "sig001b", false},
        {"*a", "aba", true},       // the name ends with the word
        {"s*1*a", "sig001a", true},
        {"s*a*1", "sig001a", false}, // pieces in order
        {"sig001a", "sig001a", true},
        {"sig001", "sig001a", false},
        {"Sig*", "sig001a", false}, // letter case counts
        {"*001*", "sig001a", true},
        {"ab*b", "ab", false},     // the last piece after the first
        {"ab*b", "abb", true},
        {"a*b", "ab", true},
        {"", "sig001a", false},    // an empty pattern matches nothing
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(MatchNamePattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(VariableFilter, LongPatternMatchesNothing)
{
    EXPECT_FALSE(MatchNamePattern(std::string(10000, '*'), "a"));
    EXPECT_TRUE(MatchNamePattern(std::string(127, '*'), "a"));
}

struct ConditionCase {
    const char* condition;
    double value;
    bool holds;
};

TEST(VariableFilter, Conditions)
{
    const ConditionCase cases[] = {
        {"> 0", 1, true},
        {"> 0", 0, false},
        {"> 0.", 0.5, true},
        {">0", 3, true},
        {"  >   0", 3, true},   // spaces anywhere change nothing
        {">= 0", 0, true},
        {"< 5", 4.9, true},
        {"< 5", 5, false},
        {"<= 5", 5, true},
        {"= 0", 0, true},
        {"= 0", 1, false},
        {"5", 5, false},        // a bare number: no operator
        {"> 5abc", 6, true},    // letters after the number are ignored
        {"> 5abc", 5, false},
        {"", 1, false},
        {">", 1, false},        // an operator alone
        {"> abc", 1, false},
        {"> 1e999", 1, false},  // does not fit a double
        {"> inf", 1, false},
        {"> nan", 1, false},
        {"> -2", -1, true},
        {"> +2", 3, true},
        {"> \t2", 3, true},     // tabs stay, the number reader skips them
        {"=> 2", 3, false},
    };
    for (const ConditionCase& c : cases)
        EXPECT_EQ(MatchCondition(c.condition, c.value), c.holds) << c.condition << " / " << c.value;
}

TEST(VariableFilter, ConditionsOnValuesOfNoDuration)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A count above 0 over 0 s is above any number.
    EXPECT_TRUE(MatchCondition("> 1000000", inf));
    EXPECT_FALSE(MatchCondition("> 0", nan));
    EXPECT_FALSE(MatchCondition(">= 0", nan));
}

TEST(VariableFilter, LongConditionIsFalse)
{
    EXPECT_FALSE(MatchCondition("> " + std::string(10000, '1'), 1e300));
    EXPECT_FALSE(MatchCondition(std::string(10000, ' ') + "> 0", 1));
}

} // namespace
