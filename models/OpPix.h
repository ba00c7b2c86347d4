#pragma once
// COpPix: the picture of the operations dialog. For the selected operation it
// draws a help text and, for most operations, a small diagram of made-up
// events or intervals (inputs above, result below). It never looks at the
// document; the dialog's picture window paints it on its own surface.

#include "platform/DrawingContext.h"

#include <string>

class COpPix {
public:
    COpPix();

    // The row height h: the dialog base unit height of the device (16 pixels
    // at 96 dots per inch).
    static int RowHeight(double dpiY);
    // x of a percentage p of the time axis in a picture w pixels wide.
    static int AxisX(int width, double p);
    // A horizontal bar from x1 to x2 at y with a short tick at each end.
    static void DrawIntervalBar(IDrawingContext& dc, int x1, int x2, int y);
    // The help text of an operation (empty outside 0-27). Rename's names the
    // result.
    static std::string HelpText(int op, const std::string& resultName);
    // Draws text broken at blanks and line breaks inside the rectangle;
    // lines that would start below it are left out.
    static void DrawWrappedText(IDrawingContext& dc, const CRect& rect, const std::string& text);

    // Paints the whole client area (w x h pixels from the origin).
    void Paint(IDrawingContext& dc, int width, int height) const;

    std::string m_ResultName;
    int m_Operation = -1;
    CFont m_Font;
};
