#pragma once
// One cell of a data sheet as the sheets describe it, without any toolkit:
// the GUI turns it into item data and delegates.

#include <functional>
#include <string>

#include "platform/DrawingContext.h"

enum class SheetCellKind : int {
    Static,   // text only, no editing
    Edit,     // an editable text
    Button,   // a push button whose text is the cell's value
    CheckBox, // values "1" (ticked) and "0"
};

enum SheetAlign : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// The white of the sheets' empty cells.
constexpr COLORREF kSheetWhite = MakeColor(255, 255, 255);
// The label colour of titles and labels, as the application fills it.
constexpr COLORREF kDefaultLabelColor = MakeColor(248, 248, 255);

struct SheetCell {
    std::string m_Text;
    SheetCellKind m_Kind = SheetCellKind::Static;
    COLORREF m_Background = kSheetWhite;
    int m_Align = kAlignRight;
    bool m_Bold = false;
    // Several lines separated by "\n"; empty for no tip.
    std::string m_Tip;
    // The text beside a check box (its value "1" or "0" is m_Text).
    std::string m_CheckLabel;
};

// Size of a multi-line tip: the widest line + 6 pixels by the number of
// lines times the line height + 6 pixels.
struct TipSize {
    int m_Width = 0;
    int m_Height = 0;
};
TipSize MeasureTipText(const std::string& text, const std::function<int(const std::string&)>& lineWidth,
                       int lineHeight);
