#pragma once
// One end of the script editor link over a local socket: checks that the peer
// runs as our user, cuts the stream into frames and hands each frame on. Qel
// holds one per connected editor, the editor one towards Qel.

#include "scripting/EditorLink.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QLocalSocket;

class CSrpChannel : public QObject {
  Q_OBJECT
public:
  // Takes over a connected socket (the server's side).
  explicit CSrpChannel(QLocalSocket* socket, QObject* parent = nullptr);
  // Connects to a socket path (the editor's side); IsOpen tells whether it worked.
  explicit CSrpChannel(const std::string& socketPath, QObject* parent = nullptr);
  ~CSrpChannel() override;

  bool IsOpen() const;
  // False when the channel is closed or the frame cannot be written whole.
  bool Send(int32_t code, const std::string& data);
  bool SendText(int32_t code, const std::string& text);
  bool SendEmpty(int32_t code) { return Send(code, {}); }
  // Waits until everything sent is written (the editor before it quits).
  void Flush(int timeoutMs = 1000);
  void Close();

  std::function<void(const SrpFrame&)> m_OnFrame;
  std::function<void()> m_OnClosed;
  // The peer's user is checked once; tests replace the reader.
  static PeerUidReader s_PeerUidReader;

private:
  void Attach();
  void OnReadyRead();

  QPointer<QLocalSocket> m_Socket;
  CSrpFrameReader m_Reader;
  bool m_Closed = false;
};
