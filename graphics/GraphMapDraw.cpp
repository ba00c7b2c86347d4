// The maps over a plane: the place-cell map (type 20) with its path, firing
// positions, cells or spline-smoothed image and its own colour bar, and the
// reverse-correlation map (type 21). The smoothed images are computed a
// pixel row at a time (CMapSpline) into one image on screen; printers get
// blocks of a few device pixels instead, at most about 1000 across.

#include "graphics/Graph.h"

#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/AxisTicks.h"
#include "graphics/CellImage.h"
#include "graphics/GraphDrawUtil.h"
#include "graphics/MatrixPalette.h"
#include "graphics/PolylineBuffer.h"
#include "graphics/YAxis.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr COLORREF kWhite = MakeColor(255, 255, 255);
constexpr COLORREF kBlack = 0;
// Larger smoothed images are painted in blocks, as when printing.
constexpr int kMaxImageSide = 4096;
// Smoothed values below this mark bins with too few visits.
constexpr float kMaskedValue = -0.7f;

// The matrix of a map result: sub-value i of the first column is map column
// i, its element j row j from the bottom.
struct MapMatrix {
    explicit MapMatrix(const CPar* column)
    {
        if (!column) return;
        for (const CPar* p : column->m_SubValues) columns.push_back(p && p->m_Type == PAR_VECTOR ? p : nullptr);
        if (!columns.empty() && columns[0]) rows = columns[0]->m_Values.size();
        if (rows == 0) columns.clear();
    }
    size_t Columns() const { return columns.size(); }
    size_t Rows() const { return rows; }
    // NaN where a column is missing or shorter than the first.
    double Value(size_t i, size_t j) const
    {
        const CPar* c = columns[i];
        return c && j < c->m_Values.size() ? c->m_Values[j] : std::numeric_limits<double>::quiet_NaN();
    }
    // The place map's flag word of a bin; 0 where the column has none.
    int Flags(size_t i, size_t j) const
    {
        const CPar* c = columns[i];
        return c && j < c->m_Timestamps.size() ? c->m_Timestamps[j] : 0;
    }
    std::vector<const CPar*> columns;
    size_t rows = 0;
};

// Cell sizes of a map drawn into a square or rectangle.
struct CellGeometry {
    CellGeometry(const CRect& r, size_t columns, size_t rows)
        : r(r), xw(r.Width() / static_cast<double>(columns)), yh(r.Height() / static_cast<double>(rows)),
          cw(std::max(1, TruncatePixels(xw))), ch(std::max(1, TruncatePixels(yh)))
    {
    }
    int X(size_t i) const { return r.left + ClampPixels(std::floor(static_cast<double>(i) * xw)); }
    int Y(size_t j) const { return r.bottom - ClampPixels(std::floor(static_cast<double>(j) * yh)); }
    CRect r;
    double xw;
    double yh;
    int cw;
    int ch;
};

// Solid cells; black where the rule says so or the value is not a number.
template <class Black>
void DrawCells(IDrawingContext& dc, const MapMatrix& m, const CellGeometry& g, const CMatrixPalette& palette,
               double min, double max, Black black)
{
    const CCellLayout layout{g.r.left, g.r.bottom, m.Columns(), g.xw, g.cw, m.Rows(), g.yh, g.ch};
    PaintCellImage(dc, layout, [&](size_t i, size_t j) {
        return black(i, j) ? kBlack : palette.Color(m.Value(i, j), min, max);
    });
}

// Lines at every row and column boundary, the outer ones included.
void DrawCellGrid(IDrawingContext& dc, const CPen& pen, const MapMatrix& m, const CellGeometry& g)
{
    const CPen old = dc.SelectPen(pen);
    std::vector<CPoint> ends;
    ends.reserve(2 * (m.Rows() + m.Columns() + 2));
    for (size_t j = 0; j <= m.Rows(); ++j) {
        const int y = g.Y(j);
        ends.push_back({g.r.left, y});
        ends.push_back({g.r.right, y});
    }
    for (size_t i = 0; i <= m.Columns(); ++i) {
        const int x = g.X(i);
        ends.push_back({x, g.r.top});
        ends.push_back({x, g.r.bottom});
    }
    dc.DrawSegments(ends.data(), static_cast<int>(ends.size() / 2));
    dc.SelectPen(old);
}

// Block size of a printed smooth map: a few device pixels, doubled (at most
// ten times) while the map would hold more than 1000 blocks across.
int PrintBlockSize(double dpi, int width)
{
    int k = std::max(1, TruncatePixels(dpi / 300.0));
    for (int t = 0; t < 10 && width / k > 1000; ++t) k *= 2;
    return k;
}

// What a smooth map paints at a point in cell units: a value, or black.
struct Sample {
    float value = 0.0f;
    bool black = false;
};

// The smooth image of a map: on screen one image with a white border
// pixel right and below, computed a row at a time; when printing (or when
// the map is too large for one image) blocks of k x k device pixels.
// adjust(x, y, v) turns the spline's value v at (x, y) into what is painted.
template <class Adjust>
void PaintSmooth(IDrawingContext& dc, const CRect& r, const CellGeometry& g, const CMatrixPalette& palette,
                 double min, double max, bool grid, const CPen& gridPen, const MapMatrix& m, CMapSpline& spline,
                 Adjust adjust)
{
    const int width = r.Width();
    const int height = r.Height();
    if (width <= 0 || height <= 0) return;
    const auto colorOf = [&](const Sample& s) {
        return s.black ? kBlack : palette.Color(static_cast<double>(s.value), min, max);
    };
    if (!dc.IsPrinting() && width < kMaxImageSide && height < kMaxImageSide) {
        const size_t stride = static_cast<size_t>(width) + 1;
        std::vector<COLORREF> image(stride * (static_cast<size_t>(height) + 1), kWhite);
        std::vector<float> xs(static_cast<size_t>(width));
        std::vector<float> values(static_cast<size_t>(width));
        for (int px = 0; px < width; ++px) xs[static_cast<size_t>(px)] = static_cast<float>(px / g.xw);
        spline.SetRowPositions(xs.data(), width);
        for (int py = 0; py < height; ++py) {
            const float y = static_cast<float>(py / g.yh);
            spline.PrepareRow(y);
            spline.EvaluateRow(values.data());
            COLORREF* line = &image[static_cast<size_t>(py) * stride];
            for (size_t px = 0; px < xs.size(); ++px) line[px] = colorOf(adjust(xs[px], y, values[px]));
        }
        if (grid) {
            const COLORREF c = gridPen.color;
            for (size_t j = 0; j <= m.Rows(); ++j) {
                const int y = g.Y(j) - r.top;
                if (y < 0 || y > height) continue;
                std::fill_n(&image[static_cast<size_t>(y) * stride], stride, c);
            }
            for (size_t i = 0; i <= m.Columns(); ++i) {
                const int x = g.X(i) - r.left;
                if (x < 0 || x > width) continue;
                for (int y = 0; y <= height; ++y) image[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = c;
            }
        }
        dc.DrawImage({r.left, r.top, r.right + 1, r.bottom + 1}, width + 1, height + 1, image.data());
        return;
    }
    const int k = PrintBlockSize(dc.GetDpiX(), width);
    // Each block takes the value at its centre.
    for (int py = 0; py < height; py += k) {
        const float y = static_cast<float>((py + k / 2.0) / g.yh);
        spline.PrepareRow(y);
        for (int px = 0; px < width; px += k) {
            const float x = static_cast<float>((px + k / 2.0) / g.xw);
            dc.FillRect({r.left + px, r.top + py, r.left + std::min(px + k, width), r.top + std::min(py + k, height)},
                        colorOf(adjust(x, y, spline.Evaluate(x))));
        }
    }
    if (grid) DrawCellGrid(dc, gridPen, m, g);
}

// Half up, for the cell coordinates of a map.
inline int RoundCell(float v)
{
    return static_cast<int>(std::floor(v + 0.5f));
}

// The cell of a point in cell units (rows from the top) holds no number.
bool MissingCell(const MapMatrix& m, float x, float y)
{
    if (!(x >= 0.0f) || !(y >= 0.0f)) return false;
    const size_t i = static_cast<size_t>(x);
    const size_t row = static_cast<size_t>(y);
    if (i >= m.Columns() || row >= m.Rows()) return false;
    return std::isnan(m.Value(i, m.Rows() - 1 - row));
}

} // namespace

// Place-cell map

void CGraph::DrawPlaceCellMap(IDrawingContext& dc, CRect r, int, CRect& mapRect)
{
    const CPar* column = FirstColumn();
    if (!column || column->m_SubValues.empty()) return;
    const int pw = r.Width();
    const int ph = r.Height();
    if (pw <= 0 || ph <= 0) return;
    const int display = ParamInt(ParamName::kDisplay, 0);
    const bool hasBar = display >= 2 && display <= 5;

    double min = 0.0;
    double max = column->m_Extra3 > 0.0 ? column->m_Extra3 : 1.0;
    if (m_pBlock) ResolveColorScaleRange(m_pBlock->GetColorScaleSettings(), min, max);
    CMatrixPalette::FixRange(min, max);
    const CMatrixPalette palette(ParamInt(ParamName::kMatrixScale, 0));

    // Figure: the map square with the colour bar and its labels left of it.
    const double ppi = m_Rect.m_PixelsPerInch;
    const double labelPoints = m_pYAxis ? m_pYAxis->m_LabelFontSpec.size : 8.0;
    const int f = PointsToPixels(labelPoints, ppi);
    const int cbw = hasBar ? TruncatePixels(1.8 * f) : 0;
    const double w = hasBar ? 0.2 : 0.0;
    const double A = (1.0 + w) / 1.1;
    double F = 0.0;
    int figLeft = r.left;
    int figTop = r.top;
    if (A >= static_cast<double>(pw - cbw) / ph) {
        F = pw / A;
        figTop = r.top + TruncatePixels((ph - F) / 2.0);
    } else {
        F = ph;
        figLeft = r.left + TruncatePixels((pw - cbw - A * F) / 2.0);
    }
    const double J = F / 1.1;
    const int S = TruncatePixels(J);
    const int g = TruncatePixels(0.05 * J);
    CRect square{figLeft + cbw + TruncatePixels(w * J), figTop + g, 0, 0};
    if (!hasBar) {
        square.left = r.left + (pw - S) / 2;
        square.top = r.top + (ph - S) / 2;
    }
    square.right = square.left + S;
    square.bottom = square.top + S;
    mapRect = square;

    CDrawingStateGuard guard(dc);
    if (hasBar) {
        const int barLeft = figLeft + cbw;
        const int barWidth = TruncatePixels(0.1 * J);
        const double Q = S / 256.0;
        const int entryHeight = std::max(2, TruncatePixels(Q + 1.0));
        for (int k = 0; k < 256; ++k) {
            const int y = TruncatePixels(square.bottom - k * Q);
            dc.FillRect({barLeft, y, barLeft + barWidth, y + entryHeight}, palette.Entry(k));
        }
        // Labelled ticks, thinned while one step is less than a line of text.
        double step = 1.0;
        int minor = 1;
        int decimals = 0;
        NiceTickStep(min, max, step, minor, decimals, 4);
        std::string format;
        MakeTickLabelFormat(step, format);
        const double pixelsPerUnit = S / (max - min);
        const double lineHeight = labelPoints * 1.1 / 72.0 * ppi;
        for (int t = 0; t < 2 && step * pixelsPerUnit < lineHeight; ++t) step *= 2.0;
        if (step > 0.0 && std::isfinite(step) && (max - min) / step < 1000.0) {
            // The axis's label face and size, written level.
            CFont labelFont = m_pYAxis ? m_pYAxis->GetLabelFont() : CFont{};
            labelFont.escapement = 0;
            const CFont oldFont = dc.SelectFont(labelFont);
            const COLORREF oldColor = dc.SetTextColor(m_pYAxis ? m_pYAxis->m_LabelFontSpec.color : 0);
            const bool oldOpaque = dc.SetBkOpaque(false);
            const int oldAlign = dc.SetTextAlign(TA_RIGHT | TA_TOP);
            const CPen oldPen = dc.SelectPen(m_LinePen);
            const int gap = TruncatePixels(0.4 * f);
            const int labelRight = barLeft - gap - gap / 2;
            for (int i = 0;; ++i) {
                const double v = min + i * step;
                if (v > max + 1e-10) break;
                const int y = (square.bottom + entryHeight) - ClampPixels((v - min) * pixelsPerUnit) - 1;
                const std::string text = FormatTickLabel(format, v);
                const CSize extent = dc.GetTextExtent(text);
                dc.TextOut(labelRight, y - extent.cy / 2, text);
                dc.DrawLine(labelRight + gap / 2, y, barLeft, y);
            }
            dc.SelectPen(oldPen);
            dc.SetTextAlign(oldAlign);
            dc.SetBkOpaque(oldOpaque);
            dc.SetTextColor(oldColor);
            dc.SelectFont(oldFont);
        }
    }

    const double xMin = ParamDouble(ParamName::kXMin, 0.0);
    const double xMax = ParamDouble(ParamName::kXMax, 256.0);
    const double yMin = ParamDouble(ParamName::kYMin, 0.0);
    const double yMax = ParamDouble(ParamName::kYMax, 256.0);
    const bool ranges = xMax > xMin && yMax > yMin && std::isfinite(xMax - xMin) && std::isfinite(yMax - yMin);
    const MapMatrix matrix(column);
    const bool grid = ParamInt(ParamName::kDrawGrid, 0) != 0;
    if (!ranges || matrix.Columns() == 0 || S <= 0) return;
    const CellGeometry cells(square, matrix.Columns(), matrix.Rows());

    if (display == 0 || display == 1) {
        const CPen oldPen = dc.SelectPen(m_GreyPen);
        const CBrush oldBrush = dc.SelectBrush(CBrush{true, 0});
        dc.Rectangle(square.Inflated(1, 1));
        if (grid) {
            std::vector<CPoint> ends;
            for (size_t j = 1; j < matrix.Rows(); ++j) {
                ends.push_back({square.left, cells.Y(j)});
                ends.push_back({square.right, cells.Y(j)});
            }
            for (size_t i = 1; i < matrix.Columns(); ++i) {
                ends.push_back({cells.X(i), square.top});
                ends.push_back({cells.X(i), square.bottom});
            }
            if (!ends.empty()) dc.DrawSegments(ends.data(), static_cast<int>(ends.size() / 2));
        }
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);

        std::vector<int> ticks;
        std::vector<float> xs;
        std::vector<float> ys;
        int step = 0;
        std::string error;
        if (!m_pDoc || !m_pParams || !PreparePositionData(*m_pDoc, *m_pParams, ticks, xs, ys, &step, error)) return;
        const double sx = S / (xMax - xMin);
        const double sy = S / (yMax - yMin);
        const auto map = [&](double x, double y) {
            return CPoint{square.left + ClampPixels((x - xMin) * sx), square.bottom - ClampPixels((y - yMin) * sy)};
        };
        const int64_t maxGap = 4 * static_cast<int64_t>(step);
        const size_t n = std::min({ticks.size(), xs.size(), ys.size()});
        if (display == 0 && n >= 2) {
            dc.SaveState();
            dc.IntersectClipRect(square);
            const CPen linePen = dc.SelectPen(m_LinePen);
            {
                CPolylineBuffer path(dc, m_ReducePixelColumns);
                path.Add(map(xs[0], ys[0]));
                for (size_t i = 1; i < n; ++i) {
                    // A gap of four sampling intervals or more breaks the path.
                    if (static_cast<int64_t>(ticks[i]) - ticks[i - 1] >= maxGap) path.Break();
                    path.Add(map(xs[i], ys[i]));
                }
            }
            dc.SelectPen(linePen);
            dc.RestoreState();
        }
        if (display == 1 && m_pResultVar && m_pResultVar->m_Type == PAR_TIMESTAMPS && n > 0) {
            CPar* var = m_pResultVar;
            const int dot = std::max(1, TruncatePixels(2.0 * m_Line.thickness / 72.0 * ppi));
            int from = 0;
            int to = 0;
            SelectedRange(*var, from, to);
            std::vector<int> marks;
            MarkTimestamps(marks, var, ParamInt(ParamName::kIntervalFilter, 0), from, to);
            int hint = 0;
            // The search goes forward: the spikes in time order, whatever
            // order a script left them in.
            const OrderedTicks spikes(*var);
            const size_t count = std::min(marks.size(), var->m_Timestamps.size());
            for (size_t s = 0; s < count; ++s) {
                const int t = spikes.Ticks()[s];
                if (!marks[static_cast<size_t>(spikes.SourceOf(static_cast<int>(s)))] || t < ticks[0]) continue;
                const int k = FindFirstAtOrAfterInVector(ticks, t, hint);
                if (k < 0 || static_cast<size_t>(k) >= n) break;
                hint = k;
                double x = 0.0;
                double y = 0.0;
                if (k == 0) {
                    if (t != ticks[0]) continue;
                    x = xs[0];
                    y = ys[0];
                } else {
                    const size_t kk = static_cast<size_t>(k);
                    const int64_t gap = static_cast<int64_t>(ticks[kk]) - ticks[kk - 1];
                    if (!(gap > 0 && gap <= maxGap)) continue;
                    const double q = static_cast<double>(static_cast<int64_t>(t) - ticks[kk - 1]) / gap;
                    if (!(q >= 0.0 && q <= 1.0)) continue;
                    x = xs[kk - 1] + q * (xs[kk] - xs[kk - 1]);
                    y = ys[kk - 1] + q * (ys[kk] - ys[kk - 1]);
                }
                const CPoint p = map(x, y);
                if (p.x < square.left || p.x > square.right || p.y < square.top || p.y > square.bottom) continue;
                dc.FillRect({p.x, p.y, p.x + dot, p.y + dot}, m_Line.color);
            }
        }
        return;
    }
    if (!hasBar) return;

    const bool visitRule = ParamInt(ParamName::kBinsWithNumVisBelowMin, 0) != 0;
    const bool timeRule = ParamInt(ParamName::kBinsWithTimeSpentBelowMin, 0) != 0;
    if (ParamInt(ParamName::kSmoothColors, 0) == 0) {
        DrawCells(dc, matrix, cells, palette, min, max, [&](size_t i, size_t j) {
            if (display != 5) return false;
            const int flags = matrix.Flags(i, j);
            return (visitRule && (flags & 1)) || (timeRule && (flags & 2));
        });
        if (grid) DrawCellGrid(dc, m_GreyPen, matrix, cells);
        return;
    }

    // Smoothed: the spline through the cell centres, rows from the top.
    const size_t R = matrix.Rows();
    const size_t C = matrix.Columns();
    std::vector<float> table(R * C);
    for (size_t row = 0; row < R; ++row)
        for (size_t i = 0; i < C; ++i) {
            const double v = matrix.Value(i, R - 1 - row);
            table[row * C + i] = std::isnan(v) ? 0.0f : static_cast<float>(v);
        }
    std::vector<float> rowKnots(R);
    std::vector<float> columnKnots(C);
    for (size_t row = 0; row < R; ++row) rowKnots[row] = static_cast<float>(row) + 0.5f;
    for (size_t i = 0; i < C; ++i) columnKnots[i] = static_cast<float>(i) + 0.5f;
    if (!m_Smoother.Build(table, rowKnots, columnKnots)) return;
    const int rows = static_cast<int>(R);
    const int columns = static_cast<int>(C);
    const bool black = visitRule && !dc.IsPrinting();
    PaintSmooth(dc, square, cells, palette, min, max, grid, m_GreyPen, matrix, m_Smoother,
                [&](float x, float y, float value) {
                    Sample s;
                    if (MissingCell(matrix, x, y)) {
                        s.black = true;
                        return s;
                    }
                    // Inside a block of empty cells the map stays empty.
                    const int c = RoundCell(x);
                    const int rr = RoundCell(y);
                    if (c >= 1 && c <= columns - 2 && rr >= 1 && rr <= rows - 2 &&
                        m_Smoother.At(rr - 1, c - 1) == 0.0f && m_Smoother.At(rr, c - 1) == 0.0f &&
                        m_Smoother.At(rr, c) == 0.0f && m_Smoother.At(rr - 1, c) == 0.0f)
                        return s;
                    s.value = value;
                    s.black = black && value < kMaskedValue;
                    return s;
                });
    m_Smoother.Clear();
}

// Reverse-correlation map

void CGraph::DrawReverseCorrelationMap(IDrawingContext& dc, CRect r)
{
    const MapMatrix matrix(FirstColumn());
    if (matrix.Columns() == 0 || r.Width() <= 0 || r.Height() <= 0) return;
    const double xMin = ParamDouble(ParamName::kXMin, 0.0);
    const double xMax = ParamDouble(ParamName::kXMax, 4.0);
    const double yMin = ParamDouble(ParamName::kYMin, 0.0);
    const double yMax = ParamDouble(ParamName::kYMax, 4.0);
    if (!(xMax > xMin) || !(yMax > yMin)) return;
    double min = ParamDouble(ParamName::kZMin, -1.0);
    double max = ParamDouble(ParamName::kZMax, 1.0);
    CMatrixPalette::FixRange(min, max);
    const CMatrixPalette palette(ParamInt(ParamName::kMatrixScale, 0));
    const CellGeometry cells(r, matrix.Columns(), matrix.Rows());
    CDrawingStateGuard guard(dc);
    if (ParamInt(ParamName::kSmoothColors, 0) == 0) {
        DrawCells(dc, matrix, cells, palette, min, max, [](size_t, size_t) { return false; });
        return;
    }

    // A table two larger each way, top row first, the outer ring repeating
    // the edges; knots at -0.5, 0.5, 1.5, ...
    const size_t C = matrix.Columns();
    const size_t R = matrix.Rows();
    const size_t TC = C + 2;
    const size_t TR = R + 2;
    std::vector<float> table(TR * TC);
    for (size_t tr = 0; tr < TR; ++tr) {
        const size_t row = std::clamp<size_t>(tr, 1, R) - 1; // from the top
        for (size_t tc = 0; tc < TC; ++tc) {
            const size_t i = std::clamp<size_t>(tc, 1, C) - 1;
            const double v = matrix.Value(i, R - 1 - row);
            table[tr * TC + tc] = std::isnan(v) ? 0.0f : static_cast<float>(v);
        }
    }
    std::vector<float> rowKnots(TR);
    std::vector<float> columnKnots(TC);
    for (size_t k = 0; k < TR; ++k) rowKnots[k] = static_cast<float>(k) - 0.5f;
    for (size_t k = 0; k < TC; ++k) columnKnots[k] = static_cast<float>(k) - 0.5f;
    if (!m_Smoother.Build(table, rowKnots, columnKnots)) return;
    const bool printing = dc.IsPrinting();
    // The pair of table knots around a coordinate: table entries k and
    // k + 1 of n.
    const auto pairAt = [](float v, size_t n) {
        const double f = std::floor(static_cast<double>(v) + 0.5);
        return static_cast<int>(std::clamp(std::isnan(f) ? 0.0 : f, 0.0, static_cast<double>(n - 2)));
    };
    PaintSmooth(dc, r, cells, palette, min, max, false, m_GreyPen, matrix, m_Smoother,
        [&](float x, float y, float value) {
            Sample s;
            if (MissingCell(matrix, x, y)) {
                s.black = true;
                return s;
            }
            const int ix = pairAt(x, TC);
            const int iy = pairAt(y, TR);
            const float a = m_Smoother.At(iy, ix);
            const float b = m_Smoother.At(iy, ix + 1);
            const float c = m_Smoother.At(iy + 1, ix);
            const float d = m_Smoother.At(iy + 1, ix + 1);
            // Four equal neighbours need no spline; when printing only
            // empty ones are taken as they are.
            if (printing ? (a == 0.0f && b == 0.0f && c == 0.0f && d == 0.0f) : (a == b && a == c && a == d)) {
                s.value = a;
                return s;
            }
            s.value = value;
            return s;
        });
    m_Smoother.Clear();
}
