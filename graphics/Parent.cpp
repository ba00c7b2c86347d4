/*
 * Keeps an ordered list of owned children, converts their placement units to inches and back, and
 * finds the size at which this parent and the children sticking out of it fill a given area. The
 * list order is the drawing order, so hit testing walks it backwards. A move through SetRect,
 * SetPixelRect or UpdatePosition is passed on by RePlaceChildren, while the extent methods only
 * borrow m_Rect for a trial rectangle and put it back. FitToRect searches for a width and a height
 * by bisection over those extents and then commits the result with SetRect.
 */
#include "graphics/Parent.h"

#include "graphics/ElementClasses.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

QEL_IMPLEMENT_SERIAL(CParent, CElement, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

// Children thinner or lower than this are hit this far around them.
constexpr int kHitMargin = 6;
constexpr double kFitTolerance = 0.001;
constexpr int kMaxHalvings = 100;

} // namespace

CParent::CParent() : CParent(DRect(3.0, 3.0, 5.0, 4.0), nullptr, 96.0) {}

CParent::CParent(const DRect& rect, CParent* parent, double pixelsPerInch)
    : CElement(rect, parent, pixelsPerInch)
{
    m_MetafileMode = 0;
    m_DataRect.m_PixelsPerInch = pixelsPerInch;
}

CParent::~CParent()
{
    // Deletes what is still in the list; a child handed back through RemoveChild is no longer
    // there and survives.
    DeleteChildren();
}

void CParent::DeleteChildren()
{
    for (CElement* child : m_Children) delete child;
    m_Children.clear();
}

// Reading follows the order of writing: element part, data rectangle, children, selected index. A
// field added to one branch needs its match at the same place in the other.
void CParent::SerializeParentPart(CArchive& ar)
{
    CElement::Serialize(ar);
    m_DataRect.Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObjectArray(m_Children);
        ar << static_cast<int32_t>(m_SelectedChild);
        return;
    }
    EnsureElementClassesLinked();
    DeleteChildren();
    // Children read before an error stay owned by this parent; the places
    // of those not read are dropped, so no caller meets a null child.
    try {
        ar.ReadObjectArray(m_Children);
    } catch (...) {
        std::erase(m_Children, nullptr);
        throw;
    }
    std::erase(m_Children, nullptr);
    int32_t selected = 0;
    ar >> selected;
    m_SelectedChild = selected;
    for (CElement* child : m_Children) {
        // The link to this parent comes first, so that the child has its frame when UpdatePosition
        // places it.
        child->SetParent(this);
        child->UpdatePosition(0);
    }
}

void CParent::Serialize(CArchive& ar)
{
    SerializeParentPart(ar);
}

void CParent::RePlaceChildren()
{
    for (CElement* child : m_Children) child->UpdatePosition(1);
}

// Children placed against this parent's rectangle follow it when it moves;
// an unmoved parent leaves them as they are.
void CParent::UpdatePosition(int flag)
{
    const double before[4] = {m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom};
    CElement::UpdatePosition(flag);
    const double after[4] = {m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom};
    // The bytes are compared, so even a change from 0.0 to -0.0 counts as a move, while an
    // unchanged NaN does not.
    if (std::memcmp(before, after, sizeof before) != 0) RePlaceChildren();
}

void CParent::SetRect(const DRect& rect)
{
    CElement::SetRect(rect);
    // Unlike UpdatePosition this does not compare, so the children are placed again even when the
    // rectangle is the same.
    RePlaceChildren();
}

void CParent::SetPixelRect(const CRect& rect)
{
    CElement::SetPixelRect(rect);
    RePlaceChildren();
}

void CParent::Draw(IDrawingContext& dc)
{
    CElement::Draw(dc);
    // The parent is drawn first and lies beneath its children; a later child covers an earlier
    // one.
    for (CElement* child : m_Children) child->Draw(dc);
}

void CParent::SetScale(double pixelsPerInch)
{
    CElement::SetScale(pixelsPerInch);
    // The data rectangle holds its own copy of the resolution, which has to change along with the
    // element's.
    m_DataRect.m_PixelsPerInch = pixelsPerInch;
    for (CElement* child : m_Children) child->SetScale(pixelsPerInch);
}

void CParent::ScaleFonts(double factor)
{
    for (CElement* child : m_Children) child->ScaleFonts(factor);
}

void CParent::ExpandToken(const std::string&, std::string&) {}

void CParent::AddChild(CElement* child, int select)
{
    if (!child) return;
    // Appending puts the new child on top of the others.
    m_Children.push_back(child);
    if (select) m_SelectedChild = GetChildCount() - 1;
}

void CParent::RemoveChild(CElement* child)
{
    auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it != m_Children.end()) m_Children.erase(it);
    // Erasing shifts the later indices, so the selection goes to this parent instead of keeping an
    // old index.
    m_SelectedChild = -1;
}

void CParent::MoveChildToBack(CElement* child)
{
    auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it == m_Children.end()) return;
    m_Children.erase(it);
    // Index 0 is drawn first and so lies behind the rest. The moved child becomes the selected
    // one.
    m_Children.insert(m_Children.begin(), child);
    m_SelectedChild = 0;
}

void CParent::MoveChildToFront(CElement* child)
{
    auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it == m_Children.end()) return;
    m_Children.erase(it);
    m_Children.push_back(child);
    m_SelectedChild = GetChildCount() - 1;
}

CElement* CParent::HitTest(CPoint p)
{
    // Runs from the last drawn to the first, so the topmost child wins where several overlap. A
    // hit also sets m_SelectedChild; a miss on everything leaves it alone.
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        CRect r = m_Children[static_cast<size_t>(i)]->GetHitRect().Normalized();
        // A vertical line from x = 10 to 14 is hit from 4 to 20. The rectangle is normalized
        // before this, as a reversed one would have a negative width and pass for thin.
        if (r.Width() < kHitMargin) r = {r.left - kHitMargin, r.top, r.right + kHitMargin, r.bottom};
        if (r.Height() < kHitMargin) r = {r.left, r.top - kHitMargin, r.right, r.bottom + kHitMargin};
        if (r.Contains(p)) {
            m_SelectedChild = i;
            return m_Children[static_cast<size_t>(i)];
        }
    }
    if (GetPixelRect().Contains(p)) {
        m_SelectedChild = -1;
        return this;
    }
    return nullptr;
}

// Unit codes are compared unsigned: negative codes act like codes above 3.
double CParent::UnitsToInchesX(int units, double v) const
{
    const DRect& P = m_Rect;
    const DRect& D = m_DataRect;
    const double W = P.Width();
    switch (static_cast<unsigned>(units)) {
    case UNITS_GRAPH_SIZE: return P.left + v * W;
    case UNITS_GRAPH_DATA: return D.Width() == 0.0 ? P.left : P.left + W * (v - D.left) / D.Width();
    case UNITS_INCHES_LEFT: return P.left + v;
    case UNITS_INCHES_RIGHT: return P.right + v;
    default: return 0.0;
    }
}

// Inverse of UnitsToInchesX. A parent without width has no position to recover, so the start of
// the range is returned.
double CParent::InchesToUnitsX(int units, double x) const
{
    const DRect& P = m_Rect;
    const DRect& D = m_DataRect;
    const double W = P.Width();
    switch (static_cast<unsigned>(units)) {
    case UNITS_GRAPH_SIZE: return W == 0.0 ? 0.0 : (x - P.left) / W;
    case UNITS_GRAPH_DATA: return W == 0.0 ? D.left : D.left + D.Width() * (x - P.left) / W;
    case UNITS_INCHES_LEFT: return x - P.left;
    case UNITS_INCHES_RIGHT: return x - P.right;
    default: return 0.0;
    }
}

// Inches grow downwards but unit values grow upwards, hence the minus signs: with the parent from
// 3 to 4 in, graph size 0.25 gives 3.75. Data units need no minus, because the default data
// rectangle has top 1 and bottom 0 and its negative height turns the axis.
double CParent::UnitsToInchesY(int units, double v) const
{
    const DRect& P = m_Rect;
    const DRect& D = m_DataRect;
    const double H = P.Height();
    switch (static_cast<unsigned>(units)) {
    case UNITS_GRAPH_SIZE: return P.bottom - v * H;
    case UNITS_GRAPH_DATA: return D.Height() == 0.0 ? P.bottom : P.bottom + H * (v - D.bottom) / D.Height();
    case UNITS_INCHES_LEFT: return P.top - v;
    case UNITS_INCHES_RIGHT: return P.bottom - v;
    default: return 0.0;
    }
}

double CParent::InchesToUnitsY(int units, double y) const
{
    const DRect& P = m_Rect;
    const DRect& D = m_DataRect;
    const double H = P.Height();
    switch (static_cast<unsigned>(units)) {
    case UNITS_GRAPH_SIZE: return H == 0.0 ? 0.0 : (P.bottom - y) / H;
    case UNITS_GRAPH_DATA: return H == 0.0 ? D.bottom : D.bottom + D.Height() * (y - P.bottom) / H;
    case UNITS_INCHES_LEFT: return P.top - y;
    case UNITS_INCHES_RIGHT: return P.bottom - y;
    default: return 0.0;
    }
}

// Width of the widest shown child sized in inches. Such a child does not shrink with the parent,
// so FindInnerWidth uses this as its lower bound.
double CParent::GetMaxFixedWidth() const
{
    double m = 0.0;
    for (const CElement* child : m_Children)
        if (child->m_Shown && child->IsXInches()) m = std::max(m, child->GetRight(this) - child->GetLeft(this));
    return m;
}

double CParent::GetMaxFixedHeight() const
{
    double m = 0.0;
    for (const CElement* child : m_Children)
        if (child->m_Shown && child->IsYInches()) m = std::max(m, child->GetBottom(this) - child->GetTop(this));
    return m;
}

CRect CParent::GetTotalPixelRect()
{
    CRect total = GetPixelRect();
    for (CElement* child : m_Children) {
        // Nested parents are asked for their total, so that grandchildren sticking out further are
        // included.
        auto* parent = dynamic_cast<CParent*>(child);
        const CRect r = parent ? parent->GetTotalPixelRect() : child->GetPixelRect();
        total.left = std::min(total.left, r.left);
        total.top = std::min(total.top, r.top);
        total.right = std::max(total.right, r.right);
        total.bottom = std::max(total.bottom, r.bottom);
    }
    return total;
}

double CParent::GetHorzExtent(const DRect& trial, double& overLeft, double& overRight)
{
    const DRect saved = m_Rect;
    // The children work out their edges from this parent's rectangle, so the trial one has to
    // stand in m_Rect while they are asked. The overhangs cannot be negative: a trial from 0 to 10
    // with a child from -0.5 to 10.2 gives 0.5, 0.2 and an extent of 10.7.
    m_Rect = trial;
    double minLeft = trial.left;
    double maxRight = trial.right;
    const double W = trial.Width();
    for (const CElement* child : m_Children) {
        if (!child->m_Shown) continue;
        const double L = child->GetLeft(this);
        const double R = child->GetRight(this);
        // A fixed child at least as wide as the trial is left out, since it would stick out
        // however the parent is placed. The negated test also leaves out a NaN width.
        if (child->IsXInches() && !(std::fabs(R - L) < W)) continue;
        minLeft = std::min(minLeft, L);
        maxRight = std::max(maxRight, R);
    }
    overLeft = trial.left - minLeft;
    overRight = maxRight - trial.right;
    m_Rect = saved;
    return maxRight - minLeft;
}

double CParent::GetVertExtent(const DRect& trial, double& overTop, double& overBottom)
{
    const DRect saved = m_Rect;
    m_Rect = trial;
    double minTop = trial.top;
    double maxBottom = trial.bottom;
    const double H = trial.Height();
    for (const CElement* child : m_Children) {
        if (!child->m_Shown) continue;
        const double T = child->GetTop(this);
        const double B = child->GetBottom(this);
        if (child->IsYInches() && !(std::fabs(B - T) < H)) continue;
        minTop = std::min(minTop, T);
        maxBottom = std::max(maxBottom, B);
    }
    overTop = trial.top - minTop;
    overBottom = maxBottom - trial.bottom;
    m_Rect = saved;
    return maxBottom - minTop;
}

namespace {

// Bisection shared by both axes: the own size whose extent is the wanted one.
template <typename Extent>
double FindInnerSize(double wanted, double fixedMax, Extent extent)
{
    if (wanted <= kFitTolerance) return kFitTolerance;
    // Within 0.1 percent of the largest fixed child there is nothing to search; extent is not
    // called, so the overhangs stay at the zeros set by the caller.
    if (wanted <= 1.001 * fixedMax) return fixedMax;
    if (std::fabs(extent(wanted) - wanted) <= kFitTolerance) return wanted;
    // Bisection relies on the extent growing with the size. If it is 1.2 times the size and 6 is
    // wanted, the middles go 3, 4.5, 5.25 and on towards 5.
    double lo = fixedMax;
    double hi = wanted;
    double mid = (lo + hi) / 2.0;
    double e = extent(mid);
    for (int n = 0; std::fabs(e - wanted) > kFitTolerance && std::fabs(hi - lo) > kFitTolerance && n < kMaxHalvings;
         ++n) {
        if (e >= wanted)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2.0;
        e = extent(mid);
    }
    mid = (lo + hi) / 2.0;
    // The result is dropped on purpose: the call leaves the caller's overhangs matching the size
    // that is returned.
    extent(mid);
    return mid;
}

} // namespace

double CParent::FindInnerWidth(double wanted, double& overLeft, double& overRight)
{
    overLeft = overRight = 0.0;
    DRect trial = m_Rect;
    // Each trial keeps the left edge and moves the right one; the overhangs are filled in as a
    // side effect of the search.
    return FindInnerSize(wanted, GetMaxFixedWidth(), [&](double w) {
        trial.right = trial.left + w;
        return GetHorzExtent(trial, overLeft, overRight);
    });
}

double CParent::FindInnerHeight(double wanted, double& overTop, double& overBottom)
{
    overTop = overBottom = 0.0;
    DRect trial = m_Rect;
    return FindInnerSize(wanted, GetMaxFixedHeight(), [&](double h) {
        trial.bottom = trial.top + h;
        return GetVertExtent(trial, overTop, overBottom);
    });
}

void CParent::FitToRect(DRect& r)
{
    double oL = 0, oR = 0, oT = 0, oB = 0;
    const double w = FindInnerWidth(r.Width(), oL, oR);
    const double h = FindInnerHeight(r.Height(), oT, oB);
    // The overhang moves the inner rectangle inwards: for a width of 6 with w = 5 and oL = 0.4 it
    // runs from 0.4 to 5.4, leaving 0.6 for the right side. Both searches must come before this,
    // as they read the outer size from r.
    r.left += oL;
    r.top += oT;
    r.right = r.left + w;
    r.bottom = r.top + h;
    SetRect(r);
}
