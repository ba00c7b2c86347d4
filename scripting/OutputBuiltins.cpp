/*
 * Provides the built-ins that act through the script host, such as messages, output lines, a
 * dialog, running another script and sleeping, together with the small result and argument helpers
 * that the numeric built-ins share. Arguments come as a CPar tree, which GetScriptArgs flattens
 * into parallel lists of values and types with references already followed. A return of 0 means
 * failure with the error text set; a nonzero return means *result holds a newly allocated CPar.
 */
#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <thread>

#include "document/Par.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "scripting/Builtins.h"
#include "scripting/NParser.h"

namespace builtin {

// No pointer to the new CPar is kept here, so it belongs to whoever receives *result. The return
// value is the success code, which lets a built-in end with a single return statement.
int Number(CPar** result, double value)
{
    *result = new CPar("result", value);
    return 1;
}

int Text(CPar** result, const std::string& value)
{
    *result = new CPar("result", value.c_str());
    return 1;
}

// Fills the caller's object without allocating. m_Text keeps its old content, so m_IsText has to
// be looked at before either value is read.
int Number(CScriptResult* result, double value)
{
    result->m_IsText = false;
    result->m_Value = value;
    return 1;
}

int Text(CScriptResult* result, const std::string& value)
{
    result->m_IsText = true;
    result->m_Text = value;
    return 1;
}

// The 0 is the failure code, so a built-in can report and leave in one statement.
int Fail(std::string* error, std::string text)
{
    *error = std::move(text);
    return 0;
}

int ArgCount(CPar* args)
{
    return args ? static_cast<int>(args->m_SubValues.size()) : 0;
}

std::string ValueTexts(CPar* args, bool leadingBlank)
{
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    std::string text;
    // With leadingBlank the texts "a" and "b" give " a b", without it "a b". A null value adds no
    // text but keeps its blank.
    for (size_t i = 0; i < values.size(); ++i) {
        if (leadingBlank || i > 0)
            text += ' ';
        if (values[i])
            text += values[i]->GetValueText();
    }
    return text;
}

bool HandleFromNumber(double value, uint32_t* doc)
{
    // Truncation comes before the test, so 1.9 is handle 1 and 0.5 becomes 0 and is refused. The
    // range is tested before the cast because converting an out-of-range double to uint32_t is
    // undefined; NaN fails the comparisons and is refused too.
    double t = std::trunc(value);
    if (!(t >= 1.0 && t <= static_cast<double>(UINT32_MAX)))
        return false;
    *doc = static_cast<uint32_t>(t);
    return true;
}

// A missing value, a value that is not a number and a number outside the handle range all give
// null without asking the host.
CQelDoc* Document(CNParser* parser, const CPar* value)
{
    uint32_t doc = 0;
    if (!value || value->m_Type != PAR_NUMBER || !HandleFromNumber(value->m_Value, &doc))
        return nullptr;
    return parser->GetHost().GetDocument(doc);
}

// 0 can stand for "no handle" because HandleFromNumber accepts nothing below 1.
uint32_t DocumentHandle(const CPar* value)
{
    uint32_t doc = 0;
    return value && HandleFromNumber(value->m_Value, &doc) ? doc : 0;
}

// The result carries the variable's address, not a copy, so the variable must live for as long as
// the result is used.
int Reference(CPar** result, CPar* variable)
{
    *result = new CPar("result", static_cast<void*>(variable));
    return 1;
}

// For callers that do not need the type list. Entries can be null, which IsNumber and IsText
// accept.
std::vector<CPar*> Values(CPar* args)
{
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    return values;
}

bool IsNumber(const CPar* value)
{
    return value && value->m_Type == PAR_NUMBER;
}

bool IsText(const CPar* value)
{
    return value && value->m_Type == PAR_TEXT;
}

std::string DocumentNotValid(const std::string& name)
{
    return name + ": document is not valid.\n";
}

} // namespace builtin

using namespace builtin;

namespace {

bool IsVariableKind(const std::string& type)
{
    static const char* const kinds[] = {"neuron", "neuronorevent", "event", "interval", "wave", "continuous", "all"};
    for (const char* kind : kinds)
        if (type == kind)
            return true;
    return false;
}

} // namespace

int BuiltinMsgBox(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) < 1)
        return Fail(error, "MsgBox: incorrect number of parameters.\nMsgBox requires 1 or more parameters");
    parser->GetHost().ShowMessage(ValueTexts(args, true));
    return Number(result, 0.0);
}

int BuiltinTrace(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) < 1)
        return Fail(error, "Trace: incorrect number of parameters.\nTrace requires 1 or more parameters");
    parser->GetHost().SendScriptOutput(ValueTexts(args, true));
    return Number(result, 0.0);
}

int BuiltinHelp(CNParser* parser, CPar* args, CPar** result, std::string*)
{
    IScriptHost& host = parser->GetHost();
    const int n = ArgCount(args);
    // ValueTexts gets false for the topic because a leading blank would give " functions", which
    // would not match.
    if (n == 0) {
        host.SendScriptOutput("Use Help(\"topic\")");
        host.SendScriptOutput("   where topic is:");
        host.SendScriptOutput("   functions   variables  operations");
    } else if (n == 1 && ValueTexts(args, false) == "functions") {
        host.SendScriptOutput("The following functions are available");
        host.SendScriptOutput(" Numerical functions: seed rand expo floor ceil round abs");
        host.SendScriptOutput("                      sqrt pow exp min max log sin cos");
    }
    return Number(result, 0.0);
}

int BuiltinDialog(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const int n = ArgCount(args);
    // One handle plus three parameters per field: 1, 4, 7, 10 and 13 pass, 5 does not. A handle
    // alone asks for a dialog without fields.
    if (n < 1 || (n - 1) % 3 != 0)
        return Fail(error, "Dialog: incorrect number of parameters.\n");
    if (n > 13)
        return Fail(error, "Dialog: too many parameters. Dialog can only display 4 input fields\n");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_NUMBER)
        return Fail(error, "Dialog: incorrect first parameter.Number is expected");
    IScriptHost& host = parser->GetHost();
    CScriptDialogRequest request;
    // A number that names no open document is not an error: m_Doc keeps its initial value and the
    // dialog is still requested.
    const double handle = std::trunc(values[0]->m_Value);
    if (handle >= 1.0 && handle <= 4294967295.0 && host.IsDocumentOpen(static_cast<uint32_t>(handle)))
        request.m_Doc = static_cast<uint32_t>(handle);

    // Field k takes the entries 1+3k for the variable, 2+3k for the label and 3+3k for the type,
    // so field 1 uses 4, 5 and 6. The variable's present text becomes the field's starting text.
    const int fields = (n - 1) / 3;
    for (int k = 0; k < fields; ++k) {
        CScriptDialogField field;
        field.m_Text = values[1 + 3 * k] ? values[1 + 3 * k]->GetValueText() : std::string();
        field.m_Label = values[2 + 3 * k] ? values[2 + 3 * k]->GetValueText() : std::string();
        field.m_Type = values[3 + 3 * k] ? values[3 + 3 * k]->GetValueText() : std::string();
        if (request.m_Doc != 0 && IsVariableKind(field.m_Type))
            field.m_Choices = host.GetDocVariableNames(request.m_Doc, field.m_Type);
        request.m_Fields.push_back(std::move(field));
    }
    // When the host returns false the script gets 0 and its variables stay unchanged.
    if (!host.ShowScriptDialog(request))
        return Number(result, 0.0);

    // The answers are read back from the same request. GetScriptArgs has followed the references,
    // so writing to values[1+3k] reaches the script's own variable.
    for (int k = 0; k < fields && k < static_cast<int>(request.m_Fields.size()); ++k) {
        const CScriptDialogField& field = request.m_Fields[k];
        CPar* variable = values[1 + 3 * k];
        if (!variable)
            continue;
        // The variable keeps its type code: a text variable in a number
        // field gets the number beside its text.
        if (field.m_Type == "number") {
            double number = 0.0;
            if (!ParseDoubleStrict(field.m_Text, number))
                return Fail(error, "Unable to convert '" + field.m_Text + "' to number.");
            variable->m_Value = number;
        } else if (field.m_Type == "string") {
            variable->m_Text = field.m_Text;
        } else if (IsVariableKind(field.m_Type)) {
            // The choice is handed over counted from 1, which leaves 0 for "nothing chosen": index
            // 2 gives 3, and an index outside the list gives 0.
            const bool chosen = field.m_Choice >= 0 && field.m_Choice < static_cast<int>(field.m_Choices.size());
            variable->m_Value = chosen ? field.m_Choice + 1 : 0;
        }
    }
    return Number(result, 1.0);
}

int BuiltinRunScript(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) < 1)
        return Fail(error, "RunScript: incorrect number of parameters.\nRunScript requires 1 string parameter");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    // The last parameter is the script name; earlier ones are ignored.
    if (types.back() != PAR_TEXT)
        return Fail(error, "RunScript: incorrect parameter type.\nRunScript requires the string parameter");
    const std::string name = values.back()->m_Text;
    if (!parser->GetHost().RunScriptFile(name))
        return Fail(error, "RunScript: failed to run the script.");
    return Number(result, 1.0);
}

int BuiltinSleep(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "Sleep: incorrect number of parameters.\nSleep requires 1 parameter");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_NUMBER)
        return Fail(error, "Sleep: incorrect first parameter type.\nNumber is expected");
    IScriptHost& host = parser->GetHost();
    // The events go through all along, a moment at a time: Esc and Stop end
    // the script at once, also in the middle of a long sleep.
    const auto stopped = [parser, &host] {
        // The flag is read after the pumping, so a stop set while messages were handled is noticed
        // as well as one reported by the return value.
        if (host.PumpMessages())
            parser->SetRunning(0);
        return !parser->IsRunning();
    };
    if (stopped())
        return Number(result, 0.0);
    const double ms = std::trunc(values[0]->m_Value);
    // Zero or a negative time does not wait, but gives the messages one more turn.
    if (ms <= 0.0) {
        stopped();
        return Number(result, 0.0);
    }
    constexpr std::chrono::milliseconds kMoment(50);
    // The cap at INT_MAX milliseconds, about 24.8 days, keeps the cast in range. The steady clock
    // is not moved by changes of the system time.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(std::min(ms, double(INT_MAX))));
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        // The last slice shrinks to what is left: Sleep(120) waits about 50, 50 and 20 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kMoment));
        if (stopped())
            break;
    }
    return Number(result, 0.0);
}

int BuiltinQelOnTop(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 0)
        return Fail(error, "QelOnTop: incorrect number of parameters.\nQelOnTop requires 0 parameters");
    parser->GetHost().BringToFront();
    return Number(result, 0.0);
}

int BuiltinAssert(CNParser*, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "Assert: incorrect number of parameters.\nAssert requires 1 parameter");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (CheckArgTypes(types, {PAR_NUMBER}, "Assert", error))
        return 0;
    // The value is truncated first, so 1.9 holds, while 0.5 and 2 do not.
    const bool holds = std::trunc(values[0]->m_Value) == 1.0;
    Number(result, 1.0);
    // Code 2 tells the caller that the assertion did not hold. It differs from 0, the code for
    // wrong parameters: no error text is written, and the result is 1 in both cases.
    return holds ? 1 : 2;
}

int BuiltinDebugOut(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) < 1)
        return Fail(error, "DebugOut: incorrect number of parameters.\nDebugOut requires 1 or more parameters");
    parser->AddDebugText(ValueTexts(args, false));
    return Number(result, 0.0);
}
