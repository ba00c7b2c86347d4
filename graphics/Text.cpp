/*
 * A single-line label keeps the text as typed and derives from it the text shown, with tokens
 * filled in by the parent. Each change of font or text passes through UpdateFont, which builds the
 * font, expands the tokens and measures the result on the screen. Measuring sets the rectangle's
 * size from its top left corner, so a call to UpdatePosition has to follow wherever the label must
 * return to its anchor. Drawing measures again first, then writes the text whole or, in a graph
 * cell that is too small, cut with an ellipsis.
 */
#include "graphics/Text.h"

#include "document/Par.h"
#include "graphics/Parent.h"
#include "platform/Archive.h"
#include "platform/TextCodec.h"

#include <cmath>
#include <stdexcept>

QEL_IMPLEMENT_SERIAL(CText, CElement, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

// Width estimates per character and point where the context cannot measure.
constexpr double kCharWidthFactor = 0.0076388888888888895;
// The factors are multiplied by font size and pixels per inch: at 12 points and 96 pixels per inch
// the product is 1152, so a character counts 8.8 pixels with the factor above and 7.52 with this
// one.
constexpr double kVerticalCharWidthFactor = 0.006527777777777777;
constexpr double kEllipsisWidthFactor = 0.012499999999999997;

// The search resumes behind the inserted value, so a value that contains its own token is not
// expanded again and the loop ends. The token must not be empty; ExpandTokens skips such names.
void ReplaceAll(std::string& text, const std::string& token, const std::string& value)
{
    size_t pos = 0;
    while ((pos = text.find(token, pos)) != std::string::npos) {
        text.replace(pos, token.size(), value);
        pos += value.size();
    }
}

} // namespace

CText::CText() : CText(DRect(1.0, 1.0, 3.0, 2.0), nullptr, std::string(), 0, 8.0, 96.0) {}

// Only the left and top of the given rectangle last, because measuring replaces the right and
// bottom. The font size must be set before UpdateFont, which builds the font from it.
CText::CText(const DRect& rect, CParent* parent, const std::string& text, int orientation, double fontSize,
             double pixelsPerInch)
    : CElement(rect, parent, pixelsPerInch), m_Orientation(orientation), m_Text(text)
{
    m_FontSpec.size = fontSize;
    m_Tracker.m_HandleMask = 0;
    UpdateFont(1);
}

// Reading must follow the order of writing exactly, reserved fields included. Integers pass
// through an int32_t, which fixes their type in the archive.
void CText::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        const FontSpec& f = m_FontSpec;
        ar << f.size << f.face;
        ar << static_cast<int32_t>(f.bold) << static_cast<int32_t>(f.italic) << static_cast<int32_t>(f.underline)
           << static_cast<int32_t>(m_Orientation) << static_cast<uint32_t>(f.color);
        ar << m_Text << static_cast<int32_t>(m_LocationLocked);
        for (int v : m_TextReservedInts) ar << static_cast<int32_t>(v);
        for (double v : m_TextReservedDoubles) ar << v;
        ar << m_TextReservedString;
        return;
    }
    int32_t i = 0;
    uint32_t c = 0;
    ar >> m_FontSpec.size >> m_FontSpec.face;
    m_FontSpec.size = AtLeastOnePoint(m_FontSpec.size);
    ar >> i;
    m_FontSpec.bold = i;
    ar >> i;
    m_FontSpec.italic = i;
    ar >> i;
    m_FontSpec.underline = i;
    ar >> i;
    m_Orientation = i;
    ar >> c;
    m_FontSpec.color = c;
    ar >> m_Text >> i;
    m_LocationLocked = i;
    for (int& v : m_TextReservedInts) {
        ar >> i;
        v = i;
    }
    for (double& v : m_TextReservedDoubles) ar >> v;
    ar >> m_TextReservedString;
    // The font and the measured size are not stored but rebuilt here. The flag is 0 so that the
    // anchor is not recomputed from the rectangle.
    UpdateFont(0);
}

// Nothing is measured here; tokens take the new parent's values at the next expansion.
void CText::SetParent(CParent* parent)
{
    m_pParent = parent;
}

// The top left corner stays while right and bottom move; unlike ScaleFonts, this does not place
// the label at its anchor again.
void CText::SetFontSize(double points)
{
    m_FontSpec.size = points;
    UpdateFont(0);
}

void CText::BuildFont()
{
    // The angle is in tenths of a degree, so 900 turns the text a quarter counter-clockwise.
    m_Font = MakeElementFont(m_FontSpec, m_PixelsPerInch, m_Orientation == 1 ? 900 : 0);
}

void CText::Measure()
{
    // Texts are measured on the screen, also while printing, so that a page
    // lays out the same on paper.
    IDrawingContext& screen = GetGraphicsHost().GetScreenContext();
    // The extent is taken along the unrotated text and its sides are swapped below for vertical
    // text: 96 by 24 pixels at 96 pixels per inch become 0.25 inch wide and 1 inch high.
    CFont unrotated = m_Font;
    unrotated.escapement = 0;
    const CFont old = screen.SelectFont(unrotated);
    const CSize size = screen.GetTextExtent(m_ShownText);
    screen.SelectFont(old);
    const double ppi = m_PixelsPerInch;
    const bool vertical = m_Orientation == 1;
    m_MeasuredWidth = (vertical ? size.cy : size.cx) / ppi;
    m_MeasuredHeight = (vertical ? size.cx : size.cy) / ppi;
    m_Rect.right = m_Rect.left + m_MeasuredWidth;
    m_Rect.bottom = m_Rect.top + m_MeasuredHeight;
}

void CText::UpdateFont(int flag)
{
    BuildFont();
    ExpandTokens();
    // When the tokens expand to nothing, the typed text is measured instead, so the label does not
    // get an empty box.
    if (m_ShownText.empty()) m_ShownText = m_Text;
    Measure();
    if (flag && m_pParent) UpdateAnchor();
}

void CText::UpdateSize()
{
    ExpandTokens();
    Measure();
    UpdatePosition(0);
}

// Each run starts from the typed text, so it can be repeated at will and also undoes a shortening
// by FitText. Without a parent the tokens stay as typed.
void CText::ExpandTokens()
{
    m_ShownText = m_Text;
    if (!m_pParent) return;
    for (const std::string& token : GetGraphicsHost().GetTokenNames()) {
        if (token.empty() || m_ShownText.find(token) == std::string::npos) continue;
        std::string value;
        m_pParent->ExpandToken(token, value);
        ReplaceAll(m_ShownText, token, value);
    }
}

void CText::SetScale(double pixelsPerInch)
{
    // The scale must be set first, because the font and the measured inches depend on it.
    CElement::SetScale(pixelsPerInch);
    UpdateFont(0);
}

void CText::ScaleFonts(double factor)
{
    m_FontSpec.size *= factor;
    UpdateFont(0);
    UpdatePosition(0);
}

// Not a plain getter: it expands, measures and places the label before converting the rectangle.
CRect CText::GetPixelRect()
{
    UpdateSize();
    return m_Rect.GetPixelRect();
}

CRect CText::GetHitRect()
{
    ExpandTokens();
    UpdateSize();
    return m_Rect.GetPixelRect();
}

CRect CText::GetBoundingPixelRect()
{
    UpdateSize();
    return CElement::GetBoundingPixelRect();
}

// The point is where the text starts, at its upper left. Text turned counter-clockwise runs
// upwards from there, which is why vertical callers pass a bottom coordinate.
void CText::WriteAt(IDrawingContext& dc, int x, int y, const std::string& text)
{
    const CFont oldFont = dc.SelectFont(m_Font);
    const COLORREF oldColor = dc.SetTextColor(m_FontSpec.color);
    const int oldAlign = dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.TextOut(x, y, text);
    dc.SetTextAlign(oldAlign);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}

void CText::Draw(IDrawingContext& dc)
{
    ExpandTokens();
    const CRect P = GetPixelRect();
    CRect C;
    bool metafile = false;
    if (m_pParent && m_pParent->GetKind() == KIND_GRAPH && m_pParent->GetTextCell(C, metafile)) {
        const double r = metafile ? 1.2 : 0.8;
        // The margin is split between both ends, half being the inset at the start. At 12 points,
        // 96 pixels per inch and factor 0.8 they are 12.8 and 6.4 pixels before rounding.
        const int margin = RoundToPixels(m_FontSpec.size * r / 72.0 * m_PixelsPerInch);
        const int half = RoundToPixels(m_FontSpec.size * r / 144.0 * m_PixelsPerInch);
        if (m_Orientation == 1) {
            if (C.Height() * 11 / 10 < P.Height()) {
                FitText(dc, C.Height() - margin, P.left, C.bottom - half);
                return;
            }
        } else if (C.Width() * 11 / 10 < P.Width()) {
            FitText(dc, C.Width() - margin, C.left + half, P.top);
            return;
        }
    }
    WriteAt(dc, P.left, m_Orientation == 1 ? P.bottom : P.top, m_ShownText);
}

void CText::FitText(IDrawingContext& dc, int maxWidth, int x, int y)
{
    ExpandTokens();
    const CRect P = m_Rect.GetPixelRect();
    const bool vertical = m_Orientation == 1;
    const bool measure = dc.CanMeasureText();
    const double perChar = m_FontSpec.size * m_PixelsPerInch;

    // Widths are taken unrotated, along the text's own direction.
    CFont unrotated = m_Font;
    unrotated.escapement = 0;
    const CFont oldFont = dc.SelectFont(unrotated);
    auto width = [&](const std::string& s, double factor) {
        if (measure) return dc.GetTextExtent(s).cx;
        return TruncatePixels(static_cast<double>(Utf8CharacterStarts(s).size()) * perChar * factor);
    };
    const int W = width(m_ShownText, kCharWidthFactor);
    std::string shown;
    bool draw = true;
    bool shortened = true;
    if (W > 0 && W < maxWidth) {
        shortened = false;
        shown = m_ShownText;
    } else {
        const int ellipsis = measure ? dc.GetTextExtent("...").cx : TruncatePixels(perChar * kEllipsisWidthFactor);
        // When not even the dots fit, nothing is drawn and the shown text stays uncut.
        if (ellipsis >= maxWidth) {
            draw = false;
        } else {
            shown = CutWithEllipsis(m_ShownText, maxWidth, [&](const std::string& s) {
                return width(s, vertical ? kVerticalCharWidthFactor : kCharWidthFactor);
            });
        }
    }
    // The unrotated font has to stay selected until the last width is taken, since the cutting
    // above measures through the same context.
    dc.SelectFont(oldFont);
    if (!draw) return;
    m_ShownText = shown;
    if (!shortened)
        WriteAt(dc, P.left, vertical ? P.bottom : P.top, shown);
    else if (vertical)
        WriteAt(dc, P.left, y, shown);
    else
        WriteAt(dc, x, P.top, shown);
}

// Cuts fall on the starts of UTF-8 characters, so no character is split: "abcd" is tried as
// "abc...", "ab..." and "a...". A text of one character or none comes back unchanged, without
// dots.
std::string CutWithEllipsis(const std::string& text, int maxWidth,
                            const std::function<int(const std::string&)>& width)
{
    const std::vector<size_t> starts = Utf8CharacterStarts(text);
    const size_t n = starts.size();
    std::string shown = text;
    for (size_t k = 1; k < n; ++k) {
        shown = text.substr(0, starts[n - k]) + "...";
        const int w = width(shown);
        if (w > 0 && w < maxWidth) break;
    }
    return shown;
}

// ApplyParameterList reads these entries by index, so both must change together, along with its
// count of 14.
void CText::FillParameterList(CParList& list)
{
    list.push_back(new CPar("Text", m_Text.c_str()));
    list.push_back(new CPar("Font", m_FontSpec.face.c_str()));
    list.push_back(new CPar("Font Size", m_FontSpec.size));
    list.push_back(new CPar("Font Color", static_cast<int>(m_FontSpec.color)));
    list.push_back(new CPar("Bold", static_cast<short>(m_FontSpec.bold), nullptr));
    list.push_back(new CPar("Italic", static_cast<short>(m_FontSpec.italic), nullptr));
    list.push_back(new CPar("Underline", static_cast<short>(m_FontSpec.underline), nullptr));
    list.push_back(new CPar("Orientation", m_Orientation, "Horizontal\nVertical\n"));
    list.push_back(new CPar("X Units", m_XUnits, kXUnitsChoices));
    list.push_back(new CPar("X", m_Anchor.left));
    list.push_back(new CPar("X Corresp. to", m_XAlign, kXAlignChoices));
    list.push_back(new CPar("Y Units", m_YUnits, kYUnitsChoices));
    list.push_back(new CPar("Y", m_Anchor.top));
    list.push_back(new CPar("Y Corresp. to", m_YAlign, kYAlignChoices));
}

void CText::ApplyParameterList(CParList& list)
{
    RequireParameterList(list, 14, "text");
    m_Text = list[0]->GetValueText();
    m_FontSpec.face = list[1]->GetValueText();
    m_FontSpec.size = AtLeastOnePoint(list[2]->GetDouble());
    m_FontSpec.color = static_cast<COLORREF>(list[3]->GetInt());
    m_FontSpec.bold = list[4]->GetInt();
    m_FontSpec.italic = list[5]->GetInt();
    m_FontSpec.underline = list[6]->GetInt();
    m_Orientation = list[7]->GetInt();
    m_XUnits = list[8]->GetInt();
    m_Anchor.left = list[9]->GetDouble();
    m_XAlign = list[10]->GetInt();
    m_YUnits = list[11]->GetInt();
    m_Anchor.top = list[12]->GetDouble();
    m_YAlign = list[13]->GetInt();
    UpdateFont(0);
    UpdatePosition(0);
}

int CText::EditProperties()
{
    IElementDialogs* dialogs = GetGraphicsHost().GetElementDialogs();
    if (!dialogs) return 0;
    // The dialog edits copies, so cancelling leaves the label as it was.
    CTextPropData t{m_Text, m_FontSpec, m_Orientation};
    CCoordData loc = GetCoordData();
    loc.width = std::fabs(m_Anchor.Width());
    loc.height = std::fabs(m_Anchor.Height());
    const bool withLocation = m_LocationLocked == 0;
    if (!dialogs->EditText(t, withLocation ? &loc : nullptr)) return 0;
    m_Text = t.text;
    m_FontSpec = t.font;
    m_FontSpec.size = AtLeastOnePoint(m_FontSpec.size);
    m_Orientation = t.orientation;
    if (withLocation) {
        SetCoordData(loc);
        m_Anchor.right = loc.x + loc.width;
        m_Anchor.bottom = loc.y + loc.height;
    }
    UpdateFont(0);
    UpdatePosition(0);
    // The block receives the typed text with its tokens unexpanded.
    if (m_Name == "Title" && m_pParent && m_pParent->GetKind() == KIND_BLOCK) m_pParent->UpdateTitleTemplate(m_Text);
    return 1;
}
