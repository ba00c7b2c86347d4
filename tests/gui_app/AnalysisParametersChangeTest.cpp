// A change made through the page's context menu > Analysis Parameters...
// ends as the Parameters pane's changes do: one its checks refuse, one Esc
// stops and one refused for want of memory leave no undo step and no
// snapshot file, and the page as it was, byte for byte; a change that
// computes keeps its step.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/Dispatch.h"
#include "analyses/ParameterNames.h"
#include "app/MainFrame.h"
#include "block/Block.h"
#include "platform/AppServices.h"
#include "widgets/AnalysisPageWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Ending {
  RefusedByChecks,  // a Bin the analysis does not take
  Stopped,          // Esc while it computes
  RefusedForMemory, // the computation's ask for memory refused
  Computed,         // a change that computes
};

struct EndingRow {
  const char* name;
  Ending ending;
  const char* bin; // typed into the sheet
};

std::ostream& operator<<(std::ostream& os, const EndingRow& row) { return os << row.name; }

// The rate histograms' computation made to end as the row says: it waits
// for Esc as a long loop looks at the stop flag, or its ask for memory is
// refused.
class RateHistogramsEnd {
public:
  explicit RateHistogramsEnd(Ending ending) : m_Type(AnalysisTypeNumber(AnalysisType::RateHistogram)) {
    s_Ending = ending;
    s_Original = SetAnalysisCompute(m_Type, &Compute);
  }
  ~RateHistogramsEnd() { SetAnalysisCompute(m_Type, s_Original); }
  RateHistogramsEnd(const RateHistogramsEnd&) = delete;
  RateHistogramsEnd& operator=(const RateHistogramsEnd&) = delete;

private:
  static int Compute(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                     CBlock* block) {
    if (s_Ending == Ending::RefusedForMemory)
      throw std::bad_alloc();
    const int ok = s_Original(doc, params, results, firstGraph, view, block);
    if (s_Ending != Ending::Stopped)
      return ok;
    // The guard of an event wait ends the loop only when Esc never comes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    while (!CalculationStoppedNow() && std::chrono::steady_clock::now() < until)
      QThread::msleep(1);
    return ok;
  }
  static inline AnalysisCompute s_Original = nullptr;
  static inline Ending s_Ending = Ending::Computed;
  int m_Type;
};

class AnalysisParametersChangeTest : public GraphViewTest, public ::testing::WithParamInterface<EndingRow> {
protected:
  QWindow* Window() const { return Frame()->windowHandle(); }
  // The snapshot files of the run.
  static int SnapshotFiles() {
    int files = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CBlock::GetSnapshotFolder(), ec))
      files += entry.path().extension() == ".tmp" ? 1 : 0;
    return files;
  }
  // The whole page as a stream (parameters, results, layout), drawn first
  // so that what a drawing clears is cleared on both sides.
  static std::vector<unsigned char> Page(CQelView& view) {
    view.viewport()->grab();
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(view.Block()->StoreState(bytes));
    return bytes;
  }
  // A rate histogram window, drawn once (it then takes undo snapshots).
  CQelView* MakeWindow() {
    Frame()->show();
    Frame()->activateWindow();
    if (!QTest::qWaitForWindowActive(Frame(), kEventWaitMs))
      return nullptr;
    CQelDoc* doc = nullptr;
    CQelView* view = nullptr;
    OpenRateHistograms(doc, view);
    if (!view)
      return nullptr;
    Settle();
    view->OnActivateView();
    view->viewport()->grab();
    return view;
  }
  // The page's context menu > Analysis Parameters..., `bin` typed into the
  // sheet's Bin and Enter, each as the user's click or key arrives; Esc
  // once the computation says it runs, where `escape`.
  void ChangeBinThroughThePageMenu(CQelView& view, const char* bin, bool escape) {
    // The real sheet.
    CAnalysisSheetDlg::SetRunHook({});
    bool picked = false;
    bool typed = false;
    bool escSent = false;
    QTimer menuWatch;
    menuWatch.setInterval(10);
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (picked || !menu || !menu->isVisible())
        return;
      for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Analysis Parameters...")) {
          picked = true;
          QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(a).center());
          return;
        }
    });
    QTimer dialogWatch;
    dialogWatch.setInterval(10);
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
      auto* dialog = dynamic_cast<CAnalysisSheetDlg*>(QApplication::activeModalWidget());
      if (typed || !dialog || QGuiApplication::focusWindow() != dialog->windowHandle())
        return;
      auto* edit = dialog->Page(0) ? qobject_cast<QLineEdit*>(dialog->Page(0)->FieldWidget(ParamName::kBinSec))
                                   : nullptr;
      if (!edit) {
        ADD_FAILURE() << "the sheet has no Bin field";
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        typed = true;
        return;
      }
      typed = true;
      edit->setFocus();
      edit->selectAll();
      for (const char* k = bin; *k; ++k)
        QTest::keyClick(dialog->windowHandle(), *k);
      dialog->grab().save(QString::fromStdString(GuiTestOutputDir() + "/analysis_parameters_bin_" +
                                                 std::string(GetParam().name) + ".png"));
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
    QTimer escWatch;
    escWatch.setInterval(5);
    QObject::connect(&escWatch, &QTimer::timeout, [&] {
      if (escSent || m_App->CalculatingMessage() != "Calculating Rate Histograms... (Esc stops)")
        return;
      escSent = true;
      QTest::keyClick(Window(), Qt::Key_Escape);
    });
    menuWatch.start();
    dialogWatch.start();
    if (escape)
      escWatch.start();
    const QRect page = view.viewport()->rect();
    QTest::mouseClick(Window(), Qt::RightButton, {}, view.viewport()->mapTo(Frame(), page.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed && !QApplication::activeModalWidget() && !m_App->IsBusy(); },
                                kEventWaitMs))
        << "the menu's Analysis Parameters did not open and close (menu picked: " << picked << ")";
    EXPECT_EQ(escSent, escape);
    Settle();
  }
};

TEST_P(AnalysisParametersChangeTest, ARefusedOrStoppedChangeLeavesNoStepAndThePageAsItWas) {
  const EndingRow& row = GetParam();
  CQelView* view = MakeWindow();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(m_Shown.empty()) << m_Shown.front();
  CBlock* block = view->Block();
  ASSERT_EQ(block->m_SnapshotsEnabled, 1);
  ASSERT_FALSE(block->m_Results.empty());
  const double binBefore = GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0);
  const size_t steps = block->m_UndoFiles.size();
  const int files = SnapshotFiles();
  const std::vector<unsigned char> pageBefore = Page(*view);

  {
    const RateHistogramsEnd end(row.ending);
    ASSERT_NO_FATAL_FAILURE(ChangeBinThroughThePageMenu(*view, row.bin, row.ending == Ending::Stopped));
  }
  Frame()->grab().save(
      QString::fromStdString(GuiTestOutputDir() + "/analysis_parameters_after_" + std::string(row.name) + ".png"));
  ASSERT_EQ(view->Block(), block);
  const std::string status = Frame()->statusBar()->currentMessage().toStdString();
  switch (row.ending) {
  case Ending::RefusedByChecks:
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown.front().rfind("Invalid Bin", 0), 0u) << m_Shown.front();
    break;
  case Ending::RefusedForMemory:
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_NE(m_Shown.front().find("Not enough memory"), std::string::npos) << m_Shown.front();
    break;
  case Ending::Stopped:
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
    EXPECT_EQ(status, "Calculation of Rate Histograms stopped: the page is as it was.");
    break;
  case Ending::Computed:
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.05);
    EXPECT_EQ(block->m_UndoFiles.size(), steps + 1) << "the change's undo step";
    EXPECT_EQ(SnapshotFiles(), files + 1);
    QTest::keyClick(Window(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(GetParameterDouble(view->Block()->m_Params, ParamName::kBinSec, 0.0), binBefore);
    EXPECT_EQ(view->Block()->m_UndoFiles.size(), steps);
    return;
  }
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), binBefore);
  EXPECT_EQ(block->m_UndoFiles.size(), steps) << "no undo step";
  EXPECT_EQ(block->CanUndo(), steps > 0);
  EXPECT_EQ(SnapshotFiles(), files) << "no snapshot file";
  EXPECT_TRUE(Page(*view) == pageBefore) << "the page is not as it was";
}

INSTANTIATE_TEST_SUITE_P(Endings, AnalysisParametersChangeTest,
                         ::testing::Values(EndingRow{"RefusedByChecks", Ending::RefusedByChecks, "0.00002"},
                                           EndingRow{"Stopped", Ending::Stopped, "0.05"},
                                           EndingRow{"RefusedForMemory", Ending::RefusedForMemory, "0.05"},
                                           EndingRow{"Computed", Ending::Computed, "0.05"}),
                         [](const ::testing::TestParamInfo<EndingRow>& info) { return std::string(info.param.name); });

} // namespace
