/*
 * Works out the geometry of page editing: where tracker handles lie, which part a point hits, what
 * a drag makes of the rectangle, and where pasted or centred elements go. The tracker functions
 * compute on pixel rectangles and keep no state; the hit code that one returns is the code the
 * drag function takes. The element functions work in page inches and finish by handing a rectangle
 * to SetRect.
 */
#include "graphics/ElementEdit.h"

#include <cmath>

#include "graphics/Element.h"
#include "graphics/Parent.h"

std::array<CRect, 4> MakeFrameBands(const CRect& r, int e, int f)
{
    // The bands overlap at the corners: for (10, 10, 50, 30) with e = 2 and f = 3 the top band is
    // (8, 8, 52, 13) and the left one (8, 8, 13, 32).
    return {CRect{r.left - e, r.top - e, r.right + e, r.top + f}, CRect{r.left - e, r.bottom - f, r.right + e, r.bottom + e},
            CRect{r.left - e, r.top - e, r.left + f, r.bottom + e}, CRect{r.right - f, r.top - e, r.right + e, r.bottom + e}};
}

CRect TrackerHandleRect(const CRect& rect, int hit, int handleSize)
{
    const CRect r = rect.Normalized();
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    CPoint c;
    switch (hit) {
    case TRACK_TOP_LEFT: c = {r.left, r.top}; break;
    case TRACK_TOP: c = {mx, r.top}; break;
    case TRACK_TOP_RIGHT: c = {r.right, r.top}; break;
    case TRACK_RIGHT: c = {r.right, my}; break;
    case TRACK_BOTTOM_RIGHT: c = {r.right, r.bottom}; break;
    case TRACK_BOTTOM: c = {mx, r.bottom}; break;
    case TRACK_BOTTOM_LEFT: c = {r.left, r.bottom}; break;
    case TRACK_LEFT: c = {r.left, my}; break;
    default: return CRect{};
    }
    const int h = handleSize / 2;
    // The far edge is derived from the near one, so odd sizes keep their width: size 7 runs from c
    // - 3 to c + 4.
    return CRect{c.x - h, c.y - h, c.x - h + handleSize, c.y - h + handleSize};
}

bool TrackerHandleShown(int hit, int handleMask)
{
    // Hit codes run clockwise around the edge while mask bits list corners first, so TRACK_TOP (1)
    // tests bit 4 and a mask of 15 shows the corners only.
    static const int kBits[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    return hit >= TRACK_TOP_LEFT && hit <= TRACK_LEFT && (handleMask >> kBits[hit] & 1) != 0;
}

int TrackerHitTest(const CRect& rect, CPoint point, int handleSize, int handleMask)
{
    // Handles are tried before the inside, and where they overlap on a small rectangle the lowest
    // code wins.
    for (int hit = TRACK_TOP_LEFT; hit <= TRACK_LEFT; ++hit)
        if (TrackerHandleShown(hit, handleMask) && TrackerHandleRect(rect, hit, handleSize).Contains(point))
            return hit;
    const CRect r = rect.Normalized();
    // Thin elements (lines, axes) still take a press on their line.
    if (CRect{r.left, r.top, r.right + 1, r.bottom + 1}.Contains(point))
        return TRACK_INSIDE;
    return TRACK_NONE;
}

CRect TrackerDragged(const CRect& rect, int hit, int dx, int dy)
{
    CRect r = rect;
    // Handles work on the normalised corners, so a handle moves the edge it sits on.
    int* left = r.left <= r.right ? &r.left : &r.right;
    // With left = 50 and right = 10, the left handle changes r.right, the edge seen on the left.
    int* right = r.left <= r.right ? &r.right : &r.left;
    int* top = r.top <= r.bottom ? &r.top : &r.bottom;
    int* bottom = r.top <= r.bottom ? &r.bottom : &r.top;
    switch (hit) {
    case TRACK_INSIDE:
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        break;
    case TRACK_TOP_LEFT: *left += dx; *top += dy; break;
    case TRACK_TOP: *top += dy; break;
    case TRACK_TOP_RIGHT: *right += dx; *top += dy; break;
    case TRACK_RIGHT: *right += dx; break;
    case TRACK_BOTTOM_RIGHT: *right += dx; *bottom += dy; break;
    case TRACK_BOTTOM: *bottom += dy; break;
    case TRACK_BOTTOM_LEFT: *left += dx; *bottom += dy; break;
    case TRACK_LEFT: *left += dx; break;
    default: break;
    }
    return r;
}

void OffsetPastedElement(CElement& element, int pasteCount)
{
    const double d = 0.2 * pasteCount;
    DRect r = element.m_Rect;
    r.top += d;
    r.bottom += d;
    if (element.GetKind() != KIND_XAXIS) {
        r.left += d;
        r.right += d;
    }
    element.SetRect(r);
}

void CenterElementVertical(CElement& element)
{
    const CParent* parent = element.GetParent();
    const double H = parent ? parent->m_Rect.Height() : 0.0;
    if (element.GetKind() == KIND_LINE && H != 0.0) {
        const double h = element.m_Rect.bottom - element.m_Rect.top;
        // The signed height keeps a line's direction: with H = 4, h = 1 gives 0.625 and h = -1
        // gives 0.375, each half the extent away from the middle.
        element.SetYPlacement(UNITS_GRAPH_SIZE, ALIGN_NEAR, (h / std::fabs(H) + 1.0) * 0.5);
    } else {
        element.SetYPlacement(UNITS_GRAPH_SIZE, ALIGN_CENTER, 0.5);
    }
    element.SetRect(element.m_Rect);
}

void CenterElementHorizontal(CElement& element)
{
    const CParent* parent = element.GetParent();
    const double W = parent ? parent->m_Rect.Width() : 0.0;
    if (element.GetKind() == KIND_LINE) {
        const double w = element.m_Rect.right - element.m_Rect.left;
        // With W = 6 and w = 2 the left edge goes to one third of the parent, leaving a third free
        // on the right; a parent of no width gives 0.5 instead of a division by zero.
        element.SetXPlacement(UNITS_GRAPH_SIZE, ALIGN_NEAR, W != 0.0 ? 0.5 - (w / std::fabs(W)) * 0.5 : 0.5);
    } else {
        element.SetXPlacement(UNITS_GRAPH_SIZE, ALIGN_CENTER, 0.5);
    }
    element.SetRect(element.m_Rect);
}
