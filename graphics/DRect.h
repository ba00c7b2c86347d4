#pragma once
// Rectangle in page inches (y downwards) with the scale used to turn it into
// pixels. Width and height may be negative; nothing normalises it.

#include "platform/DrawingContext.h"

class CArchive;

// Inches (or points) to pixels: floor, plus one when the fraction is at least
// one half, so -2.5 gives -2.
int RoundToPixels(double pixels);
// Toward zero; NaN and values beyond the int range give 0.
int TruncatePixels(double pixels);
// Toward zero, held within +-2^24 so that far points stay far without
// overflowing; NaN gives 0.
int ClampPixels(double pixels);
int InchesToPixelsAt(double inches, double pixelsPerInch);
// Pen widths and font heights given in points.
int PointsToPixels(double points, double pixelsPerInch);
// Font height field for a size in points: a negative character height, at
// least one pixel.
int PointsToFontHeight(double points, double pixelsPerInch);

class DRect {
public:
    DRect() = default;
    DRect(double left, double top, double right, double bottom, double pixelsPerInch = 96.0)
        : m_PixelsPerInch(pixelsPerInch), left(left), top(top), right(right), bottom(bottom)
    {
    }
    // From a pixel rectangle: each edge divided by pixels per inch.
    DRect(int left, int top, int right, int bottom, double pixelsPerInch);

    void SetEdges(const DRect& other)
    {
        left = other.left;
        top = other.top;
        right = other.right;
        bottom = other.bottom;
    }
    void SetRect(double l, double t, double r, double b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetPixelRect(const CRect& pixels);
    CRect GetPixelRect() const;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }

    // Four doubles, 32 bytes; the scale is not stored and survives a load.
    void Serialize(CArchive& ar);

    double m_PixelsPerInch = 96.0;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};
