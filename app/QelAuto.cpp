#include "app/QelAuto.h"

#include "app/AutomationServer.h"
#include "app/QelApp.h"
#include "app/QelScriptHost.h"
#include "app/SeException.h"
#include "document/QelDoc.h"
#include "io/merge/MergeFiles.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RegularFile.h"
#include "qtplatform/MessageBox.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QVariantList PathReply(const QString& path) { return {QVariant::fromValue(QDBusObjectPath(path))}; }

// A path the system would refuse as too long is refused at once.
const char* const kPathTooLong = "The path is longer than the system allows (4095 bytes, 255 in each name).";

// Why a regular file of the caller's cannot be read (its permissions), or
// empty: the readers themselves say only that they could not open it.
std::string WhyFileUnreadable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  return std::strerror(errno);
}

// Set while a call runs whose messages must reach the client as errors.
class CAutomationCallScope {
public:
  explicit CAutomationCallScope(CQelApp& app) : m_App(app), m_Was(app.m_AutomationCallActive) {
    m_App.m_AutomationCallActive = true;
  }
  ~CAutomationCallScope() { m_App.m_AutomationCallActive = m_Was; }
  CAutomationCallScope(const CAutomationCallScope&) = delete;
  CAutomationCallScope& operator=(const CAutomationCallScope&) = delete;

private:
  CQelApp& m_App;
  bool m_Was;
};

// What the elements of a list of the bus type `signature` ("ai", "as")
// are, in the plural; empty when the elements are of several kinds or of
// a kind without a plain name.
std::string ElementsInWords(const QString& signature) {
  if (signature.size() != 2 || signature.at(0) != QLatin1Char('a'))
    return {};
  switch (signature.at(1).toLatin1()) {
  case 's': return "texts";
  case 'b': return "truth values";
  case 'y': return "bytes";
  case 'n':
  case 'q':
  case 'i':
  case 'u':
  case 'x':
  case 't':
  case 'd': return "numbers";
  case 'o': return "object paths";
  default: return {};
  }
}

std::string ListInWords(const std::string& elements) { return elements.empty() ? "a list" : "a list of " + elements; }

// The kind of a value another program sent, as its author would name it
// (a list, a dictionary), not as the bus library calls its class.
std::string ValueKindInWords(const QVariant& value) {
  const QMetaType type = value.metaType();
  if (!type.isValid())
    return "no value";
  switch (type.id()) {
  case QMetaType::QStringList: return ListInWords("texts");
  case QMetaType::QByteArray: return ListInWords("bytes");
  case QMetaType::QVariantList: return ListInWords({});
  case QMetaType::QVariantMap: return "a dictionary";
  default: break;
  }
  if (type == QMetaType::fromType<QDBusArgument>()) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType: return ListInWords(ElementsInWords(argument.currentSignature()));
    case QDBusArgument::MapType: return "a dictionary";
    case QDBusArgument::StructureType: return "a structure of several values";
    default: break;
    }
  }
  if (type == QMetaType::fromType<QDBusVariant>())
    return "a value wrapped in another value";
  if (type == QMetaType::fromType<QDBusObjectPath>())
    return "an object path";
  if (type == QMetaType::fromType<QDBusSignature>())
    return "a type signature";
  if (type == QMetaType::fromType<QDBusUnixFileDescriptor>())
    return "a file descriptor";
  return "a value that is neither a number nor a text";
}

} // namespace

std::string CloseAfterScriptRefusal(const QVariant& value) {
  constexpr const char* kTakes =
      "CloseAfterScript takes a whole number: 0 leaves Velmora open when its clients let go, any other number "
      "lets it close then.";
  const QMetaType type = value.metaType();
  switch (type.id()) {
  case QMetaType::Bool:
    return {};
  case QMetaType::UChar:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong: {
    bool fits = false;
    (void)value.toInt(&fits);
    const bool inRange = type.id() == QMetaType::ULongLong ? value.toULongLong() <= 0x7FFFFFFFull
                                                          : value.toLongLong() >= INT32_MIN && value.toLongLong() <= INT32_MAX;
    if (fits && inRange)
      return {};
    return std::string(kTakes) + " " + value.toString().toStdString() + " is beyond its range (-2147483648 to 2147483647).";
  }
  case QMetaType::Double: {
    const double number = value.toDouble();
    if (number == std::trunc(number) && number >= INT32_MIN && number <= INT32_MAX)
      return {};
    return std::string(kTakes) + " It was given " + FormatString("%.17g", number) + ".";
  }
  case QMetaType::QString:
    return std::string(kTakes) + " It was given the text '" + QuoteCallerText(value.toString().toStdString()) + "'.";
  default:
    break;
  }
  return std::string(kTakes) + " It was given " + ValueKindInWords(value) + ".";
}

CQelAuto::CQelAuto(CAutomationServer& server) : m_Server(server) {}

QString CQelAuto::introspect(const QString&) const { return {}; }

bool CQelAuto::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  // Reads of a property and looks at the object's description the bus
  // layer answers; they hold nothing (a program that only reads Version is
  // no client, and a single gdbus call makes a look first).
  if (message.type() != QDBusMessage::MethodCallMessage ||
      message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
      message.member() != QLatin1String("Set") || message.signature() != QLatin1String("ssv"))
    return false;
  // A property's write is a call of its caller as a method's is (the bus
  // layer answers it as soon as this returns).
  m_Server.NoteCaller(message.service());
  m_Server.NoteAnswered(message.service());
  // Properties.Set(interface, name, value) of CloseAfterScript with a value
  // it cannot take; everything else the bus layer answers as for any object.
  const QVariantList arguments = message.arguments();
  const QString interface = arguments.at(0).toString();
  if (arguments.at(1).toString() != QLatin1String("CloseAfterScript") ||
      (!interface.isEmpty() && interface != QLatin1String("Qel.Application")))
    return false;
  const QVariant value = qvariant_cast<QDBusVariant>(arguments.at(2)).variant();
  // A whole number sent as text ("0") is taken as the number, as a client
  // that passes every value as text expects.
  if (value.metaType().id() == QMetaType::QString) {
    bool whole = false;
    const int flag = value.toString().trimmed().toInt(&whole);
    if (whole) {
      m_Server.App().Control().WriteCloseAfterScript(flag);
      connection.send(message.createReply());
      return true;
    }
  }
  const std::string refusal = CloseAfterScriptRefusal(value);
  if (refusal.empty())
    return false;
  // As every call that failed at what it was asked answers.
  connection.send(message.createErrorReply(AutomationErrorName(1001), QString::fromStdString(refusal)));
  return true;
}

int CQelAuto::Version() const {
  double version = 0.0;
  ParseDoubleStrict(m_Server.App().m_VersionText, version);
  return static_cast<int>(RoundHalfUp(version * 1000.0));
}

int CQelAuto::CloseAfterScript() const {
  return m_Server.App().Control().CloseAfterScript();
}

void CQelAuto::SetCloseAfterScript(int flag) {
  m_Server.App().Control().WriteCloseAfterScript(flag);
}

int CQelAuto::ApplyTemplate(const QString& name) {
  m_Server.Answer(*this, [this, name]() -> QVariantList {
    CQelApp& app = m_Server.App();
    CQelDoc* doc = app.GetActiveDoc();
    if (!doc)
      return {0};
    const std::string text = name.toStdString();
    if (!PathFitsSystemLimits(text))
      throw CAutomationError(1001, "Qel.ApplyTemplate() -- failed to apply '" + QuoteCallerText(text) + "'. " +
                                       kPathTooLong);
    std::vector<CQelApp::CHeldMessage> met;
    QWidget* window = nullptr;
    {
      CHoldMessages hold(app, met);
      window = app.OpenTemplate(doc, text, 0);
    }
    // Why the template was not applied is the caller's answer, as a reader's
    // refusal is. A window that took it is the answer: what its analysis
    // said of this document (nothing selected, data it does not take) is a
    // note beside it. A report of repaired data goes with the answer, as for
    // every call: a note beside a result, a part of an error.
    std::string reasons;
    for (const CQelApp::CHeldMessage& m : met) {
      if (m.m_DataReport) {
        if (app.m_HeldMessages)
          app.m_HeldMessages->push_back(m);
      } else if (window) {
        app.DisplayNote(m.m_Text);
      } else {
        reasons += (reasons.empty() ? "" : "\n") + m.m_Text;
      }
    }
    if (!reasons.empty())
      throw CAutomationError(1001, reasons);
    return {window ? 1 : 0};
  });
  return 0;
}

void CQelAuto::Echo(const QString& text) {
  m_Server.Answer(*this, [this, text]() -> QVariantList {
    m_Server.Echo(text.toStdString());
    return {};
  });
}

void CQelAuto::Sleep(int milliseconds) {
  m_Server.Answer(*this, [milliseconds]() -> QVariantList {
    // A negative time returns at once.
    if (milliseconds > 0)
      QThread::msleep(static_cast<unsigned long>(milliseconds));
    return {};
  });
}

QDBusObjectPath CQelAuto::OpenDocument(const QString& path) {
  m_Server.Answer(*this, [this, path]() -> QVariantList {
    const std::string file = path.toStdString();
    if (!PathFitsSystemLimits(file))
      throw CAutomationError(1024, "Qel.OpenDocument() -- failed to open '" + QuoteCallerText(file) +
                                       "'. " + kPathTooLong);
    if (!IsAbsoluteCallerPath(file))
      throw CAutomationError(1024, "Qel.OpenDocument() -- failed to open '" + QuoteCallerText(file) + "'. " +
                                       kPathNotAbsolute);
    if (!QFileInfo::exists(path))
      throw CAutomationError(1024, "Qel.OpenDocument() -- failed to open '" + QuoteCallerText(file) +
                                       "'. File does not exist.");
    // What a reader would say, with the reason it would leave out.
    if (const std::string why = WhyFileUnreadable(file); !why.empty())
      throw CAutomationError(1001, "Unable to open file " + QuoteCallerText(file) + ": " + why + ".");
    CQelApp& app = m_Server.App();
    CQelDoc* doc = nullptr;
    {
      // Whatever the open would show comes back as error 1001; a report of
      // data it read and repaired goes with the answer (Send).
      CAutomationCallScope scope(app);
      doc = app.OpenDocumentByPath(file);
    }
    if (!doc)
      throw CAutomationError(1024, "Qel.OpenDocument() -- failed to open document.");
    return PathReply(m_Server.PathOf(doc));
  });
  return {};
}

QDBusObjectPath CQelAuto::GetActiveDocument() {
  m_Server.Answer(*this, [this]() -> QVariantList {
    CQelDoc* doc = m_Server.App().GetActiveDoc();
    if (!doc)
      throw CAutomationError(1025, "Qel.GetActiveDocument() -- no active document available.");
    return PathReply(m_Server.PathOf(doc));
  });
  return {};
}

QDBusObjectPath CQelAuto::NewDocument(double frequency) {
  m_Server.Answer(*this, [this, frequency]() -> QVariantList {
    if (!(frequency > 0.0))
      throw CAutomationError(1026,
                             "Qel.NewDocument() -- invalid timestamp_frequency (should be a positive number).");
    CQelDoc* doc = m_Server.App().CreateNewDocument(frequency);
    if (!doc)
      throw CAutomationError(1026, "Qel.NewDocument() -- failed to create new document.");
    return PathReply(m_Server.PathOf(doc));
  });
  return {};
}

QDBusObjectPath CQelAuto::MergeFiles(const QString& fileList, double gap) {
  m_Server.Answer(*this, [this, fileList, gap]() -> QVariantList {
    if (!(gap > 0.0))
      throw CAutomationError(1027, "Qel.MergeFiles() -- invalid gap_between_files (should be a positive number).");
    CQelApp& app = m_Server.App();
    app.m_Options.m_Import.m_Merge.m_Gap = gap;
    app.MergeFileList().clear();
    // The caller's own files, each opened as it is named: no shell, no
    // expansion of patterns.
    std::vector<std::string> files;
    for (const std::string& piece : SplitFileList(fileList.toStdString())) {
      if (!PathFitsSystemLimits(piece))
        throw CAutomationError(1027, "Qel.MergeFiles() -- Unable to open file '" + QuoteCallerText(piece) + "'. " +
                                         kPathTooLong);
      if (!IsAbsoluteCallerPath(piece))
        throw CAutomationError(1027, "Qel.MergeFiles() -- Unable to open file '" + QuoteCallerText(piece) + "'. " +
                                         kPathNotAbsolute);
      // Looked at by its type first: a FIFO would hold the open.
      bool notRegular = false;
      const int probe = OpenRegularFileForReading(piece, &notRegular);
      if (probe < 0)
        throw CAutomationError(1027, "Qel.MergeFiles() -- Unable to open file '" + QuoteCallerText(piece) + "'. " +
                                         (notRegular ? std::string("It is not a regular file.")
                                                     : std::string(std::strerror(errno)) + "."));
      ::close(probe);
      files.push_back(piece);
    }
    if (files.empty())
      throw CAutomationError(1027, "Qel.MergeFiles() -- invalid file_list.");
    CQelScriptHost& host = app.ScriptHost();
    CQelDoc* doc = nullptr;
    std::vector<CQelApp::CHeldMessage> met;
    const std::vector<CQelDoc*> before = app.OpenDocuments();
    try {
      CHoldMessages hold(app, met);
      doc = host.GetDocument(host.MergeFiles(files, gap));
    } catch (...) {
      // A list left behind would merge again into the next new document.
      app.MergeFileList().clear();
      throw;
    }
    // A merge that met a problem (a file that cannot be read or merged) is
    // no merge of the caller's files: the caller gets the reasons, not a
    // document that holds part of them. Data that were read and repaired
    // are merged: their report goes with the answer, as for every call.
    std::string reasons;
    for (const CQelApp::CHeldMessage& m : met) {
      if (m.m_DataReport) {
        if (app.m_HeldMessages)
          app.m_HeldMessages->push_back(m);
        continue;
      }
      reasons += (reasons.empty() ? "" : "\n") + m.m_Text;
    }
    if (!reasons.empty()) {
      for (CQelDoc* made : std::vector<CQelDoc*>(app.OpenDocuments()))
        if (std::find(before.begin(), before.end(), made) == before.end() && app.IsValidDocument(made)) {
          made->SetModifiedFlag(false);
          app.CloseDocument(made);
        }
      throw CAutomationError(1001, reasons);
    }
    // A file left out without a message the call met (its reader's message
    // went elsewhere): the caller learns which file.
    if (!GetMergeLeftOut().empty()) {
      std::string left;
      for (const std::string& path : GetMergeLeftOut())
        left += (left.empty() ? "'" : ", '") + QuoteCallerText(path) + "'";
      throw CAutomationError(1001, "Qel.MergeFiles() -- Unable to merge file" +
                                       std::string(GetMergeLeftOut().size() > 1 ? "s " : " ") + left + ".");
    }
    if (!doc || !app.IsValidDocument(doc))
      throw CAutomationError(1027, "Qel.MergeFiles() -- failed to create new document.");
    return PathReply(m_Server.PathOf(doc));
  });
  return {};
}

void CQelAuto::Release() {
  const QString caller = message().service();
  m_Server.Answer(*this, [] { return QVariantList{}; });
  m_Server.ReleaseCaller(caller);
}
