#pragma once
// The interval grid of "Create New Interval Variable", "Edit Epochs" and
// the epoch-count page: starts and ends in seconds, one row each, read into
// one interval variable.

#include <string>
#include <vector>

#include "models/grids/GridCells.h"

class CPar;

// The rows of starts and ends are read down to the first row with an empty
// cell. When that row (from 1) leaves out something typed (its other cell,
// or text in a row below it), the message that names the row; "" when
// nothing typed is left out. saved: the rows read before it.
std::string EmptyRowMessage(int row, bool startEmpty, bool endEmpty, bool textBelow, int saved, bool epochMode);
// The line that ends those messages: how many rows of the table were kept
// ("Only the first 3 epochs are saved.", "Only the first epoch is saved.").
std::string SavedRowsText(int saved, bool epochMode);

class CIntGridModel : public CGridCells {
public:
    static constexpr int kRows = 1000;
    ~CIntGridModel() override;

    void Initialize(int epochMode);
    bool ValidateCell(int row, int col, const std::string& text, std::string& message) override;
    // Every row up to the first with an empty cell, checked; a row that
    // stops the reading before text that is typed is named in a message.
    // The caller owns the result.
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
