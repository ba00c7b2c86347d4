/*
 * Records what a graph reports to its block, as one list in call order. Each store call passes the
 * same index check first, and one that fails leaves no trace, so a test sees a rejected call only
 * as a missing entry.
 */
#include "tests/support/FakeGraphBlock.h"

#include "graphics/Graph.h"

CFakeGraphBlock::CFakeGraphBlock() : CParent(DRect(0.5, 0.5, 7.5, 9.5), nullptr, 96.0) {}

void CFakeGraphBlock::Adopt(CGraph& graph)
{
    graph.SetParent(this);
    graph.m_pBlock = this;
}

bool CFakeGraphBlock::Accepts(int graph, int subPlot) const
{
    // With the default recordCount of 4, graph 3 with subplot 1 passes, while graph 4 or subplot 2
    // is dropped.
    return graph >= 0 && graph < recordCount && (subPlot == 0 || subPlot == 1);
}

void CFakeGraphBlock::StoreGraphPlotRect(int graph, int subPlot, const CRect& pixels, const DRect& data,
                                         const std::string& label)
{
    if (Accepts(graph, subPlot)) stores.push_back({"plot", graph, subPlot, pixels, data, label});
}

void CFakeGraphBlock::StoreGraphXAxisRect(int graph, int subPlot, const CRect& pixels)
{
    if (Accepts(graph, subPlot)) stores.push_back({"xaxis", graph, subPlot, pixels, {}, {}});
}

void CFakeGraphBlock::StoreGraphYAxisRect(int graph, int subPlot, const CRect& pixels)
{
    if (Accepts(graph, subPlot)) stores.push_back({"yaxis", graph, subPlot, pixels, {}, {}});
}

void CFakeGraphBlock::StoreGraphScale(int graph, int subPlot, double, double, double, int, const CPar*)
{
    // Only the kind and the indices are kept, not the scale values or the column.
    if (Accepts(graph, subPlot)) stores.push_back({"scale", graph, subPlot, {}, {}, {}});
}

void CFakeGraphBlock::StoreMatrixGraphScale(int graph, int subPlot, double, double, int, double, double, int,
                                            const CPar*)
{
    if (Accepts(graph, subPlot)) stores.push_back({"matrix", graph, subPlot, {}, {}, {}});
}

void CFakeGraphBlock::ExpandToken(const std::string& token, std::string& text)
{
    // Logged before the lookup, so tokens without an answer show up too.
    tokensAsked.push_back(token);
    auto it = tokens.find(token);
    if (it != tokens.end()) text = it->second;
}
