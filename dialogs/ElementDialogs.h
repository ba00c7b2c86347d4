#pragma once
// The element sheets the graphics elements ask for: "Rectangle Properties",
// "Edit Text Element", "Line Edit", "Single Graph", "X Axis Properties" and
// "Y Axis Properties", built from the element, graph and axis pages. Each
// copies the element's field structs into its pages, runs modally and
// copies them back only after OK.
#include "graphics/GraphicsHost.h"

#include <functional>

class CPropertySheet;
class QWidget;

class CElementDialogs : public IElementDialogs {
public:
    explicit CElementDialogs(QWidget* parent = nullptr) : m_Parent(parent) {}
    void SetParent(QWidget* parent) { m_Parent = parent; }

    bool EditRectangle(CRectPropData& border, CCoordData& location) override;
    bool EditText(CTextPropData& text, CCoordData* location) override;
    bool EditLine(CLinePropData& line, CCoordData& location) override;
    bool EditGraph(CGraphPropData& graph, CRectPropData& border, CGraphGridData& grid) override;
    bool EditXAxis(CAxisLabelData& label, CAxisLineData& line, CAxisNumericsData& numerics,
                   CCoordData& location) override;
    bool EditYAxis(CAxisLabelData& label, CAxisLineData& line, CAxisNumericsData& numerics, CAxisRangeData& range,
                   CCoordData& location) override;

    // Runs a sheet whose pages are filled; true after OK. Tests replace it to
    // drive the sheet with keys (then InitPages, show, type, Enter or Esc).
    std::function<bool(CPropertySheet& sheet)> m_RunSheet;

private:
    bool Run(CPropertySheet& sheet);
    QWidget* Owner() const;
    QWidget* m_Parent;
};

// The program's element sheets, offered by the built-in graphics host from
// now on; sheets open over the active window. Returns the one instance.
CElementDialogs& InstallElementDialogs();
