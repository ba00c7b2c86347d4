/*
 * Answers requests about one document that arrive over D-Bus. Each request method hands
 * m_Server.Answer a function that obtains the document through Require before it checks the other
 * arguments, and that returns the reply as a list of values or throws a CAutomationError. The
 * constant a method returns after Answer does not carry the result. The document is borrowed and
 * may close at any time, so it is looked up anew for each request; an exported object outlives it
 * and refuses further requests.
 */
#include "app/DocAuto.h"

#include "app/AutomationServer.h"
#include "app/QelApp.h"
#include "app/SeException.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/ObjectIds.h"
#include "platform/RegularFile.h"
#include "scripting/DocScriptHost.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A D-Bus object path cannot be empty, so a fixed path stands for "no object".
QVariantList NoObject() { return {QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kNoObjectPath)))}; }

QVariantList Text(const std::string& text) { return {QString::fromStdString(text)}; }

// Seconds truncated toward zero for a message; beyond the int range clamped.
int TruncatedSeconds(double seconds) {
  // NaN and values outside the int range are caught first because converting them to int is
  // undefined in C++. So -2.7 gives -2 and 1e12 gives 2147483647.
  if (std::isnan(seconds))
    return 0;
  if (seconds >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (seconds <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(seconds);
}

// Ends the errors of VarAt and GetVarCount when DocListByWord does not know the type word.
const char* const kTypeWords = "Use 'neuron', 'neuronorevent', 'event', 'interval',\n"
                               "    'wave', 'popvector', 'continuous', 'marker' or 'all'.";

} // namespace

CDocAuto::CDocAuto(CAutomationServer& server, CQelDoc* doc, bool attached)
    : m_Server(server), m_Doc(doc), m_Attached(attached) {}

// An object that was not exported deletes itself here, so it must have been created with new, and
// the caller must not use the pointer afterwards.
void CDocAuto::OnDocumentClosed() {
  m_Doc = nullptr;
  m_Closed = true;
  // Nobody was ever given this object: it goes with its document.
  if (!IsExported())
    delete this;
}

void CDocAuto::Export(std::int32_t id) { m_Id = id; }

QString CDocAuto::Path() const { return QStringLiteral("/Document/%1").arg(m_Id); }

// Returns null before Export has set an id and after the document has closed. Once a check fails,
// m_Closed makes the result final.
CQelDoc* CDocAuto::Document() {
  if (m_Closed || !m_Doc || m_Id == 0)
    return nullptr;
  // By id: a closed document's id finds nothing, and ids are never reused.
  auto* registered = static_cast<const CObject*>(CObjectIds::Lookup(m_Id));
  // Both sides are compared as CObject pointers, the type the lookup deals in. The stored pointer
  // is not dereferenced here, since it may be stale until both tests pass.
  if (registered != static_cast<const CObject*>(m_Doc) || !m_Server.App().IsValidDocument(m_Doc)) {
    m_Doc = nullptr;
    m_Closed = true;
    return nullptr;
  }
  return m_Doc;
}

// The method text includes the arguments, so that the error names the whole call, as in
// Doc.SetDocEndTime(5): invalid document. The reference is meant for the current request and is
// not to be kept.
CQelDoc& CDocAuto::Require(const std::string& method) {
  CQelDoc* doc = Document();
  if (!doc)
    throw CAutomationError(2049, "Doc." + method + ": invalid document (document has been closed).");
  return *doc;
}

// Checks the document, the type word, the empty list and the index in that order, so the first
// problem found decides the error. An unknown word gives a null list, which is not the same as a
// known type without variables. With three variables, last is 2 and indexes 0 to 2 pass.
CPar& CDocAuto::VarAt(int index, const std::string& type, const std::string& prefix) {
  CQelDoc& doc = Require(prefix);
  const std::vector<CPar*>* list = DocListByWord(doc, type, true);
  if (!list)
    throw CAutomationError(2050, "Doc." + prefix + ": second parameter value is invalid.\n" + kTypeWords);
  if (list->empty())
    throw CAutomationError(2049, "Doc." + prefix + ": '" + type + "' variable list is empty");
  const int last = static_cast<int>(list->size()) - 1;
  if (index < 0 || index > last)
    throw CAutomationError(2049, "Doc." + prefix +
                                     FormatString(": invalid first argument -- var_index %d is out of range. "
                                                  "Expected values are from 0 to %d",
                                                  index, last));
  return *(*list)[static_cast<size_t>(index)];
}

double CDocAuto::GetTimestampFrequency() {
  // The return type is spelled out because C++ cannot deduce one from a braced list.
  m_Server.Answer(*this, [this]() -> QVariantList {
    return {Require("GetTimestampFrequency()").m_TimestampFrequency};
  });
  return 0.0;
}

QString CDocAuto::GetDocTitle() {
  m_Server.Answer(*this, [this] { return Text(Require("GetDocTitle()").GetTitle()); });
  return {};
}

QString CDocAuto::GetDocPath() {
  m_Server.Answer(*this, [this] { return Text(Require("GetDocPath()").GetPathName()); });
  return {};
}

double CDocAuto::GetDocEndTime() {
  m_Server.Answer(*this, [this]() -> QVariantList {
    CQelDoc& doc = Require("GetDocEndTime()");
    return {doc.TicksToSeconds(doc.m_EndTick)};
  });
  return 0.0;
}

void CDocAuto::SetDocEndTime(double seconds) {
  m_Server.Answer(*this, [this, seconds]() -> QVariantList {
    // The truncated seconds serve the error text only; the conversion below uses the full value,
    // so 2.75 is named as 2 but set as 2.75.
    const std::string method = FormatString("SetDocEndTime(%d)", TruncatedSeconds(seconds));
    CQelDoc& doc = Require(method);
    // A time that is no time of the document leaves the end where it is.
    int32_t tick = 0;
    if (!TimeToTick(seconds, doc.m_TimestampFrequency, tick))
      throw CAutomationError(2050, "Doc." + method + ": parameter value is invalid.\n" +
                                       TimeOutOfRangeText(seconds, doc.m_TimestampFrequency));
    // Compared in ticks, so a time that falls on the present end tick does not mark the document
    // as modified.
    if (doc.m_EndTick != tick) {
      doc.m_EndTick = tick;
      doc.SetModified(1);
    }
    return {};
  });
}

QString CDocAuto::GetDocComment() {
  m_Server.Answer(*this, [this] { return Text(Require("GetDocComment()").m_Comment); });
  return {};
}

void CDocAuto::CloseDocument() {
  m_Server.Answer(*this, [this]() -> QVariantList {
    CQelDoc& doc = Require("CloseDocument()");
    // At once and without the question about unsaved changes.
    doc.SetModifiedFlag(false);
    // The object lets go of the document before the application closes it, so requests from then
    // on are refused. The local reference is what still reaches the document for the call below.
    m_Closed = true;
    m_Doc = nullptr;
    m_Server.App().CloseDocument(&doc);
    return {};
  });
}

int CDocAuto::GetVarCount(const QString& type) {
  m_Server.Answer(*this, [this, type]() -> QVariantList {
    const std::string word = type.toStdString();
    CQelDoc& doc = Require("GetVarCount(\"" + QuoteCallerText(word) + "\")");
    // A known type without variables is answered with 0, where VarAt would throw; only an unknown
    // word is an error here.
    const std::vector<CPar*>* list = DocListByWord(doc, word, true);
    if (!list)
      throw CAutomationError(2050,
                             "Doc.GetVarCount(\"" + QuoteCallerText(word) + "\"): parameter value is invalid.\n" + kTypeWords);
    return {static_cast<int>(list->size())};
  });
  return 0;
}

QDBusObjectPath CDocAuto::GetVariable(int index) {
  m_Server.Answer(*this, [this, index]() -> QVariantList {
    CQelDoc& doc = Require(FormatString("GetVariable(%d)", index));
    // Without variables last is -1, so no index passes. A valid index is answered with the "no
    // object" path, and the caller can tell it from a bad one by the error alone.
    const int last = static_cast<int>(doc.m_AllVars.size()) - 1;
    if (index < 0 || index > last)
      throw CAutomationError(2051, FormatString("Doc.GetVariable(%d) -- invalid variable index.\nValid variable "
                                                "index values for document '%s' are from 0 to %d.",
                                                index, doc.GetTitle().c_str(), last));
    return NoObject();
  });
  return {};
}

double CDocAuto::GetDocStartTime() {
  m_Server.Answer(*this, [this]() -> QVariantList {
    CQelDoc& doc = Require("GetDocStartTime()");
    return {doc.TicksToSeconds(doc.m_StartTick)};
  });
  return 0.0;
}

int CDocAuto::SaveDocument() {
  // The result of the save is passed on as the reply; a failure it reports that way does not
  // become an error.
  m_Server.Answer(*this, [this]() -> QVariantList { return {Require("SaveDocument()").SaveToCurrentPath()}; });
  return 0;
}

int CDocAuto::SaveDocumentAs(const QString& path) {
  m_Server.Answer(*this, [this, path]() -> QVariantList {
    const std::string file = path.toStdString();
    const std::string method = "SaveDocumentAs(\"" + QuoteCallerText(file) + "\")";
    CQelDoc& doc = Require(method);
    // Length is tested before form, so a path that is both too long and relative gets the message
    // about length. Neither case reaches the writer.
    if (!PathFitsSystemLimits(file))
      throw CAutomationError(1001, "Doc." + method +
                                       ": the path is longer than the system allows (4095 bytes, 255 in each name).");
    if (!IsAbsoluteCallerPath(file)) {
      // A copy is changed, not the shared text: its first letter is made small so that it reads on
      // after the colon. This needs kPathNotAbsolute to be non-empty and to start with that
      // letter.
      std::string reason = kPathNotAbsolute;
      reason[0] = 't'; // within the sentence
      throw CAutomationError(1001, "Doc." + method + ": " + reason);
    }
    // The caller's path goes straight to the writer.
    return {doc.SaveToPath(file)};
  });
  return 0;
}

QDBusObjectPath CDocAuto::GetVarByName(const QString& name) {
  m_Server.Answer(*this, [this, name]() -> QVariantList {
    const std::string text = name.toStdString();
    CQelDoc& doc = Require("GetVarByName(\"" + QuoteCallerText(text) + "\")");
    // Variables carry no objects: found or not, there is none to hand out.
    (void)doc.FindVariable(text);
    return NoObject();
  });
  return {};
}

QString CDocAuto::GetVarName(int index, const QString& type) {
  m_Server.Answer(*this, [this, index, type]() -> QVariantList {
    const std::string word = type.toStdString();
    // The temporary string behind c_str() lives until the whole expression ends, so the pointer is
    // valid while FormatString reads it.
    return Text(VarAt(index, word, FormatString("GetVarName(%d, \"%s\")", index, QuoteCallerText(word).c_str())).m_Name);
  });
  return {};
}

QDBusObjectPath CDocAuto::GetVar(int index, const QString& type) {
  m_Server.Answer(*this, [this, index, type]() -> QVariantList {
    const std::string word = type.toStdString();
    // Called for its checks alone: a closed document, an unknown type, an empty list or a bad
    // index throws, and the variable it finds is not used.
    VarAt(index, word, FormatString("GetVar(%d, \"%s\")", index, QuoteCallerText(word).c_str()));
    return NoObject();
  });
  return {};
}
