/*
 * Checks the fixed colour table, the palette generator and the nearest-colour searches. Colours
 * are packed with red in the low byte, so they read backwards from the usual RRGGBB notation.
 * Palettes are written into three int arrays owned by the caller, one per channel, and the
 * searches return an index into a table.
 */
#include "graphics/ColorTables.h"
#include "platform/Options.h"

#include <vector>

#include <gtest/gtest.h>

TEST(ColorTable, EntriesAndOutOfRange)
{
    EXPECT_EQ(GetColorTableSize(), 145);
    // The first index past the end. The result 0 is also the value of black, so it does not by
    // itself tell a bad index from the last entry.
    EXPECT_EQ(GetTableColor(145), 0u);
    EXPECT_EQ(GetTableColor(-1), 0u);
    EXPECT_EQ(GetTableColor(5), 0x0000FFu);   // pure red, red in the low byte
    EXPECT_EQ(GetTableColor(0), 0x5C5CCDu);   // CD5C5C
    EXPECT_EQ(GetTableColor(47), 0xFF0000u);  // 0000FF blue
    EXPECT_EQ(GetTableColor(144), 0u);        // black last
}

TEST(ColorTable, NearestEntry)
{
    EXPECT_EQ(FindNearestTableColor(0xFFFF00u), 26); // cyan: the first of its two entries
    EXPECT_EQ(FindNearestTableColor(0x0000FFu), 5);
    EXPECT_EQ(FindNearestTableColor(0x000001u), 144); // nearly black
    EXPECT_EQ(FindNearestTableColor(0x0000FEu), 5);   // nearly red
}

TEST(Palette, BlueToRedLevels)
{
    std::vector<int> r(256), g(256), b(256);
    FillPaletteArrays(256, PALETTE_BLUE_TO_RED, r.data(), g.data(), b.data());
    EXPECT_EQ((std::vector<int>{r[0], g[0], b[0]}), (std::vector<int>{0, 0, 131}));
    EXPECT_EQ((std::vector<int>{r[128], g[128], b[128]}), (std::vector<int>{131, 255, 128}));
    EXPECT_EQ((std::vector<int>{r[255], g[255], b[255]}), (std::vector<int>{131, 0, 0}));
    EXPECT_EQ(b[31], 255); // 64/64 is capped at 255
    // 0.01562 * 256 = 3.9987, which is cut to 3; an exact 1/64 would give 4.
    EXPECT_EQ(g[32], 3);   // 1/64 written 0.01562
    EXPECT_EQ(r[96], 3);
    EXPECT_EQ(g[223], 3);
    EXPECT_EQ(b[159], 3);
}

TEST(Palette, GreysAndUnknownType)
{
    // The -1 fill shows which elements were written.
    std::vector<int> r(300, -1), g(300, -1), b(300, -1);
    FillPaletteArrays(300, PALETTE_GREY_FALLING, r.data(), g.data(), b.data());
    EXPECT_EQ(r[0], 255);
    EXPECT_EQ(b[255], 0);
    EXPECT_EQ(r[256], -1); // never more than 256 levels
    FillPaletteArrays(4, PALETTE_GREY_RISING, r.data(), g.data(), b.data());
    // Grey levels are not stretched to the count: the last of four is 3, not 255.
    EXPECT_EQ(g[3], 3);
    std::vector<int> untouched(4, 7);
    FillPaletteArrays(4, 9, untouched.data(), untouched.data(), untouched.data());
    EXPECT_EQ(untouched, std::vector<int>(4, 7));
}

TEST(ColorTables, NearestApplicationColor)
{
    const std::vector<std::uint32_t> table = CCoreOptions().m_ColorTable;
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(FindNearestAppColor(0x0000FF, table), 13); // red
    EXPECT_EQ(FindNearestAppColor(0x0000F0, table), 13);
    EXPECT_EQ(FindNearestAppColor(0xFFFFFF, table), 19);
    EXPECT_EQ(FindNearestAppColor(0x000001, table), 0);
    // The first of two equally near entries wins.
    EXPECT_EQ(FindNearestAppColor(0x40, std::vector<std::uint32_t>{0x00, 0x80}), 0);
    // An exact colour finds its first occurrence.
    EXPECT_EQ(FindNearestAppColor(0x20, std::vector<std::uint32_t>{0x10, 0x20, 0x20}), 1);
    EXPECT_EQ(FindNearestAppColor(0x123456, std::vector<std::uint32_t>{}), -1);
}
