#pragma once
// The cells of the parameter grid: what a row shows and how its value is
// edited. CControlGridModel fills them; the picks (models/ChoicePicks)
// follow the variables their lines name.

#include <cstdint>
#include <string>
#include <vector>

enum class GridCellKind { Static, Separator, Edit, Flag, Choice, ListButton, Colour, LineStyle, Arrow };

// Entries of the colour list the grid paints with.
enum : int { GRID_TEXT_BLACK = 0, GRID_TEXT_GREY = 7, GRID_NAME_BACKGROUND = 10, GRID_WHITE = 19 };

struct GridValueCell {
    GridCellKind m_Kind = GridCellKind::Static;
    // The value as text: a number, "1"/"0" of a flag, the index of a choice
    // or colour, the caption of a button.
    std::string m_Text;
    std::string m_Choices; // lines of a choice, the caption of a flag
    // The variables the lines of a choice name, as object ids (0: a line
    // that names none, such as "None"); empty for a choice of no variable.
    // A pick is the variable of its line: when the lists change, it goes
    // with that variable, not with its line.
    std::vector<std::int32_t> m_LineVariables;
    bool m_Enabled = true;
    int m_TextColor = GRID_TEXT_BLACK;
};

struct GridRow {
    std::string m_Name;
    int m_NameBackground = GRID_NAME_BACKGROUND;
    GridValueCell m_Value;
    bool m_HasParameter = false;
};
