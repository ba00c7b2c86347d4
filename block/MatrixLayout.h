#pragma once
// Arithmetic of the matrix of graphs of an analysis block: column choice,
// pages, cell margins, the page-to-matrix mapping and the cell under a point.
// Every function takes zero or negative counts and sizes without dividing by
// them.

#include "graphics/DRect.h"

// ceil(count / per); 0 when either is not positive.
int CeilDiv(int count, int per);

// Columns of a free layout: fixedColumns when above 0; 1 for one graph; else
// the count in 1..graphCount whose cells (width / i by height / rows) come
// nearest whRatio, the smaller count winning ties. Without a usable width or
// height the cells have no shape to compare, and one column is taken.
int ChooseMatrixColumns(int graphCount, int fixedColumns, double whRatio, double width, double height);

struct MatrixPages {
    int across = 1; // pages side by side
    int down = 1;   // pages one below the other
    int count = 1;
};
// Pages of a columns x rows matrix printed perPage at a time; one page
// without multiPage or without a usable page size.
MatrixPages CountMatrixPages(int columns, int rows, int columnsPerPage, int rowsPerPage, int multiPage);

// Cell (column, row) of page (1-based) in the whole matrix; pages run down
// first, then across.
void MapPageCell(int page, int pagesDown, int columnsPerPage, int rowsPerPage, int& column, int& row);

// The cell reduced by the margins: inches with marginUnits 1, else fractions
// of the cell's width (left, right) and height (top, bottom).
DRect ApplyCellMargins(const DRect& cell, const DRect& margins, int marginUnits);

// Moves plot into the cell along each direction in which it sticks out,
// centring it there. True when it stuck out anywhere.
bool CenterIntoCell(DRect& plot, const DRect& cell);

// Where a graph that covers `drawn` (its plot with its axes, colour bar and
// titles) goes in its cell. Along each direction in which it leaves the cell
// by more than slack it moves just inside, or, when it is larger than the
// cell, is centred on the cell; larger then says that it is to be cut at the
// cell's edges.
struct CellPlacement {
    double dx = 0.0;
    double dy = 0.0;
    bool moved = false;
    bool larger = false;
};
CellPlacement PlaceInCell(const DRect& drawn, const DRect& cell, double slack);

// The column and row of the cell under (x, y) in a matrix filling
// [left, left + width) x [top, top + height); false outside it or when the
// matrix has no cells.
bool MatrixCellAt(double x, double y, double left, double top, double width, double height, int columns, int rows,
                  int& column, int& row);
