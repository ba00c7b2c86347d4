#pragma once
// The application's automation object, /Application on the session bus
// (interface "Qel.Application"): opens, creates and merges documents and
// hands out their objects, applies a template to the active document, shows
// a text, waits, and decides whether Qel closes when its clients let go.
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

class CAutomationServer;

class CQelAuto : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Qel.Application")
  Q_PROPERTY(int Version READ Version)
  Q_PROPERTY(int CloseAfterScript READ CloseAfterScript WRITE SetCloseAfterScript)

public:
  explicit CQelAuto(CAutomationServer& server);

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
  void NotePropertyCall() const;

  CAutomationServer& m_Server;
};
