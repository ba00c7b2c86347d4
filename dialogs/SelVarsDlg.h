#pragma once
#include "models/VarChooser.h"

#include <QDialog>

#include <vector>

class CChooserLists;
class CPar;
class CQelDoc;
class IAppShell;
class QComboBox;

// "Select Variables For Analysis": the modal form of the variable chooser. It
// edits one list of variables and tells where the result is to go.
class CSelVarsDlg : public QDialog {
  Q_OBJECT
public:
  explicit CSelVarsDlg(QWidget* parent = nullptr);
  ~CSelVarsDlg() override;

  // Set by the caller before the dialog runs.
  CQelDoc* m_pDoc = nullptr;
  std::vector<CPar*>* m_pTargetList = nullptr;
  int m_bAllViewsOnly = 0;
  int m_KindFilter = 0;  // 0 All .. 6 Continuous Variables
  int m_ApplyTarget = 0; // 0 "Active View Only", 1 "All Views"

  // Initialisation, done when the dialog is shown (tests may call it).
  void InitDialog();
  void accept() override;

  QComboBox* KindBox() const { return m_KindBox; }
  QComboBox* TargetBox() const { return m_TargetBox; }
  CChooserLists* Lists() const { return m_Lists; }
  const CVarChooser& Chooser() const { return m_Chooser; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  void FillLists();
  void ReadControls();

  bool m_Initialized = false;
  CVarChooser m_Chooser;
  CChooserLists* m_Lists = nullptr;
  QComboBox* m_KindBox;
  QComboBox* m_TargetBox;
};

// The document's "Analysis > Select Variables ..." command: edits the active
// view's own list (graph view, 1D viewer) or the document's selection and
// applies the result. Returns the dialog's result.
int RunSelectVariablesDialog(CQelDoc* doc, QWidget* activeView, IAppShell* shell, QWidget* parent = nullptr);
// Tests answer the dialog: the hook gets it filled and returns its result.
void SetSelVarsDlgHook(std::function<int(CSelVarsDlg&)> hook);
