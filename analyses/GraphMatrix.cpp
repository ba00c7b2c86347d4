// Rows, columns and labels of the matrix of graphs of an analysis window:
// references and interval filters given as tables spread over rows or
// columns; otherwise one row per variable.
#include <string>

#include "analyses/AnalysisView.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "analyses/TimestampedVariables.h"
#include "document/Par.h"
#include "document/QelDoc.h"

using namespace ParamName;

namespace {

// "Ref. type" and "Int. filter type" choices.
enum TableType { kFixed = 0, kTableRow = 1, kTableCol = 2 };

// The matrix set-up one parameter list and one view describe: the
// variables are those the analysis computes.
struct MatrixSetup {
    CAnalysisVariables variables;
    int type;
    int n; // variables of the view
    int ref;
    int filter;
    int rateTable; // type 0 with its ranges as a table
    const ParList& params;
    IAnalysisView* view;

    MatrixSetup(int type, const ParList& params, IAnalysisView* window)
        : variables(type, window), type(type), n(window ? variables.GetVarCount() : 0),
          ref(GetParameterInt(params, kRefType, 0)), filter(GetParameterInt(params, kIntFilterType, 0)),
          rateTable(type == 0 && GetParameterInt(params, kXMinXMaxType, 1) == 2), params(params),
          view(variables.Computed())
    {
    }
    // view may point into variables.
    MatrixSetup(const MatrixSetup&) = delete;
    MatrixSetup& operator=(const MatrixSetup&) = delete;
    // Perievent types that spread tables with one variable, and with several.
    bool OneVarTables() const { return n == 1 && (type == 3 || type == 6 || type == 22); }
    bool ManyVarTables() const { return n >= 2 && (type == 3 || type == 4 || type == 6 || type == 22); }

    int Count(ParameterName name) const
    {
        const CPar* par = FindParameter(params, name);
        return par ? static_cast<int>(par->m_SubValues.size()) : 0;
    }
};

// What a row or a column of the matrix stands for. Plain variable rows carry
// no label.
enum class Axis { One, Variables, PlainVariables, References, Filters, Ranges };

Axis ColumnAxis(const MatrixSetup& m)
{
    if (m.OneVarTables()) {
        if (m.ref == kTableCol && m.filter == kTableRow)
            return Axis::References;
        if (m.ref == kTableRow && m.filter == kTableCol)
            return Axis::Filters;
    }
    if (m.n >= 2 && m.rateTable)
        return Axis::Variables;
    if (m.ManyVarTables()) {
        if (m.ref == kTableRow)
            return Axis::Variables;
        if (m.ref == kTableCol)
            return Axis::References;
        if (m.ref == kFixed && m.filter == kTableRow)
            return Axis::Variables;
        if (m.ref == kFixed && m.filter == kTableCol)
            return Axis::Filters;
    }
    return Axis::One;
}

Axis RowAxis(const MatrixSetup& m)
{
    if (m.OneVarTables()) {
        if (m.ref == kTableRow && m.filter == kTableCol)
            return Axis::References;
        if (m.ref == kTableCol && m.filter == kTableRow)
            return Axis::Filters;
    }
    if (m.n >= 2 && m.rateTable)
        return Axis::Ranges;
    if (m.ManyVarTables()) {
        if (m.ref == kTableRow)
            return Axis::References;
        if (m.ref == kTableCol)
            return Axis::Variables;
        if (m.ref == kFixed && m.filter == kTableRow)
            return Axis::Filters;
        if (m.ref == kFixed && m.filter == kTableCol)
            return Axis::Variables;
    }
    return Axis::PlainVariables;
}

int AxisCount(const MatrixSetup& m, Axis axis)
{
    switch (axis) {
    case Axis::One: return 1;
    case Axis::Variables:
    case Axis::PlainVariables: return m.n;
    case Axis::References: return m.Count(kReference);
    case Axis::Filters: return m.Count(kIntervalFilter);
    case Axis::Ranges: return m.Count(kXMinSec);
    }
    return 1;
}

// The text of item index of a table parameter; false when there is none.
bool TableText(const MatrixSetup& m, ParameterName name, int index, std::string& label)
{
    const CPar* par = FindParameter(m.params, name);
    if (!par || index < 0 || index >= static_cast<int>(par->m_SubValues.size()) || !par->m_SubValues[index])
        return false;
    label = par->m_SubValues[index]->m_Text;
    return true;
}

bool VariableName(const MatrixSetup& m, int index, std::string& label)
{
    const CPar* var = m.view ? m.view->GetVarAt(index) : nullptr;
    if (!var)
        return false;
    label = var->m_Name;
    return true;
}

ParameterName AxisTable(Axis axis)
{
    switch (axis) {
    case Axis::References: return kReference;
    case Axis::Filters: return kIntervalFilter;
    case Axis::Ranges: return kXMinSec;
    default: return {};
    }
}

} // namespace

int GetMatrixColumnCount(CQelDoc&, int type, const ParList& params, IAnalysisView* view)
{
    const MatrixSetup m(type, params, view);
    return AxisCount(m, ColumnAxis(m));
}

int GetMatrixRowCount(CQelDoc&, int type, const ParList& params, IAnalysisView* view)
{
    const MatrixSetup m(type, params, view);
    return AxisCount(m, RowAxis(m));
}

int GetMatrixColumnLabel(CQelDoc&, int type, const ParList& params, int index, std::string& label,
                         IAnalysisView* view)
{
    const MatrixSetup m(type, params, view);
    label.clear();
    const ParameterName table = AxisTable(ColumnAxis(m));
    if (!table || !TableText(m, table, index, label))
        VariableName(m, index, label);
    return 1;
}

int GetMatrixRowLabel(CQelDoc&, int type, const ParList& params, int index, std::string& label,
                      IAnalysisView* view)
{
    const MatrixSetup m(type, params, view);
    const Axis axis = RowAxis(m);
    if (axis == Axis::Variables)
        return VariableName(m, index, label) ? 1 : 0;
    const ParameterName table = AxisTable(axis);
    return table && TableText(m, table, index, label) ? 1 : 0;
}
