// The Timestamps, Intervals, Markers, Pop. Vectors, Continuous and
// Waveforms sheets without a window: sizes, cells, copy, cut and paste.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/sheets/ClipboardFields.h"
#include "models/sheets/ContinuousSheet.h"
#include "models/sheets/IntervalsSheet.h"
#include "models/sheets/MarkersSheet.h"
#include "models/sheets/PopVectorsSheet.h"
#include "models/sheets/SheetClipboard.h"
#include "models/sheets/SheetPaste.h"
#include "models/sheets/TimestampsSheet.h"
#include "models/sheets/WaveformsSheet.h"
#include "tests/models/SheetTestUtil.h"

namespace {

// One field reported by the splitter with its zero-based line and position. The defaulted
// comparison lets whole vectors of fields be compared in one expectation.
struct Field {
    int line;
    int field;
    std::string text;
    bool operator==(const Field&) const = default;
};

std::vector<Field> Split(std::string_view text)
{
    std::vector<Field> out;
    // The splitter hands each field to the callback as a view, which is copied into a string here
    // so that the result doesn't depend on the lifetime of the text.
    SplitClipboardFields(text, [&](int line, int field, std::string_view value) {
        out.push_back({line, field, std::string(value)});
    });
    return out;
}

std::string Cell(const CDataSheet& sheet, int row, int col)
{
    SheetCell cell;
    return sheet.GetCell(row, col, cell) ? cell.m_Text : std::string("<none>");
}

} // namespace

TEST(ClipboardFields, SplitsAsTheSheetsRead)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::vector<Field> fields;
    };
    // CR LF counts as one line end, and a lone CR or LF also ends a line. A line end at the very
    // end adds no field, but an empty line before other text gives one empty field. A NUL inside a
    // line separates fields as a tab does. The s suffix is needed there, since a plain literal
    // would be cut at its first NUL.
    const std::vector<Case> cases = {
        {"a\tb\r\n1\t2", {{0, 0, "a"}, {0, 1, "b"}, {1, 0, "1"}, {1, 1, "2"}}},
        {"a\rb\nc\r\n", {{0, 0, "a"}, {1, 0, "b"}, {2, 0, "c"}}},
        {"a\t\tb", {{0, 0, "a"}, {0, 1, ""}, {0, 2, "b"}}},
        {"a\0b\r\n\0ignored"s, {{0, 0, "a"}, {0, 1, "b"}}}, // NUL after a line end ends the text
        {"\r\r1", {{0, 0, ""}, {1, 0, ""}, {2, 0, "1"}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.fields) << c.text;
}

class DataSheetsTest : public SheetDocTest {};

TEST_F(DataSheetsTest, TimestampsSizesCellsAndCopy)
{
    AddNeuron("n1", 5);
    AddNeuron("n2", 7);
    AddEvent("ev", 50);
    Rebuild();
    CTimestampsSheet sheet(m_Doc.get());
    sheet.Initialize();
    // Three variables still give ten columns, the rest being filler. The rows follow the longest
    // variable: one name row plus the 50 timestamps of ev.
    EXPECT_EQ(sheet.m_nCols, 10);
    EXPECT_EQ(sheet.m_nRows, 51);
    EXPECT_EQ(Cell(sheet, 1, 1), "n1");
    EXPECT_EQ(Cell(sheet, 2, 1), "0.010000");
    EXPECT_EQ(Cell(sheet, 7, 1), ""); // below the fifth timestamp
    EXPECT_EQ(Cell(sheet, 2, 4), "");
    EXPECT_EQ(sheet.GetRowHeader(2), "1");
    EXPECT_EQ(sheet.CopyText({1, 1, 3, 2}), "n1\tn2\r\n0.010000\t0.010000\r\n0.020000\t0.020000");
    // Row 7 holds the sixth timestamp. n1 has only five, so its field is empty, but the tab stays
    // and keeps n2's value in the second column.
    EXPECT_EQ(sheet.CopyText({6, 1, 7, 2}), "0.050000\t0.050000\r\n\t0.060000");
    // Whole columns cover every row.
    const std::string column = sheet.CopyText({0, 1, 0, 1});
    // 51 rows are joined by 50 line ends, with none after the last row.
    EXPECT_EQ(std::count(column.begin(), column.end(), '\n'), 50);
}

// Copy counts the cells that can hold text: a variable's name and its
// timestamps, not the empty rows below it nor the filler columns.
TEST_F(DataSheetsTest, TimestampsCountTheCellsThatHoldText)
{
    AddNeuron("n1", 5);
    AddNeuron("n2", 7);
    Rebuild();
    CTimestampsSheet sheet(m_Doc.get());
    sheet.Initialize();
    ASSERT_EQ(sheet.m_nCols, 10);
    ASSERT_EQ(sheet.m_nRows, 30);
    // The name row counts as text: 1 + 5 for n1 and 1 + 7 for n2. Column 3 is filler and counts
    // nothing.
    EXPECT_EQ(sheet.TextRows(1), 6);
    EXPECT_EQ(sheet.TextRows(2), 8);
    EXPECT_EQ(sheet.TextRows(3), 0);
    // From the first timestamp to the sheet's last cell: 5 + 7.
    EXPECT_EQ(TextCellCount(sheet, {2, 1, 30, 10}), 12);
    EXPECT_EQ(TextCellCount(sheet, {1, 1, 30, 10}), 14);
    // Rows 7 and 8 are the sixth and seventh timestamps, which n2 has and n1 lacks.
    EXPECT_EQ(TextCellCount(sheet, {7, 2, 8, 2}), 2);
    EXPECT_EQ(TextCellCount(sheet, {7, 1, 8, 1}), 0);
    // The refusal weighs those cells, and says how many there are.
    EXPECT_EQ(ClipboardSizeRefusal(5'000'000, 10, 5'000'000), "");
    // The limit applies to the third argument, not to rows times columns: the accepted call above
    // spans 50,000,000 cells but has only 5,000,000 with text.
    EXPECT_EQ(ClipboardSizeRefusal(13'000'000, 10, 13'000'000),
              "The selection is too big to copy: 13,000,000 rows x 10 columns (13,000,000 cells with text).\n"
              "Copy takes at most 12,000,000 cells.");
}

TEST_F(DataSheetsTest, TimestampsPasteNewVariables)
{
    AddNeuron("n1", 2);
    Rebuild();
    // Column 0 asks for new variables instead of adding to an existing one. The first line gives
    // the names and the next the values in seconds, so 1 and 2 become ticks 1000 and 2000.
    const PasteOutcome out = PasteTimestamps(*m_Doc, 0, "a\tb\r\n1\t2");
    EXPECT_EQ(out.m_NewVariables, 2);
    CPar* a = m_Doc->FindVariable("a");
    CPar* b = m_Doc->FindVariable("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->m_Timestamps, (std::vector<int32_t>{1000}));
    EXPECT_EQ(b->m_Timestamps, (std::vector<int32_t>{2000}));
    // Variables made by a paste are events, even though the document held only a neuron before.
    EXPECT_EQ(m_Doc->GetVariableKind(a), VARKIND_EVENT);
}

TEST_F(DataSheetsTest, TimestampsPasteAppendsSortsAndReports)
{
    CPar* n1 = AddNeuron("n1", 2); // 0.010, 0.020 s
    Rebuild();
    // A number, letters, a repeat of the last value and one before it.
    const PasteOutcome out = PasteTimestamps(*m_Doc, 1, "1.5\r\nabc\r\n0.02\r\n0.015\r\n1e308");
    // 1.5 s becomes tick 1500 and 0.015 s becomes 15, sorted in between the old 10 and 20. The
    // letters add nothing, and the repeated 0.02 leaves a single 20 and a line in the report.
    EXPECT_EQ(n1->m_Timestamps, (std::vector<int32_t>{10, 15, 20, 1500}));
    EXPECT_NE(out.m_Report.find("repeats previous timestamp"), std::string::npos);
    // 1e308 seconds can't be held in a 32-bit tick, so it is counted here rather than stored.
    EXPECT_EQ(out.m_OutOfRange, 1); // never wrapped into the tick range
    EXPECT_TRUE(m_Doc->IsModified());
    ASSERT_FALSE(m_App.m_Messages.empty());
    EXPECT_NE(m_App.m_Messages.back().text.find("1 pasted value"), std::string::npos);
}

TEST_F(DataSheetsTest, MarkerColumnsRefuseRowEdits)
{
    AddNeuron("n1", 3);
    auto* marker = new CPar("mk", 1000.0, 0);
    marker->m_Timestamps = {10, 20};
    auto* field = new CPar("f", PAR_TEXT);
    // One string per timestamp. Adding or removing a timestamp alone would put the two lists out
    // of step.
    field->m_Strings = {"x", "y"};
    marker->m_SubValues.push_back(field);
    m_Doc->m_Markers.push_back(marker);
    Rebuild();
    CTimestampsSheet sheet(m_Doc.get());
    sheet.Initialize();
    int col = 0;
    for (int c = 1; c <= sheet.m_nCols; ++c)
        if (sheet.ColumnVariable(c) == marker)
            col = c;
    // Column 0 must be ruled out before the paste, because there it would mean "make new
    // variables" and the refusal for markers wouldn't be reached.
    ASSERT_GT(col, 0);
    PasteTimestamps(*m_Doc, col, "5");
    EXPECT_EQ(marker->m_Timestamps.size(), 2u);
    // The paste is refused with a message and the cut by its return value; after both, the marker
    // still has its two timestamps.
    EXPECT_EQ(m_App.m_Messages.back().text, kMarkerEditRefusal);
    EXPECT_FALSE(sheet.Cut({{2, col, 2, col}}, nullptr));
    EXPECT_EQ(marker->m_Timestamps.size(), 2u);
}

TEST_F(DataSheetsTest, TimestampsCutRowsAndColumns)
{
    CPar* n1 = AddNeuron("n1", 5);
    AddNeuron("n2", 5);
    Rebuild();
    CTimestampsSheet sheet(m_Doc.get());
    sheet.Initialize();
    EXPECT_TRUE(sheet.Cut({{2, 1, 4, 1}}, nullptr));
    // Rows 2 to 4 are the first three timestamps, 10, 20 and 30, because row 1 holds the name.
    EXPECT_EQ(n1->m_Timestamps, (std::vector<int32_t>{40, 50}));
    // The answer is set before the cut, which asks its question while it runs. A range with top
    // and bottom 0 is a whole column, and cutting it deletes the variable itself, so the user must
    // agree first.
    m_App.m_Answer = kAnswerNo;
    EXPECT_FALSE(sheet.Cut({{0, 2, 0, 2}}, nullptr));
    EXPECT_EQ(m_App.m_Questions.back(), kDeleteColumnsQuestion);
    EXPECT_NE(m_Doc->FindVariable("n2"), nullptr);
    m_App.m_Answer = kAnswerYes;
    EXPECT_TRUE(sheet.Cut({{0, 2, 0, 2}}, nullptr));
    EXPECT_EQ(m_Doc->FindVariable("n2"), nullptr);
}

TEST_F(DataSheetsTest, IntervalsSheetAndPaste)
{
    m_Doc->m_Intervals.push_back(Intervals("i1", {0, 100}, {50, 200}, 1000.0));
    m_Doc->m_Intervals.push_back(Intervals("i2", {0}, {10}, 1000.0));
    Rebuild();
    CIntervalsSheet sheet(m_Doc.get());
    sheet.Initialize();
    EXPECT_EQ(sheet.m_nCols, 10);
    EXPECT_EQ(sheet.m_nRows, 30);
    // Each interval variable takes two columns, start then end: i1 has columns 1 and 2, i2 has 3
    // and 4.
    EXPECT_EQ(Cell(sheet, 1, 1), "i1\nstart");
    EXPECT_EQ(Cell(sheet, 1, 4), "i2\nend");
    EXPECT_EQ(Cell(sheet, 3, 2), "0.200000");
    // The count is read rather than written as a number because the default name below is built
    // from it: with 2 variables before the paste, the new one would be Int3.
    const size_t before = m_Doc->m_Intervals.size();
    PasteIntervals(*m_Doc, "0\t1\r\n2\t3");
    ASSERT_EQ(m_Doc->m_Intervals.size(), before + 1);
    const CPar* made = m_Doc->FindIntervalVariable(FormatString("Int%d", static_cast<int>(before) + 1));
    ASSERT_NE(made, nullptr);
    // The text has no line of names, so its first line is already an interval. Starts and ends are
    // kept in two parallel lists, 0-1 s and 2-3 s becoming {0, 2000} and {1000, 3000}.
    EXPECT_EQ(made->m_Timestamps, (std::vector<int32_t>{0, 2000}));
    EXPECT_EQ(made->m_Ends, (std::vector<int32_t>{1000, 3000}));
}

TEST_F(DataSheetsTest, IntervalPasteRefusals)
{
    Rebuild();
    struct Case {
        const char* text;
        const char* message; // "" when accepted
    };
    // The first line of each text names the variable and its end column. A has 0-2 and 1-3, which
    // share the second from 1 to 2; C has three starts but two ends; D runs from 5 back to 1.
    const Case cases[] = {
        {"A\tA end\r\n0\t2\r\n1\t3", "Overlapped intervals in variable A"},
        {"B\tB end\r\n0\t2\r\n2\t3", ""}, // touching intervals are fine
        {"C\tC end\r\n0\t1\r\n2\t3\r\n4", "Number of interval starts is not equal to the number of interval ends for variable C"},
        {"D\tD end\r\n5\t1", "Interval 1 of variable D ends before it starts"},
    };
    for (const Case& c : cases) {
        const size_t before = m_Doc->m_Intervals.size();
        const PasteOutcome out = PasteIntervals(*m_Doc, c.text);
        EXPECT_EQ(out.m_Message, c.message) << c.text;
        // A refused paste must leave no half-made variable behind, so the count grows by one only
        // where the expected message is empty.
        EXPECT_EQ(m_Doc->m_Intervals.size(), before + (*c.message ? 0 : 1)) << c.text;
    }
}

TEST_F(DataSheetsTest, MarkersSheetColumns)
{
    CMarkersSheet empty(m_Doc.get());
    empty.Initialize();
    // A sheet without variables still shows a grid of 10 columns by 30 rows.
    EXPECT_EQ(empty.m_nCols, 10);
    EXPECT_EQ(empty.m_nRows, 30);

    auto* marker = new CPar("mk", 1000.0, 0);
    for (int i = 0; i < 12; ++i)
        marker->m_Timestamps.push_back(100 * i);
    for (const char* name : {"f1", "f2"}) {
        auto* field = new CPar(name, PAR_TEXT);
        field->m_Strings = {"a", "b"};
        marker->m_SubValues.push_back(field);
    }
    m_Doc->m_Markers.push_back(marker);
    Rebuild();
    CMarkersSheet sheet(m_Doc.get());
    sheet.Initialize();
    // One timestamp column plus one for each of the two fields. Once there is a marker the columns
    // get no filler, while the rows are still filled up to 30, although 1 + 12 would do.
    EXPECT_EQ(sheet.m_nCols, 3);
    EXPECT_EQ(sheet.m_nRows, 30);
    EXPECT_EQ(Cell(sheet, 1, 1), "mk\nTimestamp");
    EXPECT_EQ(Cell(sheet, 1, 3), "mk\nf2");
    EXPECT_EQ(Cell(sheet, 3, 2), "b");
    EXPECT_EQ(Cell(sheet, 4, 2), ""); // fewer values than timestamps
    // Row 13 is index 11, so 1100 ticks at 1000 per second read as 1.1 s.
    EXPECT_EQ(Cell(sheet, 13, 1), "1.100000");
    int sub = 0;
    // The return value is the marker's index and sub the column within that marker, where 0 is the
    // timestamp and f2 is therefore 2. A column past the last marker gives -1.
    EXPECT_EQ(sheet.ColumnToMarker(3, sub), 0);
    EXPECT_EQ(sub, 2);
    EXPECT_EQ(sheet.ColumnToMarker(4, sub), -1);
}

TEST_F(DataSheetsTest, PopVectorsSizesEditAndPaste)
{
    for (int i = 0; i < 5; ++i)
        AddNeuron(FormatString("n%d", i).c_str(), 1);
    for (int v = 0; v < 2; ++v) {
        auto* vector = new CPar(FormatString("pv%d", v).c_str(), PAR_POPVECTOR);
        // One weight for each of the five neurons, in the order of the rows.
        vector->m_Values.assign(5, 0.0);
        m_Doc->m_PopVectors.push_back(vector);
    }
    Rebuild();
    CPopVectorsSheet sheet(m_Doc.get());
    sheet.Initialize();
    EXPECT_EQ(sheet.m_nRows, 20);
    EXPECT_EQ(sheet.m_nCols, 10);
    EXPECT_EQ(Cell(sheet, 1, 1), "Variable");
    // Column 1 holds the variable names, so vector v stands in column v + 2 and pv1 in column 3.
    EXPECT_EQ(Cell(sheet, 1, 3), "pv1");
    EXPECT_EQ(Cell(sheet, 2, 1), "n0");
    std::string message;
    EXPECT_FALSE(sheet.ValidateCell(2, 2, "abc", message));
    EXPECT_EQ(message, kEnterNumber);
    // An accepted value is also stored, not just checked: the cell reads 0.500000 right after this
    // call. Blanks around the number are allowed.
    EXPECT_TRUE(sheet.ValidateCell(2, 2, " 0.5 ", message));
    EXPECT_EQ(Cell(sheet, 2, 2), "0.500000");
    // Two lines of three numbers from the second vector: the third and fourth do not exist.
    PastePopVectors(*m_Doc, 3, "1\t2\t3\r\n4\t5\t6");
    // Column 3 is the second vector, so only the first number of each line has a place to go: 1
    // into the first weight and 4 into the second.
    EXPECT_EQ(m_Doc->m_PopVectors[1]->m_Values[0], 1.0);
    EXPECT_EQ(m_Doc->m_PopVectors[1]->m_Values[1], 4.0);
    // Pasting at the names column makes new vectors, with the first line as their names. A and B
    // join the two existing ones, which gives four.
    PastePopVectors(*m_Doc, 1, "A\tB\r\n1\t2");
    ASSERT_EQ(m_Doc->m_PopVectors.size(), 4u);
    ASSERT_NE(m_Doc->FindVariable("B"), nullptr);
    // The document gives every vector one weight per timestamp variable.
    EXPECT_EQ(m_Doc->FindVariable("B")->m_Values.front(), 2.0);

}

TEST_F(DataSheetsTest, PopVectorsManyVariables)
{
    for (int i = 0; i < 30; ++i)
        AddNeuron(FormatString("n%d", i).c_str(), 1);
    for (int v = 0; v < 9; ++v)
        m_Doc->m_PopVectors.push_back(new CPar(FormatString("pv%d", v).c_str(), PAR_POPVECTOR));
    Rebuild();
    CPopVectorsSheet sheet(m_Doc.get());
    sheet.Initialize();
    // One title row plus 30 variables. The names column and nine vectors would fill ten columns,
    // and the sheet has one more.
    EXPECT_EQ(sheet.m_nRows, 31);
    EXPECT_EQ(sheet.m_nCols, 11);
}

namespace {

// Builds a continuous variable whose raw samples are all 2, which a factor of 0.5 shows as 1.0.
// The samples are shared evenly among the fragments, which start 100,000 ticks apart, or 100 s at
// 1000 ticks per second.
CPar* Continuous(const char* name, size_t samples, size_t fragments, double rate)
{
    auto* var = new CPar(name, PAR_CONTINUOUS);
    var->m_Value = 1000.0;
    var->m_Y = rate;
    var->m_ADFactor = 0.5;
    var->m_Samples.assign(samples, 2);
    // The lower bound of 1 avoids dividing by zero when no fragments are asked for.
    const size_t per = samples / std::max<size_t>(fragments, 1);
    for (size_t f = 0; f < fragments; ++f) {
        var->m_Timestamps.push_back(static_cast<int32_t>(f * 100000));
        // For these variables m_Ends holds the index of each fragment's first sample, not an end
        // time: 100 samples in 2 fragments give 0 and 50.
        var->m_Ends.push_back(static_cast<int32_t>(f * per));
    }
    // Comes last because it works from the fragment lists filled above.
    var->UpdateFragmentEndIndex();
    return var;
}

} // namespace

TEST_F(DataSheetsTest, ContinuousUnpagedAndPaged)
{
    CContinuousSheet none(m_Doc.get());
    none.Initialize();
    EXPECT_EQ(none.m_nCols, 10);
    EXPECT_EQ(none.m_nRows, 30);

    m_Doc->m_Continuous.push_back(Continuous("c1", 100, 2, 1000.0));
    m_Doc->m_Continuous.push_back(Continuous("c2", 250, 1, 1000.0));
    Rebuild();
    CContinuousSheet sheet(m_Doc.get());
    sheet.Initialize();
    EXPECT_EQ(sheet.m_nCols, 10);
    // The longer variable, c2, sets the rows: 250 samples plus the title row.
    EXPECT_EQ(sheet.m_nRows, 251);
    EXPECT_EQ(Cell(sheet, 1, 1), "c1\nTimestamp");
    EXPECT_EQ(Cell(sheet, 2, 2), "1.00000");
    EXPECT_EQ(Cell(sheet, 102, 1), ""); // below the first variable's samples
    const CPar* c1 = m_Doc->m_Continuous[0];
    // Samples 49 and 50 lie on either side of the border between the two fragments. Going back
    // from 99 to 3 and on to 60 also checks that a lookup doesn't depend on the cell read before
    // it.
    for (int sample : {0, 49, 50, 99, 3, 60})
        EXPECT_EQ(Cell(sheet, sample + 2, 1), FormatString("%.6f", c1->GetContPointTime(sample))) << sample;
    EXPECT_EQ(sheet.GetRowHeader(2), "1");
    EXPECT_EQ(sheet.FrozenRows(), 1);
    EXPECT_EQ(sheet.FrozenColumns(), 0);
}

TEST_F(DataSheetsTest, ContinuousPagesOfTenMillion)
{
    m_Doc->m_Continuous.push_back(Continuous("big", 25000000, 1, 1000.0));
    Rebuild();
    CContinuousSheet sheet(m_Doc.get());
    sheet.Initialize();
    EXPECT_EQ(sheet.m_bPaged, 1);
    // A page holds 10,000,000 samples, and the title and chooser rows come on top. 25,000,000
    // samples therefore need three pages, the last one half full.
    EXPECT_EQ(sheet.m_nRows, 10000002);
    EXPECT_EQ(sheet.m_nCols, 11);
    EXPECT_EQ(sheet.PageEntries(), (std::vector<std::string>{"1", "10000001", "20000001"}));
    // The title and chooser rows and the page column stay in view.
    EXPECT_EQ(sheet.FrozenRows(), 2);
    EXPECT_EQ(sheet.FrozenColumns(), 1);
    EXPECT_EQ(Cell(sheet, 1, 1), "First Row\nIndex");
    EXPECT_EQ(Cell(sheet, 1, 2), "big\nTimestamp");
    // Pages are chosen by a zero-based index, so 2 is the last of the three and 3 is refused
    // below. Its first sample has index 20,000,000, which at 1000 samples per second lies at
    // 20,000 s. Data starts in row 3, under the chooser row.
    ASSERT_TRUE(sheet.ChoosePage(2));
    EXPECT_EQ(sheet.GetRowHeader(3), "20000001");
    EXPECT_EQ(Cell(sheet, 3, 2), "20000.000000");
    EXPECT_EQ(Cell(sheet, 2, 1), "20000001");
    EXPECT_FALSE(sheet.ChoosePage(3));
    // Shorter data clears the paging.
    m_Doc->m_Continuous[0]->m_Samples.resize(10);
    // The fragment index must follow the new sample count before the sheet reads the variable
    // again.
    m_Doc->m_Continuous[0]->UpdateFragmentEndIndex();
    EXPECT_TRUE(sheet.OnUpdate(HINT_VALUES_CHANGED, false));
    EXPECT_EQ(sheet.m_bPaged, 0);
    EXPECT_EQ(sheet.m_nRows, 30);
    // The last page was chosen above, and its start of 20,000,000 would lie far beyond the ten
    // samples left.
    EXPECT_EQ(sheet.m_nPageStart, 0);
    EXPECT_EQ(sheet.FrozenRows(), 1);
    EXPECT_EQ(sheet.FrozenColumns(), 0);
}

TEST_F(DataSheetsTest, WaveformsCountsAndCells)
{
    CWaveformsSheet none(m_Doc.get());
    none.Initialize();
    EXPECT_EQ(none.m_nCols, 10);
    // Without variables this sheet has 31 rows, one more than the other empty sheets here.
    EXPECT_EQ(none.m_nRows, 31);

    auto wave = [](const char* name, int waves, int points) {
        auto* var = new CPar(name, PAR_WAVEFORMS);
        var->m_Value = 1000.0;
        var->m_PointsPerWave = points;
        var->m_ADFactor = 0.125;
        for (int w = 0; w < waves; ++w)
            var->m_Timestamps.push_back(1000 * (w + 1));
        // The samples of all waveforms lie in one list, waves * points long. Each raw 1 shows as
        // 0.125 through the factor.
        var->m_Samples.assign(static_cast<size_t>(waves * points), 1);
        return var;
    };
    m_Doc->m_Waveforms.push_back(wave("w1", 500, 32));
    m_Doc->m_Waveforms.push_back(wave("w2", 40, 48));
    Rebuild();
    CWaveformsSheet sheet(m_Doc.get());
    sheet.Initialize();
    // The sheet shows one variable at a time, but its width allows for the widest of them: 48
    // points of w2 plus the name and timestamp columns. The rows are the 500 waveforms of w1 plus
    // a title row.
    EXPECT_EQ(sheet.m_nCols, 50);
    EXPECT_EQ(sheet.m_nRows, 501);
    EXPECT_EQ(sheet.GetColumnHeader(1), "Variable");
    // Points start in column 3, so column c shows point c - 2.
    EXPECT_EQ(sheet.GetColumnHeader(5), "3");
    EXPECT_EQ(Cell(sheet, 1, 1), "w1");
    EXPECT_EQ(Cell(sheet, 1, 2), "TimeStamp");
    EXPECT_EQ(Cell(sheet, 1, 4), "w/f value 2");
    EXPECT_EQ(Cell(sheet, 2, 2), "1.000000");
    EXPECT_EQ(Cell(sheet, 2, 3), "0.125");
    // Column 35 is point 33. The first variable has only 32 points, while the second, chosen next,
    // has 48 and fills the same cell.
    EXPECT_EQ(Cell(sheet, 2, 35), ""); // beyond 32 points
    sheet.ChooseVariable(1);
    EXPECT_EQ(Cell(sheet, 2, 35), "0.125");
    // Row 42 would be the 41st waveform.
    EXPECT_EQ(Cell(sheet, 42, 2), ""); // beyond 40 waveforms
    // Adding variables sends the chooser back to the first.
    EXPECT_TRUE(sheet.OnUpdate(HINT_VARIABLES_ADDED, true));
    EXPECT_EQ(sheet.m_nVariable, 0);
    EXPECT_EQ(sheet.m_nCols, 50);
}

TEST_F(DataSheetsTest, HugeAndOddClipboardTexts)
{
    using namespace std::string_literals;
    CPar* n1 = AddNeuron("n1", 1);
    CPar* n2 = AddNeuron("n2", 1);
    Rebuild();
    std::string many;
    for (int i = 0; i < 1000000; ++i)
        many += "3\t";
    PasteTimestamps(*m_Doc, 1, many); // one value each for the two columns, the rest go nowhere
    EXPECT_EQ(n1->m_Timestamps, (std::vector<int32_t>{10, 3000}));
    EXPECT_EQ(n2->m_Timestamps, (std::vector<int32_t>{10, 3000}));
    // Ten megabytes of letters in a single field: not a number, so n1 gets nothing from it, as the
    // list below shows.
    const std::string line(10 * 1024 * 1024, 'a');
    PasteTimestamps(*m_Doc, 1, line);
    PasteTimestamps(*m_Doc, 1, "4\r\r5\0\r6"s);
    // The empty line between the two CRs adds no timestamp, and the NUL after 5 ends only its
    // field, so the 6 on the next line still arrives.
    EXPECT_EQ(n1->m_Timestamps, (std::vector<int32_t>{10, 3000, 4000, 5000, 6000}));
    const size_t events = m_Doc->m_Events.size();
    PasteTimestamps(*m_Doc, 0, line + "\r\n1");
    // The same long text serves as a name here: one column with one value makes exactly one event.
    EXPECT_EQ(m_Doc->m_Events.size(), events + 1);
    PasteIntervals(*m_Doc, "\0\0\0"s);
    PastePopVectors(*m_Doc, 0, "\r\n\r\n");
    // A text of nothing but line ends has neither names nor numbers, so no vector is made.
    EXPECT_TRUE(m_Doc->m_PopVectors.empty());
}
