#pragma once
// A line as an element keeps it and a sheet edits it: a border, a line
// element, an axis line, a graph's trace, grid or raster ticks.

#include "platform/DrawingContext.h"

struct LineSpec {
    COLORREF color = 0;
    double thickness = 0.5; // points
    // 0 solid, 1 dash, 2 dot, 3 dash-dot (CLine::STYLE_...). Kept only by
    // line elements and grids; borders, axes, traces and raster ticks are
    // drawn solid.
    int style = 0;
    friend bool operator==(const LineSpec&, const LineSpec&) = default;
};
