#pragma once
// Hand-built results and a graph bound in a fake block, for the graph and
// axis tests.

#include "tests/support/FakeGraphBlock.h"
#include "document/Par.h"
#include "graphics/Graph.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"

#include <memory>
#include <string>
#include <vector>

// A result as the analyses make it: the data column, then "XMin" and "XMax";
// its Y range and mean in the list.
inline std::unique_ptr<CPar> MakeResult(const std::string& name, CPar* var, double yMin, double yMax,
                                        double xMin = 0.0, double xMax = 10.0)
{
    auto result = std::make_unique<CPar>(name.c_str(), PAR_LIST);
    auto* column = new CPar(name.c_str(), PAR_VECTOR);
    column->m_Values = {yMin, yMax};
    column->m_X = xMin;
    column->m_Y = (xMax - xMin) / 2.0;
    result->m_SubValues.push_back(column);
    result->m_SubValues.push_back(new CPar("XMin", xMin));
    result->m_SubValues.push_back(new CPar("XMax", xMax));
    result->m_Low = yMin;
    result->m_High = yMax;
    result->m_Extra1 = (yMin + yMax) / 2.0;
    result->m_pVar = var;
    return result;
}

inline void FreeList(CParList& list)
{
    for (CPar* p : list) delete p;
    list.clear();
}

// A graph 2 x 1.5 inches in a fake block.
struct GraphInBlock {
    GraphInBlock() : graph(DRect(1.5, 2.0, 3.5, 3.5), 96.0) { block.Adopt(graph); }
    CFakeGraphBlock block;
    CGraph graph;
    CXAxis& X() { return *graph.GetXAxis(); }
    CYAxis& Y() { return *graph.GetYAxis(); }
};
