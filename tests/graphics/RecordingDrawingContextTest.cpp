/*
 * Checks the recording context that the graphics tests draw into, so that the values they compare
 * can be relied on. Each recorded call keeps its own copy of the drawing state, which is why it
 * can be examined after that state was restored. Text sizes come from a fixed rule based on font
 * height and character count, not from installed fonts.
 */
#include "graphics/DRect.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <climits>

TEST(RecordingDrawingContext, RecordsCallsWithTheirStateAndRestoresIt)
{
    CRecordingDrawingContext dc(600.0, true);
    EXPECT_DOUBLE_EQ(dc.GetDpiX(), 600.0);
    EXPECT_TRUE(dc.IsPrinting());
    {
        CDrawingStateGuard guard(dc);
        dc.SelectPen({PenStyle::Dash, 3, MakeColor(255, 0, 0)});
        dc.DrawLine(1, 2, 10, 20);
    }
    // The guard put the default pen back at the end of its scope, while the recorded line below
    // still has the dashed one.
    EXPECT_EQ(dc.GetPen(), CPen{});
    const auto lines = dc.OpsOf(DrawOpKind::LineTo);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0], (CPoint{1, 2}));
    EXPECT_EQ(lines[0].points[1], (CPoint{10, 20}));
    EXPECT_EQ(lines[0].pen.style, PenStyle::Dash);
    EXPECT_EQ(ColorRed(lines[0].pen.color), 255);
}

TEST(RecordingDrawingContext, FixedMetricsDependOnHeightAndCharacterCount)
{
    CRecordingDrawingContext dc;
    CFont f;
    f.height = -20;
    dc.SelectFont(f);
    const CSize one = dc.GetTextExtent("a");
    EXPECT_EQ(dc.GetTextExtent("abcd").cx, 4 * one.cx);
    // The string has five bytes but three characters, since each accented letter takes two bytes.
    EXPECT_EQ(dc.GetTextExtent("\xC3\xA9t\xC3\xA9").cx, 3 * one.cx); // UTF-8 counts characters
    EXPECT_EQ(one.cy, dc.GetTextMetrics().height);
    EXPECT_GE(dc.GetTextMetrics().ascent, 20 - dc.GetTextMetrics().descent);
}

TEST(RecordingDrawingContext, ClippingIntersectsAndRestores)
{
    CRecordingDrawingContext dc(96.0, false, {0, 0, 100, 100});
    EXPECT_EQ(dc.GetClipBox(), (CRect{0, 0, 100, 100}));
    dc.SaveState();
    dc.IntersectClipRect({50, 50, 200, 200});
    EXPECT_EQ(dc.GetClipBox(), (CRect{50, 50, 100, 100}));
    // This rectangle only touches the clip box at the corner 50, 50, and right and bottom edges do
    // not count as inside.
    EXPECT_FALSE(dc.RectVisible({0, 0, 50, 50}));
    EXPECT_TRUE(dc.RectVisible({40, 40, 60, 60}));
    dc.RestoreState();
    EXPECT_TRUE(dc.RectVisible({0, 0, 50, 50}));
}

TEST(RecordingDrawingContext, AbsurdFontsSaturateInsteadOfWrapping)
{
    CRecordingDrawingContext dc;
    CFont f;
    // The height would be about 1.3e12 pixels, far beyond an int, so it and the extents must stop
    // at the limit.
    f.height = PointsToFontHeight(1e12, 96.0); // a size read from a damaged file
    dc.SelectFont(f);
    const CSize size = dc.GetTextExtent("abc");
    EXPECT_EQ(size.cx, INT_MAX);
    EXPECT_EQ(size.cy, INT_MAX);
    EXPECT_GT(dc.GetTextMetrics().ascent, 0);
}

TEST(RecordingDrawingContext, SegmentsInOneCallOrLineByLine)
{
    const CPoint ends[] = {{1, 2}, {1, 9}, {5, 2}, {5, 9}};
    CRecordingDrawingContext dc;
    // The count is in segments, so 2 uses all four points.
    dc.DrawSegments(ends, 2);
    ASSERT_EQ(dc.OpsOf(DrawOpKind::Segments).size(), 1u);
    const auto lines = dc.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].points, (std::vector<CPoint>{{5, 2}, {5, 9}}));

    // A context without its own batch call draws the segments one by one.
    CRecordingDrawingContext plain;
    // The qualified name bypasses the recording override and runs the base class version.
    plain.IDrawingContext::DrawSegments(ends, 2);
    EXPECT_EQ(plain.OpsOf(DrawOpKind::MoveTo).size(), 2u);
    const auto drawn = plain.OpsOf(DrawOpKind::LineTo);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].points, (std::vector<CPoint>{{1, 2}, {1, 9}}));
    EXPECT_EQ(plain.Lines().size(), 2u);
}
