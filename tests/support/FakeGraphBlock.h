#pragma once
// Stands in for the analysis block around a graph: its parent, the owner of
// the per-graph records (kept as a list of calls), its view's variable
// count, its colour-scale settings and its tokens.

#include "graphics/GraphBlock.h"
#include "graphics/Parent.h"

#include <map>
#include <string>
#include <vector>

class CGraph;

class CFakeGraphBlock : public CParent, public IGraphBlock {
public:
    struct Store {
        std::string what; // "plot", "xaxis", "yaxis", "scale", "matrix"
        int graph = 0;
        int subPlot = 0;
        CRect pixels;
        DRect data;
        std::string label;
    };

    CFakeGraphBlock();
    // Makes the graph a child of this block and points it back here.
    void Adopt(CGraph& graph);

    void StoreGraphPlotRect(int graph, int subPlot, const CRect& pixels, const DRect& data,
                            const std::string& label) override;
    void StoreGraphXAxisRect(int graph, int subPlot, const CRect& pixels) override;
    void StoreGraphYAxisRect(int graph, int subPlot, const CRect& pixels) override;
    void StoreGraphScale(int graph, int subPlot, double origin, double step, double xScale, int firstBin,
                         const CPar* column) override;
    void StoreMatrixGraphScale(int graph, int subPlot, double xOrigin, double xStep, int columns, double yOrigin,
                               double yStep, int rows, const CPar* column) override;
    int GetSelectedVariableCount() const override { return selectedVariables; }
    CColorScaleSettings GetColorScaleSettings() const override { return colorScale; }
    // Answers the tokens of its table; leaves the text of any other.
    void ExpandToken(const std::string& token, std::string& text) override;

    int recordCount = 4; // records 0 .. recordCount - 1 exist
    int selectedVariables = 1;
    CColorScaleSettings colorScale;
    std::map<std::string, std::string> tokens;
    std::vector<std::string> tokensAsked;
    std::vector<Store> stores;

protected:
    int KindCode() const override { return KIND_BLOCK; }

private:
    bool Accepts(int graph, int subPlot) const;
};
