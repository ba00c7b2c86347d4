#pragma once
// A text's font as an element keeps it and a sheet edits it. The font that
// is drawn with (CFont) follows from it at the element's scale
// (MakeElementFont in Element.h).

#include "platform/DrawingContext.h"

#include <string>

struct FontSpec {
    std::string face = "Arial";
    double size = 8.0; // points
    COLORREF color = 0;
    int bold = 0;
    int italic = 0;
    int underline = 0;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};
