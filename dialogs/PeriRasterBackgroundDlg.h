#pragma once
// "Perievent Raster Background": interval variables and the colours the
// perievent raster paints behind them. "Add Interval Variable to
// Background" asks with CAddIntAndColor. The parameter changes only on OK.
#include <QDialog>

#include <cstdint>
#include <functional>

#include "block/AnalysisDialogs.h"
#include "models/grids/StringAndColorGridModel.h"

class CColorButton;
class CPar;
class IDocData;
class QComboBox;
class QPushButton;
class CStringAndColorGrid;

// "Add Interval Variable for Perievent Raster Background".
class CAddIntAndColor : public QDialog {
public:
  explicit CAddIntAndColor(IDocData* doc, QWidget* parent = nullptr);
  void accept() override;
  int m_Index = -1;
  std::uint32_t m_Color = 0xFFFFFF;
  QComboBox* List() const { return m_List; }
  CColorButton* Well() const { return m_Well; }

private:
  QComboBox* m_List;
  CColorButton* m_Well;
};

class CPeriRasterBackgroundDlg : public QDialog, public IColorGridHost {
public:
  CPeriRasterBackgroundDlg(CPar& background, IDocData* doc, QWidget* parent = nullptr);
  void accept() override;
  // The grid's current row changed (-1 none).
  void SetCurrentRow(int row, std::uint32_t color) override;
  // After the add dialog's OK with its index and colour.
  void AddInterval(int index, std::uint32_t color);
  void DeleteCurrent();

  const CBackgroundTable& Table() const { return m_Table; }
  CStringAndColorGrid* Grid() const { return m_Grid; }
  QPushButton* AddButton() const { return m_Add; }
  QPushButton* DeleteButton() const { return m_Delete; }
  CColorButton* Well() const { return m_Well; }
  // Tests replace the add dialog: it fills index and colour, true for OK.
  std::function<bool(int& index, std::uint32_t& color)> m_AskInterval;
  static int Run(CPar& background, IDocData* doc, QWidget* parent);

private:

  CPar& m_Background;
  IDocData* m_pDoc;
  CBackgroundTable m_Table;
  int m_Row = -1;
  CStringAndColorGrid* m_Grid;
  CColorButton* m_Well;
  QPushButton* m_Add;
  QPushButton* m_Delete;
};
