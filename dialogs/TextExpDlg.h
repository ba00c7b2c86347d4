#pragma once
#include <QDialog>

#include "io/export/TextExport.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Export Data to a Text File": the file and the kinds of variables to write.
class CTextExpDlg : public QDialog {
  Q_OBJECT
public:
  CTextExpDlg(const CTextExportKinds& kinds, QWidget* parent = nullptr);

  CTextExportKinds Kinds() const;
  QString FileName() const;
  void SetFileName(const QString& path);

  QLineEdit* FileField() const { return m_File; }
  QCheckBox* KindBox(int i) const { return m_Kinds[i]; }
  QPushButton* OkButton() const { return m_Ok; }

private:
  QLineEdit* m_File = nullptr;
  QCheckBox* m_Kinds[5] = {};
  QPushButton* m_Ok = nullptr;
};
