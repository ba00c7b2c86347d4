// A document's windows: its data window comes back after it was closed
// beside a graph window; tiled windows show the part of their titles that
// tells them apart and carry the program's icon; an analysis that is
// refused, or has no variable to compute, leaves no empty page; the Scripts
// pane shows a script copied into its folder while the program runs.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/Block.h"
#include "document/DocViews.h"
#include "app/ControlGrid.h"
#include "app/ControlPanel.h"
#include "app/MyTreeCtrlAn.h"
#include "app/TemplateTreeCtrl.h"
#include "app/DataFileOpening.h"
#include "app/MainFrame.h"
#include "app/ScriptTreeCtrl.h"
#include "app/TemplateTreeCtrl.h"
#include "graphics/DRect.h"
#include "graphics/Page.h"
#include "platform/Options.h"
#include "platform/Reporting.h"
#include "views/data/DataChildFrame.h"
#include "viewers/oned/OneDView.h"
#include "widgets/ChildFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

class WindowsOfADocumentTest : public GraphViewTest {
protected:
  void TearDown() override {
    SetImportPathAsker({});
    GraphViewTest::TearDown();
  }
  CDataChildFrame* DataWindow() const {
    for (QMdiSubWindow* sub : Windows())
      if (auto* data = qobject_cast<CDataChildFrame*>(sub))
        return data;
    return nullptr;
  }
  static std::vector<std::string> ResultNames(const CBlock& block) {
    std::vector<std::string> names;
    for (const CPar* result : block.m_Results)
      names.push_back(result ? result->m_Name : std::string());
    return names;
  }
  // The main window has the keys, and the recording's Rate Histograms a
  // window of their own; the Parameters pane.
  void OpenRateHistogramsInFront(CQelDoc*& doc, CQelView*& graph, CControlGrid*& grid) {
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
    OpenRateHistograms(doc, graph);
    ASSERT_NE(graph, nullptr);
    Settle();
    grid = m_App->m_pParGrid.data();
    ASSERT_NE(grid, nullptr);
  }
  // The windows tiled side by side.
  void Tile() {
    ASSERT_TRUE(Frame()->RunCommand(ID_WINDOW_TILE_VERT));
    Settle();
  }
  // Where a click brings a tiled window forward, in the main window: the
  // middle of its title bar, between the icon and the buttons.
  QPoint TitleBarMiddle(QMdiSubWindow* sub) const {
    const int titleHeight = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    return sub->mapTo(Frame(), QPoint(sub->width() / 2, titleHeight / 2 + 2));
  }
  // The page's header says the date and the time it is drawn at. A picture
  // of the window compared with one drawn later may fall in another second
  // (or day): the page of such a comparison leaves the clock out.
  static void LeaveTheClockOffThePage(CQelView* graph) {
    CPage* page = graph->Page();
    for (std::string* text : {&page->m_HeaderLeft, &page->m_HeaderCenter, &page->m_HeaderRight,
                              &page->m_FooterLeft, &page->m_FooterCenter, &page->m_FooterRight})
      if (text->find("<Date>") != std::string::npos || text->find("<Time>") != std::string::npos)
        text->clear();
    graph->viewport()->update();
  }
  void Picture(const char* name) const {
    QApplication::processEvents();
    EXPECT_TRUE(Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name)));
  }
  void TemplateGoesToTheWindowInFrontAfterACancelledDialog(bool tiled);
};

// Closed beside a graph window, the data window comes back from File > Open
// of its file and from Window > Data Window, with the document's edits.
TEST_F(WindowsOfADocumentTest, TheDataWindowComesBackAfterItWasClosedBesideAGraphWindow) {
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  OpenRateHistograms(doc, graph);
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(true);
  Settle();
  SetImportPathAsker([this](const std::string&, const std::string&) { return m_Path; });
  const struct {
    const char* road;
    int command;
  } roads[] = {{"File > Open", ID_FILE_OPEN}, {"Window > Data Window", ID_WINDOW_DATA}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    ASSERT_NE(DataWindow(), nullptr);
    Frame()->MdiArea()->setActiveSubWindow(DataWindow());
    ASSERT_TRUE(Frame()->RunCommand(ID_WINDOW_CLOSE));
    Settle();
    ASSERT_EQ(DataWindow(), nullptr);
    ASSERT_EQ(Windows().size(), 1) << "the graph window stays";
    Picture("data_window_closed.png");
    EXPECT_TRUE(Frame()->RunCommand(road.command));
    Settle();
    CDataChildFrame* data = DataWindow();
    ASSERT_NE(data, nullptr) << "the data window is back";
    EXPECT_EQ(data->Document(), doc);
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), data);
    EXPECT_NE(data->Sheet(0), nullptr) << "with its variables";
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_EQ(m_App->OpenDocuments().size(), 1u) << "the file is not read a second time";
    EXPECT_TRUE(doc->IsModified()) << "the edits are kept";
    // Asked again with the data window in place: no second one.
    EXPECT_TRUE(Frame()->RunCommand(road.command));
    Settle();
    EXPECT_EQ(Windows().size(), 2);
  }
  Picture("data_window_back.png");
  EXPECT_TRUE(m_Shown.empty());
}

// Tiled, the windows of a document with a long name keep the part of their
// titles that tells them apart, and carry the program's icon, as dialogs do.
TEST_F(WindowsOfADocumentTest, TiledTitlesKeepTheirOwnPartAndTheProgramsIcon) {
  m_Path = (m_Dir / "opx141spl_left_motor_cortex_four_tetrodes_session_2023_04.qel").string();
  WriteRecording(m_Path);
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  OpenRateHistograms(doc, graph);
  ASSERT_NE(doc, nullptr);
  m_App->OnNewGraphWindow();
  m_App->OnNewGraphWindow();
  Settle();
  ASSERT_EQ(Windows().size(), 4);
  // A main window narrower than the four tiled titles.
  Frame()->setGeometry(10, 10, 1000, 700);
  Settle();
  ASSERT_NO_FATAL_FAILURE(Tile());
  Picture("tiled_titles.png");
  std::set<QString> shown;
  for (QMdiSubWindow* sub : Windows()) {
    auto* frame = qobject_cast<CChildFrame*>(sub);
    ASSERT_NE(frame, nullptr);
    const QString title = frame->windowTitle();
    SCOPED_TRACE(title.toStdString());
    const QString own = title.mid(title.lastIndexOf(QStringLiteral(": ")));
    ASSERT_GT(own.size(), 2);
    EXPECT_NE(frame->ShownTitle(), title) << "the tiled window is too narrow for the whole title";
    EXPECT_TRUE(frame->ShownTitle().endsWith(own)) << frame->ShownTitle().toStdString();
    shown.insert(frame->ShownTitle());
    EXPECT_FALSE(frame->windowIcon().isNull());
    EXPECT_EQ(frame->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  }
  EXPECT_EQ(shown.size(), 4u) << "every title bar tells its window apart";
  EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the program has an icon of its own";
  QDialog dialog(Frame());
  EXPECT_EQ(dialog.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());

  // The rule itself: the name gives way in its middle; too narrow for the
  // name, a little of it stays before the window's own part.
  const QFontMetrics metrics(Frame()->font());
  const QString title = QStringLiteral("opx141spl_left_motor_cortex_session.qel: Graphs12");
  EXPECT_EQ(ElideWindowTitle(title, metrics, 2000), title);
  const QString half = ElideWindowTitle(title, metrics, metrics.horizontalAdvance(title) / 2);
  EXPECT_TRUE(half.startsWith(QStringLiteral("opx"))) << half.toStdString();
  EXPECT_TRUE(half.endsWith(QStringLiteral(".qel: Graphs12")) || half.endsWith(QStringLiteral(": Graphs12")))
      << half.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(half), metrics.horizontalAdvance(title) / 2);
  const QString narrow = ElideWindowTitle(title, metrics, metrics.horizontalAdvance(QStringLiteral(": Graphs12")));
  EXPECT_TRUE(narrow.endsWith(QStringLiteral(": Graphs12")) && narrow.size() > QStringLiteral("…: Graphs12").size())
      << narrow.toStdString();
}

// An analysis refused for its input says why and leaves no page behind; one
// OK'd with no variable selected says which variables it takes, and leaves
// none either.
TEST_F(WindowsOfADocumentTest, ARefusedAnalysisLeavesNoPage) {
  m_Path = (m_Dir / "signal.qel").string();
  WriteSignalAndSpikes(m_Path);
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  Settle();
  const struct {
    const char* what;
    AnalysisType type;
    std::vector<std::string> selected;
    std::string says;
  } cases[] = {
      {"a signal alone", AnalysisType::Autocorrelogram, {"FP01"},
       "Autocorrelograms: the analysis takes timestamped variables only.\n'FP01' is a continuous variable."},
      {"nothing selected", AnalysisType::Autocorrelogram, {},
       "Autocorrelograms: no variables are selected.\nSelect the timestamped variables to analyze in the "
       "Variables sheet of the data window."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto* list : {&doc->m_Neurons, &doc->m_Continuous, &doc->m_Events})
      for (CPar* var : *list)
        var->m_Selected = std::count(c.selected.begin(), c.selected.end(), var->m_Name) ? 1 : 0;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    m_Shown.clear();
    m_App->SelectAnalysis(doc, AnalysisTypeNumber(c.type));
    Settle();
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown.front(), c.says);
    EXPECT_EQ(Windows().size(), 1) << "an empty page stayed behind the box";
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), DataWindow());
    Picture("refused_analysis_no_page.png");
  }
  // A spike train is drawn as before.
  doc->m_Neurons.front()->m_Selected = 1;
  doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  m_Shown.clear();
  m_App->SelectAnalysis(doc, AnalysisTypeNumber(AnalysisType::Autocorrelogram));
  Settle();
  EXPECT_EQ(Windows().size(), 2);
  ASSERT_NE(ActiveGraph(), nullptr);
  EXPECT_FALSE(ActiveGraph()->Block()->m_Results.empty());
}

// A template double-clicked in the Templates pane onto a document without
// the variables it takes says why and leaves no empty page either.
TEST_F(WindowsOfADocumentTest, ARefusedTemplateFromTheTemplatesPaneLeavesNoPage) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  for (CPar* var : doc->m_Neurons)
    var->m_Selected = 0;
  doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  const int type = AnalysisTypeNumber(AnalysisType::Autocorrelogram);
  const fs::path folder = GetCoreOptions().m_TemplateDir;
  fs::copy_file(folder / "Default" / (std::string(GetAnalysisShortName(type)) + ".qtp"), folder / "Refused.qtp",
                fs::copy_options::overwrite_existing);
  CShortcutListDockBar* panel = Frame()->ShortcutBar();
  ASSERT_NE(panel, nullptr);
  panel->SelectPane(CShortcutListDockBar::kTemplatesPane);
  CTemplateTreeCtrl* tree = panel->TemplateTree();
  ASSERT_NE(tree, nullptr);
  tree->OnRefresh();
  Settle();
  QStandardItem* item = nullptr;
  for (int r = 0; tree->RootItem() && r < tree->RootItem()->rowCount(); ++r)
    if (tree->RootItem()->child(r)->text().contains(QStringLiteral("Refused")))
      item = tree->RootItem()->child(r);
  ASSERT_NE(item, nullptr);
  tree->scrollTo(item->index());
  const QPoint at = tree->visualRect(item->index()).center();
  m_Shown.clear();
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  Settle();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.front().rfind("Autocorrelograms: no variables are selected.", 0), 0u) << m_Shown.front();
  EXPECT_EQ(Windows().size(), 1) << "an empty page stayed behind the box";
  Picture("refused_template_no_page.png");
}

// A refused analysis into a graph window that shows a page leaves that page
// as it was, as Esc does; one that closes the window made for it brings the
// window the user started from forward again.
TEST_F(WindowsOfADocumentTest, ARefusedAnalysisKeepsThePageAndTheWindowInFront) {
  m_Path = (m_Dir / "signal.qel").string();
  WriteSignalAndSpikes(m_Path);
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  const auto select = [doc](const char* name) {
    for (auto* list : {&doc->m_Neurons, &doc->m_Continuous, &doc->m_Events})
      for (CPar* var : *list)
        var->m_Selected = var->m_Name == name ? 1 : 0;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  };
  const int isi = AnalysisTypeNumber(AnalysisType::IntervalHistogram);
  const int acg = AnalysisTypeNumber(AnalysisType::Autocorrelogram);

  // A new window refused from the data window and from the 1D viewer.
  select("FP01");
  QWidget* viewer = Open1DViewer(doc, &m_App->Shell());
  ASSERT_NE(viewer, nullptr);
  Settle();
  QMdiSubWindow* viewerWindow = nullptr;
  for (QMdiSubWindow* sub : Windows())
    if (sub->isAncestorOf(viewer))
      viewerWindow = sub;
  ASSERT_NE(viewerWindow, nullptr);
  for (QMdiSubWindow* start : {static_cast<QMdiSubWindow*>(DataWindow()), viewerWindow}) {
    SCOPED_TRACE(start->windowTitle().toStdString());
    Frame()->MdiArea()->setActiveSubWindow(start);
    Settle();
    m_Shown.clear();
    m_App->SelectAnalysis(doc, acg);
    Settle();
    EXPECT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(Windows().size(), 2) << "no empty page stays behind the box";
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), start) << "the window the user started from comes forward";
  }

  // Interspike intervals of the spike train in a graph window, then
  // autocorrelograms of the signal alone into it: refused, the page stays.
  select("sig001a");
  m_App->SelectAnalysis(doc, isi);
  Settle();
  CQelView* graph = ActiveGraph();
  ASSERT_NE(graph, nullptr);
  const std::vector<std::string> before = ResultNames(*graph->Block());
  ASSERT_FALSE(before.empty());
  // The signal ticked instead in the data window, the graph window behind it.
  Frame()->MdiArea()->setActiveSubWindow(DataWindow());
  Settle();
  select("FP01");
  m_Shown.clear();
  doc->UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
  Settle();
  m_App->SelectAnalysis(doc, acg);
  Settle();
  EXPECT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(ActiveGraph(), graph);
  EXPECT_EQ(graph->Block()->m_Type, isi) << "the refused analysis left its own page";
  EXPECT_EQ(ResultNames(*graph->Block()), before);
  EXPECT_EQ(m_Shown.size(), 1u) << "the page put back is drawn as it was, not computed again";
  Picture("refused_analysis_keeps_the_page.png");
}

// Ticks in the data window that leave a graph window's analysis nothing it
// takes (interspike intervals of a signal alone): the box says why, once,
// and the graph window keeps its page, as the analysis button does.
TEST_F(WindowsOfADocumentTest, TicksTheAnalysisRefusesLeaveThePage) {
  m_Path = (m_Dir / "signal.qel").string();
  WriteSignalAndSpikes(m_Path);
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  const auto select = [doc](const char* name) {
    for (auto* list : {&doc->m_Neurons, &doc->m_Continuous, &doc->m_Events})
      for (CPar* var : *list)
        var->m_Selected = var->m_Name == name ? 1 : 0;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  };
  select("sig001a");
  m_App->SelectAnalysis(doc, AnalysisTypeNumber(AnalysisType::IntervalHistogram));
  Settle();
  CQelView* graph = ActiveGraph();
  ASSERT_NE(graph, nullptr);
  const std::vector<CPar*> results = graph->Block()->m_Results;
  const std::vector<std::string> before = ResultNames(*graph->Block());
  ASSERT_FALSE(before.empty());

  // The signal ticked, the spike train unticked: the window draws again.
  m_Shown.clear();
  select("FP01");
  doc->UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
  graph->viewport()->repaint();
  Settle();
  ASSERT_EQ(m_Shown.size(), 1u) << "the refusal was not said";
  EXPECT_EQ(m_Shown.front().rfind("Interspike Interval Histograms: the analysis takes timestamped variables only.", 0),
            0u)
      << m_Shown.front();
  EXPECT_EQ(ResultNames(*graph->Block()), before) << "the page went";
  EXPECT_EQ(graph->Block()->m_Results, results);
  graph->viewport()->repaint();
  Settle();
  EXPECT_EQ(m_Shown.size(), 1u) << "the page given back is drawn, not computed again";
  Picture("refused_ticks_keep_the_page.png");
}

// While the box of a refused computation waits for its OK, the graph window
// shows the page it keeps, not a grey area: ticks in the data window that
// leave the analysis nothing it takes, and a range it refuses applied with
// F5 in the Parameters pane. The window is grabbed while the box is up.
TEST_F(WindowsOfADocumentTest, TheRefusalBoxStandsOverThePage) {
  m_Path = (m_Dir / "signal.qel").string();
  WriteSignalAndSpikes(m_Path);
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  const auto select = [doc](const char* name) {
    for (auto* list : {&doc->m_Neurons, &doc->m_Continuous, &doc->m_Events})
      for (CPar* var : *list)
        var->m_Selected = var->m_Name == name ? 1 : 0;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  };
  select("sig001a");
  m_App->SelectAnalysis(doc, AnalysisTypeNumber(AnalysisType::IntervalHistogram));
  Settle();
  CQelView* graph = ActiveGraph();
  ASSERT_NE(graph, nullptr);
  LeaveTheClockOffThePage(graph);
  graph->OnActivateView();
  CControlGrid* grid = m_App->m_pParGrid.data();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->Core().Element(), graph->Block());

  struct Road {
    const char* name;
    const char* refusal; // how the box's text begins
    std::function<void()> refuse;
  };
  const Road roads[] = {
      {"ticks in the data window", "Interspike Interval Histograms: the analysis takes timestamped variables only.",
       [&] {
         select("FP01");
         doc->UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
         graph->viewport()->repaint();
       }},
      {"F5 in the Parameters pane", "Interspike Interval Histogram: Invalid Min, Max Interval",
       [&] {
         grid->Core().SetCellText(grid->FindParam("Max interval (sec)") + 1, "-1");
         grid->setFocus();
         QTest::keyClick(grid, Qt::Key_F5);
       }},
  };
  SetMessageBoxHook({});
  int picture = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    Settle();
    const std::vector<CPar*> results = graph->Block()->m_Results;
    ASSERT_FALSE(results.empty());
    const QImage page = graph->grab().toImage();
    QImage underBox;
    QString said;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box)
        return;
      watch.stop();
      said = box->text();
      underBox = graph->grab().toImage();
      Frame()->grab().save(
          QString::fromStdString(GuiTestOutputDir() + "/refusal_box_over_the_page_" + std::to_string(picture) + ".png"));
      underBox.save(QString::fromStdString(GuiTestOutputDir() + "/refusal_box_page_under_it_" +
                                           std::to_string(picture) + ".png"));
      ++picture;
      box->button(QMessageBox::Ok)->click();
    });
    watch.start();
    road.refuse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !underBox.isNull() && !QApplication::activeModalWidget(); }, kEventWaitMs))
        << "waited for the refusal's box and its OK";
    EXPECT_TRUE(said.startsWith(QString::fromLatin1(road.refusal))) << said.toStdString();
    EXPECT_EQ(underBox, page) << "the window did not show its page while the box was up";
    Settle();
    EXPECT_EQ(graph->Block()->m_Results, results) << "the page went";
    EXPECT_EQ(graph->grab().toImage(), page);
    // The tick road ends where it began.
    select("sig001a");
    doc->UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
    graph->viewport()->repaint();
    Settle();
  }
}

// While the box of a refused computation waits, the status bar says that
// the box waits for an answer, not that the calculation runs (Esc answers
// the box); once it is answered, the status is the idle one again. The
// refusal comes from a bin the Rate Histograms refuse, applied with F5.
TEST_F(WindowsOfADocumentTest, WhileARefusalsBoxWaitsTheStatusSaysSo) {
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  CControlGrid* grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenRateHistogramsInFront(doc, graph, grid));
  graph->OnActivateView();
  ASSERT_EQ(grid->Core().Element(), graph->Block());
  SetMessageBoxHook({});
  const QString boxWaits = QStringLiteral("Velmora waits for an answer in the box.");
  QString said;
  QString status;
  QStringList panes;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || QGuiApplication::focusWindow() != box->windowHandle())
      return;
    // As the status bar shows it when the idle panes have had their turn.
    Frame()->UpdateStatusPanes();
    watch.stop();
    said = box->text();
    status = Frame()->statusBar()->currentMessage();
    Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/status_while_refusal_box_waits.png"));
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
  });
  watch.start();
  grid->Core().SetCellText(grid->FindParam("Bin (sec)") + 1, "0");
  grid->setFocus();
  QTest::keyClick(Frame()->windowHandle(), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty() && !QApplication::activeModalWidget(); }, kEventWaitMs))
      << "waited for the refusal's box and its answer";
  EXPECT_TRUE(said.contains(QStringLiteral("Invalid Bin"))) << said.toStdString();
  EXPECT_EQ(status.toStdString(), boxWaits.toStdString());
  Settle();
  Frame()->UpdateStatusPanes();
  EXPECT_EQ(Frame()->statusBar()->currentMessage().toStdString(), "Ready");
}

// A dialog opened while a cell of the Parameters pane was being edited
// (File > Open by its keys) and closed by Esc or by its close box gives the
// focus back to the pane: the value typed is the cell's, and F5 pressed next
// applies it with no click, in tabs and in tiled windows.
TEST_F(WindowsOfADocumentTest, AfterADialogClosesTheFocusIsBackInTheParametersPane) {
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  CControlGrid* grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenRateHistogramsInFront(doc, graph, grid));
  SetImportPathAsker({});
  QWindow* window = Frame()->windowHandle();
  enum class Closed { Esc, CloseBox };
  enum class Layout { Tabs, Tiled, Maximised };
  const struct {
    const char* what;
    Layout layout;
    Closed closed;
    const char* bin;
  } cases[] = {
      {"tabs, Esc", Layout::Tabs, Closed::Esc, "0.2"},
      {"tabs, the close box", Layout::Tabs, Closed::CloseBox, "0.3"},
      {"tiled, Esc", Layout::Tiled, Closed::Esc, "0.4"},
      {"tiled, the close box", Layout::Tiled, Closed::CloseBox, "0.5"},
      {"maximised, Esc", Layout::Maximised, Closed::Esc, "0.6"},
      {"maximised, the close box", Layout::Maximised, Closed::CloseBox, "0.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.layout != Layout::Tabs && Frame()->MdiArea()->viewMode() != QMdiArea::SubWindowView) {
      ASSERT_NO_FATAL_FAILURE(Tile());
    }
    for (QMdiSubWindow* sub : Windows())
      if (sub->isAncestorOf(graph)) {
        Frame()->MdiArea()->setActiveSubWindow(sub);
        if (c.layout == Layout::Maximised)
          sub->showMaximized();
      }
    Settle();
    graph->OnActivateView();
    ASSERT_EQ(grid->Core().Element(), graph->Block());
    // The cell's editor opened by a double-click, the value typed into it.
    const int row = grid->FindParam("Bin (sec)") + 1;
    ASSERT_GT(row, 0);
    const QModelIndex index = grid->CellIndex(row, 2);
    grid->scrollTo(index);
    QTest::mouseDClick(window, Qt::LeftButton, {}, grid->viewport()->mapTo(Frame(), grid->visualRect(index).center()));
    ASSERT_TRUE(grid->IsEditing()) << "no editor opened on the double-click";
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    for (const char* k = c.bin; *k; ++k)
      QTest::keyClick(window, *k);
    // Ctrl+O; the dialog, once it has the keys, closed as the row says.
    bool seen = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || QGuiApplication::focusWindow() != dialog->windowHandle())
        return;
      watch.stop();
      seen = true;
      if (c.closed == Closed::Esc)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
      else
        dialog->windowHandle()->close();
    });
    watch.start();
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen && !QApplication::activeModalWidget(); }, kEventWaitMs))
        << "the Open dialog did not open and close";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }, kEventWaitMs))
        << "the main window did not get the keys back";
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && (focus == grid || grid->isAncestorOf(focus)))
        << "the focus is in " << (focus ? focus->metaObject()->className() : "no widget");
    // F5 to the window that has the keys, as a keyboard's go.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F5);
    EXPECT_DOUBLE_EQ(GetParameterDouble(graph->Block()->m_Params, ParamName::kBinSec, 0.0), std::stod(c.bin))
        << "F5 did not apply the value typed";
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// "0.002" typed into the Parameters pane during a computation, then a click
// on the page, refused; once the computation has returned, Ctrl+O and Esc:
// the "5" typed then goes where the keys are, with no word that it was not
// carried out, and Enter and F5 apply what the pane shows then, not the
// value typed before the click unseen. The same with no dialog between.
TEST_F(WindowsOfADocumentTest, KeysAfterARefusedClickGoWhereTheFocusIsOnceTheComputationHasReturned) {
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  CControlGrid* grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenRateHistogramsInFront(doc, graph, grid));
  QWindow* window = Frame()->windowHandle();
  const std::string keysRefused =
      "The keys typed after a click that was not carried out were not carried out either: click where they go.";
  for (const bool dialogBetween : {true, false}) {
    SCOPED_TRACE(dialogBetween ? "the Open dialog between" : "no dialog between");
    graph->OnActivateView();
    Settle();
    ASSERT_EQ(grid->Core().Element(), graph->Block());
    const int row = grid->FindParam("Bin (sec)") + 1;
    ASSERT_GT(row, 0);
    const QModelIndex index = grid->CellIndex(row, 2);
    grid->scrollTo(index);
    QTest::mouseDClick(window, Qt::LeftButton, {}, grid->viewport()->mapTo(Frame(), grid->visualRect(index).center()));
    ASSERT_TRUE(grid->IsEditing()) << "no editor opened on the double-click";
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    const QPoint onThePage = graph->viewport()->mapTo(Frame(), graph->viewport()->rect().center());
    // The computation's pump gets the keys and the click.
    bool made = false;
    CProgressReporting progress;
    progress.Begin("A fetch");
    QTimer::singleShot(0, Frame(), [&] {
      for (const char* k = "0.002"; *k; ++k)
        QTest::keyClick(window, *k);
      QTest::mouseClick(window, Qt::LeftButton, {}, onThePage);
      made = true;
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          progress.IsCancelled();
          return made;
        },
        kEventWaitMs))
        << "the computation's pump never ran the input";
    progress.End();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_App->IsBusy(); }, kEventWaitMs));
    Settle();
    if (dialogBetween) {
      bool seen = false;
      QTimer watch;
      watch.setInterval(10);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || QGuiApplication::focusWindow() != dialog->windowHandle())
          return;
        watch.stop();
        seen = true;
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
      });
      watch.start();
      QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
      ASSERT_TRUE(QTest::qWaitFor([&] { return seen && !QApplication::activeModalWidget(); }, kEventWaitMs))
          << "the Open dialog did not open and close";
      ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }, kEventWaitMs))
          << "the main window did not get the keys back";
      Settle();
    }
    Frame()->statusBar()->clearMessage();
    QTest::keyClick(QGuiApplication::focusWindow(), '5');
    EXPECT_NE(Frame()->statusBar()->currentMessage().toStdString(), keysRefused);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    Settle();
    const std::string shown = grid->Core().Row(row).m_Value.m_Text;
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F5);
    Settle();
    const double applied = GetParameterDouble(graph->Block()->m_Params, ParamName::kBinSec, 0.0);
    EXPECT_NE(applied, 0.002) << "the value typed before the refused click was applied; the pane showed " << shown;
    EXPECT_NE(shown.find('5'), std::string::npos) << "the 5 typed after the computation is not in the pane";
    EXPECT_DOUBLE_EQ(applied, std::stod(shown)) << "F5 applied another value than the pane showed";
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// A tiled graph window whose computation (F5) loses the front meanwhile
// (the data window's title bar pressed while it computes) shows the page it
// computed once the computation ends, with no click: the screen holds what
// the window draws, at both sizes of the main window.
TEST_F(WindowsOfADocumentTest, ATiledGraphWindowThatLostTheFrontShowsThePageComputed) {
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  CControlGrid* grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenRateHistogramsInFront(doc, graph, grid));
  LeaveTheClockOffThePage(graph);
  QWindow* window = Frame()->windowHandle();
  // Every look of the computation at the events handles them.
  std::uint32_t now = 0;
  const auto clock = m_App->m_TickSource;
  m_App->m_TickSource = [&now] { return now += 250; };
  const struct {
    QSize size;
    const char* bin;
  } cases[] = {{QSize(1600, 1000), "0.2"}, {QSize(1366, 768), "0.05"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size.width());
    Frame()->resize(c.size);
    Settle();
    ASSERT_NO_FATAL_FAILURE(Tile());
    QMdiSubWindow* graphSub = nullptr;
    QMdiSubWindow* dataSub = nullptr;
    for (QMdiSubWindow* sub : Windows())
      (sub->isAncestorOf(graph) ? graphSub : dataSub) = sub;
    ASSERT_NE(graphSub, nullptr);
    ASSERT_NE(dataSub, nullptr);
    Frame()->MdiArea()->setActiveSubWindow(graphSub);
    Settle();
    graph->OnActivateView();
    ASSERT_EQ(grid->Core().Element(), graph->Block());
    grid->Core().SetCellText(grid->FindParam("Bin (sec)") + 1, c.bin);
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, kEventWaitMs));
    const QPoint title = TitleBarMiddle(dataSub);
    // The title bar is pressed at the computation's first look at the events.
    bool pressedWhileComputing = false;
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
      if (!m_App->IsCalculating())
        return;
      press.stop();
      pressedWhileComputing = true;
      QTest::mouseClick(window, Qt::LeftButton, {}, title);
    });
    press.start();
    QTest::keyClick(window, Qt::Key_F5);
    press.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_App->IsBusy(); }, kEventWaitMs));
    Settle();
    EXPECT_TRUE(pressedWhileComputing) << "the title bar was not pressed during the computation";
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), dataSub) << "the data window did not come forward";
    EXPECT_DOUBLE_EQ(GetParameterDouble(graph->Block()->m_Params, ParamName::kBinSec, 0.0), std::stod(c.bin));
    // What the screen shows of the window comes to be what the window draws
    // now, once the repaint asked for has been flushed.
    const QRect area(graph->viewport()->mapTo(Frame(), QPoint()), graph->viewport()->size());
    const auto screen = [&] {
      return window->screen()->grabWindow(Frame()->winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    };
    const auto drawn = [&] { return graph->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const bool shown = QTest::qWaitFor([&] { return screen() == drawn(); }, kEventWaitMs);
    EXPECT_TRUE(shown) << "the screen keeps another page than the one computed";
    if (!shown)
      drawn().save(QString::fromStdString(GuiTestOutputDir() + "/tiled_graph_lost_front_" +
                                          std::to_string(c.size.width()) + "_drawn.png"));
    screen().save(QString::fromStdString(GuiTestOutputDir() + "/tiled_graph_lost_front_" +
                                         std::to_string(c.size.width()) + ".png"));
  }
  m_App->m_TickSource = clock;
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// After a dialog the user cancelled, the active document and view are those
// of the window in front: a template double-clicked next goes to the data
// window in front, not to the graph window of the other document, in tabs
// and in tiled windows alike. Clicks and keys arrive through the windows,
// as the user's do.
void WindowsOfADocumentTest::TemplateGoesToTheWindowInFrontAfterACancelledDialog(bool tiled) {
  Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
  // Document A with a graph window; its page as the template "myACG".
  CQelDoc* a = nullptr;
  CQelView* graphA = nullptr;
  OpenRateHistograms(a, graphA);
  ASSERT_NE(graphA, nullptr);
  const fs::path templates = GetCoreOptions().m_TemplateDir;
  ASSERT_EQ(graphA->Block()->SaveTemplate((templates / "myACG.qtp").string().c_str(), 0, 0), 1);
  const std::string pageOfA = graphA->Block()->m_Name;
  // Document B, its data window in front.
  const std::string pathB = (m_Dir / "b.qel").string();
  WriteRecording(pathB);
  ASSERT_TRUE(m_App->OpenDocumentFile(pathB));
  CQelDoc* b = m_App->GetActiveDoc();
  ASSERT_NE(b, a);
  Settle();
  QMdiSubWindow* dataB = Frame()->MdiArea()->activeSubWindow();
  ASSERT_NE(dataB, nullptr);
  if (tiled) {
    ASSERT_NO_FATAL_FAILURE(Tile());
    ASSERT_EQ(Frame()->MdiArea()->viewMode(), QMdiArea::SubWindowView);
  }
  // The user goes to A's graph and back to B's data window by their tabs,
  // or tiled by their title bars.
  auto* tabs = Frame()->MdiArea()->findChild<QTabBar*>();
  const auto bringForward = [&](QMdiSubWindow* sub) {
    QPoint at;
    if (tiled) {
      at = TitleBarMiddle(sub);
    } else {
      ASSERT_NE(tabs, nullptr);
      const QRect tab = tabs->tabRect(static_cast<int>(Windows().indexOf(sub)));
      at = tabs->mapTo(Frame(), tab.center());
    }
    QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, at);
    Settle();
  };
  for (QMdiSubWindow* sub : Windows())
    if (sub->isAncestorOf(graphA))
      bringForward(sub);
  ASSERT_EQ(m_App->GetActiveDoc(), a);
  bringForward(dataB);
  ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), dataB);
  ASSERT_EQ(m_App->GetActiveDoc(), b);

  const auto doubleClick = [this](QTreeView* tree, const QModelIndex& index) {
    tree->scrollTo(index);
    const QPoint at = tree->viewport()->mapTo(Frame(), tree->visualRect(index).center());
    QTest::mouseDClick(Frame()->windowHandle(), Qt::LeftButton, {}, at);
  };
  // A pane comes forward by a click on its header.
  CShortcutListDockBar* panel = Frame()->ShortcutBar();
  const auto clickPane = [this, panel](const QString& name) {
    QAbstractButton* header = nullptr;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
      if (button->text() == name && button->isVisible())
        header = button;
    ASSERT_NE(header, nullptr) << name.toStdString();
    QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, header->mapTo(Frame(), header->rect().center()));
    Settle();
  };
  // Analyses pane: a double-click, and Cancel on its Analysis Properties.
  CAnalysisSheetDlg::SetRunHook({});
  clickPane(QStringLiteral("Analyses"));
  bool cancelled = false;
  std::function<void()> cancel = [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
      QTimer::singleShot(10, Frame(), cancel);
      return;
    }
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    cancelled = true;
  };
  QTimer::singleShot(0, Frame(), cancel);
  CMyTreeCtrlAn* analyses = panel->AnalysesTree();
  doubleClick(analyses, analyses->RootItem()->child(2)->index());
  ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled && !QApplication::activeModalWidget(); }, kEventWaitMs))
      << "waited for the Analysis Properties to be cancelled";
  // The window manager gives the activation back to the main window, and
  // with it the focus to the Analyses pane.
  Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
  Settle();
  EXPECT_EQ(m_App->GetActiveDoc(), b);

  // Templates pane: a double-click on the template.
  clickPane(QStringLiteral("Templates"));
  EXPECT_EQ(m_App->GetActiveDoc(), b) << "the pane's header took the focus to a window behind the one in front";
  CTemplateTreeCtrl* tree = panel->TemplateTree();
  tree->OnRefresh();
  Settle();
  QStandardItem* item = nullptr;
  for (int r = 0; tree->RootItem() && r < tree->RootItem()->rowCount(); ++r)
    if (tree->RootItem()->child(r)->text() == QStringLiteral("myACG.qtp"))
      item = tree->RootItem()->child(r);
  ASSERT_NE(item, nullptr);
  tree->setCurrentIndex(item->index());
  doubleClick(tree, item->index());
  Settle();
  CQelView* shown = ActiveGraph();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(m_App->GetActiveDoc(), b) << "the template went to the other document";
  EXPECT_NE(shown, graphA);
  EXPECT_EQ(shown->Block()->m_Name, "myACG");
  EXPECT_EQ(graphA->Block()->m_Name, pageOfA) << "the page of A was replaced";
  Picture(tiled ? "template_after_cancelled_dialog_tiled.png" : "template_after_cancelled_dialog.png");
}

TEST_F(WindowsOfADocumentTest, AfterACancelledDialogTheWindowInFrontIsActive) {
  TemplateGoesToTheWindowInFrontAfterACancelledDialog(false);
}

TEST_F(WindowsOfADocumentTest, AfterACancelledDialogTheTiledWindowInFrontIsActive) {
  TemplateGoesToTheWindowInFrontAfterACancelledDialog(true);
}

// Two documents tiled, the data window of B in front, a template
// double-clicked in the Templates pane whose analysis B refuses (the
// template names a reference B lacks, and B has no variable selected): one
// box says why, the other windows are painted while it waits, and after it
// the data window of B is in front again with the Templates pane, so that
// the next command goes to B. The box is a real one; what the screen shows
// is read while it waits.
TEST_F(WindowsOfADocumentTest, ARefusedTemplateInTiledWindowsLeavesTheWindowInFront) {
  Frame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
  // A: a signal, a spike train and an event, in a graph window; its Epoch
  // Counts with the event as reference, as the template "myEpochs".
  m_Path = (m_Dir / "a.qel").string();
  WriteSignalAndSpikes(m_Path);
  CQelDoc* a = nullptr;
  CQelView* graphA = nullptr;
  OpenRateHistograms(a, graphA);
  ASSERT_NE(graphA, nullptr);
  const int epochs = AnalysisTypeNumber(AnalysisType::EpochCounts);
  std::unique_ptr<CBlock> page(CBlock::CreateForType(DRect(1.25, 2.0, 7.25, 7.0), epochs, a, nullptr));
  const CPar* reference = page->FindParameter(ParameterName::FromText("Reference"));
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(reference->m_Text.rfind("Event001", 0), 0u) << reference->m_Text;
  // One epoch, the first 100 ms after each event.
  CPar* epochList = page->FindParameter(ParameterName::FromText("Epochs"));
  ASSERT_NE(epochList, nullptr);
  auto* epoch = new CPar("epoch", 0.0);
  epoch->m_Low = 0.0;
  epoch->m_High = 100.0;
  epochList->m_SubValues.push_back(epoch);
  const fs::path templates = GetCoreOptions().m_TemplateDir;
  ASSERT_EQ(page->SaveTemplate((templates / "myEpochs.qtp").string().c_str(), 0, 0), 1);
  // B: two neurons and no event, nothing selected.
  const std::string pathB = (m_Dir / "b.qel").string();
  WriteRecording(pathB);
  ASSERT_TRUE(m_App->OpenDocumentFile(pathB));
  CQelDoc* b = m_App->GetActiveDoc();
  ASSERT_NE(b, a);
  for (CPar* var : b->m_Neurons)
    var->m_Selected = 0;
  b->UpdateVariableLists(SELECT_FROM_FLAGS);
  b->UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
  Settle();
  QMdiSubWindow* dataB = Frame()->MdiArea()->activeSubWindow();
  ASSERT_NE(dataB, nullptr);
  ASSERT_NO_FATAL_FAILURE(Tile());
  ASSERT_EQ(Windows().size(), 3);
  // B's data window comes forward by a click on its title bar.
  QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, TitleBarMiddle(dataB));
  Settle();
  ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), dataB);
  // The Templates pane by a click on its header.
  CShortcutListDockBar* panel = Frame()->ShortcutBar();
  QAbstractButton* header = nullptr;
  for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
    if (button->text() == QStringLiteral("Templates") && button->isVisible())
      header = button;
  ASSERT_NE(header, nullptr);
  QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, header->mapTo(Frame(), header->rect().center()));
  Settle();
  ASSERT_EQ(panel->GetActivePane(), CShortcutListDockBar::kTemplatesPane);
  CTemplateTreeCtrl* tree = panel->TemplateTree();
  // Each box: its text, and how much of A's graph window shows its page
  // (white) on the screen once the events due under the box have run.
  SetMessageBoxHook({});
  std::vector<std::string> said;
  std::vector<int> pageShown;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!shown || !shown->isVisible())
      return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    said.push_back(shown->text().toStdString());
    const QImage screen = Frame()->windowHandle()->screen()->grabWindow(Frame()->winId()).toImage();
    const QRect area(graphA->viewport()->mapTo(Frame(), QPoint()), graphA->viewport()->size());
    int white = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (screen.valid(x, y) && screen.pixel(x, y) == qRgb(255, 255, 255))
          ++white;
    pageShown.push_back(white);
    screen.save(QString::fromStdString(GuiTestOutputDir() + "/refused_template_tiled_box_" +
                                       std::to_string(pageShown.size()) + ".png"));
    shown->button(QMessageBox::Ok)->click();
  });
  // The analysis refused, and a file that is no template.
  std::ofstream(templates / "damaged.qtp") << "not a template";
  const struct {
    const char* file;
    const char* says; // how the box's text begins
  } cases[] = {
      {"myEpochs.qtp", "Epoch Counts: no variables are selected.\nSelect the timestamped variables"},
      {"damaged.qtp", "Unable to load the template file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    tree->OnRefresh();
    Settle();
    QStandardItem* item = nullptr;
    for (int r = 0; tree->RootItem() && r < tree->RootItem()->rowCount(); ++r)
      if (tree->RootItem()->child(r)->text() == QString::fromLatin1(c.file))
        item = tree->RootItem()->child(r);
    ASSERT_NE(item, nullptr);
    tree->scrollTo(item->index());
    tree->setCurrentIndex(item->index());
    said.clear();
    pageShown.clear();
    watch.start();
    const QPoint at = tree->viewport()->mapTo(Frame(), tree->visualRect(item->index()).center());
    QTest::mouseDClick(Frame()->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.empty() && !QApplication::activeModalWidget(); }, kEventWaitMs))
        << "waited for the box and its OK";
    Settle();
    watch.stop();
    EXPECT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_EQ(said.back().rfind(c.says, 0), 0u) << said.back();
    for (const int white : pageShown)
      EXPECT_GT(white, 1000) << "the other document's graph window was not painted under the box";
    EXPECT_EQ(Windows().size(), 3) << "an empty page stayed behind the box";
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), dataB) << "the window in front before the template is not";
    EXPECT_EQ(m_App->GetActiveDoc(), b);
    EXPECT_EQ(panel->GetActivePane(), CShortcutListDockBar::kTemplatesPane) << "the pane the user was in went";
    Picture("refused_template_tiled_after.png");
  }
}

// A script copied into the scripts folder shows in the Scripts pane without
// a restart: at once while the pane is shown, else when it is shown again.
TEST_F(WindowsOfADocumentTest, AScriptCopiedInShowsInTheScriptsPane) {
  CShortcutListDockBar* panel = Frame()->ShortcutBar();
  ASSERT_NE(panel, nullptr);
  CScriptTreeCtrl* tree = panel->ScriptTree();
  ASSERT_NE(tree, nullptr);
  panel->SelectPane(CShortcutListDockBar::kScriptsPane);
  Settle();
  ASSERT_TRUE(tree->isVisible());
  const std::string folder = GetCoreOptions().m_ScriptDir;
  ASSERT_FALSE(folder.empty());
  const auto listed = [tree](const QString& name) {
    const QStandardItem* root = tree->RootItem();
    for (int r = 0; root && r < root->rowCount(); ++r)
      if (root->child(r)->text().contains(name))
        return true;
    return false;
  };
  const auto copyIn = [&folder](const char* name) {
    std::ofstream(fs::path(folder) / name) << "Trace(\"hello\")\n";
  };
  copyIn("CopiedWhileShown.qsc");
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed(QStringLiteral("CopiedWhileShown")); }, kEventWaitMs))
      << "the Scripts pane listed the copied script";
  Picture("scripts_pane_copied_script.png");

  panel->SelectPane(CShortcutListDockBar::kFilesPane);
  Settle();
  ASSERT_FALSE(tree->isVisible());
  // The tree reads a change once the folder has settled (its one timer):
  // the test waits for that, the event the hidden tree notes the change on.
  const QList<QTimer*> timers = tree->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(timers.size(), 1);
  QSignalSpy settled(timers.front(), &QTimer::timeout);
  copyIn("CopiedWhileHidden.qsc");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settled.isEmpty(); }, kEventWaitMs))
      << "the tree never heard of the change in its folder";
  ASSERT_FALSE(tree->isVisible());
  panel->SelectPane(CShortcutListDockBar::kScriptsPane);
  Settle();
  EXPECT_TRUE(listed(QStringLiteral("CopiedWhileHidden")));
}

// The first script written into the scripts folder shows in the Scripts
// pane without Refresh: before the pane was ever shown, into an empty
// folder, and into a folder made only after the pane was built.
TEST_F(WindowsOfADocumentTest, TheFirstScriptWrittenShowsInTheScriptsPane) {
  CShortcutListDockBar* panel = Frame()->ShortcutBar();
  ASSERT_NE(panel, nullptr);
  CScriptTreeCtrl* tree = panel->ScriptTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_FALSE(tree->isVisible()) << "the pane has not been shown yet";
  const fs::path folder = GetCoreOptions().m_ScriptDir;
  ASSERT_TRUE(fs::is_directory(folder));
  ASSERT_TRUE(fs::is_empty(folder)) << "a new profile's scripts folder is empty";
  const auto listed = [tree](const QString& name) {
    const QStandardItem* root = tree->RootItem();
    for (int r = 0; root && r < root->rowCount(); ++r)
      if (root->child(r)->text().contains(name))
        return true;
    return false;
  };
  const auto write = [](const fs::path& path) { std::ofstream(path) << "Trace(\"hello\")\n"; };

  write(folder / "FirstScript.qsc");
  panel->SelectPane(CShortcutListDockBar::kScriptsPane);
  Settle();
  ASSERT_TRUE(tree->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed(QStringLiteral("FirstScript")); }, kEventWaitMs))
      << "waited for the script written before the pane was shown";
  Picture("scripts_pane_first_script.png");

  // A scripts folder that is not there yet when the pane is built.
  const fs::path later = fs::path(GuiTestRoot()) / "data" / "ScriptsMadeLater" / "Scripts";
  fs::remove_all(later.parent_path());
  fs::create_directories(later.parent_path());
  tree->DisplayFolder(later.string() + "/", true);
  Settle();
  fs::create_directories(later);
  write(later / "InANewFolder.qsc");
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed(QStringLiteral("InANewFolder")); }, kEventWaitMs))
      << "waited for the script written into a folder made after the pane was built";
}

} // namespace
