#pragma once
// The 256 colours of a matrix display and the cell colour of a value.

#include "platform/DrawingContext.h"

#include <array>

class CMatrixPalette {
public:
    // Palette type of "Matrix Scale"; an unknown type gets the colour table.
    explicit CMatrixPalette(int type);

    // A range whose maximum is not above its minimum becomes min .. min + 1;
    // one that is not finite becomes 0 .. 1.
    static void FixRange(double& min, double& max);
    // trunc((v - min) * 255 / (max - min)) held within 0..255; -1 for NaN.
    static int Index(double v, double min, double max)
    {
        if (v != v) return -1;
        const double level = (v - min) * 255.0 / (max - min);
        // A range too narrow to divide leaves NaN: the first entry.
        if (!(level > 0.0)) return 0;
        if (level >= 255.0) return 255;
        return static_cast<int>(level);
    }

    COLORREF Entry(int k) const { return m_Colors[static_cast<size_t>(k & 0xFF)]; }
    // A value that is not a number has no palette entry: black, as bins
    // without data.
    COLORREF Color(double v, double min, double max) const
    {
        const int k = Index(v, min, max);
        return k < 0 ? 0 : m_Colors[static_cast<size_t>(k)];
    }

private:
    std::array<COLORREF, 256> m_Colors{};
};
