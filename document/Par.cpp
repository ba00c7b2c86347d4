/*
 * Implements a general value record in which m_Type decides which fields carry the content:
 * numbers and texts for parameters, arrays for recorded data. Each constructor first calls Reset
 * and then sets the type and the fields that belong to it. The choice methods share one line
 * walker over m_Choices, and the statistics work on m_Values alone. An object owns its m_SubValues
 * and m_pAuto, while m_pObject, m_pVar and m_pRefVar are references that it does not delete.
 */
#include "document/Par.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/Helpers.h"
#include "platform/ObjectIds.h"
#include "platform/RandomAndSearch.h"
#include "platform/Reporting.h"

QEL_IMPLEMENT_SERIAL(CPar, CObject, QEL_VERSIONABLE_SCHEMA | 256);

namespace {

const char* const kNone = "none";

// Calls f(line, index) for each line of a "\n"-separated list until f returns
// true; a final "\n" ends the last line and does not start an empty one.
template <typename F>
int ForEachChoiceLine(const std::string& list, F f)
{
    // Empty lines in the middle count: "a\n\nb" has the indexes 0, 1 and 2, so an index stored as
    // a choice stays tied to its line. The view passed to f points into the list and must not
    // outlive it.
    size_t start = 0;
    int index = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        if (f(std::string_view(list).substr(start, end - start), index))
            return index;
        start = end + 1;
        ++index;
    }
    return -1;
}

std::string FormatFixed10(double value)
{
    // The largest double has 309 digits before the point; with a sign, the point and ten decimals
    // that makes 321 characters, so the conversion always fits and its error code is not looked
    // at.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 10);
    return std::string(buf, res.ptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CPar::CPar(const char* name, const char* text)
{
    Reset(name);
    m_Type = PAR_TEXT;
    if (text)
        m_Text = text;
}

CPar::CPar(const char* name, int value)
{
    Reset(name);
    m_Type = PAR_INTEGER;
    m_IntValue = value;
}

CPar::CPar(const char* name, int value, double number)
{
    Reset(name);
    m_Type = PAR_INTEGER;
    m_IntValue = value;
    m_Value = number;
}

CPar::CPar(const char* name, void* object)
{
    Reset(name);
    m_Type = PAR_REFERENCE;
    m_pObject = object;
}

CPar::CPar(const char* name, ParType type)
{
    Reset(name);
    m_Type = type;
}

CPar::CPar(const char* name, short flag, const char* caption)
{
    Reset(name);
    m_Type = PAR_FLAG;
    // A flag has no list of choices, so its caption is kept in m_Choices.
    if (caption)
        m_Choices = caption;
    m_IntValue = flag;
}

CPar::CPar(const char* name, int index, const char* choices)
{
    Reset(name);
    m_Type = PAR_CHOICE;
    // The index is kept even when the list has no such line; only m_Text then becomes "none".
    m_IntValue = index;
    if (choices && *choices) {
        m_Choices = choices;
        SelectChoice(index);
    } else {
        m_Text = kNone;
    }
}

CPar::CPar(const char* name, double number)
{
    Reset(name);
    m_Type = PAR_NUMBER;
    m_Value = number;
}

CPar::CPar(const char* name, int n, double origin, double step, int random)
{
    Reset(name);
    m_Type = PAR_VECTOR;
    m_X = origin;
    m_Y = step;
    // A count of zero or less leaves the vector empty, but its origin and step are still set.
    if (n > 0) {
        m_Values.resize(static_cast<size_t>(n), 0.0);
        if (random == 1)
            for (double& v : m_Values)
                v = RandomUniform() * 10.0;
    }
}

// The argument types alone separate this constructor from the integer one: (name, 5, 2.0) makes an
// integer with an extra number, while (name, 5.0, 2) makes two zero timestamps at a frequency of
// 5.
CPar::CPar(const char* name, double frequency, int n)
{
    Reset(name);
    m_Type = PAR_TIMESTAMPS;
    m_Value = frequency;
    if (n > 0)
        m_Timestamps.resize(static_cast<size_t>(n), 0);
}

CPar::~CPar()
{
    for (CPar* sub : m_SubValues)
        delete sub;
    m_SubValues.clear();
    delete m_pAuto;
    // A stale id must not find this address again.
    CObjectIds::Unregister(static_cast<const CObject*>(this));
}

// Sets the plain fields, texts and pointers to their defaults but leaves m_Type, m_SubValues,
// m_pAuto and the data arrays alone. Constructors must call it before they store their own values,
// which it would otherwise overwrite.
void CPar::Reset(const char* name)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m_pObject = nullptr;
    m_ExtraInt = 0;
    m_Low = 0.0;
    m_High = 1.0;
    m_Extra1 = 0.5;
    m_Extra2 = 0.0;
    m_Extra3 = 1.0;
    m_Extra4 = 0.0;
    m_Extra5 = 1.0;
    m_MaxLength = 0;
    m_FileOffset = 0;
    m_ExtraFlag = 0;
    m_AlwaysRecompute = 0;
    m_Channel = 0;
    m_Unit = 0;
    m_MinRaw = nan;
    m_MaxRaw = nan;
    m_MeanMV = nan;
    m_IsNeuron = 0;
    m_Name = "(unnamed)";
    if (name)
        m_Name = name;
    m_DisplayText.clear();
    m_Text.clear();
    m_IntValue = 0;
    m_Value = 0.0;
    m_Choices.clear();
    m_X = 0.0;
    m_Y = 1.0;
    m_Selected = 0;
    m_ADFactor = 1.0;
    m_PointsPerWave = 0;
    m_MVOffset = 0.0;
    m_pVar = nullptr;
    m_Extra6 = 0.0;
    m_Extra7 = 1.0;
    m_pRefVar = nullptr;
    m_OnlineTsCapacity = 0;
    m_OnlineSampleCapacity = 0;
    m_OnlineCounters[0] = m_OnlineCounters[1] = m_OnlineCounters[2] = 0;
}

// Copies settings and texts and clones the sub-values deeply, so each copy can be deleted on its
// own. The data arrays, such as m_Values and m_Timestamps, are not copied: the clone of a vector
// has no values. m_pObject and m_pVar still point to the same objects as in the source.
CPar* CPar::Clone() const
{
    CPar* p = new CPar(m_Name.c_str(), static_cast<ParType>(m_Type));
    p->m_ExtraInt = m_ExtraInt;
    p->m_Low = m_Low;
    p->m_High = m_High;
    p->m_Extra1 = m_Extra1;
    p->m_Extra2 = m_Extra2;
    p->m_Extra3 = m_Extra3;
    p->m_Extra4 = m_Extra4;
    p->m_Extra5 = m_Extra5;
    p->m_MaxLength = m_MaxLength;
    p->m_ExtraFlag = m_ExtraFlag;
    p->m_AlwaysRecompute = m_AlwaysRecompute;
    p->m_Channel = m_Channel;
    p->m_Unit = m_Unit;
    p->m_MinRaw = m_MinRaw;
    p->m_MaxRaw = m_MaxRaw;
    p->m_MeanMV = m_MeanMV;
    p->m_IsNeuron = m_IsNeuron;
    p->m_DisplayText = m_DisplayText;
    p->m_Text = m_Text;
    p->m_IntValue = m_IntValue;
    p->m_Value = m_Value;
    p->m_Choices = m_Choices;
    p->m_X = m_X;
    p->m_Y = m_Y;
    p->m_Selected = m_Selected;
    p->m_ADFactor = m_ADFactor;
    p->m_PointsPerWave = m_PointsPerWave;
    p->m_MVOffset = m_MVOffset;
    p->m_pObject = m_pObject;
    p->m_pVar = m_pVar;
    p->m_Extra6 = m_Extra6;
    p->m_Extra7 = m_Extra7;
    try {
        // Reserving first means that push_back cannot throw after a sub-value was cloned, which
        // would lose it. If a later Clone throws, deleting p also frees the sub-values it already
        // holds.
        p->m_SubValues.reserve(m_SubValues.size());
        for (const CPar* sub : m_SubValues)
            p->m_SubValues.push_back(sub->Clone());
    } catch (...) {
        delete p;
        throw;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Archive

namespace {

// Pointers are stored as object ids of the running program (0 = null).
int32_t IdOf(const void* object)
{
    return CObjectIds::Register(object);
}

// Only a variable may come back from an id stored for a variable. Every
// registered CPar is registered at its CObject address.
CPar* VariableOfId(int32_t id)
{
    return dynamic_cast<CPar*>(static_cast<CObject*>(CObjectIds::Lookup(id)));
}

} // namespace

// Values are read in exactly the order in which they are written, so a change on one side needs
// the same change on the other. g_bSerializeFullState must also have the same value for both
// directions, since the archive itself does not record here whether the second part follows. The
// name occurs in both parts.
void CPar::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Type << m_Name << m_Text << m_IntValue << m_Value << m_Choices << m_X << m_Y
           << m_Selected << m_ADFactor << m_Low << m_High;
        ar.WriteObjectArray(m_SubValues);
        ar.WriteArray(m_Values);
        ar.WriteArray(m_Timestamps);
        ar.WriteArray(m_Spare);
        if (!g_bSerializeFullState)
            return;
        ar << m_ExtraInt << m_Extra1 << m_Extra2 << m_Extra3 << m_MaxLength << m_MinRaw
           << m_MaxRaw << m_MeanMV << m_MVOffset << m_IsNeuron << m_Name << m_PointsPerWave
           << m_Extra6 << m_Extra7;
        // The ids mean something only in the running program, so these references can be restored
        // only while it still knows the objects.
        ar << IdOf(m_pObject) << IdOf(static_cast<const CObject*>(m_pVar))
           << IdOf(static_cast<const CObject*>(m_pRefVar));
        ar.WriteArray(m_Ends);
        ar.WriteArray(m_Samples);
        ar.WriteStringArray(m_Strings);
        ar.WriteArray(m_EnvMin);
        ar.WriteArray(m_EnvMax);
        ar.WriteArray(m_EnvLevelStart);
        ar.WriteArray(m_EnvLevelCount);
        return;
    }

    int32_t type = 0;
    ar >> type;
    // The type is checked before it is stored, so an unknown one throws while the object is still
    // unchanged.
    if (type < PAR_NUMBER || type > PAR_CONTINUOUS)
        throw CArchiveException(CArchiveException::generic,
                                "Unknown value type " + std::to_string(type) + " in the archive.");
    m_Type = type;
    ar >> m_Name >> m_Text >> m_IntValue >> m_Value >> m_Choices >> m_X >> m_Y >> m_Selected >>
        m_ADFactor >> m_Low >> m_High;
    // The old sub-values are owned and would leak if the read replaced them. The list is cleared
    // before reading, so an exception cannot leave deleted pointers for the destructor.
    for (CPar* sub : m_SubValues)
        delete sub;
    m_SubValues.clear();
    ar.ReadObjectArray(m_SubValues);
    // Clone calls each sub-value without a null test, so null entries must not stay in the list.
    std::erase(m_SubValues, nullptr);
    ar.ReadArray(m_Values);
    ar.ReadArray(m_Timestamps);
    ar.ReadArray(m_Spare);
    // In the short form the remaining fields and arrays keep whatever they held before the call.
    if (!g_bSerializeFullState)
        return;
    ar >> m_ExtraInt >> m_Extra1 >> m_Extra2 >> m_Extra3 >> m_MaxLength >> m_MinRaw >> m_MaxRaw >>
        m_MeanMV >> m_MVOffset >> m_IsNeuron >> m_Name >> m_PointsPerWave >> m_Extra6 >> m_Extra7;
    int32_t objectId = 0, varId = 0, refVarId = 0;
    ar >> objectId >> varId >> refVarId;
    m_pObject = CObjectIds::Lookup(objectId);
    // An id that belongs to an object of another class gives null here, not a pointer of the wrong
    // type.
    m_pVar = VariableOfId(varId);
    m_pRefVar = VariableOfId(refVarId);
    ar.ReadArray(m_Ends);
    ar.ReadArray(m_Samples);
    ar.ReadStringArray(m_Strings);
    ar.ReadArray(m_EnvMin);
    ar.ReadArray(m_EnvMax);
    ar.ReadArray(m_EnvLevelStart);
    ar.ReadArray(m_EnvLevelCount);
}

// ---------------------------------------------------------------------------
// Vector statistics

double CPar::GetVectorEnd() const
{
    // This is the end of the last bin, one step past its start: origin 0, step 0.5 and 4 values
    // give 2.0, though the last value sits at 1.5.
    return m_X + static_cast<double>(m_Values.size()) * m_Y;
}

double CPar::GetVectorMax() const
{
    if (m_Values.empty())
        return 0.0;
    return *std::max_element(m_Values.begin(), m_Values.end());
}

double CPar::GetVectorMin() const
{
    if (m_Values.empty())
        return 0.0;
    return *std::min_element(m_Values.begin(), m_Values.end());
}

double CPar::GetVectorMean() const
{
    if (m_Values.empty())
        return 0.0;
    double sum = 0.0;
    for (double v : m_Values)
        sum += v;
    return sum / static_cast<double>(m_Values.size());
}

// Divides by n, not n - 1, and needs just one pass: for the values 1 and 3 the sum is 4 and the
// sum of squares 10, so the bracket is 10 - 16 / 2 = 2 and the result is sqrt(2 / 2) = 1. Fewer
// than two values give 0.
double CPar::GetVectorStdDev() const
{
    const size_t n = m_Values.size();
    if (n < 2)
        return 0.0;
    double sum = 0.0, sumSq = 0.0;
    for (double v : m_Values) {
        sum += v;
        sumSq += v * v;
    }
    const double dn = static_cast<double>(n);
    const double bracket = sumSq - sum * sum / dn;
    // For nearly equal values rounding can push the difference slightly below zero, and the square
    // root would then be NaN.
    if (bracket < 0.0)
        return 0.0;
    return std::sqrt(bracket / dn);
}

double CPar::GetVectorStdErr() const
{
    const size_t n = m_Values.size();
    if (n < 2)
        return 0.0;
    return GetVectorStdDev() / std::sqrt(static_cast<double>(n));
}

// ---------------------------------------------------------------------------
// Time, automation, texts

int CPar::SecondsToTicks(double seconds) const
{
    // m_Value serves as the ticks per second here, so the conversion has a meaning only for types
    // that keep their frequency there. At 40000, 0.5 seconds become 20000 ticks.
    return RoundToNearest(seconds * m_Value);
}

double CPar::TicksToSeconds(int ticks) const
{
    return ticks / m_Value;
}

CObject* CPar::GetAutoDispatch(int)
{
    return m_pAuto;
}

std::string CPar::GetDisplayName()
{
    // Built in place: the document rebuilds these texts for every variable
    // after every change.
    std::string& text = m_DisplayText;
    auto number = [&text](long long n) {
        // The longest 64-bit number takes 20 characters with its sign, so 24 are enough.
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof(digits), n).ptr);
    };
    auto counted = [&](size_t n, const char* tail) {
        text.assign(m_Name);
        text += " [";
        number(static_cast<long long>(n));
        text += tail;
    };
    // The sizes follow the name in brackets: 100 waveforms of 32 points read "[100x32]", 8
    // intervals "[8x2]", and 3 fragments with 5000 samples "[3,5000]". Types without a case here
    // give an empty text, whatever their name.
    switch (m_Type) {
    case PAR_NUMBER:
    case PAR_INTEGER:
    case PAR_FLAG:
    case PAR_CHOICE:
    case PAR_TEXT:
        text = m_Name;
        break;
    case PAR_TIMESTAMPS:
        counted(m_Timestamps.size(), "]");
        break;
    case PAR_WAVEFORMS:
        counted(m_Timestamps.size(), "x");
        number(m_PointsPerWave);
        text += ']';
        break;
    case PAR_INTERVALS:
        counted(m_Timestamps.size(), "x2]");
        break;
    case PAR_POPVECTOR:
        counted(m_Values.size(), "]");
        break;
    case PAR_CONTINUOUS:
        counted(m_Timestamps.size(), ",");
        number(static_cast<long long>(m_Samples.size()));
        text += ']';
        break;
    default:
        text.clear();
        break;
    }
    return text;
}

std::string CPar::GetValueText()
{
    switch (m_Type) {
    case PAR_NUMBER:
        // Ten decimals are written before trimming, so 0.25 passes through "0.2500000000", and a
        // value as small as 1e-11 has nothing but zeros left.
        m_DisplayText = FormatFixed10(m_Value);
        TrimTrailingZeros(m_DisplayText);
        return m_DisplayText;
    case PAR_INTEGER:
    case PAR_FLAG:
        m_DisplayText = std::to_string(m_IntValue);
        return m_DisplayText;
    case PAR_CHOICE:
    case PAR_TEXT:
        return m_Text;
    default:
        return GetDisplayName();
    }
}

// ---------------------------------------------------------------------------
// Choices and parsing

int CPar::FindChoice(const std::string& text) const
{
    // A line matches by its whole text or by the part before its first blank, and the first
    // matching line wins. In the list "a b\na" the text "a" therefore gives 0, not 1.
    return ForEachChoiceLine(m_Choices, [&text](std::string_view line, int) {
        if (line == text)
            return true;
        const size_t blank = line.find(' ');
        return blank != std::string_view::npos && blank > 0 && line.substr(0, blank) == text;
    });
}

int CPar::FindChoiceByShortName(const std::string& text) const
{
    return ForEachChoiceLine(m_Choices, [&text](std::string_view line, int) {
        std::string shortName(line);
        CutNameAtBlank(shortName);
        return shortName == text;
    });
}

int CPar::FindChoiceNoCase(const std::string& text) const
{
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // The casts are needed because tolower is undefined for negative char values,
                   // which letters outside ASCII can have.
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    const std::string wanted = Trim(text);
    return ForEachChoiceLine(m_Choices, [&](std::string_view line, int) {
        const std::string whole = Trim(line);
        if (same(whole, wanted))
            return true;
        std::string shortName(whole);
        CutNameAtBlank(shortName);
        return same(shortName, wanted);
    });
}

// Updates only m_Text and leaves m_IntValue to the caller. It returns 1 when line n exists, 0 when
// it does not and the text became "none", and -1 for an empty list, where m_Text keeps its old
// value.
int CPar::SelectChoice(int n)
{
    if (m_Choices.empty())
        return -1;
    std::string found;
    const int line = ForEachChoiceLine(m_Choices, [n, &found](std::string_view text, int index) {
        if (index != n)
            return false;
        found = text;
        return true;
    });
    if (line < 0) {
        m_Text = kNone;
        return 0;
    }
    m_Text = found;
    return 1;
}

int CPar::SetValueFromText(const std::string& text, IErrorReporting* errors)
{
    int ok = 0;
    switch (m_Type) {
    case PAR_NUMBER:
        ok = ParseDoubleStrict(text, m_Value);
        break;
    case PAR_INTEGER:
    case PAR_FLAG:
        ok = ParseIntStrict(text, m_IntValue);
        break;
    case PAR_CHOICE: {
        // The text is stored as given, so a choice found by its first word keeps that short form
        // in m_Text, unlike SelectChoice, which stores the whole line.
        const int line = FindChoice(text);
        if (line >= 0) {
            m_IntValue = line;
            m_Text = text;
            return 1;
        }
        // A failed lookup does not keep the previous choice: the index becomes -1 and the text
        // "none".
        m_Text = kNone;
        m_IntValue = -1;
        if (errors)
            errors->ReportVerbose("Parameter '%s': '%s' is not a valid parameter value.",
                                  m_Name.c_str(), text.c_str());
        return 0;
    }
    case PAR_TEXT:
        m_Text = text;
        return 1;
    default:
        return 0;
    }
    // Only the numeric types get here; the other cases have already returned.
    if (!ok && errors)
        errors->ReportVerbose("Parameter '%s': Unable to convert '%s' to number.", m_Name.c_str(),
                              text.c_str());
    return ok;
}

// ---------------------------------------------------------------------------
// Lists

void SortByChannelAndUnit(std::vector<CPar*>& list)
{
    // Without any channel number above 0 the list keeps its present order, even if the units
    // differ.
    const bool anyChannel =
        std::any_of(list.begin(), list.end(), [](const CPar* p) { return p->m_Channel > 0; });
    if (!anyChannel)
        return;
    auto less = [](const CPar* a, const CPar* b) {
        return a->m_Channel < b->m_Channel ||
               (a->m_Channel == b->m_Channel && a->m_Unit < b->m_Unit);
    };
    // Each entry goes before the first placed one that is not smaller, so
    // entries with equal keys end up in reverse order.
    std::vector<CPar*> sorted;
    sorted.reserve(list.size());
    // For A (channel 2), B and C (both channel 1, unit 1) the steps are A, then B A, then C B A.
    // Entries with channel 0 come before all positive channels.
    for (CPar* p : list)
        sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), p, less), p);
    // The caller's list changes only here, so an exception during the inserts leaves it as it was.
    list.swap(sorted);
}
