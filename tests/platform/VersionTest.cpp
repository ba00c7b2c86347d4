/*
 * Pins the exact program title and requires a version text that isn't empty.
 */
#include "platform/Version.h"

#include <gtest/gtest.h>
#include <string>

TEST(Version, ProgramTitleIsVelmora)
{
    EXPECT_EQ(std::string(qel::kProgramTitle), "Velmora");
    EXPECT_FALSE(std::string(qel::VersionText()).empty());
}
