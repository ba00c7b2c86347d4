#include "app/StartHandOff.h"
#include "qtplatform/UserInput.h"
#include "qtplatform/WhatHolds.h"

#include "app/AutomationServer.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

// How often a handed file looks again for a free moment (a dialog may stay
// up for long; the file waits as long as Qel runs).
constexpr int kRetryMs = 250;
// How long the second start waits for the running Qel to answer, and how
// much of it the running Qel may take to read the call: the rest is for the
// answer to come back, so a hand-off is never carried out by both.
constexpr int kAnswerMs = 10000;
constexpr int kTakeMs = 8000;

} // namespace

qint64 CStartHandOff::MonotonicMs() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void CStartHandOff::OpenFile(const QString& path) {
  const std::string file = path.toStdString();
  if (!IsAbsoluteCallerPath(file)) {
    sendErrorReply(AutomationErrorName(1024), QString::fromStdString("Qel.Start.OpenFile() -- failed to open '" +
                                                                     QuoteCallerText(file) + "'. " +
                                                                     kPathNotAbsolute));
    return;
  }
  // The user opened a file in this Qel: it is the user's from now on, also
  // when a client started it for automation.
  if (CAutomationServer* server = m_App.m_Automation.get())
    server->TakeOverByUser();
  QTimer::singleShot(0, this, [this, path] { OpenWhenFree(path, 0); });
}

void CStartHandOff::OpenFileBy(const QString& path, qlonglong deadlineMs) {
  // This Qel was stopped or stuck while the sender waited: the sender has
  // opened the file in a program of its own meanwhile.
  if (MonotonicMs() > deadlineMs) {
    sendErrorReply(AutomationErrorName(1001),
                   QStringLiteral("The hand-off came after its sender had stopped waiting; it was not carried out."));
    return;
  }
  OpenFile(path);
}

void CStartHandOff::OpenWhenFree(const QString& path, int tries) {
  // Not under a dialog that waits for its answer, nor inside a computation:
  // the file would open beneath them. Nor under an open menu, whose Close or
  // Save acts on the window in front: the file's window would take that
  // place under the user's pick. A combo box's list waits for nobody.
  const CWhatHolds holds = WhatHolds();
  if (m_App.IsBusy() || holds.Loop() || holds.m_MenuWithoutLoop) {
    QTimer::singleShot(kRetryMs, this, [this, path, tries] { OpenWhenFree(path, tries + 1); });
    return;
  }
  if (CMainFrame* frame = m_App.MainFrame()) {
    if (frame->isMinimized())
      frame->showNormal();
    frame->raise();
    frame->activateWindow();
  }
  // The user's own start asked for it: what it says shows as for any of
  // the user's commands.
  const CUserInputResumed users(true);
  m_App.OpenDocumentFile(path.toStdString());
}

std::string AbsoluteStartPath(const std::string& path) {
  if (path.empty())
    return path;
  // Also a name that is not there: the running Qel then says so, instead of
  // finding a file of that name in a folder of its own.
  return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

bool HandFileToRunningQel(const std::string& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface())
    return false;
  const QString service = QString::fromLatin1(kAutomationService);
  if (!bus.interface()->isServiceRegistered(service).value())
    return false;
  const QString file = QString::fromStdString(AbsoluteStartPath(path));
  QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kStartHandOffPath),
                                                     QString::fromLatin1(kStartHandOffInterface),
                                                     QStringLiteral("OpenFileBy"));
  call.setArguments({file, QVariant::fromValue(static_cast<qlonglong>(CStartHandOff::MonotonicMs() + kTakeMs))});
  const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerMs);
  if (reply.type() != QDBusMessage::ReplyMessage)
    return false; // an older Qel, or one that did not answer in time: this one runs
  std::fprintf(stderr, "Qel: %s went to the Qel that runs already.\n", qPrintable(file));
  return true;
}
