/*
 * Fits a picture into the fixed picture area of a slide by comparing the two aspect ratios.
 */
#include "io/office/SlideLayout.h"

bool SlidePictureBox(int pixelWidth, int pixelHeight, CSlideBox& box) {
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    constexpr double kLeft = 30, kTop = 70, kWidth = 450, kHeight = 350;
    const double ratio = double(pixelWidth) / double(pixelHeight);
    // 900 x 300 pixels have ratio 3, above 450 / 350, so the box becomes 450 x 150 with its top at
    // 170.
    if (ratio >= kWidth / kHeight) {
        box.m_Width = kWidth;
        box.m_Height = kWidth / ratio;
        box.m_Left = kLeft;
        box.m_Top = (kHeight - box.m_Height) / 2 + kTop;
    } else {
        box.m_Height = kHeight;
        box.m_Width = kHeight * ratio;
        box.m_Top = kTop;
        box.m_Left = (kWidth - box.m_Width) / 2 + kLeft;
    }
    return true;
}
