#pragma once
#include <QDialog>

#include <string>
#include <vector>

class CQelDoc;
class IMatlabEngine;
class QLineEdit;
class QListWidget;

// "Import Continuous Data From Matlab": one workspace matrix becomes one
// continuous variable per column. OK fetches and imports it.
class CImportMatlabVarDlg : public QDialog {
  Q_OBJECT
public:
  CImportMatlabVarDlg(const std::vector<std::string>& names, CQelDoc* doc, IMatlabEngine* engine,
                      QWidget* parent = nullptr);

  std::vector<std::string> m_NamesOffered;
  CQelDoc* m_Doc = nullptr;
  double m_FirstTime = 0;  // seconds, 0 to 1e8
  double m_Step = 0.001;   // seconds, 1e-6 to 100000

  int exec() override;
  void accept() override;

  QListWidget* NameList() const { return m_List; }
  QLineEdit* FirstField() const { return m_First; }
  QLineEdit* StepField() const { return m_StepField; }

private:
  IMatlabEngine* m_Engine = nullptr;
  QListWidget* m_List = nullptr;
  QLineEdit* m_First = nullptr;
  QLineEdit* m_StepField = nullptr;
};

// The framework's range check of a number field: the value, or false after
// showing "Please enter a number between ... and ...".
bool ReadDialogNumber(const QString& text, double low, double high, double& value);
