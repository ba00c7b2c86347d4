// An interspike interval histogram of a continuous channel is refused with
// the reason instead of drawing empty graphs without a word.
#include "tests/gui_app/GraphViewFixture.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kIntervalHistograms = 1;
// Ends in a newline, so each message the tests expect is this line followed by a second one naming
// the channel.
const std::string kTimestampsOnly = "Interspike Interval Histogram: the analysis takes timestamped variables only.\n";

class IsiOfSignalTest : public GraphViewTest {
protected:
  // The base SetUp runs first because the path is built from m_Dir. Pointing m_Path at the new
  // file is what makes Histograms open this recording.
  void SetUp() override {
    GraphViewTest::SetUp();
    m_Path = (m_Dir / "signal.qel").string();
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    const int samples = 10000;
    auto* signal = new CPar("FP01", PAR_CONTINUOUS);
    signal->m_Value = 1000.0;
    signal->m_Timestamps = {0};
    signal->m_Ends = {0};
    signal->m_ADFactor = 1e-3;
    signal->m_Samples.resize(samples);
    for (int i = 0; i < samples; ++i)
      signal->m_Samples[static_cast<size_t>(i)] = static_cast<int16_t>(1000.0 * std::sin(i / 20.0));
    doc.m_Continuous.push_back(signal);
    std::vector<int32_t> ticks;
    // Ticks 0, 90, ... 9990 give 112 spikes, all inside the 10000 ticks of the recording and 90 ms
    // apart at 1000 ticks per second.
    for (int32_t t = 0; t < samples; t += 90)
      ticks.push_back(t);
    doc.m_Neurons.push_back(Neuron("sig001a", ticks));
    doc.m_EndTick = samples;
    doc.UpdateVariableLists(SELECT_NEURONS);
    // A failed save is fatal here, so the test body does not run on a missing file.
    ASSERT_EQ(doc.SaveToPath(m_Path), 1);
  }
  // Opens the recording, picks the named variables and runs the histograms.
  CQelView* Histograms(std::vector<std::string> names) {
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
    // result; callers check for null instead.
    EXPECT_TRUE(m_App->OpenDocumentFile(m_Path));
    CQelDoc* doc = m_App->GetActiveDoc();
    if (!doc)
      return nullptr;
    // Flags are written for every variable, 0 as well as 1, so no earlier selection survives. The
    // lists are rebuilt from them before the analysis starts.
    for (CPar* var : doc->m_Neurons)
      var->m_Selected = std::count(names.begin(), names.end(), var->m_Name) ? 1 : 0;
    for (CPar* var : doc->m_Continuous)
      var->m_Selected = std::count(names.begin(), names.end(), var->m_Name) ? 1 : 0;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    m_App->SelectAnalysis(doc, kIntervalHistograms);
    QApplication::processEvents();
    return ActiveGraph();
  }
};

TEST_F(IsiOfSignalTest, ContinuousChannelIsRefusedWithTheReason) {
  CQelView* view = Histograms({"FP01"});
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(m_Shown.empty()) << "the empty graphs came without a word";
  EXPECT_EQ(m_Shown.front(), kTimestampsOnly + "'FP01' is a continuous variable.");
  // The graph window still opens on a refusal, but its block holds no results.
  EXPECT_TRUE(view->Block()->m_Results.empty());
  view->grab().save(QString::fromStdString(GuiTestOutputDir() + "/isi_of_signal.png"));
}

TEST_F(IsiOfSignalTest, BesideASpikeTrainTheSignalIsNamed) {
  CQelView* view = Histograms({"sig001a", "FP01"});
  ASSERT_NE(view, nullptr);
  // Exactly one message: the spike train adds none of its own.
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.front(), kTimestampsOnly + "No histogram is calculated for the continuous variable 'FP01'.");
  EXPECT_EQ(view->Block()->m_Results.size(), 2u);
}

} // namespace
