/*
 * Maps corner codes to points of a rectangle and draws the rubber band of a drag. DrawTrackerRect
 * remembers the last shape it was given, so the next call can remove it before drawing the new
 * one, and a final call ends the sequence.
 */
#include "graphics/MyTracker.h"

int GetCornerCode(const CRect& r, CPoint p)
{
    int code = -1;
    if (p.x == r.left && p.y == r.top) code = CORNER_LEFT_TOP;
    if (p.x == r.right && p.y == r.bottom) code = CORNER_RIGHT_BOTTOM;
    if (p.x == r.right && p.y == r.top) code = CORNER_RIGHT_TOP;
    if (p.x == r.left && p.y == r.bottom) code = CORNER_LEFT_BOTTOM;
    return code;
}

CPoint GetRectCorner(const CRect& r, int code)
{
    switch (code) {
    case CORNER_RIGHT_TOP: return {r.right, r.top};
    case CORNER_RIGHT_BOTTOM: return {r.right, r.bottom};
    case CORNER_LEFT_BOTTOM: return {r.left, r.bottom};
    default: return {r.left, r.top};
    }
}

int GetOppositeCorner(int code)
{
    switch (code) {
    case CORNER_LEFT_TOP: return CORNER_RIGHT_BOTTOM;
    case CORNER_RIGHT_BOTTOM: return CORNER_LEFT_TOP;
    case CORNER_RIGHT_TOP: return CORNER_LEFT_BOTTOM;
    case CORNER_LEFT_BOTTOM: return CORNER_RIGHT_TOP;
    default: return -1;
    }
}

void CMyTracker::SetLineCorners(int start, int end)
{
    m_LineMode = 1;
    m_LineStart = start;
    // The corner codes are separate bits, so adding two different ones combines them: 1 and 4 give
    // mask 5.
    m_LineEnd = end;
    // Corners read from a file may be any ints: the sum wraps, never overflows.
    m_HandleMask = static_cast<int>(static_cast<unsigned>(start) + static_cast<unsigned>(end));
}

void CMyTracker::DrawShape(const CRect& rect, IDrawingContext& dc) const
{
    if (m_LineMode) {
        // The rectangle is deliberately not normalized here. When a drag crosses over, left may
        // exceed right, and swapping them would move the line to the other diagonal.
        const CPoint a = GetRectCorner(rect, m_LineStart);
        const CPoint b = GetRectCorner(rect, m_LineEnd);
        dc.DrawLine(a.x, a.y, b.x, b.y);
        return;
    }
    const CRect r = rect.Normalized();
    // Polyline does not close a figure, so the first point is repeated.
    const CPoint pts[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    dc.Polyline(pts, 5);
}

void CMyTracker::DrawTrackerRect(const CRect& rect, IDrawingContext& dc, bool finalErase)
{
    if (finalErase || !m_bErase) {
        const CPen oldPen = dc.SelectPen({m_LineMode ? PenStyle::Dash : PenStyle::Dot, 1, MakeColor(192, 192, 192)});
        const bool oldXor = dc.SetXorMode(true);
        // Drawing the same shape twice in exclusive-or restores the pixels, which requires the
        // same pen and line mode both times.
        if (m_HasLast) DrawShape(m_LastRect, dc);
        if (!finalErase) DrawShape(rect, dc);
        dc.SetXorMode(oldXor);
        dc.SelectPen(oldPen);
    }
    m_LastRect = rect;
    // After the final erase nothing is left on screen, so the next drag must not try to remove a
    // shape.
    m_HasLast = !finalErase;
}
