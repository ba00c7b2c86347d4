/*
 * Measures a container with its overhanging children and places it inside a bordered picture.
 */
#include "graphics/PictureFrame.h"

#include "graphics/Parent.h"

PictureFrame ComputePictureFrame(CParent& container)
{
    PictureFrame f;
    const DRect r = container.m_Rect;
    f.m_Original = r;
    double left = 0.0, right = 0.0, above = 0.0, below = 0.0;
    f.m_TotalWidth = container.GetHorzExtent(r, left, right);
    f.m_TotalHeight = container.GetVertExtent(r, above, below);
    f.m_Width = InchesToPixelsAt(f.m_TotalWidth + 2 * kPictureBorder, kPictureUnitsPerInch);
    f.m_Height = InchesToPixelsAt(f.m_TotalHeight + 2 * kPictureBorder, kPictureUnitsPerInch);
    // The overhang starts at the border: with 0.3 in sticking out on the left, the container
    // begins at 0.4 in.
    f.m_Placed = DRect(left + kPictureBorder, above + kPictureBorder, r.Width() + left + kPictureBorder,
                       r.Height() + above + kPictureBorder, kPictureUnitsPerInch);
    return f;
}
