#pragma once
// Base of every drawable, serialisable graphics element: the rectangle in page
// inches with its own scale, the placement relative to the parent (units,
// alignment and an anchor kept in those units), border and area, a tracker.

#include "graphics/DRect.h"
#include "graphics/FontSpec.h"
#include "graphics/GraphicsHost.h"
#include "graphics/LineSpec.h"
#include "graphics/MyTracker.h"
#include "platform/Object.h"

#include <string>
#include <vector>

class CArchive;
class CParent;
class CPar;

// Placement unit codes.
enum : int {
    UNITS_GRAPH_SIZE = 0,
    UNITS_GRAPH_DATA = 1,
    UNITS_INCHES_LEFT = 2, // Y: inches from the top
    UNITS_INCHES_RIGHT = 3, // Y: inches from the bottom
};

// Alignment codes: left/top, center, right/bottom.
enum : int { ALIGN_NEAR = 0, ALIGN_CENTER = 1, ALIGN_FAR = 2 };

// Element kinds of GetKind.
enum : int {
    KIND_OTHER = 0,
    KIND_PAGE = 1,
    KIND_TEXT = 2,
    KIND_LINE = 3,
    KIND_XAXIS = 4,
    KIND_YAXIS = 5,
    KIND_GRAPH = 6,
    KIND_BLOCK = 7,
    KIND_CUBE = 8,
    KIND_1DPARS = 10,
};

extern const char* const kXUnitsChoices;
extern const char* const kYUnitsChoices;
extern const char* const kXAlignChoices;
extern const char* const kYAlignChoices;

// Parameter lists are arrays of owned CPar pointers.
using CParList = std::vector<CPar*>;

class CElement : public CObject {
    QEL_DECLARE_SERIAL(CElement);

public:
    CElement();
    CElement(const DRect& rect, CParent* parent, double pixelsPerInch = 96.0);
    ~CElement() override = default;
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    void Serialize(CArchive& ar) override;
    virtual void SetParent(CParent* parent);
    virtual void SetRect(const DRect& rect);
    virtual void SetPixelRect(const CRect& rect);
    virtual void Draw(IDrawingContext& dc);
    virtual void SetScale(double pixelsPerInch);
    virtual void ScaleFonts(double factor);
    virtual bool IsXInches() const;
    virtual bool IsYInches() const;
    virtual void FillParameterList(CParList& list);
    virtual void ApplyParameterList(CParList& list);
    virtual CRect GetPixelRect();
    virtual CRect GetBoundingPixelRect();
    virtual CRect GetHitRect();
    virtual void UpdateAnchor();
    virtual void UpdatePosition(int flag);
    // 1 when the user confirmed the property sheet and the element changed.
    virtual int EditProperties();
    virtual void SetXPlacement(int units, int align, double x);
    virtual void SetYPlacement(int units, int align, double y);
    // Placed edges in inches in the frame of the given parent, nothing stored;
    // a null frame gives the stored rectangle's edge.
    virtual double GetLeft(const CParent* frame) const;
    virtual double GetRight(const CParent* frame) const;
    virtual double GetTop(const CParent* frame) const;
    virtual double GetBottom(const CParent* frame) const;

    int InchesToPixels(double inches) const;
    double PixelsToInches(int pixels) const;
    int GetKind() const { return KindCode(); }
    CParent* GetParent() const { return m_pParent; }

    double m_PixelsPerInch = 96.0;
    int m_MetafileMode = 0;
    double m_HeightSign = 1.0;
    DRect m_Rect;
    std::string m_Name;
    CMyTracker m_Tracker;
    int m_XUnits = UNITS_GRAPH_SIZE;
    int m_YUnits = UNITS_GRAPH_SIZE;
    int m_XAlign = ALIGN_NEAR;
    int m_YAlign = ALIGN_FAR;
    DRect m_Anchor;
    CParent* m_pParent = nullptr; // not owned
    // A line element's own line; other elements draw their border solid.
    LineSpec m_Border;
    COLORREF m_AreaColor = 0xFFFFFF;
    int m_BorderLeft = 1;
    int m_BorderRight = 1;
    int m_BorderTop = 1;
    int m_BorderBottom = 1;
    int m_FillArea = 1;
    int m_Shown = 1;
    int m_ReservedInts[4] = {0, 0, 0, 0};
    double m_ReservedDoubles[4] = {0.0, 0.0, 0.0, 0.0};
    std::string m_ReservedString;

protected:
    virtual int KindCode() const { return KIND_OTHER; }
    // A value computed back from the rectangle that differs from the stored
    // one by rounding only keeps the stored value, so that placements read
    // from a file do not drift each time they are saved again.
    static void KeepIfClose(double& stored, double computed);
    // Sizes that placement keeps from the stored rectangle instead of the
    // anchor: on re-placing, and when edges are asked in another frame.
    virtual bool KeepsWidthOnUpdate() const { return false; }
    virtual bool KeepsHeightOnUpdate() const { return false; }
    virtual bool KeepsSizeInFrame() const { return false; }
    // The size kept: the rectangle's, unless the element knows it better.
    virtual double KeptWidth() const { return m_Rect.Width(); }
    virtual double KeptHeight() const { return m_Rect.Height(); }
    // The parameters of the border, area and placement, shared with the sheet.
    CRectPropData GetRectPropData() const;
    void SetRectPropData(const CRectPropData& d);
    // The "Location" fields of the sheets: the placement codes and the
    // anchor's left and top; each element adds its own width and height.
    CCoordData GetCoordData();
    void SetCoordData(const CCoordData& d);
    // Both placed edges of an axis in a frame; GetLeft .. GetBottom use them.
    virtual void PlacedX(const CParent* frame, double& left, double& right) const;
    virtual void PlacedY(const CParent* frame, double& top, double& bottom) const;
};

// Throws std::invalid_argument, naming what, unless the list holds at least
// count entries and none of them is null; lists are read back by position.
void RequireParameterList(const CParList& list, size_t count, const char* what);

// Font sizes below one point are raised to one point.
inline double AtLeastOnePoint(double size)
{
    return size < 1.0 ? 1.0 : size;
}

// Font of an element: size in points at a scale, the face cut to 31
// characters, weight 700 when bold.
CFont MakeElementFont(const FontSpec& font, double pixelsPerInch, int escapement = 0);

// Pen of a border or line of a thickness in points at a scale.
CPen MakePointsPen(double points, double pixelsPerInch, COLORREF color, PenStyle style = PenStyle::Solid);
// The solid pen of a line; its style is the caller's to apply.
CPen MakePointsPen(const LineSpec& line, double pixelsPerInch);
