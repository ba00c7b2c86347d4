/*
 * Lays out and draws the vertical axis of a graph: line, ticks, numbers, label and, when switched
 * on, a colour scale beside them. SetRange turns the range types into m_Minimum and m_Maximum and
 * passes them to the parent; MeasureNumbers turns that range into widths and overhangs,
 * UpdateLayout adds them up to the axis width, and Draw paints from the same members. Those range
 * members are shared working state: MeasureAllGraphs and Draw lend them other ranges and put the
 * axis's own back before returning. Placement is held twice, as m_Rect in inches and m_Anchor in
 * the chosen units, with PlaceAtAnchor and UpdateAnchor converting between the two.
 */
#include "graphics/YAxis.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "document/Par.h"
#include "graphics/AxisTicks.h"
#include "graphics/ColorTables.h"
#include "graphics/Graph.h"
#include "graphics/Text.h"
#include "platform/Archive.h"
#include "platform/Helpers.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <climits>
#include <cmath>

QEL_IMPLEMENT_SERIAL(CYAxis, CAxis, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

constexpr COLORREF kHiddenLabelColor = MakeColor(192, 192, 192);
constexpr const char* kLeftOnlyChoices = "Never\nAlways\nLeft graph only\n";
// Label length estimates per character and point where the context cannot
// measure: the whole label, "...", and a label being shortened.
constexpr double kLabelCharFactor = 0.00625;
// DrawLabel multiplies these factors by point size and pixels per inch. At 12 points and 96 pixels
// per inch the product is 1152, so a whole label counts 7.2 pixels a character and the three dots
// together 11 after truncation.
constexpr double kEllipsisFactor = 0.010416666;
constexpr double kShortenedCharFactor = 0.005833333;

// Widths are estimated per character, not per byte: a label such as "µV" counts 2 although it
// takes 3 bytes in UTF-8.
int CharCount(const std::string& s)
{
    return static_cast<int>(CountUtf8Characters(s));
}

// Looks the number up among the result's sub-values; both a null result and a missing entry give
// the fallback, so callers need no checks of their own.
double ResultNumber(const CPar* result, ParameterName name, double fallback)
{
    if (!result) return fallback;
    const CPar* p = FindParameter(result->m_SubValues, name);
    return p ? p->GetDouble() : fallback;
}

} // namespace

CYAxis::CYAxis() : CYAxis(DRect(1.0, 1.0, 3.0, 2.0), nullptr, 96.0) {}

CYAxis::CYAxis(const DRect& rect, CParent* parent, double pixelsPerInch) : CAxis(rect, parent, pixelsPerInch)
{
    m_ShowLabel = SHOW_NEVER;
    m_MajorStep = 5.0;
    m_MinorStep = 1.0;
    m_TickFormat = "%.1f";
    m_XUnits = UNITS_INCHES_LEFT;
    m_XAlign = ALIGN_FAR;
    m_YUnits = UNITS_GRAPH_SIZE;
    m_YAlign = ALIGN_NEAR;
    if (parent) {
        m_Rect.left = parent->m_Rect.left - 0.4;
        m_Rect.right = parent->m_Rect.left;
        m_Rect.top = parent->m_Rect.top;
        m_Rect.bottom = parent->m_Rect.bottom;
    }
    // Runs after the geometry is set and also writes the resolved range into the parent's data
    // rectangle. The two zeros are ignored because hasRange is 0.
    SetRange(7, 0, 0.0, 0.0);
    CreateFonts(1);
    UpdatePen();
}

bool CYAxis::InEdgeCell() const
{
    const CGraph* graph = GetGraph();
    return !graph || graph->m_InFirstColumn != 0;
}

// The order of the exchanges is the file layout, for reading and writing alike, so fields can't be
// moved or inserted without changing the format. The pen and fonts are not stored and are rebuilt
// after loading.
void CYAxis::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    SerializeLabelPart(ar);
    ExchangeUInt16(ar, m_MinType);
    ExchangeField(ar, m_FixedMin);
    ExchangeUInt16(ar, m_MaxType);
    ExchangeField(ar, m_FixedMax);
    SerializeScalePart(ar);
    for (int& v : m_YReservedInts) ExchangeField(ar, v);
    SerializeReservedTail(ar);
    if (ar.IsLoading()) {
        UpdatePen();
        CreateFonts(1);
    }
}

// Range

void CYAxis::NormalizeRange(double& min, double& max)
{
    // Non-finite ends go first because a NaN would make the comparisons below false and slip
    // through. A NaN minimum with maximum 5 gives 0 to 5; minimum 3 with an infinite maximum gives
    // 3 to 4.
    if (!std::isfinite(min)) min = 0.0;
    if (!std::isfinite(max)) max = min + 1.0;
    // An empty or reversed range keeps its minimum and gets a length of 1: 5 to 2 becomes 5 to 6.
    if (max <= min) {
        max = min + 1.0;
    } else if (max - min < 1e-14) {
        // A range narrower than 1e-14 is widened around its place, so 2 to 2 plus a rounding error
        // becomes about 1 to 3. One that starts exactly at 0 becomes 0 to 1 and gains no negative
        // part.
        if (min == 0.0) {
            max = 1.0;
        } else {
            min -= 1.0;
            max += 1.0;
        }
    }
}

CYRangeSource CYAxis::GraphRangeSource() const
{
    CYRangeSource src;
    if (const CGraph* graph = GetGraph()) {
        src.hasGraph = true;
        src.localMin = graph->GetLocalMin();
        src.localMax = graph->GetLocalMax();
        src.globalMin = graph->GetGlobalMin();
        src.globalMax = graph->GetGlobalMax();
        src.mean = graph->GetLocalMean();
        src.neuronMin = graph->GetNeuronMin();
        src.neuronMax = graph->GetNeuronMax();
    }
    return src;
}

// Each end is resolved by its own type, so the two can come out equal or reversed; both callers
// pass them through NormalizeRange afterwards. Without a graph, types that need one give 0 for the
// minimum and 1 for the maximum.
void CYAxis::ApplyRangeTypes(const CYRangeSource& src, bool hasRange, double rangeMin, double rangeMax, double& min,
                             double& max) const
{
    switch (m_MinType) {
    case RANGE_GLOBAL: min = src.hasGraph ? src.globalMin : 0.0; break;
    // A fixed minimum gives way when the supplied data lies entirely at or below it, since none of
    // the data would show. With a fixed minimum of 0 and data from -70 to -50 the minimum becomes
    // -70; with data from -70 to 10 it stays 0.
    case RANGE_FIXED: min = hasRange && !(rangeMax > m_FixedMin) ? rangeMin : m_FixedMin; break;
    case RANGE_MEAN_TIMES_FIXED: min = src.hasGraph ? src.mean * m_FixedMin : 0.0; break;
    case RANGE_NEURON: min = src.hasGraph ? src.neuronMin : 0.0; break;
    default: min = src.hasGraph ? src.localMin : 0.0; break;
    }
    switch (m_MaxType) {
    case RANGE_GLOBAL: max = src.hasGraph ? src.globalMax : 1.0; break;
    case RANGE_FIXED: max = m_FixedMax; break;
    case RANGE_MEAN_TIMES_FIXED: max = src.hasGraph ? src.mean * m_FixedMax : 1.0; break;
    case RANGE_NEURON: max = src.hasGraph ? src.neuronMax : 1.0; break;
    default: max = src.hasGraph ? src.localMax : 1.0; break;
    }
}

void CYAxis::SetRange(int varType, int hasRange, double rangeMin, double rangeMax)
{
    m_VarType = varType;
    double min = 0.0;
    double max = 1.0;
    ApplyRangeTypes(GraphRangeSource(), hasRange != 0, rangeMin, rangeMax, min, max);
    NormalizeRange(min, max);
    m_Minimum = min;
    m_Maximum = max;
    // The parent's data rectangle has to follow the axis, because SetParent takes the range back
    // from there.
    if (m_pParent) {
        m_pParent->SetDataBottom(min);
        m_pParent->SetDataTop(max);
    }
}

// Changes the settings only; m_Minimum keeps its old value until SetRange runs again.
void CYAxis::SetZeroFixedMin()
{
    m_MinType = RANGE_FIXED;
    m_FixedMin = 0.0;
}

// The override is only stored here. Draw applies it for the second-axis and colour-bar variants
// and restores the axis's own range at the end; measuring does not look at it.
void CYAxis::SetRangeOverride(int variant, double min, double max)
{
    m_DrawVariant = variant;
    m_OverrideMin = min;
    m_OverrideMax = max;
}

void CYAxis::GetRangeOverride(int& variant, double& min, double& max) const
{
    variant = m_DrawVariant;
    min = m_OverrideMin;
    max = m_OverrideMax;
}

// Colour scale

void CYAxis::ComputeColorScaleTicks(int size)
{
    double step = 1.0;
    int minor = 1;
    int decimals = 0;
    // The minor count and the decimals are outputs the call requires; only the step is used, and
    // the number format is made from it.
    NiceTickStep(m_ColorScaleMin, m_ColorScaleMax, step, minor, decimals, size);
    // The step is a divisor below, so zero, negative and NaN steps are replaced by 1.
    if (!(step > 0.0)) step = 1.0;
    m_ColorScaleStep = step;
    MakeTickLabelFormat(step, m_ColorScaleFormat);
    // The first tick is the lowest multiple of the step that is not below the minimum: with step
    // 5, a minimum of 3 gives 5 and a minimum of -7 gives -5.
    m_ColorScaleFirstTick = std::ceil(m_ColorScaleMin / step) * step;
}

void CYAxis::SetColorScale(int, const CPar* result, const CParList* params)
{
    m_ColorScaleMode = 1;
    m_ColorScaleMin = ResultNumber(result, ResultName::kColorScaleMin, 0.0);
    m_ColorScaleMax = ResultNumber(result, ResultName::kColorScaleMax, 1.0);
    // The negated test also catches NaN, and it keeps the scale longer than zero before its ticks
    // are computed.
    if (!(m_ColorScaleMax > m_ColorScaleMin)) m_ColorScaleMax = m_ColorScaleMin + 1.0;
    ComputeColorScaleTicks(4);
    // This number is handed to DrawColorBands as the palette type; without a parameter list it is
    // 0.
    m_MatrixScale = params ? GetParameterInt(*params, ParamName::kMatrixScale, 0) : 0;
}

// Measuring

void CYAxis::ComputeTicks()
{
    ChooseSteps(m_Minimum, m_Maximum);
}

// Works from the current m_Minimum and m_Maximum, so MeasureAllGraphs can measure other graphs by
// swapping those in. Returns the width of the numbers in pixels, including the colour scale if
// there is one, and sets the overhangs and m_WidestNumber as side effects.
int CYAxis::MeasureNumbers()
{
    ComputeTicks();
    const int T = InchesToPixels(m_Rect.top);
    const int B = InchesToPixels(m_Rect.bottom);
    const double scale = (static_cast<double>(B) - T) / (m_Maximum - m_Minimum);
    const int charPixels = Px(m_NumFontSpec.size);
    const int lineHeight = InchesToPixels(m_NumFontSpec.size * 1.1 / 72.0);
    const int halfHeight = InchesToPixels(m_NumFontSpec.size / 144.0);
    // These start values mean that no number has been placed yet; if highest still holds INT_MAX
    // after the loop, both overhangs are 0.
    int highest = INT_MAX;
    int lowest = INT_MIN;
    int widest = 0;
    // The numbers' width follows from the range and the steps alone: a range
    // too small for the pixels of this height to scale (the height a graph
    // was read with before its parent placed it, say) takes the width it
    // takes at any other height, so a graph lays out alike before and after
    // it is placed; only where the numbers stand needs the scale.
    const bool scaled = std::isfinite(scale);
    if (m_Maximum != m_Minimum) {
        // Where a number stands is looked at for every tick: a place beyond
        // the int range counts as 0 (TruncatePixels), out of the order.
        const std::vector<int>& chars = MeasureTickNumbers(m_FirstMajorTick, m_MajorStep, m_Maximum + 1e-20).each;
        // The counts in chars are indexed by tick number, so this loop must use the same first
        // tick, step and end as the call that filled them.
        ForEachTick(m_FirstMajorTick, m_MajorStep, m_Maximum + 1e-20, false, [&](double v, int i) {
            widest = std::max(widest, TextPixels(chars[static_cast<size_t>(i)], charPixels, 65));
            if (!scaled)
                return;
            // Pixels grow downwards, so a number's top is the axis bottom less its height on the
            // scale and half a font size. With T 100, B 300, a range of 0 to 10 and a half height
            // of 6, the number 10 has its top at 300 - 200 - 6 = 94 and sticks out 6 pixels above
            // the axis.
            const int top = SumPixels({B, -static_cast<long long>(TruncatePixels((v - m_Minimum) * scale)),
                                       -static_cast<long long>(halfHeight)});
            highest = std::min(highest, top);
            lowest = std::max(lowest, SumPixels({top, lineHeight}));
        });
    }
    // Holds the axis's own numbers without the colour scale, in inches; MeasureAllGraphs turns it
    // back into pixels.
    m_WidestNumber = widest / m_PixelsPerInch;
    const bool any = highest != INT_MAX;
    m_TopOverhang = any ? std::max(0, SumPixels({T, -static_cast<long long>(highest)})) : 0;
    m_BottomOverhang = any ? std::max(0, SumPixels({lowest, -static_cast<long long>(B)})) : 0;
    if (!m_ColorScaleMode) return widest;

    ComputeColorScaleTicks(4);
    int colorWidest = 0;
    ForEachTick(m_ColorScaleFirstTick, m_ColorScaleStep, m_ColorScaleMax + 1e-10, false, [&](double v, int) {
        colorWidest = std::max(colorWidest, TextPixels(CharCount(FormatTickLabel(m_ColorScaleFormat, v)), charPixels, 65));
    });
    m_ColorScaleNumberWidth = colorWidest;
    // A colour number can stand at either end of the bar, centred on it, so at least half a line
    // is needed above and below whatever the main numbers take.
    m_TopOverhang = std::max(m_TopOverhang, lineHeight / 2);
    m_BottomOverhang = std::max(m_BottomOverhang, lineHeight / 2);
    m_ColorBarWidth = InchesToPixels(m_NumFontSpec.size * 1.5 / 72.0);
    // From left to right the room holds the colour numbers, the bar with its ticks, a gap of one
    // character and the axis's own numbers.
    return SumPixels({m_ColorBarWidth, m_ColorScaleNumberWidth, widest, TextPixels(1, charPixels, 65)});
}

// Finds the room that the numbers of every result from firstGraph on would need, so that graphs in
// one window can share a layout. It puts each result's range into the axis's own members, calls
// MeasureNumbers and keeps the largest values.
void CYAxis::MeasureAllGraphs(const CParList& results, int firstGraph, int type)
{
    const double savedMin = m_Minimum;
    const double savedMax = m_Maximum;
    const double savedColorMin = m_ColorScaleMin;
    const double savedColorMax = m_ColorScaleMax;
    const CYRangeSource graph = GraphRangeSource();
    int widest = 0;
    int colorWidest = 0;
    int plainWidest = 0;
    int top = 0;
    int bottom = 0;
    for (size_t i = static_cast<size_t>(std::max(0, firstGraph)); i < results.size(); ++i) {
        const CPar* result = results[i];
        if (!result) continue;
        double min = GetResultYMin(*result);
        double max = GetResultYMax(*result);
        const CPar* first = result->m_SubValues.empty() ? nullptr : result->m_SubValues[0];
        // Waveform results are measured with their own minimum and maximum; the range types apply
        // to the others only.
        if (!(first && first->m_Type == PAR_WAVEFORMS)) {
            // The global limits stay those of the graph, while local limits, mean and neuron
            // limits are replaced by the ones of this result.
            CYRangeSource src = graph;
            src.hasGraph = true;
            src.localMin = min;
            src.localMax = max;
            src.mean = GetResultMean(*result);
            src.neuronMin = GetResultNeuronMin(*result);
            src.neuronMax = GetResultNeuronMax(*result);
            ApplyRangeTypes(src, true, GetResultYMin(*result), GetResultYMax(*result), min, max);
        }
        if (m_ColorScaleMode) {
            m_ColorScaleMin = ResultNumber(result, ResultName::kColorScaleMin, 0.0);
            m_ColorScaleMax = ResultNumber(result, ResultName::kColorScaleMax, 1.0);
            if (!(m_ColorScaleMax > m_ColorScaleMin)) m_ColorScaleMax = m_ColorScaleMin + 1.0;
        }
        NormalizeRange(min, max);
        m_Minimum = min;
        m_Maximum = max;
        int w = MeasureNumbers();
        // This kind of raster gets extra room of one and a half font sizes: 20 pixels for 10
        // points at 96 pixels per inch.
        if (AnalysisTypeFromNumber(type) == AnalysisType::PerieventRaster && result->m_pVar &&
            result->m_pVar->m_Type == PAR_CONTINUOUS)
            w += InchesToPixels(m_NumFontSpec.size * 1.5 / 72.0);
        widest = std::max(widest, w);
        colorWidest = std::max(colorWidest, m_ColorScaleNumberWidth);
        // The width was divided by the resolution to get inches, so it is rounded on the way back;
        // plain truncation could lose a pixel.
        plainWidest = std::max(plainWidest, static_cast<int>(std::lround(m_WidestNumber * m_PixelsPerInch)));
        top = std::max(top, m_TopOverhang);
        bottom = std::max(bottom, m_BottomOverhang);
    }
    // Every graph places its colour numbers by the widest of them and its own
    // numbers beside the bar, so the axis holds both widest parts at once.
    if (m_ColorScaleMode)
        widest = std::max(widest, SumPixels({InchesToPixels(m_NumFontSpec.size * 1.5 / 72.0), colorWidest, plainWidest,
                                             TextPixels(1, Px(m_NumFontSpec.size), 65)}));
    m_CommonWidestNumber = widest;
    m_CommonColorScaleNumberWidth = colorWidest;
    // MeasureNumbers left the overhangs of the last result here; they are replaced by the largest
    // ones, or by 0 if no result was measured.
    m_TopOverhang = top;
    m_BottomOverhang = bottom;
    m_Minimum = savedMin;
    m_Maximum = savedMax;
    m_ColorScaleMin = savedColorMin;
    m_ColorScaleMax = savedColorMax;
    // The colour step, first tick and format still belong to the last result and must be redone
    // for the restored range. The main steps are left as they are, since UpdateLayout and Draw
    // compute them before use.
    if (m_ColorScaleMode) ComputeColorScaleTicks(4);
}

// With a common width of 0, UpdateLayout falls back to the width the axis measures for itself,
// because it takes the larger of the two.
void CYAxis::ClearCommonWidths()
{
    m_TopOverhang = 0;
    m_BottomOverhang = 0;
    m_CommonWidestNumber = 0;
}

// Pixels taken by the parts shown only in the left graph. It relies on the common number width
// from MeasureAllGraphs and the label height from UpdateLayout, so both have to be up to date; a
// blank label takes no room.
int CYAxis::GetLeftOnlyWidth() const
{
    int w = 0;
    if (m_ShowNumerics == SHOW_EDGE_ONLY) w += Px(m_NumericsDistance) + m_CommonWidestNumber;
    if (m_ShowLabel == SHOW_EDGE_ONLY && !Trim(m_Label, " ").empty())
        w += Px(m_LabelDistance) + m_LabelLineHeight + 1;
    return w;
}

void CYAxis::UpdateMargins(int heightPixels)
{
    m_TopMargin = SumPixels({m_TopOverhang, 1});
    m_BottomMargin = SumPixels({m_BottomOverhang, 1});
    // A label longer than the axis is centred on it and sticks out equally at both ends: a length
    // of 200 on a height of 120 adds margins of 40.
    if (heightPixels < m_LabelLength) {
        const int half = SumPixels({m_LabelLength, -static_cast<long long>(heightPixels)}) / 2;
        m_TopMargin = std::max(m_TopMargin, half);
        m_BottomMargin = std::max(m_BottomMargin, half);
    }
}

void CYAxis::UpdateLayout()
{
    if (!m_pParent) {
        m_TopMargin = m_BottomMargin = m_CommonWidestNumber = 0;
        return;
    }
    const std::string label = Trim(m_Label, " ");
    m_LabelLength = label.empty() ? 0 : TextPixels(CharCount(label), Px(m_LabelFontSpec.size), 65);
    m_LabelLineHeight = InchesToPixels(m_LabelFontSpec.size * 1.1 / 72.0);
    ComputeTicks();
    // The common width is that of the widest graph of the window; a graph
    // measured alone needs at least its own.
    const int widest = std::max(m_CommonWidestNumber, MeasureNumbers());
    // Must follow MeasureNumbers, which sets the overhangs that the margins are made from.
    UpdateMargins(SumPixels({InchesToPixels(m_Rect.bottom), -static_cast<long long>(InchesToPixels(m_Rect.top))}));
    const int t = Px(m_TickSize);
    m_RightMargin = m_TicksStyle == YTICKS_RIGHT || m_TicksStyle == YTICKS_BOTH ? t : 0;
    // Only ticks on the left side widen the axis; those on the right lie inside the graph and
    // count for hit testing alone. With ticks of 5, a line of 1, a number distance of 3 and
    // numbers 24 wide, the sum is 5 + 0 + 1 + 3 + 24 = 33 pixels, or 0.34375 inches at 96 pixels
    // per inch.
    int w = SumPixels(
        {m_TicksStyle == YTICKS_RIGHT || m_TicksStyle == YTICKS_NONE ? 0 : t, Px(m_Line.thickness) / 2, 1});
    if (Effective(m_ShowNumerics) > 0) w = SumPixels({w, Px(m_NumericsDistance), widest});
    if (Effective(m_ShowLabel) > 0 && !label.empty()) w = SumPixels({w, Px(m_LabelDistance), m_LabelLineHeight, 1});
    m_Across = w / m_PixelsPerInch;
    // The right edge touches the graph and stays put, so a wider axis grows to the left.
    m_Rect.left = m_Rect.right - m_Across;
    // The anchor's width follows, so extents and fitting see the new size.
    UpdateAnchor();
}

// Drawing

void CYAxis::Draw(IDrawingContext& dc)
{
    CDrawingStateGuard guard(dc);
    const int oldAlign = dc.SetTextAlign(TA_RIGHT | TA_TOP);
    const bool oldOpaque = dc.SetBkOpaque(false);
    const COLORREF oldColor = dc.SetTextColor(m_NumFontSpec.color);
    const double savedMin = m_Minimum;
    const double savedMax = m_Maximum;
    const double savedColorMin = m_ColorScaleMin;
    const double savedColorMax = m_ColorScaleMax;
    // The override goes into the members because tick computing, number placing and the colour bar
    // all read the range from there. The saved values are put back at the end.
    if (m_DrawVariant == YDRAW_SECOND) {
        m_Minimum = m_OverrideMin;
        m_Maximum = m_OverrideMax;
    } else if (m_DrawVariant == YDRAW_COLOR_BAR) {
        m_ColorScaleMin = m_OverrideMin;
        m_ColorScaleMax = m_OverrideMax;
        NormalizeRange(m_ColorScaleMin, m_ColorScaleMax);
        m_Minimum = m_ColorScaleMin;
        m_Maximum = m_ColorScaleMax;
    }

    const int T = InchesToPixels(m_Rect.top);
    const int B = InchesToPixels(m_Rect.bottom);
    const int X = InchesToPixels(m_Rect.right);
    ComputeTicks();
    const double scale = (static_cast<double>(B) - T) / (m_Maximum - m_Minimum);
    // A range of zero width has no scale: the line alone is drawn.
    const bool scaled = std::isfinite(scale) && m_Maximum != m_Minimum;
    // Has to come before the steps are copied into major and minor below, so that any change it
    // makes to them is drawn.
    if (scaled) ApplyDensityRules(scale);

    // The colour bar variant has no axis line, and since ticks are drawn only together with the
    // line, this drops them too.
    const int showLine = m_DrawVariant == YDRAW_COLOR_BAR ? 0 : Effective(m_ShowLine);
    const int showNumerics = Effective(m_ShowNumerics);
    const int t = Px(m_TickSize);
    const int offset = Px(m_NumericsDistance) + (m_TicksStyle == YTICKS_LEFT || m_TicksStyle == YTICKS_BOTH ? t : 0);
    if (showLine > 0) {
        dc.SelectPen(m_LinePen);
        dc.DrawLine(X, T, X, B);
    }
    if (scaled) {
        if (showNumerics > 0) dc.SelectFont(m_NumFont);
        const auto yOf = [&](double v) {
            // Maps a value to a pixel row, mirrored when the axis runs top down. With T 100, B 300
            // and 20 pixels per unit from 0, the value 3 lies at 240, or at 160 top down.
            const int d = RoundToNearest((v - m_Minimum) * scale);
            return m_TopDown ? T + d : B - d;
        };
        const auto tick = [&](double v, int length, bool minor) {
            if (showLine <= 0) return;
            const int y = yOf(v);
            switch (m_TicksStyle) {
            case YTICKS_LEFT: dc.DrawLine(X, y, X - length, y); break;
            case YTICKS_RIGHT: dc.DrawLine(X, y, X + length, y); break;
            case YTICKS_BOTH:
                if (minor)
                    dc.DrawLine(X - length, y, X + length, y);
                else
                    dc.DrawLine(X + length, y, X - length, y);
                break;
            default: break;
            }
        };
        const double major = m_MajorStep;
        const double minor = m_MinorStep;
        const double first = m_FirstMajorTick;
        // Minor ticks below the first major one. The end stops a hundredth of a minor step short,
        // so rounding can't add a minor tick on the major one: from 2 with steps 1 and 5 it draws
        // 2, 3 and 4.
        ForEachTick(std::ceil(m_Minimum / minor) * minor, minor, first - 0.01 * minor, true,
                    [&](double v, int) { tick(v, t / 2, true); });
        const int NH = Px(m_NumFontSpec.size);
        const int P = TruncatePixels(scale * major);
        int k = 1;
        // Numbers are thinned when the font is about as tall as the space P between major ticks,
        // while every major tick is still drawn. A font of 13 pixels with P = 10 passes the first
        // test only (13 >= 9, but not 19), so every second number is written; with P = 5 it is
        // every fourth.
        if (NH >= P - NH / 10) k = 2;
        if (NH >= 2 * P - NH / 10) k = 4;
        if (NH >= 4 * P - NH / 10) k = 8;
        const int halfHeight = InchesToPixels(m_NumFontSpec.size / 144.0);
        const double end = m_Maximum + 1e-20;
        ForEachTick(first, major, end, false, [&](double v, int i) {
            tick(v, t, false);
            if (showNumerics > 0 && m_DrawVariant != YDRAW_COLOR_BAR && i % k == 0)
                dc.TextOut(X - offset, yOf(v) - halfHeight, TickText(v));
            // Minor ticks up to, but not including, the next major one, and not beyond the
            // maximum: from 5 with steps 5 and 1 these are 6, 7, 8 and 9.
            ForEachTick(v + minor, minor, std::min(v + major * 0.99999999, end), true,
                        [&](double w, int) { tick(w, t / 2, true); });
        });
        if (showNumerics > 0) DrawColorBar(dc, T, B, X, t, offset);
    }
    if (!m_Label.empty() && m_DrawVariant == YDRAW_NORMAL) DrawLabel(dc, T, B);

    if (m_DrawVariant != YDRAW_NORMAL) {
        m_Minimum = savedMin;
        m_Maximum = savedMax;
        m_ColorScaleMin = savedColorMin;
        m_ColorScaleMax = savedColorMax;
    }
    dc.SetTextColor(oldColor);
    dc.SetBkOpaque(oldOpaque);
    dc.SetTextAlign(oldAlign);
}

void CYAxis::DrawColorBands(IDrawingContext& dc, int left, int width, int T, int B, int paletteType)
{
    if (width <= 0 || B <= T) return;
    int red[256] = {};
    int green[256] = {};
    int blue[256] = {};
    FillPaletteArrays(256, paletteType, red, green, blue);
    const int span = B - T;
    // Each band is one pixel taller than its rounded-up share, so truncated positions leave no
    // gaps; the next band paints over the excess. For a span of 200 each band is 2 pixels tall.
    const int height = static_cast<int>(std::ceil(span / 256.0)) + 1;
    for (int i = 0; i < 256; ++i) {
        const int y = T + TruncatePixels(i * span / 256.0);
        // The palette is read backwards because bands are painted from the top, where the highest
        // value belongs.
        dc.FillRect({left, y, left + width, y + height}, MakeColor(red[255 - i], green[255 - i], blue[255 - i]));
    }
}

void CYAxis::DrawColorBar(IDrawingContext& dc, int T, int B, int X, int t, int numberOffset)
{
    const bool bar = m_DrawVariant == YDRAW_COLOR_BAR;
    // Serves two cases: the variant in which the bar takes the place of the axis, and a normal
    // axis with a colour scale at its left. The second-axis variant draws no bar.
    if (!bar && !(m_DrawVariant == YDRAW_NORMAL && m_ColorScaleMode)) return;
    const int halfHeight = InchesToPixels(m_NumFontSpec.size / 144.0);
    const int lineHeight = InchesToPixels(m_NumFontSpec.size * 1.1 / 72.0);
    // The variant draws an override range, so the stored colour ticks don't fit it and are
    // computed again.
    if (bar) ComputeColorScaleTicks(3);
    const double min = m_ColorScaleMin;
    const double max = m_ColorScaleMax;
    const double scale = (B - T) / (max - min);
    if (!std::isfinite(scale) || !(max > min)) return;
    double step = m_ColorScaleStep;
    // Numbers closer than one line apart are thinned by doubling the step.
    for (int n = 0; n < (bar ? 2 : 3); ++n)
        if (TruncatePixels(scale * step) < lineHeight) step *= 2.0;
    int numbersRight = 0;
    int tickFrom = 0;
    int tickTo = 0;
    int barLeft = 0;
    int barWidth = 0;
    if (bar) {
        // The numbers end left of the bar, the ticks lead from them to it, and the bar stops one
        // pixel short of X. With X 100, t 6 and an offset of 12, the numbers end at 85 and the bar
        // covers 88 to 99.
        numbersRight = X - t / 2 - numberOffset;
        tickFrom = numbersRight + t / 4;
        tickTo = numbersRight + t / 2;
        barLeft = numbersRight + t / 2;
        barWidth = X - t / 2 - numbersRight - 1;
    } else {
        const int L = InchesToPixels(m_Rect.left);
        numbersRight = L + m_ColorScaleNumberWidth;
        // The common width lines the bars up across graphs; it is used only if it is no narrower
        // than this graph's own and still ends left of the axis line.
        if (m_CommonColorScaleNumberWidth >= m_ColorScaleNumberWidth && L + m_CommonColorScaleNumberWidth < X)
            numbersRight = L + m_CommonColorScaleNumberWidth;
        tickFrom = numbersRight + t / 2;
        tickTo = numbersRight + t;
        barLeft = numbersRight + t;
        // Ticks and bar share m_ColorBarWidth. If the ticks use it up, the width is zero or less
        // and DrawColorBands paints nothing.
        barWidth = m_ColorBarWidth - t;
    }
    dc.SelectPen(m_LinePen);
    ForEachTick(m_ColorScaleFirstTick, step, max + 1e-10, false, [&](double v, int) {
        const int y = B - TruncatePixels((v - min) * scale);
        dc.TextOut(numbersRight, y - halfHeight, FormatTickLabel(m_ColorScaleFormat, v));
        dc.DrawLine(tickFrom, y, tickTo, y);
    });
    DrawColorBands(dc, barLeft, barWidth, T, B, bar ? PALETTE_BLUE_TO_RED : m_MatrixScale);
}

void CYAxis::DrawLabel(IDrawingContext& dc, int T, int B)
{
    const CGraph* graph = GetGraph();
    // A label kept for the first column stays visible, in grey and whole,
    // while the model graph is edited alone.
    const bool grey = Effective(m_ShowLabel) <= 0;
    if (grey && !(graph && graph->m_LayoutMode == 1 && m_ShowLabel == SHOW_EDGE_ONLY && !graph->m_InFirstColumn))
        return;
    // Must run before m_ExpandedLabel is read below.
    ExpandLabel();
    dc.SelectFont(m_LabelFont);
    dc.SetTextColor(grey ? kHiddenLabelColor : m_LabelFontSpec.color);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    const bool measure = dc.CanMeasureText();
    const double perChar = m_LabelFontSpec.size * m_PixelsPerInch;
    const auto length = [&](const std::string& s, double factor) {
        return measure ? dc.GetTextExtent(s).cx : TruncatePixels(CharCount(s) * perChar * factor);
    };
    std::string text = m_ExpandedLabel;
    int len = length(text, kLabelCharFactor);
    int x = InchesToPixels(m_Rect.left);
    const int room = B - T;
    if (grey) {
        // The axis width holds no room for a label that isn't normally shown here, so the grey one
        // goes outside, one label distance and one font size left of the axis.
        x = InchesToPixels(m_Rect.left - m_LabelDistance / 72.0 - m_LabelFontSpec.size / 72.0);
    } else if (len > room) {
        const int ellipsis = measure ? dc.GetTextExtent("...").cx : TruncatePixels(perChar * kEllipsisFactor);
        // If not even the dots fit, no label is drawn.
        if (ellipsis >= room) return;
        const auto shortened = [&](const std::string& s) { return length(s, kShortenedCharFactor); };
        text = CutWithEllipsis(text, room, shortened);
        len = shortened(text);
    }
    // The label runs upwards, so it starts half its length below the middle: with T 100, B 300 and
    // a length of 80 it starts at 240 and ends at 160.
    dc.TextOut(x, (T + B + len) / 2, text);
}

// Placement

void CYAxis::SetParent(CParent* parent)
{
    m_pParent = parent;
    if (!parent) return;
    m_Rect.right = parent->UnitsToInchesX(m_XUnits, m_Anchor.left);
    m_Rect.top = parent->m_Rect.top;
    m_Rect.bottom = parent->m_Rect.bottom;
    // The range comes from the parent's data rectangle, not from the range types, and has to be
    // set before UpdateLayout measures the numbers.
    m_Minimum = parent->m_DataRect.bottom;
    m_Maximum = parent->m_DataRect.top;
    // The layout sizes the axis and moves its anchor with it; a placement
    // read from a file is kept, so writing it again gives the same bytes.
    const DRect stored = m_Anchor;
    UpdateLayout();
    m_Anchor = stored;
    PlaceAtAnchor();
    UpdateAnchor();
}

// Turns the anchor into left and right edges, keeping the width; needs a parent. With the anchor
// at 2.0 inches, a width of 0.4 and an alignment fraction of 1, the axis covers 1.6 to 2.0.
void CYAxis::PlaceAtAnchor()
{
    const double w = AcrossOr(m_Rect.Width());
    m_Rect.left = m_pParent->UnitsToInchesX(m_XUnits, m_Anchor.left) - AlignFraction(m_XAlign) * w;
    m_Rect.right = m_Rect.left + w;
}

// Only the left edge of the given rectangle counts once there is a parent: the width is the axis's
// own and the height is the parent's.
void CYAxis::SetRect(const DRect& r)
{
    const double w = AcrossOr(m_Rect.Width());
    const DRect& along = m_pParent ? m_pParent->m_Rect : r;
    m_Rect.top = along.top;
    m_Rect.bottom = along.bottom;
    m_Rect.left = r.left;
    m_Rect.right = r.left + w;
    UpdateAnchor();
}

void CYAxis::UpdatePosition(int)
{
    if (!m_pParent) {
        m_Rect.SetRect(0.0, 0.0, 1.0, 1.0);
        return;
    }
    m_Rect.top = m_pParent->m_Rect.top;
    m_Rect.bottom = m_pParent->m_Rect.bottom;
    PlaceAtAnchor();
    // An axis placed where its graph lay too far out to hold its width
    // measured none; placed again, it measures the width it has.
    MeasureAnchorWidth();
    UpdateMargins(SumPixels({InchesToPixels(m_Rect.bottom), -static_cast<long long>(InchesToPixels(m_Rect.top))}));
}

void CYAxis::UpdateAnchor()
{
    // Without a graph the anchor is kept: an axis read from a file holds its
    // placement until its graph takes it.
    if (!m_pParent) return;
    const double x = m_Rect.left + AlignFraction(m_XAlign) * m_Rect.Width();
    const CParent& p = *m_pParent;
    m_Anchor.top = 0.0;
    m_Anchor.bottom = 1.0;
    // Reverses PlaceAtAnchor. The stored value is kept where the new one differs only by rounding,
    // so repeated placing doesn't make the anchor drift.
    KeepIfClose(m_Anchor.left, p.InchesToUnitsX(m_XUnits, x));
    MeasureAnchorWidth();
}

// The anchor's right side holds its left side plus the width in the chosen units. Subtracting two
// converted edges cancels any offset of those units. The callers make sure there is a parent.
void CYAxis::MeasureAnchorWidth()
{
    const CParent& p = *m_pParent;
    KeepIfClose(m_Anchor.right, m_Anchor.left + p.InchesToUnitsX(m_XUnits, m_Rect.right) -
                                    p.InchesToUnitsX(m_XUnits, m_Rect.left));
}

// The extent reaches beyond the frame by the overhanging numbers and one pixel: an overhang of 6
// at 96 pixels per inch adds 7/96 inches.
double CYAxis::GetTop(const CParent* frame) const
{
    if (!frame) return m_Rect.top;
    return frame->m_Rect.top - (m_TopOverhang + 1) / m_PixelsPerInch;
}

double CYAxis::GetBottom(const CParent* frame) const
{
    if (!frame) return m_Rect.bottom;
    return frame->m_Rect.bottom + (m_BottomOverhang + 1) / m_PixelsPerInch;
}

CRect CYAxis::GetHitRect()
{
    CRect r = m_Rect.GetPixelRect().Normalized();
    // The left side needs no margin because the axis rectangle already includes the numbers and
    // label there.
    r.top -= m_TopMargin;
    r.right += m_RightMargin + 1;
    r.bottom += m_BottomMargin;
    return r;
}

// Parameters and sheet

void CYAxis::FillParameterList(CParList& list)
{
    FillLabelParameters(list, kLeftOnlyChoices);
    // The order in which entries are added is a contract with ApplyParameterList, which reads them
    // by position: label entries first, these four at 9 to 12, and the scale entries from 13.
    list.push_back(new CPar("Min Type", m_MinType, "Local Min\nGlobal Min\nFixed\nLocal Mean*Fixed\nNeuron Min"));
    list.push_back(new CPar("Fixed Min", m_FixedMin));
    list.push_back(new CPar("Max Type", m_MaxType, "Local Max\nGlobal Max\nFixed\nLocal Mean*Fixed\nNeuron Max"));
    list.push_back(new CPar("Fixed Max", m_FixedMax));
    FillScaleParameters(list, kLeftOnlyChoices, kLeftOnlyChoices, "Left\nRight\nBoth\nNone\n");
}

void CYAxis::ApplyParameterList(CParList& list)
{
    // The count is checked first because everything below reads the list by fixed positions.
    RequireParameterList(list, 29, "Y axis");
    ApplyLabelParameters(list, 0);
    m_MinType = list[9]->GetInt();
    m_FixedMin = list[10]->GetDouble();
    m_MaxType = list[11]->GetInt();
    m_FixedMax = list[12]->GetDouble();
    ApplyScaleParameters(list, 13);
    SetRange(7, 0, 0.0, 0.0);
    CreateFonts(0);
    UpdatePen();
    UpdatePosition(0);
}

// Works on copies, so without dialogs or after a cancelled edit it returns 0 with the axis
// unchanged. After an accepted edit it writes the copies back, resolves the range again and places
// the axis anew.
int CYAxis::EditProperties()
{
    IElementDialogs* dialogs = GetGraphicsHost().GetElementDialogs();
    if (!dialogs) return 0;
    CAxisLabelData label = GetLabelData();
    CAxisLineData line = GetLineData();
    CAxisNumericsData numerics = GetNumericsData();
    CAxisRangeData range{m_MaxType, m_MinType, m_FixedMax, m_FixedMin};
    CCoordData location = GetAxisCoordData();
    if (!dialogs->EditYAxis(label, line, numerics, range, location)) return 0;
    SetLabelData(label);
    SetLineData(line);
    SetNumericsData(numerics);
    m_MaxType = range.maxType;
    m_MinType = range.minType;
    m_FixedMax = range.fixedMax;
    m_FixedMin = range.fixedMin;
    SetAxisCoordData(location);
    CheckStepsAfterEdit();
    SetRange(7, 0, 0.0, 0.0);
    CreateFonts(0);
    UpdatePen();
    UpdatePosition(0);
    return 1;
}
