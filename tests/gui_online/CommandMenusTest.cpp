// The application's and the main window's commands: where each sits in the
// menus, its text, keys and enabling, and the commands without a menu item.

#include "tests/support/gui/StartedApp.h"

#include "app/ControlPanel.h"
#include "app/DataFileOpening.h"
#include "app/HelpCommands.h"
#include "app/ImportCommands.h"
#include "app/MainFrame.h"
#include "block/AnalysisSheet.h"
#include "block/Block.h"
#include "block/BlockHost.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "views/graph/QelView.h"
#include "views/results/DataResChildFrame.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <unistd.h>

namespace {

// Starts the whole application and checks its commands by number: where the menu item sits, what
// it shows and what running it does. Tables of expected values drive the checks made through
// Frame()->Command, while RunCommand drives the behaviour. Replaced hooks for the editor process,
// the file question and the analysis sheet record what the application asks for. Enabling, check
// marks and status panes are refreshed on demand, so the tests call ShowMenus, UpdateCommands or
// UpdateStatusPanes before reading them.
class CommandMenusTest : public StartedAppTest {
protected:
  // The path asker and the help folder are set through free functions, not through m_App, so a
  // later test could inherit them. The asker may also refer to locals of the test that set it.
  void TearDown() override {
    SetImportPathAsker({});
    SetHelpFolder("");
    StartedAppTest::TearDown();
  }
  CMainFrame* Frame() const { return m_App->MainFrame(); }
  // Every menu updates its items as it would before showing.
  void ShowMenus(const QList<QAction*>& actions) const {
    // Goes through the menus depth first. The signal is emitted before menu->actions() is read, so
    // a menu that changes its items on showing is followed with the new ones.
    for (QAction* a : actions)
      if (QMenu* menu = a->menu()) {
        Q_EMIT menu->aboutToShow();
        ShowMenus(menu->actions());
      }
  }
  // "File > Import Data" for an item of that menu; empty outside the menus.
  static QString MenuPath(const QAction* a) {
    QStringList titles;
    // Climbs from the action through its parents as long as they are menus, putting each title in
    // front. For "Text File..." that is Import Data, then File, giving "File > Import Data". An
    // action whose parent is not a menu gives an empty path.
    for (QObject* p = a->parent(); auto* menu = qobject_cast<QMenu*>(p); p = p->parent())
      titles.prepend(menu->title().remove(QLatin1Char('&')));
    return titles.join(QStringLiteral(" > "));
  }
};

TEST_F(CommandMenusTest, ItemsHaveTheirPlacesTextsKeysAndEnabling) {
  Start();
  // Menus bring their items up to date on aboutToShow, so the signal goes out before enabling is
  // checked.
  ShowMenus(Frame()->menuBar()->actions());
  const QKeySequence none;
  // The rows describe the state right after the start, so Save and Close are disabled while New
  // and Open are enabled. Texts are written without the mnemonic's '&'. The Close Window text
  // lists two key combinations after a tab, but shortcut() returns only the first, Ctrl+W.
  const struct {
    int id;
    const char* path;
    const char* text;
    QKeySequence keys;
    bool enabled; // without a document or window
  } rows[] = {
      {57600, "File", "New", QKeySequence(QStringLiteral("Ctrl+N")), true},
      {57601, "File", "Open...", QKeySequence(QStringLiteral("Ctrl+O")), true},
      {57602, "File", "Close", none, false},
      {57603, "File", "Save", QKeySequence(QStringLiteral("Ctrl+S")), false},
      {57604, "File", "Save As...", none, false},
      {32870, "File > Import Data", "Text File...", none, true},
      {32925, "File > Import Data", "Text File with Continuous Variables...", none, true},
      {32879, "File", "Connect to Plexon Server", none, true},
      {32862, "File > Export Data", "As a Stranger File...", none, true},
      {32885, "File > Export Data", "As a Text File...", none, true},
      {32890, "File > Send Data to Matlab", "Send Selected Variables to Matlab", none, true},
      {32948, "File", "Merge Files...", none, true},
      {32833, "File", "Page Setup...", none, true},
      {57606, "File", "Print Setup...", none, true},
      {32840, "View", "Options ...", none, true},
      {32922, "View", "Data Import Options...", none, true},
      {33003, "View > Control Panel", "Files", QKeySequence(QStringLiteral("Ctrl+Shift+F")), true},
      {33004, "View > Control Panel", "Analyses", QKeySequence(QStringLiteral("Ctrl+Shift+A")), true},
      {33005, "View > Control Panel", "Parameters", QKeySequence(QStringLiteral("Ctrl+Shift+P")), true},
      {33006, "View > Control Panel", "Channels", QKeySequence(QStringLiteral("Ctrl+Shift+C")), true},
      {33007, "View > Control Panel", "Templates", QKeySequence(QStringLiteral("Ctrl+Shift+T")), true},
      {33008, "View > Control Panel", "Scripts", QKeySequence(QStringLiteral("Ctrl+Shift+S")), true},
      {32834, "Script", "New Script", none, true},
      {32835, "Script", "Open Script", none, true},
      {32944, "Script", "Script Options...", none, true},
      {32943, "Script", "Stop Script", none, false},
      {32907, "Online", "Plexon Online Options...", none, true},
      {33000, "Online", "", none, false},
      {33002, "Online", "", none, false},
      {32801, "Window", "New Graph Window", none, true},
      {57652, "Window", "Tile Vertically", none, false},
      {33012, "Window", "Show Windows as Tabs", none, false},
      {33011, "Window", "Close Window\tCtrl+W, Ctrl+F4", QKeySequence(QStringLiteral("Ctrl+W")), false},
      {32933, "Help", "Velmora Web Site", none, true},
      {32934, "Help", "Get the Latest Version of Velmora", none, true},
      {57664, "Help", "About Velmora...", none, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    QAction* a = Frame()->Command(r.id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MenuPath(a), QString::fromLatin1(r.path));
    EXPECT_EQ(a->text().remove(QLatin1Char('&')), QString::fromLatin1(r.text));
    EXPECT_EQ(a->shortcut(), r.keys);
    EXPECT_EQ(a->isEnabled(), r.enabled);
  }
  // Merge Files joins the import commands; Exit stays last.
  auto* file = qobject_cast<QMenu*>(Frame()->Command(ID_FILE_NEW)->parent());
  ASSERT_NE(file, nullptr);
  const QList<QAction*> items = file->actions();
  EXPECT_EQ(items.back()->text(), QStringLiteral("E&xit"));
  // Positions in the File menu are compared: Merge Files has to come before the Export Data
  // submenu, which is represented there by its menuAction().
  EXPECT_LT(items.indexOf(Frame()->Command(32948)), items.indexOf(Frame()->ExportMenu()->menuAction()));
  // Each import command of the table, enabled.
  for (const CImportCommand& c : ImportCommands()) {
    // The command table supplies the expected number and text, so a new entry is checked without
    // touching this test.
    QAction* a = Frame()->Command(c.m_Id);
    ASSERT_NE(a, nullptr) << c.m_Id;
    EXPECT_EQ(MenuPath(a), QStringLiteral("File > Import Data"));
    EXPECT_EQ(a->text(), QString::fromLatin1(c.m_MenuText));
    EXPECT_TRUE(a->isEnabled());
  }
  // Commands without a menu item keep their prompts.
  const struct {
    int id;
    const char* prompt;
  } prompts[] = {{32814, "Creates new script"},
                 {32867, "Loads QUnit data file"},
                 {32822, "Show Properties (parameters)  Window"}};
  for (const auto& p : prompts) {
    QAction* a = Frame()->Command(p.id);
    ASSERT_NE(a, nullptr) << p.id;
    EXPECT_EQ(MenuPath(a), QString()) << p.id;
    EXPECT_EQ(a->statusTip(), QString::fromLatin1(p.prompt));
  }
  EXPECT_TRUE(m_Shown.empty());
}

TEST_F(CommandMenusTest, ScriptCommandsStartTheEditor) {
  Start();
  std::vector<std::vector<std::string>> started;
  // Nothing is launched: the arguments are recorded and true reports a successful start.
  m_App->m_StartEditorProcess = [&](const std::string& program, const std::vector<std::string>& args, int&) {
    EXPECT_EQ(program, m_App->m_ProgramFolder + "QelScript");
    started.push_back(args);
    return true;
  };
  std::vector<std::string> filters;
  std::string answer;
  // answer is read at the time of the call. It is empty for the first Open Script, which counts as
  // cancelled, and holds a path for the second.
  SetImportPathAsker([&](const std::string&, const std::string& filter) {
    filters.push_back(filter);
    return answer;
  });
  const std::string pid = std::to_string(::getpid());
  ASSERT_TRUE(Frame()->RunCommand(32834));
  ASSERT_TRUE(Frame()->RunCommand(32814));
  ASSERT_TRUE(Frame()->RunCommand(32835)); // cancelled
  answer = "/data/scripts/a.qsc";
  ASSERT_TRUE(Frame()->RunCommand(32835));
  // Four commands ran, but only the two Open Script runs ask for a file.
  EXPECT_EQ(filters, (std::vector<std::string>(2, "Velmora Scripts (*.qsc);;All files (*)")));
  // The editor gets "@" and this process's id, with the script path in front when one was chosen.
  // The cancelled run starts nothing, which leaves three starts from four commands.
  const std::vector<std::vector<std::string>> expected = {{"@" + pid}, {"@" + pid}, {answer + "@" + pid}};
  EXPECT_EQ(started, expected);
  EXPECT_TRUE(m_Shown.empty());
}

TEST_F(CommandMenusTest, FrameCommandsWithoutMenuItems) {
  Start();
  // QUnit files have no reader: the command runs and does nothing.
  EXPECT_TRUE(Frame()->RunCommand(32867));
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
  EXPECT_TRUE(Frame()->MdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(m_Shown.empty());
  // Show Properties brings the hidden control panel back and is checked then.
  Frame()->ControlPanel()->hide();
  // Brings the check mark in line with the panel before it is read; the same is done again once
  // the panel is back.
  Frame()->UpdateCommands();
  EXPECT_FALSE(Frame()->Command(ID_SHOW_PROPERTIES)->isChecked());
  EXPECT_TRUE(Frame()->RunCommand(ID_SHOW_PROPERTIES));
  EXPECT_FALSE(Frame()->ControlPanel()->isHidden());
  Frame()->UpdateCommands();
  EXPECT_TRUE(Frame()->Command(ID_SHOW_PROPERTIES)->isChecked());
  // Choosing a pane of the closed panel brings it back on that pane.
  Frame()->ControlPanel()->hide();
  EXPECT_TRUE(Frame()->RunCommand(33005));
  EXPECT_FALSE(Frame()->ControlPanel()->isHidden());
  auto* panel = dynamic_cast<CShortcutListDockBar*>(Frame()->ControlPanel());
  ASSERT_NE(panel, nullptr);
  // Counted from 0 in the order of the Control Panel menu, Parameters is pane 2.
  EXPECT_EQ(panel->GetActivePane(), 2);
  // A command nobody built is not run.
  EXPECT_FALSE(Frame()->RunCommand(1));
}

TEST_F(CommandMenusTest, TemplatePaneNamesTheBlockOfGraphAndResultsWindows) {
  Start();
  ASSERT_TRUE(Frame()->RunCommand(ID_FILE_NEW));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  Frame()->UpdateStatusPanes();
  // The template pane is the last one, and without an analysis it reads None.
  EXPECT_EQ(Frame()->StatusPaneTexts().back(), QStringLiteral("Template: None"));
  // A train to analyse: with nothing selected no page is made.
  auto* train = new CPar("dsp", 1000.0, 0);
  train->m_Timestamps = {10, 200, 450, 900};
  doc->m_Neurons.push_back(train);
  doc->m_EndTick = 1000;
  // m_Neurons was changed directly, so the document's lists are brought up to date before an
  // analysis is selected.
  doc->UpdateVariableLists(SELECT_NEURONS);
  m_App->SelectAnalysis(doc, 0);
  auto* graph = dynamic_cast<CQelView*>(m_App->GetActiveView());
  ASSERT_TRUE(graph && graph->GetBlock());
  // Gives the block a known name, which the pane takes over at the next UpdateStatusPanes().
  graph->GetBlock()->m_Name = "Rate of dsp";
  Frame()->UpdateStatusPanes();
  EXPECT_EQ(Frame()->StatusPaneTexts().back(), QStringLiteral("Template: Rate of dsp"));
  graph->OnCommand(CQelView::kResultsWindowCommand);
  // Lets pending events run so that the results window is the active one when it is checked.
  QCoreApplication::processEvents();
  ASSERT_NE(dynamic_cast<CDataResChildFrame*>(Frame()->MdiArea()->activeSubWindow()), nullptr);
  Frame()->UpdateStatusPanes();
  EXPECT_EQ(Frame()->StatusPaneTexts().back(), QStringLiteral("Template: Rate of dsp"));
  // The results window is still active, yet clearing the name on the graph's block changes the
  // pane: both windows lead to the same name, and an empty one reads None.
  graph->GetBlock()->m_Name.clear();
  Frame()->UpdateStatusPanes();
  EXPECT_EQ(Frame()->StatusPaneTexts().back(), QStringLiteral("Template: None"));
}

TEST_F(CommandMenusTest, F1InADialogShowsItsHelpContextOverTheDialog) {
  Start();
  SetHelpFolder(QEL_HELP_DIR);
  QDialog dialog(Frame());
  auto* edit = new QLineEdit(&dialog);
  // An import options page's context becomes the import topic.
  dialog.setProperty("helpContext", 0x2018B);
  QString source;
  QWidget* helpParent = nullptr;
  QTimer::singleShot(0, &dialog, [&] {
    edit->setFocus();
    // F1 goes to the field while the context is set on the dialog, so the lookup has to reach
    // beyond the widget that has the focus.
    QTest::keyClick(edit, Qt::Key_F1);
    if (QTextBrowser* help = HelpWindow()) {
      source = help->source().toLocalFile();
      // A modal dialog blocks windows that are not its children, so the help window must hang on
      // the dialog to be usable.
      helpParent = help->window()->parentWidget();
    }
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(source.endsWith(QStringLiteral("/import.html"))) << source.toStdString();
  EXPECT_EQ(helpParent, &dialog);
  // Without a context: the contents, whatever window is behind the dialog;
  // then the main window's help.
  QTimer::singleShot(0, &dialog, [&] {
    // An invalid QVariant removes the dynamic property, so the dialog has no context from here on.
    dialog.setProperty("helpContext", QVariant());
    QTest::keyClick(edit, Qt::Key_F1);
    source = HelpWindow() ? HelpWindow()->source().toLocalFile() : QString();
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(source.endsWith(QStringLiteral("/index.html"))) << source.toStdString();
  ASSERT_TRUE(ShowHelpTopic(*m_App, "window-main.html"));
  // With the dialog closed, the help window has to move back under the main window.
  EXPECT_EQ(HelpWindow()->window()->parentWidget(), Frame());
  EXPECT_TRUE(m_Shown.empty());
}

TEST_F(CommandMenusTest, CrosscorrelogramSheetSetsItsHelpFlagWhileShown) {
  Start();
  std::vector<int> flags;
  // Takes the place of running the sheet: the flag is read at the moment the sheet would be up,
  // then the sheet is rejected and 0 returned.
  CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& sheet) {
    flags.push_back(m_App->m_CrosscorrHelpFlag);
    sheet.reject();
    return 0;
  });
  ASSERT_NE(GetBlockHost(), nullptr);
  CQelDoc doc;
  // Type 4 raises the flag and type 0 does not. Running type 0 second also shows that the flag of
  // the first sheet does not carry over.
  for (int type : {4, 0}) {
    CAnalysisSheet sheet(type, {}, &doc, nullptr, false, true);
    ASSERT_TRUE(sheet.IsValid());
    EXPECT_EQ(GetBlockHost()->RunAnalysisSheet(sheet), 0);
  }
  EXPECT_EQ(flags, (std::vector<int>{1, 0}));
  EXPECT_EQ(m_App->m_CrosscorrHelpFlag, 0);
}

} // namespace
