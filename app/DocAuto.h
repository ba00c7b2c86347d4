#pragma once
// A document's automation object, /Document/<id> on the session bus
// (interface "Qel.Document"). It reads and changes its document, saves and
// closes it; after the document closed every method answers so. Indexes
// count from 0; variables have no objects of their own, so the methods that
// would hand one out give the path "/".
#include "document/DocHost.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class CAutomationServer;
class CQelDoc;

class CDocAuto : public QObject, protected QDBusContext, public IDocAutoObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Qel.Document")

public:
  // attached: the document keeps this object and tells it when it goes.
  CDocAuto(CAutomationServer& server, CQelDoc* doc, bool attached);

  void OnDocumentClosed() override;
  // The document of this object, or null when it has closed (looked up by
  // its id, so a new document at a freed address is never taken for it).
  CQelDoc* Document();
  bool IsAttached() const { return m_Attached; }
  // The id and the path, given once the object is exported.
  void Export(std::int32_t id);
  bool IsExported() const { return m_Id != 0; }
  QString Path() const;

public Q_SLOTS:
  double GetTimestampFrequency();
  QString GetDocTitle();
  QString GetDocPath();
  double GetDocEndTime();
  void SetDocEndTime(double seconds);
  QString GetDocComment();
  void CloseDocument();
  int GetVarCount(const QString& type);
  QDBusObjectPath GetVariable(int index);
  double GetDocStartTime();
  int SaveDocument();
  int SaveDocumentAs(const QString& path);
  QDBusObjectPath GetVarByName(const QString& name);
  QString GetVarName(int index, const QString& type);
  QDBusObjectPath GetVar(int index, const QString& type);

private:
  // The open document, or the closed-document error with the method's text.
  CQelDoc& Require(const std::string& method);
  // The variable of the chosen list at index, with the type and range errors
  // of GetVarName and GetVar ("Doc.GetVarName(%d, \"%s\")" as prefix).
  class CPar& VarAt(int index, const std::string& type, const std::string& prefix);

  CAutomationServer& m_Server;
  CQelDoc* m_Doc;
  bool m_Attached;
  bool m_Closed = false;
  std::int32_t m_Id = 0;
};
