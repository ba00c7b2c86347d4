#pragma once
// Element that owns an ordered list of children and is the frame in which
// they are placed: unit conversions, an inner data rectangle for "Graph
// Data" units, drawing and hit-testing over the children, extents and fitting.

#include "graphics/Element.h"

#include <string>
#include <vector>

class CParent : public CElement {
    QEL_DECLARE_SERIAL(CParent);

public:
    CParent();
    CParent(const DRect& rect, CParent* parent, double pixelsPerInch = 96.0);
    ~CParent() override;

    void Serialize(CArchive& ar) override;
    void SetRect(const DRect& rect) override;
    void UpdatePosition(int flag) override;
    void SetPixelRect(const CRect& rect) override;
    void Draw(IDrawingContext& dc) override;
    void SetScale(double pixelsPerInch) override;
    void ScaleFonts(double factor) override;

    virtual void SetMetafileMode(int mode) { m_MetafileMode = mode; }
    // Places this parent so that it and the children sticking out of it fill
    // the given rectangle; the rectangle is changed to the inner one.
    virtual void FitToRect(DRect& rect);
    // Value of a token for child texts. text comes in with the value known
    // so far (a text starts from empty, which removes the token); a parent
    // changes it for the tokens it knows and leaves it for the others.
    virtual void ExpandToken(const std::string& token, std::string& text);

    // Hooks for the analysis block, which overrides them.
    virtual void SaveUndoSnapshot(int kind) {}
    virtual void UpdateTitleTemplate(const std::string& title) {}
    // Cell rectangle in pixels into which child texts must fit, and whether
    // drawing goes to a metafile; false when texts are not fitted.
    virtual bool GetTextCell(CRect& cell, bool& metafile) { return false; }

    // Takes ownership; does not set the child's parent.
    void AddChild(CElement* child, int select);
    // Gives ownership back to the caller.
    void RemoveChild(CElement* child);
    void MoveChildToBack(CElement* child);
    void MoveChildToFront(CElement* child);
    // Topmost child under the point, else this parent, else null.
    CElement* HitTest(CPoint point);

    double UnitsToInchesX(int units, double value) const;
    double InchesToUnitsX(int units, double inches) const;
    double UnitsToInchesY(int units, double value) const;
    double InchesToUnitsY(int units, double inches) const;

    void SetDataLeft(double v) { m_DataRect.left = v; }
    void SetDataRight(double v) { m_DataRect.right = v; }
    void SetDataTop(double v) { m_DataRect.top = v; }
    void SetDataBottom(double v) { m_DataRect.bottom = v; }

    double GetMaxFixedWidth() const;
    double GetMaxFixedHeight() const;
    CRect GetTotalPixelRect();
    // Extent with a trial rectangle in place of the own one, and how far the
    // children stick out on each side.
    double GetHorzExtent(const DRect& trial, double& overLeft, double& overRight);
    double GetVertExtent(const DRect& trial, double& overTop, double& overBottom);
    // Own size that gives the wanted total size with the children.
    double FindInnerWidth(double wanted, double& overLeft, double& overRight);
    double FindInnerHeight(double wanted, double& overTop, double& overBottom);

    int GetChildCount() const { return static_cast<int>(m_Children.size()); }
    CElement* GetChild(int i) const { return m_Children.at(static_cast<size_t>(i)); }

    std::vector<CElement*> m_Children; // owned, drawn in order
    DRect m_DataRect{0.0, 1.0, 100.0, 0.0};
    int m_SelectedChild = -2; // -2 none, -1 this parent, else a child index

protected:
    void SerializeParentPart(CArchive& ar);
    void DeleteChildren();
    // Element part of SetRect/SetPixelRect, then the children follow.
    void RePlaceChildren();
};
