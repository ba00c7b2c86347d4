#pragma once
// The editor's main window: the script windows in an MDI area, the menus of
// the two states (no script window, a script window active), the tool bar and
// the status bar with the line pane.

#include "editor/LockKeys.h"

#include <QRect>
#include <QMainWindow>

#include <array>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace qelscript {

class CChildFrame;
class CPadBase;

class CMainFrame : public QMainWindow {
  Q_OBJECT
public:
  enum Command {
    ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_CLOSE = 57602, ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604, ID_FILE_PRINT_SETUP = 57606, ID_FILE_PRINT = 57607, ID_FILE_PRINT_PREVIEW = 57609,
    ID_APP_EXIT = 57665, ID_EDIT_UNDO = 57643, ID_EDIT_CUT = 57635, ID_EDIT_COPY = 57634, ID_EDIT_PASTE = 57637,
    ID_WINDOW_CASCADE = 57650, ID_WINDOW_TILE = 57651, ID_WINDOW_ARRANGE = 57649, ID_SCRIPT_RUN = 32771,
    ID_SCRIPT_STOP = 32772, ID_SET_FONT = 32773, ID_OPTIONS = 32774, ID_LINE_PANE = 32775, ID_HELP_PROGRAMMING = 32776,
    ID_HELP_FUNCTIONS = 32777, ID_APP_ABOUT = 57664, ID_NEXT_PANE = 59448, ID_PREV_PANE = 59449
  };

  CMainFrame();
  ~CMainFrame() override;

  // The bars, the announcement to Qel and the stored placement.
  void OnCreate();
  QMdiArea* MdiArea() const { return m_MdiArea; }
  QAction* Action(int id) const;
  QLabel* LinePane() const { return m_LinePane; }
  // The CAP, NUM and SCRL panes (0, 1, 2): the key's name while it is on.
  QLabel* LockPane(int i) const { return m_LockPanes[static_cast<size_t>(i)]; }
  // Where the lock states come from; tests replace it.
  static std::function<LockKeys()> s_LockKeys;
  void AddScriptWindow(CChildFrame* frame);
  // Places a new script window: steps of 16 pixels, the fifth at (0, 0) again.
  void PlaceWindow(CChildFrame* frame);
  void UpdateCommands();
  // The status bar's message when no prompt is shown: "Ready", or that a
  // script runs.
  void ShowIdleMessage(bool running);
  void OnUpdateLinePane();
  void UpdateRecentMenu();
  // The pane with the focus in the active script window, else its editor pane.
  CPadBase* ActivePane() const;
  // Where the window comes up when no placement was saved: centred on the
  // screen with room for a script and its output.
  static QRect FirstPlacement();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  QAction* AddCommand(QMenu* menu, int id, const QString& text, const QList<QKeySequence>& keys = {});
  void BuildMenus();
  void SavePlacement();

  void SwitchPane(bool next);
  void UpdateLockPanes();

  QMdiArea* m_MdiArea;
  QLabel* m_LinePane = nullptr;
  std::array<QLabel*, 3> m_LockPanes = {};
  std::map<int, QAction*> m_Actions;
  QList<QMenu*> m_ScriptMenus; // shown only while a script window is active
  QList<QAction*> m_ScriptItems;
  QMenu* m_RecentMenu = nullptr;
  int m_PlacedWindows = 0;
};

} // namespace qelscript
