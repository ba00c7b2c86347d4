/*
 * Covers lines whose ends may lie in either direction: corner codes, dragging, drawing on screen
 * and in print, parameter lists and placement. A line keeps its start and end apart from its
 * normalised pixel rectangle, and the corner codes say which corner of that rectangle each end
 * occupies. Drawing is checked through recorded operations, with the context's second argument
 * choosing between screen and printing. Expected pixels follow from inches times dpi, and from
 * points divided by 72 times dpi.
 */
#include "document/Par.h"
#include "graphics/Line.h"
#include "graphics/Parent.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LineCorners, CodesOfPointsAndTheirOpposites)
{
    // Codes run clockwise from left-top as 1, 2, 4, 8. They are separate bits, so they can also be
    // combined into a handle mask.
    const CRect r{0, 0, 10, 10};
    EXPECT_EQ(GetCornerCode(r, {0, 0}), 1);
    EXPECT_EQ(GetCornerCode(r, {10, 0}), 2);
    EXPECT_EQ(GetCornerCode(r, {10, 10}), 4);
    EXPECT_EQ(GetCornerCode(r, {0, 10}), 8);
    EXPECT_EQ(GetCornerCode(r, {5, 5}), -1);
    EXPECT_EQ(GetCornerCode({0, 0, 0, 0}, {0, 0}), 8); // later matches win
    EXPECT_EQ(GetCornerCode({0, 0, 10, 0}, {10, 0}), 2);
    // 7 is not a single corner; the lookup falls back to left-top.
    EXPECT_EQ(GetRectCorner(r, 7), (CPoint{0, 0}));
    EXPECT_EQ(GetOppositeCorner(2), 8);
    // 3 combines two corners and so has no opposite.
    EXPECT_EQ(GetOppositeCorner(3), -1);
}

TEST(LineCorners, RightToLeftLineStartsAtTheRightTop)
{
    CLine line(DRect(3.0, 1.0, 1.0, 3.0), nullptr, 96.0);
    EXPECT_EQ(line.m_StartCorner, 2);
    EXPECT_EQ(line.m_EndCorner, 8);
    EXPECT_EQ(line.m_Tracker.m_LineMode, 1);
    // The two end corners together: 2 + 8 = 10. The other two corners get no handle.
    EXPECT_EQ(line.m_Tracker.GetHandleMask(), 10);
    EXPECT_EQ(line.m_Tracker.m_nHandleSize, 3);
    // Left and right are in ascending order here although the line runs from 3 inches to 1; the
    // direction survives in the corner codes.
    EXPECT_EQ(line.m_PixelRect, (CRect{96, 96, 288, 288}));
}

TEST(LineTracker, DraggingTheEndPastTheStartKeepsTheStart)
{
    CParent parent(DRect(0.0, 0.0, 8.0, 8.0), nullptr, 96.0);
    CLine line(DRect(1.0, 1.0, 2.0, 1.5), nullptr, 96.0); // (96,96) -> (192,144)
    line.SetParent(&parent);
    // The tracker rectangle with the end corner dragged to (48, 200).
    line.SetPixelRect({96, 96, 48, 200});
    EXPECT_EQ(line.m_StartPoint, (CPoint{96, 96}));
    EXPECT_EQ(line.m_EndPoint, (CPoint{48, 200}));
    EXPECT_EQ(line.m_StartCorner, 2);
    EXPECT_EQ(line.m_EndCorner, 8);
    EXPECT_NEAR(line.m_Rect.right, 0.5, 1e-12);
    // The anchor is a fraction of the parent's 8 inch width, while m_Rect is in inches: 48 / 96 =
    // 0.5.
    EXPECT_NEAR(line.m_Anchor.right, 0.5 / 8.0, 1e-12);
    // A move keeps the codes.
    line.SetPixelRect({58, 106, 106, 210});
    EXPECT_EQ(line.m_StartCorner, 2);
    EXPECT_EQ(line.m_StartPoint, (CPoint{106, 106}));
}

TEST(LineTracker, LineModeRubberBandLeavesNoTrace)
{
    CMyTracker tracker;
    tracker.SetLineCorners(2, 8);
    CRecordingDrawingContext dc;
    tracker.DrawTrackerRect({0, 0, 10, 20}, dc);
    // Drawing the second rectangle first repeats the previous line to erase it; the last call,
    // with true, just erases.
    tracker.DrawTrackerRect({0, 0, 30, 40}, dc);
    tracker.DrawTrackerRect({0, 0, 30, 40}, dc, true);
    const auto lines = dc.OpsOf(DrawOpKind::LineTo);
    ASSERT_EQ(lines.size(), 4u); // each line drawn twice in XOR
    EXPECT_TRUE(lines[0].xorMode);
    EXPECT_EQ(lines[0].points[0], (CPoint{10, 0})); // right-top to left-bottom
    EXPECT_EQ(lines[0].points[1], (CPoint{0, 20}));
    EXPECT_EQ(lines[1].points, lines[0].points);
    EXPECT_EQ(lines[2].points, lines[3].points);
    EXPECT_FALSE(dc.SetXorMode(false));
}

TEST(LineDraw, TriangleArrowSizeAtNinetySixDpi)
{
    CLine line(DRect(3.0, 1.0, 1.0, 1.0), nullptr, 96.0); // right to left, horizontal
    line.m_Arrow = CLine::ARROW_TRIANGLE;
    CRecordingDrawingContext dc;
    line.Draw(dc);
    const auto polys = dc.OpsOf(DrawOpKind::Polygon);
    ASSERT_EQ(polys.size(), 1u);
    const auto& p = polys[0].points;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], (CPoint{96, 96}));
    // 10 points: 13.3 pixels long, 6.7 wide, pointing back towards the start.
    EXPECT_EQ(p[1], (CPoint{96 + 13, 96 - 3}));
    EXPECT_EQ(p[2], (CPoint{96 + 13, 96 + 3}));
    EXPECT_EQ(polys[0].brush.color, line.m_Border.color);
    EXPECT_EQ(line.GetArrowExtent(), 14); // (10 + 0.5) points
}

TEST(LineDraw, BarbedAndOpenHeads)
{
    CLine line(DRect(1.0, 1.0, 2.0, 1.0), nullptr, 96.0);
    line.m_Arrow = CLine::ARROW_BARBED;
    CRecordingDrawingContext dc;
    line.Draw(dc);
    ASSERT_EQ(dc.OpsOf(DrawOpKind::Polygon).size(), 1u);
    // The notch sits 0.66 * 13.3 = 8.8 pixels behind the tip at 192, giving 183.
    EXPECT_EQ(dc.OpsOf(DrawOpKind::Polygon)[0].points[2], (CPoint{192 - 9, 96})); // 0.66 of the head
    line.m_Arrow = CLine::ARROW_OPEN;
    dc.Clear();
    line.Draw(dc);
    // The line itself and the two strokes of the head.
    EXPECT_EQ(dc.OpsOf(DrawOpKind::LineTo).size(), 3u);
    EXPECT_TRUE(dc.OpsOf(DrawOpKind::Polygon).empty());
}

TEST(LineDraw, ScreenUsesStyledPensAndPrintingDrawsDashes)
{
    CLine line(DRect(1.0, 1.0, 2.0, 1.0), nullptr, 600.0);
    line.m_Border.style = CLine::STYLE_DASH;
    CRecordingDrawingContext screen(600.0, false);
    line.Draw(screen);
    auto lines = screen.OpsOf(DrawOpKind::LineTo);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen.style, PenStyle::Dash);
    EXPECT_EQ(lines[0].pen.width, 1);

    CRecordingDrawingContext printer(600.0, true);
    line.Draw(printer);
    lines = printer.OpsOf(DrawOpKind::LineTo);
    const double G = 0.5 / 24.0 + 0.1; // pen of 4 pixels widens the period
    // G is about 0.1208 inch, so one inch holds 8.28 periods, rounded up to 9 dashes. The first
    // covers 0.66 of a period, from pixel 600 to 648.
    EXPECT_EQ(lines.size(), static_cast<size_t>(std::ceil(1.0 / G)));
    EXPECT_EQ(lines[0].pen.style, PenStyle::Solid);
    // 0.5 points at 600 dpi is 4.17 pixels, cut to 4; the styled screen pen above stays one pixel
    // wide.
    EXPECT_EQ(lines[0].pen.width, 4);
    EXPECT_EQ(lines[0].points[0], (CPoint{600, 600}));                          // at the start
    EXPECT_EQ(lines[0].points[1], (CPoint{1200 - static_cast<int>(600 * (1.0 - 0.66 * G)), 600}));
}

TEST(LineDraw, ZeroLengthAndBadPeriodsStaySane)
{
    CLine dot(DRect(1.0, 1.0, 1.0, 1.0), nullptr, 96.0);
    dot.m_Border.style = CLine::STYLE_DOT;
    dot.m_Arrow = CLine::ARROW_TRIANGLE;
    CRecordingDrawingContext printer(96.0, true);
    dot.Draw(printer);
    EXPECT_TRUE(printer.OpsOf(DrawOpKind::LineTo).empty());
    ASSERT_EQ(printer.OpsOf(DrawOpKind::Polygon).size(), 1u);
    // The angle is taken from the end back to the start, so 0 puts the base of the head to the
    // right of its tip.
    EXPECT_EQ(printer.OpsOf(DrawOpKind::Polygon)[0].points[1].x, 96 + 13); // D = atan2(0, 0) = 0

    // Millions of dashes would stall printing: such a line is printed solid.
    CLine huge(DRect(0.0, 1.0, 1e7, 1.0), nullptr, 96.0);
    huge.m_Border.style = CLine::STYLE_DOT;
    CRecordingDrawingContext p2(96.0, true);
    huge.Draw(p2);
    EXPECT_EQ(p2.OpsOf(DrawOpKind::LineTo).size(), 1u);
}

TEST(LineDraw, UnknownStyleDrawsWithTheSelectedPenOnScreenAndNothingWhilePrinting)
{
    CLine line(DRect(1.0, 1.0, 2.0, 1.0), nullptr, 96.0);
    line.m_Border.style = 7;
    CRecordingDrawingContext screen;
    const CPen mine{PenStyle::DashDotDot, 2, 0x123456};
    // Selected beforehand so the recorded pen shows that an unknown style leaves the caller's pen
    // in place.
    screen.SelectPen(mine);
    line.Draw(screen);
    ASSERT_EQ(screen.OpsOf(DrawOpKind::LineTo).size(), 1u);
    EXPECT_EQ(screen.OpsOf(DrawOpKind::LineTo)[0].pen, mine);
    CRecordingDrawingContext printer(96.0, true);
    line.Draw(printer);
    EXPECT_TRUE(printer.OpsOf(DrawOpKind::LineTo).empty());
}

TEST(LineParameters, ElevenEntriesAndEndPointsInUnits)
{
    CParent parent(DRect(0.0, 0.0, 4.0, 4.0), nullptr, 96.0);
    CLine line(DRect(1.0, 1.0, 3.0, 2.0), nullptr, 96.0);
    line.SetParent(&parent);
    CParList list;
    line.FillParameterList(list);
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[1]->m_Name, "Style");
    EXPECT_EQ(list[1]->GetDouble(), 1.0);
    EXPECT_EQ(list[3]->GetDouble(), 2.0);
    EXPECT_EQ(list[10]->m_Name, "Y (end)");
    // The end's X as a fraction of the parent: 3 / 4.
    EXPECT_DOUBLE_EQ(list[7]->GetDouble(), 0.75);
    // Swap the ends: the start is now right-bottom.
    list[6]->SetNumber(0.75);
    list[7]->SetNumber(0.25);
    list[9]->SetNumber(0.5);
    list[10]->SetNumber(0.75);
    line.ApplyParameterList(list);
    EXPECT_DOUBLE_EQ(line.m_Rect.left, 3.0);
    EXPECT_DOUBLE_EQ(line.m_Rect.top, 2.0);
    EXPECT_EQ(line.m_StartCorner, 4);
    EXPECT_EQ(line.m_EndCorner, 1);
    EXPECT_DOUBLE_EQ(line.GetLeft(&parent), 3.0); // "left" may lie right of "right"
    EXPECT_DOUBLE_EQ(line.GetRight(&parent), 1.0);
    // The list holds raw pointers that FillParameterList allocated, and the caller deletes them.
    for (CPar* p : list) delete p;
}

TEST(LinePlacement, SettersIgnoreTheAlignmentAndMoveBothEnds)
{
    CParent parent(DRect(0.0, 0.0, 4.0, 4.0), nullptr, 96.0);
    CLine line(DRect(1.0, 3.0, 3.0, 1.0), nullptr, 96.0);
    line.SetParent(&parent);
    // The stored width, 2 / 4 = 0.5, is not converted when the unit changes. Read as inches it
    // puts the right end at 0.5 + 0.5 = 1.0, and the requested ALIGN_FAR is replaced by
    // ALIGN_NEAR.
    line.SetXPlacement(UNITS_INCHES_LEFT, ALIGN_FAR, 0.5); // anchor width 0.5 becomes half an inch
    EXPECT_EQ(line.m_XAlign, ALIGN_NEAR);
    EXPECT_EQ(line.m_XUnits, UNITS_INCHES_LEFT);
    EXPECT_DOUBLE_EQ(line.m_Rect.left, 0.5);
    EXPECT_DOUBLE_EQ(line.m_Rect.right, 1.0);
    line.SetYPlacement(UNITS_INCHES_RIGHT, ALIGN_CENTER, 1.0); // one inch above the bottom
    EXPECT_EQ(line.m_YAlign, ALIGN_NEAR);
    // Measured from the parent's bottom edge: 4 - 1 = 3.
    EXPECT_DOUBLE_EQ(line.m_Rect.top, 3.0);
    EXPECT_DOUBLE_EQ(line.m_Rect.bottom, 2.5); // the end keeps its half inch upwards
    EXPECT_DOUBLE_EQ(line.GetTop(&parent), 3.0);
    EXPECT_DOUBLE_EQ(line.GetBottom(&parent), 2.5);
}
