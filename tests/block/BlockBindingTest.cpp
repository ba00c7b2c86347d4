/*
 * Checks how a block's stored parameters are matched to the document it meets. Most tests take a
 * block from MakeBlock, spoil or edit its parameter list, call ResolveVariableParameters, and then
 * look the entries up again to see what survived, what fell back to a default and which messages
 * the user got. The rest cover the neighbouring paths: handing a type change to the view, creating
 * a block from the defaults, and following a changed document. Variables are matched by name, not
 * by their place in a list, since places differ between documents.
 */
#include "analyses/DefaultParameters.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "platform/Helpers.h"
#include "tests/block/BlockFixture.h"

TEST_F(BlockTest, MissingReferenceFallsBackWithOneMessage)
{
    // The quiet flag may only silence the message; the list and the fallback choice must come out
    // the same in both passes.
    for (int quiet : {0, 1}) {
        m_App.m_Messages.clear();
        auto block = MakeBlock(3);
        CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
        ASSERT_NE(ref, nullptr);
        // One choice per line, with the index counting from 0, so index 0 selects "Gone". "Event1"
        // exists in the document but isn't the selected line, so it must not be picked instead of
        // the default.
        ref->m_Choices = "Gone [5]\nEvent1 [99]\n";
        ref->m_IntValue = 0;
        block->ResolveVariableParameters(m_Doc.get(), 1, quiet);
        // Looked up again after the call, so the test doesn't rely on the CPar object surviving
        // it.
        ref = block->FindParameter(ParameterName::FromText("Reference"));
        EXPECT_EQ(ref->m_Choices, m_Doc->m_ReferenceVarList);
        EXPECT_EQ(ref->m_IntValue, m_Doc->GetDefaultReferenceIndex());
        if (quiet)
            EXPECT_TRUE(Messages().empty());
        else
            EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to find variable specified in 'Reference' parameter."});
    }

    // A name found in the new list, in another letter case and position.
    m_App.m_Messages.clear();
    auto block = MakeBlock(3);
    CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
    ref->m_Choices = "Gone [5]\nEVENT1 [99]\n";
    // Index 1 is "EVENT1". The match ignores letter case when there is no exact name, and the text
    // then takes the document's own spelling.
    ref->m_IntValue = 1;
    block->ResolveVariableParameters(m_Doc.get(), 1, 0);
    ref = block->FindParameter(ParameterName::FromText("Reference"));
    EXPECT_EQ(ref->m_Text.rfind("Event1", 0), 0u) << ref->m_Text;
    EXPECT_TRUE(Messages().empty());
}

// A default template is made without a recording: its variable choices name
// nothing, so nothing is missing when it meets one.
TEST_F(BlockTest, AChoiceThatNamesNothingTakesTheDefaultSilently)
{
    auto block = MakeBlock(3);
    CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
    ASSERT_NE(ref, nullptr);
    ref->m_Choices.clear();
    ref->m_Text = "none";
    ref->m_IntValue = 0;
    block->ResolveVariableParameters(m_Doc.get(), 1, 0);
    ref = block->FindParameter(ParameterName::FromText("Reference"));
    EXPECT_EQ(ref->m_IntValue, m_Doc->GetDefaultReferenceIndex());
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());

    // An empty reference table likewise.
    SetParameterInt(block->m_Params, ParameterName::FromText("Ref. type"), 1);
    // With "Ref. type" at 1 the references come from the table in m_SubValues, not from the single
    // choice. An emptied table must be refilled with one entry, the document's default reference.
    DeleteParameters(ref->m_SubValues);
    block->ResolveVariableParameters(m_Doc.get(), 1, 0);
    ref = block->FindParameter(ParameterName::FromText("Reference"));
    ASSERT_EQ(ref->m_SubValues.size(), 1u);
    EXPECT_EQ(ref->m_SubValues[0]->m_Text, m_Doc->GetReferenceVar(m_Doc->GetDefaultReferenceIndex())->m_Name);
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(BlockTest, ReferenceTableKeepsKnownNamesOnly)
{
    auto block = MakeBlock(3);
    SetParameterInt(block->m_Params, ParameterName::FromText("Ref. type"), 1);
    CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
    // One known and one unknown name: the unknown one is dropped without a message, because a
    // usable reference remains.
    ref->m_SubValues = {new CPar("ref", "Event1"), new CPar("ref", "Gone")};
    block->ResolveVariableParameters(m_Doc.get(), 1, 0);
    ref = block->FindParameter(ParameterName::FromText("Reference"));
    ASSERT_EQ(ref->m_SubValues.size(), 1u);
    EXPECT_EQ(ref->m_SubValues[0]->m_Text, "Event1");
    EXPECT_TRUE(Messages().empty());

    DeleteParameters(ref->m_SubValues);
    // Now no name in the table is known, so the default reference takes its place and the user is
    // told. The message says 'Reference Array', unlike the one for a single choice.
    ref->m_SubValues = {new CPar("ref", "Gone")};
    block->ResolveVariableParameters(m_Doc.get(), 1, 0);
    ref = block->FindParameter(ParameterName::FromText("Reference"));
    ASSERT_EQ(ref->m_SubValues.size(), 1u);
    EXPECT_EQ(ref->m_SubValues[0]->m_Name, "ref");
    EXPECT_EQ(ref->m_SubValues[0]->m_Text,
              m_Doc->GetReferenceVar(m_Doc->GetDefaultReferenceIndex())->m_Name);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to find variable specified in 'Reference Array' parameter."});
}

TEST_F(BlockTest, OldParameterNamesAndListsAreBroughtUpToDate)
{
    auto block = MakeBlock(2);
    CPar* confidence = block->FindParameter(ParameterName::FromText("Draw confidence limits"));
    ASSERT_NE(confidence, nullptr);
    // Puts the entry back under an older name. Resolving must rename it and carry its value 1
    // over, not replace it with a fresh default.
    confidence->m_Name = "Draw 99% conf.";
    confidence->m_IntValue = 1;
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.123);
    // An entry no longer known, and one missing from the list.
    block->m_Params.insert(block->m_Params.begin(), new CPar("Retired", 5));
    // After the insert, index 0 is "Retired" and index 1 is the entry that used to be first. It is
    // deleted before the erase, since erasing a raw pointer frees nothing.
    delete block->m_Params[1];
    block->m_Params.erase(block->m_Params.begin() + 1);
    block->m_Params.push_back(new CPar("Behind the block entry", 1.0));

    block->ResolveVariableParameters(m_Doc.get(), 1, 1);
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Draw 99% conf.")), nullptr);
    ASSERT_NE(block->FindParameter(ParameterName::FromText("Draw confidence limits")), nullptr);
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Draw confidence limits"))->m_IntValue, 1);
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Retired")), nullptr);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), 0.123);

    ParList defaults;
    CreateDefaultParameters(*m_Doc, 2, defaults);
    // "Retired" goes, the deleted first entry returns, and the extra entry at the end stays: the
    // default count plus one. The loop then checks that the order is that of the defaults too.
    ASSERT_EQ(block->m_Params.size(), defaults.size() + 1);
    for (size_t i = 0; i < defaults.size(); ++i)
        EXPECT_EQ(block->m_Params[i]->m_Name, defaults[i]->m_Name) << i;
    EXPECT_EQ(block->m_Params.back()->m_Name, "Behind the block entry");
    DeleteParameters(defaults);
}

TEST_F(BlockTest, SelectDataOffCoversTheWholeFile)
{
    auto block = MakeBlock(1);
    SetParameterDouble(block->m_Params, ParameterName::FromText("Select Data From (sec)"), 5.0);
    SetParameterDouble(block->m_Params, ParameterName::FromText("Select Data To (sec)"), 6.0);
    // The limits 5 and 6 don't count while data selection is off; they are overwritten with the
    // document's full extent, 0 to 100 s.
    block->ResolveVariableParameters(m_Doc.get(), 1, 1);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Select Data From (sec)"), -1.0), 0.0);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Select Data To (sec)"), -1.0), 100.0);
    EXPECT_EQ(block->m_GraphCount, 2);
    // m_TitleText keeps the <BinMS> token as it is; the bin's value isn't written into it.
    EXPECT_EQ(block->m_TitleText, "Interspike Interval Histograms, bin = <BinMS> ms");
    // Parameter lookup is exact about letter case, and a null name finds nothing.
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("title")), nullptr);
    EXPECT_NE(block->FindParameter(ParameterName::FromText("Title")), nullptr);
    EXPECT_EQ(block->FindParameter(ParameterName::FromText(nullptr)), nullptr);
}

TEST_F(BlockTest, TypeChangeBuildsANewBlockThroughTheView)
{
    auto block = MakeBlock(1);
    CParList list;
    block->FillParameterList(list);
    // The first entry of the list carries the analysis type, so setting it to 9 is what asks for a
    // different kind of block.
    list.front()->m_IntValue = 9;
    SetParameterString(list, ParameterName::FromText("Title"), "Changed");
    int appliedType = -1;
    std::string appliedTitle, appliedName;
    int applyFlag = -1;
    // Copies the values out during the call, so the checks below don't depend on how long the new
    // block lives. The -1 starting values show up if the callback never runs.
    m_View.m_OnApply = [&](CBlock& fresh) {
        appliedType = fresh.m_Type;
        appliedTitle = fresh.m_TitleText;
        appliedName = fresh.m_Name;
        applyFlag = fresh.m_ApplyRecalculates;
    };
    block->ChangeFunction(list);
    EXPECT_EQ(m_View.m_Applied, 1);
    EXPECT_EQ(appliedType, 9);
    EXPECT_EQ(appliedTitle, "Changed");
    EXPECT_EQ(appliedName, "None");
    EXPECT_EQ(applyFlag, 1);
    EXPECT_EQ(block->m_Type, 1); // the view decides what becomes of this block
    DeleteParameters(list);
}

TEST_F(BlockTest, NewBlockForATypeStartsFromTheDefaults)
{
    // The caller owns the returned block. It comes with parameters and a title but still marked as
    // needing a calculation.
    std::unique_ptr<CBlock> block(CBlock::CreateForType(DRect(1.0, 1.0, 7.0, 7.0), 0, m_Doc.get(), &m_View));
    ASSERT_FALSE(block->m_Params.empty());
    EXPECT_EQ(block->m_Params.back()->m_Name, ParamName::kBlockParameters);
    EXPECT_EQ(block->m_GraphCount, 2);
    EXPECT_EQ(block->m_NeedsRecalc, 1);
    EXPECT_EQ(block->GetTitleText(), "Rate Histograms, bin = 0.25 s");
}

// Two variables whose names differ only in case ("Key_G" and "Key_g", as a
// Spike2 file has them): a choice of either keeps that one, when the window
// follows the document's lists and when a block is applied or read again.
TEST_F(BlockTest, ACaseTwinKeepsItsOwnVariable)
{
    auto event = [&](const char* name, std::vector<int32_t> ticks) {
        auto* var = new CPar(name, m_Doc->m_TimestampFrequency, 0);
        var->m_Timestamps = std::move(ticks);
        m_Doc->m_Events.push_back(var);
    };
    // "Key_G" is added first, so a search that ignored case and stopped at the first hit would
    // return it for "Key_g" as well.
    event("Key_G", {20000, 40000, 60000});
    event("Key_g", {30000});
    for (const char* name : {"Early", "early"}) {
        auto* filter = new CPar(name, PAR_INTERVALS);
        filter->m_Value = m_Doc->m_TimestampFrequency;
        filter->m_Timestamps = {0};
        filter->m_Ends = {name[0] == 'E' ? 200000 : 100000};
        m_Doc->m_Intervals.push_back(filter);
    }
    // The variables were pushed straight into the document's vectors, so the choice lists must be
    // rebuilt before a block can offer them.
    m_Doc->UpdateVariableLists(SELECT_KEEP);
    const ParameterName reference = ParameterName::FromText("Reference");
    const ParameterName filter = ParameterName::FromText("Interval filter");
    auto shown = [](CBlock& block, ParameterName name) {
        CPar* par = block.FindParameter(name);
        // SelectChoice is run on the stored index so that the name comes from the current list;
        // the text is then cut at the blank to leave the bare name.
        if (!par || par->SelectChoice(par->m_IntValue) <= 0)
            return std::string("<none>");
        std::string text = par->m_Text;
        CutNameAtBlank(text);
        return text;
    };
    for (const char* twin : {"Key_g", "Key_G"}) {
        SCOPED_TRACE(twin);
        // Character 4 is the last letter: "Key_g" is paired with "early" and "Key_G" with "Early",
        // so each pass tests the same case for both parameters.
        const std::string lowFilter = twin[4] == 'g' ? "early" : "Early";
        auto block = MakeBlock(3);
        CPar* ref = block->FindParameter(reference);
        ASSERT_NE(ref, nullptr);
        ref->m_IntValue = ref->FindChoiceByShortName(twin);
        ASSERT_GE(ref->m_IntValue, 0);
        CPar* intervals = block->FindParameter(filter);
        ASSERT_NE(intervals, nullptr);
        intervals->m_IntValue = intervals->FindChoiceByShortName(lowFilter);
        ASSERT_GE(intervals->m_IntValue, 0);
        // The dialog's choice, applied.
        block->ResolveVariableParameters(m_Doc.get(), 1, 0);
        EXPECT_EQ(shown(*block, reference), twin);
        EXPECT_EQ(shown(*block, filter), lowFilter);
        // A variable added to the document.
        auto* added = new CPar((std::string("Added") + twin).c_str(), m_Doc->m_TimestampFrequency, 0);
        added->m_Timestamps = {1};
        ParList list{added};
        m_Doc->AddVariables(list, 1);
        block->FollowDocumentVariables();
        EXPECT_EQ(shown(*block, reference), twin);
        EXPECT_EQ(shown(*block, filter), lowFilter);
        // Stored as a template or a saved window and read back.
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(block->StoreState(bytes));
        // A fresh block starts from its own default choices, so the right names can only have come
        // from the stored bytes.
        auto again = MakeBlock(3);
        ASSERT_TRUE(again->RestoreState(bytes));
        again->ResolveVariableParameters(m_Doc.get(), 1, 0);
        EXPECT_EQ(shown(*again, reference), twin);
        EXPECT_EQ(shown(*again, filter), lowFilter);
        // Quiet was 0 throughout, so a name that failed to match would have left a message here.
        EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
    }
}
