/*
 * Runs the editor's main window: an MDI area of script windows, with menus, a tool bar and a
 * status bar that act on the current one. The constructor builds one shared action per command id;
 * OnCreate follows to add the status panes, report the start to a connected program and place the
 * window. Script commands look up the current window or pane when triggered and do nothing without
 * one. Window activation and a 200 ms timer refresh the line pane and the commands' state. On
 * closing, the script windows go first, and the placement is saved once they are gone.
 */
#include "editor/EditorMainFrame.h"

#include "editor/EditorChildFrame.h"
#include "editor/PadView.h"
#include "editor/QelScriptApp.h"
#include "qtplatform/SettingsProfile.h"
#include "scripting/EditorLink.h"
#include "widgets/Icons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QToolBar>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qelscript {

namespace {

// The topic's page of the help beside the programs (shared with Qel); a
// message when the help is not there.
void OpenHelpTopic(const QString& page) {
  // The file is tested first, so the desktop is not asked to open a missing page; a desktop that
  // cannot open an existing page leads to the same message.
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/help/") + page;
  if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    CQelScriptApp::Message(QStringLiteral("The help of QelScript is not installed."));
}

} // namespace

// When set, this function replaces QueryLockKeys as the source of the CAP, NUM and SCRL states;
// when empty, QueryLockKeys is asked.
std::function<LockKeys()> CMainFrame::s_LockKeys;

// Makes the MDI area and the menus only. The status panes come with OnCreate, so whatever the
// activation signal calls must cope with their absence until then.
CMainFrame::CMainFrame() {
  setWindowTitle(QStringLiteral("QelScript"));
  // The editor's dialogs and boxes take the icon from this window.
  setWindowIcon(CQelScriptApp::ProgramIcon());
  m_MdiArea = new QMdiArea(this);
  setCentralWidget(m_MdiArea);
  // Qt also emits this when the last window goes away, which is how the script menus disappear
  // again without waiting for the timer.
  connect(m_MdiArea, &QMdiArea::subWindowActivated, this, [this] {
    UpdateCommands();
    OnUpdateLinePane();
  });
  BuildMenus();
}

CMainFrame::~CMainFrame() = default;

// Null for an id that AddCommand never registered. UpdateCommands and the tool bar loop use the
// result unchecked, so each id they name must be registered in BuildMenus.
QAction* CMainFrame::Action(int id) const {
  auto found = m_Actions.find(id);
  return found == m_Actions.end() ? nullptr : found->second;
}

// Registers a command once per id. A second call with the same id ignores the text and keys and
// only adds the existing action to the menu. As menu and tool bar share that one action, enabling
// or hiding it works in both. With a null menu the caller has to add the action to a widget
// itself, or its keys stay dead.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QList<QKeySequence>& keys) {
  QAction* action = m_Actions[id];
  if (!action) {
    action = new QAction(text, this);
    action->setShortcuts(keys);
    // The keys work from whichever window of the program has the focus, not only from this one.
    action->setShortcutContext(Qt::ApplicationShortcut);
    m_Actions[id] = action;
  }
  if (menu)
    menu->addAction(action);
  return action;
}

// Creates the actions menu by menu, then fills the tool bar from them. Entries put in
// m_ScriptMenus and m_ScriptItems are the ones UpdateCommands shows only while there is a script
// window.
void CMainFrame::BuildMenus() {
  // The pointer is fetched once and copied into the handlers below, so the application object has
  // to exist before this window is built and outlive its actions.
  CQelScriptApp* app = CQelScriptApp::Get();
  // Wraps work on a script window into a handler. The window is looked up at the trigger, not now,
  // so one action serves whichever script is current then, and nothing happens when there is none.
  auto doc = [this](auto work) {
    return [this, work] {
      if (auto* frame = qobject_cast<CChildFrame*>(m_MdiArea->currentSubWindow()))
        work(frame);
    };
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  connect(AddCommand(file, ID_FILE_NEW, QStringLiteral("&New"), {QKeySequence(Qt::CTRL | Qt::Key_N)}),
          &QAction::triggered, this, [app] { app->OnFileNew(); });
  connect(AddCommand(file, ID_FILE_OPEN, QStringLiteral("&Open..."), {QKeySequence(Qt::CTRL | Qt::Key_O)}),
          &QAction::triggered, this, [app] { app->OnFileOpen(); });
  m_ScriptItems << AddCommand(file, ID_FILE_CLOSE, QStringLiteral("&Close"));
  // This goes through the script window's own closeEvent, so a modified script still gets its
  // question about saving.
  connect(Action(ID_FILE_CLOSE), &QAction::triggered, this, [this] { m_MdiArea->closeActiveSubWindow(); });
  m_ScriptItems << AddCommand(file, ID_FILE_SAVE, QStringLiteral("&Save"), {QKeySequence(Qt::CTRL | Qt::Key_S)});
  connect(Action(ID_FILE_SAVE), &QAction::triggered, this, doc([](CChildFrame* f) { f->Doc().DoFileSave(); }));
  m_ScriptItems << AddCommand(file, ID_FILE_SAVE_AS, QStringLiteral("Save &As..."));
  connect(Action(ID_FILE_SAVE_AS), &QAction::triggered, this, doc([](CChildFrame* f) { f->Doc().OnFileSaveAs(); }));
  // The separator is listed too; otherwise it would stay behind when the items around it are
  // hidden.
  m_ScriptItems << file->addSeparator();
  m_ScriptItems << AddCommand(file, ID_FILE_PRINT, QStringLiteral("&Print..."), {QKeySequence(Qt::CTRL | Qt::Key_P)});
  connect(Action(ID_FILE_PRINT), &QAction::triggered, this, [this] {
    if (CPadBase* pane = ActivePane())
      pane->OnFilePrint();
  });
  m_ScriptItems << AddCommand(file, ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view"));
  connect(Action(ID_FILE_PRINT_PREVIEW), &QAction::triggered, this, [this] {
    if (CPadBase* pane = ActivePane())
      pane->OnFilePrintPreview();
  });
  connect(AddCommand(file, ID_FILE_PRINT_SETUP, QStringLiteral("P&rint Setup...")), &QAction::triggered, this,
          [app] { app->OnFilePrintSetup(); });
  file->addSeparator();
  m_RecentMenu = file->addMenu(QStringLiteral("Recent &File"));
  file->addSeparator();
  // Leaves by way of closeEvent, exactly like the window's close button, so scripts can still
  // refuse.
  connect(AddCommand(file, ID_APP_EXIT, QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  m_ScriptMenus << edit;
  // Does the same for an editing slot of QPlainTextEdit, but aims at the pane in use: with the
  // focus in the output pane, Copy takes the text selected there, otherwise that of the editor.
  auto onPane = [this](void (QPlainTextEdit::*member)()) {
    return [this, member] {
      if (CPadBase* pane = ActivePane())
        (pane->*member)();
    };
  };
  connect(AddCommand(edit, ID_EDIT_UNDO, QStringLiteral("&Undo"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}),
          &QAction::triggered, this, onPane(&QPlainTextEdit::undo));
  edit->addSeparator();
  connect(AddCommand(edit, ID_EDIT_CUT, QStringLiteral("Cu&t"),
                     {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}),
          &QAction::triggered, this, onPane(&QPlainTextEdit::cut));
  connect(AddCommand(edit, ID_EDIT_COPY, QStringLiteral("&Copy"),
                     {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}),
          &QAction::triggered, this, onPane(&QPlainTextEdit::copy));
  connect(AddCommand(edit, ID_EDIT_PASTE, QStringLiteral("&Paste"),
                     {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}),
          &QAction::triggered, this, onPane(&QPlainTextEdit::paste));

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  // The bar is made here because its toggle belongs in this menu; its buttons wait until the end,
  // when the Script and Help actions exist as well.
  QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
  bar->setObjectName(QStringLiteral("Toolbar"));
  bar->setIconSize(QSize(16, 15));
  QAction* toolbarToggle = bar->toggleViewAction();
  toolbarToggle->setText(QStringLiteral("&Toolbar"));
  view->addAction(toolbarToggle);
  QAction* statusToggle = view->addAction(QStringLiteral("&Status Bar"));
  statusToggle->setCheckable(true);
  // Checked before the connection is made, so this first change does not reach the status bar.
  statusToggle->setChecked(true);
  connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);

  QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
  m_ScriptMenus << window;
  connect(AddCommand(window, ID_WINDOW_CASCADE, QStringLiteral("&Cascade")), &QAction::triggered, m_MdiArea,
          &QMdiArea::cascadeSubWindows);
  connect(AddCommand(window, ID_WINDOW_TILE, QStringLiteral("&Tile")), &QAction::triggered, m_MdiArea,
          &QMdiArea::tileSubWindows);
  connect(AddCommand(window, ID_WINDOW_ARRANGE, QStringLiteral("&Arrange Icons")), &QAction::triggered, m_MdiArea,
          &QMdiArea::tileSubWindows);

  QMenu* script = menuBar()->addMenu(QStringLiteral("&Script"));
  m_ScriptMenus << script;
  QAction* run = AddCommand(script, ID_SCRIPT_RUN, QStringLiteral("&Run\tF5"), {QKeySequence(Qt::Key_F5)});
  run->setStatusTip(QStringLiteral("Run Script (F5)"));
  run->setToolTip(QStringLiteral("Run Script (F5)"));
  connect(run, &QAction::triggered, this, doc([](CChildFrame* f) { f->Doc().OnScriptRun(); }));
  QAction* stop =
      AddCommand(script, ID_SCRIPT_STOP, QStringLiteral("&Stop\tShift+F5"), {QKeySequence(Qt::SHIFT | Qt::Key_F5)});
  stop->setStatusTip(QStringLiteral("Stop the script execution (Shift+F5)"));
  stop->setToolTip(QStringLiteral("Stop Script (Shift+F5)"));
  connect(stop, &QAction::triggered, this, doc([](CChildFrame* f) { f->Doc().OnScriptStop(); }));
  QAction* next = AddCommand(nullptr, ID_NEXT_PANE, QString(), {QKeySequence(Qt::Key_F6)});
  QAction* previous = AddCommand(nullptr, ID_PREV_PANE, QString(), {QKeySequence(Qt::SHIFT | Qt::Key_F6)});
  // These two actions are in no menu, so the window itself has to hold them for F6 and Shift+F6 to
  // work.
  addAction(next);
  addAction(previous);
  connect(next, &QAction::triggered, this, [this] { SwitchPane(true); });
  connect(previous, &QAction::triggered, this, [this] { SwitchPane(false); });

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  m_ScriptMenus << options;
  QAction* font = AddCommand(options, ID_SET_FONT, QStringLiteral("Set &Font..."));
  font->setStatusTip(QStringLiteral("Set Font"));
  connect(font, &QAction::triggered, this, [this] {
    if (CPadBase* pane = ActivePane())
      pane->OnChooseFont();
  });
  QAction* more = AddCommand(options, ID_OPTIONS, QStringLiteral("&More Options..."));
  more->setStatusTip(QStringLiteral("Set Options"));
  connect(more, &QAction::triggered, this, [app] { app->OnOptions(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* programming = AddCommand(help, ID_HELP_PROGRAMMING, QStringLiteral("&QelScript Programming"));
  programming->setStatusTip(QStringLiteral("QelScript Programming Help"));
  QAction* functions = AddCommand(help, ID_HELP_FUNCTIONS, QStringLiteral("QelScript &Functions"));
  functions->setStatusTip(QStringLiteral("QelScript Functions"));
  m_ScriptItems << functions;
  // The help lies beside the programs, shared with Qel.
  connect(programming, &QAction::triggered, this, [] { OpenHelpTopic(QStringLiteral("scripting.html")); });
  connect(functions, &QAction::triggered, this, [] { OpenHelpTopic(QStringLiteral("script-functions.html")); });
  help->addSeparator();
  connect(AddCommand(help, ID_APP_ABOUT, QStringLiteral("&About QelScript...")), &QAction::triggered, this,
          [app] { app->OnAppAbout(); });

  // The tool bar, in its order: the program's icons, the style's for the rest.
  QStyle* style = QApplication::style();
  // Button order from left to right. Id 0 stands for a separator, so no command on the bar may
  // have that id; a null icon name takes the style's picture.
  const struct {
    int id;
    const char* icon;
    QStyle::StandardPixmap fallback;
  } buttons[] = {{ID_FILE_NEW, "document-new", QStyle::SP_FileIcon},
                 {ID_FILE_OPEN, "document-open", QStyle::SP_DialogOpenButton},
                 {ID_FILE_SAVE, "document-save", QStyle::SP_DialogSaveButton},
                 {0, nullptr, {}},
                 {ID_EDIT_CUT, "edit-cut", QStyle::SP_TrashIcon},
                 {ID_EDIT_COPY, "edit-copy", QStyle::SP_FileDialogContentsView},
                 {ID_EDIT_PASTE, "edit-paste", QStyle::SP_FileDialogStart},
                 {0, nullptr, {}},
                 {ID_SCRIPT_RUN, nullptr, QStyle::SP_MediaPlay},
                 {ID_SCRIPT_STOP, nullptr, QStyle::SP_MediaStop},
                 {0, nullptr, {}},
                 {ID_FILE_PRINT, "document-print", QStyle::SP_DriveFDIcon},
                 {0, nullptr, {}},
                 {ID_APP_ABOUT, nullptr, QStyle::SP_MessageBoxQuestion}};
  for (const auto& b : buttons) {
    if (b.id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* action = Action(b.id);
    action->setIcon(b.icon ? QelIcon(QString::fromLatin1(b.icon)) : style->standardIcon(b.fallback));
    bar->addAction(action);
  }
  UpdateRecentMenu();
}

// Second half of the construction, to be called once: another call would add a second set of panes
// and a second timer. The notice to the program carries this process's id, the same one closeEvent
// sends at the end.
void CMainFrame::OnCreate() {
  // Message pane, line pane, CAP, NUM, SCRL.
  m_LinePane = new QLabel(QStringLiteral("Line:"), this);
  m_LinePane->setMinimumWidth(90);
  statusBar()->addPermanentWidget(m_LinePane);
  for (size_t i = 0; i < m_LockPanes.size(); ++i) {
    const QString key = QString::fromLatin1(std::array{"CAP", "NUM", "SCRL"}[i]);
    m_LockPanes[i] = new QLabel(this);
    // The object name keeps the label, because the pane's text is empty while its key is off;
    // UpdateLockPanes reads it back from here.
    m_LockPanes[i]->setObjectName(key);
    // Room for the name while the key is off, so the bar does not move.
    m_LockPanes[i]->setMinimumWidth(m_LockPanes[i]->fontMetrics().horizontalAdvance(key) + 8);
    m_LockPanes[i]->setAlignment(Qt::AlignCenter);
    statusBar()->addPermanentWidget(m_LockPanes[i]);
  }
  UpdateLockPanes();
  ShowIdleMessage(false);
  auto* idle = new QTimer(this);
  // Moving the cursor, changing the focus between panes, pressing a lock key or ending a script
  // calls nothing in this class, so all of them are polled five times a second.
  connect(idle, &QTimer::timeout, this, &CMainFrame::OnUpdateLinePane);
  idle->start(200);

  CQelScriptApp* app = CQelScriptApp::Get();
  if (app && app->HasProgram())
    app->SendText(SRP_EDITOR_STARTED, std::to_string(::getpid()));

  const QString rect = app && app->Settings()
                           ? QString::fromStdString(app->Settings()->GetProfileString("Window Size", "Rect"))
                           : QString();
  if (!rect.isEmpty()) {
    // Reads four columns of four characters with one blank between them, as SavePlacement writes
    // them. "0100 0050 1100 0750" gives left 100, top 50, width 1000 and height 700. Text that is
    // no number reads as 0, and the lower bound of 100 keeps the window large enough to grab.
    const int left = rect.mid(0, 4).toInt();
    const int top = rect.mid(5, 4).toInt();
    const int right = rect.mid(10, 4).toInt();
    const int bottom = rect.mid(15, 4).toInt();
    setGeometry(left, top, std::max(100, right - left), std::max(100, bottom - top));
  } else {
    setGeometry(FirstPlacement());
  }
  // With no script open there is no activation signal yet, so this call hides the script menus
  // that BuildMenus left visible.
  UpdateCommands();
}

// Works on the available area of the primary screen, which leaves out task bars; without a screen
// it assumes 1024 x 768, where the width of 563 is raised to 620 and the height is 537.
QRect CMainFrame::FirstPlacement() {
  // Without a placement of its own the editor comes up in the middle of the
  // screen, large enough for a script and its output, not as a small
  // window over the corner of Velmora's main window.
  QRect free(0, 0, 1024, 768);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    free = screen->availableGeometry();
  // An area of 1920 x 1080 gives 1056 x 756. The lower bound is itself limited to the free size,
  // since std::clamp needs it not to exceed the upper one: on an area 500 wide the result is 500,
  // not 620.
  const int width = std::clamp(free.width() * 11 / 20, std::min(620, free.width()), free.width());
  const int height = std::clamp(free.height() * 7 / 10, std::min(500, free.height()), free.height());
  QRect placed(0, 0, width, height);
  placed.moveCenter(free.center());
  return placed;
}

// Stores the normal geometry, so a window closed while maximized comes back at its ordinary size.
// The format has to match the columns OnCreate cuts out; values from -999 to 9999 fill exactly
// four characters.
void CMainFrame::SavePlacement() {
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  char text[64];
  // Right and bottom are left plus width and top plus height, not QRect::right() and bottom(),
  // which are one less; OnCreate subtracts and gets the exact size back.
  std::snprintf(text, sizeof text, "%04d %04d %04d %04d", r.left(), r.top(), r.left() + r.width(),
                r.top() + r.height());
  // Written with the other settings at the quit.
  if (CQelScriptApp* app = CQelScriptApp::Get(); app && app->Settings())
    app->Settings()->WriteProfileString("Window Size", "Rect", text);
}

// The order matters: the script windows are asked first, and only when none is left does the
// program hear that the editor closes. A refusal therefore leaves the connection and the stored
// placement as they were.
void CMainFrame::closeEvent(QCloseEvent* e) {
  CQelScriptApp* app = CQelScriptApp::Get();
  m_MdiArea->closeAllSubWindows();
  if (!m_MdiArea->subWindowList().isEmpty()) {
    // A modified script asked to stay.
    e->ignore();
    return;
  }
  if (app && app->HasProgram())
    app->SendText(SRP_EDITOR_CLOSED, std::to_string(::getpid()));
  SavePlacement();
  e->accept();
}

// The window is shown, active and focused before OnInitialUpdate, because that call may already
// run the script. The commands are updated last so that they take in a run started there.
void CMainFrame::AddScriptWindow(CChildFrame* frame) {
  m_MdiArea->addSubWindow(frame);
  frame->UpdateCaption();
  frame->show();
  m_MdiArea->setActiveSubWindow(frame);
  frame->Editor()->setFocus();
  frame->OnInitialUpdate();
  UpdateCommands();
}

// Steps each new window 16 pixels down and right, starting over after four: offsets 0, 16, 32, 48,
// 0. The size is 64 less than the area, so in an area 1000 wide a window is 936 wide and even the
// one at 48 ends at 984, inside the edge. Below 164 pixels the minimum of 100 takes over.
void CMainFrame::PlaceWindow(CChildFrame* frame) {
  const int offset = (m_PlacedWindows % 4) * 16;
  const QSize client = m_MdiArea->viewport()->size();
  const int width = std::max(100, client.width() - 64);
  const int height = std::max(100, client.height() - 64);
  frame->setGeometry(offset, offset, width, height);
  frame->update();
  ++m_PlacedWindows;
}

// The output pane counts only while it has the focus; in all other cases, such as the focus being
// on a tool bar or menu, the editor is meant. Null without a script window.
CPadBase* CMainFrame::ActivePane() const {
  // The current window, unlike the active one, stays set while another program is in front.
  auto* frame = qobject_cast<CChildFrame*>(m_MdiArea->currentSubWindow());
  if (!frame)
    return nullptr;
  if (frame->Output()->hasFocus())
    return frame->Output();
  return frame->Editor();
}

// If neither pane has the focus, the editor gets it.
void CMainFrame::SwitchPane(bool next) {
  Q_UNUSED(next);
  auto* frame = qobject_cast<CChildFrame*>(m_MdiArea->currentSubWindow());
  if (!frame)
    return;
  // Two panes: next and previous are the other one.
  if (frame->Editor()->hasFocus())
    frame->Output()->setFocus();
  else
    frame->Editor()->setFocus();
}

// Sets visibility and enabled state from scratch out of three facts: whether there is a script
// window, whether a script runs and whether the output pane is in use. It holds no state of its
// own, so it can be called at any time once BuildMenus is done.
void CMainFrame::UpdateCommands() {
  CQelScriptApp* app = CQelScriptApp::Get();
  const bool script = m_MdiArea->currentSubWindow() != nullptr;
  for (QMenu* menu : m_ScriptMenus)
    menu->menuAction()->setVisible(script);
  for (QAction* item : m_ScriptItems)
    item->setVisible(script);
  // The script window's menu names the same help topic differently.
  Action(ID_HELP_PROGRAMMING)
      ->setText(script ? QStringLiteral("&Introduction to QelScript Programming")
                       : QStringLiteral("&QelScript Programming"));
  const bool running = app && app->m_Running;
  ShowIdleMessage(running);
  Action(ID_SCRIPT_RUN)->setEnabled(script && !running);
  // m_Running is read through app, so a true value already implies that app is not null.
  Action(ID_SCRIPT_STOP)->setEnabled(script && running && app->HasProgram());
  const bool output = script && ActivePane() && qobject_cast<CPadOutView*>(ActivePane());
  // First pass: in the output pane, commands that change or exchange the script are off. Without a
  // script window output is false, so this pass turns all six on, New and Open rightly so.
  for (int id : {ID_EDIT_CUT, ID_EDIT_PASTE, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS})
    Action(id)->setEnabled(!output);
  // Second pass, which has to come after the first: without a script window it turns its six
  // commands off again, which matters for Cut, Copy and Paste because their buttons stay on the
  // tool bar. With one, Print, Undo and Copy are turned on, while Cut, Paste and Save keep what
  // the first pass decided.
  for (int id : {ID_FILE_SAVE, ID_FILE_PRINT, ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
    if (!script)
      Action(id)->setEnabled(false);
    else if (id != ID_EDIT_CUT && id != ID_EDIT_PASTE && id != ID_FILE_SAVE)
      Action(id)->setEnabled(true);
}

void CMainFrame::ShowIdleMessage(bool running) {
  // "Ready", or while a script runs that it does; a command's prompt has the
  // bar while the pointer is on its item, and gives way to it after.
  const QString ready = QStringLiteral("Ready");
  const QString runs = QStringLiteral("Script running. Shift+F5 stops it.");
  const QString idle = running ? runs : ready;
  const QString shown = statusBar()->currentMessage();
  // Writes only over an empty bar or over one of its own two texts. A prompt such as "Set Font" is
  // left alone, and the first timer call after it has gone brings the idle text back.
  if (shown != idle && (shown.isEmpty() || shown == ready || shown == runs))
    statusBar()->showMessage(idle);
}

// Runs on each timer tick and on window activation. It returns early before OnCreate has made the
// pane, and sets a text only when it differs, which spares needless repaints.
void CMainFrame::OnUpdateLinePane() {
  if (!m_LinePane)
    return;
  m_LinePane->setEnabled(true);
  auto* frame = qobject_cast<CChildFrame*>(m_MdiArea->currentSubWindow());
  QString text = QStringLiteral("Line:");
  if (frame) {
    // Qt counts text blocks from 0, so a cursor in the first line shows "Line: 1".
    if (frame->Output()->hasFocus())
      text = QStringLiteral("Output Window");
    else
      text = QStringLiteral("Line: %1").arg(frame->Editor()->textCursor().blockNumber() + 1);
  }
  if (m_LinePane->text() != text)
    m_LinePane->setText(text);
  UpdateLockPanes();
  // Keeps a refresh that is set off from within UpdateCommands from starting another one inside
  // it.
  static bool updating = false;
  if (!updating) {
    updating = true;
    UpdateCommands();
    updating = false;
  }
}

void CMainFrame::UpdateLockPanes() {
  const LockKeys keys = s_LockKeys ? s_LockKeys() : QueryLockKeys();
  // Same order as the names given to the panes in OnCreate; changing one without the other would
  // light the wrong label.
  const bool on[] = {keys.m_Caps, keys.m_Num, keys.m_Scroll};
  for (size_t i = 0; i < m_LockPanes.size(); ++i) {
    if (!m_LockPanes[i])
      continue;
    const QString text = on[i] ? m_LockPanes[i]->objectName() : QString();
    if (m_LockPanes[i]->text() != text)
      m_LockPanes[i]->setText(text);
  }
}

// Builds the list anew each time. Entries are numbered from 1 with the number as the access key,
// and an empty list greys the whole submenu.
void CMainFrame::UpdateRecentMenu() {
  if (!m_RecentMenu)
    return;
  m_RecentMenu->clear();
  CQelScriptApp* app = CQelScriptApp::Get();
  if (!app)
    return;
  int n = 0;
  for (const QString& path : app->RecentFiles()) {
    // The number is filled in before the path, so a "%1" or "%2" inside a file name is not taken
    // for a place to fill.
    QAction* a = m_RecentMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(path));
    // The handler holds its own copy of the path, as the list it comes from may have changed by
    // the time the entry is chosen.
    connect(a, &QAction::triggered, this, [app, path] { app->OpenDocumentFile(path); });
  }
  m_RecentMenu->setEnabled(n > 0);
}

} // namespace qelscript
