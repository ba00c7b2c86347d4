// Edit > Add Interval Variable and Add Population Vector in the running
// program, typed and confirmed as a user does.
#include "app/MainFrame.h"
#include "dialogs/FieldDialog.h"
#include "dialogs/VariableDialogs.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/gui/StartedApp.h"
#include "widgets/grids/IntGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class AddVariableInAppTest : public StartedAppTest {
protected:
  CQelDoc* OpenRecording() {
    const std::string path = GuiTestRoot() + "/add-variable.qel";
    {
      CQelDoc doc;
      doc.m_TimestampFrequency = 1000.0;
      for (const char* name : {"n1", "n2"}) {
        auto* var = new CPar(name, 1000.0, 0);
        var->m_Timestamps = {100, 200, 300};
        doc.m_Neurons.push_back(var);
      }
      doc.m_EndTick = 3000;
      doc.UpdateVariableLists(SELECT_NEURONS);
      EXPECT_EQ(doc.SaveToPath(path), 1);
    }
    m_App->MainFrame()->show();
    EXPECT_TRUE(m_App->OpenDocumentFile(path));
    return m_App->GetActiveDoc();
  }
  void TearDown() override {
    CFieldDialog::s_OnShown = nullptr;
    StartedAppTest::TearDown();
  }
};

// Types a cell the way a user does: the first key opens the cell's editor,
// the rest go to the editor, Return ends the cell.
void TypeCell(CDialogGrid* grid, int row, int col, const QString& text) {
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(row - 1, col - 1));
  QTest::keyClick(grid, text.at(0).toLatin1());
  // The cell's open editor (a closed one may linger until deleted).
  QLineEdit* editor = nullptr;
  for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>())
    if (edit->isVisible())
      editor = edit;
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, text.mid(1));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
}

TEST_F(AddVariableInAppTest, ReturnEndsTheIntervalCellAndOkAddsTheVariable) {
  Start();
  CQelDoc* doc = OpenRecording();
  ASSERT_NE(doc, nullptr);
  const size_t before = doc->m_Intervals.size();
  bool stayedOpen = false;
  CFieldDialog::s_OnShown = [&](CFieldDialog& shown) {
    auto* grid = shown.findChild<CIntGrid*>();
    ASSERT_NE(grid, nullptr);
    TypeCell(grid, 1, 1, QStringLiteral("0.5"));
    TypeCell(grid, 1, 2, QStringLiteral("1.5"));
    stayedOpen = shown.isVisible();
    EXPECT_EQ(grid->CellText(1, 1), QStringLiteral("0.5"));
    EXPECT_EQ(grid->CellText(1, 2), QStringLiteral("1.5"));
    shown.grab().save(QString::fromStdString(GuiTestOutputDir() + "/add_interval_after_return.png"));
    QTest::mouseClick(shown.OkButton(), Qt::LeftButton);
    if (shown.isVisible())
      shown.reject();
  };
  EXPECT_EQ(doc->RunAddIntervalDialog(), 1);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(doc->m_Intervals.size(), before + 1);
  const CPar* added = doc->m_Intervals.back();
  EXPECT_EQ(added->m_Name, "Int1");
  EXPECT_EQ(added->m_Timestamps, (std::vector<int32_t>{500}));
  EXPECT_EQ(added->m_Ends, (std::vector<int32_t>{1500}));
  EXPECT_TRUE(m_Shown.empty());
}

// Clicks a cell of the grid through the dialog's window.
void ClickCell(QWidget& window, CDialogGrid* grid, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
  const QModelIndex index = grid->model()->index(row - 1, col - 1);
  grid->scrollTo(index);
  const QPoint at = grid->viewport()->mapTo(&window, grid->visualRect(index).center());
  QTest::mouseClick(window.windowHandle(), button, {}, at);
  QCoreApplication::processEvents();
}

// Rows of starts and ends pasted as the Intervals sheet copies them go in
// from the current cell down: Ctrl+V, Shift+Insert and the context menu's
// Paste; a row that is not two numbers pastes nothing and says which row.
TEST_F(AddVariableInAppTest, TheIntervalGridTakesPastedRows) {
  Start();
  CQelDoc* doc = OpenRecording();
  ASSERT_NE(doc, nullptr);
  const size_t before = doc->m_Intervals.size();
  QStringList menuItems;
  CFieldDialog::s_OnShown = [&](CFieldDialog& shown) {
    auto* grid = shown.findChild<CIntGrid*>();
    ASSERT_NE(grid, nullptr);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("1.000000\t2.000000\r\n3.000000\t4.000000\r\n"));
    // Not the current cell: a click on that one starts its editor.
    ClickCell(shown, grid, 1, 2);
    QTest::keyClick(shown.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->CellText(1, 1), QStringLiteral("1.000000"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("4.000000"));

    clipboard->setText(QStringLiteral("5 6\n7 8"));
    ClickCell(shown, grid, 3, 2);
    QTest::keyClick(shown.windowHandle(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(grid->CellText(3, 1), QStringLiteral("5"));
    EXPECT_EQ(grid->CellText(4, 2), QStringLiteral("8"));

    // A row that is not two numbers: nothing changes.
    clipboard->setText(QStringLiteral("9\t10\n11\tend\n"));
    ClickCell(shown, grid, 5, 1);
    QTest::keyClick(shown.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->CellText(5, 1), QString());
    ASSERT_FALSE(m_Shown.empty());
    EXPECT_EQ(m_Shown.back().text, "Row 2 of the pasted text is not two numbers (a start and an end in seconds): "
                                   "\"11 end\".\nNothing was pasted.");

    // The context menu: Paste once the menu is up.
    clipboard->setText(QStringLiteral("9\t10"));
    QTimer::singleShot(0, grid, [&menuItems] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << "the grid's context menu";
      for (QAction* action : menu->actions())
        menuItems << action->text();
      QTest::keyClick(menu->windowHandle(), Qt::Key_P);
    });
    ClickCell(shown, grid, 5, 1, Qt::RightButton);
    EXPECT_EQ(grid->CellText(5, 2), QStringLiteral("10"));
    shown.grab().save(QString::fromStdString(GuiTestOutputDir() + "/add_interval_pasted.png"));
    QTest::mouseClick(shown.OkButton(), Qt::LeftButton);
    if (shown.isVisible())
      shown.reject();
  };
  EXPECT_EQ(doc->RunAddIntervalDialog(), 1);
  EXPECT_EQ(menuItems, (QStringList{"&Copy\tCtrl+C", "Cu&t\tCtrl+X", "&Paste\tCtrl+V"}));
  ASSERT_EQ(doc->m_Intervals.size(), before + 1);
  const CPar* added = doc->m_Intervals.back();
  EXPECT_EQ(added->m_Timestamps, (std::vector<int32_t>{1000, 3000, 5000, 7000, 9000}));
  EXPECT_EQ(added->m_Ends, (std::vector<int32_t>{2000, 4000, 6000, 8000, 10000}));
}

TEST_F(AddVariableInAppTest, OkAddsThePopulationVector) {
  Start();
  CQelDoc* doc = OpenRecording();
  ASSERT_NE(doc, nullptr);
  const size_t before = doc->m_PopVectors.size();
  CFieldDialog::s_OnShown = [](CFieldDialog& shown) {
    for (QPushButton* button : shown.findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Sum of All Neurons"))
        QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(shown.OkButton(), Qt::LeftButton);
    if (shown.isVisible())
      shown.reject();
  };
  EXPECT_EQ(doc->RunAddPopVectorDialog(), 1);
  EXPECT_EQ(doc->m_PopVectors.size(), before + 1);
}

} // namespace
