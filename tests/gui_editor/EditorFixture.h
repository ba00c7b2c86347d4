/*
 * Runs a script editor inside the test process and shuts it down after each test. A test that
 * needs the link calls ListenAsQel before Start, so that the socket exists when the editor looks
 * for it; received frames then collect in m_Received while WaitForFrames processes events. The
 * editor's messages reach m_Messages through a static hook.
 */
#pragma once
// A started script editor with private settings, captured messages and, when
// asked for, a stand-in for Qel listening at the socket of a made-up process.
#include "app/EditorLinkServer.h"
#include "editor/EditorChildFrame.h"
#include "editor/EditorMainFrame.h"
#include "editor/PadView.h"
#include "editor/QelScriptApp.h"
#include "scripting/EditorLink.h"
#include "tests/support/EventWait.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    ResetGuiTestFolders();
    qelscript::CQelScriptApp::s_MessageHook = [this](const QString& text) {
      m_Messages.push_back(text.toStdString());
    };
  }
  // The editor shuts down while the fake Qel still listens, and the listener goes after it. The
  // hooks and pane settings are static and outlive the fixture: a message hook left set would call
  // into a destroyed object, and old settings would carry over into the next test.
  void TearDown() override {
    if (m_App) {
      for (qelscript::CChildFrame* frame : m_App->ScriptWindows())
        frame->Doc().SetModifiedFlag(false);
      m_App->MainFrame()->close();
      m_App->ExitInstance();
      m_App.reset();
    }
    m_Qel.reset();
    qelscript::CQelScriptApp::s_MessageHook = nullptr;
    qelscript::CQelScriptApp::s_SaveFileName = nullptr;
    qelscript::CPadView::s_Settings = {};
    qelscript::CPadOutView::s_Settings = {};
  }

  // A fake Qel at the socket of process pid; frames it receives are kept.
  void ListenAsQel(long pid) {
    const std::string folder =
        SrpLinkFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
    m_Qel = std::make_unique<CEditorLinkServer>();
    ASSERT_TRUE(m_Qel->Listen(SrpSocketPath(folder, pid)));
    m_Qel->m_OnFrame = [this](CSrpChannel* channel, const SrpFrame& frame) {
      m_QelChannel = channel;
      m_Received.push_back(frame);
    };
  }
  // The count is the total since the test began, not the number of new frames: with one frame
  // already kept, WaitForFrames(2) waits for one more.
  bool WaitForFrames(size_t count, int ms = kEventWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (m_Received.size() < count && timer.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_Received.size() >= count;
  }

  void Start(const std::string& argument) {
    m_App = std::make_unique<qelscript::CQelScriptApp>();
    ASSERT_TRUE(m_App->InitInstance({argument}));
    m_App->MainFrame()->resize(800, 600);
    QCoreApplication::processEvents();
  }
  qelscript::CChildFrame* Active() const { return m_App->ActiveScriptWindow(); }

  std::unique_ptr<qelscript::CQelScriptApp> m_App;
  std::unique_ptr<CEditorLinkServer> m_Qel;
  CSrpChannel* m_QelChannel = nullptr;
  std::vector<SrpFrame> m_Received;
  std::vector<std::string> m_Messages;
};
