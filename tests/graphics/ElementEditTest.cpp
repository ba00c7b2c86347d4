// Page editing rules: repaint bands, the tracker, pasting and centring.
#include "graphics/ElementEdit.h"
#include "graphics/Line.h"
#include "graphics/Parent.h"
#include "graphics/PictureFrame.h"
#include "graphics/Text.h"

#include <gtest/gtest.h>

TEST(PageEdit, FrameBandsSurroundTheRectangle)
{
    // Each band reaches 3 pixels outside the edge and 2 inside: the top one runs from 20 - 3 = 17
    // to 20 + 2 = 22. The order is top, bottom, left, right, and the bands overlap at the corners.
    const auto bands = MakeFrameBands(CRect{10, 20, 110, 70}, 3, 2);
    EXPECT_EQ(bands[0], (CRect{7, 17, 113, 22}));
    EXPECT_EQ(bands[1], (CRect{7, 68, 113, 73}));
    EXPECT_EQ(bands[2], (CRect{7, 17, 12, 73}));
    EXPECT_EQ(bands[3], (CRect{108, 17, 113, 73}));
}

TEST(PageEdit, TrackerHandlesMoveTheirEdgesAndTheInsideMovesAll)
{
    const CRect r{100, 100, 200, 160};
    const struct {
        CPoint point;
        int hit;
        CRect dragged; // by (10, 5)
    } cases[] = {
        {{100, 100}, TRACK_TOP_LEFT, {110, 105, 200, 160}},   {{150, 100}, TRACK_TOP, {100, 105, 200, 160}},
        {{200, 160}, TRACK_BOTTOM_RIGHT, {100, 100, 210, 165}}, {{100, 130}, TRACK_LEFT, {110, 100, 200, 160}},
        {{150, 130}, TRACK_INSIDE, {110, 105, 210, 165}},      {{250, 130}, TRACK_NONE, {100, 100, 200, 160}},
    };
    for (const auto& c : cases) {
        // The hit code feeds straight into the drag, so each row checks both. A corner moves two
        // edges, a side one, the inside all four, and a miss leaves the rectangle as it was.
        const int hit = TrackerHitTest(r, c.point, 6);
        EXPECT_EQ(hit, c.hit) << c.point.x << "," << c.point.y;
        EXPECT_EQ(TrackerDragged(r, hit, 10, 5), c.dragged) << hit;
    }
    // Only the handles of the mask take a press: a line's two ends (mask 5).
    EXPECT_EQ(TrackerHitTest(r, {200, 100}, 6, 5), TRACK_INSIDE);
    // Mask 5 is 1 + 4, so the top right corner above counts as inside. Even with mask 0 the inside
    // can still be grabbed.
    EXPECT_EQ(TrackerHitTest(r, {200, 160}, 6, 5), TRACK_BOTTOM_RIGHT);
    EXPECT_EQ(TrackerHitTest(r, {150, 130}, 6, 0), TRACK_INSIDE);
    // A line drawn up-left keeps its direction when its end is dragged.
    const CRect line{200, 160, 100, 100};
    // Both x values shift by -5 and left stays greater than right. Normalising the rectangle would
    // swap the line's start and end.
    EXPECT_EQ(TrackerDragged(line, TRACK_INSIDE, -5, 0), (CRect{195, 160, 95, 100}));
}

TEST(PageEdit, PastesMoveDownAndRightButAnXAxisOnlyDown)
{
    CParent parent(DRect(0.0, 0.0, 8.0, 8.0), nullptr, 96.0);
    for (int n = 1; n <= 3; ++n) {
        // Only given the parent to measure against, never added as a child, because the parent
        // would then own an object on the stack.
        CText text(DRect(1.0, 1.0, 2.0, 1.5), &parent, "label", 0, 8.0, 96.0);
        // The count multiplies a step of 0.2 inch, so the third paste lands at 1.6 and repeated
        // pastes do not cover each other.
        OffsetPastedElement(text, n);
        EXPECT_NEAR(text.m_Rect.left, 1.0 + 0.2 * n, 1e-9);
        EXPECT_NEAR(text.m_Rect.top, 1.0 + 0.2 * n, 1e-9);
    }
    // An element that reports itself as an X axis.
    struct AxisLike : CElement {
        using CElement::CElement;
        int KindCode() const override { return KIND_XAXIS; }
    } axis(DRect(1.0, 3.0, 5.0, 3.5), &parent, 96.0);
    // Two steps move the top from 3.0 to 3.4, while left stays put so the axis keeps its
    // horizontal place.
    OffsetPastedElement(axis, 2);
    EXPECT_NEAR(axis.m_Rect.left, 1.0, 1e-9);
    EXPECT_NEAR(axis.m_Rect.top, 3.4, 1e-9);
}

TEST(PageEdit, CentringPutsElementsInTheMiddleOfTheirParent)
{
    // The middle is at (3, 2), so a centred element's opposite edges add up to 6 and 4.
    CParent parent(DRect(1.0, 1.0, 5.0, 3.0), nullptr, 96.0);
    auto* box = new CElement(DRect(1.5, 1.2, 2.5, 1.6), &parent, 96.0);
    parent.AddChild(box, 0);
    CenterElementHorizontal(*box);
    CenterElementVertical(*box);
    EXPECT_NEAR(box->m_Rect.left + box->m_Rect.right, 6.0, 1e-6);
    EXPECT_NEAR(box->m_Rect.top + box->m_Rect.bottom, 4.0, 1e-6);
    // Top is greater than bottom here, so centring has to cope with a negative height.
    auto* line = new CLine(DRect(2.0, 2.5, 3.0, 1.5), &parent, 96.0);
    parent.AddChild(line, 0);
    CenterElementHorizontal(*line);
    CenterElementVertical(*line);
    EXPECT_NEAR(line->m_Rect.left + line->m_Rect.right, 6.0, 1e-6);
    EXPECT_NEAR(line->m_Rect.top + line->m_Rect.bottom, 4.0, 1e-6);
    // Still drawn upwards.
    EXPECT_GT(line->m_Rect.top, line->m_Rect.bottom);
}

TEST(PictureFrame, SixInchBlockIs8928UnitsAndOverhangWidensIt)
{
    // The picture has a margin of 0.1 inch on each side and 1440 units to the inch: (6 + 0.2) *
    // 1440 = 8928 and (4 + 0.2) * 1440 = 6048.
    CParent block(DRect(1.25, 2.5, 7.25, 6.5), nullptr, 96.0);
    PictureFrame f = ComputePictureFrame(block);
    EXPECT_EQ(f.m_Width, 8928);
    EXPECT_EQ(f.m_Height, 6048);
    EXPECT_NEAR(f.m_Placed.left, 0.1, 1e-9);
    EXPECT_NEAR(f.m_Placed.Width(), 6.0, 1e-9);

    // Starts at 0.75, half an inch left of the block. The picture grows by 0.5 * 1440 = 720 units,
    // and the block moves right from 0.1 to 0.6 to make room.
    auto* text = new CText(DRect(0.75, 3.0, 1.5, 3.3), &block, "left", 0, 8.0, 96.0);
    block.AddChild(text, 0);
    f = ComputePictureFrame(block);
    EXPECT_EQ(f.m_Width, 8928 + 720);
    EXPECT_NEAR(f.m_Placed.left, 0.6, 1e-9);
}
