/*
 * Links script calls to the built-ins: it unpacks the CPar argument tree, words the standard
 * parameter errors, and lets functions on plain CScriptArg arrays be called with CPar arguments.
 */
#include <cstdio>

#include "document/Par.h"
#include "scripting/Function.h"

void GetScriptArgs(CPar* args, std::vector<CPar*>& values, std::vector<int>& types)
{
    values.clear();
    types.clear();
    if (!args)
        return;
    // The walk runs from back to front, so values[0] is the last sub-value; the built-ins treat it
    // as the first parameter. One level of reference is followed, and a null entry gets type 0.
    for (auto it = args->m_SubValues.rbegin(); it != args->m_SubValues.rend(); ++it) {
        CPar* value = *it;
        if (value && value->m_Type == PAR_REFERENCE && value->m_pObject)
            value = static_cast<CPar*>(value->m_pObject);
        values.push_back(value);
        types.push_back(value ? value->m_Type : 0);
    }
}

int ReportArgCountError(const char* name, int expected, int actual, std::string* error)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "%s: incorrect number of parameters.\nExpected %d parameters, actual number of parameters is %d",
                  name, expected, actual);
    *error = buffer;
    return 0;
}

int ReportArgTypeError(const char* name, int position, const char* typeName, std::string* error)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s: incorrect parameter type of parameter number %d.\n%s parameter is expected",
                  name, position, typeName);
    *error = buffer;
    return 0;
}

int CheckArgTypes(const std::vector<int>& actual, const std::vector<int>& expected, const char* name,
                  std::string* error)
{
    // Stops at the first mismatch and returns 1, or 0 when all agree. A missing argument counts as
    // a mismatch, while extra ones are not looked at.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i < actual.size() && actual[i] == expected[i])
            continue;
        const char* typeName = expected[i] == PAR_NUMBER ? "Numeric" : expected[i] == PAR_TEXT ? "String" : "";
        ReportArgTypeError(name, static_cast<int>(i) + 1, typeName, error);
        return 1;
    }
    return 0;
}

int CallPureBuiltin(PureBuiltin pure, CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    std::vector<CScriptArg> light(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        light[i].m_Type = types[i];
        if (values[i]) {
            light[i].m_Value = values[i]->m_Value;
            // The text is borrowed, not copied, so it is valid only while the argument tree lives.
            if (types[i] == PAR_TEXT)
                light[i].m_Text = &values[i]->m_Text;
        }
    }
    CScriptResult out;
    const int code = pure(parser, light.data(), static_cast<int>(light.size()), &out, error);
    // Any nonzero code brings a result; on 0 *result stays untouched.
    if (code != 0)
        *result = out.m_IsText ? new CPar("result", out.m_Text.c_str()) : new CPar("result", out.m_Value);
    return code;
}
