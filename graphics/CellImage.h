#pragma once
// A matrix of coloured cells painted as images instead of one rectangle per
// cell. Column i of a matrix starts at left + floor(i * xw), row j ends at
// bottom - floor(j * yh); each cell is cw + 1 by ch + 1 pixels (one more
// than its width, so that neighbours meet), and where cells overlap the one
// with the larger column, then the larger row, shows: the pixels are those
// that painting the cells one by one, in either order, would leave. A cell's
// colour is asked for once per run of pixels it owns, so the cost follows
// the pixels of the plot, not the number of cells.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/DrawingContext.h"

struct CCellLayout {
    int left = 0;
    int bottom = 0;
    size_t columns = 0;
    double xw = 1.0;
    int cw = 1;
    size_t rows = 0;
    double yh = 1.0;
    int ch = 1;
};

// For each pixel offset from a matrix edge, the last of `count` cells whose
// run [floor(k * step), floor(k * step) + size] holds it.
std::vector<size_t> LastCellOwners(size_t count, double step, int size);

// Paints the cells, in images of at most kMaxCellImageSide pixels a side.
using CellColor = std::function<COLORREF(size_t column, size_t row)>;
inline constexpr int kMaxCellImageSide = 4096;
void PaintCellImage(IDrawingContext& dc, const CCellLayout& layout, const CellColor& color);
