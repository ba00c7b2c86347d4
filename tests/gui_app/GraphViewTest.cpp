/*
 * Drives a started application through graph windows: a recording is opened, an analysis selected,
 * and the view's page drawn into an image whose pixels are compared with the known spike times.
 * Further tests check the zoom limits and how failed opens are reported through the message box
 * hook. Tests on the fixture share its application and recording. The last one is a plain test
 * because it starts its own application with a file on the command line.
 */
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "block/Block.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Page.h"
#include "qtplatform/MessageBox.h"
#include "views/graph/QelView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

#include <filesystem>
#include <fstream>

namespace {

bool IsWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

TEST_F(GraphViewTest, OpenARecordingAndSeeItsRateHistograms) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path)) << (m_Shown.empty() ? "" : m_Shown.back());
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPathName(), m_Path);
  EXPECT_EQ(m_App->m_RecentFiles.front(), m_Path);
  EXPECT_EQ(m_App->MainFrame()->MdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("rec.qel: Data"));

  m_App->SelectAnalysis(doc, 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Document(), doc);

  // The page at screen resolution: the block recalculates as it is drawn.
  const double dpi = 96.0;
  QImage image(static_cast<int>(8.5 * dpi), static_cast<int>(11 * dpi), QImage::Format_RGB32);
  // Red marks what the page fails to paint: it doesn't count as white, so the empty-bin checks
  // below also prove that the background was drawn.
  image.fill(Qt::red);
  {
    // The inner scope ends the painter before the image is saved and read.
    QPainter painter(&image);
    view->RenderPage(painter, dpi, false);
  }
  const std::string out = QEL_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  EXPECT_TRUE(image.save(QString::fromStdString(out + "/rate_histograms.png")));
  const std::vector<CGraphRecord>& records = view->Block()->GetGraphRecords();
  ASSERT_EQ(records.size(), 2u);
  // Bins of 25 ms, one spike in each filled bin: "early" (first record) fires
  // at 100 ms and never after 5 s, "steady" (second) fires at 250 ms, not at 100 ms.
  const struct {
    double filledBin, emptyBin;
  } probes[] = {{0.1, 7.0}, {0.25, 0.1}};
  for (size_t g = 0; g < records.size(); ++g) {
    SCOPED_TRACE(g);
    const CRect& plot = records[g].plotRect[0];
    const DRect& data = records[g].dataRect[0];
    ASSERT_GT(plot.right - plot.left, 10);
    ASSERT_GT(data.right, data.left);
    // Maps a time linearly to a pixel column, aiming at the middle of the bin: 0.1 becomes 0.1125,
    // halfway through 0.1 to 0.125, so truncation is less likely to land in a neighbour. The
    // assertions above keep the divisor positive.
    auto column = [&](double binStart) {
      const double centre = binStart + 0.0125;
      return plot.left + static_cast<int>((centre - data.left) / (data.right - data.left) * (plot.right - plot.left));
    };
    const int middle = (plot.top + plot.bottom) / 2;
    // Three heights, with 3 pixels kept off the top and bottom edges. A filled bin must be drawn
    // almost to the top, an empty one must be blank right down to the base.
    for (int y : {plot.bottom - 3, middle, plot.top + 3}) {
      EXPECT_FALSE(IsWhite(image.pixel(column(probes[g].filledBin), y))) << y;
      EXPECT_TRUE(IsWhite(image.pixel(column(probes[g].emptyBin), y))) << y;
    }
  }

  // Printing must leave the window as it was, so scale and scroll are compared exactly, and the
  // page's resolution must again match the view's scale.
  const double scale = view->GetScale();
  const int scroll = view->verticalScrollBar()->value();
  const std::string pdf = out + "/rate_histograms.pdf";
  ASSERT_TRUE(view->PrintToPdf(pdf));
  EXPECT_GT(fs::file_size(pdf), 1000u);
  EXPECT_EQ(view->GetScale(), scale);
  EXPECT_EQ(view->verticalScrollBar()->value(), scroll);
  EXPECT_EQ(view->Page()->m_PixelsPerInch, scale);
}

TEST_F(GraphViewTest, ZoomSteps) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  // A new window shows its whole block; from 96 pixels per inch five steps in.
  view->SetScale(96.0);
  for (int i = 0; i < 5; ++i)
    view->ZoomIn();
  // Each step multiplies by 1.25: 96 * 1.25^5 = 292.96875. The letter page is then 2490.23 by
  // 3222.66 pixels, rounded to the nearest whole pixel.
  EXPECT_DOUBLE_EQ(view->GetScale(), 292.96875);
  EXPECT_EQ(view->PagePixelSize(), QSize(2490, 3223));
  const struct {
    double scale;
    bool in, out;
  } cases[] = {{1499.0, true, true}, {1500.0, false, true}, {20.0, true, false}, {21.0, true, true}};
  // Only the current scale decides: 1499 still allows a step in, although 1.25 times that would
  // pass 1500.
  for (const auto& c : cases) {
    view->SetScale(c.scale);
    EXPECT_EQ(view->CanZoomIn(), c.in) << c.scale;
    EXPECT_EQ(view->CanZoomOut(), c.out) << c.scale;
  }
  view->SetScale(20.0);
  view->ZoomOut();
  EXPECT_EQ(view->GetScale(), 20.0);
  // The tool bar reaches the same zooms.
  EXPECT_FALSE(view->IsCommandEnabled(CQelView::kZoomOutCommand));
  ASSERT_TRUE(view->IsCommandEnabled(CQelView::kZoomInCommand));
  view->OnCommand(CQelView::kZoomInCommand);
  EXPECT_DOUBLE_EQ(view->GetScale(), 25.0);
}

TEST_F(GraphViewTest, AFileThatIsNotARecordingShowsTheReadersReason) {
  const std::string bad = (m_Dir / "notes.qel").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // open.
  std::ofstream(bad) << "just some text, not a recording";
  const int before = static_cast<int>(m_App->MainFrame()->MdiArea()->subWindowList().size());
  EXPECT_FALSE(m_App->OpenDocumentFile(bad));
  ASSERT_FALSE(m_Shown.empty());
  // The generic sentence alone isn't enough; the box must say something else.
  EXPECT_NE(m_Shown.back(), "Unable to open file " + bad);
  EXPECT_EQ(static_cast<int>(m_App->MainFrame()->MdiArea()->subWindowList().size()), before);
  EXPECT_FALSE(m_App->AnyDocumentOpen());
}

TEST(GraphViewStart, AFailedCommandLineOpenStillShowsTheMainWindow) {
  GuiTestRoot();
  ResetGuiTestFolders();
  std::vector<std::string> shown;
  SetMessageBoxHook([&shown](int, const std::string& text) {
    shown.push_back(text);
    return kAnswerOk;
  });
  {
    CQelApp app;
    ASSERT_TRUE(app.InitInstance({"-nologo", GuiTestRoot() + "/missing.qel"}));
    EXPECT_TRUE(app.MainFrame()->isVisible());
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("does not exist"), std::string::npos);
    app.ExitInstance();
  }
  // The hook refers to the local list, so it is removed before the list goes, but after the
  // application has exited.
  SetMessageBoxHook({});
}

} // namespace
