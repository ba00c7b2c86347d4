// A 4 x 6 matrix of rate histograms at 100 %, scrolled through the page: every
// cell that the window shows shows its curve, wherever the page is scrolled.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "block/Block.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace {

// A pixel is paper only if all three channels exceed 240, so near-white shades count as paper too.
bool IsPaper(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

// Dark pixels along the middle line of a plot's inner part.
int CurvePixels(const QImage& image, const QRect& plot) {
  // The inset of 4 pixels keeps the plot's border out of the count: a plot 100 wide is scanned
  // over 92 pixels.
  const QRect inner = plot.adjusted(4, 4, -4, -4);
  const int y = inner.center().y();
  int dark = 0;
  for (int x = inner.left(); x <= inner.right(); ++x)
    if (!IsPaper(image.pixel(x, y)))
      ++dark;
  return dark;
}

class GraphScrollTest : public GraphViewTest {
protected:
  // 24 neurons of one spike in every 25 ms bin: every histogram is a full block.
  static void WriteManyNeurons(const std::string& path) {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    for (int n = 0; n < 24; ++n) {
      std::vector<int32_t> ticks;
      // At 1000 ticks per second a 25 ms bin is 25 ticks, so the spikes at 12, 37, ... 9987 each
      // fall mid-bin, away from the bin edges.
      for (int32_t t = 12; t < 10000; t += 25)
        ticks.push_back(t);
      doc.m_Neurons.push_back(Neuron(("SPK" + std::to_string(n + 1)).c_str(), ticks));
    }
    doc.m_EndTick = 10001;
    doc.UpdateVariableLists(SELECT_NEURONS);
    // A failed ASSERT returns from this helper only; the test itself goes on to open the file.
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }
};

TEST_F(GraphScrollTest, EveryCellInViewShowsItsGraphAtEveryScrollPosition) {
  const std::string path = (m_Dir / "many.qel").string();
  WriteManyNeurons(path);
  ASSERT_TRUE(m_App->OpenDocumentFile(path));
  m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  // Set before the first paint, so that 24 graphs are laid out as 4 columns by 6 rows.
  view->Block()->m_NumColumns = 4;
  CMainFrame* frame = m_App->MainFrame();
  frame->resize(900, 640);
  if (QMdiSubWindow* sub = frame->MdiArea()->activeSubWindow())
    sub->showMaximized();
  // The same 96 as RenderPage gets below, so plot rectangles need only a shift, no scaling, to
  // match the window.
  view->SetScale(96.0);
  view->viewport()->grab(); // the first paint computes

  // The whole page once: the records give every cell's plot at 96 pixels per inch.
  QImage page(static_cast<int>(8.5 * 96), static_cast<int>(11 * 96), QImage::Format_RGB32);
  {
    // The inner scope ends the painter before the image is saved and read.
    QPainter painter(&page);
    view->RenderPage(painter, 96.0, false);
  }
  const std::string out = GuiTestOutputDir();
  page.save(QString::fromStdString(out + "/graph_scroll_page.png"));
  ASSERT_EQ(view->Block()->m_Columns, 4);
  ASSERT_EQ(view->Block()->m_Rows, 6);
  std::vector<QRect> plots;
  for (const CGraphRecord& record : view->Block()->GetGraphRecords()) {
    const CRect& r = record.plotRect[0];
    // Both corners of a QRect lie inside it, hence the - 1: left 10 and right 110 become 10 to
    // 109, width 100.
    plots.emplace_back(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
  }
  ASSERT_EQ(plots.size(), 24u);
  // The curves are first proved on the whole page, so a later failure points to scrolling.
  for (size_t g = 0; g < plots.size(); ++g)
    ASSERT_GT(CurvePixels(page, plots[g]), plots[g].width() / 2) << "graph " << g << " on the page";

  QScrollBar* vertical = view->verticalScrollBar();
  QScrollBar* horizontal = view->horizontalScrollBar();
  ASSERT_GT(vertical->maximum(), 0) << "the page must not fit the window";
  std::vector<int> seen(plots.size(), 0);
  int shot = 0;
  for (int x : {horizontal->minimum(), horizontal->maximum()}) {
    // Half-page steps overlap; with maximum 500 and page step 400, y is 0, 200, 400, 500.
    for (int y = vertical->minimum();; y = std::min(y + vertical->pageStep() / 2, vertical->maximum())) {
      horizontal->setValue(x);
      vertical->setValue(y);
      const QImage shown = view->viewport()->grab().toImage();
      shown.save(QString::fromStdString(out + "/graph_scroll_" + std::to_string(shot++) + ".png"));
      const QRect window(QPoint(0, 0), shown.size());
      for (size_t g = 0; g < plots.size(); ++g) {
        // Taken after both scroll bars are set, since the offset depends on them.
        const QRect onScreen = plots[g].translated(view->DrawingToViewport(QPoint(0, 0)));
        // A cell cut by the window's edge could fall short of the pixel count, so only whole ones
        // are judged.
        if (!window.contains(onScreen))
          continue;
        ++seen[g];
        EXPECT_GT(CurvePixels(shown, onScreen), onScreen.width() / 2)
            << "graph " << g << " at scroll " << x << ", " << y << " (picture " << shot - 1 << ")";
      }
      // Tested after the picture, so the last position is checked too; std::min would otherwise
      // repeat it forever.
      if (y == vertical->maximum())
        break;
    }
  }
  // Without this, a cell skipped at every position would pass unnoticed.
  for (size_t g = 0; g < plots.size(); ++g)
    EXPECT_GT(seen[g], 0) << "graph " << g << " was never wholly in the window";
}

} // namespace
