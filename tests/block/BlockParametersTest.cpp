/*
 * Checks that a block's settings survive the trip through a flat parameter list, that property
 * sheets write back only when accepted, and that font scaling keeps within limits.
 * FillParameterList puts the "Function" entry first, then the analysis entries, then a
 * kBlockParameters entry followed by the block's layout entries; ApplyParameterList reads a list
 * of that same shape back. Most tests fill a list, apply it with or without a change, and compare
 * the block's fields. The fake analysis counts its calls in s_Fake, which shows whether applying
 * recalculated.
 */
#include "analyses/AnalysisTypes.h"
#include "analyses/DefaultParameters.h"
#include "analyses/ParameterNames.h"
#include "block/BlockHost.h"
#include "graphics/Text.h"
#include "tests/block/BlockFixture.h"
#include "tests/support/FakeBlockHost.h"

namespace {

std::vector<std::string> Names(const CParList& list, size_t from)
{
    std::vector<std::string> names;
    for (size_t i = from; i < list.size(); ++i)
        names.push_back(list[i]->m_Name);
    return names;
}

// Frees the list's entries at the end of the scope, even when an assertion leaves the test early.
// ApplyParameterList leaves the entries with the caller, so the same list can be applied again.
struct BlockListOwner {
    ~BlockListOwner() { DeleteParameters(list); }
    CParList list;
};

} // namespace

TEST_F(BlockTest, ParameterListHoldsTypeAnalysisAndBlockEntries)
{
    auto block = MakeBlock(25);
    BlockListOwner owner;
    block->FillParameterList(owner.list);
    EXPECT_EQ(owner.list.front()->m_Name, "Function");
    // Type 25 has no "Function" line: its own name is one more line after
    // them (line 25).
    EXPECT_EQ(owner.list.front()->m_IntValue, GetAnalysisFunctionLineCount());
    EXPECT_EQ(owner.list.front()->m_Text, "PeriSpectrogram");
    // As many entries stand before the separator as m_Params holds, "Function" included, so its
    // index is m_Params.size(). Counted from it, "X Units" is entry 17 and "Y Units" entry 21.
    const size_t blockEntry = block->m_Params.size();
    EXPECT_EQ(owner.list[blockEntry]->m_Name, ParamName::kBlockParameters);
    EXPECT_EQ(Names(owner.list, blockEntry + 1),
              (std::vector<std::string>{"Draw Mode", "Num. Columns", "Draw Grid", "Left margin", "Top margin",
                                        "Right margin", "Bottom margin", "W/H ratio", "Border thickness",
                                        "Border color", "Border left", "Border right", "Border top", "Border bottom",
                                        "Fill area", "Area color", "X Units", "X", "X Corresp. to", "Width",
                                        "Y Units", "Y", "Y Corresp. to", "Height"}));
    EXPECT_EQ(owner.list[blockEntry + 17]->m_Choices, "Page Size\nPage Data\nInches From Left\nInches From Right\n");
    EXPECT_EQ(owner.list[blockEntry + 17]->m_Text, "Page Size");
    EXPECT_EQ(owner.list[blockEntry + 21]->m_Text, "Page Size");
}

// The "Function" entry shows a line; the applied list gives back the stored
// number, of a type with a line, of one without and of a number that names
// no type.
TEST_F(BlockTest, AppliedListKeepsTheStoredNumber)
{
    // 25 has no line of its own, while kAnalysisTypeCount and -1 lie just outside the valid types
    // on either side.
    for (int number : {0, 24, 25, kAnalysisTypeCount - 1, kAnalysisTypeCount, -1}) {
        SCOPED_TRACE(number);
        auto block = MakeBlock(number);
        block->m_ApplyRecalculates = 0;
        BlockListOwner owner;
        block->FillParameterList(owner.list);
        block->ApplyParameterList(owner.list);
        EXPECT_EQ(block->m_Type, number);
    }
}

TEST_F(BlockTest, UnchangedListKeepsTheLayoutAndRecalculatesOnce)
{
    UseFakeAnalysis(1);
    FakeGraphs(2);
    auto block = MakeBlock(1);
    // These values differ from the 0 columns and 2.0 ratio a block starts with, so a reset to
    // defaults would show.
    block->m_NumColumns = 3;
    block->m_WHRatio = 1.5;
    block->m_CellMargins.top = 0.2;
    block->m_BorderLeft = 1;
    block->m_Anchor.top = 5.0;
    block->m_Anchor.bottom = 2.0; // negative height
    const DRect anchor = block->m_Anchor;
    BlockListOwner owner;
    block->FillParameterList(owner.list);
    EXPECT_EQ(owner.list.back()->m_Value, 3.0); // "Height" is the absolute value
    block->ApplyParameterList(owner.list);
    EXPECT_EQ(s_Fake.calls, 1);
    EXPECT_EQ(block->m_NumColumns, 3);
    EXPECT_EQ(block->m_WHRatio, 1.5);
    EXPECT_EQ(block->m_CellMargins.top, 0.2);
    EXPECT_EQ(block->m_BorderLeft, 1);
    EXPECT_EQ(block->m_Anchor.top, anchor.top);
    EXPECT_EQ(block->m_Anchor.bottom, anchor.bottom);
    // The list carries only the height 3.0; this sign restores the direction: 5.0 + (-1.0 * 3.0) =
    // 2.0, the old bottom.
    EXPECT_EQ(block->m_HeightSign, -1.0);
    EXPECT_EQ(block->m_GraphCount, 2);
    EXPECT_EQ(block->m_SaveDefaultTemplate, 0); // written (or skipped) after the recalculation
    EXPECT_EQ(Names(block->m_Params, 0).back(), ParamName::kBlockParameters);

    // With the flag off the new title is still stored, but the call count stays at the 1 left by
    // the first apply.
    block->m_ApplyRecalculates = 0;
    SetParameterString(owner.list, ParameterName::FromText("Title"), "Mine");
    block->ApplyParameterList(owner.list);
    EXPECT_EQ(s_Fake.calls, 1);
    EXPECT_EQ(block->m_TitleText, "Mine");
    EXPECT_EQ(block->GetTitleText(), "Mine");
}

TEST_F(BlockTest, ListsOfAnotherShapeAreRefused)
{
    auto block = MakeBlock(1);
    const size_t params = block->m_Params.size();
    BlockListOwner owner;
    owner.list.push_back(new CPar("Function", 2, "a\nb\nc"));
    owner.list.push_back(new CPar(ParamName::kBlockParameters, ParamName::kBlockParameters));
    owner.list.push_back(new CPar("Draw Mode", 0, "All"));
    EXPECT_THROW(block->ApplyParameterList(owner.list), std::invalid_argument);
    EXPECT_EQ(block->m_Type, 1);
    EXPECT_EQ(block->m_Params.size(), params);
}

TEST_F(BlockTest, BlockPropertiesSheet)
{
    auto block = MakeBlock(1);
    EXPECT_EQ(block->EditProperties(), 0); // no sheets without a host
    // The host is never passed to the block: constructing it is enough for the sheets to find it,
    // so it has to live through the calls below.
    FakeBlockHost host;
    host.accept = false;
    EXPECT_EQ(block->EditProperties(), 0);
    EXPECT_EQ(block->m_NumColumns, 0);
    host.accept = true;
    const double left = block->m_Anchor.left;
    EXPECT_EQ(block->EditProperties(), 1);
    EXPECT_EQ(host.given.whRatio, 2.0);
    EXPECT_EQ(block->m_NumColumns, 5);
    EXPECT_EQ(block->m_MultiPage, 1);
    EXPECT_EQ(block->m_Anchor.right, left + 3.0);
    EXPECT_EQ(block->GetColumnLabel()->m_FontSpec.size, 10.0);
    EXPECT_EQ(block->GetRowLabel()->m_FontSpec.size, 10.0);
    EXPECT_EQ(host.footer, "Page <PageNum> of <NumPages>");
    // A footer that already has a page number keeps its text when the sheet is accepted again.
    host.footer = "<PageNum>";
    EXPECT_EQ(block->EditProperties(), 1);
    EXPECT_EQ(host.footer, "<PageNum>");

    EXPECT_EQ(block->EditColorScale(), 1);
    EXPECT_EQ(block->m_ColorScaleMinType, 2);
    EXPECT_EQ(block->m_ColorScaleFixedMin, -3.0);
    EXPECT_EQ(block->m_NeedsRecalc, 1);
    EXPECT_EQ(block->EditAnalysisProperties(), 1);
    // One past the last type: there is no analysis whose properties could be edited.
    block->m_Type = kAnalysisTypeCount;
    EXPECT_EQ(block->EditAnalysisProperties(), 0);
}

TEST_F(BlockTest, FontScalingLimitsTheMatrixFont)
{
    auto block = MakeBlock(7);
    // The scaled size is held between 2 and 30: 10 * 4 = 40 becomes 30, 3 * 0.5 = 1.5 becomes 2,
    // and 2.5 * 0.8 lands on the lower limit itself.
    const struct {
        double start, factor, result;
    } cases[] = {{10.0, 0.75, 7.5}, {10.0, 4.0, 30.0}, {3.0, 0.5, 2.0}, {2.5, 0.8, 2.0}};
    for (const auto& c : cases) {
        SetParameterDouble(block->m_Params, ParameterName::FromText("Font size (% matrix)"), c.start);
        block->ScaleFonts(c.factor);
        EXPECT_DOUBLE_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Font size (% matrix)"), 0.0), c.result);
    }
}
