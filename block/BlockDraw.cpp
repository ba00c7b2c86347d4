// The matrix of graphs: layout, label bands, font fitting, drawing, the
// per-graph records and the hit tests that read them.
#include <algorithm>
#include <cmath>

#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "analyses/TimestampedVariables.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "block/MatrixLayout.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "platform/AppServices.h"
#include "platform/Options.h"

namespace {

constexpr const char* kTooTight = "Font sizes are too big to fit the graphs.";
constexpr int kMaxFontRounds = 50;
// Under this scale (pixels per inch) a drawing is too small to read, and
// its pixel rounding, not the fonts, decides whether a graph fits its cell
// (a window that has no room yet): the fonts are left as they are there.
constexpr double kLeastReadableScale = 20.0;
constexpr double kFontShrink = 0.75;

// How far a fitted graph may reach past its cell (inches): the fit's own
// tolerance and a little rounding.
constexpr double kFitSlack = 0.005;
// Fonts shrink for a graph that leaves its cell only while each round takes
// at least a tenth off how far it sticks out.
constexpr double kFitGain = 0.9;

DRect Intersect(const DRect& a, const DRect& b)
{
    DRect r = a;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    return r;
}

// The graph with everything it draws around its plot (axes, colour bar,
// titles), in inches.
DRect DrawnExtent(const CGraph& graph)
{
    DRect r = graph.m_Rect;
    for (const CElement* child : graph.m_Children) {
        if (!child || !child->m_Shown)
            continue;
        r.left = std::min(r.left, child->GetLeft(&graph));
        r.right = std::max(r.right, child->GetRight(&graph));
        r.top = std::min(r.top, child->GetTop(&graph));
        r.bottom = std::max(r.bottom, child->GetBottom(&graph));
    }
    return r;
}

// Which grid lines 0..last take the page-break pen: the last one and every
// perPage-th, when the grid shows page breaks.
struct GridBreaks {
    bool breaks = false;
    int last = 0;
    int perPage = 0;

    bool At(int k) const { return breaks && k > 0 && (k == last || (perPage > 0 && k % perPage == 0)); }
    // Whether one of the lines from..to takes the page-break pen.
    bool AnyIn(int from, int to) const
    {
        from = std::max(from, 1);
        if (!breaks || from > to)
            return false;
        if (from <= last && last <= to)
            return true;
        return perPage > 0 && to / perPage > (from - 1) / perPage;
    }
    // Whether one of the lines from..to takes the grid's own pen.
    bool AnyOtherIn(int from, int to) const
    {
        if (from > to)
            return false;
        if (!breaks)
            return true;
        const long long lines = static_cast<long long>(to) - from + 1;
        long long broken = 0;
        const int first = std::max(from, 1);
        if (first <= to) {
            if (perPage > 0)
                broken = to / perPage - (first - 1) / perPage;
            if (first <= last && last <= to && !(perPage > 0 && last % perPage == 0))
                ++broken;
        }
        return lines > broken;
    }
};

// The whole state of the drawing context, the clipping too, put back when
// it ends.
class CSavedDrawingState {
public:
    explicit CSavedDrawingState(IDrawingContext& dc) : m_dc(dc) { dc.SaveState(); }
    ~CSavedDrawingState() { m_dc.RestoreState(); }
    CSavedDrawingState(const CSavedDrawingState&) = delete;
    CSavedDrawingState& operator=(const CSavedDrawingState&) = delete;

private:
    IDrawingContext& m_dc;
};

struct GridPens {
    const CPen& grid;
    const CPen& pageBreak;
};

// Grid lines first..last, line k at pixel at(k), at monotone over them.
// Lines that fall on one pixel, drawn one by one in order, leave one line
// of each pen among them with the pen of the last one on top: that is what
// is drawn, so the cost is bound by the pixels, not by the number of cells.
template <class At, class Line>
void DrawGridLines(IDrawingContext& dc, const GridPens& pens, int first, int last, At at, const GridBreaks& breaks,
                   Line line)
{
    for (int k = first; k <= last;) {
        const int px = at(k);
        // The last line on px: end falls on it, hi (or last + 1) does not.
        int end = k;
        long long hi = static_cast<long long>(last) + 1;
        for (long long step = 1; end < last; step *= 2) {
            const int next = static_cast<int>(std::min<long long>(end + step, last));
            if (at(next) != px) {
                hi = next;
                break;
            }
            end = next;
        }
        while (hi - end > 1) {
            const int mid = static_cast<int>(end + (hi - end) / 2);
            if (at(mid) == px)
                end = mid;
            else
                hi = mid;
        }
        const bool lastBreaks = breaks.At(end);
        if (lastBreaks ? breaks.AnyOtherIn(k, end) : breaks.AnyIn(k, end)) {
            dc.SelectPen(lastBreaks ? pens.grid : pens.pageBreak);
            line(px);
        }
        dc.SelectPen(lastBreaks ? pens.pageBreak : pens.grid);
        line(px);
        if (end == last)
            break;
        k = end + 1;
    }
}

} // namespace

// The layout of one drawing, in inches.
struct CBlock::MatrixGeometry {
    double yAxisSpace = 0.0; // left of the first column
    double xAxisSpace = 0.0; // below the last row
    double topBand = 0.0;    // column labels
    double leftBand = 0.0;   // row labels
    int columns = 1;         // cells laid out
    int rows = 1;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    bool paged = false;      // printing one page of a multi-page matrix
    int pagesDown = 1;
};

// The plot rectangle that every graph of the matrix gets, measured in the
// model cell, and how far the graphs draw beyond it.
struct CBlock::CommonFit {
    DRect plot;
    // The farthest reach of axes, colour bars and titles past the plot's
    // edges, over all graphs (inches).
    double overLeft = 0.0;
    double overTop = 0.0;
    double overRight = 0.0;
    double overBottom = 0.0;
    // How far the farthest graph, with all it draws, leaves the model cell
    // (inches); 0 when every graph keeps inside.
    double overflow = 0.0;
};

// ---------------------------------------------------------------------------
// Per-graph records

CGraphRecord* CBlock::Record(int graph, int subPlot)
{
    if (graph < 0 || graph >= static_cast<int>(m_GraphRecords.size()) || (subPlot != 0 && subPlot != 1))
        return nullptr;
    return &m_GraphRecords[static_cast<size_t>(graph)];
}

void CBlock::StoreGraphPlotRect(int graph, int subPlot, const CRect& pixels, const DRect& data,
                                const std::string& label)
{
    if (CGraphRecord* r = Record(graph, subPlot)) {
        r->plotRect[subPlot] = pixels;
        r->dataRect[subPlot] = data;
        r->label[subPlot] = label;
    }
}

void CBlock::StoreGraphXAxisRect(int graph, int subPlot, const CRect& pixels)
{
    if (CGraphRecord* r = Record(graph, subPlot))
        r->xAxisRect[subPlot] = pixels;
}

void CBlock::StoreGraphYAxisRect(int graph, int subPlot, const CRect& pixels)
{
    if (CGraphRecord* r = Record(graph, subPlot))
        r->yAxisRect[subPlot] = pixels;
}

void CBlock::StoreGraphScale(int graph, int subPlot, double origin, double step, double xScale, int firstBin,
                             const CPar* column)
{
    if (CGraphRecord* r = Record(graph, subPlot)) {
        r->xOrigin[subPlot] = origin;
        r->xStep[subPlot] = step;
        r->xScale[subPlot] = xScale;
        r->firstBin[subPlot] = firstBin;
        r->data[subPlot] = column;
        r->isMatrix = 0;
    }
}

void CBlock::StoreMatrixGraphScale(int graph, int subPlot, double xOrigin, double xStep, int columns, double yOrigin,
                                   double yStep, int rows, const CPar* column)
{
    if (CGraphRecord* r = Record(graph, subPlot)) {
        r->xOrigin[subPlot] = xOrigin;
        r->xStep[subPlot] = xStep;
        r->matrixColumns = columns;
        r->yOrigin = yOrigin;
        r->yStep = yStep;
        r->matrixRows = rows;
        r->data[subPlot] = column;
        r->isMatrix = 1;
    }
}

// ---------------------------------------------------------------------------
// Geometry helpers

void CBlock::SetScale(double pixelsPerInch)
{
    CParent::SetScale(pixelsPerInch);
    m_CellMargins.m_PixelsPerInch = pixelsPerInch;
    if (m_pModelGraph)
        m_pModelGraph->SetScale(pixelsPerInch);
    if (m_pColLabel)
        m_pColLabel->SetScale(pixelsPerInch);
    if (m_pRowLabel)
        m_pRowLabel->SetScale(pixelsPerInch);
}

void CBlock::ScaleFonts(double factor)
{
    if (Analysis() == AnalysisType::JointPsth) {
        if (CPar* size = FindParameter(ParamName::kFontSizePercentMatrix)) {
            const double v = size->m_Value * factor;
            size->m_Value = v >= 30.0 ? 30.0 : v <= 2.0 ? 2.0 : v;
        }
    }
    if (m_pModelGraph)
        m_pModelGraph->ScaleFonts(factor);
    CParent::ScaleFonts(factor);
    if (m_pColLabel)
        m_pColLabel->ScaleFonts(factor);
    if (m_pRowLabel)
        m_pRowLabel->ScaleFonts(factor);
}

DRect CBlock::GetCellRect() const
{
    const int columns = std::max(1, m_Columns);
    const int rows = std::max(1, m_Rows);
    return DRect(m_Rect.left, m_Rect.top, m_Rect.left + m_Rect.Width() / columns,
                 m_Rect.top + m_Rect.Height() / rows, m_PixelsPerInch);
}

CGraph* CBlock::PrepareModelGraph()
{
    if (!m_pModelGraph)
        return nullptr;
    DRect cell = ApplyCellMargins(GetCellRect(), m_CellMargins, m_MarginUnits);
    m_pModelGraph->FitToRect(cell);
    return m_pModelGraph;
}

bool CBlock::UsesFreeLayout()
{
    IBlockView* view = GetValidView();
    if (!view)
        return true;
    // The variables the analysis computes: a signal a spike-train analysis
    // leaves out has no row or column.
    const int n = CAnalysisVariables(m_Type, view).GetVarCount();
    const int ref = GetParameterInt(m_Params, ParamName::kRefType, 0);
    const int filter = GetParameterInt(m_Params, ParamName::kIntFilterType, 0);
    const AnalysisDescriptor& d = Describe();
    if (n == 1 && d.m_RefFilterRows == RefFilterRows::Perievent)
        return !((ref == 1 && filter == 2) || (ref == 2 && filter == 1));
    if (n > 1) {
        if (d.m_RangeTypeChoice && GetParameterInt(m_Params, ParamName::kXMinXMaxType, 1) == 2)
            return false;
        if (d.m_RefFilterRows != RefFilterRows::None && (ref > 0 || filter > 0))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

void CBlock::Draw(IDrawingContext& dc)
{
    IBlockView* view = GetValidView();
    if (!view)
        return;
    CWaitCursor wait;
    m_ColLabelText.clear();
    m_RowLabelText.clear();

    // Frame and area.
    const CPen framePen{PenStyle::Solid, InchesToPixels(m_Border.thickness / 72.0), m_Border.color};
    {
        CDrawingStateGuard guard(dc);
        const int half = framePen.width / 2;
        const CRect r = m_Rect.GetPixelRect().Normalized().Inflated(-half, -half);
        if (m_FillArea)
            dc.FillRect(r, m_AreaColor);
        dc.SelectPen(framePen);
        if (m_BorderLeft)
            dc.DrawLine(r.left, r.top, r.left, r.bottom);
        if (m_BorderRight)
            dc.DrawLine(r.right, r.top, r.right, r.bottom);
        if (m_BorderTop)
            dc.DrawLine(r.left, r.top, r.right, r.top);
        if (m_BorderBottom)
            dc.DrawLine(r.left, r.bottom, r.right, r.bottom);
    }

    // A paint inside a box of the computation draws the frame alone, but
    // for the page given back by a refused one.
    if (m_Recalculating && !m_PageUnderBox)
        return;
    if (m_NeedsRecalc)
        Recalculate();
    m_SnapshotsEnabled = 1;

    CGraph* graph = m_pModelGraph;
    const int graphs = graph ? GraphResultCount() : 0;
    MatrixGeometry g;
    if (graphs > 0) {
        graph->m_GlobalMin = m_CommonYMin;
        graph->m_GlobalMax = m_CommonYMax;
        graph->SetAxesForType(m_Results, m_FirstGraph, m_Type);
        g.yAxisSpace = PixelsToInches(graph->GetYAxisMargin());
        g.xAxisSpace = PixelsToInches(graph->GetXAxisMargin());
    }

    const double blockWidth = m_Rect.Width();
    const double blockHeight = m_Rect.Height();
    const bool freeLayout = UsesFreeLayout();
    if (!freeLayout && m_pDoc) {
        m_Columns = GetMatrixColumnCount(*m_pDoc, m_Type, m_Params, view);
        m_Rows = GetMatrixRowCount(*m_pDoc, m_Type, m_Params, view);
        g.topBand = ColumnLabelBand(blockHeight - g.xAxisSpace, view);
        g.leftBand = RowLabelBand(blockWidth - g.yAxisSpace, view);
    }
    const double availableHeight = blockHeight - g.xAxisSpace - g.topBand;
    const double availableWidth = blockWidth - g.yAxisSpace - g.leftBand;
    if (freeLayout) {
        m_Columns = ChooseMatrixColumns(m_GraphCount, m_NumColumns, m_WHRatio, availableWidth, availableHeight);
        m_Rows = CeilDiv(m_GraphCount, m_Columns);
    }

    const MatrixPages pages = CountMatrixPages(m_Columns, m_Rows, m_ColumnsPerPage, m_RowsPerPage, m_MultiPage);
    m_PageCount = pages.count;
    if (m_pParent && m_pParent->GetKind() == KIND_PAGE)
        static_cast<CPage*>(m_pParent)->m_NumberOfPages = m_PageCount;
    g.paged = dc.IsPrinting() && m_MultiPage && m_PageCount > 1;
    g.pagesDown = pages.down;
    g.columns = g.paged ? m_ColumnsPerPage : m_Columns;
    g.rows = g.paged ? m_RowsPerPage : m_Rows;
    // An empty matrix still has one cell to measure against.
    g.cellWidth = availableWidth / std::max(1, g.columns);
    g.cellHeight = availableHeight / std::max(1, g.rows);
    const DRect modelCell = ApplyCellMargins(
        DRect(m_Rect.left, m_Rect.top, m_Rect.left + g.cellWidth, m_Rect.top + g.cellHeight, m_PixelsPerInch),
        m_CellMargins, m_MarginUnits);

    bool tight = false;
    CommonFit fit;
    fit.plot = modelCell;
    if (graphs > 0) {
        graph->m_InLastRow = 0;
        graph->m_InFirstColumn = 0;
        fit = MeasureCommonPlotRect(modelCell);
        // Fonts shrink while the plots are small in their cells, and while
        // the graphs with their axes and colour bars do not fit their cells
        // as long as smaller fonts bring them in.
        if (GetCoreOptions().m_FontAutoScale && m_PixelsPerInch >= kLeastReadableScale) {
            for (int round = 0; round < kMaxFontRounds; ++round) {
                const bool small = fit.plot.Width() < g.cellWidth / 2.0 || fit.plot.Height() < g.cellHeight / 2.0;
                if (!small && fit.overflow <= kFitSlack)
                    break;
                ScaleGraphFonts(kFontShrink);
                const CommonFit next = MeasureCommonPlotRect(modelCell);
                if (!small && !(next.overflow < fit.overflow - kFitSlack && next.overflow <= kFitGain * fit.overflow)) {
                    // What sticks out hardly depends on the fonts: they stay.
                    ScaleGraphFonts(1.0 / kFontShrink);
                    fit = MeasureCommonPlotRect(modelCell);
                    break;
                }
                fit = next;
            }
        }
    }

    if (m_LayoutMode == 1) {
        if (graphs > 0) {
            graph->SetDrawSource(0);
            graph->Draw(dc);
        }
        CDrawingStateGuard guard(dc);
        dc.SelectPen(CPen{PenStyle::Dot, 1, 0xC0C0C0});
        dc.SelectBrush(CBrush{true, 0});
        dc.Rectangle(modelCell.GetPixelRect());
    } else {
        if (graphs > 0)
            tight = DrawCells(dc, g, fit, view);
        DrawColumnLabels(dc, g);
        DrawRowLabels(dc, g);
        if (m_DrawGrid)
            DrawGrid(dc, g);
        for (CElement* child : m_Children)
            if (child)
                child->Draw(dc);
    }

    m_JustRecalculated = 0;
    if (IBlockView* v = GetValidView()) {
        v->SetDrawingSize(InchesToPixels(g.cellWidth), InchesToPixels(g.cellHeight));
        if (tight && m_PixelsPerInch >= kLeastReadableScale)
            v->SetStatusText(kTooTight);
        else
            v->TakeBackStatusText(kTooTight);
    }
}

CBlock::CommonFit CBlock::MeasureCommonPlotRect(const DRect& modelCell)
{
    CGraph* graph = m_pModelGraph;
    const DRect start = graph->m_Rect;
    CommonFit fit;
    const int graphs = GraphResultCount();
    for (int i = 0; i < graphs; ++i) {
        graph->SetResult(m_Type, &m_Params, GraphResult(i), m_CommonYMin, m_CommonYMax, -1);
        graph->SetRect(start);
        DRect cell = modelCell;
        graph->FitToRect(cell);
        const DRect& plot = graph->m_Rect;
        fit.plot = i == 0 ? plot : Intersect(fit.plot, plot);
        // A fixed part as wide as the plot (a colour bar with long numbers)
        // is left out of the fit; the drawn extent holds everything.
        const DRect drawn = DrawnExtent(*graph);
        fit.overLeft = std::max(fit.overLeft, plot.left - drawn.left);
        fit.overTop = std::max(fit.overTop, plot.top - drawn.top);
        fit.overRight = std::max(fit.overRight, drawn.right - plot.right);
        fit.overBottom = std::max(fit.overBottom, drawn.bottom - plot.bottom);
        fit.overflow = std::max({fit.overflow, modelCell.left - drawn.left, drawn.right - modelCell.right,
                                 modelCell.top - drawn.top, drawn.bottom - modelCell.bottom});
    }
    // The graph stays fitted into the model cell (the graph layout draws it there).
    return fit;
}

void CBlock::ScaleGraphFonts(double factor)
{
    m_pModelGraph->ScaleAxes(factor);
    ScaleFonts(factor);
    m_pModelGraph->SetAxesForType(m_Results, m_FirstGraph, m_Type);
}

bool CBlock::DrawCells(IDrawingContext& dc, const MatrixGeometry& g, const CommonFit& fit, IBlockView* view)
{
    const DRect& common = fit.plot;
    CGraph* graph = m_pModelGraph;
    bool tight = false;
    // Cell (c, r) of the layout, where the model graph is placed in it, and
    // whether the plot had to move to keep the graph in the cell.
    struct PlacedCell {
        DRect cell;
        DRect plot;
        CellPlacement placed;
    };
    auto place = [&](int c, int r) {
        PlacedCell p;
        DRect& cell = p.cell;
        cell = DRect(m_Rect.left + g.leftBand + g.yAxisSpace + c * g.cellWidth,
                     m_Rect.top + g.topBand + r * g.cellHeight, 0.0, 0.0, m_PixelsPerInch);
        cell.right = cell.left + g.cellWidth;
        cell.bottom = cell.top + g.cellHeight;
        if (c == 0)
            cell.left -= g.yAxisSpace;
        if (r == g.rows - 1)
            cell.bottom += g.xAxisSpace;

        DRect& plot = p.plot;
        plot = common;
        const double dx = c * g.cellWidth + g.yAxisSpace + g.leftBand;
        const double dy = r * g.cellHeight + g.topBand;
        plot.left += dx;
        plot.right += dx;
        plot.top += dy;
        plot.bottom += dy;
        // A graph that does not fit its cell keeps its axes and colour
        // bar in the cell (not only its plot); one larger than the cell
        // is centred and cut at the cell's edges.
        DRect drawn(plot.left - fit.overLeft, plot.top - fit.overTop, plot.right + fit.overRight,
                    plot.bottom + fit.overBottom, m_PixelsPerInch);
        if (c == 0)
            drawn.left -= g.yAxisSpace;
        if (r == g.rows - 1)
            drawn.bottom += g.xAxisSpace;
        p.placed = PlaceInCell(drawn, cell, kFitSlack);
        if (p.placed.moved) {
            tight = true;
            plot.left += p.placed.dx;
            plot.right += p.placed.dx;
            plot.top += p.placed.dy;
            plot.bottom += p.placed.dy;
        }
        // The model graph is left as the last cell leaves it.
        graph->m_CellRect = cell;
        graph->m_InLastRow = r == g.rows - 1 ? 1 : 0;
        graph->m_InFirstColumn = c == 0 ? 1 : 0;
        return p;
    };

    int cellNumber = 0;
    const bool allCells = m_MetafileMode || view->DrawsAllCells();
    const int results = static_cast<int>(m_Results.size());
    for (int c = 0; c < g.columns; ++c) {
        for (int r = 0; r < g.rows; ++r) {
            const PlacedCell p = place(c, r);
            int index;
            if (g.paged) {
                int column = c, row = r;
                MapPageCell(m_CurrentPage, g.pagesDown, m_ColumnsPerPage, m_RowsPerPage, column, row);
                if (column >= m_Columns || row >= m_Rows)
                    continue;
                index = column * m_Rows + row + m_FirstGraph;
            } else {
                index = cellNumber + m_FirstGraph;
                if (index >= results) {
                    // The cells from here on hold no graph: the matrix asks
                    // for more cells than there are graphs (a column count
                    // fixed far above them draws as many graphs as a page
                    // of its own). Each holds the same graph in the same
                    // place within it, so a tight one is tight among the
                    // rest of its column and of the last column, which
                    // together hold every kind of cell (first column, last
                    // row, neither).
                    for (int rest = r + 1; rest < g.rows; ++rest)
                        place(c, rest);
                    if (c + 1 < g.columns)
                        for (int rest = 0; rest < g.rows; ++rest)
                            place(g.columns - 1, rest);
                    return tight;
                }
            }
            if (index < m_FirstGraph || index >= results)
                continue;
            ++cellNumber;
            graph->SetResult(m_Type, &m_Params, m_Results[static_cast<size_t>(index)], m_CommonYMin, m_CommonYMax,
                             index - m_FirstGraph);
            if (CGraphRecord* record = Record(index - m_FirstGraph, 0))
                record->cellRect = p.cell.GetPixelRect().Normalized();
            if (!allCells && !dc.RectVisible(p.cell.GetPixelRect().Normalized().Inflated(4, 4)))
                continue;
            graph->SetRect(p.plot);
            graph->SetDrawSource(m_DrawMode);
            if (p.placed.larger) {
                // The cut ends with the cell: the cells, the grid and the
                // block's own texts after it are drawn whole.
                CSavedDrawingState saved(dc);
                dc.IntersectClipRect(p.cell.GetPixelRect().Normalized());
                graph->Draw(dc);
            } else {
                graph->Draw(dc);
            }
        }
    }
    return tight;
}

std::string CBlock::MatrixLabel(bool column, int index, IBlockView* view)
{
    std::string label;
    if (!m_pDoc)
        return label;
    if (column)
        GetMatrixColumnLabel(*m_pDoc, m_Type, m_Params, index, label, view);
    else if (!GetMatrixRowLabel(*m_pDoc, m_Type, m_Params, index, label, view))
        label.clear();
    return label;
}

double CBlock::ColumnLabelBand(double heightLeft, IBlockView* view)
{
    CText* label = m_pColLabel;
    if (!label || label->m_Text.empty())
        return 0.0;
    label->UpdateFont(0);
    if (label->m_Orientation != 1)
        return 1.4 * std::fabs(label->m_Rect.Height());
    double band = 0.0;
    for (int c = 0; c < m_Columns; ++c) {
        m_ColLabelText = MatrixLabel(true, c, view);
        label->UpdateFont(0);
        band = std::max(band, std::fabs(label->m_Rect.Height()));
    }
    m_ColLabelText.clear();
    band += label->m_FontSpec.size / 72.0;
    return std::min(band, 0.3 * heightLeft);
}

double CBlock::RowLabelBand(double widthLeft, IBlockView* view)
{
    CText* label = m_pRowLabel;
    if (!label || label->m_Text.empty())
        return 0.0;
    label->UpdateFont(0);
    if (label->m_Orientation == 1)
        return 1.4 * std::fabs(label->m_Rect.Width());
    double band = 0.0;
    for (int r = 0; r < m_Rows; ++r) {
        m_RowLabelText = MatrixLabel(false, r, view);
        label->UpdateFont(0);
        band = std::max(band, std::fabs(label->m_Rect.Width()));
    }
    m_RowLabelText.clear();
    band += label->m_FontSpec.size / 72.0;
    return std::min(band, 0.3 * widthLeft);
}

void CBlock::DrawColumnLabels(IDrawingContext& dc, const MatrixGeometry& g)
{
    CText* label = m_pColLabel;
    if (!label || !(g.topBand > 0.0))
        return;
    IBlockView* view = GetValidView();
    const double k = m_MetafileMode ? 1.9 : 0.8;
    const double margin = k * label->m_FontSpec.size / 72.0;
    for (int c = 0; c < g.columns; ++c) {
        int column = c, row = 0;
        if (g.paged)
            MapPageCell(m_CurrentPage, g.pagesDown, m_ColumnsPerPage, m_RowsPerPage, column, row);
        m_ColLabelText = MatrixLabel(true, column, view);
        const double x = g.yAxisSpace + (c + 0.5) * g.cellWidth + g.leftBand;
        label->UpdateFont(0);
        label->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_CENTER, x);
        label->SetYPlacement(UNITS_INCHES_LEFT, ALIGN_CENTER, g.topBand / 2.0);
        const bool vertical = label->m_Orientation == 1;
        const int width = InchesToPixels((vertical ? g.topBand : g.cellWidth) - margin);
        const double cellLeft = m_Rect.left + x - g.cellWidth / 2.0;
        label->FitText(dc, width, InchesToPixels(cellLeft + margin / 2.0),
                       InchesToPixels(m_Rect.top + g.topBand - margin / 2.0));
    }
    m_ColLabelText.clear();
}

void CBlock::DrawRowLabels(IDrawingContext& dc, const MatrixGeometry& g)
{
    CText* label = m_pRowLabel;
    if (!label || !(g.leftBand > 0.0))
        return;
    IBlockView* view = GetValidView();
    const double k = m_MetafileMode ? 1.9 : 0.8;
    const double margin = k * label->m_FontSpec.size / 72.0;
    const bool vertical = label->m_Orientation == 1;
    for (int r = 0; r < g.rows; ++r) {
        int column = 0, row = r;
        if (g.paged)
            MapPageCell(m_CurrentPage, g.pagesDown, m_ColumnsPerPage, m_RowsPerPage, column, row);
        m_RowLabelText = MatrixLabel(false, row, view);
        const double y = (r + 0.5) * g.cellHeight + g.topBand;
        label->UpdateFont(0);
        if (vertical)
            label->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, 0.2 * label->m_FontSpec.size / 72.0);
        else
            label->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_CENTER, g.leftBand / 2.0);
        label->SetYPlacement(UNITS_INCHES_LEFT, ALIGN_CENTER, y);
        const int width = InchesToPixels((vertical ? g.cellHeight : g.leftBand) - margin);
        const double cellBottom = m_Rect.top + y + g.cellHeight / 2.0;
        label->FitText(dc, width, InchesToPixels(m_Rect.left + margin / 2.0),
                       InchesToPixels(cellBottom - margin / 2.0));
    }
    m_RowLabelText.clear();
}

void CBlock::DrawGrid(IDrawingContext& dc, const MatrixGeometry& g)
{
    CDrawingStateGuard guard(dc);
    const bool breaks = m_PageCount > 1 && !dc.IsPrinting();
    const int top = InchesToPixels(m_Rect.top);
    const int bottom = InchesToPixels(m_Rect.bottom);
    const int left = InchesToPixels(m_Rect.left);
    const int right = InchesToPixels(m_Rect.right);

    const GridPens pens{m_GridPen, m_PageBreakPen};
    dc.SelectPen(m_GridPen);
    if (g.leftBand > 0.0)
        dc.DrawLine(left, top, left, bottom);
    // The first line stands apart from the rest by the Y axis space, the last
    // row's by the X axis space: one run of lines where that keeps the lines'
    // places in order, else that line alone.
    auto columnAt = [&](int k) {
        return InchesToPixels(m_Rect.left + g.leftBand + k * g.cellWidth + (k > 0 ? g.yAxisSpace : 0.0));
    };
    auto vertical = [&](int px) { dc.DrawLine(px, top, px, bottom); };
    const GridBreaks columnBreaks{breaks, g.columns, m_ColumnsPerPage};
    if (!(g.cellWidth * g.yAxisSpace >= 0.0)) {
        DrawGridLines(dc, pens, 0, 0, columnAt, columnBreaks, vertical);
        DrawGridLines(dc, pens, 1, g.columns, columnAt, columnBreaks, vertical);
    } else {
        DrawGridLines(dc, pens, 0, g.columns, columnAt, columnBreaks, vertical);
    }

    dc.SelectPen(m_GridPen);
    if (g.topBand > 0.0)
        dc.DrawLine(left, top, right, top);
    auto rowAt = [&](int k) {
        return InchesToPixels(m_Rect.top + g.topBand + k * g.cellHeight +
                              (k == g.rows && k > 0 ? g.xAxisSpace : 0.0));
    };
    auto horizontal = [&](int py) { dc.DrawLine(left, py, right, py); };
    const GridBreaks rowBreaks{breaks, g.rows, m_RowsPerPage};
    if (!(g.cellHeight * g.xAxisSpace >= 0.0) && g.rows > 0) {
        DrawGridLines(dc, pens, 0, g.rows - 1, rowAt, rowBreaks, horizontal);
        DrawGridLines(dc, pens, g.rows, g.rows, rowAt, rowBreaks, horizontal);
    } else {
        DrawGridLines(dc, pens, 0, g.rows, rowAt, rowBreaks, horizontal);
    }
}

// ---------------------------------------------------------------------------
// Hit tests

void CBlock::SelectGraphAt(CPoint point)
{
    m_SelSubPlot = m_SelGraph = m_XAxisHit = m_YAxisHit = -1;
    m_PointInBlock = 0;
    IBlockView* view = GetValidView();
    if (view)
        view->SetPointReadout(-1e100, -1e100, std::string());
    if (m_LayoutMode == 1 || m_GraphRecords.empty())
        return;
    m_PointInBlock = m_Rect.GetPixelRect().Normalized().Contains(point) ? 1 : 0;

    for (size_t i = 0; i < m_GraphRecords.size(); ++i) {
        const CGraphRecord& rec = m_GraphRecords[i];
        for (int s = 0; s < 2; ++s) {
            if (rec.xAxisRect[s].Contains(point)) {
                m_XAxisHit = 1;
                m_SelSubPlot = 0;
                m_SelGraph = static_cast<int>(i);
                return;
            }
            if (rec.yAxisRect[s].Contains(point)) {
                m_YAxisHit = 1;
                m_SelSubPlot = 0;
                m_SelGraph = static_cast<int>(i);
                return;
            }
        }
    }
    for (size_t i = 0; i < m_GraphRecords.size(); ++i) {
        const CGraphRecord& rec = m_GraphRecords[i];
        for (int s = 0; s < 2; ++s) {
            const CRect& p = rec.plotRect[s];
            if (!p.Contains(point))
                continue; // an empty rectangle holds no point, so no width below is 0
            const DRect& d = rec.dataRect[s];
            const double x = d.left + double(point.x - p.left) / (p.right - p.left) * (d.right - d.left);
            const double y = d.bottom - double(point.y - p.bottom) / (p.bottom - p.top) * (d.top - d.bottom);
            if (view)
                view->SetPointReadout(x, y, rec.label[s]);
            m_SelSubPlot = s;
            m_SelGraph = static_cast<int>(i);
            return;
        }
    }
}

int CBlock::GetGraphAt(CPoint point, int& index, CRect& rect)
{
    const CRect block = m_Rect.GetPixelRect().Normalized();
    if (!block.Contains(point)) {
        m_ClickedGraph = -1;
        return -1;
    }
    int column = 0, row = 0;
    int found = -1;
    if (MatrixCellAt(point.x, point.y, block.left, block.top, block.Width(), block.Height(), m_Columns, m_Rows, column,
                     row)) {
        found = column * m_Rows + row;
        if (m_FirstGraph + found >= static_cast<int>(m_Results.size()))
            found = -1;
        if (found >= 0) {
            const double cw = double(block.Width()) / m_Columns;
            const double ch = double(block.Height()) / m_Rows;
            rect.left = static_cast<int>(block.left + column * cw);
            rect.top = static_cast<int>(block.top + row * ch);
            rect.right = static_cast<int>(block.left + (column + 1) * cw);
            rect.bottom = static_cast<int>(block.top + (row + 1) * ch);
        }
    }
    m_ClickedGraph = found;
    index = found;
    return found;
}
