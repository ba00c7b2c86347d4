// The numerical result tables: the results as columns of numbers and the
// summary of the named scalars of every graph. The cells are mapped onto the
// result values on demand; nothing is copied.
#include <algorithm>
#include <cmath>

#include "analyses/ParameterNames.h"
#include "analyses/ParameterList.h"
#include "analyses/ResultNames.h"
#include "block/Block.h"
#include "document/Par.h"
#include "platform/Helpers.h"

namespace {

// Sub-values 1 and 2 of a result hold its X range; the named scalars that the
// summary shows start behind them.
constexpr int kFirstSummaryValue = 3;
const char kPcaMarker[] = "result_of_principal_component_analysis";

// A null parent or an index out of range gives null, so calls can be nested, as in
// SubValue(SubValue(r, 0), k), without a check between the levels.
const CPar* SubValue(const CPar* par, int index)
{
    if (!par || index < 0 || index >= static_cast<int>(par->m_SubValues.size()))
        return nullptr;
    return par->m_SubValues[static_cast<size_t>(index)];
}

int SubValueCount(const CPar* par)
{
    return par ? static_cast<int>(par->m_SubValues.size()) : 0;
}

// The first sub-value whose name matches exactly wins. Null entries are skipped, and a null parent
// finds nothing.
const CPar* NamedSubValue(const CPar* par, const char* name)
{
    if (par)
        for (const CPar* sub : par->m_SubValues)
            if (sub && sub->m_Name == name)
                return sub;
    return nullptr;
}

int VectorLength(const CPar* vector)
{
    return vector ? static_cast<int>(vector->m_Values.size()) : 0;
}

// NaN becomes an empty text, so a value that could not be computed shows as a blank cell.
std::string NumberText(double x)
{
    if (std::isnan(x))
        return std::string();
    std::string text;
    FormatNumberAuto(x, text);
    TrimTrailingZeros(text);
    return text;
}

// One column of the results table: whose name heads it, which vector it
// shows and which vector's length ends it.
struct ResultColumn {
    // The vector and its limit are kept apart so that a column whose named vector is missing still
    // runs as long as the result's first vector.
    std::string header;
    const CPar* vector = nullptr;
    const CPar* limit = nullptr; // rows beyond its length give no cell
    bool missingGivesEmpty = false; // a missing named vector: an empty cell
};

// Type 4 with a shift predictor and type 19 show several named vectors of one
// graph result side by side.
struct NamedColumns {
    const char* header[3];
    const char* vectorName[3]; // null: the result's first vector
};

// The header and the vector name at the same index describe one column; %s takes the name of the
// graph result.
const NamedColumns kShiftPredictor = {{"%s", "%s\nshiftpred", "%s\nshprconf"},
                                      {nullptr, ResultName::kConfLow, ResultName::kConfHigh}};
const NamedColumns kRegularity = {{"%s\nMean ISI", "%s\nStdev ISI", "%s\nCV ISI"},
                                  {nullptr, ResultName::kStdevIsi, ResultName::kCv}};

// k picks the entry of the layout and must be 0 to 2. Without a result both pointers stay null,
// and the zero length of the limit then leaves the column nothing but an empty header.
ResultColumn NamedColumn(const CPar* result, int k, const NamedColumns& layout)
{
    ResultColumn column;
    if (!result)
        return column;
    column.header = FormatString(layout.header[k], result->m_Name.c_str());
    column.limit = SubValue(result, 0);
    column.vector = layout.vectorName[k] ? NamedSubValue(result, layout.vectorName[k]) : SubValue(result, 0);
    column.missingGivesEmpty = true;
    return column;
}

ResultColumn VectorColumn(const CPar* vector)
{
    ResultColumn column;
    if (vector)
        column.header = vector->m_Name;
    column.vector = vector;
    column.limit = vector;
    return column;
}

// The numbers come from the result's first sub-value, but the header is the name of the result
// itself.
ResultColumn PlainColumn(const CPar* result)
{
    ResultColumn column = VectorColumn(SubValue(result, 0));
    column.header = result ? result->m_Name : std::string();
    return column;
}

} // namespace

// ---------------------------------------------------------------------------
// Results

// The crosscorrelogram's table has the predictor columns only when it has
// the predictor.
ResultLayout CBlock::GetResultLayout() const
{
    const ResultLayout shape = Describe().m_ResultLayout;
    if (shape == ResultLayout::ShiftPredictor && GetParameterInt(m_Params, ParamName::kShiftPredictor, 0) == 0)
        return ResultLayout::Plain;
    return shape;
}

int CBlock::GetResultColumnCount() const
{
    // With no results the table still reports six columns, while GetResultCell finds no cell in
    // them.
    const int results = static_cast<int>(m_Results.size());
    if (results == 0)
        return 6;
    const int first = m_FirstGraph;
    const int graphs = GraphResultCount();
    switch (GetResultLayout()) {
    // Results in front of m_FirstGraph take one column each and every graph takes three: one
    // leading result and two graphs give 1 + 3 * 2 = 7.
    case ResultLayout::ShiftPredictor: return first + 3 * graphs;
    // The vectors are counted in the first result only, so the results are expected to hold
    // equally many. GetResultCell divides by the same count; the two must change together.
    case ResultLayout::Matrix: return results * SubValueCount(SubValue(m_Results.front(), 0));
    case ResultLayout::Regularity:
        return first + (GetParameterInt(m_Params, ParamName::kCvGraph, 0) <= 0 ? 2 : 3) * graphs;
    case ResultLayout::Spectrogram: return first + graphs * SubValueCount(SubValue(GraphResult(0), 0));
    case ResultLayout::Plain: break;
    }
    return results;
}

// Counts value rows, from the longest vector DeriveFromResults found; the header, row 0 in
// GetResultCell, is not included.
int CBlock::GetResultRowCount() const
{
    return std::max(m_MaxResultRows, 1);
}

// Row 0 is the header and columns start at 1. Returns 1 when the cell exists, even if its text is
// empty; value stays 0.0 for headers, blanks and NaN.
int CBlock::GetResultCell(int row, int column, std::string& text, double* value) const
{
    text.clear();
    if (value)
        *value = 0.0;
    // The column check also guards the divisions below: where a matrix or spectrogram has no
    // vectors, its column count leaves no column that could reach a division by zero.
    if (row < 0 || column < 1 || column > GetResultColumnCount() || m_Results.empty())
        return 0;
    const int a = column - 1;
    const int first = m_FirstGraph;
    auto result = [this](int i) -> const CPar* {
        return i >= 0 && i < static_cast<int>(m_Results.size()) ? m_Results[static_cast<size_t>(i)] : nullptr;
    };

    ResultColumn c;
    const ResultLayout shape = GetResultLayout();
    if (shape == ResultLayout::ShiftPredictor) {
        // With first = 1, column 6 gives a = 5: (5 - 1) / 3 = 1 picks the second graph and (5 - 1)
        // % 3 = 1 its second column.
        c = a < first ? NamedColumn(result(a), 0, kShiftPredictor)
                      : NamedColumn(result(first + (a - first) / 3), (a - first) % 3, kShiftPredictor);
    } else if (shape == ResultLayout::Matrix) {
        const int perResult = SubValueCount(SubValue(m_Results.front(), 0));
        // With four vectors per result, column 7 gives a = 6, which is vector 2 of result 1, both
        // counted from 0.
        c = VectorColumn(SubValue(SubValue(result(a / perResult), 0), a % perResult));
    } else if (shape == ResultLayout::Regularity) {
        const int d = GetParameterInt(m_Params, ParamName::kCvGraph, 0) <= 0 ? 2 : 3;
        c = a < first ? NamedColumn(result(a), 0, kRegularity)
                      : NamedColumn(result(first + (a - first) / d), (a - first) % d, kRegularity);
    } else if (shape == ResultLayout::Spectrogram && a >= first) {
        const int perGraph = SubValueCount(SubValue(GraphResult(0), 0));
        const int b = a - first;
        c = VectorColumn(SubValue(SubValue(result(first + b / perGraph), 0), b % perGraph));
    } else {
        c = PlainColumn(result(a));
    }

    if (row == 0) {
        text = c.header;
        return 1;
    }
    // Tested before the vector itself, so a missing named vector gives empty cells only down to
    // the end of the first vector.
    if (row > VectorLength(c.limit))
        return 0;
    if (!c.vector)
        return c.missingGivesEmpty ? 1 : 0;
    // A named vector may be shorter than the limit; the rows behind its end have no cell.
    if (row > VectorLength(c.vector))
        return 0;
    const double x = c.vector->m_Values[static_cast<size_t>(row - 1)];
    text = NumberText(x);
    if (value && !std::isnan(x))
        *value = x;
    return 1;
}

// ---------------------------------------------------------------------------
// Summary

namespace {

// A prefix test: the name of the first sub-value only has to begin with the marker.
bool IsPcaSummary(const CPar* firstGraph)
{
    const CPar* marker = SubValue(firstGraph, 0);
    return marker && marker->m_Name.rfind(kPcaMarker, 0) == 0;
}

} // namespace

// Column 0, which holds the row labels, is not counted. A PCA adds three columns behind the
// graphs.
int CBlock::GetSummaryColumnCount() const
{
    const int graphs = GraphResultCount();
    if (IsPcaSummary(GraphResult(0)))
        return graphs + 3;
    return std::max(graphs, 1);
}

int CBlock::GetSummaryRowCount() const
{
    if (GraphResultCount() < 1)
        return 1;
    const CPar* firstGraph = GraphResult(0);
    // The header row and one row per named scalar (the PCA's last three are
    // columns of their own).
    const int rows = SubValueCount(firstGraph) - (IsPcaSummary(firstGraph) ? 5 : kFirstSummaryValue - 1);
    // Eight sub-values give 8 - 2 = 6 rows, the header and five scalars; for a PCA they give 8 - 5
    // = 3.
    return std::max(rows, 1);
}

// Takes the column before the row, unlike GetResultCell. Rows start at 1 with the header, and
// column 0 holds the labels.
int CBlock::GetSummaryCell(int column, int row, std::string& text) const
{
    text.clear();
    if (row < 1 || column < 0)
        return 0;
    const int graphs = GraphResultCount();
    const CPar* firstGraph = GraphResult(0);
    // Row 2 shows the first named scalar.
    const int valueIndex = row - 2 + kFirstSummaryValue;

    if (column == 0) {
        if (row == 1) {
            text = "Variable";
            return 1;
        }
        // Labels come from the first graph alone, while the values are fetched by position, so
        // every graph must hold its scalars in the same order.
        const CPar* sub = SubValue(firstGraph, valueIndex);
        if (!sub)
            return 0;
        text = sub->m_Name;
        return 1;
    }

    const int c = column - 1;
    if (c >= graphs) {
        static const char* const kPcaColumns[] = {ResultName::kEigenvalue, ResultName::kPercentVariance,
                                                  ResultName::kCumulPercentVar};
        const int extra = c - graphs;
        if (!IsPcaSummary(firstGraph) || extra >= 3)
            return 0;
        if (row == 1) {
            text = kPcaColumns[extra];
            return 1;
        }
        // In these extra columns a row stands for a graph instead of a scalar: row 2 reads graph
        // 0, row 3 graph 1. Past the last graph there is no cell.
        const CPar* sub = NamedSubValue(GraphResult(row - 2), kPcaColumns[extra]);
        if (!sub)
            return 0;
        text = NumberText(sub->m_Value);
        return 1;
    }

    const CPar* graph = GraphResult(c);
    if (!graph)
        return 0;
    if (row == 1) {
        text = graph->m_Name;
        // Line breaks in a graph's name become spaces to keep the header on one line.
        for (char& ch : text)
            if (ch == '\n' || ch == '\r')
                ch = ' ';
        return 1;
    }
    const CPar* sub = SubValue(graph, valueIndex);
    if (!sub)
        return 0;
    // The type decides which member holds the value; a sub-value of another type gives no cell.
    switch (sub->m_Type) {
    case PAR_NUMBER:
        text = NumberText(sub->m_Value);
        return 1;
    case PAR_INTEGER:
        text = NumberText(sub->m_IntValue);
        return 1;
    case PAR_TEXT:
        text = sub->m_Text;
        return 1;
    default:
        return 0;
    }
}
