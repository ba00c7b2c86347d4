#pragma once
// The logic of the element property pages that needs no widgets: the font
// description and the font dialog's answer, the text page's insert menu,
// and the "Location" page's rules by element kind.

#include "graphics/FontSpec.h"
#include "graphics/GraphicsHost.h"

#include <string>
#include <vector>

// "%s %s %s %s %.1f pt": face, "Bold", "Italic", "Underline" (each empty when
// off, leaving its blank), size.
std::string FormatFontDescription(const FontSpec& font);

// What the font dialog returned.
struct CFontChoice {
    std::string face;
    double pointSize = 8.0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
};

// The page's font after the dialog: size in tenths of a point, at least 1;
// bold only for a weight of exactly 700. The colour is not the dialog's.
void ApplyFontChoice(const CFontChoice& choice, FontSpec& font);

// The text page's "Insert" menu: menu text and the token it inserts.
struct CInsertToken {
    const char* menuText;
    const char* token;
};
const std::vector<CInsertToken>& InsertMenuTokens();

// Replaces [selStart, selStart + selLength) of text by token (inserts at
// selStart when nothing is selected); returns the caret after the token.
// Positions count bytes of the UTF-8 text and are clamped to it.
size_t InsertTokenAt(std::string& text, size_t selStart, size_t selLength, const std::string& token);

// Text page modes.
enum : int { TEXT_PAGE_ELEMENT = 0, TEXT_PAGE_NO_ORIENTATION = 1, TEXT_PAGE_X_TITLE = 2, TEXT_PAGE_Y_TITLE = 3 };

// The "Location" page's labels and which of its fields can be edited.
struct CLocationLayout {
    std::string xLabel = "Coordinate:";
    std::string widthLabel = "Width:";
    std::string yLabel = "Coordinate:";
    std::string heightLabel = "Height:";
    bool x = true;
    bool xUnits = true;
    bool xAlign = true;
    bool width = true;
    bool y = true;
    bool yUnits = true;
    bool yAlign = true;
    bool height = true;
};
CLocationLayout LocationLayoutForKind(int kind);

// Re-expresses X and width (RecalcLocationX) or Y and height
// (RecalcLocationY) of the element in the page's units and alignment, from
// where the element is now, so that it stays in place. A line's width and
// height fields carry its end point. Nothing changes without an element or
// its parent.
void RecalcLocationX(CCoordData& d);
void RecalcLocationY(CCoordData& d);
