/*
 * Does the arithmetic of a matrix of graphs: how many columns to use, how the cells spread over
 * pages, where a plot sits in its cell, and which cell lies under a point. The functions share no
 * state and work on their arguments alone; CeilDiv supplies the row and page counts to the others.
 * Counts or sizes that are not positive are answered early, before anything is divided by them.
 */
#include "block/MatrixLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Rounds up through the remainder, 7 by 3 giving 2 + 1 = 3, because adding per - 1 first could
// overflow for a large count.
int CeilDiv(int count, int per)
{
    if (count <= 0 || per <= 0)
        return 0;
    return count / per + (count % per != 0 ? 1 : 0);
}

int ChooseMatrixColumns(int graphCount, int fixedColumns, double whRatio, double width, double height)
{
    if (fixedColumns > 0)
        return fixedColumns;
    // The negated comparisons also catch NaN, which a plain <= 0 test would let through.
    if (graphCount <= 1 || !(width > 0.0) || !(height > 0.0))
        return 1;
    int best = 1;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Tries every column count and keeps the one whose cell shape is nearest to whRatio. Four
    // graphs in 400 by 200 with ratio 1 give cell ratios 8, 2, 1.33 and 0.5, so 3 columns win. On
    // a tie the smaller count stays, as only a strictly smaller distance replaces it.
    for (int i = 1; i <= graphCount; ++i) {
        const double cellWidth = width / i;
        const double cellHeight = height / CeilDiv(graphCount, i);
        const double distance = std::fabs(whRatio - cellWidth / cellHeight);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

MatrixPages CountMatrixPages(int columns, int rows, int columnsPerPage, int rowsPerPage, int multiPage)
{
    MatrixPages pages;
    if (!multiPage || columnsPerPage <= 0 || rowsPerPage <= 0)
        return pages;
    // Seven columns at 3 per page and four rows at 2 per page make 3 across and 2 down, 6 pages.
    // An empty matrix still has one page.
    pages.across = std::max(1, CeilDiv(columns, columnsPerPage));
    pages.down = std::max(1, CeilDiv(rows, rowsPerPage));
    pages.count = pages.across * pages.down;
    return pages;
}

void MapPageCell(int page, int pagesDown, int columnsPerPage, int rowsPerPage, int& column, int& row)
{
    if (page < 1 || pagesDown < 1)
        return;
    // Pages count from 1 and run down before across: with 2 pages down, page 3 is the top of the
    // second page column. The offsets are added to the cell's place on its page, so column and row
    // must hold that on entry.
    column += columnsPerPage * ((page - 1) / pagesDown);
    row += rowsPerPage * ((page - 1) % pagesDown);
}

DRect ApplyCellMargins(const DRect& cell, const DRect& margins, int marginUnits)
{
    DRect r = cell;
    if (marginUnits == 1) {
        r.left += margins.left;
        r.top += margins.top;
        r.right -= margins.right;
        r.bottom -= margins.bottom;
    } else {
        // In any other unit the margins are fractions of the cell: a left margin of 0.1 in a cell
        // 200 wide takes 20.
        const double w = cell.Width();
        const double h = cell.Height();
        r.left += margins.left * w;
        r.top += margins.top * h;
        r.right -= margins.right * w;
        r.bottom -= margins.bottom * h;
    }
    return r;
}

// Each direction is centred only if the plot sticks out there, and its size never changes. A plot
// larger than the cell therefore still sticks out afterwards, evenly on both sides.
bool CenterIntoCell(DRect& plot, const DRect& cell)
{
    bool outside = false;
    if (plot.left < cell.left || plot.right > cell.right) {
        const double shift = (cell.left + cell.right) / 2.0 - (plot.left + plot.right) / 2.0;
        plot.left += shift;
        plot.right += shift;
        outside = true;
    }
    if (plot.top < cell.top || plot.bottom > cell.bottom) {
        const double shift = (cell.top + cell.bottom) / 2.0 - (plot.top + plot.bottom) / 2.0;
        plot.top += shift;
        plot.bottom += shift;
        outside = true;
    }
    return outside;
}

CellPlacement PlaceInCell(const DRect& drawn, const DRect& cell, double slack)
{
    CellPlacement p;
    // Along one direction: the move that brings [low, high] into [from, to].
    const auto place = [&](double low, double high, double from, double to, double& move) {
        if (!(low < from - slack || high > to + slack))
            return;
        p.moved = true;
        // A drawing that cannot fit is centred, otherwise it moves just to the edge it crossed. In
        // a cell from 0 to 100 with slack 1, -5 to 60 moves by 5, while -10 to 120 is larger and
        // moves by -5.
        if (high - low > to - from + slack) {
            p.larger = true;
            move = (from + to) / 2.0 - (low + high) / 2.0;
        } else {
            move = low < from ? from - low : to - high;
        }
    };
    place(drawn.left, drawn.right, cell.left, cell.right, p.dx);
    place(drawn.top, drawn.bottom, cell.top, cell.bottom, p.dy);
    return p;
}

bool MatrixCellAt(double x, double y, double left, double top, double width, double height, int columns, int rows,
                  int& column, int& row)
{
    if (columns <= 0 || rows <= 0 || !(width > 0.0) || !(height > 0.0))
        return false;
    // The left and top edges belong to the matrix, the right and bottom ones do not. The outputs
    // are written only on success.
    if (!(x >= left && x < left + width && y >= top && y < top + height))
        return false;
    const double cellWidth = width / columns;
    const double cellHeight = height / rows;
    const int c = static_cast<int>(std::floor((x - left) / cellWidth));
    const int r = static_cast<int>(std::floor((y - top) / cellHeight));
    // Rounding in the division can give an index equal to the count for a point just inside the
    // far edge, so the range is checked again.
    if (c < 0 || c >= columns || r < 0 || r >= rows)
        return false;
    column = c;
    row = r;
    return true;
}
