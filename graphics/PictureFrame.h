#pragma once
// The frame of an exported picture: the current container with whatever of
// its children sticks out of it and a 0.1 in border, measured in 1440ths of
// an inch.

#include "graphics/DRect.h"

class CParent;

constexpr double kPictureUnitsPerInch = 1440.0;
constexpr double kPictureBorder = 0.1;

struct PictureFrame {
    DRect m_Original;   // the container's rectangle before export
    DRect m_Placed;     // where the container lies inside the picture, inches
    double m_TotalWidth = 0.0;  // inches, with the overhangs
    double m_TotalHeight = 0.0;
    int m_Width = 0;    // 1440ths of an inch, border included
    int m_Height = 0;
    // The picture's size in inches.
    double WidthInches() const { return m_TotalWidth + 2 * kPictureBorder; }
    double HeightInches() const { return m_TotalHeight + 2 * kPictureBorder; }
};

PictureFrame ComputePictureFrame(CParent& container);
