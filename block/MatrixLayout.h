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

// The column and row of the cell under (x, y) in a matrix filling
// [left, left + width) x [top, top + height); false outside it or when the
// matrix has no cells.
bool MatrixCellAt(double x, double y, double left, double top, double width, double height, int columns, int rows,
                  int& column, int& row);
