/*
 * Starts a probe program as a child process, lets it fail in a chosen mode and checks what it
 * leaves behind, so the crash never ends the test program itself. Run hands the probe its mode and
 * a folder, waits for its end and returns the ending signal with the text of ERRORLOG.TXT, in
 * which the tests look for the expected passages. Each fixture test works in a temporary folder of
 * its own, removed afterwards. The last test starts no child and asks the signal-to-text functions
 * directly.
 */
#include "platform/CrashRecorder.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// A probe that could not be started comes back with these defaults, signal 0 and an empty report,
// so a test that expects a signal fails on it.
struct ProbeRun {
    int m_Signal = 0; // the signal that ended it, 0 when it exited
    std::string m_Report;
};

// A file that is missing or cannot be opened gives an empty string and no error, so a caller may
// poll for a file that is still to be written.
std::string ReadFile(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

class CrashRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the string must be writable and holds the real
        // path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        // Neither of these two levels is created here, so the folder permissions checked later are
        // the ones given during the probe's run.
        m_Folder = m_Root + "/state/Qel";
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // sender: called with the probe's id once it waits (mode "wait").
    ProbeRun Run(const std::string& mode, const std::string& bugReport = {},
                 const std::function<void(pid_t)>& sender = {})
    {
        std::vector<std::string> args = {QEL_CRASH_PROBE, mode, m_Folder};
        if (!bugReport.empty())
            args.push_back(bugReport);
        // The pointers lead into the strings of args, so args must be complete before they are
        // taken: a later push_back could move the strings. The list has to end with a null
        // pointer.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ProbeRun run;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return run;
        // A signal sent before the handlers are in place would end the probe without a report,
        // hence the wait for READY.
        if (sender) {
            // The probe is told to wait once its handlers are in place.
            EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(m_Folder + "/READY"); }, 20))
                << "the probe did not say it waits";
            // Reached even when the wait ran out, since EXPECT_TRUE does not return: a probe that
            // still waits gets its signal, and waitpid below can come back.
            sender(pid);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.m_Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Read only after waitpid, when the probe can write no more.
        run.m_Report = ReadFile(m_Folder + "/ERRORLOG.TXT");
        return run;
    }

    std::string m_Root;
    std::string m_Folder;
};

} // namespace

TEST_F(CrashRecorderTest, ReadingAddressZeroLeavesAReadableReport)
{
    const ProbeRun run = Run("read0");
    EXPECT_EQ(run.m_Signal, SIGSEGV);
    const std::string& r = run.m_Report;
    // With 0 as the start position rfind can match at the very beginning only, so this checks a
    // prefix without searching the rest of the report.
    EXPECT_EQ(r.rfind("qel_crash_probe version 3.266 caused an Access Violation (0xc0000005) \r\nin module "
                      "qel_crash_probe at ",
                      0),
              0u)
        << r.substr(0, 300);
    EXPECT_NE(r.find("Exception handler called in signal handler (SIGSEGV).\r\n"), std::string::npos);
    EXPECT_NE(r.find("Read from location 00000000 caused an access violation.\r\n"), std::string::npos);
    EXPECT_NE(r.find("Error occurred at "), std::string::npos);
    EXPECT_NE(r.find(" processor(s), type "), std::string::npos);
    EXPECT_NE(r.find("MBytes physical memory.\r\n"), std::string::npos);
    EXPECT_NE(r.find("\r\nContext:\r\nRDI:    0x"), std::string::npos);
    EXPECT_NE(r.find("RIP:    0x"), std::string::npos);
    EXPECT_NE(r.find("\r\nBytes at CS:EIP:\r\n"), std::string::npos);
    EXPECT_NE(r.find("\r\n\r\nStack:\r\n0x"), std::string::npos);
    EXPECT_NE(r.find("Module 1\r\n"), std::string::npos);
    EXPECT_NE(r.find("qel_crash_probe\r\nImage Base: 0x"), std::string::npos);
    EXPECT_NE(r.find("libc.so.6\r\n"), std::string::npos);
    EXPECT_NE(r.find("   FileVer:    6.0.0.0\r\n"), std::string::npos);
    EXPECT_TRUE(r.ends_with("\r\n===== [end of ERRORLOG.TXT] =====\r\n"));
    // Longer than one buffer: written in pieces without loss.
    EXPECT_GT(r.size(), 8192u);

    struct stat st {};
    ASSERT_EQ(::stat(m_Folder.c_str(), &st), 0);
    // The mask takes away the file type bits and leaves the permissions: the owner alone may enter
    // the folder, and the files below are for the owner alone to read and write.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((m_Folder + "/ERRORLOG.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string dump = ReadFile(m_Folder + "/CRASH.DMP");
    ASSERT_GT(dump.size(), 16u);
    EXPECT_EQ(dump.substr(0, 8), "QELDUMP1");
    ASSERT_EQ(::stat((m_Folder + "/CRASH.DMP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CrashRecorderTest, DivisionByZeroAndUncaughtExceptionAreNamed)
{
    const ProbeRun divide = Run("divide");
    EXPECT_EQ(divide.m_Signal, SIGFPE);
    EXPECT_NE(divide.m_Report.find("caused an Integer Divide by Zero (0xc0000094)"), std::string::npos);
    EXPECT_EQ(divide.m_Report.find("access violation"), std::string::npos);

    const ProbeRun thrown = Run("throw");
    // An uncaught exception ends the process through std::terminate and abort, so the signal is
    // SIGABRT while the report must name the exception.
    EXPECT_EQ(thrown.m_Signal, SIGABRT);
    EXPECT_NE(thrown.m_Report.find("caused an Uncaught C++ Exception (0xe06d7363)"), std::string::npos);
    EXPECT_NE(thrown.m_Report.find("Exception handler called in std::terminate, uncaught std::runtime_error: "
                                   "nobody catches this.\r\n"),
              std::string::npos);
    // The abort that follows is the second fault: not recorded.
    EXPECT_EQ(thrown.m_Report.find("SIGABRT"), std::string::npos);
}

TEST_F(CrashRecorderTest, ASignalFromAnotherProcessNamesTheSenderNotAnAddress)
{
    for (const int signal : {SIGSEGV, SIGBUS}) {
        // The lambda keeps the signal by value and sends it from this process, which is why the
        // expected sentence is built from this process's own id and user.
        const ProbeRun run = Run("wait", {}, [signal](pid_t probe) { ::kill(probe, signal); });
        EXPECT_EQ(run.m_Signal, signal);
        const std::string name = signal == SIGSEGV ? "SIGSEGV" : "SIGBUS";
        const std::string sent = name + " (signal " + std::to_string(signal) + ") was sent by process " +
                                 std::to_string(::getpid()) + ", user " + std::to_string(::getuid()) + ".\r\n";
        EXPECT_NE(run.m_Report.find(sent), std::string::npos) << run.m_Report.substr(0, 900);
        EXPECT_EQ(run.m_Report.find(" location "), std::string::npos);
        // Not taken for a stack overflow either (the sender's id is no address).
        EXPECT_EQ(run.m_Report.find("Stack Overflow"), std::string::npos);
        // Both rounds share one folder. A READY left by the first would let Run signal the second
        // probe before its handlers are in place.
        std::filesystem::remove(m_Folder + "/READY");
    }
}

TEST_F(CrashRecorderTest, OnlyTheFirstFaultIsRecorded)
{
    // The process still ends by SIGSEGV, but the report holds the first call's text and nothing of
    // the read that followed.
    const ProbeRun run = Run("twice");
    EXPECT_EQ(run.m_Signal, SIGSEGV);
    EXPECT_NE(run.m_Report.find("Exception handler called in a first call."), std::string::npos);
    EXPECT_EQ(run.m_Report.find("Read from"), std::string::npos);
}

TEST_F(CrashRecorderTest, StartsTheBugReportProgramWithTheFolder)
{
    // The probe's own program also serves as the bug-report program here.
    const ProbeRun run = Run("read0", QEL_CRASH_PROBE);
    EXPECT_EQ(run.m_Signal, SIGSEGV);
    // The bug-report program runs on its own: its note is whole once it says
    // what it was started for.
    const std::string note = m_Folder + "/BUGREPORT.TXT";
    const std::string expected = "started for qel_crash_probe in " + m_Folder;
    // The result of the wait is not used: the comparison below decides, and on failure it prints
    // what the note held.
    WaitFor([&] { return ReadFile(note) == expected; }, 20);
    EXPECT_EQ(ReadFile(note), expected) << "waited for the bug-report program's note";
}

TEST(CrashDescriptionTest, SignalsMapToTheClassicCodes)
{
    struct Case {
        int signal;
        int code;
        uint32_t expected;
        const char* text;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005, "an Access Violation"},
        {SIGBUS, BUS_ADRALN, 0x80000002, "a Datatype Misalignment"},
        {SIGBUS, BUS_ADRERR, 0xC0000006, "an In Page Error"},
        {SIGFPE, FPE_INTDIV, 0xC0000094, "an Integer Divide by Zero"},
        {SIGFPE, FPE_FLTDIV, 0xC000008E, "a Float Divide by Zero"},
        {SIGFPE, FPE_FLTINV, 0xC0000090, "a Float Invalid Operation"},
        {SIGILL, ILL_ILLOPC, 0xC000001D, "an Illegal Instruction"},
        {SIGILL, ILL_PRVOPC, 0xC0000096, "a Privileged Instruction"},
        {SIGABRT, 0, 0x40000015, "an Unknown exception type"},
    };
    for (const Case& c : cases) {
        // The signal alone is not enough: SIGBUS gives 0x80000002 with BUS_ADRALN but 0xC0000006
        // with BUS_ADRERR.
        const CrashDescription d = DescribeSignal(c.signal, c.code);
        EXPECT_EQ(d.m_Code, c.expected) << c.signal << "/" << c.code;
        EXPECT_STREQ(d.m_Text, c.text);
    }
    // No row of the table yields this code, so its text is looked up by the code itself.
    EXPECT_STREQ(CrashCodeText(0xC00000FD), "a Stack Overflow");
}
