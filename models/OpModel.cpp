/*
 * Runs one operation at a time on a document's variables and keeps what each run made, the text of
 * its outcome and a script line that repeats it. SetOperation fills the operand lists for the
 * chosen operation, Run checks the result's name and settles a clash, and RunOperation reads the
 * parameters, builds the new variable and passes it to Keep and then Record. Rename is the
 * exception: it changes an existing variable in place. New variables belong to the model, and
 * later runs can use them as operands, until HandOverToDocument or TakeNewVariables takes them
 * away; those left over are deleted with the model. Number texts are read strictly because they
 * are copied as typed into the script lines.
 */
#include "models/OpModel.h"

#include "document/DocApp.h"
#include "document/DocViews.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Options.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace {

// Short forms of the operand kinds, which are bit flags: a layout joins several with | and
// FillList tests them one by one.
constexpr int TS = OPERANDS_TIMESTAMP;
constexpr int IV = OPERANDS_INTERVAL;
constexpr int CO = OPERANDS_CONTINUOUS;

// Indexed by the operation code, so the order has to match the codes. Several cases of
// RunOperation also print the name as the script function, so changing a text here changes the
// recorded script as well as the messages.
const char* const kOperationNames[OP_COUNT] = {
    "Rename",          "Copy",           "Shift",          "Join",         "Sync",
    "NotSync",         "FirstAfter",     "FirstNAfter",    "LastBefore",   "SelectTrials",
    "SelectEvenTrials", "SelectOddTrials", "SelectRandom", "ISIFilter",    "IntervalFilter",
    "FirstInInterval", "LastInInterval", "StartOfInterval", "EndOfInterval", "MakeIntervals",
    "MakeIntFromStart", "MakeIntFromEnd", "IntOpposite",   "IntAnd",       "IntOr",
    "IntSize",         "IntFind",        "PositionSpeed",
};

// One row per operation, in the order of kOperationNames. A row gives the kinds and label of the
// first operand, the same for the second, then label and default for each parameter, and last a
// note on units. A kind of 0 means there is no second operand. A null default leaves the
// parameter's present text alone when the operation is chosen.
const COpLayout kLayouts[OP_COUNT] = {
    {TS | IV | CO, "First Operand", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},   // Rename
    {TS | IV | CO, "First Operand", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},   // Copy
    {TS | IV | CO, "First Operand", 0, nullptr, "Shift", "0.01", nullptr, nullptr, nullptr},    // Shift
    {TS | CO, "First Operand", TS | CO, "Second Operand", nullptr, nullptr, nullptr, nullptr, nullptr},
    {TS, "First Operand", TS, "Second Operand", "Min", "-0.01", "Max", "0.01", "Shift (sec)"},  // Sync
    {TS, "First Operand", TS, "Second Operand", "Min", "-0.01", "Max", "0.01", "Shift (sec)"},
    {TS, "First Operand", TS, "Second Operand", "Min", "-0.01", "Max", "0.01", "Shift (sec)"},
    {TS, "First Operand", TS, "Second Operand", "N", "5", nullptr, "0.0", "N after"},           // FirstNAfter
    {TS, "First Operand", TS, "Second Operand", "Min", "-0.01", "Max", "0.01", "Shift (sec)"},
    {TS | IV, "First Operand", 0, nullptr, "Trial List", "1-10", nullptr, nullptr, nullptr},    // SelectTrials
    {TS, "First Operand", 0, nullptr, nullptr, "", nullptr, nullptr, nullptr},                  // SelectEven
    {TS, "First Operand", 0, nullptr, nullptr, "", nullptr, nullptr, nullptr},
    {TS, "First Operand", 0, nullptr, "NSelect", "10", nullptr, nullptr, nullptr},
    {TS, "First Operand", 0, nullptr, "ISIMin", "0.01", nullptr, nullptr, nullptr},
    {TS | CO, "First Operand", IV, "Interval Filter", nullptr, nullptr, nullptr, nullptr, nullptr},
    {TS, "First Operand", IV, "Interval Filter", nullptr, nullptr, nullptr, nullptr, nullptr},
    {TS, "First Operand", IV, "Interval Filter", nullptr, nullptr, nullptr, nullptr, nullptr},
    {IV, "Interval Var.", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},             // StartOfInterval
    {IV, "Interval Var.", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {TS, "First Operand", 0, nullptr, "Min", "-0.01", "Max", "0.01", "Shift (sec)"},            // MakeIntervals
    {TS, "Interval Start", TS, "Interval End", "Shift1", "0.", "Shift2", "0.", "Shift (sec)"},
    {TS, "Interval Start", TS, "Interval End", "Shift1", "0.", "Shift2", "0.", "Shift (sec)"},
    {IV, "Interval Var.", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},             // IntOpposite
    {IV, "First Operand", IV, "Second Operand", nullptr, nullptr, nullptr, nullptr, nullptr},
    {IV, "First Operand", IV, "Second Operand", nullptr, nullptr, nullptr, nullptr, nullptr},
    {IV, "Interval Var.", 0, nullptr, "Minimum", "0.", "Maximum", "1.", "Interval Length"},
    {IV, "Interval Var.", TS, "Point Event", nullptr, nullptr, nullptr, nullptr, nullptr},
    {CO, "Position X", CO, "Position Y", "Delta T", "0.1", "Smooth", "0.5", "(both pars. are in seconds)"},
};

// Length of a run of digits from p; the script language reads at most 63.
size_t DigitRun(const std::string& s, size_t p)
{
    // p may lie at or past the end of the text; the run is then 0.
    size_t q = p;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9')
        ++q;
    return q - p;
}

// Applied to the digits before the point and to those after it separately, not to their sum.
constexpr size_t kMaxDigits = 63;

// The text goes in as an argument and never as the format, so a percent sign in it is shown as it
// is.
void Message(const std::string& text) { ShowMessage("%s", text.c_str()); }

// Tells the user which parameter could not be read, so callers just return on false. The value is
// left untouched in that case.
bool ReadNumber(const std::string& text, const char* what, double& value)
{
    if (ParseOperationNumber(text, value))
        return true;
    ShowMessage("Unable to convert %s to number", what);
    return false;
}

// Reads both limits and stops at the first that fails, so the user gets one message and not two.
// Equal limits pass: -0.01 and -0.01 is a valid window of zero width.
bool ReadMinMax(const std::string& par1, const std::string& par2, double& lo, double& hi)
{
    if (!ReadNumber(par1, "Min", lo) || !ReadNumber(par2, "Max", hi))
        return false;
    if (lo > hi) {
        Message("Invalid Min, Max. Max should be greater than Min.");
        return false;
    }
    return true;
}

// The count shown in the outcome text: samples for a continuous variable, start and end pairs for
// intervals, timestamps for the rest. Sizes are cut to INT_MAX because the messages print an int.
int CountOf(const CPar* var)
{
    if (var->m_Type == PAR_CONTINUOUS)
        return static_cast<int>(std::min<size_t>(var->m_Samples.size(), INT_MAX));
    if (var->m_Type == PAR_INTERVALS)
        return pardata::IntervalCount(var);
    return static_cast<int>(std::min<size_t>(var->m_Timestamps.size(), INT_MAX));
}

// The list from which FillList later offers a variable of this type. Null for other types, which
// therefore never show up as operands after a refill; Keep has to allow for that.
ParList* MemberList(COpModel& model, int type)
{
    switch (type) {
    case PAR_TIMESTAMPS: return &model.m_TimestampVars;
    case PAR_INTERVALS: return &model.m_IntervalVars;
    case PAR_CONTINUOUS: return &model.m_ContinuousVars;
    default: return nullptr;
    }
}

// The result takes over m_Value, the ticks per second, from its operand. Ticks can then be copied
// from one to the other without conversion.
std::unique_ptr<CPar> NewTimestamps(const std::string& name, const CPar* like)
{
    return std::make_unique<CPar>(name.c_str(), like->m_Value, 0);
}

// As NewTimestamps, for a type given by the caller. The data vectors are left for the caller to
// fill, and the caller owns the variable until it releases it.
std::unique_ptr<CPar> NewOfType(const std::string& name, ParType type, const CPar* like)
{
    auto var = std::make_unique<CPar>(name.c_str(), type);
    var->m_Value = like->m_Value;
    return var;
}

} // namespace

// Null for a code outside the table, so the caller has to test before printing.
const char* GetOperationName(int op)
{
    return op >= 0 && op < OP_COUNT ? kOperationNames[op] : nullptr;
}

// A code outside the table gets the first row, so the reference is valid even when m_Operation is
// -1.
const COpLayout& GetOperationLayout(int op)
{
    return kLayouts[op >= 0 && op < OP_COUNT ? op : 0];
}

// Checks the form by hand first and converts afterwards, since the conversion would also take
// forms refused here, such as inf or 1E3. Returns 1 and sets value, or returns 0 and leaves value
// as it was. Blanks around the number are trimmed.
int ParseOperationNumber(const std::string& text, double& value)
{
    // Decimal numbers only, in the form the script language reads, so that
    // the recorded line runs what ran here.
    const std::string s = Trim(text);
    size_t p = 0;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        ++p;
    const size_t whole = DigitRun(s, p);
    p += whole;
    size_t fraction = 0;
    if (p < s.size() && s[p] == '.') {
        fraction = DigitRun(s, p + 1);
        p += 1 + fraction;
    }
    // Digits are needed on at least one side of the point: "5." and ".5" pass, "." and "+" do not.
    if ((whole == 0 && fraction == 0) || whole > kMaxDigits || fraction > kMaxDigits)
        return 0;
    // Just the small letter counts as an exponent. With "1E3" the position stays at the E and the
    // test for the end of the text fails.
    if (p < s.size() && s[p] == 'e') {
        size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-'))
            ++q;
        const size_t digits = DigitRun(s, q);
        // The script language takes exponents below 308 either way.
        if (digits == 0 || digits > 3 || std::atoi(s.substr(q, digits).c_str()) >= 308)
            return 0;
        // The digit count was tested before atoi ran, so atoi never saw more than three digits and
        // could not overflow. It also means that "1e0005" is refused although its value is small.
        p = q + digits;
    }
    if (p != s.size())
        return 0;
    double v = 0.0;
    const char* first = s.c_str();
    // from_chars takes a minus sign but no plus sign, so the plus already accepted above is
    // stepped over.
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, s.c_str() + s.size(), v);
    // The form can be right and the value still too large: "100e307" passes the exponent test but
    // is 1e309, which from_chars reports as out of range.
    if (ec != std::errc() || end != s.c_str() + s.size() || !std::isfinite(v))
        return 0;
    value = v;
    return 1;
}

// Whole numbers for trial lists and for NSelect; "10.0" is refused. As with ParseOperationNumber,
// value is written on success alone.
int ParseOperationInteger(const std::string& text, int& value)
{
    const std::string s = Trim(text);
    size_t p = 0;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        ++p;
    const size_t digits = DigitRun(s, p);
    // Ten digits are enough for every int and can't overflow the 64-bit conversion below. Leading
    // zeros count towards the ten.
    if (digits == 0 || p + digits != s.size() || digits > 10)
        return 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    // Needed in spite of the digit limit: 2147483648 has ten digits and is one more than INT_MAX.
    if (v < INT_MIN || v > INT_MAX)
        return 0;
    value = static_cast<int>(v);
    return 1;
}

// Turns the list into pairs of first and last trial, a single number becoming a pair of itself:
// "1-10,15" gives 1, 10, 15, 15. The bounds of a pair stay in the order they were typed. The
// numbers are meant for use only when 1 is returned, since a failure in a later element can leave
// earlier pairs behind.
int ParseTrialList(const std::string& text, std::vector<int>& numbers, std::string& error)
{
    numbers.clear();
    error.clear();
    // The list is recorded inside quotes: nothing may end the string or the line.
    if (text.find_first_of("\"\\\r\n") != std::string::npos) {
        error = "Unable to convert Trial list element to number";
        return 0;
    }
    // A blank list is valid and gives no pairs. Without this test the loop would see one empty
    // element and report an error.
    if (Trim(text).empty())
        return 1;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        const std::string piece = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // The first dash splits the element, so both sides must be numbers of their own. "-3"
        // fails because nothing stands before the dash, and "1-5-9" fails on "5-9".
        const size_t dash = piece.find('-');
        int from = 0;
        int to = 0;
        if (dash != std::string::npos) {
            if (!ParseOperationInteger(piece.substr(0, dash), from) ||
                !ParseOperationInteger(piece.substr(dash + 1), to)) {
                error = "Unable to convert Trial list element to number";
                return 0;
            }
        } else {
            if (!ParseOperationInteger(piece, from)) {
                error = "Unable to convert Trial list to number";
                return 0;
            }
            to = from;
        }
        numbers.push_back(from);
        numbers.push_back(to);
        // Every element adds two numbers, so the 100000th element reaches the limit and the
        // longest list accepted has 99999 elements.
        if (numbers.size() >= 200000) {
            error = "Too many numbers in the list.";
            numbers.clear();
            return 0;
        }
        // The last element is handled before the loop ends, so a trailing comma leaves one more,
        // empty element, and that is an error.
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return 1;
}

// Copies the document's lists of pointers, not the variables. The model can append its results to
// these lists without the document seeing them before the hand-over. Without a document the lists
// start empty.
COpModel::COpModel(CQelDoc* doc) : m_pDoc(doc)
{
    if (doc) {
        m_TimestampVars = doc->m_ReferenceVars;
        m_IntervalVars = doc->m_Intervals;
        m_ContinuousVars = doc->m_Continuous;
    }
    // The first script line defines the name doc, on which every line recorded later relies.
    m_ScriptLines.emplace_back("doc = GetActiveDocument()");
    // Has to follow the copying of the lists, because it fills the operand lists from them.
    SetOperation(OP_SYNC);
}

// Deletes only results nobody has taken. Variables from the document are in the other lists and
// are not touched.
COpModel::~COpModel()
{
    for (CPar* var : m_NewVars)
        delete var;
}

// Offers the variables of the wanted kinds in a fixed order: timestamps, intervals, continuous.
// The new list is built aside and swapped in, so running out of memory leaves the old list and
// selection intact. The selection goes to the first entry, or to -1 when there is none.
void COpModel::FillList(ParList& list, int kinds, int& selection)
{
    ParList filled;
    if (kinds & OPERANDS_TIMESTAMP)
        filled.insert(filled.end(), m_TimestampVars.begin(), m_TimestampVars.end());
    if (kinds & OPERANDS_INTERVAL)
        filled.insert(filled.end(), m_IntervalVars.begin(), m_IntervalVars.end());
    if (kinds & OPERANDS_CONTINUOUS)
        filled.insert(filled.end(), m_ContinuousVars.begin(), m_ContinuousVars.end());
    list.swap(filled);
    selection = list.empty() ? -1 : 0;
}

// Choosing an operation refills both operand lists and puts both selections back to the first
// entry, even when the same operation is chosen again. A code outside the table leaves the model
// with no operation and empty lists, which RunOperation answers with a message.
void COpModel::SetOperation(int op)
{
    if (op < 0 || op >= OP_COUNT) {
        m_Operation = -1;
        m_FirstList.clear();
        m_SecondList.clear();
        m_FirstOperand = m_SecondOperand = -1;
        return;
    }
    m_Operation = op;
    const COpLayout& layout = kLayouts[op];
    FillList(m_FirstList, layout.m_FirstKinds, m_FirstOperand);
    FillList(m_SecondList, layout.m_SecondKinds, m_SecondOperand);
    if (layout.m_Par1Default)
        m_Par1 = layout.m_Par1Default;
    if (layout.m_Par2Default)
        m_Par2 = layout.m_Par2Default;
}

// Null when nothing is selected or the selection lies outside the list. The pointer is borrowed;
// the caller must not delete it.
CPar* COpModel::GetFirstOperand() const
{
    if (m_FirstOperand < 0 || m_FirstOperand >= static_cast<int>(m_FirstList.size()))
        return nullptr;
    return m_FirstList[static_cast<size_t>(m_FirstOperand)];
}

CPar* COpModel::GetSecondOperand() const
{
    if (m_SecondOperand < 0 || m_SecondOperand >= static_cast<int>(m_SecondList.size()))
        return nullptr;
    return m_SecondList[static_cast<size_t>(m_SecondOperand)];
}

// Returns the text to show, or an empty string when the name is good. The name becomes part of
// "doc.name" in the script, so letters are tested by their ASCII ranges and not by the locale:
// "Rate_1" passes, "1Rate" and "Rate-1" do not.
std::string COpModel::CheckResultName(const std::string& name)
{
    const auto ascii = [](char c, bool digits) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (digits && c >= '0' && c <= '9');
    };
    if (name.empty())
        return "Please specify a name for the result in the 'Result Name' edit control.";
    if (!ascii(name[0], false))
        return "The name in the 'Result Name' edit control should begin with a letter.";
    for (char c : name)
        if (!ascii(c, true) && c != '_')
            return "The name in the 'Result Name' edit control should contain only letters, digits and underscores.";
    return std::string();
}

// The comparison is exact, so names differing in case count as different. The model's new
// variables are searched as well because the document does not know them yet.
bool COpModel::NameExists(const std::string& name) const
{
    // Waveforms, population vectors and markers count too: a result that
    // shared a name with one could not be told apart in a script.
    for (const ParList* list : {&m_TimestampVars, &m_IntervalVars, &m_ContinuousVars, &m_NewVars})
        for (const CPar* var : *list)
            if (var->m_Name == name)
                return true;
    if (m_pDoc)
        for (int kind = 0; kind < 7; ++kind)
            for (const CPar* var : m_pDoc->GetKindList(kind))
                if (var->m_Name == name)
                    return true;
    return false;
}

// Adds _1, _2 and so on until the name is free; a name that is free already stays unchanged. A
// name ending in an underscore and one digit is counted on from there: a taken "Cell_3" tries
// "Cell_4" and a taken "Cell_9" tries "Cell_10". Two digits are not recognised, so a taken
// "Cell_10" becomes "Cell_10_1".
void COpModel::MakeUniqueResultName()
{
    std::string base = m_ResultName;
    long long counter = 1;
    const size_t n = base.size();
    // At least three characters, so that something is left of the name once the ending is cut off.
    if (n >= 3 && base[n - 2] == '_' && base[n - 1] >= '0' && base[n - 1] <= '9') {
        counter = base[n - 1] - '0' + 1;
        base.resize(n - 2);
    }
    while (NameExists(m_ResultName)) {
        m_ResultName = base + "_" + std::to_string(counter);
        ++counter;
    }
}

// Each line, the last included, ends with a carriage return and a line feed.
std::string COpModel::GetScriptText() const
{
    std::string text;
    for (const std::string& line : m_ScriptLines)
        text += line + "\r\n";
    return text;
}

// The caller becomes the owner, and the emptied list keeps the destructor from deleting the
// variables. The model's operand lists still point at them, so they have to stay alive while the
// model is in use.
ParList COpModel::TakeNewVariables()
{
    ParList taken;
    taken.swap(m_NewVars);
    return taken;
}

void COpModel::LoadProfile(const CNewVariablesDialogProfile& profile)
{
    m_Par1 = profile.m_Par1;
    m_Par2 = profile.m_Par2;
    m_ResultName = profile.m_NewVarName.empty() ? std::string("NewEvent") : profile.m_NewVarName;
    const int op = profile.m_Operation;
    // The code at index 0 is not restored from a profile. It, the -1 that SaveProfile stores when
    // no operation is chosen, and codes past the table all become OP_SYNC.
    SetOperation(op >= 1 && op < OP_COUNT ? op : OP_SYNC);
}

void COpModel::SaveProfile(CNewVariablesDialogProfile& profile) const
{
    profile.m_Operation = m_Operation;
    profile.m_Par1 = m_Par1;
    profile.m_Par2 = m_Par2;
    profile.m_NewVarName = m_ResultName;
}

// Moves the new variables into the document and returns how many it took; 0 without a document or
// without new variables. After this the document's lists hold them and the model no longer deletes
// them.
int COpModel::HandOverToDocument()
{
    if (!m_pDoc || m_NewVars.empty())
        return 0;
    CQelDoc& doc = *m_pDoc;
    // Room first: once the variables start moving nothing can fail.
    size_t counts[3] = {0, 0, 0};
    // Types other than timestamps and intervals share the third count. At worst that reserves a
    // little more room than is used.
    for (const CPar* var : m_NewVars)
        counts[var->m_Type == PAR_TIMESTAMPS ? 0 : var->m_Type == PAR_INTERVALS ? 1 : 2] += 1;
    doc.m_Events.reserve(doc.m_Events.size() + counts[0]);
    doc.m_Intervals.reserve(doc.m_Intervals.size() + counts[1]);
    doc.m_Continuous.reserve(doc.m_Continuous.size() + counts[2]);
    // Taken only after the reserves: had one of those failed, the model would still own every
    // variable.
    ParList vars = TakeNewVariables();
    int added = 0;
    for (CPar* var : vars) {
        switch (var->m_Type) {
        case PAR_TIMESTAMPS:
            // The document's end tick grows to cover the new data and is never lowered here. The
            // call also sorts the timestamps before the variable is listed.
            doc.m_EndTick = std::max<int32_t>(doc.m_EndTick, var->SortTimestamps(nullptr));
            doc.m_Events.push_back(var);
            break;
        case PAR_INTERVALS:
            // The last end is taken as the latest one, which relies on the intervals being in time
            // order.
            if (!var->m_Ends.empty())
                doc.m_EndTick = std::max(doc.m_EndTick, var->m_Ends.back());
            doc.m_Intervals.push_back(var);
            break;
        case PAR_CONTINUOUS:
            // The tick of the last sample ends the variable. Without samples there is no last
            // index to ask for.
            if (!var->m_Samples.empty())
                doc.m_EndTick = std::max<int32_t>(
                    doc.m_EndTick, var->GetContPointTick(static_cast<int>(var->m_Samples.size()) - 1));
            doc.m_Continuous.push_back(var);
            break;
        default:
            // None of the three lists takes such a variable, so it is deleted here to avoid a
            // leak, and the jump leaves it out of the count.
            delete var;
            continue;
        }
        ++added;
    }
    // The lists are brought up to date before the views are told, so a view that reads them on the
    // hint finds the new variables.
    doc.UpdateVariableLists(SELECT_FROM_FLAGS);
    doc.UpdateAllViews(nullptr, HINT_VARIABLES_ADDED);
    // New variables unsaved: closing the file must ask.
    if (added)
        doc.SetModified(1);
    DocRefreshVarSelBar();
    return added;
}

// Entry point of a run: 1 when the operation was done, 0 when it was refused, failed or the user
// declined a new name. A name changed to a free one stays in m_ResultName even if the operation
// then fails.
int COpModel::Run()
{
    const std::string problem = CheckResultName(m_ResultName);
    if (!problem.empty()) {
        Message(problem);
        return 0;
    }
    if (NameExists(m_ResultName)) {
        CCoreOptions& options = GetCoreOptions();
        if (!options.m_GenerateUniqueName) {
            // The answer is stored in the program's options, so a yes holds for later runs without
            // asking again. A no leaves the option off, and the next clash asks once more. With no
            // callback set, a clash counts as a no.
            options.m_GenerateUniqueName = m_AskUniqueName ? m_AskUniqueName(m_ResultName) : 0;
            if (!options.m_GenerateUniqueName)
                return 0;
        }
        MakeUniqueResultName();
    }
    return RunOperation();
}

// Makes the result an operand for later runs and puts it among the model's own variables. Adding
// appends it and leaves the selection alone, so the same operands are ready for another run;
// refilling rebuilds the list and selects its first entry. With neither, the operand lists do not
// show it until they are next refilled. If this throws, the caller still owns the result.
void COpModel::Keep(CPar* result, bool addFirst, bool addSecond, bool refillFirst, bool refillSecond)
{
    // Room first, so that a result either joins completely or not at all.
    ParList* members = MemberList(*this, result->m_Type);
    m_NewVars.reserve(m_NewVars.size() + 1);
    if (members)
        members->reserve(members->size() + 1);
    if (addFirst)
        m_FirstList.reserve(m_FirstList.size() + 1);
    if (addSecond)
        m_SecondList.reserve(m_SecondList.size() + 1);
    // Room for the line that Record adds afterwards, so that a result already kept can't end up
    // without its script line.
    m_ScriptLines.reserve(m_ScriptLines.size() + 1);
    ParList firstFilled;
    ParList secondFilled;
    int firstSelection = m_FirstOperand;
    int secondSelection = m_SecondOperand;
    const COpLayout& layout = GetOperationLayout(m_Operation);
    // Before the refills, because FillList reads the member lists and would otherwise build
    // operand lists without the result.
    if (members)
        members->push_back(result);
    try {
        if (refillFirst)
            FillList(firstFilled, layout.m_FirstKinds, firstSelection);
        if (refillSecond)
            FillList(secondFilled, layout.m_SecondKinds, secondSelection);
    } catch (...) {
        // The caller deletes the result when the exception passes through it, so the pointer must
        // not stay behind in the member list.
        if (members)
            members->pop_back();
        throw;
    }
    // From here on there are only appends into reserved room and swaps, none of which can fail
    // halfway.
    m_NewVars.push_back(result);
    if (addFirst)
        m_FirstList.push_back(result);
    if (addSecond)
        m_SecondList.push_back(result);
    if (refillFirst) {
        m_FirstList.swap(firstFilled);
        m_FirstOperand = firstSelection;
    }
    if (refillSecond) {
        m_SecondList.swap(secondFilled);
        m_SecondOperand = secondSelection;
    }
}

// Both strings are emptied or exchanged, so callers must not use them afterwards. Room for the
// line has to be reserved beforehand, as Keep and Rename do; then nothing here allocates.
void COpModel::Record(std::string& outcome, std::string& line)
{
    m_ScriptLines.push_back(std::move(line));
    m_Outcome.swap(outcome);
}

// Gives an existing variable the result name instead of making a new one, so neither Keep nor
// m_NewVars is involved. The texts and the refilled list are prepared before windows close, so a
// lack of memory there changes nothing.
int COpModel::Rename(CPar* var)
{
    // A copy, not a reference: the old name is still needed for the status text after the variable
    // has the new one.
    const std::string oldName = var->m_Name;
    std::string line = FormatString("Rename(doc, doc.%s, \"%s\")", oldName.c_str(), m_ResultName.c_str());
    std::string outcome = FormatString("Result of Rename: variable '%s'", m_ResultName.c_str());
    m_ScriptLines.reserve(m_ScriptLines.size() + 1);
    ParList refilled;
    int selection = -1;
    FillList(refilled, GetOperationLayout(m_Operation).m_FirstKinds, selection);
    // The windows whose results carry the old name close; the others stay
    // and follow the new name (the renamed hint).
    const std::vector<std::string> closed =
        m_pDoc ? m_pDoc->CloseWindowsShowing(var, m_ResultName) : std::vector<std::string>();
    // After the windows were closed, since that call is given the variable while it still has its
    // old name. The model's lists hold pointers and therefore show the new name at once.
    var->m_Name = m_ResultName;
    if (m_pDoc) {
        m_pDoc->UpdateVariableLists(SELECT_FROM_FLAGS);
        m_pDoc->UpdateAllViews(nullptr, HINT_VARIABLE_RENAMED);
        if (!closed.empty() && m_ShowStatus)
            m_ShowStatus(CQelDoc::RenameClosedWindowsText(closed, oldName, var->m_Name));
        m_pDoc->SetModified(1);
        DocRefreshVarSelBar();
    }
    m_FirstList.swap(refilled);
    m_FirstOperand = selection;
    Record(outcome, line);
    return 1;
}

// Each case builds the variable, the outcome text and the script line, and chooses how the operand
// lists follow; the common ending then keeps the result. A case that returns early leaves the
// model's lists and script as they were, and the unfinished variable is freed by its unique_ptr.
int COpModel::RunOperation()
{
    const int op = m_Operation;
    if (op < 0 || op >= OP_COUNT) {
        Message("Operation is not implemented yet");
        return 0;
    }
    const char* name = kOperationNames[op];
    const COpLayout& layout = kLayouts[op];
    CPar* first = GetFirstOperand();
    CPar* second = GetSecondOperand();
    // The second operand is demanded just for operations whose layout shows one, so the cases
    // using it can rely on it being there.
    if (!first || (layout.m_SecondKinds != OPERANDS_HIDDEN && !second)) {
        const char* label = !first ? layout.m_FirstLabel : layout.m_SecondLabel;
        ShowMessage("Unable to run %s: the list '%s' holds no variable.", name, label);
        return 0;
    }
    const std::string& result = m_ResultName;
    // These pointers look into strings of the model and the operands, so they hold only while
    // those strings stay unchanged. Rename does change a name, but it is called directly and
    // returns without using them again.
    const char* r = result.c_str();
    const char* a = first->m_Name.c_str();
    const char* b = second ? second->m_Name.c_str() : "";
    const char* p1 = m_Par1.c_str();
    const char* p2 = m_Par2.c_str();

    try {
        std::unique_ptr<CPar> made;
        std::string outcome;
        std::string line;
        bool addFirst = false;
        bool addSecond = false;
        bool refillFirst = false;
        bool refillSecond = false;

        // The common ending of the timestamp selections.
        const auto event = [&](const char* shownName) {
            // Reads the count from the finished variable, so it has to be called after the
            // operation has filled it. The shown name is passed in because the even and odd
            // selections use a name other than the table's.
            outcome = FormatString("Result of %s: created event %s with count %d", shownName, r, CountOf(made.get()));
        };
        const auto intEvent = [&]() {
            outcome = FormatString("Result of %s: created int. event %s with count %d", name, r, CountOf(made.get()));
        };

        switch (op) {
        case OP_RENAME:
            return Rename(first);

        case OP_COPY: {
            if (first->m_Type == PAR_TIMESTAMPS) {
                made = NewTimestamps(result, first);
                made->m_Timestamps = first->m_Timestamps;
            } else if (first->m_Type == PAR_INTERVALS) {
                made = NewOfType(result, PAR_INTERVALS, first);
                // Starts and ends are both cut to the number of intervals, so the copy has exactly
                // one end for each start.
                const size_t n = static_cast<size_t>(pardata::IntervalCount(first));
                made->m_Timestamps.assign(first->m_Timestamps.begin(), first->m_Timestamps.begin() + static_cast<ptrdiff_t>(n));
                made->m_Ends.assign(first->m_Ends.begin(), first->m_Ends.begin() + static_cast<ptrdiff_t>(n));
            } else {
                // The scaling values and the fragment vectors are copied along with the samples,
                // which could not be read the same way without them.
                made = NewOfType(result, PAR_CONTINUOUS, first);
                made->m_Y = first->m_Y;
                made->m_ADFactor = first->m_ADFactor;
                made->m_MVOffset = first->m_MVOffset;
                made->m_Timestamps = first->m_Timestamps;
                made->m_Ends = first->m_Ends;
                made->m_Samples = first->m_Samples;
            }
            // Copy counts fragments of a continuous variable.
            const int count = static_cast<int>(std::min<size_t>(made->m_Type == PAR_INTERVALS
                                                                    ? made->m_Ends.size()
                                                                    : made->m_Timestamps.size(),
                                                                INT_MAX));
            outcome = FormatString("Result of Copy: created variable %s with count %d", r, count);
            line = FormatString("doc.%s = doc.%s", r, a);
            refillFirst = true;
            break;
        }

        case OP_SHIFT: {
            double shift = 0.0;
            if (!ReadNumber(m_Par1, "Shift", shift))
                return 0;
            // One tick offset serves every timestamp or interval below, so they all move by the
            // same amount and the distances between them are kept.
            const int64_t d = first->SecondsToTicks(shift);
            // Shifted ticks are formed in 64 bits; what leaves the tick range is dropped.
            const auto keep = [](int64_t t) { return t > 0 && t <= INT32_MAX; };
            if (first->m_Type == PAR_TIMESTAMPS) {
                made = NewTimestamps(result, first);
                size_t kept = 0;
                // A first pass counts what survives, so that the result is allocated once at its
                // exact size. Tick 0 does not survive: with an offset of -100 a timestamp at 100
                // is dropped and one at 101 becomes 1.
                for (int32_t t : first->m_Timestamps)
                    kept += keep(t + d) ? 1 : 0;
                made->m_Timestamps.reserve(kept);
                for (int32_t t : first->m_Timestamps)
                    if (keep(t + d))
                        made->m_Timestamps.push_back(static_cast<int32_t>(t + d));
            } else if (first->m_Type == PAR_INTERVALS) {
                made = NewOfType(result, PAR_INTERVALS, first);
                const int n = pardata::IntervalCount(first);
                for (int k = 0; k < n; ++k) {
                    const int64_t s = first->m_Timestamps[static_cast<size_t>(k)] + d;
                    const int64_t e = first->m_Ends[static_cast<size_t>(k)] + d;
                    // An interval is kept whole or dropped whole, never clipped. Moved by -100,
                    // the interval 50 to 900 disappears although its end would still fit.
                    if (keep(s) && keep(e)) {
                        made->m_Timestamps.push_back(static_cast<int32_t>(s));
                        made->m_Ends.push_back(static_cast<int32_t>(e));
                    }
                }
            } else {
                made = NewOfType(result, PAR_CONTINUOUS, first);
                // Gets the shift in seconds, not the tick offset used for the other two types.
                made->ShiftContinuous(first, shift);
            }
            outcome = FormatString("Result of Shift: created variable %s", r);
            line = FormatString("doc.%s = Shift(doc.%s, %s)", r, a, p1);
            refillFirst = true;
            break;
        }

        case OP_JOIN: {
            const bool stamps = first->m_Type == PAR_TIMESTAMPS && second->m_Type == PAR_TIMESTAMPS;
            const bool signals = first->m_Type == PAR_CONTINUOUS && second->m_Type == PAR_CONTINUOUS;
            // Each list may offer both timestamps and continuous variables, so a mixed pair can be
            // selected and has to be refused here.
            if (!stamps && !signals) {
                Message("Unable to run Join operation: both operands should be of the same type");
                return 0;
            }
            if (stamps) {
                made = NewTimestamps(result, first);
                VarJoin(first, second, made.get());
                event("Join");
            } else {
                made = NewOfType(result, PAR_CONTINUOUS, first);
                std::string error;
                if (!made->JoinContinuous(first, second, error)) {
                    Message(error);
                    return 0;
                }
                outcome = FormatString("Result of Join: created cont. var. %s with count %d", r, CountOf(made.get()));
            }
            line = FormatString("doc.%s = Join(doc.%s, doc.%s)", r, a, b);
            // A joined variable has the type of its operands and fits both lists, so it can be
            // joined to the next one straight away.
            addFirst = addSecond = true;
            break;
        }

        case OP_SYNC:
        case OP_NOTSYNC:
        case OP_FIRSTAFTER:
        case OP_LASTBEFORE: {
            double lo = 0.0;
            double hi = 0.0;
            // The four operations share the window and the form of the script line; they differ in
            // the function called and in the name, which the table supplies.
            if (!ReadMinMax(m_Par1, m_Par2, lo, hi))
                return 0;
            made = NewTimestamps(result, first);
            if (op == OP_SYNC)
                VarSync(first, second, lo, hi, made.get());
            else if (op == OP_NOTSYNC)
                VarNotSync(first, second, lo, hi, made.get());
            else if (op == OP_FIRSTAFTER)
                VarFirstAfter(first, second, lo, hi, made.get());
            else
                VarLastBefore(first, second, lo, hi, made.get());
            event(name);
            line = FormatString("doc.%s = %s(doc.%s, doc.%s, %s, %s)", r, name, a, b, p1, p2);
            addFirst = addSecond = true;
            break;
        }

        case OP_FIRSTNAFTER: {
            double n = 0.0;
            if (!ReadNumber(m_Par1, "N", n))
                return 0;
            made = NewTimestamps(result, first);
            VarFirstNAfter(first, second, n, made.get());
            event(name);
            line = FormatString("doc.%s = FirstNAfter(doc.%s, doc.%s, %s)", r, a, b, p1);
            addFirst = addSecond = true;
            break;
        }

        case OP_SELECTTRIALS: {
            std::vector<int> numbers;
            std::string error;
            if (!ParseTrialList(m_Par1, numbers, error)) {
                Message(error);
                return 0;
            }
            made = first->m_Type == PAR_INTERVALS ? NewOfType(result, PAR_INTERVALS, first) : NewTimestamps(result, first);
            // The size passed is the count of numbers, twice the count of ranges: "1-10" passes 2.
            VarSelectTrials(first, numbers.data(), static_cast<int>(numbers.size()), made.get());
            event(name);
            // The list goes into the script in quotes, as typed. This is why ParseTrialList
            // refuses quotes, backslashes and line breaks.
            line = FormatString("doc.%s = SelectTrials(doc.%s, \"%s\")", r, a, p1);
            addFirst = true;
            break;
        }

        case OP_SELECTEVEN:
        case OP_SELECTODD: {
            made = NewTimestamps(result, first);
            // The table's names for these two end in Trials, while the script function and the
            // outcome text use the short form.
            const char* shown = op == OP_SELECTEVEN ? "SelectEven" : "SelectOdd";
            if (op == OP_SELECTEVEN)
                VarSelectEven(first, made.get());
            else
                VarSelectOdd(first, made.get());
            event(shown);
            line = FormatString("doc.%s = %s(doc.%s)", r, shown, a);
            addFirst = true;
            break;
        }

        case OP_SELECTRANDOM: {
            int n = 0;
            if (!ParseOperationInteger(m_Par1, n)) {
                Message("Unable to convert NSelect to number");
                return 0;
            }
            made = NewTimestamps(result, first);
            VarSelectRandom(first, n, made.get());
            event(name);
            line = FormatString("doc.%s = SelectRandom(doc.%s, %s)", r, a, p1);
            addFirst = true;
            break;
        }

        case OP_ISIFILTER: {
            double minimum = 0.0;
            if (!ReadNumber(m_Par1, "ISIMin", minimum))
                return 0;
            made = NewTimestamps(result, first);
            VarISIFilter(first, minimum, made.get());
            event(name);
            line = FormatString("doc.%s = ISIFilter(doc.%s, %s)", r, a, p1);
            addFirst = true;
            break;
        }

        case OP_INTERVALFILTER: {
            if (first->m_Type == PAR_CONTINUOUS) {
                made = NewOfType(result, PAR_CONTINUOUS, first);
                made->FilterContinuous(first, second);
                outcome = FormatString("Result of IntervalFilter: created cont. var. %s with count %d", r,
                                       CountOf(made.get()));
            } else {
                made = NewTimestamps(result, first);
                VarIntervalFilter(first, second, made.get());
                event(name);
            }
            line = FormatString("doc.%s = IntervalFilter(doc.%s, doc.%s)", r, a, b);
            addFirst = true;
            break;
        }

        case OP_FIRSTININTERVAL:
        case OP_LASTININTERVAL: {
            made = NewTimestamps(result, first);
            if (op == OP_FIRSTININTERVAL)
                VarFirstInInterval(first, second, made.get());
            else
                VarLastInInterval(first, second, made.get());
            event(name);
            line = FormatString("doc.%s = %s(doc.%s, doc.%s)", r, name, a, b);
            addFirst = true;
            break;
        }

        case OP_STARTOFINTERVAL:
        case OP_ENDOFINTERVAL: {
            made = NewTimestamps(result, first);
            // The interval count limits both choices, so starts and ends give results of the same
            // length. The result is a timestamp variable, which these interval lists do not offer,
            // so no list is changed.
            const size_t n = static_cast<size_t>(pardata::IntervalCount(first));
            const std::vector<int32_t>& from = op == OP_STARTOFINTERVAL ? first->m_Timestamps : first->m_Ends;
            made->m_Timestamps.assign(from.begin(), from.begin() + static_cast<ptrdiff_t>(n));
            event(name);
            line = FormatString("doc.%s = %s(doc.%s)", r, name, a);
            break;
        }

        case OP_MAKEINTERVALS: {
            double lo = 0.0;
            double hi = 0.0;
            if (!ReadMinMax(m_Par1, m_Par2, lo, hi))
                return 0;
            const int64_t lower = first->SecondsToTicks(lo);
            const int64_t upper = first->SecondsToTicks(hi);
            const std::vector<int32_t>& t = first->m_Timestamps;
            // The intervals may touch but not overlap.
            int64_t smallest = INT64_MAX;
            bool overlap = false;
            // Only neighbours are compared, which is enough when timestamps ascend. With offsets
            // -10 and 40, timestamps 100 and 150 give intervals ending and starting at 140, which
            // touch and pass; an offset of 41 would overlap. Fewer than two timestamps can't
            // overlap, so smallest is set whenever the message prints it.
            for (size_t i = 1; i < t.size(); ++i) {
                smallest = std::min<int64_t>(smallest, static_cast<int64_t>(t[i]) - t[i - 1]);
                overlap = overlap || t[i] + lower < t[i - 1] + upper;
            }
            if (overlap) {
                ShowMessage("Intervals overlap. Unable to create new interval variable.\nMake sure that Min, Max "
                            "and Max-Min are less than minimum ISI = %.6f",
                            static_cast<double>(smallest) / first->m_Value);
                return 0;
            }
            made = NewOfType(result, PAR_INTERVALS, first);
            made->m_Timestamps.reserve(t.size());
            made->m_Ends.reserve(t.size());
            for (int32_t tick : t) {
                const int64_t s = tick + lower;
                const int64_t e = tick + upper;
                // Min is not above Max, so testing the start against the lower limit and the end
                // against the upper one covers both values.
                if (s < INT32_MIN || e > INT32_MAX)
                    continue; // beyond the ticks a variable can hold
                made->m_Timestamps.push_back(static_cast<int32_t>(s));
                made->m_Ends.push_back(static_cast<int32_t>(e));
            }
            outcome = FormatString("Result of MakeInterval: created interval event %s with count %d", r,
                                   CountOf(made.get()));
            line = FormatString("doc.%s = MakeIntervals(doc.%s, %s, %s)", r, a, p1, p2);
            break;
        }

        case OP_MAKEINTFROMSTART:
        case OP_MAKEINTFROMEND: {
            double shift1 = 0.0;
            double shift2 = 0.0;
            if (!ReadNumber(m_Par1, "Shift1", shift1) || !ReadNumber(m_Par2, "Shift2", shift2))
                return 0;
            made = NewOfType(result, PAR_INTERVALS, first);
            const int ok = op == OP_MAKEINTFROMSTART ? VarMakeIntFromStart(first, second, shift1, shift2, made.get())
                                                     : VarMakeIntFromEnd(first, second, shift1, shift2, made.get());
            // The partly built variable is dropped with the message; no intervals are kept when
            // some of them overlap.
            if (!ok) {
                Message("Intervals overlap. Unable to create new interval variable.\n");
                return 0;
            }
            intEvent();
            line = FormatString("doc.%s = %s(doc.%s, doc.%s, %s, %s)", r, name, a, b, p1, p2);
            break;
        }

        case OP_INTOPPOSITE: {
            made = NewOfType(result, PAR_INTERVALS, first);
            // The gaps before the first and after the last interval depend on the document's
            // range, which is why the script line passes doc as well. Without a document the range
            // is 0 to 0.
            VarIntOpposite(first, m_pDoc ? m_pDoc->m_StartTick : 0, m_pDoc ? m_pDoc->m_EndTick : 0, made.get());
            intEvent();
            line = FormatString("doc.%s = IntOpposite(doc, doc.%s)", r, a);
            refillFirst = true;
            break;
        }

        case OP_INTAND:
        case OP_INTOR: {
            made = NewOfType(result, PAR_INTERVALS, first);
            if (op == OP_INTAND) {
                VarIntAnd(first, second, made.get());
                line = FormatString("doc.%s = IntAnd(doc.%s, doc.%s)", r, a, b);
            } else {
                VarIntOr(first, second, m_pDoc ? m_pDoc->m_StartTick : 0, m_pDoc ? m_pDoc->m_EndTick : 0, made.get());
                line = FormatString("doc.%s = IntOr(doc, doc.%s, doc.%s)", r, a, b);
            }
            intEvent();
            // Both operand lists hold intervals and the result is one too, so both are rebuilt and
            // their selections go back to the first entry.
            refillFirst = refillSecond = true;
            break;
        }

        case OP_INTSIZE: {
            double lo = 0.0;
            double hi = 0.0;
            if (!ReadMinMax(m_Par1, m_Par2, lo, hi))
                return 0;
            made = NewOfType(result, PAR_INTERVALS, first);
            const int n = pardata::IntervalCount(first);
            for (int k = 0; k < n; ++k) {
                const int32_t s = first->m_Timestamps[static_cast<size_t>(k)];
                const int32_t e = first->m_Ends[static_cast<size_t>(k)];
                // The subtraction is done in 64 bits because two distant ticks can differ by more
                // than an int32 holds. Both limits are included: at 1000 ticks per second, 1000 to
                // 3000 lasts 2 seconds and passes with a maximum of 2.
                const double length = static_cast<double>(static_cast<int64_t>(e) - s) / first->m_Value;
                if (length >= lo && length <= hi) {
                    made->m_Timestamps.push_back(s);
                    made->m_Ends.push_back(e);
                }
            }
            intEvent();
            line = FormatString("doc.%s = IntSize(doc.%s, %s, %s)", r, a, p1, p2);
            refillFirst = true;
            break;
        }

        case OP_INTFIND: {
            made = NewOfType(result, PAR_INTERVALS, first);
            const int n = pardata::IntervalCount(first);
            const std::vector<int32_t>& points = second->m_Timestamps;
            const int count = static_cast<int>(std::min<size_t>(points.size(), INT_MAX));
            int hint = 0;
            for (int k = 0; k < n && count > 0; ++k) {
                const int32_t s = first->m_Timestamps[static_cast<size_t>(k)];
                const int32_t e = first->m_Ends[static_cast<size_t>(k)];
                // Finds the first point not before the interval's start; if that one lies past the
                // end, the interval has none. Both borders count: for points 50 and 200, the
                // interval 100 to 200 finds index 1 and is kept. The index found becomes the hint
                // for the next interval.
                const int i = FindFirstAtOrAfter(points.data(), count, s, hint);
                hint = i;
                // An index equal to count means that no point follows the start, so it must be
                // tested before the point is read.
                if (i < count && points[static_cast<size_t>(i)] <= e) {
                    made->m_Timestamps.push_back(s);
                    made->m_Ends.push_back(e);
                }
            }
            intEvent();
            line = FormatString("doc.%s = IntFind(doc.%s, doc.%s)", r, a, b);
            refillFirst = true;
            break;
        }

        case OP_POSITIONSPEED: {
            double dt = 0.0;
            double smooth = 0.0;
            if (!ReadNumber(m_Par1, "DeltaT", dt) || !ReadNumber(m_Par2, "Smooth", smooth))
                return 0;
            // Zero and negative steps are stopped here, before MakePositionSpeed gets to use the
            // step.
            if (!(dt > 0.0)) {
                Message("Only positive values of Detla are valid");
                return 0;
            }
            made = NewOfType(result, PAR_CONTINUOUS, first);
            std::string error;
            if (!made->MakePositionSpeed(first, second, dt, smooth, error)) {
                Message(error);
                return 0;
            }
            outcome = FormatString("Result of PositionSpeed: created cont. var. %s with count %d", r,
                                   CountOf(made.get()));
            line = FormatString("doc.%s = PositionSpeed(doc.%s, doc.%s, %s, %s)", r, a, b, p1, p2);
            break;
        }

        default:
            Message("Operation is not implemented yet");
            return 0;
        }

        CPar* kept = made.get();
        // Keep runs while the unique_ptr still owns the variable, so an exception frees it.
        // Releasing first would leak it, and not releasing at all would delete a variable the
        // model goes on using.
        Keep(kept, addFirst, addSecond, refillFirst, refillSecond);
        made.release();
        Record(outcome, line);
        return 1;
    } catch (const std::bad_alloc&) {
        // Covers memory running out in any case, in Keep and in Rename. Other exceptions pass on
        // to the caller of Run.
        ShowMessage("Unable to run %s: not enough memory.", name);
        return 0;
    }
}
