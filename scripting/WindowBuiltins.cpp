// Built-ins over a document's graph windows: templates applied and changed,
// printing, recalculation, and the numerical results and summary of the
// first graph window read through its analysis block.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "block/Block.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "scripting/Builtins.h"
#include "scripting/NParser.h"

using namespace builtin;

namespace {

// An empty list passes, since std::all_of is true for no elements, so the caller must have settled
// the count before it relies on this.
bool AllNumbers(const std::vector<CPar*>& values)
{
    return std::all_of(values.begin(), values.end(), IsNumber);
}


// A row or column number truncated into the int range.
int Cell(double x)
{
    // NaN is caught first because it would pass through std::clamp unchanged, and the clamp comes
    // before the cast because converting a double outside the int range is undefined. So 2.9 gives
    // 2, -0.5 gives 0, 1e12 gives 2147483647 and NaN gives 0.
    return static_cast<int>(std::isnan(x) ? 0.0 : std::clamp(std::trunc(x), -2147483648.0, 2147483647.0));
}

// The block of the document's first graph window; null after the text
// ("<name>: document has no graphics views.").
CBlock* FirstBlock(CNParser* parser, const CPar* docValue, const std::string& name, std::string* error)
{
    CBlock* block = nullptr;
    // A refused call and a successful call that leaves the pointer null end in the same message,
    // so callers need only test the returned pointer.
    if (!parser->GetHost().GetFirstGraphBlock(DocumentHandle(docValue), &block) || !block) {
        Fail(error, name + ": document has no graphics views.");
        return nullptr;
    }
    return block;
}

// GetNumResNCols and its three kin: (doc).
CBlock* OneDocumentBlock(CNParser* parser, CPar* args, const std::string& name, std::string* error)
{
    // The count is tested before the list is indexed, so element 0 exists when it is read. The
    // type test comes next, because the document lookup works from a numeric value.
    if (ArgCount(args) != 1) {
        Fail(error, name + ": incorrect number of parameters.\n" + name + " requires 1 parameter");
        return nullptr;
    }
    CPar* doc = Values(args)[0];
    if (!IsNumber(doc)) {
        Fail(error, name + ": incorrect parameter type.\n" + name + " requires the numeric parameter");
        return nullptr;
    }
    if (!Document(parser, doc)) {
        Fail(error, DocumentNotValid(name));
        return nullptr;
    }
    return FirstBlock(parser, doc, name, error);
}

// The head the numerical-results built-ins share: `count` numbers, the first
// an open document. False after the message; `notValid` replaces the usual
// invalid-document text where a built-in words it differently.
bool NumericDocumentArgs(CNParser* parser, CPar* args, const std::string& name, int count, std::vector<CPar*>& v,
                         std::string* error, const std::string& notValid = {})
{
    const std::string n = std::to_string(count);
    if (ArgCount(args) != count)
        return Fail(error, name + ": incorrect number of parameters.\n" + name + " requires " + n + " parameters");
    v = Values(args);
    if (!AllNumbers(v))
        return Fail(error, name + ": incorrect parameter type.\n" + name + " requires " + n + " numeric parameters");
    if (!Document(parser, v[0]))
        return Fail(error, notValid.empty() ? DocumentNotValid(name) : notValid);
    return true;
}

// Only the first line break changes: "A\nB\nC" becomes "A B\nC". The summary built-ins use this,
// while GetNumResColumnName replaces every break itself.
std::string FirstBreakToBlank(std::string text)
{
    const size_t at = text.find('\n');
    if (at != std::string::npos)
        text[at] = ' ';
    return text;
}

// The shared tail of the two template built-ins. They check the argument count and types
// beforehand, as this reads the values directly; the document is looked up here. `builtinName`
// serves only to word the messages.
int ApplyTemplateTo(CNParser* parser, const CPar* doc, const std::string& name, const CPar* number,
                    const char* builtinName, CPar** result, std::string* error)
{
    if (!Document(parser, doc))
        return Fail(error, DocumentNotValid(builtinName));
    // A null `number` means the script named no window, and 0 is passed instead.
    // ApplyTemplateToWindow called with 0, or with 0.7 after truncation, therefore makes the same
    // host call as ApplyTemplate.
    const int window = number ? Cell(number->m_Value) : 0;
    const double handle = parser->GetHost().ApplyTemplate(DocumentHandle(doc), name, window);
    // The host's answer is both status and value: 0 is the failure, and anything else goes back to
    // the script as the result.
    if (handle == 0.0)
        return Fail(error, std::string(builtinName) + ": failed to apply the template.");
    return Number(result, handle);
}

// `summary` picks which table the host saves, and `countEnd` only ends the wording of the count
// message, the one text that differs between the two callers beyond the name.
int SaveTable(CNParser* parser, CPar* args, const std::string& name, const char* countEnd, bool summary,
              CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, name + ": incorrect number of parameters.\n" + name + " requires 2 parameters" + countEnd);
    std::vector<CPar*> v = Values(args);
    // The second argument is tested before the first, so a call with both types wrong reports the
    // second. Changing the order would change the message scripts see.
    if (!IsText(v[1]))
        return Fail(error, name + ": incorrect second parameter type.\nString is expected");
    if (!IsNumber(v[0]))
        return Fail(error, name + ": incorrect first parameter type.\nNumber is expected");
    if (!Document(parser, v[0]))
        return Fail(error, DocumentNotValid(name));
    if (!parser->GetHost().SaveNumResults(DocumentHandle(v[0]), v[1]->m_Text, summary))
        return Fail(error, name + " failed.");
    // The script's value is 0 on success. Failure is told apart by the function's own return value
    // and the text in `error`, not by this number.
    return Number(result, 0.0);
}

} // namespace

int BuiltinApplyTemplate(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "ApplyTemplate: incorrect number of parameters.\nApplyTemplate requires 2 parameters");
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[1]))
        return Fail(error, "ApplyTemplate: incorrect second parameter type.\nApplyTemplate requires string parameter");
    if (!IsNumber(v[0]))
        return Fail(error, "ApplyTemplate: incorrect first parameter type.\n");
    return ApplyTemplateTo(parser, v[0], v[1]->m_Text, nullptr, "ApplyTemplate", result, error);
}

int BuiltinApplyTemplateToWindow(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "ApplyTemplateToWindow: incorrect number of parameters.\nApplyTemplateToWindow requires 3 "
                           "parameters.");
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[1]))
        return Fail(error, "ApplyTemplateToWindow: incorrect second parameter type.\nApplyTemplateToWindow requires "
                           "string parameter");
    if (!IsNumber(v[0]))
        return Fail(error, "ApplyTemplateToWindow: first parameter -- number is expected.\n");
    if (!IsNumber(v[2]))
        return Fail(error, "ApplyTemplateToWindow: third parameter -- number is expected.\n");
    return ApplyTemplateTo(parser, v[0], v[1]->m_Text, v[2], "ApplyTemplateToWindow", result, error);
}

int BuiltinModifyTemplate(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 4)
        return Fail(error, "ModifyTemplate: incorrect number of parameters.\nModifyTemplate requires 4 parameters.");
    std::vector<CPar*> v = Values(args);
    // The three texts share one message that does not say which was wrong; the document number is
    // tested after them and has its own.
    if (!IsText(v[1]) || !IsText(v[2]) || !IsText(v[3]))
        return Fail(error, "ModifyTemplate: incorrect parameters.");
    if (!IsNumber(v[0]))
        return Fail(error, "ModifyTemplate: incorrect first parameter type.\nNumber is expected");
    if (!Document(parser, v[0]))
        return Fail(error, DocumentNotValid("ModifyTemplate"));
    const int changed =
        parser->GetHost().ModifyTemplate(DocumentHandle(v[0]), v[1]->m_Text, v[2]->m_Text, v[3]->m_Text);
    // Zero from the host is the failure; a nonzero answer is passed on unchanged as the script's
    // result.
    if (!changed)
        return Fail(error, "ModifyTemplate: failed to modify the template.");
    return Number(result, changed);
}

int BuiltinPrintGraphics(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "PrintGraphics: incorrect number of parameters.\nPrintGraphics requires 1 parameter");
    CPar* doc = Values(args)[0];
    if (!IsNumber(doc))
        return Fail(error, "PrintGraphics: incorrect parameter type.\n");
    if (!Document(parser, doc))
        return Fail(error, DocumentNotValid("PrintGraphics"));
    const int printed = parser->GetHost().PrintGraphics(DocumentHandle(doc));
    // Only exactly 0 is an error. A negative answer skips the wait below and still ends in
    // success, so the script gets 0 just as it does after a real print.
    if (printed == 0)
        return Fail(error, "Print failed.");
    // The print job is handed over before the script goes on; a job that
    // never started (no printer: the host has said why) leaves nothing to
    // wait for, and the script goes on.
    if (printed > 0)
        GetAppServices().SleepMs(3000);
    return Number(result, 0.0);
}

int BuiltinSaveNumResults(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SaveTable(parser, args, "SaveNumResults", "", false, result, error);
}

int BuiltinSaveNumSummary(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SaveTable(parser, args, "SaveNumSummary", ".", true, result, error);
}

int BuiltinGetNumResNCols(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CBlock* block = OneDocumentBlock(parser, args, "GetNumResNCols", error);
    // A null block means the helper has already written its message, so 0 is returned without
    // touching `result`. The three built-ins that follow work the same way.
    return block ? Number(result, block->GetResultColumnCount()) : 0;
}

int BuiltinGetNumResNRows(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CBlock* block = OneDocumentBlock(parser, args, "GetNumResNRows", error);
    return block ? Number(result, block->GetResultRowCount()) : 0;
}

int BuiltinGetNumResSummaryNCols(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CBlock* block = OneDocumentBlock(parser, args, "GetNumResSummaryNCols", error);
    return block ? Number(result, block->GetSummaryColumnCount()) : 0;
}

int BuiltinGetNumResSummaryNRows(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    // The lower bound keeps a block with no summary rows at 0 instead of -1; a count of 5 gives 4
    // data rows.
    CBlock* block = OneDocumentBlock(parser, args, "GetNumResSummaryNRows", error);
    // The block counts the header row with the data rows.
    return block ? Number(result, std::max(block->GetSummaryRowCount() - 1, 0)) : 0;
}

int BuiltinGetNumRes(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!NumericDocumentArgs(parser, args, "GetNumRes", 3, v, error))
        return 0;
    CBlock* block = FirstBlock(parser, v[0], "GetNumRes", error);
    if (!block)
        return 0;
    std::string text;
    double value = 0.0;
    // A cell that cannot be read is not an error here: the script gets 0, and whatever the call
    // left in `value` is dropped. A script cannot tell this from a cell holding 0. The arguments
    // run row, then column.
    if (!block->GetResultCell(Cell(v[1]->m_Value), Cell(v[2]->m_Value), text, &value))
        value = 0.0;
    return Number(result, value);
}

int BuiltinGetNumResColumnName(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const std::string name = "GetNumResColumnName";
    std::vector<CPar*> v;
    if (!NumericDocumentArgs(parser, args, name, 2, v, error, name + ": document is not valid."))
        return 0;
    CBlock* block = FirstBlock(parser, v[0], name, error);
    if (!block)
        return 0;
    const int column = Cell(v[1]->m_Value);
    // Columns count from 1. The test follows truncation, so 0.9 is refused as 0, and NaN likewise.
    // Numbers past the last column are left to the cell lookup below.
    if (column < 1)
        return Fail(error, name + ": column number should be a positive value.\n");
    std::string text;
    // Row 0 of the results table holds the headers, so the column's name is read as an ordinary
    // cell.
    if (!block->GetResultCell(0, column, text))
        return Fail(error, name + ": invalid column number.\n");
    // A header may span lines, such as "A\nMean ISI", which the script receives as "A Mean ISI".
    std::replace(text.begin(), text.end(), '\n', ' ');
    return Text(result, text);
}

int BuiltinGetNumResSummaryColumnName(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const std::string name = "GetNumResSummaryColumnName";
    std::vector<CPar*> v;
    if (!NumericDocumentArgs(parser, args, name, 2, v, error))
        return 0;
    const int column = Cell(v[1]->m_Value);
    // The column is tested before the block is fetched, the reverse of GetNumResColumnName, so a
    // bad column is reported even when the document has no graph window.
    if (column < 1)
        return Fail(error, name + ": column number should be a positive value.\n");
    CBlock* block = FirstBlock(parser, v[0], name, error);
    if (!block)
        return 0;
    std::string text;
    // The block's summary rows start one lower: its row 1 is the header.
    if (!block->GetSummaryCell(column, 1, text))
        return Fail(error, name + ": invalid column number.\n");
    return Text(result, FirstBreakToBlank(text));
}

int BuiltinGetNumResSummaryData(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const std::string name = "GetNumResSummaryData";
    std::vector<CPar*> v;
    if (!NumericDocumentArgs(parser, args, name, 3, v, error))
        return 0;
    CBlock* block = FirstBlock(parser, v[0], name, error);
    if (!block)
        return 0;
    const int row = Cell(v[1]->m_Value);
    std::string text;
    // The script's row is one less than the block's: 0 reads the header and 1 reads block row 2,
    // the first data row. INT32_MAX is refused first because adding 1 would overflow, and Cell
    // yields that value for any huge number. GetSummaryCell takes the column before the row, the
    // opposite of the script's order.
    if (row < 0 || row == INT32_MAX || !block->GetSummaryCell(Cell(v[2]->m_Value), row + 1, text))
        return Fail(error, name + ": invalid row or column number.\n");
    return Text(result, FirstBreakToBlank(text));
}

int BuiltinRecalculateAnalysisInWindow(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const std::string name = "RecalculateAnalysisInWindow";
    std::vector<CPar*> v;
    if (!NumericDocumentArgs(parser, args, name, 2, v, error))
        return 0;
    // Nothing is read back from the host, so the script gets 0 whatever the recalculation does.
    parser->GetHost().RecalculateWindow(DocumentHandle(v[0]), Cell(v[1]->m_Value));
    return Number(result, 0.0);
}

// Arguments are ignored, so any number of them is accepted and `error` is never written. The
// switch is set on the host, with no document named, and stays off until something sets it again,
// such as EnableRecalcOnSelChange.
int BuiltinDisableRecalcOnSelChange(CNParser* parser, CPar*, CPar** result, std::string*)
{
    parser->GetHost().SetRecalcOnSelectionChange(false);
    return Number(result, 0.0);
}

int BuiltinEnableRecalcOnSelChange(CNParser* parser, CPar*, CPar** result, std::string*)
{
    parser->GetHost().SetRecalcOnSelectionChange(true);
    return Number(result, 0.0);
}
