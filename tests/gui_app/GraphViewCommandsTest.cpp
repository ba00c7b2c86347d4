// The graph window's block commands, templates, undo, printing and page
// set-up, and the application's template and file operations.
#include "tests/gui_app/GraphViewFixture.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "app/DocTemplate.h"
#include "app/DocumentWindows.h"
#include "widgets/Icons.h"
#include "app/MainFrame.h"
#include "app/QelScriptHost.h"
#include "app/ResultsMatrix.h"
#include "block/Block.h"
#include "block/BlockWindow.h"
#include "dialogs/PPTdlg.h"
#include "graphics/Page.h"
#include "io/office/OfficeSink.h"
#include "io/office/PptxPresentation.h"
#include "platform/Archive.h"
#include "platform/Options.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QScrollBar>
#include <QStatusBar>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

// Read in binary so that comparisons see the exact bytes. A file that cannot be opened gives an
// empty string, and two missing files would therefore compare equal; the tests assert that a save
// succeeded, or compare with known content, before they rely on the result.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps the window's order, so comparing with a list checks the order of the variables as well as
// their presence.
std::vector<std::string> VariableNames(const CQelView& view) {
  std::vector<std::string> names;
  for (const CPar* var : view.Variables())
    names.push_back(var->m_Name);
  return names;
}

// A rate histogram window over the fixture's recording, drawn once so that
// its block records snapshots.
class GraphCommandsTest : public GraphViewTest {
protected:
  // The window must exist before it is drawn and before the hooks are set on it. A fatal assertion
  // inside OpenRateHistograms leaves only that helper, so HasFatalFailure stops SetUp here, before
  // m_View is used. The hooks then answer in place of dialogs that would otherwise wait for a
  // user.
  void SetUp() override {
    GraphViewTest::SetUp();
    OpenRateHistograms(m_Doc, m_View);
    if (HasFatalFailure())
      return;
    Draw();
    // The hook reads the members when it is called, not when it is installed, so a test can set
    // m_OptionsOk to false for one save and back to true for the next without replacing the hook.
    m_View->m_RunTemplateOptions = [this](int& savePath, int& saveSel) {
      savePath = m_SavePath;
      saveSel = m_SaveSel;
      return m_OptionsOk;
    };
    // Whatever the dialog is asked for, the answer is the current m_ChosenFile, which stays empty
    // until a test sets it.
    m_View->m_RunFileDialog = [this](bool, const QString&, const QString&) { return m_ChosenFile; };
    m_View->m_RunSwitchNotice = [] { return false; };
  }
  // The picture is thrown away; the tests need only what drawing does to the block. Without it the
  // undo tests would have no first state to go back to.
  void Draw() {
    QImage image(200, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    m_View->RenderPage(painter, 24.0, false);
  }
  std::string File(const char* name) const { return (m_Dir / name).string(); }

  CQelDoc* m_Doc = nullptr;
  CQelView* m_View = nullptr;
  // Answers for the template options hook. TemplatesSaveReloadAndSaveToTheSameBytes expects the 1
  // of m_SaveSel to arrive in the application's options after an accepted save.
  int m_SavePath = 0, m_SaveSel = 1;
  bool m_OptionsOk = true;
  std::string m_ChosenFile;
};

TEST_F(GraphCommandsTest, SlidesGoThroughTheDialogAndTheScriptSink) {
  const std::string presentation = File("talk.pptx");
  // Must be called before the command it answers. The command opens a modal dialog and does not
  // return until it is closed, so the zero timer queued here fires inside the dialog's own event
  // loop, fills in the fields and closes it. Path and ok are captured by value because the timer
  // runs after this lambda has returned.
  auto answer = [this](QString path, bool ok) {
    QTimer::singleShot(0, [this, path, ok] {
      auto* dlg = qobject_cast<CPPTdlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Export Graphics to Power Point"));
      EXPECT_EQ(dlg->TitleField()->text().toStdString(), m_View->GetDefaultSlideTitle());
      dlg->PresentationField()->setText(path);
      dlg->CommentField()->setPlainText(QStringLiteral("first look"));
      dlg->ParametersBox()->setChecked(true);
      ok ? dlg->accept() : dlg->reject();
    });
  };
  // Accepting with an empty name gives one message and writes no file. That message stays in
  // m_Shown, so the count of 1 after the next export means that the good name added no further
  // message.
  answer(QString(), true);
  m_View->OnCommand(CQelView::kSendToPowerPointCommand);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0], "Please provide a valid presentation name");
  EXPECT_FALSE(fs::exists(presentation));

  answer(QString::fromStdString(presentation), true);
  m_View->OnCommand(CQelView::kSendToPowerPointCommand);
  EXPECT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_App->m_Options.m_PPTName, presentation);
  EXPECT_EQ(m_App->m_Options.m_PPTAddPars, 1);
  EXPECT_EQ(m_View->m_SlideComment, "first look");
  CPptxPresentation show;
  std::string error;
  ASSERT_TRUE(show.Load(presentation, error)) << error;
  ASSERT_EQ(show.SlideCount(), 1);
  EXPECT_EQ(show.SlideTitle(0, error), m_View->GetDefaultSlideTitle());
  // The parameter lines stop before the block's own and leave out the title.
  const std::string parameters = m_View->Block()->GetSlideParametersText();
  EXPECT_NE(parameters.find("Bin (sec) = "), std::string::npos);
  EXPECT_EQ(parameters.find("Title = "), std::string::npos);
  EXPECT_EQ(parameters.find("Block Parameters"), std::string::npos);

  // Cancel changes nothing; the scripts' sink adds a slide of the first window.
  answer(QStringLiteral("/elsewhere.pptx"), false);
  m_View->OnCommand(CQelView::kSendToPowerPointCommand);
  EXPECT_EQ(m_App->m_Options.m_PPTName, presentation);
  // Scripts address a document by handle, not by pointer. The handle must be nonzero and lead back
  // to the same document before the sink can be tried with it.
  const uint32_t id = m_App->ScriptHost().GetDocumentHandle(m_Doc);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(m_App->ScriptHost().GetDocument(id), m_Doc);
  ASSERT_EQ(GetOfficeSink(), &m_App->m_ScriptExchange);
  // Sending to the presentation written above adds to it: the file goes from one slide to two,
  // with the new one at index 1. The sink returns 1 for success and 0 for failure, when the reason
  // is in error.
  ASSERT_EQ(GetOfficeSink()->SendGraphicsToPowerPoint(id, presentation, "Scripted", "", 0, error), 1) << error;
  EXPECT_EQ(GetOfficeSink()->SendGraphicsToPowerPoint(id, "", "x", "", 0, error), 0);
  EXPECT_EQ(error, "Presentation name is invalid");
  ASSERT_TRUE(show.Load(presentation, error)) << error;
  ASSERT_EQ(show.SlideCount(), 2);
  EXPECT_EQ(show.SlideTitle(1, error), "Scripted");
}

TEST_F(GraphCommandsTest, SaveIsOfferedForQelFilesAndWritesThem) {
  EXPECT_TRUE(SavesToOwnPath(m_Doc));
  EXPECT_FALSE(SavesToOwnPath(nullptr));
  m_Doc->SetModifiedFlag(true);
  // The file's time is set back ten seconds before saving, and the check is against that earlier
  // time. A save within the same clock tick as the file's creation is still seen as a write, even
  // on a file system with coarse times.
  const auto before = fs::last_write_time(m_Path);
  QAction* save = m_App->MainFrame()->Action(ID_FILE_SAVE);
  ASSERT_NE(save, nullptr);
  // The action's enabled state is brought up to date here by hand, as the test reads it without
  // waiting for the window to do so.
  m_App->MainFrame()->UpdateCommands();
  EXPECT_TRUE(save->isEnabled());
  fs::last_write_time(m_Path, before - std::chrono::seconds(10));
  save->trigger();
  EXPECT_FALSE(m_Doc->IsModified());
  EXPECT_GT(fs::last_write_time(m_Path), before - std::chrono::seconds(10));
  CQelDoc imported;
  imported.SetPathName("/data/recording.plx");
  EXPECT_FALSE(SavesToOwnPath(&imported));
}

TEST_F(GraphCommandsTest, ANewWindowIsNumberedTitledAndDrawsItsWholeBlock) {
  EXPECT_EQ(m_View->GraphNumber(), 1);
  EXPECT_EQ(m_View->windowTitle(), QStringLiteral("rec.qel: Graphs1"));
  EXPECT_FALSE(m_View->IsDrawSuppressed());
  EXPECT_EQ(m_View->Container(), m_View->Block());
  EXPECT_EQ(VariableNames(*m_View), (std::vector<std::string>{"early", "steady"}));
  EXPECT_EQ(m_View->DefaultTemplateCommandText(), "Save Current Parameters As Defaults for Rate Histogram Analysis");
  // The block fills the window: the page is fitted, not shown at 96 dpi.
  EXPECT_NE(m_View->GetScale(), 96.0);
  // On screen: the page in white on grey, the block's graphs on it.
  m_View->resize(600, 500);
  // The resize has to be laid out before the viewport is grabbed, or the picture could still have
  // the old size.
  QApplication::processEvents();
  const QImage shown = m_View->viewport()->grab().toImage();
  fs::create_directories(GuiTestOutputDir());
  shown.save(QString::fromStdString(GuiTestOutputDir() + "/graph_window.png"));
  // Every second pixel is sampled in both directions, a quarter of them, while the limit is a
  // fortieth of the whole area, so about a tenth of the samples must be white. In a 600 by 500
  // picture that is over 7500 of 75000 samples. The dark count needs only a few pixels, since
  // lines and letters are thin.
  int white = 0, dark = 0;
  for (int y = 0; y < shown.height(); y += 2)
    for (int x = 0; x < shown.width(); x += 2) {
      const QRgb c = shown.pixel(x, y);
      // The comparison yields 0 or 1, which is added to the count. The grey around the page fails
      // both tests unless its channels are above 240 or below 60.
      white += qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
      dark += qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
    }
  EXPECT_GT(white, shown.width() * shown.height() / 40);
  EXPECT_GT(dark, 20);
  // A second analysis goes into the same window unless the block asks for a new one.
  m_App->SelectAnalysis(m_Doc, 2);
  EXPECT_EQ(ActiveGraph(), m_View);
  EXPECT_EQ(m_View->Block()->m_Type, 2);
  EXPECT_EQ(m_View->DefaultTemplateCommandText(), "Save Current Parameters As Defaults for AutoCorrelogram Analysis");
}

TEST_F(GraphCommandsTest, TemplatesSaveReloadAndSaveToTheSameBytes) {
  EXPECT_FALSE(m_View->IsCommandEnabled(CQelView::kSaveTemplateCommand));
  EXPECT_TRUE(m_View->IsCommandEnabled(CQelView::kSaveAsNewTemplateCommand));

  // Cancelled options change nothing, not even the options.
  m_OptionsOk = false;
  m_ChosenFile = File("rates.qtp");
  EXPECT_FALSE(m_View->SaveAsNewTemplate());
  EXPECT_FALSE(fs::exists(m_ChosenFile));
  m_OptionsOk = true;

  // The save dialog's name gets the extension; the block takes its title.
  m_ChosenFile = File("rates");
  ASSERT_TRUE(m_View->SaveAsNewTemplate());
  const std::string path = File("rates.qtp");
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(m_View->Block()->m_Name, "rates");
  EXPECT_EQ(m_App->m_Options.m_TemplateSaveSel, 1);
  ASSERT_TRUE(m_View->IsCommandEnabled(CQelView::kSaveTemplateCommand));
  m_View->OnCommand(CQelView::kSaveTemplateCommand);
  // The range changes after the save, so the file keeps the old XMax. Each load below can then be
  // seen to bring that value back, because it must differ from the changed one.
  m_View->OnCommand(CQelView::kIncreaseXRangeCommand);
  const double changed = GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1);
  // A template read back and saved again gives the same bytes each time
  // (texts are measured as they are stored: always at one zoom here).
  std::string generations[2];
  // Each round loads, sets the zoom and saves over the same file, and the second round reads what
  // the first wrote. The two rounds are compared with each other and not with the first save,
  // which was made at the window's fitted zoom and may hold other text sizes.
  for (std::string& bytes : generations) {
    ASSERT_TRUE(m_View->LoadTemplateFile(path));
    EXPECT_EQ(m_View->Block()->m_TemplatePath, path);
    EXPECT_NE(GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1), changed);
    // The zoom is set after loading and before saving, so that both rounds measure their texts
    // alike.
    m_View->SetScale(96.0);
    ASSERT_TRUE(m_View->SaveTemplate());
    bytes = ReadBytes(path);
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
  EXPECT_TRUE(generations[0] == generations[1]);

  // The template reopens a window: another document window gets it.
  m_View->Close();
  QApplication::processEvents();
  QWidget* reopened = m_App->ApplyTemplateFile(path, m_Doc, 0);
  ASSERT_NE(reopened, nullptr);
  auto* view = dynamic_cast<CQelView*>(reopened);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Block()->m_Name, "rates");
  EXPECT_EQ(view->Block()->m_Type, 0);
}

// The window starts with steady before early, the reverse of the usual order, so a kept list can
// be told from a replaced one. With "|early,ghost,steady," the two known names are taken in the
// template's order and ghost is dropped. With "|ghost," nothing is found and the window keeps
// steady, early. With "|early," one match is enough to replace both variables.
TEST_F(GraphCommandsTest, TemplateVariablesReplaceTheWindowsOnlyWhenOneIsFound) {
  const struct {
    const char* info;
    std::vector<std::string> expected;
  } cases[] = {
      {"|early,ghost,steady,", {"early", "steady"}},
      {"|ghost,", {"steady", "early"}},
      {"|early,", {"early"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    // Set again for each case, since loading the template in the case before may have replaced the
    // variables.
    m_View->SetVariables({m_Doc->FindVariable("steady"), m_Doc->FindVariable("early")});
    // The names follow the bar, each ended by a comma. The part before the bar is for a data file
    // and is empty here, so the window's own document is used.
    m_View->Block()->m_TemplateInfo = c.info;
    const std::string path = File("vars.qtp");
    ASSERT_TRUE(m_View->SaveBlock(path));
    ASSERT_TRUE(m_View->LoadTemplateFile(path));
    EXPECT_EQ(VariableNames(*m_View), c.expected);
  }
}

TEST_F(GraphCommandsTest, ADamagedTemplateLeavesTheWindowAsItWas) {
  const std::string good = File("good.qtp");
  ASSERT_TRUE(m_View->SaveBlock(good));
  // Cutting a good template in half gives a file that begins correctly and then ends too soon,
  // unlike the plain text file, which is wrong from its first byte.
  const std::string bytes = ReadBytes(good);
  const struct {
    const char* name;
    std::string content;
  } files[] = {{"text.qtp", "not a template at all"},
               {"half.qtp", bytes.substr(0, bytes.size() / 2)},
               {"empty.qtp", ""}};
  // The window now differs from good.qtp. If half.qtp were read straight into the live block, XMax
  // could go back to the saved value and the comparison below would show it.
  m_View->OnCommand(CQelView::kIncreaseXRangeCommand);
  const double xMax = GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1);
  const size_t results = m_View->Block()->m_Results.size();
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the load reads it.
    std::ofstream(File(f.name), std::ios::binary) << f.content;
    m_Shown.clear();
    EXPECT_FALSE(m_View->LoadTemplateFile(File(f.name)));
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown.back(), "Unable to load the template file '" + File(f.name) + "'!");
    EXPECT_EQ(GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1), xMax);
    EXPECT_EQ(m_View->Block()->m_Results.size(), results);
    // SaveBlock wrote good.qtp without making it the window's template, so the path was empty
    // before the loads and a failed load must leave it empty.
    EXPECT_TRUE(m_View->Block()->m_TemplatePath.empty());
  }
  // A folder is no template either.
  m_Shown.clear();
  EXPECT_FALSE(m_View->LoadTemplateFile(m_Dir.string()));
  EXPECT_EQ(m_Shown.size(), 1u);
}

TEST_F(GraphCommandsTest, ATemplateThatSendsDataOutsideAsksFirstWhenAUserLoadsIt) {
  CBlock* block = m_View->Block();
  if (!block->FindParameter(ParameterName::FromText("Send to Matlab")))
    GTEST_SKIP() << "no Matlab parameters in this analysis";
  const std::string path = File("matlab.qtp");
  SetParameterInt(block->GetParameters(), ParameterName::FromText("Send to Matlab"), 1);
  SetParameterString(block->GetParameters(), ParameterName::FromText("Matlab command"), "delete_everything");
  ASSERT_TRUE(m_View->SaveBlock(path));
  // Only the file now asks for sending; the window's own block has it off. Whatever the parameter
  // holds after a load therefore comes from the template and the answer.
  SetParameterInt(block->GetParameters(), ParameterName::FromText("Send to Matlab"), 0);

  // Answering No still loads the template but turns sending off: one question, 0 kept. Yes keeps
  // the 1 after one question. While a script runs there is no question and the 1 is kept, although
  // the prepared answer is No.
  const struct {
    int answer;
    bool script;
    int kept;
    size_t questions;
  } cases[] = {{kAnswerNo, false, 0, 1}, {kAnswerYes, false, 1, 1}, {kAnswerNo, true, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    SetParameterInt(m_View->Block()->GetParameters(), ParameterName::FromText("Send to Matlab"), 0);
    m_Answer = c.answer;
    m_App->m_RunningScripts = c.script ? 1 : 0;
    m_Shown.clear();
    ASSERT_TRUE(m_View->LoadTemplateFile(path, true));
    // Only messages that quote the command are counted. This shows that the user sees what would
    // be sent, and other messages do not disturb the count.
    size_t questions = 0;
    for (const std::string& s : m_Shown)
      if (s.find("delete_everything") != std::string::npos)
        ++questions;
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(GetParameterInt(m_View->Block()->GetParameters(), ParameterName::FromText("Send to Matlab"), -1), c.kept);
  }
  // The application goes back to having no running script, so that closing it after the test does
  // not behave as during a script.
  m_App->m_RunningScripts = 0;
}

TEST_F(GraphCommandsTest, UndoAndRedoOfAnXRangeChange) {
  const double before = GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1);
  // The snapshot from the drawing in SetUp is the present state and not a step back, so undo is
  // offered only after a change.
  EXPECT_FALSE(m_View->IsCommandEnabled(CQelView::kUndoCommand));
  m_View->OnCommand(CQelView::kDecreaseXRangeCommand);
  const double after = GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1);
  // If the command changed nothing, the checks after undo and redo would hold without either of
  // them working.
  ASSERT_NE(after, before);
  ASSERT_TRUE(m_View->IsCommandEnabled(CQelView::kUndoCommand));
  m_View->OnCommand(CQelView::kUndoCommand);
  EXPECT_EQ(GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1), before);
  EXPECT_EQ(VariableNames(*m_View), (std::vector<std::string>{"early", "steady"}));
  ASSERT_TRUE(m_View->IsCommandEnabled(CQelView::kRedoCommand));
  m_View->OnCommand(CQelView::kRedoCommand);
  EXPECT_EQ(GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1), after);

  // In graph layout mode undo restores nothing but clears the selection.
  m_View->OnCommand(CQelView::kDecreaseXRangeCommand);
  m_View->OnCommand(CQelView::kGraphLayoutCommand);
  ASSERT_TRUE(m_View->IsGraphLayoutMode());
  // Something must be selected first, or the null selection after undo would show nothing.
  m_View->SetSelected(m_View->Container());
  const double graphMode = GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1);
  m_View->OnCommand(CQelView::kUndoCommand);
  EXPECT_EQ(GetParameterDouble(m_View->Block()->GetParameters(), ParameterName::FromText("XMax (sec)"), -1), graphMode);
  EXPECT_EQ(m_View->Selected(), nullptr);
  EXPECT_FALSE(m_View->IsCommandEnabled(CQelView::kSaveTemplateCommand));
  // The file name is passed in, so the refusal comes from graph layout mode and not from a dialog
  // or an empty name.
  EXPECT_FALSE(m_View->SaveAsNewTemplate(File("never.qtp")));
}

TEST_F(GraphCommandsTest, LabelsDialogsKeepTheSnapshotOnlyWhenSomethingMayChange) {
  CBlock* block = m_View->Block();
  QStringList shown;
  int answer = -1;
  // The hook holds references to the locals shown and answer, so it may be called only while this
  // test body runs. Its answers are -2 for Cancel, -1 for OK without a label. The caption is put
  // in front of the labels, which lets one list check both.
  m_View->m_RunLabelsDialog = [&](const QString& caption, const QStringList& labels) {
    shown = labels;
    shown.prepend(caption);
    return answer;
  };
  // A snapshot is kept for undo only if the dialog ends with OK. Cancel leaves the count as it
  // was, and OK raises it by one even when no label was chosen, as the text may have been edited
  // by then.
  const size_t undo = block->m_UndoFiles.size();
  answer = -2; // Cancel
  m_View->OnCommand(CQelView::kGraphLabelsCommand);
  EXPECT_EQ(block->m_UndoFiles.size(), undo);
  EXPECT_EQ(shown.front(), QStringLiteral("Graph Labels"));
  answer = -1; // OK without a label
  m_View->OnCommand(CQelView::kGraphLabelsCommand);
  EXPECT_EQ(block->m_UndoFiles.size(), undo + 1);

  // Page labels from graph layout mode: back to the page first.
  m_View->OnCommand(CQelView::kGraphLayoutCommand);
  ASSERT_TRUE(m_View->IsGraphLayoutMode());
  answer = -2;
  m_View->OnCommand(CQelView::kPageLabelsCommand);
  EXPECT_FALSE(m_View->IsGraphLayoutMode());
  EXPECT_EQ(m_View->Container(), block);
  // The caption and at least two labels, because the hook put the caption in front.
  ASSERT_GE(shown.size(), 3);
  EXPECT_EQ(shown.front(), QStringLiteral("How to Edit Labels"));
}

TEST_F(GraphCommandsTest, ContextMenuAndHints) {
  // The caller owns the menu that BuildContextMenu returns, and the unique_ptr deletes it with its
  // submenus.
  std::unique_ptr<QMenu> menu(m_View->BuildContextMenu());
  QStringList items;
  // A std::function because the lambda calls itself to go down into submenus. A submenu's own
  // title is collected too, after its entries, which is how "Select Analysis Type" can be found.
  // Entries without text, such as separators, are left out.
  std::function<void(QMenu*)> collect = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->menu())
        collect(a->menu());
      if (!a->text().isEmpty())
        items << a->text();
    }
  };
  collect(menu.get());
  for (const char* text : {"Analysis Parameters...", "Edit Graphics", "Block Properties...", "Graph Labels...",
                           "Page Labels...", "Select Analysis Type", "Zoom Clicked Graph", "Save Template ...",
                           "Save As New Template ...", "Save Current Parameters As Defaults for Rate Histogram Analysis",
                           "Show ToolTips", "Cut", "Copy", "Paste", "Insert Text", "Insert Line", "Insert Rectangle",
                           "Bring to front", "Send to back", "Center Vertical", "Increase font size"})
    EXPECT_TRUE(items.contains(QString::fromLatin1(text))) << text;
  EXPECT_FALSE(CQelView::CommandHint(CQelView::kZoomInCommand).isEmpty());

  // A menu from the keyboard keeps the clicked point; one from the mouse moves it.
  m_View->SetClickPoint(QPoint(7, 9));
  // The menu waits for a choice in its own event loop, so the timer that closes it has to be
  // queued before the event is sent.
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget())
      popup->close();
  });
  // The event's point (40, 40) differs from the click point (7, 9), so a handler that took over
  // the event's point would be noticed.
  QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(40, 40), m_View->mapToGlobal(QPoint(40, 40)));
  QApplication::sendEvent(m_View, &keyboard);
  EXPECT_EQ(m_View->ClickPoint(), QPoint(7, 9));
}

// While an analysis's properties dialog is open the status bar says that it
// waits for the dialog, not "Ready"; once it is closed, "Ready" again.
TEST_F(GraphCommandsTest, TheStatusSaysThatTheAnalysisPropertiesWait) {
  QStatusBar* status = Frame()->statusBar();
  Frame()->ShowIdleMessage();
  ASSERT_EQ(status->currentMessage().toStdString(), "Ready");
  std::vector<std::string> meanwhile;
  // The hook runs in place of the dialog, at the moment when the dialog would be open, and records
  // the status text then. Comparing the whole vector also checks that the hook was called exactly
  // once.
  CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
    meanwhile.push_back(dlg.windowTitle().toStdString() + ": " + status->currentMessage().toStdString());
    return 0;
  });
  m_View->EditAnalysisParameters();
  // The hook is static and holds references to this test's locals, so it is removed as soon as the
  // dialog has returned.
  CAnalysisSheetDlg::SetRunHook({});
  EXPECT_EQ(meanwhile, (std::vector<std::string>{"Analysis Properties: Velmora waits for an answer in the box."}));
  EXPECT_EQ(status->currentMessage().toStdString(), "Ready");
}

TEST_F(GraphCommandsTest, PrintingAtPrinterResolutionKeepsTheScreenAsItWas) {
  // Zooming in makes the page larger than the window, which gives the scroll bar a range. Half of
  // that range is a place that neither a reset to the start nor a jump to the end would produce.
  m_View->ZoomIn();
  m_View->horizontalScrollBar()->setValue(m_View->horizontalScrollBar()->maximum() / 2);
  const double scale = m_View->GetScale();
  const int scrollX = m_View->horizontalScrollBar()->value();
  QPrinter printer(QPrinter::HighResolution);
  printer.setResolution(600);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string pdf = GuiTestOutputDir() + "/graph_print_600dpi.pdf";
  fs::create_directories(GuiTestOutputDir());
  printer.setOutputFileName(QString::fromStdString(pdf));
  // Printing draws the same page object at 600 dpi. Both the window's scale and the page's own
  // m_PixelsPerInch must be put back afterwards, or the next screen drawing would use the
  // printer's measure.
  m_View->PrintPages(printer);
  EXPECT_GT(fs::file_size(pdf), 1000u);
  EXPECT_EQ(m_View->GetScale(), scale);
  EXPECT_EQ(m_View->Page()->m_PixelsPerInch, scale);
  EXPECT_EQ(m_View->horizontalScrollBar()->value(), scrollX);
}

TEST_F(GraphCommandsTest, PageSetupTurnsOpenWindowsToLandscape) {
  EXPECT_EQ(m_View->Page()->m_Rect.right, 8.5);
  // The hook changes the options and the orientation through its references and returns true for
  // OK. An orientation of 2 swaps the page's sides, from 8.5 wide to 11 wide and 8.5 high, in the
  // window that is already open.
  m_App->m_RunPageSetup = [](CAppOptions& o, int& orientation) {
    o.m_HLeft = "Left header";
    orientation = 2;
    return true;
  };
  m_App->OnPageSetup();
  EXPECT_EQ(m_App->m_PageOrientation, 2);
  EXPECT_EQ(m_View->Page()->m_Rect.right, 11.0);
  EXPECT_EQ(m_View->Page()->m_Rect.bottom, 8.5);
  EXPECT_EQ(m_View->Page()->m_HeaderLeft, "Left header");
  // Returning false is Cancel, after which the orientation set by the first call has to stay.
  m_App->m_RunPageSetup = [](CAppOptions&, int&) { return false; };
  m_App->OnPageSetup();
  EXPECT_EQ(m_App->m_PageOrientation, 2);
}

TEST_F(GraphCommandsTest, AnExcelRequestOwnsItsResultsAndChecksItsBlock) {
  std::vector<std::unique_ptr<ExcelExportRequest>> handled;
  CQelView* view = m_View;
  std::vector<CPar*> results{new CPar("r", PAR_LIST)};
  results[0]->m_SubValues.push_back(new CPar("v", PAR_LIST));
  results[0]->m_SubValues[0]->m_Values = {1.0, 2.0};
  // An address that is neither null nor a real block, and is never followed. Only a handler that
  // has run can turn it into the null expected at the end, so a post that was never delivered
  // fails the test.
  CBlock* blockSeen = reinterpret_cast<CBlock*>(1);
  size_t valuesSeen = 0;
  m_App->MainFrame()->m_ExcelExportHandler = [&](const ExcelExportRequest* r) {
    blockSeen = r->GetBlock();
    valuesSeen = r->m_Results.empty() ? 0 : r->m_Results[0]->m_SubValues[0]->m_Values.size();
  };
  // The request is queued and handled later. It has to carry its own copy of the results, because
  // the caller's are deleted on the next statement, and it must find out at handling time whether
  // its block still exists.
  m_App->PostExcelExport(0, view->Block(), &results, "Sheet", "A1");
  // The analysis replaces its results and its window goes before the post is handled.
  DeleteParameters(results);
  QWidget* frame = view->parentWidget();
  // The view sits some levels below its MDI window, so the parents are climbed until that window
  // is found. Deleting it deletes the view as its child, together with the block the request was
  // posted for.
  while (frame && !qobject_cast<QMdiSubWindow*>(frame))
    frame = frame->parentWidget();
  ASSERT_NE(frame, nullptr);
  delete frame;
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(blockSeen, nullptr);
  // The array held 1.0 and 2.0 when it was posted. Finding two values after the deletion shows
  // that the request kept a copy.
  EXPECT_EQ(valuesSeen, 2u);
}

// ---- Application operations

TEST_F(GraphViewTest, OpenTemplateNamesTheFileInTheTemplatesFolder) {
  const std::string folder = GetCoreOptions().m_TemplateDir;
  // A name without the extension gets ".qtp", and "x.QTP" keeps its capitals, since the ending is
  // recognised in either case. "ab" is shorter than the extension itself, which a check of the
  // last four characters must allow for.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"abc", "abc.qtp"}, {"x.QTP", "x.QTP"}, {"ab", "ab.qtp"}, {"y.qtp", "y.qtp"}};
  for (const auto& c : cases) {
    m_Shown.clear();
    EXPECT_EQ(m_App->OpenTemplate(nullptr, c.name, 0), nullptr);
    ASSERT_EQ(m_Shown.size(), 1u);
    std::string dir = folder;
    // The folder setting may or may not end in a slash; one is added only if it is missing, so the
    // expected message has exactly one.
    if (dir.back() != '/')
      dir += '/';
    EXPECT_EQ(m_Shown.back(), "Unable to open template '" + dir + c.file + "'");
  }
}

TEST_F(GraphViewTest, ModifyTemplateLeavesAShortFileAlone) {
  std::string dir = GetCoreOptions().m_TemplateDir;
  if (dir.back() != '/')
    dir += '/';
  const std::string path = dir + "short.qtp";
  const std::string bytes(64, 'x');
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  m_Shown.clear();
  // The name is given without folder or extension and leads to short.qtp in the templates folder.
  // Failure is reported by the 0 alone, with no message, and the file keeps its 64 bytes.
  EXPECT_EQ(m_App->ModifyTemplate(m_App->GetActiveDoc(), "short", "Bin (sec)", "0.5"), 0);
  EXPECT_TRUE(m_Shown.empty());
  EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(GraphViewTest, ModifyTemplateChangesAndSavesAParameter) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  std::string dir = GetCoreOptions().m_TemplateDir;
  if (dir.back() != '/')
    dir += '/';
  ASSERT_TRUE(view->SaveBlock(dir + "mod.qtp"));
  ASSERT_EQ(m_App->ModifyTemplate(view->Document(), "mod", "Bin (sec)", "0.5"), 1);
  // The change is made in the file and not in the open window, so the template is loaded again
  // before the parameter is read. The fallback of 0 differs from 0.5, so a missing parameter would
  // fail.
  ASSERT_TRUE(view->LoadTemplateFile(dir + "mod.qtp"));
  EXPECT_DOUBLE_EQ(GetParameterDouble(view->Block()->GetParameters(), ParameterName::FromText("Bin (sec)"), 0), 0.5);
}

// A template changed through ModifyTemplate is written whole at once: the
// page's title is the new Title, so writing it a second time gives the same
// bytes, and the window it is applied to shows that title.
TEST_F(GraphViewTest, ModifyTemplateWritesTheTemplateItReadsBack) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  std::string dir = GetCoreOptions().m_TemplateDir;
  if (dir.back() != '/')
    dir += '/';
  // A plain title, a title with a token that must be stored as written and not filled in, an empty
  // title, and a parameter that is not the title and so must leave the bytes just as stable.
  const struct {
    const char* parameter;
    const char* value;
  } cases[] = {
      {"Title", "Written through Qel"},
      {"Title", "Bin <BinMS> ms"},
      {"Title", ""},
      {"Bin (sec)", "0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + " = '" + c.value + "'");
    // Each case starts from a freshly saved file, so the first ModifyTemplate has a real change to
    // make. The second applies the same value to its own output and must not alter a byte.
    ASSERT_TRUE(view->SaveBlock(dir + "mod.qtp"));
    ASSERT_EQ(m_App->ModifyTemplate(view->Document(), "mod", c.parameter, c.value), 1);
    const std::string written = ReadBytes(dir + "mod.qtp");
    ASSERT_EQ(m_App->ModifyTemplate(view->Document(), "mod", c.parameter, c.value), 1);
    EXPECT_TRUE(ReadBytes(dir + "mod.qtp") == written) << "the second write differs from the first";

    // Read back into a window: the parameter and the page's title agree.
    std::unique_ptr<CBlock> read = ReadBlockFile(dir + "mod.qtp", DRect(1.0, 1.0, 7.5, 9.0), nullptr);
    ASSERT_NE(read, nullptr);
    if (std::string(c.parameter) == "Title") {
      EXPECT_EQ(read->m_TitleText, c.value);
      EXPECT_EQ(read->FindParameter(ParameterName::FromText("Title"))->m_Text, c.value);
    }
    ASSERT_TRUE(view->LoadTemplateFile(dir + "mod.qtp"));
    if (std::string(c.parameter) == "Title") {
      EXPECT_EQ(view->Block()->FindParameter(ParameterName::FromText("Title"))->m_Text, c.value);
      // After this call the title text must still equal the parameter's text, so "Bin <BinMS> ms"
      // is expected with its token in place.
      view->Block()->UpdateTitleTemplate();
      EXPECT_EQ(view->Block()->m_TitleText, c.value) << "the page shows another title than its parameter";
    }
  }
}

TEST_F(GraphViewTest, DocumentsByPathAndCopyingVariablesNeedsAnotherFile) {
  CQelDoc* doc = m_App->OpenDocumentByPath(m_Path);
  ASSERT_NE(doc, nullptr);
  // Asking for a path that is already open returns the open document and does not load the file
  // twice.
  EXPECT_EQ(m_App->OpenDocumentByPath(m_Path), doc);
  m_Shown.clear();
  m_App->CopyVariablesToFile(doc);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.back(), "For this command to work, more than one\nfile should be opened in Velmora.\n\nPlease "
                            "open another data file and try this command again.");
  // No analysis has been run on this document, so there are no numerical results to save and the
  // call returns 0.
  EXPECT_EQ(m_App->SaveDocNumResults(doc, (m_Dir / "r.txt").string()), 0);
  CQelDoc* fresh = m_App->CreateNewDocument(40000.0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->m_TimestampFrequency, 40000.0);
  m_Answer = kAnswerNo; // not saved
  m_App->CloseDocument(fresh);
  QApplication::processEvents();
  // Qt leaves deletions requested with deleteLater to the event loop, and processEvents called
  // from a test does not carry them out. They are sent explicitly, so that the closed document's
  // windows are really gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The document may already be deleted, so its pointer serves only as an address to look up and
  // must not be followed.
  EXPECT_FALSE(m_App->IsValidDocument(fresh));
  EXPECT_TRUE(m_App->IsValidDocument(doc));
}

TEST_F(GraphViewTest, FindFilesSortsAndSkipsShortNameMatches) {
  const fs::path dir = m_Dir / "find";
  fs::create_directories(dir);
  // b.plx is made before a.plx, so the order found below comes from sorting. The names ending in
  // PLX0 and plx0 begin with the wanted extension but are longer, so "*.plx" must find two files
  // and not four.
  for (const char* name : {"b.plx", "a.plx", "c.PLX0", "d.plx0", "e.xyz"})
    std::ofstream(dir / name) << "x";
  EXPECT_EQ(m_App->FindFiles((dir / "*.plx").string()), 2);
  std::string out;
  // Found files are numbered from 1. Numbers 0 and 3 are outside the two found here and return 0,
  // and number 3 also empties out, so no earlier name is left in it.
  ASSERT_EQ(m_App->GetFoundFile(1, out), 1);
  EXPECT_EQ(out, (dir / "a.plx").string());
  ASSERT_EQ(m_App->GetFoundFile(2, out), 1);
  EXPECT_EQ(out, (dir / "b.plx").string());
  EXPECT_EQ(m_App->GetFoundFile(3, out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(m_App->GetFoundFile(0, out), 0);
  EXPECT_EQ(m_App->FindFiles((dir / "*").string()), 5);
  EXPECT_EQ(m_App->FindFiles((dir / "none*").string()), 0);
  // A pattern is only a pattern: nothing of it runs.
  EXPECT_EQ(m_App->FindFiles((dir / "$(touch pwned)*").string()), 0);
  // A shell that expanded the pattern would have created this file in the working directory, which
  // is why the path is relative.
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(GraphViewTest, ATemplatesDataFileOpensOnlyWhenItIsARegularFile) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  const std::string fifo = (m_Dir / "pipe.qel").string();
  // Opening a pipe for reading waits until somebody writes to it. The kind of file has to be
  // checked before it is opened, or this test would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The part before the bar names the data file; no variables follow it.
  view->Block()->m_TemplateInfo = fifo + "|";
  const std::string path = (m_Dir / "pipe.qtp").string();
  ASSERT_TRUE(view->SaveBlock(path));
  // No to the offer of using the active document leaves nothing to apply the template to, so the
  // result is null although a document is open.
  m_Answer = kAnswerNo;
  m_Shown.clear();
  EXPECT_EQ(m_App->ApplyTemplateFile(path, nullptr, 0), nullptr);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.back(), "Unable to open data file '" + fifo +
                                "'\nreferenced in the template.\n\nWould you like to apply the template to active "
                                "document?");
  // A data file that was not opened must not enter the recent files, so the recording opened first
  // is still at the front.
  EXPECT_EQ(m_App->m_RecentFiles.front(), m_Path);
}

TEST(ResultsMatrix, ShortColumnsArePaddedWithTheMissingValue) {
  // Builds one result with an array for each inner list, named "v" unless a name is given. The
  // caller owns it and frees it through DeleteParameters.
  auto result = [](std::vector<std::vector<double>> subs, std::vector<const char*> names = {}) {
    auto* r = new CPar("r", PAR_LIST);
    for (size_t i = 0; i < subs.size(); ++i) {
      auto* s = new CPar(i < names.size() ? names[i] : "v", PAR_LIST);
      s->m_Values = subs[i];
      r->m_SubValues.push_back(s);
    }
    return r;
  };
  const double missing = -999.0;
  std::vector<CPar*> three{result({{1, 2, 3}}), result({{4, 5, 6, 7, 8}}), result({{9, 10, 11, 12}})};
  std::vector<CResultsMatrix> m = BuildResultsMatrices(three, 0, "m", 0, missing);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].m_Rows, 5);
  EXPECT_EQ(m[0].m_Columns, 3);
  // The values are stored column after column, one column per result, with as many rows as the
  // longest array. 1, 2, 3 is filled up with two missing values to five rows, the second column is
  // full, and the third gets one.
  EXPECT_EQ(m[0].m_Data, (std::vector<double>{1, 2, 3, missing, missing, 4, 5, 6, 7, 8, 9, 10, 11, 12, missing}));
  DeleteParameters(three);

  // Modes 2 and 4 take their rows from one array and pad the others.
  std::vector<CPar*> two{result({{1, 2, 3}, {4}}), result({{5, 6}, {7, 8, 9, 10}})};
  m = BuildResultsMatrices(two, 2, "m", 0, missing);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].m_Rows, 3);
  EXPECT_EQ(m[0].m_Columns, 4);
  // The first array gives 3 rows, and each array of both results becomes a column. 4 is padded to
  // three rows, 5, 6 gets one missing value, and 7, 8, 9, 10 loses its last value.
  EXPECT_EQ(m[0].m_Data, (std::vector<double>{1, 2, 3, 4, missing, missing, 5, 6, missing, 7, 8, 9}));
  m = BuildResultsMatrices(two, 4, "m", 1, missing);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].m_Rows, 2);
  EXPECT_EQ(m[0].m_Columns, 3);
  // Mode 4 with index 1 takes its 2 rows from 5, 6. The columns are the first result's first array
  // cut to 1, 2, followed by the two arrays of the second result, 5, 6 and 7, 8.
  EXPECT_EQ(m[0].m_Data, (std::vector<double>{1, 2, 5, 6, 7, 8}));
  // Index 5 is past the two results, which gives an empty list and not an error. Mode 1 gives none
  // for these results either.
  EXPECT_TRUE(BuildResultsMatrices(two, 4, "m", 5, missing).empty());
  EXPECT_TRUE(BuildResultsMatrices(two, 1, "m", 0, missing).empty());
  DeleteParameters(two);

  // Mode 3 adds the confidence limits by name.
  std::vector<CPar*> conf{result({{1, 2}, {0.5, 1.5}, {1.5, 2.5}}, {"v", "Conf. Low", "Conf. High"}), result({{3}})};
  m = BuildResultsMatrices(conf, 3, "psth", 0, missing);
  // The values themselves come first, then the lower and the upper limits. The second result has
  // no limits, so its column in both limit matrices is made of missing values, which keeps the
  // columns in step with the results.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].m_Name, "psth_spred");
  EXPECT_EQ(m[1].m_Data, (std::vector<double>{0.5, 1.5, missing, missing}));
  EXPECT_EQ(m[2].m_Name, "psth_sconf");
  EXPECT_EQ(m[2].m_Data, (std::vector<double>{1.5, 2.5, missing, missing}));
  DeleteParameters(conf);
}

TEST(DateTimeTokens, EnglishMonthNames) {
  std::string text = "kept";
  // A token that is not known must leave the text untouched, so the caller can pass its text in
  // without checking the token first.
  CQelApp::FormatDateTimeToken("<Other>", text);
  EXPECT_EQ(text, "kept");
  CQelApp::FormatDateTimeToken("<Date>", text);
  // The date depends on the day of the run, so only its form is checked. regex_match has to match
  // the whole text, so anything extra before or after the date fails, as does a month name in
  // another language.
  EXPECT_TRUE(std::regex_match(text, std::regex("(January|February|March|April|May|June|July|August|September|"
                                               "October|November|December) [0-9]{2}, [0-9]{4}")))
      << text;
  CQelApp::FormatDateTimeToken("<Time>", text);
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << text;
}

} // namespace

namespace {

// One pixel that is not fully transparent is enough. An icon that could not be loaded gives an
// empty image, the loops do not run, and the result is false.
bool HasInk(const QIcon& icon) {
  const QImage image = icon.pixmap(24, 24).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0)
        return true;
  return false;
}

TEST(ProgramIcons, EveryToolBarCommandAndTreeHasAPicture) {
  // Pixmaps need an application object, and this test has no fixture to set one up.
  GuiTestRoot();
  // The sheet is for looking at and does not decide the test. It is 960 pixels wide, and with a
  // step of 26 it holds 37 pictures of 24 pixels, the last one starting at 936; a further one
  // would be clipped without affecting the checks.
  QImage sheet(40 * 24, 30, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int x = 0;
  for (const CMainFrame::ToolEntry& e : CMainFrame::ToolBarEntries()) {
    if (e.id == 0)
      continue;
    SCOPED_TRACE(e.text);
    EXPECT_FALSE(CommandIconName(e.id).isEmpty());
    const QIcon icon = CommandIcon(e.id);
    EXPECT_TRUE(HasInk(icon));
    painter.drawPixmap(x, 3, icon.pixmap(24, 24));
    x += 26;
  }
  for (const char* name : {"folder", "folder-open", "analysis", "template", "script"}) {
    SCOPED_TRACE(name);
    const QIcon icon = QelIcon(QString::fromLatin1(name));
    EXPECT_TRUE(HasInk(icon));
    painter.drawPixmap(x, 3, icon.pixmap(24, 24));
    x += 26;
  }
  // Painting is finished before the image is saved, while the sheet still has an active painter.
  painter.end();
  fs::create_directories(GuiTestOutputDir());
  EXPECT_TRUE(sheet.save(QString::fromStdString(GuiTestOutputDir() + "/program_icons.png")));
}

} // namespace

// Graph windows, one made from an own template "myACG" (which then became
// the analysis's defaults for new windows), the others made otherwise: the
// status bar's template pane names each window's own template, or None.
TEST_F(GraphViewTest, StatusBarNamesEachWindowsOwnTemplate) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  const int acgType = static_cast<int>(AnalysisType::Autocorrelogram);
  m_App->SelectAnalysis(doc, acgType);
  CQelView* first = ActiveGraph();
  ASSERT_NE(first, nullptr);
  std::string dir = GetCoreOptions().m_TemplateDir;
  if (dir.back() != '/')
    dir += '/';
  ASSERT_TRUE(first->SaveBlock(dir + "myACG.qtp"));
  // The template into a new window, as a script's ApplyTemplate(doc, "myACG", 7) does.
  auto* fromTemplate = dynamic_cast<CQelView*>(m_App->OpenTemplate(doc, "myACG", 7));
  ASSERT_NE(fromTemplate, nullptr);
  ASSERT_NE(fromTemplate, first);
  // Its parameters become the defaults of new autocorrelogram windows.
  fromTemplate->OnCommand(CQelView::kSaveDefaultTemplateCommand);
  // The window is put together by hand in this order: the view, its frame in the main window, then
  // OnInitialUpdate. It starts from the defaults just saved out of myACG, yet it must not count
  // that template as its own.
  auto* newWindow = new CQelView(doc, &m_App->Shell(), acgType);
  m_App->MainFrame()->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(newWindow, doc));
  newWindow->OnInitialUpdate();
  m_App->OnNewGraphWindow();
  CQelView* blank = ActiveGraph();
  const struct {
    const char* made;
    CQelView* view;
    const char* shown;
  } windows[] = {
      {"data window analysis", first, "None"},
      {"template", fromTemplate, "myACG"},
      {"new autocorrelogram window", newWindow, "None"},
      {"new graph window", blank, "None"},
  };
  CMainFrame* frame = m_App->MainFrame();
  // The second round goes back from the last window to the first and passes each one again. A pane
  // that kept the text of the window before, or updated only the first time a window was shown,
  // would fail there.
  for (int round = 0; round < 2; ++round)
    for (const auto& w : windows) {
      SCOPED_TRACE(w.made);
      ASSERT_NE(w.view, nullptr);
      w.view->Activate();
      QApplication::processEvents();
      // The panes are updated by hand, as the test does not wait for the main window to do it. The
      // template pane is the last one.
      frame->UpdateStatusPanes();
      EXPECT_EQ(frame->StatusPaneTexts().back(), QStringLiteral("Template: %1").arg(QLatin1String(w.shown)));
    }
  frame->grab().save(QString::fromStdString(GuiTestOutputDir() + "/status_bar_own_template.png"));

  // Another analysis into the template's window: the window no longer shows
  // the template, and Save Template cannot write that analysis over it.
  const std::string templateBytes = ReadBytes(dir + "myACG.qtp");
  fromTemplate->Activate();
  m_App->SelectAnalysis(doc, static_cast<int>(AnalysisType::IntervalHistogram));
  ASSERT_EQ(ActiveGraph(), fromTemplate);
  ASSERT_EQ(fromTemplate->Block()->m_Type, static_cast<int>(AnalysisType::IntervalHistogram));
  frame->UpdateStatusPanes();
  EXPECT_EQ(frame->StatusPaneTexts().back(), QStringLiteral("Template: None"));
  EXPECT_FALSE(fromTemplate->IsCommandEnabled(CQelView::kSaveTemplateCommand));
  // The options are accepted here, so the false from SaveTemplate comes from the window having
  // lost its template and not from a cancelled dialog.
  fromTemplate->m_RunTemplateOptions = [](int&, int&) { return true; };
  EXPECT_FALSE(fromTemplate->SaveTemplate());
  EXPECT_TRUE(ReadBytes(dir + "myACG.qtp") == templateBytes) << "the template file was written over";
}
