#pragma once
// Runs body in a forked child and returns the text it returned; "killed"
// when the child ended by a signal, "no pipe" when no child could be made.
// With seconds, a child still running then is ended (SIGALRM): code that
// would wait for ever shows as "killed" instead of holding the test.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

inline std::string InChild(const std::function<std::string()>& body, unsigned seconds = 0)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (seconds > 0)
            ::alarm(seconds);
        const std::string report = body();
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], report.data(), report.size());
        ::close(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? report : "killed";
}
