#pragma once

// Writes a readable report (ERRORLOG.TXT) and a compact dump (CRASH.DMP) when
// the program dies of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or
// of an exception nobody caught, then lets the signal end the program as it
// would have. Only the first fault of a run is recorded. The writer runs in a
// signal handler: it uses only system calls, a static buffer and what
// InstallCrashRecorder prepared beforehand.

#include <csignal>
#include <cstdint>
#include <string>

struct CrashRecorderSettings {
    std::string m_Folder;           // made 0700; the files in it are 0600
    std::string m_ProgramPath;      // empty: the running executable
    std::string m_Version;          // e.g. "3.266"
    std::string m_BugReportProgram; // absolute path, started after a report; empty: none
};

// $XDG_STATE_HOME/Qel, else ~/.local/state/Qel; empty without a home.
std::string DefaultCrashFolder();

// Prepares the folder, the alternate signal stack, the handlers and the
// terminate handler; false with the reason when the folder is not usable.
bool InstallCrashRecorder(const CrashRecorderSettings& settings, std::string& error);

// The classic exception code and text that the report gives a signal.
struct CrashDescription {
    uint32_t m_Code;
    const char* m_Text;
};
CrashDescription DescribeSignal(int signal, int signalCode);
// The text for a classic exception code ("an Unknown exception type" for others).
const char* CrashCodeText(uint32_t code);
constexpr uint32_t kCrashCppException = 0xE06D7363;

// Writes the report and the dump for a signal (info and context may be null).
// 1 when written; 0 when a report was already written in this run or the
// report file could not be made.
int WriteCrashReport(int signal, const siginfo_t* info, const void* context, const char* tag);
