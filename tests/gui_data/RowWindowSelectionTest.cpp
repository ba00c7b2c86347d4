// A Timestamps sheet of more rows than its tables keep (the row window):
// ranges chosen with the mouse and the keys keep every row, Copy takes them
// all or refuses with the size, and Ctrl+End and the scroll bar reach the
// last row.
#include "DataWindowTestUtil.h"

#include "models/sheets/SheetClipboard.h"
#include "views/data/DataView.h"

#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <cstdint>
#include <filesystem>

namespace {

class RowWindowSelectionTest : public DataWindowTest {
protected:
  // One neuron of count spikes, 1 ms apart from 1 ms on: grid row r shows
  // (r - 1) ms.
  CDataView* OpenLongNeuron(int count) {
    const std::string dir = GuiTestRoot() + "/files";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/long_neuron.qel";
    {
      CQelDoc doc;
      doc.m_TimestampFrequency = 1000.0;
      doc.m_EndTick = count + 1;
      auto* neuron = new CPar("sig001a", 1000.0, 0);
      neuron->m_Timestamps.reserve(static_cast<size_t>(count));
      for (int i = 1; i <= count; ++i)
        neuron->m_Timestamps.push_back(i);
      doc.m_Neurons.push_back(neuron);
      doc.UpdateVariableLists(SELECT_NEURONS);
      EXPECT_EQ(doc.SaveToPath(path), 1);
    }
    EXPECT_TRUE(m_App->OpenDocumentFile(path));
    QCoreApplication::processEvents();
    auto* frame = qobject_cast<CDataChildFrame*>(m_App->MainFrame()->MdiArea()->activeSubWindow());
    if (!frame)
      return nullptr;
    frame->TabWindow()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    auto* ts = qobject_cast<CDataView*>(frame->Sheet(1));
    if (ts) {
      ts->Table()->setFocus();
      QCoreApplication::processEvents();
    }
    return ts;
  }

  static QModelIndex At(CSheetView* sheet, int row, int col) {
    return sheet->Model()->index(sheet->Model()->ModelRow(row), col - 1);
  }

  static void Click(CSheetView* sheet, int row, int col) {
    const QRect rect = sheet->Table()->visualRect(At(sheet, row, col));
    ASSERT_TRUE(rect.isValid()) << row;
    QTest::mouseClick(sheet->Table()->viewport(), Qt::LeftButton, {}, rect.center());
  }

  static int CurrentRow(CSheetView* sheet) {
    int row = 0, col = 0;
    sheet->CurrentCell(row, col);
    return row;
  }

  static QStringList ClipboardLines() { return QApplication::clipboard()->text().split(QStringLiteral("\r\n")); }

  static QString Seconds(int ms) { return QString::asprintf("%.6f", ms / 1000.0); }

  // The grid row is on screen whole: in the window, below the frozen title
  // row and above the viewport's bottom edge, the grid showing it there.
  static bool RowShown(CSheetView* sheet, int row) {
    const QModelIndex index = At(sheet, row, 1);
    if (!index.isValid())
      return false;
    CSheetTable* t = sheet->Table();
    const QRect rect = t->visualRect(index);
    const int titleBottom = t->rowHeight(0);
    return rect.top() >= titleBottom && rect.bottom() < t->viewport()->height() && t->indexAt(rect.center()) == index;
  }

  void Picture(const std::string& name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_App->MainFrame()->grab().save(QString::fromStdString(ArtifactPath(name))));
  }

  static constexpr int kSpikes = 200'000;
  static constexpr int kLastRow = kSpikes + 1;
};

TEST_F(RowWindowSelectionTest, ShiftPageDownAndShiftCtrlEndCopyEveryRowChosen) {
  CDataView* ts = OpenLongNeuron(kSpikes);
  ASSERT_NE(ts, nullptr);
  ASSERT_EQ(ts->Model()->GridRows(), kLastRow);
  ASSERT_TRUE(ts->Model()->IsWindowed());
  CSheetTable* t = ts->Table();
  Click(ts, 2, 1);
  ASSERT_EQ(CurrentRow(ts), 2);

  // Shift+PageDown until the choice reaches well beyond the first window:
  // the window moves on with the current cell, the choice keeps its top.
  for (int i = 0; i < 20'000 && CurrentRow(ts) < 70'000; ++i)
    QTest::keyClick(t, Qt::Key_PageDown, Qt::ShiftModifier);
  const int reached = CurrentRow(ts);
  ASSERT_GE(reached, 70'000);
  EXPECT_GT(ts->Model()->RowOffset(), 0);
  EXPECT_TRUE(RowShown(ts, reached));
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  QStringList lines = ClipboardLines();
  ASSERT_EQ(lines.size(), reached - 1);
  EXPECT_EQ(lines.front(), Seconds(1));
  EXPECT_EQ(lines.back(), Seconds(reached - 1));

  // Shift+Ctrl+End: from the first cell to the last row (in the last
  // column, where Ctrl+End goes).
  QTest::keyClick(t, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(CurrentRow(ts), kLastRow);
  EXPECT_TRUE(RowShown(ts, kLastRow));
  const QString emptyColumns(ts->Model()->GridColumns() - 1, QLatin1Char('\t'));
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  lines = ClipboardLines();
  ASSERT_EQ(lines.size(), kSpikes);
  EXPECT_EQ(lines.front(), Seconds(1) + emptyColumns);
  EXPECT_EQ(lines[99'999], Seconds(100'000) + emptyColumns);
  EXPECT_EQ(lines.back(), Seconds(kSpikes) + emptyColumns);
  Picture("row_window_shift_ctrl_end.png");

  // Shift+Ctrl+Home back up: rows 1 (the title) to the anchor.
  QTest::keyClick(t, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(CurrentRow(ts), 1);
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sig001a\r\n") + Seconds(1));
}

TEST_F(RowWindowSelectionTest, ARangeDraggedBeyondTheWindowKeepsEveryRow) {
  CDataView* ts = OpenLongNeuron(kSpikes);
  ASSERT_NE(ts, nullptr);
  CSheetTable* t = ts->Table();
  const QPoint start = t->visualRect(At(ts, 2, 1)).center();
  QTest::mousePress(t->viewport(), Qt::LeftButton, {}, start);
  // The button held, the sheet scrolls far down (as the drag's own
  // scrolling takes it) and the pointer comes to row 100,000.
  QTest::mouseMove(t->viewport(), t->visualRect(At(ts, 10, 1)).center());
  ts->RowScrollBar()->setValue(100'000 - 20);
  QCoreApplication::processEvents();
  ASSERT_TRUE(At(ts, 100'000, 1).isValid());
  const QPoint end = t->visualRect(At(ts, 100'000, 1)).center();
  QTest::mouseMove(t->viewport(), end);
  QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, end);
  EXPECT_EQ(CurrentRow(ts), 100'000);

  const std::vector<SheetRange> ranges = ts->SelectedRanges();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].m_Top, 2);
  EXPECT_EQ(ranges[0].m_Bottom, 100'000);
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  const QStringList lines = ClipboardLines();
  ASSERT_EQ(lines.size(), 99'999);
  EXPECT_EQ(lines.front(), Seconds(1));
  EXPECT_EQ(lines.back(), Seconds(99'999));

  // The window moved away from the range and back: still all of it, and
  // it shows as chosen where the window holds it.
  ts->RowScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(t->selectionModel()->isSelected(At(ts, 5, 1)));
  ts->RowScrollBar()->setValue(150'000);
  QCoreApplication::processEvents();
  EXPECT_FALSE(t->selectionModel()->hasSelection());
  EXPECT_EQ(ts->SelectedRanges().size(), 1u);
  EXPECT_TRUE(ts->IsCommandEnabled(ID_SHEET_COPY));
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardLines().size(), 99'999);
  // A key brings the window back to the current cell.
  QTest::keyClick(t, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(CurrentRow(ts), 100'001);
  EXPECT_TRUE(RowShown(ts, 100'001));
  EXPECT_EQ(ts->SelectedRanges()[0].m_Bottom, 100'001);
  Picture("row_window_drag.png");
}

TEST_F(RowWindowSelectionTest, CtrlEndAndTheScrollBarShowTheLastRow) {
  CDataView* ts = OpenLongNeuron(kSpikes);
  ASSERT_NE(ts, nullptr);
  CSheetTable* t = ts->Table();
  Click(ts, 2, 1);

  // One press.
  QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(CurrentRow(ts), kLastRow);
  EXPECT_TRUE(RowShown(ts, kLastRow));
  EXPECT_EQ(t->currentIndex().data().toString(), QString()) << "the last column is empty";
  EXPECT_EQ(ts->Model()->GridData(kLastRow, 1, Qt::DisplayRole).toString(), Seconds(kSpikes));
  Picture("row_window_ctrl_end.png");

  QTest::keyClick(t, Qt::Key_Home, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(ts->TopRow(), 2);
  EXPECT_FALSE(RowShown(ts, kLastRow));

  // The sheet's scroll bar dragged by its handle to the bottom.
  QScrollBar* bar = ts->RowScrollBar();
  ASSERT_TRUE(bar->isVisible());
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  ASSERT_TRUE(handle.isValid());
  QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
  for (int y = handle.center().y(); y < bar->height() + 40; y += 25)
    QTest::mouseMove(bar, QPoint(handle.center().x(), y));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(handle.center().x(), bar->height() + 40));
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(RowShown(ts, kLastRow));
  Picture("row_window_scroll_bar_end.png");
}

TEST_F(RowWindowSelectionTest, ACopyTooBigForTheClipboardIsRefusedWithItsSize) {
  CDataView* ts = OpenLongNeuron(kSpikes);
  ASSERT_NE(ts, nullptr);
  CQelDoc* doc = ts->GetDocument();
  CPar* neuron = doc->FindVariable("sig001a");
  ASSERT_NE(neuron, nullptr);
  // One more than the clipboard takes.
  const int count = 12'000'000;
  for (int i = kSpikes + 1; i <= count; ++i)
    neuron->m_Timestamps.push_back(i);
  doc->m_EndTick = count + 1;
  doc->UpdateAllViews(nullptr, HINT_VALUES_CHANGED);
  QCoreApplication::processEvents();
  ASSERT_EQ(ts->Model()->GridRows(), count + 1);

  QApplication::clipboard()->setText(QStringLiteral("kept"));
  ts->Table()->selectColumn(0);
  ASSERT_EQ(ts->FirstSelectedRange().m_Top, 0);
  m_Shown.clear();
  QTest::keyClick(ts->Table(), Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "The selection is too big to copy: 12,000,001 rows x 1 column (12,000,001 cells).\n"
                             "Copy takes at most 12,000,000 cells.");
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
  // Cut copies first: refused the same way, nothing is deleted.
  m_Shown.clear();
  QTest::keyClick(ts->Table(), Qt::Key_X, Qt::ControlModifier);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_NE(m_Shown[0].text.find("too big to copy"), std::string::npos);
  EXPECT_EQ(doc->FindVariable("sig001a"), neuron);
  EXPECT_EQ(neuron->m_Timestamps.size(), static_cast<size_t>(count));
  // A range of fewer cells goes.
  Click(ts, 2, 1);
  QTest::keyClick(ts->Table(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(ts->Table(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), Seconds(1) + QStringLiteral("\r\n") + Seconds(2));
}

// Shift+Ctrl+End over one long neuron chooses the sheet's empty filler
// columns too; they hold no text, so the copy is not refused for them. The
// neuron's timestamps are fewer than Copy takes, its rows times the sheet's
// ten columns more.
TEST_F(RowWindowSelectionTest, ShiftCtrlEndCopiesALongNeuronBesideTheEmptyColumns) {
  constexpr int kCount = 1'250'000;
  static_assert(kCount < kMaxClipboardCells && std::int64_t{kCount} * 10 > kMaxClipboardCells);
  CDataView* ts = OpenLongNeuron(kCount);
  ASSERT_NE(ts, nullptr);
  ASSERT_EQ(ts->Model()->GridColumns(), 10);
  CSheetTable* t = ts->Table();
  Click(ts, 2, 1);
  QTest::keyClick(t, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(CurrentRow(ts), kCount + 1);
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  m_Shown.clear();
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  for (const auto& shown : m_Shown)
    ADD_FAILURE() << shown.text;
  const QString text = QApplication::clipboard()->text();
  const QString emptyColumns(9, QLatin1Char('\t'));
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), kCount - 1);
  EXPECT_TRUE(text.startsWith(Seconds(1) + emptyColumns + QStringLiteral("\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n") + Seconds(kCount) + emptyColumns));
  Picture("long_neuron_copy.png");
}

// Ctrl+End brings row numbers of six digits into the header column, which
// widens: the frozen names row moves with the columns it names.
TEST_F(RowWindowSelectionTest, TheNamesRowStaysOverItsColumnsAtSixDigitRows) {
  CDataView* ts = OpenLongNeuron(250'000);
  ASSERT_NE(ts, nullptr);
  CSheetTable* t = ts->Table();
  CSheetTable* names = ts->FrozenTable();
  ASSERT_TRUE(names->isVisible());
  const int narrow = t->verticalHeader()->width();
  Click(ts, 2, 1);
  QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::processEvents();
  ASSERT_EQ(CurrentRow(ts), 250'001);
  EXPECT_GT(t->verticalHeader()->width(), narrow) << "six digits need a wider header column";
  // Column 1's left edge, on the grid and on the names row, in the sheet.
  for (int col = 1; col <= 3; ++col) {
    const QPoint grid = t->viewport()->mapTo(ts, QPoint(t->columnViewportPosition(col - 1), 0));
    const QPoint title = names->viewport()->mapTo(ts, QPoint(names->columnViewportPosition(col - 1), 0));
    EXPECT_EQ(title.x(), grid.x()) << "column " << col;
  }
  EXPECT_EQ(names->verticalHeader()->width(), t->verticalHeader()->width());
  Picture("names_row_at_row_250000.png");
}

} // namespace
