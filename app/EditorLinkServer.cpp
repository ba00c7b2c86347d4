#include "app/EditorLinkServer.h"

#include <QLocalServer>
#include <QLocalSocket>

CEditorLinkServer::CEditorLinkServer(QObject* parent) : QObject(parent) {}

CEditorLinkServer::~CEditorLinkServer() {
  if (m_Server)
    m_Server->close();
}

bool CEditorLinkServer::Listen(const std::string& socketPath) {
  if (socketPath.empty())
    return false;
  m_Path = socketPath;
  QLocalServer::removeServer(QString::fromStdString(socketPath));
  m_Server = new QLocalServer(this);
  m_Server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_Server->listen(QString::fromStdString(socketPath)))
    return false;
  connect(m_Server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_Server->nextPendingConnection()) {
      auto* channel = new CSrpChannel(socket, this);
      if (!channel->IsOpen()) {
        channel->deleteLater();
        continue;
      }
      m_Channels[channel] = 0;
      channel->m_OnFrame = [this, channel](const SrpFrame& frame) {
        if (m_OnFrame)
          m_OnFrame(channel, frame);
      };
      channel->m_OnClosed = [this, channel] {
        m_Channels.erase(channel);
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
