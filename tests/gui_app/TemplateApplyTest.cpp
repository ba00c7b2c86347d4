// A template applied in a large window, through the window's own loader,
// layout and drawing.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "block/Block.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class TemplateApplyTest : public GraphViewTest {};

// A template that fixes its matrix at 1,717,986,918 columns (a stream found
// by the fuzzer, whose graph nests a graph), applied to a window of the
// recording's two neurons in a 1600 x 1000 frame: the window lays out and
// draws what it asks, the two graphs in the first two of those columns, as
// a page of two graphs is drawn.
TEST_F(TemplateApplyTest, AColumnCountFarAboveTheGraphsIsLaidOutAndDrawn) {
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  ASSERT_FALSE(HasFatalFailure());
  CMainFrame* frame = m_App->MainFrame();
  frame->resize(1600, 1000);
  if (QMdiSubWindow* sub = frame->MdiArea()->activeSubWindow())
    sub->showMaximized();
  view->viewport()->grab();

  ASSERT_TRUE(view->LoadTemplateFile(std::string(QEL_TEST_DATA_DIR) + "/block/nested_graph_rounded.qtp"));
  const QImage shown = view->viewport()->grab().toImage();
  shown.save(QString::fromStdString(GuiTestOutputDir() + "/template_many_columns.png"));

  const CBlock& block = *view->Block();
  EXPECT_EQ(block.m_NumColumns, 1717986918);
  EXPECT_EQ(block.m_Columns, 1717986918);
  EXPECT_EQ(block.m_Rows, 1);
  ASSERT_EQ(block.m_Results.size(), 2u);
  ASSERT_EQ(block.GetGraphRecords().size(), 2u);
  const CRect pixels = block.m_Rect.GetPixelRect().Normalized();
  for (const CGraphRecord& record : block.GetGraphRecords()) {
    const CRect& cell = record.cellRect;
    EXPECT_GE(cell.left, pixels.left);
    EXPECT_LE(cell.left, pixels.left + 1) << "the first two columns";
    EXPECT_EQ(cell.top, pixels.top);
    EXPECT_EQ(cell.bottom, pixels.bottom);
    EXPECT_LE(cell.right - cell.left, 1) << "a column of the block's width over 1,717,986,918";
  }
  // The block's grid and title show: what the graphs cut at their cells
  // leaves the rest of the page whole.
  int drawn = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      drawn += qGray(shown.pixel(x, y)) < 200 ? 1 : 0;
  EXPECT_GT(drawn, 1000);
}

} // namespace
