#pragma once
// The weights grid of "Add Population Vector": one weight per timestamp
// variable, four fill rules, and the new vector read from the cells.

#include "models/grids/GridCells.h"

class CPar;
class CQelDoc;

class CPopGridModel : public CGridCells {
public:
    void Initialize() override;
    void FillAverageOfAllNeurons();
    void FillSumOfAllNeurons();
    void FillAverageOfSelected();
    void FillSumOfSelected();
    bool ValidateCell(int row, int col, const std::string& text, std::string& message) override;
    // The cells into m_pWeights (0 for a cell that is no number); the caller
    // owns the result.
    CPar* ReadWeights();
    std::vector<int> ColumnWidths(int clientWidth) const override;

    CQelDoc* m_pDoc = nullptr; // not owned
    CPar* m_pWeights = nullptr; // handed over by ReadWeights

private:
    // Rows chosen by the predicate get the value text, the others "0.0".
    template <class Pick>
    void Fill(const std::string& value, Pick pick);
    int VariableCount() const;
};
