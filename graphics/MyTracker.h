#pragma once
// Rectangle tracker model that every element owns for moving and resizing it
// on the page. In line mode it rubber-bands a line between two corners of the
// tracked rectangle instead of the rectangle itself.

#include "platform/DrawingContext.h"

// Corner codes: the handle bits of the four corners.
enum : int { CORNER_LEFT_TOP = 1, CORNER_RIGHT_TOP = 2, CORNER_RIGHT_BOTTOM = 4, CORNER_LEFT_BOTTOM = 8 };

// Code of a point among the corners of a rectangle, -1 for none; a later match
// wins, so in a degenerate rectangle 8 beats 2, 2 beats 4 and 4 beats 1.
int GetCornerCode(const CRect& rect, CPoint point);
// Point of a corner code; unknown codes give the left-top corner.
CPoint GetRectCorner(const CRect& rect, int code);
// 1<->4, 2<->8, -1 otherwise.
int GetOppositeCorner(int code);

class CMyTracker {
public:
    // Tracker style bits.
    enum : int {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };

    int GetHandleMask() const { return m_HandleMask; }
    // Sets corners, line mode and a mask showing only the two end handles.
    void SetLineCorners(int start, int end);

    // Rubber-band drawing while tracking. In line mode the last line is
    // erased by drawing it again in exclusive-or and the new one drawn; the
    // final erase only removes the last line. Without line mode the dotted
    // rectangle is drawn the same way.
    void DrawTrackerRect(const CRect& rect, IDrawingContext& dc, bool finalErase = false);
    void ClearLast() { m_HasLast = false; }

    CRect m_rect;
    int m_nStyle = dottedLine | resizeInside;
    int m_nHandleSize = 4;
    bool m_bErase = false; // true suppresses drawing between moves
    int m_HandleMask = 255;
    int m_LineMode = 0;
    int m_LineStart = CORNER_LEFT_TOP;
    int m_LineEnd = CORNER_RIGHT_BOTTOM;

private:
    void DrawShape(const CRect& rect, IDrawingContext& dc) const;

    CRect m_LastRect;
    bool m_HasLast = false;
};
