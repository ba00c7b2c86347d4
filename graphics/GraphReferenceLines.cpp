// What a histogram is read against: the chance level and its confidence
// limits, a shift predictor, and the cumulative deviation from the mean
// (cusum) in a panel above the histogram.

#include "graphics/Graph.h"

#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "document/Par.h"
#include "graphics/GraphDrawUtil.h"
#include "graphics/PolylineBuffer.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The colours of the line styles 4 .. 12.
constexpr COLORREF kStyleColors[] = {
    MakeColor(0, 0, 255),   MakeColor(0, 255, 0),   MakeColor(255, 0, 0),
    MakeColor(0, 0, 128),   MakeColor(0, 128, 0),   MakeColor(128, 0, 0),
    MakeColor(255, 0, 255), MakeColor(0, 255, 255), MakeColor(255, 255, 0),
};

// Line styles of the choice lists.
enum : int { STYLE_DASHED = 0, STYLE_DOTTED = 1, STYLE_DOUBLE = 2, STYLE_TRIPLE = 3, STYLE_FIRST_COLOR = 4 };

// 99 % of a normal deviate.
constexpr double kBand99 = 2.58;

// A missing result and a result of another type both come back as null, so callers can pass any
// result on and let the null check in steps() drop it.
const CPar* VectorOrNull(const CPar* p)
{
    return p && p->m_Type == PAR_VECTOR ? p : nullptr;
}

} // namespace

// Dashed and dotted lines get the plain base pen here, because the gaps are cut by the code that
// draws the line, not by the pen. A style outside the table, such as 13 or a negative one, also
// stays a solid line in the graph's own colour.
CPen CGraph::StylePen(int style, int baseWidth) const
{
    CPen pen{PenStyle::Solid, baseWidth, m_Line.color};
    if (style == STYLE_DOUBLE) pen.width = 2 * baseWidth;
    if (style == STYLE_TRIPLE) pen.width = 3 * baseWidth;
    // Style 4 picks entry 0 of the table and style 12 picks entry 8; the upper bound follows the
    // table's size, so a colour added there is accepted without a change here.
    if (style >= STYLE_FIRST_COLOR && style < STYLE_FIRST_COLOR + static_cast<int>(std::size(kStyleColors)))
        pen.color = kStyleColors[style - STYLE_FIRST_COLOR];
    return pen;
}

CPen CGraph::CreateLineStylePen(int style) const
{
    // The thickness is in points, 72 to the inch.
    return StylePen(style, InchesToPixels(m_Line.thickness / 72.0));
}

// Goes vertically to a bin's level at the current x, then across to the bin's end. Start (0,50),
// ends 10 and 20, levels 40 and 30 give (0,50), (0,40), (10,40), (10,30), (20,30). If the vectors
// differ in length, the shorter one decides.
void CGraph::DrawStepCurve(IDrawingContext& dc, const CRect&, CPoint start, const std::vector<int>& ends,
                           const std::vector<int>& levels)
{
    CPolylineBuffer line(dc, m_ReducePixelColumns);
    line.Add(start);
    int x = start.x;
    for (size_t i = 0; i < ends.size() && i < levels.size(); ++i) {
        line.Add({x, levels[i]});
        x = ends[i];
        line.Add({x, levels[i]});
    }
}

void CGraph::DrawReferenceLines(IDrawingContext& dc, const CRect& r, double xs, double ys)
{
    if (!m_pResult) return;
    CDrawingStateGuard guard(dc);
    const bool conf = ParamInt(ParamName::kDrawConfidenceLimits, 0) != 0;
    const bool mean = ParamInt(ParamName::kDrawMeanFreq, 0) != 0;
    const int confStyle = ParamInt(ParamName::kConfLineStyle, 0);
    const int meanStyle = ParamInt(ParamName::kMeanLineStyle, 1);
    const int predictorStyle = ParamInt(ParamName::kPredictorLineStyle, 4);
    const bool subtract = ParamInt(ParamName::kSubtractPredictor, 0) != 0;
    int d = InchesToPixels(0.06);
    // The dotted loop advances by d and draws d / 2 pixels, so d must be at least 2: zero would
    // never advance, and 1 would give dots without length.
    if (d <= 1) d = 2;
    const CPlotMap map{r, m_DataRect.left, m_DataRect.bottom, xs, ys};

    const CPar* high = ResultValue(ResultName::kConfHigh);
    const CPar* low = ResultValue(ResultName::kConfLow);
    const CPar* highVector = VectorOrNull(high);
    enum { LEVELS, BAND, PREDICTOR } mode = LEVELS;
    // For a crosscorrelogram the same two results change their meaning. With subtraction the high
    // vector is the half-width of a band around zero; without it the low vector is the predictor
    // curve.
    if (Analysis() == AnalysisType::Crosscorrelogram && highVector && !highVector->m_Values.empty())
        mode = subtract ? BAND : PREDICTOR;

    // A vector as steps: across each bin at its level, the levels clamped.
    const auto steps = [&](const CPar* vector, double sign) {
        // An empty vector must stop here because levels[0] is read below.
        if (!vector || vector->m_Values.empty()) return;
        std::vector<int> ends;
        std::vector<int> levels;
        for (size_t i = 0; i < vector->m_Values.size(); ++i) {
            // This is the right edge of bin i: with m_X = -0.5 and m_Y = 0.1, bin 0 ends at -0.4.
            ends.push_back(map.ClampedX(vector->m_X + (static_cast<double>(i) + 1.0) * vector->m_Y));
            const double v = sign * vector->m_Values[i];
            // A NaN bin drops to the plot's bottom instead of being skipped, which keeps ends and
            // levels paired by index.
            levels.push_back(std::isnan(v) ? r.bottom : map.ClampedY(v));
        }
        DrawStepCurve(dc, r, {r.left, levels[0]}, ends, levels);
    };
    const auto horizontal = [&](double value, int style) {
        const int y = map.Y(value);
        // A constant level outside the plot is left out, whereas steps() clamps its levels to the
        // edge.
        if (std::isnan(value) || y < r.top || y > r.bottom) return;
        dc.SelectPen(CreateLineStylePen(style));
        if (style == STYLE_DASHED) {
            // With d = 6 a dash covers 12 pixels and the gap 6; std::min cuts the last dash at the
            // right edge.
            for (int x = r.left; x < r.right; x += 3 * d) dc.DrawLine(x, y, std::min(r.right, x + 2 * d), y);
        } else if (style == STYLE_DOTTED) {
            for (int x = r.left; x < r.right; x += d) dc.DrawLine(x, y, std::min(r.right, x + d / 2), y);
        } else {
            dc.DrawLine(r.left, y, r.right, y);
        }
    };

    // A mean that varies from bin to bin replaces the constant levels and the predictor, hence the
    // return even when neither option is on.
    if (const CPar* variableMean = ResultValue(ResultName::kVariableMean)) {
        if (mean) {
            dc.SelectPen(CreateLineStylePen(meanStyle));
            steps(VectorOrNull(variableMean), 1.0);
        }
        if (conf) {
            dc.SelectPen(CreateLineStylePen(confStyle));
            steps(highVector, 1.0);
            steps(VectorOrNull(low), 1.0);
        }
        return;
    }
    if (mode != BAND) {
        if (conf) {
            horizontal(high ? high->GetDouble() : 0.001, confStyle);
            horizontal(low ? low->GetDouble() : 0.0, confStyle);
        }
        if (mean) horizontal(ResultNumber(ResultName::kMean, 0.0005), meanStyle);
    }
    if (mode == BAND && conf) {
        dc.SelectPen(CreateLineStylePen(confStyle));
        // One vector gives both limits, mirrored around zero by the sign.
        steps(highVector, 1.0);
        steps(highVector, -1.0);
    }
    const CPar* predictor = VectorOrNull(low);
    if (mode == PREDICTOR && predictor) {
        dc.SelectPen(CreateLineStylePen(predictorStyle));
        CPolylineBuffer line(dc, m_ReducePixelColumns);
        for (size_t i = 0; i < predictor->m_Values.size(); ++i) {
            const double v = predictor->m_Values[i];
            if (std::isnan(v)) continue;
            // The predictor runs through the bin centres, so it adds half a bin where steps() uses
            // the edges. Skipped NaN bins are bridged by a straight line between their neighbours.
            line.Add({map.X(predictor->m_X + (static_cast<double>(i) + 0.5) * predictor->m_Y), map.ClampedY(v)});
        }
    }
}

namespace {

// The cusum panel's scale: values G..E over the plot's height.
struct CusumScale {
    CRect r;
    double G = -1.0;
    double E = 1.0;
    int Y(double c) const
    {
        if (std::isnan(c)) return Middle();
        // E must be greater than G, which RangeOf() ensures and MakeSymmetric() preserves. With G
        // = -2, E = 2 and a height of 100, the value 1 lies 75 pixels above the bottom.
        const double scale = r.Height() / (E - G);
        return std::clamp(r.bottom - ClampPixels((c - G) * scale), r.top, r.bottom);
    }
    // This is the row of zero once the range is symmetric, and both cusum curves start from it.
    int Middle() const { return r.bottom - (r.bottom - r.top) / 2; }
};

void DrawMiddleLine(IDrawingContext& dc, const CRect& r, double& halfRange)
{
    const int y = r.bottom - (r.bottom - r.top) / 2;
    dc.DrawLine(r.left, y, r.right, y);
    // The caller still gets a usable range when there is no curve.
    halfRange = 1.0;
}

// Largest and smallest of the values; a flat curve gets a range of 2.
void RangeOf(const std::vector<double>& c, double& G, double& E)
{
    E = -HUGE_VAL;
    G = HUGE_VAL;
    for (double v : c) {
        if (std::isnan(v)) continue;
        E = std::max(E, v);
        G = std::min(G, v);
    }
    // Written as a negation so that values that are all NaN, or no values, also enter here and end
    // up with -1 .. 1. A flat curve at 3 gets 2 .. 4.
    if (!(E > G)) {
        if (!std::isfinite(E) || !std::isfinite(G)) E = G = 0.0;
        G -= 1.0;
        E += 1.0;
    }
}

// A range symmetric around zero.
void MakeSymmetric(double& G, double& E)
{
    // The order matters: E is compared with the G just widened. G = -2, E = 5 becomes -5 .. 5, and
    // G = -7, E = 3 becomes -7 .. 7.
    G = std::min(G, -E);
    E = std::max(E, -G);
}

} // namespace

// Sums the deviation of the scaled bins from their own mean, so the curve returns to zero at the
// last bin. Bins 1 and 3 with factor 1 have the mean 2 and give -1, then 0.
void CGraph::DrawCusum(IDrawingContext& dc, const CRect& r, double& halfRange, int band)
{
    CDrawingStateGuard guard(dc);
    dc.SelectPen(m_LinePen);
    const CPar* column = FirstColumn();
    const std::vector<double> empty;
    const std::vector<double>& v = column && column->m_Type == PAR_VECTOR ? column->m_Values : empty;
    const int n = static_cast<int>(v.size());
    const double w = ResultNumber(ResultName::kNormFactor, 1.0);
    // Without bins or without a factor there is nothing to accumulate.
    if (n == 0 || w == 0.0 || !std::isfinite(w)) {
        DrawMiddleLine(dc, r, halfRange);
        return;
    }
    double sum = 0.0;
    // NaN counts as 0 here and again in the running sum; the two must agree or the curve would not
    // end at zero.
    for (double x : v) sum += std::isnan(x) ? 0.0 : x;
    const double B = w * sum / n;
    const double T = B * n;
    std::vector<double> c(static_cast<size_t>(n));
    double running = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = std::isnan(v[static_cast<size_t>(i)]) ? 0.0 : v[static_cast<size_t>(i)];
        running += w * x - B;
        c[static_cast<size_t>(i)] = running;
    }
    CusumScale s{r};
    RangeOf(c, s.G, s.E);
    // The 99 % band of a count that returns to zero at the end; none when
    // there is no count.
    const auto bandAt = [&](int i) {
        if (!(T > 0.0)) return 0.0;
        const double U = (i + 1) * B;
        // The variance is largest halfway and falls to zero at the last bin. With T = 100 and U =
        // 50, q is 25 and the band 2.58 * 5 = 12.9.
        const double q = U * (T - U) / T;
        return q > 0.0 ? kBand99 * std::sqrt(q) : 0.0;
    };
    // T / 4 is the largest value q can take, at U = T / 2, so the whole band fits the scale.
    if (band && T > 0.0) s.E = std::max(s.E, kBand99 * std::sqrt(T / 4.0));
    MakeSymmetric(s.G, s.E);
    // Dividing by the factor hands the range back in the units of the unscaled bins.
    halfRange = s.E / w;

    const DRect& d = m_DataRect;
    // This map serves x alone; the rows come from CusumScale, so its vertical origin and scale are
    // left at zero.
    const CPlotMap map{r, d.left, 0.0, r.Width() / (d.right - d.left), 0.0};
    std::vector<int> ends;
    std::vector<int> levels;
    std::vector<int> upper;
    std::vector<int> lower;
    // The last bin's cusum is zero by construction and is not drawn.
    for (int i = 0; i + 1 < n; ++i) {
        ends.push_back(map.ClampedX(column->m_X + (i + 1) * column->m_Y));
        levels.push_back(s.Y(c[static_cast<size_t>(i)]));
        upper.push_back(s.Y(bandAt(i)));
        lower.push_back(s.Y(-bandAt(i)));
    }
    const CPoint start{r.left, s.Middle()};
    DrawStepCurve(dc, r, start, ends, levels);
    if (band) {
        DrawStepCurve(dc, r, start, ends, upper);
        DrawStepCurve(dc, r, start, ends, lower);
    }
}

// Unlike DrawCusum(), the base is the mean before the reference and the sum begins at bin k, so
// the curve need not come back to zero.
void CGraph::DrawCusumAfterReference(IDrawingContext& dc, const CRect& r, double& halfRange, int band)
{
    CDrawingStateGuard guard(dc);
    dc.SelectPen(m_LinePen);
    const CPar* column = FirstColumn();
    const std::vector<double> empty;
    const std::vector<double>& v = column && column->m_Type == PAR_VECTOR ? column->m_Values : empty;
    const int n = static_cast<int>(v.size());
    const double m = ResultNumber(ResultName::kMeanBeforeRef, 0.001);
    const double kd = RoundHalfUp(ResultNumber(ResultName::kBinsBeforeRef, 0.0));
    // The cusum needs bins before the reference to take the base from.
    if (n == 0 || m == 0.0 || !std::isfinite(m) || !(column->m_X < 0.0) || !(kd > 0.0) || !(kd < n)) {
        DrawMiddleLine(dc, r, halfRange);
        return;
    }
    const int k = static_cast<int>(kd);
    std::vector<double> c;
    double running = 0.0;
    for (int i = k; i < n; ++i) {
        const double x = std::isnan(v[static_cast<size_t>(i)]) ? 0.0 : v[static_cast<size_t>(i)];
        running += x - m;
        c.push_back(running);
    }
    CusumScale s{r};
    RangeOf(c, s.G, s.E);
    // The band grows with the square root of the bins summed, so its last value is the largest: 16
    // bins with m = 0.5 need a range of 2.
    if (band) s.E = std::max(s.E, std::sqrt(static_cast<double>(n - k)) * m);
    MakeSymmetric(s.G, s.E);
    halfRange = s.E;

    const DRect& d = m_DataRect;
    const CPlotMap map{r, d.left, 0.0, r.Width() / (d.right - d.left), 0.0};
    std::vector<int> ends;
    std::vector<int> levels;
    std::vector<int> upper;
    std::vector<int> lower;
    for (int j = k; j < n; ++j) {
        const double b = std::sqrt(static_cast<double>(j - k + 1)) * m;
        ends.push_back(map.ClampedX(column->m_X + (j + 1) * column->m_Y));
        // c starts at bin k, hence the shifted index.
        levels.push_back(s.Y(c[static_cast<size_t>(j - k)]));
        upper.push_back(s.Y(b));
        lower.push_back(s.Y(-b));
    }
    // The curve begins at the left edge of bin k, not at the plot's edge.
    const CPoint start{map.ClampedX(column->m_X + k * column->m_Y), s.Middle()};
    DrawStepCurve(dc, r, start, ends, levels);
    if (band) {
        DrawStepCurve(dc, r, start, ends, upper);
        DrawStepCurve(dc, r, start, ends, lower);
    }
}
