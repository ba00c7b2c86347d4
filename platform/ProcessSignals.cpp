/*
 * Sets SIGPIPE and SIGXFSZ to ignored where they still have the default action, so repeated calls
 * change nothing.
 */
#include "platform/ProcessSignals.h"

#include <csignal>

#include <signal.h>

void IgnoreWriteSignals()
{
    constexpr int kNumbers[] = {SIGPIPE, SIGXFSZ};
    for (int number : kNumbers) {
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(number, SIG_IGN);
    }
}
