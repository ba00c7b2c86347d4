#pragma once
// Qel's end of the script editor link: a local server at a socket named after
// this process, one channel per connected editor. An editor becomes the one
// Qel talks to when it announces its process id.

#include "qtplatform/SrpChannel.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>

class QLocalServer;

class CEditorLinkServer : public QObject {
  Q_OBJECT
public:
  explicit CEditorLinkServer(QObject* parent = nullptr);
  ~CEditorLinkServer() override;

  // Listens at socketPath (a stale socket of that name is replaced).
  bool Listen(const std::string& socketPath);
  const std::string& SocketPath() const { return m_Path; }
  // The channel of the editor that announced this process id, after STARTED.
  void BindEditor(CSrpChannel* channel, long editorPid);
  bool SendText(long editorPid, int32_t code, const std::string& text);
  bool SendEmpty(long editorPid, int32_t code);
  // The open channel of the editor that announced this process id; null
  // when there is none (it never came, or its link closed).
  CSrpChannel* ChannelOf(long editorPid) const;
  void FlushAll();

  std::function<void(CSrpChannel*, const SrpFrame&)> m_OnFrame;
  // A channel's link has closed (its editor closed, crashed or was killed),
  // with the process id it announced (0 when none); the channel goes after.
  std::function<void(CSrpChannel*, long editorPid)> m_OnClosed;

private:

  QLocalServer* m_Server = nullptr;
  std::string m_Path;
  std::map<CSrpChannel*, long> m_Channels;
};
