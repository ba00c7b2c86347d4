/*
 * Converts page inches and points to whole pixels, and pixel rectangles back to inches. Edges, pen
 * widths and font heights go through RoundToPixels and so round alike, while TruncatePixels and
 * ClampPixels cut toward zero.
 */
#include "graphics/DRect.h"

#include "platform/Archive.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cmath>

int RoundToPixels(double pixels)
{
    return RoundToNearest(pixels);
}

int TruncatePixels(double v)
{
    // Written as negated tests so that NaN fails them too; casting such values to int is
    // undefined.
    if (!(v > -2147483648.0) || !(v < 2147483647.0)) return 0;
    return static_cast<int>(v);
}

int ClampPixels(double v)
{
    constexpr double kFar = 16777216.0;
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -kFar, kFar));
}

int InchesToPixelsAt(double inches, double pixelsPerInch)
{
    return RoundToPixels(inches * pixelsPerInch);
}

int PointsToPixels(double points, double pixelsPerInch)
{
    return RoundToPixels(points / 72.0 * pixelsPerInch);
}

int PointsToFontHeight(double points, double pixelsPerInch)
{
    const int h = PointsToPixels(points, pixelsPerInch);
    return h <= 0 ? -1 : -h;
}

DRect::DRect(int l, int t, int r, int b, double pixelsPerInch)
    : m_PixelsPerInch(pixelsPerInch), left(l / pixelsPerInch), top(t / pixelsPerInch),
      right(r / pixelsPerInch), bottom(b / pixelsPerInch)
{
}

void DRect::SetPixelRect(const CRect& p)
{
    left = p.left / m_PixelsPerInch;
    top = p.top / m_PixelsPerInch;
    right = p.right / m_PixelsPerInch;
    bottom = p.bottom / m_PixelsPerInch;
}

CRect DRect::GetPixelRect() const
{
    // Edges round separately, so the pixel width can differ from the rounded width: at 96 per
    // inch, 0.005 to 1.006 gives 0 to 97, though 1.001 inches alone is 96.
    return {InchesToPixelsAt(left, m_PixelsPerInch), InchesToPixelsAt(top, m_PixelsPerInch),
            InchesToPixelsAt(right, m_PixelsPerInch), InchesToPixelsAt(bottom, m_PixelsPerInch)};
}

void DRect::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << left << top << right << bottom;
    else
        ar >> left >> top >> right >> bottom;
}
