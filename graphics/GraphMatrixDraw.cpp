// The matrix and map types (joint PSTH, colour matrices, place-cell and
// reverse-correlation maps). Their drawings come with the matrix graphs;
// until then these cells show their frame and axes only.

#include "graphics/Graph.h"

void CGraph::DrawJointPsth(IDrawingContext&, const CRect&, double, double) {}

void CGraph::DrawColorMatrix(IDrawingContext&, CRect, int) {}

void CGraph::DrawPlaceCellMap(IDrawingContext&, CRect r, int, CRect& mapRect)
{
    mapRect = r;
}

void CGraph::DrawReverseCorrelationMap(IDrawingContext&, CRect) {}
