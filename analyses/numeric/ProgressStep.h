#pragma once
// The stages of the long numeric loops: after a stage, one step of 4 goes to
// the progress reporter when more than 200 ms have passed since the last
// one, and the stop flag of a running calculation is looked at.

#include <chrono>
#include <cstdint>

class IProgressReporting;

class CProgressStep {
public:
    explicit CProgressStep(IProgressReporting* progress)
        : m_Progress(progress), m_Last(std::chrono::steady_clock::now())
    {
    }

    // work: about the elementary steps of the stage (points it passed
    // over). True once the calculation was stopped: the loop then returns
    // unfinished, and the stopped calculation drops what it made.
    [[nodiscard]] bool AfterStage(std::uint64_t work)
    {
        if (m_Progress) {
            const auto now = std::chrono::steady_clock::now();
            if (now - m_Last > std::chrono::milliseconds(200)) {
                Report();
                m_Last = now;
            }
        }
        return Stopped(work);
    }

private:
    void Report();
    static bool Stopped(std::uint64_t work);

    IProgressReporting* m_Progress;
    std::chrono::steady_clock::time_point m_Last;
};
