#include "analyses/numeric/ProgressStep.h"

#include "platform/Reporting.h"

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

class CCountingProgress : public IProgressReporting {
public:
    void SetPercent(int) override {}
    void Step(int n) override { m_Steps.push_back(n); }
    void Begin(const std::string&) override {}
    void End() override {}
    int IsCancelled() override { return 0; }

    std::vector<int> m_Steps;
};

} // namespace

TEST(ProgressStep, StepsOfFourAtMostEvery200Ms)
{
    CCountingProgress progress;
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
