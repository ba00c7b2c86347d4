// A template a script applies puts its page where it stood on the template's
// page, and the parameter grid says that place: F5 with an invalid bin
// gives the page back under its box and after it, drawn where it was, and
// so is every later page of that window (the next computation, undo,
// redo), in tabs, tiled windows and on a laptop's screen, for a small and
// a big page.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"
#include "tests/support/PlexonFiles.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "block/Block.h"
#include "platform/Helpers.h"

#include <QImage>
#include <QStatusBar>
#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Layout { Tabs, Tiled };

struct PageRoad {
  const char* name;
  Layout layout;
  int width, height; // the main window
  double seconds;    // of the recording: a bin of 0.1 ms makes 10,000 bins a second
};

std::ostream& operator<<(std::ostream& os, const PageRoad& road) { return os << road.name; }

const char* const kTooBig = "Font sizes are too big to fit the graphs.";

class PageAfterBoxTest : public GraphViewTest, public ::testing::WithParamInterface<PageRoad> {
protected:
  CControlGrid* Grid() const { return m_App->m_pParGrid.data(); }
  int Row(const char* name) const { return Grid()->FindParam(name) + 1; }
  // A bin typed into the grid and applied with F5.
  void ApplyBin(const char* bin) {
    Grid()->Core().SetCellText(Row("Bin (sec)"), bin);
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_F5);
  }
  // Eight neurons over `seconds` at 40 kHz, each firing every 50 ms.
  std::string WritePlx(double seconds) {
    PlxTestFile f;
    for (int n = 1; n <= 8; ++n)
      f.dsp.push_back({"sig00" + std::to_string(n), n, 20});
    const auto end = static_cast<int32_t>(seconds * 40000.0);
    for (int32_t t = 0; t < end; t += 2000)
      for (int n = 1; n <= 8; ++n)
        f.Spike(t + 37 * n, n, 1);
    f.Spike(end, 1, 1);
    const std::string path = (m_Dir / "x10.plx").string();
    f.Build().WriteTo(path);
    return path;
  }
  // Pixels of the page that are neither white nor the grey around it.
  static int Drawn(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        n += p != qRgb(255, 255, 255) && p != qRgb(128, 128, 128) ? 1 : 0;
      }
    return n;
  }
  // The window's page as it is painted now, saved.
  static int Shown(CQelView* view, const std::string& name) {
    const QImage image = view->viewport()->grab().toImage();
    image.save(QString::fromStdString(GuiTestOutputDir() + "/page_after_box_" + name + ".png"));
    return Drawn(image);
  }
  QString Status() const { return Frame()->statusBar()->currentMessage(); }
};

TEST_P(PageAfterBoxTest, ThePageIsDrawnUnderAndAfterAnInvalidBinsBoxAndSoIsEveryLaterPage) {
  const PageRoad& road = GetParam();
  const std::string tag = road.name;
  if (road.layout == Layout::Tiled)
    Frame()->MdiArea()->setViewMode(QMdiArea::SubWindowView);
  Frame()->resize(road.width, road.height);
  Frame()->show();
  Settle();
  ASSERT_TRUE(m_App->OpenDocumentFile(WritePlx(road.seconds)));
  // The script of the report: the default template with a bin of 0.1 ms.
  m_App->RunScriptText("doc = GetActiveDocument()\n"
                       "ModifyTemplate(doc, \"Default/Rate\", \"Bin (sec)\", \"0.0001\")\n"
                       "ApplyTemplate(doc, \"Default/Rate\")\n");
  Settle();
  ASSERT_TRUE(m_Shown.empty()) << m_Shown.front();
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Frame()->MdiArea()->activeSubWindow()->isMaximized(), road.layout == Layout::Tabs);
  AssumeRoomForSnapshots(*view->Block());
  CBlock* block = view->Block();
  ASSERT_EQ(Grid()->Core().Element(), block);
  const std::vector<CPar*> pageA = block->m_Results;
  const DRect placed = block->m_Rect;
  const int drawnA = Shown(view, tag + "_A");
  ASSERT_GT(drawnA, 10000);

  int drawnUnder = -1;
  QString statusUnder;
  SetMessageBoxHook([&](int, const std::string& text) {
    m_Shown.push_back(text);
    statusUnder = Status();
    drawnUnder = Shown(view, tag + "_under_box");
    return kAnswerOk;
  });
  ApplyBin("0.00002");
  Settle();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.front().rfind("Invalid Bin", 0), 0u) << m_Shown.front();
  // Under the box: page A where it stood, and the status says the box waits.
  EXPECT_GT(drawnUnder, drawnA / 2);
  EXPECT_EQ(statusUnder, QStringLiteral("Velmora waits for an answer in the box."));
  // After it: page A, drawn where it stood.
  EXPECT_EQ(block->m_Results, pageA);
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.0001);
  EXPECT_NEAR(block->m_Rect.left, placed.left, 1e-9);
  EXPECT_NEAR(block->m_Rect.top, placed.top, 1e-9);
  EXPECT_NEAR(block->m_Rect.right, placed.right, 1e-9);
  EXPECT_NEAR(block->m_Rect.bottom, placed.bottom, 1e-9);
  EXPECT_GT(Shown(view, tag + "_after_box"), drawnA / 2);
  EXPECT_NE(Status().toStdString(), kTooBig);

  // The next page of that window, computed, then undone and redone.
  ApplyBin("0.00007");
  Settle();
  ASSERT_EQ(m_Shown.size(), 1u) << m_Shown.back();
  ASSERT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.00007);
  EXPECT_GT(Shown(view, tag + "_computed"), drawnA / 2);
  EXPECT_NE(Status().toStdString(), kTooBig);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0) == 0.0001; },
                              kEventWaitMs));
  EXPECT_GT(Shown(view, tag + "_undone"), drawnA / 2);
  QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0) == 0.00007; }, kEventWaitMs));
  EXPECT_GT(Shown(view, tag + "_redone"), drawnA / 2);
  EXPECT_NE(Status().toStdString(), kTooBig);
  EXPECT_NEAR(block->m_Rect.top, placed.top, 1e-9);
  EXPECT_NEAR(block->m_Rect.bottom, placed.bottom, 1e-9);
}

// The report's window (a maximised tab of a 1600 x 1000 window), small and
// big, on a laptop's screen, and tiled. A big page (8 x 400,000 bins) waits
// aside on the disk's terms as the report's page of 8 x 1,614,456 bins did,
// and its place went wrong the same way, at a quarter of the work.
INSTANTIATE_TEST_SUITE_P(Layouts, PageAfterBoxTest,
                         ::testing::Values(PageRoad{"tab_1600x1000_big", Layout::Tabs, 1600, 1000, 40.0},
                                           PageRoad{"tab_1600x1000_small", Layout::Tabs, 1600, 1000, 10.0},
                                           PageRoad{"tab_1366x768_small", Layout::Tabs, 1366, 768, 10.0},
                                           PageRoad{"tiled_1366x768_small", Layout::Tiled, 1366, 768, 10.0},
                                           PageRoad{"tiled_1600x1000_big", Layout::Tiled, 1600, 1000, 40.0}),
                         [](const ::testing::TestParamInfo<PageRoad>& info) { return std::string(info.param.name); });

} // namespace
