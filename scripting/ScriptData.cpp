// Data values in scripts: document variables in the member form, subscripts,
// shifted timestamps and intervals, temporaries and the built-in call.

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"
#include "scripting/Builtins.h"
#include "scripting/NParser.h"

using builtin::HandleFromNumber;

namespace {

// Tells the five data kinds from numbers, texts, lists and references. Subscripts, assignment to a
// document and IsDataValue all rest on this test, so a new data type has to be added here before
// scripts can use it.
bool IsDataType(int type)
{
    return type == PAR_TIMESTAMPS || type == PAR_WAVEFORMS || type == PAR_INTERVALS || type == PAR_POPVECTOR ||
           type == PAR_CONTINUOUS;
}

std::string Format(const char* format, int value)
{
    // The buffer is fixed at 256 bytes and snprintf cuts off what does not fit, so a longer
    // message would be truncated, not written past the end.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string MissingVariable(const std::string& name)
{
    return "Unable to find variable " + name + " in the document";
}

// A 1-based subscript within 1..count, truncated toward zero.
bool SubscriptInRange(double value, size_t count, size_t* index)
{
    // Truncation comes before the range test: 1.9 gives index 0, while 0.9 becomes 0 and is
    // refused. The condition is written as a negated conjunction so that NaN, which fails both
    // comparisons, is refused too. With count 0 nothing passes. On failure *index is left as it
    // was.
    double t = std::trunc(value);
    if (!(t >= 1.0 && t <= static_cast<double>(count)))
        return false;
    *index = static_cast<size_t>(t) - 1;
    return true;
}

// Seconds to ticks with the variable's own frequency, rounded half up; wide
// enough that no shift or write can overflow.
int64_t SecondsToTicks64(const CPar& var, double seconds)
{
    // m_Value is the number of ticks per second. With 1000, a time of 0.0025 s is about 2.5 ticks.
    // Half up means toward positive infinity: exactly 2.5 gives 3, and -2.5 has floor -3 and
    // remainder 0.5, so it gives -2.
    double ticks = seconds * var.m_Value;
    if (std::isnan(ticks))
        return 0;
    // Below the int64 maximum of about 9.22e18, so the cast is defined, the result can be negated,
    // and any 32-bit tick can still be added to it without overflow.
    constexpr double limit = 4.0e18;
    if (ticks > limit)
        return static_cast<int64_t>(limit);
    if (ticks < -limit)
        return -static_cast<int64_t>(limit);
    double whole = std::floor(ticks);
    return static_cast<int64_t>(whole) + (ticks - whole >= 0.5 ? 1 : 0);
}

// Saturates instead of wrapping. ShiftOp uses it for the end of an interval whose start is still a
// valid time, so such an interval is shortened and not lost.
int32_t ClampTick(int64_t tick)
{
    if (tick > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (tick < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(tick);
}

// A time written into a variable that is no time of a document.
std::string TimeRefused(const CPar& var, double seconds)
{
    return "Invalid right-hand side value in the assignment: " + TimeOutOfRangeText(seconds, var.m_Value);
}

// A stored time is a tick from 0 to 2147483647. ShiftOp drops timestamps, and intervals by their
// start, when the moved tick falls outside this range.
bool FitsTick(int64_t tick)
{
    return tick >= 0 && tick <= std::numeric_limits<int32_t>::max();
}

// Number of samples of a continuous variable.
size_t ContinuousPointCount(const CPar& var)
{
    return var.m_Samples.size();
}

// Time in seconds of sample i of a continuous variable: its fragment's tick
// plus the distance from the fragment's first sample at the sampling rate.
double ContinuousPointTime(const CPar& var, size_t index)
{
    // For a continuous variable m_Timestamps[k] is the tick at which fragment k starts and
    // m_Ends[k] is the index of its first sample. Only fragments present in both arrays count.
    size_t fragments = std::min(var.m_Timestamps.size(), var.m_Ends.size());
    size_t k = 0;
    // Advances to the last fragment whose first sample is not beyond the index. With m_Ends {0,
    // 100} and index 150, k stops at 1. This needs the first-sample indexes to be in ascending
    // order.
    while (k + 1 < fragments && static_cast<size_t>(std::max(0, var.m_Ends[k + 1])) <= index)
        ++k;
    if (fragments == 0)
        return 0.0;
    // m_Value converts the fragment's tick to seconds, while m_Y is the sampling rate. For a
    // fragment that starts at 2 s with first sample 100 and a rate of 1000, sample 150 lies at 2 +
    // 50 / 1000 = 2.05 s. A frequency of zero gives a start of 0, and a rate that is not positive
    // gives the fragment's start for each of its samples.
    double start = var.m_Value != 0.0 ? var.m_Timestamps[k] / var.m_Value : 0.0;
    double offset = static_cast<double>(index) - var.m_Ends[k];
    return var.m_Y > 0.0 ? start + offset / var.m_Y : start;
}

// Linear scaling from the stored 16-bit sample to millivolts; MVToSample is its inverse, apart
// from rounding and clamping.
double RawToMV(const CPar& var, int16_t raw)
{
    return raw * var.m_ADFactor + var.m_MVOffset;
}

int16_t MVToSample(const CPar& var, double mv)
{
    // With factor 0.5 and offset 10, 12.25 mV gives raw 4.5, which is stored as 5 and reads back
    // as 12.5 mV. A factor of zero cannot be inverted, so the sample becomes 0.
    double raw = var.m_ADFactor != 0.0 ? (mv - var.m_MVOffset) / var.m_ADFactor : 0.0;
    if (std::isnan(raw))
        return 0;
    double whole = std::floor(raw);
    double rounded = whole + (raw - whole >= 0.5 ? 1.0 : 0.0);
    // The limits are tested while the value is still a double, because converting a double outside
    // the int16 range is undefined behaviour. Infinite values end up at the limits as well.
    if (rounded > 32767.0)
        return 32767;
    if (rounded < -32768.0)
        return -32768;
    return static_cast<int16_t>(rounded);
}

// Copies the data of a variable of the same type; the name, selection and
// list position of the target stay.
void CopyData(CPar& target, const CPar& source, int timestampVariables)
{
    // The caller makes sure that both variables have the same type, since only the source's type
    // is looked at. Each case takes the scale fields together with the data: ticks without their
    // frequency, or samples without their factor and offset, would change their meaning.
    switch (source.m_Type) {
    case PAR_TIMESTAMPS:
        target.m_Value = source.m_Value;
        target.m_Channel = source.m_Channel;
        target.m_Unit = source.m_Unit;
        target.m_Timestamps = source.m_Timestamps;
        break;
    case PAR_WAVEFORMS:
        target.m_Value = source.m_Value;
        target.m_Y = source.m_Y;
        target.m_ADFactor = source.m_ADFactor;
        target.m_MVOffset = source.m_MVOffset;
        target.m_PointsPerWave = source.m_PointsPerWave;
        target.m_Timestamps = source.m_Timestamps;
        target.m_Samples = source.m_Samples;
        break;
    case PAR_INTERVALS:
        target.m_Value = source.m_Value;
        target.m_Timestamps = source.m_Timestamps;
        target.m_Ends = source.m_Ends;
        break;
    case PAR_POPVECTOR: {
        // A population vector has one weight per timestamp variable of the target document, so the
        // copy is fitted to that count. Two weights {a, b} copied into a document with four such
        // variables become {a, b, 0, 0}; surplus weights are cut off.
        size_t n = static_cast<size_t>(std::max(0, timestampVariables));
        std::vector<double> weights(n, 0.0);
        for (size_t i = 0; i < n && i < source.m_Values.size(); ++i)
            weights[i] = source.m_Values[i];
        target.m_Values = std::move(weights);
        break;
    }
    case PAR_CONTINUOUS:
        target.m_Value = source.m_Value;
        target.m_Y = source.m_Y;
        target.m_ADFactor = source.m_ADFactor;
        target.m_MVOffset = source.m_MVOffset;
        target.m_Timestamps = source.m_Timestamps;
        target.m_Ends = source.m_Ends;
        target.m_Samples = source.m_Samples;
        break;
    default:
        break;
    }
}

} // namespace

// Turns a value into its CPar. An object held by the value itself wins; otherwise the document and
// variable ids are looked up again on each call, so a document closed or a variable removed since
// the value was made gives an error and not a stale pointer. When it returns null the error has
// been reported already, so callers just stop.
CPar* CNParser::ResolveObject(const CScriptValue& value)
{
    if (value.m_Object)
        return value.m_Object.get();
    if (!m_Host.IsDocumentOpen(value.m_DocId)) {
        RunError("Invalid document");
        return nullptr;
    }
    CPar* var = m_Host.GetDocVariable(value.m_DocId, value.m_VarId);
    if (!var)
        RunError(MissingVariable(value.m_Text));
    return var;
}

// Three answers: 1 for data, 0 for a value that is no data, and -1 when the object could not be
// resolved. On -1 ResolveObject has already reported the error, so the caller must not report a
// second one.
int CNParser::IsDataValue(const CScriptValue& value)
{
    if (!value.IsObject())
        return 0;
    CPar* object = ResolveObject(value);
    if (!object)
        return -1;
    return IsDataType(object->m_Type) ? 1 : 0;
}

int CNParser::ResolveDocument(int operand, uint32_t* doc)
{
    // In the member form the operand is the index of a local plus kMemberBase, and that local
    // holds the document's handle as a number. Operand kMemberBase + 3 means the handle in
    // m_Locals[3].
    int local = operand - kMemberBase;
    if (local < 0 || local >= static_cast<int>(m_Locals.size()))
        return RunError("Invalid document");
    const CScriptValue& handle = m_Locals[local].m_Value;
    // The order matters: *doc is filled by HandleFromNumber, and only then can it be asked whether
    // the document is open.
    if (!handle.IsNumber() || !HandleFromNumber(handle.m_Number, doc) || !m_Host.IsDocumentOpen(*doc))
        return RunError("Invalid document");
    return 1;
}

// Quiet lookup: a bad handle, a closed document or an unknown name all give null without a
// run-time error, unlike FindMemberVariable, which reports each of these.
CPar* CNParser::FindDocVariable(double handle, const std::string& name)
{
    uint32_t doc = 0;
    uint32_t varId = 0;
    if (!HandleFromNumber(handle, &doc) || !m_Host.IsDocumentOpen(doc))
        return nullptr;
    return m_Host.FindDocVariable(doc, name, &varId);
}

// Resolves the document first and then the name in it, and hands back both ids along with the
// pointer. Null means that the error is reported and the ids are not to be used.
CPar* CNParser::FindMemberVariable(const Command& command, uint32_t* doc, uint32_t* varId)
{
    if (!ResolveDocument(command.m_Int, doc))
        return nullptr;
    CPar* var = m_Host.FindDocVariable(*doc, command.m_String, varId);
    if (!var)
        RunError(MissingVariable(command.m_String));
    return var;
}

// The lookup here serves to report a missing variable at once and to get the ids. The entry keeps
// the ids and not the pointer, so each later use goes through ResolveObject and finds the variable
// as it is then.
int CNParser::PushMemberVariable(const Command& command)
{
    uint32_t doc = 0;
    uint32_t varId = 0;
    if (!FindMemberVariable(command, &doc, &varId))
        return 0;
    CScriptValue& entry = Push();
    entry.m_Kind = ScriptValueKind::Data;
    entry.m_DocId = doc;
    entry.m_VarId = varId;
    // Stack entries are reused, and ResolveObject prefers m_Object over the ids, so an object left
    // from an earlier value would hide this variable. The name is kept for the message given if
    // the variable is gone later.
    entry.m_Object.reset();
    entry.m_Text = command.m_String;
    return 1;
}

namespace {
// Moves the order epoch on as a write ends, however it ends.
struct CMovedAfter {
    CMovedAfter() = default;
    CMovedAfter(const CMovedAfter&) = delete;
    CMovedAfter& operator=(const CMovedAfter&) = delete;
    ~CMovedAfter() { TimestampsMayHaveMoved(); }
};
} // namespace

int CNParser::AssignToVariable(CScriptValue& target, CScriptValue& entry)
{
    // An entry that refers to a local or global is replaced by the value held there. The result
    // can therefore be the target itself, as in x = x, which is why the cases below compare
    // addresses.
    const CScriptValue& operand = Operand(entry);
    switch (operand.m_Kind) {
    case ScriptValueKind::Number:
        target.SetNumber(operand.m_Number);
        return 1;
    case ScriptValueKind::Text:
        if (&operand != &target)
            target.SetText(operand.m_Text);
        return 1;
    case ScriptValueKind::Data: {
        // A negative answer means that the error was reported while resolving, so only the 0 case
        // adds its own message.
        int data = IsDataValue(operand);
        if (data < 0)
            return 0;
        if (data == 0)
            return RunError("Invalid operand type in the assignment");
        if (&operand != &target) {
            // Copies the ids or the share of the object, not the data: after x = doc.v both name
            // the same document variable, and x[1] = 5 writes into the document. The copy is
            // complete before the target gives up its old value.
            CScriptValue copy = operand;
            target = std::move(copy);
        }
        return 1;
    }
    case ScriptValueKind::Shifted:
        // The stack entry is reused by later pushes: the variable takes a
        // share of the value, which ends when nothing holds it any more (a
        // loop that assigns shifted values keeps only the last one).
        target.m_Kind = ScriptValueKind::Data;
        // From here on the value has kind Data, so a later y = x takes the branch above and shares
        // the same object. The ids are cleared because the object alone identifies it.
        target.m_Object = operand.m_Object;
        target.m_DocId = 0;
        target.m_VarId = 0;
        target.m_Text.clear();
        return 1;
    default:
        return RunError("Invalid operand type in the assignment");
    }
}

// Stores a value as a variable of a document. Only data can be stored: an existing variable must
// have the same type and gets its contents replaced, an unknown name gets a new variable. Unlike
// assignment to a script variable the data are copied, so later changes to the source do not reach
// the document.
int CNParser::AssignToDocument(const Command& command, const CScriptValue& operand)
{
    // A document's variable is written below, in no set order: an order
    // seen before or after the write is looked at again.
    TimestampsMayHaveMoved();
    const CMovedAfter movedAfter;
    uint32_t doc = 0;
    if (!ResolveDocument(command.m_Int, &doc))
        return 0;
    const std::string& name = command.m_String;
    uint32_t varId = 0;
    CPar* existing = m_Host.FindDocVariable(doc, name, &varId);
    if (operand.IsNumber() || operand.IsText()) {
        // Numbers and texts are refused in both cases; only the message depends on whether the
        // name is already taken.
        if (existing)
            return RunError("Unable to change document variable type");
        return RunError(operand.IsNumber() ? "Unable to create document variable of numeric type"
                                           : "Unable to create document variable of string type");
    }
    if (!operand.IsObject())
        return RunError("Invalid operand type in the assignment");
    // Hold the source while the document changes under it.
    std::shared_ptr<CPar> held = operand.m_Object;
    CPar* source = ResolveObject(operand);
    if (!source)
        return 0;
    if (!IsDataType(source->m_Type))
        return RunError("Invalid operand type in the assignment");
    // The count is taken from the target document, not from the source's, since the weights have
    // to match the variables of the document that receives them.
    int timestampVariables = source->m_Type == PAR_POPVECTOR ? m_Host.GetTimestampVariableCount(doc) : 0;
    if (existing) {
        if (existing->m_Type != source->m_Type)
            return RunError("Unable to change document variable type");
        // Assigning a variable to itself changes nothing, so nothing is copied and the document is
        // not marked as modified.
        if (existing != source) {
            CopyData(*existing, *source, timestampVariables);
            // The document holds an edit to save.
            if (CQelDoc* owner = m_Host.GetDocument(doc))
                owner->SetModified(1);
        }
    } else {
        // Built completely before AddDocVariable takes ownership, so the document never sees a
        // variable without its data. The ids of added variables are collected in
        // m_NewDocVariables.
        auto created = std::make_unique<CPar>(name.c_str(), static_cast<ParType>(source->m_Type));
        CopyData(*created, *source, timestampVariables);
        uint32_t newId = 0;
        if (m_Host.AddDocVariable(doc, std::move(created), &newId))
            m_NewDocVariables.push_back({doc, newId});
    }
    // The document now has its own copy, so a temporary is given up unless the stack or a local
    // still refers to it. A source that is itself a document variable has no held object and skips
    // this.
    if (held)
        ReleaseTemporary(held.get());
    return 1;
}

// Makes a new variable with all times moved by the given seconds; the source stays unchanged. Only
// timestamps and intervals can be shifted, and the caller supplies the message for other types.
int CNParser::ShiftOp(const CScriptValue& data, double seconds, bool forward, const char* message)
{
    CPar* source = ResolveObject(data);
    if (!source)
        return 0;
    if (source->m_Type != PAR_TIMESTAMPS && source->m_Type != PAR_INTERVALS)
        return RunError(message);
    // Converted once and added to each tick, so all times move by the same whole number of ticks
    // and the distances between them stay exact.
    int64_t offset = SecondsToTicks64(*source, seconds);
    if (!forward)
        offset = -offset;
    auto shifted = std::make_shared<CPar>("result", static_cast<ParType>(source->m_Type));
    // The ticks are only moved, not rescaled, so the result needs the source's frequency to mean
    // the same seconds.
    shifted->m_Value = source->m_Value;
    if (source->m_Type == PAR_TIMESTAMPS) {
        shifted->m_Channel = source->m_Channel;
        shifted->m_Unit = source->m_Unit;
        shifted->m_Timestamps.reserve(source->m_Timestamps.size());
        for (int32_t t : source->m_Timestamps) {
            // The sum is made in 64 bits and checked before it is narrowed. At 1000 ticks per
            // second a shift back by 0.5 s turns 700 into 200, while 200 would become -300 and is
            // dropped, so the result can be shorter than the source.
            int64_t moved = t + offset;
            if (FitsTick(moved))
                shifted->m_Timestamps.push_back(static_cast<int32_t>(moved));
        }
    } else {
        size_t n = std::min(source->m_Timestamps.size(), source->m_Ends.size());
        for (size_t i = 0; i < n; ++i) {
            int64_t start = source->m_Timestamps[i] + offset;
            int64_t end = source->m_Ends[i] + offset;
            // The start alone decides whether the interval stays. An interval
            // 2147483000..2147483600 moved by 100 keeps its start at 2147483100 and has its end
            // cut to 2147483647. Start and end are pushed together so that both arrays stay the
            // same length.
            if (FitsTick(start)) {
                shifted->m_Timestamps.push_back(static_cast<int32_t>(start));
                shifted->m_Ends.push_back(ClampTick(end));
            }
        }
    }
    // Written last: the entry may be the one that held the source.
    CScriptValue& entry = Push();
    // The kind Shifted marks a value that no variable holds yet; AssignToVariable turns it into
    // Data when one takes it.
    entry.m_Kind = ScriptValueKind::Shifted;
    entry.m_Object = std::move(shifted);
    entry.m_DocId = 0;
    entry.m_VarId = 0;
    return 1;
}

// Replaces the subscripts on top of the stack by the element they select. The variable itself is
// not on the stack: the command names it, as a document member or as a script variable. Which
// subscripts are allowed depends on the variable's type.
int CNParser::PushSubscriptedOp(const Command& command)
{
    int count = static_cast<int>(command.m_Double);
    if (count < 1 || count > m_Top + 1)
        return RunError("Invalid number of subscripts for the variable");
    // With m_Top 5 and two subscripts, base is 4 and m_Top becomes 3; subscript(0) is then
    // m_Stack[4] and subscript(1) is m_Stack[5]. The entries are already popped but still readable
    // until the next Push, so everything needed from them must be read before the result is
    // pushed.
    int base = m_Top - count + 1;
    m_Top = base - 1;
    auto subscript = [&](int i) -> const CScriptValue& { return Operand(m_Stack[base + i]); };

    CPar* var = nullptr;
    if (IsMemberOperand(command.m_Int)) {
        uint32_t doc = 0;
        uint32_t varId = 0;
        var = FindMemberVariable(command, &doc, &varId);
        if (!var)
            return 0;
    } else {
        const CScriptValue* slot = VariableSlot(command.m_Int);
        if (!slot)
            return RunError("Unable to use subscript with this variable");
        if (slot->IsObject()) {
            var = ResolveObject(*slot);
            if (!var)
                return 0;
        }
    }
    // A script variable that holds a number or text leaves var null and ends here too. Waveforms
    // are data but have no subscripted form.
    if (!var || !IsDataType(var->m_Type) || var->m_Type == PAR_WAVEFORMS)
        return RunError("Unable to use subscript with this variable");

    // The last subscript is the element index in the one-subscript form and the column in the
    // two-subscript form, so it is checked first for all types.
    const CScriptValue& last = subscript(count - 1);
    if (!last.IsNumber())
        return RunError("Invalid subscript type");
    size_t i = 0;
    size_t j = 0;
    switch (var->m_Type) {
    case PAR_TIMESTAMPS: {
        size_t n = var->m_Timestamps.size();
        if (count == 1) {
            if (!SubscriptInRange(last.m_Number, n, &i))
                return RunError(Format("Invalid subscript value: subscript should be between 1 and %d inclusive",
                                       static_cast<int>(n)));
            double seconds = var->TicksToSeconds(var->m_Timestamps[i]);
            Push().SetNumber(seconds);
            return 1;
        }
        // A second subscript makes sense only for timestamps that carry marker fields in
        // m_SubValues.
        if (count != 2 || var->m_SubValues.empty())
            return RunError("Invalid number of subscripts for the variable");
        // Column 1 is the timestamp and the fields follow, hence the size plus one. With two
        // fields, column 3 gives j = 2 and reads m_SubValues[1].
        if (!SubscriptInRange(last.m_Number, var->m_SubValues.size() + 1, &j))
            return RunError("Invalid second subscript value");
        const CScriptValue& first = subscript(0);
        if (!first.IsNumber())
            return RunError("Invalid first subscript type");
        if (!SubscriptInRange(first.m_Number, n, &i))
            return RunError(Format("Invalid first subscript value: subscript should be between 1 and %d inclusive",
                                   static_cast<int>(n)));
        if (j == 0) {
            double seconds = var->TicksToSeconds(var->m_Timestamps[i]);
            Push().SetNumber(seconds);
            return 1;
        }
        const CPar* field = var->m_SubValues[j - 1];
        // A field may hold fewer strings than there are timestamps, so the row is checked against
        // the field itself and not only against n.
        if (!field || field->m_Strings.size() <= i)
            return RunError("Incorrect Marker variable");
        std::string text = field->m_Strings[i];
        Push().SetText(text);
        return 1;
    }
    case PAR_INTERVALS: {
        if (count != 2)
            return RunError("Invalid number of subscripts for the variable");
        // Intervals are a table of two columns: 1 is the start and 2 the end. The subscript is
        // truncated first, so 2.7 selects the end.
        double t = std::trunc(last.m_Number);
        if (t != 1.0 && t != 2.0)
            return RunError("Invalid second subscript value: 1 or 2 is expected");
        j = static_cast<size_t>(t);
        const CScriptValue& first = subscript(0);
        if (!first.IsNumber())
            return RunError("Invalid subscript type");
        // Only rows with both a start and an end can be addressed.
        size_t n = std::min(var->m_Timestamps.size(), var->m_Ends.size());
        if (!SubscriptInRange(first.m_Number, n, &i))
            return RunError(Format("Invalid subscript value: subscript should be between 1 and %d inclusive",
                                   static_cast<int>(n)));
        int32_t tick = j == 1 ? var->m_Timestamps[i] : var->m_Ends[i];
        Push().SetNumber(var->TicksToSeconds(tick));
        return 1;
    }
    case PAR_POPVECTOR: {
        if (count != 1)
            return RunError("Invalid number of subscripts for the variable");
        size_t n = var->m_Values.size();
        if (!SubscriptInRange(last.m_Number, n, &i))
            return RunError(Format("Invalid subscript value: subscript should be between 1 and %d inclusive",
                                   static_cast<int>(n)));
        Push().SetNumber(var->m_Values[i]);
        return 1;
    }
    // The test before the switch has let only data other than waveforms through, so continuous is
    // the one type left here.
    default: { // continuous
        if (count != 2)
            return RunError("Invalid number of subscripts for the variable: two subscripts are expected");
        double t = std::trunc(last.m_Number);
        if (t != 1.0 && t != 2.0)
            return RunError("Invalid second subscript value: 1 or 2 is expected");
        const CScriptValue& first = subscript(0);
        if (!first.IsNumber())
            return RunError("Invalid first subscript type");
        size_t n = ContinuousPointCount(*var);
        if (!SubscriptInRange(first.m_Number, n, &i))
            return RunError(Format("Invalid first subscript value: subscript should be between 1 and %d inclusive",
                                   static_cast<int>(n)));
        // Column 1 is computed from the fragments because times are not stored per sample; column
        // 2 is the stored sample in millivolts.
        double value = t == 1.0 ? ContinuousPointTime(*var, i) : RawToMV(*var, var->m_Samples[i]);
        Push().SetNumber(value);
        return 1;
    }
    }
}

// Writes one number into an element of a variable in place. The stack holds the subscripts with
// the new value above them, so the value is popped first and the subscripts after it. Nothing is
// pushed, and each check is made before the write, so a refused assignment leaves the variable as
// it was.
int CNParser::AssignSubscriptedOp(const Command& command)
{
    // A timestamp may be written in place below, in no set order.
    TimestampsMayHaveMoved();
    const CMovedAfter movedAfter;
    int count = static_cast<int>(command.m_Double);
    CScriptValue& operandEntry = PopValue();
    const CScriptValue& operand = Operand(operandEntry);
    if (count < 1 || count > m_Top + 1)
        return RunError("Invalid number of subscripts for the variable");
    int base = m_Top - count + 1;
    m_Top = base - 1;
    auto subscript = [&](int i) -> const CScriptValue& { return Operand(m_Stack[base + i]); };

    CPar* var = nullptr;
    if (IsMemberOperand(command.m_Int)) {
        uint32_t doc = 0;
        uint32_t varId = 0;
        var = FindMemberVariable(command, &doc, &varId);
        if (!var)
            return 0;
    } else {
        const CScriptValue* slot = VariableSlot(command.m_Int);
        if (slot && slot->IsObject()) {
            // A script variable that holds data may only name a document variable, in which case
            // the write goes into the document itself.
            var = ResolveObject(*slot);
            if (!var)
                return 0;
        }
    }
    int type = var ? var->m_Type : 0;

    if (count == 1) {
        const CScriptValue& index = subscript(0);
        if (!index.IsNumber())
            return RunError("Invalid subscript type");
        size_t i = 0;
        if (type == PAR_TIMESTAMPS || type == PAR_POPVECTOR) {
            // Timestamps and weights differ only in the array that gives the length and in the
            // conversion of the value; the element must exist, as an assignment does not extend
            // the array.
            size_t n = type == PAR_TIMESTAMPS ? var->m_Timestamps.size() : var->m_Values.size();
            if (!SubscriptInRange(index.m_Number, n, &i))
                return RunError(Format("Invalid subscript value: subscript should be between 1 and %d inclusive",
                                       static_cast<int>(n)));
            if (!operand.IsNumber())
                return RunError("Invalid right-hand side expression type in assignment: a number is expected");
            if (type == PAR_TIMESTAMPS) {
                int32_t tick = 0;
                // The time is converted into a local tick first, so a time that is refused does
                // not overwrite the old one.
                if (!TimeToTick(operand.m_Number, var->m_Value, tick))
                    return RunError(TimeRefused(*var, operand.m_Number));
                var->m_Timestamps[i] = tick;
            } else {
                var->m_Values[i] = operand.m_Number;
            }
            return 1;
        }
        return RunError("Invalid operand type in the assignment");
    }
    if (count == 2) {
        const CScriptValue& first = subscript(0);
        const CScriptValue& second = subscript(1);
        if (!first.IsNumber() || !second.IsNumber())
            return RunError("Invalid subscript type");
        double j = std::trunc(second.m_Number);
        size_t i = 0;
        if (type == PAR_INTERVALS) {
            // The column picks the array to write: 1 the starts, 2 the ends.
            if (j != 1.0 && j != 2.0)
                return RunError("Invalid second subscript value: subscript should be 1 or 2");
            size_t n = std::min(var->m_Timestamps.size(), var->m_Ends.size());
            if (!SubscriptInRange(first.m_Number, n, &i))
                return RunError(Format(
                    "Invalid first subscript value: subscript should be between 1 and %d inclusive", static_cast<int>(n)));
            if (!operand.IsNumber())
                return RunError("Invalid right hand side expression type in the assignment");
            int32_t tick = 0;
            if (!TimeToTick(operand.m_Number, var->m_Value, tick))
                return RunError(TimeRefused(*var, operand.m_Number));
            (j == 1.0 ? var->m_Timestamps : var->m_Ends)[i] = tick;
            return 1;
        }
        if (type == PAR_CONTINUOUS) {
            // Only the sample value can be written. The time in column 1 is derived from the
            // fragments and has no place of its own to be stored in, although it can be read.
            if (j != 2.0)
                return RunError("Invalid second subscript value: subscript value should be 2");
            size_t n = ContinuousPointCount(*var);
            if (!SubscriptInRange(first.m_Number, n, &i))
                return RunError(Format(
                    "Invalid first subscript value: subscript should be between 1 and %d inclusive", static_cast<int>(n)));
            if (!operand.IsNumber())
                return RunError("Invalid right-hand side expression type in assignment: a number is expected");
            // The value passes through the 16-bit sample, so reading it back can give a slightly
            // different number, or the limit of the range.
            var->m_Samples[i] = MVToSample(*var, operand.m_Number);
            return 1;
        }
        return RunError("Invalid operand type in the assignment");
    }
    // No variable takes three subscripts: refuse instead of leaving them on the stack.
    return RunError("Invalid number of subscripts for the variable");
}

// Takes ownership of a raw pointer. From here on the object is shared, and values that refer to it
// should copy the share from m_Temporaries, as PushResult does, and not wrap the pointer again.
void CNParser::AddTemporary(CPar* value)
{
    if (!value)
        return;
    // A second registration of the same object would free it twice.
    for (const std::shared_ptr<CPar>& temporary : m_Temporaries)
        if (temporary.get() == value)
            return;
    m_Temporaries.push_back(std::shared_ptr<CPar>(value));
}

bool CNParser::StackRefersTo(const CPar* value) const
{
    // Only entries up to m_Top count. Those above it are popped and may still hold old shares
    // until they are reused.
    for (int i = 0; i <= m_Top && i < static_cast<int>(m_Stack.size()); ++i)
        if (m_Stack[i].IsObject() && m_Stack[i].m_Object.get() == value)
            return true;
    return false;
}

// Gives up the parser's own share of a temporary. Returns 1 when it was dropped, and 0 when the
// stack or a local still refers to it or when it was no temporary at all, so it can be called for
// any object.
int CNParser::ReleaseTemporary(const CPar* value)
{
    for (size_t k = 0; k < m_Temporaries.size(); ++k) {
        if (m_Temporaries[k].get() != value)
            continue;
        if (StackRefersTo(value))
            return 0;
        for (const CScriptVariable& local : m_Locals)
            if (local.m_Value.m_Object.get() == value)
                return 0;
        // A global that still refers to it keeps it alive through its share.
        m_Temporaries.erase(m_Temporaries.begin() + static_cast<std::ptrdiff_t>(k));
        return 1;
    }
    return 0;
}

// A local or global passed to a built-in: the handler sees one CPar per
// variable, however often the variable appears among the arguments. A
// global's box is shared through CScriptGlobals, so a nested script that runs
// inside the call works on the same value.
struct ScriptArgumentCopy {
    // Tells which table m_Index belongs to: the globals or this parser's locals.
    bool m_Global;
    int m_Index;
    // Not owned here: the box of a local belongs to localBoxes in CallBuiltin, that of a global to
    // CScriptGlobals.
    CPar* m_Box;
};

// Runs a built-in on the top count entries and replaces them by its result. Arguments are packed
// into a CPar list, numbers and texts held by variables go through boxes so that the handler can
// change them, and the boxes are written back after the call. Returns 1 with one value pushed, or
// 0 after an error.
int CNParser::CallBuiltin(int function, int count)
{
    if (function < 0 || function >= static_cast<int>(m_Functions.size()) || count < 0 || count > m_Top + 1)
        return RunError("Run-time error: unknown operation");
    const CFunction& entry = m_Functions[function];
    // The light way answers -1 when it met a data argument and has changed nothing, so the full
    // call below can start from the same stack.
    if (entry.m_Pure && count <= kMaxPureArgs) {
        const int done = CallPureBuiltin(entry, count);
        if (done >= 0)
            return done;
    }

    // A call may write timestamps in no set order (AddTimestamp appends
    // without regard to it), and may run an analysis after what came before:
    // an order seen before the call or inside it is looked at again.
    TimestampsMayHaveMoved();
    const CMovedAfter movedAfter;
    // What this parser wrote into globals that earlier calls still hold.
    if (m_Globals->m_BoundCount > 0)
        m_Globals->ValuesToBoxes();
    CPar args("pin", PAR_LIST);
    std::vector<ScriptArgumentCopy> copies;
    std::vector<std::unique_ptr<CPar>> localBoxes;
    // Globals bound here are released however the call ends.
    struct CBoundGlobals {
        CScriptGlobals& m_Globals;
        std::vector<ScriptArgumentCopy>& m_Copies;
        ~CBoundGlobals()
        {
            // The struct is declared after copies, so it is destroyed before it and the list is
            // still there to walk. That holds for early returns and for exceptions.
            for (const ScriptArgumentCopy& copy : m_Copies)
                if (copy.m_Global)
                    m_Globals.Unbind(copy.m_Index);
        }
    } bound{*m_Globals, copies};
    for (int k = 0; k < count; ++k) {
        const CScriptValue& value = m_Stack[m_Top - k]; // the last argument first
        CPar* in = nullptr;
        switch (value.m_Kind) {
        case ScriptValueKind::Number:
            in = new CPar("in", value.m_Number);
            break;
        case ScriptValueKind::Text:
            in = new CPar("in", value.m_Text.c_str());
            break;
        case ScriptValueKind::Local:
        case ScriptValueKind::Global: {
            const CScriptValue& held = Operand(value);
            CPar* target = nullptr;
            // Data are passed as they are, without a box, so what the handler changes is the
            // variable itself and needs no writing back.
            if (held.IsObject()) {
                target = ResolveObject(held);
                if (!target)
                    return 0;
            } else {
                bool global = value.m_Kind == ScriptValueKind::Global;
                // In f(x, x) the second x finds the box made for the first. With two boxes, the
                // write-back would let one overwrite the change made in the other.
                for (const ScriptArgumentCopy& copy : copies)
                    if (copy.m_Global == global && copy.m_Index == value.m_Index)
                        target = copy.m_Box;
                if (!target && global) {
                    target = m_Globals->Bind(value.m_Index);
                    if (target)
                        copies.push_back({true, value.m_Index, target});
                } else if (!target) {
                    const CScriptVariable& local = m_Locals[value.m_Index];
                    // The boxes are held by pointer, so their addresses, kept in copies and in the
                    // arguments, stay valid while the vector grows.
                    localBoxes.push_back(held.IsText()
                                             ? std::make_unique<CPar>(local.m_Name.c_str(), held.m_Text.c_str())
                                             : std::make_unique<CPar>(local.m_Name.c_str(), held.m_Number));
                    target = localBoxes.back().get();
                    copies.push_back({false, value.m_Index, target});
                }
                if (!target)
                    return RunError("Invalid parameter type in function argument list");
            }
            in = new CPar("in", static_cast<void*>(target));
            break;
        }
        case ScriptValueKind::Data: {
            CPar* target = ResolveObject(value);
            if (!target)
                return 0;
            in = new CPar("in", static_cast<void*>(target));
            break;
        }
        // A Shifted entry comes here as well: such a value has to be assigned to a variable, which
        // makes it Data, before it can be an argument.
        default:
            return RunError("Invalid parameter type in function argument list");
        }
        // The list is in reverse: for f(a, b, c) the handler finds c, b, a in m_SubValues.
        args.m_SubValues.push_back(in);
    }
    // Keep the arguments' temporaries alive through the call.
    std::vector<std::shared_ptr<CPar>> held;
    // Must come before the pop below: once m_Top is lowered, pushes made during the call may
    // overwrite these entries and with them the last share of an object.
    for (int k = 0; k < count; ++k)
        if (m_Stack[m_Top - k].m_Object)
            held.push_back(m_Stack[m_Top - k].m_Object);
    m_Top -= count;
    // A script run inside the call can move m_CurrentLine; it is put back before an error is
    // reported, so the message names the line of this call.
    int line = m_CurrentLine;

    if (!entry.m_Handler)
        return RunError(entry.m_Name + ": this function is not available");

    CPar* rawResult = nullptr;
    // Cleared so that a message left by an earlier call cannot be reported for this one.
    m_ErrorText.clear();
    int code = 0;
    try {
        code = entry.m_Handler(this, &args, &rawResult, &m_ErrorText);
    } catch (...) {
        // Values the handler had already changed are taken back from the boxes before the
        // exception goes on; unwinding then unbinds the globals.
        if (m_Globals->m_BoundCount > 0)
            m_Globals->BoxesToValues();
        throw;
    }
    // Takes ownership of the handler's result, so it is freed on every return below. PushResult
    // copies what it needs from it.
    std::unique_ptr<CPar> result(rawResult);

    // The handler and anything it ran are done with the boxes: their values
    // become the variables' own again.
    if (m_Globals->m_BoundCount > 0)
        m_Globals->BoxesToValues();
    for (const ScriptArgumentCopy& copy : copies) {
        if (copy.m_Global)
            continue;
        CScriptValue& slot = m_Locals[copy.m_Index].m_Value;
        // A local that holds data by now is left alone, so the old number or text does not replace
        // it.
        if (slot.IsObject())
            continue;
        // The box's type after the call decides, so a handler can turn a number into a text or the
        // other way round.
        if (copy.m_Box->m_Type == PAR_NUMBER)
            slot.SetNumber(copy.m_Box->m_Value);
        else if (copy.m_Box->m_Type == PAR_TEXT)
            slot.SetText(copy.m_Box->m_Text);
    }

    m_CurrentLine = line;
    // The handler's code is 0 for an error, 1 for success and 2 for a failed assertion. This is
    // tested after the write-back, so changes made to variables before an error are kept.
    if (code == 0) {
        ReportError();
        return 0;
    }
    if (code != 1 && code != 2)
        return RunError("Invalid return type");
    // A built-in without a result still pushes 0, so each successful call leaves exactly one value
    // on the stack.
    if (!result) {
        PushNumber(0.0);
    } else if (!PushResult(result.get(), copies)) {
        return RunError("Invalid return type");
    }
    // A failed assertion is reported but counts as a finished call: the result is already pushed
    // and 1 is returned.
    if (code == 2) {
        m_CurrentLine = line;
        ReportAssertFailure();
    }
    return 1;
}

// The light way for a built-in that only reads numbers and texts: no CPar is
// made. -1 (nothing done) when an argument is data; then the common way
// runs. Else 1, or 0 after reporting the handler's error.
int CNParser::CallPureBuiltin(const CFunction& entry, int count)
{
    // Fixed size, so the caller must have checked count against kMaxPureArgs. Unlike the list in
    // CallBuiltin, the arguments stand in the order in which they were written.
    CScriptArg args[kMaxPureArgs];
    const int first = m_Top - count + 1;
    for (int k = 0; k < count; ++k) {
        const CScriptValue& entry = m_Stack[first + k];
        const CScriptValue& value = entry.m_Kind == ScriptValueKind::Local ? m_Locals[entry.m_Index].m_Value
                                    : entry.m_Kind == ScriptValueKind::Global ? Operand(entry)
                                                                             : entry;
        if (value.IsNumber()) {
            args[k].m_Type = PAR_NUMBER;
            args[k].m_Value = value.m_Number;
            args[k].m_Text = nullptr;
        } else if (value.IsText()) {
            args[k].m_Type = PAR_TEXT;
            args[k].m_Value = 0.0;
            // Points at the text in the stack entry or variable without copying it, so these must
            // stay untouched until the handler is done. That is why the arguments are popped only
            // after the call.
            args[k].m_Text = &value.m_Text;
        } else {
            // Nothing has been popped or reported yet, which is what lets CallBuiltin start over
            // with the same arguments.
            return -1;
        }
    }
    const int line = m_CurrentLine;
    m_ErrorText.clear();
    const int code = entry.m_Pure(this, args, count, &m_PureResult, &m_ErrorText);
    m_Top -= count;
    m_CurrentLine = line;
    if (code == 0) {
        ReportError();
        return 0;
    }
    // The result lies in m_PureResult, apart from the stack, so pushing it cannot disturb it even
    // though the push reuses an argument's entry.
    if (m_PureResult.m_IsText)
        Push().SetText(m_PureResult.m_Text);
    else
        PushNumber(m_PureResult.m_Value);
    if (code == 2)
        ReportAssertFailure();
    return 1;
}

// Turns the handler's result into a stack entry. Numbers and texts are copied. For a reference the
// target's owner is searched for, so that the entry holds a share, document ids or a variable's
// index and never a bare pointer. Returns 0 when no owner is found, which the caller reports as an
// invalid return type.
int CNParser::PushResult(CPar* result, const std::vector<ScriptArgumentCopy>& copies)
{
    switch (result->m_Type) {
    case PAR_NUMBER:
        PushNumber(result->m_Value);
        return 1;
    case PAR_TEXT:
        Push().SetText(result->m_Text);
        return 1;
    case PAR_REFERENCE:
        break;
    default:
        return 0;
    }
    CPar* target = static_cast<CPar*>(result->m_pObject);
    // A handler may return a reference to one of its arguments, which is a reference itself:
    // result to argument to variable. One such extra step is followed.
    if (target && target->m_Type == PAR_REFERENCE)
        target = static_cast<CPar*>(target->m_pObject);
    if (!target)
        return 0;
    for (const std::shared_ptr<CPar>& temporary : m_Temporaries) {
        if (temporary.get() == target) {
            CScriptValue& entry = Push();
            entry.m_Kind = ScriptValueKind::Data;
            // Copies the existing share. A new shared_ptr made from the raw pointer would count
            // separately and free the object twice.
            entry.m_Object = temporary;
            entry.m_DocId = 0;
            entry.m_VarId = 0;
            return 1;
        }
    }
    // A shifted value that a variable holds.
    auto pushShared = [&](const std::vector<CScriptVariable>& variables) {
        for (const CScriptVariable& variable : variables) {
            if (variable.m_Value.m_Object.get() == target) {
                CScriptValue& entry = Push();
                entry.m_Kind = ScriptValueKind::Data;
                // The entry gets its own share, so the value outlives a later assignment to the
                // variable that held it.
                entry.m_Object = variable.m_Value.m_Object;
                entry.m_DocId = 0;
                entry.m_VarId = 0;
                return true;
            }
        }
        return false;
    };
    if (pushShared(m_Locals) || pushShared(m_Globals->m_Variables))
        return 1;
    uint32_t doc = 0;
    uint32_t varId = 0;
    // A document's variable is pushed by its ids, as in PushMemberVariable, so a later use looks
    // it up again.
    if (m_Host.LocateDocVariable(target, &doc, &varId)) {
        CScriptValue& entry = Push();
        entry.m_Kind = ScriptValueKind::Data;
        entry.m_Object.reset();
        entry.m_DocId = doc;
        entry.m_VarId = varId;
        entry.m_Text = target->m_Name;
        return 1;
    }
    // The target may also be the box of a plain local or global. The box does not outlast its use
    // for the call, so the entry refers to the variable instead, which has already taken over the
    // box's value.
    for (const ScriptArgumentCopy& copy : copies) {
        if (copy.m_Box == target) {
            CScriptValue& entry = Push();
            entry.m_Kind = copy.m_Global ? ScriptValueKind::Global : ScriptValueKind::Local;
            entry.m_Index = copy.m_Index;
            return 1;
        }
    }
    return 0;
}
