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
    step.AfterStage();
    EXPECT_TRUE(progress.m_Steps.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    step.AfterStage();
    step.AfterStage();
    EXPECT_EQ(progress.m_Steps, std::vector<int>{4});

    CProgressStep silent(nullptr);
    silent.AfterStage();
}
