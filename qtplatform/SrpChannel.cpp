#include "qtplatform/SrpChannel.h"

#include <QLocalSocket>

PeerUidReader CSrpChannel::s_PeerUidReader;

CSrpChannel::CSrpChannel(QLocalSocket* socket, QObject* parent) : QObject(parent), m_Socket(socket) {
  if (m_Socket)
    m_Socket->setParent(this);
  Attach();
}

CSrpChannel::CSrpChannel(const std::string& socketPath, QObject* parent) : QObject(parent) {
  m_Socket = new QLocalSocket(this);
  m_Socket->connectToServer(QString::fromStdString(socketPath));
  if (!m_Socket->waitForConnected(2000)) {
    m_Closed = true;
    return;
  }
  Attach();
}

CSrpChannel::~CSrpChannel() = default;

void CSrpChannel::Attach() {
  if (!m_Socket || m_Socket->state() != QLocalSocket::ConnectedState) {
    m_Closed = true;
    return;
  }
  // A peer of another user never gets a byte from us.
  const int fd = static_cast<int>(m_Socket->socketDescriptor());
  if (!SrpPeerIsSameUser(fd, s_PeerUidReader ? s_PeerUidReader : PeerUidReader(ReadSocketPeerUid))) {
    m_Closed = true;
    m_Socket->abort();
    return;
  }
  connect(m_Socket, &QLocalSocket::readyRead, this, &CSrpChannel::OnReadyRead);
  connect(m_Socket, &QLocalSocket::disconnected, this, [this] {
    if (m_Closed)
      return;
    m_Closed = true;
    if (m_OnClosed)
      m_OnClosed();
  });
  if (m_Socket->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &CSrpChannel::OnReadyRead, Qt::QueuedConnection);
}

bool CSrpChannel::IsOpen() const {
  return !m_Closed && m_Socket && m_Socket->state() == QLocalSocket::ConnectedState;
}

bool CSrpChannel::Send(int32_t code, const std::string& data) {
  if (!IsOpen() || data.size() > kSrpMaxFrameData)
    return false;
  const std::string frame = EncodeSrpFrame(code, data);
  if (m_Socket->write(frame.data(), static_cast<qint64>(frame.size())) != static_cast<qint64>(frame.size()))
    return false;
  // Output of a long run must not wait for the next turn of the event loop.
  m_Socket->flush();
  return true;
}

bool CSrpChannel::SendText(int32_t code, const std::string& text) {
  // A text over the frame limit would end the link: the editor gets its
  // beginning and a note of what was left out.
  std::string data = FitSrpText(text);
  data.push_back('\0');
  return Send(code, data);
}

void CSrpChannel::Flush(int timeoutMs) {
  if (!IsOpen())
    return;
  m_Socket->flush();
  while (m_Socket->bytesToWrite() > 0 && m_Socket->waitForBytesWritten(timeoutMs)) {
  }
}

void CSrpChannel::Close() {
  if (m_Socket && !m_Closed) {
    m_Closed = true;
    m_Socket->disconnectFromServer();
  }
}

void CSrpChannel::OnReadyRead() {
  if (m_Closed || !m_Socket)
    return;
  const QByteArray bytes = m_Socket->readAll();
  m_Reader.Append(bytes.constData(), static_cast<size_t>(bytes.size()));
  // Guard against the handler deleting us.
  QPointer<CSrpChannel> self(this);
  SrpFrame frame;
  for (;;) {
    const CSrpFrameReader::Result result = m_Reader.Next(frame);
    if (result == CSrpFrameReader::kNeedMore)
      return;
    if (result == CSrpFrameReader::kBroken) {
      // A frame over the limit: the stream can no longer be trusted.
      m_Closed = true;
      m_Socket->abort();
      if (m_OnClosed)
        m_OnClosed();
      return;
    }
    if (m_OnFrame)
      m_OnFrame(frame);
    if (!self || m_Closed)
      return;
  }
}
