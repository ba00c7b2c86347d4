// Qel's side of the editor link inside the test process: starting the
// editor, the frames it answers with, and peers that are refused.
#include "qtplatform/SrpChannel.h"
#include "scripting/EditorLink.h"
#include "tests/support/gui/StartedApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <unistd.h>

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
  void Pump(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Pumps until what is awaited has come, for at most 10 s (a loaded machine
  // may take longer than a fixed pump), then a little more so that a frame
  // too many would arrive too.
  template <class Done>
  void PumpUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Pump(100);
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const SrpFrame& f : m_Frames)
      codes.push_back(f.m_Code);
    return codes;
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
  Pump();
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
  Pump();
  EXPECT_EQ(m_App->m_EditorWnd, 0);
  // A frame over 16 MB ends the connection: what follows is never read.
  QLocalSocket raw;
  raw.connectToServer(QString::fromStdString(m_App->EditorLinkPath()));
  ASSERT_TRUE(raw.waitForConnected(2000));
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
