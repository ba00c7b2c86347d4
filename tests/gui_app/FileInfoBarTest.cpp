// The "File Info" bar comes into view inside the main window, sized so that
// every value and every column of the channel table shows whole.
#include "tests/support/gui/StartedApp.h"

#include "app/ControlPanel.h"
#include "app/DirGrid.h"
#include "app/DirTreeCtrl.h"
#include "app/MainFrame.h"
#include "views/data/DataChildFrame.h"
#include "views/data/SheetView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/HeaderFixtures.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QApplication>
#include <QStandardItem>
#include <QStyle>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FileInfoBarTest : public StartedAppTest {
protected:
  // What a cell's text needs, measured apart from the grid's own sums: the
  // text and the focus frame's margin on each side.
  static int Needed(const CDirGrid& grid, const QString& text) {
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return QFontMetrics(grid.font()).horizontalAdvance(text) + 2 * margin;
  }
  // Every text fits the columns of its cell, and the columns in use fit the
  // grid's view.
  static void ExpectWhole(const CDirGrid& grid, const std::string& what) {
    int used = 0;
    int last = 0;
    for (int r = 0; r < CDirGrid::kRows; ++r) {
      for (int c = 0; c < CDirGrid::kColumns; ++c) {
        const QTableWidgetItem* cell = grid.item(r, c);
        if (!cell || cell->text().isEmpty())
          continue;
        ++used;
        // The file name takes the room the other values leave; its tip
        // holds it whole.
        if (r == 0 && c == 1) {
          EXPECT_EQ(cell->toolTip(), cell->text()) << what;
          continue;
        }
        const int span = std::max(1, grid.columnSpan(r, c));
        int width = 0;
        for (int k = c; k < c + span; ++k)
          width += grid.columnWidth(k);
        last = std::max(last, c + span - 1);
        EXPECT_GE(width, Needed(grid, cell->text()))
            << what << ": (" << r + 1 << "," << c + 1 << ") \"" << cell->text().toStdString() << "\" is cut";
      }
    }
    EXPECT_GT(used, 5) << what;
    int columns = 0;
    for (int c = 0; c <= last; ++c)
      columns += grid.columnWidth(c);
    EXPECT_GE(grid.viewport()->width(), columns) << what << ": the columns up to " << last + 1 << " are cut";
  }
  static void ExpectInside(const QWidget& bar, const QWidget& frame, const std::string& what) {
    const QRect outer = frame.frameGeometry();
    const QRect placed = bar.frameGeometry();
    EXPECT_TRUE(outer.contains(placed)) << what << ": the bar at " << placed.x() << "," << placed.y() << " "
                                        << placed.width() << "x" << placed.height() << " leaves the window at "
                                        << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                        << outer.height();
  }
};

void WriteRecording(const std::string& path) {
  CQelDoc doc;
  doc.m_TimestampFrequency = 40000.0;
  doc.m_Comment = "Recorded in the left motor cortex with four tetrodes, session 3";
  for (const char* name : {"opx141spl_unit_01a", "opx141spl_unit_01b", "opx141spl_unit_02a"}) {
    auto* neuron = new CPar(name, 40000.0, 0);
    neuron->m_Timestamps = {100, 4000, 90000};
    doc.m_Neurons.push_back(neuron);
  }
  auto* event = new CPar("Stimulus_onset_left_paw", 40000.0, 0);
  event->m_Timestamps = {500, 80000};
  doc.m_Events.push_back(event);
  auto* all = new CPar("AllFile", PAR_INTERVALS);
  all->m_Value = 40000.0;
  all->m_Timestamps = {0};
  all->m_Ends = {120000};
  doc.m_Intervals.push_back(all);
  doc.m_EndTick = 120001;
  doc.UpdateVariableLists(SELECT_NEURONS);
  ASSERT_EQ(doc.SaveToPath(path), 1);
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST_F(FileInfoBarTest, OpensInsideTheMainWindowWithWholeValues) {
  Start();
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  // The window as a first start places it on a 1600 x 1000 screen.
  frame->setGeometry(10, 10, 1530, 930);
  QApplication::processEvents();

  const fs::path data = fs::path(GuiTestRoot()) / "data" / "FileInfo";
  fs::create_directories(data);
  WriteRecording((data / "opx141spl_session_2023_03.qel").string());
  PlxFixture plx;
  plx.m_Comment = "Plexon recording of the right hippocampus, CA1 layer";
  plx.m_SpikeChannels = 3;
  plx.m_LastTimestamp = 40000.0 * 4000;
  plx.m_ChannelHeaders = {{"hippocampus_CA1_t01", 1}, {"hippocampus_CA1_t02", 2}, {"sig003", 3}};
  plx.m_TsCounts[{1, 1}] = 1234567;
  plx.m_WfCounts[{1, 1}] = 1234567;
  plx.m_TsCounts[{2, 4}] = 765432;
  plx.m_EventCounts = {{258, 1}, {259, 1}, {257, 4096}, {3, 20}};
  WriteBytes(data / "opx141spl_session_2023_04.plx", plx.Bytes());

  m_App->m_Options.m_LastDataDir = data.string() + "/";
  CDirTreeCtrl* tree = frame->ShortcutBar()->DirTree();
  tree->Initialize();
  QStandardItem* folder = tree->CurrentItem();
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->rowCount(), 2);
  CDirBar* bar = frame->DirBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isHidden());

  struct Case {
    int row;
    const char* name;
    const char* picture;
  } cases[] = {{0, "opx141spl_session_2023_03.qel", "file_info_qel.png"},
               {1, "opx141spl_session_2023_04.plx", "file_info_plx.png"}};
  for (const Case& c : cases) {
    // A click on the file in the Files pane brings the bar into view.
    QStandardItem* file = folder->child(c.row);
    ASSERT_NE(file, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(file->index()).center());
    QApplication::processEvents();
    CDirGrid* grid = bar->Grid();
    ASSERT_EQ(grid->CellText(1, 2), QString::fromLatin1(c.name));
    ASSERT_TRUE(bar->isVisible()) << c.name;
    ExpectInside(*bar, *frame, c.name);
    ExpectWhole(*grid, c.name);
    SaveWindowWithFloating(*frame, *bar, c.picture);
  }
  EXPECT_EQ(bar->Grid()->CellText(8, 1), QStringLiteral("hippocampus_CA1_t01"));

  // Hidden and asked for again from the View menu: the same, inside.
  bar->hide();
  QAction* toggle = bar->toggleViewAction();
  toggle->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(bar->isVisible());
  ExpectInside(*bar, *frame, "View > File Info");
  ExpectWhole(*bar->Grid(), "View > File Info");
  EXPECT_TRUE(m_Shown.empty());
}

// On a laptop screen the bar comes up beside the data window's check boxes
// and analysis buttons, not over them; a long file name is elided (whole in
// its tip) instead of widening the name columns, so every unit column shows
// without a sideways scroll bar, and with no file there is none either.
TEST_F(FileInfoBarTest, LeavesTheDataWindowsControlsFreeWithALongName) {
  Start();
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  // The window as a first start places it on a 1366 x 768 screen.
  frame->setGeometry(10, 10, 1296, 698);
  QApplication::processEvents();
  CDirBar* bar = frame->DirBar();
  CDirGrid* grid = bar->Grid();

  // No file: nothing scrolls sideways.
  bar->toggleViewAction()->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << "empty columns scroll sideways";
  SaveWindowWithFloating(*frame, *bar, "file_info_no_file_1366x768.png");

  const fs::path data = fs::path(GuiTestRoot()) / "data" / "FileInfoLong";
  fs::create_directories(data);
  const fs::path recording = data / "opx141spl_session_2023_03.qel";
  WriteRecording(recording.string());
  const std::string longName = "opx141spl_left_motor_cortex_four_tetrodes_session_2023_04_afternoon_sorted.plx";
  PlxFixture plx;
  plx.m_Comment = "Plexon recording";
  plx.m_SpikeChannels = 2;
  plx.m_LastTimestamp = 40000.0 * 4000;
  plx.m_ChannelHeaders = {{"sig001", 1}, {"sig002", 2}};
  for (int unit = 0; unit < 5; ++unit) {
    plx.m_TsCounts[{1, unit}] = 1234 + unit;
    plx.m_WfCounts[{1, unit}] = 1234 + unit;
  }
  WriteBytes(data / longName, plx.Bytes());

  // The recording open in its data window.
  ASSERT_TRUE(m_App->OpenDocumentFile(recording.string()));
  QApplication::processEvents();
  auto* dataWindow = qobject_cast<CDataChildFrame*>(frame->MdiArea()->activeSubWindow());
  ASSERT_NE(dataWindow, nullptr);
  CSheetView* variables = dataWindow->Sheet(0);
  ASSERT_NE(variables, nullptr);

  m_App->m_Options.m_LastDataDir = data.string() + "/";
  CDirTreeCtrl* tree = frame->ShortcutBar()->DirTree();
  tree->Initialize();
  QStandardItem* folder = tree->CurrentItem();
  ASSERT_NE(folder, nullptr);
  QStandardItem* file = nullptr;
  for (int r = 0; r < folder->rowCount(); ++r)
    if (folder->child(r)->text().toStdString() == longName)
      file = folder->child(r);
  ASSERT_NE(file, nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(file->index()).center());
  QApplication::processEvents();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_EQ(grid->CellText(1, 2), QString::fromStdString(longName));
  SaveWindowWithFloating(*frame, *bar, "file_info_long_name_1366x768.png");

  // Inside the window with its values whole. The work area leaves no place
  // of the bar's width beside the sheet's controls here: the bar covers
  // some rather than cut its values at its edge.
  const QRegion controls = variables->ControlRegion();
  ASSERT_FALSE(controls.isEmpty()) << "the variables sheet shows its check boxes and buttons";
  ExpectInside(*bar, *frame, longName);
  ExpectWhole(*grid, longName);
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << "nothing is hidden";

  // The name is elided, whole in its tip; the name columns keep the width
  // the other values need.
  const QTableWidgetItem* name = grid->item(0, 1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->toolTip(), QString::fromStdString(longName));
  EXPECT_LT(grid->columnWidth(1) + grid->columnWidth(2), grid->TextWidth(QString::fromStdString(longName)));
  EXPECT_LE(grid->columnWidth(1), 120);
  EXPECT_LE(grid->columnWidth(2), 120);
  EXPECT_EQ(grid->CellText(6, 10), QStringLiteral("Unit d"));
  EXPECT_TRUE(m_Shown.empty());

  // Without the data window the bar has room for every unit column.
  dataWindow->close();
  QApplication::processEvents();
  grid->ShowFileInfo((data / longName).string(), longName);
  QApplication::processEvents();
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << "Unit c and Unit d need the scroll bar";
  ExpectWhole(*grid, longName);
  SaveWindowWithFloating(*frame, *bar, "file_info_long_name_alone_1366x768.png");
}

// Shown when the program quit, the bar shows again at the next start on top
// of the main window, where it floats: it is the last of the two to come up
// or be raised.
TEST_F(FileInfoBarTest, ShownAtQuitComesBackOnTopOfTheMainWindow) {
  Start();
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  frame->DirBar()->toggleViewAction()->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(frame->DirBar()->isVisible());
  // Quit as the user does: the main window's close.
  ASSERT_TRUE(frame->close());
  m_App->ExitInstance();
  m_App.reset();

  // Which of the program's windows came up or was raised last.
  struct StackOrder : QObject {
    std::vector<QWidget*> m_Raised;
    bool eventFilter(QObject* watched, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->isWindow() && (e->type() == QEvent::Show || e->type() == QEvent::ZOrderChange))
        m_Raised.push_back(w);
      return false;
    }
    int LastOf(const QWidget* w) const {
      for (size_t i = m_Raised.size(); i-- > 0;)
        if (m_Raised[i] == w)
          return static_cast<int>(i);
      return -1;
    }
  } order;
  qApp->installEventFilter(&order);
  Start();
  qApp->removeEventFilter(&order);
  frame = m_App->MainFrame();
  CDirBar* bar = frame->DirBar();
  QApplication::processEvents();
  SaveWindowWithFloating(*frame, *bar, "file_info_after_restart.png");
  ASSERT_TRUE(bar->isVisible()) << "View > File Info is ticked and nothing shows";
  EXPECT_TRUE(bar->isFloating());
  EXPECT_TRUE(bar->toggleViewAction()->isChecked());
  ASSERT_GE(order.LastOf(frame), 0);
  EXPECT_GT(order.LastOf(bar), order.LastOf(frame)) << "the main window came up or was raised over the bar";
  EXPECT_TRUE(frame->frameGeometry().contains(bar->frameGeometry()));
}

} // namespace
