// Built-ins over timestamp, interval and continuous variables: searches by
// time, selections and interval algebra. The data work is the operations on
// variables; the handlers check their arguments, make the result and hand it
// to the parser as a temporary.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"
#include "platform/Format.h"
#include "platform/RandomAndSearch.h"
#include "scripting/Builtins.h"
#include "scripting/MarkerQuery.h"
#include "scripting/NParser.h"

using namespace builtin;

namespace {

// The arguments in script order, references followed; false after writing
// the count text ("X requires 2 parameters.", or the singular form that a
// few built-ins use).
bool ReadArgs(CPar* args, const char* name, int expected, std::vector<CPar*>& values, std::string* error,
              bool singular = false)
{
    // Handlers index v[0] to v[expected - 1] without a size check of their own, so the count has
    // to be settled here, before the arguments are read. The singular flag changes just the
    // wording: with expected 2 the text then ends in "requires 2 parameter."
    if (ArgCount(args) != expected) {
        *error = FormatString("%s: incorrect number of parameters.\n%s requires %d parameter%s.", name, name, expected,
                        expected == 1 || singular ? "" : "s");
        return false;
    }
    // GetScriptArgs fills a type list as well, which is dropped here. The handlers test the values
    // themselves with Is and IsNumber.
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    return true;
}

bool Is(const CPar* value, int type)
{
    // Null counts as a wrong type, so a handler that has passed this test may dereference the
    // argument.
    return value && value->m_Type == type;
}

// A new temporary of the parser with the frequency of `frequencyFrom`.
CPar* MakeResult(CNParser* parser, const char* name, int type, const CPar* frequencyFrom)
{
    CPar* made = new CPar(name, static_cast<ParType>(type));
    // m_Value is the timestamp frequency of a variable but the plain value of a number, so
    // frequencyFrom must be one of the variable arguments. Without a frequency the ticks put into
    // the result could not be turned back into seconds.
    made->m_Value = frequencyFrom->m_Value;
    // From here on the parser holds the variable. A handler that fails later gives it back with
    // ReleaseTemporary, as Join, IntervalFilter and PositionSpeed do, and must not delete it.
    parser->AddTemporary(made);
    return made;
}

// The script gets a new CPar that carries a pointer to the variable, while the variable itself
// stays with the parser. The 1 tells the caller that *result is set; handlers return 0 when their
// arguments could not be read.
int ReturnVariable(CPar** result, CPar* variable)
{
    *result = new CPar("result", static_cast<void*>(variable));
    return 1;
}

// Ticks of a time with a variable's frequency, kept inside the int range.
int Ticks(const CPar* variable, double seconds)
{
    return variable->SecondsToTicks(seconds);
}

// These four types keep ticks in m_Timestamps, though the ticks mean different things: for an
// interval variable they are the starts, and for a continuous one the times at which its fragments
// begin.
bool HasTimestampList(const CPar* value)
{
    return Is(value, PAR_TIMESTAMPS) || Is(value, PAR_WAVEFORMS) || Is(value, PAR_INTERVALS) ||
           Is(value, PAR_CONTINUOUS);
}

// Shared body of GetFirstGE and GetFirstGT, which differ in whether a timestamp equal to the time
// counts. With ticks 100, 200, 300 and a time that converts to 200, the search stops at index 1;
// GetFirstGE returns 2, and GetFirstGT steps on and returns 3.
int FirstAtOrAfter(CPar* args, const char* name, bool strictlyAfter, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, name, 2, v, error))
        return 0;
    if (!IsNumber(v[1]))
        return Fail(error, FormatString("%s: incorrect second parameter type.\nExpected number", name));
    if (!HasTimestampList(v[0]))
        return Fail(error, FormatString("%s: incorrect first parameter.\n", name));
    const std::vector<int32_t>& ts = v[0]->m_Timestamps;
    // Positions given to scripts start at 1, so 0 is free to mean that the variable has no
    // timestamps.
    if (ts.empty())
        return Number(result, 0.0);
    const int t = Ticks(v[0], v[1]->m_Value);
    const int n = static_cast<int>(ts.size());
    int k = FindFirstAtOrAfter(ts.data(), n, t, 0);
    // The search may end past the last timestamp, so k < n has to be tested before ts[k] is read.
    if (strictlyAfter && k < n && ts[static_cast<size_t>(k)] == t)
        ++k;
    // Turns the zero-based index into a script position. An index of n, past the end, becomes n +
    // 1, so a script can tell "none" by comparing with the count.
    return Number(result, k + 1.0);
}

// Sync, NotSync, FirstAfter, LastBefore: (var, ref, min, max).
using WindowOperation = void (*)(const CPar*, const CPar*, double, double, CPar*);
// Common body of the four window built-ins. They differ in the operation, the name used in
// messages and the name of the result; the checks and their order are the same for each.
int WindowSelection(CNParser* parser, CPar* args, const char* name, const char* resultName, WindowOperation op,
                    CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, name, 4, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS) || !Is(v[1], PAR_TIMESTAMPS))
        return Fail(error, FormatString("%s: incorrect first 2 parameters.", name));
    if (!IsNumber(v[2]) || !IsNumber(v[3]))
        return Fail(error, FormatString("%s: incorrect last 2 parameters.", name));
    // Equal bounds pass, so a window of zero width is allowed. The operations can count on not
    // being handed a Min above Max.
    if (v[2]->m_Value > v[3]->m_Value)
        return Fail(error, FormatString("%s: invalid Min, Max. Max should be >= Min.", name));
    // Made after the last check, so a refused call leaves no temporary with the parser and the
    // error returns above need no cleanup.
    CPar* made = MakeResult(parser, resultName, PAR_TIMESTAMPS, v[0]);
    // Min and Max go on as the numbers the script gave, not as ticks; MakeIntervals, in contrast,
    // converts its bounds itself. The operation reports no failure, so what it wrote is returned,
    // even when that is an empty variable.
    op(v[0], v[1], v[2]->m_Value, v[3]->m_Value, made);
    return ReturnVariable(result, made);
}

// SelectEven, SelectOdd, StartOfInterval and the like: one variable in.
int OneVariable(CNParser* parser, CPar* args, const char* name, int type, const std::string& typeText,
                CPar** variable, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, name, 1, v, error))
        return 0;
    // typeText is joined on directly after the full stop, with no blank between them, so a caller
    // that wants one has to put it into its own text.
    if (!Is(v[0], type))
        return Fail(error, FormatString("%s: incorrect first parameter.%s", name, typeText.c_str()));
    (void)parser;
    *variable = v[0];
    // *variable is set on this path alone. Callers start from null and must return at once when
    // they get 0.
    return 1;
}

} // namespace

int BuiltinGetFirstGE(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return FirstAtOrAfter(args, "GetFirstGE", false, result, error);
}

int BuiltinGetFirstGT(CNParser*, CPar* args, CPar** result, std::string* error)
{
    return FirstAtOrAfter(args, "GetFirstGT", true, result, error);
}

// Takes the variable, a start time and an end time, and returns how many timestamps fall between
// them. The count is the difference of two indices found by search, so the timestamps are not
// walked one by one.
int BuiltinGetBinCount(CNParser*, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "GetBinCount", 3, v, error))
        return 0;
    // The arguments are checked from the last to the first. When several are wrong, the script
    // sees the message about the last of them, and reordering the tests would change that.
    if (!IsNumber(v[2]))
        return Fail(error, "GetBinCount: incorrect third parameter type.\nNumber is Expected ");
    if (!IsNumber(v[1]))
        return Fail(error, "GetBinCount: incorrect second parameter type.\nNumber is Expected ");
    if (!HasTimestampList(v[0]))
        return Fail(error, "GetBinCount: incorrect first parameter.\n");
    const std::vector<int32_t>& ts = v[0]->m_Timestamps;
    if (ts.empty())
        return Number(result, 0.0);
    const int from = Ticks(v[0], v[1]->m_Value);
    const int to = Ticks(v[0], v[2]->m_Value);
    int first = 0;
    int last = 0;
    // A false result means there is no range to count, and the script gets 0 rather than an error.
    if (!FindTimestampRange(ts.data(), static_cast<int>(ts.size()), from, to, 0, first, last))
        return Number(result, 0.0);
    // The range runs from first up to but not including last: first 3 and last 7 cover indices 3,
    // 4, 5 and 6, which gives 4. An empty or reversed range gives 0, never a negative count.
    return Number(result, last > first ? last - first : 0.0);
}

int BuiltinSync(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return WindowSelection(parser, args, "Sync", "syncresult", VarSync, result, error);
}

int BuiltinNotSync(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return WindowSelection(parser, args, "NotSync", "notsyncresult", VarNotSync, result, error);
}

int BuiltinFirstAfter(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return WindowSelection(parser, args, "FirstAfter", "firstafterresult", VarFirstAfter, result, error);
}

int BuiltinLastBefore(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return WindowSelection(parser, args, "LastBefore", "lastbeforeresult", VarLastBefore, result, error);
}

int BuiltinFirstNAfter(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "FirstNAfter", 3, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS) || !Is(v[1], PAR_TIMESTAMPS))
        return Fail(error, "FirstNAfter: incorrect first 2 parameters.");
    if (!IsNumber(v[2]))
        return Fail(error, "FirstNAfter: incorrect last parameter.");
    // Written as a negated comparison so that NaN is refused too: every ordered comparison with
    // NaN is false, and a plain "<= 0" test would let it through.
    if (!(v[2]->m_Value > 0.0))
        return Fail(error, "FirstNAfter: incorrect last parameter value. Positive number is expected.");
    CPar* made = MakeResult(parser, "firstnafterresult", PAR_TIMESTAMPS, v[0]);
    // The count is passed on as a double, fraction included; how a value such as 2.5 is treated is
    // up to the operation.
    VarFirstNAfter(v[0], v[1], v[2]->m_Value, made);
    return ReturnVariable(result, made);
}

// Has the same shape as FirstNAfter, but the lower limit is 1 instead of 0. A value of 0.5 is
// refused here although FirstNAfter takes it, while 1.9 passes and goes on unchanged.
int BuiltinNthAfter(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "NthAfter", 3, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS) || !Is(v[1], PAR_TIMESTAMPS))
        return Fail(error, "NthAfter: incorrect first 2 parameters.");
    if (!IsNumber(v[2]))
        return Fail(error, "NthAfter: incorrect last parameter. Number is expected.");
    // Below 1 the position truncates to 0, which names no timestamp.
    if (!(v[2]->m_Value >= 1.0))
        return Fail(error, "NthAfter: incorrect last parameter value. Positive number is expected.");
    CPar* made = MakeResult(parser, "nthafterresult", PAR_TIMESTAMPS, v[0]);
    VarNthAfter(v[0], v[1], v[2]->m_Value, made);
    return ReturnVariable(result, made);
}

int BuiltinSelectRandom(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "SelectRandom", 2, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS))
        return Fail(error, "SelectRandom: incorrect first parameter. Event is expected");
    if (!IsNumber(v[1]))
        return Fail(error, "SelectRandom: incorrect second parameter. Number is expected");
    // The number becomes an integer first, so the sign test below and the comparison with the
    // count both work on whole numbers.
    const long long n = TruncateToInt64(v[1]->m_Value);
    if (n < 0)
        return Fail(error, "SelectRandom: incorrect second parameter value. Nonnegative number is expected");
    CPar* made = MakeResult(parser, "selrandresult", PAR_TIMESTAMPS, v[0]);
    const long long count = static_cast<long long>(v[0]->m_Timestamps.size());
    // Asking for more than there is means asking for all of it: 25 from a variable with 10
    // timestamps becomes 10. The comparison is made in 64 bits, before the cast, so a huge request
    // is replaced by the count and cannot wrap into a negative int.
    VarSelectRandom(v[0], static_cast<int>(n < count ? n : count), made);
    return ReturnVariable(result, made);
}

namespace {

// Both selections name their result "selevenresult": scripts read that name
// back with GetName, so the odd one keeps the even one's name.
const char* const kPositionSelectionResult = "selevenresult";

// SelectEven and SelectOdd: one timestamp variable in, the timestamps at the
// positions `select` keeps out.
int SelectByPosition(CNParser* parser, CPar* args, CPar** result, std::string* error, const char* name,
                     int (*select)(const CPar*, CPar*))
{
    CPar* var = nullptr;
    if (!OneVariable(parser, args, name, PAR_TIMESTAMPS, "Event is expected", &var, error))
        return 0;
    CPar* made = MakeResult(parser, kPositionSelectionResult, PAR_TIMESTAMPS, var);
    // The value that select returns is not used. The result goes back to the script in either case
    // and may hold no timestamps.
    select(var, made);
    return ReturnVariable(result, made);
}

} // namespace

int BuiltinSelectEven(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SelectByPosition(parser, args, result, error, "SelectEven", VarSelectEven);
}

int BuiltinSelectOdd(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SelectByPosition(parser, args, result, error, "SelectOdd", VarSelectOdd);
}

int BuiltinISIFilter(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "ISIFilter", 2, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS))
        return Fail(error, "ISIFilter: incorrect first parameter.Event is expected");
    if (!IsNumber(v[1]))
        return Fail(error, "ISIFilter: incorrect second parameter.Number is expected");
    CPar* made = MakeResult(parser, "isi_filter_result", PAR_TIMESTAMPS, v[0]);
    // The limit goes on as the script's own number, not converted to ticks here. The source and
    // the result have the same frequency, so the kept ticks need no rescaling.
    VarISIFilter(v[0], v[1]->m_Value, made);
    return ReturnVariable(result, made);
}

// Moves a variable in time into a new one of the same type. Continuous variables are handed to
// ShiftContinuous as a whole; timestamps and intervals are moved here one by one, and those that
// leave the tick range are dropped instead of being held at its edge.
int BuiltinShift(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "Shift", 2, v, error))
        return 0;
    CPar* var = v[0];
    if (!Is(var, PAR_TIMESTAMPS) && !Is(var, PAR_INTERVALS) && !Is(var, PAR_CONTINUOUS))
        return Fail(error, "Shift: incorrect first parameter type.\nFirst parameter should be a document variable.");
    if (!IsNumber(v[1]))
        return Fail(error, "Shift: incorrect second parameter type.\nSecond parameter should be a number.");
    CPar* made = MakeResult(parser, "shift_result", var->m_Type, var);
    if (var->m_Type == PAR_CONTINUOUS) {
        made->ShiftContinuous(var, v[1]->m_Value);
        return ReturnVariable(result, made);
    }
    // Held in 64 bits so that the additions below cannot overflow an int. A tick of 2147483000
    // moved by 1000 gives 2147484000, which can then be seen to lie past INT32_MAX and be dropped.
    const long long d = Ticks(var, v[1]->m_Value);
    const bool intervals = var->m_Type == PAR_INTERVALS;
    for (size_t i = 0; i < var->m_Timestamps.size(); ++i) {
        const long long start = var->m_Timestamps[i] + d;
        // Kept ticks lie between 1 and INT32_MAX. With a shift of -500, a timestamp at 500 lands
        // on 0 and is dropped, while one at 501 becomes 1.
        if (start <= 0 || start > INT32_MAX)
            continue;
        if (intervals) {
            // A start without an end has no interval to move. The loop can stop here, because the
            // later starts have no end either.
            if (i >= var->m_Ends.size())
                break;
            const long long end = var->m_Ends[i] + d;
            // Tested before anything is appended, so an interval whose end leaves the range is
            // dropped whole. Appending the start first would leave the two lists of the result
            // with different lengths.
            if (end > INT32_MAX)
                continue;
            made->m_Ends.push_back(static_cast<int32_t>(end));
        }
        made->m_Timestamps.push_back(static_cast<int32_t>(start));
    }
    return ReturnVariable(result, made);
}

int BuiltinStartOfInterval(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CPar* ints = nullptr;
    if (!OneVariable(parser, args, "StartOfInterval", PAR_INTERVALS, "Interval event is expected", &ints, error))
        return 0;
    CPar* made = MakeResult(parser, "startres", PAR_TIMESTAMPS, ints);
    // The starts can be copied as raw ticks because the result was made with the frequency of the
    // same interval variable.
    made->m_Timestamps = ints->m_Timestamps;
    return ReturnVariable(result, made);
}

int BuiltinEndOfInterval(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CPar* ints = nullptr;
    if (!OneVariable(parser, args, "EndOfInterval", PAR_INTERVALS, "Interval event is expected", &ints, error))
        return 0;
    CPar* made = MakeResult(parser, "endres", PAR_TIMESTAMPS, ints);
    // Works as in StartOfInterval, with the list of ends. The number of timestamps therefore
    // follows m_Ends.
    made->m_Timestamps = ints->m_Ends;
    return ReturnVariable(result, made);
}

// Puts one interval around each timestamp t, from t + Min to t + Max. The whole list is tested for
// overlap before the result is made, so a refused call has nothing to release.
int BuiltinMakeIntervals(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "MakeIntervals", 3, v, error))
        return 0;
    CPar* var = v[0];
    if (!Is(var, PAR_TIMESTAMPS))
        return Fail(error, "MakeIntervals: incorrect first parameter.");
    if (!IsNumber(v[1]) || !IsNumber(v[2]))
        return Fail(error, "MakeIntervals: incorrect last 2 parameters.");
    if (v[1]->m_Value > v[2]->m_Value)
        return Fail(error, "MakeIntervals: invalid Min, Max. Max should be >= Min.");
    const long long lo = Ticks(var, v[1]->m_Value);
    const long long hi = Ticks(var, v[2]->m_Value);
    const std::vector<int32_t>& ts = var->m_Timestamps;
    for (size_t i = 1; i < ts.size(); ++i) {
        // Compares the start of this interval with the end of the previous one; touching is
        // allowed. For timestamps 100 and 200 with bounds of -50 and 50 ticks, 150 against 150
        // passes, but an upper bound of 60 gives 150 < 160 and the call fails. The bounds are
        // 64-bit, so the sums cannot wrap.
        if (ts[i] + lo < ts[i - 1] + hi) {
            // Needed for the message alone, and worked out once because the function returns right
            // after it. Reading ts[1] is fine here: the outer loop starts at 1, so at least two
            // timestamps exist.
            long long minIsi = static_cast<long long>(ts[1]) - ts[0];
            for (size_t k = 2; k < ts.size(); ++k)
                minIsi = std::min(minIsi, static_cast<long long>(ts[k]) - ts[k - 1]);
            // Dividing the smallest gap by the frequency gives seconds, the unit in which the
            // script wrote Min and Max. A gap of 100 ticks at a frequency of 1000 is shown as
            // 0.100000.
            return Fail(error, FormatString("Intervals overlap. Unable to create new interval variable.\nMake sure that "
                                      "Min, Max and Max-Min are less than minimum ISI = %.6f",
                                      static_cast<double>(minIsi) / var->m_Value));
        }
    }
    CPar* made = MakeResult(parser, "intresult", PAR_INTERVALS, var);
    for (int32_t t : ts) {
        const long long start = t + lo;
        const long long end = t + hi;
        // With Min not above Max, the start is the lower end of the pair and the end the upper
        // one, so testing each against its own limit is enough before the casts. An interval that
        // does not fit is left out whole. Negative starts are kept, where Shift would drop them.
        if (start < INT32_MIN || end > INT32_MAX)
            continue;
        made->m_Timestamps.push_back(static_cast<int32_t>(start));
        made->m_Ends.push_back(static_cast<int32_t>(end));
    }
    return ReturnVariable(result, made);
}

int BuiltinIntAnd(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "IntAnd", 2, v, error, true))
        return 0;
    if (!Is(v[0], PAR_INTERVALS) || !Is(v[1], PAR_INTERVALS))
        return Fail(error, "IntAnd: incorrect parameters.");
    // IntAnd, IntSize, IntFind, IntOpposite and IntOr all name their result "intop", so a script
    // that calls GetName cannot tell from it which operation made the variable.
    CPar* made = MakeResult(parser, "intop", PAR_INTERVALS, v[1]);
    VarIntAnd(v[0], v[1], made);
    return ReturnVariable(result, made);
}

int BuiltinIntSize(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "IntSize", 3, v, error))
        return 0;
    CPar* ints = v[0];
    if (!Is(ints, PAR_INTERVALS) || !IsNumber(v[1]) || !IsNumber(v[2]))
        return Fail(error, "IntSize: incorrect parameters.");
    CPar* made = MakeResult(parser, "intop", PAR_INTERVALS, ints);
    // Only complete pairs are looked at; a surplus entry in either list is ignored instead of
    // being read past the end of the other.
    const size_t n = std::min(ints->m_Timestamps.size(), ints->m_Ends.size());
    for (size_t i = 0; i < n; ++i) {
        // Widened before the subtraction, since the distance between two 32-bit ticks may not fit
        // into 32 bits. Dividing by the frequency gives the length in seconds, to match the
        // script's limits.
        const double length =
            static_cast<double>(static_cast<long long>(ints->m_Ends[i]) - ints->m_Timestamps[i]) / ints->m_Value;
        // Both limits are included. At a frequency of 1000 the interval 500 to 1500 is 1.0 long
        // and is kept for limits 1 and 2. If the first limit is above the second nothing can
        // match, and the result is empty without an error.
        if (v[1]->m_Value <= length && length <= v[2]->m_Value) {
            made->m_Timestamps.push_back(ints->m_Timestamps[i]);
            made->m_Ends.push_back(ints->m_Ends[i]);
        }
    }
    return ReturnVariable(result, made);
}

// Keeps the intervals that contain at least one timestamp of the second argument. Each is answered
// by one search from its start, so an interval is added once however many timestamps lie inside
// it.
int BuiltinIntFind(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "IntFind", 2, v, error))
        return 0;
    CPar* ints = v[0];
    CPar* var = v[1];
    if (!Is(ints, PAR_INTERVALS) || !Is(var, PAR_TIMESTAMPS))
        return Fail(error, "IntFind: incorrect parameters.");
    CPar* made = MakeResult(parser, "intop", PAR_INTERVALS, ints);
    const std::vector<int32_t>& ts = var->m_Timestamps;
    const size_t n = std::min(ints->m_Timestamps.size(), ints->m_Ends.size());
    // Index where the last search ended, given to the next one as its starting hint. It is updated
    // only from a position inside the list, so it stays a valid index after an interval that lies
    // past the last timestamp.
    int hint = 0;
    // An empty timestamp list ends the loop at once: no interval can contain anything, and the
    // search is not called on an empty array.
    for (size_t i = 0; i < n && !ts.empty(); ++i) {
        const int start = ints->m_Timestamps[i];
        const int end = ints->m_Ends[i];
        // A reversed interval contains nothing. Leaving before the search also keeps it from
        // moving the hint.
        if (end < start)
            continue;
        // The first timestamp at or after the start, inside when not past the end.
        const int k = FindFirstAtOrAfter(ts.data(), static_cast<int>(ts.size()), start, hint);
        if (k < static_cast<int>(ts.size())) {
            hint = k;
            // For timestamps 100, 250 and 400, the interval 200 to 300 finds 250 and is kept. The
            // interval 260 to 390 finds 400, which is past its end, so it is left out.
            if (ts[static_cast<size_t>(k)] <= end) {
                made->m_Timestamps.push_back(start);
                made->m_Ends.push_back(end);
            }
        }
    }
    return ReturnVariable(result, made);
}

int BuiltinJoin(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "Join", 2, v, error))
        return 0;
    const bool timestamps = Is(v[0], PAR_TIMESTAMPS) && Is(v[1], PAR_TIMESTAMPS);
    // Both arguments must be of the same kind, either two timestamp variables or two continuous
    // ones. A mix is refused.
    if (!timestamps && !(Is(v[0], PAR_CONTINUOUS) && Is(v[1], PAR_CONTINUOUS)))
        return Fail(error, "Join: incorrect parameter types.");
    CPar* made = MakeResult(parser, "joinresult", timestamps ? PAR_TIMESTAMPS : PAR_CONTINUOUS, v[1]);
    if (timestamps) {
        VarJoin(v[0], v[1], made);
        // The joined variable counts as a neuron when both sources are neurons; one plain event
        // among them makes it an event.
        made->m_IsNeuron = v[0]->m_IsNeuron && v[1]->m_IsNeuron ? 1 : 0;
        return ReturnVariable(result, made);
    }
    std::string problem;
    if (!made->JoinContinuous(v[1], v[0], problem)) {
        // The result is already registered with the parser, so it is released before the error is
        // reported. Otherwise the unfinished variable would stay among the temporaries.
        parser->ReleaseTemporary(made);
        return Fail(error, problem);
    }
    return ReturnVariable(result, made);
}

int BuiltinIntervalFilter(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "IntervalFilter", 2, v, error))
        return 0;
    CPar* var = v[0];
    if (!Is(var, PAR_TIMESTAMPS) && !Is(var, PAR_CONTINUOUS))
        return Fail(error, "IntervalFilter: incorrect first parameter.Event or Continuous Variable is expected");
    if (!Is(v[1], PAR_INTERVALS))
        return Fail(error, "IntervalFilter: incorrect second parameter.Interval variable is expected");
    CPar* made = MakeResult(parser, "filterresult", var->m_Type, v[1]);
    if (var->m_Type == PAR_TIMESTAMPS) {
        VarIntervalFilter(var, v[1], made);
        return ReturnVariable(result, made);
    }
    // Filtering a continuous variable may throw. Catching it here turns the exception into an
    // ordinary script error and gives a place to release the half-made result.
    try {
        made->FilterContinuous(var, v[1]);
    } catch (const std::exception& e) {
        parser->ReleaseTemporary(made);
        // The exception's text is cut to 255 characters; the fixed words in front come on top of
        // that.
        return Fail(error, "Unable to filter continuous variable: " + std::string(e.what()).substr(0, 255));
    } catch (...) {
        // Catches what does not derive from std::exception, which has no text to show but needs
        // the same cleanup.
        parser->ReleaseTemporary(made);
        return Fail(error, "Unable to filter continuous variable: unknown exception");
    }
    return ReturnVariable(result, made);
}

namespace {

using IntervalPick = int (*)(const CPar*, const CPar*, CPar*);
// Common body of FirstInInterval and LastInInterval; the pick function decides which timestamp of
// an interval is taken. The result is called "filterresult", the same name that IntervalFilter
// gives to its own.
int PickInIntervals(CNParser* parser, CPar* args, const char* name, IntervalPick pick, CPar** result,
                    std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, name, 2, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS))
        return Fail(error, FormatString("%s: incorrect first parameter.Event is expected", name));
    if (!Is(v[1], PAR_INTERVALS))
        return Fail(error, FormatString("%s: incorrect second parameter.Interval variable is expected", name));
    CPar* made = MakeResult(parser, "filterresult", PAR_TIMESTAMPS, v[1]);
    pick(v[0], v[1], made);
    return ReturnVariable(result, made);
}

using IntervalMaker = int (*)(const CPar*, const CPar*, double, double, CPar*);
// Common body of MakeIntFromStart and MakeIntFromEnd. The first two arguments are timestamp
// variables, and the two numbers go to the operation in script order and unconverted.
int MakeFromStartsAndEnds(CNParser* parser, CPar* args, const char* name, const char* resultName,
                          IntervalMaker make, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, name, 4, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS) || !Is(v[1], PAR_TIMESTAMPS))
        return Fail(error, FormatString("%s: incorrect first 2 parameters.", name));
    if (!IsNumber(v[2]) || !IsNumber(v[3]))
        return Fail(error, FormatString("%s: incorrect last 2 parameters.", name));
    CPar* made = MakeResult(parser, resultName, PAR_INTERVALS, v[1]);
    // What the operation made stands, also when it stopped early.
    make(v[0], v[1], v[2]->m_Value, v[3]->m_Value, made);
    return ReturnVariable(result, made);
}

} // namespace

int BuiltinFirstInInterval(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return PickInIntervals(parser, args, "FirstInInterval", VarFirstInInterval, result, error);
}

int BuiltinLastInInterval(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return PickInIntervals(parser, args, "LastInInterval", VarLastInInterval, result, error);
}

int BuiltinMakeIntFromStart(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return MakeFromStartsAndEnds(parser, args, "MakeIntFromStart", "ifsres", VarMakeIntFromStart, result, error);
}

int BuiltinMakeIntFromEnd(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return MakeFromStartsAndEnds(parser, args, "MakeIntFromEnd", "miferes", VarMakeIntFromEnd, result, error);
}

namespace {

// One number of a trial list as "%ld" reads it: blanks, a sign, digits, the
// rest ignored; held inside the int range.
bool ReadTrialNumber(const std::string& text, int* out)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    // Takes at most one sign and steps past it, so "+-5" finds no digit next and does not read.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // At least one digit is required, and *out is left alone when there is none. After the digits
    // anything may follow: "12abc" reads as 12.
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    long long value = 0;
    // The cap at 2^40 keeps the next multiplication by ten far inside 64 bits however many digits
    // follow. It lies well above the int range, so a capped value still ends at the int limit in
    // the clamp below.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 40);
    value = negative ? -value : value;
    *out = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    return true;
}

// The trial list as (from, to) pairs; false when an item does not read.
bool ParseTrialList(const std::string& list, std::vector<int>& ranges)
{
    // A single number is stored as a range of itself, so the caller deals with pairs alone:
    // "1-3,7" gives 1, 3, 7, 7. On failure ranges may already hold the earlier items, and the
    // caller must not use it.
    size_t from = 0;
    // The last item sets from to size + 1, which ends the loop. The <= lets an empty list take one
    // pass, skip its empty item and return true with no ranges.
    while (from <= list.size()) {
        size_t comma = list.find(',', from);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string item = list.substr(from, comma - from);
        from = comma + 1;
        // Doubled, leading and trailing commas are allowed; "1,,2" reads like "1,2".
        if (item.empty())
            continue;
        // The item is split at its first dash, and both sides must read as numbers, so "3-" is
        // refused.
        const size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        if (dash == std::string::npos) {
            if (!ReadTrialNumber(item, &first))
                return false;
            last = first;
        } else if (!ReadTrialNumber(item.substr(0, dash), &first) || !ReadTrialNumber(item.substr(dash + 1), &last)) {
            return false;
        }
        ranges.push_back(first);
        ranges.push_back(last);
    }
    return true;
}

} // namespace

int BuiltinSelectTrials(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "SelectTrials", 2, v, error))
        return 0;
    if (!Is(v[0], PAR_TIMESTAMPS) && !Is(v[0], PAR_INTERVALS))
        return Fail(error, "SelectTrials: incorrect first parameter.Event or Interval is expected");
    if (!Is(v[1], PAR_TEXT))
        return Fail(error, "SelectTrials: incorrect second parameter.String is expected");
    std::vector<int> ranges;
    if (!ParseTrialList(v[1]->m_Text, ranges))
        return Fail(error, "Unable to convert Trial list to number");
    CPar* made = MakeResult(parser, "seltrials", v[0]->m_Type, v[0]);
    // The count passed is that of the numbers, not of the pairs: "1-3,7" passes 4. With no ranges
    // the operation is not called, and the script gets an empty variable instead of an error.
    if (!ranges.empty())
        VarSelectTrials(v[0], ranges.data(), static_cast<int>(ranges.size()), made);
    return ReturnVariable(result, made);
}

int BuiltinIntOpposite(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "IntOpposite", 2, v, error, true))
        return 0;
    if (!IsNumber(v[0]) || !Is(v[1], PAR_INTERVALS))
        return Fail(error, "IntOpposite: incorrect parameters.");
    CQelDoc* doc = Document(parser, v[0]);
    // A script holds a document as a number, which is why the first argument is checked with
    // IsNumber. The number may not lead to a document, so the pointer has to be tested before use.
    if (!doc)
        return Fail(error, "IntOpposite: document is not valid.\n");
    CPar* made = MakeResult(parser, "intop", PAR_INTERVALS, v[1]);
    // An interval variable does not say where the recording begins and ends, so the document's
    // first and last ticks are passed along as the outer limits.
    VarIntOpposite(v[1], doc->m_StartTick, doc->m_EndTick, made);
    return ReturnVariable(result, made);
}

int BuiltinIntOr(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!ReadArgs(args, "IntOr", 3, v, error))
        return 0;
    if (!Is(v[1], PAR_INTERVALS) || !Is(v[2], PAR_INTERVALS))
        return Fail(error, "IntOr: incorrect parameters.");
    if (!IsNumber(v[0]))
        return Fail(error, "IntOr: incorrect first parameter type.\nNumber is expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, "IntOr: document is not valid.\n");
    CPar* made = MakeResult(parser, "intop", PAR_INTERVALS, v[2]);
    // The document is needed for the same reason as in IntOpposite: its start and end ticks go to
    // the operation with the two variables.
    VarIntOr(v[1], v[2], doc->m_StartTick, doc->m_EndTick, made);
    return ReturnVariable(result, made);
}

int BuiltinPositionSpeed(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const char* name = "PositionSpeed";
    if (ArgCount(args) != 4)
        return ReportArgCountError(name, 4, ArgCount(args), error);
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    // The first two arguments must be continuous variables and the last two numbers. The loop
    // index starts at 0, while the position in the message counts from 1.
    for (int i = 0; i < 4; ++i) {
        const bool continuous = i < 2;
        if (types[static_cast<size_t>(i)] != (continuous ? PAR_CONTINUOUS : PAR_NUMBER))
            return ReportArgTypeError(name, i + 1, continuous ? "Continuous document variable" : "Numeric", error);
    }
    CPar* made = MakeResult(parser, "PosiitonSpeedResult", PAR_CONTINUOUS, v[0]);
    std::string problem;
    // Failure shows only once the work has begun, so the result already exists. It is released
    // before the operation's own text is passed on as the error.
    if (!made->MakePositionSpeed(v[0], v[1], v[2]->m_Value, v[3]->m_Value, problem)) {
        parser->ReleaseTemporary(made);
        return Fail(error, problem);
    }
    return ReturnVariable(result, made);
}

// Takes a document, the name of a marker variable and a query, and returns the timestamps whose
// field values match the query. The marker is looked up by name inside the document, not passed as
// a variable.
int BuiltinMarkerExtract(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "MarkerExtract: incorrect number of parameters.\nMarkerExtract requires 3 parameters.");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (!Is(v[2], PAR_TEXT))
        return Fail(error, "MarkerExtract: incorrect third parameter type.String is expected.");
    if (!Is(v[1], PAR_TEXT))
        return Fail(error, "MarkerExtract: incorrect second parameter type.String is expected.");
    if (!IsNumber(v[0]))
        return Fail(error, "MarkerExtract: incorrect first parameter type. Reference to a document is expected.\n");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, "MarkerExtract: document is not valid.\n");
    const CPar* marker = doc->FindVariable(v[1]->m_Text);
    if (!marker)
        return Fail(error, "MarkerExtract: invalid marker name.\n");
    if (marker->m_SubValues.empty())
        return Fail(error, "MarkerExtract: marker has no fields.\n");
    CMarkerQuery query;
    std::string problem;
    // The query is parsed once, ahead of the loop, so a malformed one is reported before any
    // result is made.
    if (!ParseMarkerQuery(v[2]->m_Text, query, problem))
        return Fail(error, problem);
    // Stands for a field that has no string at some timestamp. The list below keeps pointers to
    // it, so it must outlive the loop.
    static const std::string kNoValue;
    std::vector<int32_t> taken;
    // One pointer for each marker field, refilled for each timestamp. Pointing at the strings
    // avoids copying every field value just to test it.
    std::vector<const std::string*> fields(marker->m_SubValues.size());
    for (size_t i = 0; i < marker->m_Timestamps.size(); ++i) {
        for (size_t j = 0; j < fields.size(); ++j) {
            const CPar* field = marker->m_SubValues[j];
            // String i of a field belongs to timestamp i. A field that is null or has fewer
            // strings than there are timestamps counts as empty there, so the query still sees one
            // value per field.
            fields[j] = field && i < field->m_Strings.size() ? &field->m_Strings[i] : &kNoValue;
        }
        if (MatchesMarkerQuery(query, fields))
            taken.push_back(marker->m_Timestamps[i]);
    }
    // Built by hand instead of through MakeResult because the frequency comes from the document,
    // not from a variable argument.
    CPar* made = new CPar("extracted", PAR_TIMESTAMPS);
    made->m_Value = doc->m_TimestampFrequency;
    made->m_Timestamps = std::move(taken);
    parser->AddTemporary(made);
    return ReturnVariable(result, made);
}
