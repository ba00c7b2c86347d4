// The picture's place on an exported slide.
#include "io/office/SlideLayout.h"

#include <gtest/gtest.h>

namespace {

// The box is 450 x 350 points at 30, 70, and the picture is centred in it. For 1600 x 900 the
// width decides: 450 x 900 / 1600 = 253.125 high, top 70 + (350 - 253.125) / 2 = 118.4375. For 500
// x 500 the height decides, with left 30 + (450 - 350) / 2 = 80.
TEST(SlideLayoutTest, PictureKeepsItsRatioInsideItsBox) {
    struct Case {
        int width, height;
        double left, top, boxWidth, boxHeight;
    } cases[] = {
        {1600, 900, 30, 118.4375, 450, 253.125},
        {800, 600, 30, 76.25, 450, 337.5},
        {500, 500, 80, 70, 350, 350},
        {450, 350, 30, 70, 450, 350},
    };
    for (const Case& c : cases) {
        CSlideBox box;
        ASSERT_TRUE(SlidePictureBox(c.width, c.height, box));
        EXPECT_DOUBLE_EQ(box.m_Left, c.left) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(box.m_Top, c.top) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(box.m_Width, c.boxWidth) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(box.m_Height, c.boxHeight) << c.width << "x" << c.height;
    }
}

// Zero or negative sides give no usable ratio.
TEST(SlideLayoutTest, SizeWithoutRatioIsRefused) {
    CSlideBox box;
    EXPECT_FALSE(SlidePictureBox(800, 0, box));
    EXPECT_FALSE(SlidePictureBox(0, 600, box));
    EXPECT_FALSE(SlidePictureBox(-5, 600, box));
}

} // namespace
