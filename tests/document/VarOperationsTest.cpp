#include "document/Par.h"
#include "document/VarOperations.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

void SetIntervals(CPar& var, const Pairs& pairs)
{
    for (const auto& [s, e] : pairs) {
        var.m_Timestamps.push_back(s);
        var.m_Ends.push_back(e);
    }
}

Pairs IntAnd(const Pairs& a, const Pairs& b)
{
    CPar first("a", PAR_INTERVALS);
    CPar second("b", PAR_INTERVALS);
    SetIntervals(first, a);
    SetIntervals(second, b);
    CPar result("r", PAR_INTERVALS);
    result.m_Timestamps = {99};
    EXPECT_EQ(VarIntAnd(&first, &second, &result), 1);
    EXPECT_EQ(result.m_Timestamps.size(), result.m_Ends.size());
    Pairs out;
    for (size_t k = 0; k < result.m_Timestamps.size(); ++k) out.emplace_back(result.m_Timestamps[k], result.m_Ends[k]);
    return out;
}

} // namespace

TEST(VarIntAnd, IntersectionOfIntervalSets)
{
    struct Case {
        Pairs a;
        Pairs b;
        Pairs want;
    };
    const Case cases[] = {
        {{{0, 10}, {20, 30}}, {{5, 25}}, {{5, 10}, {20, 25}}},
        {{{0, 10}}, {{10, 20}}, {{10, 10}}},           // meeting in one tick
        {{{0, 10}}, {{11, 20}}, {}},                   // touching without a common tick
        {{}, {{0, 5}}, {}},
        {{{0, 100}}, {{10, 20}, {30, 40}}, {{10, 20}, {30, 40}}},
        {{{0, 10}, {5, 20}}, {{8, 30}}, {{8, 20}}},    // an input's own overlap is merged
        {{{20, 30}, {0, 10}}, {{5, 25}}, {{5, 10}, {20, 25}}}, // out of order
        {{{10, 5}}, {{0, 20}}, {}},                    // reversed interval
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntAnd(c.a, c.b), c.want);
        EXPECT_EQ(IntAnd(c.b, c.a), c.want);
    }
}

TEST(VarIntAnd, MatchesTickByTickOnRandomSets)
{
    std::mt19937 rng(7);
    const auto randomSet = [&]() {
        Pairs p;
        int32_t t = static_cast<int32_t>(rng() % 5);
        while (t < 200) {
            const int32_t len = static_cast<int32_t>(rng() % 12);
            p.emplace_back(t, t + len);
            t += len + 1 + static_cast<int32_t>(rng() % 10);
        }
        return p;
    };
    for (int round = 0; round < 50; ++round) {
        const Pairs a = randomSet();
        const Pairs b = randomSet();
        std::vector<int> in(260, 0);
        for (const auto& [s, e] : a)
            for (int32_t t = s; t <= e; ++t) in[static_cast<size_t>(t)] |= 1;
        for (const auto& [s, e] : b)
            for (int32_t t = s; t <= e; ++t) in[static_cast<size_t>(t)] |= 2;
        // Every tick in both, once.
        std::vector<int> got(260, 0);
        for (const auto& [s, e] : IntAnd(a, b))
            for (int32_t t = s; t <= e; ++t) got[static_cast<size_t>(t)] += 1;
        for (int32_t t = 0; t < 260; ++t) EXPECT_EQ(got[static_cast<size_t>(t)], in[static_cast<size_t>(t)] == 3 ? 1 : 0);
    }
}

TEST(VarIntAnd, StartsWithoutEndsAreIgnored)
{
    CPar first("a", PAR_INTERVALS);
    SetIntervals(first, {{0, 10}});
    first.m_Timestamps.push_back(50);
    CPar second("b", PAR_INTERVALS);
    SetIntervals(second, {{0, 100}});
    CPar result("r", PAR_INTERVALS);
    VarIntAnd(&first, &second, &result);
    EXPECT_EQ(result.m_Timestamps, (std::vector<int32_t>{0}));
    EXPECT_EQ(result.m_Ends, (std::vector<int32_t>{10}));
    EXPECT_EQ(VarIntAnd(nullptr, &second, &result), 1);
    EXPECT_TRUE(result.m_Timestamps.empty());
}
