/*
 * Draws a numbered marker by splitting the number in two: half of it picks the outline and its
 * parity picks the fill. The brush is swapped only around the drawing call.
 */
#include "graphics/MarkerShapes.h"

namespace {

const CBrush kBlackBrush{false, MakeColor(0, 0, 0)};
const CBrush kWhiteBrush{false, MakeColor(255, 255, 255)};
const CBrush kHollowBrush{true, MakeColor(255, 255, 255)};

} // namespace

void DrawMarkerShape(IDrawingContext& dc, int shape, const CRect& rect)
{
    if (shape < 0 || shape >= kMarkerShapeCount)
        return;
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right;
    const int b = rect.bottom;
    const int cx = l + (r - l) / 2;
    const int cy = t + (b - t) / 2;

    const CBrush* brush = &kBlackBrush;
    // Shape 5 is odd as well, so it has to be tested before the parity rule would make it white.
    if (shape == 5)
        brush = &kHollowBrush;
    else if (shape % 2 == 1)
        brush = &kWhiteBrush;
    const CBrush previous = dc.SelectBrush(*brush);

    // Shape 7 gives 7 / 2 = 3, a diamond, and being odd it is white. Only 8 and 9 reach the
    // default, because the range was checked above.
    switch (shape / 2) {
    case 0: {
        const CPoint down[] = {{l, t}, {cx, b}, {r, t}};
        dc.Polygon(down, 3);
        break;
    }
    case 1: {
        const CPoint up[] = {{l, b}, {cx, t}, {r, b}};
        dc.Polygon(up, 3);
        break;
    }
    case 2: {
        const CPoint square[] = {{l, t}, {l, b}, {r, b}, {r, t}};
        dc.Polygon(square, 4);
        break;
    }
    case 3: {
        const CPoint diamond[] = {{cx, t}, {l, cy}, {cx, b}, {r, cy}};
        dc.Polygon(diamond, 4);
        break;
    }
    default:
        dc.Ellipse(rect);
        break;
    }
    dc.SelectBrush(previous);
}
