#pragma once
// Straight line or arrow. Its two end points are placed independently in the
// parent's units; the rectangle and the anchor hold start (left, top) and end
// (right, bottom) and are never normalised. Its colour, thickness and style
// are the element's m_Border.

#include "graphics/Element.h"

class CLine : public CElement {
    QEL_DECLARE_SERIAL(CLine);

public:
    enum : int { STYLE_SOLID = 0, STYLE_DASH = 1, STYLE_DOT = 2, STYLE_DASH_DOT = 3 };
    enum : int { ARROW_NONE = 0, ARROW_BARBED = 1, ARROW_TRIANGLE = 2, ARROW_OPEN = 3 };

    CLine();
    CLine(const DRect& rect, CParent* parent, double pixelsPerInch = 96.0);

    void Serialize(CArchive& ar) override;
    void SetPixelRect(const CRect& rect) override;
    void Draw(IDrawingContext& dc) override;
    void FillParameterList(CParList& list) override;
    void ApplyParameterList(CParList& list) override;
    void UpdateAnchor() override;
    void UpdatePosition(int flag) override;
    int EditProperties() override;
    void SetXPlacement(int units, int align, double x) override;
    void SetYPlacement(int units, int align, double y) override;

    // Pixels of arrow size plus thickness; the view widens a selected line's
    // hit area by it.
    int GetArrowExtent() const;
    // Corner codes from the start point after the rectangle was edited.
    void DeriveCornerCodes();

    CRect m_PixelRect;
    int m_StartCorner = -1;
    int m_EndCorner = -1;
    CPoint m_StartPoint;
    CPoint m_EndPoint;
    int m_Arrow = ARROW_NONE;
    double m_ArrowSize = 10.0;
    int m_LineReservedInts[4] = {0, 0, 0, 0};
    double m_LineReservedDoubles[4] = {0.0, 0.0, 0.0, 0.0};
    std::string m_LineReservedString;

protected:
    int KindCode() const override { return KIND_LINE; }

    // The second edge is the end point itself, not the start plus a width.
    void PlacedX(const CParent* frame, double& left, double& right) const override;
    void PlacedY(const CParent* frame, double& top, double& bottom) const override;

private:
    void SyncTracker();
};
