// The time-ordered view of a train.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analyses/SpikeTrainSteps.h"

namespace {

// The order of a train decides the copy: a train in order is read where it
// is, one out of order from a sorted copy whose positions map back.
TEST(OrderedTicksTest, ATrainInOrderIsReadInPlaceAndOneOutOfOrderThroughAPermutation)
{
    const std::vector<int32_t> inOrder = {1, 4, 4, 9};
    const OrderedTicks same(inOrder);
    EXPECT_FALSE(same.IsCopy());
    EXPECT_EQ(&same.Ticks(), &inOrder);
    EXPECT_EQ(same.SourceOf(2), 2);

    const std::vector<int32_t> appended = {1, 4, 9, 12, 3, 9};
    const OrderedTicks sorted(appended);
    ASSERT_TRUE(sorted.IsCopy());
    EXPECT_EQ(sorted.Ticks(), (std::vector<int32_t>{1, 3, 4, 9, 9, 12}));
    // Repeats keep the variable's order.
    const std::vector<int> sources = {0, 4, 1, 2, 5, 3};
    for (int z = 0; z < 6; ++z)
        EXPECT_EQ(sorted.SourceOf(z), sources[static_cast<size_t>(z)]) << z;
    // A copy or a move shares the sorted ticks.
    const OrderedTicks copy = sorted;
    EXPECT_EQ(&copy.Ticks(), &sorted.Ticks());
}

} // namespace
