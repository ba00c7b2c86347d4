#pragma once
// "Block Properties": the "Block" page (margins, ratio, columns, drawing
// mode, grid, printing), "Border and Area", "Location" and, for windows with
// column and row labels, "Column/Row Labels".
#include "block/BlockHost.h"
#include "widgets/PropertySheet.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

// "Block".
class CBlockPage : public CPropertyPage {
public:
  explicit CBlockPage(CBlockPropData& data);
  void OnInitDialog() override;

  QLineEdit* m_Margins[4]; // bottom, left, right, top
  QLineEdit* m_Ratio;
  QComboBox* m_Columns;
  QButtonGroup* m_DrawMode;
  QButtonGroup* m_Printing;
  QLineEdit* m_ColumnsPerPage;
  QLineEdit* m_RowsPerPage;

private:
  // The per-page edits follow "Multi-page printing".
  void UpdatePrinting();
  CBlockPropData& m_Data;
};

// "Column/Row Labels".
class CBlockRowColLabelProp : public CPropertyPage {
public:
  explicit CBlockRowColLabelProp(double& fontSize);
  QLineEdit* m_FontSize;
};

class CBlockPropertiesDlg : public CPropertySheet {
public:
  CBlockPropertiesDlg(CBlockPropData& data, QWidget* parent = nullptr);
  // 1 after OK with data changed; Cancel leaves data as it was.
  static int Run(CBlockPropData& data, QWidget* parent);
  // Tests replace the modal run: the hook gets the built sheet.
  using RunHook = std::function<bool(CBlockPropertiesDlg& sheet)>;
  static void SetRunHook(RunHook hook);

  CBlockPage* m_BlockPage;
};
