// The editor link's socket "qel-<pid>" lives exactly as long as its Qel: a
// start removes those of Qel processes that are gone, and the end of the
// event loop or of the application object removes its own.
#include "tests/support/gui/StartedApp.h"

#include "scripting/EditorLink.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A socket file at path; listening when asked (the caller closes the
// returned descriptor), else left behind by a closed socket (-1 returned).
int MakeSocketFile(const std::string& path, bool listening)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    if (listening && ::listen(fd, 4) == 0)
        return fd;
    ::close(fd);
    return -1;
}

class EditorLinkSocketTest : public StartedAppTest {
protected:
    static std::string LinkFolder()
    {
        return SrpLinkFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
    }
};

TEST_F(EditorLinkSocketTest, AStartRemovesTheSocketsOfQelProcessesThatAreGone)
{
    const std::string folder = LinkFolder();
    ASSERT_FALSE(folder.empty());
    long gone = 4000000;
    while (::kill(static_cast<pid_t>(gone), 0) == 0 || errno != ESRCH)
        --gone;
    const std::string dead = SrpSocketPath(folder, gone);
    // Process 1 runs, but no Qel listens there: its number was taken since.
    const std::string reused = SrpSocketPath(folder, 1);
    // A Qel that runs (the parent of this test stands in for it).
    const std::string running = SrpSocketPath(folder, static_cast<long>(::getppid()));
    const std::string notASocket = SrpSocketPath(folder, gone - 1);
    MakeSocketFile(dead, false);
    MakeSocketFile(reused, false);
    const int listener = MakeSocketFile(running, true);
    ASSERT_GE(listener, 0);
    std::ofstream(notASocket) << "notes";
    ASSERT_TRUE(fs::exists(dead));
    ASSERT_TRUE(fs::exists(reused));

    Start();
    const std::string own = m_App->EditorLinkPath();
    EXPECT_EQ(own, SrpSocketPath(folder, static_cast<long>(::getpid())));
    EXPECT_TRUE(fs::exists(own));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(reused));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(notASocket));

    ::close(listener);
    fs::remove(running);
    fs::remove(notASocket);
}

TEST_F(EditorLinkSocketTest, TheOwnSocketGoesOnEveryOrderlyEnd)
{
    // The event loop's end, as after the last window or a termination
    // signal: the link closes then, before the program's own end.
    Start();
    std::string own = m_App->EditorLinkPath();
    ASSERT_TRUE(fs::exists(own));
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(m_App->EditorLinkPath(), "");
    m_App->ExitInstance();
    m_App.reset();

    // The application object's end alone.
    Start();
    own = m_App->EditorLinkPath();
    ASSERT_TRUE(fs::exists(own));
    m_App.reset();
    EXPECT_FALSE(fs::exists(own));
}

} // namespace
