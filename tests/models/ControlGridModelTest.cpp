/*
 * Drives the parameter grid's model with no window: a small document, a view, a host and a block
 * are set up, the block's parameters are loaded into rows, and cells are changed the way a user
 * would change them. For an analysis block the edits stay in the grid's own parameter copies until
 * an apply, so the checks compare cell, copy and block separately. The later scenes pick a
 * variable from a list, change the document, then apply, and check which variable the block ends
 * up with. A change must reach the document's lists first, then the block, then the grid, because
 * each reads from the one before.
 */
#include "models/ControlGridModel.h"

#include "analyses/AnalysisDescriptors.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/DefaultParameters.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeControlGrid.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds two neurons, one event and one interval variable, with a single view the host counts as
// valid. Tests load elements into m_Grid and read back its rows and copies.
class ControlGridTest : public ::testing::Test {
protected:
    ControlGridTest()
    {
        m_Doc = std::make_unique<CQelDoc>();
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_StartTick = 0;
        // At 1000 ticks a second, 120000 ticks are 120 seconds, which is the "120" an automatic
        // XMax shows.
        m_Doc->m_EndTick = 120000;
        for (const char* name : {"Neuron01a", "Neuron02a"}) {
            auto* n = new CPar(name, 1000.0, 0);
            n->m_Timestamps = {100, 2000, 50000};
            m_Doc->m_Neurons.push_back(n);
        }
        auto* e = new CPar("Event01", 1000.0, 0);
        e->m_Timestamps = {500, 9000};
        m_Doc->m_Events.push_back(e);
        auto* trials = new CPar("Trials", PAR_INTERVALS);
        trials->m_Value = 1000.0;
        trials->m_Timestamps = {0, 60000};
        trials->m_Ends = {10000, 70000};
        m_Doc->m_Intervals.push_back(trials);
        // The choice lists are made from the variables, so this comes after the last one is added;
        // a variable added later would be in no list until the next update.
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        m_View = std::make_unique<FakeGridView>(m_Doc.get());
        // The grid drops a view the host does not hold as valid, so without this line a new
        // Function or a cut would do nothing.
        m_Host.m_Valid.insert(m_View.get());
    }

    // A grid showing a block of the type.
    std::unique_ptr<FakeGridBlock> Show(int type)
    {
        // The grid gets only a pointer to the block, so the caller has to keep the returned block
        // for as long as it works with the grid.
        auto block = std::make_unique<FakeGridBlock>(type, m_Doc.get(), m_View.get());
        m_Grid.LoadParameters(block.get(), m_View.get(), 1);
        return block;
    }
    // FindParam counts from 0 and gives -1 for an unknown name, while rows count from 1.
    // "Function" at index 0 is row 1, and a missing name is row 0, so the result also serves as a
    // yes or no.
    int Row(const std::string& name) const { return m_Grid.FindParam(name) + 1; }
    const GridValueCell& Cell(int row) const { return m_Grid.Row(row).m_Value; }
    const GridValueCell& Cell(const std::string& name) const { return Cell(Row(name)); }
    // Writes the line number into the cell and then reports the change. SetCellText alone changes
    // only the text; the rules that lock, convert or reload other rows run from OnChoiceChanged.
    void Choose(const std::string& name, int value)
    {
        const int row = Row(name);
        // A failed ASSERT leaves only this helper, and the calling test goes on with the choice
        // not made.
        ASSERT_GT(row, 0) << name;
        m_Grid.SetCellText(row, std::to_string(value));
        m_Grid.OnChoiceChanged(row);
    }
    // Gives the grid's copy of a parameter, not the block's. The name has to be in the list: a
    // missing one gives row 0, and 0 - 1 as a size_t is far outside the vector.
    CPar& Param(const std::string& name) const { return *m_Grid.Parameters()[static_cast<size_t>(Row(name) - 1)]; }

    // Declared first, so it exists before the document, view and grid are built and is destroyed
    // after them.
    FakeAppServices m_App;
    std::unique_ptr<CQelDoc> m_Doc;
    std::unique_ptr<FakeGridView> m_View;
    FakeGridHost m_Host;
    // Declared last: it is built on m_Host, and it is destroyed before the view and the document
    // it was shown.
    CControlGridModel m_Grid{m_Host};
};

} // namespace

// The rules address rows by position; the default lists put the rows there.
TEST_F(ControlGridTest, RulesFindTheirRowsInTheDefaultLists)
{
    // Row 1 is "Function" for each type; rows 2 and 3 are the pair whose first row decides what
    // the second one is.
    const struct {
        int type;
        const char* row2;
        const char* row3;
    } cases[] = {
        {0, "XMin/XMax type", "XMin (sec)"}, {3, "Ref. type", "Reference"},  {4, "Ref. type", "Reference"},
        {6, "Ref. type", "Reference"},       {22, "Ref. type", "Reference"},
    };
    for (const auto& c : cases) {
        auto block = Show(c.type);
        EXPECT_EQ(m_Grid.AnalysisType(), c.type);
        EXPECT_EQ(m_Grid.Row(1).m_Name, "Function");
        EXPECT_EQ(m_Grid.Row(2).m_Name, c.row2) << c.type;
        EXPECT_EQ(m_Grid.Row(3).m_Name, c.row3) << c.type;
        EXPECT_GT(Row("Num. Columns"), 0);
    }
    auto block = Show(0);
    EXPECT_EQ(m_Grid.Row(4).m_Name, "XMax (sec)");
    // The new block is loaded before the assignment destroys the old one, so the grid already
    // points to the new block by then.
    block = Show(4);
    const int shift = Row("Shift-predictor");
    EXPECT_EQ(m_Grid.Row(shift + 1).m_Name, "Shift times");
    EXPECT_EQ(m_Grid.Row(shift + 2).m_Name, "Subtract predictor");
}

// Each parameter has one row, separators included, and its type decides the kind of cell it gets.
TEST_F(ControlGridTest, CellKindsFollowTheParameterTypes)
{
    auto block = Show(0);
    EXPECT_EQ(m_Grid.RowCount(), static_cast<int>(m_Grid.Parameters().size()));
    EXPECT_EQ(m_Grid.HeaderText(1), "View Num. Res.");
    EXPECT_EQ(m_Grid.HeaderTip(2), "Click to apply parameter changes");
    EXPECT_TRUE(m_Grid.IsAnalysisMode());
    EXPECT_EQ(Cell(1).m_Kind, GridCellKind::Choice);
    EXPECT_EQ(Cell(1).m_Text, "0");
    EXPECT_EQ(Cell("Bin (sec)").m_Kind, GridCellKind::Edit);
    EXPECT_EQ(Cell("Send to Matlab").m_Kind, GridCellKind::Flag);
    EXPECT_EQ(Cell("Title").m_Kind, GridCellKind::Edit);
    // The cell shows the title as a template: the <Bin> mark stays, and the bin's value is not put
    // in its place.
    EXPECT_EQ(Cell("Title").m_Text, "Rate Histograms, bin = <Bin> s");
    // The separator shows nothing on either side.
    const int separator = Row("Block Parameters");
    // The lookup uses the parameter's name, which a separator still has, although the name its row
    // shows is empty.
    EXPECT_EQ(m_Grid.Row(separator).m_Name, "");
    EXPECT_EQ(Cell(separator).m_Kind, GridCellKind::Separator);
    // Colours are shown as entries of the application's list.
    EXPECT_EQ(Cell("Border color").m_Kind, GridCellKind::Colour);
    EXPECT_EQ(Cell("Border color").m_Text, "13");
    EXPECT_EQ(Cell("Area color").m_Text, "19");
}

TEST_F(ControlGridTest, EmptyElementAndListsWithoutFunction)
{
    // With no element the grid is filled with 60 static rows instead of none, and an apply has
    // nothing to do and returns 0.
    m_Grid.LoadParameters(nullptr, nullptr, 1);
    EXPECT_EQ(m_Grid.RowCount(), 60);
    EXPECT_EQ(m_Grid.Row(60).m_Value.m_Kind, GridCellKind::Static);
    EXPECT_EQ(m_Grid.ApplyParameters(), 0);

    CPage page(DRect(0, 0, 8.5, 11), nullptr);
    CLine line(DRect(1, 1, 3, 2), &page);
    // A line is an element but no analysis block, so its rows come from its own style, arrow and
    // colour parameters, and the Apply header text is empty.
    m_Grid.LoadParameters(&line, m_View.get(), 1);
    EXPECT_EQ(m_Grid.AnalysisType(), CControlGridModel::kNoAnalysis);
    // "No analysis" is no type and asks for no range or reference rows.
    EXPECT_EQ(GetAnalysisTypeInfo(CControlGridModel::kNoAnalysis), nullptr);
    EXPECT_FALSE(DescribeAnalysis(CControlGridModel::kNoAnalysis).m_RangeTypeChoice);
    EXPECT_EQ(DescribeAnalysis(CControlGridModel::kNoAnalysis).m_RefFilterRows, RefFilterRows::None);
    EXPECT_FALSE(m_Grid.IsAnalysisMode());
    EXPECT_EQ(m_Grid.HeaderText(2), "");
    EXPECT_EQ(Cell("Style").m_Kind, GridCellKind::LineStyle);
    EXPECT_EQ(Cell("Arrow").m_Kind, GridCellKind::Arrow);
    EXPECT_EQ(Cell("Color").m_Kind, GridCellKind::Colour);
}

// The type in row 2 turns rows 3 and 4 into grey read-only text (0), editable numbers (1) or
// buttons for a table of ranges (2).
TEST_F(ControlGridTest, XMinXMaxTypeDecidesTheRangeRows)
{
    const struct {
        int type;
        GridCellKind kind;
        int color;
        bool addEnabled;
        int parType;
    } cases[] = {
        {0, GridCellKind::Static, GRID_TEXT_GREY, true, PAR_NUMBER},
        {1, GridCellKind::Edit, GRID_TEXT_BLACK, true, PAR_NUMBER},
        {2, GridCellKind::ListButton, GRID_TEXT_BLACK, false, PAR_LIST},
    };
    // Each case loads a new block, so the rows one type has converted do not carry over to the
    // next.
    for (const auto& c : cases) {
        auto block = Show(0);
        // A value of the user's is put into XMin before the type is chosen: type 0 replaces it
        // with the file's start, type 1 keeps the 5, and type 2 shows "Table ..." instead.
        m_Grid.SetCellText(3, "5");
        Choose("XMin/XMax type", c.type);
        for (int row : {3, 4}) {
            EXPECT_EQ(Cell(row).m_Kind, c.kind) << c.type;
            EXPECT_EQ(Cell(row).m_TextColor, c.color) << c.type;
            EXPECT_EQ(m_Grid.Parameters()[static_cast<size_t>(row - 1)]->m_Type, c.parType);
        }
        // Goes through the rows themselves, not a lookup by name, so that each row with either
        // name is checked, should a name occur more than once.
        for (int row = 5; row <= m_Grid.RowCount(); ++row) {
            if (m_Grid.Row(row).m_Name == ParamName::kAddToResults || m_Grid.Row(row).m_Name == "Num. Columns") {
                EXPECT_EQ(Cell(row).m_Enabled, c.addEnabled) << c.type << " row " << row;
            }
        }
        // The automatic range is the whole file in seconds: tick 0 gives 0, and tick 120000 at
        // 1000 a second gives 120.
        if (c.type == 0) {
            EXPECT_EQ(Cell(3).m_Text, "0");
            EXPECT_EQ(Cell(4).m_Text, "120");
        }
        if (c.type == 1) {
            EXPECT_EQ(Cell(3).m_Text, "5");
        }
        if (c.type == 2) {
            CPar& xmin = Param("XMin (sec)");
            // An empty table is given one first entry when the type is chosen, so there is a range
            // to work with before the dialog is opened.
            ASSERT_EQ(xmin.m_SubValues.size(), 1u);
            EXPECT_EQ(xmin.m_SubValues[0]->m_Name, "xmin/xmax 0");
            EXPECT_EQ(xmin.m_SubValues[0]->GetText(), "0 100");
            EXPECT_EQ(Cell(3).m_Text, "Table ...");
            // With a table of ranges the number of columns is set to 0 as well as its row being
            // disabled.
            EXPECT_EQ(Cell("Num. Columns").m_Text, "0");
            // Back to "Auto": the file's range in grey read-only cells.
            Choose("XMin/XMax type", 0);
            EXPECT_EQ(Cell(3).m_Kind, GridCellKind::Static);
            EXPECT_EQ(Cell(4).m_Text, "120");
        }
        // Nothing reached the block before an apply.
        EXPECT_EQ(block->m_Applied, 0);
    }
}

// Type 1 turns "Reference" from a choice of one variable into a table of several, and type 0 turns
// it back with the document's list as its choices.
TEST_F(ControlGridTest, RefTypeMakesTheReferenceATable)
{
    for (int type : {3, 6, 22}) {
        auto block = Show(type);
        Choose("Ref. type", 1);
        CPar& ref = Param("Reference");
        EXPECT_EQ(ref.m_Type, PAR_LIST) << type;
        ASSERT_EQ(ref.m_SubValues.size(), 1u);
        EXPECT_EQ(ref.m_SubValues[0]->m_Name, "ref 0");
        // The table's first entry is the document's default reference, looked up through the
        // document and not written as a fixed name.
        EXPECT_EQ(ref.m_SubValues[0]->GetText(), m_Doc->GetReferenceVar(m_Doc->GetDefaultReferenceIndex())->m_Name);
        EXPECT_EQ(Cell(3).m_Kind, GridCellKind::ListButton);
        // Not every type has this row. Row gives 0 when it is missing, and the check is then
        // skipped.
        if (Row("Int. filter type")) {
            EXPECT_TRUE(Cell("Int. filter type").m_Enabled);
        }
        // Going back changes only the parameter's type and its cell; the entries of the table are
        // kept beside the choice.
        Choose("Ref. type", 0);
        EXPECT_EQ(Param("Reference").m_Type, PAR_CHOICE);
        EXPECT_EQ(Cell(3).m_Kind, GridCellKind::Choice);
        EXPECT_EQ(Cell(3).m_Choices, m_Doc->GetReferenceVarList());
        // The list entry made before stays for the next switch.
        EXPECT_EQ(Param("Reference").m_SubValues.size(), 1u);
    }
}

TEST_F(ControlGridTest, CrosscorrelogramFilterAndShiftPredictorRows)
{
    auto block = Show(4);
    // The three rows from here on are the predictor, its shift times and the subtraction. They are
    // reached by position, so they must stay next to each other in the default list.
    const int shift = Row("Shift-predictor");
    auto shiftRows = [&](bool enabled) {
        for (int r = shift; r < shift + 3; ++r)
            EXPECT_EQ(Cell(r).m_Enabled, enabled) << r;
    };
    // No filter: the predictor rows are off.
    shiftRows(false);
    Choose("Interval filter", 1);
    shiftRows(true);

    // A table of references fixes the filter type and switches the predictor off.
    Choose("Ref. type", 1);
    // The filter type is set to 0 in the copy and in the cell, and its row is locked. The
    // predictor rows are not affected, because they follow the filter, which is still set.
    EXPECT_EQ(Param("Int. filter type").GetInt(), 0);
    EXPECT_EQ(Cell("Int. filter type").m_Text, "0");
    EXPECT_FALSE(Cell("Int. filter type").m_Enabled);
    EXPECT_EQ(Cell("Int. filter type").m_TextColor, GRID_TEXT_GREY);
    shiftRows(true); // filter 1 is still chosen

    // The references have to be a single choice again first, since a table of them keeps the
    // filter type row locked.
    Choose("Ref. type", 0);
    EXPECT_TRUE(Cell("Int. filter type").m_Enabled);
    Choose("Int. filter type", 1);
    CPar& filter = Param("Interval filter");
    EXPECT_EQ(filter.m_Type, PAR_LIST);
    ASSERT_EQ(filter.m_SubValues.size(), 1u);
    EXPECT_EQ(filter.m_SubValues[0]->m_Name, "int 0");
    EXPECT_EQ(filter.m_SubValues[0]->GetText(), "Trials");
    // A table of filters goes the other way: the predictor's value itself is set to 0, and its
    // three rows are disabled.
    EXPECT_EQ(Param("Shift-predictor").GetInt(), 0);
    EXPECT_EQ(Cell("Shift-predictor").m_Text, "0");
    shiftRows(false);

    Choose("Int. filter type", 0);
    EXPECT_EQ(Param("Interval filter").m_Type, PAR_CHOICE);
    EXPECT_EQ(Cell("Interval filter").m_Choices, m_Doc->GetIntervalFilterList());
}

// The two range rows can be edited only while "Select Data" is not 0.
TEST_F(ControlGridTest, SelectDataEnablesItsRange)
{
    auto block = Show(1);
    EXPECT_FALSE(Cell("Select Data From (sec)").m_Enabled);
    EXPECT_FALSE(Cell("Select Data To (sec)").m_Enabled);
    Choose("Select Data", 1);
    EXPECT_TRUE(Cell("Select Data From (sec)").m_Enabled);
    EXPECT_EQ(Cell("Select Data To (sec)").m_TextColor, GRID_TEXT_BLACK);
}

TEST_F(ControlGridTest, FunctionChangesTheBlockOnlyAtApply)
{
    auto block = Show(0);
    Choose("Function", 3);
    // Choosing a function has the block fill in the new function's parameters for the grid once.
    // The block's own type stays as it is until the apply.
    EXPECT_EQ(block->m_FunctionFills, 1);
    EXPECT_EQ(block->m_UseDefAxisLabels, 1);
    EXPECT_TRUE(m_Grid.IsFunctionChanged());
    EXPECT_EQ(m_Grid.AnalysisType(), 3);
    EXPECT_EQ(m_Grid.Row(2).m_Name, "Ref. type");
    EXPECT_EQ(Cell(1).m_Text, "3");
    // The window still shows its rate histograms.
    EXPECT_EQ(block->m_Type, 0);
    EXPECT_EQ(block->m_Applied, 0);

    // The pending function is handed over with the parameters, and the flag is cleared, so that a
    // second apply does not change the function again.
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(block->m_FunctionChanges, 1);
    EXPECT_EQ(block->m_Type, 3);
    EXPECT_FALSE(m_Grid.IsFunctionChanged());
    EXPECT_EQ(m_View->m_Invalidated, 1);
    // The next apply is an ordinary one.
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(block->m_FunctionChanges, 1);
    // Both applies count here, while the function was changed only in the first.
    EXPECT_EQ(block->m_Applied, 2);
}

TEST_F(ControlGridTest, LoadingAnotherElementDiscardsANewFunction)
{
    // Both blocks are kept to the end, so the test can show that the function chosen for the first
    // reaches neither of them.
    auto first = Show(0);
    Choose("Function", 2);
    auto second = Show(1);
    EXPECT_FALSE(m_Grid.IsFunctionChanged());
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(second->m_FunctionChanges, 0);
    EXPECT_EQ(second->m_Type, 1);
    EXPECT_EQ(first->m_Type, 0);
}

TEST_F(ControlGridTest, ReplacedBlockIsShownInsteadOfTheOldOne)
{
    auto block = Show(0);
    FakeGridBlock replacement(3, m_Doc.get(), m_View.get());
    // A block may answer a change of function with another block in its place. The grid has to
    // move to that one, or its next apply would go to the block that was replaced.
    block->m_Replacement = &replacement;
    Choose("Function", 3);
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(m_Grid.Element(), &replacement);
    EXPECT_EQ(m_Grid.Row(2).m_Name, "Ref. type");
}

TEST_F(ControlGridTest, FunctionWithoutViewOrDocumentChangesNothingMore)
{
    auto block = Show(0);
    // The view goes invalid after the load, so the grid finds out only when the new function makes
    // it ask the host.
    m_Host.m_Valid.clear();
    Choose("Function", 3);
    EXPECT_EQ(block->m_FunctionFills, 0);
    EXPECT_FALSE(m_Grid.IsFunctionChanged());
    EXPECT_EQ(m_Grid.View(), nullptr);
}

TEST_F(ControlGridTest, PerieventSpectrogramsShowTheirOwnName)
{
    auto block = Show(25);
    EXPECT_EQ(m_Grid.AnalysisType(), 25);
    // Its line after the "Function" lines (line 25).
    const int own = GetAnalysisFunctionLineCount();
    EXPECT_EQ(Cell(1).m_Text, std::to_string(own));
    const std::string& choices = Cell(1).m_Choices;
    EXPECT_EQ(choices, GetAnalysisFunctionList() + "\nPeriSpectrogram");
    // Its own line chooses it again; a line of the list chooses that line's type.
    Choose("Function", own);
    EXPECT_EQ(m_Grid.AnalysisType(), 25);
    EXPECT_EQ(block->m_FunctionFills, 1);
    // Once a listed type is chosen, the extra line goes from the choices; it is there only while
    // the block is of type 25.
    Choose("Function", 24);
    EXPECT_EQ(m_Grid.AnalysisType(), 24);
    EXPECT_EQ(Cell(1).m_Choices, GetAnalysisFunctionList());
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(block->m_Type, 24);
}

TEST_F(ControlGridTest, NumbersAreCheckedWhenEditedAndWhenApplied)
{
    auto block = Show(0);
    const int bin = Row("Bin (sec)");
    const double before = block->Param("Bin (sec)");
    // A refused edit is reported through the returned check, for the cell to show. The message box
    // belongs to the apply.
    GridCellCheck check = m_Grid.ValidateCell(bin, "abc");
    EXPECT_FALSE(check.m_Accepted);
    EXPECT_EQ(check.m_Warning, "Please enter number");
    // An accepted number goes straight into the grid's copy, with no apply needed for that.
    check = m_Grid.ValidateCell(bin, "0.5");
    EXPECT_TRUE(check.m_Accepted);
    EXPECT_EQ(Param("Bin (sec)").GetDouble(), 0.5);
    // Analysis mode: the block waits.
    EXPECT_EQ(block->m_Applied, 0);

    // A bad number left in a cell stops the apply at its row.
    m_Grid.SetCellText(Row("Title"), "New title");
    // SetCellText does no checking, so this is how a bad number can still be in a cell when the
    // apply reads it.
    m_Grid.SetCellText(bin, "1x");
    EXPECT_EQ(m_Grid.ApplyParameters(), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text,
              "Unable to convert the value of parameter 'Bin (sec)' to number.\nPlease enter a number.");
    // One bad cell holds back the whole apply: the title edited above does not reach the block
    // either until the number is put right.
    EXPECT_EQ(block->m_Applied, 0);
    EXPECT_EQ(block->Param("Bin (sec)"), before);

    m_Grid.SetCellText(bin, "0.25");
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(block->Param("Bin (sec)"), 0.25);
    // The title typed before the failed apply was not lost; it goes through with the next one.
    EXPECT_EQ(std::string(GetParameterString(block->m_Params, ParameterName::FromText("Title"), "")), "New title");
}

TEST_F(ControlGridTest, CheckBoxAppliesAtOnceOnlyOutsideAnalysisMode)
{
    CPage page(DRect(0, 0, 8.5, 11), nullptr);
    auto* text = new CText(DRect(1, 1, 3, 1.5), &page, "Hello", 0, 12.0);
    page.AddChild(text, 0);
    m_Grid.LoadParameters(text, m_View.get(), 1);
    // The toggle is known to end at 1 only if bold starts at 0.
    ASSERT_EQ(text->m_FontSpec.bold, 0);
    m_Grid.ToggleCheck(Row("Bold"));
    EXPECT_EQ(text->m_FontSpec.bold, 1);
    EXPECT_EQ(Cell("Bold").m_Text, "1");
    EXPECT_EQ(m_View->m_Invalidated, 1);

    // The same action on an analysis block changes just the cell, because there the user applies
    // several changes together.
    auto block = Show(0);
    m_Grid.ToggleCheck(Row("Send to Matlab"));
    EXPECT_EQ(Param("Send to Matlab").GetInt(), 0); // the copy changes at read-back
    EXPECT_EQ(Cell("Send to Matlab").m_Text, "1");
    EXPECT_EQ(block->m_Applied, 0);
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    // The -1 is returned for a missing parameter, so a lost one cannot pass for an unchecked 0.
    EXPECT_EQ(GetParameterInt(block->m_Params, ParameterName::FromText("Send to Matlab"), -1), 1);
}

TEST_F(ControlGridTest, UnitsKeepTheElementInPlace)
{
    CPage page(DRect(0, 0, 8.5, 11), nullptr);
    auto* text = new CText(DRect(2, 3, 4, 3.5), &page, "Label", 0, 12.0);
    page.AddChild(text, 0);
    text->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, 2.0);
    const double left = text->m_Rect.left;
    m_Grid.LoadParameters(text, m_View.get(), 1);
    // New units must not move the element. Its place in inches is kept, and the X value is
    // converted to say the same place in the new units.
    Choose("X Units", UNITS_GRAPH_SIZE);
    EXPECT_EQ(text->m_XUnits, UNITS_GRAPH_SIZE);
    // Rounding to ten decimals is off by at most 0.00000000005, so positions and values are
    // compared within a tolerance and not for equality.
    EXPECT_NEAR(text->m_Rect.left, left, 1e-9);
    // The cell's text has ten decimals.
    EXPECT_NEAR(Param("X").GetDouble(), page.InchesToUnitsX(UNITS_GRAPH_SIZE, left), 1e-10);
    EXPECT_EQ(Cell("X").m_Text, Param("X").GetValueText());

    // A line shows both ends in the new units.
    auto* line = new CLine(DRect(1, 1, 5, 2), &page);
    page.AddChild(line, 0);
    m_Grid.LoadParameters(line, m_View.get(), 1);
    // For a line both ends are converted. The start is the rectangle's top, 1 inch, and the end
    // its bottom, 2 inches, and neither may move.
    Choose("Y Units", UNITS_INCHES_RIGHT);
    EXPECT_NEAR(Param("Y (start)").GetDouble(), page.InchesToUnitsY(UNITS_INCHES_RIGHT, 1.0), 1e-10);
    EXPECT_NEAR(Param("Y (end)").GetDouble(), page.InchesToUnitsY(UNITS_INCHES_RIGHT, 2.0), 1e-10);
    EXPECT_NEAR(line->m_Rect.top, 1.0, 1e-9);
    EXPECT_NEAR(line->m_Rect.bottom, 2.0, 1e-9);
}

// The cell holds the number of an entry in the colour table, while the element gets the colour of
// that entry. A line is no analysis block, so no apply is needed.
TEST_F(ControlGridTest, ColourChoiceStoresTheListEntry)
{
    CPage page(DRect(0, 0, 8.5, 11), nullptr);
    auto* line = new CLine(DRect(1, 1, 5, 2), &page);
    page.AddChild(line, 0);
    m_Grid.LoadParameters(line, m_View.get(), 1);
    Choose("Color", 15);
    EXPECT_EQ(line->m_Border.color, static_cast<COLORREF>(CCoreOptions().m_ColorTable[15]));
    EXPECT_EQ(Cell("Color").m_Text, "15");
    Choose("Style", 2);
    EXPECT_EQ(line->m_Border.style, 2);
}

TEST_F(ControlGridTest, ListButtonsOpenTheirDialogs)
{
    auto block = Show(6);
    // The "Reference" row has a button only as a table, so the type is switched before the button
    // is pressed.
    Choose("Ref. type", 1);
    m_Grid.OnButton(Row("Reference"));
    m_Grid.OnButton(Row("Markers"));
    m_Grid.OnButton(Row("Background Intervals"));
    ASSERT_EQ(m_Host.m_Dialogs.size(), 3u);
    EXPECT_EQ(m_Host.m_Dialogs[0].dialog, GridListDialog::ReferenceList);
    EXPECT_EQ(m_Host.m_Dialogs[1].dialog, GridListDialog::Markers);
    EXPECT_EQ(m_Host.m_Dialogs[2].dialog, GridListDialog::PeriRasterBackground);
    // The host is told that a dialog is open before it runs and that it is closed afterwards, so
    // the count is back at 0 by the next line.
    EXPECT_TRUE(m_Host.m_Dialogs[0].gridDialogOpen);
    EXPECT_EQ(m_Host.m_DialogOpen, 0);
    // Only the markers reach the block at once.
    EXPECT_EQ(block->m_Applied, 1);

    block = Show(0);
    Choose("XMin/XMax type", 2);
    // Row 4 is XMax, yet the dialog opens on "XMin (sec)": that parameter holds the table of
    // ranges for both rows.
    m_Grid.OnButton(4);
    ASSERT_EQ(m_Host.m_Dialogs.size(), 4u);
    EXPECT_EQ(m_Host.m_Dialogs[3].dialog, GridListDialog::RowParameter);
    EXPECT_EQ(m_Host.m_Dialogs[3].parameter, "XMin (sec)");
    // A row that is no list does nothing.
    m_Grid.OnButton(Row("Bin (sec)"));
    EXPECT_EQ(m_Host.m_Dialogs.size(), 4u);
}

TEST_F(ControlGridTest, HeaderButtonsAndDeleteKey)
{
    auto block = Show(0);
    m_Grid.OnHeaderClick(1);
    EXPECT_EQ(m_View->m_NumResults, 1);
    m_Grid.SetCellText(Row("Bin (sec)"), "0.3");
    // The Apply header does the same as an apply by key: it reads the cell first, so the 0.3 goes
    // through although nothing validated it.
    m_Grid.OnHeaderClick(2);
    EXPECT_EQ(block->Param("Bin (sec)"), 0.3);
    // Delete does not cut an analysis block.
    m_Grid.OnDeleteInNames();
    EXPECT_EQ(m_View->m_Cuts, 0);

    CPage page(DRect(0, 0, 8.5, 11), nullptr);
    auto* line = new CLine(DRect(1, 1, 5, 2), &page);
    page.AddChild(line, 0);
    m_Grid.LoadParameters(line, m_View.get(), 1);
    // The results button works only for analysis blocks, so the count stays at 1 for a line.
    m_Grid.OnHeaderClick(1);
    EXPECT_EQ(m_View->m_NumResults, 1);
    m_Grid.OnDeleteInNames();
    EXPECT_EQ(m_View->m_Cuts, 1);
    // The grid lets go of the element along with the cut, since the element may not outlast it.
    EXPECT_EQ(m_Grid.Element(), nullptr);

    // A closed view is dropped before use.
    m_Grid.LoadParameters(line, m_View.get(), 1);
    m_Host.m_Valid.clear();
    m_Grid.OnDeleteInNames();
    EXPECT_EQ(m_View->m_Cuts, 1);
}

TEST_F(ControlGridTest, ClosingTheViewEmptiesTheGrid)
{
    auto block = Show(0);
    FakeGridView other;
    // Views other than the one shown are ignored; the grid is emptied only when its own view
    // closes.
    m_Grid.OnViewClosed(&other);
    EXPECT_EQ(m_Grid.Element(), block.get());
    m_Grid.OnViewClosed(m_View.get());
    EXPECT_EQ(m_Grid.Element(), nullptr);
    EXPECT_EQ(m_Grid.RowCount(), 60);
    // The header keeps its texts without an element.
    EXPECT_EQ(m_Grid.HeaderText(2), "Apply (F5)");
}

TEST_F(ControlGridTest, GetParamIntAndFindParamCompareNamesExactly)
{
    auto block = Show(0);
    EXPECT_EQ(m_Grid.FindParam("Function"), 0);
    EXPECT_EQ(m_Grid.FindParam("function"), -1);
    EXPECT_EQ(m_Grid.GetParamInt("Function"), 0);
    // A missing name gives -1, so a caller cannot tell it from a parameter whose value is -1.
    EXPECT_EQ(m_Grid.GetParamInt("Nothing"), -1);
}

// A computation changed the shown block's own values (an Auto range that
// follows an online session): the rows the user left alone show them; the
// row being edited and the rows the user changed keep the user's values
// until applied. Rows of other names are not taken over.
TEST_F(ControlGridTest, ValuesTheBlockChangedShowOutsideTheUsersRows)
{
    auto block = Show(0);
    // A range of its own: the rows show the block's numbers.
    SetParameterInt(block->m_Params, ParameterName::FromText("XMin/XMax type"), 1);
    m_Grid.LoadParameters(block.get(), m_View.get(), 1);
    const int bin = Row("Bin (sec)");
    const int xmin = Row("XMin (sec)");
    const int xmax = Row("XMax (sec)");
    ASSERT_TRUE(bin > 0 && xmin > 0 && xmax > 0);
    ASSERT_TRUE(m_Grid.ValidateCell(bin, "0.5").m_Accepted);
    // Kept to show later that the row being edited did not take the block's new 5.0.
    const double shownMin = Param("XMin (sec)").GetDouble();
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.125);
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 5.0);
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMax (sec)"), 77.0);

    std::vector<int> changed;
    // All three values changed in the block, but Bin is the user's change and XMin is being
    // edited, so only XMax is taken over and reported.
    ASSERT_TRUE(m_Grid.RefreshChangedValues(xmin, changed));
    EXPECT_EQ(changed, std::vector<int>{xmax});
    EXPECT_EQ(Cell(bin).m_Text, "0.5");
    EXPECT_EQ(Param("Bin (sec)").GetDouble(), 0.5);
    EXPECT_EQ(Param("XMin (sec)").GetDouble(), shownMin);
    EXPECT_EQ(Param("XMax (sec)").GetDouble(), 77.0);
    EXPECT_TRUE(m_Grid.IsRowChanged(bin));
    EXPECT_FALSE(m_Grid.IsRowChanged(xmax));

    // Applied, the grid's values are the block's; nothing is the user's.
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(block->Param("Bin (sec)"), 0.5);
    // The 77 had come from the block itself, so applying it writes the same number back.
    EXPECT_EQ(block->Param("XMax (sec)"), 77.0);
    EXPECT_FALSE(m_Grid.HasChangedRows());

    // A list of other names is left to a reload.
    block->m_Params.back()->m_Name = "Another";
    EXPECT_FALSE(m_Grid.RefreshChangedValues(0, changed));
    EXPECT_TRUE(changed.empty());
}

// An epoch moved in "Edit Epochs" keeps the count of the list: the row is
// still the user's change, kept over a refresh and applied with F5.
TEST_F(ControlGridTest, AnEpochMovedInItsDialogIsTheUsersChange)
{
    auto block = Show(AnalysisTypeNumber(AnalysisType::EpochCounts));
    CPar* epochs = FindParameter(block->m_Params, ParamName::kEpochs);
    ASSERT_NE(epochs, nullptr);
    // Two epochs, 0 to 1000 and 2000 to 3000, are put on the block before the load, so the grid
    // starts with a copy of both.
    for (double start : {0.0, 2000.0}) {
        auto* epoch = new CPar(ParamName::kEntryEpoch, PAR_INTEGER);
        epoch->m_Low = start;
        epoch->m_High = start + 1000.0;
        epochs->m_SubValues.push_back(epoch);
    }
    m_Grid.LoadParameters(block.get(), m_View.get(), 1);
    const int row = Row("Epochs");
    ASSERT_GT(row, 0);
    // Takes the place of the dialog: the second epoch's start goes from 2000 to 1500. There are
    // still two entries, so a comparison of counts alone would miss it.
    m_Host.m_EditList = [](CPar& list) { list.m_SubValues[1]->m_Low = 1500.0; };
    m_Grid.OnButton(row);
    EXPECT_TRUE(m_Grid.IsRowChanged(row));

    std::vector<int> changed;
    // If the row did not count as changed, this refresh would bring back the block's 2000.
    ASSERT_TRUE(m_Grid.RefreshChangedValues(0, changed));
    EXPECT_EQ(Param("Epochs").m_SubValues[1]->m_Low, 1500.0);
    ASSERT_EQ(m_Grid.ApplyParameters(), 1);
    EXPECT_EQ(FindParameter(block->m_Params, ParamName::kEpochs)->m_SubValues[1]->m_Low, 1500.0);
    EXPECT_FALSE(m_Grid.HasChangedRows());
}

// ---- A pick names a variable

namespace {

// A block whose computation can be made to run, and a host that keeps an
// apply for the computation's end and the words said in the status.
class ComputingBlock : public FakeGridBlock {
public:
    using FakeGridBlock::FakeGridBlock;
    // While this is true, the grid does not apply at once but hands the apply to the host.
    bool IsComputing() const override { return m_Computing; }
    bool m_Computing = false;
};

class WaitingHost : public FakeGridHost {
public:
    // Returning true tells the grid that the apply has been taken and will be run later.
    bool ApplyAfterComputation(std::function<void()> apply) override
    {
        m_Waiting.push_back(std::move(apply));
        return true;
    }
    void SayStatus(const std::string& text) override { m_Status.push_back(text); }
    void ComputationEnds()
    {
        std::vector<std::function<void()>> waiting;
        // The waiting applies are moved out before any of them runs. One that puts another apply
        // in line would otherwise change the vector being walked through; this way the new one
        // waits for the next end.
        waiting.swap(m_Waiting);
        for (auto& apply : waiting)
            apply();
    }
    std::vector<std::function<void()>> m_Waiting;
    std::vector<std::string> m_Status;
};

enum class Combo { Reference, IntervalFilter };
// The two online changes are carried out exactly as Rename and AddVariable; they are separate so
// that each situation is a case of its own. Merge adds two variables at once.
enum class Change { Rename, Delete, AddVariable, CloseDocument, Merge, OnlineUnitAdded, OnlineUnitRenamed };
// When the pick is made: from a list that opened before the change, before the change with F5
// after it, or before an F5 that has to wait for a computation.
enum class Moment { ListOpen, PickedBeforeF5, PickedDuringComputation };
// What the user gets: the page of the variable picked (under its name of
// now), the pick dropped with a word (the page of the variable it had), or
// nothing at all (the window is gone).
enum class Outcome { ComputesThePick, DroppedWithAWord, Nothing };

const char* Name(Combo c) { return c == Combo::Reference ? "Reference" : "Interval filter"; }

// Eight neurons sig001-sig008 and two intervals; a perievent histogram
// window of sig001.
class PickScene {
public:
    PickScene()
    {
        m_Doc = std::make_unique<CQelDoc>();
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_EndTick = 120000;
        for (int n = 1; n <= 8; ++n) {
            auto* var = new CPar(FormatString("sig%03d", n).c_str(), 1000.0, 0);
            // Each neuron has its own start and step: sig001 runs 100, 1110, 2120 and on, and
            // sig008 runs 800, 1901 and on. Their counts differ too, 99 and 91, and so do their
            // lines' texts.
            for (int32_t t = 100 * n; t < 100000; t += 997 + 13 * n)
                var->m_Timestamps.push_back(t);
            m_Doc->m_Neurons.push_back(var);
        }
        auto* trials = new CPar("Trials", PAR_INTERVALS);
        trials->m_Value = 1000.0;
        trials->m_Timestamps = {0, 60000};
        trials->m_Ends = {10000, 70000};
        m_Doc->m_Intervals.push_back(trials);
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        m_View = std::make_unique<FakeGridView>(m_Doc.get());
        m_Host.m_Valid.insert(m_View.get());
        m_Block = std::make_unique<ComputingBlock>(static_cast<int>(AnalysisType::PerieventHistogram), m_Doc.get(),
                                                   m_View.get());
        // The reference is set on the block before the grid loads it, so sig001 is the starting
        // value and not a change of the user's.
        SetReference("sig001");
        m_Grid.LoadParameters(m_Block.get(), m_View.get(), 1);
    }

    // The user's pick of `picked` (or of the list as it was) meets the
    // change at the moment, and F5.
    void Run(Combo c, Change change, Moment moment, Outcome outcome)
    {
        const int row = Row(c);
        ASSERT_GT(row, 0);
        ASSERT_EQ(m_Grid.Row(row).m_Value.m_Kind, GridCellKind::Choice);
        const std::string picked = c == Combo::Reference ? "sig008" : "Trials";
        const std::string before = Computed(c);
        // Picking what is already computed would prove nothing, since a dropped pick and a
        // followed one would look the same.
        ASSERT_NE(before, picked);
        // The pointer, not the name, is kept, so that a rename shows in var->m_Name. After a
        // Delete it points to freed memory, so only the outcome that computes the pick may read
        // it.
        const CPar* var = Variable(picked.c_str());
        ASSERT_NE(var, nullptr);
        int result = -1;
        switch (moment) {
        case Moment::ListOpen: {
            // The list as it opened; the change comes while it is open.
            const GridValueCell shown = m_Grid.Row(row).m_Value;
            const int line = LineOf(c, picked);
            // Passing the row says that it is being edited, so the grid leaves it alone while its
            // list is open.
            Make(change, c, picked, row);
            // The old list and its variables go along with the line number, because the number
            // means something only in the list the user saw.
            const bool taken = m_Grid.PickChoice(row, line, shown.m_Choices, shown.m_LineVariables);
            if (outcome == Outcome::ComputesThePick) {
                EXPECT_TRUE(taken);
            }
            result = m_Grid.ApplyParameters();
            break;
        }
        case Moment::PickedBeforeF5:
            Pick(c, picked);
            // Row 0 means that no row is being edited: the list has closed, and the pick is now
            // one of the grid's changed rows.
            Make(change, c, picked, 0);
            result = m_Grid.ApplyParameters();
            break;
        case Moment::PickedDuringComputation: {
            Pick(c, picked);
            m_Block->m_Computing = true;
            EXPECT_EQ(m_Grid.ApplyParameters(), kGridApplyWaits);
            // What the user does after the press is not this apply.
            Pick(c, c == Combo::Reference ? "sig002" : "AllFile");
            Make(change, c, picked, 0);
            // Closing the document has destroyed the block, but the held apply is still run below
            // and has to cope with that.
            if (m_Block)
                m_Block->m_Computing = false;
            m_Host.ComputationEnds();
            // What the held apply returned is not seen here, so the result only says whether there
            // is still a block. The real check is the variable and title read from the block.
            result = m_Block ? kGridApplied : kGridNotApplied;
            // The pick made during the computation was not part of the held apply, so it must
            // still count as the user's change.
            if (m_Block && outcome == Outcome::ComputesThePick) {
                EXPECT_TRUE(m_Grid.HasChangedRows()) << "the pick made after the press was taken as applied";
            }
            break;
        }
        }
        const auto dropped = [&] {
            // Looks only for the fixed end of the sentence, since the variable and the list named
            // in it differ from case to case.
            return std::any_of(m_Host.m_Status.begin(), m_Host.m_Status.end(), [](const std::string& text) {
                return text.find("is no longer in the document: the pick is dropped.") != std::string::npos;
            });
        };
        switch (outcome) {
        case Outcome::ComputesThePick:
            EXPECT_EQ(result, kGridApplied);
            EXPECT_EQ(Computed(c), var->m_Name) << "another variable computed";
            EXPECT_EQ(Titled(c), var->m_Name) << "the page is titled with another name";
            EXPECT_FALSE(dropped());
            break;
        case Outcome::DroppedWithAWord:
            EXPECT_EQ(Computed(c), before) << "the pick of a variable that went computed another one";
            EXPECT_EQ(Titled(c), before);
            EXPECT_TRUE(dropped()) << "nothing said of the pick dropped";
            break;
        case Outcome::Nothing:
            EXPECT_NE(result, kGridApplied);
            EXPECT_EQ(m_Grid.Element(), nullptr);
            break;
        }
    }
    int Row(Combo c) const { return m_Grid.FindParam(Name(c)) + 1; }
    // Gives the block's own parameter, as opposed to the grid's copy, so it shows what has really
    // been applied.
    CPar* BlockParam(Combo c) const
    {
        for (CPar* p : m_Block->m_Params)
            if (p->m_Name == Name(c))
                return p;
        return nullptr;
    }
    void SetReference(const char* name)
    {
        CPar* ref = BlockParam(Combo::Reference);
        ASSERT_NE(ref, nullptr);
        // The list is set before the lookup, because the line found is a place in exactly that
        // list.
        ref->m_Choices = m_Doc->GetReferenceVarList();
        ref->m_IntValue = ref->FindChoiceByShortName(name);
        ref->SelectChoice(ref->m_IntValue);
    }
    // The variable a block's choice names now, as its computation reads it.
    std::string Computed(Combo c) const
    {
        const CPar* p = BlockParam(c);
        if (!p)
            return "";
        if (c == Combo::IntervalFilter && p->m_IntValue == 0)
            return "None";
        CPar* var = c == Combo::Reference ? m_Doc->GetReferenceVar(p->m_IntValue)
                                          : m_Doc->GetInterval(p->m_IntValue - 1);
        return var ? var->m_Name : "";
    }
    // The name a block's choice shows (the page's title).
    std::string Titled(Combo c) const
    {
        CPar* p = BlockParam(c);
        std::string name = p ? p->m_Text : "";
        CutNameAtBlank(name);
        return name;
    }
    int LineOf(Combo c, const std::string& name) const
    {
        const std::string& choices = m_Grid.Row(Row(c)).m_Value.m_Choices;
        // A parameter made just for this carries the list the grid shows, so the lookup by short
        // name leaves the grid's own copy alone.
        CPar probe("probe", 0, choices.c_str());
        return probe.FindChoiceByShortName(name);
    }
    void Pick(Combo c, const std::string& name)
    {
        // The cell is copied, so the list and variables handed over are not changed by the pick
        // itself.
        const GridValueCell cell = m_Grid.Row(Row(c)).m_Value;
        ASSERT_TRUE(m_Grid.PickChoice(Row(c), LineOf(c, name), cell.m_Choices, cell.m_LineVariables)) << name;
    }
    // The block follows the document's lists by name, as a graph window
    // does; a name no longer there falls back to the first line.
    void BlockFollowsTheLists()
    {
        for (Combo c : {Combo::Reference, Combo::IntervalFilter}) {
            CPar* p = BlockParam(c);
            // The name is read from the text before the list is replaced, as the old line number
            // would mean another variable in the new list.
            std::string name = p->m_Text;
            CutNameAtBlank(name);
            p->m_Choices = c == Combo::Reference ? m_Doc->GetReferenceVarList() : m_Doc->GetIntervalFilterList();
            const int line = p->FindChoiceByShortName(name);
            p->m_IntValue = std::max(0, line);
            p->SelectChoice(p->m_IntValue);
        }
    }
    // The grid reads the lists again, as the window tells it to.
    void GridReadsTheListsAgain(int editingRow)
    {
        std::vector<int> rows;
        // A full load would throw away the user's changes, so it is done only when no row is being
        // edited or changed; otherwise just the untouched rows are brought up to date.
        if (!editingRow && !m_Grid.HasChangedRows())
            m_Grid.LoadParameters(m_Block.get(), m_View.get(), 1);
        else
            m_Grid.RefreshChangedValues(editingRow, rows);
    }
    CPar* Variable(const char* name) const { return m_Doc->FindVariable(name); }
    // Makes one change to the document and passes it on. The filter list gets intervals and the
    // reference list neurons, so the change always falls in the list being picked from.
    void Make(Change change, Combo c, const std::string& picked, int editingRow)
    {
        const bool interval = c == Combo::IntervalFilter;
        auto add = [&](const char* name) {
            if (interval) {
                auto* var = new CPar(name, PAR_INTERVALS);
                var->m_Value = 1000.0;
                var->m_Timestamps = {20000};
                var->m_Ends = {30000};
                m_Doc->m_Intervals.push_back(var);
            } else {
                auto* var = new CPar(name, 1000.0, 0);
                var->m_Timestamps = {5, 50, 500};
                m_Doc->m_Neurons.push_back(var);
            }
        };
        switch (change) {
        case Change::Rename:
        case Change::OnlineUnitRenamed:
            // A name that puts the variable first.
            Variable(picked.c_str())->m_Name = interval ? "Aaa" : "aaaRenamed";
            break;
        case Change::Delete: {
            ParList& list = interval ? m_Doc->m_Intervals : m_Doc->m_Neurons;
            CPar* var = Variable(picked.c_str());
            // Taken out of the list before it is freed, so the update below does not come across a
            // deleted variable.
            std::erase(list, var);
            delete var;
            break;
        }
        case Change::AddVariable:
        case Change::OnlineUnitAdded:
            add(interval ? "Aab" : "aaaNew");
            break;
        case Change::Merge:
            add(interval ? "Aac" : "aaaMerged1");
            add(interval ? "Aad" : "aaaMerged2");
            break;
        case Change::CloseDocument:
            // The view stops being valid, the grid lets go of the block, and only then is the
            // block destroyed. No lists are updated afterwards, as there is no block left to
            // follow them.
            m_Host.m_Valid.erase(m_View.get());
            m_Grid.OnViewClosed(m_View.get());
            m_Block.reset();
            return;
        }
        m_Doc->UpdateVariableLists(SELECT_KEEP);
        // The block goes first, because the grid takes its new lists and values from the block.
        BlockFollowsTheLists();
        GridReadsTheListsAgain(editingRow);
    }

    FakeAppServices m_App;
    std::unique_ptr<CQelDoc> m_Doc;
    std::unique_ptr<FakeGridView> m_View;
    WaitingHost m_Host;
    std::unique_ptr<ComputingBlock> m_Block;
    CControlGridModel m_Grid{m_Host};
};

} // namespace

// The Reference and Interval filter lists x what a run, a call or a fetch
// changes x when the user picked: the page computed is the variable the
// list showed (under the name it has now), or the pick is dropped and the
// status says so; never another variable.
TEST(ControlGridPickTest, APickIsTheVariableItNamedWhateverTheListsBecome)
{
    struct Case {
        Combo combo;
        Change change;
        Moment moment;
        Outcome outcome;
    };
    // Two lists, three moments and seven changes make 42 cases.
    std::vector<Case> cases;
    for (Combo combo : {Combo::Reference, Combo::IntervalFilter})
        for (Moment moment : {Moment::ListOpen, Moment::PickedBeforeF5, Moment::PickedDuringComputation})
            for (Change change : {Change::Rename, Change::Delete, Change::AddVariable, Change::CloseDocument,
                                  Change::Merge, Change::OnlineUnitAdded, Change::OnlineUnitRenamed}) {
                // The outcome depends on the change alone: when and where the variable was picked
                // must make no difference.
                const Outcome outcome = change == Change::CloseDocument ? Outcome::Nothing
                                        : change == Change::Delete      ? Outcome::DroppedWithAWord
                                                                        : Outcome::ComputesThePick;
                cases.push_back({combo, change, moment, outcome});
            }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.combo) << ", change " << static_cast<int>(c.change) << ", moment "
                                        << static_cast<int>(c.moment));
        // Each case gets a new scene, since a run leaves the document changed or closed.
        PickScene scene;
        scene.Run(c.combo, c.change, c.moment, c.outcome);
    }
}

// ---- Every list of variables, and a pick made before a new Function

namespace {

// The lists of variables that are not the Reference or Interval filter of
// a perievent histogram: the page's block of that type over eight neurons
// and three continuous channels.
class ListScene {
public:
    ListScene(AnalysisType type, const char* parameter) : m_Parameter(parameter)
    {
        m_Doc = std::make_unique<CQelDoc>();
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_EndTick = 120000;
        for (int n = 1; n <= 8; ++n) {
            auto* var = new CPar(FormatString("sig%03d", n).c_str(), 1000.0, 0);
            for (int32_t t = 100 * n; t < 100000; t += 997 + 13 * n)
                var->m_Timestamps.push_back(t);
            m_Doc->m_Neurons.push_back(var);
        }
        for (int n = 1; n <= 3; ++n) {
            auto* var = new CPar(FormatString("FP%02d", n).c_str(), PAR_CONTINUOUS);
            var->m_Value = 1000.0;
            var->m_Timestamps = {0};
            var->m_Ends = {0};
            var->m_ADFactor = 1e-3;
            // The samples of each channel have the channel's own number as their value, so no two
            // channels hold the same data.
            var->m_Samples.assign(1000, static_cast<int16_t>(n));
            m_Doc->m_Continuous.push_back(var);
        }
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        m_View = std::make_unique<FakeGridView>(m_Doc.get());
        m_Host.m_Valid.insert(m_View.get());
        m_Block = std::make_unique<FakeGridBlock>(static_cast<int>(type), m_Doc.get(), m_View.get());
        m_Grid.LoadParameters(m_Block.get(), m_View.get(), 1);
    }
    int Row() const { return m_Grid.FindParam(m_Parameter) + 1; }
    CPar* BlockParam() const
    {
        for (CPar* p : m_Block->m_Params)
            if (p->m_Name == m_Parameter)
                return p;
        return nullptr;
    }
    // The name on the block's line (what its computation takes) and the
    // name its text shows (the page's title): the same variable or not.
    std::string OnTheLine() const
    {
        const CPar* p = BlockParam();
        std::string name = p ? ChoiceLineOf(p->m_Choices, p->m_IntValue) : "";
        CutNameAtBlank(name);
        return name;
    }
    std::string Titled() const
    {
        const CPar* p = BlockParam();
        std::string name = p ? p->m_Text : "";
        CutNameAtBlank(name);
        return name;
    }
    static std::string ChoiceLineOf(const std::string& choices, int line)
    {
        size_t from = 0;
        for (int i = 0; i < line && from != std::string::npos; ++i) {
            from = choices.find('\n', from);
            if (from != std::string::npos)
                ++from;
        }
        if (from == std::string::npos || line < 0)
            return "";
        return choices.substr(from, choices.find('\n', from) - from);
    }
    int LineOf(const std::string& name) const
    {
        CPar probe("probe", 0, m_Grid.Row(Row()).m_Value.m_Choices.c_str());
        return probe.FindChoiceByShortName(name);
    }
    bool Pick(const std::string& name)
    {
        const GridValueCell cell = m_Grid.Row(Row()).m_Value;
        return m_Grid.PickChoice(Row(), LineOf(name), cell.m_Choices, cell.m_LineVariables);
    }
    // The document's list the parameter shows.
    std::string DocList() const
    {
        // The continuous channels serve the two positions and the timestamped variables the bottom
        // neuron; any other parameter is taken to show the reference list.
        const std::string name = m_Parameter;
        if (name == "X Position" || name == "Y Position")
            return m_Doc->m_ContinuousVarList;
        if (name == "Bottom Neuron")
            return m_Doc->GetTimestampVarList();
        return m_Doc->GetReferenceVarList();
    }
    // The block follows the document's lists by name; the grid reads them again.
    void ListsChanged()
    {
        m_Doc->UpdateVariableLists(SELECT_KEEP);
        CPar* p = BlockParam();
        std::string name = p->m_Text;
        CutNameAtBlank(name);
        p->m_Choices = DocList();
        p->m_IntValue = std::max(0, p->FindChoiceByShortName(name));
        p->SelectChoice(p->m_IntValue);
        // Only a refresh, never a full load, because a pick may be waiting and a load would
        // discard it.
        std::vector<int> rows;
        m_Grid.RefreshChangedValues(0, rows);
    }
    bool Dropped() const
    {
        return std::any_of(m_Host.m_Status.begin(), m_Host.m_Status.end(), [](const std::string& text) {
            return text.find("is no longer in the document: the pick is dropped.") != std::string::npos;
        });
    }

    const char* m_Parameter;
    FakeAppServices m_App;
    std::unique_ptr<CQelDoc> m_Doc;
    std::unique_ptr<FakeGridView> m_View;
    WaitingHost m_Host;
    std::unique_ptr<FakeGridBlock> m_Block;
    CControlGridModel m_Grid{m_Host};
};

} // namespace

// Sort ref., Bottom Neuron, X and Y Position: a pick waiting for F5 (or
// made from a list opened before the change) goes with its variable through
// a rename, and is dropped with a word when its variable goes; the page's
// line and its title always name the same variable.
TEST(ControlGridPickTest, APickInEveryListOfVariablesIsTheVariableItNamed)
{
    const struct {
        AnalysisType type;
        const char* parameter;
        const char* picked;
    } lists[] = {
        {AnalysisType::PerieventRaster, "Sort ref.", "sig008"},
        {AnalysisType::JointPsth, "Bottom Neuron", "sig008"},
        {AnalysisType::PlaceCells, "X Position", "FP03"},
        {AnalysisType::PlaceCells, "Y Position", "FP03"},
    };
    // Four lists, each picked before or after the change, with the variable renamed or deleted: 16
    // scenes.
    for (const auto& l : lists)
        for (bool listOpen : {false, true})
            for (bool deleted : {false, true}) {
                SCOPED_TRACE(testing::Message() << l.parameter << (listOpen ? ", list open" : ", picked before F5")
                                                << (deleted ? ", deleted" : ", renamed"));
                ListScene scene(l.type, l.parameter);
                ASSERT_GT(scene.Row(), 0);
                ASSERT_EQ(scene.m_Grid.Row(scene.Row()).m_Value.m_Kind, GridCellKind::Choice);
                const std::string before = scene.OnTheLine();
                ASSERT_NE(before, l.picked);
                CPar* var = scene.m_Doc->FindVariable(l.picked);
                ASSERT_NE(var, nullptr);
                // The cell and the line are noted before the change, to be used as a list still
                // open from that time.
                const GridValueCell shown = scene.m_Grid.Row(scene.Row()).m_Value;
                const int line = scene.LineOf(l.picked);
                ASSERT_GE(line, 0);
                if (!listOpen) {
                    ASSERT_TRUE(scene.Pick(l.picked));
                }
                if (deleted) {
                    // The variable is in one of the two lists only; erasing it from the other does
                    // nothing, so the test need not know which kind it is.
                    for (ParList* list : {&scene.m_Doc->m_Neurons, &scene.m_Doc->m_Continuous})
                        std::erase(*list, var);
                    delete var;
                    var = nullptr;
                } else {
                    // A name that puts the variable first.
                    var->m_Name = std::string("aaa") + l.picked;
                }
                scene.ListsChanged();
                // The result is not checked, because a pick of a deleted variable may be refused.
                // What counts is what the block holds after the apply.
                if (listOpen)
                    scene.m_Grid.PickChoice(scene.Row(), line, shown.m_Choices, shown.m_LineVariables);
                scene.m_Grid.ApplyParameters();
                EXPECT_EQ(scene.OnTheLine(), scene.Titled()) << "the page computes another variable than it names";
                if (deleted) {
                    EXPECT_EQ(scene.OnTheLine(), before) << "the pick of a variable that went computed another one";
                    EXPECT_TRUE(scene.Dropped()) << "nothing said of the pick dropped";
                } else {
                    EXPECT_EQ(scene.OnTheLine(), var->m_Name) << "another variable computed";
                    EXPECT_FALSE(scene.Dropped());
                }
            }
}

// A Reference picked, then a new Function chosen (one that has a Reference
// too), then the picked variable renamed and F5: the page of the new
// function computes a variable it names, never the one that came to the
// pick's old line.
TEST(ControlGridPickTest, APickMadeBeforeANewFunctionIsNeverAnotherVariable)
{
    for (bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "nothing renamed");
        ListScene scene(AnalysisType::PerieventHistogram, "Reference");
        ASSERT_TRUE(scene.Pick("sig008"));
        const int function = scene.m_Grid.FindParam("Function") + 1;
        ASSERT_GT(function, 0);
        // The function's cell holds a line number, and for this type the number of the type is
        // used as its line.
        scene.m_Grid.SetCellText(function, std::to_string(AnalysisTypeNumber(AnalysisType::PerieventRaster)));
        scene.m_Grid.OnChoiceChanged(function);
        ASSERT_TRUE(scene.m_Grid.IsFunctionChanged());
        ASSERT_GT(scene.Row(), 0);
        const std::string shownBefore = scene.m_Grid.Row(scene.Row()).m_Value.m_Choices;
        // Notes the variable the pane names under the new function. The test does not demand that
        // the earlier pick was carried over, only that the page computes what the pane showed.
        std::string pane = ListScene::ChoiceLineOf(shownBefore, std::stoi(scene.m_Grid.Row(scene.Row()).m_Value.m_Text));
        CutNameAtBlank(pane);
        if (renamed) {
            scene.m_Doc->FindVariable("sig008")->m_Name = "aaaRenamed";
            scene.ListsChanged();
        }
        ASSERT_EQ(scene.m_Grid.ApplyParameters(), kGridApplied);
        EXPECT_EQ(scene.m_Block->m_Type, AnalysisTypeNumber(AnalysisType::PerieventRaster));
        EXPECT_EQ(scene.OnTheLine(), scene.Titled()) << "the page computes another variable than it names";
        // What the pane showed after the new Function, followed through the rename.
        const std::string expected = renamed && pane == "sig008" ? "aaaRenamed" : pane;
        EXPECT_EQ(scene.OnTheLine(), expected);
    }
}
