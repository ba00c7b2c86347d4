#pragma once
// Other programs drive Qel over the session bus: the service "Qel.Application"
// with the object /Application and one object per document at
// /Document/<id>. Every call runs on the GUI thread; one that arrives while a
// computation pumps events is answered once the computation has returned.
// Messages a call meets are shown after its answer, never before it.
//
// A Qel started for automation closes when its clients are done: a caller
// that made more than one call and is still on the bus kLongLivedMs after
// an answer holds Qel until it calls Release() or leaves; Release() from the last caller on the bus closes Qel;
// without a holder (one-shot callers such as a single gdbus call) Qel closes
// once no call came for the grace period.
#include "app/QelApp.h"
#include "document/DocHost.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDocAuto;
class CQelApp;
class CQelAuto;
class CQelDoc;
class CStartHandOff;
class QDBusServiceWatcher;
class QTimer;
class QWidget;

inline constexpr const char* kAutomationService = "Qel.Application";
inline constexpr const char* kAutomationAppPath = "/Application";
inline constexpr const char* kNoObjectPath = "/";
// A caller still on the bus this long after its answer is a client that
// holds Qel, not a one-shot caller.
inline constexpr int kLongLivedMs = 2000;
// Without a holder, Qel closes this long after the last call, unless the
// environment variable QEL_AUTOMATION_GRACE gives other whole seconds.
inline constexpr int kDefaultGraceSeconds = 60;
// What the messages that calls brought may take before libdbus stops
// reading the connection (its default is 63 MB; see AutomationServer.cpp).
inline constexpr long kMaxReceivedBytes = long{2} << 30;

// "Qel.Error.Code<code>": the name a failure carries to the client.
QString AutomationErrorName(int code);

// How much of a caller's text an error quotes: its first kQuotedChars
// characters, then "..." where it was cut. A caller's path may be of any
// length, and its error goes back over the bus.
inline constexpr int kQuotedChars = 200;
std::string QuoteCallerText(const std::string& text);
// The message with every place that quotes more than kQuotedChars
// characters of one of the caller's texts (the whole text or its start, as
// a folder or a name with another ending) cut as QuoteCallerText cuts it:
// the application's own messages quote a path whole.
std::string CutCallerTexts(std::string message, const std::vector<std::string>& callerTexts);

// Qel does not know the caller's folder: a path from a caller must be
// absolute. The reason given when it is not.
bool IsAbsoluteCallerPath(const std::string& path);
inline constexpr const char* kPathNotAbsolute =
    "The path must be absolute (begin with '/'); Velmora does not know the caller's current folder.";

// The pieces of a "+"-separated list of files, blanks around each removed;
// empty pieces are skipped.
std::vector<std::string> SplitFileList(const std::string& list);

// While it lives, what the application would show goes into held instead
// (CQelApp::m_HeldMessages); the list in use before comes back after.
class CHoldMessages {
public:
  CHoldMessages(CQelApp& app, std::vector<CQelApp::CHeldMessage>& held);
  ~CHoldMessages();
  CHoldMessages(const CHoldMessages&) = delete;
  CHoldMessages& operator=(const CHoldMessages&) = delete;

private:
  CQelApp& m_App;
  std::vector<CQelApp::CHeldMessage>* m_Was;
};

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
  // Answers the call now, or later when a computation or a script runs or
  // a dialog waits in a loop of its own. Whatever the work throws becomes
  // the call's error. A call that a dialog held m_HoldLimitMs is answered
  // error 1001 with the reason instead, before a caller's usual timeout, and
  // is not carried out; one that a script or a computation holds is carried
  // out when they end, however long they run.
  void Answer(const QDBusContext& context, Work work);
  int m_HoldLimitMs = 20000;

  // What holds the calls that arrive now, and what is said of it.
  enum class CallHolder { None, Dialog, Script, Calculation };
  CallHolder WhatHoldsCalls() const;
  static std::string HeldCallText(CallHolder holder);

Q_SIGNALS:
  // A call waited m_HoldLimitMs for a script or a computation (holder as
  // CallHolder) and waits on.
  void CallHeldPastLimit(int holder);
  // A caller was looked at after its answer: on the bus still, it is taken
  // for long-lived (a holder once it made more than one call).
  void CallerLookedAt(const QString& caller);

public:

  // The object path of the document's automation object, exported on first
  // use; "/" for null.
  QString PathOf(CQelDoc* doc);

  // A call from this caller arrived (only noted in a Qel started for
  // automation); its unique name is watched until it leaves the bus.
  void NoteCaller(const QString& caller);
  // Its answer went out: the grace period starts again, and the caller is
  // looked at kLongLivedMs later.
  void NoteAnswered(const QString& caller);
  // The caller lets go (the added Release() method).
  void ReleaseCaller(const QString& caller);
  // Callers on the bus that have not let go (long-lived or not yet known).
  int ClientCount() const { return static_cast<int>(m_Callers.size()); }
  // A Qel the user started, or one a client left open, never closes when
  // its clients go.
  bool IsUnderUserControl() const { return m_App.Control().UserHasControl(); }
  // The user handed a file to this Qel (a second start): it never closes
  // when its clients go.
  void TakeOverByUser();
  int GraceMs() const { return m_GraceMs; }

  // IDocHost: every other request goes to the host installed before.
  void ShowDataErrors(const std::string& report) override;
  void AddToRecentFileList(const std::string& path) override;
  int RunVariableDialog(CQelDoc* doc, DocVariableDialog which) override;
  IDocAutoObject* CreateDocAutoObject(CQelDoc* doc) override;

  CQelApp& App() { return m_App; }
  // Echo's text: shown without waiting once the answer is out, or written to
  // the script editor's output during its run.
  void Echo(const std::string& text);

private:
  struct CCaller {
    bool m_LongLived = false;
    qint64 m_AnsweredAt = -1; // ms on m_Clock; -1 while its first call runs
    bool m_Looking = false;   // a look at it is due kLongLivedMs after its answer
    int m_Calls = 1;          // calls it made
  };
  void OnClientGone(const QString& caller);
  void LookAtCaller(const QString& caller);
  void RestartGrace();
  void OnGraceOver();
  // A client let go, or the grace ended (`closes`: as the run's control
  // decided, no client left and no user has it; `end`: how it ends then).
  void LetGo(bool closes, ERunEnd end);
  void CloseWhenQuiet(ERunEnd end);
  // Shows the messages that waited in the log while a client was still
  // connected, once none is and the user has the run.
  void ShowWhatWaitedForTheUser();
  bool NoticeOpen();
  void Send(QDBusConnection bus, const QDBusMessage& call, const Work& work);
  // A held call as time goes by: refused once a dialog held it
  // m_HoldLimitMs (dialogSince: when the dialog was first seen, -1 while
  // none holds it), else looked at again until it was answered.
  void LookAtHeldCall(QDBusConnection bus, const QDBusMessage& call, const std::shared_ptr<bool>& answered,
                      qint64 heldSince, qint64 dialogSince);
  // The reply, or error 1001 with the texts the call met (added to its own
  // error when it failed already).
  static QDBusMessage WithHeldMessages(const QDBusMessage& call, const QDBusMessage& reply,
                                       const std::vector<CQelApp::CHeldMessage>& held);
  // Echo's text, shown without waiting for the user; nothing when a box of
  // the same text is still up.
  void ShowNotice(int icon, const std::string& text);
  void ForgetClosedNotices();
  static QDBusMessage Reply(const QDBusMessage& call, const Work& work);
  // An error reply that quotes at most kQuotedChars characters of each of
  // the call's texts.
  static QDBusMessage WithCallerTextsCut(const QDBusMessage& call, const QDBusMessage& reply);

  CQelApp& m_App;
  IDocHost* m_PreviousHost = nullptr;
  QDBusConnection m_Bus;
  bool m_Registered = false;
  std::unique_ptr<CQelAuto> m_AppObject;
  // Receives the files of a second start (StartHandOff.h).
  std::unique_ptr<CStartHandOff> m_StartObject;
  // Exported document objects by document id; they stay after their
  // document closed and answer that it has.
  std::map<int, std::unique_ptr<CDocAuto>> m_DocObjects;
  QDBusServiceWatcher* m_Watcher = nullptr;
  std::map<QString, CCaller> m_Callers;
  QElapsedTimer m_Clock;
  QTimer* m_Grace = nullptr;
  int m_GraceMs = kDefaultGraceSeconds * 1000;
  bool m_Closing = false;
  // Boxes shown after an answer, with their texts; Qel does not close under
  // them, nor under any other box or dialog that waits for the user.
  struct CNotice {
    QPointer<QWidget> m_Box;
    std::string m_Text;
  };
  std::vector<CNotice> m_Notices;
  // Reports of repaired data queued or on screen.
  // Texts of Echo calls, shown once their answer is out.
  std::vector<std::string> m_Echoes;
};
