#include "graphics/Graph.h"

#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"

void CGraph::Draw(IDrawingContext& dc)
{
    if (!m_pResult || m_DrawMode == DRAW_NOTHING) return;
    const CRect plot = m_Rect.GetPixelRect();
    const int w = InchesToPixels(m_LineThickness / 72.0);
    // Cells off screen skip their frame and data; the axes and labels still
    // draw, since they may reach into view.
    if (m_MetafileMode || dc.RectVisible(w > 0 ? plot.Inflated(w, w) : plot)) {
        DrawFrame(dc, plot);
        if (m_DrawMode == DRAW_ALL) DrawData(dc, plot);
    }
    AdjustAxesForType();
    DrawChildren(dc);
}

void CGraph::DrawFrame(IDrawingContext& dc, const CRect& r)
{
    const CPen oldPen = dc.SelectPen(m_BorderPen);
    if (m_FillArea) dc.FillRect({r.left, r.top, r.right + 1, r.bottom + 1}, m_AreaColor);
    if (m_BorderLeft) dc.DrawLine(r.left, r.bottom, r.left, r.top);
    if (m_BorderTop) dc.DrawLine(r.left, r.top, r.right, r.top);
    if (m_BorderRight) dc.DrawLine(r.right, r.top, r.right, r.bottom);
    if (m_BorderBottom) dc.DrawLine(r.right, r.bottom, r.left, r.bottom);
    dc.SelectPen(oldPen);
}

void CGraph::DrawData(IDrawingContext&, const CRect&)
{
    // The styles and the drawings of the special analysis types plug in here.
}

void CGraph::AdjustAxesForType()
{
    m_pXAxis->m_IntegerTicks = m_Type == 22 ? 1 : 0;
    m_pYAxis->m_TopDown = m_Type == 17 ? 1 : 0;
}

void CGraph::DrawChildren(IDrawingContext& dc)
{
    for (CElement* child : m_Children) {
        if (!child->m_Shown) continue;
        const int kind = child->GetKind();
        // A joint PSTH labels its own matrix.
        if (m_Type == 7 && kind == KIND_TEXT && static_cast<CText*>(child)->m_Text == "<VarName>") continue;
        child->Draw(dc);
        if (!m_pBlock) continue;
        if (kind == KIND_XAXIS) m_pBlock->StoreGraphXAxisRect(m_GraphIndex, 0, child->GetPixelRect());
        if (kind == KIND_YAXIS) m_pBlock->StoreGraphYAxisRect(m_GraphIndex, 0, child->GetPixelRect());
    }
}
