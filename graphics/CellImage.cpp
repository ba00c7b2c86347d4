#include "graphics/CellImage.h"

#include <algorithm>
#include <cmath>

#include "graphics/DRect.h"

std::vector<size_t> LastCellOwners(size_t count, double step, int size)
{
    std::vector<size_t> owners;
    if (count == 0 || size < 1)
        return owners;
    auto start = [&](size_t k) { return std::max(0, ClampPixels(std::floor(static_cast<double>(k) * step))); };
    const int extent = start(count - 1) + size + 1;
    owners.resize(static_cast<size_t>(std::max(extent, 0)));
    // Starts never go back, so the last cell starting at or before a pixel
    // is found walking both together.
    size_t k = 0;
    for (size_t p = 0; p < owners.size(); ++p) {
        while (k + 1 < count && start(k + 1) <= static_cast<int>(p))
            ++k;
        owners[p] = k;
    }
    return owners;
}

void PaintCellImage(IDrawingContext& dc, const CCellLayout& layout, const CellColor& color)
{
    if (layout.columns == 0 || layout.rows == 0)
        return;
    const std::vector<size_t> xs = LastCellOwners(layout.columns, layout.xw, layout.cw);
    // Row offsets count upwards from the bottom pixel row.
    const std::vector<size_t> ys = LastCellOwners(layout.rows, layout.yh, layout.ch);
    const int width = static_cast<int>(xs.size());
    const int height = static_cast<int>(ys.size());
    if (width == 0 || height == 0)
        return;
    const int top = layout.bottom + 1 - height;
    // Kept from paint to paint: a fresh buffer's pages would fault in again.
    thread_local std::vector<COLORREF> image;
    std::vector<COLORREF> colors; // of the current cell column, by pixel row of the tile
    for (int ty = 0; ty < height; ty += kMaxCellImageSide) {
        const int th = std::min(kMaxCellImageSide, height - ty);
        for (int tx = 0; tx < width; tx += kMaxCellImageSide) {
            const int tw = std::min(kMaxCellImageSide, width - tx);
            const CRect dest{layout.left + tx, top + ty, layout.left + tx + tw, top + ty + th};
            if (!dc.RectVisible(dest))
                continue;
            if (image.size() < static_cast<size_t>(tw) * static_cast<size_t>(th))
                image.resize(static_cast<size_t>(tw) * static_cast<size_t>(th));
            colors.resize(static_cast<size_t>(th));
            // A cell column at a time, so that each cell's colour is asked for
            // once however many pixel columns show it.
            size_t last = static_cast<size_t>(-1);
            for (int x = 0; x < tw; ++x) {
                const size_t column = xs[static_cast<size_t>(tx + x)];
                if (column != last) {
                    size_t lastRow = static_cast<size_t>(-1);
                    COLORREF c = 0;
                    for (int y = 0; y < th; ++y) {
                        const size_t row = ys[static_cast<size_t>(height - 1 - (ty + y))];
                        if (row != lastRow) {
                            c = color(column, row);
                            lastRow = row;
                        }
                        colors[static_cast<size_t>(y)] = c;
                    }
                    last = column;
                }
                COLORREF* out = image.data() + x;
                for (int y = 0; y < th; ++y)
                    out[static_cast<size_t>(y) * static_cast<size_t>(tw)] = colors[static_cast<size_t>(y)];
            }
            dc.DrawImage(dest, tw, th, image.data());
        }
    }
    // A printer's tiles are not kept.
    if (image.size() > (size_t{1} << 22)) {
        image.clear();
        image.shrink_to_fit();
    }
}
