#pragma once
// A script window: a splitter with the editor pane above and the output pane
// below; the output keeps 30 % of the height after every resize.

#include "editor/QelScriptDoc.h"

#include <QMdiSubWindow>

class QSplitter;

namespace qelscript {

class CPadOutView;
class CPadView;

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
public:
  explicit CChildFrame(QWidget* parent = nullptr);

  CQelScriptDoc& Doc() { return m_Doc; }
  CPadView* Editor() const { return m_Editor; }
  CPadOutView* Output() const { return m_Output; }
  QSplitter* Splitter() const { return m_Splitter; }
  // Recomputes the rows for a client height.
  void ApplyRowHeights(int height);
  // The pane's first show: placement and the run-on-open flag.
  void OnInitialUpdate();
  void UpdateCaption();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  CQelScriptDoc m_Doc;
  QSplitter* m_Splitter = nullptr;
  CPadView* m_Editor = nullptr;
  CPadOutView* m_Output = nullptr;
  bool m_Ready = false;
};

} // namespace qelscript
