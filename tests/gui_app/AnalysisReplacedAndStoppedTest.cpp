// A graph window whose analysis is replaced while an element of its page is
// in the parameter grid, a paste that adds a variable beside an open
// crosscorrelogram, and a long computation that shows it works and stops
// at Esc with the page as it was.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/Dispatch.h"
#include "analyses/ParameterNames.h"
#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "block/AnalysisPages.h"
#include "block/Block.h"
#include "graphics/Text.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"
#include "platform/Options.h"
#include "qtplatform/StatusProgress.h"

#include <QApplication>
#include <QCursor>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

class AnalysisReplacedAndStoppedTest : public GraphViewTest {
protected:
  CControlGrid* Grid() const { return m_App->m_pParGrid.data(); }
  int Row(const char* name) const { return Grid()->FindParam(name) + 1; }
  // The long recording (100 kHz) in a rate histogram window whose block the
  // grid shows.
  void OpenLongRateHistograms(CQelView*& view) {
    WriteLongRecording(100);
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    m_App->SelectAnalysis(m_App->GetActiveDoc(), static_cast<int>(AnalysisType::RateHistogram));
    view = ActiveGraph();
    ASSERT_NE(view, nullptr);
    AssumeRoomForSnapshots(*view->Block());
    view->OnActivateView();
  }
  // A bin typed into the grid and applied with F5.
  void ApplyBin(const char* bin) {
    Grid()->Core().SetCellText(Row("Bin (sec)"), bin);
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_F5);
  }
  // The variable a choice cell shows, without its count.
  std::string Shown(const char* name) const {
    const GridRow& row = Grid()->Core().Row(Row(name));
    const std::vector<std::string> lines = SplitChoiceLines(row.m_Value.m_Choices.c_str());
    const int index = std::atoi(row.m_Value.m_Text.c_str());
    if (index < 0 || index >= static_cast<int>(lines.size()))
      return "<none>";
    std::string text = lines[static_cast<size_t>(index)];
    CutNameAtBlank(text);
    return text;
  }
  static std::vector<std::vector<double>> Values(const CBlock& block) {
    std::vector<std::vector<double>> values;
    for (const CPar* result : block.m_Results)
      values.push_back(result && !result->m_SubValues.empty() && result->m_SubValues.front()
                           ? result->m_SubValues.front()->m_Values
                           : std::vector<double>());
    return values;
  }
  // 100 s with two trains of 20,000 spikes each: a crosscorrelogram of
  // XMin -100, XMax 100 s takes long enough to be stopped. `ticks` a
  // millisecond: 100 lets a rate histogram have bins of 0.1 ms.
  void WriteLongRecording(int32_t ticks = 1) {
    CQelDoc rec;
    rec.m_TimestampFrequency = 1000.0 * ticks;
    std::vector<int32_t> a, b;
    for (int32_t t = 0; t < 100000; t += 5)
      a.push_back(t * ticks);
    for (int32_t t = 2; t < 100000; t += 5)
      b.push_back(t * ticks);
    rec.m_Neurons.push_back(Neuron("nA", a));
    rec.m_Neurons.push_back(Neuron("nB", b));
    auto* all = new CPar("AllFile", PAR_INTERVALS);
    all->m_Value = 1000.0;
    all->m_Timestamps = {0};
    all->m_Ends = {100000 * ticks};
    rec.m_Intervals.push_back(all);
    rec.m_EndTick = 100000 * ticks + 1;
    rec.UpdateVariableLists(SELECT_NEURONS);
    m_Path = (m_Dir / "long.qel").string();
    ASSERT_EQ(rec.SaveToPath(m_Path), 1);
  }
  // A crosscorrelogram of XMin -100, XMax 100 s over the long recording,
  // saved as the template "slowCC" and, with `asDefaults`, as the type's
  // defaults.
  void SaveSlowCrosscorrelogram(CQelDoc* doc, bool asDefaults) {
    std::unique_ptr<CBlock> slow(
        CBlock::CreateForType(DRect(1.25, 2.0, 7.25, 7.0), static_cast<int>(AnalysisType::Crosscorrelogram), doc,
                              nullptr));
    SetParameterDouble(slow->m_Params, ParamName::kXMinSec, -100.0);
    SetParameterDouble(slow->m_Params, ParamName::kXMaxSec, 100.0);
    if (asDefaults) {
      ASSERT_EQ(slow->SaveDefaultTemplate(), 1);
    }
    ASSERT_EQ(slow->SaveTemplate((GetCoreOptions().m_TemplateDir + "/slowCC.qtp").c_str(), 0, 0), 1);
  }
  int GraphWindowCount() const {
    int n = 0;
    for (QMdiSubWindow* sub : Windows())
      n += dynamic_cast<CQelView*>(sub->widget()) ? 1 : 0;
    return n;
  }
  void Save(const char* name) {
    if (CMainFrame* frame = m_App->MainFrame())
      frame->grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name + ".png"));
  }
};

// The road of the report: a crosscorrelogram, a paste that makes the event
// "Stop1", the page title chosen and applied from the grid, Ctrl+Z (nothing
// to undo after the paste), then another analysis from the data window
// into the same window.
TEST_F(AnalysisReplacedAndStoppedTest, AnotherAnalysisReplacesThePageWhoseTitleIsInTheGrid) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::Crosscorrelogram));
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  view->OnActivateView();
  ASSERT_NE(Grid(), nullptr);
  ASSERT_EQ(Grid()->Core().Element(), view->Block());
  const std::string reference = Shown("Reference");
  ASSERT_NE(reference, "<none>");

  // A paste into the Timestamps sheet adds an event.
  auto* stop = new CPar("Stop1", doc->m_TimestampFrequency, 0);
  stop->m_Timestamps = {1000, 2000, 3000};
  ParList added{stop};
  doc->AddVariables(added, 1);
  // The grid shows the reference the page was computed with, among the
  // document's variables of now.
  EXPECT_EQ(Shown("Reference"), reference);
  const int refIndex = GetParameterInt(view->Block()->m_Params, ParamName::kReference, -1);
  ASSERT_NE(doc->GetReferenceVar(refIndex), nullptr);
  EXPECT_EQ(doc->GetReferenceVar(refIndex)->m_Name, reference);

  // The page title into the grid, applied with F5.
  CText* title = nullptr;
  for (CElement* child : view->Block()->m_Children)
    if (child && child->GetKind() == KIND_TEXT && !title)
      title = static_cast<CText*>(child);
  ASSERT_NE(title, nullptr);
  view->SetSelected(title);
  view->ShowParameters();
  ASSERT_EQ(Grid()->Core().Element(), title);
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_F5);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  QApplication::processEvents();

  // Interspike interval histograms from the data window, into this window.
  m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::IntervalHistogram));
  QApplication::processEvents();
  ASSERT_EQ(ActiveGraph(), view);
  EXPECT_EQ(view->Block()->m_Type, static_cast<int>(AnalysisType::IntervalHistogram));
  // Nothing points at the replaced page's elements.
  EXPECT_EQ(view->Selected(), nullptr);
  EXPECT_EQ(view->Container(), view->Block());
  EXPECT_EQ(Grid()->Core().Element(), view->Block());
  view->viewport()->repaint();
  Save("analysis_replaced_after_title_in_grid");
}

// A long crosscorrelogram: while it computes the status bar says so and the
// cursor waits; Esc stops it and the page keeps its graphs and parameters.
TEST_F(AnalysisReplacedAndStoppedTest, LongCrosscorrelogramShowsItWorksAndStopsAtEsc) {
  WriteLongRecording();
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::Crosscorrelogram));
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  view->OnActivateView();
  CBlock* block = view->Block();
  ASSERT_FALSE(block->m_Results.empty());
  const std::vector<CPar*> results = block->m_Results;
  const std::vector<std::vector<double>> values = Values(*block);
  const double xmin = GetParameterDouble(block->m_Params, ParamName::kXMinSec, 0.0);

  // XMin -100, XMax 100 s: every spike of one train in every window.
  ASSERT_EQ(Grid()->Core().Element(), block);
  Grid()->Core().SetCellText(Row("XMin (sec)"), "-100");
  Grid()->Core().SetCellText(Row("XMax (sec)"), "100");
  QString status;
  bool waitCursor = false;
  bool busy = false;
  QTimer::singleShot(0, [&] {
    status = m_App->MainFrame()->statusBar()->currentMessage();
    waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    busy = m_App->IsBusy();
    Save("long_crosscorrelogram_calculating");
    QTest::keyClick(m_App->MainFrame(), Qt::Key_Escape);
  });
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_F5);

  EXPECT_EQ(status, QStringLiteral("Calculating Crosscorrelograms... (Esc stops)"));
  EXPECT_TRUE(waitCursor);
  EXPECT_TRUE(busy);
  // The page as it was: its results and the parameters they were made with.
  EXPECT_EQ(view->Block(), block);
  EXPECT_EQ(block->m_Results, results);
  EXPECT_EQ(Values(*block), values);
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kXMinSec, 0.0), xmin);
  // The grid shows the values in use again.
  EXPECT_EQ(Grid()->Core().Row(Row("XMin (sec)")).m_Value.m_Text,
            block->FindParameter(ParamName::kXMinSec)->GetValueText());
  EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(),
            QStringLiteral("Calculation of Crosscorrelograms stopped: the page is as it was."));
  EXPECT_FALSE(m_App->IsBusy());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  view->viewport()->repaint();
  Save("long_crosscorrelogram_stopped");
}

} // namespace

namespace {

// A long crosscorrelogram that comes into a window holding another analysis,
// as a new analysis from the data window (its defaults are the long ones) or
// as an own template applied by a script, and is stopped with Esc: the
// window shows its old page again, with its results and its name.
TEST_F(AnalysisReplacedAndStoppedTest, StoppedNewAnalysisPutsTheOldPageBack) {
  WriteLongRecording();
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NO_FATAL_FAILURE(SaveSlowCrosscorrelogram(doc, true));
  struct Road {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<Road> roads = {
      {"analysis", [&] { m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::Crosscorrelogram)); }},
      {"template", [&] { m_App->OpenTemplate(doc, "slowCC", 0); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::Autocorrelogram));
    CQelView* view = ActiveGraph();
    ASSERT_NE(view, nullptr);
    view->OnActivateView();
    CBlock* block = view->Block();
    ASSERT_EQ(block->m_Type, static_cast<int>(AnalysisType::Autocorrelogram));
    ASSERT_FALSE(block->m_Results.empty());
    const std::vector<std::vector<double>> values = Values(*block);
    const std::string name = block->m_Name;

    // Esc as soon as the computation runs.
    QString status;
    QTimer esc;
    esc.setInterval(5);
    QObject::connect(&esc, &QTimer::timeout, [&] {
      if (m_App->CalculatingMessage().empty())
        return;
      esc.stop();
      status = m_App->MainFrame()->statusBar()->currentMessage();
      QTest::keyClick(m_App->MainFrame(), Qt::Key_Escape);
    });
    esc.start();
    road.apply();
    esc.stop();

    EXPECT_EQ(status, QStringLiteral("Calculating Crosscorrelograms... (Esc stops)"));
    ASSERT_EQ(ActiveGraph(), view);
    EXPECT_EQ(view->Block(), block);
    EXPECT_EQ(block->m_Type, static_cast<int>(AnalysisType::Autocorrelogram));
    EXPECT_EQ(Values(*block), values);
    EXPECT_EQ(block->m_Name, name);
    EXPECT_EQ(view->Selected(), nullptr);
    EXPECT_EQ(Grid()->Core().Element(), block);
    EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(),
              QStringLiteral("Calculation of Crosscorrelograms stopped: the page is as it was."));
    EXPECT_FALSE(m_App->IsBusy());
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
    view->viewport()->repaint();
    Save((std::string("stopped_new_") + road.name + "_old_page_back").c_str());
    // The page works on: a new computation of it is whole.
    ASSERT_EQ(block->Recalculate(), 1);
    EXPECT_EQ(Values(*block), values);
  }
}

} // namespace

namespace {

// A long autocorrelogram that opens a window of its own, as a new analysis
// from the data window or as a template applied where no window is, and is
// stopped with Esc at once: while it runs the status names it, and the
// window, which never had a page, closes; the status then says it was
// stopped.
TEST_F(AnalysisReplacedAndStoppedTest, ANewWindowWhoseFirstRunIsStoppedCloses) {
  WriteLongRecording();
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  {
    std::unique_ptr<CBlock> slow(CBlock::CreateForType(
        DRect(1.25, 2.0, 7.25, 7.0), static_cast<int>(AnalysisType::Autocorrelogram), doc, nullptr));
    SetParameterDouble(slow->m_Params, ParamName::kXMinSec, 0.0);
    SetParameterDouble(slow->m_Params, ParamName::kXMaxSec, 100.0);
    ASSERT_EQ(slow->SaveDefaultTemplate(), 1);
    ASSERT_EQ(slow->SaveTemplate((GetCoreOptions().m_TemplateDir + "/slowAC.qtp").c_str(), 0, 0), 1);
  }
  struct Road {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<Road> roads = {
      {"analysis", [&] { m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::Autocorrelogram)); }},
      {"template", [&] { m_App->OpenTemplate(doc, "slowAC", 0); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_EQ(GraphWindowCount(), 0);
    QString status;
    QTimer esc;
    esc.setInterval(5);
    QObject::connect(&esc, &QTimer::timeout, [&] {
      if (m_App->CalculatingMessage().empty())
        return;
      esc.stop();
      CStatusProgress* progress = m_App->MainFrame()->Progress();
      status = progress && progress->IsActive() ? progress->Text()
                                                : m_App->MainFrame()->statusBar()->currentMessage();
      Save((std::string("new_window_") + road.name + "_calculating").c_str());
      QTest::keyClick(m_App->MainFrame(), Qt::Key_Escape);
    });
    esc.start();
    road.apply();
    esc.stop();
    EXPECT_EQ(status, QStringLiteral("Calculating Autocorrelograms... (Esc stops)"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
      Settle();
      return GraphWindowCount() == 0;
    }, kEventWaitMs)) << "waited for the stopped new window to close";
    EXPECT_FALSE(m_App->IsBusy());
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
    // The window in front now says the computation was stopped.
    EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(),
              QStringLiteral("Calculation of Autocorrelograms stopped: the new window was closed."));
    Save((std::string("new_window_") + road.name + "_stopped_and_closed").c_str());
  }
}

} // namespace

namespace {

// A big page (a rate histogram of 1,000,000 bins a neuron) whose window gets
// a long analysis that is stopped at once: the page before comes back as it
// was, the same results, not computed again, so the window never waits for
// a second computation after Esc; the status says the page is as it was.
TEST_F(AnalysisReplacedAndStoppedTest, ABigPageComesBackAtOnceAfterEsc) {
  WriteLongRecording(100);
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NO_FATAL_FAILURE(SaveSlowCrosscorrelogram(doc, false));
  m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::RateHistogram));
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  view->OnActivateView();
  CBlock* block = view->Block();
  SetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0001);
  ASSERT_EQ(block->Recalculate(), 1) << doc->m_LastError << (m_Shown.empty() ? "" : m_Shown.front());
  ASSERT_TRUE(CBlock::ResultsLargerThan(block->m_Results, CBlock::kResultsKeptAside));
  const std::vector<CPar*> results = block->m_Results;
  const std::vector<std::vector<double>> values = Values(*block);

  // Every calculation the status names from Esc on.
  std::vector<std::string> calculating;
  bool escSent = false;
  QTimer esc;
  esc.setInterval(5);
  QObject::connect(&esc, &QTimer::timeout, [&] {
    if (escSent) {
      if (m_App->IsCalculating())
        calculating.push_back(m_App->CalculatingMessage());
      return;
    }
    if (m_App->CalculatingMessage() != "Calculating Crosscorrelograms... (Esc stops)")
      return;
    escSent = true;
    QTest::keyClick(m_App->MainFrame(), Qt::Key_Escape);
  });
  esc.start();
  m_App->OpenTemplate(doc, "slowCC", 0);
  esc.stop();

  ASSERT_TRUE(escSent) << "the crosscorrelogram's calculation never showed";
  for (const std::string& text : calculating)
    EXPECT_EQ(text, "Calculating Crosscorrelograms... (Esc stops)") << "a computation after Esc";
  EXPECT_EQ(view->Block(), block);
  EXPECT_EQ(block->m_Type, static_cast<int>(AnalysisType::RateHistogram));
  EXPECT_EQ(block->m_Results, results) << "the page before, not computed again";
  EXPECT_EQ(Values(*block), values);
  EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(),
            QStringLiteral("Calculation of Crosscorrelograms stopped: the page is as it was."));
  EXPECT_FALSE(m_App->MainFrame()->Progress()->IsActive());
  EXPECT_FALSE(m_App->IsBusy());
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  view->viewport()->repaint();
  Save("big_page_back_at_once");
}

} // namespace

namespace {

// A type's computation made long: it computes, then waits for Esc as a long
// loop looks at the stop flag, for the length of the test (the guard of an
// event wait ends it only when Esc never comes).
class ComputesUntilStopped {
public:
  explicit ComputesUntilStopped(AnalysisType type) : m_Type(AnalysisTypeNumber(type)) {
    s_Original = SetAnalysisCompute(m_Type, &Compute);
  }
  ~ComputesUntilStopped() { SetAnalysisCompute(m_Type, s_Original); }
  ComputesUntilStopped(const ComputesUntilStopped&) = delete;
  ComputesUntilStopped& operator=(const ComputesUntilStopped&) = delete;

private:
  static int Compute(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                     CBlock* block) {
    const int ok = s_Original(doc, params, results, firstGraph, view, block);
    // Every turn looks at the keys: a look counted by work would come only
    // after some 64k turns, longer than the guard when the work counted
    // before the hook starts low.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    // The pause only spares the processor between looks: Esc is seen at
    // whichever look comes after it, however long the pauses last.
    while (!CalculationStoppedNow() && std::chrono::steady_clock::now() < until)
      QThread::msleep(1);
    return ok;
  }
  static inline AnalysisCompute s_Original = nullptr;
  int m_Type;
};

// A big page that Ctrl+Z brought back (a rate histogram of 1,000,000 bins a
// neuron), F5 with another bin, Esc: the page before comes back, with the
// bin that made it, in the window and in the grid.
TEST_F(AnalysisReplacedAndStoppedTest, ABigPageUndoBroughtBackComesBackAfterEsc) {
  CQelView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLongRateHistograms(view));
  CBlock* block = view->Block();
  ASSERT_EQ(Grid()->Core().Element(), block);
  const auto apply = [&](const char* bin) { ApplyBin(bin); };
  apply("0.0001");
  ASSERT_TRUE(CBlock::ResultsLargerThan(block->m_Results, CBlock::kResultsKeptAside));
  const std::vector<std::vector<double>> values = Values(*block);
  // The page as undo keeps it, then another bin.
  block->m_SnapshotsEnabled = 1;
  block->SaveUndoSnapshot(0);
  apply("0.0002");
  ASSERT_NE(Values(*block), values);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  // A key that came while the events were pumped arrives once they are.
  ASSERT_TRUE(QTest::qWaitFor([&] { return GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0) == 0.0001; },
                              kEventWaitMs))
      << "Ctrl+Z never brought back the page of bin 0.0001";
  ASSERT_EQ(view->Block(), block);
  ASSERT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.0001);
  ASSERT_EQ(Values(*block), values);
  view->ShowParameters();

  ComputesUntilStopped slow(AnalysisType::RateHistogram);
  bool escSent = false;
  QTimer esc;
  esc.setInterval(5);
  QObject::connect(&esc, &QTimer::timeout, [&] {
    if (escSent || m_App->CalculatingMessage() != "Calculating Rate Histograms... (Esc stops)")
      return;
    escSent = true;
    QTest::keyClick(m_App->MainFrame(), Qt::Key_Escape);
  });
  esc.start();
  apply("0.0003");
  esc.stop();

  ASSERT_TRUE(escSent) << "the rate histogram's calculation never showed";
  EXPECT_EQ(Values(*block), values) << "the page before, not an empty one";
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.0001);
  EXPECT_EQ(Grid()->Core().Row(Row("Bin (sec)")).m_Value.m_Text,
            block->FindParameter(ParamName::kBinSec)->GetValueText());
  EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(),
            QStringLiteral("Calculation of Rate Histograms stopped: the page is as it was."));
  EXPECT_FALSE(m_App->IsBusy());
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  view->viewport()->repaint();
  Save("big_page_after_undo_back_after_esc");
}

// Files of the run's held folder that have no name: the arrays of a page
// lent to the disk while a computation needs their room.
int UnnamedFilesIn(const std::string& folder) {
  int count = 0;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link;
    const std::string target = std::filesystem::read_symlink(fd.path(), link).string();
    if (!link && !folder.empty() && target.rfind(folder, 0) == 0 && target.find("(deleted)") != std::string::npos)
      ++count;
  }
  return count;
}

// In a room that holds the next page only where the page before gives way,
// F5 lends the page to the disk; Esc then brings it back from there, and
// the status says the page is as it was.
TEST_F(AnalysisReplacedAndStoppedTest, APageLentToTheDiskComesBackAfterEscAndTheStatusSaysSo) {
  CQelView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLongRateHistograms(view));
  CBlock* block = view->Block();
  const auto apply = [&](const char* bin) { ApplyBin(bin); };
  apply("0.0001");
  ASSERT_TRUE(CBlock::ResultsLargerThan(block->m_Results, CBlock::kResultsKeptAside));
  const std::vector<std::vector<double>> values = Values(*block);
  const std::vector<CPar*> results = block->m_Results;
  ASSERT_EQ(UnnamedFilesIn(CBlock::GetSnapshotFolder()), 0);

  // Room for the next page (16 MB over this one's) only where this one
  // (16 MB) has gone to the disk: each ask leaves 32 MB, so the first one
  // of 32 MB does not fit beside it.
  const std::string folder = CBlock::GetSnapshotFolder();
  SetMemoryStatusSource([folder] { return MemoryStatus{4096, UnnamedFilesIn(folder) > 0 ? 4096 : 56, 0}; });
  ComputesUntilStopped slow(AnalysisType::RateHistogram);
  int lent = -1;
  QTimer esc;
  esc.setInterval(5);
  QObject::connect(&esc, &QTimer::timeout, [&] {
    if (lent >= 0 || m_App->CalculatingMessage() != "Calculating Rate Histograms... (Esc stops)")
      return;
    lent = UnnamedFilesIn(CBlock::GetSnapshotFolder());
    QTest::keyClick(m_App->MainFrame(), Qt::Key_Escape);
  });
  esc.start();
  apply("0.00005");
  esc.stop();
  SetMemoryStatusSource({});

  ASSERT_GE(lent, 0) << "the rate histogram's calculation never showed";
  EXPECT_EQ(lent, 1) << "the page gave way to the disk";
  EXPECT_EQ(block->m_Results, results);
  EXPECT_EQ(Values(*block), values) << "the page before, byte for byte";
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.0001);
  EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(),
            QStringLiteral("Calculation of Rate Histograms stopped: the page is as it was."));
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  EXPECT_EQ(UnnamedFilesIn(CBlock::GetSnapshotFolder()), 0);
  view->viewport()->repaint();
  Save("page_lent_to_the_disk_back_after_esc");
}

} // namespace
