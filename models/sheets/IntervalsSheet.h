#pragma once
// The "Intervals" sheet: a start and an end column per interval variable,
// in seconds, answered on demand. Paste makes new interval variables.

#include <string>

#include "models/sheets/DataSheet.h"

class CPar;

class CIntervalsSheet : public CDataSheet {
public:
    using CDataSheet::CDataSheet;
    static constexpr int kTitleRowHeight = 54;

    void ComputeSize() override;
    bool GetCell(int row, int col, SheetCell& cell) const override;
    std::string ColumnTitle(int col) const override;
    int ColumnLength(int col) const override;
    std::string ColumnValue(int col, int index) const override;

    // The variable of a grid column (odd: starts, even: ends), null for none.
    CPar* ColumnVariable(int col) const;
};
