// A small program that installs the crash recorder and then fails on purpose:
//   qel_crash_probe <mode> <folder> [bug-report program]
// modes: read0 (reads address 0), divide (integer division by zero), throw
// (an exception nobody catches), twice (a report, then a fault), wait (notes
// READY in the folder and waits for a signal from another process).
// Started as the bug-report program (<own name> <folder>) it notes its
// arguments in <folder>/BUGREPORT.TXT.
#include "platform/CrashRecorder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {
volatile int g_Zero = 0;
int* volatile g_Null = nullptr;
} // namespace

int main(int argc, char** argv)
{
    const char* self = std::strrchr(argv[0], '/');
    self = self ? self + 1 : argv[0];
    if (argc == 3 && std::strcmp(argv[1], self) == 0) {
        std::ofstream(std::string(argv[2]) + "/BUGREPORT.TXT") << "started for " << argv[1] << " in " << argv[2];
        return 0;
    }
    if (argc < 3)
        return 2;
    // No core file from the deliberate faults.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    CrashRecorderSettings settings;
    settings.m_Folder = argv[2];
    settings.m_Version = "3.266";
    if (argc > 3)
        settings.m_BugReportProgram = argv[3];
    std::string error;
    if (!InstallCrashRecorder(settings, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    const std::string mode = argv[1];
    if (mode == "twice")
        WriteCrashReport(SIGILL, nullptr, nullptr, "a first call");
    if (mode == "read0" || mode == "twice")
        return *g_Null;
    if (mode == "divide")
        return 7 / g_Zero;
    if (mode == "wait") {
        std::ofstream(std::string(argv[2]) + "/READY") << "ready";
        for (;;)
            ::pause();
    }
    if (mode == "throw")
        throw std::runtime_error("nobody catches this");
    return 4;
}
