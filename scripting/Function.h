#pragma once

// Built-in functions: the registry entry and the one calling convention that
// every handler follows.
//
// A handler gets the parser, the argument list (a CPar list named "pin" whose
// "in" sub-values hold the arguments in REVERSE order: numbers and texts as
// copies, variables as references), an empty result slot and the error text.
// It returns 0 after writing an error text, 1 after storing a new CPar named
// "result" (number, text, or a reference to a document variable or a
// registered temporary), or 2 when an assertion failed.
//
// A local or global passed as an argument arrives as a reference to one CPar
// that stands for the variable during the call (the same one however often
// the variable appears, and for a global the same one that nested scripts
// see); what the handler writes into its number or text, by its type code
// (1: m_Value, 5: m_Text), is the variable's value after the call.

#include <string>
#include <vector>

class CNParser;
class CPar;

using BuiltinHandler = int (*)(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Built-ins that only read their arguments (numbers and texts) are written
// once in a light form: the arguments in script order as type code, number
// and text, the result a number or a text. The engine calls that form
// directly when every argument is a number or a text, and through
// PureHandler (the common convention) otherwise.
// No member initialisers: the engine fills an array of these on every call.
struct CScriptArg {
    int m_Type; // 1 number, 5 text, another CPar type code for data
    double m_Value;
    const std::string* m_Text; // set for a text
};
struct CScriptResult {
    bool m_IsText = false;
    double m_Value = 0.0;
    std::string m_Text;
};
using PureBuiltin = int (*)(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result,
                            std::string* error);
constexpr int kMaxPureArgs = 8; // more arguments take the common way

class CFunction {
public:
    CFunction(std::string name, BuiltinHandler handler, PureBuiltin pure = nullptr)
        : m_Name(std::move(name)), m_Handler(handler), m_Pure(pure)
    {
    }

    std::string m_Name;
    BuiltinHandler m_Handler; // null until the built-in is available
    PureBuiltin m_Pure;       // the light form, when the built-in has one
};

// The arguments in script order (first argument first), references followed
// once, with their type codes.
void GetScriptArgs(CPar* args, std::vector<CPar*>& values, std::vector<int>& types);
// "%s: incorrect number of parameters.\nExpected %d parameters, actual number
// of parameters is %d"; returns 0.
int ReportArgCountError(const char* name, int expected, int actual, std::string* error);
// "%s: incorrect parameter type of parameter number %d.\n%s parameter is
// expected"; returns 0.
int ReportArgTypeError(const char* name, int position, const char* typeName, std::string* error);
// 0 when the types match position by position over the expected codes; else
// reports the first difference and returns 1.
int CheckArgTypes(const std::vector<int>& actual, const std::vector<int>& expected, const char* name,
                  std::string* error);

// The common convention over a light form.
int CallPureBuiltin(PureBuiltin pure, CNParser* parser, CPar* args, CPar** result, std::string* error);
template <PureBuiltin F> int PureHandler(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return CallPureBuiltin(F, parser, args, result, error);
}

// Registry size and names in registration order; the compiled call command
// carries the position.
constexpr int kBuiltinCount = 154;
struct BuiltinEntry {
    const char* m_Name;
    BuiltinHandler m_Handler;
    PureBuiltin m_Pure = nullptr;
};
extern const BuiltinEntry g_BuiltinRegistry[kBuiltinCount];
