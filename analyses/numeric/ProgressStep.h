#pragma once
// Throttled progress of the long numeric loops: after a stage, one step of 4
// goes to the reporter when more than 200 ms have passed since the last one.

#include <chrono>

class IProgressReporting;

class CProgressStep {
public:
    explicit CProgressStep(IProgressReporting* progress)
        : m_Progress(progress), m_Last(std::chrono::steady_clock::now())
    {
    }

    void AfterStage()
    {
        if (!m_Progress)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_Last > std::chrono::milliseconds(200)) {
            Report();
            m_Last = now;
        }
    }

private:
    void Report();

    IProgressReporting* m_Progress;
    std::chrono::steady_clock::time_point m_Last;
};
