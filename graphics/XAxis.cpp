/*
 * Draws the horizontal axis of a graph and works out how much room it needs. The range comes from
 * the parent's data rectangle or from fixed limits, is multiplied by a factor and then mapped
 * linearly to pixels between the left and right edges. UpdateLayout estimates the size of numbers
 * and label, which gives the axis its height and side margins; UpdatePosition then places it by
 * its anchor, and Draw chooses the ticks again for the current range. The rectangle takes its
 * width from the parent, while the anchor holds the vertical place and height in the chosen units.
 */
#include "graphics/XAxis.h"

#include "platform/Helpers.h"
#include "document/Par.h"
#include "graphics/Graph.h"
#include "platform/Archive.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <climits>
#include <cmath>

QEL_IMPLEMENT_SERIAL(CXAxis, CAxis, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

constexpr COLORREF kHiddenLabelColor = MakeColor(192, 192, 192);
constexpr double kAxisHeight = 0.3; // inches, until the layout sets it
constexpr const char* kBottomOnlyChoices = "Never\nAlways\nBottom graph only";

// Text widths are estimated per character, so bytes of multi-byte UTF-8 characters must not be
// counted singly.
int CharCount(const std::string& s)
{
    return static_cast<int>(CountUtf8Characters(s));
}

} // namespace

CXAxis::CXAxis() : CXAxis(DRect(1.0, 1.0, 3.0, 2.0), nullptr, 96.0) {}

CXAxis::CXAxis(const DRect& rect, CParent* parent, double pixelsPerInch) : CAxis(rect, parent, pixelsPerInch)
{
    m_Label = "Time (sec)";
    m_ShowLabel = SHOW_EDGE_ONLY;
    m_MajorStep = 50.0;
    m_MinorStep = 10.0;
    m_Minimum = 0.0;
    m_Maximum = 100.0;
    m_XUnits = UNITS_GRAPH_SIZE;
    m_YUnits = UNITS_INCHES_RIGHT;
    m_XAlign = ALIGN_NEAR;
    m_YAlign = ALIGN_NEAR;
    // With a parent the axis starts along the graph's lower edge and takes over its data range;
    // the fixed values above serve an axis without one.
    if (parent) {
        m_Rect.left = parent->m_Rect.left;
        m_Rect.right = parent->m_Rect.right;
        m_Rect.top = parent->m_Rect.bottom;
        m_Rect.bottom = m_Rect.top + kAxisHeight;
        m_Minimum = parent->m_DataRect.left;
        m_Maximum = parent->m_DataRect.right;
    }
    UpdatePen();
    CreateFonts(1);
}

// An axis without a graph counts as being in the edge cell.
bool CXAxis::InEdgeCell() const
{
    const CGraph* graph = GetGraph();
    return !graph || graph->m_InLastRow != 0;
}

// The same sequence serves reading and writing, so its order is the file format: a field added in
// the middle would shift all that follow.
void CXAxis::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    SerializeLabelPart(ar);
    SerializeScalePart(ar);
    ExchangeField(ar, m_TicksNumerics);
    for (int& v : m_XReservedInts) ExchangeField(ar, v);
    SerializeReservedTail(ar);
    if (ar.IsLoading()) {
        UpdatePen();
        CreateFonts(0);
    }
}

// Automatic limits are refreshed from the parent and stored unmultiplied; only the results carry
// the factor. Data from 0 to 2 with a factor of 1000 gives 0 and 2000. The two results may be
// equal, so callers must check before dividing.
void CXAxis::ResolveRange(double& lo, double& hi)
{
    if (m_pParent) {
        if (m_MinimumAuto) m_Minimum = m_pParent->m_DataRect.left;
        if (m_MaximumAuto) m_Maximum = m_pParent->m_DataRect.right;
    }
    lo = m_Minimum * m_MultiplyBy;
    hi = m_Maximum * m_MultiplyBy;
}

void CXAxis::ComputeTicks()
{
    ChooseSteps(m_Minimum * m_MultiplyBy, m_Maximum * m_MultiplyBy);
    if (m_IntegerTicks && std::fabs(m_Maximum - m_Minimum) <= kMaxAxisTicks) {
        m_FirstMajorTick = std::ceil(m_Minimum);
        m_MajorStep = 1.0;
    }
}

// A label wider than the axis sticks out by half the difference on each side: 300 pixels over an
// axis of 200 gives 50, so with numbers reaching out 12 the margin is 51. A shorter label gives a
// negative value, and the numbers decide.
void CXAxis::UpdateMargins(int widthPixels)
{
    const int labelOverhang = SumPixels({m_LabelWidth / 2, -(widthPixels / 2)});
    m_LeftMargin = SumPixels({std::max(m_LeftOverhang, labelOverhang), 1});
    m_RightMargin = SumPixels({std::max(m_RightOverhang, labelOverhang), 1});
}

void CXAxis::UpdateLayout()
{
    if (!m_pParent) {
        m_LeftMargin = m_RightMargin = m_TickRise = 0;
        return;
    }
    // Widths are estimated from character counts, so the layout needs no drawing context.
    m_LabelWidth = TextPixels(CharCount(m_Label), Px(m_LabelFontSpec.size), 65);
    m_LabelLineHeight = InchesToPixels(m_LabelFontSpec.size * 1.1 / 72.0);
    double lo = 0.0;
    double hi = 1.0;
    ResolveRange(lo, hi);
    const int gl = InchesToPixels(m_pParent->m_Rect.left);
    const int gr = InchesToPixels(m_pParent->m_Rect.right);
    ComputeTicks();
    const double s = (static_cast<double>(gr) - gl) / (hi - lo); // pixel ends of any size
    // These start values survive when no number is measured, and the overhangs below then become
    // 0.
    int smallest = INT_MAX;
    int largest = INT_MIN;
    int widest = 0;
    if (std::isfinite(s) && hi != lo) {
        const int charPixels = Px(m_NumFontSpec.size);
        // A tick's place follows its value in order (RoundToNearest and the
        // sum hold to it beyond the int range too): the numbers of one
        // length reach farthest at its first or last tick.
        const AxisTickLengths& lengths = MeasureTickNumbers(m_FirstMajorTick, m_MajorStep, hi + 1e-20);
        for (const AxisTickLengths::Extremes& length : lengths.extremes) {
            const int w = TextPixels(length.chars, charPixels, 50);
            for (const double v : {length.first, length.last}) {
                const int x = SumPixels({RoundToNearest((v - lo) * s), gl});
                smallest = std::min(smallest, SumPixels({x, -(w / 2)}));
                largest = std::max(largest, SumPixels({x, w / 2}));
            }
            widest = std::max(widest, w);
        }
    }
    // Kept in inches; Draw converts it back to pixels to decide how many numbers fit.
    m_WidestNumber = widest / m_PixelsPerInch;
    const bool any = smallest != INT_MAX;
    // With the axis starting at pixel 100 and a number 30 pixels wide centred there, the smallest
    // edge is 85 and the overhang 15. The wider type is needed because negating the smallest int
    // would overflow.
    m_LeftOverhang = any ? std::max(0, SumPixels({gl, -static_cast<long long>(smallest)})) : 0;
    m_RightOverhang = any ? std::max(0, SumPixels({largest, -static_cast<long long>(gr)})) : 0;
    UpdateMargins(SumPixels({gr, -static_cast<long long>(gl)}));

    const int t = Px(m_TickSize);
    // Ticks pointing up lie outside the rectangle, so they go into the rise that GetHitRect adds
    // and not into the height below.
    m_TickRise = m_TicksStyle == XTICKS_UP || m_TicksStyle == XTICKS_BOTH ? t : 0;
    const int down = m_TicksStyle == XTICKS_UP || m_TicksStyle == XTICKS_NONE ? 0 : t;
    int h = SumPixels({down, Px(m_Line.thickness) / 2, 1});
    if (Effective(m_ShowNumerics) > 0) h = SumPixels({h, Px(m_NumFontSpec.size), Px(m_NumericsDistance)});
    if (Effective(m_ShowLabel) > 0) h = SumPixels({h, Px(m_LabelDistance), m_LabelLineHeight});
    m_Across = h / m_PixelsPerInch;
    // The top stays fixed and the axis grows downwards.
    m_Rect.bottom = m_Rect.top + m_Across;
    // The anchor's height follows, so extents and fitting see the new size.
    UpdateAnchor();
}

// Adds up the parts set to show in the edge graph only, with the same terms as UpdateLayout but
// whatever row this graph is in. The label's line height comes from the last layout, which must
// have run before.
int CXAxis::GetBottomOnlyHeight() const
{
    int h = 0;
    if (m_ShowNumerics == SHOW_EDGE_ONLY) h += Px(m_NumFontSpec.size) + Px(m_NumericsDistance);
    if (m_ShowLabel == SHOW_EDGE_ONLY) h += Px(m_LabelDistance) + m_LabelLineHeight;
    return h;
}

void CXAxis::Draw(IDrawingContext& dc)
{
    CDrawingStateGuard guard(dc);
    const int oldAlign = dc.SetTextAlign(TA_CENTER | TA_TOP);
    const bool oldOpaque = dc.SetBkOpaque(false);
    const COLORREF oldColor = dc.SetTextColor(m_NumFontSpec.color);

    double lo = 0.0;
    double hi = 1.0;
    ResolveRange(lo, hi);
    const int L = InchesToPixels(m_Rect.left);
    const int R = InchesToPixels(m_Rect.right);
    const int y = InchesToPixels(m_Rect.top);
    ComputeTicks();
    // A range of zero width makes this infinite or not a number; the test below then skips ticks
    // and numbers.
    const double s = (R - L) / (hi - lo);
    // A range of zero width has no scale: the line alone is drawn.
    const bool scaled = std::isfinite(s) && hi != lo;
    if (scaled) ApplyDensityRules(s);

    const int showLine = Effective(m_ShowLine);
    const int showNumerics = Effective(m_ShowNumerics);
    const int t = Px(m_TickSize);
    const int g = Px(m_NumericsDistance);
    if (showLine > 0) {
        dc.SelectPen(m_LinePen);
        dc.DrawLine(L, y, R, y);
    }
    if (scaled) {
        if (showNumerics > 0) dc.SelectFont(m_NumFont);
        const auto xOf = [&](double v) { return RoundToNearest((v - lo) * s) + L; };
        const auto tick = [&](double v, int length) {
            // Ticks belong to the line and vanish with it, while the numbers can still be drawn.
            if (showLine <= 0) return;
            const int x = xOf(v);
            switch (m_TicksStyle) {
            case XTICKS_DOWN: dc.DrawLine(x, y, x, y + length); break;
            case XTICKS_UP: dc.DrawLine(x, y, x, y - length); break;
            case XTICKS_BOTH: dc.DrawLine(x, y - length, x, y + length); break;
            default: break;
            }
        };
        const bool minors = !m_IntegerTicks;
        const double major = m_MajorStep;
        const double minor = m_MinorStep;
        const double first = m_FirstMajorTick;
        // Minor ticks ahead of the first major one start at the first multiple of the step inside
        // the range. With a low end of 3, steps of 10 and a first major tick at 50 they fall on
        // 10, 20, 30 and 40; the end at 49.9 keeps rounding from adding one at 50.
        if (minors)
            ForEachTick(std::ceil(lo / minor) * minor, minor, first - 0.01 * minor, true,
                        [&](double v, int) { tick(v, t / 2); });

        const int P = TruncatePixels(s * major);
        const int W = InchesToPixels(m_WidestNumber);
        // Only every k-th major tick gets a number, counted from the first, once numbers come
        // close to touching. For ticks 40 pixels apart, a width of 30 stays below 34 and keeps
        // all, 40 passes 32 and takes every second, and 80 passes 64 and takes every fourth.
        int k = 1;
        if (W >= P - W / 5) k = 2;
        if (W >= 2 * P - W / 5) k = 4;
        const int numbersTop = y + t + g;
        // These two numbers stand at the ends of the range, whether or not a tick falls there; the
        // switch below leaves the ticks themselves without numbers in this mode.
        if (showNumerics > 0 && m_TicksNumerics == NUMBERS_RANGE_ENDS) {
            for (double v : {lo, hi}) {
                std::string text = FormatString("%.6f", v);
                TrimTrailingZeros(text);
                dc.TextOut(xOf(v), numbersTop, text);
            }
        }
        const double end = hi + 1e-20;
        ForEachTick(first, major, end, false, [&](double v, int i) {
            tick(v, t);
            bool number = showNumerics > 0 && i % k == 0;
            switch (m_TicksNumerics) {
            case NUMBERS_ALL: break;
            // A tolerance is used because a tick value computed in floating point may miss zero
            // slightly.
            case NUMBERS_NOT_ZERO: number = number && !(std::fabs(v) < 1e-10); break;
            case NUMBERS_FIRST_LAST: number = number && (v == first || v + major > end); break;
            default: number = false; break;
            }
            if (number) dc.TextOut(xOf(v), numbersTop, TickText(v));
            // The end lies just short of the next major tick, so that none is drawn twice, and
            // never beyond the range.
            if (minors)
                ForEachTick(v + minor, minor, std::min(v + major * 0.99999999, end), true,
                            [&](double w, int) { tick(w, t / 2); });
        });
    }

    // Outside the scaled part, so the label appears even when the range has zero width.
    if (!m_Label.empty()) {
        const CGraph* graph = GetGraph();
        bool draw = true;
        COLORREF color = m_LabelFontSpec.color;
        if (Effective(m_ShowLabel) <= 0) {
            // A label kept for the bottom row stays visible, in grey, while
            // the model graph is edited alone.
            draw = graph && graph->m_LayoutMode == 1 && m_ShowLabel == SHOW_EDGE_ONLY && !graph->m_InLastRow;
            color = kHiddenLabelColor;
        }
        if (draw) {
            int top = y + Px(m_LabelDistance);
            if (m_TicksStyle == XTICKS_DOWN || m_TicksStyle == XTICKS_BOTH) top += t;
            if (m_ShowNumerics != SHOW_NEVER) top += Px(m_LabelFontSpec.size) + g;
            ExpandLabel();
            dc.SelectFont(m_LabelFont);
            dc.SetTextColor(color);
            // The middle of the axis is passed because the alignment set at the start centres text
            // on its point.
            dc.TextOut((L + R) / 2, top, m_ExpandedLabel);
        }
    }
    dc.SetTextColor(oldColor);
    dc.SetBkOpaque(oldOpaque);
    dc.SetTextAlign(oldAlign);
}

void CXAxis::SetParent(CParent* parent)
{
    m_pParent = parent;
    if (!parent) return;
    m_Rect.left = parent->m_Rect.left;
    m_Rect.right = parent->m_Rect.right;
    m_Rect.top = parent->UnitsToInchesY(m_YUnits, m_Anchor.top);
    m_Rect.bottom = m_Rect.top + kAxisHeight;
    m_Minimum = parent->m_DataRect.left;
    m_Maximum = parent->m_DataRect.right;
    // The layout sizes the axis and moves its anchor with it; a placement
    // read from a file is kept, so writing it again gives the same bytes.
    const DRect stored = m_Anchor;
    // UpdateLayout ends by recomputing the anchor from the provisional rectangle, so the stored
    // one is put back before the axis is placed with its measured height.
    UpdateLayout();
    m_Anchor = stored;
    PlaceAtAnchor();
    UpdateAnchor();
}

// The inverse of UpdateAnchor; a parent is required. An anchor at 4 inches, a height of 0.3 and an
// alignment fraction of 0.5 put the top at 3.85.
void CXAxis::PlaceAtAnchor()
{
    const double h = AcrossOr(m_Rect.Height());
    m_Rect.top = m_pParent->UnitsToInchesY(m_YUnits, m_Anchor.top) - AlignFraction(m_YAlign) * h;
    m_Rect.bottom = m_Rect.top + h;
}

// Only the top of the given rectangle counts under a parent: the sides follow the graph and the
// height is kept.
void CXAxis::SetRect(const DRect& r)
{
    const double h = AcrossOr(m_Rect.Height());
    const DRect& across = m_pParent ? m_pParent->m_Rect : r;
    m_Rect.left = across.left;
    m_Rect.right = across.right;
    m_Rect.top = r.top;
    m_Rect.bottom = r.top + h;
    UpdateAnchor();
}

void CXAxis::UpdatePosition(int)
{
    if (!m_pParent) {
        m_Rect.SetRect(0.0, 0.0, 1.0, 1.0);
        return;
    }
    m_Rect.left = m_pParent->m_Rect.left;
    m_Rect.right = m_pParent->m_Rect.right;
    PlaceAtAnchor();
    // An axis placed where its graph lay too far out to hold its height
    // measured none; placed again, it measures the height it has.
    MeasureAnchorHeight();
    // The label's overhang depends on the axis width, which may have changed with the parent; the
    // label and number sizes are those of the last layout.
    UpdateMargins(InchesToPixels(m_Rect.Width()));
}

void CXAxis::UpdateAnchor()
{
    if (!m_pParent) {
        m_Anchor.SetRect(0.0, 0.0, 1.0, 1.0);
        return;
    }
    const double y = m_Rect.top + AlignFraction(m_YAlign) * m_Rect.Height();
    const CParent& p = *m_pParent;
    // Horizontally the anchor spans 0 to 1, the whole width of the graph.
    m_Anchor.left = 0.0;
    m_Anchor.right = 1.0;
    KeepIfClose(m_Anchor.top, p.InchesToUnitsY(m_YUnits, y));
    MeasureAnchorHeight();
}

// The height is the difference of the two converted edges, so an offset in the units cancels out.
// A parent is required.
void CXAxis::MeasureAnchorHeight()
{
    const CParent& p = *m_pParent;
    KeepIfClose(m_Anchor.bottom, m_Anchor.top + p.InchesToUnitsY(m_YUnits, m_Rect.bottom) -
                                     p.InchesToUnitsY(m_YUnits, m_Rect.top));
}

// Covers the numbers' overhang plus one pixel, but not a label that sticks out: an overhang of 11
// pixels at 96 per inch lies 0.125 inch left of the frame.
double CXAxis::GetLeft(const CParent* frame) const
{
    if (!frame) return m_Rect.left;
    return frame->m_Rect.left - (m_LeftOverhang + 1) / m_PixelsPerInch;
}

double CXAxis::GetRight(const CParent* frame) const
{
    if (!frame) return m_Rect.right;
    return frame->m_Rect.right + (m_RightOverhang + 1) / m_PixelsPerInch;
}

CRect CXAxis::GetHitRect()
{
    // Normalized first, so that the margins always widen the rectangle.
    CRect r = m_Rect.GetPixelRect().Normalized();
    r.left -= m_LeftMargin;
    r.top -= m_TickRise;
    r.right += m_RightMargin;
    return r;
}

void CXAxis::FillParameterList(CParList& list)
{
    FillLabelParameters(list, kBottomOnlyChoices);
    FillScaleParameters(list, "Never\nAlways\nBottom graph only\n", kBottomOnlyChoices, "Down\nUp\nBoth\nNone\n");
    list.push_back(new CPar("Ticks Numerics", m_TicksNumerics,
                            "All ticks\nAll except 0.\nMin and max ticks\nMin and max\n"));
}

// Entries are read by position: label from 0, scale from 9 and this class's own at 25, in the
// order FillParameterList adds them.
void CXAxis::ApplyParameterList(CParList& list)
{
    RequireParameterList(list, 26, "X axis");
    ApplyLabelParameters(list, 0);
    ApplyScaleParameters(list, 9);
    m_TicksNumerics = list[25]->GetInt();
    if (m_pParent) {
        // Fixed limits are passed on to the graph's data range; automatic ones go the other way,
        // in ResolveRange.
        if (!m_MinimumAuto) m_pParent->SetDataLeft(m_Minimum);
        if (!m_MaximumAuto) m_pParent->SetDataRight(m_Maximum);
    }
    CreateFonts(0);
    UpdatePen();
    UpdatePosition(0);
}

int CXAxis::EditProperties()
{
    IElementDialogs* dialogs = GetGraphicsHost().GetElementDialogs();
    if (!dialogs) return 0;
    CAxisLabelData label = GetLabelData();
    CAxisLineData line = GetLineData();
    CAxisNumericsData numerics = GetNumericsData();
    // The limits and the number mode are copied in and out here, next to what the shared numerics
    // functions transfer. All edits are made on copies, so cancelling changes nothing.
    numerics.minimumAuto = m_MinimumAuto;
    numerics.maximumAuto = m_MaximumAuto;
    numerics.minimum = m_Minimum;
    numerics.maximum = m_Maximum;
    numerics.ticksNumerics = m_TicksNumerics;
    CCoordData location = GetAxisCoordData();
    if (!dialogs->EditXAxis(label, line, numerics, location)) return 0;
    SetLabelData(label);
    SetLineData(line);
    SetNumericsData(numerics);
    m_MinimumAuto = numerics.minimumAuto;
    m_MaximumAuto = numerics.maximumAuto;
    m_Minimum = numerics.minimum;
    m_Maximum = numerics.maximum;
    m_TicksNumerics = numerics.ticksNumerics;
    SetAxisCoordData(location);
    CheckStepsAfterEdit();
    CreateFonts(0);
    UpdatePen();
    UpdatePosition(0);
    return 1;
}
