#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "models/sheets/SheetClipboard.h"
#include "models/sheets/SheetSelection.h"

namespace {

SheetRange Cells(int top, int left, int bottom, int right)
{
    SheetRange r;
    r.m_Top = top;
    r.m_Left = left;
    r.m_Bottom = bottom;
    r.m_Right = right;
    return r;
}

// The chosen cells of a small grid as text: one line a row, "x" chosen.
std::string Picture(const CSheetSelection& s, int rows, int cols)
{
    std::string out;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c)
            out += s.Contains(r, c) ? 'x' : '.';
        out += '/';
    }
    return out;
}

constexpr unsigned kSel = kSheetSelectSelect;
constexpr unsigned kCur = kSheetSelectCurrent;
constexpr unsigned kClr = kSheetSelectClear;

struct Step {
    SheetRange m_Range;
    unsigned m_Flags;
};

struct Case {
    const char* m_Name;
    std::vector<Step> m_Steps;
    const char* m_Picture; // 4 rows x 3 columns
};

TEST(SheetSelection, CombinesChangesAsTheItemViewsDo)
{
    const Case cases[] = {
        {"a click", {{Cells(2, 2, 2, 2), kClr | kSel}}, ".../.x./.../.../"},
        // A drag grows and shrinks one range; only the last extent stays.
        {"drag",
         {{Cells(1, 1, 1, 1), kClr | kSel}, {Cells(1, 1, 4, 2), kClr | kSel | kCur},
          {Cells(1, 1, 2, 2), kClr | kSel | kCur}},
         "xx./xx./.../.../"},
        // Ctrl adds a second range; Shift then extends only the new one.
        {"ctrl then shift",
         {{Cells(1, 1, 1, 1), kClr | kSel}, {Cells(4, 3, 4, 3), kSel}, {Cells(3, 2, 4, 3), kSel | kCur}},
         "x../.../.xx/.xx/"},
        {"toggle splits",
         {{Cells(1, 1, 4, 3), kClr | kSel}, {Cells(2, 2, 3, 2), kSheetSelectToggle}},
         "xxx/x.x/x.x/xxx/"},
        {"toggle twice", {{Cells(2, 2, 2, 2), kSheetSelectToggle}, {Cells(2, 2, 2, 2), kSheetSelectToggle}},
         ".../.../.../.../"},
        {"deselect", {{Cells(0, 2, 0, 2), kClr | kSel}, {Cells(2, 1, 3, 3), kSheetSelectDeselect}},
         ".x./.../.../.x./"},
        {"whole row", {{Cells(3, 0, 3, 0), kClr | kSel}}, ".../.../xxx/.../"},
        {"nothing changes", {{Cells(1, 1, 1, 1), kClr | kSel}, {Cells(4, 3, 4, 3), kSheetSelectNone}},
         "x../.../.../.../"},
    };
    for (const Case& c : cases) {
        CSheetSelection s;
        for (const Step& step : c.m_Steps)
            s.Apply({step.m_Range}, step.m_Flags);
        EXPECT_EQ(Picture(s, 4, 3), c.m_Picture) << c.m_Name;
        // Ranges never overlap, so counting their cells counts the choice.
        long cells = 0;
        for (const SheetRange& r : s.Ranges(4, 3)) {
            SheetRange w = r;
            ASSERT_TRUE(WidenSheetRange(w, 4, 3)) << c.m_Name;
            cells += long(w.m_Bottom - w.m_Top + 1) * (w.m_Right - w.m_Left + 1);
        }
        const std::string pic = c.m_Picture;
        EXPECT_EQ(cells, std::count(pic.begin(), pic.end(), 'x')) << c.m_Name;
    }
}

TEST(SheetSelection, KeepsRangesOverEveryRowAndWholeColumnsWhole)
{
    CSheetSelection s;
    // Rows 2 to 200,001 of a column, extended in steps as Shift+PageDown does.
    s.Apply({Cells(2, 1, 2, 1)}, kClr | kSel);
    for (int end = 40; end <= 200'001; end += 38'000)
        s.Apply({Cells(2, 1, end, 1)}, kClr | kSel | kCur);
    s.Apply({Cells(2, 1, 200'001, 1)}, kClr | kSel | kCur);
    std::vector<SheetRange> ranges = s.Ranges(200'001, 10);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].m_Top, 2);
    EXPECT_EQ(ranges[0].m_Bottom, 200'001);

    // A whole column stays whole however long the sheet becomes.
    s.Apply({Cells(0, 3, 0, 3)}, kClr | kSel);
    for (int rows : {30, 50'000'001}) {
        ranges = s.Ranges(rows, 10);
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].m_Top, 0);
        EXPECT_EQ(ranges[0].m_Left, 3);
    }
    EXPECT_TRUE(s.Contains(50'000'001, 3));

    // A sheet that became shorter keeps what is left of a range.
    s.Apply({Cells(5, 1, 90'000, 2)}, kClr | kSel);
    s.SetCurrent(80'000, 2);
    s.SetAnchor(5, 1);
    s.Clip(1'000, 10);
    ranges = s.Ranges(1'000, 10);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].m_Bottom, 1'000);
    EXPECT_FALSE(s.HasCurrent());
    EXPECT_TRUE(s.HasAnchor());
    s.Reset();
    EXPECT_TRUE(s.Empty());
    EXPECT_FALSE(s.HasAnchor());
}

TEST(SheetSelection, CopyRefusesMoreCellsThanTheClipboardTakes)
{
    EXPECT_EQ(ClipboardSizeRefusal(200'000, 1), "");
    // A column of a whole page of the Continuous sheet.
    EXPECT_EQ(ClipboardSizeRefusal(10'000'002, 1), "");
    EXPECT_EQ(ClipboardSizeRefusal(kMaxClipboardCells, 1), "");
    EXPECT_EQ(ClipboardSizeRefusal(50'000'001, 1),
              "The selection is too big to copy: 50,000,001 rows x 1 column (50,000,001 cells).\n"
              "Copy takes at most 12,000,000 cells.");
    EXPECT_EQ(ClipboardSizeRefusal(2'000'000, 7),
              "The selection is too big to copy: 2,000,000 rows x 7 columns (14,000,000 cells).\n"
              "Copy takes at most 12,000,000 cells.");
}

} // namespace
