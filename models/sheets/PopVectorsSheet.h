#pragma once
// The "Pop. Vectors" sheet: one row per timestamp variable, one column per
// population vector; weights are edited in place and pasted.

#include <string>

#include "models/sheets/DataSheet.h"

class CPar;

class CPopVectorsSheet : public CDataSheet {
public:
    using CDataSheet::CDataSheet;

    void ComputeSize() override;
    bool GetCell(int row, int col, SheetCell& cell) const override;
    // A typed weight: a number is stored, anything else is refused with
    // "Please enter number". Cells without a weight take anything.
    bool ValidateCell(int row, int col, const std::string& text, std::string& message);
    // The vector of a grid column, null for none.
    CPar* ColumnVector(int col) const;
};

inline constexpr const char* kEnterNumber = "Please enter number";
