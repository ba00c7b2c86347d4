#pragma once
// Matrix and map results bound to a graph in a block that keeps the matrix
// records, for the matrix drawing tests.

#include "GraphDrawFixture.h"
#include "graphics/MatrixPalette.h"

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

inline double NaNValue()
{
    return std::nan("");
}
