#pragma once
// The application's automation object, /Application on the session bus
// (interface "Qel.Application"): opens, creates and merges documents and
// hands out their objects, applies a template to the active document, shows
// a text, waits, and decides whether Qel closes when its clients let go.
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <string>

class CAutomationServer;

// Why CloseAfterScript does not take the value a caller wrote; empty when it
// does (a whole number in the range of its 32 bits, or a truth value).
std::string CloseAfterScriptRefusal(const QVariant& value);

// Exported as a virtual object that still has its slots and properties
// exported (AutomationServer.cpp): it sees each call first, so a value that
// CloseAfterScript cannot take is refused with the reason, where the bus
// layer would answer only "Internal error".
class CQelAuto : public QDBusVirtualObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Qel.Application")
  Q_PROPERTY(int Version READ Version)
  Q_PROPERTY(int CloseAfterScript READ CloseAfterScript WRITE SetCloseAfterScript)

public:
  explicit CQelAuto(CAutomationServer& server);

  // The calls the bus layer answers as it does for any object go on to it.
  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  int Version() const;
  int CloseAfterScript() const;
  void SetCloseAfterScript(int flag);

public Q_SLOTS:
  int ApplyTemplate(const QString& name);
  void Echo(const QString& text);
  void Sleep(int milliseconds);
  QDBusObjectPath OpenDocument(const QString& path);
  QDBusObjectPath GetActiveDocument();
  QDBusObjectPath NewDocument(double frequency);
  QDBusObjectPath MergeFiles(const QString& fileList, double gap);
  // The caller lets go, as a client of a COM server does by releasing its
  // last reference.
  void Release();

private:
  CAutomationServer& m_Server;
};
