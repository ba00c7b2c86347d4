/*
 * Checks the arithmetic between inches, points, pixels and the units an element can be placed in.
 * The lower tests cover rounding and rectangles; the fixture's tests build on a parent that
 * converts positions both ways. An element stores its place as an anchor relative to that parent:
 * SetParent derives the anchor from the rectangle, and UpdatePosition derives the rectangle from
 * the anchor. Units and alignment therefore have to be set before SetParent. Y values count
 * upwards from a reference edge, while inches on the page count downwards.
 */
#include "graphics/Element.h"
#include "graphics/Parent.h"

#include <gtest/gtest.h>

// Halves go towards the larger number, as in floor(x + 0.5): -2.5 becomes -2, not -3. Shifting by
// whole pixels then never changes how a half rounds.
TEST(Geometry, RoundsHalfUpAlsoBelowZero)
{
    struct Case { double in; int out; };
    for (const Case& c : {Case{2.5, 3}, Case{2.4999, 2}, Case{-2.5, -2}, Case{-2.6, -3}, Case{0.5, 1}, Case{-0.5, 0},
                          Case{-0.51, -1}})
        EXPECT_EQ(RoundToPixels(c.in), c.out) << c.in;
    EXPECT_EQ(InchesToPixelsAt(1.0 / 96.0 * 2.5, 96.0), 3);
}

TEST(Geometry, PenAndFontSizesAt96And600Dpi)
{
    // Points are 1/72 inch: 0.25 * 96 / 72 = 0.33 rounds to 0, and 0.5 gives 0.67, which rounds to
    // 1.
    EXPECT_EQ(PointsToPixels(0.25, 96.0), 0);
    EXPECT_EQ(PointsToPixels(0.5, 96.0), 1);
    EXPECT_EQ(PointsToPixels(3.0, 96.0), 4);
    EXPECT_EQ(PointsToPixels(0.5, 600.0), 4);
    EXPECT_EQ(PointsToFontHeight(1.0, 96.0), -1);
    // 0.3 points would round to 0, so the size is held at one pixel; a height of 0 would let the
    // system choose its own default. The negative sign asks for character height rather than cell
    // height.
    EXPECT_EQ(PointsToFontHeight(0.3, 96.0), -1);
    EXPECT_EQ(PointsToFontHeight(9.0, 96.0), -12);
    EXPECT_EQ(PointsToFontHeight(9.0, 600.0), -75);
    EXPECT_EQ(PointsToFontHeight(8.0, 600.0), -67);
}

TEST(Geometry, DRectPixelsAreNotNormalised)
{
    // Right lies left of left, and the pixel rectangle keeps that order, because lines depend on
    // the direction.
    DRect r(2.0, 1.0, 1.0, 0.5, 96.0);
    EXPECT_EQ(r.GetPixelRect(), (CRect{192, 96, 96, 48}));
    EXPECT_DOUBLE_EQ(r.Width(), -1.0);
    // Integer arguments are taken as pixels and divided by the scale: 48 / 96 = 0.5 inch.
    DRect fromPixels(96, 48, 192, 0, 96.0);
    EXPECT_DOUBLE_EQ(fromPixels.top, 0.5);
    EXPECT_DOUBLE_EQ(fromPixels.bottom, 0.0);
    DRect scaled(0.0, 0.0, 0.0, 0.0, 600.0);
    scaled.SetPixelRect({600, 300, 1200, 900});
    EXPECT_DOUBLE_EQ(scaled.right, 2.0);
}

class UnitsTest : public ::testing::Test {
protected:
    // Parent from (1, 2) to (5, 4) inches; data 0..100 across, 0..1 upwards.
    CParent parent{DRect(1.0, 2.0, 5.0, 4.0), nullptr, 96.0};
};

TEST_F(UnitsTest, AllFourUnitsBothWays)
{
    // Graph size 0.25 means 1 + 0.25 * 4 = 2 across and 4 - 0.25 * 2 = 3.5 down. A data value of
    // 50 on a Y range of 0..1 is not clipped: it lands far above the parent, at 4 - 100 = -96.
    struct Case { int units; double value; double x; double y; };
    const Case cases[] = {
        {UNITS_GRAPH_SIZE, 0.25, 2.0, 3.5},
        {UNITS_GRAPH_DATA, 50.0, 3.0, 4.0 - 2.0 * 50.0},
        {UNITS_INCHES_LEFT, 0.5, 1.5, 1.5}, // Y: half an inch above the top edge
        {UNITS_INCHES_RIGHT, 0.5, 5.5, 3.5},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(parent.UnitsToInchesX(c.units, c.value), c.x) << c.units;
        EXPECT_DOUBLE_EQ(parent.UnitsToInchesY(c.units, c.value), c.y) << c.units;
        EXPECT_NEAR(parent.InchesToUnitsX(c.units, c.x), c.value, 1e-12) << c.units;
        EXPECT_NEAR(parent.InchesToUnitsY(c.units, c.y), c.value, 1e-12) << c.units;
    }
    // Codes just outside 0..3 yield 0 rather than a failure.
    for (int bad : {4, -1}) {
        EXPECT_EQ(parent.UnitsToInchesX(bad, 3.0), 0.0);
        EXPECT_EQ(parent.InchesToUnitsY(bad, 3.0), 0.0);
    }
}

TEST_F(UnitsTest, DegenerateRectanglesGiveTheNamedFallbacks)
{
    // With no data width to divide by, any value lands on the parent's left edge, at 1.
    parent.SetDataRight(0.0); // data width 0
    EXPECT_DOUBLE_EQ(parent.UnitsToInchesX(UNITS_GRAPH_DATA, 42.0), 1.0);
    // A parent without width or height cannot be divided by either, so every conversion back gives
    // 0.
    CParent flat(DRect(1.0, 2.0, 1.0, 2.0), nullptr, 96.0);
    EXPECT_EQ(flat.InchesToUnitsX(UNITS_GRAPH_SIZE, 3.0), 0.0);
    EXPECT_EQ(flat.InchesToUnitsY(UNITS_GRAPH_SIZE, 3.0), 0.0);
    EXPECT_EQ(flat.InchesToUnitsX(UNITS_GRAPH_DATA, 3.0), 0.0);
    EXPECT_EQ(flat.InchesToUnitsY(UNITS_GRAPH_DATA, 3.0), 0.0);
}

TEST_F(UnitsTest, AnchorRoundTripsForEveryUnitAndAlignment)
{
    for (int xu = 0; xu < 4; ++xu)
        for (int yu = 0; yu < 4; ++yu)
            for (int xa = 0; xa < 3; ++xa)
                for (int ya = 0; ya < 3; ++ya) {
                    CElement e(DRect(2.0, 2.5, 3.0, 3.25), nullptr, 96.0);
                    e.m_XUnits = xu;
                    e.m_YUnits = yu;
                    e.m_XAlign = xa;
                    e.m_YAlign = ya;
                    e.SetParent(&parent);
                    // Wiping the rectangle means the positions checked below can only come from
                    // the anchor.
                    e.m_Rect.SetRect(0, 0, 0, 0);
                    e.UpdatePosition(0);
                    EXPECT_NEAR(e.m_Rect.left, 2.0, 1e-9);
                    EXPECT_NEAR(e.m_Rect.top, 2.5, 1e-9);
                    EXPECT_NEAR(e.m_Rect.right, 3.0, 1e-9);
                    EXPECT_NEAR(e.m_Rect.bottom, 3.25, 1e-9);
                    EXPECT_NEAR(e.GetLeft(&parent), 2.0, 1e-9);
                    EXPECT_NEAR(e.GetBottom(&parent), 3.25, 1e-9);
                }
}

TEST_F(UnitsTest, ElementFollowsItsParent)
{
    // Defaults: graph size, bottom aligned; standing on the parent's bottom.
    CElement e(DRect(2.0, 3.5, 3.0, 4.0), nullptr, 96.0);
    EXPECT_EQ(e.m_Anchor.left, 0.0);
    EXPECT_EQ(e.m_Anchor.bottom, 1.0);
    EXPECT_DOUBLE_EQ(e.m_Rect.left, 2.0); // kept until placed
    e.SetParent(&parent);
    EXPECT_LT(e.m_Anchor.Height(), 0.0);
    // The parent grows from 2 to 3 inches high. The anchor's quarter becomes 0.75 inch, and the
    // bottom edge follows to 5.
    parent.m_Rect.bottom += 1.0; // the parent's bottom moves down an inch
    e.UpdatePosition(0);
    EXPECT_NEAR(e.m_Rect.bottom, 5.0, 1e-12);
    EXPECT_NEAR(e.m_Rect.Height(), 0.75, 1e-12); // still a quarter of the parent

    CElement inches(DRect(2.0, 3.0, 3.0, 3.5), nullptr, 96.0);
    inches.m_XUnits = UNITS_INCHES_RIGHT;
    inches.m_YUnits = UNITS_INCHES_RIGHT;
    inches.SetParent(&parent);
    // Inches from the right edge keep the distance and the size: moving that edge by 1 takes left
    // from 2 to 3, and the width stays 1.
    parent.m_Rect.right += 1.0;
    inches.UpdatePosition(0);
    EXPECT_NEAR(inches.m_Rect.left, 3.0, 1e-12);
    EXPECT_NEAR(inches.m_Rect.Width(), 1.0, 1e-12);

    // With no parent to measure against, the update leaves the one-inch default rectangle alone.
    CElement orphan;
    orphan.UpdatePosition(0);
    EXPECT_EQ(orphan.m_Rect.right, 1.0);
    EXPECT_EQ(orphan.m_Rect.bottom, 1.0);
}

TEST_F(UnitsTest, PlacementSettersKeepTheAnchorSize)
{
    CElement e(DRect(2.0, 3.0, 3.0, 3.5), nullptr, 96.0);
    e.SetParent(&parent);
    // Sets the centre 2 inches from the parent's left edge, at 3. The anchor width of 0.25 is now
    // read as inches, so the element spans 3 - 0.125 to 3 + 0.125.
    e.SetXPlacement(UNITS_INCHES_LEFT, ALIGN_CENTER, 2.0);
    // The anchor keeps its width in numbers: a quarter becomes a quarter inch.
    EXPECT_NEAR(e.m_Rect.left, 2.875, 1e-12);
    EXPECT_NEAR(e.m_Rect.right, 3.125, 1e-12);
    e.SetYPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, 0.0);
    EXPECT_NEAR(e.m_Rect.top, 2.0, 1e-12);
    EXPECT_NEAR(e.GetTop(nullptr), 2.0, 1e-12);
}
