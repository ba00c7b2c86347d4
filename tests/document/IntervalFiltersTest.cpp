/*
 * Checks the interval filters at and around interval borders, and on null, empty and uneven
 * variables. Each table row goes through both functions of a pair, so the two are held to the same
 * answer for ordinary input. They part only for a null variable, which the cases in the second
 * test pin down.
 */
#include "document/IntervalFilters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/Par.h"

namespace {

std::unique_ptr<CPar> MakeIntervals(std::vector<int> starts, std::vector<int> ends)
{
    auto var = std::make_unique<CPar>("filter", PAR_INTERVALS);
    var->m_Timestamps = std::move(starts);
    var->m_Ends = std::move(ends);
    return var;
}

} // namespace

TEST(IntervalFilters, TicksAndRanges)
{
    const auto var = MakeIntervals({100, 300, 900}, {200, 350, 1500});
    // Both ends belong to an interval: 200 is inside [100, 200] and 201 is not.
    const struct {
        int t;
        int in;
        int index;
    } ticks[] = {{99, 0, -1},  {100, 1, 0}, {150, 1, 0},  {200, 1, 0},   {201, 0, -1}, {299, 0, -1},
                 {300, 1, 1},  {350, 1, 1}, {351, 0, -1}, {1500, 1, 2}, {1501, 0, -1}, {-5, 0, -1}};
    for (const auto& c : ticks) {
        EXPECT_EQ(IsInIntervals(c.t, var.get()), c.in) << c.t;
        EXPECT_EQ(FindIntervalIndex(var.get(), c.t), c.index) << c.t;
    }

    // A range has to fit in one interval: 200..300 fails although both its ends lie in intervals,
    // because the gap between them is not covered.
    const struct {
        int from, to, in;
    } ranges[] = {{100, 200, 1}, {120, 180, 1}, {150, 201, 0}, {99, 150, 0},
                  {300, 350, 1}, {250, 260, 0}, {900, 1500, 1}, {200, 300, 0}};
    for (const auto& c : ranges) {
        EXPECT_EQ(IsRangeInIntervals(c.from, c.to, var.get()), c.in) << c.from << ".." << c.to;
        EXPECT_EQ(IsRangeInOneInterval(var.get(), c.from, c.to), c.in) << c.from << ".." << c.to;
    }
}

TEST(IntervalFilters, NullAndEmptyVariables)
{
    const auto empty = MakeIntervals({}, {});
    // Null means no filter here, so everything passes, while the index lookup finds nothing.
    EXPECT_EQ(IsInIntervals(5, nullptr), 1);
    EXPECT_EQ(IsRangeInIntervals(0, 10, nullptr), 1);
    EXPECT_EQ(FindIntervalIndex(nullptr, 5), -1);
    EXPECT_EQ(IsRangeInOneInterval(nullptr, 0, 10), 0);
    EXPECT_EQ(IsInIntervals(5, empty.get()), 0);
    EXPECT_EQ(IsRangeInIntervals(0, 10, empty.get()), 0);
    EXPECT_EQ(FindIntervalIndex(empty.get(), 5), -1);
    EXPECT_EQ(IsRangeInOneInterval(empty.get(), 0, 10), 0);

    // Unequal arrays count only the complete intervals.
    const auto ragged = MakeIntervals({10, 50}, {20});
    EXPECT_EQ(IsInIntervals(55, ragged.get()), 0);
    EXPECT_EQ(IsInIntervals(15, ragged.get()), 1);
}
