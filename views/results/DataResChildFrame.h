#pragma once
#include "document/DocViews.h"
#include "widgets/ChildFrame.h"

class CBlock;
class CDataResView;
class CDataSumView;
class CDataTabWnd;
class CQelDoc;

// The numerical results window of a graph window: the tabs "Results" and
// "Summary" over the block of that window. It closes with the graph window.
class CDataResChildFrame : public CChildFrame, public IDocFrame {
  Q_OBJECT
public:
  CDataResChildFrame(CQelDoc* doc, CBlock* block, IAppShell* shell, QWidget* parent = nullptr);
  ~CDataResChildFrame() override;

  CDataTabWnd* TabWindow() const { return m_TabWnd; }
  CDataResView* ResultsView() const { return m_Results; }
  CDataSumView* SummaryView() const { return m_Summary; }
  // Both sheets take the block and show it.
  void InitialUpdate();

  // IDocFrame
  void Activate() override;
  void Close() override;

  CBlock* m_pBlock = nullptr; // not owned

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void OnWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);

  CDataTabWnd* m_TabWnd;
  CDataResView* m_Results;
  CDataSumView* m_Summary;
};
