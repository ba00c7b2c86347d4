// Seven tiled windows of five documents on a laptop's 1366 x 768 screen:
// each title bar keeps enough of its file name to tell the documents apart,
// shortened in its middle, beside its window's own part (": Data",
// ": Graphs1").
#include "tests/support/gui/StartedApp.h"

#include "app/MainFrame.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/WindowTitle.h"
#include "widgets/ChildFrame.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

const bool g_LaptopScreen = UseOffscreenScreens(std::string(QEL_TEST_DATA_DIR) + "/screens/laptop-1366x768.json");

void WriteRecording(const std::string& path) {
  CQelDoc doc;
  doc.m_TimestampFrequency = 40000.0;
  auto* neuron = new CPar("sig001a", 40000.0, 0);
  neuron->m_Timestamps = {100, 4000, 90000};
  doc.m_Neurons.push_back(neuron);
  auto* all = new CPar("AllFile", PAR_INTERVALS);
  all->m_Value = 40000.0;
  all->m_Timestamps = {0};
  all->m_Ends = {120000};
  doc.m_Intervals.push_back(all);
  doc.m_EndTick = 120001;
  doc.UpdateVariableLists(SELECT_NEURONS);
  ASSERT_EQ(doc.SaveToPath(path), 1);
}

class TiledTitlesOnALaptopTest : public StartedAppTest {};

TEST_F(TiledTitlesOnALaptopTest, EachTitleTellsItsDocumentApart) {
  ASSERT_TRUE(g_LaptopScreen);
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
  Start();
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  // A lab day: sessions whose names differ near their ends.
  const fs::path data = fs::path(GuiTestRoot()) / "data" / "LabDay";
  fs::create_directories(data);
  const char* names[] = {"Hreflex_15_02.qel", "Hreflex_15_03.qel", "opx141spl_session_2023_03.qel",
                         "opx141spl_session_2023_04.qel", "physiology.qel"};
  for (const char* name : names) {
    WriteRecording((data / name).string());
    ASSERT_TRUE(m_App->OpenDocumentFile((data / name).string())) << name;
    QApplication::processEvents();
  }
  // Two more windows: a graph window each for two of the documents.
  for (int k = 0; k < 2; ++k) {
    QMdiSubWindow* first = frame->MdiArea()->subWindowList()[k];
    frame->MdiArea()->setActiveSubWindow(first);
    QApplication::processEvents();
    m_App->OnNewGraphWindow();
    QApplication::processEvents();
  }
  ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 7);
  ASSERT_TRUE(frame->RunCommand(ID_WINDOW_TILE_VERT));
  QApplication::processEvents();
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
    sub->repaint();
  frame->grab().save(QString::fromStdString(GuiTestOutputDir() + "/tiled_titles_laptop.png"));

  // The title bars of one kind of window (": Data") differ from document to
  // document; each keeps its own part and some of its name.
  std::map<QString, std::set<QString>> shownByOwnPart;
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
    auto* child = qobject_cast<CChildFrame*>(sub);
    ASSERT_NE(child, nullptr);
    const QString title = child->windowTitle();
    const QString shown = child->ShownTitle();
    SCOPED_TRACE(title.toStdString() + " shown as " + shown.toStdString());
    const QString own = title.mid(title.lastIndexOf(QStringLiteral(": ")));
    ASSERT_GT(own.size(), 2);
    EXPECT_TRUE(shown.endsWith(own)) << "the window's own part is cut";
    EXPECT_TRUE(child->ShownTitleFits()) << "the title bar cuts the end of the title";
    QString name = shown.left(shown.size() - own.size());
    name.remove(QString::fromUtf8(kTitleEllipsis));
    EXPECT_GE(name.size(), 3) << "the file name is gone";
    EXPECT_TRUE(shownByOwnPart[own].insert(shown).second) << "another document's window shows the same title";
  }
  EXPECT_TRUE(m_Shown.empty());
}

} // namespace
