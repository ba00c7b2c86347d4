#pragma once
#include "models/grids/StringAndColorGridModel.h"
#include "widgets/grids/DialogGrid.h"

// The grid of "Perievent Raster Background" (CStringAndColorGridModel): the
// host hears which named row is current.
class CStringAndColorGrid : public CDialogGrid {
  Q_OBJECT
public:
  explicit CStringAndColorGrid(QWidget* parent = nullptr);
  CStringAndColorGridModel* Model() const { return static_cast<CStringAndColorGridModel*>(Cells()); }

  void Initialize();
  void SetColorByName(const std::string& name, std::uint32_t color);
  void SetColorAt(int index, std::uint32_t color);
  void DeleteCurrentRow();

  std::vector<std::string>& m_Names;
  std::vector<std::uint32_t>& m_Colors;
  IColorGridHost*& m_pHost;

protected:
  void OnCurrentCellMoved(int row, int col) override;
};
