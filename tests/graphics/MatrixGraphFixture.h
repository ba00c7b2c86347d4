#pragma once
// Matrix and map results bound to a graph in a block that keeps the matrix
// records, for the matrix drawing tests.

#include "GraphDrawFixture.h"
#include "graphics/MatrixPalette.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// A block that also keeps what the matrix records hold.
class CMatrixBlock : public CFakeGraphBlock {
public:
    struct Matrix {
        double xOrigin;
        double xStep;
        int columns;
        double yOrigin;
        double yStep;
        int rows;
        const CPar* column;
    };
    void StoreMatrixGraphScale(int graph, int subPlot, double xOrigin, double xStep, int columns, double yOrigin,
                               double yStep, int rows, const CPar* column) override
    {
        matrices.push_back({xOrigin, xStep, columns, yOrigin, yStep, rows, column});
        CFakeGraphBlock::StoreMatrixGraphScale(graph, subPlot, xOrigin, xStep, columns, yOrigin, yStep, rows,
                                               column);
    }
    std::vector<Matrix> matrices;
};

// A result whose first column is a list of vectors, then "XMin" and "XMax".
inline std::unique_ptr<CPar> MatrixResult(const std::vector<std::vector<double>>& vectors, double xMin = 0.0,
                                          double xMax = 10.0)
{
    auto result = std::make_unique<CPar>("m", PAR_LIST);
    auto* column = new CPar("m", PAR_LIST);
    for (const auto& v : vectors) {
        auto* p = new CPar("v", PAR_VECTOR);
        p->m_Values = v;
        p->m_X = 0.0;
        p->m_Y = 1.0;
        column->m_SubValues.push_back(p);
    }
    result->m_SubValues.push_back(column);
    result->m_SubValues.push_back(new CPar("XMin", xMin));
    result->m_SubValues.push_back(new CPar("XMax", xMax));
    result->m_Low = 0.0;
    result->m_High = 1.0;
    return result;
}

// A graph 2 x 1.5 inches (plot {144, 192, 336, 336}) in a matrix block.
struct MatrixGraph {
    MatrixGraph() : graph(DRect(1.5, 2.0, 3.5, 3.5), 96.0) { block.Adopt(graph); }
    void Bind(int type, CPar* result) { graph.SetResult(type, &params.list, result, 0.0, 1.0, 0); }
    CMatrixBlock block;
    CGraph graph;
    Params params;
    CRecordingDrawingContext dc;
};

inline COLORREF PaletteEntry(int k, int type = 0)
{
    return CMatrixPalette(type).Entry(k);
}

// Filled rectangles inside an area, in order.
inline std::vector<CDrawOp> FillsInside(const CRecordingDrawingContext& dc, const CRect& area)
{
    std::vector<CDrawOp> out;
    for (const CDrawOp& op : dc.OpsOf(DrawOpKind::FillRect))
        if (op.rect.left >= area.left && op.rect.right <= area.right && op.rect.top >= area.top &&
            op.rect.bottom <= area.bottom)
            out.push_back(op);
    return out;
}

// Every (x, y) of the image as the recording context holds it.
inline COLORREF ImagePixel(const CDrawOp& image, int x, int y)
{
    return image.image[static_cast<size_t>(y) * static_cast<size_t>(image.imageWidth) + static_cast<size_t>(x)];
}

// The colours the filled rectangles and images of a recording leave in an
// area, later ones over earlier ones; kUnpainted where none reached.
class CCanvas {
public:
    static constexpr COLORREF kUnpainted = 0xFFFFFFFF;
    CCanvas(const CRecordingDrawingContext& dc, const CRect& area)
        : m_area(area), m_pixels(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()), kUnpainted)
    {
        for (const CDrawOp& op : dc.Ops()) {
            if (op.kind != DrawOpKind::FillRect && op.kind != DrawOpKind::Image) continue;
            for (int y = std::max(op.rect.top, area.top); y < std::min(op.rect.bottom, area.bottom); ++y)
                for (int x = std::max(op.rect.left, area.left); x < std::min(op.rect.right, area.right); ++x)
                    m_pixels[Index(x, y)] = op.kind == DrawOpKind::FillRect ? op.color : ImageAt(op, x, y);
        }
    }
    COLORREF At(int x, int y) const
    {
        const bool inside = x >= m_area.left && x < m_area.right && y >= m_area.top && y < m_area.bottom;
        return inside ? m_pixels[Index(x, y)] : kUnpainted;
    }

private:
    // Images here are painted one image pixel to one device pixel.
    static COLORREF ImageAt(const CDrawOp& op, int x, int y)
    {
        const int ix = (x - op.rect.left) * op.imageWidth / std::max(1, op.rect.Width());
        const int iy = (y - op.rect.top) * op.imageHeight / std::max(1, op.rect.Height());
        return op.image[static_cast<size_t>(iy) * static_cast<size_t>(op.imageWidth) + static_cast<size_t>(ix)];
    }
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(y - m_area.top) * static_cast<size_t>(m_area.Width()) +
               static_cast<size_t>(x - m_area.left);
    }
    CRect m_area;
    std::vector<COLORREF> m_pixels;
};

// The colour at the middle of each cell of a matrix painted into an area,
// column by column, each column from the bottom row up.
inline std::vector<COLORREF> CellColors(const CRecordingDrawingContext& dc, const CRect& area, int columns, int rows)
{
    const CCanvas canvas(dc, area.Inflated(1, 1));
    std::vector<COLORREF> out;
    const double xw = area.Width() / static_cast<double>(columns);
    const double yh = area.Height() / static_cast<double>(rows);
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            out.push_back(canvas.At(area.left + static_cast<int>(std::floor((i + 0.5) * xw)),
                                    area.bottom - static_cast<int>(std::floor((j + 0.5) * yh))));
    return out;
}

inline double NaNValue()
{
    return std::nan("");
}
