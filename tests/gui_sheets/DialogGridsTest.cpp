// The dialog grids on a bare dialog: typing, the number check, Tab out at
// the ends, the split grid's check boxes and right button, pictures.
#include "dialogs/EpochsDlg.h"
#include "tests/support/EventWait.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/gui_sheets/SheetFixture.h"
#include "widgets/EpochGrid.h"
#include "widgets/grids/IntGrid.h"
#include "widgets/grids/PopGrid.h"
#include "widgets/grids/PosGrid.h"
#include "widgets/grids/RowParGrid.h"
#include "widgets/grids/SplitGrid.h"
#include "widgets/grids/StringAndColorGrid.h"

#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A grid between two buttons on a dialog, for the tab order.
struct GridDialog {
  QDialog dialog;
  QPushButton* before;
  QPushButton* after;
  // The creation order matters: Before, grid, After become the dialog's children in that order,
  // and Qt's default tab order follows it. Taking the grid as a child also hands it to the dialog
  // to delete, so the tests create grids with new and never free them.
  explicit GridDialog(QWidget* grid) {
    auto* layout = new QVBoxLayout(&dialog);
    before = new QPushButton(QStringLiteral("Before"), &dialog);
    layout->addWidget(before);
    grid->setParent(&dialog);
    layout->addWidget(grid);
    after = new QPushButton(QStringLiteral("After"), &dialog);
    layout->addWidget(after);
    dialog.resize(420, 320);
  }
};

// Row and col count from one, as in CellText, and are lowered by one for the model. Returns null
// when the cell opens no editor.
QLineEdit* TypeInto(QTableView* grid, int row, int col, const QString& text) {
  grid->setCurrentIndex(grid->model()->index(row - 1, col - 1));
  grid->edit(grid->currentIndex());
  // Qt's item views parent a cell's editor to the viewport, so that is where to look for it.
  auto* edit = grid->viewport()->findChild<QLineEdit*>();
  if (!edit)
    return nullptr;
  edit->setText(text);
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  return edit;
}

// Each neuron has a single timestamp, one tick later than the neuron before: Neurons(6) gives
// sig001 to sig006 with ticks 1 to 6 at 1000 ticks a second.
std::unique_ptr<CQelDoc> Neurons(int count) {
  auto doc = std::make_unique<CQelDoc>();
  doc->m_TimestampFrequency = 1000.0;
  for (int i = 0; i < count; ++i) {
    auto* var = new CPar(("sig00" + std::to_string(i + 1)).c_str(), 1000.0, 0);
    var->m_Timestamps = {i + 1};
    doc->m_Neurons.push_back(var);
  }
  doc->UpdateVariableLists(SELECT_NEURONS);
  return doc;
}

} // namespace

using DialogGrids = SheetTest;

// A new interval grid holds one interval ending at 10 and is otherwise blank, so the test uses row
// 2 for the refused text and then for a valid interval.
TEST_F(DialogGrids, IntervalGridRefusesTextAndLeavesOnTab) {
  auto* grid = new CIntGrid;
  GridDialog host(grid);
  grid->m_dTimestampFrequency = 1000.0;
  grid->Initialize(0);
  host.dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(grid->CellText(1, 2).toStdString(), "10.");
  EXPECT_EQ(grid->model()->rowCount(), 1000);
  TypeInto(grid, 2, 1, QStringLiteral("abc"));
  QApplication::processEvents();
  // The refusal is seen twice: as a message collected by the fixture and as a cell that is blank
  // again, so no bad text is left for ReadIntervals.
  ASSERT_FALSE(m_Messages.empty());
  EXPECT_EQ(m_Messages.back(), "Please enter number");
  EXPECT_EQ(grid->CellText(2, 1).toStdString(), "");
  EXPECT_TRUE(grid->SetCellText(2, 1, QStringLiteral("20")));
  EXPECT_TRUE(grid->SetCellText(2, 2, QStringLiteral("30")));
  SavePicture(host.dialog, "grid_intervals");
  std::unique_ptr<CPar> read(grid->ReadIntervals());
  // Cells hold seconds and the result holds ticks: the starts 0 and 20 become 0 and 20 * 1000 =
  // 20000. The blank rows below add nothing.
  EXPECT_EQ(read->m_Timestamps, (std::vector<int32_t>{0, 20000}));

  // Tab in the last column goes on to the next control, Shift+Tab in the
  // first back to the one before.
  grid->setFocus();
  // Model column 1 is the grid's second and last one, so Tab has no cell to its right.
  grid->setCurrentIndex(grid->model()->index(0, 1));
  QTest::keyClick(grid, Qt::Key_Tab);
  EXPECT_TRUE(host.after->hasFocus() || QApplication::focusWidget() == host.after);
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, 0));
  QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), host.before);
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, 0));
  QTest::keyClick(grid, Qt::Key_Tab);
  EXPECT_EQ(grid->currentIndex().column(), 1); // inside the grid it moves a cell
}

// "Edit Epochs" (the Epoch Counts page's grid is the same): pasted starts
// and ends go in from the clicked cell down, Copy and Cut give the cells'
// texts, all through the keys of the dialog's window.
TEST_F(DialogGrids, EpochGridCopiesCutsAndPastes) {
  // Epoch limits are kept in ticks: at 1000 a second, 500 and 1500 appear in the first row as 0.5
  // and 1.5.
  CPar epochs("Epochs", PAR_LIST);
  auto* first = new CPar("epoch", PAR_NUMBER);
  first->m_Low = 500.0;
  first->m_High = 1500.0;
  epochs.m_SubValues.push_back(first);
  CEpochsDlg dlg(epochs, 1000.0);
  dlg.resize(420, 360);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, kEventWaitMs));
  CDialogGrid* grid = dlg.Grid();
  // Clicks are sent to the window, not to the grid, so that Qt finds the widget and sets the focus
  // as it would for a user; the keys sent to the window afterwards depend on that focus. The
  // cell's centre is therefore mapped from the viewport to the dialog.
  auto click = [&](int row, int col) {
    const QPoint at = grid->viewport()->mapTo(&dlg, grid->visualRect(grid->model()->index(row - 1, col - 1)).center());
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, at);
  };
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText(QStringLiteral("2\t3\r\n2.5\t4\r\n"));
  // The click is in column 2, yet the pasted pairs start in column 1: the clicked cell gives only
  // the row. So 2 and 3 land in row 2, and 2.5 and 4 in row 3.
  click(2, 2);
  QTest::keyClick(dlg.windowHandle(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("2"));
  EXPECT_EQ(grid->CellText(3, 2), QStringLiteral("4"));
  click(1, 2);
  QTest::keyClick(dlg.windowHandle(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), QStringLiteral("1.5"));
  click(3, 1);
  // Ctrl+Insert has to copy just as Ctrl+C does.
  QTest::keyClick(dlg.windowHandle(), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), QStringLiteral("2.5"));
  // Cut of a whole row, selected with Shift.
  QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, Qt::ShiftModifier,
                    grid->viewport()->mapTo(&dlg, grid->visualRect(grid->model()->index(2, 1)).center()));
  QTest::keyClick(dlg.windowHandle(), Qt::Key_X, Qt::ControlModifier);
  // Cells of a row are joined with a tab, and a single row has no line break at its end.
  EXPECT_EQ(clipboard->text(), QStringLiteral("2.5\t4"));
  EXPECT_EQ(grid->CellText(3, 1), QString());
  SavePicture(dlg, "grid_epochs_pasted");
  dlg.accept();
  // Accepting writes the grid back to the caller's list. Row 1 and the pasted row 2 remain, the
  // latter as 2 * 1000 and 3 * 1000 ticks, while the cut row 3 is blank and makes no epoch.
  ASSERT_EQ(epochs.m_SubValues.size(), 2u);
  EXPECT_EQ(epochs.m_SubValues[1]->m_Low, 2000.0);
  EXPECT_EQ(epochs.m_SubValues[1]->m_High, 3000.0);
  EXPECT_TRUE(m_Messages.empty());
}

// The cell editor's own context menu: its Paste of rows goes to the grid
// from the editor's cell down, as Ctrl+V there does; the editor closes.
TEST_F(DialogGrids, TheCellEditorsMenuPastesRowsIntoTheGrid) {
  CPar epochs("Epochs", PAR_LIST);
  CEpochsDlg dlg(epochs, 1000.0);
  dlg.resize(420, 360);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, kEventWaitMs));
  CDialogGrid* grid = dlg.Grid();
  const QPoint cell = grid->viewport()->mapTo(&dlg, grid->visualRect(grid->model()->index(0, 0)).center());
  // A closed editor can stay a child of the viewport until Qt deletes it later, so only a visible
  // one counts as open.
  auto openEditor = [grid]() -> QLineEdit* {
    for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>())
      if (edit->isVisible())
        return edit;
    return nullptr;
  };
  // A click on the current cell opens its editor after the double-click time.
  QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, cell);
  ASSERT_TRUE(QTest::qWaitFor([&] { return openEditor() != nullptr; }, kEventWaitMs)) << "no editor opened";
  QApplication::clipboard()->setText(QStringLiteral("1\t2\r\n3\t4\r\n"));
  QStringList items;
  bool menuUp = false;
  // Queued before the right click, because a menu can run its own event loop and hold up the click
  // until it closes; the timer still fires inside that loop.
  QTimer::singleShot(0, grid, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    menuUp = menu != nullptr;
    if (!menu)
      return;
    for (QAction* action : menu->actions())
      items << action->text();
    // P is the mnemonic of the Paste item, so the key both picks the item and closes the menu.
    QTest::keyClick(menu->windowHandle(), Qt::Key_P);
  });
  QTest::mouseClick(dlg.windowHandle(), Qt::RightButton, {}, cell);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menuUp; }, kEventWaitMs)) << "the editor's menu did not come up";
  const QString shown = items.join(QLatin1Char('|'));
  EXPECT_TRUE(shown.contains(QStringLiteral("&Paste"))) << shown.toStdString();
  // Text pasted into the editor itself would leave it open, so its closing shows that the rows
  // took the way to the grid.
  EXPECT_TRUE(QTest::qWaitFor([&] { return openEditor() == nullptr; }, kEventWaitMs)) << "the rows went into the editor";
  EXPECT_EQ(grid->CellText(1, 1), QStringLiteral("1"));
  EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("4"));
  EXPECT_TRUE(m_Messages.empty());
}

TEST_F(DialogGrids, PopAndPositionGrids) {
  // The document is declared before both dialogs, so it is destroyed after them and the grids'
  // m_pDoc pointers stay valid for the grids' whole life.
  auto doc = Neurons(6);
  auto* pop = new CPopGrid;
  GridDialog popHost(pop);
  pop->m_pDoc = doc.get();
  pop->Initialize();
  pop->FillAverageOfAllNeurons();
  // An average over six neurons weighs each by 1/6, shown with ten decimals.
  EXPECT_EQ(pop->CellText(1, 2).toStdString(), "0.1666666667");
  SavePicture(popHost.dialog, "grid_popvector");
  std::unique_ptr<CPar> weights(pop->ReadWeights());
  EXPECT_EQ(weights->m_Values.size(), doc->m_TimestampVars.size());

  auto* pos = new CPosGrid;
  GridDialog posHost(pos);
  pos->m_pDoc = doc.get();
  pos->Initialize();
  // A 2 by 2 layout has four places for six neurons: the fourth neuron gets 75.00, and the sixth,
  // left without a place, shows -1.
  pos->FillGridCoordinates(2, 2);
  EXPECT_EQ(pos->CellText(4, 2).toStdString(), "75.00");
  EXPECT_EQ(pos->CellText(6, 3).toStdString(), "-1.");
  SavePicture(posHost.dialog, "grid_positions");
  pos->StorePositions();
  // Grid row 4 is m_Neurons[3]; StorePositions is the step that carries the cells' texts into the
  // document's neurons.
  EXPECT_EQ(doc->m_Neurons[3]->m_Y, 75.0);
}

TEST_F(DialogGrids, RowParameterGrid) {
  CPar list("XMin (sec)", PAR_LIST);
  // One text holds both numbers of the row; the grid splits it at the space into columns 2 and 3.
  list.m_SubValues.push_back(new CPar("rowpar", "-1 2.5"));
  auto* grid = new CRowParGrid;
  GridDialog host(grid);
  grid->Initialize(&list);
  EXPECT_EQ(grid->CellText(1, 2).toStdString(), "-1.0");
  EXPECT_EQ(grid->CellText(1, 3).toStdString(), "2.5");
  // Asks for three rows where there was one, so the grid has to grow. The 300.0 in the last row
  // fits the last two arguments as 0 + 100 * 3, with rows counted from one.
  grid->ApplyFormulas(3, -100, 100, 0, 100);
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->CellText(3, 3).toStdString(), "300.0");
  SavePicture(host.dialog, "grid_rowpar");
}

TEST_F(DialogGrids, SplitGridChecksWithClicksAndTheRightButton) {
  CQelDoc doc;
  doc.m_TimestampFrequency = 1000.0;
  auto* marker = new CPar("M", 1000.0, 0);
  marker->m_Timestamps = {10, 20, 30, 40};
  auto* field = new CPar("code", PAR_TEXT);
  // The four strings go with the four timestamps. The repeated b makes one row, but B differs from
  // b by case and gets its own, so the grid has three rows.
  field->m_Strings = {"b", "a", "b", "B"};
  marker->m_SubValues.push_back(field);
  doc.m_Markers.push_back(marker);
  doc.UpdateVariableLists(SELECT_FROM_FLAGS);
  auto* grid = new CSplitGrid;
  GridDialog host(grid);
  grid->m_pDoc = &doc;
  grid->Initialize();
  // CollectValues lists the values of the marker chosen here, so the choice comes first.
  grid->m_nMarker = 0;
  grid->CollectValues();
  host.dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(grid->CellText(1, 1).toStdString(), "1");
  // Selects the first two rows. A right click inside the selection switches the boxes of both at
  // once and leaves row 3, outside it, checked.
  grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 0)),
                                 QItemSelectionModel::ClearAndSelect);
  const QPoint inside = grid->visualRect(grid->model()->index(0, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, inside);
  EXPECT_EQ(grid->CellText(1, 1).toStdString(), "0");
  EXPECT_EQ(grid->CellText(2, 1).toStdString(), "0");
  EXPECT_EQ(grid->CellText(3, 1).toStdString(), "1");
  const QPoint third = grid->visualRect(grid->model()->index(2, 0)).center();
  // A left click on a box switches that row alone; with it the last checked value goes, which sets
  // up the refusal by SplitMarker below.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, third);
  EXPECT_EQ(grid->CellText(3, 1).toStdString(), "0");
  SavePicture(host.dialog, "grid_split");
  EXPECT_FALSE(grid->SplitMarker()); // nothing checked
}

TEST_F(DialogGrids, ColorGridTellsItsHost) {
  struct Host : IColorGridHost {
    void SetCurrentRow(int r, std::uint32_t c) override {
      row = r;
      color = c;
    }
    // Starts at -2 since the grid itself reports -1 for no row; a host that was never called can't
    // pass for one that was told so.
    int row = -2;
    std::uint32_t color = 0;
  } listener;
  auto* grid = new CStringAndColorGrid;
  GridDialog host(grid);
  grid->m_Names = {"Trials", "Baseline"};
  // Colours keep red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue, the reverse of
  // Qt's usual 0xRRGGBB. That is why Trials, set to 0xFF0000 below, is painted as QColor(0, 0,
  // 255).
  grid->m_Colors = {0x0000FF, 0x00FF00};
  grid->m_pHost = &listener;
  grid->Initialize();
  grid->setCurrentIndex(grid->model()->index(1, 0));
  EXPECT_EQ(listener.row, 1);
  EXPECT_EQ(listener.color, 0x00FF00u);
  grid->SetColorByName("Trials", 0xFF0000);
  EXPECT_EQ(grid->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 0, 255));
  SavePicture(host.dialog, "grid_colors");
  // Baseline is still the current row, as setting a colour by name does not move it. Deleting it
  // leaves Trials, and the host hears -1 rather than the index of the remaining row.
  grid->DeleteCurrentRow();
  EXPECT_EQ(grid->m_Names, (std::vector<std::string>{"Trials"}));
  EXPECT_EQ(listener.row, -1);
}
