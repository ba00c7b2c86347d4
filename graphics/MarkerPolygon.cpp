/*
 * Draws one of five marker shapes by computing its corner points from the box edges and passing
 * them to the drawing context.
 */
#include "graphics/MarkerPolygon.h"

void DrawMarkerPolygon(IDrawingContext& dc, int shape, int left, int top, int right, int bottom)
{
    const int m = left + (right - left) / 2;
    switch (shape) {
    case MARKER_TRIANGLE_DOWN: {
        // The base is drawn one pixel inside the box at each side, while the tip sits at the
        // middle: left 10 and right 17 give 11, 13 and 16.
        const CPoint down[] = {{left + 1, top}, {m, bottom}, {right - 1, top}};
        dc.Polygon(down, 3);
        break;
    }
    case MARKER_TRIANGLE_UP: {
        const CPoint up[] = {{left + 1, bottom}, {m, top}, {right - 1, bottom}};
        dc.Polygon(up, 3);
        break;
    }
    case MARKER_DIAMOND: {
        const int t = top + (bottom - top) / 2;
        const CPoint diamond[] = {{m, top}, {left, t}, {m, bottom}, {right, t}};
        dc.Polygon(diamond, 4);
        break;
    }
    case MARKER_SQUARE: {
        const CPoint square[] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
        dc.Polygon(square, 4);
        break;
    }
    case MARKER_CIRCLE: dc.Ellipse({left, top, right, bottom}); break;
    default: break;
    }
}
