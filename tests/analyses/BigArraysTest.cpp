// A big array made for a computation: whole when the computation runs on,
// short (and said so) when it was stopped while the array was made.
#include "analyses/BigArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/FakeAppServices.h"

TEST(AssignOnHugePagesLooking, WholeUnlessStopped)
{
    FakeAppServices app;
    std::vector<int32_t> v{1, 2, 3};
    ASSERT_TRUE(AssignOnHugePagesLooking(v, 3000000, int32_t{7}));
    EXPECT_EQ(v, std::vector<int32_t>(3000000, 7));

    app.BeginCalculation("Arrays");
    ASSERT_TRUE(AssignOnHugePagesLooking(v, 3000000, int32_t{5}));
    EXPECT_EQ(v, std::vector<int32_t>(3000000, 5));
    app.SetCancelFlag(1);
    EXPECT_FALSE(AssignOnHugePagesLooking(v, 3000000, int32_t{6}));
    EXPECT_LT(v.size(), 3000000u);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](int32_t x) { return x == 6; }));
    app.EndCalculation(1);
}
