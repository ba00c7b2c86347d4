#include "app/MainFrame.h"

#include "widgets/CommandTarget.h"
#include "app/ControlPanel.h"
#include "app/DirGrid.h"
#include "app/DocumentWindows.h"
#include "widgets/Icons.h"
#include "app/ImportCommands.h"
#include "app/QelApp.h"
#include "analyses/AnalysisCommands.h"
#include "analyses/AnalysisTypes.h"
#include "document/DocCommands.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"
#include "platform/CommandIds.h"
#include "qtplatform/MessageBox.h"
#include "qtplatform/SettingsProfile.h"
#include "qtplatform/StatusProgress.h"
#include "viewers/oned/OneDView.h"
#include "viewers/threed/ThreeDView.h"
#include "block/Block.h"
#include "views/graph/QelView.h"
#include "views/results/DataResChildFrame.h"
#include "views/results/DataResView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalBlocker>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QKeyEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Posted to the frame; runs its work when the frame handles it.
class CFrameEvent : public QEvent {
public:
  CFrameEvent(int message, std::function<void()> work)
      : QEvent(static_cast<QEvent::Type>(QEvent::User + message - 0x8000)), m_Message(message),
        m_Work(std::move(work)) {}
  int m_Message;
  std::function<void()> m_Work;
};

QString ScriptRunningMessage() { return QStringLiteral("Script running. Esc stops it."); }
// While a box of a calculation waits for its answer.
QString BoxWaitsMessage() { return QStringLiteral("Velmora waits for an answer in the box."); }
// While a close waits for the running script.
QString ScriptCloseWaitsMessage() {
  return QStringLiteral("A script is running. Velmora closes when the script ends. Press Esc to stop the script.");
}

// An information pane of the status bar: as wide as its width or its text
// where the bar has the room, narrower where it has not, so that a message
// (a busy note, a progress) is never cut for it.
class CStatusPane : public QLabel {
public:
  CStatusPane(int width, QWidget* parent) : QLabel(parent), m_Width(width) {}
  QSize sizeHint() const override {
    const QSize hint = QLabel::sizeHint();
    return {std::max(hint.width(), m_Width), hint.height()};
  }
  QSize minimumSizeHint() const override { return {std::min(m_Width, kNarrowest), QLabel::minimumSizeHint().height()}; }

private:
  static constexpr int kNarrowest = 40;
  int m_Width;
};

bool IsCalculatingMessage(const QString& message) {
  return message.startsWith(QStringLiteral("Calculating ")) && message.endsWith(QStringLiteral("... (Esc stops)"));
}

// Every window of the workbook stays shown: the tabs one above the other,
// the tiled ones side by side. Focus passed on by Qt rather than given by
// the user (the focused pane hidden, the main window active again after a
// dialog, Tab) may land in a window other than the one in front, and a
// window that takes the focus becomes the active one: the next command, a
// template from the Templates pane, would go to a document the user did
// not choose. Such focus goes to the window in front instead, in either
// layout; a click into another window still brings that one forward.
class CFocusStaysInFront : public QObject {
public:
  explicit CFocusStaysInFront(QMdiArea* area) : QObject(area), m_Area(area) { qApp->installEventFilter(this); }
  ~CFocusStaysInFront() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::FocusIn || !watched->isWidgetType() || m_Redirecting)
      return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ActiveWindowFocusReason)
      return false;
    QMdiSubWindow* behind = SubWindowOf(static_cast<QWidget*>(watched));
    QMdiSubWindow* front = m_Area->currentSubWindow();
    if (!behind || !front || behind == front || !front->isVisible())
      return false;
    QWidget* target = front->focusWidget();
    if (!target || target == front || !target->isVisible() || target->focusPolicy() == Qt::NoFocus)
      target = front->widget() ? front->widget() : front;
    m_Redirecting = true;
    target->setFocus(reason);
    m_Redirecting = false;
    // The widget behind has already lost the focus again: it never had it.
    return true;
  }

private:
  QMdiSubWindow* SubWindowOf(QWidget* w) const {
    for (; w && !w->isWindow(); w = w->parentWidget())
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->mdiArea() == m_Area)
        return sub;
    return nullptr;
  }
  QMdiArea* m_Area;
  bool m_Redirecting = false;
};

bool IsFrameEvent(QEvent* e) {
  int t = static_cast<int>(e->type()) - QEvent::User + 0x8000;
  return t >= WM_APP_EXCEL_EXPORT && t <= WM_APP_REDRAW_TABS;
}

// Menu entries for commands of the active window; before the menu shows,
// the window enables them and sets their texts and check marks.
QAction* AddViewCommand(CMainFrame* frame, QMenu* menu, int id, const char* text, bool checkable = false) {
  QAction* a = menu->addAction(QString::fromLatin1(text));
  a->setData(id);
  a->setProperty("viewCommand", true);
  SetCommandReach(a, CommandReach::FrontWindow);
  a->setCheckable(checkable);
  const QString hint = CQelView::CommandHint(id);
  if (!hint.isEmpty())
    a->setStatusTip(hint);
  QObject::connect(a, &QAction::triggered, frame, [frame, id] {
    if (auto* target = dynamic_cast<ICommandTarget*>(frame->ActiveView()))
      if (target->IsCommandEnabled(id))
        target->OnCommand(id);
  });
  return a;
}

void UpdateViewCommandMenu(CMainFrame* frame, QMenu* menu) {
  auto* target = dynamic_cast<ICommandTarget*>(frame->ActiveView());
  auto* view = dynamic_cast<CQelView*>(target);
  for (QAction* a : menu->actions()) {
    const int id = a->data().toInt();
    if (id == 0 || !a->property("viewCommand").toBool())
      continue;
    a->setEnabled(target && target->IsCommandEnabled(id));
    if (view) {
      const QString text = view->EditCommandText(id);
      if (!text.isEmpty())
        a->setText(text);
      if (a->isCheckable())
        a->setChecked(view->IsEditCommandChecked(id));
    }
  }
}

void WatchViewCommandMenu(CMainFrame* frame, QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToShow, frame, [frame, menu] { UpdateViewCommandMenu(frame, menu); });
}

} // namespace

void SetCommandReach(QAction* action, CommandReach reach) {
  action->setProperty("commandReach", static_cast<int>(reach));
}

CommandReach CommandReachOf(const QAction& action) {
  const QVariant reach = action.property("commandReach");
  return reach.isValid() ? static_cast<CommandReach>(reach.toInt()) : CommandReach::FrontWindow;
}

void FillAnalysisTypeMenu(QMenu* menu, bool contextIds, std::function<CQelDoc*()> document) {
  for (int type = 0; type < kAnalysisTypeCount; ++type) {
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    const int id = info ? (contextIds ? info->m_ContextCommandId : info->m_CommandId) : 0;
    if (!info || !info->m_MenuText || !id)
      continue;
    QAction* a = menu->addAction(QString::fromLatin1(info->m_MenuText));
    a->setData(id);
    SetCommandReach(a, CommandReach::FrontWindow);
    QObject::connect(a, &QAction::triggered, menu, [id, document] {
      if (CQelDoc* doc = document())
        OnSelectAnalysisCommand(doc, id);
    });
  }
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, document] {
    CQelDoc* doc = document();
    for (QAction* a : menu->actions())
      a->setEnabled(doc && IsAnalysisCommandEnabled(*doc, a->data().toInt()));
  });
}

const std::vector<CMainFrame::ToolEntry>& CMainFrame::ToolBarEntries() {
  static const std::vector<ToolEntry> entries = {
      {ID_FILE_NEW, "File New"},
      {ID_FILE_OPEN, "File Open"},
      {ID_FILE_SAVE, "Save"},
      {0, nullptr},
      {ID_FILE_PRINT, "Print"},
      {0, nullptr},
      {CommandId::kOpen1DViewer, "1D Data Viewer Window"},
      {0, nullptr},
      {CommandId::kPageLayout, "Switch to Page Layout Mode"},
      {CommandId::kGraphLayout, "Switch to Graph Layout Mode"},
      {0, nullptr},
      {ID_EDIT_CUT, "Cut"},
      {ID_EDIT_COPY, "Copy"},
      {ID_EDIT_PASTE, "Paste"},
      {0, nullptr},
      {ID_EDIT_UNDO, "Undo"},
      {ID_EDIT_REDO, "Redo"},
      {0, nullptr},
      {CommandId::kSendToPowerPoint, "Send Graphics to Power Point"},
      {CommandId::kSendResultsToExcel, "Send Results to Excel"},
      {0, nullptr},
      {CommandId::kZoomIn, "Zoom In"},
      {CommandId::kZoomOut, "Zoom Out"},
      {CommandId::kBringToFront, "Bring to front"},
      {CommandId::kSendToBack, "Send to back"},
      {CommandId::kCenterVertical, "Center Vertical"},
      {CommandId::kCenterHorizontal, "Center Horizontal"},
      {CommandId::kFitToWindow, "Fit to Window"},
      {CommandId::kIncreaseFont, "Increase font size"},
      {CommandId::kDecreaseFont, "Decrease font size"},
      {0, nullptr},
      {CommandId::kInsertText, "Insert Text"},
      {CommandId::kInsertLine, "Insert Line"},
      {CommandId::kInsertRectangle, "Insert Rectangle"},
      {0, nullptr},
      {CommandId::kIncreaseXRange, "Increase X Range"},
      {CommandId::kDecreaseXRange, "Decrease X Range"},
      {CommandId::kShiftXLeft, "Shift X Range to the Left"},
      {CommandId::kShiftXRight, "Shift X Range to the Right"},
  };
  return entries;
}

CMainFrame::CMainFrame() {
  setWindowTitle(QStringLiteral("Velmora"));
  setObjectName(QStringLiteral("MainFrame"));

  m_MdiArea = new QMdiArea(this);
  m_MdiArea->setViewMode(QMdiArea::TabbedView);
  m_MdiArea->setTabPosition(QTabWidget::South);
  m_MdiArea->setTabShape(QTabWidget::Rounded);
  m_MdiArea->setDocumentMode(true);
  m_MdiArea->setTabsMovable(true);
  // Each tab closes its window.
  m_MdiArea->setTabsClosable(true);
  m_MdiArea->setBackground(QColor(128, 128, 128));
  setCentralWidget(m_MdiArea);
  connect(m_MdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
  new CFocusStaysInFront(m_MdiArea);

  CreateToolBar();
  CreateMenus();
  CreateStatusBar();
  setDockNestingEnabled(true);
  CreateControlPanel();
  CreateFileInfoBar();

  m_PlexonTimer = new QTimer(this);
  connect(m_PlexonTimer, &QTimer::timeout, this, [this] { OnTimerTick(true); });
  m_NeuralynxTimer = new QTimer(this);
  connect(m_NeuralynxTimer, &QTimer::timeout, this, [this] { OnTimerTick(false); });

  // The panes follow the application's values, as idle processing would update them.
  m_IdleTimer = new QTimer(this);
  connect(m_IdleTimer, &QTimer::timeout, this, [this] {
    UpdateStatusPanes();
    UpdateCommands();
  });
  m_IdleTimer->start(250);
  UpdateStatusPanes();

  if (CQelApp* app = CQelApp::Get()) {
    QByteArray state = app->Profile().Value(QStringLiteral("QelBarState/State")).toByteArray();
    if (!state.isEmpty())
      m_BarStateRestored = restoreState(state);
  }
  m_PanelBar->setCurrentIndex(0);
}

CMainFrame::~CMainFrame() {
  // The work area hides its windows as it goes; the status bar may be gone.
  disconnect(m_MdiArea, nullptr, this, nullptr);
}

void CMainFrame::CreateToolBar() {
  m_ToolBar = new QToolBar(QStringLiteral("File"), this);
  m_ToolBar->setObjectName(QStringLiteral("File"));
  m_ToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_ToolBar->setIconSize(QSize(24, 24));
  for (const ToolEntry& e : ToolBarEntries()) {
    if (e.id == 0) {
      m_ToolBar->addSeparator();
      continue;
    }
    QAction* a = m_ToolBar->addAction(CommandIcon(e.id), QString::fromLatin1(e.text));
    a->setData(e.id);
    a->setToolTip(QString::fromLatin1(e.text));
    const QString hint = CQelView::CommandHint(e.id);
    a->setStatusTip(hint.isEmpty() ? QString::fromLatin1(e.text) : hint);
    // The active view enables the commands it handles (UpdateCommands).
    a->setEnabled(false);
    if (e.id == C1DView3::kOpen1DViewerCommand) {
      connect(a, &QAction::triggered, this, [] {
        if (CQelApp* app = CQelApp::Get())
          app->RunOrHold([app] { Open1DViewer(app->GetActiveDoc(), &app->Shell()); });
      });
    } else if (e.id == ID_FILE_SAVE) {
      connect(a, &QAction::triggered, this, &CMainFrame::OnFileSave);
    } else if (e.id != ID_FILE_OPEN && e.id != ID_FILE_NEW) {
      connect(a, &QAction::triggered, this, [this, id = e.id] {
        if (auto* target = dynamic_cast<ICommandTarget*>(ActiveView()))
          if (target->IsCommandEnabled(id))
            target->OnCommand(id);
      });
    }
    m_Actions[e.id] = a;
  }
  addToolBar(Qt::TopToolBarArea, m_ToolBar);

  connect(m_Actions[ID_FILE_NEW], &QAction::triggered, this, &CMainFrame::OnFileNew);
  QAction* open = m_Actions[ID_FILE_OPEN];
  open->setEnabled(true);
  connect(open, &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get())
      RunFileOpenCommand(*app);
  });
}

void CMainFrame::OnFileNew() {
  if (CQelApp* app = CQelApp::Get(); app && app->m_NewDocument)
    app->RunOrHold([app] {
      if (app->m_NewDocument)
        app->m_NewDocument();
    });
}

void CMainFrame::OnFileSave() {
  // A document without a .qel file of its own goes through Save As.
  if (CQelApp* app = CQelApp::Get(); app && app->GetActiveDoc())
    app->RunOrHold([app, self = QPointer<CMainFrame>(this)] {
      if (self && app->GetActiveDoc())
        SaveDocumentWithDialog(*app->GetActiveDoc(), self);
    });
}

void CMainFrame::OnFileClose() {
  CQelApp* app = CQelApp::Get();
  CQelDoc* doc = app ? app->GetActiveDoc() : nullptr;
  if (!doc)
    return;
  // Every close waits for a running computation, whichever road it took.
  app->RunOrHold(
      [self = QPointer<CMainFrame>(this), doc] {
        CQelApp* app = CQelApp::Get();
        if (self && app && app->IsValidDocument(doc))
          CloseDocumentWindows(*app, doc, self);
      },
      CQelApp::HeldWork::Close);
}

void CMainFrame::OnCloseWindow() {
  QMdiSubWindow* sub = m_MdiArea->currentSubWindow();
  if (!sub)
    return;
  const auto close = [self = QPointer<CMainFrame>(this), target = QPointer<QMdiSubWindow>(sub)] {
    if (self && target)
      self->CloseSubWindow(target);
  };
  if (CQelApp* app = CQelApp::Get())
    app->RunOrHold(close, CQelApp::HeldWork::Close);
  else
    close();
}

void CMainFrame::CloseSubWindow(QMdiSubWindow* sub) {
  // A results window gives way to the graph window whose results it shows,
  // not to whichever window the workbook would pick.
  QPointer<QMdiSubWindow> next;
  if (auto* results = qobject_cast<CDataResChildFrame*>(sub); results && results->ResultsView())
    if (QWidget* graph = results->ResultsView()->GraphView())
      for (QMdiSubWindow* other : m_MdiArea->subWindowList())
        if (other != sub && other->isAncestorOf(graph))
          next = other;
  QPointer<QMdiSubWindow> closing(sub);
  sub->close();
  if (next && (!closing || !closing->isVisible()))
    m_MdiArea->setActiveSubWindow(next);
}

void CMainFrame::NoteCloseWaits(const QString& text) {
  if (!m_CloseNote)
    return;
  m_CloseNote->setText(text);
  m_CloseNote->show();
  // Gone once the closes queued before it have run.
  if (CQelApp* app = CQelApp::Get())
    app->RunWhenIdle([note = QPointer<QLabel>(m_CloseNote)] {
      if (note)
        note->hide();
    });
}

bool CMainFrame::IsCloseCommand(const QObject* action) const {
  return action && (action == Command(ID_WINDOW_CLOSE) || action == Command(ID_FILE_CLOSE));
}

QAction* CMainFrame::AddFrameCommand(int id, const char* prompt) {
  auto* a = new QAction(QString::fromLatin1(prompt), this);
  a->setData(id);
  a->setObjectName(QStringLiteral("command%1").arg(id));
  a->setStatusTip(QString::fromLatin1(prompt));
  addAction(a);
  m_Actions[id] = a;
  return a;
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  // The menu's items of the tool bar's first three commands, with their keys.
  const struct {
    int id;
    const char* text;
    QKeySequence keys;
    CommandReach reach;
  } fileItems[] = {{ID_FILE_NEW, "&New", QKeySequence(Qt::CTRL | Qt::Key_N), CommandReach::Nothing},
                   {ID_FILE_OPEN, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), CommandReach::Nothing},
                   {ID_FILE_SAVE, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), CommandReach::FrontWindow}};
  for (const auto& f : fileItems) {
    QAction* item = file->addAction(QString::fromLatin1(f.text));
    item->setData(f.id);
    SetCommandReach(item, f.reach);
    item->setShortcut(f.keys);
    item->setStatusTip(m_Actions[f.id]->statusTip());
    m_FileItems[f.id] = item;
  }
  connect(m_FileItems[ID_FILE_NEW], &QAction::triggered, this, &CMainFrame::OnFileNew);
  connect(m_FileItems[ID_FILE_OPEN], &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get())
      RunFileOpenCommand(*app);
  });
  connect(m_FileItems[ID_FILE_SAVE], &QAction::triggered, this, &CMainFrame::OnFileSave);
  QAction* close = new QAction(QStringLiteral("&Close"), file);
  close->setData(ID_FILE_CLOSE);
  SetCommandReach(close, CommandReach::FrontWindow);
  close->setStatusTip(QStringLiteral("Closes the active document with all its windows"));
  file->insertAction(m_FileItems[ID_FILE_SAVE], close);
  connect(close, &QAction::triggered, this, &CMainFrame::OnFileClose);
  m_Actions[ID_FILE_CLOSE] = close;
  QAction* saveAs = file->addAction(QStringLiteral("Save As..."));
  saveAs->setData(ID_FILE_SAVE_AS);
  SetCommandReach(saveAs, CommandReach::FrontWindow);
  connect(saveAs, &QAction::triggered, this, [this] {
    if (CQelApp* app = CQelApp::Get())
      app->RunOrHold([app, self = QPointer<CMainFrame>(this)] {
        if (self && app->GetActiveDoc())
          SaveDocumentAsWithDialog(*app->GetActiveDoc(), self);
      });
  });
  m_Actions[ID_FILE_SAVE_AS] = saveAs;
  connect(file, &QMenu::aboutToShow, this, [this] {
    CQelApp* app = CQelApp::Get();
    CQelDoc* doc = app ? app->GetActiveDoc() : nullptr;
    m_Actions[ID_FILE_SAVE]->setEnabled(doc != nullptr);
    m_FileItems[ID_FILE_SAVE]->setEnabled(doc != nullptr);
    m_Actions[ID_FILE_SAVE_AS]->setEnabled(doc != nullptr);
    m_Actions[ID_FILE_CLOSE]->setEnabled(doc != nullptr);
  });
  file->addSeparator();
  m_ImportMenu = file->addMenu(QStringLiteral("Import Data"));
  m_ImportMenu->setObjectName(QStringLiteral("ImportData"));
  m_ExportMenu = file->addMenu(QStringLiteral("Export Data"));
  m_ExportMenu->setObjectName(QStringLiteral("ExportData"));
  file->addSeparator();
  QMenu* numbers = file->addMenu(QStringLiteral("Save Numerical Results"));
  AddViewCommand(this, numbers, CQelView::kSaveResultsTextCommand, "As a Text File...");
  AddViewCommand(this, numbers, CQelView::kSendResultsToExcelCommand, "Send Results to Excel");
  WatchViewCommandMenu(this, numbers);
  AddViewCommand(this, file, CQelView::kSaveSummaryTextCommand, "Save Summary of Num. Res....");
  AddViewCommand(this, file, CQelView::kSaveGraphicsCommand, "Save Graphics...");
  AddViewCommand(this, file, CQelView::kSendToPowerPointCommand, "Send Graphics to Power Point...");
  WatchViewCommandMenu(this, file);
  file->addSeparator();
  // Printing goes to the active window; page and printer set-up are the application's.
  const struct {
    int id;
    const char* text;
  } printing[] = {{ID_FILE_PRINT_DIALOG, "&Print..."}, {ID_FILE_PRINT_PREVIEW, "Print Pre&view"}};
  for (const auto& p : printing) {
    QAction* a = file->addAction(QString::fromLatin1(p.text));
    a->setData(p.id);
    SetCommandReach(a, CommandReach::FrontWindow);
    if (p.id == ID_FILE_PRINT_DIALOG)
      a->setShortcut(QKeySequence::Print);
    connect(a, &QAction::triggered, this, [this, id = p.id] {
      if (auto* target = dynamic_cast<ICommandTarget*>(ActiveView()))
        if (target->IsCommandEnabled(id))
          target->OnCommand(id);
    });
    m_Actions[p.id] = a;
  }
  connect(file, &QMenu::aboutToShow, this, [this] {
    auto* target = dynamic_cast<ICommandTarget*>(ActiveView());
    for (int id : {int(ID_FILE_PRINT_DIALOG), int(ID_FILE_PRINT_PREVIEW)})
      m_Actions[id]->setEnabled(target && target->IsCommandEnabled(id));
  });
  QAction* pageSetup = file->addAction(QStringLiteral("Page Set&up..."));
  pageSetup->setData(ID_FILE_PAGE_SETUP);
  SetCommandReach(pageSetup, CommandReach::Nothing);
  connect(pageSetup, &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get())
      app->RunOrHold([app] { app->OnPageSetup(); });
  });
  m_Actions[ID_FILE_PAGE_SETUP] = pageSetup;
  QAction* printSetup = file->addAction(QStringLiteral("P&rint Setup..."));
  printSetup->setData(ID_FILE_PRINT_SETUP);
  SetCommandReach(printSetup, CommandReach::Nothing);
  connect(printSetup, &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get())
      app->RunOrHold([app] { app->OnPrintSetup(); });
  });
  m_Actions[ID_FILE_PRINT_SETUP] = printSetup;
  file->addSeparator();
  m_RecentMenu = file->addMenu(QStringLiteral("Recent Files"));
  connect(m_RecentMenu, &QMenu::aboutToShow, this, &CMainFrame::FillRecentMenu);
  file->addSeparator();
  m_ExitAction = file->addAction(QStringLiteral("E&xit"));
  m_ExitAction->setShortcut(QKeySequence::Quit);
  SetCommandReach(m_ExitAction, CommandReach::Nothing);
  connect(m_ExitAction, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  for (int id : {int(ID_EDIT_UNDO), int(ID_EDIT_REDO), 0, int(ID_EDIT_CUT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE)}) {
    if (id) {
      edit->addAction(m_Actions[id]);
      SetCommandReach(m_Actions[id], CommandReach::FrontWindow);
    } else
      edit->addSeparator();
  }
  AddViewCommand(this, edit, CQelView::kCopyGraphicsCommand, "Copy Graphics");
  // The data document's commands, which its data window passes on.
  edit->addSeparator();
  for (int id : {ID_ADD_INTERVAL_VARIABLE, ID_ADD_POP_VECTOR, ID_SET_NEURON_POSITIONS, ID_DELETE_VARIABLES,
                 ID_COPY_VARS_TO_FILE, ID_OPERATIONS_ON_VARIABLES})
    AddViewCommand(this, edit, id, DocCommandText(id));
  WatchViewCommandMenu(this, edit);

  QMenu* graphics = menuBar()->addMenu(QStringLiteral("&Graphics"));
  const struct {
    int id;
    const char* text;
    bool checkable;
  } graphicsCommands[] = {
      {CQelView::kPageLayoutCommand, "Switch to Page Layout Mode", true},
      {CQelView::kGraphLayoutCommand, "Switch to Graph Layout Mode", true},
      {0, nullptr, false},
      {CQelView::kInsertTextCommand, "Insert Text", true},
      {CQelView::kInsertLineCommand, "Insert Line", false},
      {CQelView::kInsertRectangleCommand, "Insert Rectangle", false},
      {CQelView::kInsertVarNameLabelCommand, "Insert Text Label with the Variable Name", false},
      {0, nullptr, false},
      {CQelView::kBringToFrontCommand, "Bring to front", false},
      {CQelView::kSendToBackCommand, "Send to back", false},
      {CQelView::kCenterVerticalCommand, "Center Vertical", false},
      {CQelView::kCenterHorizontalCommand, "Center Horizontal", false},
      {0, nullptr, false},
      {CQelView::kIncreaseFontCommand, "Increase font size", false},
      {CQelView::kDecreaseFontCommand, "Decrease font size", false},
      {CQelView::kFontAutoScaleCommand, "Enable Font AutoScale", false},
      {0, nullptr, false},
      {CQelView::kSaveGraphicsCommand, "Save Graphics...", false},
      {CQelView::kCopyGraphicsCommand, "Copy Graphics to the Clipboard", false},
      {0, nullptr, false},
      {CQelView::kView3DCommand, "View Histograms in 3D", false},
      {CQelView::kViewVariations3DCommand, "View Histogram Variations in 3D", false},
  };
  for (const auto& c : graphicsCommands) {
    if (c.id)
      AddViewCommand(this, graphics, c.id, c.text, c.checkable);
    else
      graphics->addSeparator();
  }
  WatchViewCommandMenu(this, graphics);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  // The bars by their own names, whatever the tool bar's title.
  const auto addBarToggle = [this, view](QWidget* bar, const char* text, int id) {
    QAction* toggle = view->addAction(QString::fromLatin1(text));
    toggle->setData(id);
    SetCommandReach(toggle, CommandReach::Nothing);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
    connect(view, &QMenu::aboutToShow, toggle, [bar, toggle] {
      const QSignalBlocker block(toggle);
      toggle->setChecked(!bar->isHidden());
    });
    m_Actions[id] = toggle;
  };
  addBarToggle(m_ToolBar, "&Toolbar", ID_VIEW_TOOLBAR);
  addBarToggle(statusBar(), "&Status Bar", ID_VIEW_STATUS_BAR);
  // The File Info bar's entry joins here when the bar is made.
  m_ViewBarsEnd = view->addSeparator();
  // No menu item: a hidden panel comes back through this command or the
  // bars' context menu.
  QAction* props = AddFrameCommand(ID_SHOW_PROPERTIES, "Show Properties (parameters)  Window");
  props->setCheckable(true);
  connect(props, &QAction::triggered, this, &CMainFrame::OnShowProperties);
  AddViewCommand(this, view, CQelView::kResultsWindowCommand, "Numerical Results Window");
  QAction* animation = view->addAction(QStringLiteral("3D Activity Animation"));
  animation->setData(CommandId::kActivityAnimation);
  SetCommandReach(animation, CommandReach::FrontWindow);
  connect(animation, &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get(); app && app->GetActiveDoc())
      OpenActivityAnimation(app->GetActiveDoc(), std::string(), &app->Shell());
  });

  view->addAction(m_Actions[C1DView3::kOpen1DViewerCommand]);
  SetCommandReach(m_Actions[C1DView3::kOpen1DViewerCommand], CommandReach::FrontWindow);
  WatchViewCommandMenu(this, view);
  QMenu* panel = view->addMenu(QStringLiteral("Control Panel"));
  const struct {
    const char* text;
    QKeySequence keys;
    int id;
  } panes[] = {{"Files", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), CommandId::kPanelFiles},
               {"Analyses", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), CommandId::kPanelAnalyses},
               {"Parameters", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), CommandId::kPanelParameters},
               {"Channels", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), CommandId::kPanelChannels},
               {"Templates", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), CommandId::kPanelTemplates},
               {"Scripts", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), CommandId::kPanelScripts}};
  for (int i = 0; i < 6; ++i) {
    QAction* a = panel->addAction(QString::fromLatin1(panes[i].text));
    a->setData(panes[i].id);
    SetCommandReach(a, CommandReach::Nothing);
    a->setShortcut(panes[i].keys);
    a->setShortcutContext(Qt::ApplicationShortcut);
    connect(a, &QAction::triggered, this, [this, i] {
      if (!m_ControlPanel)
        return;
      // A closed panel comes back with the chosen pane.
      OnShowProperties();
      m_ControlPanel->SelectPane(i);
    });
  }

  // One entry per analysis type, for the document of the active window.
  QMenu* analysis = menuBar()->addMenu(QStringLiteral("&Analysis"));
  FillAnalysisTypeMenu(analysis->addMenu(QStringLiteral("Select Analysis Type")), false, [] {
    CQelApp* app = CQelApp::Get();
    return app ? app->GetActiveDoc() : nullptr;
  });
  analysis->addSeparator();
  AddViewCommand(this, analysis, ID_SELECT_VARIABLES, DocCommandText(ID_SELECT_VARIABLES));
  WatchViewCommandMenu(this, analysis);
  QMenu* markers = menuBar()->addMenu(QStringLiteral("&Markers"));
  for (int id : {ID_MARKERS_SPLIT, ID_MARKERS_EXTRACT_EVENTS, ID_MARKERS_EXTRACT_POSITIONS})
    AddViewCommand(this, markers, id, DocCommandText(id));
  WatchViewCommandMenu(this, markers);

  CreateScriptMenu();

  QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
  // Always enabled: without a document the command does nothing.
  QAction* newGraph = window->addAction(QStringLiteral("New Graph Window"));
  newGraph->setData(ID_NEW_GRAPH_WINDOW);
  SetCommandReach(newGraph, CommandReach::FrontWindow);
  connect(newGraph, &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get())
      app->RunOrHold([app] { app->OnNewGraphWindow(); });
  });
  m_Actions[ID_NEW_GRAPH_WINDOW] = newGraph;
  // The way back to a document's variables when only its graph or viewer
  // windows are left.
  QAction* dataWindow = window->addAction(QStringLiteral("Data Window"));
  dataWindow->setData(ID_WINDOW_DATA);
  SetCommandReach(dataWindow, CommandReach::FrontWindow);
  dataWindow->setStatusTip(QStringLiteral("Shows the data window of the active document"));
  connect(dataWindow, &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get())
      app->RunOrHold([app] {
        if (CQelDoc* doc = app->GetActiveDoc())
          ShowDocumentDataWindow(*app, doc);
      });
  });
  m_Actions[ID_WINDOW_DATA] = dataWindow;
  QAction* tile = window->addAction(QStringLiteral("Tile Vertically"));
  tile->setData(ID_WINDOW_TILE_VERT);
  SetCommandReach(tile, CommandReach::Nothing);
  connect(tile, &QAction::triggered, this, &CMainFrame::OnTileVertically);
  m_Actions[ID_WINDOW_TILE_VERT] = tile;
  QAction* tabs = window->addAction(QStringLiteral("Show Windows as Tabs"));
  tabs->setData(ID_WINDOW_TABS);
  SetCommandReach(tabs, CommandReach::Nothing);
  tabs->setStatusTip(QStringLiteral("Shows the windows as tabs again"));
  connect(tabs, &QAction::triggered, this, &CMainFrame::OnShowTabs);
  m_Actions[ID_WINDOW_TABS] = tabs;
  QAction* closeWindow = window->addAction(QStringLiteral("&Close Window"));
  closeWindow->setData(ID_WINDOW_CLOSE);
  SetCommandReach(closeWindow, CommandReach::FrontWindow);
  // Ctrl+W as the desktop closes a document's window, Ctrl+F4 as a
  // multiple-document frame does. A menu shows an item's first key only:
  // the text after the tab names both.
  const QList<QKeySequence> closeKeys = {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)};
  closeWindow->setShortcuts(closeKeys);
  QStringList keyTexts;
  for (const QKeySequence& keys : closeKeys)
    keyTexts << keys.toString(QKeySequence::NativeText);
  closeWindow->setText(QStringLiteral("&Close Window\t") + keyTexts.join(QStringLiteral(", ")));
  closeWindow->setStatusTip(QStringLiteral("Closes the active window"));
  connect(closeWindow, &QAction::triggered, this, &CMainFrame::OnCloseWindow);
  m_Actions[ID_WINDOW_CLOSE] = closeWindow;
  connect(window, &QMenu::aboutToShow, this, [this, tile, tabs, closeWindow, dataWindow] {
    const CQelApp* app = CQelApp::Get();
    dataWindow->setEnabled(app && app->GetActiveDoc());
    tile->setEnabled(m_MdiArea->activeSubWindow());
    tabs->setEnabled(m_MdiArea->viewMode() != QMdiArea::TabbedView);
    closeWindow->setEnabled(m_MdiArea->currentSubWindow());
  });
  m_WindowMenu = window;
  connect(window, &QMenu::aboutToShow, this, &CMainFrame::FillWindowList);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* latest = help->addAction(QStringLiteral("Get the Latest Version of Velmora"));
  latest->setData(ID_GET_LATEST_VERSION);
  SetCommandReach(latest, CommandReach::Nothing);
  connect(latest, &QAction::triggered, this, &CMainFrame::OnGetLatestVersion);
  m_Actions[ID_GET_LATEST_VERSION] = latest;
}

void CMainFrame::FillWindowList() {
  if (!m_WindowMenu)
    return;
  for (QAction* a : m_WindowMenu->actions())
    if (a->property("windowListEntry").toBool()) {
      m_WindowMenu->removeAction(a);
      a->deleteLater();
    }
  const QList<QMdiSubWindow*> subs = m_MdiArea->subWindowList();
  if (subs.isEmpty())
    return;
  QMdiSubWindow* active = m_MdiArea->activeSubWindow();
  const auto entry = [this](QAction* a) {
    a->setProperty("windowListEntry", true);
    SetCommandReach(a, CommandReach::NamedTarget);
    m_WindowMenu->addAction(a);
  };
  auto* separator = new QAction(m_WindowMenu);
  separator->setSeparator(true);
  entry(separator);
  int n = 0;
  for (QMdiSubWindow* sub : subs) {
    ++n;
    // Numbered as a user reaches them from the keyboard: 1..9, then the rest.
    const QString title = sub->windowTitle();
    const QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title) : QStringLiteral("%1 %2").arg(n).arg(title);
    auto* a = new QAction(text, m_WindowMenu);
    a->setData(ID_FIRST_WINDOW_LIST_ENTRY + n - 1);
    a->setCheckable(true);
    a->setChecked(sub == active);
    connect(a, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(sub)] {
      if (target)
        m_MdiArea->setActiveSubWindow(target);
    });
    entry(a);
  }
}

void CMainFrame::FinishMenus() {
  auto* file = qobject_cast<QMenu*>(m_ExitAction->parent());
  if (!file)
    return;
  const QList<QAction*> actions = file->actions();
  const qsizetype exit = actions.indexOf(m_ExitAction);
  for (qsizetype i = exit + 1; exit >= 0 && i < actions.size(); ++i) {
    file->removeAction(actions[i]);
    file->insertAction(m_ExportMenu->menuAction(), actions[i]);
  }
}

void CMainFrame::CreateScriptMenu() {
  // Script Options and Stop Script join this menu later.
  QMenu* script = menuBar()->addMenu(QStringLiteral("&Script"));
  const auto newScript = [] {
    if (CQelApp* app = CQelApp::Get())
      app->RunOrHold([app] { app->StartScriptEditor(std::string(), 0); });
  };
  QAction* create = script->addAction(QStringLiteral("New Script"));
  create->setData(ID_NEW_SCRIPT);
  SetCommandReach(create, CommandReach::Nothing);
  connect(create, &QAction::triggered, this, newScript);
  QAction* open = script->addAction(QStringLiteral("Open Script"));
  open->setData(ID_OPEN_SCRIPT);
  SetCommandReach(open, CommandReach::Nothing);
  connect(open, &QAction::triggered, this, [] {
    if (CQelApp* app = CQelApp::Get())
      app->RunOrHold([app] { app->OnOpenScript(); });
  });
  script->addSeparator();
  connect(AddFrameCommand(ID_NEW_SCRIPT_PROMPT, "Creates new script"), &QAction::triggered, this, newScript);
  // Kept so that the command still exists; QUnit files have no reader.
  AddFrameCommand(ID_LOAD_QUNIT, "Loads QUnit data file");
}

void CMainFrame::FillRecentMenu() {
  m_RecentMenu->clear();
  CQelApp* app = CQelApp::Get();
  if (!app)
    return;
  int n = 0;
  for (const std::string& path : app->m_RecentFiles) {
    QAction* a = m_RecentMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QString::fromStdString(path)));
    SetCommandReach(a, CommandReach::NamedTarget);
    connect(a, &QAction::triggered, this, [path] {
      if (CQelApp* app = CQelApp::Get())
        app->RunOrHold([app, path] { app->OpenDocumentFile(path); });
    });
  }
  m_RecentMenu->setEnabled(n > 0);
}

void CMainFrame::UpdateCommands() {
  CQelApp* app = CQelApp::Get();
  auto* target = dynamic_cast<ICommandTarget*>(ActiveView());
  for (const ToolEntry& e : ToolBarEntries()) {
    if (e.id == 0 || e.id == ID_FILE_OPEN)
      continue;
    bool enabled = e.id == ID_FILE_NEW ? (app && app->m_NewDocument != nullptr)
                                        : (target && target->IsCommandEnabled(e.id));
    if (e.id == C1DView3::kOpen1DViewerCommand)
      enabled = app && app->GetActiveDoc();
    if (e.id == ID_FILE_SAVE)
      enabled = app && app->GetActiveDoc();
    m_Actions[e.id]->setEnabled(enabled);
  }
  // The keys of Save, Save As, Close and Close Window follow the active
  // document and window.
  m_FileItems[ID_FILE_SAVE]->setEnabled(app && app->GetActiveDoc());
  m_Actions[ID_FILE_SAVE_AS]->setEnabled(app && app->GetActiveDoc());
  m_Actions[ID_FILE_CLOSE]->setEnabled(app && app->GetActiveDoc());
  m_Actions[ID_WINDOW_CLOSE]->setEnabled(m_MdiArea->currentSubWindow() != nullptr);
  m_Actions[ID_SHOW_PROPERTIES]->setChecked(m_ControlPanel && m_ControlPanel->isVisible());
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  m_Progress = new CStatusProgress(bar);
  const struct {
    int id;
    int width;
  } panes[] = {{ID_STATUS_NAME, 150}, {ID_STATUS_X, 110}, {ID_STATUS_Y, 110}, {ID_STATUS_TEMPLATE, 170}};
  for (const auto& p : panes) {
    auto* label = new CStatusPane(p.width, bar);
    label->setObjectName(QStringLiteral("pane%1").arg(p.id));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addPermanentWidget(label);
    m_StatusPanes.push_back(label);
  }
  // A close that waits for a computation says so beside the progress.
  m_CloseNote = new QLabel(bar);
  m_CloseNote->setObjectName(QStringLiteral("CloseNote"));
  bar->insertPermanentWidget(0, m_CloseNote);
  m_CloseNote->hide();
  ShowIdleMessage();
}

void CMainFrame::CreateControlPanel() {
  m_ControlPanel = new CShortcutListDockBar(this);
  m_PanelBar = m_ControlPanel->PanelBar();
  addDockWidget(Qt::LeftDockWidgetArea, m_ControlPanel);

  const QScreen* screen = QGuiApplication::primaryScreen();
  int screenWidth = screen ? screen->geometry().width() : 1024;
  int width = screenWidth > 1024 ? 320 : 250;
  resizeDocks({m_ControlPanel}, {width}, Qt::Horizontal);
}

void CMainFrame::CreateFileInfoBar() {
  m_FileInfoBar = new CDirBar(this);
  m_FileInfoBar->setAllowedAreas(Qt::AllDockWidgetAreas);
  if (CQelApp* app = CQelApp::Get())
    app->m_pDirGrid = m_FileInfoBar->Grid();
  addDockWidget(Qt::RightDockWidgetArea, m_FileInfoBar);
  m_FileInfoBar->setFloating(true);
  m_FileInfoBar->hide();
  m_FileInfoBar->m_Created = 1;
  // Placed and sized when it comes into view and when it shows another
  // file: a place given while it was hidden is not kept by every window
  // system.
  connect(m_FileInfoBar, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    if (shown)
      FitFileInfoBar();
  });
  connect(m_FileInfoBar->Grid(), &CDirGrid::InfoShown, this, &CMainFrame::FitFileInfoBar);
  // A window that comes up under the bar moves it off its controls.
  connect(m_MdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::FitFileInfoBar, Qt::QueuedConnection);
  if (m_ViewBarsEnd) {
    QAction* toggle = m_FileInfoBar->toggleViewAction();
    toggle->setText(QStringLiteral("File &Info"));
    SetCommandReach(toggle, CommandReach::Nothing);
    if (auto* view = qobject_cast<QMenu*>(m_ViewBarsEnd->parent()))
      view->insertAction(m_ViewBarsEnd, toggle);
  }
}

void CMainFrame::FitFileInfoBar() {
  CDirBar* bar = m_FileInfoBar;
  if (!bar || bar->isHidden() || !bar->isFloating() || !isVisible())
    return;
  constexpr int kMargin = 20;
  const QRect window = frameGeometry();
  const QRect work(m_MdiArea->mapToGlobal(QPoint(0, 0)), m_MdiArea->size());
  // The bar's title and border around its inside.
  const QPoint inset = bar->geometry().topLeft() - bar->frameGeometry().topLeft();
  const QSize border = bar->frameGeometry().size() - bar->geometry().size();
  QRect area = work.width() > 4 * kMargin && work.height() > 4 * kMargin ? work : window;
  const QSize fitting = bar->FittingSize();
  // Columns wider than the work area take the main window's width as well
  // (over the control panel) rather than scroll sideways.
  if (fitting.width() + border.width() + 2 * kMargin > area.width()) {
    area.setLeft(window.left());
    area.setRight(window.right());
  }
  const QSize room = (area.size() - QSize(2 * kMargin, 2 * kMargin) - border).expandedTo(bar->minimumSize());
  const QSize size = fitting.expandedTo(bar->size()).boundedTo(room);
  QRect outer(bar->frameGeometry().topLeft(), size + border);
  // Where it was left inside the window unless it covers a control of the
  // windows under it; else in the work area where it covers none, the top
  // right corner first; wholly inside the window either way.
  // It is made lower, down to its header fields and a few rows, only where
  // the windows leave no room for it whole, but never narrower than its
  // columns: a value cut at the bar's edge reads as another value ("651KB"
  // as "651K"), and the columns would scroll sideways.
  const QRegion controls = CDirBar::ControlsOf(*m_MdiArea);
  if (!m_FileInfoPlaced || !window.contains(outer) || controls.intersects(outer)) {
    const QSize smallest = (bar->minimumSize() + border).expandedTo(QSize(std::min(size.width(), fitting.width()) +
                                                                              border.width(),
                                                                          200));
    outer = CDirBar::FreeRect(area.adjusted(kMargin, kMargin, -kMargin, -kMargin), outer.size(), smallest, controls);
  }
  outer.moveLeft(std::clamp(outer.left(), window.left(), std::max(window.left(), window.right() + 1 - outer.width())));
  outer.moveTop(std::clamp(outer.top(), window.top(), std::max(window.top(), window.bottom() + 1 - outer.height())));
  m_FileInfoPlaced = true;
  const QRect inside(outer.topLeft() + inset, outer.size() - border);
  if (inside != bar->geometry())
    bar->setGeometry(inside);
}

QDockWidget* CMainFrame::ControlPanel() const { return m_ControlPanel; }
QDockWidget* CMainFrame::FileInfoBar() const { return m_FileInfoBar; }

QAction* CMainFrame::Action(int id) const {
  auto it = m_Actions.find(id);
  return it == m_Actions.end() ? nullptr : it->second;
}

QAction* CMainFrame::Command(int id) const {
  // Depth first through the menus, as the user finds the items.
  std::function<QAction*(const QList<QAction*>&)> find = [&find, id](const QList<QAction*>& actions) -> QAction* {
    for (QAction* a : actions) {
      if (a->menu()) {
        if (QAction* inner = find(a->menu()->actions()))
          return inner;
      } else if (!a->isSeparator() && a->data().toInt() == id) {
        return a;
      }
    }
    return nullptr;
  };
  if (QAction* item = find(menuBar()->actions()))
    return item;
  return Action(id);
}

bool CMainFrame::RunCommand(int id) {
  QAction* a = Command(id);
  if (!a)
    return false;
  // A menu updates its items just before it shows.
  if (auto* menu = qobject_cast<QMenu*>(a->parent()))
    Q_EMIT menu->aboutToShow();
  if (!a->isEnabled())
    return false;
  a->trigger();
  return true;
}

QStringList CMainFrame::StatusPaneTexts() const {
  QStringList texts;
  for (QLabel* l : m_StatusPanes)
    texts << l->text();
  return texts;
}

void CMainFrame::UpdateStatusPanes() {
  CQelApp* app = CQelApp::Get();
  if (!app || m_StatusPanes.size() != 4)
    return;
  auto valueText = [](double v, const std::string& text, const char* name) {
    if (v == -1e100)
      return QString::fromLatin1(name) + QLatin1Char(':');
    if (!text.empty())
      return QString::fromStdString(text);
    std::string number;
    FormatNumberAuto(v, number);
    return QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromStdString(number);
  };
  // The message pane follows a script's start and end; another command's
  // message stays until it is done.
  const QString message = statusBar()->currentMessage();
  if (IsIdleText(message) && message != IdleMessage())
    ShowIdleMessage();
  m_StatusPanes[0]->setText(QString::fromStdString(app->m_StatusName));
  m_StatusPanes[1]->setText(valueText(app->m_StatusX, app->m_StatusXText, "X"));
  m_StatusPanes[2]->setText(valueText(app->m_StatusY, app->m_StatusYText, "Y"));
  m_StatusPanes[3]->setText(QStringLiteral("Template: %1").arg(ActiveTemplateName()));
}

namespace {

// A menu whose commands name nothing, opened from none that does (the Help
// menu); any other pop-up lists what a change may take away.
bool StaysOpenThroughAChange(const QWidget* popup) {
  const auto* menu = qobject_cast<const QMenu*>(popup);
  if (!menu)
    return false;
  std::vector<CommandReach> commands;
  for (const QAction* a : menu->actions())
    if (!a->isSeparator() && !a->menu())
      commands.push_back(CommandReachOf(*a));
  const auto* from = qobject_cast<const QMenu*>(menu->parentWidget());
  return MenuStaysOpenThroughAChange(commands, !from || StaysOpenThroughAChange(from));
}

} // namespace

void CMainFrame::ClosePopupsForAChange() {
  // The innermost first (a submenu, then its menu); a combo box's list
  // closes through its box, which then shows its own choice again. One that
  // stays keeps the menus it was opened from.
  QWidget* last = nullptr;
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (StaysOpenThroughAChange(popup))
      break;
    if (popup == last) {
      popup->hide();
      continue;
    }
    last = popup;
    if (auto* combo = qobject_cast<QComboBox*>(popup->parentWidget()))
      combo->hidePopup();
    else
      popup->close();
  }
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* sub) {
  // Another window in front: a menu open over the one before acts on it no more.
  if (sub && sub != m_ListedFront) {
    m_ListedFront = sub;
    ClosePopupsForAChange();
  }
  // The keys of the document commands (Ctrl+S, Ctrl+W) follow the new
  // window at once, once it has finished opening.
  QTimer::singleShot(0, this, [this] { UpdateCommands(); });
  if (sub == m_StatusOwner)
    return;
  m_StatusOwner = sub;
  // The cursor readout and any message belonged to the window left behind.
  if (CQelApp* app = CQelApp::Get()) {
    app->m_StatusName.clear();
    app->m_StatusXText.clear();
    app->m_StatusYText.clear();
    app->m_StatusX = -1e100;
    app->m_StatusY = -1e100;
  }
  ShowIdleMessage();
  UpdateStatusPanes();
}

bool CMainFrame::IsIdleText(const QString& message) {
  return message.isEmpty() || message == QStringLiteral("Ready") || message == ScriptRunningMessage() ||
         IsCalculatingMessage(message) || message == ScriptCloseWaitsMessage() || message == BoxWaitsMessage();
}

void CMainFrame::ShowBoxWaits() {
  ++m_BoxesOpen;
  // A note (what a stop or a refusal left in the window) stays over the box,
  // and is said again once the box is answered: the box may wait longer
  // than the note is shown, or another message may take its place meanwhile.
  const QString message = statusBar()->currentMessage();
  if (!IsIdleText(message))
    m_NoteAfterBox = message;
  else
    ShowIdleMessage();
}

void CMainFrame::ShowBoxAnswered() {
  m_BoxesOpen = std::max(0, m_BoxesOpen - 1);
  const QString message = statusBar()->currentMessage();
  // A message set while the box waited, other than the note, is newer: it stays.
  if (!m_NoteAfterBox.isEmpty() && m_BoxesOpen == 0) {
    const QString note = std::exchange(m_NoteAfterBox, QString());
    if (IsIdleText(message) || message == note) {
      ShowStatusNote(note);
      return;
    }
  }
  if (message == BoxWaitsMessage())
    ShowIdleMessage();
}

QString CMainFrame::IdleMessage() const {
  const CQelApp* app = CQelApp::Get();
  // Also a refusal's box shown once its calculation has ended.
  if (app && app->BoxWaits())
    return BoxWaitsMessage();
  if (app && app->IsCalculating())
    return QString::fromStdString(app->CalculatingMessage());
  if (app && (app->m_EditorScriptRunning || app->GetRunningScriptCount() > 0))
    return m_CloseWhenScriptEnds ? ScriptCloseWaitsMessage() : ScriptRunningMessage();
  return QStringLiteral("Ready");
}

void CMainFrame::ShowStatusNote(const QString& text) {
  // Shown for a while, then "Ready" comes back; a note that comes while a
  // box waits is said (again) once the box is answered.
  statusBar()->showMessage(text, kStatusNoteMs);
  if (m_BoxesOpen > 0)
    m_NoteAfterBox = text;
}

void CMainFrame::ShowIdleMessage() {
  // A box that waits is said over a progress too; after it the progress
  // shows again.
  const CQelApp* app = CQelApp::Get();
  if (!m_Progress || !m_Progress->IsActive() || (app && app->BoxWaitsOverCalculation()))
    statusBar()->showMessage(IdleMessage());
  else if (statusBar()->currentMessage() == BoxWaitsMessage())
    statusBar()->clearMessage();
}

QString CMainFrame::ActiveTemplateName() const {
  // Graph and numerical-results windows name the template of their block, a
  // 3D window its own; other views may say it in the property "templateName".
  std::string name;
  QMdiSubWindow* sub = m_MdiArea->activeSubWindow();
  QWidget* view = sub ? sub->widget() : nullptr;
  const CBlock* block = nullptr;
  if (auto* results = dynamic_cast<CDataResChildFrame*>(sub))
    block = results->ResultsView() ? results->ResultsView()->Block() : nullptr;
  else if (auto* graph = dynamic_cast<CQelView*>(view))
    block = graph->GetBlock();
  else if (auto* sheet = dynamic_cast<CResultSheetView*>(view))
    block = sheet->Block();
  else if (auto* cube = dynamic_cast<C3DView*>(view))
    name = cube->GetTemplateName();
  else if (view)
    name = view->property("templateName").toString().toStdString();
  if (block)
    name = block->m_Name;
  return name.empty() ? QStringLiteral("None") : QString::fromStdString(name);
}

void CMainFrame::AddChildFrame(QWidget* frame) {
  auto* sub = qobject_cast<QMdiSubWindow*>(frame);
  if (!sub)
    sub = m_MdiArea->addSubWindow(frame);
  else
    m_MdiArea->addSubWindow(sub);
  // The Window menu and the menus that act on the window in front list it.
  ClosePopupsForAChange();
  connect(sub, &QObject::destroyed, this, [] { ClosePopupsForAChange(); });
  // The window's own menu (a tiled window's title bar opens it) names Close
  // with the keys of Window > Close Window, which own them: two owners of
  // a key make Qt refuse it, and Ctrl+W would do nothing.
  if (QMenu* own = sub->systemMenu())
    for (QAction* a : own->actions())
      a->setShortcuts({});
  // After Tile Vertically a new window takes its place beside the others:
  // the arrangement stays the one the user chose.
  if (m_MdiArea->viewMode() != QMdiArea::TabbedView) {
    TileVertically(sub);
    return;
  }
  // Child windows open maximised within the workbook, without a frame of
  // their own: the tab carries the title and the close button.
  sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
  sub->showMaximized();
  m_MdiArea->setActiveSubWindow(sub);
}

QWidget* CMainFrame::ActiveView() const {
  // Scripts ask while the editor has the focus: the current child still counts.
  QMdiSubWindow* sub = m_MdiArea->currentSubWindow();
  return sub ? sub->widget() : nullptr;
}

void CMainFrame::RestorePlacementAndShow() {
  CQelApp* app = CQelApp::Get();
  QRect normal;
  int maximized = 0;
  if (app) {
    std::string rect = app->Profile().GetProfileString("Window Size", "Rect");
    int l = 0, t = 0, r = 0, b = 0;
    // Written as "%04d %04d %04d %04d"; read by fields so wide numbers still parse.
    if (!rect.empty() && std::sscanf(rect.c_str(), "%d %d %d %d", &l, &t, &r, &b) == 4 && r > l && b > t)
      normal = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    maximized = app->Profile().GetProfileInt("Window Size", "max", 0);
  }
  if (normal.isNull()) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    normal = QRect(QPoint(10, 10), QPoint(s.width() - 60 - 1, s.height() - 60 - 1));
  }
  setGeometry(normal);
  // A floating bar that the saved layout brought back came up before the
  // main window, which would then cover it where no window manager keeps
  // it above: it comes up again once the main window is there.
  const bool barShown = m_FileInfoBar && m_FileInfoBar->isFloating() && !m_FileInfoBar->isHidden();
  if (barShown)
    m_FileInfoBar->hide();
  if (maximized == 1)
    showMaximized();
  else
    showNormal();
  m_FirstActivation = false;
  if (barShown)
    m_FileInfoBar->show();

  // The "File Info" bar floats inside the main window where it was left and
  // shows again only if it was shown then. The first time it waits, sized to
  // its grid near the right edge, until the user selects a file in the
  // files pane or asks for it in the View menu: empty, it would only cover
  // the work area.
  if (m_FileInfoBar && m_BarStateRestored) {
    m_FileInfoPlaced = true;
    if (m_FileInfoBar->isFloating()) {
      QRect g = geometry();
      QRect bar = m_FileInfoBar->geometry();
      bar.moveLeft(std::clamp(bar.left(), g.left(), std::max(g.left(), g.right() - bar.width())));
      bar.moveTop(std::clamp(bar.top(), g.top(), std::max(g.top(), g.bottom() - bar.height())));
      m_FileInfoBar->setGeometry(bar);
    }
  } else if (m_FileInfoBar && m_FileInfoBar->isFloating()) {
    const QRect g = geometry();
    const QSize size = m_FileInfoBar->FittingSize().boundedTo(QSize(std::max(280, g.width() * 2 / 3), std::max(160, g.height() / 2)));
    QPoint pos(g.right() - size.width() - 30, g.top() + 120);
    pos.setX(std::max(pos.x(), g.left() + 30));
    m_FileInfoBar->setGeometry(QRect(pos, size));
    m_FileInfoBar->hide();
  }
  PostFrameMessage(WM_APP_REFRESH_BARS);
}

void CMainFrame::RaiseFloatingBars() {
  for (QDockWidget* bar : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (bar->isFloating() && bar->isVisible())
      bar->raise();
}

void CMainFrame::SavePlacement() {
  CQelApp* app = CQelApp::Get();
  if (!app)
    return;
  QRect r = normalGeometry();
  if (!r.isValid())
    r = geometry();
  char text[64];
  std::snprintf(text, sizeof text, "%04d %04d %04d %04d", r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  app->Profile().WriteProfileString("Window Size", "Rect", text);
  app->Profile().WriteProfileInt("Window Size", "max", isMaximized() ? 1 : 0);
  app->Profile().SetValue(QStringLiteral("QelBarState/State"), saveState());
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  CQelApp* app = CQelApp::Get();
  // Closing waits until a running computation or script has returned; the
  // status bar says why (a box would be a loop of its own, and the script
  // would stand still under it), and Esc stops the script.
  const auto closeLater = [self = QPointer<CMainFrame>(this)] {
    // One close however often it was asked for meanwhile.
    if (!self || !self->m_CloseWaits)
      return;
    self->m_CloseWaits = false;
    self->m_CloseWhenScriptEnds = false;
    self->ShowIdleMessage();
    self->close();
  };
  if (app && app->HoldWhileBusy(closeLater, CQelApp::HeldWork::Quiet)) {
    e->ignore();
    if (m_CloseWaits)
      return;
    m_CloseWaits = true;
    m_CloseWhenScriptEnds = app->m_EditorScriptRunning || app->GetRunningScriptCount() > 0;
    if (m_CloseWhenScriptEnds)
      ShowIdleMessage();
    else
      NoteCloseWaits(QStringLiteral("Velmora closes when the calculation ends."));
    return;
  }
  // The run ends by the user's close (File > Exit, the close box, Alt+F4)
  // unless a signal or the clients' release ends it (RunControl.h).
  const bool exitBegins = app && !app->Control().Ending();
  if (exitBegins)
    app->Control().EndBegins(ERunEnd::FileExit);
  // Every modified document is asked about once, whichever of its windows
  // would close last.
  if (app && !CanCloseAllDocuments(*app, this)) {
    if (exitBegins)
      app->Control().EndCancelled();
    e->ignore();
    return;
  }
  if (app) {
    app->m_Exiting = 1;
    app->m_ExitSavesAnswered = true;
  }
  m_Closing = true;
  m_MdiArea->closeAllSubWindows();
  if (!m_MdiArea->subWindowList().isEmpty()) {
    // A window asked to stay open.
    if (app) {
      app->m_Exiting = 0;
      app->m_ExitSavesAnswered = false;
      if (exitBegins)
        app->Control().EndCancelled();
    }
    m_Closing = false;
    e->ignore();
    return;
  }
  OnDestroy();
  e->accept();
  CloseOtherWindows();
  Q_EMIT Closed();
}

void CMainFrame::CloseOtherWindows() {
  for (QDockWidget* bar : findChildren<QDockWidget*>())
    if (bar->isFloating())
      bar->hide();
  // A window may delete itself as it closes.
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible())
      windows.append(w);
  for (const QPointer<QWidget>& w : windows) {
    if (w)
      w->close();
    if (w && w->isVisible())
      w->hide();
  }
}

void CMainFrame::OnDestroy() {
  m_Closing = true;
  m_PlexonTimer->stop();
  m_NeuralynxTimer->stop();
  SavePlacement();
  if (m_OnDestroyHandler)
    m_OnDestroyHandler();
}

bool CMainFrame::event(QEvent* e) {
  // A menu or a button that stops speaking leaves the idle message, not a
  // blank pane; under a progress the pane gives way to it.
  if (e->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    m_PromptShown = !tip.isEmpty();
    if (!tip.isEmpty())
      statusBar()->showMessage(tip);
    else if (m_Progress && m_Progress->IsActive())
      statusBar()->clearMessage();
    else
      ShowIdleMessage();
    return true;
  }
  // A prompt belongs to the pointer over a menu or a button: a dialog or
  // another window coming up ends it, whether or not the pointer's leaving
  // was seen.
  if ((e->type() == QEvent::WindowDeactivate || e->type() == QEvent::WindowActivate) && m_PromptShown) {
    m_PromptShown = false;
    if (!m_Progress || !m_Progress->IsActive())
      ShowIdleMessage();
  }
  if (IsFrameEvent(e)) {
    auto* fe = static_cast<CFrameEvent*>(e);
    CQelApp* app = CQelApp::Get();
    if (app && app->IsHoldingWork() && (fe->m_Message == WM_APP_RUN_SCRIPT || fe->m_Message == WM_APP_EXCEL_EXPORT)) {
      // Posted work that may change documents waits for the computation.
      app->RunWhenIdle(std::move(fe->m_Work));
      return true;
    }
    if (fe->m_Message == WM_APP_REFRESH_BARS) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      m_ToolBar->update();
      menuBar()->update();
      QApplication::restoreOverrideCursor();
    } else if (fe->m_Message == WM_APP_REDRAW_TABS) {
      if (QTabBar* tabs = m_MdiArea->findChild<QTabBar*>())
        tabs->update();
    }
    if (fe->m_Work)
      fe->m_Work();
    return true;
  }
  return QMainWindow::event(e);
}

void CMainFrame::PostFrameMessage(int message, std::function<void()> work) {
  QCoreApplication::postEvent(this, new CFrameEvent(message, std::move(work)));
}

void CMainFrame::PostRunScript(const std::string& path) {
  PostFrameMessage(WM_APP_RUN_SCRIPT, [this, path] {
    if (m_RunScriptHandler)
      m_RunScriptHandler(path);
  });
}

void CMainFrame::PostExcelExport(std::shared_ptr<ExcelExportRequest> request) {
  PostFrameMessage(WM_APP_EXCEL_EXPORT, [this, request] {
    if (m_ExcelExportHandler)
      m_ExcelExportHandler(request.get());
  });
}

void CMainFrame::keyPressEvent(QKeyEvent* e) {
  // Esc that no window inside used asks a running computation to stop. No
  // shortcut: that would take Esc from every editor and view in the frame.
  if (e->key() == Qt::Key_Escape)
    if (CQelApp* app = CQelApp::Get())
      app->SetCancelFlag(1);
  // Ctrl+Tab, Ctrl+Page Down and Ctrl+Page Up go through the windows, also
  // when the control panel passed them on.
  if (IsWindowSwitchKey(e)) {
    if (e->key() == Qt::Key_PageUp)
      m_MdiArea->activatePreviousSubWindow();
    else
      m_MdiArea->activateNextSubWindow();
    return;
  }
  QMainWindow::keyPressEvent(e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls())
    e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  CQelApp* app = CQelApp::Get();
  if (!app)
    return;
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile())
      paths.push_back(url.toLocalFile().toStdString());
  app->RunOrHold([app, paths] {
    for (const std::string& path : paths)
      app->OpenDocumentFile(path);
  });
  e->acceptProposedAction();
}

// ---- Online timers

int CMainFrame::StartPlexonTimer(CQelDoc* doc) {
  CQelApp* app = CQelApp::Get();
  int period = app ? app->m_Options.m_Import.m_PlexonOnline.m_UpdateInt : 10000;
  if (period <= 0) {
    if (app)
      app->ShowMessage("Unable to start Plexon server update timer");
    return 0;
  }
  m_PlexonTimer->start(period);
  m_PlexonOnlineDoc = doc;
  return 1;
}

void CMainFrame::StopPlexonTimer(CQelDoc* doc) {
  m_PlexonTimer->stop();
  m_PlexonTickPending = false;
  if (doc == m_PlexonOnlineDoc)
    m_PlexonOnlineDoc = nullptr;
}

int CMainFrame::StartNeuralynxTimer(CQelDoc* doc) {
  CQelApp* app = CQelApp::Get();
  int period = m_NeuralynxPeriod ? m_NeuralynxPeriod() : 0;
  if (period <= 0) {
    if (app)
      app->ShowMessage("Unable to start Neuralynx server update timer");
    return 0;
  }
  m_NeuralynxTimer->start(period);
  m_NeuralynxOnlineDoc = doc;
  return 1;
}

void CMainFrame::StopNeuralynxTimer(CQelDoc* doc) {
  m_NeuralynxTimer->stop();
  m_NeuralynxTickPending = false;
  if (doc == m_NeuralynxOnlineDoc)
    m_NeuralynxOnlineDoc = nullptr;
}

void CMainFrame::RestartOnlineTimers() {
  if (m_PlexonTimer->isActive()) {
    m_PlexonTimer->stop();
    StartPlexonTimer(m_PlexonOnlineDoc);
  }
  if (m_NeuralynxTimer->isActive()) {
    m_NeuralynxTimer->stop();
    StartNeuralynxTimer(m_NeuralynxOnlineDoc);
  }
}

bool CMainFrame::IsPlexonTimerRunning() const { return m_PlexonTimer->isActive(); }
bool CMainFrame::IsNeuralynxTimerRunning() const { return m_NeuralynxTimer->isActive(); }
int CMainFrame::PlexonTimerPeriod() const { return m_PlexonTimer->interval(); }
int CMainFrame::NeuralynxTimerPeriod() const { return m_NeuralynxTimer->interval(); }

void CMainFrame::OnTimer(int id) { OnTimerTick(id == 1); }

void CMainFrame::OnTimerTick(bool plexon) {
  if (m_FirstActivation)
    return;
  CQelApp* app = CQelApp::Get();
  bool& pending = plexon ? m_PlexonTickPending : m_NeuralynxTickPending;
  // One deferred update is enough however many ticks came meanwhile.
  const auto tickLater = [self = QPointer<CMainFrame>(this), plexon] {
    if (!self)
      return;
    bool& p = plexon ? self->m_PlexonTickPending : self->m_NeuralynxTickPending;
    if (p) {
      p = false;
      self->OnTimerTick(plexon);
    }
  };
  if (app && app->HoldWhileBusy(tickLater, CQelApp::HeldWork::Quiet)) {
    pending = true;
    return;
  }
  CQelDoc* doc = plexon ? m_PlexonOnlineDoc : m_NeuralynxOnlineDoc;
  if (!doc)
    return;
  if (!app || !app->IsDocumentOpen(doc)) {
    if (plexon)
      StopPlexonTimer(doc);
    else
      StopNeuralynxTimer(doc);
    return;
  }
  const auto& update = plexon ? m_PlexonUpdate : m_NeuralynxUpdate;
  // The online source's call: what the fetch brings leaves the document
  // whose it was.
  const CClientsCall fetch;
  if (update)
    update(doc);
}

// ---- Commands

void CMainFrame::OnShowProperties() {
  if (m_ControlPanel && !m_ControlPanel->isVisible())
    m_ControlPanel->show();
}

void CMainFrame::OnTileVertically() { TileVertically(m_MdiArea->currentSubWindow()); }

void CMainFrame::TileVertically(QMdiSubWindow* active) {
  // Side by side, each window the full height of the workbook.
  QList<QMdiSubWindow*> subs = m_MdiArea->subWindowList();
  if (subs.isEmpty())
    return;
  m_MdiArea->setViewMode(QMdiArea::SubWindowView);
  QRect area = m_MdiArea->viewport()->rect();
  // Up to three windows side by side, each the full height; more in rows,
  // as the desktop's Tile Vertically arranges them, so that each title bar
  // keeps room for its title (seven side by side on a laptop would leave
  // each a few letters). The last row takes the windows that are left.
  const int count = static_cast<int>(subs.size());
  const int rows = count > 3 ? static_cast<int>(std::sqrt(static_cast<double>(count))) : 1;
  const int columns = (count + rows - 1) / rows;
  const int h = area.height() / rows;
  for (int i = 0; i < subs.size(); ++i) {
    const int row = i / columns;
    const int inRow = row == rows - 1 ? count - row * columns : columns;
    const int w = area.width() / inRow;
    // Without the tabs each window shows its own title and close box; the
    // title bar has no room to spare for minimise and maximise buttons,
    // which would leave the title a few letters.
    subs[i]->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
    subs[i]->showNormal();
    subs[i]->setGeometry((i - row * columns) * w, row * h, w, h);
  }
  if (active)
    m_MdiArea->setActiveSubWindow(active);
}

void CMainFrame::OnShowTabs() {
  if (m_MdiArea->viewMode() == QMdiArea::TabbedView)
    return;
  QMdiSubWindow* active = m_MdiArea->currentSubWindow();
  for (QMdiSubWindow* sub : m_MdiArea->subWindowList()) {
    sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    sub->show();
  }
  m_MdiArea->setViewMode(QMdiArea::TabbedView);
  if (active) {
    m_MdiArea->setActiveSubWindow(active);
    active->showMaximized();
  }
}

void CMainFrame::OnGetLatestVersion() {
  // Newer versions come with the system's packages; the program downloads nothing.
  if (CQelApp* app = CQelApp::Get())
    app->DisplayMessage(kIconInformation,
                        "Velmora is updated together with the other software of this computer.\n\n"
                        "To get the latest version, update the system's packages with its package manager.");
}
