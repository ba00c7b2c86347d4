/*
 * Checks CPar, a parameter object whose m_Type decides which of its value fields and arrays are in
 * use, from construction through text conversion, statistics and cloning to sorting by channel and
 * unit. Many of the tests walk a local table of cases in a loop, with SCOPED_TRACE putting the
 * current row into a failure message. Tables that hold factories make a fresh object for each row,
 * while the choice tests and SetValueFromText reuse objects, so there a row can see what an
 * earlier one left behind. The random vector test also depends on the shared generator, which it
 * seeds itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../support/FakeAppServices.h"
#include "document/Par.h"
#include "platform/RandomAndSearch.h"

namespace {

// The type, name, text, m_IntValue and m_Value are left to the caller, which checks them itself.
// EXPECT is used rather than ASSERT so that one wrong default does not hide the others.
void ExpectDefaultScalars(const CPar& p)
{
    EXPECT_EQ(p.m_pObject, nullptr);
    EXPECT_EQ(p.m_ExtraInt, 0);
    EXPECT_EQ(p.m_Low, 0.0);
    EXPECT_EQ(p.m_High, 1.0);
    EXPECT_EQ(p.m_Extra1, 0.5);
    EXPECT_EQ(p.m_Extra2, 0.0);
    EXPECT_EQ(p.m_Extra3, 1.0);
    EXPECT_EQ(p.m_Extra4, 0.0);
    EXPECT_EQ(p.m_Extra5, 1.0);
    EXPECT_EQ(p.m_Extra6, 0.0);
    EXPECT_EQ(p.m_Extra7, 1.0);
    EXPECT_EQ(p.m_X, 0.0);
    EXPECT_EQ(p.m_Y, 1.0);
    EXPECT_EQ(p.m_ADFactor, 1.0);
    EXPECT_EQ(p.m_MVOffset, 0.0);
    EXPECT_EQ(p.m_PointsPerWave, 0);
    EXPECT_EQ(p.m_Selected, 0);
    EXPECT_EQ(p.m_MaxLength, 0);
    EXPECT_EQ(p.m_IsNeuron, 0);
    EXPECT_EQ(p.m_Channel, 0);
    EXPECT_EQ(p.m_Unit, 0);
    // NaN compares unequal even to itself, so EXPECT_EQ could not test these three fields.
    EXPECT_TRUE(std::isnan(p.m_MinRaw));
    EXPECT_TRUE(std::isnan(p.m_MaxRaw));
    EXPECT_TRUE(std::isnan(p.m_MeanMV));
    EXPECT_EQ(p.m_pVar, nullptr);
    EXPECT_EQ(p.m_pRefVar, nullptr);
    EXPECT_EQ(p.m_pAuto, nullptr);
    EXPECT_TRUE(p.m_SubValues.empty());
}

} // namespace

// A default object can be made directly or by class name through CRuntimeClass, and both ways must
// give a PAR_TEXT parameter.
TEST(Par, DefaultIsUnnamedTextWithTableDefaults)
{
    CPar p;
    EXPECT_EQ(p.m_Type, PAR_TEXT);
    EXPECT_EQ(p.m_Name, "(unnamed)");
    EXPECT_EQ(p.m_Text, "");
    EXPECT_EQ(p.m_IntValue, 0);
    EXPECT_EQ(p.m_Value, 0.0);
    ExpectDefaultScalars(p);

    // CreateObject hands back a base class pointer, which the unique_ptr takes over. The
    // dynamic_cast is asserted first, so the static_cast below it runs only on a real CPar.
    std::unique_ptr<CObject> created(CRuntimeClass::CreateObject("CPar"));
    ASSERT_NE(dynamic_cast<CPar*>(created.get()), nullptr);
    EXPECT_EQ(static_cast<CPar*>(created.get())->m_Type, PAR_TEXT);
    const CRuntimeClass* cls = CRuntimeClass::FromName("CPar");
    // ASSERT ends the test if the lookup by name fails, because the next lines dereference cls.
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetSchema(), 256u);
    EXPECT_TRUE(cls->IsVersionable());
    EXPECT_EQ(p.GetAutoDispatch(1), nullptr);
}

// The overloads are told apart by argument types alone: ("n", 2.5) gives a number, ("i", 42) an
// integer, ("s", 3, 2.0) an integer with a number and ("ts", 40000.0, 2) timestamps. Changing a
// literal or dropping a cast in a row can therefore select another constructor.
TEST(Par, Constructors)
{
    struct Case {
        const char* what;
        std::function<CPar*()> make;
        // The table gives the expected type as a plain number instead of a PAR_ name, so
        // renumbering the constants fails the test. PAR_INTERVALS, for example, has to stay 11.
        int type;
        std::function<void(const CPar&)> check;
    };
    // Static storage lets the lambdas in the table use this variable without capturing it.
    static int target = 0;
    const Case cases[] = {
        {"text", [] { return new CPar("t", "hello"); }, 5, [](const CPar& p) { EXPECT_EQ(p.m_Text, "hello"); }},
        {"text null", [] { return new CPar("t", static_cast<const char*>(nullptr)); }, 5,
         [](const CPar& p) { EXPECT_EQ(p.m_Text, ""); }},
        {"integer", [] { return new CPar("i", 42); }, 2, [](const CPar& p) { EXPECT_EQ(p.m_IntValue, 42); }},
        {"integer+number", [] { return new CPar("s", 3, 2.0); }, 2,
         [](const CPar& p) {
             EXPECT_EQ(p.m_IntValue, 3);
             EXPECT_EQ(p.m_Value, 2.0);
         }},
        {"reference", [] { return new CPar("r", static_cast<void*>(&target)); }, 8,
         [](const CPar& p) { EXPECT_EQ(p.m_pObject, &target); }},
        {"type", [] { return new CPar("l", PAR_INTERVALS); }, 11,
         [](const CPar& p) { EXPECT_TRUE(p.m_Timestamps.empty()); }},
        {"flag", [] { return new CPar("f", static_cast<short>(-1), "Caption"); }, 3,
         [](const CPar& p) {
             // A flag is kept as given, so -1 is not normalised to 1. The caption goes into
             // m_Choices, the same field that holds the list of a choice parameter.
             EXPECT_EQ(p.m_IntValue, -1);
             EXPECT_EQ(p.m_Choices, "Caption");
         }},
        {"flag no caption", [] { return new CPar("f", static_cast<short>(1), nullptr); }, 3,
         [](const CPar& p) { EXPECT_EQ(p.m_Choices, ""); }},
        {"choice", [] { return new CPar("c", 1, "a\nb x\nc\n"); }, 4,
         [](const CPar& p) {
             // Choices are lines counted from 0, so index 1 picks the second line, with its inner
             // space kept.
             EXPECT_EQ(p.m_IntValue, 1);
             EXPECT_EQ(p.m_Text, "b x");
         }},
        {"choice beyond list", [] { return new CPar("c", 2, "a\nb"); }, 4,
         [](const CPar& p) {
             // Two lines give the indexes 0 and 1. Index 2 is still stored as the value, and just
             // the text falls back to "none".
             EXPECT_EQ(p.m_IntValue, 2);
             EXPECT_EQ(p.m_Text, "none");
         }},
        {"choice no list", [] { return new CPar("c", 0, static_cast<const char*>(nullptr)); }, 4,
         [](const CPar& p) { EXPECT_EQ(p.m_Text, "none"); }},
        {"number", [] { return new CPar("n", 2.5); }, 1, [](const CPar& p) { EXPECT_EQ(p.m_Value, 2.5); }},
        {"vector", [] { return new CPar("v", 3, -1.0, 0.5, 0); }, 7,
         [](const CPar& p) {
             // With 0 as the last argument the elements start as zeros instead of random numbers.
             // A negative count, as in the next row, gives an empty vector rather than a failure.
             EXPECT_EQ(p.m_Values, (std::vector<double>{0.0, 0.0, 0.0}));
             EXPECT_EQ(p.m_X, -1.0);
             EXPECT_EQ(p.m_Y, 0.5);
         }},
        {"vector negative n", [] { return new CPar("v", -4, 0.0, 1.0, 0); }, 7,
         [](const CPar& p) { EXPECT_TRUE(p.m_Values.empty()); }},
        {"timestamps", [] { return new CPar("ts", 40000.0, 2); }, 6,
         [](const CPar& p) {
             // The first number is the tick frequency and lands in m_Value. The count 2 creates
             // that many timestamps, set to zero.
             EXPECT_EQ(p.m_Value, 40000.0);
             EXPECT_EQ(p.m_Timestamps, (std::vector<int32_t>{0, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory returns a bare new object, so the unique_ptr has to own it for it to be
        // freed at the end of the pass.
        std::unique_ptr<CPar> p(c.make());
        EXPECT_EQ(p->m_Type, c.type);
        c.check(*p);
    }
}

TEST(Par, RandomVectorDrawsFromTheSharedGenerator)
{
    // The constructor draws its numbers while it runs, so the seed must be set before it. Without
    // a fixed seed the first value could not be predicted.
    SetRandomSeed(0);
    CPar v("v", 2, 0.0, 1.0, 1);
    ASSERT_EQ(v.m_Values.size(), 2u);
    // The first draw after seed 0 is 7271263 / 8388608, about 0.8668, and the vector scales it by
    // 10 to about 8.668. The second element is checked only against the range from 0 up to, but
    // not including, 10.
    EXPECT_DOUBLE_EQ(v.m_Values[0], 10.0 * 7271263.0 / 8388608.0);
    EXPECT_GE(v.m_Values[1], 0.0);
    EXPECT_LT(v.m_Values[1], 10.0);
}

// Reset restores the name, text and scalar defaults but leaves the type, the arrays and the
// sub-values alone. Code that wants an empty object has to clear those separately.
TEST(Par, ResetKeepsArraysAndSubValues)
{
    CPar p("x", PAR_LIST);
    // The fields set here differ from their defaults, so a field that Reset missed would show up
    // below.
    p.m_SubValues.push_back(new CPar("a", 1.0));
    p.m_Values = {1.0};
    p.m_High = 7.0;
    p.m_Text = "t";
    p.m_MinRaw = 3.0;
    p.Reset(nullptr);
    EXPECT_EQ(p.m_Name, "(unnamed)");
    EXPECT_EQ(p.m_Type, PAR_LIST);
    EXPECT_EQ(p.m_Text, "");
    EXPECT_EQ(p.m_High, 1.0);
    EXPECT_TRUE(std::isnan(p.m_MinRaw));
    EXPECT_EQ(p.m_Values.size(), 1u);
    EXPECT_EQ(p.m_SubValues.size(), 1u);
}

// Compares two exact-case searches over the same list. FindChoice accepts the whole line or the
// part before a space, so "b x" and "b" both give 1, but it does not cut at a bracket, so "c"
// gives -1. FindChoiceByShortName cuts the line at a space or a bracket and accepts just that
// short form, so "c" gives 2 and "c[1]" gives -1.
TEST(Par, ChoiceSearch)
{
    CPar c("c", 0, "alpha\nb x\nc[1]\n line\nplain");
    struct Case {
        const char* text;
        int find;
        int byShort;
    };
    // The line " line" starts with a space, so its short name is empty. That is why "" finds index
    // 3 by short name, while FindChoice rejects an empty text.
    const Case cases[] = {
        {"alpha", 0, 0},   {"b x", 1, -1}, {"b", 1, 1},      {"c[1]", 2, -1}, {"c", -1, 2},
        {" line", 3, -1},  {"", -1, 3},    {"line", -1, -1}, {"plain", 4, 4}, {"Alpha", -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(c.FindChoice(k.text), k.find);
        EXPECT_EQ(c.FindChoiceByShortName(k.text), k.byShort);
    }
    // A parameter without a list shows "none" as its text, but that word is a placeholder and must
    // not be found as a choice.
    CPar empty("e", 0, static_cast<const char*>(nullptr));
    EXPECT_EQ(empty.FindChoice("none"), -1);
    EXPECT_EQ(empty.FindChoiceByShortName("none"), -1);
}

// This search ignores case and outer spaces and also accepts a name without its bracketed count,
// so "event1" finds "Event1 [12]". Partial names such as "Neuron" or "Event1 [1" do not match, and
// neither does an empty text.
TEST(Par, ChoiceSearchIgnoringCase)
{
    CPar c("c", 0, "Event1 [12]\nNeuron02a [300]\n  Spaced  \nplain");
    const struct {
        const char* text;
        int index;
    } cases[] = {{"event1", 0}, {"NEURON02A", 1}, {"neuron02a [300]", 1}, {" spaced ", 2},
                 {"Plain", 3},  {"Neuron", -1},   {"", -1},              {"Event1 [1", -1}};
    for (const auto& k : cases)
        EXPECT_EQ(c.FindChoiceNoCase(k.text), k.index) << k.text;
}

// SelectChoice changes the text and leaves m_IntValue as it was, so the two can disagree until the
// caller sets the index. It returns 1 for a valid index, 0 for one outside the list and -1 for a
// parameter that is not a choice.
TEST(Par, SelectChoice)
{
    CPar c("c", 0, "a\nb\n");
    struct Case {
        int n;
        int result;
        const char* text;
    };
    // The newline at the end of "a\nb\n" does not start a third choice, so index 2 is out of range
    // just like -1.
    const Case cases[] = {{1, 1, "b"}, {0, 1, "a"}, {2, 0, "none"}, {-1, 0, "none"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.n);
        EXPECT_EQ(c.SelectChoice(k.n), k.result);
        EXPECT_EQ(c.m_Text, k.text);
        EXPECT_EQ(c.m_IntValue, 0);
    }
    // A text parameter is refused before its text is touched, so "keep" survives.
    CPar noList("t", "keep");
    EXPECT_EQ(noList.SelectChoice(0), -1);
    EXPECT_EQ(noList.m_Text, "keep");
}

TEST(Par, SetValueFromText)
{
    // Collects the reports in memory, so the loop can compare their number, level and wording.
    FakeErrorReporting errors;
    CPar number("Bin (sec)", 1.0);
    CPar integer("Bins", 5);
    CPar flag("Smooth", static_cast<short>(0), nullptr);
    CPar choice("Mode", 0, "a\nb x\nc");
    CPar text("Title", "old");
    CPar list("L", PAR_LIST);

    struct Case {
        // Points at one of the parameters above, which several rows share. The rows run in order:
        // "abc" has to overwrite the -7 that "-007" left in the integer.
        CPar* par;
        const char* text;
        int result;
        std::function<void()> check;
        const char* message; // nullptr: none expected
    };
    // A failed conversion still changes the parameter: "1.5x" returns 0 but stores the leading
    // 1.5, "abc" stores 0, and an unknown choice stores -1 with the text "none". Spaces and tabs
    // around a number are accepted, and leading zeros do not switch to octal.
    const Case cases[] = {
        {&number, " 12.5 \t", 1, [&] { EXPECT_EQ(number.m_Value, 12.5); }, nullptr},
        {&number, "1.5x", 0, [&] { EXPECT_EQ(number.m_Value, 1.5); },
         "Parameter 'Bin (sec)': Unable to convert '1.5x' to number."},
        {&integer, "-007", 1, [&] { EXPECT_EQ(integer.m_IntValue, -7); }, nullptr},
        {&integer, "abc", 0, [&] { EXPECT_EQ(integer.m_IntValue, 0); },
         "Parameter 'Bins': Unable to convert 'abc' to number."},
        {&flag, "1", 1, [&] { EXPECT_EQ(flag.m_IntValue, 1); }, nullptr},
        {&choice, "b x", 1,
         [&] {
             EXPECT_EQ(choice.m_IntValue, 1);
             EXPECT_EQ(choice.m_Text, "b x");
         },
         nullptr},
        {&choice, "b", 1,
         [&] {
             // The short form selects the line "b x", yet the text keeps what was typed and is not
             // replaced by the full line.
             EXPECT_EQ(choice.m_IntValue, 1);
             EXPECT_EQ(choice.m_Text, "b");
         },
         nullptr},
        {&choice, "zz%s", 0,
         [&] {
             // The input contains a percent sequence, which has to reach the message unchanged
             // instead of being taken as a format.
             EXPECT_EQ(choice.m_IntValue, -1);
             EXPECT_EQ(choice.m_Text, "none");
         },
         "Parameter 'Mode': 'zz%s' is not a valid parameter value."},
        {&text, "new text", 1, [&] { EXPECT_EQ(text.m_Text, "new text"); }, nullptr},
        {&list, "1", 0, [] {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Reports pile up in the fake, so they are cleared for each row to make the count of one
        // below refer to that row alone.
        errors.m_Reports.clear();
        EXPECT_EQ(c.par->SetValueFromText(c.text, &errors), c.result);
        c.check();
        if (c.message) {
            ASSERT_EQ(errors.m_Reports.size(), 1u);
            EXPECT_EQ(errors.m_Reports[0].level, IErrorReporting::Level::Verbose);
            EXPECT_EQ(errors.m_Reports[0].text, c.message);
        } else {
            EXPECT_TRUE(errors.m_Reports.empty());
        }
    }
    // Without a reporter the failure is silent.
    EXPECT_EQ(integer.SetValueFromText("x", nullptr), 0);
}

// Numbers appear with up to ten decimals and trailing zeros removed, so 3.0 gives "3" and 1/3
// gives ten threes. A tiny negative such as -1e-12 rounds to zero but keeps its sign, giving "-0".
// Array types show their name and sizes, while vectors, references and lists give empty texts.
TEST(Par, DisplayAndValueTexts)
{
    struct Case {
        std::function<CPar*()> make;
        const char* display;
        const char* value;
    };
    const Case cases[] = {
        {[] { return new CPar("n", 2.5); }, "n", "2.5"},
        {[] { return new CPar("n", 3.0); }, "n", "3"},
        {[] { return new CPar("n", 1.0 / 3.0); }, "n", "0.3333333333"},
        {[] { return new CPar("n", -1e-12); }, "n", "-0"},
        {[] { return new CPar("i", -12); }, "i", "-12"},
        {[] { return new CPar("f", static_cast<short>(1), "cap"); }, "f", "1"},
        {[] { return new CPar("c", 1, "a\nb"); }, "c", "b"},
        {[] { return new CPar("t", "txt"); }, "t", "txt"},
        {[] { return new CPar("ev", 1000.0, 3); }, "ev [3]", "ev [3]"},
        {[] {
             CPar* w = new CPar("wf", PAR_WAVEFORMS);
             w->m_Timestamps = {1, 2};
             // The second size comes from this field, not from stored samples, as m_Samples is
             // left empty here.
             w->m_PointsPerWave = 32;
             return w;
         },
         "wf [2x32]", "wf [2x32]"},
        {[] {
             // The first size is the number of intervals and the second is 2, for start and end.
             CPar* i = new CPar("iv", PAR_INTERVALS);
             i->m_Timestamps = {1, 5, 9};
             i->m_Ends = {2, 6, 10};
             return i;
         },
         "iv [3x2]", "iv [3x2]"},
        {[] {
             CPar* p = new CPar("pop", PAR_POPVECTOR);
             p->m_Values = {1, 2, 3, 4};
             return p;
         },
         "pop [4]", "pop [4]"},
        {[] {
             // Here the sizes are separated by a comma: two timestamps, then seven samples.
             CPar* c = new CPar("ad", PAR_CONTINUOUS);
             c->m_Timestamps = {0, 100};
             c->m_Samples.assign(7, 0);
             return c;
         },
         "ad [2,7]", "ad [2,7]"},
        {[] { return new CPar("v", 3, 0.0, 1.0, 0); }, "", ""},
        {[] { return new CPar("r", static_cast<void*>(nullptr)); }, "", ""},
        {[] { return new CPar("l", PAR_LIST); }, "", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CPar> p(c.make());
        SCOPED_TRACE(p->m_Name);
        EXPECT_EQ(p->GetDisplayName(), c.display);
        // GetDisplayName also stores its result in m_DisplayText, so this check has to follow the
        // call.
        EXPECT_EQ(p->m_DisplayText, c.display);
        EXPECT_EQ(p->GetValueText(), c.value);
    }
}

// The deviation divides by n, not n - 1. For -2, 0 and 8 the mean is 2, the squares 16, 4 and 36
// add up to 56, and the result is sqrt(56 / 3). The standard error divides that by sqrt(n). An
// empty vector gives zeros instead of dividing by zero.
TEST(Par, VectorStatistics)
{
    struct Case {
        std::vector<double> values;
        double max, min, mean, sd, se;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{4.0}, 4, 4, 4, 0, 0},
        {{1.0, 3.0}, 3, 1, 2, 1.0, 1.0 / std::sqrt(2.0)},
        {{-2.0, 0.0, 8.0}, 8, -2, 2, std::sqrt(56.0 / 3.0), std::sqrt(56.0 / 3.0) / std::sqrt(3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        // The vector is built empty and filled afterwards, so GetVectorEnd must use the current
        // size of m_Values. With start 10, step 0.5 and three values it gives 11.5.
        CPar v("v", 0, 10.0, 0.5, 0);
        v.m_Values = c.values;
        EXPECT_DOUBLE_EQ(v.GetVectorEnd(), 10.0 + 0.5 * static_cast<double>(c.values.size()));
        EXPECT_DOUBLE_EQ(v.GetVectorMax(), c.max);
        EXPECT_DOUBLE_EQ(v.GetVectorMin(), c.min);
        EXPECT_DOUBLE_EQ(v.GetVectorMean(), c.mean);
        EXPECT_DOUBLE_EQ(v.GetVectorStdDev(), c.sd);
        EXPECT_DOUBLE_EQ(v.GetVectorStdErr(), c.se);
    }
    // Equal values whose rounding leaves a tiny negative bracket give 0, never NaN.
    CPar same("s", 0, 0.0, 1.0, 0);
    same.m_Values.assign(10, 0.1);
    // A NaN would fail this check too, since comparisons with NaN are false.
    EXPECT_GE(same.GetVectorStdDev(), 0.0);
    EXPECT_LT(same.GetVectorStdDev(), 1e-7);
}

TEST(Par, TimeConversionRoundsHalfUp)
{
    struct Case {
        double frequency, seconds;
        int ticks;
    };
    // Halves go towards positive infinity: 3 * 0.5 = 1.5 becomes 2, and -1.5 becomes -1, where
    // rounding away from zero would give -2. The last row yields 0.4999, which stays 0.
    const Case cases[] = {{40000.0, 0.5, 20000}, {3.0, 0.5, 2}, {3.0, -0.5, -1}, {1000.0, 0.0004999, 0}};
    for (const Case& c : cases) {
        CPar ts("ts", c.frequency, 0);
        EXPECT_EQ(ts.SecondsToTicks(c.seconds), c.ticks) << c.frequency << " " << c.seconds;
    }
    CPar ts("ts", 40000.0, 0);
    EXPECT_DOUBLE_EQ(ts.TicksToSeconds(20000), 0.5);
}

// Each copied field gets a value unlike its default, so a field that Clone forgets shows up as a
// mismatch.
TEST(Par, CloneCopiesScalarsAndSubValuesButNoData)
{
    int object = 0;
    CPar var("var", 1000.0, 0);
    CPar src("group", PAR_LIST);
    src.m_ExtraInt = 3;
    src.m_Low = -1;
    src.m_High = 9;
    src.m_Extra1 = 11;
    src.m_Extra2 = 12;
    src.m_Extra3 = 13;
    src.m_Extra4 = 14;
    src.m_Extra5 = 15;
    src.m_Extra6 = 16;
    src.m_Extra7 = 17;
    src.m_MaxLength = 4;
    src.m_ExtraFlag = 5;
    src.m_AlwaysRecompute = 1;
    src.m_Channel = 6;
    src.m_Unit = 7;
    src.m_MinRaw = -5;
    src.m_MaxRaw = 5;
    src.m_MeanMV = 0.25;
    src.m_IsNeuron = 1;
    src.m_DisplayText = "disp";
    src.m_Text = "text";
    src.m_IntValue = 8;
    src.m_Value = 2.5;
    src.m_Choices = "a\nb";
    src.m_X = 1.5;
    src.m_Y = 0.1;
    src.m_Selected = -1;
    src.m_ADFactor = 0.01;
    src.m_PointsPerWave = 32;
    src.m_MVOffset = 0.3;
    src.m_pObject = &object;
    // Both pointers refer to the same object, but the clone keeps only m_pVar. The pointer is
    // copied and not the variable behind it, so var has to outlive the clone.
    src.m_pVar = &var;
    src.m_pRefVar = &var;
    src.m_FileOffset = 99;
    src.m_OnlineTsCapacity = 10;
    // The arrays are filled so that finding them empty in the clone proves they were left out.
    src.m_Values = {1.0};
    src.m_Timestamps = {1};
    src.m_Ends = {2};
    src.m_Samples = {3};
    src.m_Strings = {"s"};
    // Nests a list inside the list, so the copy has to go down more than one level.
    CPar* inner = new CPar("inner", PAR_LIST);
    inner->m_SubValues.push_back(new CPar("leaf", 4.0));
    src.m_SubValues.push_back(new CPar("first", 1));
    src.m_SubValues.push_back(inner);

    std::unique_ptr<CPar> c(src.Clone());
    EXPECT_EQ(c->m_Type, PAR_LIST);
    EXPECT_EQ(c->m_Name, "group");
    EXPECT_EQ(c->m_ExtraInt, 3);
    EXPECT_EQ(c->m_Low, -1);
    EXPECT_EQ(c->m_High, 9);
    EXPECT_EQ(c->m_Extra1, 11);
    EXPECT_EQ(c->m_Extra2, 12);
    EXPECT_EQ(c->m_Extra3, 13);
    EXPECT_EQ(c->m_Extra4, 14);
    EXPECT_EQ(c->m_Extra5, 15);
    EXPECT_EQ(c->m_Extra6, 16);
    EXPECT_EQ(c->m_Extra7, 17);
    EXPECT_EQ(c->m_MaxLength, 4);
    EXPECT_EQ(c->m_ExtraFlag, 5);
    EXPECT_EQ(c->m_AlwaysRecompute, 1);
    EXPECT_EQ(c->m_Channel, 6);
    EXPECT_EQ(c->m_Unit, 7);
    EXPECT_EQ(c->m_MinRaw, -5);
    EXPECT_EQ(c->m_MaxRaw, 5);
    EXPECT_EQ(c->m_MeanMV, 0.25);
    EXPECT_EQ(c->m_IsNeuron, 1);
    EXPECT_EQ(c->m_DisplayText, "disp");
    EXPECT_EQ(c->m_Text, "text");
    EXPECT_EQ(c->m_IntValue, 8);
    EXPECT_EQ(c->m_Value, 2.5);
    EXPECT_EQ(c->m_Choices, "a\nb");
    EXPECT_EQ(c->m_X, 1.5);
    EXPECT_EQ(c->m_Y, 0.1);
    EXPECT_EQ(c->m_Selected, -1);
    EXPECT_EQ(c->m_ADFactor, 0.01);
    EXPECT_EQ(c->m_PointsPerWave, 32);
    EXPECT_EQ(c->m_MVOffset, 0.3);
    EXPECT_EQ(c->m_pObject, &object);
    EXPECT_EQ(c->m_pVar, &var);
    // Not copied: data, m_pRefVar, reader and online fields.
    EXPECT_EQ(c->m_pRefVar, nullptr);
    EXPECT_EQ(c->m_FileOffset, 0);
    EXPECT_EQ(c->m_OnlineTsCapacity, 0);
    EXPECT_TRUE(c->m_Values.empty());
    EXPECT_TRUE(c->m_Timestamps.empty());
    EXPECT_TRUE(c->m_Ends.empty());
    EXPECT_TRUE(c->m_Samples.empty());
    EXPECT_TRUE(c->m_Strings.empty());

    ASSERT_EQ(c->m_SubValues.size(), 2u);
    // Different addresses show that the sub-values are new objects and not shared with the source.
    EXPECT_NE(c->m_SubValues[0], src.m_SubValues[0]);
    EXPECT_EQ(c->m_SubValues[0]->m_Name, "first");
    EXPECT_EQ(c->m_SubValues[0]->m_IntValue, 1);
    ASSERT_EQ(c->m_SubValues[1]->m_SubValues.size(), 1u);
    EXPECT_NE(c->m_SubValues[1]->m_SubValues[0], inner->m_SubValues[0]);
    EXPECT_EQ(c->m_SubValues[1]->m_SubValues[0]->m_Value, 4.0);
}

TEST(Par, SortByChannelAndUnit)
{
    auto make = [](const char* name, int channel, int unit) {
        CPar* p = new CPar(name, 1000.0, 0);
        p->SetChannelNumber(channel);
        p->SetUnitNumber(unit);
        return p;
    };
    auto names = [](const std::vector<CPar*>& list) {
        std::string s;
        for (const CPar* p : list)
            s += p->m_Name;
        return s;
    };
    // Owns the parameters apart from the lists being sorted, which hold plain pointers that can be
    // reordered freely.
    std::vector<std::unique_ptr<CPar>> owner;
    auto list = [&](std::initializer_list<CPar*> items) {
        std::vector<CPar*> l(items);
        for (CPar* p : l)
            owner.emplace_back(p);
        return l;
    };

    // With channel 0 throughout, the list keeps its order, even though the units run 2, 1, 0.
    std::vector<CPar*> zeros = list({make("c", 0, 2), make("a", 0, 1), make("b", 0, 0)});
    SortByChannelAndUnit(zeros);
    EXPECT_EQ(names(zeros), "cab");

    // Equal keys (d and e) end in reverse order of the list.
    std::vector<CPar*> mixed =
        list({make("d", 2, 1), make("x", 1, 3), make("e", 2, 1), make("z", 0, 0), make("y", 1, 0)});
    // Channel counts first and unit second: z (0,0), y (1,0), x (1,3), then e and d, both (2,1).
    SortByChannelAndUnit(mixed);
    EXPECT_EQ(names(mixed), "zyxed");
    EXPECT_EQ(mixed[4]->GetChannelNumber(), 2);
    EXPECT_EQ(mixed[4]->GetUnitNumber(), 1);

    std::vector<CPar*> empty;
    SortByChannelAndUnit(empty);
    EXPECT_TRUE(empty.empty());
}
