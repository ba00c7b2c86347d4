/*
 * Checks how a parent element finds, orders, measures, fits and scales its children. Each test
 * builds a small tree with rectangles in inches at 96 pixels per inch, so hit points and pixel
 * rectangles follow by multiplying by 96. A child is added to the parent's list and then given its
 * parent pointer, two separate steps that each tree here repeats. Hit tests and reordering also
 * move m_SelectedChild, an index into the child list that is -1 when nothing is selected.
 */
#include "graphics/Line.h"
#include "graphics/Parent.h"
#include "graphics/Text.h"

#include <gtest/gtest.h>

namespace {

CElement* AddBox(CParent& parent, const DRect& r)
{
    auto* e = new CElement(r, nullptr, parent.m_PixelsPerInch);
    // AddChild puts the box at the front end of the list; SetParent then makes the link back,
    // which AddChild is not relied on to do.
    parent.AddChild(e, 0);
    e->SetParent(&parent);
    return e;
}

} // namespace

TEST(ParentHitTest, ThinVerticalLineIsHitSixPixelsAround)
{
    CParent parent(DRect(0.0, 0.0, 4.0, 4.0), nullptr, 96.0);
    auto* line = new CLine(DRect(1.0, 1.0, 1.0, 2.0), nullptr, 96.0); // x = 96 pixels
    parent.AddChild(line, 0);
    line->SetParent(&parent);
    // The line has no width, so the hit area is widened to x from 90 up to but not including 102.
    EXPECT_EQ(parent.HitTest({90, 150}), line);
    EXPECT_EQ(parent.HitTest({101, 150}), line);
    EXPECT_EQ(parent.HitTest({102, 150}), &parent); // right edge x + 6 is outside
    // A point inside the parent that meets no child hits the parent itself and clears the
    // selection.
    EXPECT_EQ(parent.m_SelectedChild, -1);
    EXPECT_EQ(parent.HitTest({89, 150}), &parent);

    auto* flat = new CLine(DRect(2.0, 3.0, 3.0, 3.0), nullptr, 96.0);
    parent.AddChild(flat, 0);
    flat->SetParent(&parent);
    // The same margin applies vertically to a flat line: y = 3 inches is 288, and 282 to 293 hit.
    EXPECT_EQ(parent.HitTest({250, 288 - 6}), flat);
    EXPECT_EQ(parent.HitTest({250, 288 + 5}), flat);
}

TEST(ParentHitTest, FrontMostChildWinsAndMissKeepsSelection)
{
    CParent parent(DRect(0.0, 0.0, 4.0, 4.0), nullptr, 96.0);
    CElement* back = AddBox(parent, DRect(1.0, 1.0, 2.0, 2.0));
    CElement* front = AddBox(parent, DRect(1.5, 1.5, 2.5, 2.5));
    // The boxes cover 96 to 192 and 144 to 240, so 170 lies in both and the later child wins.
    EXPECT_EQ(parent.HitTest({170, 170}), front);
    EXPECT_EQ(parent.m_SelectedChild, 1);
    EXPECT_EQ(parent.HitTest({100, 100}), back);
    // Outside the parent the result is null and the selection stays at the child hit before,
    // unlike a miss inside the parent.
    EXPECT_EQ(parent.HitTest({1000, 1000}), nullptr);
    EXPECT_EQ(parent.m_SelectedChild, 0);
}

TEST(ParentChildren, OrderOperationsAndSelection)
{
    CParent parent(DRect(0.0, 0.0, 4.0, 4.0), nullptr, 96.0);
    CElement* a = AddBox(parent, DRect(1.0, 1.0, 2.0, 2.0));
    parent.MoveChildToBack(a);
    EXPECT_EQ(parent.m_SelectedChild, 0);
    CElement* b = AddBox(parent, DRect(1.0, 1.0, 2.0, 2.0));
    parent.MoveChildToBack(b);
    EXPECT_EQ(parent.GetChild(0), b);
    parent.MoveChildToFront(b);
    EXPECT_EQ(parent.GetChild(1), b);
    EXPECT_EQ(parent.m_SelectedChild, 1);
    CElement stranger;
    // Removing an element that is not a child leaves the list alone but still clears the
    // selection.
    parent.RemoveChild(&stranger);
    EXPECT_EQ(parent.m_SelectedChild, -1);
    EXPECT_EQ(parent.GetChildCount(), 2);
    parent.RemoveChild(a);
    EXPECT_EQ(parent.GetChildCount(), 1);
    // RemoveChild only detaches the element, so the caller has to delete it.
    delete a;
}

TEST(ParentFit, ChildlessParentTakesExactlyTheRectangle)
{
    CParent parent(DRect(0.0, 0.0, 1.0, 1.0), nullptr, 96.0);
    DRect r(1.0, 2.0, 4.5, 5.25, 96.0);
    parent.FitToRect(r);
    EXPECT_NEAR(parent.m_Rect.left, 1.0, 1e-3);
    EXPECT_NEAR(parent.m_Rect.top, 2.0, 1e-3);
    EXPECT_NEAR(parent.m_Rect.right, 4.5, 1e-3);
    EXPECT_NEAR(parent.m_Rect.bottom, 5.25, 1e-3);

    DRect zero(1.0, 1.0, 1.0, 2.0, 96.0);
    parent.FitToRect(zero);
    // A rectangle without width is widened to 0.001 inch, so the parent never ends up with zero
    // width here.
    EXPECT_NEAR(parent.m_Rect.Width(), 0.001, 1e-12);
}

TEST(ParentFit, OverhangingChildrenAreFittedInside)
{
    CParent parent(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0);
    // A label half an inch left of the parent, in inch units.
    CElement* label = AddBox(parent, DRect(0.5, 1.5, 0.9, 1.8));
    label->m_XUnits = UNITS_INCHES_LEFT;
    label->m_YUnits = UNITS_INCHES_LEFT;
    // The units changed after AddBox had linked the label, so the link is made again under the new
    // units.
    label->SetParent(&parent);
    DRect r(0.0, 0.0, 4.0, 4.0, 96.0);
    parent.FitToRect(r);
    // The fit covers parent and label together: the label's left edge lands on 0 and the parent's
    // right edge on 4.
    EXPECT_NEAR(label->m_Rect.left, 0.0, 2e-3);
    EXPECT_NEAR(parent.m_Rect.right, 4.0, 2e-3);

    double oL = 0, oR = 0;
    EXPECT_NEAR(parent.FindInnerWidth(0.3, oL, oR), 0.4, 1e-12); // the fixed child is wider
    EXPECT_EQ(oL, 0.0);
    EXPECT_EQ(oR, 0.0);
}

TEST(ParentExtent, WideFixedChildIsIgnoredAndRectRestored)
{
    CParent parent(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0);
    CElement* wide = AddBox(parent, DRect(0.0, 1.5, 4.0, 1.8));
    wide->m_XUnits = UNITS_INCHES_LEFT;
    wide->SetParent(&parent);
    double oL = 0, oR = 0;
    const DRect trial(1.0, 1.0, 2.0, 3.0, 96.0);
    // The child is 4 inches wide, yet the extent is just the trial width of 1. The trial rectangle
    // must not stay behind in the parent, whose right edge is still 3.
    EXPECT_DOUBLE_EQ(parent.GetHorzExtent(trial, oL, oR), 1.0);
    EXPECT_EQ(parent.m_Rect.right, 3.0);
    wide->m_Shown = 0;
    EXPECT_EQ(parent.GetMaxFixedWidth(), 0.0);
}

TEST(ParentTotal, TotalRectCoversNestedChildren)
{
    CParent parent(DRect(1.0, 1.0, 2.0, 2.0), nullptr, 96.0);
    auto* inner = new CParent(DRect(1.5, 1.5, 1.75, 1.75), nullptr, 96.0);
    parent.AddChild(inner, 0);
    inner->SetParent(&parent);
    auto* far = new CElement(DRect(3.0, 0.5, 3.5, 1.0), nullptr, 96.0);
    inner->AddChild(far, 0);
    far->SetParent(inner);
    // The grandchild lies outside both ancestors and pushes the top up to 0.5 * 96 = 48 and the
    // right out to 3.5 * 96 = 336; left and bottom come from the parent.
    EXPECT_EQ(parent.GetTotalPixelRect(), (CRect{96, 48, 336, 192}));
}

TEST(ParentScale, ScaleReachesChildren)
{
    CParent parent(DRect(1.0, 1.0, 2.0, 2.0), nullptr, 96.0);
    auto* text = new CText(DRect(1.0, 1.0, 2.0, 2.0), nullptr, "abc", 0, 9.0, 96.0);
    parent.AddChild(text, 0);
    text->SetParent(&parent);
    parent.SetScale(600.0);
    EXPECT_EQ(text->GetFont().height, -75);
    EXPECT_EQ(parent.m_DataRect.m_PixelsPerInch, 600.0);
    // Font scaling changes the point size, 9 * 2 = 18, whereas SetScale changed the pixel height.
    parent.ScaleFonts(2.0);
    EXPECT_DOUBLE_EQ(text->m_FontSpec.size, 18.0);
}
