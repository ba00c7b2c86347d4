/*
 * Listens on a local socket and wraps each connection in a channel kept in m_Channels with the
 * process id its editor announced. Frames and closings go out through the two callbacks;
 * BindEditor must have stored an id before SendText or SendEmpty can reach that editor. The socket
 * path also sits in a static buffer, which the exit handler reads.
 */
#include "app/EditorLinkServer.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

// The socket this process listens at, for an exit that skips the
// destructors (exit() from anywhere, the end after the event loop's quit).
char g_listeningPath[4096];

void RemoveListeningSocket() {
  // The emptied buffer makes a second call harmless, as when the destructor ran before the exit
  // handler.
  if (g_listeningPath[0] != '\0')
    (void)::unlink(g_listeningPath);
  g_listeningPath[0] = '\0';
}

} // namespace

CEditorLinkServer::CEditorLinkServer(QObject* parent) : QObject(parent) {}

CEditorLinkServer::~CEditorLinkServer() {
  if (m_Server)
    m_Server->close();
  // Gone with us on every orderly exit, whatever the server did.
  if (!m_Path.empty() && m_Path == g_listeningPath)
    RemoveListeningSocket();
}

bool CEditorLinkServer::Listen(const std::string& socketPath) {
  // The buffer must also hold the closing null, so 4095 characters is the longest path taken.
  if (socketPath.empty() || socketPath.size() >= sizeof g_listeningPath)
    return false;
  m_Path = socketPath;
  QLocalServer::removeServer(QString::fromStdString(socketPath));
  m_Server = new QLocalServer(this);
  m_Server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_Server->listen(QString::fromStdString(socketPath)))
    return false;
  static const bool registered = std::atexit(RemoveListeningSocket) == 0;
  (void)registered;
  // Copied only after listen succeeded, so a path that could not be listened at is not unlinked at
  // exit.
  std::memcpy(g_listeningPath, socketPath.c_str(), socketPath.size() + 1);
  connect(m_Server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_Server->nextPendingConnection()) {
      auto* channel = new CSrpChannel(socket, this);
      if (!channel->IsOpen()) {
        channel->deleteLater();
        continue;
      }
      // 0 means not announced yet; ChannelOf refuses ids of 0 and below, so no send finds it.
      m_Channels[channel] = 0;
      channel->m_OnFrame = [this, channel](const SrpFrame& frame) {
        if (m_OnFrame)
          m_OnFrame(channel, frame);
      };
      channel->m_OnClosed = [this, channel] {
        const auto found = m_Channels.find(channel);
        // The id is read before the erase loses it. Deletion is deferred because this lambda
        // belongs to the channel being deleted.
        const long pid = found == m_Channels.end() ? 0 : found->second;
        m_Channels.erase(channel);
        if (m_OnClosed)
          m_OnClosed(channel, pid);
        channel->deleteLater();
      };
    }
  });
  return true;
}

void CEditorLinkServer::BindEditor(CSrpChannel* channel, long editorPid) {
  auto found = m_Channels.find(channel);
  if (found != m_Channels.end())
    found->second = editorPid;
}

CSrpChannel* CEditorLinkServer::ChannelOf(long editorPid) const {
  if (editorPid <= 0)
    return nullptr;
  // The latest announcement of that process wins.
  CSrpChannel* found = nullptr;
  for (const auto& [channel, pid] : m_Channels)
    if (pid == editorPid && channel->IsOpen())
      found = channel;
  return found;
}

bool CEditorLinkServer::SendText(long editorPid, int32_t code, const std::string& text) {
  CSrpChannel* channel = ChannelOf(editorPid);
  return channel && channel->SendText(code, text);
}

bool CEditorLinkServer::SendEmpty(long editorPid, int32_t code) {
  CSrpChannel* channel = ChannelOf(editorPid);
  return channel && channel->SendEmpty(code);
}

void CEditorLinkServer::FlushAll() {
  for (const auto& entry : m_Channels)
    entry.first->Flush();
}
