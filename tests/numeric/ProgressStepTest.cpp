#include "analyses/numeric/ProgressStep.h"

#include "platform/Reporting.h"
#include "../support/FakeAppServices.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The time the steps see: moved only by the test.
std::int64_t g_NowMs = 0;
std::int64_t TestClock() { return g_NowMs; }

class ProgressStepClockGuard {
public:
    ProgressStepClockGuard()
    {
        g_NowMs = 1000;
        SetProgressStepClock(&TestClock);
    }
    ~ProgressStepClockGuard() { SetProgressStepClock(nullptr); }
    ProgressStepClockGuard(const ProgressStepClockGuard&) = delete;
    ProgressStepClockGuard& operator=(const ProgressStepClockGuard&) = delete;
};

} // namespace

// A step of 4 after a stage that comes more than 200 ms after the last step
// (or the start), none sooner; without a reporter, none at all.
TEST(ProgressStep, StepsOfFourAtMostEvery200Ms)
{
    const ProgressStepClockGuard clock;
    FakeProgressReporting progress;
    CProgressStep step(&progress);
    struct Stage {
        std::int64_t afterMs; // since the stage before
        std::vector<int> steps; // what the reporter holds then
    };
    const Stage stages[] = {
        {0, {}},
        {200, {}},       // 200 ms since the start: not more
        {1, {4}},        // 201 ms
        {0, {4}},        // at once after a step
        {150, {4}},
        {50, {4}},       // 200 ms since the step
        {1, {4, 4}},
        {5000, {4, 4, 4}}, // a long stage is one step, not many
        {1, {4, 4, 4}},
    };
    for (const Stage& stage : stages) {
        g_NowMs += stage.afterMs;
        SCOPED_TRACE(g_NowMs);
        EXPECT_FALSE(step.AfterStage(1));
        EXPECT_EQ(progress.m_Steps, stage.steps);
    }

    CProgressStep silent(nullptr);
    g_NowMs += 1000;
    EXPECT_FALSE(silent.AfterStage(1));
}

// A stage of a stopped calculation says so, with or without a reporter; a
// flag left outside a calculation stops nothing.
TEST(ProgressStep, AStageOfAStoppedCalculationSaysSo)
{
    FakeAppServices app;
    app.SetCancelFlag(1);
    EXPECT_FALSE(CProgressStep(nullptr).AfterStage(1));
    app.BeginCalculation("Transform");
    app.SetCancelFlag(1);
    FakeProgressReporting progress;
    EXPECT_TRUE(CProgressStep(&progress).AfterStage(1));
    EXPECT_TRUE(CProgressStep(nullptr).AfterStage(1));
    app.EndCalculation(1);
}
