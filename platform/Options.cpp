/*
 * Moves the core's options and the operations dialog's last choices between plain members and a
 * profile store addressed by section and key. The memory store holds values as text, so numbers
 * are formatted on writing and parsed on reading, and a missing or unreadable one yields the
 * caller's default. One process-wide pointer selects the store in use. Load and Save are separate
 * lists of the same keys, and an option added to one needs the same section, key and type in the
 * other.
 */
#include "platform/Options.h"

#include <charconv>
#include <cstdlib>

namespace {
// Built on the first call, so code that runs during static initialisation can use it too.
CMemoryProfile& DefaultProfile()
{
    static CMemoryProfile profile;
    return profile;
}
// Not owned: whoever installs a store keeps it alive while it is set. Null selects the memory
// store.
IProfileStore* g_profile = nullptr;
} // namespace

// Null when either the section or the key is missing. The pointer leads into the map itself, so a
// later write to the same key changes the text it points to.
const std::string* CMemoryProfile::Find(std::string_view section, std::string_view key) const
{
    auto s = m_Values.find(section);
    if (s == m_Values.end())
        return nullptr;
    auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

bool CMemoryProfile::Has(std::string_view section, std::string_view key) const { return Find(section, key) != nullptr; }

int CMemoryProfile::GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string* v = Find(section, key);
    if (!v)
        return defaultValue;
    int value = 0;
    // Parsing stops at the first character that does not fit and ignores the rest: "12ms" gives 12
    // and "2.5" gives 2. Text that starts with a space or '+', holds no number or overflows an int
    // gives the default.
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), value);
    return ec == std::errc() ? value : defaultValue;
}

double CMemoryProfile::GetProfileDouble(std::string_view section, std::string_view key, double defaultValue) const
{
    const std::string* v = Find(section, key);
    if (!v)
        return defaultValue;
    double value = 0;
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), value);
    return ec == std::errc() ? value : defaultValue;
}

std::string CMemoryProfile::GetProfileString(std::string_view section, std::string_view key,
                                             std::string_view defaultValue) const
{
    const std::string* v = Find(section, key);
    // A stored empty text counts as a value and is returned as it is; the default is for a missing
    // key.
    return v ? *v : std::string(defaultValue);
}

void CMemoryProfile::WriteProfileInt(std::string_view section, std::string_view key, int value)
{
    WriteProfileString(section, key, std::to_string(value));
}

void CMemoryProfile::WriteProfileDouble(std::string_view section, std::string_view key, double value)
{
    char buf[64];
    // Writes the shortest text that reads back as exactly the same double, so -0.05 is kept as
    // "-0.05". The longest such text is well under 64 characters.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    WriteProfileString(section, key, std::string_view(buf, ec == std::errc() ? static_cast<size_t>(ptr - buf) : 0));
}

void CMemoryProfile::WriteProfileString(std::string_view section, std::string_view key, std::string_view value)
{
    auto s = m_Values.find(section);
    if (s == m_Values.end())
        s = m_Values.emplace(std::string(section), std::map<std::string, std::string, std::less<>>()).first;
    auto k = s->second.find(key);
    if (k == s->second.end())
        s->second.emplace(std::string(key), std::string(value));
    else
        k->second = std::string(value);
}

IProfileStore& GetProfileStore() { return g_profile ? *g_profile : DefaultProfile(); }

// Returns what was installed before, null if nothing was, so a caller can put it back by passing
// it in again. Values are not carried over from one store to the other.
IProfileStore* SetProfileStore(IProfileStore* store)
{
    IProfileStore* previous = g_profile;
    g_profile = store;
    return previous;
}

CCoreOptions::CCoreOptions()
    : m_ScriptDir(DefaultScriptDir()), m_TemplateDir(DefaultTemplateDir()),
      m_ColorTable{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                   0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xFFF8F8, 0xA4A0A0, 0x808080, 0x0000FF,
                   0x00FF00, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0xFFFFFF}
{
}

namespace {

// $XDG_DATA_HOME/Qel/, else ~/.local/share/Qel/.
std::string UserDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative path is passed over like an unset or empty one, since it would depend on the
    // current folder.
    if (dataHome && *dataHome == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "") + "/.local/share";
    }
    return base + "/Qel/";
}

} // namespace

std::string CCoreOptions::DefaultScriptDir()
{
    return UserDataFolder() + "Scripts/";
}

std::string CCoreOptions::DefaultTemplateDir()
{
    return UserDataFolder() + "Templates/";
}

void CCoreOptions::Load(const IProfileStore& p)
{
    // "nan" parses as a double, and the negated test below catches it too, as NaN > 0 is false.
    // The key's spelling is part of the stored format: corrected here, it would no longer find
    // saved values.
    m_DeafultTSFrequency = p.GetProfileDouble(kSectionGeneral, "DeafultTSFrequency", 20000.0);
    // Every timestamp is divided by it: a hand-edited zero or negative value must not get in.
    if (!(m_DeafultTSFrequency > 0))
        m_DeafultTSFrequency = 20000.0;
    m_OnlineDelay = p.GetProfileInt(kSectionGeneral, "OnlineDelay", 20);
    m_SortUsingChannelNumbers = p.GetProfileInt(kSectionGeneral, "SortUsingChannelNumbers", 0);
    m_ContVarMergeFragments = p.GetProfileInt(kSectionGeneral, "ContVarMergeFragments", 1);
    m_ScriptDir = p.GetProfileString(kSectionGeneral, "ScriptDir", DefaultScriptDir());
    m_GenerateUniqueName = p.GetProfileInt(kSectionOperations, "m_GenerateUniqueName", 0);
    m_AlwaysSaveDefPars = p.GetProfileInt(kSectionGeneral, "AlwaysSaveDefPars", 1);
    m_UseDefAxisLabels = p.GetProfileInt(kSectionGeneral, "UseDefAxisLabels", 1);
    m_SaveAllParsInDefaultTemplate = p.GetProfileInt(kSectionGeneral, "SaveAllParsInDefaultTemplate", 0);
    m_FontAutoScale = p.GetProfileInt(kSectionGeneral, "FontAutoScale", 1);
    m_TemplateDir = p.GetProfileString(kSectionGeneral, "TemplateDir", DefaultTemplateDir());
    m_XPos = p.GetProfileDouble(kSectionPlexonClient, "XPos", -0.05);
    m_YPos = p.GetProfileDouble(kSectionPlexonClient, "YPos", -0.05);
    m_RecalcBin = p.GetProfileInt("Analysis", "RecalcBin", 1);
}

// Writes every option unconditionally and in a fixed order, which COptionRecord relies on to match
// each write with the entry of the round before.
void CCoreOptions::Save(IProfileStore& p) const
{
    p.WriteProfileDouble(kSectionGeneral, "DeafultTSFrequency", m_DeafultTSFrequency);
    p.WriteProfileInt(kSectionGeneral, "OnlineDelay", m_OnlineDelay);
    p.WriteProfileInt(kSectionGeneral, "SortUsingChannelNumbers", m_SortUsingChannelNumbers);
    p.WriteProfileInt(kSectionGeneral, "ContVarMergeFragments", m_ContVarMergeFragments);
    p.WriteProfileString(kSectionGeneral, "ScriptDir", m_ScriptDir);
    p.WriteProfileInt(kSectionOperations, "m_GenerateUniqueName", m_GenerateUniqueName);
    p.WriteProfileInt(kSectionGeneral, "AlwaysSaveDefPars", m_AlwaysSaveDefPars);
    p.WriteProfileInt(kSectionGeneral, "UseDefAxisLabels", m_UseDefAxisLabels);
    p.WriteProfileInt(kSectionGeneral, "SaveAllParsInDefaultTemplate", m_SaveAllParsInDefaultTemplate);
    p.WriteProfileInt(kSectionGeneral, "FontAutoScale", m_FontAutoScale);
    p.WriteProfileString(kSectionGeneral, "TemplateDir", m_TemplateDir);
    p.WriteProfileDouble(kSectionPlexonClient, "XPos", m_XPos);
    p.WriteProfileDouble(kSectionPlexonClient, "YPos", m_YPos);
    p.WriteProfileInt("Analysis", "RecalcBin", m_RecalcBin);
}

// The first call creates the options with their defaults; stored values arrive when Load is called
// on them.
CCoreOptions& GetCoreOptions()
{
    static CCoreOptions options;
    return options;
}

void CNewVariablesDialogProfile::Load(const IProfileStore& p)
{
    // -1 stands for no stored choice, the same value a fresh profile starts with.
    m_Operation = p.GetProfileInt(kSectionNewVariablesDialog, "Operation", -1);
    m_Par1 = p.GetProfileString(kSectionNewVariablesDialog, "Par1", "0");
    m_Par2 = p.GetProfileString(kSectionNewVariablesDialog, "Par2", "0");
    m_NewVarName = p.GetProfileString(kSectionNewVariablesDialog, "NewVarName", "NewEvent");
}

void CNewVariablesDialogProfile::Save(IProfileStore& p) const
{
    p.WriteProfileInt(kSectionNewVariablesDialog, "Operation", m_Operation);
    p.WriteProfileString(kSectionNewVariablesDialog, "Par1", m_Par1);
    p.WriteProfileString(kSectionNewVariablesDialog, "Par2", m_Par2);
    p.WriteProfileString(kSectionNewVariablesDialog, "NewVarName", m_NewVarName);
}
