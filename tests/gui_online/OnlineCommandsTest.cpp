// The Online menu against the simulated Plexon server: connect, timer ticks
// that grow the document and refresh its rate histogram, pause, disconnect,
// and the two option dialogs.

#include "tests/support/gui/StartedApp.h"
#include "tests/support/EventWait.h"

#include "app/ControlGrid.h"
#include "app/ControlPanel.h"
#include "app/MainFrame.h"
#include <QMdiArea>
#include "app/OnlineCommands.h"
#include "app/QelApp.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/Block.h"
#include "graphics/Graph.h"
#include "graphics/XAxis.h"
#include "dialogs/NlynxOnlineOptionsDlg.h"
#include "dialogs/OnlineOpDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/online/NeuralynxOnline.h"
#include "platform/Options.h"
#include "qtplatform/SettingsProfile.h"
#include "tests/support/OnlineScenario.h"
#include "views/data/FileSumView.h"
#include "views/graph/QelView.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTabBar>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class OnlineCommandsTest : public StartedAppTest {
protected:
  void StartOnline() {
    Start();
    m_App->m_Options.m_Import.m_PlexonOnline.m_LibraryFolder = QEL_SIM_ONLINE_DIR "/full";
    m_App->m_Options.m_Import.m_PlexonOnline.m_OnlineSelAll = 1;
    // Long enough that only the test's ticks run.
    m_App->m_Options.m_Import.m_PlexonOnline.m_UpdateInt = 10000000;
    // With that interval the default period would reset at every fetch.
    m_App->m_Options.m_Import.m_PlexonOnline.m_ResetIntDouble = 100000.0;
  }
  QMenu* OnlineMenu() const { return m_App->MainFrame()->findChild<QMenu*>(QStringLiteral("OnlineMenu")); }
  QAction* OnlineAction(int id) const {
    return OnlineMenu()->findChild<QAction*>(QStringLiteral("online%1").arg(id));
  }
  void ShowOnlineMenu() const { emit OnlineMenu()->aboutToShow(); }
  // Connects to the server that plays the scenario and shows the main
  // window at 1366x768, active; doc is the session's document.
  void ConnectAndShow(const std::string& scenario, CQelDoc*& doc) {
    WritePlexonScenario(scenario);
    ShowOnlineMenu();
    OnlineAction(ID_CONNECT_PLEXON_SERVER)->trigger();
    doc = m_App->GetActiveDoc();
    ASSERT_NE(doc, nullptr) << (m_Shown.empty() ? "" : m_Shown.back().text);
    CMainFrame* frame = m_App->MainFrame();
    frame->resize(1366, 768);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kEventWaitMs)) << "the main window never became active";
  }
  // A session of `batches` fetches of four spikes (40 kHz: the first batch
  // to 50 ms, then each fetch a second more), shown in a rate histogram of
  // 10 s in bins of 0.1 ms: each fetch computes 100,000 bins, and its
  // computation looks at the events several times.
  void StartFineRateSession(int batches, CQelDoc*& doc, CQelView*& view) {
    StartOnline();
    std::string scenario = "tick 25\nbatch\nspike 1 1 0\nspike 1 1 2000\n";
    for (int tick = 1; tick <= batches; ++tick) {
      scenario += "batch\n";
      for (int k = 0; k < 4; ++k)
        scenario += "spike 1 1 " + std::to_string(tick * 40000 + 10000 * k) + "\n";
    }
    ConnectAndShow(scenario, doc);
    if (HasFatalFailure())
      return;
    ASSERT_NE(m_App->m_pParGrid, nullptr);
    m_App->SelectAnalysis(doc, 0);
    QCoreApplication::processEvents();
    view = dynamic_cast<CQelView*>(m_App->GetActiveView());
    ASSERT_NE(view, nullptr);
    CBlock* block = view->GetBlock();
    SetParameterInt(block->m_Params, ParamName::kXMinXMaxType, 1);
    SetParameterDouble(block->m_Params, ParamName::kXMinSec, 0.0);
    SetParameterDouble(block->m_Params, ParamName::kXMaxSec, 10.0);
    SetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0001);
    block->m_NeedsRecalc = 1;
    view->grab();
    ASSERT_FALSE(block->m_Results.empty());
  }
  // The number the Parameters pane shows in the row of that name.
  double ShownParameter(const QString& name) const {
    const QAbstractItemModel* model = m_App->m_pParGrid->model();
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->index(r, 0).data().toString() == name)
        return model->index(r, 1).data().toString().toDouble();
    ADD_FAILURE() << "the Parameters pane has no row " << name.toStdString();
    return 0.0;
  }
  static double SumOfResults(const CPar* par) {
    if (!par)
      return 0.0;
    double sum = 0.0;
    for (double v : par->m_Values)
      sum += v;
    for (const CPar* sub : par->m_SubValues)
      sum += SumOfResults(sub);
    return sum;
  }
  // Shows the block of `view` in the Parameters pane; the row of its bin,
  // 0 when the pane shows another element or has no such row.
  int ShowBinInPane(CQelView* view) {
    view->ShowParameters();
    m_App->m_pControlPanel->SelectPane(2);
    QCoreApplication::processEvents();
    CControlGrid* grid = m_App->m_pParGrid;
    if (grid->Core().Element() != view->GetBlock())
      return 0;
    return grid->FindParam("Bin (sec)") + 1;
  }
  // A fine rate session of 100 fetches whose clock moves on at each
  // reading (every look at the stop flag handles the events), its block in
  // the Parameters pane; m_Row is the pane's row of its bin.
  void StartBinEdits() {
    StartFineRateSession(100, m_Doc, m_View);
    if (HasFatalFailure())
      return;
    m_App->m_TickSource = [this] { return m_Now += 250; };
    m_Block = m_View->GetBlock();
    m_Window = m_App->MainFrame()->windowHandle();
    m_Row = ShowBinInPane(m_View);
    ASSERT_GT(m_Row, 0) << "the Parameters pane shows no bin of the window";
  }
  CQelDoc* m_Doc = nullptr;
  CQelView* m_View = nullptr;
  CBlock* m_Block = nullptr;
  QWindow* m_Window = nullptr;
  int m_Row = 0;
  // Types `text` into the value cell of `row` as a person does (a
  // double-click, the old text selected) and ends the edit with Enter;
  // false when no editor opened or Enter left it open.
  bool TypeAndEnter(int row, const std::string& text) {
    CMainFrame* frame = m_App->MainFrame();
    QWindow* window = frame->windowHandle();
    CControlGrid* grid = m_App->m_pParGrid;
    // Editors closed before are gone first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QRect cell = grid->visualRect(grid->CellIndex(row, 2));
    QTest::mouseDClick(window, Qt::LeftButton, {}, grid->viewport()->mapTo(frame, cell.center()));
    if (!grid->IsEditing())
      return false;
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    for (const char k : text)
      QTest::keyClick(window, k);
    QTest::keyClick(window, Qt::Key_Return);
    return !grid->IsEditing();
  }
  static double Bin(const CBlock* block) { return GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0); }
  // Runs a fetch; `during` is done at its computation's first look at the
  // events. False when the computation never looked at them.
  bool FetchWith(std::function<void()> during) {
    struct Look {
      std::function<void()> m_During;
      bool m_Fetching = true;
      bool m_Done = false;
    };
    CMainFrame* frame = m_App->MainFrame();
    auto look = std::make_shared<Look>();
    look->m_During = std::move(during);
    look->m_Done = !look->m_During;
    std::shared_ptr<std::function<void()>> atLook = std::make_shared<std::function<void()>>();
    *atLook = [this, frame, look, weak = std::weak_ptr<std::function<void()>>(atLook)] {
      if (look->m_Done || !look->m_Fetching)
        return;
      if (!m_App->IsBusy()) {
        if (auto again = weak.lock())
          QTimer::singleShot(0, frame, [again] { (*again)(); });
        return;
      }
      look->m_Done = true;
      look->m_During();
    };
    if (!look->m_Done)
      QTimer::singleShot(0, frame, [atLook] { (*atLook)(); });
    frame->OnTimer(1);
    look->m_Fetching = false;
    QCoreApplication::processEvents();
    return look->m_Done;
  }
  // Runs work once the next modal dialog is shown.
  static void WhenModal(std::function<void(QWidget*)> work) {
    QTimer::singleShot(0, [work] {
      QWidget* w = QApplication::activeModalWidget();
      if (w)
        work(w);
    });
  }
};

TEST_F(OnlineCommandsTest, ConnectTicksRefreshTheRateHistogramAndDisconnect) {
  StartOnline();
  // 40 kHz: the first batch at 0 and 50 ms, each tick four spikes 200 ms later.
  std::string scenario = "tick 25\nbatch\nspike 1 1 0\nspike 1 1 2000\nevent 3 7 1000\n";
  for (int tick = 1; tick <= 3; ++tick) {
    const int base = tick * 8000;
    scenario += "batch\nstrobe 0x002A " + std::to_string(base + 100) + "\n";
    for (int k = 0; k < 4; ++k)
      scenario += "spike 1 1 " + std::to_string(base + 1000 * k) + "\n";
  }
  WritePlexonScenario(scenario);
  ShowOnlineMenu();
  ASSERT_TRUE(OnlineAction(ID_CONNECT_PLEXON_SERVER)->isEnabled());
  OnlineAction(ID_CONNECT_PLEXON_SERVER)->trigger();
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr) << (m_Shown.empty() ? "" : m_Shown.back().text);
  CMainFrame* frame = m_App->MainFrame();
  EXPECT_NE(doc->m_PlexonOnline, 0);
  EXPECT_TRUE(frame->IsPlexonTimerRunning());
  EXPECT_EQ(frame->m_PlexonOnlineDoc, doc);
  EXPECT_EQ(doc->m_TimestampFrequency, 40000.0);
  EXPECT_TRUE(m_App->m_RecentFiles.empty() || m_App->m_RecentFiles.front().find("Plexon Server") == std::string::npos);
  ShowOnlineMenu();
  EXPECT_FALSE(OnlineAction(ID_CONNECT_PLEXON_SERVER)->isEnabled());

  m_App->SelectAnalysis(doc, 0);
  auto* view = dynamic_cast<CQelView*>(m_App->GetActiveView());
  ASSERT_NE(view, nullptr);
  view->grab();
  const double before = SumOfResults(view->GetBlock()->m_Results.empty() ? nullptr : view->GetBlock()->m_Results[0]);

  for (int tick = 0; tick < 3; ++tick) {
    frame->OnTimer(1);
    QCoreApplication::processEvents();
  }
  CPar* neuron = doc->FindVariable("dsp001a");
  ASSERT_NE(neuron, nullptr);
  EXPECT_EQ(neuron->m_Timestamps.size(), 14u);
  EXPECT_EQ(doc->FindVariable("Event03_0")->m_Timestamps, (std::vector<int32_t>{1000}));
  CPar* strobed = doc->FindVariable("Strobed");
  ASSERT_NE(strobed, nullptr);
  EXPECT_EQ(strobed->m_SubValues[0]->m_Strings, (std::vector<std::string>(3, "00042")));
  EXPECT_EQ(doc->FindVariable("SE00042")->m_Timestamps.size(), 3u);
  EXPECT_GE(doc->m_EndTick, 40000);
  EXPECT_LE(doc->m_EndTick, 40001);
  // The graph window recalculated on the grown data.
  ASSERT_FALSE(view->GetBlock()->m_Results.empty());
  EXPECT_GT(SumOfResults(view->GetBlock()->m_Results[0]), before);
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  EXPECT_TRUE(view->grab().save(QString::fromStdString(dir + "/online_rate_histogram.png")));

  // Pause: the ticks change nothing until resumed; the menu says which.
  ASSERT_EQ(m_App->GetActiveDoc(), doc);
  OnlineAction(ID_ONLINE_PAUSE)->trigger();
  ShowOnlineMenu();
  EXPECT_EQ(OnlineAction(ID_ONLINE_PAUSE)->text(), QStringLiteral("Resume Server Updates"));
  OnlineAction(ID_ONLINE_PAUSE)->trigger();
  ShowOnlineMenu();
  EXPECT_EQ(OnlineAction(ID_ONLINE_PAUSE)->text(), QStringLiteral("Pause Server Updates"));

  // Disconnect: No keeps everything, Yes closes the document and stops timer 1.
  m_Answer = kAnswerNo;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
  EXPECT_TRUE(m_App->IsDocumentOpen(doc));
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
  for (int i = 0; i < 20 && m_App->IsDocumentOpen(doc); ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_FALSE(m_App->IsDocumentOpen(doc));
  EXPECT_TRUE(m_App->MainFrame()->MdiArea()->subWindowList().isEmpty());
  EXPECT_FALSE(frame->IsPlexonTimerRunning());
  ShowOnlineMenu();
  EXPECT_TRUE(OnlineAction(ID_CONNECT_PLEXON_SERVER)->isEnabled());
}

// A rate histogram whose X range is "Auto" spans the whole session as it
// grows: its time axis follows the fetched data, and its parameters and the
// Parameters pane that shows them say the same range.
TEST_F(OnlineCommandsTest, AnAutoRateHistogramFollowsTheGrowingSession) {
  StartOnline();
  // 40 kHz: the first batch to 50 ms, then each tick a second more.
  std::string scenario = "tick 25\nbatch\nspike 1 1 0\nspike 1 1 2000\n";
  for (int tick = 1; tick <= 3; ++tick) {
    scenario += "batch\n";
    for (int k = 0; k < 4; ++k)
      scenario += "spike 1 1 " + std::to_string(tick * 40000 + 10000 * k) + "\n";
  }
  WritePlexonScenario(scenario);
  ShowOnlineMenu();
  OnlineAction(ID_CONNECT_PLEXON_SERVER)->trigger();
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr) << (m_Shown.empty() ? "" : m_Shown.back().text);
  m_App->SelectAnalysis(doc, 0);
  auto* view = dynamic_cast<CQelView*>(m_App->GetActiveView());
  ASSERT_NE(view, nullptr);
  CBlock* block = view->GetBlock();
  ASSERT_EQ(GetParameterInt(block->m_Params, ParamName::kXMinXMaxType, 1), 0) << "the range is Auto";
  view->grab();
  ASSERT_NE(block->GetModelGraph(), nullptr);
  ASSERT_NE(block->GetModelGraph()->GetXAxis(), nullptr);
  const double firstEnd = block->GetModelGraph()->GetXAxis()->m_Maximum;

  for (int tick = 0; tick < 3; ++tick) {
    m_App->MainFrame()->OnTimer(1);
    QCoreApplication::processEvents();
    view->grab();
    SCOPED_TRACE("fetch " + std::to_string(tick + 1));
    const double end = doc->TicksToSeconds(doc->m_EndTick);
    const double bin = Bin(block);
    EXPECT_DOUBLE_EQ(GetParameterDouble(block->m_Params, ParamName::kXMaxSec, 0.0), end);
    EXPECT_NEAR(block->GetModelGraph()->GetXAxis()->m_Maximum, end, bin) << "the axis keeps an earlier range";
    EXPECT_NEAR(ShownParameter(QStringLiteral("XMax (sec)")), end, 1e-5) << "the pane keeps an earlier range";
  }
  EXPECT_GT(block->GetModelGraph()->GetXAxis()->m_Maximum, firstEnd + 2.0);
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  EXPECT_TRUE(view->grab().save(QString::fromStdString(dir + "/online_rate_histogram_auto_range.png")));
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}

// The fetches of a session, a batch a second, recalculate the open graph
// windows; an Auto range also moves the block's parameters, which the pane
// shows. An edit in the pane, open or waiting for F5, outlives them all;
// so does a name being typed into the data window's sheet.
TEST_F(OnlineCommandsTest, EditsInThePanesOutliveTheFetches) {
  StartOnline();
  // 40 kHz: the first batch to 50 ms, then each fetch a second more.
  std::string scenario = "tick 25\nbatch\nspike 1 1 0\nspike 1 1 2000\n";
  for (int tick = 1; tick <= 16; ++tick) {
    scenario += "batch\n";
    for (int k = 0; k < 4; ++k)
      scenario += "spike 1 1 " + std::to_string(tick * 40000 + 10000 * k) + "\n";
  }
  CQelDoc* doc = nullptr;
  ConnectAndShow(scenario, doc);
  if (HasFatalFailure())
    return;
  CMainFrame* frame = m_App->MainFrame();
  QWindow* window = frame->windowHandle();
  const auto fetch = [&] {
    frame->OnTimer(1);
    QCoreApplication::processEvents();
  };
  const auto type = [&](const char* text) {
    for (const char* c = text; *c; ++c)
      QTest::keyClick(window, *c);
  };
  CControlGrid* grid = m_App->m_pParGrid;
  ASSERT_NE(grid, nullptr);

  for (const int rangeType : {0}) {
    SCOPED_TRACE(rangeType == 0 ? "Auto range" : "fixed range");
    m_App->SelectAnalysis(doc, 0);
    QCoreApplication::processEvents();
    auto* view = dynamic_cast<CQelView*>(m_App->GetActiveView());
    ASSERT_NE(view, nullptr);
    CBlock* block = view->GetBlock();
    SetParameterInt(block->m_Params, ParamName::kXMinXMaxType, rangeType);
    view->grab();
    view->ShowParameters();
    m_App->m_pControlPanel->SelectPane(2);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->Core().Element(), block);
    const int bin = grid->FindParam("Bin (sec)") + 1;
    ASSERT_GT(bin, 0);
    const double firstBin = Bin(block);
    ASSERT_NE(firstBin, 0.25);

    // A double-click opens the cell's editor; the fetches leave it open with
    // what was typed so far.
    // Editors closed before are gone first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QRect cell = grid->visualRect(grid->CellIndex(bin, 2));
    QTest::mouseDClick(window, Qt::LeftButton, {}, grid->viewport()->mapTo(frame, cell.center()));
    QPointer<QLineEdit> edit = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr) << "no editor opened on the double-click";
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    type("0.2");
    fetch();
    ASSERT_FALSE(edit.isNull()) << "a fetch closed the editor";
    EXPECT_TRUE(grid->IsEditing());
    EXPECT_EQ(edit->text(), QStringLiteral("0.2"));
    type("5");
    fetch();
    ASSERT_FALSE(edit.isNull()) << "a fetch closed the editor";
    EXPECT_EQ(edit->text(), QStringLiteral("0.25"));
    if (rangeType == 0) {
      // The pane shows the range the fetches moved.
      EXPECT_NEAR(ShownParameter(QStringLiteral("XMax (sec)")), doc->TicksToSeconds(doc->m_EndTick), 1e-5);
    }
    // Enter ends the edit; the value waits for F5 over the next fetch.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(grid->IsEditing());
    fetch();
    EXPECT_EQ(ShownParameter(QStringLiteral("Bin (sec)")), 0.25) << "a fetch took back the value typed";
    EXPECT_EQ(Bin(block), firstBin);
    QTest::keyClick(window, Qt::Key_F5);
    EXPECT_EQ(Bin(block), 0.25) << "F5 applied nothing";
    fetch();
    view->grab();
    EXPECT_EQ(Bin(block), 0.25);
    EXPECT_EQ(ShownParameter(QStringLiteral("Bin (sec)")), 0.25);
    if (rangeType == 0) {
      fetch();
      const double end = doc->TicksToSeconds(doc->m_EndTick);
      EXPECT_DOUBLE_EQ(GetParameterDouble(block->m_Params, ParamName::kXMaxSec, 0.0), end);
      EXPECT_NEAR(ShownParameter(QStringLiteral("XMax (sec)")), end, 1e-5) << "the pane keeps an earlier range";
    }
    if (rangeType == 0) {
      const std::string dir = QEL_TEST_OUTPUT_DIR;
      EXPECT_TRUE(frame->grab().save(QString::fromStdString(dir + "/online_parameters_edited.png")));
    }
    QPointer<CQelView> closing = view;
    view->Close();
    for (int i = 0; i < 20 && closing; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(closing.isNull()) << "the graph window did not close";
  }

  // The data window's sheet of variables: a name being typed stays.
  CFileSumView* sheet = nullptr;
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
    if (auto* found = sub->findChild<CFileSumView*>())
      sheet = found;
  ASSERT_NE(sheet, nullptr) << "the session has no data window";
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
    if (sub->isAncestorOf(sheet))
      frame->MdiArea()->setActiveSubWindow(sub);
  QCoreApplication::processEvents();
  QModelIndex name;
  const QAbstractItemModel* model = sheet->Table()->model();
  for (int r = 0; r < model->rowCount() && !name.isValid(); ++r)
    for (int c = 0; c < model->columnCount() && !name.isValid(); ++c)
      if (model->flags(model->index(r, c)) & Qt::ItemIsEditable)
        name = model->index(r, c);
  ASSERT_TRUE(name.isValid()) << "the sheet has no name to edit";
  const QString before = name.data(Qt::EditRole).toString();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QRect nameCell = sheet->Table()->visualRect(name);
  QTest::mouseDClick(window, Qt::LeftButton, {}, sheet->Table()->viewport()->mapTo(frame, nameCell.center()));
  QPointer<QLineEdit> nameEdit = sheet->Table()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(nameEdit, nullptr) << "no editor opened on the name";
  QTest::keyClick(window, Qt::Key_End);
  QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
  type("unit");
  fetch();
  ASSERT_FALSE(nameEdit.isNull()) << "a fetch closed the name's editor";
  EXPECT_EQ(nameEdit->text(), QStringLiteral("unit")) << "a fetch put back " << before.toStdString();
  QTest::keyClick(window, Qt::Key_Escape);
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}

// A key as a person types it: a character, or a key with its modifiers.
struct Stroke {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = {};
  char character = 0;
};

std::vector<Stroke> Characters(const char* text) {
  std::vector<Stroke> strokes;
  for (const char* c = text; *c; ++c)
    strokes.push_back({Qt::Key_unknown, {}, *c});
  return strokes;
}

void Type(QWindow* window, const Stroke& stroke) {
  if (stroke.character)
    QTest::keyClick(window, stroke.character);
  else
    QTest::keyClick(window, stroke.key, stroke.modifiers);
}

// Keys typed at a person's pace while the fetches of a session compute:
// one at each look of a fetch's computation at the events, one between
// two fetches while the keys before it still wait. Every key reaches the
// field it was typed into, in the order typed: the values applied are
// those typed, in the Parameters pane's cells and in the data window's
// sheet alike.
TEST_F(OnlineCommandsTest, KeysTypedWhileTheFetchesComputeAllArriveInOrder) {
  const int batches = 400;
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  StartFineRateSession(batches, doc, view);
  if (HasFatalFailure())
    return;
  CMainFrame* frame = m_App->MainFrame();
  QWindow* window = frame->windowHandle();
  CControlGrid* grid = m_App->m_pParGrid;
  CBlock* block = view->GetBlock();
  // The clock moves on at each reading: every look at the stop flag that
  // follows enough work handles the events.
  m_App->m_TickSource = [this] { return m_Now += 250; };

  int fetches = 0;
  int typedWhileComputing = 0;
  std::deque<Stroke> toType;
  // Types the next key while a computation handles the events, and again
  // at its next look; between fetches the test types.
  std::function<void()> typeWhileComputing = [&] {
    if (toType.empty() || !m_App->IsBusy())
      return;
    const Stroke stroke = toType.front();
    toType.pop_front();
    Type(window, stroke);
    ++typedWhileComputing;
    QTimer::singleShot(0, frame, typeWhileComputing);
  };
  const auto typeDuringFetches = [&](std::vector<Stroke> strokes) {
    toType.assign(strokes.begin(), strokes.end());
    while (!toType.empty() && fetches < batches) {
      QTimer::singleShot(0, frame, typeWhileComputing);
      frame->OnTimer(1);
      ++fetches;
      if (!toType.empty()) {
        Type(window, toType.front());
        toType.pop_front();
      }
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(toType.empty()) << "the session ended before the keys were typed";
  };
  // Opens the editor of a cell with a double-click, as a person does.
  const auto openEditor = [&](QAbstractItemView* table, const QModelIndex& index) -> QPointer<QLineEdit> {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QRect cell = table->visualRect(index);
    QTest::mouseDClick(window, Qt::LeftButton, {}, table->viewport()->mapTo(frame, cell.center()));
    return table->viewport()->findChild<QLineEdit*>();
  };

  const std::vector<Stroke> selectAll = {{Qt::Key_End}, {Qt::Key_Home, Qt::ShiftModifier}};
  const std::vector<Stroke> enterAndApply = {{Qt::Key_Return}, {Qt::Key_F5}};
  const auto join = [](std::initializer_list<std::vector<Stroke>> parts) {
    std::vector<Stroke> all;
    for (const auto& part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };

  // The Parameters pane: a title, then the bin, each ended by Enter and
  // applied by F5.
  view->ShowParameters();
  m_App->m_pControlPanel->SelectPane(2);
  QCoreApplication::processEvents();
  ASSERT_EQ(grid->Core().Element(), block);
  const char* title = "Rate of unit 1, session 3 of May, 0.025 s";
  const struct {
    const char* row;
    std::vector<Stroke> strokes;
    std::function<bool()> applied;
    std::function<std::string()> shown;
  } cells[] = {
      {"Title", join({selectAll, Characters(title), enterAndApply}),
       [&] { return std::string(GetParameterString(block->m_Params, ParamName::kTitle, "")) == title; },
       [&] { return std::string(GetParameterString(block->m_Params, ParamName::kTitle, "")); }},
      {"Bin (sec)", join({selectAll, Characters("0.025"), enterAndApply}),
       [&] { return Bin(block) == 0.025; },
       [&] { return std::to_string(Bin(block)); }},
  };
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.row);
    const int row = grid->FindParam(cell.row) + 1;
    ASSERT_GT(row, 0) << "the pane has no row " << cell.row;
    QPointer<QLineEdit> edit = openEditor(grid, grid->CellIndex(row, 2));
    ASSERT_NE(edit, nullptr) << "no editor opened on the double-click";
    typeDuringFetches(cell.strokes);
    EXPECT_TRUE(QTest::qWaitFor(cell.applied, kEventWaitMs))
        << "the value typed was not applied; the page has " << cell.shown();
  }

  // The data window's sheet: a variable renamed.
  CFileSumView* sheet = nullptr;
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
    if (auto* found = sub->findChild<CFileSumView*>()) {
      sheet = found;
      frame->MdiArea()->setActiveSubWindow(sub);
    }
  ASSERT_NE(sheet, nullptr) << "the session has no data window";
  QCoreApplication::processEvents();
  // The neuron's name in its row.
  const std::string before = "dsp001a";
  ASSERT_NE(doc->FindVariable(before), nullptr);
  QModelIndex name;
  const QAbstractItemModel* model = sheet->Table()->model();
  for (int r = 0; r < model->rowCount() && !name.isValid(); ++r)
    for (int c = 0; c < model->columnCount() && !name.isValid(); ++c)
      if ((model->flags(model->index(r, c)) & Qt::ItemIsEditable) &&
          model->index(r, c).data(Qt::EditRole).toString().toStdString() == before)
        name = model->index(r, c);
  ASSERT_TRUE(name.isValid()) << "the sheet shows no name " << before << " to edit";
  QPointer<QLineEdit> nameEdit = openEditor(sheet->Table(), name);
  ASSERT_NE(nameEdit, nullptr) << "no editor opened on the name";
  typeDuringFetches(join({{{Qt::Key_End}, {Qt::Key_A, Qt::ControlModifier}},
                          Characters("renamed_unit_2"),
                          {{Qt::Key_Return}}}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return doc->FindVariable("renamed_unit_2") != nullptr; }, kEventWaitMs))
      << "the variable was not renamed as typed; the sheet shows "
      << (name.isValid() ? name.data().toString().toStdString() : std::string("nothing"));
  EXPECT_EQ(doc->FindVariable(before), nullptr);

  EXPECT_GT(typedWhileComputing, 0) << "no key came while a computation handled the events";
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  EXPECT_TRUE(frame->grab().save(QString::fromStdString(dir + "/online_keys_typed_during_fetches.png")));
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}

// A value typed into the Parameters pane and ended by Enter reaches the page
// with F5 however a fetch falls between F5's press and its release: a fetch
// that begins while F5 is down (its release comes during the fetch's
// computation) applies the value after the fetch, as do a fetch during which
// F5 is pressed or pressed and released. The next fetch keeps it.
TEST_F(OnlineCommandsTest, AnEditEndedByEnterIsAppliedByF5WhereverAFetchFalls) {
  StartBinEdits();
  if (HasFatalFailure())
    return;

  enum class Fetch { WhileF5IsDown, WhileF5IsPressed, WhileF5IsPressedAndReleased };
  const struct {
    const char* what;
    Fetch fetch;
    const char* bin;
  } cases[] = {
      {"F5 down before the fetch, up during it", Fetch::WhileF5IsDown, "0.0002"},
      {"F5 down during the fetch, up after it", Fetch::WhileF5IsPressed, "0.0003"},
      {"F5 down and up during the fetch", Fetch::WhileF5IsPressedAndReleased, "0.0004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(TypeAndEnter(m_Row, c.bin)) << "no edit opened on the double-click and ended by Enter";
    EXPECT_EQ(ShownParameter(QStringLiteral("Bin (sec)")), std::stod(c.bin)) << "Enter did not end the edit";
    bool during = false;
    switch (c.fetch) {
    case Fetch::WhileF5IsDown:
      QTest::keyPress(m_Window, Qt::Key_F5);
      during = FetchWith([&] { QTest::keyRelease(m_Window, Qt::Key_F5); });
      break;
    case Fetch::WhileF5IsPressed:
      during = FetchWith([&] { QTest::keyPress(m_Window, Qt::Key_F5); });
      QTest::keyRelease(m_Window, Qt::Key_F5);
      break;
    case Fetch::WhileF5IsPressedAndReleased:
      during = FetchWith([&] { QTest::keyClick(m_Window, Qt::Key_F5); });
      break;
    }
    ASSERT_TRUE(during) << "the fetch's computation never looked at the events";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Bin(m_Block) == std::stod(c.bin); }, kEventWaitMs))
        << "F5 did not apply the value; the page has " << Bin(m_Block);
    FetchWith({});
    EXPECT_EQ(Bin(m_Block), std::stod(c.bin));
    EXPECT_EQ(ShownParameter(QStringLiteral("Bin (sec)")), std::stod(c.bin)) << "a fetch took back the value applied";
  }
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}

// A unit that no graph window shows, renamed in the data window's sheet
// while the session runs: the graph windows stay and go on following the
// fetches, and the renamed unit goes on taking its spikes.
TEST_F(OnlineCommandsTest, RenamingAnUntickedUnitKeepsTheGraphWindows) {
  StartOnline();
  std::string scenario = "tick 25\nbatch\nspike 1 1 0\nspike 1 2 1000\n";
  for (int tick = 1; tick <= 3; ++tick)
    scenario += "batch\nspike 1 1 " + std::to_string(tick * 8000) + "\nspike 1 2 " + std::to_string(tick * 8000 + 500) +
                "\n";
  CQelDoc* doc = nullptr;
  ConnectAndShow(scenario, doc);
  if (HasFatalFailure())
    return;
  CMainFrame* frame = m_App->MainFrame();
  QWindow* window = frame->windowHandle();
  CPar* unticked = doc->FindVariable("dsp001b");
  ASSERT_NE(unticked, nullptr);
  unticked->m_Selected = 0;
  doc->RebuildSelectedList();
  // Two graph windows of the ticked units.
  std::vector<QPointer<CQelView>> graphs;
  for (int i = 0; i < 2; ++i) {
    m_App->OnNewGraphWindow();
    m_App->SelectAnalysis(doc, 0);
    QCoreApplication::processEvents();
    graphs.emplace_back(dynamic_cast<CQelView*>(m_App->GetActiveView()));
    ASSERT_TRUE(graphs.back());
    ASSERT_EQ(std::count(graphs.back()->Variables().begin(), graphs.back()->Variables().end(), unticked), 0);
  }
  ASSERT_NE(graphs[0], graphs[1]);

  CFileSumView* sheet = nullptr;
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
    if (auto* found = sub->findChild<CFileSumView*>()) {
      sheet = found;
      frame->MdiArea()->setActiveSubWindow(sub);
    }
  ASSERT_NE(sheet, nullptr) << "the session has no data window";
  QCoreApplication::processEvents();
  QModelIndex name;
  const QAbstractItemModel* model = sheet->Table()->model();
  for (int r = 0; r < model->rowCount() && !name.isValid(); ++r)
    for (int c = 0; c < model->columnCount() && !name.isValid(); ++c)
      if ((model->flags(model->index(r, c)) & Qt::ItemIsEditable) &&
          model->index(r, c).data(Qt::EditRole).toString() == QStringLiteral("dsp001b"))
        name = model->index(r, c);
  ASSERT_TRUE(name.isValid()) << "the sheet shows no dsp001b to edit";
  const QRect cell = sheet->Table()->visualRect(name);
  QTest::mouseDClick(window, Qt::LeftButton, {}, sheet->Table()->viewport()->mapTo(frame, cell.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->Table()->viewport()->findChild<QLineEdit*>() != nullptr; }, kEventWaitMs))
      << "no editor opened on the name";
  QTest::keyClick(window, Qt::Key_End);
  QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
  for (const char* c = "fastname"; *c; ++c)
    QTest::keyClick(window, *c);
  QTest::keyClick(window, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_EQ(unticked->m_Name, "fastname");

  const size_t spikes = unticked->m_Timestamps.size();
  for (int tick = 0; tick < 3; ++tick) {
    frame->OnTimer(1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(graphs[0] && graphs[1]) << "a graph window closed";
  EXPECT_GT(unticked->m_Timestamps.size(), spikes) << "the renamed unit took no more spikes";
  EXPECT_EQ(doc->FindVariable("dsp001b"), nullptr) << "the unit came back under its old name";
  EXPECT_EQ(frame->statusBar()->currentMessage().indexOf(QStringLiteral("Rename")), -1);
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  EXPECT_TRUE(frame->grab().save(QString::fromStdString(dir + "/online_rename_keeps_graphs.png")));
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}

// A menu left open while the fetches run: a fetch that adds no unit leaves
// it open; the fetch that brings a new unit closes it before any window
// shows the unit, as a script's new variable does.
TEST_F(OnlineCommandsTest, AFetchThatAddsAUnitClosesTheMenuOpenMeanwhile) {
  StartOnline();
  CQelDoc* doc = nullptr;
  ConnectAndShow("tick 25\nbatch\nspike 1 1 0\nbatch\nspike 1 1 8000\nbatch\nspike 1 1 16000\nbatch\nspike 1 1 "
                 "24000\nspike 1 2 24500\nbatch\nspike 1 1 32000\n",
                 doc);
  if (HasFatalFailure())
    return;
  CMainFrame* frame = m_App->MainFrame();
  QMenuBar* bar = frame->menuBar();
  QAction* window = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == QStringLiteral("&Window"))
      window = a;
  ASSERT_NE(window, nullptr);
  const QPoint at = bar->mapTo(frame, bar->actionGeometry(window).center());
  std::string rows;
  for (int tick = 0; tick < 4 && !doc->FindVariable("dsp001b"); ++tick) {
    if (QApplication::activePopupWidget() != window->menu()) {
      QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, at);
      ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == window->menu(); }, kEventWaitMs))
          << "the Window menu did not open";
    }
    const bool before = doc->FindVariable("dsp001b") != nullptr;
    frame->OnTimer(1);
    QCoreApplication::processEvents();
    const bool added = !before && doc->FindVariable("dsp001b") != nullptr;
    const bool open = QApplication::activePopupWidget() == window->menu();
    rows += std::string(added ? "a unit added: " : "no unit added: ") + (open ? "open" : "closed") + "\n";
  }
  EXPECT_NE(doc->FindVariable("dsp001b"), nullptr) << "the new unit never came";
  EXPECT_NE(rows.find("no unit added: open"), std::string::npos) << rows;
  EXPECT_NE(rows.find("a unit added: closed"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("a unit added: open"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("no unit added: closed"), std::string::npos) << rows;
  while (QWidget* popup = QApplication::activePopupWidget())
    popup->close();
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}

TEST_F(OnlineCommandsTest, ARefusedConnectionOpensNoDocument) {
  StartOnline();
  WritePlexonScenario("tick 30\n");
  OnConnectPlexonServer(*m_App);
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
  ASSERT_FALSE(m_Shown.empty());
  EXPECT_EQ(m_Shown.back().text.rfind("Unable to get the timestamp tick value!", 0), 0u);
  EXPECT_FALSE(m_App->MainFrame()->IsPlexonTimerRunning());
  EXPECT_EQ(m_App->GetPendingImportType(), 0);
}

TEST_F(OnlineCommandsTest, NeuralynxItemsAreDisabledWithoutText) {
  StartOnline();
  ShowOnlineMenu();
  for (int id : {int(ID_CONNECT_NEURALYNX_SERVER), int(ID_NEURALYNX_ONLINE_OPTIONS)}) {
    EXPECT_FALSE(OnlineAction(id)->isEnabled());
    EXPECT_TRUE(OnlineAction(id)->text().isEmpty());
  }
  // The menu as it opens shows no blank row: every row it draws is a
  // separator or says what it does.
  QMenu* menu = OnlineMenu();
  menu->popup(m_App->MainFrame()->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, kEventWaitMs));
  int rows = 0;
  for (QAction* a : menu->actions()) {
    if (menu->actionGeometry(a).isEmpty())
      continue;
    ++rows;
    EXPECT_TRUE(a->isSeparator() || !a->text().isEmpty()) << "a blank row at " << rows;
  }
  EXPECT_EQ(rows, 7) << "Connect to Plexon Server, a line, three commands, a line, Plexon Online Options";
  menu->close();
  // Still reachable from code: an empty server name is refused.
  TheNeuralynxOnline().m_ServerName.clear();
  OnConnectNeuralynxServer(*m_App);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text,
            "Please specify Neuralynx data server name using Online | Neuralynx Online Options menu command");
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
}

TEST_F(OnlineCommandsTest, PlexonOptionsDialogChecksRangesAndRestartsTheTimer) {
  StartOnline();
  m_App->m_Options.m_Import.m_PlexonOnline.m_UpdateInt = 10000;
  int dummy = 0;
  auto* doc = reinterpret_cast<CQelDoc*>(&dummy);
  m_App->RegisterDocument(doc);
  CMainFrame* frame = m_App->MainFrame();
  frame->m_PlexonUpdate = [](CQelDoc*) {};
  ASSERT_EQ(frame->StartPlexonTimer(doc), 1);
  WhenModal([this](QWidget* w) {
    auto* dlg = dynamic_cast<COnlineOpDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Plexon On-line Options"));
    EXPECT_EQ(dlg->UpdateEdit()->text(), QStringLiteral("10000"));
    dlg->UpdateEdit()->setText(QStringLiteral("5"));
    dlg->accept();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(m_Shown.back().text, "Please enter an integer between 10 and 10000000.");
    dlg->UpdateEdit()->setText(QStringLiteral("250"));
    dlg->LengthEdit()->setText(QStringLiteral("4"));
    dlg->FormatCombo()->setCurrentIndex(1);
    dlg->ResetGroup()->button(2)->setChecked(true);
    dlg->DelayEdit()->setText(QStringLiteral("35"));
    dlg->accept();
  });
  OnPlexonOnlineOptions(*m_App);
  EXPECT_EQ(m_App->m_Options.m_Import.m_PlexonOnline.m_UpdateInt, 250);
  EXPECT_EQ(m_App->m_Options.m_Import.m_PlexonOnline.m_ResetType, 2);
  EXPECT_EQ(m_App->m_Options.m_SEFormatString, "%04x");
  EXPECT_EQ(GetCoreOptions().m_OnlineDelay, 35);
  EXPECT_EQ(frame->PlexonTimerPeriod(), 250);
  frame->StopPlexonTimer(doc);
  m_App->OnDocumentClosed(doc);
}

TEST_F(OnlineCommandsTest, NeuralynxOptionsDialogStoresAndSaves) {
  StartOnline();
  TheNeuralynxOnline().m_ServerName = "old";
  TheNeuralynxOnline().m_Reset = 0;
  WhenModal([](QWidget* w) {
    auto* dlg = dynamic_cast<CNlynxOnlineOptionsDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->MinutesEdit()->isEnabled());
    dlg->ResetBox()->setChecked(true);
    EXPECT_TRUE(dlg->MinutesEdit()->isEnabled());
    dlg->ServerEdit()->setText(QStringLiteral("10.1.2.3"));
    dlg->PeriodEdit()->setText(QStringLiteral("500"));
    dlg->MinutesEdit()->setText(QStringLiteral("2.5"));
    dlg->accept();
  });
  OnNeuralynxOnlineOptions(*m_App);
  EXPECT_EQ(TheNeuralynxOnline().m_ServerName, "10.1.2.3");
  EXPECT_EQ(TheNeuralynxOnline().m_UpdatePeriod, 500);
  EXPECT_EQ(TheNeuralynxOnline().m_ResetPeriodMinutes, 2.5);
  // The options reach the store once the program waits for the user again.
  emit QAbstractEventDispatcher::instance()->aboutToBlock();
  EXPECT_EQ(m_App->Profile().GetProfileString("NeuralynxOnline", "NeuralynxServerName", ""), "10.1.2.3");
  CNeuralynxOnline& client = TheNeuralynxOnline();
  client.m_ServerName.clear();
  client.m_UpdatePeriod = 10000;
  client.m_Reset = 1;
  client.m_ResetPeriodMinutes = 30.0;
}

} // namespace

// A value ended by Enter in the Parameters pane stays there, the user's,
// whatever comes before F5: a fetch, a fetch stopped by Esc, the graph
// window shown again, a unit renamed in the data window, variables added.
// F5's apply that reaches the block while a fetch computes it (stopped or
// not) waits for that computation and is applied after it. Each time the
// page gets the value typed, and the next fetches keep it in the pane.
TEST_F(OnlineCommandsTest, AnEditEndedByEnterWaitsInThePaneForF5WhateverComesBetween) {
  StartBinEdits();
  if (HasFatalFailure())
    return;
  CPar* unit = m_Doc->FindVariable("dsp001a");
  ASSERT_NE(unit, nullptr);
  const auto stop = [&] { QTest::keyClick(m_Window, Qt::Key_Escape); };
  const auto apply = [this] { m_App->m_pParGrid->ApplyParameters(); };
  const struct {
    const char* what;
    std::function<void()> between;
    bool f5 = true; // F5 pressed after it
  } cases[] = {
      {"a fetch", [&] { FetchWith({}); }},
      {"a fetch stopped by Esc", [&] { FetchWith(stop); }},
      {"the graph window shown again", [&] { m_View->OnActivateView(); }},
      {"a unit renamed in the data window",
       [&] {
         unit->m_Name += "r";
         m_Doc->TellGraphsOfRename();
       }},
      {"variables added", [&] { m_Doc->UpdateAllViews(nullptr, HINT_VARIABLES_ADDED); }},
      {"F5's apply during a fetch", [&] { FetchWith(apply); }, false},
      {"F5's apply during a fetch stopped by Esc",
       [&] {
         FetchWith([&] {
           apply();
           stop();
         });
       },
       false},
  };
  int next = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bin = "0.000" + std::to_string(next++);
    ASSERT_TRUE(TypeAndEnter(m_Row, bin)) << "no edit opened on the double-click and ended by Enter";
    c.between();
    EXPECT_EQ(ShownParameter(QStringLiteral("Bin (sec)")), std::stod(bin)) << "the pane lost the value typed";
    if (c.f5)
      QTest::keyClick(m_Window, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Bin(m_Block) == std::stod(bin); }, kEventWaitMs))
        << "the value typed was not applied; the page has " << Bin(m_Block);
    FetchWith({});
    FetchWith({});
    EXPECT_EQ(Bin(m_Block), std::stod(bin));
    EXPECT_EQ(ShownParameter(QStringLiteral("Bin (sec)")), std::stod(bin)) << "a fetch put another value in the pane";
  }
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}

// A Bin typed and ended by Enter, then the data window's tab clicked and
// the graph window's tab clicked again, during a session: the pane still
// shows the value typed and F5 applies it, also when a unit was renamed in
// the data window meanwhile and fetches came.
TEST_F(OnlineCommandsTest, AnEditEndedByEnterOutlivesALookAtTheDataWindow) {
  StartBinEdits();
  if (HasFatalFailure())
    return;
  CMainFrame* frame = m_App->MainFrame();
  QMdiArea* area = frame->MdiArea();
  QMdiSubWindow* graphWindow = nullptr;
  QMdiSubWindow* dataWindow = nullptr;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    if (sub->isAncestorOf(m_View))
      graphWindow = sub;
    if (sub->findChild<CFileSumView*>())
      dataWindow = sub;
  }
  ASSERT_NE(graphWindow, nullptr);
  ASSERT_NE(dataWindow, nullptr) << "the session has no data window";
  auto* bar = area->findChild<QTabBar*>();
  ASSERT_TRUE(bar && bar->isVisible()) << "the windows are not in tabs";
  const auto clickTab = [&](QMdiSubWindow* target) {
    const int i = static_cast<int>(area->subWindowList().indexOf(target));
    ASSERT_GE(i, 0);
    QTest::mouseClick(m_Window, Qt::LeftButton, {}, bar->mapTo(frame, bar->tabRect(i).center()));
    QCoreApplication::processEvents();
    ASSERT_EQ(area->activeSubWindow(), target);
  };
  CPar* unit = m_Doc->FindVariable("dsp001a");
  ASSERT_NE(unit, nullptr);
  const struct {
    const char* what;
    bool rename;
    const char* bin;
  } cases[] = {
      {"nothing renamed", false, "0.0002"},
      {"a unit renamed in the data window", true, "0.0003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(TypeAndEnter(m_Row, c.bin)) << "no edit opened on the double-click and ended by Enter";
    ASSERT_NO_FATAL_FAILURE(clickTab(dataWindow));
    if (c.rename) {
      unit->m_Name += "r";
      m_Doc->TellGraphsOfRename();
      m_Doc->UpdateAllViews(nullptr, HINT_NONE);
    }
    FetchWith({});
    ASSERT_NO_FATAL_FAILURE(clickTab(graphWindow));
    FetchWith({});
    EXPECT_EQ(ShownParameter(QStringLiteral("Bin (sec)")), std::stod(c.bin)) << "the pane lost the value typed";
    // The keys are the page's: a click on the Bin row's name gives them to the pane.
    CControlGrid* grid = m_App->m_pParGrid;
    const QRect name = grid->visualRect(grid->CellIndex(m_Row, 1));
    QTest::mouseClick(m_Window, Qt::LeftButton, {}, grid->viewport()->mapTo(frame, name.center()));
    QTest::keyClick(m_Window, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Bin(m_Block) == std::stod(c.bin); }, kEventWaitMs))
        << "F5 did not apply the value typed; the page has " << Bin(m_Block);
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  m_Answer = kAnswerYes;
  OnlineAction(ID_ONLINE_DISCONNECT)->trigger();
}
