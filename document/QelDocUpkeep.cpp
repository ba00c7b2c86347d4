// Variable upkeep of CQelDoc: names, sorting, the derived lists, adding and
// deleting variables, closing the windows that hold pointers to variables.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>

#include "document/DocApp.h"
#include "document/DocHost.h"
#include "document/DocListUtil.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "document/QelDoc.h"

namespace {

// Bytes of the character that starts at i: a UTF-8 sequence counts as one
// character, a stray byte as one.
size_t CharLength(const std::string& text, size_t i)
{
    auto lead = static_cast<unsigned char>(text[i]);
    size_t n = 1;
    // Only a byte of 0xC0 or above can open a sequence, and the loop counts the continuation bytes
    // that really follow, at most three. A sequence cut short by the end of the text therefore
    // yields a smaller count instead of a read past the end; the bytes C3 A9 give 2.
    if (lead >= 0xC0) {
        while (n < 4 && i + n < text.size()
               && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
    }
    return n;
}

// Spelled out as ASCII ranges so the answer does not depend on the locale and a negative char is
// simply refused.
bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first count characters of the text.
std::string FirstChars(const std::string& text, size_t count)
{
    size_t i = 0;
    // The count is in characters, not bytes, so the cut never splits a UTF-8 sequence; a text
    // shorter than count comes back whole.
    for (size_t n = 0; i < text.size() && n < count; ++n)
        i += CharLength(text, i);
    return text.substr(0, i);
}

// Membership in a list of variables at log n a question.
class PointerSet {
public:
    // Takes a sorted copy of the pointers, so later changes to the list are not seen. std::less is
    // used because it orders unrelated pointers consistently, which a plain < does not promise.
    explicit PointerSet(const ParList& list) : m_Sorted(list.begin(), list.end())
    {
        std::sort(m_Sorted.begin(), m_Sorted.end(), std::less<const CPar*>());
    }
    // Compares addresses only and never reads the variable, so the pointer asked about may even
    // belong to a variable already deleted.
    bool Contains(const CPar* var) const
    {
        return std::binary_search(m_Sorted.begin(), m_Sorted.end(), var, std::less<const CPar*>());
    }

private:
    std::vector<const CPar*> m_Sorted;
};

// The default index of a list of timestamp variables: the first variable
// with more than one timestamp; else the last with exactly one; -1 when all
// are empty. Worked out per kind list, so the two orders of the same kinds
// need one look at each variable.
struct DefaultPick {
    size_t count = 0;
    int firstMany = -1;
    int lastSingle = -1;
};

DefaultPick PickDefault(const ParList& list)
{
    DefaultPick pick;
    // Set before the loop because the loop can stop early, while DefaultIndex needs the full
    // length to offset the lists that follow.
    pick.count = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const size_t n = list[i]->m_Timestamps.size();
        if (n > 1) {
            // Nothing later can matter: DefaultIndex looks at firstMany before lastSingle.
            pick.firstMany = static_cast<int>(i);
            break;
        }
        if (n == 1)
            pick.lastSingle = static_cast<int>(i);
    }
    return pick;
}

// Treats the picks as one concatenated list, so they must come in the order in which the real list
// was appended. With picks of 3 and 2 variables, lastSingle 1 in the first and firstMany 0 in the
// second, the result is 3 + 0 = 3; if the second had only lastSingle 1, the result would be 3 + 1
// = 4.
int DefaultIndex(std::initializer_list<DefaultPick> picks)
{
    size_t offset = 0;
    int lastSingle = -1;
    for (const DefaultPick& pick : picks) {
        if (pick.firstMany >= 0)
            return static_cast<int>(offset) + pick.firstMany;
        if (pick.lastSingle >= 0)
            lastSingle = static_cast<int>(offset) + pick.lastSingle;
        offset += pick.count;
    }
    return lastSingle;
}

// True when the cleaning below leaves the name as it is.
bool IsCleanName(const std::string& name)
{
    // The length is in bytes, which equals characters for a name that passes, since the loop below
    // admits ASCII only. A single leading '_' is accepted. Keep these conditions in step with
    // CleanNameText, which returns at once when they hold.
    if (name.empty() || name.size() > 64 || std::isdigit(static_cast<unsigned char>(name[0])) || name.back() == '_')
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!IsNameChar(name[i]) || (name[i] == '_' && i > 0 && name[i - 1] == '_'))
            return false;
    return true;
}

// The name cleaning of the list rebuild without the uniqueness: at most 64
// characters, only letters, digits and '_', no runs of '_', no '_' at the
// end, "variable" when nothing is left, the kind prefix before a digit.
std::string CleanNameText(const std::string& raw, const char* prefix)
{
    if (IsCleanName(raw))
        return raw;
    std::string name = FirstChars(raw, 64);
    if (name.empty())
        return "variable";
    std::string plain;
    for (size_t i = 0; i < name.size();) {
        size_t n = CharLength(name, i);
        // A multi-byte character becomes one '_', not one per byte.
        plain += (n == 1 && IsNameChar(name[i])) ? name[i] : '_';
        i += n;
    }
    std::string text;
    for (size_t i = 0; i < plain.size(); ++i) {
        char c = plain[i];
        // A '_' is dropped when it is the last character or follows one already kept, so "a  b"
        // becomes "a__b" and then "a_b".
        if (c == '_' && (i + 1 == plain.size() || (!text.empty() && text.back() == '_')))
            continue;
        text += c;
    }
    // Covers an empty text as well, for example from the raw name "_", so that text[0] below
    // always exists.
    if (text.find_first_not_of('_') == std::string::npos)
        text = "variable";
    if (std::isdigit(static_cast<unsigned char>(text[0])))
        text = std::string(prefix) + text;
    return text;
}

// Prefix of the kind list that AddVariables puts a variable of the type in;
// null for a type it does not keep.
const char* AddedKindPrefix(int type)
{
    // Timestamps get the event prefix because AddVariables stores them in m_Events. A null result
    // also marks a variable that AddVariables will delete, so the cases here and in its switch
    // must match.
    switch (type) {
    case PAR_TIMESTAMPS: return "ev_";
    case PAR_WAVEFORMS: return "wf_";
    case PAR_INTERVALS: return "int_";
    case PAR_POPVECTOR: return "pv_";
    case PAR_CONTINUOUS: return "ad_";
    default: return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Names

void CQelDoc::MakeValidName(std::string& name)
{
    // Each word brings its own leading '_', and a closing '_' follows unless the character ends
    // the name: "a+b" becomes "a_plus_b", "a+" becomes "a_plus". Characters outside the table
    // become a plain '_'.
    static const struct {
        char c;
        const char* word;
    } special[] = {
        {'!', "_bang"}, {'#', "_num"}, {'$', "_dollar"}, {'%', "_percent"}, {'&', "_amp"},
        {'(', "_lp"},   {')', "_rp"},  {'*', "_ast"},    {'+', "_plus"},    {'-', "_minus"},
        {'/', "_slash"}, {'@', "_at"}, {'[', "_lb"},     {']', "_rb"},      {'~', "_tilde"},
    };
    std::string out;
    for (size_t i = 0; i < name.size();) {
        size_t n = CharLength(name, i);
        bool last = i + n >= name.size();
        char c = name[i];
        if (n == 1 && IsNameChar(c)) {
            out += c;
        } else {
            const char* word = nullptr;
            if (n == 1)
                for (const auto& s : special)
                    if (s.c == c)
                        word = s.word;
            if (word) {
                out += word;
                if (!last)
                    out += '_';
            } else {
                out += '_';
            }
        }
        i += n;
    }
    // Length, runs of '_' and a leading digit are left alone here: "a++b" gives "a_plus__plus_b",
    // and CleanNameText later folds the double '_'.
    name = out;
}

void CQelDoc::CleanVariableName(CPar* var, const char* prefix)
{
    // During the list rebuild no other name is taken: a clean name stays.
    if (m_AllVars.empty() && IsCleanName(var->m_Name))
        return;
    // Uniqueness is judged against m_AllVars without skipping var itself. Once that list is
    // filled, a variable already in it finds its own name taken and gets a number.
    var->m_Name = MakeUniqueName(CleanNameText(var->m_Name, prefix));
}

// Returns the name itself when free, otherwise the first free number from 1: "spike" becomes
// "spike1", then "spike2". The two parameters may be the same string, because base is copied
// before unique is overwritten.
void CQelDoc::MakeUniqueName(const std::string& name, std::string& unique) const
{
    if (IsNameUnused(-1, name)) {
        unique = name;
        return;
    }
    // Cutting to 60 characters leaves room for four digits within the 64 that the name cleaning
    // keeps; a longer result would lose its number at the next rebuild.
    std::string base = FirstChars(name, 60);
    for (int k = 1;; ++k) {
        unique = base + std::to_string(k);
        if (IsNameUnused(-1, unique))
            return;
    }
}

std::string CQelDoc::MakeUniqueName(const std::string& name) const
{
    std::string unique;
    MakeUniqueName(name, unique);
    return unique;
}

// For names promised to variables that are not in m_AllVars yet; the numbering is the same as in
// the other overloads.
std::string CQelDoc::MakeUniqueName(const std::string& name, const std::vector<std::string>& alsoTaken) const
{
    const auto taken = [&](const std::string& text) {
        return !IsNameUnused(-1, text) || std::find(alsoTaken.begin(), alsoTaken.end(), text) != alsoTaken.end();
    };
    if (!taken(name))
        return name;
    const std::string base = FirstChars(name, 60);
    std::string unique;
    for (int k = 1;; ++k) {
        unique = base + std::to_string(k);
        if (!taken(unique))
            return unique;
    }
}

// skipIndex is a position in m_AllVars, letting a variable ignore its own name; -1 skips none. The
// comparison is exact, including case, and an empty m_AllVars makes every name unused.
int CQelDoc::IsNameUnused(int skipIndex, const std::string& name) const
{
    for (size_t i = 0; i < m_AllVars.size(); ++i)
        if (static_cast<int>(i) != skipIndex && m_AllVars[i]->m_Name == name)
            return 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Sorting and the derived lists

void CQelDoc::InsertSortedByName(ParList& list, CPar* var)
{
    // std::string compares bytes as unsigned characters: upper case first.
    auto at = std::find_if(list.begin(), list.end(),
                           [var](const CPar* other) { return other->m_Name.compare(var->m_Name) >= 0; });
    // The list must be sorted already. The variable goes before the first name that is not
    // smaller, so it lands in front of its namesakes, or at the end when all names are smaller.
    list.insert(at, var);
}

void CQelDoc::SortVariableList(ParList& list, const char* prefix) { SortVariableList(list, prefix, nullptr, 0, nullptr); }

// When run is given it receives the names in the final order. visit is called in the order before
// sorting, for positions from visitFrom on, while every name is cleaned whatever visitFrom is.
void CQelDoc::SortVariableList(ParList& list, const char* prefix, NameRun* run, size_t visitFrom,
                               const std::function<void(CPar*)>& visit)
{
    // One pass cleans the names, sees whether they are in order already (as
    // files list them) and does the caller's look at each variable.
    if (run) {
        run->m_Names.clear();
        run->m_Names.reserve(list.size());
    }
    bool ordered = true;
    const std::string* previous = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        CPar* var = list[i];
        CleanVariableName(var, prefix);
        // Equal names count as out of order too, so that namesakes go through the reversal below.
        if (previous && !(*previous < var->m_Name))
            ordered = false;
        previous = &var->m_Name;
        if (run)
            run->m_Names.push_back(var->m_Name);
        if (visit && i >= visitFrom)
            visit(var);
    }
    // A list that gets this far in order is strictly ascending and holds no namesakes, so m_Unique
    // needs no look here.
    if (ordered)
        return;
    // The order of inserting one by one with InsertSortedByName, at n log n:
    // by name, and of namesakes the one inserted last first.
    std::reverse(list.begin(), list.end());
    // Must be stable: with two variables named "a", the reversal puts the later one first and the
    // sort has to leave it there.
    std::stable_sort(list.begin(), list.end(), [](const CPar* a, const CPar* b) { return a->m_Name < b->m_Name; });
    if (!run)
        return;
    // The names gathered in the pass above are in the old order and have to be taken again.
    run->m_Names.clear();
    for (const CPar* var : list)
        run->m_Names.push_back(var->m_Name);
    // Sorting has brought equal names together, so comparing neighbours finds every duplicate.
    run->m_Unique = std::adjacent_find(run->m_Names.begin(), run->m_Names.end()) == run->m_Names.end();
}

// The lists come first because the selection and the texts are worked out from them. Call this
// after any change to the kind lists, since m_AllVars and the other derived lists go stale until
// then.
void CQelDoc::UpdateVariableLists(int selectionMode)
{
    RebuildKindLists(selectionMode, nullptr, nullptr);
    ApplySelectionAndTexts(selectionMode);
    // The lists open meanwhile hear of new, renamed or deleted variables as
    // soon as the document's own lists hold them, before any view does.
    TellListsOfVariables();
}

// Sorts the kind lists, settles the end of the document, adds the StartStop and AllFile variables
// where needed and derives the combined lists. record receives what this pass found; since is what
// an earlier pass recorded and limits the work to events and intervals appended after it.
void CQelDoc::RebuildKindLists(int selectionMode, RebuildPass* record, const RebuildPass* since)
{
    // With m_AllVars empty the name cleaning never numbers a name.
    m_TimestampVars.clear();
    m_ReferenceVars.clear();
    m_DisplayVars.clear();
    m_AllVars.clear();

    // The arrays are increasing, so only their last elements matter. Each
    // variable is looked at once, while its name is cleaned: files may hold
    // a great many. After a rebuild that only appended, the lists it did
    // not append to are sorted and clean, and their ticks are known.
    int64_t last = since ? since->m_LastTick : 0;
    bool anyTimestamps = since && since->m_AnyTimestamps;
    auto raise = [&last](int64_t tick) { last = std::max(last, tick); };
    auto timestamps = [&raise](CPar* var) {
        if (!var->m_Timestamps.empty())
            raise(var->m_Timestamps.back());
    };
    // m_IsNeuron is set here from the list a variable stands in, so moving one between m_Neurons
    // and m_Events needs nothing more than a rebuild.
    auto neuronOrEvent = [&raise, &anyTimestamps](CPar* var, int isNeuron) {
        var->m_IsNeuron = isNeuron;
        if (!var->m_Timestamps.empty()) {
            raise(var->m_Timestamps.back());
            anyTimestamps = true;
        }
    };
    const struct {
        ParList* list;
        const char* prefix;
        std::function<void(CPar*)> visit;
    } kinds[] = {
        {&m_Neurons, "nr_", [&neuronOrEvent](CPar* var) { neuronOrEvent(var, 1); }},
        {&m_Events, "ev_", [&neuronOrEvent](CPar* var) { neuronOrEvent(var, 0); }},
        {&m_Intervals, "int_",
         [&raise](CPar* var) {
             if (!var->m_Ends.empty())
                 raise(var->m_Ends.back());
         }},
        {&m_PopVectors, "pv_", nullptr},
        {&m_Waveforms, "wf_", timestamps},
        {&m_Continuous, "ad_",
         [&raise](CPar* var) {
             if (!var->m_Samples.empty())
                 raise(var->GetContPointTick(static_cast<int>(var->m_Samples.size()) - 1));
         }},
        {&m_Markers, "mk_", timestamps},
    };
    if (record)
        record->m_Runs.clear();
    for (const auto& kind : kinds) {
        size_t from = 0;
        if (since) {
            // Only events and intervals can have grown since the recorded pass. If 5 events were
            // recorded and 7 are there now, all 7 are sorted again but only positions 5 and 6 are
            // visited; the other kinds start at their size and are skipped.
            from = kind.list == &m_Events      ? since->m_EventsBefore
                   : kind.list == &m_Intervals ? since->m_IntervalsBefore
                                               : kind.list->size();
            if (from >= kind.list->size())
                continue;
        }
        SortVariableList(*kind.list, kind.prefix, record ? &record->m_Runs.emplace_back() : nullptr, from,
                         kind.visit);
    }
    // Done after the name sort, which would otherwise undo it. A pass with since leaves neurons
    // and waveforms untouched, so their order from the full pass still stands.
    if (DocSortUsingChannelNumbers() && !since) {
        SortByChannelAndUnit(m_Neurons);
        SortByChannelAndUnit(m_Waveforms);
    }
    if (record) {
        record->m_LastTick = last;
        record->m_AnyTimestamps = anyTimestamps;
        // Counted before StartStop and AllFile are appended below, so a later pass with since
        // treats those two as new and sorts them in.
        record->m_EventsBefore = m_Events.size();
        record->m_IntervalsBefore = m_Intervals.size();
    }

    // The end only grows here, to one past the last tick: a last tick of 999 gives 1000. The sum
    // is made in 64 bits so that it cannot overflow before it is clamped.
    m_EndTick = std::max(m_EndTick, pardata::ClampTick(last + 1));
    // An end of 1 is what last = 0 yields when there is no data; such a document is given one
    // second from its start.
    if (m_EndTick <= m_StartTick || m_EndTick == 1)
        m_EndTick = pardata::ClampTick(int64_t(m_StartTick) + SecondsToTicks(1.0));
    if (m_EndTick <= m_StartTick) // a frequency below one tick per second
        m_EndTick = pardata::ClampTick(int64_t(m_StartTick) + 1);

    NameRun added;
    // Gives a document without neuron or event timestamps something to analyse against. Marker
    // timestamps do not set anyTimestamps, so a document that has only those gets the variable
    // too. Once it exists its own two timestamps prevent a second one in the next full rebuild.
    if (!anyTimestamps && selectionMode != SELECT_NEURONS_EVENTS) {
        auto* startStop = new CPar("StartStop", m_TimestampFrequency, 0);
        startStop->m_Timestamps = {m_StartTick, m_EndTick};
        m_Events.push_back(startStop);
        added.m_Names.push_back(startStop->m_Name);
    }

    CPar* allFile = nullptr;
    for (CPar* var : m_Intervals)
        if (var->m_Name == "AllFile") {
            allFile = var;
            break;
        }
    // Only the first variable of that name is looked at; one of another type does not count and a
    // proper one is added beside it.
    if (!allFile || allFile->m_Type != PAR_INTERVALS) {
        auto* var = new CPar("AllFile", PAR_INTERVALS);
        var->m_Value = m_TimestampFrequency;
        var->m_Timestamps = {m_StartTick};
        var->m_Ends = {m_EndTick};
        m_Intervals.push_back(var);
        added.m_Names.push_back(var->m_Name);
    }
    if (record && !added.m_Names.empty()) {
        // StartStop is pushed before AllFile, so the pair needs sorting to be an ascending run
        // like the others.
        std::sort(added.m_Names.begin(), added.m_Names.end());
        record->m_Runs.push_back(std::move(added));
    }
    // A single-interval AllFile follows a document that has grown: with an end of 999 and
    // m_EndTick 5000 it now ends at 4999. It is never shortened, and one with several intervals is
    // left alone.
    for (CPar* var : m_Intervals)
        if (var->m_Name == "AllFile" && var->m_Timestamps.size() == 1 && var->m_Ends.size() == 1
            && var->m_Ends[0] < m_EndTick - 1)
            var->m_Ends[0] = m_EndTick - 1;

    // The orders used here and for m_ReferenceVars are relied on by position:
    // ApplySelectionAndTexts computes the default indexes and BuildTimestampNameList the text
    // lines in the same orders. Change all of them together.
    for (const ParList* list : {&m_Neurons, &m_Events, &m_Markers})
        AppendAll(m_TimestampVars, *list);
    for (const ParList* list : {&m_Neurons, &m_Events, &m_Markers, &m_Intervals, &m_Waveforms,
                                &m_PopVectors, &m_Continuous})
        AppendAll(m_DisplayVars, *list);
    m_AllVars = m_DisplayVars;
    for (const ParList* list : {&m_Events, &m_Markers, &m_Neurons})
        AppendAll(m_ReferenceVars, *list);

    // Keeps one value per timestamp variable. Existing values stay at their positions, new places
    // get 0.0 and surplus ones are cut, which is why this waits until m_TimestampVars is complete.
    for (CPar* var : m_PopVectors)
        var->m_Values.resize(m_TimestampVars.size(), 0.0);
}

// Brings m_SelectedVars and the m_Selected flags into agreement. SELECT_KEEP lets the list lead,
// the two neuron modes set both afresh, and any other mode lets the flags lead.
void CQelDoc::ApplySelectionAndTexts(int selectionMode)
{
    switch (selectionMode) {
    case SELECT_KEEP: {
        // Drop what is no longer the document's before the flags follow.
        const PointerSet all(m_AllVars);
        m_SelectedVars.erase(std::remove_if(m_SelectedVars.begin(), m_SelectedVars.end(),
                                            [&all](CPar* var) { return !all.Contains(var); }),
                             m_SelectedVars.end());
        UpdateSelectionFlags();
        break;
    }
    case SELECT_NEURONS:
    case SELECT_NEURONS_EVENTS:
        m_SelectedVars.clear();
        // Flags of all kinds are cleared, or markers, intervals and the rest would stay flagged
        // without being in the list.
        for (CPar* var : m_DisplayVars)
            var->m_Selected = 0;
        // SELECT_NEURONS leaves out neurons without timestamps; SELECT_NEURONS_EVENTS takes the
        // empty ones as well.
        for (CPar* var : m_Neurons)
            if (selectionMode == SELECT_NEURONS_EVENTS || !var->m_Timestamps.empty()) {
                var->m_Selected = 1;
                m_SelectedVars.push_back(var);
            }
        if (selectionMode == SELECT_NEURONS_EVENTS)
            for (CPar* var : m_Events) {
                var->m_Selected = 1;
                m_SelectedVars.push_back(var);
            }
        break;
    default:
        RebuildSelectedList();
        break;
    }

    // Each kind is scanned once and the picks are combined in the orders of m_ReferenceVars and
    // m_TimestampVars, so the indexes point into those lists.
    const DefaultPick neurons = PickDefault(m_Neurons);
    const DefaultPick events = PickDefault(m_Events);
    const DefaultPick markers = PickDefault(m_Markers);
    m_DefaultReferenceIndex = DefaultIndex({events, markers, neurons});
    m_DefaultTimestampIndex = DefaultIndex({neurons, events, markers});
    BuildTimestampNameList();
    DocRefreshVarSelBar();
}

// Each text holds one display name per line, in the order of the matching list, so a line number
// is also an index into that list.
void CQelDoc::BuildTimestampNameList()
{
    auto lines = [](const ParList& list) {
        std::string text;
        text.reserve(list.size() * 24);
        for (CPar* var : list) {
            text += var->GetDisplayName();
            text += '\n';
        }
        return text;
    };
    // out is cleared before the parts are copied, so it must not be one of them. The order of the
    // calls matters too: the marker and timestamp texts are parts of later ones.
    auto join = [](std::string& out, std::initializer_list<const std::string*> parts) {
        size_t size = 0;
        for (const std::string* part : parts)
            size += part->size();
        out.clear();
        out.reserve(size);
        for (const std::string* part : parts)
            out += *part;
    };
    // The timestamp and reference lists hold the same kinds in two orders:
    // each kind's lines are made once.
    const std::string neurons = lines(m_Neurons);
    const std::string events = lines(m_Events);
    m_MarkerVarList = lines(m_Markers);
    join(m_ReferenceVarList, {&events, &m_MarkerVarList, &neurons});
    join(m_TimestampVarList, {&neurons, &events, &m_MarkerVarList});
    m_ContinuousVarList = lines(m_Continuous);
    join(m_TimestampAndContList, {&m_TimestampVarList, &m_ContinuousVarList});
    // "None" takes the first line, so the interval at index i is on line i + 1.
    m_IntervalFilterList = "None\n" + lines(m_Intervals);
}

// Overwrites every flag, including the -1 that DeleteMarkedVariables looks for; a deletion mark
// does not survive this call.
void CQelDoc::UpdateSelectionFlags()
{
    const PointerSet selected(m_SelectedVars);
    for (CPar* var : m_DisplayVars)
        var->m_Selected = selected.Contains(var) ? 1 : 0;
}

// The reverse of UpdateSelectionFlags: the flags decide, and the result follows the order of
// m_DisplayVars. Any flag other than 0 counts, so a variable marked -1 is listed as well.
void CQelDoc::RebuildSelectedList()
{
    m_SelectedVars.clear();
    for (const ParList* list : {&m_Neurons, &m_Events, &m_Markers, &m_Intervals, &m_Waveforms,
                                &m_PopVectors, &m_Continuous})
        for (CPar* var : *list)
            if (var->m_Selected != 0)
                m_SelectedVars.push_back(var);
    DocRefreshVarSelBar();
}

// ---------------------------------------------------------------------------
// Adding variables

int CQelDoc::AddVariables(ParList& vars, int notifyAll)
{
    // The variables pass to the document: each new one is either stored in a kind list or deleted,
    // and the array is emptied. The result is the index of the first variable in m_TimestampVars,
    // or firstPosition if its name is not found there.
    std::string report;
    std::string firstName;
    CPar* first = nullptr;
    int firstPosition = 0;
    // Noted now because vars is empty by the time the modified flag is decided.
    bool hadVariables = !vars.empty();
    std::vector<std::string> taken;
    for (size_t i = 0; i < vars.size(); ++i) {
        CPar* var = vars[i];
        // A variable the document owns already, or one met earlier in the
        // array, would be owned twice and deleted twice.
        if (!var || GetVariableKind(var) != VARKIND_NONE
            || std::find(vars.begin(), vars.begin() + static_cast<ptrdiff_t>(i), var)
                   != vars.begin() + static_cast<ptrdiff_t>(i))
            continue;
        std::string name = var->m_Name;
        // Comes before the cleaning so that special characters turn into words; CleanNameText
        // alone would reduce each to '_'.
        MakeValidName(name);
        if (const char* prefix = AddedKindPrefix(var->m_Type)) {
            // Cleaned as the list rebuild will clean it, so the number that
            // makes it unique survives the rebuild; the variables added
            // before it in this call count as taken.
            auto used = [&](const std::string& text) {
                return !IsNameUnused(-1, text)
                       || std::find(taken.begin(), taken.end(), text) != taken.end();
            };
            std::string base = CleanNameText(name, prefix);
            name = base;
            if (used(name)) {
                // As in MakeUniqueName, 60 characters leave room for the number. Two new variables
                // both named "spike" end up as "spike" and "spike1".
                base = FirstChars(base, 60);
                for (int k = 1; used(name); ++k)
                    name = base + std::to_string(k);
            }
            taken.push_back(name);
        } else {
            name = MakeUniqueName(name);
        }
        var->m_Name = name;
        if (i == 0) {
            firstName = var->m_Name;
            // The pointer is kept only for a kind the switch stores. Any other variable is deleted
            // there, and first is read again after the rebuild.
            if (AddedKindPrefix(var->m_Type))
                first = var;
        }
        switch (var->m_Type) {
        case PAR_TIMESTAMPS: {
            // The sort drops negative timestamps only when the order is
            // broken; drop them always, and say so. Not from a variable with
            // field values, which must keep one value per timestamp.
            std::string text;
            if (var->m_SubValues.empty() && FixNegativeTimestamps(var, "Event", text))
                report += text;
            int32_t lastTick = var->SortTimestamps(&report);
            m_Events.push_back(var);
            // The place at the end of the events, counted with the neurons ahead of them: 3
            // neurons and 2 events give 4. The sort may move it, so this is only the fallback
            // result.
            if (i == 0)
                firstPosition = static_cast<int>(m_Neurons.size() + m_Events.size()) - 1;
            m_EndTick = std::max(m_EndTick, lastTick);
            break;
        }
        case PAR_WAVEFORMS:
            m_Waveforms.push_back(var);
            if (!var->m_Timestamps.empty()) {
                // The last wave reaches beyond its timestamp by the time between its first and
                // last point: 33 points at an m_Y of 32 add one second. An m_Y of zero or less
                // adds nothing, which also avoids the division.
                int32_t span = var->m_Y > 0 ? var->SecondsToTicks((var->m_PointsPerWave - 1) / var->m_Y) : 0;
                m_EndTick = std::max(m_EndTick, pardata::ClampTick(int64_t(var->m_Timestamps.back()) + span));
            }
            break;
        case PAR_INTERVALS: {
            std::string text;
            // Runs before the last end is read, since a repair can change the ends.
            if (RepairIntervals(var, text))
                report += text;
            m_Intervals.push_back(var);
            if (!var->m_Ends.empty())
                m_EndTick = std::max(m_EndTick, var->m_Ends.back());
            break;
        }
        case PAR_POPVECTOR:
            m_PopVectors.push_back(var);
            break;
        case PAR_CONTINUOUS:
            var->UpdateSampleStats();
            m_Continuous.push_back(var);
            break;
        default:
            // The array is about to be cleared, so this is the last place that can free the
            // variable.
            delete var;
            break;
        }
    }
    vars.clear();

    // The report may end an automation call with an error; the document is
    // brought in order first all the same.
    std::exception_ptr reportError;
    try {
        ShowDataReport(report);
    } catch (...) {
        reportError = std::current_exception();
    }
    // The flags decide the selection, so a new variable is selected if it arrives with m_Selected
    // set.
    UpdateVariableLists(SELECT_FROM_FLAGS);
    if (notifyAll)
        UpdateAllViews(nullptr, HINT_VARIABLES_ADDED);
    else
        NotifyDataViews(true);
    if (hadVariables)
        SetModified(1);
    if (reportError)
        std::rethrow_exception(reportError);

    // The rebuild may have cleaned the name once more.
    if (first)
        firstName = first->m_Name;
    // Sorting may have moved the variable, so its index has to be looked up by name.
    for (size_t i = 0; i < m_TimestampVars.size(); ++i)
        if (m_TimestampVars[i]->m_Name == firstName)
            return static_cast<int>(i);
    return firstPosition;
}

// Windows close before the lists change because they hold pointers to variables. The document owns
// var afterwards. The rebuild cleans the name but does not compare it with others, so the caller
// has to bring one that is free.
void CQelDoc::AddEventVariable(CPar* var, IDocView* keepView)
{
    CloseAnalysisWindows(keepView, 1, 0);
    int32_t lastTick = var->SortTimestamps(nullptr);
    m_Events.push_back(var);
    m_EndTick = std::max(m_EndTick, lastTick);
    UpdateVariableLists(SELECT_FROM_FLAGS);
    SetModified(1);
}

// Differs from AddEventVariable only in the list, from which the rebuild also sets m_IsNeuron to
// 1.
void CQelDoc::AddNeuronVariable(CPar* var, IDocView* keepView)
{
    CloseAnalysisWindows(keepView, 1, 0);
    int32_t lastTick = var->SortTimestamps(nullptr);
    m_Neurons.push_back(var);
    m_EndTick = std::max(m_EndTick, lastTick);
    UpdateVariableLists(SELECT_FROM_FLAGS);
    SetModified(1);
}

// Returns 0 when the timestamps are refused; var is then neither stored nor deleted and stays with
// the caller. The analysis windows are closed in either case.
int CQelDoc::AddWaveformVariable(CPar* var)
{
    CloseAnalysisWindows(nullptr, 1, 0);
    std::string ignored;
    if (!var->m_Timestamps.empty()
        && CheckTimestamps(var->m_Timestamps.data(), static_cast<int>(var->m_Timestamps.size()),
                           var->m_Name, "waveform start", ignored)) {
        DocShowMessage("Negative or non-sorted timestamps in the variable " + var->m_Name + "\n");
        return 0;
    }
    var->SortTimestamps(nullptr);
    m_Waveforms.push_back(var);
    if (!var->m_Timestamps.empty())
        m_EndTick = std::max(m_EndTick, var->m_Timestamps.back());
    UpdateVariableLists(SELECT_FROM_FLAGS);
    SetModified(1);
    return 1;
}

// As with waveforms, a result of 0 leaves var with the caller. The check precedes the push so that
// refused intervals never reach the lists or m_EndTick.
int CQelDoc::AddIntervalVariable(CPar* var)
{
    CloseAnalysisWindows(nullptr, 1, 0);
    if (var->CheckIntervals() != 1) {
        DocShowMessage("Invalid intervals in the variable " + var->m_Name + "\n");
        return 0;
    }
    m_Intervals.push_back(var);
    if (!var->m_Ends.empty())
        m_EndTick = std::max(m_EndTick, var->m_Ends.back());
    UpdateVariableLists(SELECT_FROM_FLAGS);
    SetModified(1);
    return 1;
}

int CQelDoc::AddContinuousVariable(CPar* var)
{
    CloseAnalysisWindows(nullptr, 1, 0);
    // Joined first, so that the tick of the last sample is taken from the final fragments.
    var->JoinAdjacentFragments();
    m_Continuous.push_back(var);
    if (!var->m_Samples.empty())
        m_EndTick = std::max(m_EndTick,
                             var->GetContPointTick(static_cast<int>(var->m_Samples.size()) - 1));
    UpdateVariableLists(SELECT_FROM_FLAGS);
    SetModified(1);
    return 1;
}

// Has no ticks of its own, so m_EndTick is not raised here; the rebuild sizes its values to the
// number of timestamp variables.
int CQelDoc::AddPopVectorVariable(CPar* var)
{
    CloseAnalysisWindows(nullptr, 1, 0);
    m_PopVectors.push_back(var);
    UpdateVariableLists(SELECT_FROM_FLAGS);
    SetModified(1);
    return 1;
}

// ---------------------------------------------------------------------------
// Deleting variables and closing windows

void CQelDoc::DeleteMarkedVariables(IDocView* keepView)
{
    // Must come first: the windows closed here hold pointers to variables that are deleted below.
    CloseAnalysisWindows(keepView, 1, 0);
    for (ParList* list : {&m_Neurons, &m_Events, &m_Intervals, &m_Waveforms, &m_PopVectors,
                          &m_Continuous, &m_Markers}) {
        ParList kept;
        ParList marked;
        // An m_Selected of -1 is the deletion mark; 0 and 1 are both kept, in their present order.
        for (CPar* var : *list)
            (var->m_Selected == -1 ? marked : kept).push_back(var);
        if (marked.empty())
            continue;
        *list = kept;
        // The list has already let go of these variables, and ForgetVariable runs while each is
        // still alive. The derived lists keep the dead pointers until the rebuild below, which
        // clears them without following them.
        for (CPar* var : marked) {
            SetModified(1);
            ForgetVariable(var);
            delete var;
        }
    }
    UpdateVariableLists(SELECT_FROM_FLAGS);
    RebuildSelectedList();
    UpdateAllViews(nullptr, HINT_VARIABLES_DELETED);
}

// Closes the frames of graphs and 3D viewers, and of 1D viewers on request, except the one holding
// keepView. Frames are collected first and closed afterwards, because closing a window changes
// m_Views. The file summary is activated only when there is no view to keep.
void CQelDoc::CloseAnalysisWindows(IDocView* keepView, int activateSummary, int close1DViewers)
{
    std::vector<IDocFrame*> toClose;
    IDocFrame* summaryFrame = nullptr;
    IDocFrame* keepFrame = nullptr;
    for (IDocView* view : m_Views) {
        IDocFrame* frame = view->GetFrame();
        if (view == keepView) {
            keepFrame = frame;
            continue;
        }
        DocViewKind kind = view->GetViewKind();
        bool closes = kind == DocViewKind::Graph || kind == DocViewKind::Viewer3D
                      || (close1DViewers && kind == DocViewKind::Viewer1D);
        if (closes) {
            // A frame that shows several views is closed once.
            if (frame && std::find(toClose.begin(), toClose.end(), frame) == toClose.end())
                toClose.push_back(frame);
        } else if (kind == DocViewKind::FileSummary && !summaryFrame) {
            summaryFrame = frame;
        }
    }
    if (keepView) {
        if (keepFrame)
            keepFrame->Activate();
    } else if (activateSummary == 1 && summaryFrame) {
        summaryFrame->Activate();
    }
    // keepFrame may be found after its frame was collected for another view in it, so the
    // exception is made here and not in the loop above.
    for (IDocFrame* frame : toClose)
        if (frame != keepFrame)
            frame->Close();
}

// Call this before the variable takes its new name: the old one is read from var, and equal names
// mean there is nothing to close. The result has one caption per closed frame.
std::vector<std::string> CQelDoc::CloseWindowsShowing(const CPar* var, const std::string& newName)
{
    std::vector<IDocFrame*> toClose;
    std::vector<std::string> captions;
    if (var->m_Name == newName)
        return captions;
    for (IDocView* view : m_Views) {
        const DocViewKind kind = view->GetViewKind();
        if (kind != DocViewKind::Graph && kind != DocViewKind::Viewer3D)
            continue;
        IDocFrame* frame = view->GetFrame();
        if (!frame || !view->ShowsVariable(var) || std::find(toClose.begin(), toClose.end(), frame) != toClose.end())
            continue;
        toClose.push_back(frame);
        // Taken before any frame closes, since the view may not outlive its frame.
        captions.push_back(view->GetWindowCaption());
    }
    for (IDocFrame* frame : toClose)
        frame->Close();
    return captions;
}

// Expects at least one caption. Three are joined as "A", "B" and "C", two as "A" and "B".
std::string CQelDoc::RenameClosedWindowsText(const std::vector<std::string>& captions, const std::string& oldName,
                                             const std::string& newName)
{
    std::string windows;
    for (size_t i = 0; i < captions.size(); ++i) {
        if (i > 0)
            windows += i + 1 == captions.size() ? " and " : ", ";
        windows += '"' + captions[i] + '"';
    }
    return "Rename closed " + windows + ", which showed " + oldName + " (now " + newName + ").";
}

void CQelDoc::TellGraphsOfRename()
{
    TellListsOfVariables();
    // A window that closes while it follows leaves the list.
    const std::vector<IDocView*> views = m_Views;
    // HasView is asked first because a view in the copy may be gone by now, and then even its kind
    // must not be read.
    for (IDocView* view : views)
        if (HasView(view) && view->GetViewKind() == DocViewKind::Graph)
            view->OnDocumentUpdate(HINT_VARIABLE_RENAMED);
}

// Brings the document in order after a script has changed its data. An error from the check is
// held back until the lists are rebuilt and the views told, then passed on; otherwise the result
// is 1.
int CQelDoc::UpdateAfterScript(int notifyAll)
{
    std::exception_ptr reportError;
    try {
        CheckImportedData();
    } catch (...) {
        reportError = std::current_exception();
    }
    for (CPar* var : m_Continuous)
        var->JoinAdjacentFragments();
    UpdateVariableLists(SELECT_FROM_FLAGS);
    RebuildSelectedList();
    if (notifyAll)
        UpdateAllViews(nullptr, HINT_VARIABLES_ADDED);
    else
        NotifyDataViews(false);
    if (reportError)
        std::rethrow_exception(reportError);
    return 1;
}

// Moves the start to the earliest first element among the variables that have data; pop vectors
// carry no ticks and are left out. First ticks of 1200 and 300 give 300, and a document without
// data gets 0.
void CQelDoc::SetStartToFirstTimestamp()
{
    for (CPar* var : m_Neurons)
        var->m_IsNeuron = 1;
    for (CPar* var : m_Events)
        var->m_IsNeuron = 0;
    bool found = false;
    int32_t first = 0;
    auto consider = [&](int32_t tick) {
        if (!found || tick < first)
            first = tick;
        found = true;
    };
    for (const ParList* list : {&m_Neurons, &m_Events, &m_Markers, &m_Waveforms})
        for (const CPar* var : *list)
            if (!var->m_Timestamps.empty())
                consider(var->m_Timestamps.front());
    // An interval needs both a start and an end to count.
    for (const CPar* var : m_Intervals)
        if (!var->m_Ends.empty() && !var->m_Timestamps.empty())
            consider(var->m_Timestamps.front());
    for (const CPar* var : m_Continuous)
        if (!var->m_Samples.empty() && !var->m_Timestamps.empty())
            consider(var->m_Timestamps.front());
    // Keeps the start below the end: a first tick of 500 with m_EndTick 400 becomes 399. The limit
    // of 0 comes last, so it also covers negative ticks and an end of 0.
    if (first > m_EndTick - 1)
        first = m_EndTick - 1;
    m_StartTick = std::max(first, 0);
}
