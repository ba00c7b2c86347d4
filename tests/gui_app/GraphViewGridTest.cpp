// The graph window and the control panel: its block's parameters in the grid,
// edits applied with F5, the pane it remembers, and elements cut from the grid.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/ControlGrid.h"
#include "app/ControlPanel.h"
#include "app/MainFrame.h"
#include "block/Block.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "tests/support/gui/EditGridCell.h"
#include "widgets/MyComboBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <algorithm>

namespace {

class GraphViewGridTest : public GraphViewTest {
protected:
  CQelView* OpenRateHistograms() {
    if (!m_App->OpenDocumentFile(m_Path))
      return nullptr;
    m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
    CQelView* view = ActiveGraph();
    if (view) {
      view->OnActivateView();
      AssumeRoomForSnapshots(*view->Block());
    }
    return view;
  }
  CControlGrid* Grid() const { return m_App->m_pParGrid.data(); }
  QLineEdit* EditCell(int row) { return EditGridCell(Grid(), row); }
  // Draws the page, which recalculates a block that waits for it.
  static void Paint(CQelView* view) {
    QImage image(200, 260, QImage::Format_RGB32);
    QPainter painter(&image);
    view->RenderPage(painter, 24.0, false);
  }
};

TEST_F(GraphViewGridTest, ParametersOfTheGraphWindowAreEditedAndAppliedWithF5) {
  CQelView* view = OpenRateHistograms();
  ASSERT_NE(view, nullptr) << (m_Shown.empty() ? "" : m_Shown.back());
  ASSERT_NE(Grid(), nullptr);
  CBlock* block = view->Block();
  EXPECT_EQ(Grid()->Core().Element(), block);
  EXPECT_EQ(Grid()->Core().View(), static_cast<IGridView*>(view));
  EXPECT_EQ(Grid()->Core().IsAnalysisMode(), 1);
  EXPECT_EQ(m_App->GetActivePanel(), CShortcutListDockBar::kParametersPane);
  Paint(view);
  // 10 s of recording in the default bins.
  const int defaultRows = block->GetResultRowCount();
  ASSERT_GT(defaultRows, 20);

  const int bin = Grid()->FindParam("Bin (sec)") + 1;
  ASSERT_GT(bin, 0);
  QLineEdit* edit = EditCell(bin);
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "0.5");
  QTest::keyClick(edit, Qt::Key_Return);
  // The block waits for F5.
  EXPECT_NE(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), 0.5);
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_F5);
  // The view's page shows a block with the new bin, recalculated when drawn.
  block = view->Block();
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.0), 0.5);
  Paint(view);
  // Half-second bins over the 10 s recording.
  EXPECT_GE(block->GetResultRowCount(), 20);
  EXPECT_LE(block->GetResultRowCount(), 21);
  EXPECT_EQ(Grid()->Core().Element(), block);
  if (CShortcutListDockBar* panel = m_App->m_pControlPanel.data()) {
    panel->resize(340, 700);
    fs::create_directories(QEL_TEST_OUTPUT_DIR);
    EXPECT_TRUE(panel->grab().save(QStringLiteral(QEL_TEST_OUTPUT_DIR "/gui_app_graph_window_parameters.png")));
  }

  // "View Num. Res." asks the window for its results window.
  QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_NE(view->ResultsFrame(), nullptr);
}

TEST_F(GraphViewGridTest, ANewFunctionChosenInTheGridReplacesTheWindowsAnalysis) {
  CQelView* view = OpenRateHistograms();
  ASSERT_NE(view, nullptr);
  const int function = Grid()->FindParam("Function") + 1;
  ASSERT_EQ(function, 1);
  Grid()->Core().SetCellText(function, "1");
  Grid()->OnChoiceChanged(function);
  // Nothing changes before the apply.
  EXPECT_EQ(view->Block()->m_Type, 0);
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_F5);
  EXPECT_EQ(view->Block()->m_Type, 1);
  EXPECT_EQ(Grid()->Core().Element(), view->Block());
  EXPECT_EQ(Grid()->Core().AnalysisType(), 1);
  Paint(view);
  EXPECT_GT(view->Block()->GetResultRowCount(), 0);
}

// The Function line chosen from its list, then F5 where the keyboard is: the
// window takes the new analysis, as the "Apply (F5)" button makes it.
TEST_F(GraphViewGridTest, F5AfterTheFunctionListAppliesTheNewAnalysis) {
  CQelView* view = OpenRateHistograms();
  ASSERT_NE(view, nullptr);
  QApplication::setActiveWindow(Frame());
  const int function = Grid()->FindParam("Function") + 1;
  ASSERT_EQ(function, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Grid()->setFocus();
  Grid()->setCurrentIndex(Grid()->CellIndex(function, 2));
  Grid()->edit(Grid()->CellIndex(function, 2));
  auto* combo = Grid()->viewport()->findChild<CMyComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  combo->showPopup();
  QTest::keyClick(combo->view(), Qt::Key_Down);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  // The list's window closed: the window system gives the frame back its keys.
  QCoreApplication::processEvents();
  QApplication::setActiveWindow(Frame());
  QCoreApplication::processEvents();
  EXPECT_EQ(Grid()->Core().AnalysisType(), 1);
  EXPECT_EQ(view->Block()->m_Type, 0);
  QWidget* keys = QApplication::focusWidget();
  QTest::keyClick(keys ? keys : static_cast<QWidget*>(Frame()), Qt::Key_F5);
  EXPECT_EQ(view->Block()->m_Type, 1) << "F5 went to " << (keys ? keys->metaObject()->className() : "no widget");
  EXPECT_EQ(Grid()->Core().Element(), view->Block());
}

TEST_F(GraphViewGridTest, TheWindowRemembersItsPane) {
  CQelView* view = OpenRateHistograms();
  ASSERT_NE(view, nullptr);
  CShortcutListDockBar* panel = m_App->m_pControlPanel.data();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->PanelBar()->View(), view);
  panel->SelectPane(CShortcutListDockBar::kTemplatesPane);
  EXPECT_EQ(view->PanelIndex(), CShortcutListDockBar::kTemplatesPane);
  // While the option ShowParPanel is set, the window comes back to the
  // parameters; without it, to the pane it left.
  panel->SelectPane(CShortcutListDockBar::kFilesPane);
  view->OnActivateView();
  EXPECT_EQ(m_App->GetActivePanel(), CShortcutListDockBar::kParametersPane);
  m_App->m_Options.m_ShowParPanel = 0;
  panel->SelectPane(CShortcutListDockBar::kFilesPane);
  view->SetPanelIndex(CShortcutListDockBar::kScriptsPane);
  view->OnActivateView();
  EXPECT_EQ(m_App->GetActivePanel(), CShortcutListDockBar::kScriptsPane);
}

TEST_F(GraphViewGridTest, DeleteInTheNamesColumnCutsTheSelectedText) {
  CQelView* view = OpenRateHistograms();
  ASSERT_NE(view, nullptr);
  // Drawn once, the block takes undo snapshots.
  Paint(view);
  CBlock* block = view->Block();
  auto isTitle = [](const CElement* e) { return e->m_Name == "Title"; };
  auto title = std::find_if(block->m_Children.begin(), block->m_Children.end(), isTitle);
  ASSERT_NE(title, block->m_Children.end());
  view->SetSelected(*title);
  view->ShowParameters();
  ASSERT_EQ(Grid()->Core().Element(), *title);
  EXPECT_EQ(Grid()->Core().IsAnalysisMode(), 0);

  Grid()->setCurrentIndex(Grid()->CellIndex(1, 1));
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_Delete);
  EXPECT_EQ(std::find_if(block->m_Children.begin(), block->m_Children.end(), isTitle), block->m_Children.end());
  EXPECT_EQ(view->Selected(), nullptr);
  // The grid shows the container again, and the cut can be undone.
  EXPECT_EQ(Grid()->Core().Element(), block);
  ASSERT_TRUE(block->CanUndo());
  // Ctrl+Z in the grid goes to the window, which undoes the cut.
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_NE(std::find_if(block->m_Children.begin(), block->m_Children.end(), isTitle), block->m_Children.end());
  // The block itself is never cut.
  view->SetSelected(block);
  view->CutSelectedElement();
  EXPECT_EQ(view->Block(), block);
  EXPECT_EQ(block->GetParent(), view->Page());
}

} // namespace
