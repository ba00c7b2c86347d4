/*
 * Builds the 256 display colours once, so that colouring a cell is only a lookup, and replaces
 * empty or reversed ranges.
 */
#include "graphics/MatrixPalette.h"

#include "graphics/ColorTables.h"

#include <cmath>

CMatrixPalette::CMatrixPalette(int type)
{
    if (type != PALETTE_GREY_RISING && type != PALETTE_GREY_FALLING) type = PALETTE_BLUE_TO_RED;
    int red[256];
    int green[256];
    int blue[256];
    FillPaletteArrays(256, type, red, green, blue);
    for (size_t k = 0; k < m_Colors.size(); ++k) m_Colors[k] = MakeColor(red[k], green[k], blue[k]);
}

void CMatrixPalette::FixRange(double& min, double& max)
{
    if (!std::isfinite(min) || std::isnan(max)) {
        min = 0.0;
        max = 1.0;
        return;
    }
    // Equal limits such as 3 and 3 become 3 and 4.
    if (!(max > min)) max = min + 1.0;
}
