/*
 * Base behaviour of a page element: storage, border and fill drawing, parameter editing and
 * placement. Two rectangles describe the position: m_Rect in page inches, and m_Anchor in the
 * chosen X and Y units, whose left and top hold the aligned point and whose width and height hold
 * the size. UpdateAnchor derives the anchor from the rectangle after a move, and UpdatePosition
 * derives the rectangle from the anchor after an edit; both need the parent to convert units. Code
 * that changes one must run the matching update, or the two disagree.
 */
#include "graphics/Element.h"

#include "document/Par.h"
#include "graphics/Parent.h"
#include "platform/Archive.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

QEL_IMPLEMENT_SERIAL(CElement, CObject, QEL_VERSIONABLE_SCHEMA | 256);

const char* const kXUnitsChoices = "Graph Size\nGraph Data\nInches From Left\nInches From Right\n";
const char* const kYUnitsChoices = "Graph Size\nGraph Data\nInches From Top\nInches From Bottom\n";
const char* const kXAlignChoices = "Left\nCenter\nRight\n";
const char* const kYAlignChoices = "Top\nCenter\nBottom\n";

// Checks only the first `count` entries, so a longer list passes. A short list or a null entry
// throws before the caller has read a value.
void RequireParameterList(const CParList& list, size_t count, const char* what)
{
    const std::string message = std::string("The parameter list does not match the ") + what + ".";
    if (list.size() < count) throw std::invalid_argument(message);
    for (size_t i = 0; i < count; ++i)
        if (!list[i]) throw std::invalid_argument(message);
}

CFont MakeElementFont(const FontSpec& spec, double pixelsPerInch, int escapement)
{
    constexpr size_t kMaxFaceLength = 31;
    CFont font;
    const std::vector<size_t> starts = Utf8CharacterStarts(spec.face);
    // The limit counts characters, not bytes: starts[31] is the byte offset of the 32nd character,
    // so the cut cannot split a multi-byte character.
    font.face = starts.size() > kMaxFaceLength ? spec.face.substr(0, starts[kMaxFaceLength]) : spec.face;
    font.height = PointsToFontHeight(spec.size, pixelsPerInch);
    font.weight = spec.bold ? 700 : 400;
    font.italic = spec.italic != 0;
    font.underline = spec.underline != 0;
    font.escapement = escapement;
    return font;
}

CPen MakePointsPen(const LineSpec& line, double pixelsPerInch)
{
    return MakePointsPen(line.thickness, pixelsPerInch, line.color);
}

CPen MakePointsPen(double points, double pixelsPerInch, COLORREF color, PenStyle style)
{
    // Thin lines can round to width 0: 0.25 points at 96 pixels per inch is 0.33 pixels.
    return {style, PointsToPixels(points, pixelsPerInch), color};
}

CElement::CElement() : CElement(DRect(1.0, 1.0, 2.0, 2.0), nullptr, 96.0) {}

CElement::CElement(const DRect& rect, CParent* parent, double pixelsPerInch)
    : m_PixelsPerInch(pixelsPerInch), m_pParent(parent)
{
    m_Rect.m_PixelsPerInch = pixelsPerInch;
    // SetEdges copies the edges alone, so the scale carried by the `rect` argument is ignored in
    // favour of pixelsPerInch.
    m_Rect.SetEdges(rect);
    m_Anchor.m_PixelsPerInch = pixelsPerInch;
    // Safe in a constructor: it runs the base version, which is what a new
    // element of any kind starts from.
    CElement::UpdateAnchor();
}

// The order and width of the fields are the stored format, so both branches must change together.
// The parent and the scale are not stored.
void CElement::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Name;
        ar << static_cast<uint16_t>(m_XUnits) << static_cast<uint16_t>(m_XAlign);
        ar << static_cast<uint16_t>(m_YUnits) << static_cast<uint16_t>(m_YAlign);
        ar << m_Border.thickness << static_cast<uint32_t>(m_Border.color) << static_cast<uint32_t>(m_AreaColor);
        ar << static_cast<int32_t>(m_BorderLeft) << static_cast<int32_t>(m_BorderRight)
           << static_cast<int32_t>(m_BorderTop) << static_cast<int32_t>(m_BorderBottom)
           << static_cast<int32_t>(m_FillArea);
        for (int v : m_ReservedInts) ar << static_cast<int32_t>(v);
        for (double v : m_ReservedDoubles) ar << v;
        ar << m_ReservedString;
    } else {
        // Values are read into locals of the stored width, because the stream operator takes its
        // size from the variable's type.
        uint16_t u16 = 0;
        ar >> m_Name;
        ar >> u16;
        m_XUnits = u16;
        ar >> u16;
        m_XAlign = u16;
        ar >> u16;
        m_YUnits = u16;
        ar >> u16;
        m_YAlign = u16;
        uint32_t c = 0;
        ar >> m_Border.thickness >> c;
        m_Border.color = c;
        ar >> c;
        m_AreaColor = c;
        int32_t i = 0;
        // Same order as the five values were written in.
        int* flags[5] = {&m_BorderLeft, &m_BorderRight, &m_BorderTop, &m_BorderBottom, &m_FillArea};
        for (int* f : flags) {
            ar >> i;
            *f = i;
        }
        // The reserved values are read back and kept, so loading and saving again preserves them.
        for (int& v : m_ReservedInts) {
            ar >> i;
            v = i;
        }
        for (double& v : m_ReservedDoubles) ar >> v;
        ar >> m_ReservedString;
    }
    // The anchor is stored as well as the rectangle, so loading needs no parent to convert units.
    m_Rect.Serialize(ar);
    m_Anchor.Serialize(ar);
}

void CElement::SetParent(CParent* parent)
{
    m_pParent = parent;
    // The element stays where it is on the page; its anchor is restated in the new parent's units.
    // With a null parent the anchor becomes the 0 to 1 square.
    UpdateAnchor();
}

void CElement::SetRect(const DRect& rect)
{
    m_Rect.SetEdges(rect);
    UpdateAnchor();
}

void CElement::SetPixelRect(const CRect& rect)
{
    m_Rect.SetPixelRect(rect);
    UpdateAnchor();
}

void CElement::Draw(IDrawingContext& dc)
{
    const CPen pen = MakePointsPen(m_Border, m_Rect.m_PixelsPerInch);
    // The border lines are moved inward by half the pen so that thick borders stay within the
    // rectangle: a pen 5 wide moves each edge by 2.
    const int half = pen.width / 2;
    CRect r = m_Rect.GetPixelRect();
    r = {r.left + half, r.top + half, r.right - half, r.bottom - half};
    const CPen oldPen = dc.SelectPen(pen);
    // Filled before the lines are drawn, so that the border lies over the fill.
    if (m_FillArea) dc.FillRect({r.left, r.top, r.right + 1, r.bottom + 1}, m_AreaColor);
    if (m_BorderLeft) dc.DrawLine(r.left, r.bottom, r.left, r.top);
    if (m_BorderTop) dc.DrawLine(r.left, r.top, r.right, r.top);
    if (m_BorderRight) dc.DrawLine(r.right, r.top, r.right, r.bottom);
    if (m_BorderBottom) dc.DrawLine(r.right, r.bottom, r.left, r.bottom);
    dc.SelectPen(oldPen);
}

// Three copies of the scale must agree: the rectangles convert with their own, InchesToPixels with
// the element's. The inches themselves do not change.
void CElement::SetScale(double pixelsPerInch)
{
    m_PixelsPerInch = pixelsPerInch;
    m_Rect.m_PixelsPerInch = pixelsPerInch;
    m_Anchor.m_PixelsPerInch = pixelsPerInch;
}

void CElement::ScaleFonts(double) {}

bool CElement::IsXInches() const
{
    return m_XUnits == UNITS_INCHES_LEFT || m_XUnits == UNITS_INCHES_RIGHT;
}

// The vertical units are tested against the same two constants as the horizontal ones.
bool CElement::IsYInches() const
{
    return m_YUnits == UNITS_INCHES_LEFT || m_YUnits == UNITS_INCHES_RIGHT;
}

// The order is a contract with ApplyParameterList, which reads these entries by index 0 to 15.
// Inserting an entry here means renumbering there.
void CElement::FillParameterList(CParList& list)
{
    list.push_back(new CPar("Border thickness", m_Border.thickness));
    list.push_back(new CPar("Border color", static_cast<int>(m_Border.color)));
    list.push_back(new CPar("Border left", static_cast<short>(m_BorderLeft), nullptr));
    list.push_back(new CPar("Border right", static_cast<short>(m_BorderRight), nullptr));
    list.push_back(new CPar("Border top", static_cast<short>(m_BorderTop), nullptr));
    list.push_back(new CPar("Border bottom", static_cast<short>(m_BorderBottom), nullptr));
    list.push_back(new CPar("Fill area", static_cast<short>(m_FillArea), nullptr));
    list.push_back(new CPar("Area color", static_cast<int>(m_AreaColor)));
    list.push_back(new CPar("X Units", m_XUnits, kXUnitsChoices));
    list.push_back(new CPar("X", m_Anchor.left));
    list.push_back(new CPar("X Corresp. to", m_XAlign, kXAlignChoices));
    list.push_back(new CPar("Width", std::fabs(m_Anchor.Width())));
    list.push_back(new CPar("Y Units", m_YUnits, kYUnitsChoices));
    list.push_back(new CPar("Y", m_Anchor.top));
    list.push_back(new CPar("Y Corresp. to", m_YAlign, kYAlignChoices));
    // The list shows the height without its sign, which is negative where the units count upward,
    // so the sign is kept for ApplyParameterList. A top of 80 and bottom of 30 shows 50; with the
    // top edited to 90, the bottom becomes 40.
    m_HeightSign = m_Anchor.Height() < 0.0 ? -1.0 : 1.0;
    list.push_back(new CPar("Height", std::fabs(m_Anchor.Height())));
}

namespace {

CPar& Entry(CParList& list, size_t i)
{
    return *list[i];
}

} // namespace

void CElement::ApplyParameterList(CParList& list)
{
    // Checked first, so that a mismatched list changes neither the element nor the undo state.
    RequireParameterList(list, 16, "element");
    // The snapshot must precede the assignments, or it would hold the new values.
    if (m_pParent && m_pParent->GetKind() == KIND_BLOCK) m_pParent->SaveUndoSnapshot(0);
    m_Border.thickness = Entry(list, 0).GetDouble();
    m_Border.color = static_cast<COLORREF>(Entry(list, 1).GetInt());
    m_BorderLeft = Entry(list, 2).GetInt();
    m_BorderRight = Entry(list, 3).GetInt();
    m_BorderTop = Entry(list, 4).GetInt();
    m_BorderBottom = Entry(list, 5).GetInt();
    m_FillArea = Entry(list, 6).GetInt();
    m_AreaColor = static_cast<COLORREF>(Entry(list, 7).GetInt());
    m_XUnits = Entry(list, 8).GetInt();
    m_Anchor.left = Entry(list, 9).GetDouble();
    m_XAlign = Entry(list, 10).GetInt();
    // Relies on the left value having just been set from entry 9, since the list holds a width and
    // not a right edge.
    m_Anchor.right = m_Anchor.left + Entry(list, 11).GetDouble();
    m_YUnits = Entry(list, 12).GetInt();
    m_Anchor.top = Entry(list, 13).GetDouble();
    m_YAlign = Entry(list, 14).GetInt();
    m_Anchor.bottom = m_Anchor.top + Entry(list, 15).GetDouble() * m_HeightSign;
    UpdatePosition(0);
}

CRect CElement::GetPixelRect()
{
    return m_Rect.GetPixelRect();
}

CRect CElement::GetBoundingPixelRect()
{
    // Places the element afresh from its anchor in the parent's present units, instead of using
    // m_Rect. Normalising then orders the edges of a rectangle with negative width or height.
    // Without a parent the getters return the edges of m_Rect.
    const DRect placed(GetLeft(m_pParent), GetTop(m_pParent), GetRight(m_pParent), GetBottom(m_pParent),
                       m_PixelsPerInch);
    return placed.GetPixelRect().Normalized();
}

CRect CElement::GetHitRect()
{
    // The qualified name calls this class's version even where a derived class overrides
    // GetPixelRect.
    return CElement::GetPixelRect();
}

// Moves x and y to the aligned point before converting them. If units were plain inches from the
// left, a centred rectangle from 2 to 6 would give an anchor from 4 to 8: the centre, then the
// centre plus the width.
void CElement::UpdateAnchor()
{
    if (!m_pParent) {
        m_Anchor.SetRect(0.0, 0.0, 1.0, 1.0);
        return;
    }
    const DRect& r = m_Rect;
    double x = r.left;
    if (m_XAlign == ALIGN_CENTER) x += r.Width() / 2.0;
    if (m_XAlign == ALIGN_FAR) x += r.Width();
    double y = r.top;
    if (m_YAlign == ALIGN_CENTER) y += r.Height() / 2.0;
    if (m_YAlign == ALIGN_FAR) y += r.Height();
    const CParent& p = *m_pParent;
    KeepIfClose(m_Anchor.left, p.InchesToUnitsX(m_XUnits, x));
    KeepIfClose(m_Anchor.top, p.InchesToUnitsY(m_YUnits, y));
    // The size is the difference of the two converted edges, so a constant offset in the units
    // cancels out. The left anchor must be updated first, as it is the base of the sum.
    KeepIfClose(m_Anchor.right,
                m_Anchor.left + p.InchesToUnitsX(m_XUnits, r.right) - p.InchesToUnitsX(m_XUnits, r.left));
    KeepIfClose(m_Anchor.bottom,
                m_Anchor.top + p.InchesToUnitsY(m_YUnits, r.bottom) - p.InchesToUnitsY(m_YUnits, r.top));
}

// Converting to inches and back leaves tiny rounding errors; keeping the stored value stops a
// typed 0.3 from drifting. The tolerance is relative but at least 1e-9: for 1000 it is 1e-6.
void CElement::KeepIfClose(double& stored, double computed)
{
    const double scale = std::max({1.0, std::fabs(stored), std::fabs(computed)});
    // Negated so that a NaN on either side fails the test and the computed value is taken.
    if (!(std::fabs(stored - computed) <= 1e-9 * scale)) stored = computed;
}

// The reverse of UpdateAnchor: a centred anchor from 4 to 8 inches gives width 4 and the rectangle
// 2 to 6.
void CElement::UpdatePosition(int)
{
    if (!m_pParent) {
        m_Rect.SetRect(0.0, 0.0, 1.0, 1.0);
        return;
    }
    const CParent& p = *m_pParent;
    const double a = p.UnitsToInchesX(m_XUnits, m_Anchor.left);
    const double b = p.UnitsToInchesX(m_XUnits, m_Anchor.right);
    const double c = p.UnitsToInchesY(m_YUnits, m_Anchor.top);
    const double d = p.UnitsToInchesY(m_YUnits, m_Anchor.bottom);
    // A derived class can hold its own width or height, each by itself; the anchor then sets only
    // the position.
    const double w = KeepsWidthOnUpdate() ? KeptWidth() : b - a;
    const double h = KeepsHeightOnUpdate() ? KeptHeight() : d - c;
    switch (m_XAlign) {
    case ALIGN_NEAR: m_Rect.left = a; m_Rect.right = a + w; break;
    case ALIGN_CENTER: m_Rect.left = a - w / 2.0; m_Rect.right = a + w / 2.0; break;
    case ALIGN_FAR: m_Rect.right = a; m_Rect.left = a - w; break;
    // An unknown alignment leaves the old edges in place, whereas PlacedX and PlacedY treat it as
    // near.
    default: break;
    }
    switch (m_YAlign) {
    case ALIGN_NEAR: m_Rect.top = c; m_Rect.bottom = c + h; break;
    case ALIGN_CENTER: m_Rect.top = c - h / 2.0; m_Rect.bottom = c + h / 2.0; break;
    case ALIGN_FAR: m_Rect.bottom = c; m_Rect.top = c - h; break;
    default: break;
    }
}

CRectPropData CElement::GetRectPropData() const
{
    CRectPropData d;
    d.border = m_Border;
    d.areaColor = m_AreaColor;
    d.fillArea = m_FillArea;
    d.borderLeft = m_BorderLeft;
    d.borderRight = m_BorderRight;
    d.borderTop = m_BorderTop;
    d.borderBottom = m_BorderBottom;
    return d;
}

void CElement::SetRectPropData(const CRectPropData& d)
{
    m_Border = d.border;
    m_AreaColor = d.areaColor;
    m_FillArea = d.fillArea;
    m_BorderLeft = d.borderLeft;
    m_BorderRight = d.borderRight;
    m_BorderTop = d.borderTop;
    m_BorderBottom = d.borderBottom;
}

// Leaves the width, height and ySign to the caller; EditProperties fills them in.
CCoordData CElement::GetCoordData()
{
    CCoordData d;
    d.element = this;
    d.xAlign = m_XAlign;
    d.xUnits = m_XUnits;
    d.yAlign = m_YAlign;
    d.yUnits = m_YUnits;
    d.x = m_Anchor.left;
    d.y = m_Anchor.top;
    return d;
}

// Sets only the aligned point. The anchor's right and bottom keep their old values, so the caller
// must reset them and then call UpdatePosition, as EditProperties does.
void CElement::SetCoordData(const CCoordData& d)
{
    m_XAlign = d.xAlign;
    m_XUnits = d.xUnits;
    m_YAlign = d.yAlign;
    m_YUnits = d.yUnits;
    m_Anchor.left = d.x;
    m_Anchor.top = d.y;
}

int CElement::EditProperties()
{
    IElementDialogs* dialogs = GetGraphicsHost().GetElementDialogs();
    if (!dialogs) return 0;
    // The dialog edits copies, so a cancel returns 0 with the element unchanged.
    CRectPropData border = GetRectPropData();
    CCoordData loc = GetCoordData();
    loc.width = m_Anchor.Width();
    // The height is edited as a positive number, with its sign carried beside it and put back when
    // the bottom is computed.
    loc.height = std::fabs(m_Anchor.Height());
    loc.ySign = m_Anchor.Height() < 0.0 ? -1.0 : 1.0;
    if (!dialogs->EditRectangle(border, loc)) return 0;
    SetRectPropData(border);
    SetCoordData(loc);
    m_Anchor.right = loc.x + loc.width;
    m_Anchor.bottom = loc.y + loc.height * loc.ySign;
    UpdatePosition(0);
    return 1;
}

void CElement::SetXPlacement(int units, int align, double x)
{
    m_XAlign = align;
    m_XUnits = units;
    // Read before left changes, because the width is derived from both edges. It is carried over
    // as a number and not converted: 2 in the old units stays 2 in the new ones.
    const double width = m_Anchor.Width();
    m_Anchor.left = x;
    m_Anchor.right = x + width;
    UpdatePosition(0);
}

void CElement::SetYPlacement(int units, int align, double y)
{
    m_YAlign = align;
    m_YUnits = units;
    // The height is signed, so an anchor whose bottom is below its top in value stays that way
    // round.
    const double height = m_Anchor.Height();
    m_Anchor.top = y;
    m_Anchor.bottom = y + height;
    UpdatePosition(0);
}

// Computes the horizontal edges within a given frame, without touching m_Rect. The frame must not
// be null; GetLeft and GetRight handle that case before calling.
void CElement::PlacedX(const CParent* frame, double& left, double& right) const
{
    const double a = frame->UnitsToInchesX(m_XUnits, m_Anchor.left);
    const double b = frame->UnitsToInchesX(m_XUnits, m_Anchor.right);
    const double w = KeepsSizeInFrame() ? KeptWidth() : b - a;
    switch (m_XAlign) {
    case ALIGN_CENTER: left = a - w / 2.0; right = a + w / 2.0; break;
    case ALIGN_FAR: left = a - w; right = a; break;
    default: left = a; right = a + w; break;
    }
}

void CElement::PlacedY(const CParent* frame, double& top, double& bottom) const
{
    const double c = frame->UnitsToInchesY(m_YUnits, m_Anchor.top);
    const double d = frame->UnitsToInchesY(m_YUnits, m_Anchor.bottom);
    // One switch, KeepsSizeInFrame, governs both width and height here, unlike the separate ones
    // in UpdatePosition.
    const double h = KeepsSizeInFrame() ? KeptHeight() : d - c;
    switch (m_YAlign) {
    case ALIGN_CENTER: top = c - h / 2.0; bottom = c + h / 2.0; break;
    case ALIGN_FAR: top = c - h; bottom = c; break;
    default: top = c; bottom = c + h; break;
    }
}

double CElement::GetLeft(const CParent* frame) const
{
    // Without a frame the stored page position is the answer; with one, the edge is worked out
    // from the anchor on each call.
    if (!frame) return m_Rect.left;
    double l = 0, r = 0;
    PlacedX(frame, l, r);
    return l;
}

double CElement::GetRight(const CParent* frame) const
{
    if (!frame) return m_Rect.right;
    double l = 0, r = 0;
    PlacedX(frame, l, r);
    return r;
}

double CElement::GetTop(const CParent* frame) const
{
    if (!frame) return m_Rect.top;
    double t = 0, b = 0;
    PlacedY(frame, t, b);
    return t;
}

double CElement::GetBottom(const CParent* frame) const
{
    if (!frame) return m_Rect.bottom;
    double t = 0, b = 0;
    PlacedY(frame, t, b);
    return b;
}

int CElement::InchesToPixels(double inches) const
{
    return InchesToPixelsAt(inches, m_PixelsPerInch);
}

double CElement::PixelsToInches(int pixels) const
{
    // Not rounded, so InchesToPixels can turn the result back into the same pixel count at an
    // unchanged scale.
    return pixels / m_PixelsPerInch;
}
