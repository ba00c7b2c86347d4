// Built-ins that read what a variable is: its name and sizes.

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "scripting/Builtins.h"
#include "scripting/NParser.h"

using namespace builtin;

namespace {

// The one argument, reference followed; null after the count text.
CPar* OneArgument(CPar* args, const char* name, std::string* error)
{
    // Fail writes the message, and its return value is dropped because this function answers with
    // a pointer. Callers turn the null into a 0 and add no text of their own.
    if (ArgCount(args) != 1) {
        Fail(error, std::string(name) + ": incorrect number of parameters.\n" + name + " requires 1 parameter.");
        return nullptr;
    }
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    return values[0];
}

// The tick of a time argument at the variable's frequency; false with the
// message when it is no time of a document (the variable is then unchanged).
bool TimeArgument(const CPar& var, double seconds, const char* name, const char* which, int32_t& tick,
                  std::string* error)
{
    // tick can be relied on only after a true result. Callers convert their times before they
    // touch the variable, so a refused time leaves it as it was.
    if (TimeToTick(seconds, var.m_Value, tick))
        return true;
    Fail(error, FormatString("%s: incorrect %s parameter value.\n%s", name, which,
                             TimeOutOfRangeText(seconds, var.m_Value).c_str()));
    return false;
}

} // namespace

int BuiltinGetName(CNParser*, CPar* args, CPar** result, std::string* error)
{
    CPar* value = OneArgument(args, "GetName", error);
    // A variable of any type is accepted. For a temporary this is the name its built-in chose, for
    // example "newevent" after NewEvent.
    return value ? Text(result, value->m_Name) : 0;
}

int BuiltinGetSpikeCount(CNParser*, CPar* args, CPar** result, std::string* error)
{
    CPar* var = OneArgument(args, "GetSpikeCount", error);
    if (!var)
        return 0;
    if (var->m_Type != PAR_TIMESTAMPS && var->m_Type != PAR_WAVEFORMS && var->m_Type != PAR_INTERVALS &&
        var->m_Type != PAR_CONTINUOUS)
        return Fail(error, "GetSpikeCount: incorrect parameter type.\n");
    // What is counted depends on the type: for an interval variable it is the number of intervals,
    // and for a continuous one the number of fragments, not of samples.
    return Number(result, static_cast<double>(var->m_Timestamps.size()));
}

int BuiltinGetContNumDataPoints(CNParser*, CPar* args, CPar** result, std::string* error)
{
    CPar* var = OneArgument(args, "GetContNumDataPoints", error);
    if (!var)
        return 0;
    if (var->m_Type != PAR_CONTINUOUS)
        return Fail(error, "GetContNumDataPoints: incorrect parameter type.\n");
    // Counts samples, where GetSpikeCount counts fragments. A continuous variable with two
    // fragments of 100 samples each gives 200 here and 2 there.
    return Number(result, static_cast<double>(var->m_Samples.size()));
}

int BuiltinIsSelected(CNParser*, CPar* args, CPar** result, std::string* error)
{
    CPar* var = OneArgument(args, "IsSelected", error);
    if (!var)
        return 0;
    // Population vectors are accepted here though GetSpikeCount refuses them: they can be selected
    // but are not counted by timestamps.
    if (var->m_Type != PAR_TIMESTAMPS && var->m_Type != PAR_WAVEFORMS && var->m_Type != PAR_INTERVALS &&
        var->m_Type != PAR_POPVECTOR && var->m_Type != PAR_CONTINUOUS)
        return Fail(error, "IsSelected: incorrect parameter type.\n");
    return Number(result, var->m_Selected);
}

namespace {

// A document's variable was changed: the document has an edit to save, and
// closing it asks about it.
void MarkOwnerModified(CNParser* parser, const CPar* var)
{
    if (!parser || !var)
        return;
    IScriptHost& host = parser->GetHost();
    uint32_t doc = 0;
    uint32_t id = 0;
    // A variable that no document holds, such as a fresh temporary, is not located, and then there
    // is nothing to mark. The id is filled in by the call but not needed.
    if (host.LocateDocVariable(var, &doc, &id))
        if (CQelDoc* owner = host.GetDocument(doc))
            owner->SetModified(1);
}

} // namespace

int BuiltinSetContVarDigitizingRate(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const char* name = "SetContVarDigitizingRate";
    if (ArgCount(args) != 2)
        return ReportArgCountError(name, 2, ArgCount(args), error);
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (types[0] != PAR_CONTINUOUS)
        return ReportArgTypeError(name, 1, "Continuous document variable", error);
    if (types[1] != PAR_NUMBER)
        return ReportArgTypeError(name, 2, "Numeric", error);
    // The negated comparison refuses NaN along with zero and negative rates.
    if (!(v[1]->m_Value > 0.0))
        return Fail(error, "Invalid digitizing rate: positive value is expected");
    v[0]->SetSamplingRate(v[1]->m_Value);
    // Marked after the change, so a call refused by one of the checks above does not make the
    // document look edited.
    MarkOwnerModified(parser, v[0]);
    return Number(result, 0.0);
}

// Appending to a variable that a script built or a document holds.

int BuiltinAddTimestamp(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "AddTimestamp: incorrect number of parameters.\nAddTimestamp requires 2 parameters.");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (v[1]->m_Type != PAR_NUMBER)
        return Fail(error, "AddTimestamp: incorrect second parameter type.\nNumber is expected");
    if (v[0]->m_Type != PAR_TIMESTAMPS)
        return Fail(error, "AddTimestamp: incorrect first parameter type.\nEvent or Neuron is expected");
    int32_t tick = 0;
    // The time is converted to a tick before the list is touched; on failure the message is
    // already written, so a bare 0 is enough.
    if (!TimeArgument(*v[0], v[1]->m_Value, "AddTimestamp", "second", tick, error))
        return 0;
    v[0]->m_Timestamps.push_back(tick);
    MarkOwnerModified(parser, v[0]);
    return Number(result, 0.0);
}

int BuiltinAddInterval(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "AddInterval: incorrect number of parameters.\nAddInterval requires 3 parameters.");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (v[1]->m_Type != PAR_NUMBER)
        return Fail(error, "AddInterval: incorrect second parameter type.\nNumber is expected");
    if (v[2]->m_Type != PAR_NUMBER)
        return Fail(error, "AddInterval: incorrect third parameter type.\nNumber is expected");
    CPar* var = v[0];
    if (var->m_Type != PAR_INTERVALS)
        return Fail(error, "AddInterval: incorrect first parameter type.\nInterval variable is expected");
    int32_t start = 0;
    int32_t end = 0;
    // Both times are converted before the variable is changed. The second conversion is skipped
    // when the first one fails, so its message is not overwritten.
    if (!TimeArgument(*var, v[1]->m_Value, "AddInterval", "second", start, error) ||
        !TimeArgument(*var, v[2]->m_Value, "AddInterval", "third", end, error))
        return 0;
    // Only the last interval is compared, and touching it is allowed: after one that ends at 200,
    // a start of 200 is accepted and 199 is refused. The test for an empty list must come first,
    // because back() needs an element.
    if (!var->m_Ends.empty() && start < var->m_Ends.back())
        return Fail(error, "AddInterval: Unable to add an interval that overlaps\nwith the previous interval");
    // The two lists stay paired even when a damaged variable had more starts.
    var->m_Timestamps.resize(var->m_Ends.size());
    var->m_Timestamps.push_back(start);
    var->m_Ends.push_back(end);
    MarkOwnerModified(parser, var);
    return Number(result, 0.0);
}

// Each call adds a fragment of its own that holds a single sample. Three lists grow together:
// m_Timestamps gets the time, m_Ends the sample indices and m_Samples the raw value.
int BuiltinAddContValue(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "AddContValue: incorrect number of parameters.\nAddContValue requires 3 parameters.");
    std::vector<CPar*> v;
    std::vector<int> types;
    GetScriptArgs(args, v, types);
    if (v[1]->m_Type != PAR_NUMBER)
        return Fail(error, "AddContValue: incorrect second parameter type.\nNumber is expected");
    if (v[2]->m_Type != PAR_NUMBER)
        return Fail(error, "AddContValue: incorrect third parameter type.\nNumber is expected");
    CPar* var = v[0];
    if (var->m_Type != PAR_CONTINUOUS)
        return Fail(error, "AddContValue: incorrect first parameter type.\nContinuous variable is expected");
    int32_t tick = 0;
    if (!TimeArgument(*var, v[1]->m_Value, "AddContValue", "second", tick, error))
        return 0;
    const size_t fragments = var->m_Timestamps.size();
    const size_t samples = var->m_Samples.size();
    // The new total, samples + 1, is stored as a 32-bit index below and has to fit.
    if (samples >= static_cast<size_t>(INT32_MAX))
        return Fail(error, "AddContValue: incorrect state of continuous variable.");
    // m_Ends holds the first sample index of each fragment and may carry one closing entry with
    // the total. That entry becomes the start of the new fragment; if it is missing, the start is
    // appended. With two fragments and five samples, {0, 3, 5} turns into {0, 3, 5, 6}, and an
    // empty variable gets {0, 1}. Other lengths cannot be matched to the fragments and are refused
    // before anything changes.
    if (var->m_Ends.size() == fragments + 1)
        var->m_Ends.back() = static_cast<int32_t>(samples);
    else if (var->m_Ends.size() == fragments)
        var->m_Ends.push_back(static_cast<int32_t>(samples));
    else
        return Fail(error, "AddContValue: incorrect state of continuous variable.");
    var->m_Ends.push_back(static_cast<int32_t>(samples + 1));
    var->m_Timestamps.push_back(tick);
    // A value outside what the gain covers is held at the nearest end of the 16-bit range.
    const double raw = std::trunc(var->MVToRaw(v[2]->m_Value));
    // NaN is replaced by 0 first, because clamp would hand it through and converting it to an
    // integer is undefined. A raw value of 40000 is stored as 32767.
    var->m_Samples.push_back(static_cast<int16_t>(std::isnan(raw) ? 0.0 : std::clamp(raw, -32768.0, 32767.0)));
    MarkOwnerModified(parser, var);
    return Number(result, 0.0);
}

// New variables with the document's timestamp frequency, held by the parser
// until a script assigns them to a document member.

namespace {

// The count and the numbers of a making built-in; false after the text.
// values gets the arguments in script order.
bool MakingArgs(CPar* args, const char* name, int expected, std::vector<CPar*>& values,
                    std::string* error)
{
    if (ArgCount(args) != expected) {
        Fail(error, std::string(name) + ": incorrect number of parameters.\n" + name + " requires " +
                        std::to_string(expected) + " parameters.");
        return false;
    }
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    // The document reference is a number too, so one test covers every argument. After it, callers
    // may read m_Value without a further check.
    for (const CPar* value : values) {
        if (!value || value->m_Type != PAR_NUMBER) {
            Fail(error, std::string(name) + ": incorrect parameter type(s).\nNumbers are expected");
            return false;
        }
    }
    return true;
}

CPar* NewTemporary(CNParser* parser, const char* name, ParType type, const CQelDoc& doc)
{
    CPar* made = new CPar(name, type);
    // There is no source variable to take the frequency from, so it comes from the document. Ticks
    // written into the new variable are then in the document's own units.
    made->m_Value = doc.m_TimestampFrequency;
    parser->AddTemporary(made);
    return made;
}

} // namespace

int BuiltinNewEvent(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!MakingArgs(args, "NewEvent", 2, v, error))
        return 0;
    const double count = std::trunc(v[1]->m_Value);
    // The limits are tested on the double, before it becomes a size: NaN, negative and oversized
    // counts are refused while they can still be recognised. A value of 2.9 was cut to 2 above.
    if (!(count >= 0.0) || count > INT32_MAX)
        return Fail(error, "NewEvent: incorrect second parameter value.\nNonnegative value is expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, "NewEvent: document is not valid.\n");
    CPar* made = NewTemporary(parser, "newevent", PAR_TIMESTAMPS, *doc);
    // The new event is filled with ticks that rise by one: a count of 5 gives 0, 1, 2, 3, 4.
    made->m_Timestamps.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < made->m_Timestamps.size(); ++i)
        made->m_Timestamps[i] = static_cast<int32_t>(i);
    return Reference(result, made);
}

int BuiltinNewIntEvent(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!MakingArgs(args, "NewIntEvent", 2, v, error))
        return 0;
    // The limit tested next follows from the last interval, which ends at 20 * (count - 1) + 10.
    // The largest count allowed is 107374182, whose last end is 2147483630; one more would end at
    // 2147483650, past INT32_MAX.
    const double count = std::trunc(v[1]->m_Value);
    // Every interval must end inside the tick range.
    if (!(count >= 0.0) || count > (INT32_MAX - 10) / 20 + 1)
        return Fail(error, "NewIntEvent: incorrect parameter value.\nNonnegative value is expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, "NewIntEvent: document is not valid.\n");
    CPar* made = NewTemporary(parser, "newintevent", PAR_INTERVALS, *doc);
    const size_t n = static_cast<size_t>(count);
    made->m_Timestamps.resize(n);
    made->m_Ends.resize(n);
    // Intervals of 10 ticks with gaps of 10 between them: a count of 3 gives 0 to 10, 20 to 30 and
    // 40 to 50.
    for (size_t i = 0; i < n; ++i) {
        made->m_Timestamps[i] = static_cast<int32_t>(20 * i);
        made->m_Ends[i] = static_cast<int32_t>(20 * i + 10);
    }
    return Reference(result, made);
}

int BuiltinNewContVar(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!MakingArgs(args, "NewContVar", 4, v, error))
        return 0;
    if (!(v[1]->m_Value >= 0.0))
        return Fail(error, "NewContVar: incorrect second parameter value (frequency).\nNonnegative value is expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, "NewContVar: document is not valid.\n");
    const double ymin = v[2]->m_Value;
    const double ymax = v[3]->m_Value;
    // Equal limits would give a scale step of zero and reversed ones a negative step. NaN in
    // either limit is refused as well.
    if (!(ymin < ymax))
        return Fail(error, "NewContVar: incorrect ymin/ymax values.\nymax should be greater than ymin");
    CPar* made = NewTemporary(parser, "newcont", PAR_CONTINUOUS, *doc);
    made->SetSamplingRate(v[1]->m_Value);
    // Spreads the 65536 values of a 16-bit sample over the range. For limits 0 and 10 the step is
    // about 0.00015 and the offset 10 - 5 = 5, so raw -32768 stands for 0 and raw 32767 for one
    // step below 10.
    made->m_ADFactor = (ymax - ymin) / 65536.0;
    made->m_MVOffset = ymax - 32768.0 * made->m_ADFactor;
    return Reference(result, made);
}

int BuiltinNewPopVector(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> v;
    if (!MakingArgs(args, "NewPopVector", 2, v, error))
        return 0;
    if (!(std::trunc(v[1]->m_Value) >= 0.0))
        return Fail(error, "NewPopVector: incorrect second parameter value.\nNonnegative value is expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, "NewPopVector: document is not valid.\n");
    // Capped before rounding so that a huge number or infinity still fits into an int. The cap is
    // far from the choices 1 to 4, so it cannot turn into one of them.
    const double kind = std::min(v[1]->m_Value, 1e6);
    const int choice = RoundToNearest(kind);
    CPar* made = NewTemporary(parser, "newpopvector", PAR_POPVECTOR, *doc);
    const std::vector<CPar*>& vars = doc->m_TimestampVars;
    std::vector<double>& values = made->m_Values;
    // One weight for each timestamp variable of the document, zero to begin with. A choice outside
    // 1 to 4 leaves them so, and the script gets a vector of zeros.
    values.assign(vars.size(), 0.0);
    const size_t neurons = std::min(doc->m_Neurons.size(), values.size());
    // Choices 1 and 2 give weight to the leading entries, as many as there are neurons. Choice 1
    // shares a total of 1 between them, so four neurons get 0.25 each, and choice 2 gives each of
    // them 1. The test for zero neurons keeps the division valid.
    if ((choice == 1 || choice == 2) && neurons > 0)
        std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(neurons),
                  choice == 1 ? 1.0 / static_cast<double>(neurons) : 1.0);
    if (choice == 3 || choice == 4) {
        size_t selected = 0;
        for (const CPar* var : doc->m_AllVars)
            if (var->m_Selected == 1 && (var->m_Type == PAR_TIMESTAMPS || var->m_Type == PAR_INTERVALS))
                ++selected;
        // With nothing selected the weights stay at zero and the division by the count is not
        // reached.
        if (selected > 0)
            for (size_t i = 0; i < vars.size(); ++i)
                if (vars[i]->m_Selected == 1)
                    values[i] = choice == 3 ? 1.0 / static_cast<double>(selected) : 1.0;
    }
    return Reference(result, made);
}
