/*
 * Tests of setting a block's parameters by name and text, and of the adjustments that follow from
 * such values. ModifyParameter and SetParameterByName return 1 when the text is taken and 0 when
 * it is refused, and the tests compare the messages left in the fake application with that result.
 * Each test makes its own block from the fixture, changes it step by step and reads the stored
 * fields back, so later checks depend on the earlier steps.
 */
#include "graphics/Graph.h"
#include "tests/block/BlockFixture.h"

namespace {

// Collects the texts of a parameter's sub-values in order. The name check does not stop the test,
// so a wrongly named entry is reported and its text is still returned.
std::vector<std::string> Texts(const CPar* list)
{
    std::vector<std::string> texts;
    for (const CPar* sub : list->m_SubValues) {
        EXPECT_EQ(sub->m_Name, "ref");
        texts.push_back(sub->m_Text);
    }
    return texts;
}

} // namespace

TEST_F(BlockTest, ReferenceTablesAreSetFromPlusSeparatedText)
{
    auto block = MakeBlock(3);
    // With the type left at its default a text of several names is refused, as the next test
    // shows, so the type has to be changed first.
    SetParameterInt(block->m_Params, ParameterName::FromText("Ref. type"), 1);
    CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
    // The list is kept beside the single choice: filling the sub-values must leave this index as
    // it was.
    const int choice = ref->m_IntValue;
    EXPECT_EQ(block->ModifyParameter("Reference", "A+B+C"), 1);
    EXPECT_EQ(Texts(ref), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ref->m_IntValue, choice);
    // The empty piece between the two plus signs gives no entry, so two names remain, and the
    // earlier three are replaced rather than added to.
    EXPECT_EQ(block->ModifyParameter("Reference", "A++B"), 1);
    EXPECT_EQ(Texts(ref), (std::vector<std::string>{"A", "B"}));
    SetParameterInt(block->m_Params, ParameterName::FromText("Ref. type"), 2);
    // Empty text is accepted and empties the list; it does not leave one entry with an empty name.
    EXPECT_EQ(block->ModifyParameter("Reference", ""), 1);
    EXPECT_TRUE(ref->m_SubValues.empty());

    // Long texts are taken whole.
    std::string longText(150000, 'x');
    // The text splits at its single plus sign into a name of 150000 characters and one of 4, so
    // neither a length limit nor the split may cut it.
    longText += "+tail";
    EXPECT_EQ(block->ModifyParameter("Reference", longText), 1);
    ASSERT_EQ(ref->m_SubValues.size(), 2u);
    EXPECT_EQ(ref->m_SubValues[0]->m_Text.size(), 150000u);
    EXPECT_EQ(ref->m_SubValues[1]->m_Text, "tail");

    // The filter list depends on a type parameter of its own, not on "Ref. type".
    SetParameterInt(block->m_Params, ParameterName::FromText("Int. filter type"), 1);
    EXPECT_EQ(block->ModifyParameter("Interval filter", "Trials+AllFile"), 1);
    EXPECT_EQ(Texts(block->FindParameter(ParameterName::FromText("Interval filter"))), (std::vector<std::string>{"Trials", "AllFile"}));
    // Nothing has cleared the messages, so this covers each change made above.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BlockTest, FixedReferenceRefusesSeveralNames)
{
    // The types keep their defaults here, which the expected messages call 'Fixed'.
    auto block = MakeBlock(3);
    CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
    EXPECT_EQ(block->ModifyParameter("Reference", "A+B"), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "The 'Ref. type' value is 'Fixed' and does not support multiple references.",
                              "Please change 'Ref. type' to 'Table (row)' or 'Table (col)."}));
    EXPECT_TRUE(ref->m_SubValues.empty());
    // Without this the check of the first message below would still find the one about references.
    m_App.m_Messages.clear();
    EXPECT_EQ(block->ModifyParameter("Interval filter", "A+B"), 0);
    EXPECT_EQ(Messages().at(0), "The 'Int. filter type' value is 'Fixed' and does not support multiple filters.");

    EXPECT_EQ(block->ModifyParameter("Reference", "Neuron02a"), 1);
    // rfind with position 0 is a test of the beginning only: the choice text may go on after the
    // name.
    EXPECT_EQ(ref->m_Text.rfind("Neuron02a", 0), 0u);
    const int index = ref->m_IntValue;
    EXPECT_EQ(block->ModifyParameter("Reference", "Nothing"), 0);
    EXPECT_EQ(ref->m_IntValue, index); // a refused value changes nothing
    // The value is read before the refused text so that the test does not depend on what the
    // default is.
    const double bin = GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0);
    EXPECT_EQ(block->ModifyParameter("Bin (sec)", "abc"), 0);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), bin);
    EXPECT_EQ(block->ModifyParameter("Bin (sec)", "0.5"), 1);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), 0.5);
}

TEST_F(BlockTest, BlockSettingsByName)
{
    const char* notValid = "Unable to modify parameter '%s': '%s' is not a valid parameter value.";
    const char* notValidColumns = "Unable to modify parameter '%s': '%s' in not a valid parameter value.";
    const char* notNumber = "Parameter '%s': Unable to convert '%s' to number.";
    auto block = MakeBlock(1);
    // The cases run in order on one block. A setting that occurs twice ends with its last accepted
    // text, which the checks after the loop rely on.
    const struct {
        const char* name;
        const char* text;
        int result;
        const char* message; // printf pattern of the name and the text
    } cases[] = {
        {"Num. Columns", "0", 0, notValidColumns},
        {"Num. Columns", "101", 0, notValidColumns},
        {"Num. Columns", "Auto", 1, nullptr},
        {"Num. Columns", "12abc", 1, nullptr},
        {"Draw Mode", "all", 0, notValid},
        {"Draw Mode", "Axes Only", 1, nullptr},
        {"Draw Grid", "2", 0, notValid},
        {"Left margin", "0.1x", 0, notNumber},
        {"Left margin", "0.05", 1, nullptr},
        {"X Units", "Inches From Left", 1, nullptr},
        {"X Units", "Graph Size", 0, notValid},
        {"Border color", "99", 1, notValid}, // reported, but counts as done
        {"Area color", "3", 1, nullptr},
        {"Nonsense", "1", 0, "Unable to find parameter '%s'. Please check parameter name."},
        {"|Line color", "3", 0, nullptr},
        {"Legend|Line color", "3", 0, nullptr},
        {"Graph|Line color", "red", 0, nullptr},
        {"Graph|line color", "3", 0, nullptr},
    };
    for (const auto& c : cases) {
        // Each case is compared with the complete message list, so messages of the case before it
        // must be gone.
        m_App.m_Messages.clear();
        EXPECT_EQ(block->SetParameterByName(c.name, c.text), c.result) << c.name << " " << c.text;
        std::vector<std::string> expected;
        if (c.message)
            expected.push_back(FormatString(c.message, c.name, c.text));
        // This message names the setting in capitals and without its group, so it can't be built
        // from the name in the table.
        if (std::string(c.name) == "Graph|Line color")
            expected = {FormatString(notValid, "LINE COLOR", c.text)};
        // The part after the bar is matched with its case: "Line color" is found, "line color" is
        // not.
        if (std::string(c.name) == "Graph|line color")
            expected = {"Unable to find parameter'line color'."};
        EXPECT_EQ(Messages(), expected) << c.name << " " << c.text;
    }
    // "12abc" is read up to its first letter and gives 12, while the margin "0.1x" is refused
    // whole.
    EXPECT_EQ(block->m_NumColumns, 12);
    EXPECT_EQ(block->m_DrawMode, 1);
    EXPECT_EQ(block->m_CellMargins.left, 0.05);
    // The refused "Graph Size" came after the accepted text and has not disturbed it.
    EXPECT_EQ(block->m_XUnits, 2);
    EXPECT_EQ(block->m_Border.color, 0u);
    // The text is an index into the colour table, not a colour value.
    EXPECT_EQ(block->m_AreaColor, GetCoreOptions().m_ColorTable[3]);
}

TEST_F(BlockTest, GraphAndAxisSettingsByName)
{
    auto block = MakeBlock(1);
    EXPECT_EQ(block->SetParameterByName("Graph|Line color", "3"), 1);
    // The "Graph|" prefix sends the setting to the block's model graph instead of the block
    // itself.
    EXPECT_EQ(block->GetModelGraph()->m_Line.color, GetCoreOptions().m_ColorTable[3]);
    EXPECT_EQ(block->SetParameterByName("Graph|Graph Style", "Bars"), 1);
    EXPECT_EQ(block->GetModelGraph()->m_GraphStyle, 2);
    EXPECT_EQ(block->SetParameterByName("Graph|Line thickness", "thick"), 0);
    // The whole list is compared, so the two accepted changes above must have left no message.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to modify parameter'Line thickness': incorrect parameter value."});
}

TEST_F(BlockTest, HeightKeepsTheSignOfTheAnchor)
{
    auto block = MakeBlock(1);
    // Top is the larger number here, so the height is taken off it: 5 - 2 = 3. Adding it would put
    // the bottom at 7, on the other side of the top.
    block->m_Anchor.top = 5.0;
    block->m_Anchor.bottom = 1.0;
    EXPECT_EQ(block->SetParameterByName("Height", "2"), 1);
    EXPECT_EQ(block->m_Anchor.bottom, 3.0);
    EXPECT_EQ(block->SetParameterByName("Width", "2.5"), 1);
    EXPECT_EQ(block->m_Anchor.right, block->m_Anchor.left + 2.5);
}

TEST_F(BlockTest, RangesAreFittedToTheDocument)
{
    m_Doc->m_TimestampFrequency = 20000.0;
    auto block = MakeBlock(0);
    SetParameterInt(block->m_Params, ParameterName::FromText("XMin/XMax type"), 1);
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 10.0);
    // XMax lies below XMin. The adjustment keeps XMin and puts XMax one second above it: 10 + 1 =
    // 11.
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMax (sec)"), 5.0);
    // One tick at 20000 per second lasts 0.00005 s, so this bin is shorter than a tick and is
    // raised to one.
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.00001);
    block->AdjustRangesToDocument();
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("XMax (sec)"), 0.0), 11.0);
    EXPECT_DOUBLE_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), 0.00005);

    SetParameterInt(block->m_Params, ParameterName::FromText("XMin/XMax type"), 0);
    block->AdjustRangesToDocument();
    // The document runs from tick 0 to 2000000, which is 0 to 100 s. The fallback of -1 keeps a
    // parameter that is not found from passing as 0.
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), -1.0), 0.0);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("XMax (sec)"), -1.0), 100.0);

    auto isi = MakeBlock(1);
    // A zero bin is raised to one tick in the same way, here in a block of another type.
    SetParameterDouble(isi->m_Params, ParameterName::FromText("Bin (sec)"), 0.0);
    isi->AdjustRangesToDocument();
    EXPECT_DOUBLE_EQ(GetParameterDouble(isi->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), 0.00005);
}

TEST_F(BlockTest, OutdatedDefaultTemplates)
{
    auto spectrum = MakeBlock(14);
    EXPECT_FALSE(spectrum->IsOutdatedSpectrumTemplate());
    // Renaming the first parameter is enough to make the template count as outdated.
    spectrum->m_Params.front()->m_Name = "Number of fr. values";
    EXPECT_TRUE(spectrum->IsOutdatedSpectrumTemplate());
    auto burst = MakeBlock(15);
    EXPECT_FALSE(burst->IsOutdatedBurstTemplate());
    // Here the sign is a parameter that can no longer be found under its name.
    burst->FindParameter(ParameterName::FromText("Max End Int."))->m_Name = "Old";
    EXPECT_TRUE(burst->IsOutdatedBurstTemplate());
}

TEST_F(BlockTest, TitleTemplateFollowsTheTitleText)
{
    auto block = MakeBlock(1);
    block->SetTitleText("Bin <BinMS> ms");
    block->UpdateTitleTemplate();
    EXPECT_EQ(block->m_TitleText, "Bin <BinMS> ms");
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Title"))->m_Text, "Bin <BinMS> ms");
    // The tag is filled in when the title is read: 0.002 s gives 2 ms, though the title was set
    // before the bin changed.
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.002);
    EXPECT_EQ(block->GetTitleText(), "Bin 2 ms");
}

// A Title changed by name is the page's title at once, as the grid's is, so
// the title the block writes and the one it reads back agree.
TEST_F(BlockTest, TitleChangedByNameIsThePagesTitle)
{
    auto block = MakeBlock(1);
    // An earlier title in both places makes sure that the checks below see the change by name, not
    // a default.
    block->SetTitleText("Old title");
    block->UpdateTitleTemplate();
    EXPECT_EQ(block->ModifyParameter("Title", "New title <BinMS> ms"), 1);
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Title"))->m_Text, "New title <BinMS> ms");
    // No UpdateTitleTemplate call is needed after ModifyParameter: the page's text and the
    // parameter already agree, with the tag still unexpanded.
    EXPECT_EQ(block->m_TitleText, "New title <BinMS> ms");
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.002);
    EXPECT_EQ(block->GetTitleText(), "New title 2 ms");
    EXPECT_TRUE(Messages().empty());
}
