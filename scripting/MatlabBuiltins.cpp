/*
 * Script handlers that pass results, graphics, cells and variables between open documents and
 * three services looked up at call time: the Matlab engine, the Matlab document service and the
 * Office sink. A handler checks the argument count first, then the types, and only then reads the
 * values and resolves a document number if it takes one. A refused call leaves through an error
 * text, a completed one puts a number in the result. A service that is not installed is handled
 * case by case: fetching a matrix fails without an engine, while several sending calls just do
 * nothing and return 0.
 */
#include "scripting/MatlabBuiltins.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "document/Par.h"
#include "io/matlab/MatlabData.h"
#include "io/matlab/MatlabEngine.h"
#include "io/office/OfficeSink.h"
#include "platform/Format.h"
#include "scripting/Builtins.h"
#include "scripting/Function.h"
#include "scripting/NParser.h"
#include "scripting/ScriptHost.h"

using namespace builtin;

namespace {

// The open document a number names; false for any other number.
bool OpenDocument(CNParser* parser, const CPar* value, uint32_t& doc)
{
    // The fraction is dropped before the range test, so 3.7 names document 3 and 0.9 becomes 0 and
    // is refused.
    const double handle = std::trunc(value->m_Value);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // upper bound is the largest uint32_t, which keeps the cast below defined.
    if (!(handle >= 1.0 && handle <= 4294967295.0))
        return false;
    // Set before the host is asked, so on a false return doc may hold the number of a document
    // that is not open; callers use it only after true.
    doc = static_cast<uint32_t>(handle);
    return parser->GetHost().IsDocumentOpen(doc);
}

// Reduces a script number to exactly 0 or 1. The test is on the converted integer, so negative
// whole numbers count as set as well.
int Flag(const CPar* value) { return TruncateToInt64(value->m_Value) != 0 ? 1 : 0; }

// The matrix of the name through the installed engine; 0 with its error.
int GetMatrix(const std::string& name, int& rows, int& columns, std::vector<double>& values, std::string& error)
{
    // The engine is looked up on each call. Its absence is reported through the same error text
    // and 0 as a failed read, so callers need one failure branch only.
    IMatlabEngine* engine = GetMatlabEngine();
    if (!engine) {
        error = "Unable to connect to Matlab";
        return 0;
    }
    return engine->GetMatrix(rows, columns, values, name, &error);
}

// Common body of the two workbook built-ins. The summary flag selects the name used in messages
// and the way type errors are worded, and is passed on to the sink; the seven parameters and their
// order are the same for both.
int SendResults(CNParser* parser, CPar* args, CPar** result, std::string* error, int summary)
{
    const char* name = summary ? "SendResultsSummaryToExcel" : "SendResultsToExcel";
    // Must come before the type checks and the uses of v, which index seven entries without
    // testing the size.
    if (ArgCount(args) != 7)
        return Fail(error, FormatString("%s: incorrect number of parameters.\n%s requires 7 parameters", name, name));
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    const std::vector<int> expected = {PAR_NUMBER, PAR_TEXT, PAR_TEXT, PAR_NUMBER, PAR_TEXT, PAR_NUMBER, PAR_NUMBER};
    if (summary) {
        // A nonzero result means that a type was refused and the error text is already set, so 0
        // is returned without calling Fail again.
        if (CheckArgTypes(types, expected, name, error))
            return 0;
    } else {
        // Same order as the expected types above, since one index serves both. A number given as
        // the fifth argument yields "parameter cellName, string is expected".
        const char* names[7] = {"doc", "fileName", "worksheetName", "useFirstEmptyRow", "cellName", "includeHeader",
                                "includeFileName"};
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (types[i] != expected[i])
                return Fail(error, FormatString("SendResultsToExcel: incorrect parameter type (parameter %s, %s is "
                                                "expected).\n",
                                                names[i], expected[i] == PAR_NUMBER ? "number" : "string"));
    }
    uint32_t doc = 0;
    if (!OpenDocument(parser, v[0], doc))
        return Fail(error, FormatString("%s: document is not valid.\n", name));
    IOfficeSink* sink = GetOfficeSink();
    // The sink's own result goes back to the script unchanged. Without a sink the script gets 0
    // and no error, so it has to look at the returned value.
    const int sent = sink ? sink->SendResultsToWorkbook(doc, summary, v[1]->m_Text, v[2]->m_Text, Flag(v[3]),
                                                        v[4]->m_Text, Flag(v[5]), Flag(v[6]))
                          : 0;
    return Number(result, sent);
}

} // namespace

int BuiltinSendSelectedVarsToMatlab(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "SendSelectedVarsToMatlab: incorrect number of parameters.\nSendSelectedVarsToMatlab "
                           "requires 1 parameter");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    // The type is tested before OpenDocument, which reads the numeric member of the value without
    // looking at its type.
    if (types[0] != PAR_NUMBER)
        return Fail(error, "SendSelectedVarsToMatlab: incorrect parameter type.\n");
    uint32_t doc = 0;
    if (!OpenDocument(parser, v[0], doc))
        return Fail(error, "SendSelectedVarsToMatlab: document is not valid.\n");
    // The returned 0 is the same whether or not a document service took the request.
    if (IMatlabDocuments* documents = GetMatlabDocuments())
        documents->SendSelectedVars(doc);
    return Number(result, 0.0);
}

int BuiltinExecuteMatlabCommand(CNParser*, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "ExecuteMatlabCommand: incorrect number of parameters.\nExecuteMatlabCommand requires 1 "
                           "parameters");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (types[0] != PAR_TEXT)
        return Fail(error, "ExecuteMatlabCommand: incorrect parameter type.\nString is expected");
    // Nothing about the command's outcome reaches the script: the result is 0 with or without an
    // engine.
    if (IMatlabEngine* engine = GetMatlabEngine())
        engine->Execute(v[0]->m_Text);
    return Number(result, 0.0);
}

int BuiltinSetExcelCell(CNParser*, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "SetExcelCell: incorrect number of parameters.\nSetExcelCell requires 3 parameters");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    for (int type : types)
        if (type != PAR_TEXT)
            return Fail(error, "SetExcelCell: incorrect parameter type.\nSetExcelCell requires 3 string parameters");
    IOfficeSink* sink = GetOfficeSink();
    // As with the workbook results, a missing sink gives 0 rather than an error, and otherwise the
    // sink's number is returned.
    return Number(result, sink ? sink->SetExcelCell(v[0]->m_Text, v[1]->m_Text, v[2]->m_Text) : 0);
}

int BuiltinSendResultsToExcel(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SendResults(parser, args, result, error, 0);
}

int BuiltinSendResultsSummaryToExcel(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SendResults(parser, args, result, error, 1);
}

int BuiltinSendGraphicsToPowerPoint(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const char* name = "SendGraphicsToPowerPoint";
    const int count = ArgCount(args);
    if (count != 5)
        return ReportArgCountError(name, 5, count, error);
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    for (int i = 0; i < 5; ++i) {
        // The document and the last argument are numbers, the three between them texts. The
        // reported position counts from 1, so a text in the last place is reported as argument 5.
        const bool numeric = i == 0 || i == 4;
        if (types[i] != (numeric ? PAR_NUMBER : PAR_TEXT))
            return ReportArgTypeError(name, i + 1, numeric ? "Numeric" : "String", error);
    }
    uint32_t doc = 0;
    if (!OpenDocument(parser, v[0], doc))
        return Fail(error, "SendGraphicsToPowerPoint: document is not valid.\n");
    IOfficeSink* sink = GetOfficeSink();
    std::string failure;
    // Three outcomes are told apart by sign: negative for no graphics windows, 0 for a failed
    // transfer described in failure, positive for success. A missing sink takes the negative
    // branch.
    const int sent = sink ? sink->SendGraphicsToPowerPoint(doc, v[1]->m_Text, v[2]->m_Text, v[3]->m_Text,
                                                           static_cast<int>(TruncateToInt64(v[4]->m_Value)), failure)
                          : -1;
    if (sent < 0)
        return Fail(error, "SendGraphicsToPowerPoint: document does not have any graphics windows open.\n");
    // The only use of failure; it completes the sentence of the message.
    if (sent == 0)
        return Fail(error, FormatString("SendGraphicsToPowerPoint: could not send graphics %s.\n", failure.c_str()));
    // The presentation program of old needed a moment before the script went
    // on; a written .pptx file is complete at once, so there is nothing to
    // wait for.
    return Number(result, 0.0);
}

int BuiltinGetVarFromMatlab(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "GetVarFromMatlab: incorrect number of parameters.\nGetVarFromMatlab requires 3 parameters");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (types[0] != PAR_NUMBER || types[1] != PAR_TEXT || types[2] != PAR_NUMBER)
        return Fail(error, "GetVarFromMatlab: incorrect parameter type(s).\nGetVarFromMatlab requires the following "
                           "parameter types: number, string, number");
    uint32_t doc = 0;
    if (!OpenDocument(parser, v[0], doc))
        return Fail(error, "GetVarFromMatlab: document is not valid.\n");
    int rows = 0, columns = 0;
    std::vector<double> values;
    std::string problem;
    // The matrix is read before its shape is looked at, so an engine error stops the script even
    // for a matrix that would not become a variable.
    if (!GetMatrix(v[1]->m_Text, rows, columns, values, problem))
        return Fail(error, problem + "\n");
    // Only vectors become variables; any other matrix is no error.
    if ((rows == 1 || columns == 1) && !values.empty())
        if (IMatlabDocuments* documents = GetMatlabDocuments()) {
            // The last argument is true only when it converts to 1; a 2 counts as false here,
            // unlike in Flag. The count returned is of values left out, and it produces a line of
            // output, not an error.
            const int leftOut =
                documents->AddTimestampVariable(doc, v[1]->m_Text, values, TruncateToInt64(v[2]->m_Value) == 1);
            // Said in the output, where a script run unattended leaves its trace.
            if (leftOut > 0)
                parser->GetHost().SendScriptOutput(
                    "GetVarFromMatlab: " + MatlabLeftOutText(v[1]->m_Text, leftOut, static_cast<int>(values.size())));
        }
    return Number(result, 0.0);
}

int BuiltinGetContVarFromMatlab(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const char* name = "GetContVarFromMatlab";
    if (ArgCount(args) != 4)
        return Fail(error, FormatString("%s: incorrect number of parameters.\n%s requires 4 parameters", name, name));
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (CheckArgTypes(types, {PAR_NUMBER, PAR_TEXT, PAR_NUMBER, PAR_NUMBER}, name, error))
        return 0;
    uint32_t doc = 0;
    if (!OpenDocument(parser, v[0], doc))
        return Fail(error, FormatString("%s: document is not valid.\n", name));
    const std::string& matrix = v[1]->m_Text;
    const double start = v[2]->m_Value, step = v[3]->m_Value;
    // These three checks need no engine, so a bad name, start or step is reported before any
    // matrix is fetched.
    if (matrix.empty())
        return Fail(error, FormatString("%s: invalid (empty) matrix name.\n", name));
    if (start < 0)
        return Fail(error, FormatString("%s: invalid Start parameter. Nonnegative number if expected.\n", name));
    // The negated form refuses NaN along with 0 and negative steps.
    if (!(step > 0))
        return Fail(error, FormatString("%s: invalid Step parameter. Positive number if expected.\n", name));
    int rows = 0, columns = 0;
    std::vector<double> values;
    std::string problem;
    if (!GetMatrix(matrix, rows, columns, values, problem))
        return Fail(error, problem);
    // Separates a matrix that has a size but delivered no values from one that has no size. 3 rows
    // by 2 columns without values stops here, 0 by 0 stops at the next test.
    if (values.empty() && rows > 0 && columns > 0)
        return Fail(error, "Unable to get matrix data from Matlab");
    if (rows < 1 || columns < 1)
        return Fail(error, "Selected matrix contains no data");
    // The limit is inclusive: 1000 columns pass, 1001 are refused. The number of rows is not
    // limited here.
    if (columns > 1000)
        return Fail(error, FormatString("Selected matrix contains too many (%d) columns", columns));
    if (IMatlabDocuments* documents = GetMatlabDocuments()) {
        // Non-finite values do not fail the call; they are counted and reported. For 100 rows by 3
        // columns with two of them, the output says 2 of the 300 values.
        const int notFinite = documents->AddContVars(doc, matrix, rows, columns, values, start, step);
        if (notFinite > 0)
            parser->GetHost().SendScriptOutput(
                FormatString("%s: %d of the %d values of '%s' are not finite numbers and were stored as 0.", name,
                             notFinite, rows * columns, matrix.c_str()));
    }
    return Number(result, 0.0);
}
