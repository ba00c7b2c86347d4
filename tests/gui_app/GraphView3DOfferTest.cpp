// Which analysis types the Graphics menu offers to view in 3D, and by what
// name, as the menu shows when opened over a graph window of the type.
#include "tests/gui_app/GraphViewFixture.h"

#include "analyses/AnalysisTypes.h"
#include "app/MainFrame.h"
#include "block/Block.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace {

QAction* GraphicsMenuCommand(CMainFrame& frame, int id) {
  for (QAction* m : frame.menuBar()->actions())
    if (m->menu() && m->text() == QStringLiteral("&Graphics")) {
      emit m->menu()->aboutToShow();
      for (QAction* a : m->menu()->actions())
        if (a->data().toInt() == id)
          return a;
    }
  return nullptr;
}

class GraphView3DOfferTest : public GraphViewTest {};

TEST_F(GraphView3DOfferTest, EachTypeOffersItsOwn3DViewsOrNone) {
  struct Case {
    AnalysisType type;
    const char* text;     // "View ... in 3D"
    bool offered;         // the 3D view of the results
    bool variations;      // the z-scores of the rows, not for one result's matrix
  };
  using T = AnalysisType;
  constexpr const char* kHistograms = "View Histograms in 3D";
  constexpr const char* kSpectrogram = "View First Spectrogram Matrix in 3D";
  const Case cases[] = {
      {T::RateHistogram, kHistograms, true, true},
      {T::IntervalHistogram, kHistograms, true, true},
      {T::Autocorrelogram, kHistograms, true, true},
      {T::PerieventHistogram, kHistograms, true, true},
      {T::Crosscorrelogram, kHistograms, true, true},
      {T::Raster, kHistograms, false, false},
      {T::PerieventRaster, kHistograms, false, false},
      {T::JointPsth, "View First Scatter Matrix in 3D", true, false},
      {T::CumulativeGraph, kHistograms, false, false},
      {T::InstantFrequency, kHistograms, false, false},
      {T::IntervalsVsTime, kHistograms, false, false},
      {T::PoincareMap, kHistograms, false, false},
      {T::SynchronyVsTime, kHistograms, false, false},
      {T::TrialBinCounts, kHistograms, false, false},
      {T::PowerSpectra, kHistograms, true, true},
      {T::Bursts, kHistograms, true, true},
      {T::PrincipalComponents, kHistograms, true, true},
      {T::PsthVsTime, "View First PST Matrix in 3D", true, false},
      {T::CorrWithContinuous, kHistograms, true, true},
      {T::Regularity, kHistograms, true, true},
      {T::PlaceCells, "View First Frequency Matrix in 3D", true, false},
      {T::ReverseCorrelation, "View First Matrix in 3D", true, false},
      {T::EpochCounts, kHistograms, true, true},
      {T::Coherence, kHistograms, true, true},
      {T::Spectrogram, kSpectrogram, true, false},
      {T::PeriSpectrogram, kSpectrogram, true, false},
  };
  std::set<int> covered;
  for (const Case& c : cases)
    covered.insert(AnalysisTypeNumber(c.type));
  EXPECT_EQ(covered.size(), static_cast<size_t>(kAnalysisTypeCount)) << "cases has a row per type: add the new type's";

  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  for (const Case& c : cases) {
    const int number = AnalysisTypeNumber(c.type);
    m_App->SelectAnalysis(doc, number);
    CQelView* view = ActiveGraph();
    ASSERT_NE(view, nullptr) << number;
    // A type this recording cannot give leaves the page as it was: the
    // window takes the type without results, as the menu sees it then.
    if (view->Block()->m_Type != number)
      view->Block()->SetFunction(number, doc);
    ASSERT_EQ(view->Block()->m_Type, number);
    QAction* view3D = GraphicsMenuCommand(*frame, CQelView::kView3DCommand);
    QAction* variations = GraphicsMenuCommand(*frame, CQelView::kViewVariations3DCommand);
    ASSERT_NE(view3D, nullptr);
    ASSERT_NE(variations, nullptr);
    EXPECT_EQ(view3D->text(), QString::fromLatin1(c.text)) << number;
    EXPECT_EQ(view3D->isEnabled(), c.offered) << number;
    EXPECT_EQ(variations->isEnabled(), c.variations) << number;
  }
}

} // namespace
