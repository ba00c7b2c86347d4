// Scripts run inside the program on a real document and its graph window:
// templates, numerical results, saving them, and output reaching the editor
// link.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/QelScriptHost.h"
#include "analyses/AnalysisTypes.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "tests/support/FifoGuard.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Adds to the graph window fixture a recorder in place of the editor link, so a test can compare
// what a script sends with plain strings. SetUp of the base must run first, because the recorder
// is set on the m_App it provides.
class ScriptHostTest : public GraphViewTest {
protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    // Each message is kept as its code, a colon and the text unchanged. Trace's text starts with a
    // space, so Trace("child") is recorded as "3: child", while a notice whose text starts at once
    // reads "3:GetVarFromMatlab: ...". The expected strings below depend on that difference.
    m_App->m_SendToEditor = [this](int code, const std::string& text) {
      m_Editor.push_back(std::to_string(code) + ":" + text);
      return true;
    };
  }
  // Gives the folder with a closing slash, so callers append a file name directly. The option must
  // not be empty, since back() needs at least one character.
  std::string TemplateDir() const {
    std::string dir = GetCoreOptions().m_TemplateDir;
    if (dir.back() != '/')
      dir += '/';
    return dir;
  }
  // The editor lines of the last run.
  std::vector<std::string> Run(const std::string& text) {
    // m_Editor is emptied first so that the result holds this run's lines alone. Events are then
    // processed before the copy is returned, which also catches lines sent from queued work. As a
    // copy, the result stays as it is when a later Run clears the member.
    m_Editor.clear();
    m_App->RunScriptText(text);
    QApplication::processEvents();
    return m_Editor;
  }
  // Reads in binary, so line ends and odd bytes compare exactly. A file that cannot be opened
  // gives an empty string, so a check that the text is not empty also fails when the file was not
  // written.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Does nothing unless QEL_TEST_OUTPUT_DIR is set; the picture is for a person to look at, and no
  // check depends on it.
  void SaveArtifact(QWidget* widget, const char* name) {
    const QByteArray dir = qgetenv("QEL_TEST_OUTPUT_DIR");
    if (dir.isEmpty() || !widget)
      return;
    QDir().mkpath(QString::fromUtf8(dir));
    widget->grab().save(QString::fromUtf8(dir) + "/" + name);
  }

  std::vector<std::string> m_Editor;
};

TEST_F(ScriptHostTest, TemplatesAndNumericalResultsOfTheFirstGraphWindow) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  m_App->SelectAnalysis(doc, 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  // The script below applies this file as "rates": the name is given without the folder and the
  // .qtp extension, so the file has to be in the template folder before the run.
  ASSERT_TRUE(view->SaveBlock(TemplateDir() + "rates.qtp"));
  const std::string results = (m_Dir / "results.txt").string();
  const std::string summary = (m_Dir / "summary.txt").string();
  const std::vector<std::string> out =
      Run("d = OpenDocument(\"" + m_Path + "\")\n"
          "w = ApplyTemplate(d, \"rates\")\n"
          "Trace(w > 0, GetNumResNCols(d), GetNumResNRows(d), GetNumRes(d, 0, 1), GetNumRes(d, 1, 0))\n"
          "Trace(GetNumRes(d, 1, 1), GetNumResColumnName(d, 1))\n"
          "SaveNumResults(d, \"" + results + "\")\n"
          "SaveNumSummary(d, \"" + summary + "\")\n"
          "Trace(GetNumResSummaryNCols(d), GetNumResSummaryData(d, 0, 1) == GetNumResSummaryColumnName(d, 1))\n"
          "GetNumResColumnName(d, 0)\n");
  const CBlock* block = view->GetBlock();
  ASSERT_NE(block, nullptr);
  std::string header;
  double value = 0;
  ASSERT_TRUE(block->GetResultCell(1, 1, header, &value));
  std::string name;
  // Row 0 of the result cells holds the column names and columns count from 1, so cell (0, 1) is
  // what GetNumResColumnName(d, 1) returns. Line breaks in a name become spaces in the script's
  // text but underscores in the saved file, hence the two different replacements in this test.
  block->GetResultCell(0, 1, name);
  std::replace(name.begin(), name.end(), '\n', ' ');
  std::ostringstream first;
  // The leading 1 is the outcome of w > 0, and the two closing zeros are the cells asked for with
  // a row or column of 0, which give 0 and do not stop the script. A table of 2 columns and 50
  // rows would be traced as "3: 1 2 50 0 0".
  first << "3: 1 " << block->GetResultColumnCount() << " " << block->GetResultRowCount() << " 0 0";
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[0], first.str());
  EXPECT_EQ(out[1].substr(0, 3), "3: ");
  EXPECT_NE(out[1].find(name), std::string::npos) << out[1];
  // The closing 1 is the outcome of the comparison in the script: row 0 of the summary data holds
  // the column names, just as in the results table.
  EXPECT_EQ(out[2], "3: " + std::to_string(block->GetSummaryColumnCount()) + " 1");
  EXPECT_NE(out[3].find("GetNumResColumnName: column number should be a positive value."), std::string::npos)
      << out[3];
  // The saved table: a header line, then one line per data row.
  const std::string saved = ReadFile(results);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), block->GetResultRowCount());
  // The first field ends at the first tab, or at the line end when the table has a single column
  // and so no tab.
  EXPECT_EQ(saved.substr(0, saved.find('\t') == std::string::npos ? saved.find('\n') : saved.find('\t')),
            [&] {
              std::string h;
              block->GetResultCell(0, 1, h);
              std::replace(h.begin(), h.end(), '\n', '_');
              return h;
            }());
  EXPECT_FALSE(ReadFile(summary).empty());
  SaveArtifact(view->window(), "script_template_window.png");
}

// A fresh profile has the default template of every analysis type, written at
// start, and a script applies them by their names in the templates folder.
TEST_F(ScriptHostTest, AFreshProfileAppliesTheDefaultTemplates) {
  for (int type = 0; type < kAnalysisTypeCount; ++type) {
    const std::string path = TemplateDir() + "Default/" + GetAnalysisShortName(type) + ".qtp";
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  }
  const std::vector<std::string> out = Run("d = OpenDocument(\"" + m_Path + "\")\n"
                                           "Trace(ApplyTemplate(d, \"Default/Rate\") > 0)\n"
                                           "Trace(ApplyTemplate(d, \"Default/IIH\") > 0)\n"
                                           "Trace(ApplyTemplate(d, \"Default/Spectrum\") > 0)\n");
  ASSERT_EQ(out.size(), 3u) << ::testing::PrintToString(out);
  for (const std::string& line : out)
    EXPECT_EQ(line, "3: 1");
  ASSERT_NE(ActiveGraph(), nullptr);
  // The spectrum template, type 14, was applied last, so its window is the active one.
  EXPECT_EQ(ActiveGraph()->GetBlock()->m_Type, 14);
}

// A stored default template is kept; an outdated one of the spectrum type is
// written anew, and an unreadable one is replaced.
TEST_F(ScriptHostTest, DefaultTemplatesKeepWhatLoadsAndRenewWhatIsOutdated) {
  const std::string dir = TemplateDir() + "Default/";
  CQelDoc* doc = nullptr;
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  doc = m_App->GetActiveDoc();
  // Written over the Rate template already in the folder. The unusual name is the mark that tells,
  // after the second preparation, whether this file was kept or written anew.
  CBlock kept(DRect(1.25, 2.0, 7.25, 7.0), 0, 96.0);
  kept.SetFunction(0, doc);
  kept.m_Name = "Kept by the user";
  ASSERT_TRUE(kept.SaveTemplate((dir + "Rate.qtp").c_str(), 0, 0));
  CBlock outdated(DRect(1.25, 2.0, 7.25, 7.0), 14, 96.0);
  outdated.SetFunction(0, doc); // a spectrum template whose list is not the spectrum's
  ASSERT_TRUE(outdated.SaveTemplate((dir + "Spectrum.qtp").c_str(), 0, 0));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // templates are prepared.
  std::ofstream(dir + "Burst.qtp", std::ios::binary) << "not a template";
  m_Shown.clear();
  CBlock::PrepareDefaultTemplates(dir);
  // One block loads the three files in turn. For Burst.qtp the load itself is the main check: the
  // text written above is no template, so success means the file was replaced.
  CBlock check(DRect(1.0, 1.0, 7.5, 9.0), 0, 96.0);
  ASSERT_TRUE(check.LoadTemplateFile(dir + "Rate.qtp"));
  EXPECT_EQ(check.m_Name, "Kept by the user");
  ASSERT_TRUE(check.LoadTemplateFile(dir + "Spectrum.qtp"));
  EXPECT_FALSE(check.IsOutdatedSpectrumTemplate());
  ASSERT_TRUE(check.LoadTemplateFile(dir + "Burst.qtp"));
  EXPECT_FALSE(check.IsOutdatedBurstTemplate());
}

TEST_F(ScriptHostTest, ModifyTemplateOfAShortFileFailsAndLeavesIt) {
  const std::string path = TemplateDir() + "short.qtp";
  // Known bytes make the second half of the test possible: after the refused change the file must
  // still hold exactly these 64 characters, neither cut short nor rewritten.
  const std::string bytes(64, 'x');
  std::ofstream(path, std::ios::binary) << bytes;
  const std::vector<std::string> out = Run("d = OpenDocument(\"" + m_Path + "\")\nModifyTemplate(d, \"short\", \"Bin (sec)\", \"0.5\")\n");
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.back().find("ModifyTemplate: failed to modify the template."), std::string::npos) << out.back();
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(ScriptHostTest, DocumentBuiltinsGoThroughTheApplication) {
  const std::vector<std::string> out =
      Run("d = OpenDocument(\"" + m_Path + "\")\n"
          "Trace(d == GetActiveDocument(), GetDocTitle(d), GetVarCount(d, \"neuron\"))\n"
          "n = NewDocument(500)\n"
          "Trace(GetTimestampFrequency(n))\n"
          "CloseDocument(n)\n"
          "Trace(GetNumResNCols(d))\n");
  // Three lines are expected from two successful Trace calls and one error. Document d is still
  // valid after n is closed, so the last call gets as far as finding that d has no graph window,
  // and the error names that instead of an invalid document.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "3: 1 rec.qel 2");
  EXPECT_EQ(out[1], "3: 500");
  EXPECT_NE(out[2].find("GetNumResNCols: document has no graphics views."), std::string::npos) << out[2];
  EXPECT_EQ(m_App->m_RecalcOnSelectionChange, 1);
}

TEST_F(ScriptHostTest, AClosedDocumentIsRefusedAtOnceEvenWithUnsavedChanges) {
  const std::vector<std::string> out =
      Run("d = OpenDocument(\"" + m_Path + "\")\n"
          "Rename(d, GetVar(d, 1, \"all\"), \"renamed\")\n"
          "CloseDocument(d)\n"
          "GetVarSpikeCount(d, 0, \"all\")\n");
  // Rename and CloseDocument send nothing when they succeed, so the only line is the refusal of
  // the closed document. The rename is there to leave unsaved changes; the check on m_Shown then
  // proves that closing from a script asked no question about them.
  ASSERT_EQ(out.size(), 1u);
  // The document comes before the index in this built-in.
  EXPECT_NE(out[0].find("GetVarSpikeCount: document is not valid.\n"), std::string::npos) << out[0];
  EXPECT_TRUE(m_Shown.empty());
  // Objects released with deleteLater go only when their DeferredDelete event is delivered, which
  // processEvents outside a running event loop need not do. Sending those events here completes
  // the close before the active document is asked for.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
}

TEST_F(ScriptHostTest, RunScriptFindsFilesInTheScriptsFolderAndStopsTheTenthNesting) {
  std::string dir = GetCoreOptions().m_ScriptDir;
  if (dir.back() != '/')
    dir += '/';
  // Both files are closed at the end of their statements, so the runs below read them complete.
  // Scripts are named without the .qsc extension, and the error for a missing one shows the full
  // path that was tried.
  std::ofstream(dir + "child.qsc") << "Trace(\"child\")\nDisableRecalcOnSelChange()\n";
  std::ofstream(dir + "self.qsc") << "RunScript(\"self\")\n";
  std::vector<std::string> out = Run("RunScript(\"child\")\nRunScript(\"missing\")\n");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "3: child");
  EXPECT_NE(out[1].find("RunScript: script " + dir + "missing.qsc does not exist."), std::string::npos) << out[1];
  out = Run("RunScript(\"self\")\n");
  // The message is looked for in all the lines, because the outer runs may send lines of their own
  // after the innermost one is refused.
  EXPECT_NE(std::find_if(out.begin(), out.end(),
                         [](const std::string& line) { return line.find("Recursion is not supported.") != std::string::npos; }),
            out.end());
}

TEST_F(ScriptHostTest, ScriptsSayWhyAFifoIsNeitherRunNorWritten) {
  std::string dir = GetCoreOptions().m_ScriptDir;
  if (dir.back() != '/')
    dir += '/';
  // Opening a FIFO for reading normally blocks until something opens it for writing, so a careless
  // RunScript would hang here. The guard's Fired() tells afterwards whether the call had been
  // waiting, which turns a hang into a failed check.
  CFifoGuard script(dir + "pipe.qsc");
  ASSERT_TRUE(script.Made());
  std::vector<std::string> out = Run("RunScript(\"pipe\")\n");
  ASSERT_GE(out.size(), 1u);
  // Both sentences arrive as one editor entry with a line break inside, so the expected text spans
  // the break.
  EXPECT_NE(out[0].find("RunScript: Unable to open script file.\nUnable to open file " + script.Path() +
                        ": it is not a regular file."),
            std::string::npos)
      << out[0];
  EXPECT_FALSE(script.Fired()) << "RunScript waited for a writer of the FIFO";

  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  m_App->SelectAnalysis(m_App->GetActiveDoc(), 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->SaveBlock(TemplateDir() + "rates.qtp"));
  CFifoGuard results((m_Dir / "g.txt").string());
  ASSERT_TRUE(results.Made());
  out = Run("d = OpenDocument(\"" + m_Path + "\")\nw = ApplyTemplate(d, \"rates\")\nSaveNumResults(d, \"" +
            results.Path() + "\")\n");
  // The reason and the closing "SaveNumResults failed." may come as separate entries. They are
  // joined with line breaks so that each is found wherever it is, and no match can form across two
  // entries.
  std::string all;
  for (const std::string& line : out)
    all += line + "\n";
  // Nothing reads the FIFO: that, not its type, is why nothing was written.
  EXPECT_NE(all.find("Unable to save file " + results.Path() + ": it is a pipe that nothing reads."),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("SaveNumResults failed."), std::string::npos) << all;
  EXPECT_FALSE(results.Fired()) << "the save waited for a reader of the FIFO";
}

// Closes any dialog that waits for a person and remembers its title, so a
// script that would wait shows as a failure instead of a hang.
class CModalWatch {
public:
  // The timer also fires inside the nested event loop of a modal dialog, which is what lets it
  // close a box that blocks the script. Create the watch before the run and keep it until m_Seen
  // has been checked. The handler captures this, which is sound because the timer is a member and
  // its connection ends with it.
  CModalWatch() {
    QObject::connect(&m_Timer, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        m_Seen.push_back(modal->windowTitle().toStdString());
        modal->close();
      }
    });
    m_Timer.start(200);
  }
  std::vector<std::string> m_Seen;

private:
  QTimer m_Timer;
};

// Looks for a part of a line, not a whole one. With no lines the answer is false, so a check that
// something is absent also passes on an empty output.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The report of data repaired at the end of an editor run goes to the
// editor's output: no box waits, and the editor gets its run-done at once.
TEST_F(ScriptHostTest, TheDataReportOfAnEditorRunGoesToItsOutput) {
  CModalWatch watch;
  // The event in the document gets the time 1 s twice, which at 1000 ticks per second is tick 1000
  // repeated. Nothing complains at that moment; the data is checked when the run ends, and so the
  // report has to come from there.
  const std::vector<std::string> out = Run("d = NewDocument(1000)\n"
                                           "e = NewEvent(d, 0)\n"
                                           "AddTimestamp(e, 1)\n"
                                           "d.ev = e\n"
                                           "AddTimestamp(d.ev, 1)\n"
                                           "Trace(\"end of script\")\n");
  // The streamed front() is evaluated only when the expectation fails, and then the list has an
  // element. The same holds for the m_Shown checks in these tests.
  EXPECT_TRUE(watch.m_Seen.empty()) << watch.m_Seen.front();
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  EXPECT_TRUE(AnyLineHas(out, "repeats previous timestamp and will be removed")) << ::testing::PrintToString(out);
  EXPECT_TRUE(AnyLineHas(out, "end of script"));
  // Answering without boxes must end with the run, or questions meant for the person at the
  // program would be skipped afterwards.
  EXPECT_FALSE(m_App->IsUnattended());
}

// What a run appends to a document's variables in place stays as the run
// left it: a marker's timestamp its fields have no value for, a signal's
// value before its last fragment, a spike before the last one and repeated.
// The run made no variable: its end checks nothing and drops nothing.
TEST_F(ScriptHostTest, WhatARunAppendsInPlaceStaysAsTheRunLeftIt) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  // The fragments start at ticks 0 and 5000. The script later adds a value at 1 s, tick 1000,
  // which lies before the second start and is therefore out of order.
  auto* signal = new CPar("FP01", PAR_CONTINUOUS);
  signal->m_Value = 1000.0;
  signal->m_ADFactor = 1e-3;
  signal->m_Samples.assign(1002, 7);
  signal->m_Timestamps = {0, 5000};
  signal->m_Ends = {0, 500};
  signal->UpdateFragmentEndIndex();
  ParList added{signal};
  doc->AddVariables(added, 1);
  // Each field holds one string per timestamp, four of each. AddTimestamp adds only the time, so
  // the marker ends with 5 timestamps against 4 strings in both fields, a mismatch the end of the
  // run must leave alone.
  auto* marker = new CPar("Strobed", 1000.0, 0);
  marker->m_Timestamps = {1000, 2000, 3000, 4000};
  for (const char* name : {"code", "word"}) {
    auto* field = new CPar(name, PAR_TEXT);
    field->m_Strings = {"1", "2", "3", "4"};
    marker->m_SubValues.push_back(field);
  }
  doc->m_Markers.push_back(marker);
  // The marker was pushed straight into m_Markers, so the variable lists are brought up to date
  // before the scripts look variables up by name.
  doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  const size_t spikes = doc->FindVariable("steady")->m_Timestamps.size();
  // The checks find their variable again by name instead of keeping a pointer, which would dangle
  // if the run had dropped it. They return void because ASSERT macros need that; a failed ASSERT
  // leaves only its own check, and the next row still runs. The rows share one document, but each
  // changes a different variable.
  const struct {
    const char* script;
    std::function<void()> check;
  } rows[] = {
      {"AddTimestamp(doc.Strobed, 5)\n", [&] {
         CPar* strobed = doc->FindVariable("Strobed");
         ASSERT_NE(strobed, nullptr) << "the marker is gone";
         EXPECT_EQ(strobed->m_Timestamps.size(), 5u);
         ASSERT_EQ(strobed->m_SubValues.size(), 2u);
         EXPECT_EQ(strobed->m_SubValues[0]->m_Strings.size(), 4u);
         EXPECT_EQ(strobed->m_SubValues[1]->m_Strings.size(), 4u);
       }},
      {"AddContValue(doc.FP01, 1, 0.5)\n", [&] {
         CPar* fp = doc->FindVariable("FP01");
         ASSERT_NE(fp, nullptr) << "the signal is gone";
         EXPECT_EQ(fp->m_Samples.size(), 1003u);
         EXPECT_EQ(fp->m_Timestamps.size(), 3u);
       }},
      {"AddTimestamp(doc.steady, 0.25)\n", [&] {
         CPar* steady = doc->FindVariable("steady");
         ASSERT_NE(steady, nullptr);
         // The time 0.25 s is tick 250, which the train already has. The size grows by one if the
         // repeat is kept, and 250 stands at the back only if the train was not sorted again.
         ASSERT_EQ(steady->m_Timestamps.size(), spikes + 1) << "the repeat was dropped";
         EXPECT_EQ(steady->m_Timestamps.back(), 250) << "the spike was sorted in";
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.script);
    const std::vector<std::string> out = Run(std::string("doc = GetActiveDocument()\n") + r.script);
    EXPECT_TRUE(out.empty()) << ::testing::PrintToString(out);
    r.check();
    EXPECT_TRUE(m_App->IsValidDocument(doc));
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// The default templates written at start name no variable: applied to a
// recording, from a script or the menu, none says that its reference is
// missing.
TEST_F(ScriptHostTest, EveryDefaultTemplateAppliesWithoutAWordAboutItsReference) {
  // One run each: each says what it met on its own.
  for (int type = 0; type < kAnalysisTypeCount; ++type) {
    const std::string name = GetAnalysisShortName(type);
    const std::vector<std::string> out = Run("d = OpenDocument(\"" + m_Path + "\")\nTrace(\"" + name +
                                             "\", ApplyTemplate(d, \"Default/" + name + "\") > 0)\n");
    EXPECT_FALSE(AnyLineHas(out, "Unable to find variable")) << name << ": " << ::testing::PrintToString(out);
  }
  // Messages of a script run go to the editor lines checked above, those of the menu's way to
  // m_Shown. Both have to be looked at, because either one alone would miss half of the cases.
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  for (AnalysisType type : {AnalysisType::Crosscorrelogram, AnalysisType::PerieventHistogram}) {
    m_App->SelectAnalysis(doc, AnalysisTypeNumber(type));
    EXPECT_TRUE(m_Shown.empty()) << GetAnalysisShortName(AnalysisTypeNumber(type)) << ": " << m_Shown.front();
  }
}

TEST_F(ScriptHostTest, PrintGraphicsWithoutAPrinterSaysSoAndTheScriptGoesOn) {
  // No print server for this process, whatever the machine has.
  qputenv("CUPS_SERVER", QByteArray("/nonexistent/qel-test-cups.sock"));
  // A default printer can still be reported despite the setting above. The test then stops here,
  // since going on would print real pages.
  if (!QPrinterInfo::defaultPrinter().isNull())
    GTEST_SKIP() << "this machine has a default printer; the test needs one without";
  CQelDoc* doc = nullptr;
  CQelView* view = nullptr;
  OpenRateHistograms(doc, view);
  CModalWatch watch;
  const std::vector<std::string> out = Run("d = GetActiveDocument()\n"
                                           "x = PrintGraphics(d)\n"
                                           "Trace(\"after\", x)\n");
  EXPECT_TRUE(watch.m_Seen.empty()) << watch.m_Seen.front();
  EXPECT_TRUE(AnyLineHas(out, "Unable to print the graphics of rec.qel: there is no default printer."))
      << ::testing::PrintToString(out);
  ASSERT_FALSE(out.empty());
  // PrintGraphics returns 0 and does not end the script, so the line after it still runs. A failed
  // OpenDocument, in the next test, does end it.
  EXPECT_EQ(out.back(), "3: after 0");
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

TEST_F(ScriptHostTest, AFileOfUnknownTypeIsRefusedWithTheReasonInsteadOfAsked) {
  const std::string csv = (m_Dir / "cols.csv").string();
  std::ofstream(csv) << "a,b\n1,2\n";
  CModalWatch watch;
  // The second statement is a probe: its text may not appear, because the failed open has to stop
  // the script.
  const std::vector<std::string> out = Run("d = OpenDocument(\"" + csv + "\")\nTrace(\"not reached\")\n");
  EXPECT_TRUE(watch.m_Seen.empty()) << watch.m_Seen.front();
  EXPECT_TRUE(AnyLineHas(out, "Velmora cannot tell the type of the file " + csv +
                                  " from its extension; open it from the File menu to choose a type."))
      << ::testing::PrintToString(out);
  EXPECT_TRUE(AnyLineHas(out, "OpenDocument: failed to open document."));
  EXPECT_FALSE(AnyLineHas(out, "not reached"));
  EXPECT_FALSE(m_App->AnyDocumentOpen());
  EXPECT_TRUE(m_Shown.empty());
}

TEST_F(ScriptHostTest, ValuesFromOctaveThatAreNoTimeAreLeftOutAndSaid) {
  if (QStandardPaths::findExecutable(QStringLiteral("octave-cli")).isEmpty())
    GTEST_SKIP() << "octave-cli is not installed (Debian package octave); the Octave round trip is skipped";
  // 10 s at 40 kHz: the range of ticks ends at 53,687 s.
  const std::string path = (m_Dir / "fast.qel").string();
  {
    // The block destroys this document before the program opens the file, so what is tested comes
    // from the disk alone. Times are in ticks of 1/40000 s: 200000 is 5 s, and the end at 400000
    // is 10 s.
    CQelDoc doc;
    doc.m_TimestampFrequency = 40000.0;
    CPar* steady = Neuron("steady", {0, 200000, 399999});
    steady->m_Value = 40000.0;
    doc.m_Neurons.push_back(steady);
    doc.m_EndTick = 400000;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }
  ASSERT_TRUE(m_App->OpenDocumentFile(path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  // Taken before the run, because a value let through by mistake, such as 1e6 s, would move the
  // end of the document.
  const int32_t end = doc->m_EndTick;
  const std::vector<std::string> out = Run("d = GetActiveDocument()\n"
                                           "ExecuteMatlabCommand(\"x = [0.1 NaN Inf -1 1e6 2.5];\")\n"
                                           "GetVarFromMatlab(d, \"x\", 1)\n"
                                           "Trace(GetVarCount(d, \"neuron\"))\n");
  ASSERT_TRUE(m_App->IsValidDocument(doc));
  CPar* x = doc->FindVariable("x");
  ASSERT_NE(x, nullptr) << ::testing::PrintToString(out);
  // 0.1 s and 2.5 s times 40000 give ticks 4000 and 100000. NaN, Inf and -1 are no times, and 1e6
  // s would be tick 40,000,000,000, far above the 2,147,483,647 that an int32_t holds. That makes
  // the 4 of 6 in the message.
  EXPECT_EQ(x->m_Timestamps, (std::vector<int32_t>{4000, 100000}));
  // The document still ends where it did.
  EXPECT_EQ(doc->m_EndTick, end);
  EXPECT_LE(end, 400001);
  EXPECT_TRUE(AnyLineHas(out, "3:GetVarFromMatlab: 4 of the 6 values of 'x' are not times of the document (not a "
                              "number, infinite, negative or past its last tick) and were left out."))
      << ::testing::PrintToString(out);
  ASSERT_FALSE(out.empty());
  // The count of 2 is the recorded neuron plus x, and its being the last line shows that leaving
  // values out did not stop the script.
  EXPECT_EQ(out.back(), "3: 2");
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

} // namespace
