// One OK in an analysis's sheet computes once and shows each message once,
// also when a message box of the computation runs its own event loop (a
// paint of the new window arrives inside it).
#include "tests/gui_app/GraphViewFixture.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/Dispatch.h"
#include "platform/Helpers.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Each type's computation counted and wrapped: a real modal box comes up
// inside it, then the type's own computation runs.
std::array<AnalysisCompute, kAnalysisTypeCount> g_Compute{};
std::array<int, kAnalysisTypeCount> g_Calls{};

template <int Type>
int BoxThenCompute(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                   CBlock* block) {
  ++g_Calls[Type];
  ShowMessage("Computing type %d", Type);
  return g_Compute[Type](doc, params, results, firstGraph, view, block);
}

template <int... Types>
constexpr std::array<AnalysisCompute, kAnalysisTypeCount> Wrappers(std::integer_sequence<int, Types...>) {
  return {&BoxThenCompute<Types>...};
}

class OneComputationPerOkTest : public GraphViewTest {
protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    // A real box, closed by a timer after its event loop has run a while.
    SetMessageBoxHook([this](int, const std::string& text) {
      m_Shown.push_back(text);
      QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"), QString::fromStdString(text));
      QTimer::singleShot(150, &box, [&box] { box.done(QMessageBox::Ok); });
      box.exec();
      return kAnswerOk;
    });
    const auto wrappers = Wrappers(std::make_integer_sequence<int, kAnalysisTypeCount>());
    for (int type = 0; type < kAnalysisTypeCount; ++type)
      g_Compute[static_cast<size_t>(type)] = SetAnalysisCompute(type, wrappers[static_cast<size_t>(type)]);
    g_Calls.fill(0);

    m_Path = (m_Dir / "signal_and_spikes.qel").string();
    WriteSignalAndSpikes(m_Path);
  }
  void TearDown() override {
    for (int type = 0; type < kAnalysisTypeCount; ++type)
      SetAnalysisCompute(type, g_Compute[static_cast<size_t>(type)]);
    GraphViewTest::TearDown();
  }
};

TEST_F(OneComputationPerOkTest, EveryTypeComputesOnceAndShowsEachMessageOnce) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  // The spike train and the signal.
  for (CPar* var : doc->m_Neurons)
    var->m_Selected = 1;
  for (CPar* var : doc->m_Continuous)
    var->m_Selected = 1;
  doc->UpdateVariableLists(SELECT_FROM_FLAGS);

  for (int type = 0; type < kAnalysisTypeCount; ++type) {
    SCOPED_TRACE(GetAnalysisShortName(type));
    g_Calls.fill(0);
    m_Shown.clear();
    m_App->SelectAnalysis(doc, type);
    // Every paint and posted call the OK left behind.
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents();
    }
    EXPECT_EQ(g_Calls[static_cast<size_t>(type)], 1) << "computations for one OK";
    std::map<std::string, int> times;
    for (const std::string& text : m_Shown)
      ++times[text];
    EXPECT_EQ(times[std::string("Computing type ") + std::to_string(type)], 1);
    for (const auto& [text, n] : times)
      EXPECT_EQ(n, 1) << "shown " << n << " times: " << text;
    if (CQelView* view = ActiveGraph())
      view->grab().save(QString::fromStdString(GuiTestOutputDir() + "/one_ok_" + GetAnalysisShortName(type) + ".png"));
  }
}

} // namespace
