// The matrix types: the joint PSTH figure (type 7) and the colour maps of
// trial bin counts, PSTHs against time and spectrograms (13, 17, 24, 25).
// Cells take their colour from a 256-entry palette; both routines leave the
// cell grid in the block's records so that clicks map to cells.

#include "graphics/Graph.h"

#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/CellImage.h"
#include "graphics/GraphDrawUtil.h"
#include "graphics/MatrixPalette.h"
#include "graphics/PolylineBuffer.h"
#include "graphics/YAxis.h"
#include "platform/Format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// A step of (x, x) along a 45 degree line is x times this long. The layout and the slanted
// histograms use it to convert between pixels along an axis and distance on a diagonal.
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives null for a missing list, an index past its end, or an entry that is not a vector. ValueAt
// accepts that null, so the two can be chained without checks in between.
const CPar* VectorAt(const CPar* list, size_t i)
{
    if (!list || i >= list->m_SubValues.size()) return nullptr;
    const CPar* p = list->m_SubValues[i];
    return p && p->m_Type == PAR_VECTOR ? p : nullptr;
}

// Element k of a vector; NaN where the vector is missing or too short.
double ValueAt(const CPar* v, size_t k)
{
    return v && k < v->m_Values.size() ? v->m_Values[k] : kNaN;
}

// Largest value and largest absolute value, NaN skipped; whether every
// value is above 0.
struct VectorExtent {
    explicit VectorExtent(const std::vector<double>& v)
    {
        for (double x : v) {
            // Without this skip a NaN would fail the x > 0 test below and clear allPositive, which
            // switches the slanted panels to another scale.
            if (std::isnan(x)) continue;
            max = std::max(max, x);
            maxAbs = std::max(maxAbs, std::fabs(x));
            // Zero counts as not positive, so a single empty bin is enough to clear the flag.
            if (!(x > 0.0)) allPositive = false;
        }
    }
    // An empty or all-NaN vector leaves this at -DBL_MAX, which fails the M > 0 test in
    // DrawSideHistogram, so no scale is derived from it.
    double max = -DBL_MAX;
    double maxAbs = 0.0;
    bool allPositive = true;
};

// The abscissa of a side histogram: its span from origin to end, and one
// bin, both in the units of the vector's X.
struct Abscissa {
    explicit Abscissa(const CPar& v)
        : n(static_cast<int>(v.m_Values.size())), step(v.m_Y), span(v.m_Y * static_cast<double>(v.m_Values.size()))
    {
    }
    // Guards the divisions by span. A zero or negative bin width gives a span that is not above 0,
    // and a NaN width fails the finite test.
    bool Usable() const { return n > 0 && std::isfinite(span) && span > 0.0 && std::isfinite(step); }
    int n;
    double step;
    double span;
};

// An outline with the line pen: a filled polygon when fill is set, else a
// polyline in pieces.
void DrawOutline(IDrawingContext& dc, const std::vector<CPoint>& points, bool fill)
{
    if (points.size() < 2) return;
    if (fill) {
        dc.Polygon(points);
        return;
    }
    CPolylineBuffer line(dc, false);
    for (const CPoint& p : points) line.Add(p);
}

} // namespace

// Joint PSTH

void CGraph::DrawJointPsth(IDrawingContext& dc, const CRect& plot, double, double)
{
    // The column is one flat list: n matrix rows, then the left, bottom, diagonal and
    // cross-diagonal vectors at n, n + 1, n + 2 and n + 3.
    const CPar* column = FirstColumn();
    const int pw = plot.Width();
    const int ph = plot.Height();
    // Without the matrix rows there is no figure to lay out.
    if (!column || column->m_SubValues.empty() || pw <= 0 || ph <= 0) return;
    // The font size is a percentage of the matrix side, so 10 becomes 0.1. The negated comparison
    // below also turns NaN into 0, and the cap at 1 keeps the margins derived from f bounded.
    double f = ParamDouble(ParamName::kFontSizePercentMatrix, 10.0) / 100.0;
    if (!(f >= 0.0)) f = 0.0;
    f = std::min(f, 1.0);

    // Layout in units of the matrix side.
    const double w1 = 1.5 * f + 0.25;
    const double w2 = 0.1 / kSqrt2 + 0.25;
    // Total width and height of the figure in matrix sides. With f = 0.1, w1 is 0.4 and w2 about
    // 0.321, so W is about 2.921; o is about 0.521 and Hu about 2.021.
    const double W = w1 + 2.2 + w2;
    const double o = std::max(1.5 * f + 0.2, w2 + f + 0.1);
    const double Hu = o + 1.25 + 2.5 * f;
    double c = 0.0;
    int figLeft = plot.left;
    int figTop = plot.top;
    // The tighter direction sets the scale c, pixels per matrix side, and the other is centred. In
    // an 800 by 600 plot, 2.921 / 2.021 = 1.45 exceeds 1.33, so the width decides: c is about
    // 273.9 and the figure about 553 pixels high.
    if (W / Hu >= static_cast<double>(pw) / ph) {
        c = pw / W;
        figTop = plot.top + ph / 2 - TruncatePixels(c * Hu / 2.0);
    } else {
        c = ph / Hu;
        figLeft = plot.left + pw / 2 - TruncatePixels(c * W / 2.0);
    }
    // The side is cut to whole pixels once and added to both corners, so the matrix stays exactly
    // square. DrawJpsthMatrix relies on this when it uses one cell size for both directions.
    const int S = TruncatePixels(c);
    const int ML = figLeft + TruncatePixels(c * w1);
    const int MT = figTop + TruncatePixels(c * o);
    const int MR = ML + S;
    const int MB = MT + S;
    const int g1 = TruncatePixels(0.05 * c);
    const int g4 = TruncatePixels(0.25 * c);
    const CRect matrix{ML, MT, MR, MB};
    const CRect left{ML - g4, MT, ML - g1, MB};
    const CRect bottom{ML, MB + g1, MR, MB + g4};
    // The diagonal panel is as large as the matrix and starts a tenth of a side to the right of
    // it.
    const int shift = S + TruncatePixels(0.1 * S);
    const CRect diagonal{ML + shift, MT, MR + shift, MB};
    // About half a matrix side square, centred a tenth of a side out from the diagonal panel's top
    // right corner, so it continues the line on which that panel's histogram stands.
    const CRect cross{diagonal.right - TruncatePixels(0.15 * c), MT - TruncatePixels(0.35 * c),
                      diagonal.right + TruncatePixels(0.35 * c), MT + TruncatePixels(0.15 * c)};
    const int barTop = MT - TruncatePixels(0.2 * c);
    const CRect bar{ML, barTop, MR, MT - TruncatePixels(0.1 * c)};

    // The horizontal range is stored for both axes, because rows and columns of the matrix cover
    // the same time window.
    const DRect& d = m_DataRect;
    StorePlot(0, matrix, DRect(d.left, d.right, d.right, d.left, d.m_PixelsPerInch),
              m_pResultVar ? m_pResultVar->m_Name : column->m_Name);

    CDrawingStateGuard guard(dc);
    double min = 0.0;
    double max = 1.0;
    const CPar* fixedMin = ResultValue(ResultName::kColorScaleMin);
    const CPar* fixedMax = ResultValue(ResultName::kColorScaleMax);
    int compute = 1;
    // Both limits must be present to fix the colour scale; a single one is ignored. Otherwise
    // compute stays 1 and DrawJpsthMatrix writes the limits it finds into min and max, which are
    // printed above the colour bar later.
    if (fixedMin && fixedMax) {
        min = fixedMin->GetDouble();
        max = fixedMax->GetDouble();
        compute = 0;
    }
    DrawJpsthMatrix(dc, matrix, &min, &max, compute);
    // Needed although DrawJpsthMatrix makes the same call, because that method returns before
    // reaching it when the first row is missing or empty.
    CMatrixPalette::FixRange(min, max);

    // Side histograms follow the n matrix rows.
    const size_t n = column->m_SubValues.empty() || !VectorAt(column, 0) ? 0 : VectorAt(column, 0)->m_Values.size();
    double fullScale = 0.0;
    // The matrix is square, so the length of its first row also tells how many rows precede the
    // histograms. With 50 bins the cross-diagonal vector is entry 53.
    const CPar* crossVector = VectorAt(column, n + 3);
    if (const CPar* v = VectorAt(column, n)) DrawJpsthLeftHistogram(dc, left, v);
    if (const CPar* v = VectorAt(column, n + 1)) DrawJpsthBottomHistogram(dc, bottom, v);
    if (const CPar* v = VectorAt(column, n + 2)) DrawJpsthDiagonalHistogram(dc, diagonal, v);
    if (crossVector) DrawJpsthCrossDiagonalHistogram(dc, cross, crossVector, &fullScale);

    // Text height follows the matrix scale, at least 3 pixels and at most a sixth of an inch. With
    // c = 273.9 and f = 0.1 it would be 28, which 96 pixels per inch limits to 16. The 1e6 cap
    // keeps the cast to int in range.
    int h = std::max(3, static_cast<int>(std::ceil(std::min(c * f, 1e6))));
    h = std::min(h, std::max(1, InchesToPixels(1.0 / 6.0)));
    CFont font;
    font.face = "Arial";
    font.height = h;
    font.weight = 400;
    dc.SelectFont(font);
    const COLORREF oldColor = dc.SetTextColor(0);
    const bool oldOpaque = dc.SetBkOpaque(false);
    const int oldAlign = dc.SetTextAlign(TA_CENTER | TA_TOP);

    // Colour bar with its limits.
    const CMatrixPalette palette(ParamInt(ParamName::kMatrixScale, 0));
    const int span = MR - ML;
    // Band starts are rounded down, so the step between them varies. The extra pixel closes the
    // gaps, and the next band paints over the overlap: a span of 300 has steps of 1 or 2 and bands
    // 2 wide.
    const int bandWidth = std::max(1, span / 256) + 1;
    for (int k = 0; k < 256; ++k) {
        const int x = ML + static_cast<int>(static_cast<long long>(k) * span / 256);
        dc.FillRect({x, bar.top, x + bandWidth, bar.bottom}, palette.Entry(k));
    }
    const int limitsTop = barTop - h - h / 2;
    dc.TextOut(ML, limitsTop, FormatString("%.3f", min));
    dc.TextOut(MR, limitsTop, FormatString("%.3f", max));

    // Scale mark of the cross-diagonal panel.
    if (crossVector) {
        const CPen oldPen = dc.SelectPen(m_LinePen);
        // The mark is a 45 degree line a fifth of the panel width long, hence the division by the
        // square root of 2: 136 pixels give a = 19. It runs up and to the right, the direction in
        // which positive values are displaced in that panel.
        const int a = TruncatePixels(cross.Width() * 0.2 / kSqrt2);
        dc.DrawLine(cross.left, cross.top, cross.left + a, cross.top - a);
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(cross.left + a - h / 4, cross.top - a - h, FormatString("%.3f", fullScale));
        dc.SelectPen(oldPen);
    }

    // Names: the bottom neuron under its histogram, the result's variable
    // turned up beside the left one.
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    // The default of -1 fails the range test below, so no name is written when the parameter is
    // not set.
    const int bottomNeuron = ParamInt(ParamName::kBottomNeuron, -1);
    if (m_pDoc && bottomNeuron >= 0 && static_cast<size_t>(bottomNeuron) < m_pDoc->m_TimestampVars.size()) {
        if (const CPar* var = m_pDoc->m_TimestampVars[static_cast<size_t>(bottomNeuron)])
            dc.TextOut((ML + MR) / 2, MB + g4 + h / 2, var->m_Name);
    }
    if (m_pResultVar) {
        CFont turned = font;
        // Escapement is counted in tenths of a degree, so 900 is a quarter turn and the name reads
        // upwards.
        turned.escapement = 900;
        dc.SelectFont(turned);
        dc.TextOut(ML - g4 - h - h / 2, (MT + MB) / 2, m_pResultVar->m_Name);
    }
    dc.SetTextAlign(oldAlign);
    dc.SetBkOpaque(oldOpaque);
    dc.SetTextColor(oldColor);
}

// min and max work in both directions: read when compute is 0, overwritten from the data when it
// is not, and passed through FixRange either way. If the first row is missing or empty they are
// left as they came.
void CGraph::DrawJpsthMatrix(IDrawingContext& dc, CRect r, double* min, double* max, int compute)
{
    const CPar* column = FirstColumn();
    const CPar* first = VectorAt(column, 0);
    if (!first || first->m_Values.empty()) return;
    const size_t n = first->m_Values.size();
    // Stops at n so that the side histograms stored after the matrix are neither drawn as rows nor
    // counted in the colour range. A shorter list simply gives fewer rows.
    const size_t rows = std::min(n, column->m_SubValues.size());
    if (compute) {
        double lo = DBL_MAX;
        double hi = -DBL_MAX;
        for (size_t g = 0; g < rows; ++g) {
            const CPar* row = VectorAt(column, g);
            if (!row) continue;
            for (double v : row->m_Values) {
                if (std::isnan(v)) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        // The start values are still crossed only if no number was found, as when all cells are
        // NaN; the range then becomes 0 to 1.
        if (lo > hi) {
            lo = 0.0;
            hi = 1.0;
        }
        *min = lo;
        *max = hi;
    }
    CMatrixPalette::FixRange(*min, *max);

    const DRect& d = m_DataRect;
    // Time per cell, stored for both axes so that a click can be turned back into a pair of bins.
    // A window from -0.1 to 0.1 with 50 bins gives 0.004.
    const double xStep = (d.right - d.left) / static_cast<double>(n);
    if (m_pBlock)
        m_pBlock->StoreMatrixGraphScale(m_GraphIndex, 0, d.left, xStep, static_cast<int>(n), d.left, xStep,
                                        static_cast<int>(n), column);

    const CMatrixPalette palette(ParamInt(ParamName::kMatrixScale, 0));
    const double cs = (r.bottom - r.top) / static_cast<double>(n);
    // The layout carries both the exact and the whole-pixel cell size: 273 pixels over 50 bins
    // give 5.46 and 5. The minimum of 1 matters when there are more bins than pixels.
    const int ci = std::max(1, TruncatePixels(cs));
    // Row g from the bottom, element i of it from the left.
    const CCellLayout layout{r.left, r.bottom, n, cs, ci, rows, cs, ci};
    const double lo = *min;
    const double hi = *max;
    // A missing or short row reaches the palette as NaN instead of being read past its end.
    PaintCellImage(dc, layout, [&](size_t i, size_t g) { return palette.Color(ValueAt(VectorAt(column, g), i), lo, hi); });
}

void CGraph::DrawJpsthLeftHistogram(IDrawingContext& dc, CRect r, const CPar* v)
{
    DrawSideHistogram(dc, r, v, SIDE_LEFT);
}

void CGraph::DrawJpsthBottomHistogram(IDrawingContext& dc, CRect r, const CPar* v)
{
    DrawSideHistogram(dc, r, v, SIDE_BOTTOM);
}

void CGraph::DrawJpsthDiagonalHistogram(IDrawingContext& dc, CRect r, const CPar* v)
{
    DrawSideHistogram(dc, r, v, SIDE_DIAGONAL);
}

void CGraph::DrawJpsthCrossDiagonalHistogram(IDrawingContext& dc, CRect r, const CPar* v, double* fullScale)
{
    // The full scale is handed back for the label of the scale mark; it is 0 when the vector could
    // not be scaled.
    const double M = DrawSideHistogram(dc, r, v, SIDE_CROSS);
    if (fullScale) *fullScale = M;
}

// Builds the outline of any of the four side panels as one list of points: a start on the base
// line, two points per bin, and an end back on the base line. Without a usable scale only the base
// line is drawn. The value scale is returned for the two slanted panels, and 0 otherwise.
double CGraph::DrawSideHistogram(IDrawingContext& dc, const CRect& r, const CPar* v, int side)
{
    if (!v) return 0.0;
    const Abscissa ab(*v);
    const VectorExtent ext(v->m_Values);
    const bool diagonal = side == SIDE_DIAGONAL || side == SIDE_CROSS;
    // Slanted panels show negative values on the other side of the base, so the largest magnitude
    // sets their scale. Upright panels use the plain maximum. For the values -4 and 2, M is 4 in a
    // slanted panel and 2 in an upright one.
    const double M = diagonal && !ext.allPositive ? ext.maxAbs : ext.max;
    // The base line each outline starts and ends on.
    CPoint from{r.left, r.top};
    // These defaults suit the bottom panel, whose base is its top edge. The left panel stands on
    // its right edge, the diagonal base rises from bottom left to top right, and the
    // cross-diagonal one falls from top left to bottom right.
    CPoint to{r.right, r.top};
    if (side == SIDE_LEFT) from = {r.right, r.bottom};
    if (side == SIDE_DIAGONAL) from = {r.left, r.bottom};
    if (side == SIDE_CROSS) to = {r.right, r.bottom};
    const CPen oldPen = dc.SelectPen(m_LinePen);
    const CBrush oldBrush = dc.SelectBrush(m_FillUnder ? CBrush{false, m_FillColor} : CBrush{true, 0});
    std::vector<CPoint> points{from};
    const bool scaled = ab.Usable() && M > 0.0 && std::isfinite(M);
    if (scaled && !diagonal) {
        // Bins along the panel's length, values across it from the base.
        const bool left = side == SIDE_LEFT;
        // Since span is step times the bin count, this is the panel length divided by the number
        // of bins: 200 pixels and 50 bins give 4 per bin.
        const double along = (left ? r.Height() : r.Width()) / ab.span * ab.step;
        const double across = (left ? r.Width() : r.Height()) / M;
        double acc = 0.0;
        int a = 0;
        const auto point = [&](int pos, int value) {
            // Clamping to the panel flattens negative values onto the base line in the upright
            // panels.
            return left ? CPoint{std::clamp(r.right - value, r.left, r.right), std::clamp(r.bottom - pos, r.top, r.bottom)}
                        : CPoint{std::clamp(r.left + pos, r.left, r.right), std::clamp(r.top + value, r.top, r.bottom)};
        };
        // Two points at the same height make the flat top of a bin, and the line to the next bin's
        // first point makes the step. The position is converted from the unrounded sum, so
        // rounding errors do not add up along the panel.
        for (double value : v->m_Values) {
            const int w = ClampPixels(across * value);
            points.push_back(point(a, w));
            acc += along;
            a = ClampPixels(acc);
            points.push_back(point(a, w));
        }
        points.push_back(left ? CPoint{r.right, points.back().y} : CPoint{points.back().x, r.top});
    } else if (scaled) {
        // Bins along the diagonal, values displaced across it.
        const double d = ab.step * r.Width() / ab.span;
        const double D = side == SIDE_CROSS ? (ext.allPositive ? M : 2.0 * M) : 2.0 * M;
        // Pixels per unit along each axis. The point moves by rr in both x and y, so its distance
        // from the base is rr times the square root of 2. In the diagonal panel M thus lands 0.1
        // of the height away: with height 273, rr is 19.3 and the distance 27.3.
        const double k = kSqrt2 * ((side == SIDE_CROSS ? 0.2 : 0.1) * r.Height()) / D;
        const double sign = side == SIDE_CROSS ? 1.0 : -1.0;
        for (int i = 0; i < ab.n; ++i) {
            const double u = i * d;
            const double value = v->m_Values[static_cast<size_t>(i)];
            // A NaN bin is drawn on the base line, which keeps the outline connected.
            const double rr = std::isnan(value) ? 0.0 : value * k;
            // The two passes give the start and end of the bin. Both carry the same displacement,
            // so the top of the bin runs parallel to the base.
            for (const double e : {0.0, d}) {
                if (side == SIDE_CROSS)
                    points.push_back({r.left + ClampPixels(u + rr + e), r.top + ClampPixels(u - rr + e)});
                else
                    points.push_back({r.left + ClampPixels(u + sign * rr + e), r.bottom - ClampPixels(u + rr + e)});
            }
        }
        points.push_back(to);
    } else {
        points.push_back(to);
    }
    DrawOutline(dc, points, scaled && m_FillUnder != 0);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    return scaled && diagonal ? M : 0.0;
}

// Colour maps

void CGraph::DrawColorMatrix(IDrawingContext& dc, CRect r, int flipped)
{
    const CPar* column = FirstColumn();
    if (!column || column->m_SubValues.empty()) return;
    const CPar* first = VectorAt(column, 0);
    const size_t length = first ? first->m_Values.size() : 0;
    const size_t count = column->m_SubValues.size();
    // Unflipped, each sub-value is a column; flipped, each is a row. With 20 sub-values of 100
    // elements the map is 20 by 100 cells, or 100 by 20 when flipped. The first vector sets the
    // length for all, and longer ones are cut to it.
    const size_t C = flipped ? length : count;
    const size_t R = flipped ? count : length;
    if (C == 0 || R == 0) return;
    const double xw = r.Width() / static_cast<double>(C);
    const double yh = r.Height() / static_cast<double>(R);
    const int W = std::max(1, TruncatePixels(xw));
    const int Q = std::max(1, TruncatePixels(yh));

    // The colour limits come from the Y axis, so they are not derived from the data here. Without
    // an axis the range is 0 to 1.
    double min = m_pYAxis ? m_pYAxis->m_ColorScaleMin : 0.0;
    double max = m_pYAxis ? m_pYAxis->m_ColorScaleMax : 1.0;
    CMatrixPalette::FixRange(min, max);
    const CMatrixPalette palette(ParamInt(ParamName::kMatrixScale, 0));

    const DRect& d = m_DataRect;
    StorePlot(0, r, DRect(d.left, d.right, d.right, d.left, d.m_PixelsPerInch), column->m_Name);
    if (m_pBlock)
        m_pBlock->StoreMatrixGraphScale(m_GraphIndex, 0, d.left, (d.right - d.left) / static_cast<double>(C),
                                        static_cast<int>(C), d.bottom, (d.top - d.bottom) / static_cast<double>(R),
                                        static_cast<int>(R), column);

    const CCellLayout layout{r.left, r.bottom, C, xw, W, R, yh, Q};
    // Rows are counted from the bottom, so the flipped case reads the list backwards: of 20
    // sub-values, the bottom row k = 0 takes number 19.
    PaintCellImage(dc, layout, [&](size_t i, size_t k) {
        // Transposed: sub-value 0 is the top row.
        const double v = flipped ? ValueAt(VectorAt(column, R - 1 - k), i) : ValueAt(VectorAt(column, i), k);
        return palette.Color(v, min, max);
    });
}
