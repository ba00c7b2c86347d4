// The Parameters pane of a perievent histogram window over eight neurons:
// a variable picked in the Reference list is the variable F5 computes,
// whatever a script renames meanwhile, and an edit ended by Enter (or a
// pick waiting in a list) is still there, and applied by F5, after the
// user looked at another window and came back.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "block/Block.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "widgets/AnalysisPageWidget.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Options.h"
#include "qtplatform/SrpChannel.h"
#include "scripting/EditorLink.h"
#include "views/data/DataChildFrame.h"
#include "widgets/sheets/SheetModel.h"
#include "views/data/SheetView.h"
#include "widgets/MyComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <fstream>
#include <string>

namespace {

class PicksInTheParametersPaneTest : public GraphViewTest {
protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    WriteEightNeurons(m_Path);
  }
  // sig001-sig008, each with its own count of spikes, and the whole file.
  static void WriteEightNeurons(const std::string& path) {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    for (int n = 1; n <= 8; ++n) {
      std::vector<int32_t> ticks;
      for (int32_t t = 7 * n; t < 10000; t += 40 + 9 * n)
        ticks.push_back(t);
      doc.m_Neurons.push_back(Neuron(FormatString("sig%03d", n).c_str(), ticks));
    }
    auto* all = new CPar("AllFile", PAR_INTERVALS);
    all->m_Value = 1000.0;
    all->m_Timestamps = {0};
    all->m_Ends = {10000};
    doc.m_Intervals.push_back(all);
    doc.m_EndTick = 10001;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }
  CControlGrid* Grid() const { return m_App->m_pParGrid.data(); }
  QWindow* Window() const { return Frame()->windowHandle(); }
  // The recording in a perievent histogram window of sig001, maximised in
  // the main window, which has the keys.
  void OpenPerieventHistograms() {
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    m_Doc = m_App->GetActiveDoc();
    // sig008 unticked: no window computes it.
    CPar* sig008 = m_Doc->FindVariable("sig008");
    ASSERT_NE(sig008, nullptr);
    sig008->m_Selected = 0;
    m_Doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    m_App->SelectAnalysis(m_Doc, static_cast<int>(AnalysisType::PerieventHistogram));
    m_Graph = ActiveGraph();
    ASSERT_NE(m_Graph, nullptr);
    AssumeRoomForSnapshots(*m_Graph->Block());
    Settle();
    m_Graph->OnActivateView();
    ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
    ASSERT_EQ(Computed(), "sig001");
  }
  // The variable the window's Reference names, as its computation reads it.
  std::string Computed() const {
    const int line = GetParameterInt(m_Graph->Block()->m_Params, ParamName::kReference, -1);
    CPar* var = m_Doc->GetReferenceVar(line);
    return var ? var->m_Name : std::string();
  }
  // The name the window's Reference shows (its page's title).
  std::string Titled() const {
    for (const CPar* p : m_Graph->Block()->m_Params)
      if (p->m_Name == ParamName::kReference) {
        std::string name = p->m_Text;
        CutNameAtBlank(name);
        return name;
      }
    return "";
  }
  int ReferenceRow() const { return Grid()->FindParam("Reference") + 1; }
  // The cell opened by a double click, and `text` typed over its value.
  void TypeOver(const QModelIndex& cell, const char* text) {
    Grid()->scrollTo(cell);
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, Grid()->viewport()->mapTo(Frame(), Grid()->visualRect(cell).center()));
    ASSERT_TRUE(Grid()->IsEditing());
    QTest::keyClick(Window(), Qt::Key_End);
    QTest::keyClick(Window(), Qt::Key_Home, Qt::ShiftModifier);
    for (const char* k = text; *k; ++k)
      QTest::keyClick(Window(), *k);
  }
  // The box of the Reference cell, its list closed.
  CMyComboBox* BoxInTheCell() {
    const QModelIndex index = Grid()->CellIndex(ReferenceRow(), 2);
    Grid()->setFocus();
    Grid()->setCurrentIndex(index);
    Grid()->edit(index);
    auto* combo = Grid()->viewport()->findChild<CMyComboBox*>();
    if (combo) {
      EXPECT_FALSE(combo->view()->isVisible());
    }
    return combo;
  }
  // The Reference list opened from its cell; its line of `name`.
  CMyComboBox* OpenReferenceList(const std::string& name, int& line) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* combo = BoxInTheCell();
    if (!combo)
      return nullptr;
    combo->setFocus();
    combo->showPopup();
    line = -1;
    for (int i = 0; i < combo->count(); ++i)
      if (combo->itemText(i).startsWith(QString::fromStdString(name + " ")))
        line = i;
    return combo;
  }
  // Keys in the open list down to `line`, and Enter.
  static void PickLine(CMyComboBox* combo, int line) {
    QAbstractItemView* list = combo->view();
    QWindow* popup = list->window()->windowHandle();
    ASSERT_NE(popup, nullptr);
    for (int i = list->currentIndex().row(); i < line; ++i)
      QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The offscreen platform leaves no window active after a pop-up; the
    // window manager gives the main window the keys again.
    Frame0()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == Frame0()->windowHandle(); }, kEventWaitMs));
  }
  static QWidget* Frame0() { return CQelApp::Get()->MainFrame(); }
  // F5 to the main window, whose keys are in the grid.
  void F5() {
    QWidget* keys = QApplication::focusWidget();
    EXPECT_TRUE(keys && (keys == Grid() || Grid()->isAncestorOf(keys)))
        << "the keys are in " << (keys ? keys->metaObject()->className() : "no widget");
    QTest::keyClick(Window(), Qt::Key_F5);
    Settle();
  }
  // The Window menu opened by a click on the menu bar, and the window's
  // line clicked in it.
  void PickWindowFromTheWindowMenu(QMdiSubWindow* target) {
    ASSERT_NE(target, nullptr);
    QMenuBar* bar = Frame()->menuBar();
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
      if (a->text() == QStringLiteral("&Window"))
        title = a;
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, bar->mapTo(Frame(), bar->actionGeometry(title).center()));
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu && menu->isVisible();
    }, kEventWaitMs)) << "the Window menu did not open";
    QAction* line = nullptr;
    for (QAction* a : menu->actions())
      if (a->property("windowListEntry").toBool() && a->text().endsWith(" " + target->windowTitle()))
        line = a;
    ASSERT_NE(line, nullptr) << "no line for " << target->windowTitle().toStdString();
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(line).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kEventWaitMs));
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == Window(); }, kEventWaitMs));
    Settle();
  }
  // The script of the report, sent over the editor link as the editor runs
  // it; the answer is the run's end. What the run said to the editor goes
  // with a failure.
  void RenameSig008() {
    ASSERT_NO_FATAL_FAILURE(RunOverTheEditorLink("Rename(doc, GetVarByName(doc, \"sig008\"), \"neuronH\")\n"));
    ASSERT_NE(m_Doc->FindVariable("neuronH"), nullptr)
        << (m_Shown.empty() ? std::string() : "the box said: " + m_Shown.back());
  }
  // A script over the active document (`doc`); the window stays. What the
  // run said to the editor goes to `said` where asked for, else it is a
  // failure.
  void RunOverTheEditorLink(const std::string& text, std::string* saidTo = nullptr) {
    QPointer<CQelView> graph(m_Graph);
    const fs::path script = fs::path(GetCoreOptions().m_ScriptDir) / "run.qsc";
    fs::create_directories(script.parent_path());
    std::ofstream(script) << "doc = GetActiveDocument()\n" << text;
    CSrpChannel editor(m_App->EditorLinkPath());
    ASSERT_TRUE(editor.IsOpen());
    std::string said;
    bool done = false;
    editor.m_OnFrame = [&](const SrpFrame& frame) {
      if (frame.m_Code == SRP_RUN_DONE)
        done = true;
      else if (!frame.m_Data.empty())
        said += SrpText(frame) + "\n";
    };
    ASSERT_TRUE(editor.SendText(SRP_RUN_FILE, script.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kEventWaitMs)) << "the run did not end";
    Settle();
    ASSERT_TRUE(graph) << "the run closed the window: " << said;
    if (saidTo)
      *saidTo = said;
    else
      ASSERT_TRUE(said.empty()) << "the script said: " << said;
  }
  std::string ShownInTheGrid() const {
    return Grid()->CellIndex(ReferenceRow(), 2).data(Qt::DisplayRole).toString().toStdString();
  }

  CQelDoc* m_Doc = nullptr;
  CQelView* m_Graph = nullptr;
};

} // namespace

// The list open while a script renames sig008 to neuronH: the line the
// user saw ("sig008 [...]") is that variable, and F5 computes it under its
// new name, not the variable now on that line (sig007).
TEST_F(PicksInTheParametersPaneTest, APickFromAListOpenWhileAScriptRenamesIsTheVariableTheUserSaw) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  int line = -1;
  CMyComboBox* combo = OpenReferenceList("sig008", line);
  ASSERT_NE(combo, nullptr);
  ASSERT_GE(line, 0);
  // The box may go with the run.
  QPointer<CMyComboBox> open(combo);
  ASSERT_NO_FATAL_FAILURE(RenameSig008());
  // The list as the user sees it now: its line, or none where it went.
  if (open && open->view()->isVisible()) {
    ASSERT_NO_FATAL_FAILURE(PickLine(combo, line));
  } else {
    // The run closed the list before it renamed: nothing was picked from
    // it, and F5 computes the reference the pane shows.
    F5();
    EXPECT_EQ(Computed(), "sig001") << "the page computes a variable nobody picked";
    EXPECT_EQ(ShownInTheGrid().rfind("sig001", 0), 0u) << ShownInTheGrid();
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
    return;
  }
  F5();
  EXPECT_EQ(Computed(), "neuronH") << "the page computes another variable than the one picked";
  EXPECT_EQ(Titled(), "neuronH");
  EXPECT_EQ(ShownInTheGrid().rfind("neuronH", 0), 0u) << ShownInTheGrid();
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// sig008 picked, F5 not pressed yet, and the script renames it: the pick
// follows the variable (the pane shows neuronH), and F5 computes it.
TEST_F(PicksInTheParametersPaneTest, APickWaitingForF5FollowsItsVariableThroughARename) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  int line = -1;
  CMyComboBox* combo = OpenReferenceList("sig008", line);
  ASSERT_NE(combo, nullptr);
  ASSERT_GE(line, 0);
  PickLine(combo, line);
  ASSERT_EQ(ShownInTheGrid().rfind("sig008", 0), 0u) << ShownInTheGrid();
  ASSERT_EQ(Computed(), "sig001");
  ASSERT_NO_FATAL_FAILURE(RenameSig008());
  EXPECT_EQ(ShownInTheGrid().rfind("neuronH", 0), 0u) << "the pane shows " << ShownInTheGrid();
  F5();
  EXPECT_EQ(Computed(), "neuronH") << "the page computes another variable than the one picked";
  EXPECT_EQ(Titled(), "neuronH");
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// A Bin ended by Enter, and a Reference picked, wait in the pane while the
// user looks at another window: back at the graph window the pane shows
// them and F5 applies them, by every road there and back.
TEST_F(PicksInTheParametersPaneTest, AnEditWaitingForF5IsThereOnEveryRoadBackToItsWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  const std::string second = (m_Dir / "second.qel").string();
  WriteEightNeurons(second);
  enum class Road { DataTab, WindowMenu, CtrlTab, AnotherDocument };
  const struct {
    const char* what;
    Road road;
    const char* bin;
    const char* reference;
  } roads[] = {
      {"the data window's tab", Road::DataTab, "0.013", "sig003"},
      {"the Window menu", Road::WindowMenu, "0.014", "sig004"},
      {"Ctrl+Tab", Road::CtrlTab, "0.015", "sig005"},
      {"another document in front", Road::AnotherDocument, "0.016", "sig006"},
  };
  QMdiSubWindow* graphWindow = nullptr;
  for (QMdiSubWindow* sub : Windows())
    if (sub->isAncestorOf(m_Graph))
      graphWindow = sub;
  ASSERT_NE(graphWindow, nullptr);
  const auto tabOf = [&](QMdiSubWindow* target) {
    auto* bar = Frame()->MdiArea()->findChild<QTabBar*>();
    const int i = static_cast<int>(Windows().indexOf(target));
    return bar && i >= 0 ? bar->mapTo(Frame(), bar->tabRect(i).center()) : QPoint();
  };
  const auto dataWindowOf = [&](CQelDoc* doc) -> QMdiSubWindow* {
    for (QMdiSubWindow* sub : Windows())
      if (auto* data = qobject_cast<CDataChildFrame*>(sub); data && data->Document() == doc)
        return sub;
    return nullptr;
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.what);
    Frame()->MdiArea()->setActiveSubWindow(graphWindow);
    Settle();
    ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
    // The Bin typed and ended by Enter; the Reference picked from its list.
    const int binRow = Grid()->FindParam("Bin (sec)") + 1;
    ASSERT_GT(binRow, 0);
    const QModelIndex bin = Grid()->CellIndex(binRow, 2);
    ASSERT_NO_FATAL_FAILURE(TypeOver(bin, r.bin));
    QTest::keyClick(Window(), Qt::Key_Return);
    int line = -1;
    CMyComboBox* combo = OpenReferenceList(r.reference, line);
    ASSERT_NE(combo, nullptr);
    ASSERT_NO_FATAL_FAILURE(PickLine(combo, line));
    Settle();
    ASSERT_EQ(bin.data(Qt::DisplayRole).toString().toStdString(), r.bin);
    const double before = GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBinSec, 0.0);
    ASSERT_NE(before, std::stod(r.bin));

    // Away and back.
    switch (r.road) {
    case Road::DataTab:
      QTest::mouseClick(Window(), Qt::LeftButton, {}, tabOf(dataWindowOf(m_Doc)));
      Settle();
      ASSERT_NE(Frame()->MdiArea()->activeSubWindow(), graphWindow);
      QTest::mouseClick(Window(), Qt::LeftButton, {}, tabOf(graphWindow));
      break;
    case Road::WindowMenu:
      ASSERT_NO_FATAL_FAILURE(PickWindowFromTheWindowMenu(dataWindowOf(m_Doc)));
      ASSERT_NE(Frame()->MdiArea()->activeSubWindow(), graphWindow);
      ASSERT_NO_FATAL_FAILURE(PickWindowFromTheWindowMenu(graphWindow));
      break;
    case Road::CtrlTab: {
      QTest::keyClick(Window(), Qt::Key_Tab, Qt::ControlModifier);
      Settle();
      ASSERT_NE(Frame()->MdiArea()->activeSubWindow(), graphWindow);
      for (int i = 0; i < Windows().size() && Frame()->MdiArea()->activeSubWindow() != graphWindow; ++i) {
        QTest::keyClick(Window(), Qt::Key_Tab, Qt::ControlModifier);
        Settle();
      }
      break;
    }
    case Road::AnotherDocument:
      ASSERT_TRUE(m_App->OpenDocumentFile(second));
      Settle();
      ASSERT_NE(Frame()->MdiArea()->activeSubWindow(), graphWindow);
      QTest::mouseClick(Window(), Qt::LeftButton, {}, tabOf(graphWindow));
      break;
    }
    Settle();
    ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), graphWindow);
    ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
    EXPECT_EQ(bin.data(Qt::DisplayRole).toString().toStdString(), r.bin) << "the pane lost the Bin typed";
    EXPECT_EQ(ShownInTheGrid().rfind(r.reference, 0), 0u) << "the pane lost the pick: " << ShownInTheGrid();
    // The keys are the page's now: a click on the Bin row's name gives them to the pane.
    const QModelIndex name = Grid()->CellIndex(binRow, 1);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, Grid()->viewport()->mapTo(Frame(), Grid()->visualRect(name).center()));
    F5();
    EXPECT_DOUBLE_EQ(GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBinSec, 0.0), std::stod(r.bin))
        << "F5 did not apply the Bin typed";
    EXPECT_EQ(Computed(), r.reference) << "F5 did not apply the pick";
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// A Bin typed in the pane for the page, then F5 where the keys are: in a
// graph window F5 applies what the pane holds for it wherever the keys are
// in that window (the page, after a look at the data window), as F5 in the
// pane does; F5 in the data window applies nothing. In tabs and in tiled
// windows, the edit ended by Enter or left typed.
TEST_F(PicksInTheParametersPaneTest, F5InAGraphWindowAppliesWhatThePaneHoldsWhereverTheKeysAreInIt) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  enum class Layout { Tabs, Tiled };
  enum class Away { None, DataWindowAndBack, DataWindow, TitleBar };
  enum class Keys { Page, Pane, DataWindow };
  const struct {
    const char* what;
    Layout layout;
    bool enter; // the edit ended by Enter, else left typed in its cell
    Away away;
    Keys keys; // where F5 finds the keys
    const char* bin;
    bool applied;
  } rows[] = {
      {"ended by Enter, the data tab and back, F5 at once", Layout::Tabs, true, Away::DataWindowAndBack, Keys::Page,
       "0.002", true},
      {"left typed, the data tab and back, F5 at once", Layout::Tabs, false, Away::DataWindowAndBack, Keys::Page,
       "0.003", true},
      {"ended by Enter, F5 in the pane", Layout::Tabs, true, Away::None, Keys::Pane, "0.004", true},
      {"ended by Enter, the data tab, F5 there", Layout::Tabs, true, Away::DataWindow, Keys::DataWindow, "0.005",
       false},
      {"tiled, ended by Enter, the data window and back by the title bars, F5", Layout::Tiled, true,
       Away::DataWindowAndBack, Keys::Page, "0.006", true},
      {"tiled, left typed, the graph window's title bar, F5", Layout::Tiled, false, Away::TitleBar, Keys::Page, "0.007",
       true},
      {"tiled, ended by Enter, the data window, F5 there", Layout::Tiled, true, Away::DataWindow, Keys::DataWindow,
       "0.008", false},
  };
  QMdiSubWindow* graphWindow = nullptr;
  QMdiSubWindow* dataWindow = nullptr;
  for (QMdiSubWindow* sub : Windows()) {
    if (sub->isAncestorOf(m_Graph))
      graphWindow = sub;
    if (auto* data = qobject_cast<CDataChildFrame*>(sub); data && data->Document() == m_Doc)
      dataWindow = sub;
  }
  ASSERT_NE(graphWindow, nullptr);
  ASSERT_NE(dataWindow, nullptr);
  const auto tabOf = [&](QMdiSubWindow* target) {
    auto* bar = Frame()->MdiArea()->findChild<QTabBar*>();
    const int i = static_cast<int>(Windows().indexOf(target));
    return bar && i >= 0 ? bar->mapTo(Frame(), bar->tabRect(i).center()) : QPoint();
  };
  // The middle of a tiled window's title, as the style draws it.
  const auto titleOf = [&](QMdiSubWindow* sub) {
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = int(sub->windowState());
    option.text = sub->windowTitle();
    const int border = sub->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &option, sub) ? 0 : 4;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(border, border, sub->width() - 2 * border, height);
    const QPoint at = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, sub).center();
    return sub->mapTo(Frame(), at);
  };
  const auto bringForward = [&](QMdiSubWindow* target, Layout layout) {
    QTest::mouseClick(Window(), Qt::LeftButton, {}, layout == Layout::Tabs ? tabOf(target) : titleOf(target));
    Settle();
  };
  const auto keysIn = [](const QWidget* where) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == where || where->isAncestorOf(focus));
  };
  const auto binOnThePage = [&] { return GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBinSec, 0.0); };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.layout == Layout::Tiled)
      Frame()->TileVertically(graphWindow);
    else
      Frame()->OnShowTabs();
    Frame()->MdiArea()->setActiveSubWindow(graphWindow);
    Settle();
    ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
    const double before = binOnThePage();
    ASSERT_NE(before, std::stod(r.bin));
    const int binRow = Grid()->FindParam("Bin (sec)") + 1;
    ASSERT_GT(binRow, 0);
    const QModelIndex bin = Grid()->CellIndex(binRow, 2);
    ASSERT_NO_FATAL_FAILURE(TypeOver(bin, r.bin));
    if (r.enter)
      QTest::keyClick(Window(), Qt::Key_Return);
    Settle();

    switch (r.away) {
    case Away::None:
      break;
    case Away::DataWindowAndBack:
      bringForward(dataWindow, r.layout);
      ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), dataWindow);
      bringForward(graphWindow, r.layout);
      ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), graphWindow);
      break;
    case Away::DataWindow:
      bringForward(dataWindow, r.layout);
      ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), dataWindow);
      break;
    case Away::TitleBar:
      bringForward(graphWindow, r.layout);
      ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), graphWindow);
      break;
    }
    switch (r.keys) {
    case Keys::Page:
      ASSERT_TRUE(keysIn(graphWindow) && !keysIn(Grid()))
          << "the keys are in " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                 : "no widget");
      EXPECT_EQ(bin.data(Qt::DisplayRole).toString().toStdString(), r.bin) << "the pane lost the Bin typed";
      break;
    case Keys::Pane:
      ASSERT_TRUE(keysIn(Grid()));
      break;
    case Keys::DataWindow:
      ASSERT_TRUE(keysIn(dataWindow));
      break;
    }
    Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/f5_where_the_keys_are_" + r.bin + ".png"));
    QTest::keyClick(Window(), Qt::Key_F5);
    Settle();
    EXPECT_DOUBLE_EQ(binOnThePage(), r.applied ? std::stod(r.bin) : before)
        << (r.applied ? "F5 did not apply the Bin the pane holds" : "F5 applied the pane from another window");
    if (!r.applied) {
      // The edit still waits in the pane for its window, and F5 there applies it.
      bringForward(graphWindow, r.layout);
      EXPECT_EQ(bin.data(Qt::DisplayRole).toString().toStdString(), r.bin) << "the pane lost the Bin typed";
      QTest::keyClick(Window(), Qt::Key_F5);
      Settle();
      EXPECT_DOUBLE_EQ(binOnThePage(), std::stod(r.bin)) << "F5 back in the graph window did not apply the Bin";
    }
    EXPECT_EQ(bin.data(Qt::DisplayRole).toString().toStdString(), FormatString("%g", binOnThePage()))
        << "the pane and the page do not agree";
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// A Bin typed in the Parameters pane, and before F5 the page's context
// menu > Analysis Parameters, closed by Esc: the keys are back in the cell
// the user typed in, the pane and the page agree (the pane keeps the value
// typed, which the page does not have yet), and F5 applies it.
TEST_F(PicksInTheParametersPaneTest, AfterTheAnalysisParametersOfThePageMenuCloseByEscKeysAndF5GoToTheValueTyped) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  // The real sheet, to be closed by Esc.
  CAnalysisSheetDlg::SetRunHook({});
  const double old = GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBinSec, 0.0);
  const int binRow = Grid()->FindParam("Bin (sec)") + 1;
  ASSERT_GT(binRow, 0);
  const QModelIndex bin = Grid()->CellIndex(binRow, 2);
  ASSERT_NO_FATAL_FAILURE(TypeOver(bin, "0.002"));
  // The menu's line clicked once the menu is up; Esc once the sheet has the
  // keys (a watch of its own: the sheet's loop runs within the click).
  bool picked = false;
  bool escaped = false;
  QTimer menuWatch;
  menuWatch.setInterval(10);
  QObject::connect(&menuWatch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (picked || !menu || !menu->isVisible())
      return;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Analysis Parameters...")) {
        picked = true;
        menuWatch.stop();
        Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/page_menu_over_typed_bin.png"));
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
  });
  QTimer dialogWatch;
  dialogWatch.setInterval(10);
  QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (escaped || !dialog || QGuiApplication::focusWindow() != dialog->windowHandle())
      return;
    escaped = true;
    dialogWatch.stop();
    dialog->grab().save(QString::fromStdString(GuiTestOutputDir() + "/analysis_parameters_before_esc.png"));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
  });
  menuWatch.start();
  dialogWatch.start();
  const QRect page = m_Graph->viewport()->rect();
  QTest::mouseClick(Window(), Qt::RightButton, {}, m_Graph->viewport()->mapTo(Frame(), page.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return escaped && !QApplication::activeModalWidget(); }, kEventWaitMs))
      << "the menu's Analysis Parameters did not open and close (menu picked: " << picked << ")";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == Window(); }, kEventWaitMs))
      << "the main window did not get the keys back";
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus && (focus == Grid() || Grid()->isAncestorOf(focus)))
      << "the keys are in " << (focus ? focus->metaObject()->className() : "no widget");
  Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/after_analysis_parameters_esc.png"));
  const std::string shown = bin.data(Qt::DisplayRole).toString().toStdString();
  const double onThePage = GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBinSec, 0.0);
  EXPECT_DOUBLE_EQ(onThePage, old) << "the page took a value without F5";
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F5);
  Settle();
  EXPECT_DOUBLE_EQ(GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBinSec, 0.0), 0.002)
      << "F5 did not apply the value typed (the pane showed " << shown << ")";
  EXPECT_EQ(bin.data(Qt::DisplayRole).toString().toStdString(),
            FormatString("%g", GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBinSec, 0.0)))
      << "the pane and the page do not agree";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}


namespace {

// The same pane over other documents and other runs.
class PicksAfterARunTest : public PicksInTheParametersPaneTest {
protected:
  // sig001 .. sig<count>, a few spikes each; only sig001 is computed by
  // the page's window.
  void OpenPageOfManyNeurons(int count) {
    {
      CQelDoc doc;
      doc.m_TimestampFrequency = 1000.0;
      for (int n = 1; n <= count; ++n) {
        std::vector<int32_t> ticks;
        for (int32_t t = 7 + n % 50; t < 10000; t += 900 + n % 100)
          ticks.push_back(t);
        doc.m_Neurons.push_back(Neuron(FormatString("sig%03d", n).c_str(), ticks));
      }
      doc.m_EndTick = 10001;
      doc.UpdateVariableLists(SELECT_NEURONS);
      ASSERT_EQ(doc.SaveToPath(m_Path), 1);
    }
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    m_Doc = m_App->GetActiveDoc();
    for (CPar* neuron : m_Doc->m_Neurons)
      neuron->m_Selected = neuron->m_Name == "sig001" ? 1 : 0;
    m_Doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    m_App->SelectAnalysis(m_Doc, static_cast<int>(AnalysisType::PerieventHistogram));
    m_Graph = ActiveGraph();
    ASSERT_NE(m_Graph, nullptr);
    AssumeRoomForSnapshots(*m_Graph->Block());
    Settle();
    m_Graph->OnActivateView();
    ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
    ASSERT_EQ(Computed(), "sig001");
  }
  QMdiSubWindow* SubWindowOf(QWidget* inside) {
    for (QMdiSubWindow* sub : Windows())
      if (sub->isAncestorOf(inside))
        return sub;
    return nullptr;
  }
  QMdiSubWindow* DataWindow() {
    for (QMdiSubWindow* sub : Windows())
      if (auto* data = qobject_cast<CDataChildFrame*>(sub); data && data->Document() == m_Doc)
        return sub;
    return nullptr;
  }
  // A click on the tab of the window, which comes to the front.
  void ClickTab(QMdiSubWindow* target) {
    ASSERT_NE(target, nullptr);
    auto* bar = Frame()->MdiArea()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const int i = static_cast<int>(Windows().indexOf(target));
    ASSERT_GE(i, 0);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, bar->mapTo(Frame(), bar->tabRect(i).center()));
    Settle();
    ASSERT_EQ(Frame()->MdiArea()->activeSubWindow(), target);
  }
  // A click on the name of the Reference row gives the pane the keys.
  void KeysToThePane() {
    const QModelIndex name = Grid()->CellIndex(ReferenceRow(), 1);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, Grid()->viewport()->mapTo(Frame(), Grid()->visualRect(name).center()));
  }
  // Keys in the open list up or down to `line`, and Enter.
  static void PickLineUpOrDown(CMyComboBox* combo, int line) {
    QAbstractItemView* list = combo->view();
    QWindow* popup = list->window()->windowHandle();
    ASSERT_NE(popup, nullptr);
    for (int i = list->currentIndex().row(); i > line; --i)
      QTest::keyClick(popup, Qt::Key_Up);
    ASSERT_NO_FATAL_FAILURE(PickLine(combo, line));
  }
  static QStringList Lines(const CMyComboBox& combo) {
    QStringList lines;
    for (int i = 0; i < combo.count(); ++i)
      lines << combo.itemText(i);
    return lines;
  }
};

} // namespace

// A document of 20,000 neurons: sig008 picked in the Reference list, the
// data window looked at and the page's window brought to the front again,
// the pane still holds the pick, and it follows sig008 through a rename.
TEST_F(PicksAfterARunTest, APickInADocumentOfTwentyThousandVariablesFollowsARenameAfterItsWindowComesBack) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOfManyNeurons(20000));
  QMdiSubWindow* page = SubWindowOf(m_Graph);
  ASSERT_NE(page, nullptr);
  int line = -1;
  CMyComboBox* combo = OpenReferenceList("sig008", line);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 20000);
  ASSERT_GE(line, 0);
  ASSERT_NO_FATAL_FAILURE(PickLine(combo, line));
  ASSERT_EQ(ShownInTheGrid().rfind("sig008 ", 0), 0u) << ShownInTheGrid();
  ASSERT_NO_FATAL_FAILURE(ClickTab(DataWindow()));
  ASSERT_NO_FATAL_FAILURE(ClickTab(page));
  ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
  EXPECT_EQ(ShownInTheGrid().rfind("sig008 ", 0), 0u) << "the pane lost the pick: " << ShownInTheGrid();
  ASSERT_NO_FATAL_FAILURE(RenameSig008());
  EXPECT_EQ(ShownInTheGrid().rfind("neuronH ", 0), 0u) << "the pane shows " << ShownInTheGrid();
  KeysToThePane();
  F5();
  EXPECT_EQ(Computed(), "neuronH") << "the page computes another variable than the one picked";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// The Reference list open while a script renames sig008: the run closes
// the list, its box stays in the cell, and the list opened again names
// neuronH where it named sig008; picked there, F5 computes it.
TEST_F(PicksAfterARunTest, AListOpenedAgainAfterARunRenamedItsVariableShowsTheNewName) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  int line = -1;
  QPointer<CMyComboBox> combo = OpenReferenceList("sig008", line);
  ASSERT_NE(combo, nullptr);
  ASSERT_GE(line, 0);
  ASSERT_NO_FATAL_FAILURE(RenameSig008());
  ASSERT_TRUE(combo) << "the box left its cell";
  ASSERT_FALSE(combo->view()->isVisible()) << "the run left the list open";
  ASSERT_TRUE(Grid()->IsEditing()) << "the box is no longer the cell's";
  combo->setFocus();
  combo->showPopup();
  ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, kEventWaitMs));
  const QStringList lines = Lines(*combo);
  const auto named = [&](const char* name) {
    int at = -1;
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].startsWith(QString::fromLatin1(name) + QLatin1Char(' ')))
        at = i;
    return at;
  };
  EXPECT_LT(named("sig008"), 0) << "the list still names sig008: " << lines.join(", ").toStdString();
  const int renamed = named("neuronH");
  ASSERT_GE(renamed, 0) << "the list does not name neuronH: " << lines.join(", ").toStdString();
  ASSERT_NO_FATAL_FAILURE(PickLineUpOrDown(combo, renamed));
  EXPECT_EQ(ShownInTheGrid().rfind("neuronH ", 0), 0u) << ShownInTheGrid();
  KeysToThePane();
  F5();
  EXPECT_EQ(Computed(), "neuronH");
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// A line picked with the keys in the Reference box while its list is
// closed is the user's pick: a run that renames another line of the list
// before the edit ends leaves it, and F5 computes it.
TEST_F(PicksAfterARunTest, ALinePickedWithTheKeysInAClosedBoxStaysThroughARun) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  QPointer<CMyComboBox> combo = BoxInTheCell();
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  ASSERT_FALSE(combo->view()->isVisible());
  const int before = combo->currentIndex();
  QTest::keyClick(Window(), Qt::Key_Down);
  ASSERT_TRUE(combo);
  ASSERT_EQ(combo->currentIndex(), before + 1) << "Down did not move the closed box";
  std::string picked = combo->currentText().toStdString();
  CutNameAtBlank(picked);
  ASSERT_NE(picked, Computed());
  ASSERT_NO_FATAL_FAILURE(RenameSig008());
  if (picked == "sig008")
    picked = "neuronH";
  KeysToThePane();
  Settle();
  F5();
  EXPECT_EQ(Computed(), picked);
}

namespace {

// sig008 picked (waiting for F5, or applied) and a script writes sig008
// anew in place, from sig001's spikes and then with one spike more: the
// pane's line shows the count sig008 has now, and F5 computes sig008.
class PicksWrittenAnewTest : public PicksAfterARunTest {
protected:
  void WriteSig008AnewAfterItsPick(bool applied) {
    ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
    int line = -1;
    CMyComboBox* combo = OpenReferenceList("sig008", line);
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(line, 0);
    ASSERT_NO_FATAL_FAILURE(PickLine(combo, line));
    if (applied) {
      F5();
      ASSERT_EQ(Computed(), "sig008");
    }
    const auto shown = [&] {
      return FormatString("sig008 [%zu]", m_Doc->FindVariable("sig008")->m_Timestamps.size());
    };
    const std::string before = shown();
    ASSERT_EQ(ShownInTheGrid(), before);
    for (const char* script : {"doc.sig008 = doc.sig001\n", "AddTimestamp(doc.sig008, 9.999)\n"}) {
      SCOPED_TRACE(script);
      ASSERT_NO_FATAL_FAILURE(RunOverTheEditorLink(script));
      ASSERT_NE(shown(), before) << "the script left sig008's count";
      EXPECT_EQ(ShownInTheGrid(), shown());
    }
    KeysToThePane();
    F5();
    EXPECT_EQ(Computed(), "sig008");
    EXPECT_EQ(ShownInTheGrid(), shown());
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  }
};

} // namespace

TEST_F(PicksWrittenAnewTest, APickWaitingForF5ShowsTheCountOfItsVariableWrittenAnew) {
  WriteSig008AnewAfterItsPick(false);
}

TEST_F(PicksWrittenAnewTest, AnAppliedPickShowsTheCountOfItsVariableWrittenAnew) {
  WriteSig008AnewAfterItsPick(true);
}

namespace {

// A page's window with one step to undo, and a run of `x = 1` after the
// document's variables were written in place by another road than a script:
// the run made no variable, and the window keeps its step.
class UndoStepThroughARunTest : public PicksAfterARunTest {
protected:
  // A value typed over the parameter's cell, ended by Enter, and F5: one
  // step to undo.
  void ApplyTyped(const char* parameter, const char* value) {
    const int row = Grid()->FindParam(parameter) + 1;
    ASSERT_GT(row, 0) << parameter;
    ASSERT_NO_FATAL_FAILURE(TypeOver(Grid()->CellIndex(row, 2), value));
    QTest::keyClick(Window(), Qt::Key_Return);
    F5();
    ASSERT_TRUE(m_Graph->Block()->CanUndo()) << "F5 made no step to undo";
  }
  // `x = 1` over the editor link; the window still has its step.
  void RunXIsOne(const char* png) {
    QPointer<CQelView> graph(m_Graph);
    ASSERT_NO_FATAL_FAILURE(RunOverTheEditorLink("x = 1\n"));
    ASSERT_TRUE(graph);
    Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + png));
    EXPECT_TRUE(m_Graph->Block()->CanUndo()) << "the run dropped the window's step to undo";
  }
};

} // namespace

// 9.5 and 9.6 pasted into the Timestamps sheet's first column (appended to
// sig001, whose count the lists no longer show), then `x = 1`.
TEST_F(UndoStepThroughARunTest, APasteIntoTheTimestampsSheetLeavesTheStepOfAPage) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  ASSERT_NO_FATAL_FAILURE(ApplyTyped("Bin (sec)", "0.013"));
  auto* data = qobject_cast<CDataChildFrame*>(DataWindow());
  ASSERT_NE(data, nullptr);
  Frame()->MdiArea()->setActiveSubWindow(data);
  data->TabWindow()->setCurrentIndex(1);
  Settle();
  auto* sheet = data->Sheet(1);
  ASSERT_NE(sheet, nullptr);
  sheet->Table()->setFocus();
  CPar* first = m_Doc->m_TimestampVars.front();
  const size_t before = first->m_Timestamps.size();
  QApplication::clipboard()->setText(QStringLiteral("9.5\n9.6"));
  sheet->Table()->setCurrentIndex(sheet->Model()->index(sheet->Model()->ModelRow(2), 0));
  QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(first->m_Timestamps.size(), before + 2) << "the paste did not reach " << first->m_Name;
  ASSERT_NO_FATAL_FAILURE(RunXIsOne("run_after_a_paste.png"));
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// A Burst Analysis window, its Max Int. 0.02 and F5 (sig001_bursts written
// again in place with twice its bursts), then `x = 1`: Ctrl+Z brings back
// 0.01.
TEST_F(UndoStepThroughARunTest, AnF5OfBurstsRewritingTheirVariablesLeavesTheStep) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  // Each second two bursts of sig001: one opened by 6 ms, and one that only
  // a first interval of 15 ms opens.
  std::vector<int32_t> bursty;
  for (int32_t second = 0; second < 10000; second += 1000) {
    for (int32_t t : {0, 6, 12, 18, 24})
      bursty.push_back(second + t);
    for (int32_t t : {500, 515, 523, 531})
      bursty.push_back(second + t);
  }
  m_Doc->FindVariable("sig001")->m_Timestamps = bursty;
  m_Doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  m_App->SelectAnalysis(m_Doc, static_cast<int>(AnalysisType::Bursts));
  m_Graph = ActiveGraph();
  ASSERT_NE(m_Graph, nullptr);
  AssumeRoomForSnapshots(*m_Graph->Block());
  Settle();
  m_Graph->OnActivateView();
  ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
  CPar* bursts = m_Doc->FindVariable("sig001_bursts");
  ASSERT_NE(bursts, nullptr);
  ASSERT_EQ(bursts->m_Timestamps.size(), 10u);
  ASSERT_NO_FATAL_FAILURE(ApplyTyped("Max Int. (sec)", "0.02"));
  ASSERT_EQ(m_Doc->FindVariable("sig001_bursts"), bursts);
  ASSERT_EQ(bursts->m_Timestamps.size(), 20u) << "F5 did not write the bursts again";
  ASSERT_DOUBLE_EQ(GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBurstMaxIntSec, 0.0), 0.02);
  ASSERT_NO_FATAL_FAILURE(RunXIsOne("run_after_bursts_written_again.png"));
  Grid()->setFocus();
  QTest::keyClick(Window(), Qt::Key_Z, Qt::ControlModifier);
  Settle();
  EXPECT_DOUBLE_EQ(GetParameterDouble(m_Graph->Block()->m_Params, ParamName::kBurstMaxIntSec, 0.0), 0.01);
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

namespace {

// The Reference box left in its cell, its list closed, while a run writes
// sig001 in place: the box and its lines show sig001's count as the cell
// does, however the run wrote it and however it ended.
struct BoxRun {
  const char* what;
  const char* script;
  bool fails;
};
void PrintTo(const BoxRun& run, std::ostream* os) { *os << run.what; }

class BoxInItsCellTest : public PicksAfterARunTest {
protected:
  std::string Sig001() const {
    return FormatString("sig001 [%zu]", m_Doc->FindVariable("sig001")->m_Timestamps.size());
  }
  static QString LineOf(const CMyComboBox& combo, const char* name) {
    for (int i = 0; i < combo.count(); ++i)
      if (combo.itemText(i).startsWith(QString::fromLatin1(name) + QLatin1Char(' ')))
        return combo.itemText(i);
    return {};
  }
};

class BoxLeftInItsCellTest : public BoxInItsCellTest, public ::testing::WithParamInterface<BoxRun> {};

} // namespace

TEST_P(BoxLeftInItsCellTest, TheBoxShowsTheCountTheRunWrote) {
  std::ofstream(fs::path(GetCoreOptions().m_ScriptDir) / "add1.qsc")
      << "d = GetActiveDocument()\nAddTimestamp(d.sig001, 9.995)\n";
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  QPointer<CMyComboBox> combo = BoxInTheCell();
  ASSERT_NE(combo, nullptr);
  const std::string before = Sig001();
  ASSERT_EQ(combo->currentText().toStdString(), before);
  std::string said;
  ASSERT_NO_FATAL_FAILURE(RunOverTheEditorLink(GetParam().script, &said));
  EXPECT_EQ(said.empty(), !GetParam().fails) << said;
  ASSERT_NE(Sig001(), before) << "the run left sig001's count";
  ASSERT_TRUE(combo) << "the box left its cell";
  ASSERT_FALSE(combo->view()->isVisible());
  EXPECT_EQ(ShownInTheGrid(), Sig001());
  EXPECT_EQ(combo->currentText().toStdString(), Sig001()) << "the box shows an old count";
  EXPECT_EQ(LineOf(*combo, "sig001").toStdString(), Sig001()) << "the box's line shows an old count";
  combo->setFocus();
  combo->showPopup();
  ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, kEventWaitMs));
  Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/box_in_its_cell_after_a_run.png"));
  EXPECT_EQ(LineOf(*combo, "sig001").toStdString(), Sig001()) << "the list opened again shows an old count";
  QTest::keyClick(combo->view()->window()->windowHandle(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !combo || !combo->view()->isVisible(); }, kEventWaitMs));
  EXPECT_EQ(Computed(), "sig001");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BoxLeftInItsCellTest,
    ::testing::Values(BoxRun{"a loop of AddTimestamp", "for i = 1 to 3\n  AddTimestamp(doc.sig001, 9.99 + i / 1000)\nend\n", false},
                      BoxRun{"a loop of RunScript", "for i = 1 to 3\n  RunScript(\"add1\")\nend\n", false},
                      BoxRun{"AddTimestamp, then a run-time error", "AddTimestamp(doc.sig001, 9.991)\nx = doc.nosuch + 1\n", true}),
    [](const ::testing::TestParamInfo<BoxRun>& info) {
      return std::string(info.index == 0 ? "AddTimestampLoop" : info.index == 1 ? "RunScriptLoop" : "WriteThenError");
    });

// sig001 written in place with no run (as an online fetch appends) while its
// box stays in the cell: the list, opened, shows the count sig001 has now.
TEST_F(BoxInItsCellTest, AListOpenedAfterItsVariableWasWrittenInPlaceShowsItsCount) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  QPointer<CMyComboBox> combo = BoxInTheCell();
  ASSERT_NE(combo, nullptr);
  int line = -1;
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).startsWith("sig001 "))
      line = i;
  ASSERT_GE(line, 0);
  CPar* sig001 = m_Doc->FindVariable("sig001");
  sig001->m_Timestamps.push_back(9995);
  const QString now = QString::fromStdString(FormatString("sig001 [%zu]", sig001->m_Timestamps.size()));
  ASSERT_NE(combo->itemText(line), now);
  combo->setFocus();
  combo->showPopup();
  ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, kEventWaitMs));
  EXPECT_EQ(combo->itemText(line).toStdString(), now.toStdString());
  ASSERT_NO_FATAL_FAILURE(PickLine(combo, line));
  EXPECT_EQ(ShownInTheGrid(), now.toStdString());
  KeysToThePane();
  F5();
  EXPECT_EQ(Computed(), "sig001");
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// A line picked with the keys in the closed Reference box stays the box's
// line through a run that writes another line's variable in place, and F5
// computes it.
TEST_F(PicksAfterARunTest, ALinePickedWithTheKeysInAClosedBoxStaysThroughAWriteInPlace) {
  ASSERT_NO_FATAL_FAILURE(OpenPerieventHistograms());
  QPointer<CMyComboBox> combo = BoxInTheCell();
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  QTest::keyClick(Window(), Qt::Key_Down);
  ASSERT_TRUE(combo);
  std::string picked = combo->currentText().toStdString();
  CutNameAtBlank(picked);
  ASSERT_NE(picked, Computed());
  ASSERT_NO_FATAL_FAILURE(RunOverTheEditorLink("AddTimestamp(doc.sig001, 9.991)\n"));
  if (combo) {
    std::string shown = combo->currentText().toStdString();
    CutNameAtBlank(shown);
    EXPECT_EQ(shown, picked) << "the run moved the box off the line picked";
  }
  KeysToThePane();
  Settle();
  F5();
  EXPECT_EQ(Computed(), picked);
}

namespace {

// A Burst Analysis window of sig001 (two bursts each second) over a
// document with an interval Trials of [0, 5) s; Trials picked as the
// Interval filter before or after a script adds [6, 6.9) s to Trials in
// place: F5 finds the bursts in both of its intervals.
struct FilterRoad {
  const char* what;
  bool pickedInTheProperties;
  const char* script;
};
void PrintTo(const FilterRoad& road, std::ostream* os) { *os << road.what; }

class BurstFilterWrittenInPlaceTest : public PicksAfterARunTest, public ::testing::WithParamInterface<FilterRoad> {
protected:
  void OpenBurstsOfSig001() {
    {
      CQelDoc doc;
      doc.m_TimestampFrequency = 1000.0;
      std::vector<int32_t> bursty;
      for (int32_t second = 0; second < 10000; second += 1000)
        for (int32_t t : {0, 6, 12, 18, 24, 500, 515, 523, 531})
          bursty.push_back(second + t);
      doc.m_Neurons.push_back(Neuron("sig001", bursty));
      doc.m_Neurons.push_back(Neuron("sig002", {100, 2000, 3000}));
      auto* trials = new CPar("Trials", PAR_INTERVALS);
      trials->m_Value = 1000.0;
      trials->m_Timestamps = {0};
      trials->m_Ends = {5000};
      doc.m_Intervals.push_back(trials);
      auto* all = new CPar("AllFile", PAR_INTERVALS);
      all->m_Value = 1000.0;
      all->m_Timestamps = {0};
      all->m_Ends = {10000};
      doc.m_Intervals.push_back(all);
      doc.m_EndTick = 10001;
      doc.UpdateVariableLists(SELECT_NEURONS);
      ASSERT_EQ(doc.SaveToPath(m_Path), 1);
    }
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    m_Doc = m_App->GetActiveDoc();
    m_Doc->FindVariable("sig002")->m_Selected = 0;
    m_Doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    m_App->SelectAnalysis(m_Doc, static_cast<int>(AnalysisType::Bursts));
    m_Graph = ActiveGraph();
    ASSERT_NE(m_Graph, nullptr);
    AssumeRoomForSnapshots(*m_Graph->Block());
    Settle();
    m_Graph->OnActivateView();
    ASSERT_EQ(Grid()->Core().Element(), m_Graph->Block());
    ASSERT_EQ(Bursts(), 10u);
  }
  size_t Bursts() const {
    CPar* bursts = m_Doc->FindVariable("sig001_bursts");
    return bursts ? bursts->m_Timestamps.size() : 0;
  }
  int FilterRow() const { return Grid()->FindParam("Interval filter") + 1; }
  // Trials picked in the pane's Interval filter list, and F5.
  void PickTrialsInThePane() {
    const QModelIndex index = Grid()->CellIndex(FilterRow(), 2);
    Grid()->setFocus();
    Grid()->setCurrentIndex(index);
    Grid()->edit(index);
    auto* combo = Grid()->viewport()->findChild<CMyComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    combo->showPopup();
    int line = -1;
    for (int i = 0; i < combo->count(); ++i)
      if (combo->itemText(i).startsWith("Trials "))
        line = i;
    ASSERT_GT(line, 0);
    ASSERT_NO_FATAL_FAILURE(PickLine(combo, line));
    KeysToTheFilterRow();
    F5();
  }
  // Trials picked with the keys in the Analysis Properties box's Interval
  // filter, and OK.
  void PickTrialsInTheProperties() {
    bool picked = false;
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
      dlg.show();
      QComboBox* box = nullptr;
      for (int i = 0; i < dlg.GetPageCount() && !box; ++i)
        if (CAnalysisPageWidget* page = dlg.Page(i))
          box = qobject_cast<QComboBox*>(page->FieldWidget(ParamName::kIntervalFilter));
      if (!box)
        return 0;
      box->setFocus();
      for (int i = 0; i < box->count() && !box->currentText().startsWith("Trials "); ++i)
        QTest::keyClick(box, Qt::Key_Down);
      picked = box->currentText().startsWith("Trials ");
      dlg.accept();
      return dlg.result() == QDialog::Accepted ? 1 : 0;
    });
    m_Graph->EditAnalysisParameters();
    CAnalysisSheetDlg::SetRunHook({});
    Settle();
    ASSERT_TRUE(picked) << "the Properties box offers no Trials";
    // The offscreen platform leaves no window active after the box.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == Window(); }, kEventWaitMs));
  }
  void KeysToTheFilterRow() {
    const QModelIndex name = Grid()->CellIndex(FilterRow(), 1);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, Grid()->viewport()->mapTo(Frame(), Grid()->visualRect(name).center()));
  }
};

} // namespace

TEST_P(BurstFilterWrittenInPlaceTest, TheFilterIsTheIntervalPicked) {
  std::ofstream(fs::path(GetCoreOptions().m_ScriptDir) / "addint.qsc")
      << "d = GetActiveDocument()\nAddInterval(d.Trials, 6, 6.9)\n";
  ASSERT_NO_FATAL_FAILURE(OpenBurstsOfSig001());
  ASSERT_GT(FilterRow(), 0);
  if (!GetParam().pickedInTheProperties) {
    ASSERT_NO_FATAL_FAILURE(PickTrialsInThePane());
    ASSERT_EQ(Bursts(), 5u) << "the filter did not apply";
  }
  ASSERT_NO_FATAL_FAILURE(RunOverTheEditorLink(GetParam().script));
  ASSERT_EQ(m_Doc->FindVariable("Trials")->m_Timestamps.size(), 2u);
  if (GetParam().pickedInTheProperties) {
    ASSERT_NO_FATAL_FAILURE(PickTrialsInTheProperties());
  }
  KeysToTheFilterRow();
  F5();
  const QModelIndex cell = Grid()->CellIndex(FilterRow(), 2);
  EXPECT_EQ(cell.data(Qt::DisplayRole).toString().toStdString(), "Trials [2x2]");
  EXPECT_EQ(Bursts(), 6u) << "F5 did not filter by both intervals of Trials";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, BurstFilterWrittenInPlaceTest,
    ::testing::Values(FilterRoad{"PickedInThePaneThenAddInterval", false, "AddInterval(doc.Trials, 6, 6.9)\n"},
                      FilterRoad{"PickedInThePaneThenRunScript", false, "RunScript(\"addint\")\n"},
                      FilterRoad{"AddIntervalThenPickedInTheProperties", true, "AddInterval(doc.Trials, 6, 6.9)\n"}),
    [](const ::testing::TestParamInfo<FilterRoad>& info) { return std::string(info.param.what); });
