#pragma once
// The "Timestamps" sheet: one column per timestamp variable (neurons,
// events, markers), times in seconds, answered on demand; Copy, Cut and
// Paste edit the document.

#include <string>
#include <vector>

#include "models/sheets/DataSheet.h"

class CPar;
class IDocView;

class CTimestampsSheet : public CDataSheet {
public:
    using CDataSheet::CDataSheet;

    void ComputeSize() override;
    std::string ColumnTitle(int col) const override;
    int ColumnLength(int col) const override;
    std::string ColumnValue(int col, int index) const override;
    // A variable's column holds its name and its timestamps; the columns
    // beyond the variables hold nothing.
    int TextRows(int col) const override;

    // The variable of a grid column, null for none.
    CPar* ColumnVariable(int col) const;
    // The text of the range, widened as the selection rule does; "" when
    // nothing is left of it.
    std::string CopyText(SheetRange range) const;
    // Cut: whole columns delete their variables after the question, other
    // ranges remove the timestamps of their rows. Row cuts on a marker column
    // are refused. False when nothing was changed.
    bool Cut(const std::vector<SheetRange>& ranges, IDocView* keepView);

    // The cell text of a grid cell, as Copy writes it.
    std::string CellText(int row, int col) const;
};

inline constexpr const char* kDeleteColumnsQuestion =
    "Are you sure you want to delete variables corresponding to selected columns?";
