#pragma once
// "Template Options": what a saved template remembers besides the block.
#include <QDialog>

class QCheckBox;

class CTemplateSaveOptionsDlg : public QDialog {
public:
  CTemplateSaveOptionsDlg(int savePath, int saveSel, QWidget* parent = nullptr);

  int SavePath() const;
  int SaveSel() const;
  QCheckBox* PathBox() const { return m_Path; }
  QCheckBox* SelBox() const { return m_Sel; }

  // Runs the dialog; on OK the two flags take the boxes' states.
  static bool Run(int& savePath, int& saveSel, QWidget* parent);

private:
  QCheckBox* m_Path = nullptr;
  QCheckBox* m_Sel = nullptr;
};
