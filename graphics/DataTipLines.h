#pragma once
// The lines of the data tip that a graph window shows over a graph: axis
// hints, the variable, and the bin under the mouse with its limits and
// value. Everything is read from what the drawn graph left behind.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DrawingContext.h"

struct DataTipQuery {
    CPoint m_Point;
    bool m_OnXAxis = false;
    bool m_OnYAxis = false;
    int m_AnalysisType = 0;
    std::string m_VariableName;

    // A graph and a plot with a result lie under the point.
    bool m_HasPlot = false;
    CRect m_Plot;
    bool m_IsMatrix = false;
    double m_XOrigin = 0.0;
    double m_XStep = 0.0;   // bin width in X units
    double m_XScale = 0.0;  // pixels per X unit
    int m_FirstBin = 0;
    int m_MatrixColumns = 0;
    int m_MatrixRows = 0;
    double m_YOrigin = 0.0;
    double m_YStep = 0.0;

    // Histograms: the plot's values.
    int m_ValueCount = 0;
    std::function<double(int)> m_Value;
    // Matrices: the result's columns, when it is a list of columns.
    int m_ColumnCount = 0;
    std::function<int(int column)> m_ColumnLength;
    std::function<double(int column, int row)> m_Cell;
    // Epoch counts: the "Epochs" intervals in seconds, when the parameter exists.
    bool m_HasEpochs = false;
    std::vector<std::pair<double, double>> m_Epochs;
};

// The tip's lines; empty when nothing is to be shown. A zero bin width,
// scale or column count gives no bin lines.
std::vector<std::string> DataTipLines(const DataTipQuery& q);

// Where a tip of the given size opens for a point (screen pixels): 4 pixels
// left of and 14 below the point, or, when that passes the screen's right
// edge, with its right edge 4 pixels left of the point and its top 2 above.
CRect DataTipRect(CPoint point, int textWidth, int textHeight, int screenWidth);
