#include "app/AutomationServer.h"
#include "qtplatform/WhatHolds.h"

#include "app/DocAuto.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "platform/LogWriter.h"
#include "platform/ReadingFile.h"
#include "app/QelAuto.h"
#include "app/SeException.h"
#include "app/StartHandOff.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"
#include "platform/ObjectIds.h"

#include "qtplatform/MessageBox.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <dlfcn.h>
#include <exception>
#include <memory>
#include <new>

QString AutomationErrorName(int code) { return QStringLiteral("Qel.Error.Code%1").arg(code); }

std::string QuoteCallerText(const std::string& text) {
  // Counted in characters, never cutting one of several bytes.
  size_t end = 0;
  for (int count = 0; end < text.size() && count < kQuotedChars; ++count) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      ++end;
  }
  return end < text.size() ? text.substr(0, end) + "..." : text;
}

std::string CutCallerTexts(std::string message, const std::vector<std::string>& callerTexts) {
  for (const std::string& text : callerTexts) {
    const std::string quoted = QuoteCallerText(text);
    if (quoted.size() == text.size())
      continue; // short enough to be quoted whole
    const std::string head = quoted.substr(0, quoted.size() - 3);
    for (size_t at = message.find(head); at != std::string::npos; at = message.find(head, at)) {
      if (message.compare(at, quoted.size(), quoted) == 0) {
        at += quoted.size(); // quoted already
        continue;
      }
      // How much more of the text follows its first kQuotedChars characters.
      size_t k = head.size();
      while (at + k < message.size() && k < text.size() && message[at + k] == text[k])
        ++k;
      // Never half a character of several bytes.
      while (k > head.size() && k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80)
        --k;
      if (k == head.size()) {
        at += head.size();
        continue;
      }
      message.replace(at, k, quoted);
      at += quoted.size();
    }
  }
  return message;
}

bool IsAbsoluteCallerPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::vector<std::string> SplitFileList(const std::string& list) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= list.size()) {
    size_t plus = list.find('+', start);
    if (plus == std::string::npos)
      plus = list.size();
    std::string piece = Trim(std::string_view(list).substr(start, plus - start), " \t\r\n\f\v");
    if (!piece.empty())
      pieces.push_back(std::move(piece));
    start = plus + 1;
  }
  return pieces;
}

namespace {

// libdbus stops reading a connection while the messages it has handed out
// add up to 63 MB, and reads again once they are freed. QtDBus reads in a
// thread of its own, but a call's message is freed in the GUI thread that
// answered it, so the restart switches the reading socket notifier from the
// wrong thread: Qt refuses ("Socket notifiers cannot be enabled or disabled
// from another thread"), the notifier stays off and the connection never
// reads again. One call of 63 MB or more (a path of 100 MB) thus ended the
// automation interface while Qel still held its name. The limit is raised
// above anything the bus can hand over in one go (a message is at most
// 128 MB), so reading never stops. False when libdbus does not offer it.
bool KeepReadingLargeMessages(const QDBusConnection& bus) {
  using SetMaxReceivedSize = void (*)(void* connection, long size);
  void* connection = bus.internalPointer();
  auto* set = reinterpret_cast<SetMaxReceivedSize>(::dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
  if (!connection || !set)
    return false;
  set(connection, kMaxReceivedBytes);
  return true;
}

// Whole seconds from QEL_AUTOMATION_GRACE, else the default.
int GraceSecondsFromEnvironment() {
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("QEL_AUTOMATION_GRACE", &ok);
  return ok && seconds > 0 && seconds <= 24 * 3600 ? seconds : kDefaultGraceSeconds;
}

} // namespace

CHoldMessages::CHoldMessages(CQelApp& app, std::vector<CQelApp::CHeldMessage>& held)
    : m_App(app), m_Was(app.m_HeldMessages) {
  m_App.m_HeldMessages = &held;
}

CHoldMessages::~CHoldMessages() { m_App.m_HeldMessages = m_Was; }

CAutomationServer::CAutomationServer(CQelApp& app)
    : m_App(app), m_Bus(QStringLiteral("qel-automation-none")) {
  m_PreviousHost = &GetDocHost();
  SetDocHost(this);
  m_Clock.start();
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
  // A Qel started for automation is of no use without the bus: it ends.
  const char* const consequence =
      m_App.StartedForAutomation() ? "this Qel, started for automation, ends" : "this Qel runs without automation";
  m_Bus = QDBusConnection::sessionBus();
  if (!m_Bus.isConnected()) {
    std::fprintf(stderr, "Qel: no session bus (%s); %s.\n", qPrintable(m_Bus.lastError().message()),
                 consequence);
    return false;
  }
  if (!KeepReadingLargeMessages(m_Bus))
    std::fprintf(stderr, "Qel: calls of more than 63 MB may stop automation (no libdbus limit to raise).\n");
  // Our own name first, so that a client never reaches an object that is
  // not there yet; a name that another Qel holds stays with it.
  m_AppObject = std::make_unique<CQelAuto>(*this);
  // A virtual object, which sees every call first, with its slots and
  // properties exported as for any object (the bus layer passes the export
  // options through): one path, one object.
  if (!m_Bus.registerVirtualObject(QString::fromLatin1(kAutomationAppPath), m_AppObject.get(),
                                   static_cast<QDBusConnection::VirtualObjectRegisterOption>(
                                       (QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
                                           .toInt()))) {
    std::fprintf(stderr, "Qel: could not export the automation object; %s.\n", consequence);
    m_AppObject.reset();
    return false;
  }
  const auto reply = m_Bus.interface()->registerService(QString::fromLatin1(kAutomationService),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    std::fprintf(stderr, "Qel: the service \"%s\" belongs to another program (another Qel?); %s.\n",
                 kAutomationService, consequence);
    m_Bus.unregisterObject(QString::fromLatin1(kAutomationAppPath));
    m_AppObject.reset();
    return false;
  }
  m_Registered = true;
  // A second start with a file hands it over here instead of running a
  // program of its own on it.
  m_StartObject = std::make_unique<CStartHandOff>(m_App);
  if (!m_Bus.registerObject(QString::fromLatin1(kStartHandOffPath), m_StartObject.get(),
                            QDBusConnection::ExportAllSlots)) {
    std::fprintf(stderr, "Qel: could not export %s; a second start opens a program of its own.\n",
                 kStartHandOffPath);
    m_StartObject.reset();
  }
  if (m_App.StartedForAutomation()) {
    m_Watcher = new QDBusServiceWatcher(this);
    m_Watcher->setConnection(m_Bus);
    m_Watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_Watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& caller) { OnClientGone(caller); });
    // Started for automation and never called: it goes after the grace too.
    m_GraceMs = GraceSecondsFromEnvironment() * 1000;
    m_Grace = new QTimer(this);
    m_Grace->setSingleShot(true);
    connect(m_Grace, &QTimer::timeout, this, [this] { OnGraceOver(); });
    RestartGrace();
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
  if (m_Grace) {
    delete m_Grace;
    m_Grace = nullptr;
  }
  m_Callers.clear();
  m_App.Control().ClientsGone();
  m_Bus.unregisterService(QString::fromLatin1(kAutomationService));
  m_Bus.unregisterObject(QString::fromLatin1(kAutomationAppPath));
  if (m_StartObject) {
    m_Bus.unregisterObject(QString::fromLatin1(kStartHandOffPath));
    m_StartObject.reset();
  }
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
  if (m_App.IsHoldingWork()) {
    // A computation or a script pumps events, or a dialog runs a loop of its
    // own: the call waits until it has returned, as it may close or change
    // what they work on.
    QPointer<CAutomationServer> self(this);
    auto answered = std::make_shared<bool>(false);
    m_App.RunWhenIdle([self, call, bus, answered, work = std::move(work)]() mutable {
      if (*answered || !self || !self->m_Registered)
        return;
      *answered = true;
      self->Send(bus, call, work);
    });
    LookAtHeldCall(bus, call, answered, m_Clock.elapsed(), -1);
    return;
  }
  Send(bus, call, work);
}

CAutomationServer::CallHolder CAutomationServer::WhatHoldsCalls() const {
  if (WhatHolds().Loop())
    return CallHolder::Dialog;
  if (m_App.m_EditorScriptRunning || m_App.GetRunningScriptCount() > 0 || !m_App.m_RunningParsers.empty())
    return CallHolder::Script;
  return m_App.IsHoldingWork() ? CallHolder::Calculation : CallHolder::None;
}

std::string CAutomationServer::HeldCallText(CallHolder holder) {
  switch (holder) {
  case CallHolder::Dialog:
    return "Velmora waits for a dialog to be closed; the call was not carried out.";
  case CallHolder::Script:
    return "Velmora runs a script; the call is carried out when it ends.";
  case CallHolder::Calculation:
    return "Velmora is busy with a calculation; the call is carried out when it ends.";
  case CallHolder::None:
    break;
  }
  return {};
}

void CAutomationServer::LookAtHeldCall(QDBusConnection bus, const QDBusMessage& call,
                                       const std::shared_ptr<bool>& answered, qint64 heldSince,
                                       qint64 dialogSince) {
  if (*answered || !m_Registered)
    return;
  const qint64 now = m_Clock.elapsed();
  const CallHolder holder = WhatHoldsCalls();
  if (holder == CallHolder::Dialog) {
    // A dialog a person left open ends by nothing else: the caller hears
    // why before it would give up, and the call is dropped.
    if (dialogSince < 0)
      dialogSince = now;
    if (now - dialogSince >= m_HoldLimitMs) {
      *answered = true;
      bus.send(call.createErrorReply(AutomationErrorName(1001), QString::fromStdString(HeldCallText(holder))));
      NoteAnswered(call.service());
      return;
    }
  } else {
    // A script or a computation ends by itself: the call is carried out
    // then, and the caller's own timeout guards the caller. The log says
    // once what it waits for.
    dialogSince = -1;
    if (holder != CallHolder::None && heldSince >= 0 && now - heldSince >= m_HoldLimitMs) {
      ProgramLog().Write("Qel: " + HeldCallText(holder));
      heldSince = -1;
      emit CallHeldPastLimit(static_cast<int>(holder));
    }
  }
  // Looked at a few times within the limit: a dialog that comes meanwhile
  // gets the whole limit, and not much more.
  QTimer::singleShot(std::max(1, m_HoldLimitMs / 4), this, [this, bus, call, answered, heldSince, dialogSince] {
    LookAtHeldCall(bus, call, answered, heldSince, dialogSince);
  });
}

void CAutomationServer::Send(QDBusConnection bus, const QDBusMessage& call, const Work& work) {
  // What the call would show is held while it runs and becomes its answer:
  // no box waits for a user who may not be there.
  std::vector<CQelApp::CHeldMessage> held;
  QDBusMessage reply;
  {
    // What the call changes in a document, and what it queues, is the
    // clients'.
    const CClientsCall clients;
    CHoldMessages hold(m_App, held);
    reply = Reply(call, work);
  }
  const std::vector<std::string> echoes = std::move(m_Echoes);
  m_Echoes.clear();
  bus.send(WithCallerTextsCut(call, WithHeldMessages(call, reply, held)));
  NoteAnswered(call.service());
  // Echo is the one call whose work is to show a text; it waits for nobody.
  for (const std::string& text : echoes)
    ShowNotice(kIconExclamation, text);
}

QDBusMessage CAutomationServer::WithHeldMessages(const QDBusMessage& call, const QDBusMessage& reply,
                                                 const std::vector<CQelApp::CHeldMessage>& held) {
  const bool failed = reply.type() == QDBusMessage::ErrorMessage;
  // A report of repaired data tells of work that was done (a file read, its
  // data repaired): beside a call that did what it was asked, and met no
  // other message, it is a note in the log, as a script has it in its
  // output beside the result. A call that failed has it in its error.
  bool fails = failed;
  for (const CQelApp::CHeldMessage& message : held)
    fails = fails || (!message.m_DataReport && !message.m_Text.empty());
  std::string text;
  if (!fails) {
    for (const CQelApp::CHeldMessage& message : held)
      if (text.find(message.m_Text) == std::string::npos)
        text += (text.empty() ? "" : "\n") + message.m_Text;
    if (!text.empty())
      CQelApp::LogNote(text);
    return reply;
  }
  const std::string already = failed ? reply.errorMessage().toStdString() : std::string();
  for (const CQelApp::CHeldMessage& message : held) {
    if (message.m_Text.empty() || already.find(message.m_Text) != std::string::npos ||
        text.find(message.m_Text) != std::string::npos)
      continue;
    text += (text.empty() ? "" : "\n") + message.m_Text;
  }
  if (text.empty())
    return reply;
  // A call that met a message failed at what the caller asked (a save that
  // wrote nothing, a merge that merged nothing): it answers error 1001 with
  // the reason, or its own error with the reason added.
  if (failed)
    return call.createErrorReply(reply.errorName(), reply.errorMessage() + QLatin1Char('\n') +
                                                        QString::fromStdString(text));
  return call.createErrorReply(AutomationErrorName(1001), QString::fromStdString(text));
}

QDBusMessage CAutomationServer::WithCallerTextsCut(const QDBusMessage& call, const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ErrorMessage)
    return reply;
  // The caller's texts: its text arguments, and each file of a list.
  std::vector<std::string> texts;
  for (const QVariant& argument : call.arguments()) {
    // A text of more than a megabyte reaches no application message: the
    // calls refuse a path longer than the system allows before any work.
    if (argument.typeId() != QMetaType::QString || argument.toString().size() > (1 << 20))
      continue;
    texts.push_back(argument.toString().toStdString());
    for (std::string& piece : SplitFileList(texts.back()))
      texts.push_back(std::move(piece));
  }
  // A reader may name a file without its folder: each name is cut too.
  for (size_t i = 0, n = texts.size(); i < n; ++i) {
    const size_t slash = texts[i].rfind('/');
    if (slash != std::string::npos && slash + 1 < texts[i].size())
      texts.push_back(texts[i].substr(slash + 1));
  }
  // The longest first: a file of a list is part of the list.
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  const std::string message = reply.errorMessage().toStdString();
  const std::string cut = CutCallerTexts(message, texts);
  if (cut == message)
    return reply;
  return call.createErrorReply(reply.errorName(), QString::fromStdString(cut));
}

void CAutomationServer::Echo(const std::string& text) {
  // During a run of the script editor the text goes to its output, as any
  // message does then.
  if (m_App.m_EditorScriptRunning) {
    m_App.DisplayMessage(kIconExclamation, text);
    return;
  }
  m_Echoes.push_back(text);
}

void CAutomationServer::ShowNotice(int icon, const std::string& text) {
  // A client that meets the same problem call after call gets one box of it
  // on the user's screen while that box is up, not one per call.
  ForgetClosedNotices();
  for (const CNotice& notice : m_Notices)
    if (notice.m_Text == text)
      return;
  if (QWidget* box = ShowQelMessageBox(m_App.MainFrame(), icon, text))
    m_Notices.push_back({box, text});
}

void CAutomationServer::ForgetClosedNotices() {
  std::erase_if(m_Notices, [](const CNotice& notice) { return !notice.m_Box || !notice.m_Box->isVisible(); });
}

bool CAutomationServer::NoticeOpen() {
  ForgetClosedNotices();
  // A dialog such as the report of repaired data waits in a loop of its own.
  const CWhatHolds holds = WhatHolds();
  return !m_Notices.empty() || holds.m_DialogLoop || holds.m_BoxWithoutLoop;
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

void CAutomationServer::ShowDataErrors(const std::string& report) {
  if (m_App.m_HeldMessages) {
    m_App.m_HeldMessages->push_back({0, NamingReadFileInLines(report), true});
    return;
  }
  m_PreviousHost->ShowDataErrors(report);
}

void CAutomationServer::AddToRecentFileList(const std::string& path) { m_PreviousHost->AddToRecentFileList(path); }

int CAutomationServer::RunVariableDialog(CQelDoc* doc, DocVariableDialog which) {
  return m_PreviousHost->RunVariableDialog(doc, which);
}

// ---- Clients

void CAutomationServer::NoteCaller(const QString& caller) {
  if (!m_Watcher || caller.isEmpty())
    return;
  RestartGrace();
  if (auto found = m_Callers.find(caller); found != m_Callers.end()) {
    ++found->second.m_Calls;
    return;
  }
  m_Callers[caller] = CCaller{};
  m_App.Control().ClientCame();
  m_Watcher->addWatchedService(caller);
}

void CAutomationServer::NoteAnswered(const QString& caller) {
  auto found = m_Callers.find(caller);
  if (found == m_Callers.end())
    return;
  found->second.m_AnsweredAt = m_Clock.elapsed();
  RestartGrace();
  if (!found->second.m_LongLived && !found->second.m_Looking) {
    found->second.m_Looking = true;
    QTimer::singleShot(kLongLivedMs, Qt::PreciseTimer, this, [this, caller] { LookAtCaller(caller); });
  }
}

void CAutomationServer::LookAtCaller(const QString& caller) {
  auto found = m_Callers.find(caller);
  if (found == m_Callers.end())
    return;
  CCaller& c = found->second;
  // A later answer restarted the wait.
  const qint64 left = c.m_AnsweredAt + kLongLivedMs - m_Clock.elapsed();
  if (left > 0) {
    QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, this, [this, caller] { LookAtCaller(caller); });
    return;
  }
  c.m_Looking = false;
  // Asked of the bus itself: a one-shot caller whose leaving has not
  // reached us yet (a long call kept this thread) is not taken for a holder.
  const auto registered = m_Bus.interface()->isServiceRegistered(caller);
  // The call may have let other events in: look the caller up again.
  found = m_Callers.find(caller);
  if (found != m_Callers.end() && registered.isValid() && registered.value())
    found->second.m_LongLived = true;
  emit CallerLookedAt(caller);
}

void CAutomationServer::ReleaseCaller(const QString& caller) {
  if (!m_Watcher)
    return;
  const bool connected = m_Callers.erase(caller) != 0;
  if (connected)
    m_Watcher->removeWatchedService(caller);
  // Every release reads CloseAfterScript; the last one on the bus may close.
  LetGo(m_App.Control().ClientLetGo(connected), ERunEnd::LastClientReleased);
}

void CAutomationServer::OnClientGone(const QString& caller) {
  auto found = m_Callers.find(caller);
  if (found == m_Callers.end())
    return;
  // A caller that stayed on the bus after more than one call held Qel; one
  // that made a single call and left (a one-shot caller slow to leave under
  // load) held nothing, whatever its stay.
  const bool holder = found->second.m_LongLived && found->second.m_Calls > 1;
  m_Callers.erase(found);
  if (m_Watcher)
    m_Watcher->removeWatchedService(caller);
  // A client that held Qel has gone as if it released; a one-shot caller
  // leaves it to the grace period.
  if (holder) {
    LetGo(m_App.Control().ClientLetGo(), ERunEnd::LastClientDied);
    return;
  }
  m_App.Control().CallerLeft();
  if (m_Callers.empty())
    RestartGrace();
  ShowWhatWaitedForTheUser();
}

void CAutomationServer::TakeOverByUser() {
  m_App.Control().HandOff();
  if (m_Grace)
    m_Grace->stop();
}

void CAutomationServer::RestartGrace() {
  if (m_Grace && !IsUnderUserControl())
    m_Grace->start(m_GraceMs);
}

void CAutomationServer::OnGraceOver() {
  // A caller still on the bus holds Qel; its leaving decides.
  if (m_Callers.empty())
    LetGo(m_App.Control().GraceOver(), ERunEnd::LastClientReleased);
}

void CAutomationServer::LetGo(bool closes, ERunEnd end) {
  // CloseAfterScript as the client left it decided (RunControl.h).
  if (closes) {
    CloseWhenQuiet(end);
    return;
  }
  if (IsUnderUserControl() && m_Grace)
    m_Grace->stop();
  ShowWhatWaitedForTheUser();
}

void CAutomationServer::ShowWhatWaitedForTheUser() {
  // What waited in the log for the last client to go, now that none is
  // connected and the user has the run.
  if (!m_Callers.empty() || !IsUnderUserControl())
    return;
  for (const CQelApp::CHeldMessage& message : m_App.TakeMessagesForTheUser())
    ShowNotice(message.m_Icon, message.m_Text);
}

void CAutomationServer::CloseWhenQuiet(ERunEnd end) {
  if (m_Closing)
    return;
  m_Closing = true;
  // After the current reply has gone out; the frame closes as if the user
  // closed it, so the options are written.
  QTimer::singleShot(0, this, [this, end] {
    m_Closing = false;
    // A new client came meanwhile, or Qel was left to the user.
    if (IsUnderUserControl() || !m_Callers.empty())
      return;
    // A box the user has not read yet, or a computation, keeps Qel open a
    // little longer.
    if (m_App.IsBusy() || NoticeOpen()) {
      m_Closing = true;
      QTimer::singleShot(250, this, [this, end] {
        m_Closing = false;
        CloseWhenQuiet(end);
      });
      return;
    }
    // The clients' documents (a merge leaves its document modified) close
    // unasked; the user is asked about what the user opened, made or
    // changed, and asking leaves the run to the user (DocumentWindows).
    if (CMainFrame* frame = m_App.MainFrame()) {
      m_App.Control().EndBegins(end);
      frame->close();
      if (frame->isVisible())
        m_App.Control().EndCancelled();
    }
  });
}
