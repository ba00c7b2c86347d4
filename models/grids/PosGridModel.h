#pragma once
// The grid of "Set Neuron Positions": X and Y of every neuron (0 to 100; a
// negative coordinate takes the neuron out of the animation).

#include "models/grids/GridCells.h"

class CQelDoc;

class CPosGridModel : public CGridCells {
public:
    void Initialize() override;
    // Neurons row by row on nx by ny cells of the 0..100 square; those that
    // do not fit get -1.
    void FillGridCoordinates(int nx, int ny);
    // Cells that read as numbers become the neurons' m_X and m_Y.
    void StorePositions();
    bool ValidateCell(int row, int col, const std::string& text, std::string& message) override;
    std::vector<int> ColumnWidths(int clientWidth) const override;

    CQelDoc* m_pDoc = nullptr; // not owned
};
