// The table parameters the analysis pages' dialogs edit, without widgets.
#include "block/AnalysisDialogs.h"
#include "tests/block/BlockFixture.h"

namespace {

// Joins name and text of each entry, so that one comparison checks the entries, their order and
// their number.
std::vector<std::string> Texts(const CPar& table)
{
    std::vector<std::string> texts;
    for (const CPar* entry : table.m_SubValues)
        texts.push_back(entry->m_Name + ":" + entry->m_Text);
    return texts;
}

} // namespace

TEST(RowParTable, FormulasAndTheRowsLastApplied)
{
    CPar table("XMin (sec)", PAR_LIST);
    CRowParTable rows;
    rows.Load(table);
    EXPECT_EQ(rows.m_RowCount, 0);
    ASSERT_EQ(rows.m_Rows.size(), 1u); // the grid shows at least one row
    rows.ApplyFormulas(3);
    ASSERT_EQ(rows.m_Rows.size(), 3u);
    rows.m_A = 7; // changed after the last "Apply Formulas": not used
    rows.Write(table);
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"rowpar:0 100", "rowpar:100 200", "rowpar:200 300"}));

    // An entry holds both ends in one text, split at the space. The pair is taken as it stands,
    // even with the start above the end.
    table.m_SubValues[1]->m_Text = "0.125 -2.5";
    rows.Load(table);
    EXPECT_EQ(rows.m_RowCount, 3);
    EXPECT_EQ(rows.m_Rows[1].xmin, "0.125");
    EXPECT_EQ(rows.m_Rows[1].xmax, "-2.5");
    // m_RowCount decides how many rows are written: three were loaded, and the third is dropped
    // from the table.
    rows.m_RowCount = 2;
    rows.Write(table);
    EXPECT_EQ(table.m_SubValues.size(), 2u);
    EXPECT_EQ(RowParNumber(1.0 / 3.0), "0.33333");
}

TEST(BackgroundTable, AddsChangesDeletesAndWritesInGridOrder)
{
    CPar table("Background Intervals", PAR_LIST);
    CBackgroundTable grid;
    grid.Load(table);
    // The name is the key. A new name is added at the end; a known one keeps its place and only
    // its colour is replaced, so three calls leave two rows.
    grid.SetColorByName("Trials", 0xFF);
    grid.SetColorByName("Rest", 0xFF00);
    grid.SetColorByName("Trials", 0xFF0000); // the same interval changes colour
    ASSERT_EQ(grid.m_Names.size(), 2u);
    EXPECT_EQ(grid.m_Colors[0], 0xFF0000u);
    grid.Write(table);
    EXPECT_EQ(Texts(table), (std::vector<std::string>{"background interval:Trials", "background interval:Rest"}));
    EXPECT_EQ(table.m_SubValues[0]->m_IntValue, 0xFF0000);
    grid.Load(table);
    EXPECT_TRUE(grid.Delete(0));
    // The first deletion moved "Rest" to index 0, so index 1 is now past the end and the call
    // reports false.
    EXPECT_FALSE(grid.Delete(1));
    EXPECT_TRUE(grid.Delete(0));
    EXPECT_TRUE(grid.m_Names.empty());
}

TEST(EpochTable, RowsBeforeTheFirstBadCellAreKept)
{
    CPar table("Epochs", PAR_LIST);
    CEpochTable grid;
    // The factor 1000 turns the seconds of the grid into the units of the table: 1.5 is stored as
    // 1500 and shown as 1.5 again after the next Load.
    grid.Load(table, 1000.0);
    grid.m_Rows = {{"0", "1.5"}, {"2", "x"}, {"3", "4"}};
    const std::string message = grid.Write(table);
    // The cell is named by row and column, both counted from 1. Reading stops there, so the valid
    // row {"3", "4"} is not saved either.
    EXPECT_EQ(message, "Unable to convert x to number (cell 2,2).\nOnly the first epoch is saved.");
    ASSERT_EQ(table.m_SubValues.size(), 1u);
    EXPECT_EQ(table.m_SubValues[0]->m_Name, "epoch");
    EXPECT_EQ(table.m_SubValues[0]->m_High, 1500.0);
    grid.Load(table, 1000.0);
    ASSERT_EQ(grid.m_Rows.size(), 1u);
    EXPECT_EQ(grid.m_Rows[0].end, "1.5");
}

// Rows typed or pasted below an empty row are not read; the message names
// the row that stopped the reading. Empty rows at the end say nothing.
TEST(EpochTable, AnEmptyRowAboveTypedRowsIsNamed)
{
    struct Case {
        std::vector<CEpochTable::Row> rows;
        size_t epochs;
        std::string message;
    };
    // Of two empty rows in a row the first is named. A row with only one cell filled counts as a
    // bad cell, not as an empty row, and gets the other message.
    const std::vector<Case> cases = {
        {{{"", ""}, {"0", "1"}, {"2", "3"}}, 0,
         "Row 1 is empty, so the rows below it are not read.\nNo epochs are saved."},
        {{{"0", "1"}, {"", ""}, {"", ""}, {"4", "5"}}, 1,
         "Row 2 is empty, so the rows below it are not read.\nOnly the first epoch is saved."},
        {{{"0", "1"}, {"2", ""}}, 1, "Cell 2,2 is empty.\nOnly the first epoch is saved."},
        {{{"0", "1"}, {"2", "3"}, {"", ""}, {"", ""}}, 2, ""},
    };
    for (const Case& c : cases) {
        CPar table("Epochs", PAR_LIST);
        CEpochTable grid;
        grid.Load(table, 1000.0);
        grid.m_Rows = c.rows;
        EXPECT_EQ(grid.Write(table), c.message);
        EXPECT_EQ(table.m_SubValues.size(), c.epochs) << c.message;
    }
}

TEST_F(BlockTest, TableChoosersDropUnknownNamesAndWriteTheSelection)
{
    CPar filters("Interval filter", PAR_LIST);
    filters.m_SubValues.push_back(new CPar("ref", "Deleted"));
    filters.m_SubValues.push_back(new CPar("ref", "Trials"));
    CVarChooser chooser;
    // "Deleted" matches no interval variable of the document and drops out here, so writing the
    // chooser back also cleans the table of it.
    FillTableChooser(chooser, filters, IntervalVariables(*m_Doc));
    ASSERT_EQ(chooser.m_Selected.size(), 1u);
    EXPECT_EQ(chooser.m_Selected[0].m_pVar, m_Trials);
    WriteTableChooser(chooser, filters);
    EXPECT_EQ(Texts(filters), std::vector<std::string>{"ref:Trials"});

    CPar refs("Reference", PAR_LIST);
    const auto candidates = ReferenceCandidates(*m_Doc);
    // The chooser is used again: filling it replaces the earlier selection, and an empty table
    // leaves every candidate available.
    FillTableChooser(chooser, refs, candidates);
    EXPECT_TRUE(chooser.m_Selected.empty());
    EXPECT_EQ(chooser.m_Available.size(), candidates.size());
    FillChooserWithSelection(chooser, {m_Event}, candidates);
    ASSERT_EQ(chooser.m_Selected.size(), 1u);
    // The label in the chooser carries the number of timestamps; the table gets the bare name, as
    // the last check shows.
    EXPECT_EQ(chooser.m_Selected[0].m_Text, "Event1 [" + std::to_string(m_Event->m_Timestamps.size()) + "]");
    chooser.m_Available[0].m_Highlighted = true;
    // The highlighted variable goes behind those already selected, so "Event1" stays first in the
    // written table.
    chooser.AddSelected();
    WriteTableChooser(chooser, refs);
    EXPECT_EQ(refs.m_SubValues.size(), 2u);
    EXPECT_EQ(refs.m_SubValues[0]->m_Text, "Event1");
}
