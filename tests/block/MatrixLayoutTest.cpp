/*
 * Checks the arithmetic that lays graphs out in a matrix, using small numbers that can be worked
 * by hand. It follows the layout from the choice of a column count, through the split into pages,
 * to margins and the placing of a graph in its cell, and ends with the way back from a point to a
 * cell. Degenerate input, such as zero counts or sizes, has its own rows, because it must give a
 * plain answer rather than a division by zero.
 */
#include "block/MatrixLayout.h"

#include <gtest/gtest.h>

TEST(MatrixLayout, ColumnChoiceFollowsTheCellRatio)
{
    const struct {
        int graphs;
        int fixed;
        // The wanted width of a cell over its height. Seven graphs in 2 columns need 4 rows, so a
        // 6 x 6 area gives cells of 3 x 1.5, exactly 2.0.
        double ratio;
        double width;
        double height;
        int columns;
    } cases[] = {
        {7, 0, 2.0, 6.0, 6.0, 2},   // cells of 3 x 1.5
        {2, 0, 1.25, 4.0, 4.0, 1},  // 2.0 and 0.5 lie equally far: the smaller count
        {7, 3, 2.0, 6.0, 6.0, 3},   // a fixed count wins
        {1, 0, 0.1, 6.0, 6.0, 1},
        {12, 0, 1.0, 8.0, 6.0, 4},  // 4 x 3 square cells
        {5, 0, 2.0, 6.0, 0.0, 1},   // no height: nothing to compare
        {5, 0, 2.0, -1.0, 3.0, 1},
        {0, 0, 2.0, 6.0, 6.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMatrixColumns(c.graphs, c.fixed, c.ratio, c.width, c.height), c.columns)
            << c.graphs << " graphs, ratio " << c.ratio;
    EXPECT_EQ(CeilDiv(7, 3), 3);
    EXPECT_EQ(CeilDiv(6, 3), 2);
    // A zero divisor gives 0.
    EXPECT_EQ(CeilDiv(7, 0), 0);
    EXPECT_EQ(CeilDiv(0, 3), 0);
}

TEST(MatrixLayout, PagesAndTheirCells)
{
    // 10 columns by 6 rows in pages of 4 x 4: 10/4 rounds up to 3 across and 6/4 to 2 down.
    const MatrixPages pages = CountMatrixPages(10, 6, 4, 4, 1);
    EXPECT_EQ(pages.across, 3);
    EXPECT_EQ(pages.down, 2);
    EXPECT_EQ(pages.count, 6);
    // Page 5: the third page across, the first down.
    int firstColumn = 0, firstRow = 0, lastColumn = 3, lastRow = 3;
    // Pages count from 1 and run down before across: (5 - 1) / 2 = 2 pages across and remainder 0
    // down, so columns shift by 2 * 4 = 8 and rows by 0. The cell is changed in place.
    MapPageCell(5, pages.down, 4, 4, firstColumn, firstRow);
    MapPageCell(5, pages.down, 4, 4, lastColumn, lastRow);
    EXPECT_EQ(firstColumn, 8);
    EXPECT_EQ(firstRow, 0);
    EXPECT_EQ(lastColumn, 11); // columns 10 and 11 lie outside the matrix and stay empty
    EXPECT_EQ(lastRow, 3);

    // Paging switched off, an empty matrix and a page of no columns each still count as one page.
    EXPECT_EQ(CountMatrixPages(10, 6, 4, 4, 0).count, 1);
    EXPECT_EQ(CountMatrixPages(0, 0, 4, 4, 1).count, 1);
    EXPECT_EQ(CountMatrixPages(10, 6, 0, 4, 1).count, 1);
}

TEST(MatrixLayout, MarginsAndCentring)
{
    const DRect cell(1.0, 2.0, 3.0, 6.0);
    // Mode 0 takes margins as fractions of the cell, here 2 wide and 4 high: the top moves by 0.1
    // * 4 to 2.4, the right edge by 0.2 * 2 to 2.6.
    const DRect fractions = ApplyCellMargins(cell, DRect(0.1, 0.1, 0.2, 0.2), 0);
    EXPECT_DOUBLE_EQ(fractions.left, 1.2);
    EXPECT_DOUBLE_EQ(fractions.top, 2.4);
    EXPECT_DOUBLE_EQ(fractions.right, 2.6);
    EXPECT_DOUBLE_EQ(fractions.bottom, 5.2);
    // Mode 1 takes them as lengths, whatever the cell's size: the bottom is 6.0 - 0.2.
    const DRect inches = ApplyCellMargins(cell, DRect(0.1, 0.1, 0.2, 0.2), 1);
    EXPECT_DOUBLE_EQ(inches.left, 1.1);
    EXPECT_DOUBLE_EQ(inches.bottom, 5.8);

    DRect inside(1.5, 3.0, 2.5, 4.0);
    EXPECT_FALSE(CenterIntoCell(inside, cell));
    EXPECT_DOUBLE_EQ(inside.left, 1.5);
    // Sticks out on the left, so its width of 1.5 is centred on the cell's middle, 2.0: from 1.25
    // to 2.75.
    DRect wide(0.5, 3.0, 2.0, 4.0);
    EXPECT_TRUE(CenterIntoCell(wide, cell));
    EXPECT_DOUBLE_EQ(wide.left, 1.25);
    EXPECT_DOUBLE_EQ(wide.right, 2.75);
    EXPECT_DOUBLE_EQ(wide.top, 3.0); // only the direction that stuck out moves
}

TEST(MatrixLayout, GraphsKeepInsideTheirCells)
{
    const DRect cell(1.0, 2.0, 3.0, 6.0);
    const struct {
        DRect drawn;
        double dx, dy;
        // `moved` is not the same as a nonzero shift: the last row is too tall yet already
        // centred, so it reports true with both shifts 0.
        bool moved, larger;
    } cases[] = {
        {DRect(1.0, 2.0, 3.0, 6.0), 0.0, 0.0, false, false},     // fills the cell
        {DRect(0.998, 2.0, 2.998, 6.0), 0.0, 0.0, false, false}, // within the slack
        {DRect(0.5, 3.0, 2.0, 4.0), 0.5, 0.0, true, false},      // just inside, not centred
        {DRect(2.0, 5.0, 3.5, 6.5), -0.5, -0.5, true, false},
        {DRect(0.0, 3.0, 3.5, 4.0), 0.25, 0.0, true, true},      // wider: centred, to be cut
        {DRect(1.5, 1.0, 2.5, 7.0), 0.0, 0.0, true, true},       // taller, centred already
    };
    for (const auto& c : cases) {
        // Unlike CenterIntoCell, a graph that fits is shifted only as far as the edge it crosses.
        // The slack of 0.005 absorbs the 0.002 overhang of the second row.
        const CellPlacement p = PlaceInCell(c.drawn, cell, 0.005);
        EXPECT_DOUBLE_EQ(p.dx, c.dx) << c.drawn.left;
        EXPECT_DOUBLE_EQ(p.dy, c.dy) << c.drawn.left;
        EXPECT_EQ(p.moved, c.moved) << c.drawn.left;
        EXPECT_EQ(p.larger, c.larger) << c.drawn.left;
    }
}

// The area is 100 x 60, so 2 columns and 3 rows make cells of 50 x 20. A point on an inner border,
// such as 50,20, belongs to the cell after it.
TEST(MatrixLayout, CellUnderAPoint)
{
    const struct {
        double x, y;
        int columns, rows;
        bool inside;
        int column, row;
    } cases[] = {
        {0.0, 0.0, 2, 3, true, 0, 0},
        {99.9, 59.9, 2, 3, true, 1, 2},
        {100.0, 10.0, 2, 3, false, -1, -1}, // right edge is outside
        {10.0, 60.0, 2, 3, false, -1, -1},  // bottom edge is outside
        {50.0, 20.0, 2, 3, true, 1, 1},
        {10.0, 10.0, 0, 3, false, -1, -1},  // no columns
        {10.0, 10.0, 2, 0, false, -1, -1},
    };
    for (const auto& c : cases) {
        // A miss must leave both at -1, so no row can pass with a stale cell.
        int column = -1, row = -1;
        EXPECT_EQ(MatrixCellAt(c.x, c.y, 0.0, 0.0, 100.0, 60.0, c.columns, c.rows, column, row), c.inside)
            << c.x << "," << c.y;
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
    // An area of no width holds no cell, even for a point near its origin.
    int column = -1, row = -1;
    EXPECT_FALSE(MatrixCellAt(1.0, 1.0, 0.0, 0.0, 0.0, 60.0, 2, 3, column, row));
}
