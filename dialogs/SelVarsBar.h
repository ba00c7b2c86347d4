#pragma once
#include "models/VarChooser.h"

#include <QPointer>
#include <QWidget>

class CChooserLists;
class CQelDoc;
class IAppShell;
class QComboBox;
class QLabel;
class QPushButton;

// The always-present variable chooser on the "Channels" pane of the control
// panel: the variables still to choose and those chosen for the active view
// (or the document), the four moves, and Apply to the active view or to the
// document and all its views.
class CSelVarsBar : public QWidget {
  Q_OBJECT
public:
  // The shell tells which documents and views are still open (none: all are).
  explicit CSelVarsBar(IAppShell* shell, QWidget* parent = nullptr);
  ~CSelVarsBar() override;

  // The document and view the bar serves (both may be null).
  void SetDocument(CQelDoc* doc, QWidget* view);
  // Both lists again from the document and view; moves not applied are dropped.
  void FillLists();
  void Apply();

  CQelDoc* Document() const { return m_pDoc; }
  QWidget* View() const { return m_pView; }
  int KindFilter() const { return m_Chooser.m_KindFilter; }
  const CVarChooser& Chooser() const { return m_Chooser; }

  QComboBox* KindBox() const { return m_KindBox; }
  QComboBox* TargetBox() const { return m_TargetBox; }
  QPushButton* ApplyButton() const { return m_Apply; }
  CChooserLists* Lists() const { return m_Lists; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  IAppShell* m_Shell;
  // Forgets a document that has closed and a view that has gone.
  void CheckPointers();
  void LayOut();

  CQelDoc* m_pDoc = nullptr;
  QPointer<QWidget> m_pView;
  int m_bInitialized = 0;
  CVarChooser m_Chooser;
  CChooserLists* m_Lists = nullptr;
  QLabel* m_Label;
  QComboBox* m_KindBox;
  QPushButton* m_Apply;
  QComboBox* m_TargetBox;
};
