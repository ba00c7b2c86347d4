#pragma once
// The grid of "Perievent Raster Background": interval names, each with its
// colour as the background of its colour cell.

#include <cstdint>
#include <string>
#include <vector>

#include "models/grids/GridCells.h"

// The dialog that hosts the grid is told which named row is current.
class IColorGridHost {
public:
    virtual ~IColorGridHost() = default;
    // row from 0 with its colour, or -1 and 0 when the row holds no name.
    virtual void SetCurrentRow(int row, std::uint32_t color) = 0;
};

class CStringAndColorGridModel : public CGridCells {
public:
    static constexpr int kMinRows = 100;

    void Initialize() override;
    void SetColorByName(const std::string& name, std::uint32_t color);
    void SetColorAt(int index, std::uint32_t color);
    // Removes the current row's name and colour when it holds one.
    void DeleteCurrentRow();
    // The current cell moved to a grid row.
    void CurrentCellMoved(int row);
    std::vector<int> ColumnWidths(int clientWidth) const override;

    std::vector<std::string> m_Names;
    std::vector<std::uint32_t> m_Colors;
    IColorGridHost* m_pHost = nullptr; // not owned

private:
    void ShowRows();
};
