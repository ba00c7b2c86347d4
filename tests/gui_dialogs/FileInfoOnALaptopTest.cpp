// The "File Info" bar on a laptop's 1366 x 768 screen, over a data window:
// every value it shows is whole where the bar stands, and no sideways
// scroll bar shows where nothing is hidden, with a file and without one.
#include "tests/support/gui/StartedApp.h"
#include "tests/support/HeaderFixtures.h"

#include "app/ControlPanel.h"
#include "app/DirGrid.h"
#include "app/DirTreeCtrl.h"
#include "app/MainFrame.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "views/data/DataChildFrame.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItem>
#include <QStyle>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Every test of this program runs on a laptop's screen.
const bool g_LaptopScreen = UseOffscreenScreens(std::string(QEL_TEST_DATA_DIR) + "/screens/laptop-1366x768.json");

class FileInfoOnALaptopTest : public StartedAppTest {
protected:
  static int Needed(const CDirGrid& grid, const QString& text) {
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return QFontMetrics(grid.font()).horizontalAdvance(text) + 2 * margin;
  }
  // Every value is as wide as its text needs and lies wholly inside the
  // grid's view; the file name alone may be elided (whole in its tip).
  static void ExpectWholeWhereItStands(const CDirGrid& grid, const std::string& what, int rows = 5) {
    int checked = 0;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < CDirGrid::kColumns; ++c) {
        const QTableWidgetItem* cell = grid.item(r, c);
        if (!cell || cell->text().isEmpty() || (r == 0 && c == 1))
          continue;
        ++checked;
        const int span = std::max(1, grid.columnSpan(r, c));
        const int left = grid.columnViewportPosition(c);
        const int right = grid.columnViewportPosition(c + span - 1) + grid.columnWidth(c + span - 1);
        const std::string where = what + ": (" + std::to_string(r + 1) + "," + std::to_string(c + 1) + ") \"" +
                                  cell->text().toStdString() + "\"";
        EXPECT_GE(right - left, Needed(grid, cell->text())) << where << " is cut";
        EXPECT_GE(left, 0) << where << " begins outside the bar";
        EXPECT_LE(right, grid.viewport()->width()) << where << " ends outside the bar";
      }
    }
    EXPECT_GT(checked, 3) << what;
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible()) << what << ": a sideways scroll bar with nothing hidden";
  }
};

// Some hundred kilobytes: a size and a date of full width.
void WriteRecording(const std::string& path) {
  CQelDoc doc;
  doc.m_TimestampFrequency = 40000.0;
  doc.m_Comment = "Recorded in the left motor cortex";
  for (const char* name : {"sig001a", "sig001b", "sig002a", "sig003a"}) {
    auto* neuron = new CPar(name, 40000.0, 0);
    for (int32_t t = 0; t < 40000 * 400; t += 400)
      neuron->m_Timestamps.push_back(t);
    doc.m_Neurons.push_back(neuron);
  }
  auto* all = new CPar("AllFile", PAR_INTERVALS);
  all->m_Value = 40000.0;
  all->m_Timestamps = {0};
  all->m_Ends = {40000 * 400};
  doc.m_Intervals.push_back(all);
  doc.m_EndTick = 40000 * 400 + 1;
  doc.UpdateVariableLists(SELECT_NEURONS);
  ASSERT_EQ(doc.SaveToPath(path), 1);
}

TEST_F(FileInfoOnALaptopTest, ValuesAreWholeOverTheDataWindow) {
  ASSERT_TRUE(g_LaptopScreen);
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
  Start();
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  QApplication::processEvents();
  CDirBar* bar = frame->DirBar();
  CDirGrid* grid = bar->Grid();

  // No file yet.
  bar->toggleViewAction()->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(bar->isVisible());
  SaveWindowWithFloating(*frame, *bar, "file_info_laptop_no_file.png");
  ExpectWholeWhereItStands(*grid, "no file");

  const fs::path data = fs::path(GuiTestRoot()) / "data" / "Laptop";
  fs::create_directories(data);
  const fs::path recording = data / "16sp_lfp_with_2coords.qel";
  WriteRecording(recording.string());
  ASSERT_GT(fs::file_size(recording), 100000u);
  ASSERT_TRUE(m_App->OpenDocumentFile(recording.string()));
  QApplication::processEvents();
  ASSERT_NE(qobject_cast<CDataChildFrame*>(frame->MdiArea()->activeSubWindow()), nullptr);

  m_App->m_Options.m_LastDataDir = data.string() + "/";
  CDirTreeCtrl* tree = frame->ShortcutBar()->DirTree();
  tree->Initialize();
  QStandardItem* folder = tree->CurrentItem();
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->rowCount(), 1);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(folder->child(0)->index()).center());
  QApplication::processEvents();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_EQ(grid->CellText(1, 2), QStringLiteral("16sp_lfp_with_2coords.qel"));
  SaveWindowWithFloating(*frame, *bar, "file_info_laptop_over_data_window.png");
  ExpectWholeWhereItStands(*grid, "over the data window");
  EXPECT_TRUE(frame->frameGeometry().contains(bar->frameGeometry()));
  EXPECT_TRUE(m_Shown.empty());
}

// How the floating bar is framed: by the window system (as here), or by Qt
// itself, which draws its title and a frame inside the window (as under X11
// window managers); a title bar widget makes Qt draw them here too.
class FileInfoFrameTest : public FileInfoOnALaptopTest, public ::testing::WithParamInterface<bool> {};

// A Plexon file with counts in every unit column, the first start's window
// and the data window open: every column of the channel table, the last
// ("Unit d", its "Wf") too, shows whole without a sideways scroll bar,
// whoever draws the bar's title and frame.
TEST_P(FileInfoFrameTest, EveryUnitColumnIsWholeWithoutScrollingSideways) {
  ASSERT_TRUE(g_LaptopScreen);
  Start();
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  QApplication::processEvents();
  CDirBar* bar = frame->DirBar();
  CDirGrid* grid = bar->Grid();
  const bool ownFrame = GetParam();
  if (ownFrame)
    bar->setTitleBarWidget(new QLabel(bar->windowTitle(), bar));

  const fs::path data = fs::path(GuiTestRoot()) / "data" / "LaptopPlx";
  fs::create_directories(data);
  const fs::path recording = data / "16sp_lfp_with_2coords.qel";
  WriteRecording(recording.string());
  PlxFixture plx;
  plx.m_Comment = "Plexon recording of the right hippocampus, CA1 layer";
  plx.m_SpikeChannels = 3;
  plx.m_LastTimestamp = 40000.0 * 4000;
  plx.m_ChannelHeaders = {{"hippocampus_CA1_t01", 1}, {"hippocampus_CA1_t02", 2}, {"sig003", 3}};
  for (int unit = 0; unit < 5; ++unit)
    for (int channel = 1; channel <= 3; ++channel) {
      plx.m_TsCounts[{channel, unit}] = 1234567 + unit;
      plx.m_WfCounts[{channel, unit}] = 7654321 + unit;
    }
  plx.m_EventCounts = {{258, 1}, {259, 1}, {257, 4096}};
  const std::vector<uint8_t> bytes = plx.Bytes();
  std::ofstream(data / "opx141spl_session_2023_04.plx", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(m_App->OpenDocumentFile(recording.string()));
  QApplication::processEvents();

  m_App->m_Options.m_LastDataDir = data.string() + "/";
  CDirTreeCtrl* tree = frame->ShortcutBar()->DirTree();
  tree->Initialize();
  QStandardItem* folder = tree->CurrentItem();
  ASSERT_NE(folder, nullptr);
  QStandardItem* file = nullptr;
  for (int r = 0; r < folder->rowCount(); ++r)
    if (folder->child(r)->text().endsWith(QStringLiteral(".plx")))
      file = folder->child(r);
  ASSERT_NE(file, nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(file->index()).center());
  QApplication::processEvents();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_EQ(grid->CellText(6, 10), QStringLiteral("Unit d"));
  ASSERT_EQ(grid->CellText(7, 11), QStringLiteral("Wf"));
  SaveWindowWithFloating(*frame, *bar, ownFrame ? "file_info_laptop_plx_units_own_frame.png"
                                                 : "file_info_laptop_plx_units.png");
  ExpectWholeWhereItStands(*grid, "the plx file", grid->LastUsedRow() + 1);
  EXPECT_TRUE(frame->frameGeometry().contains(bar->frameGeometry()));
  EXPECT_TRUE(m_Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, FileInfoFrameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "QtDrawsTitleAndFrame" : "WindowSystemFrame";
                         });

} // namespace
