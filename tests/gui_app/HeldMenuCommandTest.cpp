// A menu command picked during a computation that acts on no window (File >
// New, Window > Tile Vertically) is carried out once the computation has
// returned, also when the computation put another window in front meanwhile
// (a file it opened); one that acts on the window in front is not. What
// each item acts on is said where the menus are made.
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/CommandIds.h"
#include "platform/Reporting.h"
#include "tests/support/EventWait.h"
#include "tests/support/gui/MenuBarMenu.h"
#include "tests/support/gui/RunEventsUntil.h"
#include "tests/support/gui/SpikeRecording.h"
#include "tests/support/gui/StartedApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class HeldMenuCommandTest : public StartedAppTest {
protected:
  void StartShown() {
    Start();
    CMainFrame* frame = m_App->MainFrame();
    frame->resize(1600, 1000);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kEventWaitMs));
  }
  static void Pump(const std::function<bool()>& done) { RunEventsUntil(done); }
  static std::string WriteRecording(const std::string& name) {
    return WriteSpikeRecording(name);
  }
};

} // namespace

// File > New picked while a fetch runs; the fetch then opens a file, whose
// window comes in front. New acts on no window: a new document is made once
// the fetch has returned, as Ctrl+N would make it.
TEST_F(HeldMenuCommandTest, NewPickedDuringAComputationThatBringsAnotherWindowForwardIsCarriedOut) {
  StartShown();
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("first.qel")));
  ASSERT_NE(m_App->GetActiveDoc(), nullptr);
  CMainFrame* frame = m_App->MainFrame();
  bool picked = false;
  bool made = false;
  const std::string second = WriteRecording("second.qel");
  CProgressReporting progress;
  progress.Begin("A fetch");
  QTimer::singleShot(0, frame, [&] {
    if (QMenu* file = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&File")))
      if (QAction* item = MenuItem(file, QStringLiteral("New"))) {
        QTest::mouseClick(file->windowHandle(), Qt::LeftButton, {}, file->actionGeometry(item).center());
        picked = true;
      }
    // The computation opens a file: its window comes in front.
    m_App->OpenDocumentFile(second);
    made = true;
  });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        progress.IsCancelled();
        return made;
      },
      kEventWaitMs));
  ASSERT_TRUE(picked) << "File > New was not picked";
  const size_t opened = m_App->OpenDocuments().size();
  progress.End();
  // Carried out (a new document), or refused with a word in the status bar.
  Pump([&] {
    return !m_App->IsBusy() && (m_App->OpenDocuments().size() > opened ||
                                frame->statusBar()->currentMessage().contains(QStringLiteral("not carried out")));
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(m_App->OpenDocuments().size(), opened + 1)
      << "File > New was not carried out; status: " << frame->statusBar()->currentMessage().toStdString();
}

// The Help menu is open over document A; a run on document B, behind it,
// adds a variable to B. The menu names nothing of B (nor of any document):
// it stays open for the user's pick.
TEST_F(HeldMenuCommandTest, AMenuThatNamesNoDocumentStaysOpenWhenAnotherDocumentGainsAVariable) {
  StartShown();
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("behind.qel")));
  CQelDoc* behind = m_App->GetActiveDoc();
  ASSERT_NE(behind, nullptr);
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("front.qel")));
  CQelDoc* front = m_App->GetActiveDoc();
  ASSERT_NE(front, nullptr);
  ASSERT_NE(front, behind);
  QMenu* help = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&Help"));
  ASSERT_NE(help, nullptr) << "the Help menu did not open";
  auto* var = new CPar("sig009", 1000.0, 0);
  var->m_Timestamps = {5, 50, 500};
  // As a fetch adds a unit: into the list, and the views told.
  behind->m_Neurons.push_back(var);
  behind->UpdateVariableLists(SELECT_KEEP);
  behind->UpdateAllViews(nullptr, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), help) << "the Help menu closed under the user";
  EXPECT_EQ(m_App->GetActiveDoc(), front);
}

namespace {

// Every item of every menu of the menu bar, by its path ("Window > Tile
// Vertically"; an item without text by its object's name), with the reach
// set where it was made.
struct MenuCommand {
  QString path;
  QAction* action;
};

QString ItemName(const QAction& a) {
  QString text = a.text().remove(QLatin1Char('&'));
  text = text.left(text.indexOf(QLatin1Char('\t')));
  return text.isEmpty() ? a.objectName() : text;
}

void CollectCommands(QMenu* menu, const QString& path, std::vector<MenuCommand>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator())
      continue;
    const QString itemPath = path + QStringLiteral(" > ") + ItemName(*a);
    if (a->menu())
      CollectCommands(a->menu(), itemPath, out);
    else
      out.push_back({itemPath, a});
  }
}

} // namespace

// Each item of the menu bar says whether it needs a window (acts on the one
// in front, so a computation that changed the front leaves it undone) and
// whether it names a document (so its menu closes when a run changes
// documents, their variables or windows). A row of the table for every
// item, every item in the table; a recent file and a line of the Window list
// stand for their kind.
TEST_F(HeldMenuCommandTest, EveryMenuCommandSaysWhetherItNeedsAWindowAndNamesADocument) {
  StartShown();
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("listed.qel")));
  CMainFrame* frame = m_App->MainFrame();
  // The lists made as their menus open: a recent file, the open windows.
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu())
      for (QMenu* menu : a->menu()->findChildren<QMenu*>())
        Q_EMIT menu->aboutToShow();
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu())
      Q_EMIT a->menu()->aboutToShow();
  enum Kind { Front, Named, None };
  const QString neuralynx = QStringLiteral("online%1").arg(CommandId::kConnectNeuralynxServer);
  const QString neuralynxOptions = QStringLiteral("online%1").arg(CommandId::kNeuralynxOnlineOptions);
  // Front: acts on the window in front or its document. Named: on a
  // document, window or file the item names itself. None: on nothing.
  const std::map<QString, Kind> table = {
      {QStringLiteral("File > New"), None},
      {QStringLiteral("File > Open..."), None},
      {QStringLiteral("File > Close"), Front},
      {QStringLiteral("File > Save"), Front},
      {QStringLiteral("File > Save As..."), Front},
      {QStringLiteral("File > Import Data > (an import)"), None},
      {QStringLiteral("File > Connect to Plexon Server"), None},
      {QStringLiteral("File > Merge Files..."), None},
      {QStringLiteral("File > Export Data > As a Stranger File..."), Front},
      {QStringLiteral("File > Export Data > As a Text File..."), Front},
      {QStringLiteral("File > Send Data to Matlab > Send Selected Variables to Matlab"), Front},
      {QStringLiteral("File > Get Data From Matlab > Open Matlab As Engine"), None},
      {QStringLiteral("File > Get Data From Matlab > Get Timestamp Variables From Matlab..."), Front},
      {QStringLiteral("File > Get Data From Matlab > Get Continuous Variables From Matlab..."), Front},
      {QStringLiteral("File > Save Numerical Results > As a Text File..."), Front},
      {QStringLiteral("File > Save Numerical Results > Send Results to Excel"), Front},
      {QStringLiteral("File > Save Summary of Num. Res...."), Front},
      {QStringLiteral("File > Save Graphics..."), Front},
      {QStringLiteral("File > Send Graphics to Power Point..."), Front},
      {QStringLiteral("File > Print..."), Front},
      {QStringLiteral("File > Print Preview"), Front},
      {QStringLiteral("File > Page Setup..."), None},
      {QStringLiteral("File > Print Setup..."), None},
      {QStringLiteral("File > Recent Files > (a recent file)"), Named},
      {QStringLiteral("File > Exit"), None},
      {QStringLiteral("Edit > Undo"), Front},
      {QStringLiteral("Edit > Redo"), Front},
      {QStringLiteral("Edit > Cut"), Front},
      {QStringLiteral("Edit > Copy"), Front},
      {QStringLiteral("Edit > Paste"), Front},
      {QStringLiteral("Edit > Copy Graphics"), Front},
      {QStringLiteral("Edit > Add Interval Variable..."), Front},
      {QStringLiteral("Edit > Add Population Vector..."), Front},
      {QStringLiteral("Edit > Set Positions of the Neurons..."), Front},
      {QStringLiteral("Edit > Delete Variables..."), Front},
      {QStringLiteral("Edit > Copy Selected Variables to Another File..."), Front},
      {QStringLiteral("Edit > Operations on Data Variables..."), Front},
      {QStringLiteral("Graphics > Switch to Page Layout Mode"), Front},
      {QStringLiteral("Graphics > Switch to Graph Layout Mode"), Front},
      {QStringLiteral("Graphics > Insert Text"), Front},
      {QStringLiteral("Graphics > Insert Line"), Front},
      {QStringLiteral("Graphics > Insert Rectangle"), Front},
      {QStringLiteral("Graphics > Insert Text Label with the Variable Name"), Front},
      {QStringLiteral("Graphics > Bring to front"), Front},
      {QStringLiteral("Graphics > Send to back"), Front},
      {QStringLiteral("Graphics > Center Vertical"), Front},
      {QStringLiteral("Graphics > Center Horizontal"), Front},
      {QStringLiteral("Graphics > Increase font size"), Front},
      {QStringLiteral("Graphics > Decrease font size"), Front},
      {QStringLiteral("Graphics > Enable Font AutoScale"), Front},
      {QStringLiteral("Graphics > Save Graphics..."), Front},
      {QStringLiteral("Graphics > Copy Graphics to the Clipboard"), Front},
      {QStringLiteral("Graphics > View Histograms in 3D"), Front},
      {QStringLiteral("Graphics > View Histogram Variations in 3D"), Front},
      {QStringLiteral("View > Toolbar"), None},
      {QStringLiteral("View > Status Bar"), None},
      {QStringLiteral("View > File Info"), None},
      {QStringLiteral("View > Numerical Results Window"), Front},
      {QStringLiteral("View > 3D Activity Animation"), Front},
      {QStringLiteral("View > 1D Data Viewer Window"), Front},
      {QStringLiteral("View > Control Panel > Files"), None},
      {QStringLiteral("View > Control Panel > Analyses"), None},
      {QStringLiteral("View > Control Panel > Parameters"), None},
      {QStringLiteral("View > Control Panel > Channels"), None},
      {QStringLiteral("View > Control Panel > Templates"), None},
      {QStringLiteral("View > Control Panel > Scripts"), None},
      {QStringLiteral("View > Options ..."), None},
      {QStringLiteral("View > Data Import Options..."), None},
      {QStringLiteral("Analysis > Select Analysis Type > (an analysis type)"), Front},
      {QStringLiteral("Analysis > Select Variables ..."), Front},
      {QStringLiteral("Markers > Split Into Multiple Events..."), Front},
      {QStringLiteral("Markers > Extract Events..."), Front},
      {QStringLiteral("Markers > Extract Position Variables"), Front},
      {QStringLiteral("Script > New Script"), None},
      {QStringLiteral("Script > Open Script"), None},
      {QStringLiteral("Script > Script Options..."), None},
      {QStringLiteral("Script > Stop Script"), None},
      {QStringLiteral("Online > Connect to Plexon Server"), None},
      {QStringLiteral("Online > ") + neuralynx, None},
      {QStringLiteral("Online > Pause Server Updates"), Front},
      {QStringLiteral("Online > Disconnect from Online Data Server"), Front},
      {QStringLiteral("Online > Reset Online Data File"), Front},
      {QStringLiteral("Online > Plexon Online Options..."), None},
      {QStringLiteral("Online > ") + neuralynxOptions, None},
      {QStringLiteral("Window > New Graph Window"), Front},
      {QStringLiteral("Window > Data Window"), Front},
      {QStringLiteral("Window > Tile Vertically"), None},
      {QStringLiteral("Window > Show Windows as Tabs"), None},
      {QStringLiteral("Window > Close Window"), Front},
      {QStringLiteral("Window > (an open window)"), Named},
      // Help reads no document; the active window's help only looks it up.
      {QStringLiteral("Help > Velmora Help Topics"), None},
      {QStringLiteral("Help > Help on the Active Window"), None},
      {QStringLiteral("Help > Velmora Web Site"), None},
      {QStringLiteral("Help > Get the Latest Version of Velmora"), None},
      {QStringLiteral("Help > About Velmora..."), None},
  };
  std::vector<MenuCommand> commands;
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu())
      CollectCommands(a->menu(), ItemName(*a), commands);
  // The lists by their kind: a recent file, a line of the Window list, an
  // import and an analysis type (each made from its table's rows).
  const struct {
    const char* menu;
    const char* kind;
  } lists[] = {{"File > Recent Files > ", "(a recent file)"},
               {"File > Import Data > ", "(an import)"},
               {"Analysis > Select Analysis Type > ", "(an analysis type)"}};
  const auto rowOf = [&lists](const MenuCommand& c) {
    for (const auto& list : lists)
      if (c.path.startsWith(QString::fromLatin1(list.menu)))
        return QString::fromLatin1(list.menu) + QString::fromLatin1(list.kind);
    if (c.action->property("windowListEntry").toBool())
      return QStringLiteral("Window > (an open window)");
    return c.path;
  };
  std::map<QString, int> met;
  for (const MenuCommand& c : commands) {
    const QString row = rowOf(c);
    SCOPED_TRACE(row.toStdString());
    EXPECT_TRUE(c.action->property("commandReach").isValid()) << "made without a reach";
    const auto expected = table.find(row);
    if (expected == table.end()) {
      ADD_FAILURE() << "no row for \"" << row.toStdString() << "\"";
      continue;
    }
    ++met[row];
    const CommandReach reach = CommandReachOf(*c.action);
    EXPECT_EQ(NeedsWindow(reach), expected->second == Front) << "needs a window";
    EXPECT_EQ(NamesDocument(reach), expected->second != None) << "names a document";
  }
  for (const auto& [row, kind] : table)
    EXPECT_GT(met[row], 0) << "no item for the row \"" << row.toStdString() << "\"";
}

// A Window menu command picked while a fetch runs; the fetch then opens a
// file, whose window comes in front. Tile Vertically, Show Windows as Tabs
// and a line of the window list act on no window in front: each is carried
// out once the fetch has returned. Close Window acts on the window in front,
// which is no longer the one it was picked for: not carried out, and the
// status bar says so.
TEST_F(HeldMenuCommandTest, AWindowMenuCommandPickedDuringAComputationThatBringsAnotherWindowForward) {
  enum class Start { Tabs, Tiled };
  const struct {
    const char* item; // empty: the line of the window the menu was opened over
    Start start;
    bool carriedOut;
  } rows[] = {
      {"Tile Vertically", Start::Tabs, true},
      {"Show Windows as Tabs", Start::Tiled, true},
      {"", Start::Tabs, true},
      {"Close Window", Start::Tabs, false},
  };
  StartShown();
  CMainFrame* frame = m_App->MainFrame();
  QMdiArea* area = frame->MdiArea();
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(*r.item ? r.item : "a line of the window list");
    ++n;
    ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("first" + std::to_string(n) + ".qel")));
    if (r.start == Start::Tiled)
      frame->OnTileVertically();
    else
      frame->OnShowTabs();
    QCoreApplication::processEvents();
    QMdiSubWindow* pickedOver = area->currentSubWindow();
    ASSERT_NE(pickedOver, nullptr);
    const QMdiArea::ViewMode mode = area->viewMode();
    const std::string second = WriteRecording("second" + std::to_string(n) + ".qel");
    frame->statusBar()->clearMessage();
    bool picked = false;
    bool opened = false;
    CProgressReporting progress;
    progress.Begin("A fetch");
    QTimer::singleShot(0, frame, [&] {
      if (QMenu* window = OpenMenuBarMenu(*frame, QStringLiteral("&Window"))) {
        QAction* item = nullptr;
        for (QAction* a : window->actions())
          if (*r.item ? a->text().remove(QLatin1Char('&')).startsWith(QString::fromLatin1(r.item))
                      : a->property("windowListEntry").toBool() && a->text().endsWith(pickedOver->windowTitle()))
            item = a;
        if (item && item->isEnabled()) {
          QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->actionGeometry(item).center());
          picked = true;
        }
      }
      // The computation opens a file: its window comes in front.
      m_App->OpenDocumentFile(second);
      opened = true;
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          progress.IsCancelled();
          return opened;
        },
        kEventWaitMs));
    ASSERT_TRUE(picked) << "the item was not picked";
    QMdiSubWindow* broughtForward = area->currentSubWindow();
    ASSERT_NE(broughtForward, pickedOver);
    const qsizetype windows = area->subWindowList().size();
    progress.End();
    const auto notCarriedOut = [&] {
      return frame->statusBar()->currentMessage().contains(QStringLiteral("not carried out"));
    };
    const auto carriedOut = [&] {
      if (!*r.item)
        return area->currentSubWindow() == pickedOver;
      if (r.start == Start::Tabs && QString::fromLatin1(r.item) == QStringLiteral("Tile Vertically"))
        return area->viewMode() == QMdiArea::SubWindowView;
      if (r.start == Start::Tiled)
        return area->viewMode() == QMdiArea::TabbedView;
      return area->subWindowList().size() < windows;
    };
    Pump([&] { return !m_App->IsBusy() && (carriedOut() || notCarriedOut()); });
    QCoreApplication::processEvents();
    EXPECT_EQ(carriedOut(), r.carriedOut) << "status: " << frame->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(notCarriedOut(), !r.carriedOut) << "status: " << frame->statusBar()->currentMessage().toStdString();
    if (!r.carriedOut) {
      EXPECT_EQ(area->subWindowList().size(), windows) << "a window closed that the command was not picked for";
      EXPECT_EQ(area->viewMode(), mode);
    }
    while (QWidget* popup = QApplication::activePopupWidget())
      popup->close();
  }
}

// A menu of the menu bar (or a submenu of it) open over document A while a
// run on document B, behind it, adds a variable to B: a menu none of whose
// commands names a document stays open for the user's pick (Help, Script),
// one that names any closes, and so does a submenu opened from such a menu
// (View > Control Panel), whatever its own commands.
TEST_F(HeldMenuCommandTest, AMenuStaysOpenThroughAChangeOnlyWhenNothingInItNamesADocument) {
  const struct {
    const char* menu;
    const char* submenu; // opened from the menu, or none
    bool staysOpen;
  } rows[] = {
      {"&Help", nullptr, true},
      {"&Script", nullptr, true},
      {"&Window", nullptr, false},
      {"&File", nullptr, false},
      {"&View", "Control Panel", false},
      {"&File", "Recent Files", false},
  };
  StartShown();
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("behind.qel")));
  CQelDoc* behind = m_App->GetActiveDoc();
  ASSERT_NE(behind, nullptr);
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteRecording("front.qel")));
  CQelDoc* front = m_App->GetActiveDoc();
  ASSERT_NE(front, behind);
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.menu) + (r.submenu ? std::string(" > ") + r.submenu : std::string()));
    QMenu* open = OpenMenuBarMenu(*m_App->MainFrame(), QString::fromLatin1(r.menu));
    ASSERT_NE(open, nullptr) << "the menu did not open";
    if (r.submenu) {
      QAction* item = MenuItem(open, QString::fromLatin1(r.submenu));
      ASSERT_TRUE(item && item->menu());
      QTest::mouseClick(open->windowHandle(), Qt::LeftButton, {}, open->actionGeometry(item).center());
      Pump([&] { return QApplication::activePopupWidget() == item->menu(); });
      ASSERT_EQ(QApplication::activePopupWidget(), item->menu()) << "the submenu did not open";
      open = item->menu();
    }
    auto* var = new CPar(("sig1" + std::to_string(++n)).c_str(), 1000.0, 0);
    var->m_Timestamps = {5, 50, 500};
    // As a fetch adds a unit: into the list, and the views told.
    behind->m_Neurons.push_back(var);
    behind->UpdateVariableLists(SELECT_KEEP);
    behind->UpdateAllViews(nullptr, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget() == open, r.staysOpen)
        << (r.staysOpen ? "the menu closed under the user" : "the menu stayed open through the change");
    EXPECT_EQ(m_App->GetActiveDoc(), front);
    while (QWidget* popup = QApplication::activePopupWidget())
      popup->close();
    QCoreApplication::processEvents();
  }
}
