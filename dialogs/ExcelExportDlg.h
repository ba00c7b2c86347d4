#pragma once
#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Export Numerical Results to Excel": what to send, into which workbook,
// sheet and place. The caller fills the members, runs the dialog and reads
// them after OK.
class CExcelExportDlg : public QDialog {
  Q_OBJECT
public:
  explicit CExcelExportDlg(QWidget* parent = nullptr);

  // 0 all results, 1 summary, 2 main diagonals, 3 correlation diagonals; -1 none.
  int m_WhatToExport = -1;
  int m_IncludeColumnNames = 0;
  int m_AddFileNameColumn = 0;
  QString m_WorkbookName;
  QString m_WorksheetName;
  QString m_TopLeftCell;
  // 0 the top-left cell, 1 the first empty row of column A; -1 none.
  int m_Location = -1;
  // Set by the caller for the joint analysis only.
  int m_DiagonalsAvailable = 0;

  // The file chooser of Browse: the chosen path, or empty for Cancel. Tests
  // replace it.
  std::function<QString(QWidget* parent)> m_ChooseWorkbook;

  int exec() override;
  void accept() override;

  QRadioButton* WhatButton(int i) const { return m_What[i]; }
  QRadioButton* LocationButton(int i) const { return m_Where[i]; }
  QCheckBox* ColumnNamesBox() const { return m_ColumnNames; }
  QCheckBox* FileNameBox() const { return m_FileName; }
  QLineEdit* WorkbookField() const { return m_Workbook; }
  QLineEdit* WorksheetField() const { return m_Worksheet; }
  QLineEdit* TopLeftField() const { return m_TopLeft; }
  QPushButton* BrowseButton() const { return m_Browse; }

  // Members into the controls and back.
  void MembersToControls();
  void ControlsToMembers();
  void OnBrowse();

private:
  QRadioButton* m_What[4] = {};
  QRadioButton* m_Where[2] = {};
  QButtonGroup* m_WhatGroup = nullptr;
  QButtonGroup* m_WhereGroup = nullptr;
  QCheckBox* m_ColumnNames = nullptr;
  QCheckBox* m_FileName = nullptr;
  QLineEdit* m_Workbook = nullptr;
  QLineEdit* m_Worksheet = nullptr;
  QLineEdit* m_TopLeft = nullptr;
  QPushButton* m_Browse = nullptr;
};
