/*
 * Exercises the plumbing common to the data sheets through a small fake sheet that needs no
 * document. The fake supplies sizes, titles and values, while the base class turns them into
 * cells, row headers and rebuilds. No cell is served and no update is acted on until Initialize
 * has run, so the tests check both sides of that call. The remaining tests feed tables or small
 * callbacks to the free functions for hints, selection ranges, clipboard text and tip sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocViews.h"
#include "models/sheets/DataSheet.h"
#include "models/sheets/SheetClipboard.h"

namespace {

// Two columns of three and one value, answered on demand.
class TwoColumnSheet : public CDataSheet {
public:
    TwoColumnSheet() : CDataSheet(nullptr) {}
    void ComputeSize() override
    {
        m_nCols = 2;
        // One title row plus the longest column, so 1 + 3 = 4 rows at first. The constant lengths
        // in ColumnLength don't follow m_Longest; only the row count does.
        m_nRows = 1 + m_Longest;
        ++m_Computed;
    }
    std::string ColumnTitle(int col) const override { return col == 1 ? "sig001" : "ev"; }
    int ColumnLength(int col) const override { return col == 1 ? 3 : 1; }
    std::string ColumnValue(int col, int index) const override
    {
        return std::to_string(col) + ":" + std::to_string(index);
    }
    int m_Longest = 3;
    int m_Computed = 0;
};

TEST(DataSheet, CommonCellRule)
{
    TwoColumnSheet sheet;
    SheetCell cell;
    EXPECT_FALSE(sheet.GetCell(1, 1, cell)); // nothing before the initial update
    sheet.m_LabelColor = MakeColor(1, 2, 3);
    sheet.Initialize();
    ASSERT_TRUE(sheet.GetCell(1, 1, cell));
    EXPECT_EQ(cell.m_Text, "sig001");
    EXPECT_EQ(cell.m_Align, kAlignCenter);
    EXPECT_EQ(cell.m_Background, MakeColor(1, 2, 3));
    ASSERT_TRUE(sheet.GetCell(2, 1, cell));
    EXPECT_EQ(cell.m_Text, "1:0"); // row r shows index r - 2
    ASSERT_TRUE(sheet.GetCell(4, 1, cell));
    EXPECT_EQ(cell.m_Text, "1:2");
    ASSERT_TRUE(sheet.GetCell(3, 2, cell));
    EXPECT_EQ(cell.m_Text, ""); // beyond the variable's length
    EXPECT_EQ(cell.m_Background, kSheetWhite);
    EXPECT_FALSE(sheet.GetCell(2, 3, cell)); // beyond m_nCols
    EXPECT_FALSE(sheet.GetCell(0, 1, cell)); // the header row is the grid's
    EXPECT_EQ(sheet.GetRowHeader(1), "");
    EXPECT_EQ(sheet.GetRowHeader(2), "1");
    EXPECT_EQ(sheet.GetRowHeader(4), "3");
}

TEST(DataSheet, HintTable)
{
    struct Case {
        int hint;
        bool running;
        bool rebuilds;
    };
    // Hints 1, 3, 4 and 5 rebuild only while no script runs, whereas 7 rebuilds even during one.
    // The other listed hints leave the sheet alone.
    const Case cases[] = {
        {0, false, false}, {1, false, true},  {2, false, false}, {3, false, true},  {4, false, true},
        {5, false, true},  {6, false, false}, {7, false, true},  {8, false, false}, {1, true, false},
        {3, true, false},  {4, true, false},  {5, true, false},  {7, true, true},   {9, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataSheetHintRebuilds(c.hint, c.running), c.rebuilds) << c.hint << " " << c.running;
}

TEST(DataSheet, RebuildTakesTheNewSize)
{
    TwoColumnSheet sheet;
    EXPECT_FALSE(sheet.OnUpdate(HINT_VARIABLES_ADDED, false)); // before the initial update
    sheet.Initialize();
    sheet.m_Longest = 9;
    EXPECT_FALSE(sheet.OnUpdate(HINT_VARIABLES_ADDED, true)); // an editor script runs
    // The refused update leaves the old size of 1 + 3 rows although m_Longest is already 9; the
    // next hint brings it to 1 + 9 = 10.
    EXPECT_EQ(sheet.m_nRows, 4);
    EXPECT_TRUE(sheet.OnUpdate(HINT_EDITOR_SCRIPT_DONE, true));
    EXPECT_EQ(sheet.m_nRows, 10);
}

TEST(DataSheet, SelectionRuleOfCopyAndCut)
{
    struct Case {
        SheetRange in;
        bool enabled;
        SheetRange out;
    };
    const Case cases[] = {
        {{0, 2, 0, 3}, true, {1, 2, 40, 3}},  // whole columns
        {{5, 0, 7, 0}, true, {5, 1, 7, 6}},   // whole rows
        {{0, 0, 0, 0}, true, {1, 1, 40, 6}},  // the corner: the whole grid
        {{0, 2, 4, 2}, true, {1, 2, 4, 2}},   // a top row below 1 becomes 1
        {{3, 3, 2, 3}, false, {3, 3, 2, 3}},  // bottom above top
    };
    for (const Case& c : cases) {
        // WidenSheetRange edits its argument in place, so it works on a copy and the table entry
        // stays as written.
        SheetRange r = c.in;
        EXPECT_EQ(WidenSheetRange(r, 40, 6), c.enabled);
        EXPECT_EQ(r.m_Top, c.out.m_Top);
        EXPECT_EQ(r.m_Left, c.out.m_Left);
        EXPECT_EQ(r.m_Bottom, c.out.m_Bottom);
        EXPECT_EQ(r.m_Right, c.out.m_Right);
    }
}

TEST(DataSheet, ClipboardText)
{
    auto cell = [](int r, int c) { return std::string(1, static_cast<char>('a' + r)) + std::to_string(c); };
    // Tabs stand between cells and CR LF between rows, with nothing after the last of either.
    EXPECT_EQ(FormatClipboardText(2, 3, cell), "a0\ta1\ta2\r\nb0\tb1\tb2");
    EXPECT_EQ(FormatClipboardText(1, 1, cell), "a0");
    EXPECT_EQ(FormatClipboardText(0, 3, cell), "");
}

TEST(DataSheet, TipSize)
{
    auto width = [](const std::string& line) { return static_cast<int>(line.size()) * 7; };
    TipSize three = MeasureTipText("Rate\nSupports timestamps\nand more", width, 13);
    EXPECT_EQ(three.m_Height, 3 * 13 + 6);
    // The longest line, "Supports timestamps", has 19 characters, so the width is 19 * 7 + 6 =
    // 139. The height is three lines of 13 plus the same margin of 6, which is 45.
    EXPECT_EQ(three.m_Width, 19 * 7 + 6);
    TipSize one = MeasureTipText("x", width, 13);
    EXPECT_EQ(one.m_Height, 13 + 6);
}

} // namespace
