#pragma once
// The stages of the long numeric loops: after a stage, one step of 4 goes to
// the progress reporter when more than 200 ms have passed since the last
// one, and the stop flag of a running calculation is looked at.

#include <cstdint>

class IProgressReporting;

// The clock the steps are paced by, in milliseconds (the steady clock); a
// test sets its own to step the time itself. SetProgressStepClock(nullptr)
// puts the steady clock back.
using ProgressStepClock = std::int64_t (*)();
void SetProgressStepClock(ProgressStepClock clock);

class CProgressStep {
public:
    explicit CProgressStep(IProgressReporting* progress) : m_Progress(progress), m_LastMs(NowMs()) {}

    // work: about the elementary steps of the stage (points it passed
    // over). True once the calculation was stopped: the loop then returns
    // unfinished, and the stopped calculation drops what it made.
    [[nodiscard]] bool AfterStage(std::uint64_t work)
    {
        if (m_Progress) {
            const std::int64_t now = NowMs();
            if (now - m_LastMs > kStepEveryMs) {
                Report();
                m_LastMs = now;
            }
        }
        return Stopped(work);
    }

    static constexpr std::int64_t kStepEveryMs = 200;

private:
    static std::int64_t NowMs();
    void Report();
    static bool Stopped(std::uint64_t work);

    IProgressReporting* m_Progress;
    std::int64_t m_LastMs;
};
