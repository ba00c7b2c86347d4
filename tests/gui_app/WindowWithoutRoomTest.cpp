// A page fitted while its window has no room yet (a new window before it
// takes its place in a maximised workbook, say) is fitted again once the
// window has room, and the drawing meanwhile leaves the page's fonts and the
// status bar alone.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "block/Block.h"
#include "graphics/Text.h"

#include <QImage>
#include <QStatusBar>

#include <string>

namespace {

class WindowWithoutRoomTest : public GraphViewTest {};

TEST_F(WindowWithoutRoomTest, ATemplateAppliedWhileTheWindowHasNoRoomFillsItOnceItHasRoom) {
  Frame()->resize(1366, 768);
  Frame()->show();
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  m_App->SelectAnalysis(doc, 0);
  ASSERT_NE(ActiveGraph(), nullptr);
  const std::string made = (m_Dir / "Rate.qtp").string();
  ASSERT_EQ(ActiveGraph()->Block()->SaveTemplate(made.c_str(), 0, 0), 1);
  const double titleSize = static_cast<const CText*>(ActiveGraph()->Block()->m_Children.front())->m_FontSpec.size;

  // Heights of the window: a strip of a title bar and a few pixels, and none.
  for (int height : {60, 20}) {
    SCOPED_TRACE(height);
    Frame()->MdiArea()->setViewMode(QMdiArea::SubWindowView);
    QMdiSubWindow* sub = Frame()->MdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    sub->resize(600, height);
    Settle();
    // The script's road: the template into the window in front.
    auto* view = dynamic_cast<CQelView*>(m_App->ApplyTemplateFile(made, doc, 0, false));
    ASSERT_NE(view, nullptr);
    Settle();
    view->viewport()->grab();
    sub->showMaximized();
    Settle();
    QImage shown = view->viewport()->grab().toImage();
    const double scale = view->GetScale();
    // What a fit to the window it has now gives (the texts that stick out
    // of the page measure a little differently at each scale).
    view->FitToWindow(0.01);
    EXPECT_NEAR(scale, view->GetScale(), 0.02 * view->GetScale());
    EXPECT_GT(shown.width() * shown.height(), 500 * 300);
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        white += shown.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    // The page takes most of the window.
    EXPECT_GT(white, shown.width() * shown.height() / 4);
    shown.save(QString::fromStdString(GuiTestOutputDir() + "/window_without_room_" + std::to_string(height) + ".png"));
    EXPECT_EQ(static_cast<const CText*>(view->Block()->m_Children.front())->m_FontSpec.size, titleSize);
    EXPECT_NE(Frame()->statusBar()->currentMessage().toStdString(), "Font sizes are too big to fit the graphs.");
  }
}

} // namespace
