#pragma once
#include "models/CommandReach.h"
#include "platform/CommandIds.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBlock;
class CDirBar;
class CPar;
class CQelDoc;
class CShortcutListDockBar;
class CStatusProgress;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;
class QToolBox;

// Command ids of the tool bar and the frame's own commands.
enum FrameCommand : int {
  ID_FILE_NEW = CommandId::kFileNew,
  ID_FILE_OPEN = CommandId::kFileOpen,
  ID_FILE_CLOSE = CommandId::kFileClose, // the active document with all its windows
  ID_FILE_SAVE = CommandId::kFileSave,
  ID_FILE_SAVE_AS = CommandId::kFileSaveAs,
  ID_FILE_PRINT = CommandId::kFilePrintDirect, // the tool bar's "Print": no print dialog
  ID_FILE_PRINT_SETUP = CommandId::kFilePrintSetup,
  ID_FILE_PRINT_DIALOG = CommandId::kFilePrintDialog,
  ID_FILE_PRINT_PREVIEW = CommandId::kFilePrintPreview,
  ID_FILE_PAGE_SETUP = CommandId::kPageSetup,
  ID_NEW_GRAPH_WINDOW = CommandId::kNewGraphWindow,
  ID_EDIT_COPY = CommandId::kEditCopy,
  ID_EDIT_CUT = CommandId::kEditCut,
  ID_EDIT_PASTE = CommandId::kEditPaste,
  ID_EDIT_UNDO = CommandId::kEditUndo,
  ID_EDIT_REDO = CommandId::kEditRedo,
  ID_WINDOW_TILE_VERT = CommandId::kWindowTileVertically,
  ID_WINDOW_CLOSE = CommandId::kWindowClose, // the active window (Ctrl+W, Ctrl+F4)
  ID_WINDOW_TABS = CommandId::kWindowTabs,   // back to tabs after Tile Vertically
  ID_WINDOW_DATA = CommandId::kWindowData,   // the active document's data window, made again when it was closed
  ID_VIEW_TOOLBAR = CommandId::kViewToolBar,
  ID_VIEW_STATUS_BAR = CommandId::kViewStatusBar,
  ID_FIRST_WINDOW_LIST_ENTRY = CommandId::kFirstWindowListEntry, // the Window menu's list: one id per open window
  ID_SHOW_PROPERTIES = CommandId::kShowProperties,
  ID_GET_LATEST_VERSION = CommandId::kGetLatestVersion,
  ID_STATUS_NAME = CommandId::kStatusName,
  ID_STATUS_X = CommandId::kStatusX,
  ID_STATUS_Y = CommandId::kStatusY,
  ID_STATUS_TEMPLATE = CommandId::kStatusTemplate,
  ID_NEW_SCRIPT_PROMPT = CommandId::kNewScriptPrompt, // no menu item: the prompt "Creates new script"
  ID_NEW_SCRIPT = CommandId::kNewScript,
  ID_OPEN_SCRIPT = CommandId::kOpenScript,
  ID_LOAD_QUNIT = CommandId::kLoadQUnit, // no menu item: the prompt "Loads QUnit data file"; does nothing
};

// One action per analysis type (the main menu's or the graph window's context
// menu's command ids), each selecting that analysis for the document the
// function gives at the time; enabled as the document allows when shown.
void FillAnalysisTypeMenu(QMenu* menu, bool contextIds, std::function<CQelDoc*()> document);

// A menu item's reach (models/CommandReach.h), given where the item is made.
// An item without one (a context menu's) acts on the window in front.
void SetCommandReach(QAction* action, CommandReach reach);
CommandReach CommandReachOf(const QAction& action);

// Work posted to the frame to run after the current command has returned.
enum FramePostedMessage : int {
  WM_APP_EXCEL_EXPORT = 0x8065,
  WM_APP_RUN_SCRIPT = 0x8066,
  WM_APP_REFRESH_BARS = 0x8067,
  WM_APP_REDRAW_TABS = 0x8068,
};

// Results of an analysis to send to Excel once the analysis has returned.
// The request owns copies of the results (the analysis may have replaced
// its own by then) and checks the block again before it is used.
struct ExcelExportRequest {
  ExcelExportRequest();
  ~ExcelExportRequest();
  ExcelExportRequest(const ExcelExportRequest&) = delete;
  ExcelExportRequest& operator=(const ExcelExportRequest&) = delete;

  // The block that asked, or null once its window has closed or shows
  // another block.
  CBlock* GetBlock() const;

  int m_Mode = 0;
  CBlock* m_Block = nullptr;       // checked through GetBlock
  QPointer<QWidget> m_BlockView;   // the graph window that showed it
  std::vector<std::unique_ptr<CPar>> m_Results;
  std::string m_SheetName;   // at most 63 characters
  std::string m_TopLeftCell; // at most 63 characters
};

// The main window: a tabbed workbook of child frames (tabs at the bottom), the
// "File" tool bar, the status bar with its progress and four panes, the docked
// control panel "Properties" and the floating "File Info" bar.
class CMainFrame : public QMainWindow {
  Q_OBJECT
public:
  struct ToolEntry {
    int id; // 0 = separator
    const char* text;
  };
  static const std::vector<ToolEntry>& ToolBarEntries();

  CMainFrame();
  ~CMainFrame() override;

  // Places the window as it was when it last closed; shows it.
  void RestorePlacementAndShow();
  // Puts the floating bars that are shown (File Info) on top of the main
  // window, where they float.
  void RaiseFloatingBars();
  void SavePlacement();

  QMdiArea* MdiArea() const { return m_MdiArea; }
  QToolBar* ToolBar() const { return m_ToolBar; }
  QDockWidget* ControlPanel() const;
  QDockWidget* FileInfoBar() const;
  CShortcutListDockBar* ShortcutBar() const { return m_ControlPanel; }
  CDirBar* DirBar() const { return m_FileInfoBar; }
  QToolBox* PanelBar() const { return m_PanelBar; }
  CStatusProgress* Progress() const { return m_Progress; }
  QAction* Action(int id) const;
  // The action that runs a command: its menu item, else its tool-bar button,
  // else the frame's own action for a command without either; null if none.
  QAction* Command(int id) const;
  // Runs a command as its menu item would when it is enabled; false if not.
  bool RunCommand(int id);
  // File > Import Data, filled by the readers' side of the application.
  QMenu* ImportMenu() const { return m_ImportMenu; }
  QMenu* ExportMenu() const { return m_ExportMenu; }
  // File > Exit (Ctrl+Q).
  QAction* ExitAction() const { return m_ExitAction; }
  QStringList StatusPaneTexts() const;
  // Sizes the floating "File Info" bar to its grid (no larger than the work
  // area) and keeps it wholly inside the window; nothing while it is hidden
  // or docked.
  void FitFileInfoBar();

  // Once every part has added its commands: items added to File after Exit
  // move up beside the import commands, so Exit stays last.
  void FinishMenus();

  // Adds a child frame as a new tab and activates it.
  void AddChildFrame(QWidget* frame);
  QWidget* ActiveView() const;

  // Online-server timers: the tick runs the update of the document while it is open.
  int StartPlexonTimer(CQelDoc* doc);
  void StopPlexonTimer(CQelDoc* doc);
  int StartNeuralynxTimer(CQelDoc* doc);
  void StopNeuralynxTimer(CQelDoc* doc);
  void RestartOnlineTimers();
  bool IsPlexonTimerRunning() const;
  bool IsNeuralynxTimerRunning() const;
  int PlexonTimerPeriod() const;
  int NeuralynxTimerPeriod() const;
  // One tick of timer 1 (Plexon) or 2 (Neuralynx), as the timers run it.
  void OnTimer(int id);
  std::function<void(CQelDoc*)> m_PlexonUpdate;
  std::function<void(CQelDoc*)> m_NeuralynxUpdate;
  std::function<int()> m_NeuralynxPeriod; // ms
  // Deferred work of other parts (results to Excel, a script file to run).
  // A null request asks the Excel link to disconnect.
  std::function<void(const ExcelExportRequest* request)> m_ExcelExportHandler;
  std::function<void(const std::string& path)> m_RunScriptHandler;
  std::function<void()> m_OnDestroyHandler; // disconnects Excel, tells the editor

  void PostFrameMessage(int message, std::function<void()> work = {});
  void PostRunScript(const std::string& path);
  void PostExcelExport(std::shared_ptr<ExcelExportRequest> request);

  void UpdateStatusPanes();
  // Enables the tool bar's commands that the active view handles.
  void UpdateCommands();
  void OnGetLatestVersion();
  // The windows side by side, each with its title and close box.
  void OnTileVertically();
  // The windows side by side, active the given one.
  void TileVertically(QMdiSubWindow* active);
  // The windows as tabs again, each tab with its close button.
  void OnShowTabs();
  // File > Close: the active document with all its windows, after asking
  // to save it when it is modified.
  void OnFileClose();
  // Closes the active window; the last window of a modified document asks.
  // During a computation both wait for its end, as every close does.
  void OnCloseWindow();
  // Closes the window; a results window hands the front to its graph window.
  void CloseSubWindow(QMdiSubWindow* sub);
  // A close waits for a computation: the status bar says so until it ran.
  void NoteCloseWaits(const QString& text);
  // File > Close or Close Window (their keys arrive during a computation's pump).
  bool IsCloseCommand(const QObject* action) const;
  // The status bar's message when no command speaks: "Ready", while an
  // analysis computes "Calculating <analysis>... (Esc stops)" (that a box
  // waits for an answer while one of the calculation's boxes is up), or
  // while a script runs that it runs and Esc stops it.
  QString IdleMessage() const;
  void ShowIdleMessage();
  // The idle messages, which give way to another idle message (a note
  // stays until its time is up or another command speaks).
  static bool IsIdleText(const QString& message);
  // A box of the program opens: the status says it waits, unless a note
  // stands; it closes: the idle message again, where it said so, or the
  // note that stood or came while the box waited, shown for its full time.
  void ShowBoxWaits();
  void ShowBoxAnswered();
  // A short note about work that just ended, shown for a while.
  void ShowStatusNote(const QString& text);
  static constexpr int kStatusNoteMs = 10000;
  // The Window menu's list of the open windows, numbered, the active one
  // checked; rebuilt each time the menu opens.
  void FillWindowList();
  // A newly active window starts with a clean status bar: no cursor readout
  // or message of the window before it.
  void OnSubWindowActivated(QMdiSubWindow* sub);
  // Documents, their variables or their windows change under a script, a
  // call or a fetch: every pop-up open meanwhile (a menu of the menu bar, a
  // combo box's list, a context menu) closes first, as a click beside it
  // would close it, so that no pick from it lands on something it did not
  // show; a menu shows what is there when it opens again. A menu none of
  // whose commands names a document (CommandReach) stays open.
  static void ClosePopupsForAChange();
  void OnShowProperties();
  void OnFileNew();
  void OnFileSave();
  // "Template: %s" for the status bar: the template the active window shows.
  QString ActiveTemplateName() const;

  bool m_FirstActivation = true;
  bool m_Closing = false;
  CQelDoc* m_PlexonOnlineDoc = nullptr;
  CQelDoc* m_NeuralynxOnlineDoc = nullptr;

Q_SIGNALS:
  // The frame has accepted its close for good: the program's run ends.
  void Closed();

protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  void CreateToolBar();
  void CreateMenus();
  void CreateStatusBar();
  void CreateControlPanel();
  void CreateFileInfoBar();
  // Floating bars and every other window of the program go with the frame.
  void CloseOtherWindows();
  void OnTimerTick(bool plexon);
  void FillRecentMenu();
  void CreateScriptMenu();
  QAction* AddFrameCommand(int id, const char* prompt);
  void OnDestroy();

  QMdiArea* m_MdiArea = nullptr;
  QToolBar* m_ToolBar = nullptr;
  CShortcutListDockBar* m_ControlPanel = nullptr;
  QToolBox* m_PanelBar = nullptr;
  CDirBar* m_FileInfoBar = nullptr;
  QMenu* m_RecentMenu = nullptr;
  QMenu* m_WindowMenu = nullptr;
  QPointer<QMdiSubWindow> m_StatusOwner; // the window the status bar speaks for
  QPointer<QMdiSubWindow> m_ListedFront;  // the window in front, as the pop-ups open now show it
  int m_BoxesOpen = 0;                    // the program's boxes that wait for an answer
  QString m_NoteAfterBox;                 // the note said again once they are answered
  QAction* m_ViewBarsEnd = nullptr; // the separator after the View menu's bars
  QAction* m_ExitAction = nullptr;
  QMenu* m_ImportMenu = nullptr;
  QMenu* m_ExportMenu = nullptr;
  CStatusProgress* m_Progress = nullptr;
  std::vector<QLabel*> m_StatusPanes;
  std::map<int, QAction*> m_Actions;
  std::map<int, QAction*> m_FileItems; // File > New, Open..., Save
  QTimer* m_PlexonTimer = nullptr;
  QTimer* m_NeuralynxTimer = nullptr;
  QTimer* m_IdleTimer = nullptr;
  bool m_BarStateRestored = false;
  bool m_FileInfoPlaced = false; // the bar has been in view at a place of ours
  bool m_PlexonTickPending = false;
  bool m_CloseWaits = false;          // a close of the frame waits for a computation or script
  bool m_CloseWhenScriptEnds = false; // ... for the running script
  QLabel* m_CloseNote = nullptr;      // "Closes when the calculation ends."
  bool m_PromptShown = false;         // the message pane shows a command's prompt
  bool m_NeuralynxTickPending = false;
};
