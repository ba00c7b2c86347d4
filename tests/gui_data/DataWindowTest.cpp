/*
 * Drives a started application through its data window and checks what a user would get from it:
 * sheet text, selection, clipboard, message boxes, printing and closing. Tests on a document call
 * OpenFixture, take the CFileSumView in front, send clicks or keys, then read back both the grid
 * and the CQelDoc behind it. Message boxes are captured in m_Shown and answered from m_Answer, so
 * an answer must be set before the action that asks. Other tests build a CSheetView on a generated
 * sheet, which exercises the frozen title row and the movable row window without a file.
 */
#include "DataWindowTestUtil.h"

#include "app/DocumentWindows.h"
#include "views/data/MultiLineTooltipsPlugin.h"
#include "widgets/sheets/SheetDelegate.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBox>

namespace {

// Takes a grid position counted from 1 and returns the model index, whose row and column count
// from 0. ModelRow also accounts for the row window, so on a scrolled sheet the index has to be
// built again after the window moves; a kept one would stand for another grid row.
QModelIndex Cell(CSheetView* sheet, int row, int col) {
  return sheet->Model()->index(sheet->Model()->ModelRow(row), col - 1);
}

// Making the cell current is enough to open its editor, so no edit call is made. The editor is
// then looked up among the viewport's children, and hidden line edits are skipped. Returns null
// when the cell opened none, which callers assert on before typing.
QLineEdit* OpenEditor(CSheetView* sheet, int row, int col) {
  sheet->Table()->setCurrentIndex(Cell(sheet, row, col));
  QCoreApplication::processEvents();
  for (QLineEdit* edit : sheet->Table()->viewport()->findChildren<QLineEdit*>())
    if (edit->isVisible())
      return edit;
  return nullptr;
}

TEST_F(DataWindowTest, OpeningAFileShowsItsVariablesSheet) {
  CDataChildFrame* frame = OpenFixture();
  ASSERT_NE(frame, nullptr);
  QTabWidget* tabs = frame->TabWindow();
  ASSERT_EQ(tabs->count(), 7);
  const char* labels[] = {"Variables", "Timestamps", "Intervals", "Waveforms", "Pop. Vectors", "Continuous", "Markers"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(tabs->tabText(i).toStdString(), labels[i]);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(frame->windowTitle().toStdString(), "rat12.qel: Data");

  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  ASSERT_NE(sheet, nullptr);
  CQelDoc* doc = sheet->GetDocument();
  EXPECT_TRUE(m_App->IsValidDocument(doc));
  EXPECT_EQ(m_App->GetActiveDoc(), doc);
  EXPECT_EQ(sheet->Model()->rowCount(), 46);
  EXPECT_EQ(sheet->Model()->columnCount(), 7);
  // Grid row 10 holds the first variable. The fixture gives sig001a 5 spikes over 10 seconds, so
  // the count column reads 5 and the next one 5 / 10 = 0.500.
  EXPECT_EQ(Cell(sheet, 10, 2).data().toString().toStdString(), "sig001a");
  EXPECT_EQ(Cell(sheet, 10, 3).data().toString().toStdString(), "5");
  EXPECT_EQ(Cell(sheet, 10, 4).data().toString().toStdString(), "0.500");
  EXPECT_EQ(Cell(sheet, 1, 2).data().toString().toStdString(), "rat 12, session 3");
  // Header rows are model rows: section 9 is grid row 10, and its label numbers the variables from
  // 1 rather than repeating the grid row.
  EXPECT_EQ(sheet->Model()->headerData(9, Qt::Vertical, Qt::DisplayRole).toString().toStdString(), "1");
  // Label cells take entry 10 of the application's colour table.
  EXPECT_EQ(Cell(sheet, 2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(248, 248, 255));
  EXPECT_EQ(Cell(sheet, 2, 1).data(Qt::FontRole).value<QFont>().family().toStdString(), "Liberation Sans");
  EXPECT_EQ(Cell(sheet, 8, 3).data(Qt::FontRole).value<QFont>().weight(), QFont::Bold);
  // Widths come from the options.
  const std::vector<int> widths = sheet->ColumnWidths();
  // There is one entry more than the model's seven columns, because entry 0 comes before grid
  // column 1. Grid column n is therefore at index n, and widths[6] belongs to model column 5.
  ASSERT_EQ(widths.size(), 8u);
  EXPECT_EQ(widths[0], 30);
  EXPECT_EQ(widths[6], 240);
  // The data panel starts on the Analyses pane; the last data folder follows the file.
  EXPECT_EQ(doc->m_nDataPanel, 1);
  EXPECT_EQ(m_App->GetActivePanel(), 1);
  EXPECT_EQ(m_App->m_Options.m_LastDataDir, GuiTestRoot() + "/files/");

  // The new size has to be laid out before the grab, hence the event pass between the two; the
  // saved picture is an artifact to look at and is not compared with anything.
  m_App->MainFrame()->resize(1100, 760);
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_App->MainFrame()->grab().save(QString::fromStdString(ArtifactPath("data_window_variables.png"))));
}

// Compares pointers, not just non-null values: the frame and the sheet behind each tab must hold
// the very shell of the running application. The tab number is streamed into the failure text to
// tell which sheet missed it.
TEST_F(DataWindowTest, TheDataWindowAndItsSheetsAreGivenTheApplication) {
  CDataChildFrame* frame = OpenFixture();
  ASSERT_NE(frame, nullptr);
  IAppShell* shell = &m_App->Shell();
  EXPECT_EQ(frame->Shell(), shell);
  for (int tab = 0; tab < CDataChildFrame::kTabCount; ++tab) {
    ASSERT_NE(frame->Sheet(tab), nullptr) << tab;
    EXPECT_EQ(frame->Sheet(tab)->Shell(), shell) << tab;
  }
}

TEST_F(DataWindowTest, FileNewOpensAnEmptyDataWindow) {
  // Triggering a disabled QAction does nothing, so the command states are refreshed first.
  m_App->MainFrame()->UpdateCommands();
  m_App->MainFrame()->Action(ID_FILE_NEW)->trigger();
  auto* frame = qobject_cast<CDataChildFrame*>(m_App->MainFrame()->MdiArea()->activeSubWindow());
  ASSERT_NE(frame, nullptr);
  auto* sheet = qobject_cast<CFileSumView*>(frame->Sheet(0));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(frame->windowTitle().toStdString(), sheet->GetDocument()->GetTitle() + ": Data");
  // rfind with position 0 can match at the start only, which makes this a prefix test: the rest of
  // the generated title is left open.
  EXPECT_EQ(sheet->GetDocument()->GetTitle().rfind("Qel", 0), 0u);
  // A new document is not without rows: its first variable, on the same grid row 10 where the
  // fixture shows sig001a, is StartStop.
  EXPECT_EQ(Cell(sheet, 10, 2).data().toString().toStdString(), "StartStop");
}

TEST_F(DataWindowTest, TypeANameAndPressEnter) {
  CDataChildFrame* frame = OpenFixture();
  ASSERT_NE(frame, nullptr);
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  CQelDoc* doc = sheet->GetDocument();
  CPar* var = doc->FindVariable("sig001a");
  ASSERT_NE(var, nullptr);

  QLineEdit* editor = OpenEditor(sheet, 10, 2);
  ASSERT_NE(editor, nullptr);
  // Without selecting the old text, the typed characters would be inserted into it instead of
  // replacing it.
  editor->selectAll();
  QTest::keyClicks(editor, "Neuron_A");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(var->m_Name, "Neuron_A");
  EXPECT_EQ(Cell(sheet, 10, 2).data().toString().toStdString(), "Neuron_A");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(m_Shown.empty());

  // A refused name: the message, and the editor again with the typed text.
  editor = OpenEditor(sheet, 11, 2);
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "1abc");
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor comes back through the event loop after the message, not within the key press, so
  // several passes are run before looking for it.
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "The name '1abc' is invalid.\nVariable names in Velmora should start with a letter or "
                             "the underscore character.");
  // The refusal must leave the document alone, so the variable is still found under its old name
  // while the editor shows the typed one.
  EXPECT_EQ(doc->FindVariable("sig002a") != nullptr, true);
  QLineEdit* again = nullptr;
  for (QLineEdit* edit : sheet->Table()->viewport()->findChildren<QLineEdit*>())
    if (edit->isVisible())
      again = edit;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->text().toStdString(), "1abc");
  // Esc leaves the name as it was.
  QTest::keyClick(again, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell(sheet, 11, 2).data().toString().toStdString(), "sig002a");
  // Still one message: leaving with Esc must not validate the refused text a second time.
  EXPECT_EQ(m_Shown.size(), 1u);
}

TEST_F(DataWindowTest, ClickACheckBox) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  CQelDoc* doc = sheet->GetDocument();
  CPar* ev1 = doc->FindVariable("ev1");
  ASSERT_NE(ev1, nullptr);
  EXPECT_EQ(ev1->m_Selected, 0);
  const int row = 12; // neurons on 10 and 11, then ev1
  ASSERT_EQ(Cell(sheet, row, 2).data().toString().toStdString(), "ev1");
  const QRect rect = sheet->Table()->visualRect(Cell(sheet, row, 1));
  // The click goes to the viewport because the cell rectangle is in viewport coordinates and the
  // viewport is the widget that receives a table's mouse events.
  QTest::mouseClick(sheet->Table()->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(ev1->m_Selected, 1);
  EXPECT_EQ(Cell(sheet, row, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_NE(std::find(doc->m_SelectedVars.begin(), doc->m_SelectedVars.end(), ev1), doc->m_SelectedVars.end());
  // The bar follows the document's new selection.
  EXPECT_EQ(m_App->VarSelBar()->Lists()->Selected()->count(), 3);
  QTest::mouseClick(sheet->Table()->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(ev1->m_Selected, 0);
}

TEST_F(DataWindowTest, DeleteAsksThenDeletes) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  CQelDoc* doc = sheet->GetDocument();
  const size_t before = doc->m_DisplayVars.size();
  sheet->Table()->setCurrentIndex(Cell(sheet, 12, 1));
  sheet->Table()->selectRow(11); // grid row 12: ev1

  // The answer must be in place before the key press, since the question is asked and answered
  // inside it. With No the message is counted but the variable list keeps its size.
  m_Answer = kAnswerNo;
  QTest::keyClick(sheet->Table(), Qt::Key_Delete);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "Are you sure you want to delete variables corresponding to selected rows?");
  EXPECT_EQ(doc->m_DisplayVars.size(), before);

  m_Answer = kAnswerYes;
  QTest::keyClick(sheet->Table(), Qt::Key_Delete);
  EXPECT_EQ(doc->m_DisplayVars.size(), before - 1);
  EXPECT_EQ(doc->FindVariable("ev1"), nullptr);
  // Rows close up after a deletion: ev2 moves from grid row 13 to 12, which is why the next step
  // can delete it from the same position.
  EXPECT_EQ(Cell(sheet, 12, 2).data().toString().toStdString(), "ev2");
  EXPECT_TRUE(doc->IsModified());

  // Ctrl+X is the same command.
  sheet->Table()->clearSelection();
  sheet->Table()->setCurrentIndex(Cell(sheet, 12, 1));
  QTest::keyClick(sheet->Table(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(doc->FindVariable("ev2"), nullptr);
  // One message for the No, one for the Yes and one for Ctrl+X, which asks as well and finds
  // m_Answer still set to Yes.
  EXPECT_EQ(m_Shown.size(), 3u);
}

TEST_F(DataWindowTest, CtrlPageKeysSwitchTabsWithoutWrapping) {
  CDataChildFrame* frame = OpenFixture();
  QTabWidget* tabs = frame->TabWindow();
  QWidget* table = frame->ActiveSheet()->Table();
  // The first tab is in front, so a wrapping implementation would jump to index 6 here; the same
  // check is made at the other end from tab 6 with Page Down.
  QTest::keyClick(table, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(tabs->currentIndex(), 0);
  QTest::keyClick(table, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(tabs->currentIndex(), 1);
  tabs->setCurrentIndex(6);
  QTest::keyClick(tabs->currentWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(tabs->currentIndex(), 6);
  QTest::keyClick(tabs->currentWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(tabs->currentIndex(), 5);
  // Shift with Ctrl is no tab switch.
  QTest::keyClick(tabs->currentWidget(), Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(tabs->currentIndex(), 5);
}

TEST_F(DataWindowTest, SpaceClicksTheCurrentCell) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  CQelDoc* doc = sheet->GetDocument();
  // The filter with its defaults: everything with data.
  sheet->Table()->setCurrentIndex(Cell(sheet, 9, 1));
  QTest::keyClick(sheet->Table(), Qt::Key_Space);
  EXPECT_EQ(doc->m_SelectedVars.size(), doc->m_DisplayVars.size());
  EXPECT_EQ(Cell(sheet, 13, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  // On a check box, Space ticks it.
  sheet->Table()->setCurrentIndex(Cell(sheet, 10, 1));
  QTest::keyClick(sheet->Table(), Qt::Key_Space);
  // The filter has just selected sig001a along with the rest, so this Space toggles it off and the
  // expected state is 0.
  EXPECT_EQ(doc->FindVariable("sig001a")->m_Selected, 0);
}

TEST_F(DataWindowTest, CopyContextMenuAndTips) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  QTableView* table = sheet->Table();
  table->selectionModel()->select(QItemSelection(Cell(sheet, 10, 2), Cell(sheet, 11, 3)),
                                  QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  // Cells are joined by tabs and rows by CR LF, with no line end after the last row. The 2 by 2
  // block therefore gives name and count of sig001a, then of sig002a.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "sig001a\t5\r\nsig002a\t3");
  // The tool bar's Edit commands reach the sheet in front.
  QApplication::clipboard()->clear();
  CMainFrame* main = m_App->MainFrame();
  main->UpdateCommands();
  EXPECT_TRUE(main->Action(ID_EDIT_COPY)->isEnabled());
  EXPECT_TRUE(main->Action(ID_EDIT_CUT)->isEnabled());
  EXPECT_FALSE(main->Action(ID_EDIT_PASTE)->isEnabled());
  EXPECT_TRUE(main->Action(ID_FILE_PRINT)->isEnabled());
  main->Action(ID_EDIT_COPY)->trigger();
  // The clipboard was emptied before the command, so this text proves that the main window's
  // action reached the sheet and is not left over from Ctrl+C.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "sig001a\t5\r\nsig002a\t3");

  // The caller owns the returned menu here, and the unique_ptr deletes it at the end of the test.
  std::unique_ptr<QMenu> menu(sheet->CreateContextMenu());
  std::vector<std::string> items;
  for (QAction* a : menu->actions())
    items.push_back(a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Select Variables Corresponding to Selected Cells",
                                             "Deselect Variables Corresponding to Selected Cells",
                                             "Select All Variables", "Deselect All Variables"}));
  // Index 2 is "Select All Variables", as the list compared above establishes; a change in the
  // menu order has to be carried over to this number.
  menu->actions()[2]->trigger();
  EXPECT_EQ(sheet->GetDocument()->m_SelectedVars.size(), sheet->GetDocument()->m_DisplayVars.size());
  // With the flag off the test can read the chosen position from m_LastMenuPos instead of having
  // to dismiss a menu. A keyboard request carries no usable point, here (-1, -1), and is expected
  // to fall back to (5, 5) inside the sheet.
  sheet->m_RunContextMenu = false;
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
  QApplication::sendEvent(table, &key);
  EXPECT_EQ(sheet->m_LastMenuPos, sheet->mapToGlobal(QPoint(5, 5)));

  CMultiLineTooltipsPlugin* tips = sheet->TipPlugin();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->Delay(), 1500);
  const QRect button = table->visualRect(Cell(sheet, 2, 6));
  const QPoint cursor(300, 200);
  // The tip is asked for directly, so the test need not wait out the 1500 ms delay. The cell is
  // found from the second argument, while the third places the tip window.
  ASSERT_TRUE(tips->ShowTipAt(table, button.center(), cursor));
  CTipWindow* tip = tips->TipWindow();
  EXPECT_EQ(tip->Text().toStdString(),
            "Rate Histogram Analysis\nSupports timestamps, continuous variables\nand population vectors");
  const QFontMetrics fm(tip->font());
  // The text has three lines, so the height is three font lines plus 6 pixels in total, not per
  // line.
  EXPECT_EQ(tip->height(), 3 * fm.height() + 6);
  // The tip keeps the cursor's x and sits 18 pixels below it: 200 + 18 = 218.
  EXPECT_EQ(tip->pos(), QPoint(300, 218));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(table->viewport(), &press);
  EXPECT_FALSE(tips->IsTipVisible());
  EXPECT_FALSE(tips->ShowTipAt(table, table->visualRect(Cell(sheet, 3, 2)).center(), cursor)); // no tip there
}

TEST_F(DataWindowTest, AnalysisAndNewVariableButtons) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  QString opened;
  // The timer has to be set before the click: a modal dialog keeps the click from returning, and
  // the callback runs inside the dialog's own event loop, notes which dialog it is and closes it.
  // If no dialog opens, the name stays empty and the comparison below fails.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      opened = dialog->objectName();
      dialog->close();
    }
  });
  QTest::mouseClick(sheet->Table()->viewport(), Qt::LeftButton, {},
                    sheet->Table()->visualRect(Cell(sheet, 7, 2)).center());
  EXPECT_EQ(opened, QStringLiteral("CNewIntDlg"));
  EXPECT_TRUE(m_Shown.empty());
  sheet->Table()->verticalScrollBar()->setValue(3);
  EXPECT_TRUE(sheet->HandleCellClick(2, 6));
  // The scroll bar value counts rows from 0 and the saved top row from 1, so 3 is stored as 4.
  EXPECT_EQ(sheet->VarSheet()->m_nSavedTopRow, 4);
}

TEST_F(DataWindowTest, WidthsGoBackToTheOptions) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  // Model column 5 is grid column 6, and the options are indexed by grid column, so the width is
  // looked up at [6]. It must arrive there at once, before the window is closed.
  sheet->Table()->setColumnWidth(5, 300); // grid column 6
  EXPECT_EQ(m_App->m_Options.m_ColumnWidth[6], 300);
  CQelDoc* doc = sheet->GetDocument();
  frame->close();
  // processEvents does not carry out deferred deletes posted at the current loop level, so they
  // are sent explicitly. Several passes are made because deleting one object may post the deletion
  // of another.
  for (int i = 0; i < 3; ++i)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The last window of the document took the document with it.
  EXPECT_FALSE(m_App->IsValidDocument(doc));
  EXPECT_EQ(m_App->VarSelBar()->Document(), nullptr);
  CDataChildFrame* next = OpenFixture();
  EXPECT_EQ(next->ActiveSheet()->ColumnWidths()[6], 300);
}

// A sheet that answers on demand, with its title row frozen.
class ColumnsSheet : public CDataSheet {
public:
  ColumnsSheet() : CDataSheet(nullptr) {}
  void ComputeSize() override {
    // The row count includes the title: 1 title row plus the 199 values reported by ColumnLength
    // make 200. The two numbers have to be changed together.
    m_nCols = 3;
    m_nRows = 200;
  }
  std::string ColumnTitle(int col) const override { return "title" + std::to_string(col); }
  int ColumnLength(int) const override { return 199; }
  // Each value spells out its own position, column from 1 and index from 0, so a wrong row in a
  // later check shows directly in the text: "2.0" is the first value under "title2".
  std::string ColumnValue(int col, int index) const override {
    return std::to_string(col) + "." + std::to_string(index);
  }
};

TEST_F(DataWindowTest, FrozenTitleRowStaysInViewAndSelectsLikeCells) {
  CSheetView view(nullptr, std::make_unique<ColumnsSheet>(), DocViewKind::Timestamps);
  view.resize(500, 300);
  view.OnInitialUpdate();
  view.SetFrozenRows(1);
  view.show();
  QCoreApplication::processEvents();
  CSheetTable* frozen = view.FrozenTable();
  ASSERT_TRUE(frozen->isVisible());
  // The frozen table is laid over the top of the main one and must cover the column header and the
  // title row exactly; a different height would hide a data row or show the title twice.
  EXPECT_EQ(frozen->height(), view.Table()->horizontalHeader()->height() + view.Table()->rowHeight(0));
  view.Table()->verticalScrollBar()->setValue(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(frozen->verticalScrollBar()->value(), 0);
  EXPECT_EQ(frozen->indexAt(QPoint(5, 2)).row(), 0); // the title row still shows
  // Scroll value 50 skips 50 rows below the frozen one, and grid rows count from 1: 50 + 1 + 1 =
  // 52.
  EXPECT_EQ(view.TopRow(), 52);

  // The click lands on the frozen table but the selection is read from the main one, so the two
  // must act as a single grid. Copying then joins the title and the first value as one column.
  QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(view.Model()->index(0, 1)).center());
  EXPECT_TRUE(view.Table()->selectionModel()->isSelected(view.Model()->index(0, 1)));
  view.Table()->selectionModel()->select(view.Model()->index(1, 1), QItemSelectionModel::Select);
  view.CopySelection();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "title2\r\n2.0");
  // A whole column: the rule widens it to every row.
  view.Table()->selectColumn(2);
  SheetRange range = view.FirstSelectedRange();
  // Ranges use grid rows, which start at 1, so a top of 0 marks a whole column instead of naming a
  // row.
  EXPECT_EQ(range.m_Top, 0);
  EXPECT_TRUE(view.SelectionRuleEnabled());

  // Moving up from below keeps the cell out from under the title row.
  view.Table()->setCurrentIndex(view.Model()->index(60, 0));
  // Plain scrolling could put row 55 at the viewport's top edge, where the frozen table covers it.
  // Its position must therefore be at least one title row down.
  view.Table()->scrollTo(view.Model()->index(55, 0));
  EXPECT_GE(view.Table()->rowViewportPosition(55), view.Table()->rowHeight(0));

  QPdfWriter pdf(QString::fromStdString(ArtifactPath("data_sheet_print.pdf")));
  EXPECT_GE(view.RenderPages(&pdf), 2);
}

// A sheet of any length that answers on demand, its title row frozen.
class LongColumnsSheet : public CDataSheet {
public:
  // The rows argument counts the title row, so the columns are one shorter: 1000 rows give values
  // with indexes 0 to 998.
  explicit LongColumnsSheet(int rows) : CDataSheet(nullptr), m_Length(rows - 1) {}
  void ComputeSize() override {
    m_nCols = 3;
    m_nRows = m_Length + 1;
  }
  std::string ColumnTitle(int col) const override { return "title" + std::to_string(col); }
  int ColumnLength(int) const override { return m_Length; }
  std::string ColumnValue(int col, int index) const override {
    return std::to_string(col) + "." + std::to_string(index);
  }
  int m_Length;
};

// The grid row shown in the first scrolling row of a sheet's grid.
int FirstShownGridRow(CSheetView& view) {
  CSheetTable* t = view.Table();
  // The scroll value plus the frozen rows is the model row of the first scrolling row, and 2
  // pixels more put the point inside it. Asking the table what lies there checks the picture
  // itself, independently of the number TopRow reports.
  const int y = t->rowViewportPosition(t->verticalScrollBar()->value() + view.FrozenRows()) + 2;
  return view.Model()->GridRow(t->indexAt(QPoint(5, y)).row());
}

TEST_F(DataWindowTest, AHundredMillionRowsKeepNoRecordPerRow) {
  CSheetView view(nullptr, std::make_unique<LongColumnsSheet>(100'000'001), DocViewKind::Timestamps);
  view.resize(500, 300);
  view.OnInitialUpdate();
  view.SetFrozenRows(1);
  view.show();
  QCoreApplication::processEvents();
  // GridRows is the sheet's full length, while rowCount, checked next, is the size of the window.
  // Code that means the whole sheet has to use the former.
  EXPECT_EQ(view.Model()->GridRows(), 100'000'001);
  // The tables and their headers hold the window only.
  for (CSheetTable* t : {view.Table(), view.FrozenTable()}) {
    EXPECT_EQ(t->model()->rowCount(), CSheetModel::kDefaultRowWindow);
    EXPECT_EQ(t->verticalHeader()->count(), CSheetModel::kDefaultRowWindow);
  }
  // The table's own bar spans the window alone, so it is hidden and the sheet's bar takes over the
  // scrolling.
  ASSERT_TRUE(view.RowScrollBar()->isVisible());
  EXPECT_FALSE(view.Table()->verticalScrollBar()->isVisible());
  // The sheet's scroll bar reaches the last row.
  view.RowScrollBar()->setValue(view.RowScrollBar()->maximum());
  QCoreApplication::processEvents();
  view.Table()->setFocus();
  QTest::keyClick(view.Table(), Qt::Key_End, Qt::ControlModifier);
  int row = 0, col = 0;
  ASSERT_TRUE(view.CurrentCell(row, col));
  EXPECT_EQ(row, 100'000'001);
  // The title takes grid row 1, so the value index is the grid row less 2: 100,000,001 - 2 =
  // 99,999,999. The header label is the grid row less 1, which gives 100,000,000.
  EXPECT_EQ(view.Model()->GridData(row, 1, Qt::DisplayRole).toString().toStdString(), "1.99999999");
  EXPECT_EQ(view.Model()->headerData(view.Model()->ModelRow(row), Qt::Vertical, Qt::DisplayRole).toString(),
            QStringLiteral("100000000"));
  // Ctrl+Home comes back to the first row under the title.
  QTest::keyClick(view.Table(), Qt::Key_Home, Qt::ControlModifier);
  ASSERT_TRUE(view.CurrentCell(row, col));
  EXPECT_EQ(row, 1);
  // With one frozen row, the first row that can scroll is grid row 2, so this is the top of the
  // sheet.
  EXPECT_EQ(view.TopRow(), 2);
}

TEST_F(DataWindowTest, TheRowWindowMovesWithTheScrollBarAndKeepsTheSelection) {
  CSheetView view(nullptr, std::make_unique<LongColumnsSheet>(1000), DocViewKind::Timestamps);
  view.resize(500, 300);
  view.OnInitialUpdate();
  view.SetFrozenRows(1);
  // A window of 100 over 1000 rows makes it move often, so the later steps cross its edges after
  // short distances.
  view.SetRowWindow(100);
  view.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.Model()->rowCount(), 100);
  EXPECT_EQ(view.Table()->verticalHeader()->count(), 100);

  for (int top : {500, 998, 250, 900}) {
    view.ScrollToTopRow(top);
    QCoreApplication::processEvents();
    // The last page limits how far the top row can go. With a page step of 10, for example, the
    // limit is 1000 - 10 + 2 = 992: asking for 998 gives 992, while 500 is taken as it is. The 2
    // is the first scrolling grid row, where the bar stands at 0.
    const int expected = std::min(top, 1000 - view.RowScrollBar()->pageStep() + 2);
    EXPECT_EQ(view.TopRow(), expected) << top;
    EXPECT_EQ(FirstShownGridRow(view), view.TopRow()) << top;
    EXPECT_EQ(view.RowScrollBar()->value(), view.TopRow() - 2) << top;
    // The title row stays as it was.
    EXPECT_EQ(view.Model()->index(0, 0).data().toString(), QStringLiteral("title1"));
  }

  // Cells chosen, then the window moved both ways around them: they stay
  // chosen in grid rows.
  view.ScrollToTopRow(280);
  QCoreApplication::processEvents();
  view.Table()->selectionModel()->select(QItemSelection(Cell(&view, 300, 1), Cell(&view, 302, 2)),
                                         QItemSelectionModel::ClearAndSelect);
  view.Table()->selectionModel()->setCurrentIndex(Cell(&view, 301, 2), QItemSelectionModel::NoUpdate);
  int row = 0, col = 0;
  for (int top : {330, 260, 300}) {
    // The offset is noted before scrolling to make sure that the window really moved; otherwise
    // the selection would be kept trivially and the checks below would prove nothing.
    const int offset = view.Model()->RowOffset();
    view.ScrollToTopRow(top);
    QCoreApplication::processEvents();
    EXPECT_NE(view.Model()->RowOffset(), offset) << top;
    const std::vector<SheetRange> ranges = view.SelectedRanges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].m_Top, 300) << top;
    EXPECT_EQ(ranges[0].m_Bottom, 302) << top;
    EXPECT_EQ(ranges[0].m_Left, 1) << top;
    EXPECT_EQ(ranges[0].m_Right, 2) << top;
    ASSERT_TRUE(view.CurrentCell(row, col));
    EXPECT_EQ(row, 301) << top;
    EXPECT_EQ(col, 2) << top;
  }
  // Grid rows 300 to 302 hold the values 298 to 300, since the title and the count from 1 take up
  // 2.
  EXPECT_EQ(view.SelectionText(), QStringLiteral("1.298\t2.298\r\n1.299\t2.299\r\n1.300\t2.300"));

  // Arrow keys walk down past the window's edge, the window following.
  view.ScrollToTopRow(2);
  EXPECT_EQ(view.Model()->RowOffset(), 0);
  view.Table()->setFocus();
  view.Table()->setCurrentIndex(Cell(&view, 90, 1));
  // Starting at grid row 90, 150 steps end at 240, well outside the first window of 100 rows, so
  // the offset must have left 0 on the way.
  for (int i = 0; i < 150; ++i)
    QTest::keyClick(view.Table(), Qt::Key_Down);
  ASSERT_TRUE(view.CurrentCell(row, col));
  EXPECT_EQ(row, 240);
  EXPECT_GT(view.Model()->RowOffset(), 0);
  EXPECT_TRUE(view.Table()->visualRect(Cell(&view, 240, 1)).intersects(view.Table()->viewport()->rect()));

  // A whole column stays whole wherever the window is, and copies every row.
  view.Table()->selectColumn(1);
  view.ScrollToTopRow(700);
  QCoreApplication::processEvents();
  // The top is still 0 although grid row 1 and the rows in the window are now far apart; a
  // selection kept as window rows would have turned into a partial range.
  EXPECT_EQ(view.FirstSelectedRange().m_Top, 0);
  view.CopySelection();
  const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 1000);
  EXPECT_EQ(lines[0], QStringLiteral("title2"));
  EXPECT_EQ(lines[500], QStringLiteral("2.499"));
  EXPECT_EQ(lines[999], QStringLiteral("2.998"));

  // A click in the window names its grid row.
  view.Table()->clearSelection();
  const QRect rect = view.Table()->visualRect(Cell(&view, 720, 3));
  QTest::mouseClick(view.Table()->viewport(), Qt::LeftButton, {}, rect.center());
  ASSERT_TRUE(view.CurrentCell(row, col));
  EXPECT_EQ(row, 720);
  EXPECT_EQ(view.SelectionText(), QStringLiteral("3.718"));

  // Printing goes through every grid row, not the window's.
  QPdfWriter pdf(QString::fromStdString(ArtifactPath("data_sheet_window_print.pdf")));
  // Integer division makes the bound 16 pages. The 100 rows of the window would reach it only with
  // about 6 rows to a page.
  EXPECT_GE(view.RenderPages(&pdf), 1000 / 60);
}

} // namespace

namespace {

TEST_F(DataWindowTest, ClosingAModifiedDocumentAsksToSave) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  CQelDoc* doc = sheet->GetDocument();
  std::string message;
  // ValidateCell also stores the accepted text, so this call renames the variable and marks the
  // document as modified without going through an editor.
  ASSERT_TRUE(sheet->VarSheet()->ValidateCell(10, 2, "renamed", message));
  ASSERT_TRUE(doc->IsModified());

  m_Answer = kAnswerCancel;
  // Cancel has to stop the close itself: close returns false and the document stays registered
  // with the application.
  EXPECT_FALSE(frame->close());
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "Save changes to rat12.qel?");
  EXPECT_TRUE(m_App->IsValidDocument(doc));

  m_Answer = kAnswerYes;
  EXPECT_TRUE(frame->close());
  // The closed window is deleted later by a posted event, and the document is expected to go with
  // it, so the event must be sent before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(m_App->IsValidDocument(doc));
  // Opens the saved file directly. OpenFixture would write the fixture anew and wipe out the
  // renamed variable this test is looking for.
  EXPECT_TRUE(m_App->OpenDocumentFile(GuiTestRoot() + "/files/rat12.qel"));
  auto* reopened = qobject_cast<CDataChildFrame*>(m_App->MainFrame()->MdiArea()->activeSubWindow());
  ASSERT_NE(reopened, nullptr);
  EXPECT_NE(reopened->ActiveSheet()->GetDocument()->FindVariable("renamed"), nullptr);
}

// Exit asks once for a modified document, whichever of its windows would
// close last; Cancel keeps the program and the document.
TEST_F(DataWindowTest, ExitAsksOnceForADocumentWithSeveralWindows) {
  CDataChildFrame* frame = OpenFixture();
  auto* sheet = qobject_cast<CFileSumView*>(frame->ActiveSheet());
  CQelDoc* doc = sheet->GetDocument();
  std::string message;
  ASSERT_TRUE(sheet->VarSheet()->ValidateCell(10, 2, "renamed", message));
  // A second window on the same document: a question asked per window would show up as two
  // messages.
  ShowDataWindow(*m_App, doc);
  ASSERT_EQ(m_App->MainFrame()->MdiArea()->subWindowList().size(), 2);

  m_Answer = kAnswerCancel;
  EXPECT_FALSE(m_App->MainFrame()->close());
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "Save changes to rat12.qel?");
  EXPECT_TRUE(m_App->IsValidDocument(doc));
  EXPECT_EQ(m_App->MainFrame()->MdiArea()->subWindowList().size(), 2);
  // A cancelled exit must clear this mark, so that the next attempt asks again instead of taking
  // the question as answered.
  EXPECT_FALSE(m_App->m_ExitSavesAnswered);

  // The earlier message is dropped so that the count below covers the second exit alone.
  m_Shown.clear();
  m_Answer = kAnswerNo;
  EXPECT_TRUE(m_App->MainFrame()->close());
  EXPECT_EQ(m_Shown.size(), 1u);
  EXPECT_TRUE(m_App->MainFrame()->MdiArea()->subWindowList().isEmpty());
}

} // namespace
