#pragma once
// Single-line label. Its typed text may hold tokens that the parent fills in
// when the text is measured or drawn; its size follows the font and the
// shown text, only its position is placed.

#include "graphics/Element.h"

#include <functional>
#include <string>

class CText : public CElement {
    QEL_DECLARE_SERIAL(CText);

public:
    CText();
    CText(const DRect& rect, CParent* parent, const std::string& text, int orientation, double fontSize,
          double pixelsPerInch = 96.0);

    void Serialize(CArchive& ar) override;
    void SetParent(CParent* parent) override;
    void Draw(IDrawingContext& dc) override;
    void SetScale(double pixelsPerInch) override;
    void ScaleFonts(double factor) override;
    bool IsXInches() const override { return true; }
    bool IsYInches() const override { return true; }
    void FillParameterList(CParList& list) override;
    void ApplyParameterList(CParList& list) override;
    CRect GetPixelRect() override;
    CRect GetBoundingPixelRect() override;
    CRect GetHitRect() override;
    int EditProperties() override;

    void SetText(const std::string& text) { m_Text = text; }
    void SetFontSize(double points);
    // Rebuilds the font and measures the text; with the flag set and a parent
    // the anchor follows the new size.
    void UpdateFont(int flag);
    void UpdateSize();
    void ExpandTokens();
    // Draws the text within a width (or height, when vertical) in pixels,
    // shortened with "..." when it does not fit.
    void FitText(IDrawingContext& dc, int maxWidth, int x, int y);

    const std::string& GetShownText() const { return m_ShownText; }
    const CFont& GetFont() const { return m_Font; }

    FontSpec m_FontSpec;
    CFont m_Font; // built from m_FontSpec at the element's scale
    int m_Orientation = 0; // 0 horizontal, 1 vertical (rotated counter-clockwise)
    std::string m_Text;
    std::string m_ShownText;
    int m_LocationLocked = 0;
    int m_TextReservedInts[3] = {0, 0, 0};
    double m_TextReservedDoubles[4] = {0.0, 0.0, 0.0, 0.0};
    std::string m_TextReservedString;

protected:
    int KindCode() const override { return KIND_TEXT; }
    bool KeepsWidthOnUpdate() const override { return true; }
    bool KeepsHeightOnUpdate() const override { return true; }
    bool KeepsSizeInFrame() const override { return true; }
    // The measured size, not the rectangle's: a rectangle far from the
    // origin loses the lowest bits of a small size, and a template read back
    // must place its texts where they were.
    double KeptWidth() const override { return m_MeasuredWidth; }
    double KeptHeight() const override { return m_MeasuredHeight; }

private:
    void BuildFont();
    void Measure();
    void WriteAt(IDrawingContext& dc, int x, int y, const std::string& text);

    double m_MeasuredWidth = 0.0; // inches, from the last measuring
    double m_MeasuredHeight = 0.0;
};

// The text cut at its end one character at a time, each time with "..."
// appended, until its width is positive and below maxWidth; the shortest
// such text when none fits.
std::string CutWithEllipsis(const std::string& text, int maxWidth,
                            const std::function<int(const std::string&)>& width);
