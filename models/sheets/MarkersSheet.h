#pragma once
// The "Markers" sheet: per marker a timestamp column and one column per
// field, answered on demand; read-only.

#include <string>

#include "models/sheets/DataSheet.h"

class CPar;

class CMarkersSheet : public CDataSheet {
public:
    using CDataSheet::CDataSheet;
    static constexpr int kTitleRowHeight = 54;

    void ComputeSize() override;
    bool GetCell(int row, int col, SheetCell& cell) const override;
    std::string ColumnTitle(int col) const override;
    int ColumnLength(int col) const override;
    std::string ColumnValue(int col, int index) const override;

    // The marker of a grid column and the place in its block (0 the
    // timestamp column, k >= 1 field k - 1); -1 beyond the last marker.
    int ColumnToMarker(int col, int& sub) const;
};
