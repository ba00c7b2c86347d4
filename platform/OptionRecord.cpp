/*
 * Holds options in memory as a list of entries and remembers which of them a pass of writes
 * altered. A pass starts with Begin, which clears the marks; each write then finds or adds its
 * entry through Place; WriteChanged finally sends just the marked entries to another store. Reads
 * search the list on their own and do not move the pass's position.
 */
#include "platform/OptionRecord.h"

#include <cstring>

void COptionRecord::Begin()
{
    m_Next = 0;
    m_Changed = false;
    for (Entry& e : m_Entries)
        e.m_Changed = false;
}

// Leaves the marks standing, so a second call writes the same entries again until Begin clears
// them.
void COptionRecord::WriteChanged(IProfileStore& store) const
{
    for (const Entry& e : m_Entries) {
        if (!e.m_Changed)
            continue;
        switch (e.m_Kind) {
        case Kind::Int:
            store.WriteProfileInt(e.m_Section, e.m_Key, e.m_Int);
            break;
        case Kind::Double:
            store.WriteProfileDouble(e.m_Section, e.m_Key, e.m_Double);
            break;
        case Kind::Text:
            store.WriteProfileString(e.m_Section, e.m_Key, e.m_Text);
            break;
        }
    }
}

COptionRecord::Entry& COptionRecord::Place(std::string_view section, std::string_view key, Kind kind)
{
    auto at = [&](size_t i) {
        return m_Entries[i].m_Key == key && m_Entries[i].m_Section == section;
    };
    // Writes repeated in the same order find their entry at once; otherwise the list is searched
    // from the start. With entries A, B, C and m_Next at 1, a write of C misses B, is found at 2
    // and sets m_Next to 3.
    size_t i = m_Next;
    if (i >= m_Entries.size() || !at(i)) {
        i = 0;
        while (i < m_Entries.size() && !at(i))
            ++i;
        if (i == m_Entries.size()) {
            // Marked from the start, so a first value of 0 or "" is written too, though it equals
            // the entry's initial value.
            m_Entries.push_back({std::string(section), std::string(key), kind, 0, 0, {}, true});
            m_Changed = true;
        }
    }
    m_Next = i + 1;
    Entry& e = m_Entries[i];
    if (e.m_Kind != kind) {
        e.m_Kind = kind;
        e.m_Changed = true;
        m_Changed = true;
    }
    // The reference holds only until a later call adds an entry, which may move the list.
    return e;
}

const COptionRecord::Entry* COptionRecord::Find(std::string_view section, std::string_view key) const
{
    for (const Entry& e : m_Entries)
        if (e.m_Key == key && e.m_Section == section)
            return &e;
    return nullptr;
}

int COptionRecord::GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const Entry* e = Find(section, key);
    // A value stored as another kind is not converted; the caller gets the default.
    return e && e->m_Kind == Kind::Int ? e->m_Int : defaultValue;
}

double COptionRecord::GetProfileDouble(std::string_view section, std::string_view key, double defaultValue) const
{
    const Entry* e = Find(section, key);
    return e && e->m_Kind == Kind::Double ? e->m_Double : defaultValue;
}

std::string COptionRecord::GetProfileString(std::string_view section, std::string_view key,
                                            std::string_view defaultValue) const
{
    const Entry* e = Find(section, key);
    return e && e->m_Kind == Kind::Text ? e->m_Text : std::string(defaultValue);
}

void COptionRecord::WriteProfileInt(std::string_view section, std::string_view key, int value)
{
    Entry& e = Place(section, key, Kind::Int);
    // A mark survives a return to the old value: 1 changed to 2 and back to 1 in one pass is still
    // written.
    if (e.m_Int != value || e.m_Changed) {
        e.m_Int = value;
        e.m_Changed = m_Changed = true;
    }
}

void COptionRecord::WriteProfileDouble(std::string_view section, std::string_view key, double value)
{
    Entry& e = Place(section, key, Kind::Double);
    // Compared bit for bit: a NaN kept stays unchanged.
    if (std::memcmp(&e.m_Double, &value, sizeof value) != 0 || e.m_Changed) {
        e.m_Double = value;
        e.m_Changed = m_Changed = true;
    }
}

void COptionRecord::WriteProfileString(std::string_view section, std::string_view key, std::string_view value)
{
    Entry& e = Place(section, key, Kind::Text);
    if (e.m_Text != value || e.m_Changed) {
        e.m_Text = value;
        e.m_Changed = m_Changed = true;
    }
}
