#pragma once
// Vertical axis of a graph, left of it over its full height: line, ticks,
// right-aligned numbers and a label written upwards. Unlike the X axis it
// decides the graph's value range: a minimum and a maximum type choose
// between the graph's own range, the range over all graphs, fixed values,
// the mean times a factor and the range of the same variable. For colour
// maps it also draws the colour bar with its own scale.

#include "graphics/Axis.h"

// Ticks styles of the Y axis.
enum : int { YTICKS_LEFT = 0, YTICKS_RIGHT = 1, YTICKS_BOTH = 2, YTICKS_NONE = 3 };
// Range types of the minimum and the maximum.
enum : int { RANGE_LOCAL = 0, RANGE_GLOBAL = 1, RANGE_FIXED = 2, RANGE_MEAN_TIMES_FIXED = 3, RANGE_NEURON = 4 };
// Draw variants: the normal axis, a second pass over another part of the
// graph, the colour bar of a colour map.
enum : int { YDRAW_NORMAL = 0, YDRAW_SECOND = 1, YDRAW_COLOR_BAR = 2 };

// What the range types pick from.
struct CYRangeSource {
    bool hasGraph = false;
    double localMin = 0.0;
    double localMax = 1.0;
    double globalMin = 0.0;
    double globalMax = 1.0;
    double mean = 0.0;
    double neuronMin = 0.0;
    double neuronMax = 1.0;
};

class CYAxis : public CAxis {
    QEL_DECLARE_SERIAL(CYAxis);

public:
    CYAxis();
    CYAxis(const DRect& rect, CParent* parent, double pixelsPerInch = 96.0);

    void Serialize(CArchive& ar) override;
    void SetParent(CParent* parent) override;
    void SetRect(const DRect& rect) override;
    void Draw(IDrawingContext& dc) override;
    void FillParameterList(CParList& list) override;
    void ApplyParameterList(CParList& list) override;
    CRect GetHitRect() override;
    void UpdateAnchor() override;
    void UpdatePosition(int flag) override;
    int EditProperties() override;
    double GetTop(const CParent* frame) const override;
    double GetBottom(const CParent* frame) const override;

    void UpdateLayout() override;
    void ComputeTicks() override;
    // Applies the range types (to the given range when there is one),
    // normalises and gives the graph the result as its data bottom and top.
    void SetRange(int varType, int hasRange, double rangeMin, double rangeMax);
    // A range that is empty or reversed gets a width of one, one narrower
    // than 1e-14 is widened by one on each side (or becomes 0..1 at zero).
    static void NormalizeRange(double& min, double& max);
    // Colour-scale mode with the result's "ColorScaleMin" and "ColorScaleMax"
    // and the palette of the parameter "Matrix Scale".
    void SetColorScale(int type, const CPar* result, const CParList* params);
    // Measures the numbers of every graph result so that all graphs of a
    // window get the same axis width.
    void MeasureAllGraphs(const CParList& results, int firstGraph, int type);
    void ClearCommonWidths();
    void SetZeroFixedMin();
    // Pixels of the parts shown only in the first column of a matrix.
    int GetLeftOnlyWidth() const;
    // Widest number in pixels, with the colour bar in colour-scale mode;
    // sets the overhangs and the widest number.
    int MeasureNumbers();
    // A range that replaces the computed one while the axis draws once more
    // (variant 1) or as a colour bar (variant 2, the colour-scale range).
    void SetRangeOverride(int variant, double min, double max);
    void GetRangeOverride(int& variant, double& min, double& max) const;

    int m_TopDown = 0;        // values grow downwards from the top edge
    int m_DrawVariant = YDRAW_NORMAL;
    double m_OverrideMin = 0.0;
    double m_OverrideMax = 1.0;
    int m_MaxType = RANGE_LOCAL;
    int m_MinType = RANGE_FIXED;
    int m_ColorScaleMode = 0;
    double m_ColorScaleMin = 0.0;
    double m_ColorScaleMax = 1.0;
    int m_ColorScaleNumberWidth = 0;       // pixels
    int m_CommonColorScaleNumberWidth = 0; // over all graphs
    int m_ColorBarWidth = 0;
    std::string m_ColorScaleFormat;
    int m_MatrixScale = 0; // palette type
    double m_ColorScaleStep = 1.0;
    double m_ColorScaleFirstTick = 0.0;
    int m_VarType = 7;
    double m_FixedMin = 0.0;
    double m_FixedMax = 10.0;
    int m_TopMargin = 0; // pixels, for hit testing
    int m_BottomMargin = 0;
    int m_RightMargin = 0;
    int m_LabelLength = 0; // estimated, pixels
    int m_TopOverhang = 0;
    int m_BottomOverhang = 0;
    int m_CommonWidestNumber = 0; // pixels, over all graphs
    double m_WidestNumber = 0.0;  // inches
    int m_YReservedInts[4] = {0, 0, 0, 0};

protected:
    int KindCode() const override { return KIND_YAXIS; }
    int LabelEscapement() const override { return 900; }
    bool InEdgeCell() const override;

private:
    // Places the axis across from its anchor by its alignment, keeping its size.
    void PlaceAtAnchor();
    // The anchor's width from the placed axis, kept where it differs only
    // by rounding.
    void MeasureAnchorWidth();
    CYRangeSource GraphRangeSource() const;
    // The range types applied to a source; rangeMin..rangeMax is the range
    // given with it, if any.
    void ApplyRangeTypes(const CYRangeSource& src, bool hasRange, double rangeMin, double rangeMax, double& min,
                         double& max) const;
    void ComputeColorScaleTicks(int size);
    void UpdateMargins(int heightPixels);
    void DrawColorBar(IDrawingContext& dc, int T, int B, int X, int t, int numberOffset);
    void DrawColorBands(IDrawingContext& dc, int left, int width, int T, int B, int paletteType);
    void DrawLabel(IDrawingContext& dc, int T, int B);
};
