// An analysis of spike trains given a continuous channel is refused with the
// reason instead of drawing empty graphs without a word; beside a spike
// train the channel is named and gets no graph. The analyses are those of
// the rule (tests/support/SpikeTrainTypes.h), named as their buttons are.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "app/MainFrame.h"
#include "tests/support/SpikeTrainTypes.h"
#include "document/DocViews.h"

#include <QApplication>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

class SpikeTrainAnalysesOfSignalTest : public GraphViewTest {
protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    m_Path = (m_Dir / "signal.qel").string();
    WriteSignalAndSpikes(m_Path);
  }
  // Picks the named variables of the open recording and runs the analysis.
  CQelView* Analysis(AnalysisType type, std::vector<std::string> names) {
    CQelDoc* doc = m_App->GetActiveDoc();
    if (!doc && m_App->OpenDocumentFile(m_Path))
      doc = m_App->GetActiveDoc();
    if (!doc)
      return nullptr;
    for (CPar* var : doc->m_Neurons)
      var->m_Selected = std::count(names.begin(), names.end(), var->m_Name) ? 1 : 0;
    for (CPar* var : doc->m_Continuous)
      var->m_Selected = std::count(names.begin(), names.end(), var->m_Name) ? 1 : 0;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    m_Shown.clear();
    m_App->SelectAnalysis(doc, AnalysisTypeNumber(type));
    QApplication::processEvents();
    // A recalculation the first paint asked for runs after it.
    CQelView* view = ActiveGraph();
    EXPECT_TRUE(QTest::qWaitFor([view] { return !view || !view->Block()->m_NeedsRecalc; }, kEventWaitMs))
        << "waited for the window's recalculation";
    return view;
  }
  static std::string Head(const SpikeTrainType& t) {
    return t.title + ": the analysis takes timestamped variables only.\n";
  }
};

TEST_F(SpikeTrainAnalysesOfSignalTest, AContinuousChannelAloneIsRefusedWithTheReason) {
  for (const SpikeTrainType& t : SpikeTrainTypes()) {
    SCOPED_TRACE(t.title);
    CQelView* view = Analysis(t.type, {"FP01"});
    ASSERT_EQ(m_Shown.size(), 1u) << "the empty graphs came without a word";
    EXPECT_EQ(m_Shown.front(), Head(t) + "'FP01' is a continuous variable.");
    EXPECT_EQ(view, nullptr) << "no empty page is left behind the box";
    m_App->MainFrame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/signal_alone_" +
                                                           GetAnalysisShortName(AnalysisTypeNumber(t.type)) + ".png"));
  }
}

TEST_F(SpikeTrainAnalysesOfSignalTest, BesideASpikeTrainTheSignalIsNamedAndGetsNoGraph) {
  for (const SpikeTrainType& t : SpikeTrainTypes()) {
    SCOPED_TRACE(t.title);
    CQelView* view = Analysis(t.type, {"sig001a", "FP01"});
    // A refused analysis leaves no page, or the page that was there.
    if (!view || view->Block()->m_Type != AnalysisTypeNumber(t.type)) {
      // A failure of the analysis's own: its message, and no empty page.
      ASSERT_FALSE(m_Shown.empty());
      EXPECT_EQ(std::count_if(m_Shown.begin(), m_Shown.end(),
                              [](const std::string& text) { return text.find("Nothing is calculated") != std::string::npos; }),
                0);
      continue;
    }
    const std::string note = Head(t) + "Nothing is calculated for the continuous variable 'FP01'.";
    const CBlock* block = view->Block();
    // Named once after the spike train was computed (a failure of the
    // analysis's own shows only its own message).
    EXPECT_EQ(std::count(m_Shown.begin(), m_Shown.end(), note), block->m_Results.empty() ? 0 : 1);
    for (const CPar* result : block->m_Results)
      EXPECT_TRUE(!result->m_pVar || result->m_pVar->m_Name != "FP01") << result->m_Name;
    view->grab().save(QString::fromStdString(GuiTestOutputDir() + "/signal_beside_" +
                                             GetAnalysisShortName(AnalysisTypeNumber(t.type)) + ".png"));
  }
}

// The note on the signal is a box once per window: recomputations of the
// same window (a changed X range, undo, redo, F5) do not bring it back.
TEST_F(SpikeTrainAnalysesOfSignalTest, TheNoteOnASignalIsShownOncePerWindow) {
  const SpikeTrainType t{AnalysisType::Autocorrelogram, "Autocorrelograms"};
  const std::string note = Head(t) + "Nothing is calculated for the continuous variable 'FP01'.";
  CQelView* view = Analysis(t.type, {"sig001a", "FP01"});
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(std::count(m_Shown.begin(), m_Shown.end(), note), 1);
  for (int command : {int(CQelView::kDecreaseXRangeCommand), int(CQelView::kUndoCommand),
                      int(CQelView::kRedoCommand), 0}) {
    SCOPED_TRACE(command);
    if (command) {
      ASSERT_TRUE(view->IsCommandEnabled(command));
      view->OnCommand(command);
    }
    // What F5 does; a recomputation the command already made is repeated.
    view->Block()->Recalculate();
    QApplication::processEvents();
    EXPECT_FALSE(view->Block()->m_Results.empty());
  }
  EXPECT_EQ(std::count(m_Shown.begin(), m_Shown.end(), note), 1);
  view->grab().save(QString::fromStdString(GuiTestOutputDir() + "/signal_note_once.png"));
}

// With a graph window shown, ticking a signal alone refuses the analysis
// outside the graph's paint: one box, no painter active under it, and the
// status bar ends with its idle text.
TEST_F(SpikeTrainAnalysesOfSignalTest, ASelectionChangeRecomputesOutsideThePaint) {
  CQelView* view = Analysis(AnalysisType::Autocorrelogram, {"sig001a"});
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(view->Block()->m_Results.empty());
  // Set as the graph's paint begins, cleared by the first event after it.
  struct PaintWatch : QObject {
    bool inPaint = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        inPaint = true;
        QMetaObject::invokeMethod(this, [this] { inPaint = false; }, Qt::QueuedConnection);
      }
      return false;
    }
  } watch;
  view->viewport()->installEventFilter(&watch);
  std::vector<bool> underPaint;
  SetMessageBoxHook([&](int, const std::string& text) {
    m_Shown.push_back(text);
    underPaint.push_back(watch.inPaint);
    return kAnswerOk;
  });
  m_Shown.clear();
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  for (CPar* var : doc->m_Neurons)
    var->m_Selected = 0;
  for (CPar* var : doc->m_Continuous)
    var->m_Selected = 1;
  doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  doc->UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_Shown.empty(); }, kEventWaitMs)) << "waited for the refusal's box";
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.front(), Head({AnalysisType::Autocorrelogram, "Autocorrelograms"}) +
                                 "'FP01' is a continuous variable.");
  EXPECT_FALSE(underPaint.front()) << "the box came from inside the graph's paint";
  view->viewport()->removeEventFilter(&watch);
  EXPECT_EQ(m_App->MainFrame()->statusBar()->currentMessage(), m_App->MainFrame()->IdleMessage());
  view->grab().save(QString::fromStdString(GuiTestOutputDir() + "/selection_refused_outside_paint.png"));
}

} // namespace
