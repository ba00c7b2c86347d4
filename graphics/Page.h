#pragma once
// Root of a graph view's element tree: the printed sheet with margins, three
// header and three footer texts, the outline on screen, and the one element
// it shows (the view's analysis block).

#include "graphics/Parent.h"

#include <string>

class CPage : public CParent {
    QEL_DECLARE_SERIAL(CPage);

public:
    CPage();
    CPage(const DRect& rect, CParent* parent, double pixelsPerInch = 96.0);

    void Serialize(CArchive& ar) override;
    void Draw(IDrawingContext& dc) override;
    void SetScale(double pixelsPerInch) override;

    void SetShowSingle(int showSingle) { m_ShowSingle = showSingle; }
    // The text with "<PageNum>", "<NumPages>" and the view's tokens filled in.
    std::string ExpandPageText(const std::string& text);

    int m_ShowSingle = 0;
    IPageView* m_pView = nullptr;           // not owned
    int m_PageNumber = 1;
    int m_NumberOfPages = 1;
    CElement* m_pShownElement = nullptr;    // not owned (it is also a child)
    DRect m_Margins{0.5, 0.5, 0.5, 0.5};
    double m_HeaderLocation = 0.35;
    double m_FooterLocation = 0.35;
    CFont m_Font;
    double m_FontSize = 9.0;
    std::string m_HeaderLeft;
    std::string m_HeaderCenter;
    std::string m_HeaderRight;
    std::string m_FooterLeft;
    std::string m_FooterCenter;
    std::string m_FooterRight;

protected:
    int KindCode() const override { return KIND_PAGE; }

private:
    void BuildFont();
};
