#pragma once

#include <chrono>
#include <thread>

// How long a test waits for an event it needs (a step counted, a window
// shown, a bus name taken, a pipe opened) before it gives up and says which
// event did not come. Far above what any machine needs, a loaded one too:
// only an event that never comes reaches it. A guard that ends a wait says
// that it was the guard.
inline constexpr int kEventWaitMs = 5 * 60 * 1000;

// Looks every `pollMs` until `happened` says so; false only when it did not
// within kEventWaitMs.
template <class Event> bool WaitFor(Event happened, int pollMs = 1)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    while (!happened()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}
