/*
 * Computes the numeric functions of the script language: random numbers, rounding, powers and
 * logarithms, trigonometry, the smaller and larger of two, and bit operations. A call is tested
 * for its parameter count first, then the types, then the value range where the function has one;
 * the calculation comes last. Success returns 1 with the value in the result, failure returns 0
 * with the text in error and leaves the result alone. Arguments arrive as a flat CScriptArg array,
 * so no CPar is created here; CallPureBuiltin builds that array and turns the result into a CPar
 * afterwards.
 */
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
    // The pointers are kept as given, not copied, so the texts must live through the call; the
    // built-ins below pass string literals.
    const char* m_Count;
    const char* m_Type;
};

// The list holds exactly one number: x is set and true returned.
bool GetOneNumber(const CScriptArg* a, int n, const OneNumberTexts& texts, double* x, std::string* error)
{
    // The count is tested first because an empty list has no a[0] to read. After a failure *x
    // still holds what the caller put there.
    if (n != 1) {
        *error = texts.m_Count;
        return false;
    }
    if (a[0].m_Type != PAR_NUMBER) {
        *error = texts.m_Type;
        return false;
    }
    *x = a[0].m_Value;
    return true;
}

// Two numbers: the second's type is checked first, then the first's.
bool GetTwoNumbers(const CScriptArg* args, int n, const char* countText, const char* secondType,
                   const char* firstType, double* a, double* b, std::string* error)
{
    // A call with two texts reports the second parameter, since its test comes first. The outputs
    // are written after all three tests, so they are set together or not at all.
    if (n != 2) {
        *error = countText;
        return false;
    }
    if (args[1].m_Type != PAR_NUMBER) {
        *error = secondType;
        return false;
    }
    if (args[0].m_Type != PAR_NUMBER) {
        *error = firstType;
        return false;
    }
    *a = args[0].m_Value;
    *b = args[1].m_Value;
    return true;
}

// BitwiseAnd, BitwiseOr and GetBit: two numbers through the common type check,
// each as the low 32 bits of its truncated value.
bool GetTwoIntegers(const CScriptArg* args, int n, const char* name, uint32_t* a, long long* b, std::string* error)
{
    // b stays 64 bits wide while a is cut to 32, because GetBit has to range-check the whole
    // number. Cut to 32 bits, a bit number of 4294967297 would become 1 and pass.
    if (n != 2) {
        *error = std::string(name) + ": incorrect number of parameters.\n" + name + " requires 2 parameters";
        return false;
    }
    // CheckArgTypes returns nonzero for a mismatch, the reverse of the bool helpers here, and has
    // then already written the error text.
    if (CheckArgTypes({args[0].m_Type, args[1].m_Type}, {PAR_NUMBER, PAR_NUMBER}, name, error))
        return false;
    *a = static_cast<uint32_t>(static_cast<unsigned long long>(TruncateToInt64(args[0].m_Value)));
    *b = TruncateToInt64(args[1].m_Value);
    return true;
}

// Reduces x modulo 2^32. Going through the unsigned type keeps this defined for negative numbers:
// -1 gives 4294967295, and 4294967296 gives 0.
uint32_t Low32(long long x)
{
    return static_cast<uint32_t>(static_cast<unsigned long long>(x));
}

// A one-number function without a domain test.
template <double (*F)(double)>
int Apply(const CScriptArg* args, int n, CScriptResult* result, std::string* error, const OneNumberTexts& texts)
{
    // F is fixed at compile time, so each function gets its own copy of Apply. The built-ins with
    // a value test call GetOneNumber themselves, since Apply has no place for a test between
    // reading x and computing F(x).
    double x = 0.0;
    if (!GetOneNumber(args, n, texts, &x, error))
        return 0;
    return Number(result, F(x));
}

// The std functions are overloaded for float and long double as well; these wrappers give Apply
// one plain double function each.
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
    // Rounding in a script's arithmetic can push a ratio just past 1, where asin and acos give
    // NaN. 1.0000005 is inside the margin and becomes 1.0, while 1.1 returns false and leaves *x
    // as it was.
    if (*x < -1.000001 || *x >= 1.000001)
        return false;
    if (*x < -1.0)
        *x = -1.0;
    else if (*x > 1.0)
        *x = 1.0;
    return true;
}

} // namespace

int BuiltinSeed(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double value = 0.0;
    if (!GetOneNumber(args, n, {"seed: incorrect number of parameters.\nseed requires 1 parameter",
                             "seed: incorrect parameter type.\nseed requires numeric parameter"},
                      &value, error))
        return 0;
    // The value is truncated and cut to its low 32 bits before it becomes an int, so large numbers
    // still give a seed: 2.9 seeds with 2, and 4294967297 with 1.
    SetRandomSeed(static_cast<int>(Low32(TruncateToInt64(value))));
    // There is nothing to report back, but a success code needs a result beside it, so the script
    // gets 0.
    return Number(result, 0.0);
}

int BuiltinRand(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    if (n != 0)
        return Fail(error, "rand: incorrect number of parameters.\nrand requires no parameters.");
    return Number(result, RandomUniform());
}

int BuiltinExpo(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double mean = 0.0;
    if (!GetOneNumber(args, n, {"expo: incorrect number of parameters.\nexpo requires 1 parameter",
                             "expo: incorrect parameter type.\nexpo requires numeric parameter"},
                      &mean, error))
        return 0;
    return Number(result, RandomExponential(mean));
}

int BuiltinFloor(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    return Apply<Floor>(args, n, result, error,
                        {"floor: incorrect number of parameters.\nfloor requires 1 parameter",
                         "floor: incorrect parameter type.\nfloor requires numeric parameter"});
}

int BuiltinCeil(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    return Apply<Ceil>(args, n, result, error,
                       {"ceil: incorrect number of parameters.\nceil requires 1 parameter",
                        "ceil: incorrect parameter type.\nceil requires numeric parameter"});
}

int BuiltinRound(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    // RoundHalfUp already takes and returns double, so it goes to Apply without a wrapper.
    return Apply<RoundHalfUp>(args, n, result, error,
                              {"round: incorrect number of parameters.\nround requires 1 parameter",
                               "round: incorrect parameter type.\nround requires numeric parameter"});
}

int BuiltinAbs(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    return Apply<Abs>(args, n, result, error,
                      {"abs: incorrect number of parameters.\nabs requires 1 parameter",
                       "abs: incorrect parameter type.\nabs requires numeric parameter"});
}

int BuiltinSqrt(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, n, {"sqrt: incorrect number of parameters.\nsqrt requires 1 parameter",
                             "sqrt: incorrect parameter type.\nsqrt requires numeric parameter"},
                      &x, error))
        return 0;
    // The negated comparison also turns NaN away, for which x >= 0.0 is false; a plain x < 0.0
    // would let it through. Zero passes.
    if (!(x >= 0.0))
        return Fail(error, "sqrt: incorrect parameter value.\nsqrt requires nonnegative parameter");
    return Number(result, std::sqrt(x));
}

int BuiltinPow(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double x = 0.0;
    double y = 0.0;
    if (!GetTwoNumbers(args, n, "pow: incorrect number of parameters.\n pow requires 2 parameters",
                       "pow: incorrect second parameter type.\n pow requires double parameters",
                       "pow: incorrect first parameter type.\n pow requires double parameters", &x, &y, error))
        return 0;
    // The exponent alone is tested. Zero is allowed, so pow(5, 0) gives 1, and fractions work for
    // positive bases: pow(9, 0.5) gives 3.
    if (y < 0.0)
        return Fail(error, "pow: incorrect second parameter value.\n pow requires nonnegative parameter");
    return Number(result, std::pow(x, y));
}

int BuiltinExp(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    return Apply<Exp>(args, n, result, error,
                      {"exp: incorrect number of parameters.\nexp requires 1 parameter",
                       "exp: incorrect parameter type.\nexp requires double parameter"});
}

int BuiltinMin(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double a = 0.0;
    double b = 0.0;
    if (!GetTwoNumbers(args, n, "min: incorrect number of parameters.\nmin requires 2 parameters.",
                       "min: incorrect second parameter type.\n", "min: incorrect first parameter type.\n", &a, &b,
                       error))
        return 0;
    // Equal numbers fall to the first one.
    return Number(result, a > b ? b : a);
}

int BuiltinMax(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double a = 0.0;
    double b = 0.0;
    if (!GetTwoNumbers(args, n, "max: incorrect number of parameters.\nmax requires 2 parameters.",
                       "max: incorrect second parameter type.\n", "max: incorrect first parameter type.\n", &a, &b,
                       error))
        return 0;
    // The >= makes a tie return the first number, as in BuiltinMin.
    return Number(result, a >= b ? a : b);
}

int BuiltinLog(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, n, {"log: incorrect number of parameters.\nlog requires 1 parameter",
                             "log: incorrect parameter type.\nlog requires double parameter"},
                      &x, error))
        return 0;
    // Zero is refused here, unlike in sqrt, because its logarithm is minus infinity. The negated
    // test catches NaN too. The logarithm taken is the natural one.
    if (!(x > 0.0))
        return Fail(error, "log: incorrect parameter value.\nlog requires positive parameter");
    return Number(result, std::log(x));
}

int BuiltinSin(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    // The angle is in radians, as std::sin takes it. The same holds for cos and tan, and atan,
    // asin and acos return radians.
    return Apply<Sin>(args, n, result, error,
                      {"sin: incorrect number of parameters.\nsin requires 1 parameter",
                       "sin: incorrect parameter type.\nsin requires double parameter"});
}

int BuiltinCos(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    return Apply<Cos>(args, n, result, error,
                      {"cos: incorrect number of parameters.\ncos requires 1 parameter",
                       "cos: incorrect parameter type.\ncos requires double parameter"});
}

int BuiltinTan(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    return Apply<Tan>(args, n, result, error,
                      {"tan: incorrect number of parameters.\n tan requires 1 parameter",
                       "tan: incorrect parameter type.\ntan requires double parameter"});
}

int BuiltinAtan(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    return Apply<Atan>(args, n, result, error,
                       {"atan: incorrect number of parameters.\n atan requires 1 parameter",
                        "atan: incorrect parameter type.\n atan requires double parameter"});
}

int BuiltinAsin(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, n, {"asin: incorrect number of parameters.\nasin requires 1 parameter",
                             "asin: incorrect parameter type.\n asin requires double parameter"},
                      &x, error))
        return 0;
    // ClampUnit may move x onto the bound, so it has to run before std::asin.
    if (!ClampUnit(&x))
        return Fail(error, "asin: incorrect parameter value.\n asin requires parameter in the range [-1, 1]");
    return Number(result, std::asin(x));
}

int BuiltinAcos(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    double x = 0.0;
    if (!GetOneNumber(args, n, {"acos: incorrect number of parameters.\n acos requires 1 parameter",
                             "acos: incorrect parameter type.\n acos requires double parameter"},
                      &x, error))
        return 0;
    if (!ClampUnit(&x))
        return Fail(error, "acos: incorrect parameter value.\n acos requires parameter in the range [-1, 1]");
    // The angle lies between 0 and pi. acos(1) gives 0, and so does an input of 1.0000005 after
    // the clamping.
    return Number(result, std::acos(x));
}

int BuiltinBitwiseAnd(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    uint32_t a = 0;
    long long b = 0;
    if (!GetTwoIntegers(args, n, "BitwiseAnd", &a, &b, error))
        return 0;
    // b is cut to 32 bits here because GetTwoIntegers hands it over whole. 12 and 10 give 8; -1
    // and 255 give 255, since -1 has all 32 bits set.
    return Number(result, static_cast<double>(a & Low32(b)));
}

int BuiltinBitwiseOr(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    uint32_t a = 0;
    long long b = 0;
    if (!GetTwoIntegers(args, n, "BitwiseOr", &a, &b, error))
        return 0;
    // The bits are read as an unsigned number, so the result is not negative: -1 and 0 give
    // 4294967295, which a double holds exactly.
    return Number(result, static_cast<double>(a | Low32(b)));
}

int BuiltinGetBit(CNParser*, const CScriptArg* args, int n, CScriptResult* result, std::string* error)
{
    uint32_t value = 0;
    long long bit = 0;
    if (!GetTwoIntegers(args, n, "GetBit", &value, &bit, error))
        return 0;
    // One unsigned comparison covers both ends: for 0 the subtraction wraps to the largest value,
    // and a negative bit number is huge after the conversion. The test must come before the shift,
    // because shifting a 32-bit value by 32 or more is undefined.
    if (static_cast<unsigned long long>(bit) - 1 >= 32)
        return Fail(error,
                    "GetBit: incorrect second parameter (bit number) value: the values should be between 1 and 32 inclusive");
    // Bit 1 is the lowest. For the value 5, binary 101, bit 3 shifts by 2 and gives 1, while bit 2
    // shifts by 1 and gives 0.
    return Number(result, static_cast<double>((value >> (bit - 1)) & 1u));
}
