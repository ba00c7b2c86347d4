#pragma once
// The element that shows one analysis result: a plot rectangle with its
// frame, the data in one of four styles, an X axis, a Y axis and text labels.
// An analysis block owns one model graph, binds it to each result in turn
// (SetResult), fits it into the result's cell and draws it there, so the
// graph's own settings are shared by every cell of the block.

#include "analyses/AnalysisDescriptors.h"
#include "analyses/ParameterNames.h"
#include "graphics/GraphBlock.h"
#include "graphics/MapSpline.h"
#include "graphics/Parent.h"

#include <optional>
#include <string>
#include <vector>

class CQelDoc;
class CText;
class CXAxis;
class CYAxis;

// Graph styles of m_GraphStyle.
enum : int { GRAPH_POLYLINE = 0, GRAPH_VERTICAL_LINES = 1, GRAPH_BARS = 2, GRAPH_HISTOGRAM = 3 };
// Draw modes of m_DrawMode.
enum : int { DRAW_ALL = 0, DRAW_AXES_ONLY = 1, DRAW_NOTHING = 2 };

// The numbers a result carries for its graph: its Y range and mean, and the
// range over all results of the same variable, which the block fills in.
double GetResultYMin(const CPar& result);
double GetResultYMax(const CPar& result);
double GetResultMean(const CPar& result);
double GetResultNeuronMin(const CPar& result);
double GetResultNeuronMax(const CPar& result);
void SetResultNeuronRange(CPar& result, double min, double max);

class CGraph : public CParent {
    QEL_DECLARE_SERIAL(CGraph);

public:
    CGraph();
    CGraph(const DRect& rect, double pixelsPerInch = 96.0);

    void Serialize(CArchive& ar) override;
    void Draw(IDrawingContext& dc) override;
    void SetScale(double pixelsPerInch) override;
    void FillParameterList(CParList& list) override;
    void ApplyParameterList(CParList& list) override;
    int EditProperties() override;
    void ExpandToken(const std::string& token, std::string& text) override;
    bool GetTextCell(CRect& cell, bool& metafile) override;

    // Binding to one result of the block before it is drawn.
    void SetResult(int type, CParList* params, CPar* result, double globalMin, double globalMax, int graphIndex);
    void ClearResult() { m_pResult = nullptr; }
    void DetachResult()
    {
        m_pResult = nullptr;
        m_pResultVar = nullptr;
    }
    // Shows and hides the axes for an analysis type and gives the Y axis the
    // width that the numbers of every graph result need.
    void SetAxesForType(const CParList& results, int firstGraph, int type);
    // The type the graph is bound to; none for a number naming no analysis.
    std::optional<AnalysisType> Analysis() const { return AnalysisTypeFromNumber(m_Type); }
    // Pixels the Y axis needs only in the first column, the X axis only in
    // the last row.
    int GetYAxisMargin() const;
    int GetXAxisMargin() const;
    void SetDrawSource(int drawMode) { m_DrawMode = drawMode; }
    void SetLayoutMode(int mode) { m_LayoutMode = mode; }
    // Re-places the graph and rebuilds the pens after its settings changed.
    void UpdatePens();

    // Services for the block, the view and the axes.
    int EditXAxisProperties();
    int EditYAxisProperties();
    void ClearZeroFixedMin();
    int AddTitleText();
    void ScaleAxes(double factor);
    double GetLocalMin() const { return m_LocalMin; }
    double GetLocalMax() const { return m_LocalMax; }
    double GetGlobalMin() const { return m_GlobalMin; }
    double GetGlobalMax() const { return m_GlobalMax; }
    double GetLocalMean() const { return m_LocalMean; }
    double GetNeuronMin() const;
    double GetNeuronMax() const;

    // Drawing of the bound result; each routine draws into the pixel
    // rectangle it is given with X and Y scales in pixels per data unit.
    void DrawGrid(IDrawingContext& dc, const CRect& r);
    void DrawColumn(IDrawingContext& dc, const CRect& r);
    void DrawColumnSteps(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawColumnBars(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawColumnLines(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawColumnPolyline(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawTimestampRaster(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawCumulative(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawInstantFrequency(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawIntervalsVsTime(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawValuesVsTime(IDrawingContext& dc, const CRect& r, double xs, double ys);
    // Perievent rasters: one row per trial; both return the rows drawn.
    int DrawPerieventRaster(IDrawingContext& dc, const CRect& r, double xs, double ys);
    int DrawContinuousRaster(IDrawingContext& dc, const CRect& r, double xs, double ys);
    // Chance levels, confidence limits and predictors over a histogram.
    void DrawReferenceLines(IDrawingContext& dc, const CRect& r, double xs, double ys);
    // Cusum panels; halfRange receives the half-range of their Y axis.
    void DrawCusum(IDrawingContext& dc, const CRect& r, double& halfRange, int band);
    void DrawCusumAfterReference(IDrawingContext& dc, const CRect& r, double& halfRange, int band);
    // The pen of a line-style choice ("Dashed", "Dotted", "2X Thickness",
    // ..., "Yellow") built on the line thickness and colour.
    CPen CreateLineStylePen(int style) const;
    void DrawWaveforms(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawContinuousValues(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawPoincareMap(IDrawingContext& dc, const CRect& r, double xs, double ys);
    void DrawRegularityGraphs(IDrawingContext& dc, const CRect& r);
    // Matrix and map types.
    void DrawJointPsth(IDrawingContext& dc, const CRect& r, double xs, double ys);
    // The joint PSTH's matrix; with compute set the colour range comes from
    // the data and goes back through min and max.
    void DrawJpsthMatrix(IDrawingContext& dc, CRect r, double* min, double* max, int compute);
    void DrawJpsthLeftHistogram(IDrawingContext& dc, CRect r, const CPar* v);
    void DrawJpsthBottomHistogram(IDrawingContext& dc, CRect r, const CPar* v);
    void DrawJpsthDiagonalHistogram(IDrawingContext& dc, CRect r, const CPar* v);
    // fullScale receives the value that the panel's full scale stands for.
    void DrawJpsthCrossDiagonalHistogram(IDrawingContext& dc, CRect r, const CPar* v, double* fullScale);
    void DrawColorMatrix(IDrawingContext& dc, CRect r, int flipped);
    void DrawPlaceCellMap(IDrawingContext& dc, CRect r, int flag, CRect& mapRect);
    void DrawReverseCorrelationMap(IDrawingContext& dc, CRect r);

    CXAxis* GetXAxis() const { return m_pXAxis; }
    CYAxis* GetYAxis() const { return m_pYAxis; }
    CPar* GetResult() const { return m_pResult; }

    DRect m_CellRect{0.0, 0.0, 0.0, 0.0};
    // The smoothed maps' spline, kept for one drawing; never archived.
    CMapSpline m_Smoother;
    int m_DrawMode = DRAW_ALL;
    CQelDoc* m_pDoc = nullptr;       // not owned
    int m_InLastRow = 0;
    int m_InFirstColumn = 0;
    int m_HideXAxis = 0;
    int m_HideYAxis = 0;
    COLORREF m_FillColor = 0;
    int m_GraphStyle = GRAPH_HISTOGRAM;
    IGraphBlock* m_pBlock = nullptr; // not owned
    int m_GraphIndex = -1;
    CXAxis* m_pXAxis = nullptr;      // a child
    CYAxis* m_pYAxis = nullptr;      // a child
    double m_LocalMin = 0.0;
    double m_LocalMax = 1.0;
    double m_GlobalMin = 0.0;
    double m_GlobalMax = 1.0;
    double m_LocalMean = 0.0;
    LineSpec m_Grid{0, 0.2, 2};
    int m_HorizGrid = 0; // 0 none, 1 all Y major ticks, 2 Y = 0 only
    int m_VertGrid = 0;
    LineSpec m_Line{0, 0.0}; // drawn solid
    int m_FillUnder = 1;
    CPar* m_pResult = nullptr;       // not owned
    CPar* m_pResultVar = nullptr;    // not owned
    CParList* m_pParams = nullptr;   // not owned
    int m_Type = 0; // the block's analysis type as stored; see Analysis()
    CPen m_BorderPen;
    CPen m_GridPen;
    CPen m_LinePen;
    CPen m_GreyPen;
    int m_LayoutMode = 0; // 0 matrix of graphs, 1 the model graph alone
    int m_RasterCustomTick = 0;
    int m_RasterLimitRows = 0;
    int m_RasterMaxRows = 100;
    LineSpec m_Raster{0, 0.0}; // drawn solid
    double m_RasterTickHeight = 1.0;
    CPen m_RasterPen;
    int m_EditAsRaster = 0;
    double m_Reserved1 = 0.0;
    double m_Reserved2 = 0.0;
    std::string m_Reserved3;
    std::string m_Reserved4;
    // Long lines keep a few points per pixel column (same pixels, less
    // work); off draws through every point. Not archived.
    bool m_ReducePixelColumns = true;

protected:
    int KindCode() const override { return KIND_GRAPH; }

    void DrawFrame(IDrawingContext& dc, const CRect& r);
    // The data of the bound result inside the plot rectangle.
    void DrawData(IDrawingContext& dc, const CRect& plot);
    // Axis flags and extents that depend on the analysis type.
    void AdjustAxesForType();
    // Shown children in order; the axes leave their rectangles in the block.
    void DrawChildren(IDrawingContext& dc);

private:
    void BuildPens();
    CText* MakeTitleText();
    CXAxis* MakeXAxis(double offset);
    CYAxis* MakeYAxis(double offset);
    // After loading: the first axis of each kind among the children, made
    // anew when there is none.
    void FindOrMakeAxes();
    std::string ExpandVarName(const std::string& text) const;

    // Drawing helpers.
    CPar* FirstColumn() const;
    // The variable the first column refers to, if any.
    CPar* ColumnVariable() const;
    int ParamInt(ParameterName name, int defaultValue) const;
    double ParamDouble(ParameterName name, double defaultValue) const;
    CPar* ResultValue(ParameterName name) const;
    double ResultNumber(ParameterName name, double defaultValue) const;
    void StorePlot(int subPlot, const CRect& pixels, const DRect& data, const std::string& label);
    // The "Select Data" range in ticks of the variable.
    void SelectedRange(const CPar& var, int& fromTick, int& toTick) const;
    // Marks the timestamps inside the interval filter and the range.
    int MarkTimestamps(std::vector<int>& marks, CPar* var, int filter, int fromTick, int toTick) const;
    double DocTicksToSeconds(long long ticks) const;
    // The perievent histogram with its cusum panel, and the perievent
    // raster with its histogram.
    void DrawCusumSplit(IDrawingContext& dc, const CRect& plot, double xs, double ys);
    void DrawPerieventComposition(IDrawingContext& dc, const CRect& plot, double xs, double ys);
    // The Y axis once more over the rows top..bottom of another panel, with
    // its range replaced (second pass or colour bar).
    void DrawYAxisOver(IDrawingContext& dc, const CRect* over, int variant, double min, double max);
    // One step curve: from start, for each value a vertical move to its
    // level and a run to its bin's end.
    void DrawStepCurve(IDrawingContext& dc, const CRect& r, CPoint start, const std::vector<int>& ends,
                       const std::vector<int>& levels);
    CPen StylePen(int style, int baseWidth) const;
    // One side histogram of the joint PSTH; returns the value of the full
    // scale of a diagonal panel.
    enum { SIDE_LEFT, SIDE_BOTTOM, SIDE_DIAGONAL, SIDE_CROSS };
    double DrawSideHistogram(IDrawingContext& dc, const CRect& r, const CPar* v, int side);
    // Trials and rows shared by both perievent rasters.
    struct RasterRows;
    bool PrepareRasterRows(RasterRows& rows, CPar* var, CPar* ref, const CRect& r, double xs,
                           const CPar& tickVar);
    void DrawRasterMarkers(IDrawingContext& dc, const RasterRows& rows, const CRect& r, double xs, int span);
};
