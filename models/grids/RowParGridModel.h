#pragma once
// The grid of "Row Parameter": XMin and XMax for every row of graphs, typed
// or made by two linear formulas of the row number.

#include "models/grids/GridCells.h"

class CPar;

class CRowParGridModel : public CGridCells {
public:
    // One row per "rowpar" item of the list (at least one row).
    void Initialize(const CPar* list);
    // XMin = a + b * row and XMax = c + d * row for rows 1..count.
    void ApplyFormulas(int count, double a, double b, double c, double d);
    // The list's items become one "rowpar" item per row: "XMin XMax".
    void WriteList(CPar& list) const;
    bool ValidateCell(int row, int col, const std::string& text, std::string& message) override;
    std::vector<int> ColumnWidths(int clientWidth) const override;

    static std::string NumberText(double value);
};
