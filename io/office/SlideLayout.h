#pragma once

// Where the parts of an exported slide go on the 4:3 slide of 720 x 540
// points (12700 EMU per point).

constexpr long kSlideEmuPerPoint = 12700;
constexpr double kSlideWidthPoints = 720;
constexpr double kSlideHeightPoints = 540;

struct CSlideBox {
    double m_Left = 0;
    double m_Top = 0;
    double m_Width = 0;
    double m_Height = 0;
};

// The picture inside the box at 30, 70 of 450 x 350 points with its aspect
// ratio kept, centred on the box's free axis. False for a size without a
// ratio (a width or height of 0 or less), which has no sound geometry.
bool SlidePictureBox(int pixelWidth, int pixelHeight, CSlideBox& box);
