// The Timestamps, Intervals, Waveforms, Pop. Vectors, Continuous and
// Markers tabs of a data window: browsing, keys, the choosers, pictures.
#include "DataWindowTestUtil.h"

#include "widgets/MyComboBox.h"
#include "models/sheets/ContinuousSheet.h"
#include "models/sheets/TimestampsSheet.h"
#include "models/sheets/WaveformsSheet.h"
#include "views/data/DataView.h"
#include "views/data/IntView.h"
#include "views/data/MarkerView.h"
#include "views/data/PopView.h"
#include "views/data/SlowDataView.h"
#include "views/data/WaveDataView.h"
#include "widgets/sheets/SheetDelegate.h"
#include "models/sheets/SheetCell.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QHeaderView>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

// A grid cell's index on the sheet's model (invalid outside its row window).
QModelIndex At(CSheetView* sheet, int row, int col) {
  return sheet->Model()->index(sheet->Model()->ModelRow(row), col - 1);
}

// Checks that the grid shows the cell (it is in the row window) as well.
std::string Text(CSheetView* sheet, int row, int col) {
  EXPECT_TRUE(At(sheet, row, col).isValid()) << row << "," << col;
  return sheet->Model()->GridData(row, col, Qt::DisplayRole).toString().toStdString();
}

// "row,column:text" of a cell (grid numbering).
std::string Described(const QModelIndex& index) {
  if (!index.isValid())
    return "none";
  const auto* sheetModel = qobject_cast<const CSheetModel*>(index.model());
  const int row = sheetModel ? sheetModel->GridRow(index.row()) : index.row() + 1;
  return std::to_string(row) + "," + std::to_string(index.column() + 1) + ":" + index.data().toString().toStdString();
}

// The cell shown on top at a point of the grid (its frame's coordinates):
// the overlay or the grid under the point answers.
std::string ShownAt(CSheetView* sheet, const QPoint& p) {
  for (QWidget* w = sheet->Table()->childAt(p); w; w = w->parentWidget())
    if (auto* table = qobject_cast<QTableView*>(w))
      return Described(table->indexAt(table->viewport()->mapFrom(sheet->Table(), p)));
  return "none";
}

// A point in the grid's frame where a cell belongs: frozen rows and columns
// at their unscrolled places, the others where the grid has scrolled them.
QPoint GridPoint(CSheetView* sheet, int row, int col) {
  CSheetTable* t = sheet->Table();
  int x = t->columnViewportPosition(col - 1);
  if (col <= sheet->FrozenColumns()) {
    x = 0;
    for (int c = 0; c < col - 1; ++c)
      x += t->columnWidth(c);
  }
  int y = t->rowViewportPosition(row - 1);
  if (row <= sheet->FrozenRows()) {
    y = 0;
    for (int r = 0; r < row - 1; ++r)
      y += t->rowHeight(r);
  }
  return t->viewport()->mapTo(t, QPoint(x + 4, y + 4));
}

// The grid scrolled as far right as it goes, every column wide.
void ScrollFarRight(CSheetView* sheet) {
  for (int c = 1; c < sheet->Model()->columnCount(); ++c)
    sheet->Table()->setColumnWidth(c, 260);
  QCoreApplication::processEvents();
  QScrollBar* bar = sheet->Table()->horizontalScrollBar();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
}

// The frozen columns' overlay lies over the grid's left edge, unscrolled
// sideways, level with the grid up and down, showing only those columns.
void ExpectFrozenColumns(CSheetView* sheet, int columns) {
  CSheetTable* overlay = sheet->FrozenColumnTable();
  ASSERT_TRUE(overlay->isVisible());
  EXPECT_TRUE(sheet->CornerTable()->isVisible());
  EXPECT_GT(sheet->Table()->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(overlay->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(sheet->CornerTable()->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(sheet->CornerTable()->verticalScrollBar()->value(), 0);
  EXPECT_EQ(overlay->verticalScrollBar()->value(), sheet->Table()->verticalScrollBar()->value());
  int width = sheet->Table()->verticalHeader()->width();
  for (int c = 0; c < columns; ++c) {
    EXPECT_FALSE(overlay->isColumnHidden(c)) << c;
    width += sheet->Table()->columnWidth(c);
  }
  EXPECT_TRUE(overlay->isColumnHidden(columns));
  EXPECT_EQ(overlay->width(), width);
  EXPECT_EQ(sheet->CornerTable()->width(), width);
}

class DataSheetsWindowTest : public DataWindowTest {
protected:
  // The fixture file with every other kind of variable added, one long
  // continuous signal among them.
  CDataChildFrame* OpenRecording(size_t longSamples) {
    CDataChildFrame* frame = OpenFixture();
    EXPECT_NE(frame, nullptr);
    CQelDoc* doc = frame->Document();
    ParList vars;
    auto* intervals = new CPar("trials", PAR_INTERVALS);
    intervals->m_Value = 1000.0;
    intervals->m_Timestamps = {0, 2000};
    intervals->m_Ends = {1000, 3000};
    vars.push_back(intervals);
    auto* waves = new CPar("wf1", PAR_WAVEFORMS);
    waves->m_Value = 1000.0;
    waves->m_PointsPerWave = 12;
    waves->m_ADFactor = 0.125;
    waves->m_Timestamps = {1000, 2000, 3000};
    waves->m_Samples.assign(36, 1);
    vars.push_back(waves);
    auto* waves2 = new CPar("wf2", PAR_WAVEFORMS);
    waves2->m_Value = 1000.0;
    waves2->m_PointsPerWave = 4;
    waves2->m_ADFactor = 0.5;
    waves2->m_Timestamps = {500};
    waves2->m_Samples.assign(4, 3);
    vars.push_back(waves2);
    auto* slow = new CPar("lfp", PAR_CONTINUOUS);
    slow->m_Value = 1000.0;
    slow->m_Y = 1000.0;
    slow->m_ADFactor = 0.001;
    slow->m_Samples.assign(longSamples, 7);
    slow->m_Timestamps = {0};
    slow->m_Ends = {0};
    slow->UpdateFragmentEndIndex();
    vars.push_back(slow);
    auto* marker = new CPar("strobe", 1000.0, 0);
    marker->m_Timestamps = {100, 200};
    auto* field = new CPar("code", PAR_TEXT);
    field->m_Strings = {"7", "9"};
    marker->m_SubValues.push_back(field);
    auto* vector = new CPar("pv1", PAR_POPVECTOR);
    vector->m_Values.assign(doc->m_TimestampVars.size() + 1, 0.25);
    vars.push_back(vector);
    doc->AddVariables(vars, 1);
    // Markers come from the readers, not through AddVariables.
    doc->m_Markers.push_back(marker);
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    doc->UpdateAllViews(nullptr, HINT_VARIABLES_ADDED);
    QCoreApplication::processEvents();
    return frame;
  }

  template <class T> T* Show(CDataChildFrame* frame, int tab) {
    frame->TabWindow()->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    return qobject_cast<T*>(frame->Sheet(tab));
  }

  void Picture(const std::string& name) {
    m_App->MainFrame()->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_App->MainFrame()->grab().save(QString::fromStdString(ArtifactPath(name))));
  }
};

} // namespace

TEST_F(DataSheetsWindowTest, BrowsesEveryTabOfALargeRecording) {
  CDataChildFrame* frame = OpenRecording(25000000);
  ASSERT_NE(frame, nullptr);
  for (int tab = 1; tab < CDataChildFrame::kTabCount; ++tab)
    ASSERT_NE(frame->Sheet(tab), nullptr) << tab;

  auto* ts = Show<CDataView>(frame, 1);
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(Text(ts, 1, 1), "sig001a");
  EXPECT_EQ(Text(ts, 2, 1), "0.010000");
  Picture("sheet_timestamps.png");

  auto* iv = Show<CIntView>(frame, 2);
  ASSERT_NE(iv, nullptr);
  int col = 0;
  for (int c = 1; c <= iv->Model()->columnCount(); ++c)
    if (Text(iv, 1, c) == "trials\nstart")
      col = c;
  ASSERT_GT(col, 0);
  EXPECT_EQ(Text(iv, 3, col + 1), "3.000000");
  EXPECT_EQ(iv->Table()->rowHeight(0), 54);
  Picture("sheet_intervals.png");

  auto* wf = Show<CWaveDataView>(frame, 3);
  ASSERT_NE(wf, nullptr);
  ASSERT_NE(wf->VariableChooser(), nullptr);
  EXPECT_EQ(wf->VariableChooser()->count(), 2);
  EXPECT_EQ(Text(wf, 2, 3), "0.125");
  EXPECT_EQ(wf->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Variable");
  wf->VariableChooser()->setCurrentIndex(1);
  wf->OnComboCloseUp(kMyComboCloseUpCommand);
  EXPECT_EQ(wf->WaveSheet()->m_nVariable, 1);
  EXPECT_EQ(Text(wf, 2, 3), "1.5");
  EXPECT_EQ(Text(wf, 3, 3), "");
  Picture("sheet_waveforms.png");

  auto* pv = Show<CPopView>(frame, 4);
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(Text(pv, 1, 2), "pv1");
  EXPECT_EQ(Text(pv, 2, 2), "0.250000");
  Picture("sheet_popvectors.png");

  auto* cont = Show<CSlowDataView>(frame, 5);
  ASSERT_NE(cont, nullptr);
  EXPECT_EQ(cont->Model()->GridRows(), 10000002);
  // The tables keep a window of rows, not a record per grid row.
  EXPECT_EQ(cont->Model()->rowCount(), CSheetModel::kDefaultRowWindow);
  EXPECT_EQ(cont->Table()->verticalHeader()->count(), CSheetModel::kDefaultRowWindow);
  EXPECT_TRUE(cont->RowScrollBar()->isVisible());
  ASSERT_NE(cont->PageChooser(), nullptr);
  ASSERT_EQ(cont->PageChooser()->count(), 3);
  EXPECT_EQ(cont->PageChooser()->itemText(2).toStdString(), "20000001");
  cont->PageChooser()->setCurrentIndex(2);
  cont->OnComboCloseUp(kMyComboCloseUpCommand);
  EXPECT_EQ(cont->Model()->headerData(2, Qt::Vertical, Qt::DisplayRole).toString().toStdString(), "20000001");
  EXPECT_EQ(Text(cont, 3, 2), "20000.000000");
  // Scrolling far down answers the cells there without storing rows.
  cont->RowScrollBar()->setValue(4000000);
  QCoreApplication::processEvents();
  EXPECT_EQ(cont->TopRow(), 4000003);
  EXPECT_EQ(Text(cont, 4000003, 3), "0.00700");
  EXPECT_EQ(cont->Model()->headerData(cont->Model()->ModelRow(4000003), Qt::Vertical, Qt::DisplayRole)
                .toString()
                .toStdString(),
            "24000001");
  Picture("sheet_continuous.png");

  auto* mk = Show<CMarkerView>(frame, 6);
  ASSERT_NE(mk, nullptr);
  EXPECT_EQ(Text(mk, 1, 1), "strobe\nTimestamp");
  EXPECT_EQ(Text(mk, 3, 2), "9");
  Picture("sheet_markers.png");
}

TEST_F(DataSheetsWindowTest, CopyAndPasteBlocksWithTheKeys) {
  CDataChildFrame* frame = OpenRecording(100);
  ASSERT_NE(frame, nullptr);
  auto* ts = Show<CDataView>(frame, 1);
  ASSERT_NE(ts, nullptr);
  CQelDoc* doc = ts->GetDocument();
  ts->Table()->setFocus();
  ts->Table()->selectionModel()->select(QItemSelection(At(ts, 1, 1), At(ts, 3, 2)), QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(ts->Table(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "sig001a\tsig002a\r\n0.010000\t0.020000\r\n0.110000\t0.120000");

  // Append: 5.5 s to the first neuron.
  QApplication::clipboard()->setText("5.5");
  ts->Table()->setCurrentIndex(At(ts, 2, 1));
  QTest::keyClick(ts->Table(), Qt::Key_V, Qt::ControlModifier);
  const CPar* first = doc->FindVariable("sig001a");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Timestamps.back(), 5500);

  // New events from a title line, the current cell beyond the variables.
  QApplication::clipboard()->setText("a\tb\r\n1\t2");
  ts->Table()->setCurrentIndex(At(ts, 2, ts->Model()->columnCount()));
  QTest::keyClick(ts->Table(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_NE(doc->FindVariable("a"), nullptr);
  EXPECT_EQ(doc->FindVariable("b")->m_Timestamps, (std::vector<int32_t>{2000}));
  EXPECT_EQ(ts->Table()->currentIndex().row(), 0);

  // Cut of rows: copied first, then removed.
  ts->Table()->selectionModel()->select(QItemSelection(At(ts, 2, 1), At(ts, 3, 1)), QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(ts->Table(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "0.010000\r\n0.110000");
  EXPECT_EQ(doc->FindVariable("sig001a")->m_Timestamps.front(), 210);

  // Intervals from the clipboard.
  auto* iv = Show<CIntView>(frame, 2);
  const size_t before = doc->m_Intervals.size();
  QApplication::clipboard()->setText("0\t1\r\n2\t3");
  iv->Table()->setFocus();
  QTest::keyClick(iv->Table(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->m_Intervals.size(), before + 1);

  // Weights typed into the Pop. Vectors sheet.
  auto* pv = Show<CPopView>(frame, 4);
  QApplication::clipboard()->setText("0.5\r\n0.75");
  pv->Table()->setCurrentIndex(At(pv, 2, 2));
  QTest::keyClick(pv->Table(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->m_PopVectors[0]->m_Values[1], 0.75);
  EXPECT_TRUE(doc->IsModified());
}

// A name alone in the Timestamps sheet's names row copies its whole column,
// as the column header does, so that pasting it makes the variable with its
// times and not an empty one.
TEST_F(DataSheetsWindowTest, CopyOfANameAloneCopiesItsColumn) {
  CDataChildFrame* frame = OpenRecording(100);
  ASSERT_NE(frame, nullptr);
  auto* ts = Show<CDataView>(frame, 1);
  ASSERT_NE(ts, nullptr);
  CQelDoc* doc = ts->GetDocument();
  const CPar* source = doc->FindVariable("sig002a");
  ASSERT_NE(source, nullptr);
  ASSERT_FALSE(source->m_Timestamps.empty());
  const std::string column = ts->TsSheet()->CopyText(SheetRange{0, 2, 0, 2});
  ASSERT_EQ(column.substr(0, 9), "sig002a\r\n");
  ts->Table()->setFocus();
  ts->Table()->selectionModel()->select(QItemSelection(At(ts, 1, 2), At(ts, 1, 2)), QItemSelectionModel::ClearAndSelect);
  ts->Table()->setCurrentIndex(At(ts, 1, 2));
  QTest::keyClick(ts->Table(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), column);
  Picture("timestamps_name_copied.png");

  // Pasted beyond the variables: a new neuron with the same times.
  ts->Table()->setCurrentIndex(At(ts, 2, ts->Model()->columnCount()));
  QTest::keyClick(ts->Table(), Qt::Key_V, Qt::ControlModifier);
  std::vector<const CPar*> pasted;
  for (const CPar* var : doc->m_TimestampVars)
    if (var != source && var->m_Name.starts_with("sig002a"))
      pasted.push_back(var);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted.front()->m_Timestamps, source->m_Timestamps);
}

// A right-aligned name wider than its cell shows its start, cut at the right
// with an ellipsis; a name that fits keeps its alignment.
TEST(SheetCellText, ANameWiderThanItsCellShowsItsStart) {
  GuiTestRoot();
  const QFont font = CSheetModel::SheetFont();
  const QRect cell(0, 0, 70, 20);
  const int right = int(Qt::AlignRight | Qt::AlignVCenter);
  QTableView table;
  CSheetDelegate delegate(&table);
  QStandardItemModel model(1, 1);
  auto drawn = [&](const std::function<void(QPainter&)>& draw) {
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    draw(painter);
    return image;
  };
  for (const QString& name : {QStringLiteral("Keyboard_31_16_3"), QStringLiteral("Stopping Recording"),
                              QStringLiteral("sig1")}) {
    SCOPED_TRACE(name.toStdString());
    model.setData(model.index(0, 0), name, Qt::DisplayRole);
    model.setData(model.index(0, 0), right, Qt::TextAlignmentRole);
    model.setData(model.index(0, 0), font, Qt::FontRole);
    model.setData(model.index(0, 0), QColor(Qt::white), Qt::BackgroundRole);
    model.setData(model.index(0, 0), int(SheetCellKind::Static), kSheetKindRole);
    const QImage shown = drawn([&](QPainter& p) {
      QStyleOptionViewItem option;
      option.rect = cell;
      delegate.paint(&p, option, model.index(0, 0));
    });
    const QRect room = cell.adjusted(3, 0, -3, 0);
    const bool fits = QFontMetrics(font).horizontalAdvance(name) <= room.width();
    const QImage expected = drawn([&](QPainter& p) {
      if (fits)
        p.drawText(room, right, name);
      else
        p.drawText(room, int(Qt::AlignLeft | Qt::AlignVCenter),
                   QFontMetrics(font).elidedText(name, Qt::ElideRight, room.width()));
    });
    EXPECT_EQ(shown, expected);
    shown.save(QString::fromStdString(GuiTestOutputDir() + "/narrow_cell_" + name.left(4).toStdString() + ".png"));
  }
}

TEST_F(DataSheetsWindowTest, ContinuousPageColumnStaysInViewScrolledFarRight) {
  CDataChildFrame* frame = OpenRecording(2500);
  ASSERT_NE(frame, nullptr);
  auto* cont = Show<CSlowDataView>(frame, 5);
  ASSERT_NE(cont, nullptr);
  // Short pages: the paged layout without ten million rows.
  cont->ContSheet()->m_nPageSize = 1000;
  cont->LayoutGrid();
  ASSERT_EQ(cont->ContSheet()->m_bPaged, 1);
  EXPECT_EQ(cont->FrozenRows(), 2);
  EXPECT_EQ(cont->FrozenColumns(), 1);
  m_App->MainFrame()->resize(900, 600);
  ScrollFarRight(cont);
  ExpectFrozenColumns(cont, 1);
  EXPECT_EQ(ShownAt(cont, GridPoint(cont, 1, 1)), "1,1:First Row\nIndex");

  // The chooser rides in the corner and still chooses pages.
  CMyComboBox* chooser = cont->PageChooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(chooser->isVisible());
  EXPECT_EQ(chooser->parentWidget(), cont->CornerTable()->viewport());
  const QPoint onChooser = chooser->mapTo(cont->Table(), chooser->rect().center());
  EXPECT_EQ(ShownAt(cont, onChooser), Described(At(cont, 2, 1)));
  QWidget* hit = cont->Table()->childAt(onChooser);
  EXPECT_TRUE(hit == chooser || chooser->isAncestorOf(hit));
  chooser->setCurrentIndex(2);
  cont->OnComboCloseUp(kMyComboCloseUpCommand);
  EXPECT_EQ(cont->Model()->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2001"));
  EXPECT_GT(cont->Table()->horizontalScrollBar()->value(), 0);
  ExpectFrozenColumns(cont, 1);

  // Up and down the page column follows the grid.
  cont->Table()->verticalScrollBar()->setValue(300);
  QCoreApplication::processEvents();
  ExpectFrozenColumns(cont, 1);
  const QPoint low = GridPoint(cont, 310, 1);
  EXPECT_EQ(ShownAt(cont, low), Described(At(cont, 310, 1)));

  // A click on the page column selects in the grid without scrolling it.
  const int sideways = cont->Table()->horizontalScrollBar()->value();
  CSheetTable* overlay = cont->FrozenColumnTable();
  QTest::mouseClick(overlay->viewport(), Qt::LeftButton, {}, overlay->viewport()->mapFrom(cont->Table(), low));
  QCoreApplication::processEvents();
  EXPECT_TRUE(cont->Table()->selectionModel()->isSelected(At(cont, 310, 1)));
  EXPECT_EQ(cont->Table()->currentIndex(), At(cont, 310, 1));
  EXPECT_EQ(cont->Table()->horizontalScrollBar()->value(), sideways);
  EXPECT_EQ(cont->Table()->verticalScrollBar()->value(), 300);
  EXPECT_TRUE(cont->Table()->hasFocus());

  // A wider page column widens the overlays.
  cont->Table()->setColumnWidth(0, 150);
  QCoreApplication::processEvents();
  ExpectFrozenColumns(cont, 1);
  EXPECT_EQ(overlay->columnWidth(0), 150);

  // The corner selects in the grid and shows the grid's selection.
  const QPoint title = GridPoint(cont, 1, 1);
  QTest::mouseClick(cont->CornerTable()->viewport(), Qt::LeftButton, {},
                    cont->CornerTable()->viewport()->mapFrom(cont->Table(), title));
  QCoreApplication::processEvents();
  EXPECT_EQ(cont->Table()->currentIndex(), At(cont, 1, 1));
  EXPECT_TRUE(cont->Table()->selectionModel()->isSelected(At(cont, 1, 1)));
  EXPECT_FALSE(cont->Table()->selectionModel()->isSelected(At(cont, 310, 1)));
  EXPECT_TRUE(cont->CornerTable()->selectionModel()->isSelected(cont->CornerTable()->model()->index(0, 0)));
  EXPECT_EQ(cont->Table()->horizontalScrollBar()->value(), sideways);
  cont->Table()->selectColumn(0);
  EXPECT_TRUE(cont->CornerTable()->selectionModel()->isSelected(cont->CornerTable()->model()->index(1, 0)));
  EXPECT_EQ(cont->CornerTable()->model()->rowCount(), 2);
  cont->Table()->clearSelection();
  EXPECT_FALSE(cont->CornerTable()->selectionModel()->hasSelection());

  // Moving right from the page column brings the next column out from under it.
  cont->Table()->setFocus();
  cont->Table()->setCurrentIndex(At(cont, 310, 1));
  QTest::keyClick(cont->Table(), Qt::Key_Right);
  QCoreApplication::processEvents();
  EXPECT_EQ(cont->Table()->currentIndex(), At(cont, 310, 2));
  EXPECT_GE(cont->Table()->columnViewportPosition(1), 150);
  EXPECT_EQ(ShownAt(cont, GridPoint(cont, 310, 2)), Described(At(cont, 310, 2)));

  // After a reset of the model the layout puts the overlays and the chooser back.
  cont->Model()->Reset();
  cont->LayoutGrid();
  QCoreApplication::processEvents();
  ASSERT_NE(cont->PageChooser(), nullptr);
  EXPECT_TRUE(cont->PageChooser()->isVisible());
  EXPECT_EQ(cont->PageChooser()->currentIndex(), 2);
  ScrollFarRight(cont);
  ExpectFrozenColumns(cont, 1);
  Picture("sheet_continuous_scrolled_right.png");

  // Without pages nothing but the title row is frozen.
  cont->ContSheet()->m_nPageSize = 10000000;
  cont->LayoutGrid();
  QCoreApplication::processEvents();
  EXPECT_EQ(cont->FrozenColumns(), 0);
  EXPECT_FALSE(cont->FrozenColumnTable()->isVisible());
  EXPECT_FALSE(cont->CornerTable()->isVisible());
  EXPECT_EQ(cont->PageChooser(), nullptr);
}

TEST_F(DataSheetsWindowTest, WaveformsChooserAndTimestampsStayInViewScrolledFarRight) {
  CDataChildFrame* frame = OpenRecording(100);
  ASSERT_NE(frame, nullptr);
  auto* wf = Show<CWaveDataView>(frame, 3);
  ASSERT_NE(wf, nullptr);
  EXPECT_EQ(wf->FrozenRows(), 1);
  EXPECT_EQ(wf->FrozenColumns(), 2);
  m_App->MainFrame()->resize(900, 600);
  ScrollFarRight(wf);
  ExpectFrozenColumns(wf, 2);
  // The timestamps beside the chooser, with the last points' columns.
  for (int row : {2, 3, 4})
    EXPECT_EQ(ShownAt(wf, GridPoint(wf, row, 2)), Described(At(wf, row, 2)));
  EXPECT_EQ(ShownAt(wf, GridPoint(wf, 1, 2)), "1,2:TimeStamp");
  EXPECT_FALSE(Text(wf, 2, 2).empty());
  EXPECT_EQ(wf->Table()->columnAt(wf->Table()->viewport()->width() - 2), wf->Model()->columnCount() - 1);

  CMyComboBox* chooser = wf->VariableChooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(chooser->isVisible());
  EXPECT_EQ(chooser->parentWidget(), wf->CornerTable()->viewport());
  EXPECT_EQ(ShownAt(wf, chooser->mapTo(wf->Table(), chooser->rect().center())), Described(At(wf, 1, 1)));
  chooser->setCurrentIndex(1);
  wf->OnComboCloseUp(kMyComboCloseUpCommand);
  EXPECT_EQ(wf->WaveSheet()->m_nVariable, 1);
  EXPECT_EQ(ShownAt(wf, GridPoint(wf, 2, 2)), "2,2:0.500000");
  EXPECT_EQ(Text(wf, 2, 2), "0.500000");
  EXPECT_EQ(Text(wf, 3, 2), "");
  Picture("sheet_waveforms_scrolled_right.png");
  // Printed, the frozen columns start every band of columns.
  QPdfWriter pdf(QString::fromStdString(ArtifactPath("sheet_waveforms_print.pdf")));
  const int pages = wf->RenderPages(&pdf);
  EXPECT_GE(pages, 2);

  // New variables rebuild the chooser in its corner and keep the columns frozen.
  CQelDoc* doc = wf->GetDocument();
  ParList vars;
  auto* more = new CPar("wf3", PAR_WAVEFORMS);
  more->m_Value = 1000.0;
  more->m_PointsPerWave = 40;
  more->m_Timestamps = {1500};
  more->m_Samples.assign(40, 2);
  vars.push_back(more);
  doc->AddVariables(vars, 1);
  doc->UpdateAllViews(nullptr, HINT_VARIABLES_ADDED);
  QCoreApplication::processEvents();
  ASSERT_NE(wf->VariableChooser(), nullptr);
  EXPECT_EQ(wf->VariableChooser()->count(), 3);
  EXPECT_EQ(wf->VariableChooser()->parentWidget(), wf->CornerTable()->viewport());
  ScrollFarRight(wf);
  ExpectFrozenColumns(wf, 2);
}
