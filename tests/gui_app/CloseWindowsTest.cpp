// Closing windows and documents without losing an edit: File > Close, the
// window keys, the tabs' close buttons and the tiled windows' close boxes,
// the question of a modified document's last window whatever its kind, an
// open file opened again, and Save of a recording that has no .qel file;
// and the clicks and keys of a window during a computation.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "app/DataFileOpening.h"
#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "models/sheets/SheetPaste.h"
#include "platform/AppServices.h"
#include "tests/support/PlexonFiles.h"
#include "viewers/oned/OneDView.h"
#include "views/data/FileSumView.h"
#include "widgets/ChildFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <map>
#include <vector>

namespace {

class CloseWindowsTest : public GraphViewTest {
protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    if (HasFailure())
      return;
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
  }
  void TearDown() override {
    SetImportPathAsker({});
    GraphViewTest::TearDown();
  }
  // The recording, modified, in its data window and a rate histogram window.
  CQelDoc* OpenModified(CQelView** graph = nullptr) {
    CQelDoc* doc = nullptr;
    CQelView* view = nullptr;
    OpenRateHistograms(doc, view);
    if (doc)
      doc->SetModifiedFlag(true);
    if (graph)
      *graph = view;
    Settle();
    return doc;
  }
  QMdiSubWindow* WindowOf(const QWidget* view) const {
    for (QMdiSubWindow* sub : Windows())
      if (sub->widget() == view || sub->isAncestorOf(view))
        return sub;
    return nullptr;
  }
  QMdiSubWindow* DataWindow() const {
    for (QMdiSubWindow* sub : Windows())
      if (sub->metaObject()->className() == QByteArray("CDataChildFrame"))
        return sub;
    return nullptr;
  }
  long Questions() const {
    return std::count_if(m_Shown.begin(), m_Shown.end(),
                         [](const std::string& text) { return text == "Save changes to rec.qel?"; });
  }
  void Picture(const char* name) const {
    QApplication::processEvents();
    EXPECT_TRUE(Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name)));
  }
  // The close box in a tiled window's title bar, as the style draws it.
  static QPoint CloseBox(QMdiSubWindow* sub) {
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = int(sub->windowState());
    option.text = sub->windowTitle();
    // The title bar lies inside the window's border, as the window paints it.
    const int border = sub->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &option, sub) ? 0 : 4;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(border, border, sub->width() - 2 * border, height);
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, sub).center();
  }
  // Makes `input` from inside a computation's pump, as a person's clicks and
  // keys arrive while it computes; false when the pump never ran it.
  bool InputDuringAComputation(const std::function<void()>& input) {
    bool made = false;
    QTimer::singleShot(0, Frame(), [&] {
      input();
      made = true;
    });
    QElapsedTimer limit;
    limit.start();
    while (!made && limit.elapsed() < kEventWaitMs)
      m_App->PumpMessages();
    return made;
  }
  // Runs `inside` over the next modal dialog, which it must close.
  static void OverNextDialog(std::function<void(QDialog&)> inside) {
    QTimer::singleShot(0, [inside] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      inside(*dialog);
      if (dialog->isVisible())
        dialog->reject();
    });
  }
};

// File > Close asks once about the modified document and closes every
// window of it; Cancel keeps them all, Yes saves first.
TEST_F(CloseWindowsTest, FileCloseClosesTheDocumentWithAllItsWindowsAfterAsking) {
  const struct {
    int answer;
    bool closes;
    bool saves;
  } cases[] = {{kAnswerCancel, false, false}, {kAnswerNo, true, false}, {kAnswerYes, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CQelDoc* doc = OpenModified();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Windows().size(), 2);
    const auto written = fs::last_write_time(m_Path);
    fs::last_write_time(m_Path, written - std::chrono::seconds(10));
    m_Shown.clear();
    m_Answer = c.answer;
    ASSERT_TRUE(Frame()->RunCommand(ID_FILE_CLOSE));
    Settle();
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(m_App->IsValidDocument(doc) == 0, c.closes);
    EXPECT_EQ(Windows().size(), c.closes ? 0 : 2);
    EXPECT_EQ(fs::last_write_time(m_Path) > written - std::chrono::seconds(10), c.saves);
    if (!c.closes) {
      Picture("file_close_cancelled.png");
      m_Answer = kAnswerNo;
      ASSERT_TRUE(Frame()->RunCommand(ID_FILE_CLOSE));
      Settle();
      ASSERT_TRUE(Windows().isEmpty());
    }
  }
  // Nothing is open: nothing to close.
  EXPECT_FALSE(Frame()->RunCommand(ID_FILE_CLOSE));
}

// Ctrl+W and Ctrl+F4 close the active window; the document's last one asks.
TEST_F(CloseWindowsTest, CtrlWAndCtrlF4CloseTheActiveWindow) {
  CQelView* graph = nullptr;
  CQelDoc* doc = OpenModified(&graph);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), WindowOf(graph));
  m_Shown.clear();
  QTest::keyClick(Frame(), Qt::Key_W, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(Windows().size(), 1) << "the graph window closes, the data window keeps the document";
  EXPECT_EQ(Windows().front(), DataWindow());
  EXPECT_TRUE(m_Shown.empty());

  m_Answer = kAnswerCancel;
  QTest::keyClick(Frame(), Qt::Key_F4, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Questions(), 1);
  ASSERT_EQ(Windows().size(), 1);
  Picture("ctrl_f4_cancelled.png");
  m_Answer = kAnswerNo;
  QTest::keyClick(Frame(), Qt::Key_W, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Questions(), 2);
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_FALSE(m_App->IsValidDocument(doc));
}

// Every key an action holds in the main window and its child windows has
// one owner there: two actions with one key make Qt refuse the key as
// ambiguous, and it does nothing. Listed with a data window, a graph
// window, its numerical results and a 1D viewer open, in tabs and tiled.
TEST_F(CloseWindowsTest, EveryKeyHasOneOwnerInEachLayout) {
  CQelView* graph = nullptr;
  CQelDoc* doc = OpenModified(&graph);
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(false);
  graph->OnCommand(CQelView::kResultsWindowCommand);
  ASSERT_NE(Open1DViewer(doc, &m_App->Shell()), nullptr);
  Settle();
  ASSERT_EQ(Windows().size(), 4);
  // Where an action's key is heard: in the whole window, or where the focus
  // is in one of its widgets (or inside one, as its context says).
  struct Owner {
    QAction* action;
    bool wholeWindow;
    QList<QWidget*> widgets;
  };
  const auto ownerOf = [](QAction* action) {
    Owner owner{action, true, {}};
    const Qt::ShortcutContext context = action->shortcutContext();
    if (context == Qt::WidgetShortcut || context == Qt::WidgetWithChildrenShortcut) {
      owner.wholeWindow = false;
      for (QObject* o : action->associatedObjects())
        if (auto* w = qobject_cast<QWidget*>(o))
          owner.widgets << w;
    }
    return owner;
  };
  const auto overlap = [](const Owner& a, const Owner& b) {
    if (a.wholeWindow || b.wholeWindow)
      return true;
    for (QWidget* x : a.widgets)
      for (QWidget* y : b.widgets)
        if (x == y || x->isAncestorOf(y) || y->isAncestorOf(x))
          return true;
    return false;
  };
  // An action's text and where it lives: its menu and the window of it.
  const auto nameOf = [](QAction* a) {
    QStringList where;
    for (QObject* o = a->parent(); o && where.size() < 2; o = o->parent())
      where << QString::fromLatin1(o->metaObject()->className());
    return (a->text().isEmpty() ? a->objectName() : a->text()).toStdString() + " (" +
           where.join(QStringLiteral(" in ")).toStdString() + ")";
  };
  for (const bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "tiled" : "tabs");
    ASSERT_TRUE(Frame()->RunCommand(tiled ? ID_WINDOW_TILE_VERT : ID_WINDOW_TABS) || !tiled);
    Settle();
    ASSERT_EQ(Frame()->MdiArea()->viewMode(), tiled ? QMdiArea::SubWindowView : QMdiArea::TabbedView);
    // Every action reachable in the main window: the frame's, its menus'
    // and bars', each child window's and its view's.
    QList<QAction*> actions = Frame()->findChildren<QAction*>();
    for (QWidget* w : Frame()->findChildren<QWidget*>())
      for (QAction* a : w->actions())
        if (!actions.contains(a))
          actions << a;
    std::map<QString, std::vector<Owner>> byKey;
    int keys = 0;
    for (QAction* a : actions)
      for (const QKeySequence& key : a->shortcuts()) {
        byKey[key.toString(QKeySequence::PortableText)].push_back(ownerOf(a));
        ++keys;
      }
    EXPECT_GT(keys, 10) << "the list found no keys to compare";
    for (const auto& [key, owners] : byKey)
      for (size_t i = 0; i < owners.size(); ++i)
        for (size_t j = i + 1; j < owners.size(); ++j)
          if (owners[i].action != owners[j].action && overlap(owners[i], owners[j]))
            ADD_FAILURE() << key.toStdString() << " has two owners: " << nameOf(owners[i].action) << " and "
                          << nameOf(owners[j].action);
  }
}

// After Tile Vertically, Ctrl+W closes the window in front while the focus
// is in a cell of its sheet, as it does in tabs.
TEST_F(CloseWindowsTest, CtrlWClosesATiledWindowFromItsSheet) {
  CQelView* graph = nullptr;
  CQelDoc* doc = OpenModified(&graph);
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(false);
  ASSERT_TRUE(Frame()->RunCommand(ID_WINDOW_TILE_VERT));
  Settle();
  QPointer<QMdiSubWindow> data = DataWindow();
  ASSERT_NE(data, nullptr);
  auto* sheet = data->findChild<CFileSumView*>();
  ASSERT_NE(sheet, nullptr);
  // A variable's name: a cell of the sheet's body.
  QTableView* table = sheet->Table();
  QModelIndex cell;
  for (int r = 0; r < table->model()->rowCount() && !cell.isValid(); ++r)
    for (int c = 0; c < table->model()->columnCount() && !cell.isValid(); ++c)
      if (table->model()->flags(table->model()->index(r, c)) & Qt::ItemIsEditable)
        cell = table->model()->index(r, c);
  ASSERT_TRUE(cell.isValid()) << "the sheet has no variable";
  const QPoint at = table->viewport()->mapTo(Frame(), table->visualRect(cell).center());
  QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, at);
  Settle();
  ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), data.data()) << "the click did not bring the data window forward";
  ASSERT_TRUE(data->isAncestorOf(QApplication::focusWidget())) << "the focus is not in the sheet";
  QTest::keyClick(Frame()->windowHandle(), Qt::Key_W, Qt::ControlModifier);
  Settle();
  EXPECT_TRUE(data.isNull() || !data->isVisible()) << "Ctrl+W left the data window open";
  EXPECT_EQ(Windows().size(), 1);
  EXPECT_TRUE(m_Shown.empty());
}

// During a computation that pumps events every road to closing a window
// or a document is remembered: the window goes when the computation has
// returned, and the status bar says meanwhile that it waits. The mouse's
// roads arrive through the main window, as a real click does.
TEST_F(CloseWindowsTest, EveryCloseDuringAComputationWaitsForItsEnd) {
  const QString closes = QStringLiteral("Closes when the calculation ends.");
  const QString held = QStringLiteral("Carried out when the calculation ends.");
  const struct {
    const char* road;
    std::function<void(CMainFrame*, QMdiSubWindow*)> close;
    bool wholeDocument;
    bool tiled;
    QString said;
  } roads[] = {
      {"Ctrl+W", [](CMainFrame* frame, QMdiSubWindow*) { QTest::keyClick(frame, Qt::Key_W, Qt::ControlModifier); },
       false, false, closes},
      {"Ctrl+F4", [](CMainFrame* frame, QMdiSubWindow*) { QTest::keyClick(frame, Qt::Key_F4, Qt::ControlModifier); },
       false, false, closes},
      {"Window > Close Window", [](CMainFrame* frame, QMdiSubWindow*) { frame->Command(ID_WINDOW_CLOSE)->trigger(); },
       false, false, closes},
      {"Window > Close Window with the mouse",
       [](CMainFrame* frame, QMdiSubWindow*) {
         QAction* windowMenu = nullptr;
         for (QAction* a : frame->menuBar()->actions())
           if (a->text() == QStringLiteral("&Window"))
             windowMenu = a;
         ASSERT_NE(windowMenu, nullptr);
         const QRect title = frame->menuBar()->actionGeometry(windowMenu);
         QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {},
                           frame->menuBar()->mapTo(frame, title.center()));
         QMenu* menu = windowMenu->menu();
         ASSERT_TRUE(menu->isVisible()) << "the menu opens during the computation";
         QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                           menu->actionGeometry(frame->Command(ID_WINDOW_CLOSE)).center());
         EXPECT_FALSE(menu->isVisible());
       },
       false, false, held},
      {"the tab's close button",
       [](CMainFrame* frame, QMdiSubWindow* sub) {
         auto* tabs = frame->MdiArea()->findChild<QTabBar*>();
         ASSERT_NE(tabs, nullptr);
         const int tab = static_cast<int>(frame->MdiArea()->subWindowList().indexOf(sub));
         QWidget* button = tabs->tabButton(tab, QTabBar::RightSide);
         if (!button)
           button = tabs->tabButton(tab, QTabBar::LeftSide);
         ASSERT_NE(button, nullptr);
         const QPoint at = button->mapTo(frame, button->rect().center());
         QTest::mouseMove(frame->windowHandle(), at);
         QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, at);
       },
       false, false, closes},
      {"a tiled window's close box",
       [](CMainFrame* frame, QMdiSubWindow* sub) {
         // Over the close box first: the window marks the part under the pointer.
         const QPoint at = sub->mapTo(frame, CloseBox(sub));
         QTest::mouseMove(frame->windowHandle(), at);
         QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, at);
         // The pointer leaves the spot: a later move there must be a move.
         QTest::mouseMove(frame->windowHandle(), QPoint(1, 1));
       },
       false, true, closes},
      {"File > Close", [](CMainFrame* frame, QMdiSubWindow*) { frame->Command(ID_FILE_CLOSE)->trigger(); }, true,
       false, closes},
  };
  auto* note = Frame()->statusBar()->findChild<QLabel*>(QStringLiteral("CloseNote"));
  ASSERT_NE(note, nullptr);
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    CQelView* graph = nullptr;
    CQelDoc* doc = OpenModified(&graph);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(false);
    if (road.tiled) {
      ASSERT_TRUE(Frame()->RunCommand(ID_WINDOW_TILE_VERT));
      Settle();
    }
    QPointer<QMdiSubWindow> target = WindowOf(graph);
    ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), target.data());
    // The computation: busy, pumping events until the road has been taken.
    m_App->BeginBusy();
    bool taken = false;
    QTimer::singleShot(0, Frame(), [&] {
      road.close(Frame(), target);
      taken = true;
    });
    QElapsedTimer limit;
    limit.start();
    while (!(taken && note->isVisible()) && limit.elapsed() < kEventWaitMs)
      m_App->PumpMessages();
    EXPECT_TRUE(taken) << "waited for the road to be taken";
    const bool waited = target && target->isVisible() && m_App->IsValidDocument(doc);
    const QString said = note->isVisible() ? note->text() : QString();
    if (&road == &roads[0])
      Picture("close_waits_for_the_calculation.png");
    if (road.tiled)
      Picture("tiled_close_waits_for_the_calculation.png");
    m_App->EndBusy();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          Settle();
          return !target;
        },
        kEventWaitMs))
        << "waited for the window to close once the computation returned";
    EXPECT_TRUE(waited) << "the window stays while the computation runs";
    EXPECT_EQ(said, road.said);
    EXPECT_FALSE(target) << "and closes when it has returned";
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(m_App->IsValidDocument(doc) == 0, road.wholeDocument);
    if (!road.wholeDocument) {
      ASSERT_TRUE(Frame()->RunCommand(ID_FILE_CLOSE));
      Settle();
    }
    ASSERT_TRUE(Windows().isEmpty());
    if (road.tiled)
      Frame()->RunCommand(ID_WINDOW_TABS);
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// During a computation a question's answer is carried out at once, a tab
// brings its window forward, and a click on a page is refused with a word
// in the status bar: no click goes without a trace.
TEST_F(CloseWindowsTest, ClicksDuringAComputationAreCarriedOutOrSaySo) {
  CQelView* graph = nullptr;
  CQelDoc* doc = OpenModified(&graph);
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(false);
  auto* note = Frame()->statusBar()->findChild<QLabel*>(QStringLiteral("CloseNote"));
  ASSERT_NE(note, nullptr);
  auto* tabs = Frame()->MdiArea()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  const int dataTab = static_cast<int>(Windows().indexOf(DataWindow()));
  ASSERT_NE(Frame()->MdiArea()->activeSubWindow(), DataWindow());

  // The computation pumps events until the clicks have been made.
  m_App->BeginBusy();
  int pressesOnPage = 0;
  struct Counter : QObject {
    int& count;
    explicit Counter(int& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress)
        ++count;
      return false;
    }
  } counter(pressesOnPage);
  graph->viewport()->installEventFilter(&counter);
  QString pageNote;
  EXPECT_TRUE(InputDuringAComputation([&] {
    // A tab.
    const QPoint tab = tabs->mapTo(Frame(), tabs->tabRect(dataTab).center());
    QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, tab);
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), DataWindow()) << "the tab is carried out";
    // Back to the page, and a click on it.
    Frame()->MdiArea()->setActiveSubWindow(WindowOf(graph));
    const QPoint page = graph->viewport()->mapTo(Frame(), graph->viewport()->rect().center());
    QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, page);
    pageNote = note->isVisible() ? note->text() : QString();
  })) << "waited for the clicks to be made";
  EXPECT_EQ(pressesOnPage, 0) << "the page does not act during the computation";
  EXPECT_EQ(pageNote, QStringLiteral("The click was not carried out: Velmora is calculating (Esc stops)."));

  // A question asked before the computation: its "Yes" is carried out,
  // though a computation started under it pumps the events.
  int answer = -1;
  QTimer::singleShot(0, Frame(), [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    ASSERT_NE(yes, nullptr);
    bool clicked = false;
    QTimer::singleShot(0, Frame(), [&, box, yes] {
      QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, yes->mapTo(box, yes->rect().center()));
      clicked = true;
    });
    QElapsedTimer wait;
    wait.start();
    while (!clicked && wait.elapsed() < kEventWaitMs)
      m_App->PumpMessages();
    EXPECT_TRUE(clicked) << "waited for the click on Yes";
    if (box->isVisible())
      box->reject();
  });
  answer = QMessageBox::question(Frame(), QStringLiteral("Velmora"), QStringLiteral("Disconnect?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  EXPECT_EQ(answer, QMessageBox::Yes);
  m_App->EndBusy();
  graph->viewport()->removeEventFilter(&counter);
  EXPECT_TRUE(QTest::qWaitFor([note] { return !note->isVisible(); }, kEventWaitMs))
      << "waited for the note to go when the computation ended";
}

// A click refused during a computation shuts no shortcut out for long:
// with nothing typed, Ctrl+O opens the open dialog as soon as the
// computation has returned, and Esc during the computation ends what the
// click shut out, so Ctrl+O typed then waits for the computation as any
// command does.
TEST_F(CloseWindowsTest, CtrlOAfterAClickRefusedDuringAComputationOpensTheDialog) {
  CQelView* graph = nullptr;
  CQelDoc* doc = OpenModified(&graph);
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(false);
  int asked = 0;
  SetImportPathAsker([&asked](const std::string&, const std::string&) {
    ++asked;
    return std::string(); // Cancel
  });
  auto* note = Frame()->statusBar()->findChild<QLabel*>(QStringLiteral("CloseNote"));
  ASSERT_NE(note, nullptr);
  QWindow* window = Frame()->windowHandle();
  const struct {
    const char* what;
    bool esc;         // Esc during the computation, after the click
    bool ctrlODuring; // Ctrl+O typed during the computation, else after it
    QString meanwhile;
  } cases[] = {
      {"nothing typed: Ctrl+O once the computation has returned", false, false,
       QStringLiteral("The click was not carried out: Velmora is calculating (Esc stops).")},
      {"Esc during the computation, then Ctrl+O", true, true,
       QStringLiteral("Carried out when the calculation ends.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asked = 0;
    // The keys go to the graph window, not to the spot clicked.
    graph->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, kEventWaitMs))
        << "nothing took the focus";
    ASSERT_NE(QApplication::focusWidget(), graph->viewport());
    const QPoint page = graph->viewport()->mapTo(Frame(), graph->viewport()->rect().center());
    m_App->BeginBusy();
    QString said;
    EXPECT_TRUE(InputDuringAComputation([&] {
      QTest::mouseClick(window, Qt::LeftButton, {}, page);
      if (c.esc)
        QTest::keyClick(window, Qt::Key_Escape);
      if (c.ctrlODuring)
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
      said = note->isVisible() ? note->text() : QString();
    })) << "waited for the input to be made";
    EXPECT_EQ(said.toStdString(), c.meanwhile.toStdString());
    EXPECT_EQ(asked, 0) << "the open dialog came during the computation";
    if (c.esc) {
      EXPECT_EQ(m_App->GetCancelFlag(), 1) << "Esc did not stop the computation";
    }
    m_App->EndBusy();
    if (!c.ctrlODuring)
      QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked > 0; }, kEventWaitMs))
        << "Ctrl+O never opened the dialog; the status bar says "
        << Frame()->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(asked, 1);
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// The Window menu names both keys of Close Window, and Ctrl+W on a results
// window brings the graph window of those results forward.
TEST_F(CloseWindowsTest, CloseWindowShowsBothKeysAndAResultsWindowGivesWayToItsGraph) {
  QAction* closeWindow = Frame()->Command(ID_WINDOW_CLOSE);
  ASSERT_NE(closeWindow, nullptr);
  EXPECT_EQ(closeWindow->text(), QStringLiteral("&Close Window\tCtrl+W, Ctrl+F4"));
  EXPECT_EQ(closeWindow->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)}));
  // A first document before the one whose results are shown.
  const std::string first = (m_Dir / "first.qel").string();
  WriteRecording(first);
  ASSERT_TRUE(m_App->OpenDocumentFile(first));
  CQelView* graph = nullptr;
  OpenModified(&graph);
  ASSERT_NE(graph, nullptr);
  graph->ShowNumericalResults();
  Settle();
  QMdiSubWindow* results = Frame()->MdiArea()->activeSubWindow();
  ASSERT_NE(results, WindowOf(graph));
  ASSERT_EQ(Windows().size(), 4);
  QTest::keyClick(Frame(), Qt::Key_W, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(Windows().size(), 3);
  EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), WindowOf(graph));
  Picture("results_closed_graph_in_front.png");
}

// Each tab closes its window; after Tile Vertically each window has its
// title and close box, and the Window menu brings the tabs back.
TEST_F(CloseWindowsTest, TabsAndTiledWindowsCloseTheirWindow) {
  CQelView* graph = nullptr;
  CQelDoc* doc = OpenModified(&graph);
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(false);
  auto* tabs = Frame()->MdiArea()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  const int graphTab = static_cast<int>(Windows().indexOf(WindowOf(graph)));
  QWidget* button = tabs->tabButton(graphTab, QTabBar::RightSide);
  if (!button)
    button = tabs->tabButton(graphTab, QTabBar::LeftSide);
  ASSERT_NE(button, nullptr) << "the tab has a close button";
  Picture("tabs_with_close_buttons.png");
  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
  ASSERT_EQ(Windows().size(), 1);
  EXPECT_EQ(Windows().front(), DataWindow());

  // Two graph windows beside the data window, tiled.
  m_App->OnNewGraphWindow();
  m_App->OnNewGraphWindow();
  Settle();
  ASSERT_EQ(Windows().size(), 3);
  ASSERT_TRUE(Frame()->RunCommand(ID_WINDOW_TILE_VERT));
  Settle();
  for (QMdiSubWindow* sub : Windows()) {
    SCOPED_TRACE(sub->windowTitle().toStdString());
    EXPECT_FALSE(sub->windowTitle().isEmpty());
    EXPECT_FALSE(sub->windowFlags() & Qt::FramelessWindowHint);
    // The view lies below the title bar.
    EXPECT_GE(sub->widget()->geometry().top(),
              sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) - 2);
  }
  Picture("tiled_windows.png");
  QMdiSubWindow* last = Windows().back();
  const QString closedTitle = last->windowTitle();
  // Over the close box first: the window marks the part under the pointer.
  QTest::mouseMove(last, CloseBox(last));
  QTest::mouseClick(last, Qt::LeftButton, {}, CloseBox(last));
  Settle();
  ASSERT_EQ(Windows().size(), 2) << "the close box closes its window";
  for (QMdiSubWindow* sub : Windows())
    EXPECT_NE(sub->windowTitle(), closedTitle);
  // The tabs again, each with its close button.
  ASSERT_TRUE(Frame()->RunCommand(ID_WINDOW_TABS));
  Settle();
  EXPECT_EQ(Frame()->MdiArea()->viewMode(), QMdiArea::TabbedView);
  tabs = Frame()->MdiArea()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_TRUE(Frame()->MdiArea()->activeSubWindow()->isMaximized());
  EXPECT_TRUE(tabs->tabButton(0, QTabBar::RightSide) || tabs->tabButton(0, QTabBar::LeftSide));
  Picture("tabs_again.png");
  EXPECT_FALSE(Frame()->RunCommand(ID_WINDOW_TABS)) << "offered only while the windows are tiled";
  EXPECT_TRUE(m_Shown.empty());
}

// Whichever window of a modified document closes last, it asks as the data
// window does, and the document goes with it only after the answer.
TEST_F(CloseWindowsTest, TheLastWindowOfAModifiedDocumentAsksWhateverItsKind) {
  const struct {
    const char* kind;
    std::function<QWidget*(CQelDoc*, CQelView*)> open; // the window left last
  } cases[] = {
      {"graph window", [](CQelDoc*, CQelView* graph) -> QWidget* { return graph; }},
      {"1D viewer", [this](CQelDoc* doc, CQelView* graph) -> QWidget* {
         WindowOf(graph)->close();
         return Open1DViewer(doc, &m_App->Shell());
       }},
      // The results window goes with its graph window: it keeps nothing open.
      {"graph window with its results window", [](CQelDoc*, CQelView* graph) -> QWidget* {
         graph->OnCommand(CQelView::kResultsWindowCommand);
         return graph;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CQelView* graph = nullptr;
    CQelDoc* doc = OpenModified(&graph);
    ASSERT_NE(doc, nullptr);
    m_Shown.clear();
    QMdiSubWindow* last = WindowOf(c.open(doc, graph));
    ASSERT_NE(last, nullptr);
    Settle();
    // The data window closes first: another window still holds the document.
    DataWindow()->close();
    Settle();
    const qsizetype left = Windows().size();
    ASSERT_GE(left, 1);
    EXPECT_TRUE(m_Shown.empty());

    m_Answer = kAnswerCancel;
    last->close();
    Settle();
    EXPECT_EQ(Questions(), 1);
    ASSERT_EQ(Windows().size(), left) << "Cancel keeps the window";
    EXPECT_TRUE(m_App->IsValidDocument(doc));
    Picture("last_window_cancelled.png");
    m_Answer = kAnswerNo;
    last->close();
    Settle();
    EXPECT_EQ(Questions(), 2);
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_FALSE(m_App->IsValidDocument(doc)) << "the document goes with its last window";
    EXPECT_TRUE(m_App->OpenDocuments().empty());
  }
}

// A new document holding data that no file holds (merged files, variables
// pasted or made by a script) is asked about at quit like a modified one;
// an empty new document is not.
TEST_F(CloseWindowsTest, QuitAsksForANewDocumentThatHoldsData) {
  const std::string second = (m_Dir / "rec2.qel").string();
  WriteRecording(second);
  const struct {
    const char* made;
    std::function<void()> make;
    bool asks;
  } cases[] = {
      {"merged files", [&] {
         GetAppServices().MergeFileList() = {m_Path, second};
         m_App->m_NewDocument();
         GetAppServices().MergeFileList().clear();
       }, true},
      {"a variable pasted into a new document", [this] {
         m_App->m_NewDocument();
         CQelDoc* doc = m_App->GetActiveDoc();
         ASSERT_NE(doc, nullptr);
         EXPECT_EQ(PasteTimestamps(*doc, 0, "pasted\r\n0.5\r\n1.5").m_NewVariables, 1);
       }, true},
      {"a script's new document with variables", [this] {
         m_App->RunScriptText("d = NewDocument(1000)\nd.made = NewEvent(d, 3)\nd.spans = NewIntEvent(d, 2)\n");
         QApplication::processEvents();
       }, true},
      // Last: with nothing to ask, the program ends.
      {"an empty new document", [this] { m_App->m_NewDocument(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    m_Shown.clear();
    c.make();
    Settle();
    CQelDoc* doc = m_App->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    const std::string question = "Save changes to " + doc->GetTitle() + "?";
    m_Answer = kAnswerCancel;
    if (c.asks)
      Picture((std::string("quit_asks_") + (c.made[0] == 'm' ? "merged" : c.made[2] == 's' ? "script" : "added") +
               ".png")
                  .c_str());
    const bool closed = Frame()->close();
    EXPECT_EQ(std::count(m_Shown.begin(), m_Shown.end(), question), c.asks ? 1 : 0);
    EXPECT_EQ(closed, false == c.asks) << "Cancel keeps the program and the document";
    if (closed)
      return;
    EXPECT_TRUE(m_App->IsValidDocument(doc));
    m_Answer = kAnswerNo;
    EXPECT_TRUE(CloseDocumentWindows(*m_App, doc, Frame()));
    Settle();
  }
}

// A script that changes the data of a saved document (appends to one of its
// variables, assigns to it, sets its end or its frequency) leaves an edit to
// save: closing asks.
TEST_F(CloseWindowsTest, AScriptsChangeToADocumentsVariableIsAnEditToSave) {
  const char* scripts[] = {
      "d = GetActiveDocument()\nAddTimestamp(d.steady, 9.9)\n",
      "d = GetActiveDocument()\nAddInterval(d.AllFile, 11, 12)\n",
      "d = GetActiveDocument()\nd.early = d.steady\n",
      "d = GetActiveDocument()\nSetDocEndTime(d, 20)\n",
      "d = GetActiveDocument()\nSetDocTimestampFrequency(d, 2000)\n",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    CQelDoc* doc = m_App->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsModified());
    const std::string question = "Save changes to " + doc->GetTitle() + "?";
    m_App->RunScriptText(script);
    Settle();
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
    EXPECT_TRUE(doc->IsModified());
    m_Shown.clear();
    m_Answer = kAnswerNo;
    EXPECT_TRUE(CloseDocumentWindows(*m_App, doc, Frame()));
    Settle();
    EXPECT_EQ(std::count(m_Shown.begin(), m_Shown.end(), question), 1);
    m_Shown.clear();
  }
}

// File > Open, Recent Files and another spelling of an open file's path bring
// the open document forward; no second document is made.
TEST_F(CloseWindowsTest, OpeningAnOpenFileBringsItsDocumentForward) {
  CQelView* graph = nullptr;
  CQelDoc* doc = OpenModified(&graph);
  ASSERT_NE(doc, nullptr);
  QMenu* recent = nullptr;
  for (QMenu* menu : Frame()->menuBar()->findChildren<QMenu*>())
    if (menu->title() == QStringLiteral("Recent Files"))
      recent = menu;
  ASSERT_NE(recent, nullptr);
  const std::string spelledOtherwise = (m_Dir / "." / "rec.qel").string();
  SetImportPathAsker([this](const std::string&, const std::string&) { return m_Path; });
  const struct {
    const char* road;
    std::function<void()> open;
  } roads[] = {
      {"File > Open", [this] { ASSERT_TRUE(Frame()->RunCommand(ID_FILE_OPEN)); }},
      {"Recent Files", [recent] {
         Q_EMIT recent->aboutToShow();
         ASSERT_FALSE(recent->actions().isEmpty());
         recent->actions().front()->trigger();
       }},
      {"another spelling", [this, spelledOtherwise] { EXPECT_TRUE(m_App->OpenDocumentFile(spelledOtherwise)); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    Frame()->MdiArea()->setActiveSubWindow(WindowOf(graph));
    road.open();
    Settle();
    EXPECT_EQ(m_App->OpenDocuments().size(), 1u);
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), DataWindow()) << "the data window comes forward";
    EXPECT_TRUE(doc->IsModified()) << "the edits are kept";
  }
  Picture("open_again_brought_forward.png");
  EXPECT_TRUE(m_Shown.empty());
}

// Ctrl+S on an imported recording, and Yes to the quit question, open Save
// As with the recording's name as a .qel file beside it; the recording is
// never written over.
TEST_F(CloseWindowsTest, SaveOfARecordingWithoutAQelFileOpensSaveAs) {
  PlxTestFile plx;
  plx.dsp = {{"Left", 1, 20}};
  plx.Spike(100, 1, 1, {1, 2, 3});
  plx.Spike(200, 1, 2, {4, 5, 6});
  const std::string recording = (m_Dir / "recording.plx").string();
  plx.Build().WriteTo(recording);
  const auto recordingBytes = fs::file_size(recording);
  ASSERT_TRUE(m_App->OpenDocumentFile(recording));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(true);
  const QString proposed = QString::fromStdString((m_Dir / "recording.qel").string());

  // The quit question's Yes: Save As, cancelled, keeps the program open.
  int dialogs = 0;
  OverNextDialog([&](QDialog& dialog) {
    ++dialogs;
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(files->selectedFiles().value(0), proposed);
  });
  m_Answer = kAnswerYes;
  EXPECT_FALSE(Frame()->close());
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(Frame()->isVisible());
  EXPECT_FALSE(fs::exists(proposed.toStdString()));

  // Ctrl+S: Save As with the same proposal; accepted, the .qel is written.
  Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
  OverNextDialog([&](QDialog& dialog) {
    ++dialogs;
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->selectedFiles().value(0), proposed);
    dialog.grab().save(QString::fromStdString(GuiTestOutputDir() + "/save_as_of_recording.png"));
    dialog.accept();
  });
  QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(fs::exists(proposed.toStdString()));
  EXPECT_EQ(doc->GetPathName(), proposed.toStdString());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(fs::file_size(recording), recordingBytes);
}

} // namespace
