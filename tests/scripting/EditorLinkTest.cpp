/*
 * Checks the framed link between the editor and the program: how frames are encoded, cut and
 * accepted, how texts and arguments are parsed, and how the peer's user and the folders are
 * checked. Frames from the Encode functions go into a CSrpFrameReader in pieces or whole, and Next
 * hands them back. The refused-peer test and the folder test work on real files in a new temporary
 * folder that they remove at the end.
 */
#include "scripting/EditorLink.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

namespace {

SrpFrame Frame(int32_t code, const std::string& data) { return {code, data}; }

// Stops at the first result other than kFrame, so a half-received frame and a broken stream look
// the same to the caller.
std::vector<SrpFrame> ReadAll(CSrpFrameReader& reader)
{
    std::vector<SrpFrame> frames;
    SrpFrame frame;
    while (reader.Next(frame) == CSrpFrameReader::kFrame)
        frames.push_back(frame);
    return frames;
}

std::string MakeTempFolder()
{
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a string it
    // can modify. An empty result means failure.
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-link-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace

TEST(EditorLinkTest, FrameLayoutIsCodeLengthBytes)
{
    // 1003 is 0x3EB, stored low byte first as EB 03 00 00. The length 3 counts the closing zero
    // too, giving 8 + 3 = 11 bytes.
    const std::string frame = EncodeSrpText(1003, "ab");
    ASSERT_EQ(frame.size(), 11u);
    EXPECT_EQ(frame.substr(0, 8), std::string("\xEB\x03\x00\x00\x03\x00\x00\x00", 8));
    // The explicit length keeps the zero byte in the expected string.
    EXPECT_EQ(frame.substr(8), std::string("ab\0", 3));
    EXPECT_EQ(EncodeSrpEmpty(SRP_RUN_DONE), std::string("\x02\0\0\0\0\0\0\0", 8));
}

TEST(EditorLinkTest, ReaderCutsAStreamFedByteByByte)
{
    const std::string stream = EncodeSrpText(SRP_OUTPUT, " hello") + EncodeSrpEmpty(SRP_RUN_DONE) +
                               EncodeSrpText(1003, "Compiler>>> x");
    CSrpFrameReader reader;
    std::vector<SrpFrame> frames;
    for (char c : stream) {
        // Single bytes put a break at each position inside header and data, and draining after
        // each one would reveal a frame that came out too early.
        reader.Append(&c, 1);
        for (SrpFrame& f : ReadAll(reader))
            frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].m_Code, SRP_OUTPUT);
    EXPECT_EQ(SrpText(frames[0]), " hello");
    EXPECT_EQ(frames[1].m_Code, SRP_RUN_DONE);
    EXPECT_TRUE(frames[1].m_Data.empty());
    EXPECT_EQ(SrpText(frames[2]), "Compiler>>> x");
    EXPECT_EQ(reader.Pending(), 0u);
}

TEST(EditorLinkTest, ShortFrameWaitsAndOversizedFrameBreaksTheStream)
{
    CSrpFrameReader reader;
    const std::string whole = EncodeSrpText(SRP_OUTPUT, "abc");
    // The header announces four data bytes, "abc" and its zero, but three have arrived.
    reader.Append(whole.data(), whole.size() - 1);
    SrpFrame frame;
    EXPECT_EQ(reader.Next(frame), CSrpFrameReader::kNeedMore);

    CSrpFrameReader big;
    // The length bytes read as 0x01000001. The header alone is enough to break the stream, before
    // data arrives.
    const std::string header("\x03\0\0\0\x01\0\0\x01", 8); // 16 MB + 1
    big.Append(header.data(), header.size());
    EXPECT_EQ(big.Next(frame), CSrpFrameReader::kBroken);
    // A valid frame does not revive the reader: once a length is refused, the start of the next
    // frame is unknown.
    const std::string next = EncodeSrpEmpty(SRP_RUN_DONE);
    big.Append(next.data(), next.size());
    EXPECT_EQ(big.Next(frame), CSrpFrameReader::kBroken);

    CSrpFrameReader limit; // exactly 16 MB is still a frame
    // EncodeSrpText would add a zero byte and go one over the limit, so the data is framed
    // directly.
    const std::string atLimit = EncodeSrpFrame(SRP_OUTPUT, std::string(kSrpMaxFrameData, 'x'));
    limit.Append(atLimit.data(), atLimit.size());
    EXPECT_EQ(limit.Next(frame), CSrpFrameReader::kFrame);
    EXPECT_EQ(frame.m_Data.size(), kSrpMaxFrameData);
}

// Output over the frame limit would end the link: it is cut to fit, at a
// character boundary, with a note of how much was left out.
TEST(EditorLinkTest, ATextOverTheFrameLimitIsCutWithANote)
{
    EXPECT_EQ(FitSrpText("short"), "short");
    // One byte below the limit is the longest text that fits, as the closing zero takes the last
    // place.
    const std::string justUnder(kSrpMaxFrameData - 1, 'x');
    EXPECT_EQ(FitSrpText(justUnder), justUnder);

    // 16 MB of two-byte characters, and a little more.
    std::string big;
    for (size_t i = 0; i < kSrpMaxFrameData / 2 + 10; ++i)
        big += "\xC3\xAF";
    const std::string cut = FitSrpText(big);
    ASSERT_LT(cut.size(), kSrpMaxFrameData);
    const size_t note = cut.find("\n[... ");
    ASSERT_NE(note, std::string::npos);
    // Each character takes two bytes from offset 0 on, so an even offset lies between characters.
    EXPECT_EQ(note % 2, 0u) << "cut inside a character";
    EXPECT_EQ(cut.compare(0, note, big, 0, note), 0);
    // The note counts the bytes of the original text that were dropped, without the length of the
    // note itself.
    EXPECT_NE(cut.find(std::to_string(big.size() - note) + " more bytes"), std::string::npos) << cut.substr(note);
    // It makes one frame that a reader takes.
    CSrpFrameReader reader;
    const std::string frame = EncodeSrpText(SRP_OUTPUT, cut);
    reader.Append(frame.data(), frame.size());
    SrpFrame read;
    EXPECT_EQ(reader.Next(read), CSrpFrameReader::kFrame);
}

// The rows test a code with and without data where the rule depends on it: SRP_OUTPUT needs data,
// SRP_RUN_DONE must have none. The step from 1000, refused, to 1001, accepted, is checked with the
// same text.
TEST(EditorLinkTest, EditorAcceptsCodesByTheirDataRule)
{
    struct Case {
        int32_t code;
        std::string data;
        bool accepted;
    } cases[] = {
        {SRP_OUTPUT, "", false},        {SRP_OUTPUT, std::string("x\0", 2), true},
        {SRP_CLOSE, "", true},          {SRP_CLOSE, std::string("12345", 5), false},
        {SRP_RUN_DONE, "", true},       {SRP_RUN_DONE, "x", false},
        {SRP_OPEN_FILE, "", false},     {SRP_MESSAGE, "m", true},
        {SRP_NEW_FILE, "", true},       {SRP_RUN_ACTIVE, "", true},
        {SRP_RUN_ACTIVE, "x", false},   {1000, "text", false},
        {1001, "text", true},           {1001, "", false},
        {6, "", false},                 {-1, "x", false},
        {999, "x", false},              {1, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SrpAcceptedByEditor(Frame(c.code, c.data)), c.accepted) << c.code << " '" << c.data << "'";
}

// This direction has its own set of codes: 1001 with data is refused here though the editor takes
// it.
TEST(EditorLinkTest, QelAcceptsCodesByTheirDataRule)
{
    struct Case {
        int32_t code;
        std::string data;
        bool accepted;
    } cases[] = {
        {SRP_EDITOR_CLOSED, "12", true}, {SRP_EDITOR_CLOSED, "", false}, {SRP_EDITOR_STARTED, "12", true},
        {SRP_RUN_FILE, "/a.qsc", true},  {SRP_RUN_FILE, "", false},      {SRP_STOP, "", true},
        {SRP_STOP, "x", false},          {SRP_SAVED_AS, "a.qsc", true},  {5, "x", false},
        {17, "", false},                 {1001, "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SrpAcceptedByQel(Frame(c.code, c.data)), c.accepted) << c.code;
}

TEST(EditorLinkTest, TextsStopAtTheFirstZeroAndPidsMustBeNumbers)
{
    EXPECT_EQ(SrpText(Frame(3, std::string("ab\0cd", 5))), "ab");
    EXPECT_EQ(SrpText(Frame(3, "no zero")), "no zero");
    // Digits count up to the first zero byte. Other characters, a sign or a number too large give
    // 0, which stands for no pid.
    EXPECT_EQ(SrpPidFromText(Frame(1, std::string("4321\0junk", 9))), 4321);
    EXPECT_EQ(SrpPidFromText(Frame(1, "12x")), 0);
    EXPECT_EQ(SrpPidFromText(Frame(1, "-5")), 0);
    EXPECT_EQ(SrpPidFromText(Frame(1, "99999999999999")), 0);
}

// The pid is read more loosely here than in SrpPidFromText: "12abc" gives 12, not 0. In
// "/s/x@y/a.qsc@5" the text after the first @ starts with a letter, so the pid is 0 despite the 5
// at the end.
TEST(EditorLinkTest, EditorArgumentSplitsAtTheFirstAt)
{
    struct Case {
        std::string argument;
        std::string path;
        long pid;
        bool hadAt;
    } cases[] = {
        {"@1234", "", 1234, true},
        {"/s/a.QSC@0", "/s/a.QSC", 0, true},
        {"/s/a.qsc", "/s/a.qsc", 0, false},
        {"/s/notes.txt@77", "/s/notes.txt", 77, true},
        {"/s/x@y/a.qsc@5", "/s/x", 0, true},
        {"a.qsc@", "a.qsc", 0, true},
        {"a.qsc@12abc", "a.qsc", 12, true},
        {"a.qsc@-3", "a.qsc", 0, true},
    };
    for (const Case& c : cases) {
        const SrpEditorArgument parsed = ParseEditorArgument(c.argument);
        EXPECT_EQ(parsed.m_Path, c.path) << c.argument;
        EXPECT_EQ(parsed.m_ProgramPid, c.pid) << c.argument;
        EXPECT_EQ(parsed.m_HadAt, c.hadAt) << c.argument;
    }
}

TEST(EditorLinkTest, PeerCheckTakesOnlyOurUser)
{
    const uid_t own = ::geteuid();
    // The lambda replaces the uid lookup. The last two cases offer the matching uid, yet a failed
    // lookup or a negative descriptor must still refuse.
    EXPECT_TRUE(SrpPeerIsSameUser(3, [own](int, uid_t& uid) { uid = own; return true; }));
    EXPECT_FALSE(SrpPeerIsSameUser(3, [own](int, uid_t& uid) { uid = own + 1; return true; }));
    EXPECT_FALSE(SrpPeerIsSameUser(3, [own](int, uid_t& uid) { uid = own; return false; }));
    EXPECT_FALSE(SrpPeerIsSameUser(-1, [own](int, uid_t& uid) { uid = own; return true; }));

    int pair[2];
    // Both ends belong to this process, so the default lookup has to find our own user.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(SrpPeerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(EditorLinkTest, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string folder = MakeTempFolder();
    // mkdtemp gives the folder mode 0700. It is opened up next, or the other user could not reach
    // the socket inside.
    ASSERT_FALSE(folder.empty());
    ::chmod(folder.c_str(), 0755);
    const std::string path = folder + "/s";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    // On Linux, connecting needs write permission on the socket file, hence the wider mode set
    // after bind.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(path.c_str(), 0777);
    // Listening starts before the fork, so the child can connect even if it runs first.
    ASSERT_EQ(::listen(server, 1), 0);
    // Copied because later password lookups may overwrite the record getpwnam returned.
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: after setuid gives up root, setgid would no longer be permitted.
        if (::setgid(nobodyGid) != 0 || ::setuid(nobodyUid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        // The read blocks until the parent closes its end, which keeps the child connected while
        // its uid is checked.
        char byte;
        (void)!::read(fd, &byte, 1);
        ::_exit(0);
    }
    const int peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    uid_t seen = 0;
    EXPECT_TRUE(ReadSocketPeerUid(peer, seen));
    EXPECT_EQ(seen, nobodyUid);
    EXPECT_FALSE(SrpPeerIsSameUser(peer));
    ::close(peer);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(server);
    std::filesystem::remove_all(folder);
}

TEST(EditorLinkTest, FoldersArePrivateAndTempFileIsFresh)
{
    const std::string runtime = MakeTempFolder();
    ASSERT_FALSE(runtime.empty());
    const std::string link = SrpLinkFolder(runtime);
    ASSERT_EQ(link, runtime + "/qel");
    struct stat st {};
    ASSERT_EQ(::stat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(link.c_str(), 0755); // a loosened folder is tightened again
    // The second call meets an existing folder and must reset its mode from 0755 to 0700.
    EXPECT_EQ(SrpLinkFolder(runtime), link);
    ASSERT_EQ(::stat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(SrpSocketPath(link, 42), link + "/qel-42");

    const std::unique_ptr<CHeldFolder> held = SrpEditorFolder(link);
    ASSERT_NE(held, nullptr);
    const std::string editor = held->Path();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(editor.rfind(link + "/editor-", 0), 0u) << editor;
    // A link planted at temp.scr is replaced, not followed.
    const std::string target = runtime + "/target";
    std::ofstream(target) << "keep";
    const std::string temp = editor + "/temp.scr";
    ASSERT_EQ(::symlink(target.c_str(), temp.c_str()), 0);
    std::string error;
    ASSERT_TRUE(WriteFreshPrivateFile(temp, "Trace(1)\r\n", error)) << error;
    // lstat looks at the entry itself; stat would follow a surviving link and report the target as
    // a regular file.
    ASSERT_EQ(::lstat(temp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::stringstream kept;
    kept << std::ifstream(target).rdbuf();
    EXPECT_EQ(kept.str(), "keep");

    // A symbolic link in place of the link folder is refused.
    const std::string other = MakeTempFolder();
    // The link leads to an existing folder of our own, so the refusal comes from the link and not
    // from a missing target.
    ASSERT_EQ(::symlink(runtime.c_str(), (other + "/qel").c_str()), 0);
    EXPECT_EQ(SrpLinkFolder(other), "");
    EXPECT_EQ(SrpLinkFolder(""), "");
    std::filesystem::remove_all(runtime);
    std::filesystem::remove_all(other);
}
