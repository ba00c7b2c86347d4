/*
 * Checks the text a block writes in place of tokens such as <RefName> or <NumRef>. Each test
 * builds a block, sets its parameters, its results or the view's variables, and compares what
 * Expand hands back. Expand seeds the string with "unchanged", so a token that the block leaves
 * alone can be told from one that it replaces with empty text.
 */
#include "graphics/Graph.h"
#include "graphics/XAxis.h"
#include "tests/block/BlockFixture.h"

namespace {

std::string Expand(CBlock& block, const char* token, std::string start = "unchanged")
{
    block.ExpandToken(token, start);
    return start;
}

} // namespace

TEST_F(BlockTest, RefNameJoinsAReferenceTableUpToItsLimit)
{
    auto block = MakeBlock(3);
    CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(Expand(*block, "<RefName>"), "Event1"); // the choice, cut at the blank

    // Once the type is PAR_LIST the names come from m_SubValues instead of the choice. The limit
    // counts the plus signs: "Event1+Event2+Event3+" is 21 characters, so a last name of 10 gives
    // 31 and is still joined, while one of 11 gives 32 and the whole text becomes "multiple
    // events".
    ref->m_Type = PAR_LIST;
    const struct {
        std::vector<const char*> names;
        const char* text;
    } cases[] = {
        {{"A", "B"}, "A+B"},
        {{"Event1", "Event2", "Event3", "Event"}, "Event1+Event2+Event3+Event"},   // 26 characters
        {{"Event1", "Event2", "Event3", "Event4x"}, "Event1+Event2+Event3+Event4x"}, // 28
        {{"Event1", "Event2", "Event3", "Event4abcd"}, "Event1+Event2+Event3+Event4abcd"}, // 31
        {{"Event1", "Event2", "Event3", "Event4abcde"}, "multiple events"}, // 32
        {{}, ""},
    };
    for (const auto& c : cases) {
        // One parameter serves all rows, so the names of the row before must go first or they
        // would be joined to the new ones.
        DeleteParameters(ref->m_SubValues);
        for (const char* name : c.names)
            ref->m_SubValues.push_back(new CPar("ref", name));
        EXPECT_EQ(Expand(*block, "<RefName>"), c.text);
    }
    // A type that is neither a choice nor a list is still a known token: it gives empty text, not
    // the seed.
    ref->m_Type = PAR_NUMBER;
    EXPECT_EQ(Expand(*block, "<RefName>"), "");
}

TEST_F(BlockTest, DefaultAxisTitleTokens)
{
    auto block = MakeBlock(0);
    CXAxis* axis = block->GetModelGraph()->GetXAxis();
    ASSERT_NE(axis, nullptr);
    // The unit follows the axis multiplier: 1000 turns seconds into milliseconds, while 60 is
    // expected to leave the title in seconds.
    axis->m_MultiplyBy = 1000.0;
    EXPECT_EQ(Expand(*block, "<DefXLabel>"), "Time (ms)");
    axis->m_MultiplyBy = 60.0;
    EXPECT_EQ(Expand(*block, "<DefXLabel>"), "Time (sec)");

    auto peri = MakeBlock(3);
    SetParameterInt(peri->m_Params, ParameterName::FromText("Normalization"), 1);
    // The unit is taken from the view's variables at the moment of expansion, so the same block
    // gives another title once m_Vars changes.
    m_View.m_Vars = {m_Neuron1, m_Continuous};
    EXPECT_EQ(Expand(*peri, "<DefYLabel>"), "Probability / MilliVolts");
    m_View.m_Vars = {m_Continuous};
    EXPECT_EQ(Expand(*peri, "<DefYLabel>"), "MilliVolts");

    // An analysis of spike trains computes nothing of a signal: no unit of it.
    auto cross = MakeBlock(4);
    m_View.m_Vars = {m_Neuron1, m_Continuous};
    EXPECT_EQ(Expand(*cross, "<DefYLabel>"), "Counts/bin");
}

TEST_F(BlockTest, ParameterAndDocumentTokens)
{
    auto block = MakeBlock(1);
    m_Doc->SetTitle("rec.qel");
    // <BinMS> is this value times 1000, hence "2.5", while <Bin> shows the seconds as set.
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0025);
    SetParameterInt(block->m_Params, ParameterName::FromText("Smooth"), 2);
    SetParameterDouble(block->m_Params, ParameterName::FromText("Sm. width"), 2.50);
    SetParameterInt(block->m_Params, ParameterName::FromText("Interval filter"), 1);
    // Known tokens with nothing to show write empty text. An unknown name, or a known one in the
    // wrong case such as <varname>, leaves the seed.
    const struct {
        const char* token;
        const char* text;
    } cases[] = {
        {"<BinMS>", "2.5"},
        {"<Bin>", "0.0025"},
        {"<Smooth>", "Gauss"},
        {"<SmoothWidth>", "2.5"},
        {"<IntFilter>", "Trials"},
        {"<FirstInt>", "(1.000, 2.000)"},
        {"<SelectFrom>", "0"},
        {"<SelectTo>", "100"},
        {"<FileName>", "rec.qel"},
        {"<FilePath>", "rec.qel"},
        {"<VarName>", "Neuron01a, Neuron02a"},
        {"<ColVarName>", ""},
        {"<PlaceDisplay>", ""}, // no "Display" here
        {"<Unknown>", "unchanged"},
        {"<varname>", "unchanged"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(*block, c.token), c.text) << c.token;
    // Without an interval filter, <FirstInt> falls back to the whole selection, 0 to 100, as in
    // <SelectFrom> and <SelectTo>.
    SetParameterInt(block->m_Params, ParameterName::FromText("Interval filter"), 0);
    EXPECT_EQ(Expand(*block, "<IntFilter>"), "None");
    EXPECT_EQ(Expand(*block, "<FirstInt>"), "(0.000, 100.000)");
}

TEST_F(BlockTest, NumRefComesFromTheResults)
{
    UseFakeAnalysis(3);
    FakeGraphs(2);
    auto block = MakeBlock(3);
    ASSERT_EQ(block->Recalculate(), 1);
    // A computed block whose results hold no NumRefEvents value leaves the token alone.
    EXPECT_EQ(Expand(*block, "<NumRef>"), "unchanged");
    // The value sits on the second result, so the lookup must not stop at the first.
    block->m_Results[1]->m_SubValues.push_back(new CPar("NumRefEvents", 42.0));
    EXPECT_EQ(Expand(*block, "<NumRef>"), "42");
    // With a list of references no single count applies: the text is empty although 42 is still in
    // the results.
    block->FindParameter(ParameterName::FromText("Reference"))->m_Type = PAR_LIST;
    EXPECT_EQ(Expand(*block, "<NumRef>"), "");
}
