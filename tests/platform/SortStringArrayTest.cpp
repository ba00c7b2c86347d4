/*
 * Checks case-insensitive sorting of a string array and the swap of one neighbouring pair.
 */
#include <gtest/gtest.h>

#include "platform/SortStringArray.h"

TEST(SortStringArray, SortsIgnoringCase)
{
    CSortStringArray names{"Zeta", "alpha", "Beta"};
    names.Sort();
    EXPECT_EQ(names, (CSortStringArray{"alpha", "Beta", "Zeta"}));
    // The three differ only in case, so they compare equal and must keep their order.
    CSortStringArray same{"abc", "ABC", "Abc"};
    same.Sort();
    EXPECT_EQ(same, (CSortStringArray{"abc", "ABC", "Abc"}));
}

TEST(SortStringArray, SwapIfGreater)
{
    CSortStringArray names{"b", "A", "c"};
    EXPECT_TRUE(names.SwapIfGreater(0));
    EXPECT_EQ(names, (CSortStringArray{"A", "b", "c"}));
    EXPECT_FALSE(names.SwapIfGreater(1));
    EXPECT_FALSE(names.SwapIfGreater(2)); // no neighbour
}
