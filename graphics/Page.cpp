/*
 * Holds a printable page and draws its header and footer texts, its frame on screen and the
 * element being shown. Texts come from the host's page setup defaults or from an archive, and
 * their tokens are expanded at drawing time, so page numbers follow the current state. Positions
 * are kept in page units and turned into pixels through the scale, which the margins and the font
 * must share.
 */
#include "graphics/Page.h"

#include "platform/Archive.h"

#include <algorithm>
#include <string>

QEL_IMPLEMENT_SERIAL(CPage, CParent, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

constexpr COLORREF kLightGrey = 0xC0C0C0;
// The footer texts end this far above the footer location.
constexpr double kFooterGap = 0.125;

} // namespace

// At 96 pixels per inch the default page is 816 by 1056 pixels.
CPage::CPage() : CPage(DRect(0.0, 0.0, 8.5, 11.0), nullptr, 96.0) {}

CPage::CPage(const DRect& rect, CParent* parent, double pixelsPerInch) : CParent(rect, parent, pixelsPerInch)
{
    // The margins carry their own copy of the scale, which has to be kept equal to the page's here
    // and in SetScale.
    m_Margins.m_PixelsPerInch = pixelsPerInch;
    const CPageSetupDefaults d = GetGraphicsHost().GetPageSetupDefaults();
    m_HeaderLeft = d.headerLeft;
    m_HeaderCenter = d.headerCenter;
    m_HeaderRight = d.headerRight;
    m_FooterLeft = d.footerLeft;
    m_FooterCenter = d.footerCenter;
    m_FooterRight = d.footerRight;
    m_HeaderLocation = d.headerLocation;
    m_FooterLocation = d.footerLocation;
    BuildFont();
}

// The height is derived from the point size and the scale, so this has to run again whenever
// either changes.
void CPage::BuildFont()
{
    m_Font = CFont{};
    m_Font.face = "Arial";
    m_Font.height = PointsToFontHeight(m_FontSize, m_PixelsPerInch);
}

void CPage::Serialize(CArchive& ar)
{
    // Loading replaces the children: a shown element among them would dangle
    // until the view sets it again.
    if (!ar.IsStoring() && std::find(m_Children.begin(), m_Children.end(), m_pShownElement) != m_Children.end())
        m_pShownElement = nullptr;
    CParent::Serialize(ar);
    m_Margins.Serialize(ar);
    // One array serves both directions, so reading follows the order of writing. Changing its
    // order or length changes the stored format.
    std::string* texts[6] = {&m_HeaderLeft, &m_HeaderCenter, &m_HeaderRight,
                             &m_FooterLeft, &m_FooterCenter, &m_FooterRight};
    if (ar.IsStoring()) {
        for (std::string* t : texts) ar << *t;
        ar << m_HeaderLocation << m_FooterLocation;
    } else {
        for (std::string* t : texts) ar >> *t;
        ar >> m_HeaderLocation >> m_FooterLocation;
    }
}

std::string CPage::ExpandPageText(const std::string& text)
{
    IGraphicsHost& host = GetGraphicsHost();
    // The view may have gone since it was set, so the host is asked before the pointer is used.
    // Without a view the text keeps its tokens.
    if (m_pView && !host.IsValidView(m_pView)) m_pView = nullptr;
    if (!m_pView) return text;
    std::string out = text;
    for (const std::string& token : host.GetTokenNames()) {
        if (token.empty()) continue;
        const size_t pos = out.find(token);
        if (pos == std::string::npos) continue;
        std::string value;
        if (token == "<PageNum>")
            value = std::to_string(m_PageNumber);
        else if (token == "<NumPages>")
            value = std::to_string(m_NumberOfPages);
        else
            value = m_pView->ExpandFileToken(token);
        // A token without a value stays in the text. With page number 3, "Page <PageNum>" has its
        // token at 5 and becomes "Page 3".
        if (!value.empty()) out = out.substr(0, pos) + value + out.substr(pos + token.size());
    }
    return out;
}

void CPage::Draw(IDrawingContext& dc)
{
    // In single mode the element is drawn alone, without texts or frame.
    if (m_ShowSingle) {
        if (m_pShownElement) m_pShownElement->Draw(dc);
        return;
    }
    const bool printing = dc.IsPrinting();
    // Printing keeps the text colour in use; the 0 is never applied, because the restore below
    // tests the same flag.
    const COLORREF oldColor = printing ? 0 : dc.SetTextColor(kLightGrey);
    const double ppi = m_PixelsPerInch;
    const DRect& page = m_Rect;
    const CRect header = DRect(m_Margins.left, m_HeaderLocation, page.right - m_Margins.right, m_Margins.top, ppi)
                             .GetPixelRect();
    // On an 11 inch page with a footer location of 0.5, the bottom edge is 11 - 0.5 - 0.125 =
    // 10.375.
    const CRect footer = DRect(m_Margins.left, page.bottom - m_Margins.bottom, page.right - m_Margins.right,
                               page.bottom - m_FooterLocation - kFooterGap, ppi)
                             .GetPixelRect();

    const CFont oldFont = dc.SelectFont(m_Font);
    const int oldAlign = dc.SetTextAlign(TA_LEFT | TA_TOP);
    auto write = [&](int align, int x, int y, const std::string& text) {
        dc.SetTextAlign(align | TA_TOP);
        dc.TextOut(x, y, ExpandPageText(text));
    };
    write(TA_LEFT, header.left, header.top, m_HeaderLeft);
    write(TA_LEFT, footer.left, footer.bottom, m_FooterLeft);
    write(TA_CENTER, header.left + header.Width() / 2, header.top, m_HeaderCenter);
    write(TA_CENTER, footer.left + footer.Width() / 2, footer.bottom, m_FooterCenter);
    write(TA_RIGHT, header.right, header.top, m_HeaderRight);
    write(TA_RIGHT, footer.right, footer.bottom, m_FooterRight);

    if (!printing) {
        const CRect R = GetPixelRect();
        const CPen before = dc.SelectPen({PenStyle::Solid, 1, kLightGrey});
        const CPoint lit[3] = {{R.left, R.bottom}, {R.left, R.top}, {R.right, R.top}};
        dc.Polyline(lit, 3);
        dc.SelectPen(before);
        // The left and top edges are light grey; the bottom and right edges use the pen that was
        // selected before.
        const CPoint shade[3] = {{R.left, R.bottom}, {R.right, R.bottom}, {R.right, R.top}};
        dc.Polyline(shade, 3);
    }
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
    if (!printing) dc.SetTextColor(oldColor);
    // Drawn last, after the font, alignment and colour are restored, so the element lies over the
    // page texts and does not inherit their settings.
    if (m_pShownElement) m_pShownElement->Draw(dc);
}

void CPage::SetScale(double pixelsPerInch)
{
    CElement::SetScale(pixelsPerInch);
    m_Margins.m_PixelsPerInch = pixelsPerInch;
    // Must follow the new scale, since the font height is computed from it.
    BuildFont();
    if (m_pShownElement) m_pShownElement->SetScale(pixelsPerInch);
}
