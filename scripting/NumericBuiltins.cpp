#include <cmath>
#include <cstdint>

#include "document/Par.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"
#include "scripting/Builtins.h"

using namespace builtin;

namespace {

// The texts of a one-number built-in; a value test that fails gives its text.
struct OneNumberTexts {
    const char* m_Count;
    const char* m_Type;
};

// The list holds exactly one number: x is set and true returned.
bool GetOneNumber(CPar* args, const OneNumberTexts& texts, double* x, std::string* error)
{
    if (!args || args->m_SubValues.size() != 1) {
        *error = texts.m_Count;
        return false;
    }
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_NUMBER) {
        *error = texts.m_Type;
        return false;
    }
    *x = values[0]->m_Value;
    return true;
}

// Two numbers: the second's type is checked first, then the first's.
bool GetTwoNumbers(CPar* args, const char* countText, const char* secondType, const char* firstType, double* a,
                   double* b, std::string* error)
{
    if (!args || args->m_SubValues.size() != 2) {
        *error = countText;
        return false;
    }
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[1] != PAR_NUMBER) {
        *error = secondType;
        return false;
    }
    if (types[0] != PAR_NUMBER) {
        *error = firstType;
        return false;
    }
    *a = values[0]->m_Value;
    *b = values[1]->m_Value;
    return true;
}

// BitwiseAnd, BitwiseOr and GetBit: two numbers through the common type check,
// each as the low 32 bits of its truncated value.
bool GetTwoIntegers(CPar* args, const char* name, uint32_t* a, long long* b, std::string* error)
{
    const int n = args ? static_cast<int>(args->m_SubValues.size()) : 0;
    if (n != 2) {
        *error = std::string(name) + ": incorrect number of parameters.\n" + name + " requires 2 parameters";
        return false;
    }
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (CheckArgTypes(types, {PAR_NUMBER, PAR_NUMBER}, name, error))
        return false;
    *a = static_cast<uint32_t>(static_cast<unsigned long long>(TruncateToInt64(values[0]->m_Value)));
    *b = TruncateToInt64(values[1]->m_Value);
    return true;
}

uint32_t Low32(long long x)
{
    return static_cast<uint32_t>(static_cast<unsigned long long>(x));
}

// A one-number function without a domain test.
template <double (*F)(double)>
int Apply(CPar* args, CPar** result, std::string* error, const OneNumberTexts& texts)
{
    double x = 0.0;
    if (!GetOneNumber(args, texts, &x, error))
        return 0;
    return Number(result, F(x));
}

double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Abs(double x) { return std::fabs(x); }
double Exp(double x) { return std::exp(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Atan(double x) { return std::atan(x); }

// asin and acos take values a little beyond [-1, 1] as the bound.
bool ClampUnit(double* x)
{
    if (*x < -1.000001 || *x >= 1.000001)
        return false;
    if (*x < -1.0)
        *x = -1.0;
    else if (*x > 1.0)
        *x = 1.0;
    return true;
}

} // namespace

int BuiltinSeed(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double n = 0.0;
    if (!GetOneNumber(args, {"seed: incorrect number of parameters.\nseed requires 1 parameter",
                             "seed: incorrect parameter type.\nseed requires numeric parameter"},
                      &n, error))
        return 0;
    SetRandomSeed(static_cast<int>(Low32(TruncateToInt64(n))));
    return Number(result, 0.0);
}

int BuiltinRand(CNParser*, CPar* args, CPar** result, std::string* error)
{
    if (args && !args->m_SubValues.empty())
        return Fail(error, "rand: incorrect number of parameters.\nrand requires no parameters.");
    return Number(result, RandomUniform());
}

int BuiltinExpo(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double mean = 0.0;
    if (!GetOneNumber(args, {"expo: incorrect number of parameters.\nexpo requires 1 parameter",
                             "expo: incorrect parameter type.\nexpo requires numeric parameter"},
                      &mean, error))
        return 0;
    return Number(result, RandomExponential(mean));
}

int BuiltinFloor(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Floor>(args, result, error,
                        {"floor: incorrect number of parameters.\nfloor requires 1 parameter",
                         "floor: incorrect parameter type.\nfloor requires numeric parameter"});
}

int BuiltinCeil(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Ceil>(args, result, error,
                       {"ceil: incorrect number of parameters.\nceil requires 1 parameter",
                        "ceil: incorrect parameter type.\nceil requires numeric parameter"});
}

int BuiltinRound(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<RoundHalfUp>(args, result, error,
                              {"round: incorrect number of parameters.\nround requires 1 parameter",
                               "round: incorrect parameter type.\nround requires numeric parameter"});
}

int BuiltinAbs(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Abs>(args, result, error,
                      {"abs: incorrect number of parameters.\nabs requires 1 parameter",
                       "abs: incorrect parameter type.\nabs requires numeric parameter"});
}

int BuiltinSqrt(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, {"sqrt: incorrect number of parameters.\nsqrt requires 1 parameter",
                             "sqrt: incorrect parameter type.\nsqrt requires numeric parameter"},
                      &x, error))
        return 0;
    if (!(x >= 0.0))
        return Fail(error, "sqrt: incorrect parameter value.\nsqrt requires nonnegative parameter");
    return Number(result, std::sqrt(x));
}

int BuiltinPow(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double x = 0.0;
    double y = 0.0;
    if (!GetTwoNumbers(args, "pow: incorrect number of parameters.\n pow requires 2 parameters",
                       "pow: incorrect second parameter type.\n pow requires double parameters",
                       "pow: incorrect first parameter type.\n pow requires double parameters", &x, &y, error))
        return 0;
    if (y < 0.0)
        return Fail(error, "pow: incorrect second parameter value.\n pow requires nonnegative parameter");
    return Number(result, std::pow(x, y));
}

int BuiltinExp(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Exp>(args, result, error,
                      {"exp: incorrect number of parameters.\nexp requires 1 parameter",
                       "exp: incorrect parameter type.\nexp requires double parameter"});
}

int BuiltinMin(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double a = 0.0;
    double b = 0.0;
    if (!GetTwoNumbers(args, "min: incorrect number of parameters.\nmin requires 2 parameters.",
                       "min: incorrect second parameter type.\n", "min: incorrect first parameter type.\n", &a, &b,
                       error))
        return 0;
    return Number(result, a > b ? b : a);
}

int BuiltinMax(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double a = 0.0;
    double b = 0.0;
    if (!GetTwoNumbers(args, "max: incorrect number of parameters.\nmax requires 2 parameters.",
                       "max: incorrect second parameter type.\n", "max: incorrect first parameter type.\n", &a, &b,
                       error))
        return 0;
    return Number(result, a >= b ? a : b);
}

int BuiltinLog(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, {"log: incorrect number of parameters.\nlog requires 1 parameter",
                             "log: incorrect parameter type.\nlog requires double parameter"},
                      &x, error))
        return 0;
    if (!(x > 0.0))
        return Fail(error, "log: incorrect parameter value.\nlog requires positive parameter");
    return Number(result, std::log(x));
}

int BuiltinSin(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Sin>(args, result, error,
                      {"sin: incorrect number of parameters.\nsin requires 1 parameter",
                       "sin: incorrect parameter type.\nsin requires double parameter"});
}

int BuiltinCos(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Cos>(args, result, error,
                      {"cos: incorrect number of parameters.\ncos requires 1 parameter",
                       "cos: incorrect parameter type.\ncos requires double parameter"});
}

int BuiltinTan(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Tan>(args, result, error,
                      {"tan: incorrect number of parameters.\n tan requires 1 parameter",
                       "tan: incorrect parameter type.\ntan requires double parameter"});
}

int BuiltinAtan(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return Apply<Atan>(args, result, error,
                       {"atan: incorrect number of parameters.\n atan requires 1 parameter",
                        "atan: incorrect parameter type.\n atan requires double parameter"});
}

int BuiltinAsin(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, {"asin: incorrect number of parameters.\nasin requires 1 parameter",
                             "asin: incorrect parameter type.\n asin requires double parameter"},
                      &x, error))
        return 0;
    if (!ClampUnit(&x))
        return Fail(error, "asin: incorrect parameter value.\n asin requires parameter in the range [-1, 1]");
    return Number(result, std::asin(x));
}

int BuiltinAcos(CNParser*, CPar* args, CPar** result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, {"acos: incorrect number of parameters.\n acos requires 1 parameter",
                             "acos: incorrect parameter type.\n acos requires double parameter"},
                      &x, error))
        return 0;
    if (!ClampUnit(&x))
        return Fail(error, "acos: incorrect parameter value.\n acos requires parameter in the range [-1, 1]");
    return Number(result, std::acos(x));
}

int BuiltinBitwiseAnd(CNParser*, CPar* args, CPar** result, std::string* error)
{
    uint32_t a = 0;
    long long b = 0;
    if (!GetTwoIntegers(args, "BitwiseAnd", &a, &b, error))
        return 0;
    return Number(result, static_cast<double>(a & Low32(b)));
}

int BuiltinBitwiseOr(CNParser*, CPar* args, CPar** result, std::string* error)
{
    uint32_t a = 0;
    long long b = 0;
    if (!GetTwoIntegers(args, "BitwiseOr", &a, &b, error))
        return 0;
    return Number(result, static_cast<double>(a | Low32(b)));
}

int BuiltinGetBit(CNParser*, CPar* args, CPar** result, std::string* error)
{
    uint32_t value = 0;
    long long bit = 0;
    if (!GetTwoIntegers(args, "GetBit", &value, &bit, error))
        return 0;
    if (static_cast<unsigned long long>(bit) - 1 >= 32)
        return Fail(error,
                    "GetBit: incorrect second parameter (bit number) value: the values should be between 1 and 32 inclusive");
    return Number(result, static_cast<double>((value >> (bit - 1)) & 1u));
}
