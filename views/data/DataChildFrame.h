#pragma once
#include "document/DocViews.h"
#include "widgets/ChildFrame.h"
#include "widgets/CommandTarget.h"

#include <QTabWidget>

#include <functional>

class CQelDoc;
class CSheetView;
class QKeyEvent;

// The strip of the data window's seven sheets. The main frame's commands go
// to the sheet in front.
class CDataTabWnd : public QTabWidget, public ICommandTarget {
  Q_OBJECT
public:
  using QTabWidget::QTabWidget;
  CSheetView* CurrentSheet() const;
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;
  // Ctrl+Page Down and Ctrl+Page Up go to the next and previous tab, without
  // wrapping around; true when the key was one of them.
  bool SwitchTabByKey(const QKeyEvent& key);
  // The document of the sheets (commands the sheets leave go to it).
  CQelDoc* Document() const;
};

// The data window of a document: one tab per sheet, "Variables" first. Every
// File New, Open and import shows its document here.
class CDataChildFrame : public CChildFrame, public IDocFrame {
  Q_OBJECT
public:
  static constexpr int kTabCount = 7;
  static const char* const kTabLabels[kTabCount];

  // Creates the tab window and its seven sheets (OnCreateClient).
  CDataChildFrame(CQelDoc* doc, IAppShell* shell, QWidget* parent = nullptr);
  ~CDataChildFrame() override;

  CDataTabWnd* TabWindow() const { return m_TabWnd; }
  // The sheet of a tab; null for a tab whose sheet is not built in.
  CSheetView* Sheet(int tab) const;
  CSheetView* ActiveSheet() const;
  bool HasSheet(const QWidget* widget) const;
  // Runs every sheet's initial update once.
  void InitialUpdate();

  // IDocFrame
  void Activate() override;
  void Close() override;

  // Sheets of the tabs after the first register their makers here.
  using SheetFactory = std::function<CSheetView*(CQelDoc*)>;
  static void RegisterSheet(int tab, SheetFactory factory);

protected:
  // Ctrl+Page Down and Ctrl+Page Up switch tabs, whatever holds the focus.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void OnTabChanged(int index);
  void OnWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
  void SetActiveSheet(CSheetView* sheet);

  CDataTabWnd* m_TabWnd;
  CSheetView* m_ActiveSheet = nullptr;
  bool m_Active = false;
};
