#pragma once
// What a graph needs of the analysis block that owns it. The block keeps one
// record per drawn graph (plot and axis rectangles, scales) that clicks and
// tooltips read later; the graph fills it while it draws. Tokens the graph
// does not answer reach the block through the parent chain
// (CParent::ExpandToken), since the block is also the graph's parent.

#include "graphics/DRect.h"

#include <string>

class CPar;

// The block's colour-scale settings of the matrix and raster types.
struct CColorScaleSettings {
    double globalZMin = 0.0;  // the largest double while unknown
    double globalZMax = 1.0;  // the most negative double while unknown
    int minType = 0;          // 0 local, 1 global, 2 fixed
    int maxType = 0;
    double fixedMin = 0.0;
    double fixedMax = 100.0;
};

// The colour-scale range of a graph whose own range is min..max: the
// block's global or fixed values where its settings ask for them; a maximum
// not above the minimum becomes minimum + 1.
void ResolveColorScaleRange(const CColorScaleSettings& settings, double& min, double& max);

class IGraphBlock {
public:
    virtual ~IGraphBlock() = default;

    // Per-graph records. A graph index outside the records or a sub-plot
    // other than 0 and 1 is ignored, so a graph drawn with index -1 leaves
    // nothing.
    virtual void StoreGraphPlotRect(int graph, int subPlot, const CRect& pixels, const DRect& data,
                                    const std::string& label) = 0;
    virtual void StoreGraphXAxisRect(int graph, int subPlot, const CRect& pixels) = 0;
    virtual void StoreGraphYAxisRect(int graph, int subPlot, const CRect& pixels) = 0;
    // Histogram-like graphs: data X of bin 0, bin width, X pixels per unit,
    // the first bin drawn and the column drawn.
    virtual void StoreGraphScale(int graph, int subPlot, double origin, double step, double xScale, int firstBin,
                                 const CPar* column) = 0;
    // Matrix graphs: the cell grid in data units and the matrix drawn.
    virtual void StoreMatrixGraphScale(int graph, int subPlot, double xOrigin, double xStep, int columns,
                                       double yOrigin, double yStep, int rows, const CPar* column) = 0;

    // Number of variables in the window's view; 0 without a view.
    virtual int GetSelectedVariableCount() const = 0;
    virtual CColorScaleSettings GetColorScaleSettings() const = 0;
};
