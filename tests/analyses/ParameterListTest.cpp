/*
 * Pins down how entries of a parameter list are found, read and changed by name, using small lists
 * with repeated names, near-miss names and nulls. A lookup takes the first entry whose name
 * matches exactly, and getters and setters then work on one member of that entry. A missing name
 * yields the caller's fallback from a getter and 0 from a setter. Entries that share a name on
 * purpose are told apart by their caption. Each test keeps its entries in an owning list that
 * deletes them at the end of the scope, so the raw pointers it compares stay valid throughout.
 */
#include "analyses/ParameterList.h"

#include <gtest/gtest.h>

#include <memory>

#include "analyses/ParameterNames.h"
#include "document/Par.h"

namespace {

// Owns its entries.
struct OwnedList {
    ParList list;
    ~OwnedList() { DeleteParameters(list); }
    // Hands the pointer back so that a test can check by identity which entry a lookup found, and
    // read its members directly.
    CPar* Add(CPar* par)
    {
        list.push_back(par);
        return par;
    }
};

} // namespace

TEST(ParameterList, LookupsAreExactAndFirstMatchWins)
{
    OwnedList p;
    CPar* bin = p.Add(new CPar("Bin (sec)", 0.5));
    // Shares its name with the choice added next. The order in the list decides which one the
    // getters read: the choice would answer 2 as an integer, this entry answers 0.
    CPar* smoothNumber = p.Add(new CPar("Smooth", 2.5));
    p.Add(new CPar("Smooth", 2, "None\nBoxcar\nGauss"));
    p.Add(new CPar("Title", "Rates"));

    EXPECT_EQ(FindParameter(p.list, ParameterName::FromText("Bin (sec)")), bin);
    // A difference in case or a trailing blank makes another name, and a null name finds nothing.
    EXPECT_EQ(FindParameter(p.list, ParameterName::FromText("bin (sec)")), nullptr);
    EXPECT_EQ(FindParameter(p.list, ParameterName::FromText("Bin (sec) ")), nullptr);
    EXPECT_EQ(FindParameter(p.list, ParameterName::FromText(nullptr)), nullptr);
    EXPECT_EQ(FindParameter(ParList{}, ParameterName::FromText("Bin (sec)")), nullptr);

    // The number comes first, so its (unset) integer member answers.
    EXPECT_EQ(GetParameterInt(p.list, ParameterName::FromText("Smooth"), 9), 0);
    EXPECT_DOUBLE_EQ(GetParameterDouble(p.list, ParameterName::FromText("Smooth"), 9.0), 2.5);
    EXPECT_EQ(FindParameter(p.list, ParameterName::FromText("Smooth")), smoothNumber);

    EXPECT_DOUBLE_EQ(GetParameterDouble(p.list, ParameterName::FromText("Missing"), 7.5), 7.5);
    EXPECT_EQ(GetParameterInt(p.list, ParameterName::FromText("Missing"), -3), -3);
    const char* fallback = "fallback";
    // EXPECT_EQ on char pointers compares addresses: the caller's own fallback pointer comes back.
    // The next check compares characters instead.
    EXPECT_EQ(GetParameterString(p.list, ParameterName::FromText("Missing"), fallback), fallback);
    EXPECT_STREQ(GetParameterString(p.list, ParameterName::FromText("Title"), fallback), "Rates");
}

TEST(ParameterList, SettersChangeOneMemberOfTheFirstEntry)
{
    OwnedList p;
    CPar* choice = p.Add(new CPar("Smooth", 0, "None\nBoxcar\nGauss"));
    CPar* second = p.Add(new CPar("Smooth", 1, "None\nBoxcar\nGauss"));
    CPar* bin = p.Add(new CPar("Bin (sec)", 0.5));

    EXPECT_EQ(SetParameterInt(p.list, ParameterName::FromText("Smooth"), 2), 1);
    EXPECT_EQ(choice->m_IntValue, 2);
    EXPECT_EQ(choice->m_Text, "None"); // the text keeps the old line
    EXPECT_EQ(second->m_IntValue, 1);
    // Moved as the grid moves it, the text follows its line.
    EXPECT_EQ(SetParameterChoice(p.list, ParameterName::FromText("Smooth"), 1), 1);
    EXPECT_EQ(choice->m_IntValue, 1);
    // Choice lines count from 0, so 1 is the second line.
    EXPECT_EQ(choice->m_Text, "Boxcar");
    EXPECT_EQ(SetParameterChoice(p.list, ParameterName::FromText("Missing"), 1), 0);

    EXPECT_EQ(SetParameterDouble(p.list, ParameterName::FromText("Bin (sec)"), 0.25), 1);
    EXPECT_DOUBLE_EQ(bin->m_Value, 0.25);
    EXPECT_EQ(bin->m_IntValue, 0);
    // A number entry accepts a string too: the setter reports 1, writes m_Text and leaves the
    // value at 0.25.
    EXPECT_EQ(SetParameterString(p.list, ParameterName::FromText("Bin (sec)"), "x"), 1);
    EXPECT_EQ(bin->m_Text, "x");
    EXPECT_DOUBLE_EQ(bin->m_Value, 0.25);

    EXPECT_EQ(SetParameterInt(p.list, ParameterName::FromText("Missing"), 1), 0);
    EXPECT_EQ(SetParameterDouble(p.list, ParameterName::FromText("Missing"), 1.0), 0);
    EXPECT_EQ(SetParameterString(p.list, ParameterName::FromText("Missing"), "x"), 0);
    EXPECT_EQ(p.list.size(), 3u);
}

TEST(ParameterList, AddToResultsFlagsByCaption)
{
    OwnedList p;
    // The entries bear one name, so only the caption separates them. Positions 0, 1 and 2 stand
    // for left, middle and right, and the frequency flags have captions of their own.
    CPar* left = p.Add(new CPar(ParamName::kAddToResults, short(1), "Bin left"));
    CPar* right = p.Add(new CPar(ParamName::kAddToResults, short(0), "Bin right"));
    CPar* freqMiddle = p.Add(new CPar(ParamName::kAddToResults, short(1), "Freq. bin middle"));

    EXPECT_EQ(GetAddToResultsFlag(p.list, 0, 7), 1);
    EXPECT_EQ(GetAddToResultsFlag(p.list, 1, 7), 7); // no "Bin middle" entry
    // The entry exists with its flag at 0, so the answer is 0 and not the fallback 7.
    EXPECT_EQ(GetAddToResultsFlag(p.list, 2, 7), 0);
    EXPECT_EQ(GetAddToResultsFlag(p.list, 3, 0), 0);
    EXPECT_EQ(GetAddToResultsFlag(p.list, -1, 5), 5);
    EXPECT_EQ(GetAddFreqToResultsFlag(p.list, 1, 7), 1);
    EXPECT_EQ(GetAddFreqToResultsFlag(p.list, 0, 7), 7);

    SetAddToResultsFlag(p.list, 2, 1);
    EXPECT_EQ(right->m_IntValue, 1);
    SetAddToResultsFlag(p.list, 3, 0); // outside 0..2: nothing
    SetAddToResultsFlag(p.list, 1, 0); // no such entry: nothing
    EXPECT_EQ(left->m_IntValue, 1);
    SetAddFreqToResultsFlag(p.list, 1, 0);
    EXPECT_EQ(freqMiddle->m_IntValue, 0);
    SetAddFreqToResultsFlag(p.list, 0, 1);
    EXPECT_EQ(left->m_IntValue, 1);
}

TEST(ParameterList, FindMatchingParameter)
{
    OwnedList three;
    three.Add(new CPar(ParamName::kAddToResults, short(0), "Bin left"));
    CPar* middle = three.Add(new CPar(ParamName::kAddToResults, short(0), "Bin middle"));
    three.Add(new CPar(ParamName::kAddToResults, short(0), "Bin right"));

    OwnedList one;
    // The only entry of its name is returned although its caption differs from the model's; among
    // three entries the caption decides.
    CPar* only = one.Add(new CPar(ParamName::kAddToResults, short(0), "Bin left"));

    const std::unique_ptr<CPar> model(new CPar(ParamName::kAddToResults, short(1), "Bin middle"));
    const std::unique_ptr<CPar> other(new CPar(ParamName::kAddToResults, short(1), "Freq. bin left"));
    const std::unique_ptr<CPar> absent(new CPar("Missing", 1.0));

    EXPECT_EQ(FindMatchingParameter(three.list, model.get()), middle);
    EXPECT_EQ(FindMatchingParameter(one.list, model.get()), only);
    // The name occurs three times but the caption not once, and no other entry is offered in its
    // place.
    EXPECT_EQ(FindMatchingParameter(three.list, other.get()), nullptr);
    EXPECT_EQ(FindMatchingParameter(three.list, absent.get()), nullptr);
    EXPECT_EQ(FindMatchingParameter(three.list, nullptr), nullptr);
    EXPECT_EQ(FindMatchingParameter(ParList{}, model.get()), nullptr);

    EXPECT_EQ(FindParameterWithText(three.list, ParamName::kAddToResults, "Bin right"), three.list[2]);
    EXPECT_EQ(FindParameterWithText(three.list, ParamName::kAddToResults, nullptr), nullptr);
    EXPECT_EQ(FindParameterWithText(three.list, ParameterName::FromText(nullptr), "Bin right"), nullptr);
}

TEST(ParameterList, DeleteParametersSkipsNullEntries)
{
    // The null stands between two entries, so the deletion has to pass over it and go on to the
    // last one.
    ParList list{new CPar("a", 1.0), nullptr, new CPar("b", 2.0)};
    DeleteParameters(list);
    EXPECT_TRUE(list.empty());
}
