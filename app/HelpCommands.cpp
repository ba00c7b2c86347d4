#include "app/HelpCommands.h"

#include "analyses/AnalysisTypes.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "block/Block.h"
#include "models/HelpPages.h"
#include "qtplatform/HelpContexts.h"
#include "views/graph/QelView.h"
#include "views/results/DataResChildFrame.h"
#include "views/results/DataResView.h"
#include "viewers/oned/OneDView.h"
#include "viewers/threed/ThreeDView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The topics of the windows, the ones F1 and the Help menu lead to.
const char* const kContentsTopic = "index.html";
const char* const kMainWindowTopic = "window-main.html";
const char* const kDataWindowTopic = "window-data.html";
const char* const kGraphWindowTopic = "window-graph.html";
const char* const kResultsWindowTopic = "window-results.html";
const char* const kViewer1DTopic = "window-viewer1d.html";
const char* const kViewer3DTopic = "window-viewer3d.html";

std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

QPointer<QTextBrowser>& Window() {
  static QPointer<QTextBrowser> window;
  return window;
}

// Esc that no part of the help window used (it reaches the window itself)
// closes the window.
class CHelpEscKey : public QObject {
public:
  explicit CHelpEscKey(QWidget* window) : QObject(window), m_Window(window) {}

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_Window && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
      m_Window->close();
      return true;
    }
    return false;
  }

private:
  QWidget* m_Window;
};

// The help window: Back, Forward and Contents above the page, its title
// following the page shown.
QTextBrowser* MakeHelpWindow(QWidget* owner, const QUrl& contents) {
  auto* window = new QWidget(owner, Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName(QStringLiteral("HelpWindowFrame"));
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(window);
  bar->setObjectName(QStringLiteral("HelpNavigation"));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* browser = new QTextBrowser(window);
  browser->setObjectName(QStringLiteral("HelpWindow"));
  browser->setOpenLinks(true);
  layout->addWidget(bar);
  layout->addWidget(browser);
  const auto action = [&](const char* text, QStyle::StandardPixmap icon, QKeySequence::StandardKey key,
                          const char* name) {
    QAction* a = bar->addAction(window->style()->standardIcon(icon), QString::fromLatin1(text));
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(QStringLiteral("%1 (%2)").arg(a->text(), a->shortcut().toString(QKeySequence::NativeText)));
    return a;
  };
  QAction* back = action("Back", QStyle::SP_ArrowBack, QKeySequence::Back, "HelpBack");
  QAction* forward = action("Forward", QStyle::SP_ArrowForward, QKeySequence::Forward, "HelpForward");
  QAction* home = bar->addAction(window->style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
  home->setObjectName(QStringLiteral("HelpContents"));
  back->setEnabled(false);
  forward->setEnabled(false);
  QObject::connect(back, &QAction::triggered, browser, &QTextBrowser::backward);
  QObject::connect(forward, &QAction::triggered, browser, &QTextBrowser::forward);
  QObject::connect(home, &QAction::triggered, browser, [browser, contents] { browser->setSource(contents); });
  // Esc closes the help as it closes a dialog.
  window->installEventFilter(new CHelpEscKey(window));
  QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  // Every page shown names itself in the title: a followed link, Back and
  // Forward as well as a topic asked for.
  QObject::connect(browser, &QTextBrowser::sourceChanged, window,
                   [window, browser] { window->setWindowTitle(HelpWindowTitle(browser->documentTitle())); });
  window->resize(640, 520);
  return browser;
}

constexpr int kResourceBase = 0x20000;

// F1 in a modal dialog: the dialogs cannot reach the main window's Help
// command while they run.
class CDialogHelpKey : public QObject {
public:
  explicit CDialogHelpKey(CQelApp& app, QObject* parent) : QObject(parent), m_App(app) {
    setObjectName(QStringLiteral("DialogHelpKey"));
  }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
      return false;
    auto* key = static_cast<QKeyEvent*>(e);
    QWidget* modal = QApplication::activeModalWidget();
    if (!key->matches(QKeySequence::HelpContents) || !modal || static_cast<QWidget*>(watched)->window() != modal)
      return false;
    ShowDialogHelp(m_App, static_cast<QWidget*>(watched));
    return true;
  }

private:
  CQelApp& m_App;
};

} // namespace

int RemapHelpContext(int context, bool crosscorrSheetShown) {
  if (context == 0x200E9 || context == 0x2010C)
    context = 0x20187;
  if (context == 0x25022)
    context = 0x2006A;
  if (crosscorrSheetShown && context == 0x200C5)
    context = 0x200C6;
  if ((context >= 0x200F0 && context <= 0x200F2) || context == 0x200FE || (context >= 0x2018A && context <= 0x2018D))
    context = 0x200ED;
  return context;
}

std::string HelpTopicForAnalysis(int type) {
  const std::string page = AnalysisHelpPage(type);
  return page.empty() ? std::string(kContentsTopic) : page;
}

namespace {

// The windows' resources, then each analysis page that leads to its type's topic.
const std::map<int, std::string>& TopicsByResource() {
  static const std::map<int, std::string> topics = [] {
    std::map<int, std::string> byResource = {
        {126, kDataWindowTopic},  {143, kGraphWindowTopic}, {176, kResultsWindowTopic},
        {267, kViewer1DTopic},    {391, kViewer3DTopic},    {125, kMainWindowTopic},
        {237, "import.html"},     {225, "online.html"},     {540, "online.html"},
        {117, "page-setup.html"}, {297, "template-options.html"},
    };
    for (int type = 0; type < kAnalysisTypeCount; ++type)
      if (const int page = GetAnalysisTypeInfo(type)->m_HelpPage)
        byResource.emplace(page, HelpTopicForAnalysis(type));
    return byResource;
  }();
  return topics;
}

} // namespace

std::string HelpTopicForContext(int context) {
  const std::map<int, std::string>& topics = TopicsByResource();
  auto it = topics.find(context - kResourceBase);
  return it == topics.end() ? kContentsTopic : it->second;
}

std::string HelpTopicForView(const QWidget* view) {
  if (!view)
    return kMainWindowTopic;
  if (auto* graph = dynamic_cast<const CQelView*>(view))
    return graph->GetBlock() ? HelpTopicForAnalysis(graph->GetBlock()->m_Type) : kGraphWindowTopic;
  // Windows of other areas by their type: the viewers' classes carry no
  // meta-object name of their own, and a results window shows its sheets
  // inside a tab window.
  if (dynamic_cast<const C1DView3*>(view))
    return kViewer1DTopic;
  if (dynamic_cast<const C3DView*>(view))
    return kViewer3DTopic;
  for (const QWidget* w = view; w; w = w->parentWidget())
    if (dynamic_cast<const CDataResView*>(w) || dynamic_cast<const CDataResChildFrame*>(w))
      return kResultsWindowTopic;
  return kDataWindowTopic;
}

std::set<std::string> HelpTopicsShown() {
  std::set<std::string> topics = {kContentsTopic,      kMainWindowTopic, kDataWindowTopic, kGraphWindowTopic,
                                  kResultsWindowTopic, kViewer1DTopic,   kViewer3DTopic};
  for (const auto& [resource, topic] : TopicsByResource())
    topics.insert(topic);
  for (int type = 0; type < kAnalysisTypeCount; ++type)
    topics.insert(HelpTopicForAnalysis(type));
  return topics;
}

QString HelpWindowTitle(const QString& topicTitle) {
  const QString help = QStringLiteral("Velmora Help");
  const QString topic = topicTitle.trimmed();
  // A topic titled like the help itself is not named twice.
  if (topic.isEmpty() || topic.startsWith(help, Qt::CaseInsensitive))
    return topic.isEmpty() ? help : topic;
  return help + QStringLiteral(" - ") + topic;
}

void PlaceOnScreen(QWidget& window, const QWidget* owner) {
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QRect room = screen->availableGeometry();
  QSize size = window.size().boundedTo(room.size() - QSize(40, 60));
  window.resize(size);
  // Beside the owner's centre, wholly on the screen.
  QRect placed(QPoint(0, 0), window.frameGeometry().size().boundedTo(room.size()));
  placed.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : room.center());
  placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
  placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
  window.move(placed.topLeft());
}

std::string HelpFolder(const CQelApp& app) {
  return FolderOverride().empty() ? app.m_ProgramFolder + "help/" : FolderOverride();
}

void SetHelpFolder(const std::string& folder) {
  FolderOverride() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

QTextBrowser* HelpWindow() { return Window(); }

bool ShowHelpTopic(CQelApp& app, const std::string& topic) {
  const std::string path = HelpFolder(app) + topic;
  if (!QFileInfo::exists(QString::fromStdString(path))) {
    app.ShowMessage("Unable to open the help topic %s.\nThe help files are missing from %s.", topic.c_str(),
                    HelpFolder(app).c_str());
    return false;
  }
  // Over a modal dialog the help must be the dialog's own window, or the
  // dialog would keep it from being scrolled or closed.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner)
    owner = app.MainFrame();
  if (Window() && Window()->window()->parentWidget() != owner)
    delete Window()->window();
  if (!Window())
    Window() = MakeHelpWindow(owner, QUrl::fromLocalFile(QString::fromStdString(HelpFolder(app) + kContentsTopic)));
  QWidget* window = Window()->window();
  const bool first = !window->isVisible();
  Window()->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  window->setWindowTitle(HelpWindowTitle(Window()->documentTitle()));
  window->show();
  // Placed once shown, when its frame is known.
  if (first)
    PlaceOnScreen(*window, owner);
  window->raise();
  return true;
}

bool ShowHelpContext(CQelApp& app, int context) {
  return ShowHelpTopic(app, HelpTopicForContext(RemapHelpContext(context, app.m_CrosscorrHelpFlag != 0)));
}

std::string DialogHelpTopic(const CQelApp& app, const QWidget* from) {
  if (!from)
    return kContentsTopic;
  const QWidget* dialog = from->window();
  int context = 0;
  // The nearest widget with a help context of its own, a page before its sheet.
  for (const QWidget* w = from; w && !context; w = w->isWindow() ? nullptr : w->parentWidget())
    context = DialogHelpContext(w);
  // From the tabs, the buttons or a list of its own: the page in front.
  if (!context)
    if (const auto* tabs = dialog->findChild<const QTabWidget*>())
      if (const QWidget* page = tabs->currentWidget()) {
        context = DialogHelpContext(page);
        for (const QWidget* inside : page->findChildren<const QWidget*>())
          if (!context)
            context = DialogHelpContext(inside);
      }
  std::string topic = context ? HelpTopicForContext(RemapHelpContext(context, app.m_CrosscorrHelpFlag != 0)) : "";
  // A page of an analysis sheet without a topic of its own (the data
  // selection, the filters) leads to its analysis.
  if (topic.empty() || topic == kContentsTopic)
    if (const auto* sheet = qobject_cast<const QDialog*>(dialog); sheet && sheet->property("analysisType").isValid())
      topic = HelpTopicForAnalysis(sheet->property("analysisType").toInt());
  // Whichever window is behind it, a dialog without a topic of its own
  // opens the contents.
  return topic.empty() ? kContentsTopic : topic;
}

bool ShowDialogHelp(CQelApp& app, const QWidget* from) { return ShowHelpTopic(app, DialogHelpTopic(app, from)); }

void InstallHelpCommands(CQelApp& app) {
  CMainFrame* frame = app.MainFrame();
  if (!frame)
    return;
  if (!frame->findChild<QObject*>(QStringLiteral("DialogHelpKey"), Qt::FindDirectChildrenOnly))
    qApp->installEventFilter(new CDialogHelpKey(app, frame));
  QMenu* help = nullptr;
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu() && a->text() == QStringLiteral("&Help"))
      help = a->menu();
  if (!help)
    return;
  QAction* first = help->actions().isEmpty() ? nullptr : help->actions().front();
  auto add = [&](int id, const char* text) {
    auto* a = new QAction(QString::fromLatin1(text), help);
    a->setData(id);
    a->setObjectName(QStringLiteral("help%1").arg(id));
    // Help reads no document: even the active window's help only looks it up.
    SetCommandReach(a, CommandReach::Nothing);
    help->insertAction(first, a);
    return a;
  };
  QAction* topics = add(ID_HELP_FINDER, "Velmora Help Topics");
  QAction* context = add(ID_HELP, "Help on the Active Window");
  context->setShortcut(QKeySequence::HelpContents);
  context->setShortcutContext(Qt::ApplicationShortcut);
  QAction* web = add(ID_HELP_WEB_SITE, "Velmora Web Site");
  help->insertSeparator(first);
  QObject::connect(topics, &QAction::triggered, frame, [&app] { ShowHelpTopic(app, kContentsTopic); });
  QObject::connect(context, &QAction::triggered, frame,
                   [&app] { ShowHelpTopic(app, HelpTopicForView(app.GetActiveView())); });
  // The product's pages are this help: no outside address.
  QObject::connect(web, &QAction::triggered, frame, [&app] { ShowHelpTopic(app, kContentsTopic); });
}
