#pragma once
// Horizontal axis of a graph: spans the graph's width directly below it and
// draws the line, major and minor ticks, the numbers and one label line. Its
// range follows the graph's data range unless fixed; the shown values are
// the data values times "Multiply by".

#include "graphics/Axis.h"

// Ticks styles of the X axis.
enum : int { XTICKS_DOWN = 0, XTICKS_UP = 1, XTICKS_BOTH = 2, XTICKS_NONE = 3 };
// Which major ticks get numbers.
enum : int { NUMBERS_ALL = 0, NUMBERS_NOT_ZERO = 1, NUMBERS_FIRST_LAST = 2, NUMBERS_RANGE_ENDS = 3 };

class CXAxis : public CAxis {
    QEL_DECLARE_SERIAL(CXAxis);

public:
    CXAxis();
    CXAxis(const DRect& rect, CParent* parent, double pixelsPerInch = 96.0);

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
    double GetLeft(const CParent* frame) const override;
    double GetRight(const CParent* frame) const override;

    void UpdateLayout() override;
    void ComputeTicks() override;
    // Pixels of the parts shown only in the bottom graph of a matrix.
    int GetBottomOnlyHeight() const;

    int m_IntegerTicks = 0; // major step 1 from ceil(minimum), no minor ticks
    int m_MinimumAuto = 1;
    int m_MaximumAuto = 1;
    int m_LeftMargin = 0;   // pixels, for hit testing
    int m_RightMargin = 0;
    int m_LabelWidth = 0;   // estimated, pixels
    int m_LeftOverhang = 0; // pixels the outer numbers stick out of the graph
    int m_RightOverhang = 0;
    int m_TickRise = 0;     // pixels the ticks rise above the line
    double m_WidestNumber = 0.0; // inches
    int m_TicksNumerics = NUMBERS_ALL;
    int m_XReservedInts[3] = {0, 0, 0};

protected:
    int KindCode() const override { return KIND_XAXIS; }
    bool InEdgeCell() const override;

private:
    // Places the axis across from its anchor by its alignment, keeping its size.
    void PlaceAtAnchor();
    // The anchor's height from the placed axis, kept where it differs only
    // by rounding.
    void MeasureAnchorHeight();
    // Minimum and maximum from the graph where they follow it; the shown
    // range lo..hi.
    void ResolveRange(double& lo, double& hi);
    void UpdateMargins(int widthPixels);
};
