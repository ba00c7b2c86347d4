/*
 * Draws a graph page off screen, then uses the rectangles recorded by that drawing to aim
 * double-clicks at the plot and its axes. A replaceable handler receives each property sheet in
 * place of a user, notes its title and answers OK or Cancel. The first part calls the view
 * directly and cancels; the second sends a mouse event and accepts.
 */
#include "tests/gui_app/GraphViewFixture.h"

#include "block/Block.h"
#include "dialogs/ElementDialogs.h"
#include "graphics/Graph.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "widgets/PropertySheet.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

QPoint Centre(const CRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

TEST_F(GraphViewTest, DoubleClicksOpenTheSheetOfWhatIsUnderTheMouse) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  // Draw once at the window's scale so the cells' records match its pixels.
  QImage image(static_cast<int>(8.5 * view->GetScale()), static_cast<int>(11 * view->GetScale()),
               QImage::Format_RGB32);
  {
    QPainter painter(&image);
    view->RenderPage(painter, view->GetScale(), false);
  }
  const auto& records = view->Block()->GetGraphRecords();
  ASSERT_FALSE(records.empty());

  CElementDialogs& dialogs = InstallElementDialogs();
  std::vector<QString> titles;
  bool accept = false;
  dialogs.m_RunSheet = [&](CPropertySheet& sheet) {
    titles.push_back(sheet.windowTitle());
    sheet.InitPages();
    return accept;
  };
  // True means an element was hit, not that its sheet was accepted: the handler still returns
  // false here.
  EXPECT_TRUE(view->EditElementAt(Centre(records[0].plotRect[0])));
  EXPECT_TRUE(view->EditElementAt(Centre(records[0].xAxisRect[0])));
  EXPECT_TRUE(view->EditElementAt(Centre(records[0].yAxisRect[0])));
  EXPECT_FALSE(view->EditElementAt(QPoint(-500, -500)));
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Single Graph"), QStringLiteral("X Axis Properties"),
                                          QStringLiteral("Y Axis Properties")}));

  // A real double-click on the viewport; OK changes the model graph.
  titles.clear();
  accept = true;
  CGraph* model = view->Block()->GetModelGraph();
  dialogs.m_RunSheet = [&](CPropertySheet& sheet) {
    titles.push_back(sheet.windowTitle());
    sheet.InitPages();
    model->m_Grid.thickness = 0.0; // the sheet's copy decides, not this
    return accept;
  };
  // Read before the double-click, because the handler zeroes the model while the sheet is open; OK
  // must bring this value back.
  const double before = model->m_Grid.thickness;
  // The recorded rectangles are in page coordinates, so a viewport position needs the page's
  // origin added.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                     Centre(records[0].plotRect[0]) + view->PageOrigin());
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], QStringLiteral("Single Graph"));
  EXPECT_EQ(model->m_Grid.thickness, before);
  // The handler captures locals by reference, so it is dropped before they go out of scope.
  dialogs.m_RunSheet = {};
}

} // namespace
