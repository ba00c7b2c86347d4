#pragma once
// Other programs drive Qel over the session bus: the service "Qel.Application"
// with the object /Application and one object per document at
// /Document/<id>. Every call runs on the GUI thread; one that arrives while a
// computation pumps events is answered once the computation has returned.
#include "document/DocHost.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CDocAuto;
class CQelApp;
class CQelAuto;
class CQelDoc;
class QDBusServiceWatcher;

inline constexpr const char* kAutomationService = "Qel.Application";
inline constexpr const char* kAutomationAppPath = "/Application";
inline constexpr const char* kNoObjectPath = "/";

// "Qel.Error.Code<code>": the name a failure carries to the client.
QString AutomationErrorName(int code);

class CAutomationServer : public QObject, public IDocHost {
  Q_OBJECT
public:
  explicit CAutomationServer(CQelApp& app);
  ~CAutomationServer() override;

  // Takes the service name on the session bus; false (and a line on stderr)
  // when there is no bus or another program holds the name.
  bool Register();
  // Gives the name and the objects back; calls after this get no answer.
  void Unregister();
  bool IsRegistered() const { return m_Registered; }

  // The reply arguments of one call, or a thrown error.
  using Work = std::function<QVariantList()>;
  // Answers the call now, or later when the application is busy. Whatever
  // the work throws becomes the call's error.
  void Answer(const QDBusContext& context, Work work);

  // The object path of the document's automation object, exported on first
  // use; "/" for null.
  QString PathOf(CQelDoc* doc);

  // The client that called: watched until it leaves the bus (only in a Qel
  // started for automation).
  void NoteCaller(const QString& caller);
  // The client let go (the added Release() method).
  void ReleaseCaller(const QString& caller);
  // Connected clients that keep the program running.
  int ClientCount() const { return static_cast<int>(m_Clients.size()); }
  // A Qel the user started, or one a client left open, never closes when
  // its clients go.
  bool IsUnderUserControl() const { return m_UserControl; }

  // IDocHost: every other request goes to the host installed before.
  void ShowDataErrors(const std::string& report) override;
  void AddToRecentFileList(const std::string& path) override;
  int RunVariableDialog(CQelDoc* doc, DocVariableDialog which) override;
  IDocAutoObject* CreateDocAutoObject(CQelDoc* doc) override;

  CQelApp& App() { return m_App; }

private:
  void OnClientGone(const QString& caller);
  void OnLastClientGone();
  static QDBusMessage Reply(const QDBusMessage& call, const Work& work);

  CQelApp& m_App;
  IDocHost* m_PreviousHost = nullptr;
  QDBusConnection m_Bus;
  bool m_Registered = false;
  std::unique_ptr<CQelAuto> m_AppObject;
  // Exported document objects by document id; they stay after their
  // document closed and answer that it has.
  std::map<int, std::unique_ptr<CDocAuto>> m_DocObjects;
  QDBusServiceWatcher* m_Watcher = nullptr;
  QSet<QString> m_Clients;
  bool m_UserControl = true;
};
