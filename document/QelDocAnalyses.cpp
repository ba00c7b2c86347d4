// The document's analysis members: each forwards to the table the analyses
// install (document/DocAnalyses.h).
#include "document/DocAnalyses.h"

#include "document/DocApp.h"
#include "document/QelDoc.h"

namespace {

// Holds the one table pointer behind the document's analysis calls, as a function-local static
// shared by all documents. Returning a reference to the pointer lets the setter and the getter
// work on the same slot. Each CQelDoc method here tests the slot on entry, and with a table in
// place passes itself first, then its own arguments unchanged. Until SetDocAnalysisTable has run
// with a table, a call does no analysis and only says that the analyses are missing.
const DocAnalysisTable*& Table()
{
    static const DocAnalysisTable* table = nullptr;
    return table;
}

} // namespace

// Stores the address and copies nothing, so the table must outlive its use here. Passing null
// brings back the missing-analyses answers.
void SetDocAnalysisTable(const DocAnalysisTable* table) { Table() = table; }

// Null when no table is installed, so test the result before calling through it.
const DocAnalysisTable* GetDocAnalysisTable() { return Table(); }

// Without a table the text goes to m_LastError and no message is shown from here.
int CQelDoc::CalculateAnalysis(int type, ParList& params, ParList& results, int* firstGraph, CBlock* block,
                               IAnalysisView* view)
{
    if (!Table()) {
        // The block shows the text in place of its graphs.
        m_LastError = kAnalysesMissingText;
        return 0;
    }
    return Table()->m_CalculateAnalysis(*this, type, params, results, firstGraph, block, view);
}

void CQelDoc::CreateDefaultParameters(int type, ParList& params)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return;
    }
    Table()->m_CreateDefaultParameters(*this, type, params);
}

// The missing-table text goes into the caller's error string, and the output vectors and step stay
// untouched.
int CQelDoc::PreparePositionData(const ParList& params, std::vector<int>& ticks, std::vector<float>& x,
                                 std::vector<float>& y, int* step, std::string& error)
{
    if (!Table()) {
        error = kAnalysesMissingText;
        return 0;
    }
    return Table()->m_PreparePositionData(*this, params, ticks, x, y, step, error);
}

int CQelDoc::GetPositionSampleTimes(const CPar* var, std::vector<int>& ticks, std::string& error)
{
    if (!Table()) {
        error = kAnalysesMissingText;
        return 0;
    }
    return Table()->m_GetPositionSampleTimes(*this, var, ticks, error);
}

// There is no return value, so without a table the caller gets the message and an unchanged mask.
void CQelDoc::MarkPositionSamples(int from, int to, int filter, const std::vector<int>& ticks, std::vector<int>& mask)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return;
    }
    Table()->m_MarkPositionSamples(*this, from, to, filter, ticks, mask);
}

int CQelDoc::GetPositionStep(const CPar* var)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return 0;
    }
    return Table()->m_GetPositionStep(*this, var);
}

// Without a table x and y keep their values.
void CQelDoc::FixPositions(int mode, int step, float badX, float badY, float threshold, const std::vector<int>& ticks,
                           std::vector<float>& x, std::vector<float>& y)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return;
    }
    Table()->m_FixPositions(*this, mode, step, badX, badY, threshold, ticks, x, y);
}

int CQelDoc::CheckParameterRange(const ParList& params, double* value, const char* name)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return 0;
    }
    return Table()->m_CheckParameterRange(*this, params, value, name);
}

// The 0 returned without a table looks the same as a count of 0; only the message tells them
// apart.
int CQelDoc::GetMatrixColumnCount(int type, const ParList& params, IAnalysisView* view)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return 0;
    }
    return Table()->m_GetMatrixColumnCount(*this, type, params, view);
}

int CQelDoc::GetMatrixRowCount(int type, const ParList& params, IAnalysisView* view)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return 0;
    }
    return Table()->m_GetMatrixRowCount(*this, type, params, view);
}

// On the missing-table path label is not written, so the 0 result must be checked before using it.
int CQelDoc::GetMatrixColumnLabel(int type, const ParList& params, int index, std::string& label,
                                  IAnalysisView* view)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return 0;
    }
    return Table()->m_GetMatrixColumnLabel(*this, type, params, index, label, view);
}

int CQelDoc::GetMatrixRowLabel(int type, const ParList& params, int index, std::string& label,
                               IAnalysisView* view)
{
    if (!Table()) {
        DocShowMessage(kAnalysesMissingText);
        return 0;
    }
    return Table()->m_GetMatrixRowLabel(*this, type, params, index, label, view);
}
