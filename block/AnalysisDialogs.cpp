/*
 * Moves data between table parameters, which own a list of CPar entries, and plain structs that
 * dialogs edit. Loading copies entries into text rows or chooser items, editing changes only those
 * copies, and the write functions delete the old entries and allocate new ones from the copies. A
 * pointer to an old entry therefore dangles after a write, whereas the variables a chooser points
 * to are not deleted here. Epochs are ticks in the parameter and seconds in the rows, so they are
 * converted both ways.
 */
#include "block/AnalysisDialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "analyses/ParameterNames.h"
#include "document/DocData.h"
#include "document/Par.h"
#include "models/grids/IntGridModel.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

bool TextBefore(const std::string& a, const std::string& b)
{
    // The casts are needed because std::tolower is undefined for a negative char, which a byte
    // above 127 becomes where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

void SortAvailable(CVarChooser& chooser)
{
    // Names that differ only in case compare as equal, and the stable sort keeps those in the
    // order they were added.
    std::stable_sort(chooser.m_Available.begin(), chooser.m_Available.end(),
                     [](const ChooserItem& a, const ChooserItem& b) { return TextBefore(a.m_Text, b.m_Text); });
}

void ClearEntries(CPar& table)
{
    for (CPar* entry : table.m_SubValues)
        delete entry;
    table.m_SubValues.clear();
}

// Two numbers of an entry's text; false when the text does not hold them.
bool ReadPair(const std::string& text, double& a, double& b)
{
    // strtod leaves end at its starting point when it finds no number, which is how both failures
    // are detected. For "0 100" the first call stops at the space and the second skips it and
    // gives 100. Text after the second number is ignored.
    char* end = nullptr;
    a = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return false;
    const char* rest = end;
    b = std::strtod(rest, &end);
    return end != rest;
}

} // namespace

std::vector<CPar*> IntervalVariables(IDocData& doc)
{
    std::vector<CPar*> vars;
    for (int i = 0; i < doc.GetIntervalCount(); ++i)
        if (CPar* var = doc.GetInterval(i))
            vars.push_back(var);
    return vars;
}

std::vector<CPar*> ReferenceCandidates(IDocData& doc)
{
    std::vector<CPar*> vars;
    for (int i = 0; i < doc.GetReferenceVarCount(); ++i)
        if (CPar* var = doc.GetReferenceVar(i))
            vars.push_back(var);
    return vars;
}

void FillTableChooser(CVarChooser& chooser, const CPar& table, const std::vector<CPar*>& vars)
{
    chooser.m_Available.clear();
    chooser.m_Selected.clear();
    for (const CPar* entry : table.m_SubValues) {
        if (!entry)
            continue;
        // The first variable with the entry's name is taken. An entry repeated in the table gives
        // a repeated Selected row.
        for (CPar* var : vars)
            if (var->m_Name == entry->m_Text) {
                chooser.m_Selected.push_back({var, var->GetDisplayName(), false});
                break;
            }
    }
    for (CPar* var : vars) {
        // Compares pointers rather than names, so a second variable with the same name still shows
        // up under Available.
        const bool taken = std::any_of(chooser.m_Selected.begin(), chooser.m_Selected.end(),
                                       [var](const ChooserItem& item) { return item.m_pVar == var; });
        if (!taken)
            chooser.m_Available.push_back({var, var->GetDisplayName(), false});
    }
    SortAvailable(chooser);
}

void FillChooserWithSelection(CVarChooser& chooser, const std::vector<CPar*>& selected,
                              const std::vector<CPar*>& candidates)
{
    chooser.m_Available.clear();
    chooser.m_Selected.clear();
    // Dereferences var, so candidates must hold no null pointers, as ReferenceCandidates ensures;
    // nulls in selected are skipped.
    auto counted = [](CPar* var) {
        char text[32];
        std::snprintf(text, sizeof(text), " [%d]", static_cast<int>(var->m_Timestamps.size()));
        return var->m_Name + text;
    };
    for (CPar* var : selected)
        if (var)
            chooser.m_Selected.push_back({var, counted(var), false});
    for (CPar* var : candidates)
        if (std::find(selected.begin(), selected.end(), var) == selected.end())
            chooser.m_Available.push_back({var, counted(var), false});
    SortAvailable(chooser);
}

void WriteTableChooser(const CVarChooser& chooser, CPar& table)
{
    ClearEntries(table);
    for (const ChooserItem& item : chooser.m_Selected)
        if (item.m_pVar)
            table.m_SubValues.push_back(new CPar(ParamName::kEntryRef, item.m_pVar->m_Name.c_str()));
}

// ---- Row parameter ------------------------------------------------------------

std::string RowParNumber(double x)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.5f", x);
    std::string s = text;
    // The point stops the trimming from eating whole-number zeros: "100.00000" becomes "100." and
    // then "100". A tiny negative such as -0.000001 prints as "-0.00000", is cut to "-0" and ends
    // as "0".
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0")
        s = "0";
    return s;
}

// An unreadable or null entry still yields a row of zeros, so later rows keep their numbers. With
// an empty table one blank row is shown while m_RowCount stays 0, and Write then stores nothing.
void CRowParTable::Load(const CPar& table)
{
    m_Rows.clear();
    m_RowCount = static_cast<int>(table.m_SubValues.size());
    for (const CPar* entry : table.m_SubValues) {
        double a = 0.0, b = 0.0;
        if (!entry || !ReadPair(entry->m_Text, a, b))
            a = b = 0.0;
        m_Rows.push_back({RowParNumber(a), RowParNumber(b)});
    }
    if (m_Rows.empty())
        m_Rows.push_back({"", ""});
}

void CRowParTable::ApplyFormulas(int rowCount)
{
    m_RowCount = std::max(0, rowCount);
    m_Rows.clear();
    // With the default coefficients row 1 gets -100 + 100 * 1 = 0 and 0 + 100 * 1 = 100, and row 2
    // gets 100 and 200.
    for (int row = 1; row <= m_RowCount; ++row)
        m_Rows.push_back({RowParNumber(m_A + m_B * row), RowParNumber(m_C + m_D * row)});
    if (m_Rows.empty())
        m_Rows.push_back({"", ""});
}

void CRowParTable::Write(CPar& table) const
{
    ClearEntries(table);
    for (int row = 0; row < m_RowCount && row < static_cast<int>(m_Rows.size()); ++row) {
        const std::string text = m_Rows[static_cast<size_t>(row)].xmin + " " + m_Rows[static_cast<size_t>(row)].xmax;
        table.m_SubValues.push_back(new CPar(ParamName::kEntryRowpar, text.c_str()));
    }
}

// ---- Background intervals -------------------------------------------------------

void CBackgroundTable::Load(const CPar& table)
{
    m_Names.clear();
    m_Colors.clear();
    for (const CPar* entry : table.m_SubValues)
        if (entry) {
            m_Names.push_back(entry->m_Text);
            m_Colors.push_back(static_cast<std::uint32_t>(entry->m_IntValue));
        }
}

void CBackgroundTable::SetColorByName(const std::string& name, std::uint32_t color)
{
    // m_Names and m_Colors are parallel vectors, so every insertion or removal has to touch both
    // at the same index.
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name) {
            m_Colors[i] = color;
            return;
        }
    m_Names.push_back(name);
    m_Colors.push_back(color);
}

void CBackgroundTable::SetColorAt(int row, std::uint32_t color)
{
    if (row >= 0 && row < static_cast<int>(m_Colors.size()))
        m_Colors[static_cast<size_t>(row)] = color;
}

bool CBackgroundTable::Delete(int row)
{
    if (row < 0 || row >= static_cast<int>(m_Names.size()))
        return false;
    m_Names.erase(m_Names.begin() + row);
    m_Colors.erase(m_Colors.begin() + row);
    return true;
}

void CBackgroundTable::Write(CPar& table) const
{
    ClearEntries(table);
    for (size_t i = 0; i < m_Names.size(); ++i) {
        auto* entry = new CPar(ParamName::kEntryBackgroundInterval, m_Names[i].c_str());
        entry->m_IntValue = static_cast<int>(m_Colors[i]);
        table.m_SubValues.push_back(entry);
    }
}

// ---- Epochs -------------------------------------------------------------------

void CEpochTable::Load(const CPar& table, double frequency)
{
    // The rows are divided by this value, so a frequency that is zero or negative is replaced by
    // 1.
    m_Frequency = frequency > 0.0 ? frequency : 1.0;
    m_Rows.clear();
    for (const CPar* entry : table.m_SubValues)
        if (entry)
            m_Rows.push_back({RowParNumber(entry->m_Low / m_Frequency), RowParNumber(entry->m_High / m_Frequency)});
}

std::vector<std::pair<double, double>> CEpochTable::ReadIntervals(std::string& message) const
{
    message.clear();
    std::vector<std::pair<double, double>> epochs;
    for (size_t row = 0; row < m_Rows.size(); ++row) {
        const Row& r = m_Rows[row];
        if (r.start.empty() || r.end.empty()) {
            const auto typed = [](const Row& below) { return !below.start.empty() || !below.end.empty(); };
            const bool textBelow =
                std::any_of(m_Rows.begin() + static_cast<std::ptrdiff_t>(row) + 1, m_Rows.end(), typed);
            message = EmptyRowMessage(static_cast<int>(row) + 1, r.start.empty(), r.end.empty(), textBelow,
                                      static_cast<int>(epochs.size()), true);
            break;
        }
        double cells[2] = {0.0, 0.0};
        const std::string* texts[2] = {&r.start, &r.end};
        for (int c = 0; c < 2; ++c)
            if (!ParseDoubleStrict(*texts[c], cells[c]) || !std::isfinite(cells[c])) {
                // Rows before the bad cell are still returned, and the message includes how many
                // there were. The row and column numbers in it start at 1.
                message = FormatString("Unable to convert %s to number (cell %d,%d).\n", texts[c]->c_str(),
                                       static_cast<int>(row) + 1, c + 1) +
                          SavedRowsText(static_cast<int>(epochs.size()), true);
                return epochs;
            }
        // Rounds to the nearest tick: at 1000 ticks per second, 0.25 gives floor(250.5) = 250 and
        // -0.25 gives floor(-249.5) = -250.
        epochs.emplace_back(std::floor(cells[0] * m_Frequency + 0.5), std::floor(cells[1] * m_Frequency + 0.5));
    }
    return epochs;
}

// The old entries are replaced even when reading stops early: a bad cell in row 3 leaves two
// epochs in the table, and one in row 1 leaves none. The returned message is the caller's only
// notice of this.
std::string CEpochTable::Write(CPar& table) const
{
    std::string message;
    const auto epochs = ReadIntervals(message);
    ClearEntries(table);
    for (const auto& [start, end] : epochs) {
        auto* epoch = new CPar(ParamName::kEntryEpoch, PAR_INTEGER);
        epoch->m_Low = start;
        epoch->m_High = end;
        table.m_SubValues.push_back(epoch);
    }
    return message;
}
