/*
 * Checks the ten marker figures by drawing each into a fresh recording context and comparing the
 * single operation it leaves. Shape numbers come in pairs that share an outline and differ in
 * filling. The caller's pen draws the outline, while the brush is changed for the figure and must
 * be put back afterwards.
 */
#include "graphics/MarkerShapes.h"

#include "platform/RecordingDrawingContext.h"

#include <vector>

#include <gtest/gtest.h>

TEST(DrawMarkerShape, FiguresCornersAndBrushes)
{
    // Odd sums make the rounding visible: (10 + 21) / 2 = 15 and (20 + 31) / 2 = 25, both rounded
    // down.
    const CRect rect{10, 20, 21, 31}; // cx = 15, cy = 25
    const CBrush black{false, MakeColor(0, 0, 0)};
    const CBrush white{false, MakeColor(255, 255, 255)};
    struct Case {
        int shape;
        std::vector<CPoint> corners; // empty: an ellipse
        bool hollow;
        COLORREF fill;
    };
    // Corners are compared in drawing order, so a polygon with the same points in another sequence
    // fails.
    const std::vector<CPoint> down = {{10, 20}, {15, 31}, {21, 20}};
    const std::vector<CPoint> up = {{10, 31}, {15, 20}, {21, 31}};
    const std::vector<CPoint> square = {{10, 20}, {10, 31}, {21, 31}, {21, 20}};
    const std::vector<CPoint> diamond = {{15, 20}, {10, 25}, {15, 31}, {21, 25}};
    const Case cases[] = {
        {0, down, false, black.color},    {1, down, false, white.color},    {2, up, false, black.color},
        {3, up, false, white.color},      {4, square, false, black.color},  {5, square, true, 0},
        {6, diamond, false, black.color}, {7, diamond, false, white.color}, {8, {}, false, black.color},
        {9, {}, false, white.color},
    };
    for (const Case& c : cases) {
        CRecordingDrawingContext dc;
        // A colour that no figure uses, so a brush left behind would be noticed.
        const CBrush before{false, MakeColor(1, 2, 3)};
        dc.SelectBrush(before);
        const CPen pen{PenStyle::Solid, 2, MakeColor(200, 0, 0)};
        dc.SelectPen(pen);
        DrawMarkerShape(dc, c.shape, rect);
        ASSERT_EQ(dc.Ops().size(), 1u) << c.shape;
        const CDrawOp& op = dc.Ops()[0];
        if (c.corners.empty()) {
            EXPECT_EQ(op.kind, DrawOpKind::Ellipse);
            EXPECT_EQ(op.rect, rect);
        } else {
            EXPECT_EQ(op.kind, DrawOpKind::Polygon);
            EXPECT_EQ(op.points, c.corners) << c.shape;
        }
        EXPECT_EQ(op.brush.hollow, c.hollow) << c.shape;
        if (!c.hollow) {
            EXPECT_EQ(op.brush.color, c.fill) << c.shape;
        }
        EXPECT_EQ(op.pen, pen);
        EXPECT_EQ(dc.GetBrush(), before) << "brush restored after shape " << c.shape;
    }
}

TEST(DrawMarkerShape, OtherNumbersDrawNothing)
{
    CRecordingDrawingContext dc;
    // The numbers just past either end of 0 to 9.
    DrawMarkerShape(dc, 10, CRect{0, 0, 5, 5});
    DrawMarkerShape(dc, -1, CRect{0, 0, 5, 5});
    EXPECT_TRUE(dc.Ops().empty());
}
