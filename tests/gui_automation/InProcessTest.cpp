// The automation server inside a started application of this process, called
// through a second bus connection: calls that wait for a computation, texts
// shown to the user, and whatever a call throws.
#include "tests/gui_automation/AutomationFixture.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "app/AutomationServer.h"
#include "app/MainFrame.h"
#include "app/QelScriptHost.h"
#include "app/StartHandOff.h"
#include "platform/Helpers.h"
#include "platform/LogWriter.h"
#include "platform/MemoryStatus.h"
#include "platform/Options.h"
#include "platform/SafeFile.h"
#include "tests/io/NeuralynxFiles.h"
#include "tests/io/Spike2Files.h"
#include "tests/support/PlexonFiles.h"
#include "tests/support/gui/StartedApp.h"
#include "views/data/DataChildFrame.h"
#include "views/data/DataView.h"
#include "widgets/sheets/SheetModel.h"
#include "document/DocViews.h"
#include "document/QelDoc.h"
#include "document/Par.h"
#include "views/data/FileSumView.h"
#include "views/graph/QelView.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QTableView>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class InProcessTest : public StartedAppTest {
protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        << "run this program under dbus-run-session";
    Start(StartArguments());
    ASSERT_TRUE(m_App->m_Automation && m_App->m_Automation->IsRegistered());
    m_Client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("in-process-client")));
    ASSERT_TRUE(m_Client->isConnected());
    m_Dir = GuiTestRoot() + "/automation";
    QDir().mkpath(QString::fromStdString(m_Dir));
    m_Path = m_Dir + "/rec.qel";
    WriteRecording(m_Path, true);
  }
  void TearDown() override {
    m_Client.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("in-process-client"));
    StartedAppTest::TearDown();
  }

  virtual std::vector<std::string> StartArguments() const { return {"-nologo"}; }

  QDBusPendingCall Send(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(args);
    return m_Client->asyncCall(call, kEventWaitMs);
  }
  // Runs the event loop (the server lives on this thread) until the answer.
  static CallResult Wait(QDBusPendingCall pending, int ms = kEventWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pending.isFinished() && timer.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!pending.isFinished())
      return {QStringLiteral("no reply"), {}, {}};
    return ResultOf(pending.reply());
  }
  CallResult App(const QString& method, const QVariantList& args = {}) {
    return Wait(Send(QStringLiteral("/Application"), QStringLiteral("Qel.Application"), method, args));
  }
  CallResult Doc(const QString& path, const QString& method, const QVariantList& args = {}) {
    return Wait(Send(path, QStringLiteral("Qel.Document"), method, args));
  }
  // What was posted so far and the work queued for when Qel is idle have
  // been handled (windows closed, boxes that would come shown): work queued
  // from an event posted now runs after them.
  void Settle() {
    bool behind = false;
    QTimer::singleShot(0, [this, &behind] { m_App->RunWhenIdle([&behind] { behind = true; }); });
    QElapsedTimer waited;
    waited.start();
    while (!behind && waited.elapsed() < kEventWaitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(behind) << "the events and the work queued before were handled";
  }

  std::unique_ptr<QDBusConnection> m_Client;
  std::string m_Dir;
  std::string m_Path;
};

} // namespace

TEST_F(InProcessTest, ACallThatArrivesWhileAComputationRunsIsAnsweredAfterIt) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  // The server says when the call it holds for the computation has waited
  // its limit; the limit is the shortest, as only that it holds counts.
  CAutomationServer& server = *m_App->m_Automation;
  server.m_HoldLimitMs = 1;
  bool held = false;
  const QMetaObject::Connection heard = QObject::connect(
      &server, &CAutomationServer::CallHeldPastLimit,
      [&held](int holder) { held = held || holder == static_cast<int>(CAutomationServer::CallHolder::Calculation); });
  m_App->BeginBusy();
  QDBusPendingCall pending = Send(QStringLiteral("/Application"), QStringLiteral("Qel.Application"),
                                  QStringLiteral("GetActiveDocument"));
  QElapsedTimer timer;
  timer.start();
  while (!held && !pending.isFinished() && timer.elapsed() < kEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QObject::disconnect(heard);
  EXPECT_TRUE(held) << "the call arrived and waited for the computation";
  EXPECT_FALSE(pending.isFinished()) << "answered while the computation ran";
  m_App->EndBusy();
  const CallResult r = Wait(pending);
  ASSERT_TRUE(r.ok()) << r.message.toStdString();
  EXPECT_TRUE(PathValue(r).startsWith(QStringLiteral("/Document/")));
}

// A call held by a script or a computation past the time a dialog may hold
// one is not refused: it is carried out when they end, and the log says
// what it waited for.
TEST_F(InProcessTest, ACallHeldByAScriptOrAComputationIsCarriedOutWhenTheyEnd) {
  const std::string endless = m_Dir + "/endless.qsc";
  {
    QFile out(QString::fromStdString(endless));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("i = 0\nwhile 1\n  i = i + 1\nend\n");
  }
  using Holder = CAutomationServer::CallHolder;
  CAutomationServer& server = *m_App->m_Automation;
  server.m_HoldLimitMs = 200;
  for (const Holder holder : {Holder::Script, Holder::Calculation}) {
    SCOPED_TRACE(holder == Holder::Script ? "a script" : "a calculation");
    const auto end = [&] {
      if (holder == Holder::Script)
        m_App->StopAllScripts();
      else if (m_App->IsBusy())
        m_App->EndBusy();
    };
    int heard = -1;
    std::optional<QDBusPendingCall> pending;
    std::unique_ptr<QDBusPendingCallWatcher> watcher;
    const QMetaObject::Connection past = QObject::connect(&server, &CAutomationServer::CallHeldPastLimit, [&](int h) {
      heard = h;
      end();
    });
    // The call goes once the holder holds: inside the script's run.
    std::function<void()> send = [&] {
      if (holder == Holder::Script && !m_App->m_EditorScriptRunning) {
        QTimer::singleShot(10, send);
        return;
      }
      EXPECT_EQ(server.WhatHoldsCalls(), holder);
      pending = Send(QStringLiteral("/Application"), QStringLiteral("Qel.Application"),
                     QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)});
      // Where the call is answered while the holder runs on, the holder ends.
      watcher = std::make_unique<QDBusPendingCallWatcher>(*pending);
      QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, watcher.get(), [&] { end(); });
    };
    if (holder == Holder::Script)
      m_App->StartScriptEditor(endless, 1);
    else
      m_App->BeginBusy();
    QTimer::singleShot(0, send);
    QElapsedTimer waited;
    waited.start();
    while ((!pending || !pending->isFinished()) && waited.elapsed() < kEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(past);
    end();
    // Its signal may still be on its way: it must not reach the next case.
    watcher.reset();
    ASSERT_TRUE(pending.has_value()) << "the call was sent while the holder held";
    const CallResult r = Wait(*pending);
    EXPECT_TRUE(r.ok()) << r.error.toStdString() << ": " << r.message.toStdString();
    EXPECT_TRUE(PathValue(r).startsWith(QStringLiteral("/Document/")));
    EXPECT_EQ(heard, static_cast<int>(holder)) << "the call waited past the limit for what held it";
    EXPECT_TRUE(m_App->AnyDocumentOpen());
    m_App->CloseDocument(m_App->GetActiveDoc());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(CAutomationServer::HeldCallText(Holder::Dialog),
            "Velmora waits for a dialog to be closed; the call was not carried out.");
}

// The file of a second start: a relative path is refused, as OpenDocument
// refuses it; a hand-off that arrives after its sender stopped waiting (this
// Qel was stopped meanwhile) is not carried out, as the sender has opened
// the file itself.
TEST_F(InProcessTest, AHandOffIsCarriedOutOnlyAsItsSenderAskedIt) {
  const QString start = QString::fromLatin1(kStartHandOffPath);
  const QString face = QString::fromLatin1(kStartHandOffInterface);
  const CallResult relative = Wait(Send(start, face, QStringLiteral("OpenFile"), {QStringLiteral("rec.qel")}));
  EXPECT_EQ(relative.error, QStringLiteral("Qel.Error.Code1024"));
  EXPECT_EQ(relative.message.toStdString(),
            std::string("Qel.Start.OpenFile() -- failed to open 'rec.qel'. ") + kPathNotAbsolute);

  const std::string other = m_Dir + "/quiet.qel";
  WriteRecording(other, false);
  const CallResult late =
      Wait(Send(start, face, QStringLiteral("OpenFileBy"),
                {QString::fromStdString(m_Path), QVariant::fromValue(CStartHandOff::MonotonicMs() - 1)}));
  EXPECT_EQ(late.error, QStringLiteral("Qel.Error.Code1001")) << late.message.toStdString();
  // One in time: hand-offs open in the order they came.
  const CallResult timely =
      Wait(Send(start, face, QStringLiteral("OpenFileBy"),
                {QString::fromStdString(other), QVariant::fromValue(CStartHandOff::MonotonicMs() + 60000)}));
  EXPECT_TRUE(timely.ok()) << timely.message.toStdString();
  QElapsedTimer waited;
  waited.start();
  while (!m_App->AnyDocumentOpen() && waited.elapsed() < kEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(m_App->OpenDocuments().size(), 1u) << "the file handed in time opened, the late one did not";
  EXPECT_EQ(m_App->OpenDocuments().front()->GetPathName(), other);
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// The document of an Analysis Properties dialog, closed over the bus or by a
// script while the dialog waits: the close waits for the dialog and for what
// its OK started, the caller gets its answer, and Qel lives on. The dialog
// comes from the data window's analyses column or from the Analyses pane.
TEST_F(InProcessTest, ACloseUnderAnAnalysisDialogWaitsForTheDialog) {
  const std::string script = m_Dir + "/close.qsc";
  {
    QFile out(QString::fromStdString(script));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("d = GetActiveDocument()\nCloseDocument(d)\n");
  }
  enum class Road { DataWindowColumn, AnalysesPane };
  enum class Closer { Bus, Script };
  struct Case {
    Road road;
    Closer closer;
    bool ok;
  };
  std::vector<Case> cases;
  for (Road road : {Road::DataWindowColumn, Road::AnalysesPane})
    for (Closer closer : {Closer::Bus, Closer::Script})
      for (bool ok : {true, false})
        cases.push_back({road, closer, ok});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.road == Road::DataWindowColumn ? "analyses column" : "Analyses pane") +
                 (c.closer == Closer::Bus ? ", CloseDocument over the bus" : ", CloseDocument of a script") +
                 (c.ok ? ", OK" : ", Cancel"));
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    CQelDoc* doc = m_App->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    const QString path = PathValue(App(QStringLiteral("GetActiveDocument")));
    ASSERT_TRUE(path.startsWith(QStringLiteral("/Document/")));
    std::optional<QDBusPendingCall> pending;
    bool shown = false, held = false;
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dialog) {
      shown = true;
      // A while under the dialog, in which a close that does not wait for
      // it would close the document; only such a close fails the check.
      const auto lookAWhile = [&] {
        QTimer::singleShot(300, &dialog, [&] {
          held = m_App->IsValidDocument(doc) && (!pending || !pending->isFinished());
          if (&c == &cases.front())
            dialog.grab().save(QString::fromStdString(GuiTestOutputDir() + "/close_waits_for_the_dialog.png"));
          if (c.ok)
            dialog.accept();
          else
            dialog.reject();
        });
      };
      QTimer::singleShot(0, &dialog, [&] {
        if (c.closer == Closer::Script) {
          // Queued at once, before the while begins.
          m_App->StartScriptEditor(script, 1);
          lookAWhile();
          return;
        }
        pending = Send(path, QStringLiteral("Qel.Document"), QStringLiteral("CloseDocument"));
        // A property read sent after the close is answered under the dialog
        // once the close has reached the server: the while begins then.
        QDBusMessage get = QDBusMessage::createMethodCall(kService, QStringLiteral("/Application"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({QStringLiteral("Qel.Application"), QStringLiteral("Version")});
        auto* read = new QDBusPendingCallWatcher(m_Client->asyncCall(get, kEventWaitMs), &dialog);
        QObject::connect(read, &QDBusPendingCallWatcher::finished, &dialog, [&, read] {
          read->deleteLater();
          lookAWhile();
        });
      });
      return dialog.DoModal() ? 1 : 0;
    });
    if (c.road == Road::DataWindowColumn) {
      CFileSumView* sheet = nullptr;
      for (QMdiSubWindow* sub : m_App->MainFrame()->MdiArea()->subWindowList())
        if (auto* data = qobject_cast<CDataChildFrame*>(sub); data && data->Document() == doc)
          sheet = qobject_cast<CFileSumView*>(data->ActiveSheet());
      ASSERT_NE(sheet, nullptr);
      // Row 2 of the analyses column: Rate Histograms.
      EXPECT_TRUE(sheet->HandleCellClick(2, 6));
    } else {
      // What a double click in the Analyses pane does.
      m_App->SelectAnalysis(nullptr, 0);
    }
    CAnalysisSheetDlg::SetRunHook({});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(held) << "nothing closes the document under its dialog";
    if (pending) {
      const CallResult closed = Wait(*pending);
      EXPECT_TRUE(closed.ok()) << closed.message.toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    const auto open = [&] {
      return m_App->IsValidDocument(doc) || !m_App->MainFrame()->MdiArea()->subWindowList().isEmpty();
    };
    while (clock.elapsed() < kEventWaitMs && open()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(m_App->IsValidDocument(doc)) << "the close comes after the dialog";
    EXPECT_TRUE(m_App->MainFrame()->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(m_App->MainFrame()->isVisible());
  }
  // The interface answers on (that no document is open).
  EXPECT_NE(App(QStringLiteral("GetActiveDocument")).error, QStringLiteral("no reply"));
}

// A close that comes in the pass of the event loop in which the dialog
// closes, before its loop has returned to the dialog's caller (on a loaded
// machine the dialog's OK and the next events are handled together): it
// waits for the caller as it would under the open dialog, then closes the
// document it named with every window, the new graph window too.
TEST_F(InProcessTest, ACloseThatComesAsTheDialogClosesWaitsForTheDialogsCaller) {
  const std::string script = m_Dir + "/close.qsc";
  {
    QFile out(QString::fromStdString(script));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("d = GetActiveDocument()\nCloseDocument(d)\n");
  }
  enum class Closer { Bus, Script };
  struct Case {
    Closer closer;
    bool ok;
  };
  const Case cases[] = {{Closer::Bus, true}, {Closer::Bus, false}, {Closer::Script, true}, {Closer::Script, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.closer == Closer::Bus ? "CloseDocument over the bus" : "CloseDocument of a script") +
                 (c.ok ? ", OK" : ", Cancel"));
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    CQelDoc* doc = m_App->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    const QString path = PathValue(App(QStringLiteral("GetActiveDocument")));
    ASSERT_TRUE(path.startsWith(QStringLiteral("/Document/")));
    std::optional<QDBusPendingCall> pending;
    bool shown = false, heldAfterTheDialog = false;
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dialog) {
      shown = true;
      QTimer::singleShot(0, &dialog, [&] {
        if (c.ok)
          dialog.accept();
        else
          dialog.reject();
        // Closed, but its loop has not returned yet.
        heldAfterTheDialog = m_App->IsHoldingWork();
        if (c.closer == Closer::Bus)
          pending = Send(path, QStringLiteral("Qel.Document"), QStringLiteral("CloseDocument"));
        else
          m_App->StartScriptEditor(script, 1);
        // The rest of the loop's pass.
        QCoreApplication::processEvents();
      });
      return dialog.DoModal() ? 1 : 0;
    });
    m_App->SelectAnalysis(doc, 0);
    CAnalysisSheetDlg::SetRunHook({});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(heldAfterTheDialog) << "work is held until the loop of the closed dialog has returned";
    if (pending) {
      const CallResult closed = Wait(*pending);
      EXPECT_TRUE(closed.ok()) << closed.error.toStdString() << " " << closed.message.toStdString();
    }
    QElapsedTimer limit;
    limit.start();
    const auto open = [&] {
      return m_App->IsValidDocument(doc) || !m_App->MainFrame()->MdiArea()->subWindowList().isEmpty();
    };
    while (open() && limit.elapsed() < kEventWaitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_FALSE(m_App->IsValidDocument(doc)) << "waited for the held close to close the document";
    EXPECT_TRUE(m_App->MainFrame()->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(m_App->MainFrame()->isVisible());
  }
}

// A call held under a dialog the user leaves open answers before a caller
// would give up, with the reason, and is not carried out later.
TEST_F(InProcessTest, ACallHeldUnderADialogForLongAnswersWhyAndIsDropped) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  const QString path = PathValue(App(QStringLiteral("GetActiveDocument")));
  ASSERT_TRUE(path.startsWith(QStringLiteral("/Document/")));
  m_App->m_Automation->m_HoldLimitMs = 300;
  CallResult during;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    during = Wait(Send(path, QStringLiteral("Qel.Document"), QStringLiteral("CloseDocument")));
    dialog->reject();
  });
  QDialog dialog(m_App->MainFrame());
  dialog.exec();
  EXPECT_EQ(during.error, QStringLiteral("Qel.Error.Code1001"));
  EXPECT_EQ(during.message, QStringLiteral("Velmora waits for a dialog to be closed; the call was not carried out."));
  // A held call is carried out as work queued for when Qel is idle: work
  // queued after it runs after it.
  bool behind = false;
  m_App->RunWhenIdle([&behind] { behind = true; });
  QElapsedTimer clock;
  clock.start();
  while (!behind && clock.elapsed() < kEventWaitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ASSERT_TRUE(behind) << "the work queued after the held call ran";
  EXPECT_TRUE(m_App->IsValidDocument(doc)) << "the call was not carried out";
}

// A combo box's list left open runs no loop of its own, and nobody waits
// for its answer: a call sent meanwhile is carried out at once, and one
// that closes a document closes the list first.
TEST_F(InProcessTest, ACallSentWhileAComboBoxsListIsOpenIsCarriedOut) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  const QString path = PathValue(App(QStringLiteral("GetActiveDocument")));
  ASSERT_TRUE(path.startsWith(QStringLiteral("/Document/")));
  m_App->m_Automation->m_HoldLimitMs = 300;
  auto* combo = new QComboBox(m_App->MainFrame());
  combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
  m_App->MainFrame()->show();
  combo->show();
  combo->showPopup();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  const CallResult r = Wait(Send(path, QStringLiteral("Qel.Document"), QStringLiteral("CloseDocument")));
  EXPECT_TRUE(r.ok()) << r.error.toStdString() << ": " << r.message.toStdString();
  // The call ran at once, and closed the list before the document went:
  // a list open meanwhile may name it.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list stayed open over a document that closed";
  combo->hidePopup();
  QElapsedTimer limit;
  limit.start();
  while (m_App->IsValidDocument(doc) && limit.elapsed() < kEventWaitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_FALSE(m_App->IsValidDocument(doc)) << "the call was not carried out";
  delete combo;
}

// libdbus stops reading a connection while the calls it has handed out add
// up to 63 MB, and on a connection that QtDBus reads in a thread of its own
// it never reads again: the server raises the limit above the largest
// message the bus carries (128 MB), so one call of 63 MB or more cannot end
// the interface. (tools/large_automation_call.cpp sends such a call.)
TEST_F(InProcessTest, TheBusKeepsReadingCallsOf63MegabytesOrMore) {
  using GetMaxReceivedSize = long (*)(void* connection);
  auto* get = reinterpret_cast<GetMaxReceivedSize>(::dlsym(RTLD_DEFAULT, "dbus_connection_get_max_received_size"));
  ASSERT_NE(get, nullptr) << "libdbus offers the limit";
  void* connection = QDBusConnection::sessionBus().internalPointer();
  ASSERT_NE(connection, nullptr);
  EXPECT_GE(get(connection), 128L << 20);
}

TEST_F(InProcessTest, EchoShowsTheTextUnchanged) {
  ASSERT_TRUE(App(QStringLiteral("Echo"), {QStringLiteral("50% done\nnext")}).ok());
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "50% done\nnext");
}

// A script's writes to a pipe wait for its reader without holding the
// program: another program's property read is answered and a Stop ends the
// run with its box, whether the reader takes 20 bytes at every turn of the
// program's events or nothing. What the reader got is the start of what the
// script wrote. The wait for a stalled reader is made the tests' fail-safe
// limit, so only the Stop ends the write however slowly the machine runs.
TEST_F(InProcessTest, AWriteThatWaitsForItsReaderLeavesTheProgramAnswering) {
  std::string folder = GetCoreOptions().m_ScriptDir;
  if (folder.back() != '/')
    folder += '/';
  QDir().mkpath(QString::fromStdString(folder));
  const std::string fifo = m_Dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string line(100, 'x');
  {
    QFile script(QString::fromStdString(folder + "pipe.qsc"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QByteArray::fromStdString("h = OpenFile(\"" + fifo + "\", \"w\")\nfor i = 1 to 3000\n  WriteLine(h, \"" +
                                           line + "\")\nend\nCloseFile(h)\n"));
  }
  struct RestoreWait {
    ~RestoreWait() { CSafeFile::s_DirectWaitMs = CSafeFile::kDirectWaitMs; }
  } restoreWait;
  CSafeFile::s_DirectWaitMs = kEventWaitMs;
  for (const int pace : {20, 0}) {
    SCOPED_TRACE(pace ? "a reader of 20 bytes a turn" : "a reader that takes nothing");
    m_Shown.clear();
    const int end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(end, 0);
    std::string got;
    // The reader takes `pace` bytes at every turn of the program's events,
    // which go on only while the write waits. Once the script waits (the
    // pipe is full), a property is read over the bus; once it is answered,
    // the user stops the script.
    bool asked = false;
    bool answered = false;
    bool stopped = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      char bytes[64];
      if (pace > 0)
        if (const ssize_t n = ::read(end, bytes, static_cast<size_t>(pace)); n > 0)
          got.append(bytes, static_cast<size_t>(n));
      int unread = 0;
      if (!asked && ::ioctl(end, FIONREAD, &unread) == 0 && unread >= 60000) {
        asked = true;
        QDBusMessage get = QDBusMessage::createMethodCall(kService, QStringLiteral("/Application"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({QStringLiteral("Qel.Application"), QStringLiteral("Version")});
        auto* watcher = new QDBusPendingCallWatcher(m_Client->asyncCall(get, kEventWaitMs));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&, watcher] {
          answered = true;
          watcher->deleteLater();
          QTimer::singleShot(0, [&] {
            stopped = true;
            m_App->OnStopScript();
          });
        });
      }
    });
    poll.start();
    EXPECT_EQ(m_App->RunScriptFile("pipe.qsc"), 1);
    poll.stop();
    ::close(end);
    ASSERT_TRUE(asked) << "the script never filled the pipe";
    ASSERT_TRUE(answered) << "the property read was not answered while the write waited";
    ASSERT_TRUE(stopped) << "no Stop was sent";
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_NE(m_Shown[0].text.find("WriteLine: failed to write file. Error: the writing was stopped before the reader "
                                   "took all of the data."),
              std::string::npos)
        << m_Shown[0].text;
    std::string written;
    while (written.size() < got.size())
      written += line + "\n";
    EXPECT_EQ(got, written.substr(0, got.size()));
    if (pace > 0) {
      EXPECT_GT(got.size(), 0u);
    }
  }
}

// A text of a megabyte shows its start in a box of a few lines, laid out at
// once, and the next call is answered.
TEST_F(InProcessTest, EchoOfAMegabyteShowsItsStartInABoxOfAFewLines) {
  std::string big;
  for (int i = 0; big.size() < (1u << 20); ++i)
    big += "line " + std::to_string(i) + (i % 7 == 6 ? "\n" : " ");
  SetMessageBoxHook({});
  struct Restore {
    std::function<void()> hook;
    ~Restore() { hook(); }
  } restore{[this] {
    SetMessageBoxHook([this](int flags, const std::string& text) {
      m_Shown.push_back({flags, text});
      return m_Answer;
    });
  }};
  ASSERT_TRUE(App(QStringLiteral("Echo"), {QString::fromStdString(big)}).ok());
  QMessageBox* box = nullptr;
  QElapsedTimer clock;
  clock.start();
  while (!box && clock.elapsed() < kEventWaitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<QMessageBox*>(w); shown && shown->isVisible())
        box = shown;
  }
  ASSERT_NE(box, nullptr) << "no box came";
  const std::string text = box->text().toStdString();
  EXPECT_EQ(text, BoxText(big));
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), kBoxLines);
  EXPECT_EQ(text.compare(0, 100, big, 0, 100), 0);
  EXPECT_NE(text.find("more characters not shown]"), std::string::npos);
  const CallResult next = App(QStringLiteral("GetActiveDocument"));
  EXPECT_NE(next.error, QStringLiteral("no reply"));
  box->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(BoxText("50% done\nnext"), "50% done\nnext");
}

// Whatever a call meets is its answer: a failed save answers error 1001 with
// the reason at once, call after call, and no box waits on the screen.
TEST_F(InProcessTest, AFailedSaveAnswersWithItsReasonAndLeavesNoBox) {
  const QString doc = PathValue(App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)}));
  ASSERT_TRUE(doc.startsWith(QStringLiteral("/Document/")));
  // Real boxes; one that waits for the user in its own loop is closed
  // after a while and counted, as it held the reply behind it.
  SetMessageBoxHook({});
  int waitedOn = 0;
  QTimer rescue;
  QObject::connect(&rescue, &QTimer::timeout, [&waitedOn] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++waitedOn;
      modal->close();
    }
  });
  rescue.start(5000);
  for (int i = 0; i < 10; ++i) {
    const std::string target = "/nonexistent_dir/x" + std::to_string(i) + ".qel";
    const CallResult saved = Doc(doc, QStringLiteral("SaveDocumentAs"), {QString::fromStdString(target)});
    EXPECT_EQ(waitedOn, 0) << "a box waited for the user before the answer of save " << i;
    EXPECT_EQ(saved.error, QStringLiteral("Qel.Error.Code1001"));
    EXPECT_NE(saved.message.toStdString().find("Unable to open file " + target), std::string::npos)
        << saved.message.toStdString();
  }
  Settle();
  std::vector<std::string> boxes;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
      boxes.push_back(box->text().toStdString());
      box->close();
    }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  rescue.stop();
  // The interface answers on.
  EXPECT_TRUE(Doc(doc, QStringLiteral("GetDocTitle")).ok());
}

// Files that cannot be merged give the reason, and no document of part of them.
TEST_F(InProcessTest, AMergeOfFilesThatCannotBeMergedAnswersWithTheReason) {
  const std::string bad = m_Dir + "/garbage.plx";
  {
    QFile out(QString::fromStdString(bad));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(40, 'x'));
  }
  const CallResult merged =
      App(QStringLiteral("MergeFiles"), {QString::fromStdString(m_Path + "+" + bad), 1.0});
  EXPECT_EQ(merged.error, QStringLiteral("Qel.Error.Code1001")) << merged.message.toStdString();
  EXPECT_FALSE(merged.message.isEmpty());
  // Its windows close as windows do, through the event loop.
  Settle();
  EXPECT_FALSE(m_App->AnyDocumentOpen());
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// The default templates a fresh profile has apply over automation without a
// word about a reference they never named.
TEST_F(InProcessTest, EveryDefaultTemplateAppliesWithoutAMessage) {
  ASSERT_TRUE(PathValue(App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)}))
                  .startsWith(QStringLiteral("/Document/")));
  for (int type = 0; type < kAnalysisTypeCount; ++type) {
    const std::string name = std::string("Default/") + GetAnalysisShortName(type);
    // Some analyses refuse this recording (no continuous channel, no
    // epochs): that is their answer, but none is about a reference.
    const CallResult r = App(QStringLiteral("ApplyTemplate"), {QString::fromStdString(name)});
    EXPECT_EQ(r.message.toStdString().find("Unable to find variable"), std::string::npos)
        << name << ": " << r.message.toStdString();
    if (type <= 4) {
      EXPECT_TRUE(r.ok() && r.value.toInt() == 1) << name << ": " << r.message.toStdString();
    }
  }
  Settle();
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

TEST_F(InProcessTest, ATemplateThatIsNotAppliedAnswersWithTheReasonAndShowsNothing) {
  ASSERT_TRUE(PathValue(App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)}))
                  .startsWith(QStringLiteral("/Document/")));
  std::string folder = GetCoreOptions().m_TemplateDir;
  if (folder.back() != '/')
    folder += '/';
  {
    QFile broken(QString::fromStdString(folder + "broken.qtp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(300, 'x'));
  }
  struct Case {
    const char* name;
    std::string says;
  };
  const Case cases[] = {
      {"nothere", "Unable to open template '" + folder + "nothere.qtp'"},
      {"broken", "Unable to load the template file '" + folder + "broken.qtp'!"},
  };
  // Call after call: every answer carries the reason, and the user's
  // screen gets none of them.
  for (int i = 0; i < 3; ++i)
    for (const Case& c : cases) {
      const CallResult r = App(QStringLiteral("ApplyTemplate"), {QString::fromLatin1(c.name)});
      EXPECT_EQ(r.error, QStringLiteral("Qel.Error.Code1001")) << c.name;
      EXPECT_NE(r.message.toStdString().find(c.says), std::string::npos) << r.message.toStdString();
    }
  Settle();
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

TEST_F(InProcessTest, WhateverACallThrowsReachesTheClientAndNothingElse) {
  struct Case {
    std::function<void()> fault;
    const char* text;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {[] { throw std::bad_alloc(); }, "Not enough memory."},
      {[] { throw 42; }, "Unknown error."},
  };
  for (const Case& c : cases) {
    m_App->m_OpenDocument = [&c](const std::string&) -> bool {
      c.fault();
      return true;
    };
    const CallResult r = App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)});
    EXPECT_EQ(r.error, QStringLiteral("Qel.Error.Code1001"));
    EXPECT_EQ(r.message.toStdString(), c.text);
    EXPECT_FALSE(m_App->m_AutomationCallActive);
  }
  EXPECT_TRUE(m_Shown.empty());
  EXPECT_EQ(App(QStringLiteral("Sleep"), {0}).error, QString());
}

TEST_F(InProcessTest, AClosedDocumentsPathNeverAnswersForALaterOne) {
  const QString first = PathValue(App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)}));
  ASSERT_TRUE(first.startsWith(QStringLiteral("/Document/")));
  // Closed by the user, not by the client.
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(false);
  m_App->CloseDocument(doc);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ASSERT_FALSE(m_App->IsValidDocument(doc));
  const QString second = PathValue(App(QStringLiteral("NewDocument"), {1000.0}));
  ASSERT_TRUE(second.startsWith(QStringLiteral("/Document/")));
  EXPECT_NE(second, first);
  const CallResult stale = Doc(first, QStringLiteral("GetDocTitle"));
  EXPECT_EQ(stale.error, QStringLiteral("Qel.Error.Code2049"));
  EXPECT_EQ(stale.message.toStdString(), "Doc.GetDocTitle(): invalid document (document has been closed).");
  EXPECT_TRUE(Doc(second, QStringLiteral("GetDocTitle")).ok());
}

// A file a second start hands over opens while a combo box's list is open:
// nobody waits for that list.
TEST_F(InProcessTest, AFileHandedOverOpensWhileAComboBoxsListIsOpen) {
  QComboBox combo(m_App->MainFrame());
  combo.addItems({QStringLiteral("steady"), QStringLiteral("early")});
  combo.show();
  combo.showPopup();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  const CallResult r = Wait(Send(QString::fromLatin1(kStartHandOffPath), QString::fromLatin1(kStartHandOffInterface),
                                 QStringLiteral("OpenFileBy"),
                                 {QString::fromStdString(m_Path),
                                  QVariant::fromValue(CStartHandOff::MonotonicMs() + 60000)}));
  ASSERT_TRUE(r.ok()) << r.message.toStdString();
  const auto opened = [&] {
    for (const CQelDoc* doc : m_App->OpenDocuments())
      if (doc->GetPathName() == m_Path)
        return true;
    return false;
  };
  QElapsedTimer waited;
  waited.start();
  while (!opened() && waited.elapsed() < kEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(opened()) << "the handed file waited for the list";
  combo.hidePopup();
}

TEST_F(InProcessTest, AQelTheUserStartedStaysWhenItsClientLetsGo) {
  EXPECT_TRUE(m_App->m_Automation->IsUnderUserControl());
  ASSERT_TRUE(App(QStringLiteral("Sleep"), {-1000000}).ok());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  Settle();
  ASSERT_NE(m_App->MainFrame(), nullptr);
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
}

// Over automation, a file that a reader refuses answers 1001 with that
// reader's own message: the one a user opening it sees in a box, never the
// notice of an unexpected exception. One file per family of readers, each
// refused inside the part of its reader that guards against exceptions.
namespace {

struct RefusedFile {
  const char* family;
  const char* name;  // inside a folder of its own
  std::string bytes;
  const char* says;  // a part of the reader's message
};

void PrintTo(const RefusedFile& f, std::ostream* out) { *out << f.family; }

std::string Garbage(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s += static_cast<char>(0x41 + i % 23);
  return s;
}

const RefusedFile kRefusedFiles[] = {
    {"Plexon", "rec.plx", "PLEX" + std::string(96, '\0'), "File is too short to be a valid Plexon data file"},
    {"PlexonDdt", "rec.ddt", Garbage(600), "invalid number of channels"},
    {"PlexonSpk", "rec.spk", std::string("VER\0\xFF\xFF\0\0", 8) + Garbage(8), "Record 0: Invalid record length"},
    {"Neuralynx", "CSC1.ncs", Garbage(100), "is too short to be a valid Neuralynx data file"},
    {"Abf", "rec.abf", "ABF 1234", "ABF_ReadOpen function reported error"},
    {"Spike2", "rec.smr", Garbage(100), "File is too short to be a valid Spike-2 file."},
    // A 64-bit file's header is binary past its mark.
    {"Spike2x", "rec.smr", std::string("S64pl\0\x01", 7) + Garbage(600), "This is a 64-bit Spike2 file"},
    {"Spike2x64", "rec.smrx", std::string("S64pl\0\x01", 7) + Garbage(600), "This is a 64-bit Spike2 file"},
    {"Cyberkinetics", "rec.nev", "NEURALEV" + Garbage(40), ""},
    {"AlphaOmega", "rec.map", Garbage(40), ""},
    {"AlphaOmegaNda", "rec.nda", Garbage(40), ""},
    {"DataWave", "rec.uff", Garbage(40), ""},
    {"Datamax", "rec.001", Garbage(40), ""},
    {"Cortex", "rec.1", Garbage(10), "File is too short to be a valid Cortex data file"},
    {"TextPairs", "rec.txt", "a\tb\tc\n", ""},
    {"Stranger", "rec.str", Garbage(4000), "Invalid Stranger file."},
    {"Velmora", "rec.qel", Garbage(40), ""},
};

class ReaderMessageTest : public InProcessTest, public ::testing::WithParamInterface<RefusedFile> {};

} // namespace

TEST_P(ReaderMessageTest, OpenDocumentAnswersWithTheReadersOwnMessage) {
  const RefusedFile& f = GetParam();
  const std::string folder = m_Dir + "/" + f.family;
  QDir().mkpath(QString::fromStdString(folder));
  const std::string path = folder + "/" + f.name;
  {
    QFile out(QString::fromStdString(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.bytes.data(), static_cast<qint64>(f.bytes.size()));
  }
  // What the user sees.
  EXPECT_FALSE(m_App->OpenDocumentFile(path));
  ASSERT_FALSE(m_Shown.empty());
  const std::string shown = m_Shown.front().text;
  EXPECT_EQ(shown.find("Velmora encountered"), std::string::npos) << shown;
  EXPECT_NE(shown.find(f.says), std::string::npos) << shown;
  // Which of several files a caller opened or merged: the text says.
  EXPECT_NE(shown.find(f.name), std::string::npos) << shown;
  m_Shown.clear();

  // What the client gets.
  const CallResult r = App(QStringLiteral("OpenDocument"), {QString::fromStdString(path)});
  EXPECT_EQ(r.error, QStringLiteral("Qel.Error.Code1001"));
  EXPECT_EQ(r.message.toStdString(), shown);
  EXPECT_TRUE(m_Shown.empty());
  EXPECT_FALSE(m_App->m_AutomationCallActive);
  EXPECT_FALSE(m_App->AnyDocumentOpen());
}

INSTANTIATE_TEST_SUITE_P(EveryReaderFamily, ReaderMessageTest, ::testing::ValuesIn(kRefusedFiles),
                         [](const ::testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.family); });

// A template applied to a neuron and signals makes what it can (the
// neuron's histogram, the spectrogram of the signal at the first rate): the
// call answers that it was applied, and the note on what was left out
// neither fails it nor waits on the screen.
TEST_F(InProcessTest, ATemplateThatDidItsWorkAnswersSuccessBesideItsNote) {
  const std::string path = m_Dir + "/signal.qel";
  {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    auto* signal = new CPar("FP01", PAR_CONTINUOUS);
    signal->m_Value = 1000.0;
    signal->m_Timestamps = {0};
    signal->m_Ends = {0};
    signal->m_ADFactor = 1e-3;
    signal->m_Samples.assign(5000, 100);
    doc.m_Continuous.push_back(signal);
    // The same signal at half the rate.
    auto* slow = new CPar("FP02", PAR_CONTINUOUS);
    slow->m_Value = 1000.0;
    slow->SetSamplingRate(500.0);
    slow->m_Timestamps = {0};
    slow->m_Ends = {0};
    slow->m_ADFactor = 1e-3;
    slow->m_Samples.assign(2500, 100);
    doc.m_Continuous.push_back(slow);
    std::vector<int32_t> ticks;
    for (int32_t t = 0; t < 5000; t += 90)
      ticks.push_back(t);
    doc.m_Neurons.push_back(MakeNeuron("sig001a", ticks));
    doc.m_EndTick = 5000;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }
  ASSERT_TRUE(m_App->OpenDocumentFile(path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  for (CPar* var : doc->m_Neurons)
    var->m_Selected = 1;
  for (CPar* var : doc->m_Continuous)
    var->m_Selected = 1;
  doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  // The first makes a graph window, the second applies to it.
  const size_t windows = doc->GetViews().size();
  for (const char* name : {"Default/IIH", "Default/Spectrogram"}) {
    const CallResult r = App(QStringLiteral("ApplyTemplate"), {QString::fromLatin1(name)});
    EXPECT_TRUE(r.ok()) << name << ": " << r.error.toStdString() << " " << r.message.toStdString();
    EXPECT_EQ(r.value.toInt(), 1) << name;
    EXPECT_GT(doc->GetViews().size(), windows) << name;
  }
  Settle();
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// Opened by the user, a recording with a heart-rate channel shows a note of
// its own, not the report of repaired data.
TEST_F(InProcessTest, TheUserSeesAUnitNoteWithoutTheRepairHeading) {
  SmrTestFile smr;
  smr.channels.resize(1);
  smr.channels[0].kind = 1;
  smr.channels[0].title = "HR";
  smr.channels[0].physical = 9;
  smr.channels[0].units = "bpm";
  smr.channels[0].Samples(0, {60, 61, 62});
  const std::string path = m_Dir + "/heart.smr";
  smr.Build().WriteTo(path);
  ASSERT_TRUE(m_App->OpenDocumentFile(path));
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].flags & 0xF0, kIconInformation);
  EXPECT_EQ(m_Shown[0].text, "Notes on file " + path +
                                 ":\n\nWaveform channel HR_01_09 has the unit \"bpm\", which is not a unit of volts "
                                 "that Velmora knows; its samples are read as volts.");
}

// Opened by the user, a Neuralynx folder with an empty file shows the file
// left out as a note, not as repaired data.
TEST_F(InProcessTest, TheUserSeesALeftOutFileAsANote) {
  LynxFile csc;
  csc.header = "-SamplingFrequency 512\r\n";
  csc.Csc(0, 0, 512, 512);
  const std::string folder = m_Dir + "/lynx";
  std::filesystem::remove_all(folder);
  QDir().mkpath(QString::fromStdString(folder));
  const std::string path = folder + "/RACC1.ncs";
  csc.Build().WriteTo(path);
  CBinaryFileBuilder().WriteTo(folder + "/RACC9.ncs");
  ASSERT_TRUE(m_App->OpenDocumentFile(path));
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].flags & 0xF0, kIconInformation);
  EXPECT_EQ(m_Shown[0].text, "Notes on file " + path + ":\n\nFile RACC9.ncs is empty and is left out.");
}

// Where the application's message quotes more than 200 characters of a
// caller's text, whole or its start, the answer quotes 200 and "...".
TEST(CutCallerTexts, QuotesAtMost200CharactersOfEachCallerText) {
  const std::string folder = "/" + std::string(250, 'd');
  const std::string path = folder + "/x.qel";
  const std::string cut = path.substr(0, 200) + "...";
  std::string accents;
  for (int i = 0; i < 250; ++i)
    accents += "\xC3\xA9";
  const std::string dotted = "/" + std::string(199, 'p') + ".qel";
  struct Case {
    const char* what;
    std::string message;
    std::vector<std::string> callers;
    std::string expected;
  };
  const Case cases[] = {
      {"whole path", "Unable to open file " + path + ".", {path}, "Unable to open file " + cut + "."},
      {"twice", path + " and " + path, {path}, cut + " and " + cut},
      {"its folder", "No folder " + folder + ".", {path}, "No folder " + cut + "."},
      {"short text", "Unable to open file /a/b.qel.", {"/a/b.qel"}, "Unable to open file /a/b.qel."},
      {"already quoted", "failed to open '" + dotted.substr(0, 200) + "...'", {dotted},
       "failed to open '" + dotted.substr(0, 200) + "...'"},
      {"characters, not bytes", "file " + accents, {accents}, "file " + accents.substr(0, 400) + "..."},
      {"another text", "file " + path, {"/" + std::string(300, 'q')}, "file " + path},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CutCallerTexts(c.message, c.callers), c.expected) << c.what;
}

// A .plx file that does not fit the free memory is read without its
// waveforms and unsorted units: the open goes on, so a caller gets the
// document and the line on what was left out is a note, over D-Bus (on the
// error output) and in a script alike.
TEST_F(InProcessTest, AFileTooBigForMemoryOpensReducedBesideItsNote) {
  PlxTestFile f;
  f.dsp = {{"DSP001", 1, 20}};
  f.events = {{"Start", 3}};
  f.slow = {{"AD01", 1, 1000, 5, 1000}};
  f.Continuous(160, 1, {10, 11, 12, 13});
  f.Event(250, 3, 0);
  // Real blocks past two megabytes.
  for (int i = 0; i < 70000; ++i)
    f.Spike(2000 + i * 10, 1, i % 2, {1, 2, 3, 4, 5, 6, 7, 8});
  const std::string path = m_Dir + "/big.plx";
  f.Build().WriteTo(path);
  // 2 MB against a room of -40 MB: more than the room and its 40 MB of slack.
  SetMemoryStatusSource([] { return MemoryStatus{1000, -40, 0}; });
  struct Restore {
    ~Restore() { SetMemoryStatusSource({}); }
  } restore;
  const std::string note =
      "File is too big to fit into RAM.\nVelmora will try to import sorted timestamps, events and A/D data only.";

  ::testing::internal::CaptureStderr();
  const CallResult opened = App(QStringLiteral("OpenDocument"), {QString::fromStdString(path)});
  // The log is written by a thread of its own: all of it, first.
  ProgramLog().Finish(std::chrono::milliseconds(kEventWaitMs));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(opened.ok()) << opened.error.toStdString() << " " << opened.message.toStdString();
  const QString doc = PathValue(opened);
  EXPECT_TRUE(doc.startsWith(QStringLiteral("/Document/"))) << doc.toStdString();
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 1);
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarCount"), {QStringLiteral("continuous")}).value.toInt(), 1);
  // Each line of the note on the error output carries the program's name.
  EXPECT_NE(log.find("Velmora: File is too big to fit into RAM.\nVelmora: Velmora will try to import sorted "
                     "timestamps, events and A/D data only.\n"),
            std::string::npos)
      << log;
  CQelDoc* reduced = m_App->GetActiveDoc();
  ASSERT_NE(reduced, nullptr);
  EXPECT_TRUE(reduced->m_Waveforms.empty());
  reduced->SetModifiedFlag(false);
  m_App->CloseDocument(reduced);
  Settle();
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;

  // A script's OpenDocument of the same file: the same document, and the
  // note shown as a note.
  std::string folder = GetCoreOptions().m_ScriptDir;
  if (folder.back() != '/')
    folder += '/';
  QDir().mkpath(QString::fromStdString(folder));
  {
    QFile script(QString::fromStdString(folder + "reduced.qsc"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QByteArray::fromStdString("d = OpenDocument(\"" + path + "\")\n"));
  }
  EXPECT_EQ(m_App->RunScriptFile("reduced.qsc"), 1);
  CQelDoc* scripted = m_App->GetActiveDoc();
  ASSERT_NE(scripted, nullptr);
  EXPECT_EQ(scripted->GetPathName(), path);
  EXPECT_EQ(scripted->m_Neurons.size(), 1u);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, note);
  EXPECT_EQ(m_Shown[0].flags & 0xF0, kIconInformation);
}

// A merge that had to leave a file out (one the memory cannot hold) answers
// a failure that names the file, over D-Bus as to a script, and leaves no
// document holding the first file alone.
TEST_F(InProcessTest, AMergeThatLeftAFileOutSaysWhich) {
  const std::string small = m_Dir + "/small.qel";
  const std::string big = m_Dir + "/big.qel";
  for (const auto& [path, count] : {std::pair{small, 10}, std::pair{big, 300000}}) {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    std::vector<int32_t> ticks;
    for (int32_t t = 0; t < count; ++t)
      ticks.push_back(10 * t + 1);
    doc.m_Neurons.push_back(MakeNeuron("sig001a", ticks));
    doc.m_EndTick = 10 * count + 2;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }
  const size_t before = m_App->OpenDocuments().size();
  // 1.2 MB of timestamps in 1 MB of room.
  SetMemoryStatusSource([] { return MemoryStatus{1000, 1, 0}; });
  struct Restore {
    ~Restore() { SetMemoryStatusSource({}); }
  } restore;
  ::testing::internal::CaptureStderr();
  const CallResult merged = App(QStringLiteral("MergeFiles"), {QString::fromStdString(small + " + " + big), 1.0});
  // The log is written by a thread of its own: all of it, first.
  ProgramLog().Finish(std::chrono::milliseconds(kEventWaitMs));
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(merged.ok()) << PathValue(merged).toStdString() << " " << log;
  EXPECT_NE(merged.message.toStdString().find(big), std::string::npos) << merged.message.toStdString();
  Settle();
  EXPECT_EQ(m_App->OpenDocuments().size(), before);
  m_Shown.clear();
}

// A template whose analysis computes nothing for this document (nothing is
// selected) was still taken by a window: a caller gets its handle and the
// reason as a note on Qel's standard error, and a batch script goes on with
// the reason in its report; nothing waits on the screen.
TEST_F(InProcessTest, ATemplateWhoseAnalysisComputesNothingAnswersItsWindowBesideANote) {
  ASSERT_TRUE(PathValue(App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)}))
                  .startsWith(QStringLiteral("/Document/")));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  for (auto* list : {&doc->m_Neurons, &doc->m_Events, &doc->m_Intervals})
    for (CPar* var : *list)
      var->m_Selected = 0;
  doc->UpdateVariableLists(SELECT_FROM_FLAGS);
  const std::string refusal = "Rate Histograms: no variables are selected.";
  m_Shown.clear();
  // Qel's standard error, kept for the length of the call.
  const std::string log = m_Dir + "/stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  const CallResult r = App(QStringLiteral("ApplyTemplate"), {QStringLiteral("Default/Rate")});
  // The log is written by a thread of its own: all of it, first.
  ProgramLog().Finish(std::chrono::milliseconds(kEventWaitMs));
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  EXPECT_TRUE(r.ok()) << r.error.toStdString() << ": " << r.message.toStdString();
  EXPECT_EQ(r.value.toInt(), 1);
  std::string written;
  {
    QFile in(QString::fromStdString(log));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    written = in.readAll().toStdString();
  }
  EXPECT_NE(written.find("Velmora: " + refusal), std::string::npos) << written;

  // A script applies three templates and writes a mark at its end.
  const std::string mark = m_Dir + "/batch-done.txt";
  std::filesystem::remove(mark);
  std::string said;
  m_App->m_SendToEditor = [&said](int, const std::string& text) {
    said += text + "\n";
    return true;
  };
  m_App->RunScriptText("d = GetActiveDocument()\n"
                       "ApplyTemplate(d, \"Default/Rate\")\n"
                       "ApplyTemplate(d, \"Default/IIH\")\n"
                       "ApplyTemplate(d, \"Default/Auto\")\n"
                       "f = OpenFile(\"" + mark + "\", \"w\")\n"
                       "WriteLine(f, \"done\")\n"
                       "CloseFile(f)\n");
  m_App->m_SendToEditor = nullptr;
  EXPECT_TRUE(std::filesystem::exists(mark)) << "the script stopped: " << said;
  EXPECT_NE(said.find(refusal), std::string::npos) << said;
  EXPECT_EQ(said.find("failed to apply the template"), std::string::npos) << said;
  Settle();
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// A reader names a file without its folder: a name of 254 characters is
// cut at 200 in the answer as the whole path would be.
TEST_F(InProcessTest, AFileNameQuotedWithoutItsFolderIsCutToo) {
  const std::string name = std::string(250, 'n') + ".plx";
  const std::string path = m_Dir + "/" + name;
  {
    QFile empty(QString::fromStdString(path));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  const std::vector<std::pair<QString, QVariantList>> calls = {
      {QStringLiteral("OpenDocument"), {QString::fromStdString(path)}},
      {QStringLiteral("MergeFiles"), {QString::fromStdString(m_Path + "+" + path), 1.0}},
  };
  for (const auto& [method, args] : calls) {
    const CallResult r = App(method, args);
    const std::string message = r.message.toStdString();
    EXPECT_FALSE(r.ok()) << method.toStdString();
    EXPECT_FALSE(message.empty()) << method.toStdString();
    EXPECT_EQ(message.find(name.substr(0, 201)), std::string::npos) << method.toStdString() << ": " << message;
    EXPECT_LT(message.size(), 600u) << message;
  }
  Settle();
}

// A file the caller may not read: the answer gives the system's reason.
TEST_F(InProcessTest, AnUnreadableFileIsRefusedWithTheReason) {
  // In a folder every user may pass through.
  char folder[] = "/tmp/qel-locked-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  ASSERT_EQ(::chmod(folder, 0755), 0);
  const std::string locked = std::string(folder) + "/locked.qel";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(m_Path), QString::fromStdString(locked)));
  struct Remove {
    std::string folder, file;
    ~Remove() {
      ::unlink(file.c_str());
      ::rmdir(folder.c_str());
    }
  } remove{folder, locked};
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // Root reads any file: the calls are answered as another user would be.
  const bool root = ::geteuid() == 0;
  ASSERT_TRUE(!root || ::seteuid(65534) == 0);
  const CallResult opened = App(QStringLiteral("OpenDocument"), {QString::fromStdString(locked)});
  const CallResult merged = App(QStringLiteral("MergeFiles"), {QString::fromStdString(locked), 1.0});
  ASSERT_TRUE(!root || ::seteuid(0) == 0);
  EXPECT_EQ(opened.error, QStringLiteral("Qel.Error.Code1001"));
  EXPECT_EQ(opened.message.toStdString(), "Unable to open file " + locked + ": Permission denied.");
  EXPECT_EQ(merged.error, QStringLiteral("Qel.Error.Code1027"));
  EXPECT_EQ(merged.message.toStdString(),
            "Qel.MergeFiles() -- Unable to open file '" + locked + "'. Permission denied.");
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// A Qel started by another program (-Automation) shows no box from any
// road while no user has control: what it would say outside a call (a
// paint, a timer, a window's own box, a question) is in the log, a question
// takes the answer that chooses nothing, and the next call is answered at
// once.
namespace {

// The error output, while one stands, goes to a file the test reads.
class CLogCapture {
public:
  CLogCapture() {
    char name[] = "/tmp/qel-log-XXXXXX";
    m_File = ::mkstemp(name);
    ::unlink(name);
    std::fflush(stderr);
    m_Saved = ::dup(STDERR_FILENO);
    ::dup2(m_File, STDERR_FILENO);
  }
  ~CLogCapture() {
    ProgramLog().Finish(std::chrono::milliseconds(kEventWaitMs));
    ::dup2(m_Saved, STDERR_FILENO);
    ::close(m_Saved);
    ::close(m_File);
  }
  CLogCapture(const CLogCapture&) = delete;
  CLogCapture& operator=(const CLogCapture&) = delete;

  std::string Text() const {
    std::string text;
    char bytes[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(m_File, bytes, sizeof bytes, at);
      if (n <= 0)
        return text;
      text.append(bytes, static_cast<size_t>(n));
      at += n;
    }
  }
  // Runs the events until the log holds the text.
  std::string WaitFor(const std::string& text) const {
    QElapsedTimer waited;
    waited.start();
    std::string log = Text();
    while (log.find(text) == std::string::npos && waited.elapsed() < kEventWaitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      log = Text();
    }
    return log;
  }

private:
  int m_File = -1;
  int m_Saved = -1;
};

class StartedForAutomationTest : public InProcessTest {
protected:
  std::vector<std::string> StartArguments() const override { return {"-nologo", "-Automation"}; }
  // CloseAfterScript written by the client on the connection given.
  CallResult SetCloseAfterScript(int flag, QDBusConnection& client) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/Application"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Set"));
    call.setArguments({QStringLiteral("Qel.Application"), QStringLiteral("CloseAfterScript"),
                       QVariant::fromValue(QDBusVariant(flag))});
    return Wait(client.asyncCall(call, kEventWaitMs));
  }
  // Version as a client reads the property.
  int ReadVersion(QDBusConnection& client) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/Application"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call.setArguments({QStringLiteral("Qel.Application"), QStringLiteral("Version")});
    QDBusPendingCall pending = client.asyncCall(call, kEventWaitMs);
    QElapsedTimer timer;
    timer.start();
    while (!pending.isFinished() && timer.elapsed() < kEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
      return -1;
    return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toInt();
  }
  CallResult CallOn(QDBusConnection& client, const QString& method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/Application"), QStringLiteral("Qel.Application"), method);
    return Wait(client.asyncCall(call, kEventWaitMs));
  }
  // The texts of the boxes shown so far, once `count` have come or the wait
  // is over.
  std::vector<std::string> ShownTexts(size_t count) {
    QElapsedTimer waited;
    waited.start();
    while (m_Shown.size() < count && waited.elapsed() < kEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::vector<std::string> texts;
    for (const Shown& box : m_Shown)
      texts.push_back(box.text);
    return texts;
  }
  // The main window at the front, for the user's keys and clicks.
  void FrameToTheFront() {
    CMainFrame* frame = m_App->MainFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kEventWaitMs));
  }
public:
  // The first editable cell of the document's first sheet that shows a
  // variable's name.
  static QModelIndex NameCell(CQelDoc* doc, CFileSumView* sheet) {
    const QAbstractItemModel* model = sheet->Table()->model();
    for (int r = 0; r < model->rowCount(); ++r)
      for (int c = 0; c < model->columnCount(); ++c)
        if ((model->flags(model->index(r, c)) & Qt::ItemIsEditable) &&
            doc->FindVariable(model->index(r, c).data(Qt::EditRole).toString().toStdString()))
          return model->index(r, c);
    return {};
  }
  // The File Comment's cell of the document's first sheet.
  static QModelIndex CommentCell(CQelDoc*, CFileSumView* sheet) {
    return sheet->Model()->index(sheet->Model()->ModelRow(1), 1);
  }

protected:
  // Double-clicks the cell `cellOf` picks in the document's first sheet and
  // types `text` over what it holds, all through the main window, as the
  // user types; the cell's editor stays open.
  void TypeInTheSheet(CQelDoc* doc, const std::function<QModelIndex(CQelDoc*, CFileSumView*)>& cellOf,
                      const char* text) {
    CFileSumView* sheet = nullptr;
    for (QMdiSubWindow* sub : m_App->MainFrame()->MdiArea()->subWindowList())
      if (auto* data = qobject_cast<CDataChildFrame*>(sub); data && data->Document() == doc) {
        m_App->MainFrame()->MdiArea()->setActiveSubWindow(sub);
        sheet = qobject_cast<CFileSumView*>(data->ActiveSheet());
      }
    ASSERT_NE(sheet, nullptr);
    Settle();
    QTableView* table = sheet->Table();
    const QModelIndex cell = cellOf(doc, sheet);
    ASSERT_TRUE(cell.isValid() && (table->model()->flags(cell) & Qt::ItemIsEditable)) << "no cell to edit";
    table->scrollTo(cell);
    QWindow* window = m_App->MainFrame()->windowHandle();
    const QPoint at = table->viewport()->mapTo(m_App->MainFrame(), table->visualRect(cell).center());
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->viewport()->findChild<QLineEdit*>() != nullptr; }, kEventWaitMs))
        << "no editor opened on the cell";
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    for (const char* c = text; *c; ++c)
      QTest::keyClick(window, *c);
  }
  // Double-clicks the first name in the document's sheet, types the new
  // name over it and Enter, all through the main window, as the user types.
  void RenameInTheSheet(CQelDoc* doc, const char* newName) {
    TypeInTheSheet(doc, NameCell, newName);
    if (HasFatalFailure())
      return;
    QTest::keyClick(m_App->MainFrame()->windowHandle(), Qt::Key_Return);
    Settle();
    ASSERT_NE(doc->FindVariable(newName), nullptr) << "the rename reached the document";
  }
  // File > Exit as the user chooses it: Alt+F opens the File menu, X its
  // Exit.
  void ChooseFileExit() {
    QTest::keyClick(m_App->MainFrame()->windowHandle(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kEventWaitMs))
        << "the File menu did not open";
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
  }
  // Two recordings merged by the client: the merge leaves its document
  // modified.
  CQelDoc* MergeTwo() {
    const std::string second = m_Dir + "/second.qel";
    WriteRecording(second, false);
    const CallResult merged =
        App(QStringLiteral("MergeFiles"), {QString::fromStdString(m_Path + "+" + second), 1.0});
    EXPECT_TRUE(merged.ok()) << merged.message.toStdString();
    CQelDoc* doc = m_App->GetActiveDoc();
    EXPECT_TRUE(doc && doc->IsModified());
    return doc;
  }
};

} // namespace

TEST_F(StartedForAutomationTest, NoRoadShowsABoxAndTheNextCallIsAnswered) {
  ASSERT_TRUE(m_App->m_CmdInfo.m_RunAutomated);
  // A graph window whose next paint recalculates it.
  const CallResult opened = App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)});
  ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
  const CallResult applied = App(QStringLiteral("ApplyTemplate"), {QStringLiteral("Default/IIH")});
  ASSERT_TRUE(applied.ok()) << applied.message.toStdString();
  CQelView* graph = nullptr;
  for (IDocView* view : m_App->GetActiveDoc()->GetViews())
    graph = graph ? graph : dynamic_cast<CQelView*>(view);
  ASSERT_NE(graph, nullptr);
  int answer = -1;
  struct Road {
    const char* name;
    std::function<void()> raise;
    std::string logged;
    int answer; // of a question, else -1
  };
  const Road roads[] = {
      {"the recalculation refused at the next paint",
       [&] {
         SetMemoryStatusSource([] { return MemoryStatus{1000, 1, 0}; });
         graph->GetBlock()->m_NeedsRecalc = 1;
         graph->viewport()->update();
       },
       "Velmora: The analysis stopped: Not enough memory.\n", -1},
      {"a timer's message", [] { QTimer::singleShot(0, [] { ShowMessage("The timer's work failed."); }); },
       "Velmora: The timer's work failed.\n", -1},
      {"a question", [&] { QTimer::singleShot(0, [&] { answer = GetAppServices().AskYesNo("Go on?"); }); },
       "Velmora: Go on?\nVelmora: (Not asked: Velmora runs for another program, so the answer is No.)\n", kAnswerNo},
      {"a window's own box",
       [&] {
         QTimer::singleShot(0, [&] {
           answer = QelMessageBox(m_App->MainFrame(), int(kButtonsYesNoCancel) | int(kIconExclamation),
                                  "Save changes to rec.qel?");
         });
       },
       "Velmora: Save changes to rec.qel?\nVelmora: (Not asked: Velmora runs for another program, so the answer is "
       "Cancel.)\n",
       kAnswerCancel},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    answer = -1;
    std::string log;
    {
      CLogCapture capture;
      road.raise();
      log = capture.WaitFor(road.logged);
      SetMemoryStatusSource({});
      // The next call is answered, with no dialog in its way.
      const CallResult next = App(QStringLiteral("GetActiveDocument"));
      EXPECT_TRUE(next.ok()) << next.error.toStdString() << " " << next.message.toStdString();
    }
    EXPECT_NE(log.find(road.logged), std::string::npos) << log;
    EXPECT_EQ(answer, road.answer);
    EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    m_Shown.clear();
  }
}

// From the moment a user has the program (a client let go with
// CloseAfterScript at 0, or a user's second start handed it a file) every
// box shows as in a Qel the user started: the save question of File > Exit
// with a merged document, the questions of a deletion and of a template, a
// message from a timer, all raised by neither a call nor the user's input.
// Before it, also after the client wrote 0 and until it lets go, they go to
// the log with the answer that chooses nothing; a client that writes 1
// after takes nothing back.
TEST_F(StartedForAutomationTest, FromTheMomentAUserHasControlEveryBoxShows) {
  const std::string second = m_Dir + "/second.qel";
  WriteRecording(second, false);
  const CallResult merged =
      App(QStringLiteral("MergeFiles"), {QString::fromStdString(m_Path + "+" + second), 1.0});
  ASSERT_TRUE(merged.ok()) << merged.message.toStdString();
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsModified());
  const std::string title = doc->GetTitle();
  const auto setFlag = [this](int flag) {
    const CallResult r = Wait(Send(QStringLiteral("/Application"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("Set"),
                                   {QStringLiteral("Qel.Application"), QStringLiteral("CloseAfterScript"),
                                    QVariant::fromValue(QDBusVariant(flag))}));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
  };
  const std::string cut = m_Dir + "/cut.plx";
  {
    QFile out(QString::fromStdString(cut));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("PLEX") + QByteArray(96, '\0'));
  }
  const auto handOff = [this](const std::string& path) {
    const CallResult r = Wait(Send(QString::fromLatin1(kStartHandOffPath), QString::fromLatin1(kStartHandOffInterface),
                                   QStringLiteral("OpenFileBy"),
                                   {QString::fromStdString(path),
                                    QVariant::fromValue(CStartHandOff::MonotonicMs() + 60000)}));
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
  };
  // Who has the program, as each row leaves it.
  struct Control {
    const char* name;
    std::function<void()> take;
    bool user;
    bool handsAFile = false;
  };
  const std::string unreadable =
      "Unable to load file 'cut.plx':\n\nFile is too short to be a valid Plexon data file";
  const Control controls[] = {
      {"nobody: started for automation", [] {}, false},
      {"a client wrote CloseAfterScript 0 and works on", [&] { setFlag(0); }, false},
      {"the client let go with it at 0", [&] { ASSERT_TRUE(App(QStringLiteral("Release")).ok()); }, true},
      {"a client wrote 1 after that and let go",
       [&] {
         setFlag(1);
         ASSERT_TRUE(App(QStringLiteral("Release")).ok());
       },
       true},
      {"a user's second start handed a file", [&] { handOff(cut); }, true, true},
  };
  const std::string saveQuestion = "Save changes to " + title + "?";
  const std::string deletion = "Are you sure you want to delete variables corresponding to selected rows?";
  const std::string keep = "The template 'x.qtp' turns on:\n\n- Save 3D Matrix\n\nKeep these settings?";
  m_Answer = kAnswerCancel;
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    m_Shown.clear();
    std::string log;
    int deleteAnswer = -1;
    int keepAnswer = -1;
    {
      CLogCapture capture;
      control.take();
      // A hand-off's own message, once the file was looked at.
      if (control.handsAFile) {
        QElapsedTimer waited;
        waited.start();
        while (m_Shown.empty() && waited.elapsed() < kEventWaitMs)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(m_Shown.empty()) << "the handed file's message";
        EXPECT_EQ(m_Shown.front().text, unreadable);
        m_Shown.clear();
      }
      // File > Exit with the merged document open.
      m_App->MainFrame()->ExitAction()->trigger();
      deleteAnswer = GetAppServices().AskYesNo(deletion);
      keepAnswer = GetAppServices().AskYesNo(keep);
      QTimer::singleShot(0, [] { ShowMessage("The timer's work failed."); });
      log = control.user ? capture.Text() : capture.WaitFor("Velmora: The timer's work failed.\n");
      if (control.user) {
        QElapsedTimer waited;
        waited.start();
        while (m_Shown.size() < 4 && waited.elapsed() < kEventWaitMs)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      }
    }
    // The document stays either way: nobody said to leave it.
    EXPECT_TRUE(m_App->IsValidDocument(doc));
    EXPECT_TRUE(m_App->MainFrame()->isVisible());
    EXPECT_NE(deleteAnswer, kAnswerYes);
    EXPECT_NE(keepAnswer, kAnswerYes);
    if (control.user) {
      std::vector<std::string> shown;
      for (const Shown& box : m_Shown)
        shown.push_back(box.text);
      EXPECT_EQ(shown, (std::vector<std::string>{saveQuestion, deletion, keep, "The timer's work failed."}));
      EXPECT_EQ(log.find("Not asked"), std::string::npos) << log;
    } else {
      EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
      for (const std::string& text : {saveQuestion, deletion, std::string("Keep these settings?")})
        EXPECT_NE(log.find(text), std::string::npos) << log;
      EXPECT_NE(log.find("Velmora: (Not asked: Velmora runs for another program, so the answer is Cancel.)"),
                std::string::npos)
          << log;
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The next call is answered.
    const CallResult next = App(QStringLiteral("GetActiveDocument"));
    EXPECT_TRUE(next.ok()) << next.error.toStdString() << " " << next.message.toStdString();
    // A client still connected would keep the next row's boxes in the log
    // (ASecondClientsReleaseLeavesTheFirstClientsBatchNoBox): once the user
    // has the program, the client lets go after each call.
    if (control.user) {
      ASSERT_TRUE(App(QStringLiteral("Release")).ok());
    }
  }
}

// CloseAfterScript 0 takes effect when the client lets go: until then the
// client's own batch goes on as in a run nobody else has (a message raised
// by neither a call nor the user goes to the log, and the next call is
// answered); from its release the program is the user's and stays open.
TEST_F(StartedForAutomationTest, CloseAfterScriptZeroTakesEffectWhenTheClientLetsGo) {
  ASSERT_TRUE(SetCloseAfterScript(0, *m_Client).ok());
  EXPECT_EQ(m_App->Control().CloseAfterScript(), 0);
  {
    CLogCapture capture;
    QTimer::singleShot(0, [] { ShowMessage("The analysis stopped: Not enough memory."); });
    const std::string log = capture.WaitFor("Velmora: The analysis stopped: Not enough memory.\n");
    EXPECT_NE(log.find("Velmora: The analysis stopped: Not enough memory.\n"), std::string::npos) << log;
    const CallResult next = App(QStringLiteral("GetActiveDocument"));
    EXPECT_EQ(next.error, QStringLiteral("Qel.Error.Code1025")) << next.message.toStdString();
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(m_App->m_Automation->IsUnderUserControl());

  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  Settle();
  EXPECT_TRUE(m_App->m_Automation->IsUnderUserControl());
  ASSERT_NE(m_App->MainFrame(), nullptr);
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
  QTimer::singleShot(0, [] { ShowMessage("The timer's work failed."); });
  EXPECT_EQ(ShownTexts(1), std::vector<std::string>{"The timer's work failed."});
}

// One client lets go with CloseAfterScript at 0 while another still works:
// the program is the user's, but a message raised by neither a call nor the
// user's input waits in the log while the other client works (a box would
// hold its next call), and shows once it has gone. The other client writing
// 1 and letting go takes nothing back: the program stays.
TEST_F(StartedForAutomationTest, AClientThatWritesOneLaterTakesNothingBackFromTheUser) {
  QDBusConnection other =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("in-process-second-client"));
  ASSERT_TRUE(other.isConnected());
  struct Disconnect {
    ~Disconnect() { QDBusConnection::disconnectFromBus(QStringLiteral("in-process-second-client")); }
  } disconnect;
  EXPECT_EQ(CallOn(other, QStringLiteral("GetActiveDocument")).error, QStringLiteral("Qel.Error.Code1025"));
  ASSERT_TRUE(SetCloseAfterScript(0, *m_Client).ok());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  Settle();
  EXPECT_TRUE(m_App->m_Automation->IsUnderUserControl());
  ASSERT_TRUE(SetCloseAfterScript(1, other).ok());
  EXPECT_TRUE(m_App->m_Automation->IsUnderUserControl());
  {
    CLogCapture capture;
    QTimer::singleShot(0, [] { ShowMessage("The timer's work failed."); });
    const std::string log = capture.WaitFor("Velmora: The timer's work failed.\n");
    EXPECT_NE(log.find("Velmora: The timer's work failed.\n"), std::string::npos) << log;
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  ASSERT_TRUE(CallOn(other, QStringLiteral("Release")).ok());
  EXPECT_EQ(ShownTexts(1), std::vector<std::string>{"The timer's work failed."});
  Settle();
  ASSERT_NE(m_App->MainFrame(), nullptr);
  EXPECT_TRUE(m_App->MainFrame()->isVisible()) << "the user's program closed as its last client let go";
  EXPECT_TRUE(m_App->m_Automation->IsUnderUserControl());
}

// A client merged files and keeps CloseAfterScript at 1; meanwhile the user
// renamed a variable of the merged document in its sheet. The user's own
// File > Exit asks while the client holds the run, and so does the client's
// last release: the edit is not closed away unasked, and the question
// leaves the run to the user (Cancel keeps it open).
TEST_F(StartedForAutomationTest, ADocumentTheUserChangedIsAskedAboutAndTheRunIsTheUsers) {
  CQelDoc* doc = MergeTwo();
  ASSERT_NE(doc, nullptr);
  const std::string question = "Save changes to " + doc->GetTitle() + "?";
  FrameToTheFront();
  RenameInTheSheet(doc, "renamed");
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  m_Answer = kAnswerCancel;
  // File > Exit by its keys, while the client holds the run.
  ChooseFileExit();
  EXPECT_EQ(ShownTexts(1), std::vector<std::string>{question});
  EXPECT_TRUE(m_App->IsValidDocument(doc));
  EXPECT_FALSE(m_App->m_Automation->IsUnderUserControl());
  m_Shown.clear();
  // The client lets go.
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  Settle();
  EXPECT_EQ(ShownTexts(1), std::vector<std::string>{question});
  EXPECT_TRUE(m_App->IsValidDocument(doc));
  ASSERT_NE(m_App->MainFrame(), nullptr);
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
  EXPECT_TRUE(m_App->m_Automation->IsUnderUserControl());
  EXPECT_TRUE(m_App->MainFrame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/release_asks_user.png")));
}

// The clients' own merge, which no input of the user changed, still closes
// unasked at the last release, and the run ends: a user's click on its
// window changes nothing.
TEST_F(StartedForAutomationTest, TheClientsOwnDocumentClosesUnaskedAtTheLastRelease) {
  CQelDoc* doc = MergeTwo();
  ASSERT_NE(doc, nullptr);
  FrameToTheFront();
  QTest::mouseClick(m_App->MainFrame()->windowHandle(), Qt::LeftButton, {},
                    m_App->MainFrame()->rect().center());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  QElapsedTimer waited;
  waited.start();
  while (m_App->MainFrame()->isVisible() && waited.elapsed() < kEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(m_App->MainFrame()->isVisible());
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// The user has the File menu open over the document at work when a second
// start hands over a file. What the user picks in that menu acts on the
// document the menu was opened over: File > Close closes it, and the handed
// file opens once the menu has closed, and stays.
TEST_F(InProcessTest, AFileHandedOverWaitsForTheOpenFileMenuWhoseCloseActsOnTheUsersDocument) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  Settle();
  ASSERT_NE(m_App->GetActiveDoc(), nullptr);
  const std::string handed = m_Dir + "/handed.qel";
  WriteRecording(handed, true);
  const auto isOpen = [&](const std::string& path) {
    for (const CQelDoc* doc : m_App->OpenDocuments())
      if (doc->GetPathName() == path)
        return true;
    return false;
  };
  CMainFrame* frame = m_App->MainFrame();
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kEventWaitMs));
  // Alt+F as the user opens the File menu.
  QTest::keyClick(frame->windowHandle(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kEventWaitMs))
      << "the File menu did not open";
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* close = nullptr;
  for (QAction* a : menu->actions())
    if (a->data().toInt() == ID_FILE_CLOSE)
      close = a;
  ASSERT_NE(close, nullptr);
  const CallResult r = Wait(Send(QString::fromLatin1(kStartHandOffPath), QString::fromLatin1(kStartHandOffInterface),
                                 QStringLiteral("OpenFileBy"),
                                 {QString::fromStdString(handed),
                                  QVariant::fromValue(CStartHandOff::MonotonicMs() + 60000)}));
  ASSERT_TRUE(r.ok()) << r.message.toStdString();
  // The hand-off's first look for a free moment has been made.
  Settle();
  const bool openedUnderTheMenu = isOpen(handed);
  ASSERT_TRUE(menu && menu->isVisible()) << "the user's menu closed under the pointer";
  QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(close).center());
  // The handed file comes once the menu is done with (unless it came before).
  ASSERT_TRUE(QTest::qWaitFor([&] { return openedUnderTheMenu || isOpen(handed); }, kEventWaitMs));
  Settle();
  EXPECT_FALSE(openedUnderTheMenu) << "the handed file opened under the user's open menu";
  EXPECT_FALSE(isOpen(m_Path)) << "File > Close left the document the user was on";
  EXPECT_TRUE(isOpen(handed)) << "File > Close, picked before the file came, closed the handed file";
}

namespace {

// The user's edits of the data in a clients' document, each as the user's
// keys reach the main window, and the clients' last release after them.
class UsersEditTest : public StartedForAutomationTest {
protected:
  // The document's Timestamps sheet at the front, its table with the keys.
  CDataView* TimestampsOf(CQelDoc* doc) {
    CDataChildFrame* data = nullptr;
    for (QMdiSubWindow* sub : m_App->MainFrame()->MdiArea()->subWindowList())
      if (auto* frame = qobject_cast<CDataChildFrame*>(sub); frame && frame->Document() == doc)
        data = frame;
    if (!data)
      return nullptr;
    m_App->MainFrame()->MdiArea()->setActiveSubWindow(data);
    data->TabWindow()->setCurrentIndex(1);
    Settle();
    auto* sheet = qobject_cast<CDataView*>(data->Sheet(1));
    if (sheet) {
      sheet->Table()->setFocus();
      Settle();
    }
    return sheet;
  }
  static QModelIndex At(CSheetView* sheet, int row, int col) {
    return sheet->Model()->index(sheet->Model()->ModelRow(row), col - 1);
  }
  // The merge at the last release after the edit: asked about, Cancel
  // keeps it and the program, and the run is the user's.
  void ExpectAskedAtTheRelease(CQelDoc* doc) {
    const std::string question = "Save changes to " + doc->GetTitle() + "?";
    m_Answer = kAnswerCancel;
    m_Shown.clear();
    ASSERT_TRUE(App(QStringLiteral("Release")).ok());
    // The question comes, or the run ends without it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_Shown.empty() || !m_App->MainFrame()->isVisible(); }, kEventWaitMs));
    EXPECT_EQ(ShownTexts(0), std::vector<std::string>{question}) << "closed unasked";
    Settle();
    EXPECT_TRUE(m_App->IsValidDocument(doc)) << "the user's edit was closed unasked";
    ASSERT_NE(m_App->MainFrame(), nullptr);
    EXPECT_TRUE(m_App->MainFrame()->isVisible());
    EXPECT_TRUE(m_App->m_Automation->IsUnderUserControl());
  }
  // The focus goes to another program's window as the window system moves
  // it (Alt+Tab, a click on that window): no key or click of Qel's ends an
  // open edit; the window that had the focus only hears that it lost it.
  void FocusToAnotherWindow(QWindow& other) {
    other.setGeometry(40, 40, 200, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &other; }, kEventWaitMs))
        << "the other window never got the focus";
    Settle();
  }
};

} // namespace

// A merged document, modified already: the user cuts timestamps in its
// Timestamps sheet with Ctrl+X. Nothing but values changed; the document is
// the user's, and the clients' release asks about it.
TEST_F(UsersEditTest, ACutInTheTimestampsSheetIsAskedAboutAtTheRelease) {
  CQelDoc* doc = MergeTwo();
  ASSERT_NE(doc, nullptr);
  FrameToTheFront();
  CDataView* sheet = TimestampsOf(doc);
  ASSERT_NE(sheet, nullptr);
  CPar* first = doc->m_TimestampVars.empty() ? nullptr : doc->m_TimestampVars.front();
  ASSERT_NE(first, nullptr);
  const size_t before = first->m_Timestamps.size();
  ASSERT_GE(before, 6u);
  sheet->Table()->selectionModel()->select(QItemSelection(At(sheet, 2, 1), At(sheet, 6, 1)),
                                           QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(m_App->MainFrame()->windowHandle(), Qt::Key_X, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(first->m_Timestamps.size(), before - 5) << "the cut reached the document";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  ExpectAskedAtTheRelease(doc);
}

// The same with a value pasted into the sheet (Ctrl+V): a timestamp more.
TEST_F(UsersEditTest, APasteInAMergedDocumentIsAskedAboutAtTheRelease) {
  CQelDoc* doc = MergeTwo();
  ASSERT_NE(doc, nullptr);
  FrameToTheFront();
  CDataView* sheet = TimestampsOf(doc);
  ASSERT_NE(sheet, nullptr);
  CPar* first = doc->m_TimestampVars.empty() ? nullptr : doc->m_TimestampVars.front();
  ASSERT_NE(first, nullptr);
  const size_t before = first->m_Timestamps.size();
  QApplication::clipboard()->setText(QStringLiteral("1000.5"));
  sheet->Table()->setCurrentIndex(At(sheet, 2, 1));
  QTest::keyClick(m_App->MainFrame()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(first->m_Timestamps.size(), before + 1) << "the paste reached the document";
  ExpectAskedAtTheRelease(doc);
}

// A name or the File Comment typed over in the merge's sheet and left
// without Enter as the focus goes to another program's window: the sheet
// commits it as the window system takes the focus away, whatever event that
// is. Made outside a client's call, the change makes the document the
// user's: the clients' release asks about it.
struct FocusOutEdit {
  const char* what;
  QModelIndex (*cellOf)(CQelDoc*, CFileSumView*);
  const char* typed;
  bool (*reached)(CQelDoc*, const char*);
};

class FocusOutEditTest : public UsersEditTest, public ::testing::WithParamInterface<FocusOutEdit> {};

TEST_P(FocusOutEditTest, AnEditLeftByTheFocusGoingToAnotherWindowIsAskedAboutAtTheRelease) {
  const FocusOutEdit& edit = GetParam();
  CQelDoc* doc = MergeTwo();
  ASSERT_NE(doc, nullptr);
  FrameToTheFront();
  TypeInTheSheet(doc, edit.cellOf, edit.typed);
  if (HasFatalFailure())
    return;
  ASSERT_FALSE(edit.reached(doc, edit.typed)) << "committed before the focus went";
  QWindow other;
  FocusToAnotherWindow(other);
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(edit.reached(doc, edit.typed)) << "the sheet did not commit as the focus went";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  ExpectAskedAtTheRelease(doc);
}

INSTANTIATE_TEST_SUITE_P(
    SheetCells, FocusOutEditTest,
    ::testing::Values(FocusOutEdit{"Rename", &UsersEditTest::NameCell, "MyRenamed",
                                   [](CQelDoc* doc, const char* typed) { return doc->FindVariable(typed) != nullptr; }},
                      FocusOutEdit{"FileComment", &UsersEditTest::CommentCell, "MyComment",
                                   [](CQelDoc* doc, const char* typed) { return doc->m_Comment == typed; }}),
    [](const ::testing::TestParamInfo<FocusOutEdit>& info) { return std::string(info.param.what); });

namespace {

// The client's document at work: opened by the client, with the window of
// one of its templates; then a name or the File Comment typed over in its
// sheet and left open, when the client's next call comes.
class CallEndsEditTest : public UsersEditTest {
protected:
  CQelDoc* OpenWithTemplate() {
    const CallResult opened = App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Path)});
    m_DocPath = PathValue(opened);
    EXPECT_TRUE(m_DocPath.startsWith(QStringLiteral("/Document/"))) << opened.message.toStdString();
    CQelDoc* doc = m_App->GetActiveDoc();
    if (!doc)
      return nullptr;
    const CallResult applied = App(QStringLiteral("ApplyTemplate"), {kTemplate});
    EXPECT_TRUE(applied.ok() && applied.value.toInt() == 1) << applied.message.toStdString();
    return doc;
  }
  // The document's analysis windows that are in the workbook.
  std::vector<QPointer<CQelView>> WindowsOf(CQelDoc* doc) {
    std::vector<QPointer<CQelView>> windows;
    const QList<QMdiSubWindow*> subs = m_App->MainFrame()->MdiArea()->subWindowList();
    for (IDocView* v : doc->GetViews())
      if (auto* view = dynamic_cast<CQelView*>(v);
          view && std::any_of(subs.begin(), subs.end(), [view](QMdiSubWindow* sub) { return sub->isAncestorOf(view); }))
        windows.emplace_back(view);
    return windows;
  }
  static inline const QString kTemplate = QStringLiteral("Default/Rate");
  QString m_DocPath;
};

} // namespace

// The client applies a template while the user's new name for a neuron
// waits in the sheet's editor. The template's window coming to the front
// ends the edit, and the rename closes the windows that showed the old
// name, the template's own among them: Qel lives, the template goes into a
// new window of the document as when it has none, and the call answers
// that it was applied.
TEST_F(CallEndsEditTest, ATemplateWhoseWindowTheEndedRenameClosedGoesIntoANewWindow) {
  CQelDoc* doc = OpenWithTemplate();
  ASSERT_NE(doc, nullptr);
  const std::vector<QPointer<CQelView>> before = WindowsOf(doc);
  ASSERT_EQ(before.size(), 1u);
  FrameToTheFront();
  TypeInTheSheet(doc, NameCell, "MyRenamed");
  if (HasFatalFailure())
    return;
  ASSERT_EQ(doc->FindVariable("MyRenamed"), nullptr) << "committed before the call";
  const CallResult r = App(QStringLiteral("ApplyTemplate"), {kTemplate});
  EXPECT_TRUE(r.ok() && r.value.toInt() == 1) << r.message.toStdString();
  Settle();
  ASSERT_TRUE(m_App->IsValidDocument(doc));
  EXPECT_NE(doc->FindVariable("MyRenamed"), nullptr) << "the call did not end the edit";
  const std::vector<QPointer<CQelView>> after = WindowsOf(doc);
  EXPECT_TRUE(std::find(after.begin(), after.end(), before.front()) == after.end())
      << "the rename left the window that showed the old name";
  ASSERT_EQ(after.size(), 1u) << "the template went into no window, or into more than one";
  ASSERT_NE(after.front()->GetBlock(), nullptr);
  const std::optional<AnalysisType> type = after.front()->GetBlock()->Analysis();
  ASSERT_TRUE(type.has_value());
  EXPECT_STREQ(GetAnalysisShortName(static_cast<int>(*type)), "Rate");
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  EXPECT_TRUE(m_App->MainFrame()->grab().save(
      QString::fromStdString(GuiTestOutputDir() + "/template_after_ended_rename.png")));
}

// A name or the File Comment typed in the sheet and left open, ended as a
// client's call brings another window to the front (its template's window,
// the file it opens): the keys were the user's, so the change is. The
// clients' release asks about the document instead of closing it unasked.
struct CallEndsEdit {
  const char* what;
  QModelIndex (*cellOf)(CQelDoc*, CFileSumView*);
  const char* typed;
  bool (*reached)(CQelDoc*, const char*);
  const char* method;
};

class CallEndsEditTableTest : public CallEndsEditTest, public ::testing::WithParamInterface<CallEndsEdit> {};

TEST_P(CallEndsEditTableTest, AnEditTheCallEndedIsAskedAboutAtTheRelease) {
  const CallEndsEdit& edit = GetParam();
  CQelDoc* doc = OpenWithTemplate();
  ASSERT_NE(doc, nullptr);
  const std::string late = m_Dir + "/late.qel";
  WriteRecording(late, false);
  FrameToTheFront();
  TypeInTheSheet(doc, edit.cellOf, edit.typed);
  if (HasFatalFailure())
    return;
  ASSERT_FALSE(edit.reached(doc, edit.typed)) << "committed before the call";
  const QString method = QString::fromLatin1(edit.method);
  const CallResult r = method == QStringLiteral("OpenDocument")
                           ? App(method, {QString::fromStdString(late)})
                           : App(method, {kTemplate});
  ASSERT_TRUE(r.ok()) << r.message.toStdString();
  ASSERT_TRUE(m_App->IsValidDocument(doc));
  ASSERT_TRUE(edit.reached(doc, edit.typed)) << "the call did not end the edit";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  ExpectAskedAtTheRelease(doc);
}

namespace {
bool Renamed(CQelDoc* doc, const char* typed) { return doc->FindVariable(typed) != nullptr; }
bool Commented(CQelDoc* doc, const char* typed) { return doc->m_Comment == typed; }
} // namespace

INSTANTIATE_TEST_SUITE_P(
    SheetCells, CallEndsEditTableTest,
    ::testing::Values(
        CallEndsEdit{"RenameByApplyTemplate", &UsersEditTest::NameCell, "MyRenamed", &Renamed, "ApplyTemplate"},
        CallEndsEdit{"RenameByOpenDocument", &UsersEditTest::NameCell, "MyRenamed", &Renamed, "OpenDocument"},
        CallEndsEdit{"FileCommentByApplyTemplate", &UsersEditTest::CommentCell, "MyComment", &Commented,
                     "ApplyTemplate"},
        CallEndsEdit{"FileCommentByOpenDocument", &UsersEditTest::CommentCell, "MyComment", &Commented,
                     "OpenDocument"}),
    [](const ::testing::TestParamInfo<CallEndsEdit>& info) { return std::string(info.param.what); });

// The same calls with no edit of the user's open: the client's own change
// (a new end time) leaves the document the client's, and the release
// closes it unasked and ends the run.
TEST_F(CallEndsEditTest, TheSameCallsWithNoEditOpenEndUnasked) {
  CQelDoc* doc = OpenWithTemplate();
  ASSERT_NE(doc, nullptr);
  const std::string late = m_Dir + "/late.qel";
  WriteRecording(late, false);
  FrameToTheFront();
  ASSERT_TRUE(Doc(m_DocPath, QStringLiteral("SetDocEndTime"), {9.5}).ok());
  ASSERT_TRUE(doc->IsModified());
  const CallResult applied = App(QStringLiteral("ApplyTemplate"), {kTemplate});
  EXPECT_TRUE(applied.ok() && applied.value.toInt() == 1) << applied.message.toStdString();
  ASSERT_TRUE(PathValue(App(QStringLiteral("OpenDocument"), {QString::fromStdString(late)}))
                  .startsWith(QStringLiteral("/Document/")));
  EXPECT_EQ(m_App->OwnerOf(doc), EDocOwner::Clients);
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_App->MainFrame()->isVisible(); }, kEventWaitMs))
      << "the clients' document held the run";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// An online source's fetch is its call: what it changes in the clients'
// document leaves it theirs, when its timer brings it while the user clicks
// elsewhere and when it runs inside an event loop the user's click opened
// (a dialog's). The release closes it unasked and ends the run.
TEST_F(UsersEditTest, AFetchWhileTheUserClicksElsewhereLeavesTheDocumentTheClients) {
  CQelDoc* doc = MergeTwo();
  ASSERT_NE(doc, nullptr);
  FrameToTheFront();
  // The online source's fetch, brought by the main window's timer as the
  // online link's is.
  CMainFrame* frame = m_App->MainFrame();
  int fetches = 0;
  QEventLoop* waiting = nullptr;
  frame->m_PlexonUpdate = [&](CQelDoc* fetched) {
    if (!m_App->IsValidDocument(fetched))
      return;
    fetched->SetModifiedFlag(true);
    fetched->UpdateAllViews(nullptr, HINT_VALUES_CHANGED);
    ++fetches;
    if (waiting)
      waiting->quit();
  };
  m_App->m_Options.m_Import.m_PlexonOnline.m_UpdateInt = 10;
  ASSERT_EQ(frame->StartPlexonTimer(doc), 1);
  QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, frame->rect().center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return fetches > 0; }, kEventWaitMs));
  // A click that opens a loop of its own, in which a fetch comes.
  struct CLoopOnClick : QObject {
    QEventLoop** m_Waiting = nullptr;
    bool m_Armed = true;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::MouseButtonPress || !e->spontaneous() || !m_Armed)
        return false;
      m_Armed = false;
      QEventLoop loop;
      *m_Waiting = &loop;
      loop.exec();
      *m_Waiting = nullptr;
      return false;
    }
  } loopOnClick;
  loopOnClick.m_Waiting = &waiting;
  frame->windowHandle()->installEventFilter(&loopOnClick);
  const int before = fetches;
  QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, frame->rect().center());
  frame->windowHandle()->removeEventFilter(&loopOnClick);
  ASSERT_FALSE(loopOnClick.m_Armed) << "the click's loop did not run";
  EXPECT_GT(fetches, before) << "no fetch came in the click's loop";
  frame->StopPlexonTimer(doc);
  EXPECT_EQ(m_App->OwnerOf(doc), EDocOwner::Clients);
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m_App->MainFrame()->isVisible(); }, kEventWaitMs))
      << "the clients' document held the run";
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// The window manager's close (the title bar's close box, Alt+F4) while a
// client holds the run is the user's input: the save question of the
// merged document shows, as at File > Exit, and Cancel keeps the program.
TEST_F(StartedForAutomationTest, TheWindowsCloseBoxAsksAsFileExitDoes) {
  CQelDoc* doc = MergeTwo();
  ASSERT_NE(doc, nullptr);
  FrameToTheFront();
  m_Answer = kAnswerCancel;
  QCloseEvent close;
  QSpontaneKeyEvent::setSpontaneous(&close);
  qApp->notify(m_App->MainFrame()->windowHandle(), &close);
  EXPECT_EQ(ShownTexts(1), std::vector<std::string>{"Save changes to " + doc->GetTitle() + "?"});
  EXPECT_TRUE(m_App->IsValidDocument(doc));
  ASSERT_NE(m_App->MainFrame(), nullptr);
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
  // The user's own end: the run is not the user's by it.
  EXPECT_FALSE(m_App->m_Automation->IsUnderUserControl());
  const CallResult next = App(QStringLiteral("GetActiveDocument"));
  EXPECT_TRUE(next.ok()) << next.error.toStdString() << " " << next.message.toStdString();
}

// Keys the user pressed during a computation are carried out when it has
// returned, and are the user's then: what they raise shows, in a run a
// client holds, as it would have at once.
TEST_F(StartedForAutomationTest, KeysHeldDuringAComputationKeepTheirOriginWhenCarriedOut) {
  FrameToTheFront();
  const QString text = QStringLiteral("The command of the held key.");
  // The key's own command, on the window that has the focus.
  struct CCommandKey : QObject {
    QString m_Text;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F11) {
        ShowMessage("%s", m_Text.toStdString().c_str());
        return true;
      }
      return false;
    }
  } command;
  command.m_Text = text;
  qApp->installEventFilter(&command);
  struct Remove {
    QObject* filter;
    ~Remove() { qApp->removeEventFilter(filter); }
  } remove{&command};
  {
    CLogCapture capture;
    // A computation pumps the events; the key comes meanwhile and is held.
    bool pressed = false;
    m_App->BeginBusy();
    QTimer::singleShot(0, [&] {
      QTest::keyClick(m_App->MainFrame()->windowHandle(), Qt::Key_F11);
      pressed = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!pressed && waited.elapsed() < kEventWaitMs)
      m_App->PumpMessages();
    EXPECT_TRUE(m_Shown.empty()) << "the key was not held: " << m_Shown.front().text;
    m_App->EndBusy();
    QElapsedTimer shown;
    shown.start();
    while (m_Shown.empty() && capture.Text().find(text.toStdString()) == std::string::npos &&
           shown.elapsed() < kEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(capture.Text().find(text.toStdString()), std::string::npos) << "the held key's message went to the log";
  }
  EXPECT_EQ(ShownTexts(1), std::vector<std::string>{text.toStdString()});
}

// A client writes CloseAfterScript 1 (a property's write is a call as a
// method's is), makes one call and is killed once Qel took it for a
// program that holds the run: its leaving ends the run as its release
// would, at once, not after the grace kept for callers that held nothing.
TEST_F(StartedForAutomationTest, AKilledClientThatWroteTheFlagAndMadeOneCallEndsTheRunAtOnce) {
  const QString connection = QStringLiteral("in-process-killed-client");
  {
    QDBusConnection killed = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
    ASSERT_TRUE(killed.isConnected());
    const QString name = killed.baseService();
    bool lookedAt = false;
    const QMetaObject::Connection looked = QObject::connect(
        m_App->m_Automation.get(), &CAutomationServer::CallerLookedAt,
        [&](const QString& caller) { lookedAt = lookedAt || caller == name; });
    ASSERT_TRUE(SetCloseAfterScript(1, killed).ok());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/Application"),
                                                       QStringLiteral("Qel.Application"), QStringLiteral("NewDocument"));
    call.setArguments({1000.0});
    const CallResult made = Wait(killed.asyncCall(call, kEventWaitMs));
    ASSERT_TRUE(made.ok()) << made.message.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookedAt; }, kEventWaitMs)) << "Qel never looked at the client";
    QObject::disconnect(looked);
  }
  // Its connection goes, as a killed program's does.
  QDBusConnection::disconnectFromBus(connection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_App->m_Automation->ClientCount() == 0; }, kEventWaitMs))
      << "the client's leaving never reached Qel";
  Settle();
  const std::optional<ERunEnd> end = m_App->Control().Ending();
  ASSERT_TRUE(end.has_value()) << "the run waits for the grace";
  EXPECT_EQ(*end, ERunEnd::LastClientDied);
  ASSERT_NE(m_App->MainFrame(), nullptr);
  EXPECT_FALSE(m_App->MainFrame()->isVisible());
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// Another program reads Version and stays on the bus: a read is a look, no
// call, so the client's release still ends the run at once.
TEST_F(StartedForAutomationTest, AProgramThatOnlyReadsAPropertyHoldsNothing) {
  const QString connection = QStringLiteral("in-process-reader");
  QDBusConnection reader = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
  ASSERT_TRUE(reader.isConnected());
  struct Disconnect {
    QString name;
    ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
  } disconnect{connection};
  ASSERT_GT(ReadVersion(reader), 0);
  ASSERT_TRUE(App(QStringLiteral("NewDocument"), {1000.0}).ok());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_App->Control().Ending().has_value(); }, kEventWaitMs))
      << "the run waits for the program that read Version";
  EXPECT_EQ(*m_App->Control().Ending(), ERunEnd::LastClientReleased);
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// Two clients over the bus: A writes CloseAfterScript 0 and works on; B,
// which never wrote it, reads Version and lets go. B's release leaves the
// run to the user, but A's batch meets no box: a message raised by neither
// a call nor the user's input goes to the log while A is connected, A's
// next call is answered, and the message shows once A has gone too.
TEST_F(StartedForAutomationTest, ASecondClientsReleaseLeavesTheFirstClientsBatchNoBox) {
  QDBusConnection other =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("in-process-client-b"));
  ASSERT_TRUE(other.isConnected());
  struct Disconnect {
    ~Disconnect() { QDBusConnection::disconnectFromBus(QStringLiteral("in-process-client-b")); }
  } disconnect;
  ASSERT_TRUE(SetCloseAfterScript(0, *m_Client).ok());
  EXPECT_EQ(App(QStringLiteral("GetActiveDocument")).error, QStringLiteral("Qel.Error.Code1025"));
  EXPECT_EQ(ReadVersion(other), 3266);
  ASSERT_TRUE(CallOn(other, QStringLiteral("Release")).ok());
  Settle();
  const std::string stopped = "The analysis stopped: Not enough memory.";
  {
    CLogCapture capture;
    QTimer::singleShot(0, [&] { ShowMessage("%s", stopped.c_str()); });
    const std::string log = capture.WaitFor("Velmora: " + stopped + "\n");
    EXPECT_NE(log.find("Velmora: " + stopped + "\n"), std::string::npos) << log;
    // A's batch goes on, answered.
    const CallResult next = App(QStringLiteral("GetActiveDocument"));
    EXPECT_EQ(next.error, QStringLiteral("Qel.Error.Code1025")) << next.message.toStdString();
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A lets go: the program stays for the user, who reads the message now.
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  EXPECT_EQ(ShownTexts(1), std::vector<std::string>{stopped});
  Settle();
  ASSERT_NE(m_App->MainFrame(), nullptr);
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
}

// The same with a one-shot caller: one call, on the bus after its
// answer until Qel has looked at it (as a gdbus call that lingers on a
// loaded machine), then gone. It held nothing and read nothing: A's batch
// meets no box, and the run is nobody's until A lets go.
TEST_F(StartedForAutomationTest, AOneShotCallerThatLingersLeavesTheFirstClientsBatchNoBox) {
  ASSERT_TRUE(SetCloseAfterScript(0, *m_Client).ok());
  EXPECT_EQ(App(QStringLiteral("GetActiveDocument")).error, QStringLiteral("Qel.Error.Code1025"));
  {
    QDBusConnection oneShot =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("in-process-one-shot"));
    ASSERT_TRUE(oneShot.isConnected());
    const QString name = oneShot.baseService();
    bool lookedAt = false;
    const QMetaObject::Connection looked = QObject::connect(
        m_App->m_Automation.get(), &CAutomationServer::CallerLookedAt,
        [&](const QString& caller) { lookedAt = lookedAt || caller == name; });
    EXPECT_EQ(CallOn(oneShot, QStringLiteral("GetActiveDocument")).error, QStringLiteral("Qel.Error.Code1025"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookedAt; }, kEventWaitMs)) << "Qel never looked at the caller";
    QObject::disconnect(looked);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("in-process-one-shot"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_App->m_Automation->ClientCount() == 1; }, kEventWaitMs))
      << "the one-shot caller's leaving never reached Qel";
  EXPECT_FALSE(m_App->m_Automation->IsUnderUserControl());
  const std::string stopped = "The analysis stopped: Not enough memory.";
  {
    CLogCapture capture;
    QTimer::singleShot(0, [&] { ShowMessage("%s", stopped.c_str()); });
    const std::string log = capture.WaitFor("Velmora: " + stopped + "\n");
    EXPECT_NE(log.find("Velmora: " + stopped + "\n"), std::string::npos) << log;
    const CallResult next = App(QStringLiteral("GetActiveDocument"));
    EXPECT_EQ(next.error, QStringLiteral("Qel.Error.Code1025")) << next.message.toStdString();
  }
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
