#pragma once
// The ten point-marker shapes of graphs and viewers.

#include "platform/DrawingContext.h"

// Number of marker shapes; shapes are 0 .. kMarkerShapeCount - 1.
constexpr int kMarkerShapeCount = 10;

// Draws shape 0..9 filling rect with the current pen: triangles down (0 black,
// 1 white), triangles up (2 black, 3 white), squares (4 black, 5 hollow),
// diamonds (6 black, 7 white), ellipses (8 black, 9 white). The brush is
// restored afterwards; other shape numbers draw nothing.
void DrawMarkerShape(IDrawingContext& dc, int shape, const CRect& rect);
