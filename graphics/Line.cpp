/*
 * Keeps a line's end points in three forms: the anchor in the parent's units, m_Rect in inches,
 * and pixel points with corner codes. UpdateAnchor goes from inches to units and UpdatePosition
 * goes back, while Draw works out the pixel points afresh from m_Rect. The corner codes tell which
 * corners of the normalised pixel rectangle are the start and the end. Code that changes m_Rect
 * through the anchor must therefore call DeriveCornerCodes afterwards, or the line may be drawn
 * along the wrong diagonal.
 */
#include "graphics/Line.h"

#include "document/Par.h"
#include "graphics/Parent.h"
#include "platform/Archive.h"

#include <cmath>
#include <stdexcept>

QEL_IMPLEMENT_SERIAL(CLine, CElement, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

// Print dashes of a long line at a tiny period would never end.
constexpr int kMaxDashes = 100000;

// Cuts towards zero, so -3.7 gives -3. NaN and values outside the int range give 0, because
// converting them would be undefined.
int Trunc(double v)
{
    if (!(v > -2147483648.0) || !(v < 2147483647.0)) return 0;
    return static_cast<int>(v);
}

} // namespace

CLine::CLine() : CLine(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0) {}

CLine::CLine(const DRect& rect, CParent* parent, double pixelsPerInch) : CElement(rect, parent, pixelsPerInch)
{
    // The end points are taken before normalising, which loses the direction. A line from (300,
    // 100) to (100, 200) has the rectangle 100, 100, 300, 200 with its start at the top right, and
    // the corner codes remember that.
    const CRect P = m_Rect.GetPixelRect();
    m_StartPoint = {P.left, P.top};
    m_EndPoint = {P.right, P.bottom};
    m_PixelRect = P.Normalized();
    m_StartCorner = GetCornerCode(m_PixelRect, m_StartPoint);
    m_EndCorner = GetCornerCode(m_PixelRect, m_EndPoint);
    m_Tracker.m_nStyle = CMyTracker::resizeOutside;
    m_Tracker.m_nHandleSize = 3;
    SyncTracker();
    m_XAlign = ALIGN_NEAR;
    m_YAlign = ALIGN_NEAR;
    UpdateAnchor();
}

// Must follow each change of the corner codes, since the tracker is given its own pair.
void CLine::SyncTracker()
{
    m_Tracker.SetLineCorners(m_StartCorner, m_EndCorner);
}

// The order and widths of the fields are the stored format, so both branches must change together.
void CLine::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_PixelRect.left) << static_cast<int32_t>(m_PixelRect.top)
           << static_cast<int32_t>(m_PixelRect.right) << static_cast<int32_t>(m_PixelRect.bottom);
        ar << static_cast<int32_t>(m_StartCorner) << static_cast<int32_t>(m_EndCorner);
        ar << static_cast<int32_t>(m_StartPoint.x) << static_cast<int32_t>(m_StartPoint.y);
        ar << static_cast<int32_t>(m_EndPoint.x) << static_cast<int32_t>(m_EndPoint.y);
        ar << static_cast<int32_t>(m_Border.style) << static_cast<int32_t>(m_Arrow) << m_ArrowSize;
        for (int v : m_LineReservedInts) ar << static_cast<int32_t>(v);
        for (double v : m_LineReservedDoubles) ar << v;
        ar << m_LineReservedString;
        return;
    }
    // The twelve integers are read in one go: four for the rectangle, two corner codes, four point
    // coordinates, then the border style and the arrow.
    int32_t v[12];
    for (int32_t& x : v) ar >> x;
    m_PixelRect = {v[0], v[1], v[2], v[3]};
    m_StartCorner = v[4];
    m_EndCorner = v[5];
    m_StartPoint = {v[6], v[7]};
    m_EndPoint = {v[8], v[9]};
    m_Border.style = v[10];
    m_Arrow = v[11];
    ar >> m_ArrowSize;
    int32_t i = 0;
    for (int& r : m_LineReservedInts) {
        ar >> i;
        r = i;
    }
    for (double& r : m_LineReservedDoubles) ar >> r;
    ar >> m_LineReservedString;
    // The tracker's corners are not part of the stored fields and are set from the codes just
    // read.
    SyncTracker();
}

void CLine::UpdateAnchor()
{
    // Without a parent there is nothing to measure units against, so the anchor becomes a unit
    // rectangle; UpdatePosition does the same to m_Rect.
    if (!m_pParent) {
        m_Anchor.SetRect(0.0, 0.0, 1.0, 1.0);
        return;
    }
    const CParent& p = *m_pParent;
    KeepIfClose(m_Anchor.left, p.InchesToUnitsX(m_XUnits, m_Rect.left));
    KeepIfClose(m_Anchor.top, p.InchesToUnitsY(m_YUnits, m_Rect.top));
    KeepIfClose(m_Anchor.right, p.InchesToUnitsX(m_XUnits, m_Rect.right));
    KeepIfClose(m_Anchor.bottom, p.InchesToUnitsY(m_YUnits, m_Rect.bottom));
}

// The argument is ignored. Only m_Rect changes here; the pixel points and corner codes keep their
// old values.
void CLine::UpdatePosition(int)
{
    if (!m_pParent) {
        m_Rect.SetRect(0.0, 0.0, 1.0, 1.0);
        return;
    }
    const CParent& p = *m_pParent;
    m_Rect.left = p.UnitsToInchesX(m_XUnits, m_Anchor.left);
    m_Rect.top = p.UnitsToInchesY(m_YUnits, m_Anchor.top);
    m_Rect.right = p.UnitsToInchesX(m_XUnits, m_Anchor.right);
    m_Rect.bottom = p.UnitsToInchesY(m_YUnits, m_Anchor.bottom);
}

// Places the line in the given frame, which must not be null, without touching the element. With
// edges a = 2 and b = 5, near gives 2 to 5, centre 0.5 to 3.5 and far -1 to 2.
void CLine::PlacedX(const CParent* frame, double& left, double& right) const
{
    const double a = frame->UnitsToInchesX(m_XUnits, m_Anchor.left);
    const double b = frame->UnitsToInchesX(m_XUnits, m_Anchor.right);
    switch (m_XAlign) {
    case ALIGN_CENTER: left = a - (b - a) / 2.0; right = a + (b - a) / 2.0; break;
    case ALIGN_FAR: left = a - (b - a); right = a; break;
    default: left = a; right = b; break;
    }
}

void CLine::PlacedY(const CParent* frame, double& top, double& bottom) const
{
    // The difference d - c keeps its sign, so a line that runs upwards stays that way: c = 4 and d
    // = 1 with far alignment give top 7 and bottom 4.
    const double c = frame->UnitsToInchesY(m_YUnits, m_Anchor.top);
    const double d = frame->UnitsToInchesY(m_YUnits, m_Anchor.bottom);
    switch (m_YAlign) {
    case ALIGN_CENTER: top = c - (d - c) / 2.0; bottom = c + (d - c) / 2.0; break;
    case ALIGN_FAR: top = c - (d - c); bottom = c; break;
    default: top = c; bottom = d; break;
    }
}

// A line's alignments stay 0 whatever the caller asks.
void CLine::SetXPlacement(int units, int, double x)
{
    CElement::SetXPlacement(units, ALIGN_NEAR, x);
}

void CLine::SetYPlacement(int units, int, double y)
{
    CElement::SetYPlacement(units, ALIGN_NEAR, y);
}

// Takes a rectangle that may be turned inside out by dragging one end past the other, and works
// out which end stayed in place.
void CLine::SetPixelRect(const CRect& G)
{
    const CRect R = G.Normalized();
    // An unchanged rectangle leaves m_Rect alone, so its inches are not rounded to whole pixels.
    if (R == m_PixelRect) return;
    // The old codes are applied to the rectangle as given, to find the end that did not move. If a
    // line from (100, 100) to (200, 200) has its end dragged to (50, 200), the start still
    // matches; in the normalised rectangle it is now the top right corner, and the end takes the
    // opposite one. If neither end matches, as when the whole line moves, the codes stay.
    const CPoint S = GetRectCorner(G, m_StartCorner);
    const CPoint E = GetRectCorner(G, m_EndCorner);
    if (S == m_StartPoint) {
        m_StartCorner = GetCornerCode(R, m_StartPoint);
        m_EndCorner = GetOppositeCorner(m_StartCorner);
    } else if (E == m_EndPoint) {
        m_EndCorner = GetCornerCode(R, m_EndPoint);
        m_StartCorner = GetOppositeCorner(m_EndCorner);
    }
    m_StartPoint = GetRectCorner(R, m_StartCorner);
    m_EndPoint = GetRectCorner(R, m_EndCorner);
    SyncTracker();
    m_Tracker.ClearLast();
    m_PixelRect = R;
    const double ppi = m_PixelsPerInch;
    // The start goes to left and top even when it lies to the right of the end, so m_Rect may have
    // left greater than right. The anchor is then derived from these inches.
    m_Rect.SetRect(m_StartPoint.x / ppi, m_StartPoint.y / ppi, m_EndPoint.x / ppi, m_EndPoint.y / ppi);
    UpdateAnchor();
}

void CLine::DeriveCornerCodes()
{
    const CRect N = m_Rect.GetPixelRect().Normalized();
    const CPoint start{InchesToPixels(m_Rect.left), InchesToPixels(m_Rect.top)};
    m_StartCorner = GetCornerCode(N, start);
    // Taken as the opposite instead of looked up: a horizontal line has no height, so two corners
    // share each end point and a lookup could not tell them apart.
    m_EndCorner = GetOppositeCorner(m_StartCorner);
    SyncTracker();
}

int CLine::GetArrowExtent() const
{
    return PointsToPixels(m_ArrowSize + m_Border.thickness, m_PixelsPerInch);
}

// Refreshes the stored pixel points and rectangle as well as drawing, and puts back the caller's
// pen and brush at the end.
void CLine::Draw(IDrawingContext& dc)
{
    const CRect P = m_Rect.GetPixelRect().Normalized();
    m_StartPoint = GetRectCorner(P, m_StartCorner);
    m_EndPoint = GetRectCorner(P, m_EndCorner);
    m_PixelRect = P;

    const double ppi = m_PixelsPerInch;
    const bool printing = dc.IsPrinting();
    const int w = PointsToPixels(m_Border.thickness, ppi);
    const int style = m_Border.style;
    const bool knownStyle = style >= STYLE_SOLID && style <= STYLE_DASH_DOT;
    const CPen oldPen = dc.GetPen();
    // With an unknown style no pen is selected, and the caller's pen stays in use.
    if (knownStyle) {
        CPen pen{PenStyle::Solid, w, m_Border.color};
        // On screen a broken style uses a one-pixel pattern pen. In print the pen stays solid at
        // full width, and the dashes are drawn one by one below.
        if (!printing && style != STYLE_SOLID) {
            pen.width = 1;
            pen.style = style == STYLE_DASH ? PenStyle::Dash : style == STYLE_DOT ? PenStyle::Dot : PenStyle::DashDot;
        }
        dc.SelectPen(pen);
    }
    const CBrush oldBrush = dc.SelectBrush({false, m_Border.color});

    // The angle points from the end back to the start, with y counted upwards; distances along it
    // are therefore measured from the arrow tip. For a line running right, the cosine is -1.
    const double D = std::atan2(m_Rect.bottom - m_Rect.top, m_Rect.left - m_Rect.right);
    const double cosD = std::cos(D);
    const double sinD = std::sin(D);
    const CPoint s = m_StartPoint;
    const CPoint e = m_EndPoint;

    if (style == STYLE_SOLID || !printing) {
        dc.DrawLine(s.x, s.y, e.x, e.y);
    } else if (knownStyle) {
        // The sides of m_Rect may be negative, which does not affect the length.
        const double L = std::hypot(m_Rect.Width(), m_Rect.Height());
        // The dash period in inches. Lines at least two pixels wide add three times their
        // thickness so that the gaps stay open: a dashed line of 2 points gets 0.1 + 2 / 24, about
        // 0.183.
        double G = style == STYLE_DASH ? 0.1 : style == STYLE_DOT ? 0.05 : 0.15;
        if (w >= 2) G += m_Border.thickness / 24.0;
        auto at = [&](double d) {
            return CPoint{e.x + Trunc(ppi * d * cosD), e.y - Trunc(sinD * d * ppi)};
        };
        auto segment = [&](double d1, double d2) {
            const CPoint a = at(d1);
            const CPoint b = at(d2);
            dc.DrawLine(a.x, a.y, b.x, b.y);
        };
        // A period that is not positive, or so small that the dashes would
        // run past any sane count, draws the line solid instead.
        if (!(G > 0.0) || !std::isfinite(L) || L / G > kMaxDashes) {
            dc.DrawLine(s.x, s.y, e.x, e.y);
        } else {
            // Steps from the start, at distance L, down to the tip at 0. With L = 0.25 and G = 0.1
            // the dashes cover 0.25 to 0.184, 0.15 to 0.084 and 0.05 to 0; the max keeps the last
            // one from passing the end point.
            for (double d = L; d > 0.0; d -= G) {
                if (style == STYLE_DASH) {
                    segment(d, std::max(0.0, d - 0.66 * G));
                } else if (style == STYLE_DOT) {
                    segment(d, std::max(0.0, d - 0.5 * G));
                } else {
                    // A long dash takes the first half of the period, and a short one lies between
                    // about 66 and 83 percent of it.
                    segment(d, std::max(0.0, d - 0.5 * G));
                    segment(std::max(0.0, d - 0.66 * G), std::max(0.0, d - 0.8333333333333334 * G));
                }
            }
        }
    }

    // Head length in inches and half its width. At 72 points the two back corners P1 and P3 lie
    // one inch behind the tip and a quarter inch to either side, with P2 on the shaft 0.66 inch
    // back as the notch of the barbed head.
    const double H = m_ArrowSize / 72.0;
    const double Q = H / 4.0;
    auto offset = [&](double dx, double dy) {
        return CPoint{e.x + InchesToPixels(dx), e.y - InchesToPixels(dy)};
    };
    const CPoint P1 = offset(H * cosD - Q * sinD, H * sinD + Q * cosD);
    const CPoint P2 = offset(0.66 * H * cosD, 0.66 * H * sinD);
    const CPoint P3 = offset(H * cosD + Q * sinD, H * sinD - Q * cosD);
    if (m_Arrow == ARROW_BARBED) {
        const CPoint pts[4] = {e, P1, P2, P3};
        dc.Polygon(pts, 4);
    } else if (m_Arrow == ARROW_TRIANGLE) {
        const CPoint pts[3] = {e, P1, P3};
        dc.Polygon(pts, 3);
    } else if (m_Arrow == ARROW_OPEN) {
        dc.DrawLine(e.x, e.y, P1.x, P1.y);
        dc.DrawLine(e.x, e.y, P3.x, P3.y);
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// ApplyParameterList reads these entries by position, so the order and the count of eleven must
// match there.
void CLine::FillParameterList(CParList& list)
{
    list.push_back(new CPar("Color", static_cast<int>(m_Border.color)));
    list.push_back(new CPar("Style", m_Border.style, 1.0));
    list.push_back(new CPar("Thickness", m_Border.thickness));
    list.push_back(new CPar("Arrow", m_Arrow, 2.0));
    list.push_back(new CPar("Arrow Size", m_ArrowSize));
    list.push_back(new CPar("X Units", m_XUnits, kXUnitsChoices));
    list.push_back(new CPar("X (start)", m_Anchor.left));
    list.push_back(new CPar("X (end)", m_Anchor.right));
    list.push_back(new CPar("Y Units", m_YUnits, kYUnitsChoices));
    list.push_back(new CPar("Y (start)", m_Anchor.top));
    list.push_back(new CPar("Y (end)", m_Anchor.bottom));
}

void CLine::ApplyParameterList(CParList& list)
{
    RequireParameterList(list, 11, "line");
    m_Border.color = static_cast<COLORREF>(list[0]->GetInt());
    m_Border.style = list[1]->GetInt();
    m_Border.thickness = list[2]->GetDouble();
    m_Arrow = list[3]->GetInt();
    m_ArrowSize = list[4]->GetDouble();
    m_XUnits = list[5]->GetInt();
    m_Anchor.left = list[6]->GetDouble();
    m_Anchor.right = list[7]->GetDouble();
    m_YUnits = list[8]->GetInt();
    m_Anchor.top = list[9]->GetDouble();
    m_Anchor.bottom = list[10]->GetDouble();
    // The edited anchor is turned into inches first, because the corner codes are derived from
    // m_Rect.
    UpdatePosition(0);
    DeriveCornerCodes();
}

// Returns 1 only when the sheet was accepted. The sheet works on copies, so without dialogs or
// after a cancel the element is unchanged and the result is 0.
int CLine::EditProperties()
{
    IElementDialogs* dialogs = GetGraphicsHost().GetElementDialogs();
    if (!dialogs) return 0;
    CLinePropData l{m_Border, m_Arrow, m_ArrowSize};
    CCoordData loc = GetCoordData();
    // For a line the width and height fields carry the end position, not a size, and are read back
    // the same way.
    loc.width = m_Anchor.right;
    loc.height = m_Anchor.bottom;
    if (!dialogs->EditLine(l, loc)) return 0;
    m_Border = l.line;
    m_Arrow = l.arrow;
    m_ArrowSize = l.arrowSize;
    SetCoordData(loc);
    m_Anchor.right = loc.width;
    m_Anchor.bottom = loc.height;
    UpdatePosition(0);
    DeriveCornerCodes();
    return 1;
}
