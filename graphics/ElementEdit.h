#pragma once
// The page editing rules of a graph window that need no window: repaint
// bands around an element, the tracker's handles and what a drag makes of
// the tracked rectangle, the offset of pasted elements and centring.

#include <array>

#include "platform/DrawingContext.h"

class CElement;

// Four bands around a pixel rectangle: outer width e, inner width f; top,
// bottom, left, right.
std::array<CRect, 4> MakeFrameBands(const CRect& r, int e, int f);

// Tracker hit codes: the eight handles clockwise from the top-left corner,
// then the inside.
enum : int {
    TRACK_NONE = -1,
    TRACK_TOP_LEFT = 0,
    TRACK_TOP = 1,
    TRACK_TOP_RIGHT = 2,
    TRACK_RIGHT = 3,
    TRACK_BOTTOM_RIGHT = 4,
    TRACK_BOTTOM = 5,
    TRACK_BOTTOM_LEFT = 6,
    TRACK_LEFT = 7,
    TRACK_INSIDE = 8,
};
// Whether a handle is shown under a tracker's handle mask (bits: the four
// corners from the top-left clockwise, then top, right, bottom, left).
bool TrackerHandleShown(int hit, int handleMask);
// The shown handle squares of a side size sit on the rectangle's corners
// and edge middles; a point on none inside the rectangle is TRACK_INSIDE.
int TrackerHitTest(const CRect& rect, CPoint point, int handleSize, int handleMask = 255);
CRect TrackerHandleRect(const CRect& rect, int hit, int handleSize);
// The rectangle after the hit part was dragged by (dx, dy); not normalised.
CRect TrackerDragged(const CRect& rect, int hit, int dx, int dy);

// Moves a pasted element 0.2 in x count down and, unless it is an X axis,
// right.
void OffsetPastedElement(CElement& element, int pasteCount);
// Centres the element in its parent (lines by their own extent).
void CenterElementVertical(CElement& element);
void CenterElementHorizontal(CElement& element);
