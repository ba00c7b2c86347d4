#pragma once

// The link between Qel and its script editor QelScript: one local stream
// socket per editor, each message a frame of
//   int32 code (little-endian), uint32 length, length bytes.
// Texts travel with their terminating zero, so a text frame is never empty.
// Codes are per direction; the same number means different things each way.
// Everything here is plain C++ and POSIX: the Qt transport sits on top.

#include <sys/types.h>

#include "platform/PrivateFolder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Editor -> Qel
constexpr int32_t SRP_EDITOR_CLOSED = 0;
constexpr int32_t SRP_EDITOR_STARTED = 1;
constexpr int32_t SRP_RUN_FILE = 2;
constexpr int32_t SRP_STOP = 3;
constexpr int32_t SRP_SAVED_AS = 4;
// Qel -> editor
constexpr int32_t SRP_CLOSE = 0;
constexpr int32_t SRP_RUN_DONE = 2;
constexpr int32_t SRP_OUTPUT = 3;
constexpr int32_t SRP_OPEN_FILE = 4;
constexpr int32_t SRP_MESSAGE = 5;
constexpr int32_t SRP_NEW_FILE = 7;
constexpr int32_t SRP_RUN_ACTIVE = 17;
constexpr int32_t SRP_ERROR_LINE_BASE = 1000;

// A frame larger than this ends the connection.
constexpr uint32_t kSrpMaxFrameData = 16u * 1024u * 1024u;
constexpr size_t kSrpHeaderSize = 8;

struct SrpFrame {
    int32_t m_Code = 0;
    std::string m_Data; // the bytes as sent
};

// The bytes of one frame; a text gets its terminating zero.
std::string EncodeSrpFrame(int32_t code, const std::string& data);
std::string EncodeSrpText(int32_t code, const std::string& text);
std::string EncodeSrpEmpty(int32_t code);
// A text that fits one frame with its terminating zero: a longer one is cut at
// a character boundary and ends with a note of how many bytes were left out.
std::string FitSrpText(const std::string& text);

// Collects the bytes of a stream and cuts them into frames.
class CSrpFrameReader {
public:
    enum Result { kNeedMore, kFrame, kBroken };
    void Append(const char* bytes, size_t count);
    // kFrame: frame holds the next one. kBroken: the stream announced a frame
    // over the limit; nothing more is read from it.
    Result Next(SrpFrame& frame);
    bool IsBroken() const { return m_Broken; }
    size_t Pending() const { return m_Buffer.size() - m_Start; }

private:
    std::string m_Buffer;
    size_t m_Start = 0;
    bool m_Broken = false;
};

// The text of a frame: its bytes up to the first zero.
std::string SrpText(const SrpFrame& frame);
// A process id sent as decimal text ("%d" of STARTED and CLOSED); 0 when the
// text is no positive number.
int SrpPidFromText(const SrpFrame& frame);

// Which frames each side acts on: codes with data need data, codes without
// data need none, anything else (unknown codes, 1000 itself) is refused.
bool SrpAcceptedByQel(const SrpFrame& frame);
bool SrpAcceptedByEditor(const SrpFrame& frame);

// The peer's user id of a connected local socket; false when it cannot be read.
bool ReadSocketPeerUid(int fd, uid_t& uid);
using PeerUidReader = std::function<bool(int fd, uid_t& uid)>;
// True only when the peer's user is ours.
bool SrpPeerIsSameUser(int fd, const PeerUidReader& reader = ReadSocketPeerUid);

// "<runtime>/qel", made 0700 when missing; empty when it cannot be made or is
// not a folder of ours that only we can enter.
std::string SrpLinkFolder(const std::string& runtimeFolder);
// The socket of the Qel process pid inside the link folder.
std::string SrpSocketPath(const std::string& linkFolder, long pid);
// Removes the sockets "qel-<pid>" that ended Qel processes left in the link
// folder: the process is gone, or nothing listens there any more.
void RemoveStaleSrpSockets(const std::string& linkFolder);
// The private 0700 folder of one editor process inside the link folder
// ("editor-<machine>-XXXXXX"), held while it lives (a kill leaves it to the next start
// of an editor or of Velmora, RemoveLeftEditorFolders); null on failure.
inline constexpr const char kEditorFolderPrefix[] = "editor-";
std::unique_ptr<CHeldFolder> SrpEditorFolder(const std::string& linkFolder);
// Removes the folders of editors that ended without their exit (a kill, a
// crash), and those earlier editors named after their process when the
// process is gone; never a running editor's. Returns how many went.
int RemoveLeftEditorFolders(const std::string& linkFolder);
// Writes text to path as a fresh file only we can read (an old file or link
// of that name is removed first); false with error set when it fails.
bool WriteFreshPrivateFile(const std::string& path, const std::string& text, std::string& error);

// The editor's argument "path@pid": the text before the first '@' and the
// number after it (at most 999 characters read, 0 when none).
struct SrpEditorArgument {
    std::string m_Path;
    long m_ProgramPid = 0;
    bool m_HadAt = false;
};
SrpEditorArgument ParseEditorArgument(const std::string& argument);
