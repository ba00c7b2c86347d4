#pragma once
#include "document/VarChooser.h"

#include <QPointer>
#include <QWidget>

class CChooserLists;
class CQelDoc;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The always-present variable chooser on the "Channels" pane of the control
// panel: the variables still to choose and those chosen for the active view
// (or the document), the four moves, and Apply to the active view or to the
// document and all its views.
class CSelVarsBar : public QWidget {
  Q_OBJECT
public:
  explicit CSelVarsBar(QWidget* parent = nullptr);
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
  QPushButton* AddAllButton() const { return m_AddAll; }
  QPushButton* AddButton() const { return m_Add; }
  QPushButton* RemoveButton() const { return m_Remove; }
  QPushButton* RemoveAllButton() const { return m_RemoveAll; }
  QListWidget* AvailableList() const { return m_Available; }
  QListWidget* SelectedList() const { return m_Selected; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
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
  QPushButton* m_AddAll;
  QPushButton* m_Add;
  QPushButton* m_Remove;
  QPushButton* m_RemoveAll;
  QListWidget* m_Available;
  QListWidget* m_Selected;
};
