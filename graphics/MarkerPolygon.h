#pragma once
// The five marker shapes of coloured markers (the markers dialog's shape
// cells and the perievent raster), drawn with the pen and brush selected.

#include "platform/DrawingContext.h"

// Shapes of DrawMarkerPolygon.
enum : int {
    MARKER_TRIANGLE_DOWN = 0,
    MARKER_TRIANGLE_UP = 1,
    MARKER_DIAMOND = 2,
    MARKER_SQUARE = 3,
    MARKER_CIRCLE = 4,
};

// A "Markers" list holds the marker size in points as its number and one
// entry per marker variable (name as text, shape as integer). Its X number
// is this mark when the entries also hold their outline (X) and fill (Y)
// colours and use the shapes below; without it they use the ten shapes of
// DrawMarkerShape and the pen and brush in use.
inline constexpr double kMarkersWithColors = 1111.0;

// Draws the shape into left..right, top..bottom; other shapes draw nothing.
void DrawMarkerPolygon(IDrawingContext& dc, int shape, int left, int top, int right, int bottom);
