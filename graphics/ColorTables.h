#pragma once
// The named colours offered in colour lists and the 256-level palettes of
// matrix and 3D displays. Colours are 0x00BBGGRR values (red in the low byte).

#include <cstdint>
#include <vector>

int GetColorTableSize();
// Colour of entry i, or 0 (black) outside the table.
std::uint32_t GetTableColor(int i);
// Entry with the smallest sum of absolute channel differences; the lowest
// index wins a tie.
int FindNearestTableColor(std::uint32_t color);

// Index of the entry of an application colour list nearest to the colour (sum
// of absolute channel differences, the first of equals wins); -1 for an
// empty list.
int FindNearestAppColor(std::uint32_t color, const std::vector<std::uint32_t>& table);

// Palette kinds of FillPaletteArrays.
enum : int {
    PALETTE_BLUE_TO_RED = 0,
    PALETTE_GREY_RISING = 1,
    PALETTE_GREY_FALLING = 2,
};

// Levels 0 .. n-1 (n at most 256) of a palette into red, green and blue;
// other types leave the arrays untouched.
void FillPaletteArrays(int n, int type, int* red, int* green, int* blue);

// Entry i (clamped to 0 .. 255) of the blue-to-red palette as fractions of
// full intensity: multiples of 1/64 cut to five decimals (33/64 is 0.51562).
void BlueToRedFractions(int i, double& red, double& green, double& blue);
