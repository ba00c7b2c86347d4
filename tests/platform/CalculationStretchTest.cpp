// The loop of a long computation a stretch at a time: the stretches are
// sized by the time they take, whatever a step is worth, every stretch is
// followed by a look at the stop flag, and once the flag is set no step is
// done again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "platform/AppServices.h"
#include "tests/support/FakeAppServices.h"

namespace {

using Stretch = std::pair<std::uint64_t, std::uint64_t>;

// The stretches a walk of n steps is cut into.
std::vector<Stretch> Walk(std::uint64_t n, bool& whole)
{
    std::vector<Stretch> stretches;
    whole = ForEachStretch(n, [&](std::uint64_t begin, std::uint64_t end) { stretches.emplace_back(begin, end); });
    return stretches;
}

// The stretches cover 0..n-1 in order, each at least one step.
void ExpectCovered(const std::vector<Stretch>& stretches, std::uint64_t n)
{
    std::uint64_t next = 0;
    for (const auto& [begin, end] : stretches) {
        ASSERT_EQ(begin, next);
        ASSERT_GT(end, begin);
        next = end;
    }
    EXPECT_EQ(next, n);
}

TEST(ForEachStretch, OutsideACalculationOneStretchDoesAll)
{
    FakeAppServices app;
    app.SetCancelFlag(1); // a flag left from earlier work stops nothing
    bool whole = false;
    const std::vector<Stretch> stretches = Walk(1000000, whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(stretches.size(), 1u);
    ExpectCovered(stretches, 1000000);
    EXPECT_TRUE(Walk(0, whole).empty());
    EXPECT_TRUE(whole);
}

TEST(ForEachStretch, CheapStepsComeInGrowingStretches)
{
    FakeAppServices app;
    app.BeginCalculation("Walk");
    bool whole = false;
    const std::uint64_t n = 1u << 22;
    const std::vector<Stretch> stretches = Walk(n, whole);
    app.EndCalculation(0);
    EXPECT_TRUE(whole);
    ExpectCovered(stretches, n);
    // The first is one step, and none is more than four times the one before.
    ASSERT_FALSE(stretches.empty());
    EXPECT_EQ(stretches[0].second - stretches[0].first, 1u);
    for (size_t i = 1; i + 1 < stretches.size(); ++i)
        EXPECT_LE(stretches[i].second - stretches[i].first, 4 * (stretches[i - 1].second - stretches[i - 1].first))
            << "stretch " << i;
    // Steps that cost nothing are not looked after one by one.
    EXPECT_LT(stretches.size(), 1000u);
}

TEST(ForEachStretch, AStepLongerThanAStretchGetsALookAfterIt)
{
    FakeAppServices app;
    app.BeginCalculation("Walk");
    std::vector<std::uint64_t> sizes;
    const bool whole = ForEachStretch(12, [&](std::uint64_t begin, std::uint64_t end) {
        sizes.push_back(end - begin);
        // Each step takes longer than a stretch aims at.
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
            static_cast<double>(end - begin) * (CStretchPace::kStretchMs + 1.0)));
    });
    app.EndCalculation(0);
    EXPECT_TRUE(whole);
    EXPECT_EQ(sizes, std::vector<std::uint64_t>(12, 1));
}

TEST(ForEachStretch, TheFlagEndsTheWalkAfterTheStretchThatSawIt)
{
    FakeAppServices app;
    struct Case {
        const char* what;
        std::uint64_t setAt; // the step during which Esc is pressed; n: before the walk
    };
    const std::uint64_t n = 1u << 20;
    for (const Case& c : {Case{"before the walk", n}, Case{"at the first step", 0}, Case{"half-way", n / 2},
                          Case{"at the last step", n - 1}}) {
        SCOPED_TRACE(c.what);
        app.BeginCalculation("Walk");
        if (c.setAt == n)
            app.SetCancelFlag(1);
        std::uint64_t done = 0;
        std::uint64_t afterFlag = 0;
        const bool whole = ForEachStretch(n, [&](std::uint64_t begin, std::uint64_t end) {
            if (app.GetCancelFlag())
                afterFlag += end - begin;
            if (begin <= c.setAt && c.setAt < end)
                app.SetCancelFlag(1);
            done = end;
        });
        app.EndCalculation(1);
        EXPECT_FALSE(whole) << "a stopped walk says so, even when its last stretch was done";
        EXPECT_EQ(afterFlag, 0u) << "steps were done after the flag was set";
        if (c.setAt == n)
            EXPECT_EQ(done, 0u) << "a walk begun after Esc does nothing";
        else
            EXPECT_GT(done, c.setAt) << "the stretch that saw the flag was not finished";
    }
}

} // namespace
