// The cells and rules of the dialog grids without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "models/grids/IntGridModel.h"
#include "models/grids/PopGridModel.h"
#include "models/grids/PosGridModel.h"
#include "models/grids/RowParGridModel.h"
#include "models/grids/SplitGridModel.h"
#include "models/grids/StringAndColorGridModel.h"
#include "models/sheets/PopVectorsSheet.h"
#include "tests/models/SheetTestUtil.h"

// The base class provides the document m_Doc, helpers that add variables to it, and m_App, whose
// m_Messages collects the messages the models show.
class GridModelsTest : public SheetDocTest {};

TEST_F(GridModelsTest, IntervalGridOpensWithTenSeconds)
{
    CIntGridModel grid;
    grid.m_dTimestampFrequency = 1000.0;
    // The argument is 0 for intervals and 1 for epochs. It decides the row header, the words used
    // in messages and whether ranges may overlap.
    grid.Initialize(0);
    EXPECT_EQ(grid.m_nRows, 1000);
    EXPECT_EQ(grid.GetColumnHeader(0), "Interval");
    EXPECT_EQ(grid.Text(1, 1), "0.");
    EXPECT_EQ(grid.Text(1, 2), "10.");
    std::string message;
    EXPECT_FALSE(grid.ValidateCell(2, 1, "x", message));
    EXPECT_EQ(message, kEnterNumber);
    // The caller owns the list that is returned. Times typed in seconds are multiplied by the
    // frequency, so 10 seconds at 1000 per second end at 10000.
    std::unique_ptr<CPar> read(grid.ReadIntervals());
    EXPECT_EQ(read->m_Timestamps, (std::vector<int32_t>{0}));
    EXPECT_EQ(read->m_Ends, (std::vector<int32_t>{10000}));
    EXPECT_EQ(read->m_Value, 1000.0);
}

TEST_F(GridModelsTest, IntervalGridReadRules)
{
    struct Case {
        int epochMode;
        std::vector<std::pair<std::string, std::string>> rows;
        std::vector<int32_t> starts;
        std::string message;
    };
    // Reading goes down from row 1 and stops at the first row it cannot use, keeping those above.
    // An empty row is reported only if something is typed below it. Intervals may touch, as 0 to 5
    // and 5 to 8 do, but a start of 4 before the previous end of 5 stops the reading. No frequency
    // is set here, so the numbers come back as typed.
    const std::vector<Case> cases = {
        // Rows below the first empty one are not read, and the message says
        // which row stopped the reading.
        {0, {{"0", "1"}, {"2", "3"}, {"4", "5"}, {"", ""}, {"7", "8"}}, {0, 2, 4},
         "Row 4 is empty, so the rows below it are not read.\nOnly the first 3 intervals are saved."},
        {1, {{"", ""}, {"0", "1"}, {"2", "3"}}, {},
         "Row 1 is empty, so the rows below it are not read.\nNo epochs are saved."},
        {1, {{"0", "1"}, {"2", ""}}, {0}, "Cell 2,2 is empty.\nOnly the first epoch is saved."},
        {0, {{"0", "1"}, {"", "3"}, {"4", "5"}}, {0}, "Cell 2,1 is empty.\nOnly the first interval is saved."},
        {1, {{"0", "1"}, {"2", "3"}}, {0, 2}, ""}, // nothing typed below: no message
        {0, {{"0", "5"}, {"4", "8"}, {"9", "10"}},
         {0}, "Overlapped intervals are not supported.\nOnly the first interval is saved."},
        {0, {{"0", "5"}, {"5", "8"}}, {0, 5}, ""},
        {0, {{"0", "1"}, {"3", "2"}},
         {0}, "The interval in row 2 ends before it starts.\nOnly the first interval is saved."},
        {0, {{"0", "1"}, {"a", "2"}},
         {0}, "Unable to convert a to number (cell 2,1).\nOnly the first interval is saved."},
        {1, {{"0", "5"}, {"4", "x"}}, {0}, "Unable to convert x to number (cell 2,2).\nOnly the first epoch is saved."},
        {1, {{"0", "5"}, {"4", "8"}}, {0, 4}, ""}, // epochs may overlap
    };
    for (const Case& c : cases) {
        // The message list is shared by all cases, so one left over from an earlier case would be
        // taken for this one's.
        m_App.m_Messages.clear();
        CIntGridModel grid;
        grid.Initialize(c.epochMode);
        for (size_t r = 0; r < c.rows.size(); ++r) {
            // Row and column 0 are headers, so the first case row goes to grid row 1, over
            // whatever Initialize put there.
            grid.SetText(static_cast<int>(r) + 1, 1, c.rows[r].first);
            grid.SetText(static_cast<int>(r) + 1, 2, c.rows[r].second);
        }
        std::unique_ptr<CPar> read(grid.ReadIntervals());
        EXPECT_EQ(read->m_Timestamps, c.starts) << c.message;
        EXPECT_EQ(read->m_Ends.size(), c.starts.size());
        // An empty list has no last element, so it is checked before back() is called.
        EXPECT_EQ(m_App.m_Messages.empty() ? std::string() : m_App.m_Messages.back().text, c.message);
    }
    // The last row is read too.
    CIntGridModel grid;
    grid.Initialize(1);
    for (int r = 1; r <= 1000; ++r) {
        // Start and end are equal in each row, so this also shows that a range of zero length is
        // accepted.
        grid.SetText(r, 1, std::to_string(r));
        grid.SetText(r, 2, std::to_string(r));
    }
    std::unique_ptr<CPar> all(grid.ReadIntervals());
    EXPECT_EQ(all->m_Timestamps.size(), 1000u);
}

TEST_F(GridModelsTest, IntervalGridShowsEpochs)
{
    CPar epochs("Epochs", PAR_LIST);
    auto* epoch = new CPar("epoch", PAR_NUMBER);
    // Epoch limits are kept in ticks in m_Low and m_High, so 1500 at 1000 per second shows as 1.5.
    epoch->m_Low = 1500.0;
    epoch->m_High = 2500.0;
    epochs.m_SubValues.push_back(epoch);
    CIntGridModel grid;
    grid.m_dTimestampFrequency = 1000.0;
    // The epochs and the frequency are both set before Initialize, after which the cells already
    // show them in seconds.
    grid.m_pEpochs = &epochs;
    grid.Initialize(1);
    EXPECT_EQ(grid.GetColumnHeader(0), "Epoch");
    EXPECT_EQ(grid.Text(1, 1), "1.5");
    EXPECT_EQ(grid.Text(1, 2), "2.5");
    // Rows after the last epoch stay empty.
    EXPECT_EQ(grid.Text(2, 1), "");
}

TEST_F(GridModelsTest, IntervalGridPastesRowsFromTheCurrentCellDown)
{
    struct Case {
        const char* what;
        std::string text;
        // The cell that is current when pasting. Rows of two numbers use its row but start in
        // column 1 whatever its column is; rows of one number go down its own column.
        int row, col;
        std::vector<std::pair<std::string, std::string>> rows; // grid rows 1.. after the paste
        std::string message;
    };
    const std::string nothing = "\nNothing was pasted.";
    // A paste is all or nothing: one bad row leaves the grid as it was, including the good rows
    // before it. Row numbers in the messages count the pasted rows, and tabs are quoted as blanks.
    // A single column changes only that column, so pasting 7 and 8 into the ends leaves the starts
    // "0." and "".
    const std::vector<Case> cases = {
        {"tabs, as the Intervals sheet copies", "1.000000\t2.000000\r\n3.5\t4\r\n", 2, 2,
         {{"0.", "10."}, {"1.000000", "2.000000"}, {"3.5", "4"}, {"", ""}}, ""},
        {"spaces and a last line without its end", "  1 2\n3    4", 1, 1, {{"1", "2"}, {"3", "4"}, {"", ""}}, ""},
        {"one number a row goes to the current column", "7\n8\n", 1, 2, {{"0.", "7"}, {"", "8"}}, ""},
        {"a title row", "Int1 start\tInt1 end\n1\t2", 1, 1, {{"0.", "10."}, {"", ""}},
         "Row 1 of the pasted text is not two numbers (a start and an end in seconds): \"Int1 start Int1 end\"." + nothing},
        {"a row with three numbers", "1\t2\n3\t4\t5", 1, 1, {{"0.", "10."}},
         "Row 2 of the pasted text is not two numbers (a start and an end in seconds): \"3 4 5\"." + nothing},
        {"a blank row between", "1\t2\n\n3\t4", 1, 1, {{"0.", "10."}},
         "Row 2 of the pasted text is not two numbers (a start and an end in seconds): \"\"." + nothing},
        {"a word in a column", "1\n2s\n", 1, 1, {{"0.", "10."}},
         "Row 2 of the pasted text is not one number of seconds: \"2s\"." + nothing},
        {"past the last row", "1\t2\n3\t4\n", 1000, 1, {{"0.", "10."}},
         "The pasted text has 2 rows, but from row 1000 the grid has room for 1 (it holds 1000 intervals)." + nothing +
             "\nTo paste more intervals, use Edit > Paste on the Intervals sheet of the Data window."},
        {"nothing but blanks", " \r\n\r\n", 1, 1, {{"0.", "10."}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_App.m_Messages.clear();
        CIntGridModel grid;
        grid.m_dTimestampFrequency = 1000.0;
        grid.Initialize(0);
        // True means something was pasted. Text of nothing but blanks and line ends returns false
        // without a message, so an empty message alone does not prove success.
        EXPECT_EQ(grid.PasteText(c.text, c.row, c.col), c.message.empty() && c.text.find_first_not_of(" \r\n") != std::string::npos);
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(grid.Text(static_cast<int>(r) + 1, 1), c.rows[r].first) << "row " << r + 1;
            EXPECT_EQ(grid.Text(static_cast<int>(r) + 1, 2), c.rows[r].second) << "row " << r + 1;
        }
        EXPECT_EQ(m_App.m_Messages.empty() ? std::string() : m_App.m_Messages.back().text, c.message);
    }

    // What is pasted is read, up to the grid's last row.
    CIntGridModel grid;
    grid.m_dTimestampFrequency = 1000.0;
    grid.Initialize(0);
    std::string text;
    // The half second keeps each interval clear of the next, since a start before the previous end
    // would stop the reading in this mode.
    for (int r = 0; r < 1000; ++r)
        text += std::to_string(r) + "\t" + std::to_string(r) + ".5\r\n";
    // A thousand rows from row 1 fill the grid exactly. The current column is 2, yet both numbers
    // of each row land in columns 1 and 2.
    ASSERT_TRUE(grid.PasteText(text, 1, 2));
    std::unique_ptr<CPar> read(grid.ReadIntervals());
    ASSERT_EQ(read->m_Timestamps.size(), 1000u);
    // The last row runs from 999 to 999.5 seconds, which is 999000 to 999500 ticks.
    EXPECT_EQ(read->m_Timestamps[999], 999000);
    EXPECT_EQ(read->m_Ends[999], 999500);
}

TEST_F(GridModelsTest, IntervalGridCopiesAndCutsCells)
{
    CIntGridModel grid;
    grid.m_dTimestampFrequency = 1000.0;
    grid.Initialize(1);
    ASSERT_TRUE(grid.PasteText("1\t2\n3\t4\n5\t6", 1, 1));
    // The arguments are the first row and column, then the last ones. Cells are parted by tabs and
    // rows by line ends, with none after the last row.
    EXPECT_EQ(grid.CopyText(1, 1, 2, 2), "1\t2\r\n3\t4");
    // Empty cells still count as rows: 6 is followed by two line ends for the blank rows 4 and 5.
    EXPECT_EQ(grid.CopyText(3, 2, 5, 2), "6\r\n\r\n");
    // Cut leaves the cells empty and the epochs before them.
    grid.ClearCells(2, 1, 2, 2);
    EXPECT_EQ(grid.Text(2, 1), "");
    EXPECT_EQ(grid.Text(3, 1), "5");
    std::unique_ptr<CPar> read(grid.ReadIntervals());
    EXPECT_EQ(read->m_Timestamps, (std::vector<int32_t>{1000}));
    // What was copied goes back in.
    CIntGridModel other;
    other.Initialize(1);
    // The current column is 2 again, but the copied row has two numbers and so fills the row from
    // column 1.
    ASSERT_TRUE(other.PasteText(grid.CopyText(1, 1, 1, 2), 4, 2));
    EXPECT_EQ(other.Text(4, 1), "1");
    EXPECT_EQ(other.Text(4, 2), "2");
}

TEST_F(GridModelsTest, PopGridFills)
{
    for (const char* name : {"n1", "n2", "n3"})
        AddNeuron(name, 1);
    CPar* e1 = AddEvent("e1", 1);
    AddEvent("e2", 1);
    // Called once the variables are added and before m_TimestampVars is used, since the selection
    // loop and the row count both go by that list.
    Rebuild();
    for (CPar* var : m_Doc->m_TimestampVars)
        var->m_Selected = 0;
    m_Doc->m_Neurons[0]->m_Selected = 1;
    e1->m_Selected = 1;
    m_Doc->m_Intervals.push_back(Intervals("iv", {0}, {10}, 1000.0));
    m_Doc->m_Intervals.back()->m_Selected = 1; // selected, but gets no weight
    CPopGridModel grid;
    grid.m_pDoc = m_Doc.get();
    grid.Initialize();
    ASSERT_EQ(grid.m_nRows, static_cast<int>(m_Doc->m_TimestampVars.size()));
    EXPECT_EQ(grid.Text(1, 2), "0.0");
    // Three neurons share the weight, 1 / 3 each to ten decimals, and the events get 0.0.
    grid.FillAverageOfAllNeurons();
    EXPECT_EQ(grid.Text(1, 2), "0.3333333333");
    EXPECT_EQ(grid.Text(3, 2), "0.3333333333");
    EXPECT_EQ(grid.Text(4, 2), "0.0");
    // One neuron and one event are selected, so each gets 1 / 2. The selected interval variable is
    // not counted, or the share would be a third. Rows that are not selected go back to 0.0
    // instead of keeping the earlier fill.
    grid.FillAverageOfSelected();
    EXPECT_EQ(grid.Text(1, 2), "0.5");
    EXPECT_EQ(grid.Text(2, 2), "0.0");
    grid.FillSumOfAllNeurons();
    EXPECT_EQ(grid.Text(2, 2), "1.0");
    // A weight that is not a number is read as 0 and does not stop the other rows from being read.
    // Weights come back in row order.
    grid.SetText(1, 2, "junk");
    std::unique_ptr<CPar> weights(grid.ReadWeights());
    EXPECT_EQ(weights->m_Type, PAR_POPVECTOR);
    EXPECT_EQ(weights->m_Values[0], 0.0);
    EXPECT_EQ(weights->m_Values[1], 1.0);

    // Without a document the grid still opens, with 20 empty rows.
    CPopGridModel empty;
    empty.Initialize();
    EXPECT_EQ(empty.m_nRows, 20);
}

TEST_F(GridModelsTest, PositionGridFillsRowByRow)
{
    for (int i = 0; i < 6; ++i)
        AddNeuron(FormatString("n%d", i).c_str(), 1);
    Rebuild();
    CPosGridModel grid;
    grid.m_pDoc = m_Doc.get();
    grid.Initialize();
    EXPECT_EQ(grid.m_nRows, 6);
    // The area is 100 by 100, and each neuron is put at the centre of its cell: two columns give
    // 25 and 75. Cells are filled across before going down. Neurons 5 and 6 find no cell left and
    // get -1.
    grid.FillGridCoordinates(2, 2);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"25.00", "25.00"}, {"75.00", "25.00"}, {"25.00", "75.00"}, {"75.00", "75.00"}, {"-1.", "-1."}, {"-1.", "-1."}};
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(std::make_pair(grid.Text(r, 2), grid.Text(r, 3)), expected[static_cast<size_t>(r - 1)]) << r;
    grid.SetText(1, 3, "abc");
    // Each coordinate is stored by itself, so the unreadable Y of the first neuron does not hold
    // back its X. The -1 of neurons without a cell is stored like any other number.
    grid.StorePositions();
    EXPECT_EQ(m_Doc->m_Neurons[0]->m_X, 25.0);
    EXPECT_EQ(m_Doc->m_Neurons[0]->m_Y, 1.0); // unreadable: unchanged
    EXPECT_EQ(m_Doc->m_Neurons[4]->m_X, -1.0);

    CPosGridModel one;
    auto doc = EmptyDoc(1000.0);
    doc->m_Neurons.push_back(Timestamps("only", {1}));
    one.m_pDoc = doc.get();
    one.Initialize();
    // A single cell has its centre at 50.
    one.FillGridCoordinates(1, 1);
    EXPECT_EQ(one.Text(1, 2), "50.00");
}

TEST_F(GridModelsTest, RowParameterGrid)
{
    CPar list("XMin (sec)", PAR_LIST);
    CRowParGridModel grid;
    // An empty list still gives one row, with its number filled in and its values blank.
    grid.Initialize(&list);
    EXPECT_EQ(grid.m_nRows, 1);
    EXPECT_EQ(grid.Text(1, 1), "1");
    EXPECT_EQ(grid.Text(1, 2), "");
    // Makes 3 rows from an offset and a step for each column, with row numbers from 1. The first
    // column is -100 + 100 * row and the second 0 + 100 * row, so row 1 holds 0 and 100 and row 3
    // holds 200 and 300.
    grid.ApplyFormulas(3, -100, 100, 0, 100);
    EXPECT_EQ(grid.Text(1, 2), "0.0");
    EXPECT_EQ(grid.Text(2, 2), "100.0");
    EXPECT_EQ(grid.Text(3, 3), "300.0");
    grid.WriteList(list);
    ASSERT_EQ(list.m_SubValues.size(), 3u);
    EXPECT_EQ(list.m_SubValues[2]->m_Name, "rowpar");
    // Each row is saved as one text with a blank between its two values, and Initialize splits it
    // again when the list is reopened.
    EXPECT_EQ(list.m_SubValues[2]->m_Text, "200.0 300.0");
    CRowParGridModel again;
    again.Initialize(&list);
    EXPECT_EQ(again.Text(2, 3), "200.0");
}

TEST_F(GridModelsTest, SplitGridValuesAndSplit)
{
    auto* marker = new CPar("M", 1000.0, 0);
    marker->m_Timestamps = {10, 20, 30, 40};
    auto* field = new CPar("code", PAR_TEXT);
    // One string for each timestamp, in the same order; this pairing decides which times go with
    // which value.
    field->m_Strings = {"b", "a", "b", "B"};
    marker->m_SubValues.push_back(field);
    m_Doc->m_Markers.push_back(marker);
    Rebuild();
    CSplitGridModel grid;
    grid.m_pDoc = m_Doc.get();
    grid.Initialize();
    EXPECT_EQ(grid.m_nRows, 10);
    EXPECT_EQ(grid.GetColumnHeader(2), "# of Events");
    // The marker is chosen by its position in the document before CollectValues reads its strings.
    grid.m_nMarker = 0;
    grid.CollectValues();
    // Values are listed once each in byte order, so "B" comes before "a" and is a different value
    // from "b". The counts run parallel to the values.
    EXPECT_EQ(grid.m_Values, (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(grid.m_Counts, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(grid.GetColumnHeader(1), "code\nValue");
    EXPECT_EQ(grid.Text(3, 2), "2");
    grid.ToggleRows({1, 2}); // both follow the first one's state
    EXPECT_EQ(grid.Text(1, 1), "0");
    EXPECT_EQ(grid.Text(2, 1), "0");
    grid.m_strMarkerPart = "M";
    // Only "b" is still checked. The new variable is named from the typed part and the value, and
    // takes the times at which the strings match, 10 and 30.
    ASSERT_TRUE(grid.SplitMarker());
    const CPar* made = m_Doc->FindVariable("Mb");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Timestamps, (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(m_Doc->FindVariable("MB"), nullptr);
    grid.CheckAll(0);
    EXPECT_FALSE(grid.SplitMarker()); // nothing checked, nothing added

    // Leaves three strings for four timestamps, so they no longer pair up and the split is refused
    // with a message.
    field->m_Strings.pop_back();
    // Everything is checked again first; otherwise the split would return false just because
    // nothing is checked.
    grid.CheckAll(1);
    EXPECT_FALSE(grid.SplitMarker());
    EXPECT_EQ(m_App.m_Messages.back().text, "Invalid marker arrays.");
}

TEST_F(GridModelsTest, SplitGridLabelsNumbers)
{
    auto* marker = new CPar("M", 1000.0, 0);
    marker->m_Timestamps = {10};
    auto* field = new CPar("v", PAR_TEXT);
    field->m_Strings = {"2.500"};
    marker->m_SubValues.push_back(field);
    m_Doc->m_Markers.push_back(marker);
    Rebuild();
    CSplitGridModel grid;
    grid.m_pDoc = m_Doc.get();
    grid.m_nMarker = 0;
    grid.CollectValues();
    SheetCell cell;
    ASSERT_TRUE(grid.GetCell(1, 1, cell));
    // The label drops the closing zeros of a number, while the cell's own text holds the check
    // mark's state, 1 for checked.
    EXPECT_EQ(cell.m_CheckLabel, "2.5");
    EXPECT_EQ(cell.m_Text, "1");
    grid.m_strMarkerPart = "M";
    ASSERT_TRUE(grid.SplitMarker());
    // The name keeps the whole text (as far as a valid name may), not the label.
    const auto made = std::find_if(m_Doc->m_Events.begin(), m_Doc->m_Events.end(),
                                   [](const CPar* var) { return var->m_Name.find("500") != std::string::npos; });
    // Stops the test before the end iterator could be dereferenced.
    ASSERT_NE(made, m_Doc->m_Events.end());
    EXPECT_EQ((*made)->m_Timestamps, (std::vector<int32_t>{10}));
}

namespace {

// Stands in for the dialog and records each row and colour the grid reports, so the tests can look
// at the latest call.
struct Host : IColorGridHost {
    void SetCurrentRow(int row, std::uint32_t color) override { calls.push_back({row, color}); }
    std::vector<std::pair<int, std::uint32_t>> calls;
};

} // namespace

TEST_F(GridModelsTest, StringAndColorGrid)
{
    Host host;
    CStringAndColorGridModel grid;
    grid.m_pHost = &host;
    grid.m_Names = {"Trials"};
    grid.m_Colors = {0x0000FF};
    grid.Initialize();
    EXPECT_EQ(grid.m_nRows, 100);
    SheetCell cell;
    // The second column has no colour text to compare; the colour is the background of the cell.
    ASSERT_TRUE(grid.GetCell(1, 2, cell));
    EXPECT_EQ(cell.m_Background, 0x0000FFu);
    grid.SetColorByName("Other", 0x00FF00);
    grid.SetColorByName("Other", 0x00FFFF); // the same name only repaints
    EXPECT_EQ(grid.m_Names.size(), 2u);
    ASSERT_TRUE(grid.GetCell(2, 2, cell));
    EXPECT_EQ(cell.m_Background, 0x00FFFFu);
    grid.CurrentCellMoved(2);
    // The grid counts rows from 1 but reports them to the host from 0, so row 2 arrives as 1.
    EXPECT_EQ(host.calls.back(), std::make_pair(1, std::uint32_t{0x00FFFF}));
    grid.CurrentCellMoved(5);
    grid.DeleteCurrentRow(); // below the last name: nothing but the repaint
    EXPECT_EQ(grid.m_Names.size(), 2u);
    // A row without a name is reported as -1 with colour 0, so the host can tell that no name is
    // current.
    EXPECT_EQ(host.calls.back(), std::make_pair(-1, std::uint32_t{0}));
    grid.CurrentCellMoved(1);
    grid.DeleteCurrentRow();
    // Deleting removes the name at the current row and the later ones move up.
    EXPECT_EQ(grid.m_Names, (std::vector<std::string>{"Other"}));
    for (int i = 0; i < 150; ++i)
        grid.SetColorByName("iv" + std::to_string(i), 0);
    EXPECT_EQ(grid.m_nRows, 151); // grows past a hundred rows
    // "Other" takes row 1 and the 150 new names follow, so iv149 ends up in row 151.
    EXPECT_EQ(grid.Text(151, 1), "iv149");
}
