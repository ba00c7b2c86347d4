#include "app/StartHandOff.h"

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

namespace {

// How often a handed file looks again for a free moment (a dialog may stay
// up for long; the file waits as long as Qel runs).
constexpr int kRetryMs = 250;
// How long the second start waits for the running Qel to answer.
constexpr int kAnswerMs = 10000;

} // namespace

void CStartHandOff::OpenFile(const QString& path) {
  // The user opened a file in this Qel: it is the user's from now on, also
  // when a client started it for automation.
  if (CAutomationServer* server = m_App.m_Automation.get())
    server->TakeOverByUser();
  QTimer::singleShot(0, this, [this, path] { OpenWhenFree(path, 0); });
}

void CStartHandOff::OpenWhenFree(const QString& path, int tries) {
  // Not under a dialog that waits for its answer, nor inside a computation:
  // the file would open beneath them.
  if (m_App.IsBusy() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    QTimer::singleShot(kRetryMs, this, [this, path, tries] { OpenWhenFree(path, tries + 1); });
    return;
  }
  if (CMainFrame* frame = m_App.MainFrame()) {
    if (frame->isMinimized())
      frame->showNormal();
    frame->raise();
    frame->activateWindow();
  }
  m_App.OpenDocumentFile(path.toStdString());
}

bool HandFileToRunningQel(const std::string& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface())
    return false;
  const QString service = QString::fromLatin1(kAutomationService);
  if (!bus.interface()->isServiceRegistered(service).value())
    return false;
  QString file = QString::fromStdString(path);
  if (QFileInfo info(file); info.exists())
    file = info.absoluteFilePath();
  QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kStartHandOffPath),
                                                     QString::fromLatin1(kStartHandOffInterface),
                                                     QStringLiteral("OpenFile"));
  call.setArguments({file});
  const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerMs);
  if (reply.type() != QDBusMessage::ReplyMessage)
    return false; // an older Qel, or one that did not answer: this one runs
  std::fprintf(stderr, "Qel: %s went to the Qel that runs already.\n", qPrintable(file));
  return true;
}
