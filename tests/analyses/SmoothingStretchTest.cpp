// A long series is smoothed a stretch at a time between looks at the stop
// flag: the result is the one of a single pass, and a stopped smoothing
// leaves the values as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Smoothing.h"
#include "tests/support/FakeAppServices.h"

namespace {

std::vector<double> Series(size_t n)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = std::sin(0.001 * static_cast<double>(i)) * 40.0 + static_cast<double>(i % 7);
    v[n / 2] = NAN;
    return v;
}

SmoothingKernel Gaussian(double width)
{
    SmoothingKernel kernel;
    kernel.m_Type = SMOOTH_GAUSSIAN;
    MakeSmoothingKernel(SMOOTH_GAUSSIAN, width, kernel.m_Weights);
    return kernel;
}

TEST(ApplySmoothing, StretchesGiveTheSinglePassResult)
{
    FakeAppServices app;
    // Over three stretches, with a wide kernel across their seams.
    const size_t n = 3 * (size_t{1} << 16) + 1001;
    const SmoothingKernel kernel = Gaussian(301.0);
    std::vector<double> expected = Series(n);
    std::vector<double> work(n);
    SmoothArray(expected.data(), static_cast<long>(n), work.data(), kernel.m_Weights.data(),
                static_cast<int>(kernel.m_Weights.size()));
    app.BeginCalculation("Smooth");
    std::vector<double> values = Series(n);
    EXPECT_TRUE(ApplySmoothing(kernel, values));
    app.EndCalculation(0);
    ASSERT_EQ(values.size(), n);
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(values[i] == expected[i] || (std::isnan(values[i]) && std::isnan(expected[i]))) << "at " << i;
}

// A clock that has always moved on past the throttle: every look handles
// the events, and Esc arrives at the chosen one.
class EscAtLook : public FakeAppServices {
public:
    std::uint32_t TickCount() const override { return m_Clock += 1000; }
    int m_StopAt = 0;
    int m_Looks = 0;

protected:
    void ProcessEvents() override
    {
        if (++m_Looks == m_StopAt)
            m_CancelRequested = 1;
    }

private:
    mutable std::uint32_t m_Clock = 0;
};

TEST(ApplySmoothing, StoppedSmoothingLeavesTheValues)
{
    const size_t n = 2 * (size_t{1} << 16);
    const SmoothingKernel kernel = Gaussian(9.0);
    const std::vector<double> before = Series(n);
    {
        FakeAppServices app;
        std::vector<double> values = before;
        app.BeginCalculation("Smooth");
        app.SetCancelFlag(1);
        EXPECT_FALSE(ApplySmoothing(kernel, values));
        app.EndCalculation(1);
        ASSERT_EQ(values.size(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(values[i] == before[i] || (std::isnan(values[i]) && std::isnan(before[i]))) << "at " << i;
    }
    // Esc at each of the looks the smoothing makes. The stretches are sized
    // by the clock, so a run may make fewer looks than the one counted: a
    // look it never made stops nothing, and that run is whole.
    EscAtLook app;
    std::vector<double> values = before;
    app.BeginCalculation("Smooth");
    ASSERT_TRUE(ApplySmoothing(kernel, values));
    app.EndCalculation(0);
    const int looks = app.m_Looks;
    ASSERT_GT(looks, 2);
    for (int at = 1; at <= looks; ++at) {
        SCOPED_TRACE(at);
        values = before;
        app.m_StopAt = at;
        app.m_Looks = 0;
        app.BeginCalculation("Smooth");
        const bool whole = ApplySmoothing(kernel, values);
        app.EndCalculation(whole ? 0 : 1);
        if (app.m_Looks < at) {
            EXPECT_TRUE(whole);
            continue;
        }
        EXPECT_FALSE(whole);
        ASSERT_EQ(values.size(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(values[i] == before[i] || (std::isnan(values[i]) && std::isnan(before[i]))) << "at " << i;
    }
}

} // namespace
