#pragma once
// The interval grid of "Create New Interval Variable", "Edit Epochs" and
// the epoch-count page: starts and ends in seconds, one row each, read into
// one interval variable.

#include <vector>

#include "models/grids/GridCells.h"

class CPar;

class CIntGridModel : public CGridCells {
public:
    static constexpr int kRows = 1000;
    ~CIntGridModel() override;

    void Initialize(int epochMode);
    bool ValidateCell(int row, int col, const std::string& text, std::string& message) override;
    // Every row up to the first empty one, checked; the caller owns the result.
    CPar* ReadIntervals();
    std::vector<int> ColumnWidths(int clientWidth) const override;

    // Copy, Cut and Paste of cells. Pasted rows of a start and an end in
    // seconds (tabs or spaces between them, as the Intervals sheet copies
    // them) fill both columns from the given row down; rows of one number
    // fill the given column. A row that is not such numbers, or more rows
    // than the grid has left, pastes nothing and says why.
    bool TakesClipboard() const override { return true; }
    bool PasteText(const std::string& text, int row, int col) override;

    int m_bEpochMode = 0;
    double m_dTimestampFrequency = 1.0;
    CPar* m_pIntervals = nullptr; // owned until ReadIntervals hands it over
    CPar* m_pEpochs = nullptr;    // not owned

protected:
    void ClearCell(int row, int col) override;

private:
    // Keeps a checked number's text and its value in ticks.
    void StoreCell(int row, int col, const std::string& text, double seconds);
};
