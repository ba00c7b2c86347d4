/*
 * Serves colours from two sources: a fixed table of named colours, and palettes computed level by
 * level. Table entries are stored as RRGGBB and swapped to red-in-the-low-byte form whenever one
 * is read, so both nearest-colour searches compare values in the same channel order. The
 * blue-to-red palette has one source, a function giving three numerators over 64 for a level. The
 * integer arrays and the fractions both start from it but round differently, so their values are
 * not simply scaled copies of one another.
 */
#include "graphics/ColorTables.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Web named colours grouped by hue, as RRGGBB; black last.
constexpr std::uint32_t kNamedColors[] = {
    0xCD5C5C, 0xE9967A, 0xF08080, 0xFA8072, 0xFF4500, 0xFF0000, 0xDC143C, 0xB22222, 0x8B0000, 0xC71585,
    0xFFC0CB, 0xFFB6C1, 0xFF69B4, 0xFF1493, 0xDB7093, 0xBDB76B, 0xF0E68C, 0xEEE8AA, 0xFAFAD2, 0xFFFFE0,
    0xFFFACD, 0xFFFF00, 0xFFD700, 0xFFEFD5, 0xFFE4B5, 0xFFDAB9, 0x00FFFF, 0x00FFFF, 0x7FFFD4, 0x40E0D0,
    0x48D1CC, 0x00CED1, 0x5F9EA0, 0x708090, 0xE0FFFF, 0xAFEEEE, 0xB0E0E6, 0xB0C4DE, 0x4682B4, 0xADD8E6,
    0x87CEEB, 0x87CEFA, 0x00BFFF, 0x6495ED, 0x4169E1, 0x7B68EE, 0x1E90FF, 0x0000FF, 0x0000CD, 0x00008B,
    0x000080, 0x191970, 0xFFA07A, 0xFFA500, 0xFF8C00, 0xFF7F50, 0xFF6347, 0xFF4500, 0x7FFFD4, 0x00FA9A,
    0x00FF7F, 0x98FB98, 0xADFF2F, 0x7FFF00, 0x7CFC00, 0x00FF00, 0x90EE90, 0x9ACD32, 0x32CD32, 0x3CB371,
    0x8FBC8F, 0x228B22, 0x2E8B57, 0x008000, 0x6B8E23, 0x808000, 0x556B2F, 0x006400, 0x66CDAA, 0x40E0D0,
    0x20B2AA, 0x008B8B, 0x008080, 0xE6E6FA, 0xD8BFD8, 0xDDA0DD, 0xEE82EE, 0xFF00FF, 0xFF00FF, 0xDA70D6,
    0xBA55D3, 0x9932CC, 0x8A2BE2, 0x9400D3, 0x9370DB, 0x6A5ACD, 0x800080, 0x8B008B, 0x483D8B, 0x4B0082,
    0xF0FFF0, 0xF5FFFA, 0xF0FFFF, 0xF0F8FF, 0xF8F8FF, 0xF5F5F5, 0xFFF0F5, 0xFFE4E1, 0xFAEBD7, 0xFFF5EE,
    0xFFFAFA, 0xFFFFFF, 0xF5F5DC, 0xFAF0E6, 0xFDF5E6, 0xFFFAF0, 0xFFFFF0, 0xDCDCDC, 0xD3D3D3, 0xC0C0C0,
    0xA9A9A9, 0x808080, 0x696969, 0x2F4F4F, 0x778899, 0x708090, 0xFFF8DC, 0xFFEBCD, 0xFFE4C4, 0xFFDEAD,
    0xF5DEB3, 0xF4A460, 0xDAA520, 0xB8860B, 0xCD853F, 0xD2691E, 0x800000, 0x8B4513, 0xA52A2A, 0xA0522D,
    0x8B0000, 0xDEB887, 0xD2B48C, 0xBC8F8F, 0x000000,
};

constexpr int kNamedColorCount = static_cast<int>(sizeof kNamedColors / sizeof kNamedColors[0]);
// The searches hand out positions in the table, so inserting or removing an entry shifts the index
// of every colour after it.
static_assert(kNamedColorCount == 145);

std::uint32_t FromRgbHex(std::uint32_t rgb)
{
    // Swaps the outer bytes and leaves green in place: 0xFF4500 becomes 0x0045FF.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

int Channel(std::uint32_t color, int shift) { return static_cast<int>((color >> shift) & 0xFF); }

// Channel of the blue-to-red palette for k/64: the fraction written with five
// decimals (half to even), times 256, truncated, at most 255.
int PaletteChannel(int k)
{
    // The last digit of scaled decides the rounding. For k = 1, 15625 gives 1562 and a tie; 1562
    // is even and stays, so the result is 399872 / 100000 = 3. For k = 3, 46875 gives 4687, which
    // is odd and becomes 4688, so the result is 12. For k = 64 the product is 256, hence the cap
    // at 255.
    const long scaled = static_cast<long>(k) * 15625; // k/64 in units of 1e-6
    long fifth = scaled / 10;
    if (scaled % 10 == 5 && fifth % 2 == 1)
        ++fifth;
    else if (scaled % 10 > 5)
        ++fifth;
    return static_cast<int>(std::min(255L, 256 * fifth / 100000));
}

void BlueToRedLevel(int i, int& r, int& g, int& b)
{
    // The ranges join without a jump: blue climbs from 33 to 64, green from 1 to 64, then red
    // rises while blue falls, green falls to 0, and red ends at 33 for level 255. Level 160 cannot
    // use the formula before it, which would give a red of 65.
    if (i <= 31) {
        r = 0; g = 0; b = i + 33;
    } else if (i <= 95) {
        r = 0; g = i - 31; b = 64;
    } else if (i == 96) {
        r = 1; g = 64; b = 64;
    } else if (i <= 159) {
        r = i - 95; g = 64; b = 160 - i;
    } else if (i == 160) {
        r = 64; g = 64; b = 0;
    } else if (i <= 224) {
        r = 64; g = 224 - i; b = 0;
    } else {
        r = 288 - i; g = 0; b = 0;
    }
}

} // namespace

int GetColorTableSize()
{
    return kNamedColorCount;
}

std::uint32_t GetTableColor(int i)
{
    if (i < 0 || i >= kNamedColorCount)
        return 0;
    return FromRgbHex(kNamedColors[i]);
}

int FindNearestTableColor(std::uint32_t color)
{
    int best = 0;
    // Above the largest possible sum, 3 * 255 = 765, so the first entry always replaces it.
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < kNamedColorCount; ++i) {
        const std::uint32_t entry = GetTableColor(i);
        int distance = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            distance += std::abs(Channel(entry, shift) - Channel(color, shift));
        // Nothing can beat an exact match. Some colours stand in the table twice, and the first
        // position is returned.
        if (distance == 0)
            return i;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int FindNearestAppColor(std::uint32_t color, const std::vector<std::uint32_t>& table)
{
    int best = -1;
    int bestDistance = 10000000;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::uint32_t entry = table[i];
        int distance = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            distance += std::abs(Channel(entry, shift) - Channel(color, shift));
        // The strict comparison keeps the first of equally near entries, and best stays -1 if the
        // loop never runs.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void FillPaletteArrays(int n, int type, int* red, int* green, int* blue)
{
    // The arrays need room for this many entries each; a zero or negative n writes nothing.
    n = std::min(n, 256);
    for (int i = 0; i < n; ++i) {
        switch (type) {
        case PALETTE_GREY_RISING:
            red[i] = green[i] = blue[i] = i;
            break;
        case PALETTE_GREY_FALLING:
            red[i] = green[i] = blue[i] = 255 - i;
            break;
        case PALETTE_BLUE_TO_RED: {
            int r = 0;
            int g = 0;
            int b = 0;
            BlueToRedLevel(i, r, g, b);
            red[i] = PaletteChannel(r);
            green[i] = PaletteChannel(g);
            blue[i] = PaletteChannel(b);
            break;
        }
        default:
            // Reached at level 0, before anything has been stored.
            return;
        }
    }
}

void BlueToRedFractions(int i, double& red, double& green, double& blue)
{
    i = std::clamp(i, 0, 255);
    int r = 0;
    int g = 0;
    int b = 0;
    BlueToRedLevel(i, r, g, b);
    // k/64 is k * 1562.5 in units of 1e-5; cutting drops the half.
    auto fraction = [](int k) { return static_cast<double>(k * 3125 / 2) / 100000.0; };
    // Cut here, not rounded to even as in PaletteChannel: k = 3 gives 9375 / 2 = 4687, so 0.04687,
    // where the integer palette works from 4688.
    red = fraction(r);
    green = fraction(g);
    blue = fraction(b);
}
