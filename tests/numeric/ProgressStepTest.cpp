#include "analyses/numeric/ProgressStep.h"

#include "platform/Reporting.h"
#include "../support/FakeAppServices.h"

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(ProgressStep, StepsOfFourAtMostEvery200Ms)
{
    FakeProgressReporting progress;
    CProgressStep step(&progress);
    EXPECT_FALSE(step.AfterStage(1));
    EXPECT_TRUE(progress.m_Steps.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    EXPECT_FALSE(step.AfterStage(1));
    EXPECT_FALSE(step.AfterStage(1));
    EXPECT_EQ(progress.m_Steps, std::vector<int>{4});

    CProgressStep silent(nullptr);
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
