#pragma once
// The chosen cells of a sheet, in grid rows and columns over every row of
// the grid. A table may show only a window of a long sheet's rows; what the
// user chose is kept here whole and the table shows the part in its window.
// Nothing is kept per row: a choice is a few rectangles.

#include <climits>
#include <vector>

#include "models/sheets/DataSheet.h"

// How a change combines with what is chosen (the usual item-view rules).
enum SheetSelectFlag : unsigned {
    kSheetSelectNone = 0,
    kSheetSelectClear = 1,    // nothing stays chosen before the change
    kSheetSelectSelect = 2,   // the ranges are added
    kSheetSelectDeselect = 4, // the ranges are taken away
    kSheetSelectToggle = 8,   // chosen cells of the ranges are taken away, the others added
    // The change replaces the previous change that had this flag, so a range
    // can grow and shrink while the user drags or extends it; a change
    // without it keeps the previous one for good.
    kSheetSelectCurrent = 16,
};

class CSheetSelection {
public:
    // Whole columns (rows) reach from row (column) 1 to this one.
    static constexpr int kAll = INT_MAX;

    // Forgets the choice, the anchor and the current cell.
    void Reset();
    // Applies ranges (SheetRange: whole columns with rows 0, whole rows with
    // columns 0) by the flags.
    void Apply(const std::vector<SheetRange>& ranges, unsigned flags);
    bool Empty() const;
    bool Contains(int row, int col) const;
    // The chosen cells as disjoint rectangles inside a grid of that many rows
    // and columns; whole columns and rows keep their 0s.
    std::vector<SheetRange> Ranges(int rows, int cols) const;
    // Drops what lies beyond a grid of that many rows and columns (the sheet
    // became shorter).
    void Clip(int rows, int cols);

    // Where the choice being extended began (the cell first pressed or
    // moved to without Shift).
    bool HasAnchor() const { return m_AnchorRow > 0; }
    int AnchorRow() const { return m_AnchorRow; }
    int AnchorCol() const { return m_AnchorCol; }
    void SetAnchor(int row, int col);

    // The current cell, in the window or not (row 0 for none).
    bool HasCurrent() const { return m_CurrentRow > 0; }
    int CurrentRow() const { return m_CurrentRow; }
    int CurrentCol() const { return m_CurrentCol; }
    void SetCurrent(int row, int col);

    // A rectangle of cells, both ends included; whole columns and rows
    // reach kAll.
    struct Rect {
        int m_Top = 0;
        int m_Left = 0;
        int m_Bottom = 0;
        int m_Right = 0;
    };

private:
    std::vector<Rect> Merged() const;

    std::vector<Rect> m_Kept;
    std::vector<Rect> m_Changing;
    unsigned m_ChangingFlags = kSheetSelectNone;
    int m_AnchorRow = 0;
    int m_AnchorCol = 0;
    int m_CurrentRow = 0;
    int m_CurrentCol = 0;
};
