// A script sent over the editor link while a menu or a list of the user is
// open runs at once; what it changes (documents, their variables, their
// windows) closes the menus and lists open meanwhile first, so that a pick
// from one acts on what it showed, or on nothing.
#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "qtplatform/SrpChannel.h"
#include "scripting/EditorLink.h"
#include "tests/support/EventWait.h"
#include "tests/support/gui/MenuBarMenu.h"
#include "tests/support/gui/RunEventsUntil.h"
#include "tests/support/gui/SpikeRecording.h"
#include "tests/support/gui/StartedApp.h"
#include "views/graph/QelView.h"
#include "widgets/MyComboBox.h"
#include "platform/Options.h"
#include "platform/Reporting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lists of the neighbours' table.
enum class List { FileMenu, WindowMenu, RecentFiles, ReferenceList, IntervalFilterList };
struct ListRow {
  const char* name;
  List list;
};

class OpenPopupsTest : public StartedAppTest {
protected:
  void TearDown() override {
    m_Editor.reset();
    StartedAppTest::TearDown();
  }
  // The app with its window shown and active, an editor talking to it.
  void StartShown(int width = 1600, int height = 1000) {
    Start();
    CMainFrame* frame = m_App->MainFrame();
    frame->resize(width, height);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kEventWaitMs));
    m_Editor = std::make_unique<CSrpChannel>(m_App->EditorLinkPath());
    ASSERT_TRUE(m_Editor->IsOpen());
    m_Editor->m_OnFrame = [this](const SrpFrame& f) { m_Frames.push_back(f); };
    m_Editor->SendText(SRP_EDITOR_STARTED, "4242");
    Pump([&] { return m_App->m_EditorWnd == 4242; });
    ASSERT_EQ(m_App->m_EditorWnd, 4242);
  }
  static void Pump(const std::function<bool()>& done) { RunEventsUntil(done); }
  // A recording of neurons sig001.. saved by the program's writer.
  static std::string WriteRecording(const std::string& name, int neurons) {
    return WriteSpikeRecording(name, neurons);
  }
  CQelDoc* Open(const std::string& name, int neurons = 3) {
    if (!m_App->OpenDocumentFile(WriteRecording(name, neurons)))
      return nullptr;
    return m_App->GetActiveDoc();
  }
  // Runs a script over the link, as the editor asks for it, to its end.
  void RunScript(const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(GetCoreOptions().m_ScriptDir) / "run.qsc";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    m_Frames.clear();
    m_Editor->SendText(SRP_RUN_FILE, path.string());
    const auto ended = [&] {
      return std::any_of(m_Frames.begin(), m_Frames.end(), [](const SrpFrame& f) { return f.m_Code == SRP_RUN_DONE; });
    };
    Pump(ended);
    ASSERT_TRUE(ended()) << "the run never ended";
  }
  // A real click at a point of the screen: on the pop-up there, if one is
  // still open, else on the program's window.
  void ClickAt(QPoint global) {
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup->geometry().contains(global)) {
      QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, popup->mapFromGlobal(global));
      return;
    }
    CMainFrame* frame = m_App->MainFrame();
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, frame->mapFromGlobal(global));
  }
  bool Asked(const std::string& question) const {
    return std::any_of(m_Shown.begin(), m_Shown.end(), [&](const Shown& s) { return s.text == question; });
  }

  // The neighbours' table: each list open while each change runs.
  void EveryListClosesWhenAScriptChangesWhatItNames(const std::vector<ListRow>& lists, QSize size);

  std::unique_ptr<CSrpChannel> m_Editor;
  std::vector<SrpFrame> m_Frames;
};

// With the File menu open over one document, a script closes that
// document: the user's Close, picked where the menu showed it, asks about
// no other document, and closes none.
TEST_F(OpenPopupsTest, AMenuOpenOverADocumentAScriptClosesActsOnNothingElse) {
  StartShown();
  m_Answer = kAnswerCancel;
  for (const QSize size : {QSize(1600, 1000), QSize(1366, 768)}) {
    SCOPED_TRACE(size.width());
    m_App->MainFrame()->resize(size);
    for (CQelDoc* doc : std::vector<CQelDoc*>(m_App->OpenDocuments())) {
      doc->SetModifiedFlag(false);
      m_App->CloseDocument(doc);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_Shown.clear();
    CQelDoc* first = Open("first.qel");
    ASSERT_NE(first, nullptr);
    CQelDoc* front = Open("front.qel");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front, first);
    first->SetModifiedFlag(true);
    front->SetModifiedFlag(true);
    QMenu* file = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&File"));
    ASSERT_NE(file, nullptr) << "the File menu did not open";
    QAction* close = MenuItem(file, QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    const QPoint closeAt = file->mapToGlobal(file->actionGeometry(close).center());

    RunScript("CloseDocument(GetActiveDocument())\n");
    EXPECT_EQ(m_App->GetActiveDoc(), first);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stayed open over a document that is gone";
    ClickAt(closeAt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Asked("Save changes to first.qel?")) << "Close acted on a document the menu was not opened over";
    EXPECT_TRUE(m_App->IsValidDocument(first));
    m_App->MainFrame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/open_popups_file_menu_" +
                                                           std::to_string(size.width()) + ".png"));
    while (QWidget* popup = QApplication::activePopupWidget())
      popup->close();
  }
}

// The Window menu open while a script closes a document: no row of an open
// menu names a window that has closed.
TEST_F(OpenPopupsTest, AMenuLeftOpenAfterItsDocumentClosedKeepsNoStaleRows) {
  StartShown();
  ASSERT_NE(Open("first.qel"), nullptr);
  ASSERT_NE(Open("front.qel"), nullptr);
  QMenu* window = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&Window"));
  ASSERT_NE(window, nullptr) << "the Window menu did not open";
  const auto rows = [&] {
    QStringList titles;
    for (QAction* a : window->actions())
      if (a->property("windowListEntry").toBool() && !a->isSeparator())
        titles << a->text().section(QLatin1Char(' '), 1);
    return titles;
  };
  ASSERT_TRUE(rows().join(QLatin1Char('|')).contains(QStringLiteral("front.qel"))) << rows().join(QLatin1Char('|')).toStdString();

  RunScript("CloseDocument(GetActiveDocument())\n");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList open;
  for (QMdiSubWindow* sub : m_App->MainFrame()->MdiArea()->subWindowList())
    open << sub->windowTitle();
  if (window->isVisible()) {
    for (const QString& row : rows()) {
      EXPECT_TRUE(open.contains(row)) << "the open Window menu lists \"" << row.toStdString() << "\"";
    }
  }
  EXPECT_FALSE(window->isVisible()) << "the Window menu stayed open over windows that closed";
}

// During a computation a run closes the document in front (the close
// waits for the computation, as every close does), then the user picks
// File > Close (it waits after it): once the computation has returned, the
// Close acts on no other document, and the status bar says why nothing
// happened.
TEST_F(OpenPopupsTest, ACommandPickedDuringAComputationActsOnTheWindowItWasPickedFor) {
  StartShown();
  CQelDoc* first = Open("first.qel");
  ASSERT_NE(first, nullptr);
  CQelDoc* front = Open("front.qel");
  ASSERT_NE(front, nullptr);
  first->SetModifiedFlag(true);
  m_Answer = kAnswerCancel;
  CMainFrame* frame = m_App->MainFrame();
  bool made = false;
  bool picked = false;
  CProgressReporting progress;
  progress.Begin("A fetch");
  QTimer::singleShot(0, frame, [&] {
    front->SetModifiedFlag(false);
    m_App->CloseDocument(front);
    if (QMenu* file = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&File")))
      if (QAction* close = MenuItem(file, QStringLiteral("Close"))) {
        QTest::mouseClick(file->windowHandle(), Qt::LeftButton, {}, file->actionGeometry(close).center());
        picked = true;
      }
    made = true;
  });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        progress.IsCancelled();
        return made;
      },
      kEventWaitMs));
  ASSERT_TRUE(picked) << "File > Close was not picked";
  progress.End();
  Pump([&] { return !m_App->IsBusy() && !m_App->IsValidDocument(front); });
  QCoreApplication::processEvents();
  ASSERT_FALSE(m_App->IsValidDocument(front));
  EXPECT_FALSE(Asked("Save changes to first.qel?")) << "Close acted on a document the menu was not opened over";
  EXPECT_TRUE(m_App->IsValidDocument(first));
  EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(),
            "\"Close\" was not carried out: the window it was picked for is no longer in front.");
}

// A combo box's list open in the Parameters pane while a script adds a
// variable: the list closes first; the pane then shows the window's
// parameters as the script left them, with no cell of the list left over.
TEST_F(OpenPopupsTest, AComboListOpenWhileAScriptAddsAVariableLeavesNoCellBehind) {
  StartShown();
  CQelDoc* doc = Open("eight.qel", 8);
  ASSERT_NE(doc, nullptr);
  m_App->SelectAnalysis(doc, 3);
  auto* view = dynamic_cast<CQelView*>(m_App->GetActiveView());
  ASSERT_NE(view, nullptr);
  CControlGrid* grid = m_App->m_pParGrid.data();
  ASSERT_NE(grid, nullptr);
  Pump([&] { return grid->Core().Element() != nullptr && grid->FindParam("Reference") >= 0; });
  const int reference = grid->FindParam("Reference") + 1;
  ASSERT_GT(reference, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The cell's box opens as the cell becomes the current one.
  grid->setFocus();
  grid->setCurrentIndex(grid->CellIndex(reference, 2));
  QPointer<CMyComboBox> combo = grid->viewport()->findChild<CMyComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->showPopup();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);

  RunScript("d = GetActiveDocument()\nd.made = NewEvent(d, 3)\n");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list stayed open over a changed document";
  std::string state = "element " + std::string(grid->Core().Element() ? "shown" : "none") + ", rows " +
                      std::to_string(grid->Core().RowCount());
  for (CMyComboBox* left : grid->viewport()->findChildren<CMyComboBox*>())
    if (left->isVisible())
      state += ", a list's cell \"" + left->currentText().toStdString() + "\" at row " +
               std::to_string(left->property("gridRow").toInt());
  SCOPED_TRACE(state);
  // An empty pane shows no value.
  if (!grid->Core().Element()) {
    for (int row = 1; row <= grid->Core().RowCount(); ++row) {
      EXPECT_EQ(grid->Core().Row(row).m_Value.m_Text, "") << "a lone value in row " << row << " of an empty pane";
    }
  }
  // A cell's box stands only over a row that shows a choice, with its text.
  for (CMyComboBox* left : grid->viewport()->findChildren<CMyComboBox*>()) {
    if (!left->isVisible())
      continue;
    const int row = left->property("gridRow").toInt();
    ASSERT_TRUE(grid->Core().Element() != nullptr && row >= 1 && row <= grid->Core().RowCount())
        << "a list's cell stands in an empty pane";
    EXPECT_EQ(left->currentIndex(), std::atoi(grid->Core().Row(row).m_Value.m_Text.c_str()));
  }
  EXPECT_NE(doc->FindVariable("made"), nullptr);
  if (QWidget* panel = m_App->MainFrame()->ControlPanel())
    panel->grab().save(QString::fromStdString(GuiTestOutputDir() + "/open_popups_combo_list.png"));
}

// Every list that stays open while a script runs (a menu of the menu bar,
// a combo box's list in the Parameters pane), open when a script changes
// what it names: it is closed before any window shows the change, and the
// pane is left with no value of the list in an empty row; a script that
// changes nothing leaves it open. (Context menus and dialogs run a loop of
// their own: a script waits until they are closed, QelLinkTest.)

void OpenPopupsTest::EveryListClosesWhenAScriptChangesWhatItNames(const std::vector<ListRow>& lists, QSize size) {
  StartShown(size.width(), size.height());
  const std::string other = WriteRecording("other.qel", 2);
  const struct {
    const char* name;
    std::string script;
    bool changes;
  } changes[] = {
      {"rename", "d = GetActiveDocument()\nRename(d, GetVarByName(d, \"sig002\"), \"neuronB\")\n", true},
      {"delete", "d = GetActiveDocument()\nDelete(d, GetVarByName(d, \"sig002\"))\n", true},
      {"add a variable", "d = GetActiveDocument()\nd.made = NewEvent(d, 3)\n", true},
      {"add an interval variable", "d = GetActiveDocument()\nd.spans = NewIntEvent(d, 2)\n", true},
      {"close the document", "CloseDocument(GetActiveDocument())\n", true},
      {"open another document", "OpenDocument(\"" + other + "\")\n", true},
      {"merge", "MergeFiles(\"" + other + "+" + other + "\", 10)\n", true},
      {"nothing listed", "x = 1\nTrace(x)\n", false},
  };
  CControlGrid* grid = m_App->m_pParGrid.data();
  ASSERT_NE(grid, nullptr);
  std::string table;
  for (const auto& l : lists)
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(l.name) + " x " + c.name);
      // A fresh recording in front, its Perievent Histograms in the pane.
      for (CQelDoc* doc : std::vector<CQelDoc*>(m_App->OpenDocuments())) {
        doc->SetModifiedFlag(false);
        m_App->CloseDocument(doc);
      }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      CQelDoc* doc = Open("three.qel", 3);
      ASSERT_NE(doc, nullptr);
      if (l.list == List::ReferenceList || l.list == List::IntervalFilterList) {
        m_App->SelectAnalysis(doc, 3);
        Pump([&] { return grid->Core().Element() != nullptr && grid->FindParam("Reference") >= 0; });
      }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QWidget* popup = nullptr;
      switch (l.list) {
      case List::FileMenu:
        popup = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&File"));
        break;
      case List::WindowMenu:
        popup = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&Window"));
        break;
      case List::RecentFiles:
        if (QMenu* file = OpenMenuBarMenu(*m_App->MainFrame(), QStringLiteral("&File"))) {
          QAction* recent = MenuItem(file, QStringLiteral("Recent Files"));
          ASSERT_NE(recent, nullptr);
          QTest::mouseClick(file->windowHandle(), Qt::LeftButton, {}, file->actionGeometry(recent).center());
          Pump([&] { return QApplication::activePopupWidget() == recent->menu(); });
          if (QApplication::activePopupWidget() == recent->menu())
            popup = recent->menu();
        }
        break;
      case List::ReferenceList:
      case List::IntervalFilterList: {
        const int row = grid->FindParam(l.list == List::ReferenceList ? "Reference" : "Interval filter") + 1;
        ASSERT_GT(row, 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->CellIndex(row, 2));
        if (auto* combo = grid->viewport()->findChild<CMyComboBox*>()) {
          combo->showPopup();
          popup = QApplication::activePopupWidget();
        }
        break;
      }
      }
      ASSERT_NE(popup, nullptr) << "the list did not open";
      RunScript(c.script);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
      const bool open = QApplication::activePopupWidget() != nullptr;
      bool lone = false;
      if (!grid->Core().Element())
        for (int row = 1; row <= grid->Core().RowCount(); ++row)
          lone = lone || !grid->Core().Row(row).m_Value.m_Text.empty();
      table += std::string(l.name) + " | " + c.name + " | " + (open ? "left open" : "closed") +
               (lone ? ", a lone value in the empty pane" : "") + "\n";
      EXPECT_EQ(open, !c.changes);
      EXPECT_FALSE(lone) << "a value of the list stands in the empty pane";
      while (QWidget* left = QApplication::activePopupWidget())
        left->close();
    }
  RecordProperty("table", table);
  std::printf("%s", table.c_str());
}

TEST_F(OpenPopupsTest, EveryOpenMenuClosesWhenAScriptChangesWhatItNames) {
  EveryListClosesWhenAScriptChangesWhatItNames(
      {{"File menu", List::FileMenu}, {"Window menu", List::WindowMenu}, {"Recent Files", List::RecentFiles}},
      QSize(1600, 1000));
}

TEST_F(OpenPopupsTest, EveryOpenListOfTheParametersPaneClosesWhenAScriptChangesWhatItNames) {
  EveryListClosesWhenAScriptChangesWhatItNames(
      {{"Reference list", List::ReferenceList}, {"Interval filter list", List::IntervalFilterList}},
      QSize(1366, 768));
}

} // namespace
