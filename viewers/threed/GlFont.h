#pragma once
// Outline glyphs of characters 0 to 254 in display lists of the current
// OpenGL context: Liberation Sans (Arial's metrics) from QPainterPath,
// filled by GLU's tessellator, one em high, each list moving on by its
// advance as the Windows outline fonts did.

#include <string>

class CGlFont {
public:
    // Builds the lists in the current context; false when no lists could be had.
    bool Create();
    // Deletes the lists; the context that made them must be current.
    void Destroy();
    bool IsValid() const { return m_Base != 0; }
    // Draws the text's bytes from the current position.
    void Draw(const std::string& text) const;
    // Width in em of the text.
    double Width(const std::string& text) const;

private:
    unsigned m_Base = 0;
    double m_Advance[255] = {};
};
