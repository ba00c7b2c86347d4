/*
 * Draws a horizontal sample across the middle of a rectangle: a line in one of five pen styles, or
 * a solid-filled arrowhead, open head or bare line at its right end. The kind selects the set and
 * the index the entry; another kind draws nothing.
 */
#include "graphics/LineOrArrow.h"

void DrawLineOrArrow(IDrawingContext& dc, int index, const CRect& rect, int kind)
{
    const int m = rect.top + (rect.bottom - rect.top) / 2;
    const int h = rect.bottom - rect.top;
    const int q = h / 4;
    if (kind == LINE_OR_ARROW_STYLE) {
        static const PenStyle styles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot,
                                          PenStyle::DashDotDot};
        // An index outside the table falls back to a solid line.
        const PenStyle style = index >= 0 && index < 5 ? styles[index] : PenStyle::Solid;
        const CPen old = dc.SelectPen({style, 1, 0});
        dc.MoveTo(rect.left, m);
        dc.LineTo(rect.right, m);
        dc.SelectPen(old);
        return;
    }
    if (kind != LINE_OR_ARROW_HEAD) return;
    const CBrush oldBrush = dc.SelectBrush({false, 0});
    dc.MoveTo(rect.left, m);
    dc.LineTo(rect.right, m);
    const int r = rect.right;
    switch (index) {
    case 1: {
        // The head is as long as the rectangle is high: at a height of 16 its back corners lie 16
        // left of the tip and 4 above and below, with the notch 12 left.
        const CPoint barbed[] = {{r, m}, {r - h, m - q}, {r - h + q, m}, {r - h, m + q}};
        dc.Polygon(barbed, 4);
        break;
    }
    case 2: {
        const CPoint triangle[] = {{r, m}, {r - h, m - q}, {r - h, m}, {r - h, m + q}};
        dc.Polygon(triangle, 4);
        break;
    }
    case 3:
        dc.MoveTo(r, m);
        dc.LineTo(r - h, m - q);
        dc.MoveTo(r, m);
        dc.LineTo(r - h, m + q);
        break;
    default: break;
    }
    dc.SelectBrush(oldBrush);
}
