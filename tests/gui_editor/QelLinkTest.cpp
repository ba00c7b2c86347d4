// Qel's side of the editor link inside the test process: starting the
// editor, the frames it answers with, and peers that are refused.
#include "app/MainFrame.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "qtplatform/MessageBox.h"
#include "tests/support/EventWait.h"
#include "platform/Options.h"
#include "qtplatform/SrpChannel.h"
#include "scripting/EditorLink.h"
#include "tests/support/gui/StartedApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

class QelLinkTest : public StartedAppTest {
protected:
  void TearDown() override {
    m_Editor.reset();
    CSrpChannel::s_PeerUidReader = nullptr;
    StartedAppTest::TearDown();
  }
  void Connect() {
    m_Editor = std::make_unique<CSrpChannel>(m_App->EditorLinkPath());
    ASSERT_TRUE(m_Editor->IsOpen());
    m_Editor->m_OnFrame = [this](const SrpFrame& frame) { m_Frames.push_back(frame); };
  }
  void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Pumps until what is awaited has come, for minutes at most (a loaded machine
  // may take longer than a fixed pump), then a little more so that a frame
  // too many would arrive too (a check that only a wrong frame can fail).
  template <class Done>
  void PumpUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < kEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Pump(100);
  }
  // Every frame the editor sent before has been handled: the link reads an
  // editor's frames in order, so once the run of a script asked for after
  // them has ended, they are behind Qel. The run's own frames are dropped.
  void AfterFramesSent() {
    const auto before = static_cast<std::ptrdiff_t>(m_Frames.size());
    const auto ran = [&] { return Ended(std::vector<SrpFrame>(m_Frames.begin() + before, m_Frames.end())); };
    m_Editor->SendText(SRP_RUN_FILE, WriteScript("after-frames.qsc", "x = 1\n"));
    PumpUntil(ran);
    ASSERT_TRUE(ran()) << "the run sent after the frames ended";
    m_Frames.resize(static_cast<size_t>(before));
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const SrpFrame& f : m_Frames)
      codes.push_back(f.m_Code);
    return codes;
  }
  // Frames as "code text" lines, for comparing whole conversations.
  static std::vector<std::string> Lines(const std::vector<SrpFrame>& frames) {
    std::vector<std::string> lines;
    for (const SrpFrame& f : frames)
      lines.push_back(std::to_string(f.m_Code) + (f.m_Data.empty() ? "" : " " + SrpText(f)));
    return lines;
  }
  static bool Ended(const std::vector<SrpFrame>& frames) {
    return std::any_of(frames.begin(), frames.end(), [](const SrpFrame& f) { return f.m_Code == SRP_RUN_DONE; });
  }
  static std::string WriteScript(const std::string& name, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(GetCoreOptions().m_ScriptDir) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }
  // The editor announces itself as process pid and is the one Qel talks to.
  void ConnectAs(long pid) {
    Connect();
    m_Editor->SendText(SRP_EDITOR_STARTED, std::to_string(pid));
    PumpUntil([&] { return m_App->m_EditorWnd == pid; });
    ASSERT_EQ(m_App->m_EditorWnd, pid);
  }

  std::unique_ptr<CSrpChannel> m_Editor;
  std::vector<SrpFrame> m_Frames;
};

} // namespace

TEST_F(QelLinkTest, EditorStartedToRunGetsRunActiveWhenItAnnouncesItself) {
  Start();
  ASSERT_FALSE(m_App->EditorLinkPath().empty());
  std::string program;
  std::vector<std::string> args;
  m_App->m_StartEditorProcess = [&](const std::string& p, const std::vector<std::string>& a, int&) {
    program = p;
    args = a;
    return true;
  };
  m_App->StartScriptEditor("/s/a.qsc", 2);
  EXPECT_TRUE(program.ends_with("/QelScript")) << program;
  EXPECT_EQ(args, (std::vector<std::string>{"/s/a.qsc@" + std::to_string(::getpid())}));
  EXPECT_EQ(m_App->m_EditorRunPending, 1);

  Connect();
  m_Editor->SendText(SRP_EDITOR_STARTED, "777");
  PumpUntil([&] { return m_App->m_EditorWnd == 777 && !m_Frames.empty(); });
  EXPECT_EQ(m_App->m_EditorWnd, 777);
  EXPECT_EQ(m_App->m_EditorRunPending, 0);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{SRP_RUN_ACTIVE}));

  // With the editor known: exactly the frames of each mode.
  struct Case {
    std::string path;
    int mode;
    std::vector<int32_t> codes;
  } cases[] = {{"/s/b.qsc", 0, {SRP_OPEN_FILE}},
               {"/s/b.qsc", 2, {SRP_OPEN_FILE, SRP_RUN_ACTIVE}},
               {"", 0, {SRP_NEW_FILE}}};
  for (const Case& c : cases) {
    m_Frames.clear();
    m_App->StartScriptEditor(c.path, c.mode);
    PumpUntil([&] { return m_Frames.size() >= c.codes.size(); });
    EXPECT_EQ(Codes(), c.codes) << c.path << " " << c.mode;
  }

  // A second editor's goodbye leaves the link; our editor's ends it.
  m_Editor->SendText(SRP_EDITOR_CLOSED, "5");
  AfterFramesSent();
  EXPECT_EQ(m_App->m_EditorWnd, 777);
  m_Editor->SendText(SRP_EDITOR_CLOSED, "777");
  PumpUntil([&] { return m_App->m_EditorWnd == 0; });
  EXPECT_EQ(m_App->m_EditorWnd, 0);
}

TEST_F(QelLinkTest, EditorThatCannotStartSaysWhy) {
  Start();
  struct Case {
    int error;
    std::string text;
  } cases[] = {{2, "Unable to start Velmora Script Editor. Unable to find 'QelScript'"},
               {3, "Unable to start Velmora Script Editor. Path not found."},
               {5, "Unable to start Velmora Script Editor. Access to 'QelScript' is denied."},
               {0, "Unable to start Velmora Script Editor. Error = 0"}};
  for (const Case& c : cases) {
    m_Shown.clear();
    m_App->m_StartEditorProcess = [&](const std::string&, const std::vector<std::string>&, int& error) {
      error = c.error;
      return false;
    };
    m_App->StartScriptEditor("/s/a.qsc", 2);
    EXPECT_EQ(m_App->m_EditorRunPending, 0);
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0].text, c.text);
  }
}

TEST_F(QelLinkTest, PeerOfAnotherUserAndGarbledFramesChangeNothing) {
  Start();
  CSrpChannel::s_PeerUidReader = [](int, uid_t& uid) {
    uid = ::geteuid() + 1;
    return true;
  };
  {
    CSrpChannel stranger(m_App->EditorLinkPath());
    // The client side refuses a server of another user just the same.
    EXPECT_FALSE(stranger.IsOpen());
  }
  CSrpChannel::s_PeerUidReader = nullptr;
  Connect();
  m_Editor->Send(SRP_EDITOR_STARTED, "");       // no pid
  m_Editor->SendText(SRP_EDITOR_STARTED, "x1"); // not a number
  m_Editor->SendText(42, "777");
  AfterFramesSent();
  EXPECT_EQ(m_App->m_EditorWnd, 0);
  // A frame over 16 MB ends the connection: what follows is never read.
  QLocalSocket raw;
  raw.connectToServer(QString::fromStdString(m_App->EditorLinkPath()));
  ASSERT_TRUE(raw.waitForConnected(kEventWaitMs));
  const std::string bytes = std::string("\x01\0\0\0\x01\0\0\x01", 8) + EncodeSrpText(SRP_EDITOR_STARTED, "12");
  raw.write(bytes.data(), static_cast<qint64>(bytes.size()));
  raw.flush();
  PumpUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; });
  EXPECT_EQ(raw.state(), QLocalSocket::UnconnectedState);
  EXPECT_EQ(m_App->m_EditorWnd, 0);
  // The well-behaved editor is still heard.
  m_Editor->SendText(SRP_EDITOR_STARTED, "12");
  PumpUntil([&] { return m_App->m_EditorWnd == 12; });
  EXPECT_EQ(m_App->m_EditorWnd, 12);
  m_Editor->SendText(SRP_EDITOR_CLOSED, "12");
  PumpUntil([&] { return m_App->m_EditorWnd == 0; });
  EXPECT_EQ(m_App->m_EditorWnd, 0);
}

// An editor that was killed or crashed: its link closes without a goodbye,
// and the next New Script, Open Script or Edit starts a new editor.
TEST_F(QelLinkTest, AnEditorWhoseLinkClosedIsStartedAgain) {
  Start();
  std::vector<std::vector<std::string>> started;
  m_App->m_StartEditorProcess = [&](const std::string&, const std::vector<std::string>& args, int&) {
    started.push_back(args);
    return true;
  };
  ConnectAs(777);
  m_Editor.reset();
  PumpUntil([&] { return m_App->m_EditorWnd == 0; });
  EXPECT_EQ(m_App->m_EditorWnd, 0) << "Qel still points at the editor that is gone";

  const std::string pid = std::to_string(::getpid());
  m_App->StartScriptEditor("", 0);         // Script > New Script
  m_App->StartScriptEditor("/s/a.qsc", 0); // Open Script, and the pane's Edit
  m_App->StartScriptEditor("/s/b.qsc", 2); // the pane's Run in the editor
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"@" + pid}, {"/s/a.qsc@" + pid}, {"/s/b.qsc@" + pid}}));
  EXPECT_EQ(m_App->m_EditorRunPending, 1);
  EXPECT_TRUE(m_Shown.empty());
}

// A run the editor asked for while a dialog is open waits for the dialog;
// the editor's Stop drops it, the editor hears so, and it never runs.
TEST_F(QelLinkTest, StopDropsARunHeldUnderADialog) {
  Start();
  ConnectAs(777);
  const std::string marker = GetCoreOptions().m_ScriptDir + "/held-ran.txt";
  const std::string held =
      WriteScript("held.qsc", "f = OpenFile(\"" + marker + "\", \"w\")\nWriteLine(f, \"ran\")\nCloseFile(f)\n");
  const std::string next = WriteScript("next.qsc", "Trace(\"next\")\n");
  bool reached = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    m_Editor->SendText(SRP_RUN_FILE, held);
    PumpUntil([&] { return !m_Frames.empty(); });
    m_Editor->SendEmpty(SRP_STOP);
    PumpUntil([&] { return Ended(m_Frames); });
    reached = true;
    dialog->close();
  });
  QDialog dialog(m_App->MainFrame());
  dialog.exec();
  ASSERT_TRUE(reached);
  EXPECT_EQ(Lines(m_Frames), (std::vector<std::string>{"5 Velmora waits for a dialog to be closed; the script runs then.",
                                                        "5 The script was stopped before it ran.", "2"}));

  // What the editor runs next is its next script: the dropped one never comes.
  m_Frames.clear();
  m_Editor->SendText(SRP_RUN_FILE, next);
  PumpUntil([&] { return Ended(m_Frames); });
  EXPECT_EQ(Lines(m_Frames), (std::vector<std::string>{"3  next", "2"}));
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the stopped script ran after the dialog";
}

// Two editors: a second one that connects while the first one's script runs
// takes nothing of it. Each run's output, end and Stop belong to the editor
// that started it, and the second one's script runs after the first one's.
TEST_F(QelLinkTest, EachRunBelongsToTheEditorThatStartedIt) {
  Start();
  ConnectAs(701);
  const std::string go = GetCoreOptions().m_ScriptDir + "/go.txt";
  const std::string first = WriteScript("first.qsc", "Trace(\"first\")\nwhile GetFileCount(\"" + go +
                                                         "\") == 0\n   Sleep(20)\nend\nTrace(\"first goes on\")\n"
                                                         "while 1\n   Sleep(20)\nend\n");
  const std::string second = WriteScript("second.qsc", "Trace(\"second\")\n");
  std::unique_ptr<CSrpChannel> other;
  std::vector<SrpFrame> otherFrames;
  m_Editor->m_OnFrame = [&](const SrpFrame& frame) {
    m_Frames.push_back(frame);
    if (SrpText(frame) == " first" && !other) {
      // The second editor comes while the first one's script runs, and
      // stops and runs scripts of its own.
      other = std::make_unique<CSrpChannel>(m_App->EditorLinkPath());
      other->m_OnFrame = [&](const SrpFrame& f) { otherFrames.push_back(f); };
      other->SendText(SRP_EDITOR_STARTED, "702");
      other->SendEmpty(SRP_STOP);
      other->SendText(SRP_RUN_FILE, second);
    } else if (SrpText(frame) == " first goes on") {
      m_Editor->SendEmpty(SRP_STOP);
    }
  };
  // The first script goes on once Qel talks to the second editor.
  QTimer goOn;
  QObject::connect(&goOn, &QTimer::timeout, [&] {
    if (m_App->m_EditorWnd != 702)
      return;
    goOn.stop();
    std::ofstream(go) << "go";
  });
  goOn.start(10);
  m_Editor->SendText(SRP_RUN_FILE, first);
  PumpUntil([&] { return Ended(m_Frames) && Ended(otherFrames); });
  ASSERT_NE(other, nullptr) << "the first script did not start";
  EXPECT_EQ(Lines(m_Frames), (std::vector<std::string>{"3  first", "3  first goes on", "2"}));
  EXPECT_EQ(Lines(otherFrames), (std::vector<std::string>{"3  second", "2"}));
}

// A run a person starts from the Scripts pane without opening the editor
// shows its messages in Qel while an editor is open, and sends it nothing.
TEST_F(QelLinkTest, APaneRunShowsItsMessagesWhileAnEditorIsOpen) {
  Start();
  ConnectAs(777);
  const std::string script =
      WriteScript("fails.qsc", "Trace(\"pane\")\nd = OpenDocument(\"/nonexistent/none.plx\")\nTrace(\"after\")\n");
  m_App->StartScriptEditor(script, 1);
  PumpUntil([&] { return !m_Shown.empty() && !m_App->m_EditorScriptRunning; });
  std::string shown;
  for (const Shown& s : m_Shown)
    shown += s.text + "\n";
  EXPECT_NE(shown.find("Error in line 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("OpenDocument: failed to open document."), std::string::npos) << shown;
  EXPECT_TRUE(m_Frames.empty()) << Lines(m_Frames).front();
}

// A script over the editor link that applies a template Qel cannot use gets
// the reason as its error and no box opens beside it: the next script runs
// at once, with no word of a dialog to be closed.
TEST_F(QelLinkTest, ATemplateThatCannotBeAppliedOpensNoBoxAndTheNextRunGoesAtOnce) {
  Start();
  const std::string data = GetCoreOptions().m_ScriptDir + "/link.qel";
  {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    auto* var = new CPar("n1", 1000.0, 0);
    for (int32_t t = 0; t < 10000; t += 100)
      var->m_Timestamps.push_back(t);
    doc.m_Neurons.push_back(var);
    doc.m_EndTick = 10001;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(data), 1);
  }
  ASSERT_TRUE(m_App->OpenDocumentFile(data));
  const std::string templates = GetCoreOptions().m_TemplateDir;
  std::ofstream(templates + "/NotATemplate.qtp") << "not a template";
  ConnectAs(778);
  struct Case {
    const char* name;
    std::string call;
  };
  std::ofstream(templates + "/Empty.qtp");
  std::filesystem::create_directories(templates + "/AFolder.qtp");
  const Case cases[] = {
      {"a name no file has", "ApplyTemplate(doc, \"NoSuchTemplate\")"},
      {"the same name with its extension", "ApplyTemplate(doc, \"NoSuchTemplate.qtp\")"},
      {"a window number and a name no file has", "ApplyTemplateToWindow(doc, \"NoSuchTemplate\", 1)"},
      {"a window no document has", "ApplyTemplateToWindow(doc, \"NoSuchTemplate\", 77)"},
      {"a file that is no template", "ApplyTemplate(doc, \"NotATemplate\")"},
      {"an empty file", "ApplyTemplateToWindow(doc, \"Empty\", 1)"},
      {"the name of a folder", "ApplyTemplate(doc, \"AFolder\")"},
      {"a path outside the templates", "ApplyTemplate(doc, \"/nonexistent/x\")"},
      {"a template changed that no file has", "ModifyTemplate(doc, \"NoSuchTemplate\", \"Bin (sec)\", \"1\")"},
      {"a template changed that is no template", "ModifyTemplate(doc, \"NotATemplate\", \"Bin (sec)\", \"1\")"},
  };
  const std::string next = WriteScript("after.qsc", "Trace(\"next\")\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Frames.clear();
    m_Shown.clear();
    const std::string script = WriteScript("apply.qsc", "doc = GetActiveDocument()\n" + c.call + "\n");
    m_Editor->SendText(SRP_RUN_FILE, script);
    PumpUntil([&] { return Ended(m_Frames); });
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(IsModalLoopOpen());
    bool failed = false;
    for (const SrpFrame& f : m_Frames)
      failed = failed || f.m_Code >= SRP_ERROR_LINE_BASE;
    EXPECT_TRUE(failed) << "the run's error";
    m_Frames.clear();
    m_Editor->SendText(SRP_RUN_FILE, next);
    PumpUntil([&] { return Ended(m_Frames); });
    EXPECT_EQ(Lines(m_Frames), (std::vector<std::string>{"3  next", "2"}));
  }
}


// A run waits only while a caller waits for a dialog's or a menu's own loop
// to return. A list or a menu shown without a loop of its own (a combo
// box's list, a menu of the menu bar) holds nobody: the run goes at once. A
// menu's own loop holds it until the menu closes.
TEST_F(QelLinkTest, ARunWaitsOnlyForALoopThatHasNotReturned) {
  Start();
  ConnectAs(779);
  const std::string next = WriteScript("next.qsc", "Trace(\"next\")\n");
  const std::vector<std::string> atOnce = {"3  next", "2"};
  const std::string waits = "5 Velmora waits for a dialog to be closed; the script runs then.";
  // As in the program, the run is asked for from the main loop.
  const auto inMainLoop = [](const std::function<void()>& work) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      work();
      loop.quit();
    });
    loop.exec();
  };
  // The run's frames until it ends, or until it says that it waits.
  const auto run = [&] {
    m_Frames.clear();
    m_Editor->SendText(SRP_RUN_FILE, next);
    PumpUntil([&] { return Ended(m_Frames) || (!m_Frames.empty() && Lines(m_Frames).front() == waits); });
    return Lines(m_Frames);
  };
  QWidget window;
  window.resize(200, 100);
  window.show();
  auto* combo = new QComboBox(&window);
  combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
  combo->show();
  {
    SCOPED_TRACE("a combo box's list is open");
    inMainLoop([&] {
      combo->showPopup();
      ASSERT_NE(QApplication::activePopupWidget(), nullptr);
      EXPECT_EQ(run(), atOnce);
      combo->hidePopup();
    });
  }
  {
    SCOPED_TRACE("a menu shown without a loop of its own");
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    inMainLoop([&] {
      menu.popup(window.mapToGlobal(QPoint(10, 10)));
      ASSERT_EQ(QApplication::activePopupWidget(), &menu);
      EXPECT_EQ(run(), atOnce);
      menu.close();
    });
  }
  {
    SCOPED_TRACE("a menu's own loop");
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    std::vector<std::string> lines;
    inMainLoop([&] {
      QTimer::singleShot(0, &menu, [&] {
        m_Frames.clear();
        m_Editor->SendText(SRP_RUN_FILE, next);
        PumpUntil([&] { return !m_Frames.empty(); });
        EXPECT_FALSE(Ended(m_Frames)) << "the run went while the menu waited";
        menu.close();
      });
      menu.exec(window.mapToGlobal(QPoint(10, 10)));
      PumpUntil([&] { return Ended(m_Frames); });
      lines = Lines(m_Frames);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{waits, "3  next", "2"}));
  }
  // Whatever still waits is over: the run goes.
  m_Frames.clear();
  m_Editor->SendText(SRP_RUN_FILE, next);
  PumpUntil([&] { return Ended(m_Frames); });
}
