#include "app/AutomationServer.h"

#include "app/DocAuto.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/QelAuto.h"
#include "app/SeException.h"
#include "document/QelDoc.h"
#include "platform/ObjectIds.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <new>

QString AutomationErrorName(int code) { return QStringLiteral("Qel.Error.Code%1").arg(code); }

CAutomationServer::CAutomationServer(CQelApp& app)
    : m_App(app), m_Bus(QStringLiteral("qel-automation-none")),
      m_UserControl(!app.m_CmdInfo.m_RunAutomated && !app.m_CmdInfo.m_RunEmbedded) {
  m_PreviousHost = &GetDocHost();
  SetDocHost(this);
}

CAutomationServer::~CAutomationServer() {
  Unregister();
  // Documents that outlive the server must not call back into its objects.
  for (auto& [id, object] : m_DocObjects) {
    (void)id;
    CQelDoc* doc = object->Document();
    if (doc && doc->GetAutoObject() == object.get())
      doc->DetachAutoObject();
  }
  if (&GetDocHost() == this)
    SetDocHost(m_PreviousHost);
}

bool CAutomationServer::Register() {
  m_Bus = QDBusConnection::sessionBus();
  if (!m_Bus.isConnected()) {
    std::fprintf(stderr, "Qel: no session bus (%s); automation is not available.\n",
                 qPrintable(m_Bus.lastError().message()));
    return false;
  }
  // Our own name first, so that a client never reaches an object that is
  // not there yet; a name that another Qel holds stays with it.
  m_AppObject = std::make_unique<CQelAuto>(*this);
  if (!m_Bus.registerObject(QString::fromLatin1(kAutomationAppPath), m_AppObject.get(),
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
    std::fprintf(stderr, "Qel: could not export the automation object; automation is not available.\n");
    m_AppObject.reset();
    return false;
  }
  const auto reply = m_Bus.interface()->registerService(QString::fromLatin1(kAutomationService),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    std::fprintf(stderr,
                 "Qel: the service \"%s\" belongs to another program (another Qel?); this Qel runs without "
                 "automation.\n",
                 kAutomationService);
    m_Bus.unregisterObject(QString::fromLatin1(kAutomationAppPath));
    m_AppObject.reset();
    return false;
  }
  m_Registered = true;
  if (!m_UserControl) {
    m_Watcher = new QDBusServiceWatcher(this);
    m_Watcher->setConnection(m_Bus);
    m_Watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_Watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& caller) { OnClientGone(caller); });
  }
  return true;
}

void CAutomationServer::Unregister() {
  if (!m_Registered)
    return;
  m_Registered = false;
  if (m_Watcher) {
    delete m_Watcher;
    m_Watcher = nullptr;
  }
  m_Bus.unregisterService(QString::fromLatin1(kAutomationService));
  m_Bus.unregisterObject(QString::fromLatin1(kAutomationAppPath));
  for (auto& [id, object] : m_DocObjects) {
    (void)id;
    m_Bus.unregisterObject(object->Path());
  }
}

// ---- Calls

QDBusMessage CAutomationServer::Reply(const QDBusMessage& call, const Work& work) {
  // Nothing a call throws may reach the event loop: the client gets it.
  try {
    return call.createReply(work());
  } catch (const CAutomationError& e) {
    return call.createErrorReply(AutomationErrorName(e.Code()), QString::fromStdString(e.what()));
  } catch (const std::bad_alloc&) {
    return call.createErrorReply(AutomationErrorName(1001), QStringLiteral("Not enough memory."));
  } catch (const std::exception& e) {
    return call.createErrorReply(AutomationErrorName(1001), QString::fromStdString(e.what()));
  } catch (...) {
    return call.createErrorReply(AutomationErrorName(1001), QStringLiteral("Unknown error."));
  }
}

void CAutomationServer::Answer(const QDBusContext& context, Work work) {
  QDBusMessage call = context.message();
  QDBusConnection bus = context.connection();
  context.setDelayedReply(true);
  NoteCaller(call.service());
  if (m_App.IsBusy()) {
    // A computation pumps events: the call waits until it has returned.
    QPointer<CAutomationServer> self(this);
    m_App.RunWhenIdle([self, call, bus, work = std::move(work)]() mutable {
      if (self && self->m_Registered)
        bus.send(Reply(call, work));
    });
    return;
  }
  bus.send(Reply(call, work));
}

// ---- Documents

QString CAutomationServer::PathOf(CQelDoc* doc) {
  if (!doc || !m_App.IsValidDocument(doc))
    return QString::fromLatin1(kNoObjectPath);
  auto* object = dynamic_cast<CDocAuto*>(doc->GetAutoObject());
  if (object && object->IsExported())
    return object->Path();
  std::unique_ptr<CDocAuto> owned;
  if (object) {
    owned.reset(object);
  } else {
    // A document made before the server: an object it does not know of,
    // which finds it by its id.
    owned = std::make_unique<CDocAuto>(*this, doc, false);
  }
  const std::int32_t id = CObjectIds::Register(static_cast<const CObject*>(doc));
  owned->Export(id);
  const QString path = owned->Path();
  if (m_Registered)
    m_Bus.registerObject(path, owned.get(), QDBusConnection::ExportAllSlots);
  m_DocObjects[id] = std::move(owned);
  return path;
}

IDocAutoObject* CAutomationServer::CreateDocAutoObject(CQelDoc* doc) { return new CDocAuto(*this, doc, true); }

void CAutomationServer::ShowDataErrors(const std::string& report) { m_PreviousHost->ShowDataErrors(report); }

void CAutomationServer::AddToRecentFileList(const std::string& path) { m_PreviousHost->AddToRecentFileList(path); }

int CAutomationServer::RunVariableDialog(CQelDoc* doc, DocVariableDialog which) {
  return m_PreviousHost->RunVariableDialog(doc, which);
}

// ---- Clients

void CAutomationServer::NoteCaller(const QString& caller) {
  if (!m_Watcher || caller.isEmpty() || m_Clients.contains(caller))
    return;
  m_Clients.insert(caller);
  m_Watcher->addWatchedService(caller);
}

void CAutomationServer::ReleaseCaller(const QString& caller) { OnClientGone(caller); }

void CAutomationServer::OnClientGone(const QString& caller) {
  if (!m_Clients.remove(caller))
    return;
  if (m_Watcher)
    m_Watcher->removeWatchedService(caller);
  if (m_Clients.isEmpty())
    OnLastClientGone();
}

void CAutomationServer::OnLastClientGone() {
  // A client that set CloseAfterScript to 0 leaves Qel to the user for good.
  if (m_App.m_CloseAfterScript == 0)
    m_UserControl = true;
  if (m_UserControl)
    return;
  // After the current reply has gone out; the frame closes as if the user
  // closed it, so the options are written.
  QTimer::singleShot(0, this, [this] {
    if (m_UserControl || !m_Clients.isEmpty())
      return;
    if (CMainFrame* frame = m_App.MainFrame())
      frame->close();
  });
}
