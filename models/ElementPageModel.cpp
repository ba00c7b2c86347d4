/*
 * Backs the element property pages: it formats and updates a font, replaces a text selection by a
 * token, and works out which location fields apply and what they hold. The functions share no
 * changing state and work on their arguments. LocationLayoutForKind and the two Recalc functions
 * have to agree about lines, whose width and height fields hold an end point instead of a size.
 */
#include "models/ElementPageModel.h"

#include "graphics/Element.h"
#include "graphics/Parent.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cmath>

std::string FormatFontDescription(const FontSpec& font)
{
    return FormatString("%s %s %s %s %.1f pt", font.face.c_str(), font.bold ? "Bold" : "",
                        font.italic ? "Italic" : "", font.underline ? "Underline" : "", font.size);
}

void ApplyFontChoice(const CFontChoice& choice, FontSpec& font)
{
    font.face = choice.face;
    // Rounds in whole tenths: 10.26 gives 102.6, then 103, then 10.3. A NaN or infinite size
    // becomes 0 here, which the next line raises to 1.
    const double tenths = std::isfinite(choice.pointSize) ? RoundToNearest(choice.pointSize * 10.0) : 0.0;
    font.size = std::max(1.0, tenths * 0.1);
    font.bold = choice.weight == 700 ? 1 : 0;
    font.italic = choice.italic ? 1 : 0;
    font.underline = choice.underline ? 1 : 0;
}

const std::vector<CInsertToken>& InsertMenuTokens()
{
    static const std::vector<CInsertToken> tokens = {
        {"Default X Axis Label", "<DefXLabel>"},
        {"Default Y Axis Label", "<DefYLabel>"},
        {"Variable Name", "<VarName>"},
        {"Bin (sec)", "<Bin>"},
        {"Bin (msec)", "<BinMS>"},
        {"Select Data From", "<SelectFrom>"},
        {"Select Data To", "<SelectTo>"},
        {"Reference Var. Name", "<RefName>"},
        {"Number Of Reference Events", "<NumRef>"},
        {"Interval Filter", "<IntFilter>"},
        {"First Filter Interval", "<FirstInt>"},
        {"Smooth Type", "<Smooth>"},
        {"Smooth Filter Width", "<SmoothWidth>"},
        {"File Name", "<FileName>"},
        {"File Path", "<FilePath>"},
    };
    return tokens;
}

size_t InsertTokenAt(std::string& text, size_t selStart, size_t selLength, const std::string& token)
{
    // The start is clamped first so that the subtraction below cannot wrap. With "abcdef", start 4
    // and length 10, the length becomes 2 and the token replaces "ef".
    selStart = std::min(selStart, text.size());
    selLength = std::min(selLength, text.size() - selStart);
    text.replace(selStart, selLength, token);
    return selStart + token.size();
}

CLocationLayout LocationLayoutForKind(int kind)
{
    CLocationLayout l;
    switch (kind) {
    case KIND_LINE:
        l.xLabel = "X (start):";
        l.widthLabel = "X (end):";
        l.yLabel = "Y (start):";
        l.heightLabel = "Y (end):";
        l.xAlign = false;
        l.yAlign = false;
        break;
    case KIND_TEXT:
        l.width = false;
        l.height = false;
        break;
    case KIND_XAXIS:
        l.width = l.height = false;
        l.x = l.xUnits = l.xAlign = false;
        break;
    case KIND_YAXIS:
        l.width = l.height = false;
        l.y = l.yUnits = l.yAlign = false;
        break;
    default: break;
    }
    return l;
}

void RecalcLocationX(CCoordData& d)
{
    if (!d.element || !d.element->GetParent()) return;
    const CParent& p = *d.element->GetParent();
    const DRect& r = d.element->m_Rect;
    if (d.element->GetKind() == KIND_LINE) {
        d.x = p.InchesToUnitsX(d.xUnits, r.left);
        d.width = p.InchesToUnitsX(d.xUnits, r.right);
        return;
    }
    // The alignment picks which point of the rectangle X describes: with left 1 and width 2,
    // center gives 2 and far gives 3.
    double x = r.left;
    if (d.xAlign == ALIGN_CENTER) x += r.Width() / 2.0;
    if (d.xAlign == ALIGN_FAR) x += r.Width();
    d.x = p.InchesToUnitsX(d.xUnits, x);
    // Subtracting two converted edges cancels any origin offset of the units, which converting the
    // bare width would not.
    d.width = std::fabs(p.InchesToUnitsX(d.xUnits, r.right) - p.InchesToUnitsX(d.xUnits, r.left));
}

void RecalcLocationY(CCoordData& d)
{
    if (!d.element || !d.element->GetParent()) return;
    const CParent& p = *d.element->GetParent();
    const DRect& r = d.element->m_Rect;
    if (d.element->GetKind() == KIND_LINE) {
        d.y = p.InchesToUnitsY(d.yUnits, r.top);
        d.height = p.InchesToUnitsY(d.yUnits, r.bottom);
        return;
    }
    double y = r.top;
    if (d.yAlign == ALIGN_CENTER) y += r.Height() / 2.0;
    if (d.yAlign == ALIGN_FAR) y += r.Height();
    d.y = p.InchesToUnitsY(d.yUnits, y);
    const double h = p.InchesToUnitsY(d.yUnits, r.bottom) - p.InchesToUnitsY(d.yUnits, r.top);
    d.height = std::fabs(h);
    // Keeps the direction that fabs drops: edges at 5 and 2 give height 3 and sign -1. A zero
    // height has no direction, so the earlier sign stays.
    if (h != 0.0) d.ySign = h < 0.0 ? -1.0 : 1.0;
}
