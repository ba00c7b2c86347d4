/*
 * Translates between a stored marker list and the fixed set of editable rows. The constructor
 * collects the usable variables, Load resolves each entry's name to a display name and its colours
 * to table indexes, and Save turns the rows back into entries. Rows refer to events by display
 * name, so both directions depend on the parallel name lists built at the start.
 */
#include "graphics/MarkersModel.h"

#include "analyses/ParameterNames.h"
#include "document/DocData.h"
#include "document/Par.h"
#include "graphics/ColorTables.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Old marker codes 0-9: pairs of codes share a shape, odd codes are hollow.
constexpr int kOldCodeShapes[10] = {MARKER_TRIANGLE_DOWN, MARKER_TRIANGLE_DOWN, MARKER_TRIANGLE_UP,
                                    MARKER_TRIANGLE_UP,   MARKER_SQUARE,        MARKER_SQUARE,
                                    MARKER_DIAMOND,       MARKER_DIAMOND,       MARKER_CIRCLE,
                                    MARKER_CIRCLE};

// A stored colour number as a colour; false for values no colour has.
bool ColorFromNumber(double v, COLORREF& color)
{
    // The range test has to precede the cast, since converting NaN or an oversized double to int
    // is undefined. The upper limit is 0xFFFFFF, and a fraction is cut off.
    if (!std::isfinite(v) || v < 0.0 || v > 16777215.0) return false;
    color = static_cast<COLORREF>(static_cast<int>(v));
    return true;
}

} // namespace

CMarkersModel::CMarkersModel(IDocData* doc) : m_Doc(doc)
{
    if (doc) {
        // Both vectors grow together, so one index gives a variable's name and its display name;
        // anything that changes one must change the other.
        auto add = [this](CPar* var) {
            if (!var) return;
            m_Names.push_back(var->m_Name);
            m_Events.push_back(var->GetDisplayName());
        };
        for (int i = 0; i < doc->GetReferenceVarCount(); ++i) add(doc->GetReferenceVar(i));
        for (int i = 0; i < doc->GetIntervalCount(); ++i) add(doc->GetInterval(i));
    }
    // A list that begins with an empty name offers nothing usable.
    if (!m_Events.empty() && m_Events.front().empty()) {
        m_Events.clear();
        m_Names.clear();
    }
    m_Rows.assign(kRowCount, {});
}

std::string CMarkersModel::EventChoiceText() const
{
    std::string text;
    for (const std::string& e : m_Events) text += e + "\n";
    return text;
}

int CMarkersModel::DefaultColorIndex()
{
    return GetColorTableSize() - 1;
}

// The first match wins. An empty result means unknown, and Load relies on that to skip an entry.
std::string CMarkersModel::DisplayNameOf(const std::string& name) const
{
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name) return m_Events[i];
    return {};
}

void CMarkersModel::Load(const CPar* markers)
{
    CMarkerRow def;
    def.event = m_Events.empty() ? std::string() : m_Events.front();
    def.border = def.interior = DefaultColorIndex();
    // The reset comes before the null test, so loading nothing still clears earlier rows; the
    // marker size is then left as it was.
    m_Rows.assign(kRowCount, def);
    if (!markers) return;
    m_MarkerSize = std::isfinite(markers->GetDouble()) ? markers->GetDouble() : 0.0;
    const bool colored = markers->m_X == kMarkersWithColors;
    const size_t n = std::min(markers->m_SubValues.size(), static_cast<size_t>(kRowCount));
    // Entry k fills row k, so a skipped entry leaves a default row in its place.
    for (size_t k = 0; k < n; ++k) {
        const CPar* entry = markers->m_SubValues[k];
        if (!entry) continue;
        int shape = -1;
        COLORREF outline = 0;
        COLORREF fill = 0;
        const int code = entry->GetInt();
        if (!colored) {
            if (code < 0 || code > 9) continue;
            shape = kOldCodeShapes[code];
            // Old lists carry no colours: the outline stays black and parity sets the fill. Code 3
            // becomes an upward triangle filled white.
            fill = code % 2 ? 0xFFFFFF : 0x000000;
        } else {
            if (code < 0 || code >= kShapeCount) continue;
            shape = code;
            if (!ColorFromNumber(entry->m_X, outline) || !ColorFromNumber(entry->m_Y, fill)) continue;
        }
        std::string display = DisplayNameOf(entry->GetText());
        if (display.empty()) {
            // Some lists hold the display name itself.
            std::string name = entry->GetText();
            CutNameAtBlank(name);
            display = DisplayNameOf(name);
        }
        if (display.empty()) continue;
        CMarkerRow& row = m_Rows[k];
        row.event = display;
        // Cell 0 is kept for "None", so shapes move up by one; Save takes the one off again.
        row.shape = shape + 1;
        // Only a table index is kept, so a colour not in the table comes back from Save as its
        // nearest table colour.
        row.border = FindNearestTableColor(outline);
        row.interior = FindNearestTableColor(fill);
    }
}

void CMarkersModel::Save(CPar& markers) const
{
    // The list owns its entries, so they are deleted before the pointers are dropped.
    for (CPar* entry : markers.m_SubValues) delete entry;
    markers.m_SubValues.clear();
    markers.m_X = kMarkersWithColors;
    for (const CMarkerRow& row : m_Rows) {
        // The search starts at index 1, so a leading blank does not end the name. "ab 12" is
        // stored as "ab", and text without a later blank is not written.
        const size_t blank = row.event.find(' ', 1);
        if (row.event.empty() || blank == std::string::npos) continue;
        if (row.shape <= 0 || row.shape > kShapeCount) continue;
        auto* entry = new CPar(ParamName::kEntryMarker, row.event.substr(0, blank).c_str());
        entry->m_IntValue = row.shape - 1;
        entry->m_X = GetTableColor(row.border);
        entry->m_Y = GetTableColor(row.interior);
        // Skipped rows leave no gap: rows 0 and 5 are loaded again as rows 0 and 1.
        markers.m_SubValues.push_back(entry);
    }
    markers.SetNumber(m_MarkerSize);
}
