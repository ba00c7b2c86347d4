/*
 * Packs and unpacks the framed messages between Qel and its script editor, and looks after the
 * sockets, folders and files the two use on disk. A long text is shortened by FitSrpText before
 * EncodeSrpText frames it; on the receiving side bytes go into CSrpFrameReader, whole frames come
 * out, and one acceptance function per direction judges them. The reader is the one piece that
 * keeps state between calls. The folder from SrpLinkFolder is the base for the socket paths, the
 * editor folders and both clean-up functions, which do nothing when it is empty.
 */
#include "scripting/EditorLink.h"

#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Shifts the value out lowest byte first, so the result does not depend on the machine's byte
// order: 1000 (0x3E8) becomes E8 03 00 00.
void PutUint32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetUint32(const char* p)
{
    uint32_t value = 0;
    // The cast to uint8_t matters where char is signed: a byte such as 0xE8 would otherwise widen
    // to a negative number and set all the higher bits already collected.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(p[i]);
    return value;
}

} // namespace

std::string EncodeSrpFrame(int32_t code, const std::string& data)
{
    std::string out;
    out.reserve(kSrpHeaderSize + data.size());
    PutUint32(out, static_cast<uint32_t>(code));
    PutUint32(out, static_cast<uint32_t>(data.size()));
    out += data;
    return out;
}

std::string EncodeSrpText(int32_t code, const std::string& text)
{
    std::string data = text;
    data.push_back('\0');
    return EncodeSrpFrame(code, data);
}

std::string EncodeSrpEmpty(int32_t code) { return EncodeSrpFrame(code, {}); }

std::string FitSrpText(const std::string& text)
{
    // The text, its terminating zero and the note must make one frame.
    if (text.size() < kSrpMaxFrameData)
        return text;
    // Called twice, with the full size to reserve room and then with the real count. The count
    // left out cannot exceed the full size, so the final note is no longer than the reserved one
    // and the result still has room for its zero.
    const auto note = [](size_t leftOut) {
        return "\n[... " + std::to_string(leftOut) +
               " more bytes of this text were left out: the script editor takes at most 16 MB at a time]";
    };
    // Room for the longest note any cut can need.
    size_t keep = kSrpMaxFrameData - 1 - note(text.size()).size();
    // Never cut inside a UTF-8 character: step back over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    return text.substr(0, keep) + note(text.size() - keep);
}

void CSrpFrameReader::Append(const char* bytes, size_t count)
{
    if (m_Broken)
        return;
    // Drop what was read before so the buffer never grows past one frame.
    if (m_Start > 0 && m_Start >= m_Buffer.size() / 2) {
        // Erasing waits until about half the buffer has been read, so it moves few bytes for those
        // it frees: with 100 bytes held and 60 read, 40 move.
        m_Buffer.erase(0, m_Start);
        m_Start = 0;
    }
    m_Buffer.append(bytes, count);
}

// Hands out at most one frame per call, so call it until it stops returning kFrame: one Append may
// bring several. An incomplete frame is not consumed, and its header is read again next time.
CSrpFrameReader::Result CSrpFrameReader::Next(SrpFrame& frame)
{
    if (m_Broken)
        return kBroken;
    if (Pending() < kSrpHeaderSize)
        return kNeedMore;
    const char* head = m_Buffer.data() + m_Start;
    const uint32_t length = GetUint32(head + 4);
    // The announced length is judged before waiting for the data, so an oversized frame is not
    // collected first. Without a usable length the start of the next frame is unknown, hence the
    // lasting broken state.
    if (length > kSrpMaxFrameData) {
        m_Broken = true;
        m_Buffer.clear();
        m_Start = 0;
        return kBroken;
    }
    // Pending() is at least kSrpHeaderSize here, so the unsigned subtraction cannot wrap.
    if (Pending() - kSrpHeaderSize < length)
        return kNeedMore;
    frame.m_Code = static_cast<int32_t>(GetUint32(head));
    frame.m_Data.assign(head + kSrpHeaderSize, length);
    m_Start += kSrpHeaderSize + length;
    if (m_Start == m_Buffer.size()) {
        m_Buffer.clear();
        m_Start = 0;
    }
    return kFrame;
}

std::string SrpText(const SrpFrame& frame)
{
    const size_t end = frame.m_Data.find('\0');
    return end == std::string::npos ? frame.m_Data : frame.m_Data.substr(0, end);
}

int SrpPidFromText(const SrpFrame& frame)
{
    const std::string text = SrpText(frame);
    int pid = 0;
    // from_chars must consume the whole text: "123" gives 123, while "12x", " 12", an empty text
    // or a number too large for int gives 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (ec != std::errc() || end != text.data() + text.size() || pid <= 0)
        return 0;
    return pid;
}

bool SrpAcceptedByQel(const SrpFrame& frame)
{
    const bool hasData = !frame.m_Data.empty();
    switch (frame.m_Code) {
    case SRP_EDITOR_CLOSED:
    case SRP_EDITOR_STARTED:
    case SRP_RUN_FILE:
    case SRP_SAVED_AS:
        return hasData;
    case SRP_STOP:
        return !hasData;
    default:
        return false;
    }
}

bool SrpAcceptedByEditor(const SrpFrame& frame)
{
    const bool hasData = !frame.m_Data.empty();
    switch (frame.m_Code) {
    case SRP_CLOSE:
    case SRP_RUN_DONE:
    case SRP_NEW_FILE:
    case SRP_RUN_ACTIVE:
        return !hasData;
    case SRP_OUTPUT:
    case SRP_OPEN_FILE:
    case SRP_MESSAGE:
        return hasData;
    default:
        // An open range of codes cannot be listed as cases: 1001 with data passes, while 1001
        // without data and an unlisted code such as 6 are refused.
        return frame.m_Code > SRP_ERROR_LINE_BASE && hasData;
    }
}

bool ReadSocketPeerUid(int fd, uid_t& uid)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    uid = credentials.uid;
    return true;
}

bool SrpPeerIsSameUser(int fd, const PeerUidReader& reader)
{
    uid_t uid = 0;
    if (fd < 0 || !reader || !reader(fd, uid))
        return false;
    return uid == ::geteuid();
}

std::string SrpLinkFolder(const std::string& runtimeFolder)
{
    if (runtimeFolder.empty())
        return {};
    std::string folder = runtimeFolder;
    if (folder.back() != '/')
        folder += '/';
    folder += "qel";
    return MakePrivateFolder(folder) ? folder : std::string();
}

std::string SrpSocketPath(const std::string& linkFolder, long pid)
{
    return linkFolder + "/qel-" + std::to_string(pid);
}

void RemoveStaleSrpSockets(const std::string& linkFolder)
{
    DIR* folder = linkFolder.empty() ? nullptr : ::opendir(linkFolder.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with("qel-"))
            continue;
        long pid = 0;
        const auto [end, error] = std::from_chars(name.data() + 4, name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
            continue;
        const std::string path = linkFolder + "/" + std::string(name);
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is not followed and fails the socket
        // test.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Signal 0 delivers nothing and just asks whether the process exists. ESRCH alone means it
        // is gone; EPERM means it runs under another user.
        bool stale = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (!stale && pid != static_cast<long>(::getpid())) {
            // The number may belong to another process by now: a socket that
            // nobody listens at refuses the connection.
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            if (path.size() < sizeof address.sun_path) {
                std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (fd >= 0) {
                    // Only a refused connection marks the socket stale. The descriptor is
                    // non-blocking, so a full queue fails at once with another error and the
                    // socket stays.
                    stale = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                            && errno == ECONNREFUSED;
                    ::close(fd);
                }
            }
        }
        if (stale)
            (void)::unlink(path.c_str());
    }
    ::closedir(folder);
}

std::unique_ptr<CHeldFolder> SrpEditorFolder(const std::string& linkFolder)
{
    if (linkFolder.empty())
        return nullptr;
    auto folder = std::make_unique<CHeldFolder>(linkFolder, kEditorFolderPrefix);
    return folder->IsValid() ? std::move(folder) : nullptr;
}

int RemoveLeftEditorFolders(const std::string& linkFolder)
{
    if (linkFolder.empty())
        return 0;
    int removed = RemoveAbandonedFolders(linkFolder, kEditorFolderPrefix);
    // Earlier editors named theirs after their process and held no lock on
    // it: one of a process that is gone goes with its script copy.
    DIR* folder = ::opendir(linkFolder.c_str());
    if (!folder)
        return removed;
    // Names are gathered first and removed after the folder is closed, so the listing does not
    // change while it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        long pid = 0;
        if (!name.starts_with(kEditorFolderPrefix))
            continue;
        const char* digits = name.data() + std::strlen(kEditorFolderPrefix);
        const auto [end, error] = std::from_chars(digits, name.data() + name.size(), pid);
        if (error == std::errc() && end == name.data() + name.size() && pid > 0
            && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            names.emplace_back(name);
    }
    ::closedir(folder);
    for (const std::string& name : names) {
        const std::string path = linkFolder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A held folder whose name is all digits is a live editor's while
        // its lock is taken.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            (void)::unlinkat(fd, "temp.scr", 0);
            // rmdir takes an empty folder only, so one that holds anything besides temp.scr stays
            // and is not counted.
            if (::rmdir(path.c_str()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

bool WriteFreshPrivateFile(const std::string& path, const std::string& text, std::string& error)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = std::strerror(errno);
        return false;
    }
    // O_EXCL makes the open fail if something took the name since the unlink, so text does not go
    // into a file or link made by someone else.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The reason is copied first because close and unlink may overwrite errno. The partly
            // written file is then removed.
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

SrpEditorArgument ParseEditorArgument(const std::string& argument)
{
    SrpEditorArgument result;
    const size_t at = argument.find('@');
    if (at == std::string::npos) {
        result.m_Path = argument;
        return result;
    }
    result.m_HadAt = true;
    result.m_Path = argument.substr(0, at);
    const std::string number = argument.substr(at + 1, 999);
    // Like atoi: leading blanks, a sign, then digits; anything else ends it.
    size_t i = number.find_first_not_of(" \t");
    if (i == std::string::npos)
        return result;
    long value = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over. "a.scr@ +42x" gives 42;
    // "a@b@12" gives path "a" and 0, because "b@12" starts with no digit.
    const char* begin = number.data() + i + (number[i] == '+' ? 1 : 0);
    std::from_chars(begin, number.data() + number.size(), value);
    result.m_ProgramPid = value > 0 ? value : 0;
    return result;
}
