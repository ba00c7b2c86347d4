/*
 * Creates online variables, appends server records to them and clears their data for the online
 * clients. The append functions keep timestamps in rising order and report whether a time was
 * added, which the Neuralynx client uses to move the document's end. Variables outlive a clearing,
 * and the set from LiveVariables lets a client drop pointers to ones the document no longer has.
 */
#include "io/online/OnlineData.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"

CPar* NewOnlineTimestamps(const std::string& name, double frequency, int channel, int unit)
{
    auto* var = new CPar(name.c_str(), frequency, 0);
    var->m_Channel = channel;
    var->m_Unit = unit;
    return var;
}

CPar* NewOnlineMarker(const std::string& name, double frequency, std::initializer_list<const char*> fields)
{
    auto* marker = new CPar(name.c_str(), frequency, 0);
    for (const char* field : fields)
        marker->m_SubValues.push_back(new CPar(field, 0, 0.0, 1.0, 0));
    return marker;
}

bool AppendOnlineTimestamp(CPar& var, int32_t t)
{
    if (var.m_Timestamps.empty() || t > var.m_Timestamps.back()) {
        var.m_Timestamps.push_back(t);
        return true;
    }
    // AddTimestamp's effect is read from the size: unchanged means that t was not added.
    const size_t before = var.m_Timestamps.size();
    var.AddTimestamp(t);
    return var.m_Timestamps.size() != before;
}

bool AppendMarkerEntry(CPar& marker, int32_t t, std::initializer_list<std::string> texts)
{
    // Tested before anything is pushed, so a refused time leaves no stray text behind: after 100,
    // both 100 and 90 are refused.
    if (!marker.m_Timestamps.empty() && t <= marker.m_Timestamps.back())
        return false;
    marker.m_Timestamps.push_back(t);
    size_t field = 0;
    for (const std::string& text : texts) {
        if (field < marker.m_SubValues.size())
            marker.m_SubValues[field]->m_Strings.push_back(text);
        ++field;
    }
    return true;
}

std::unordered_set<const CPar*> LiveVariables(CQelDoc& doc)
{
    std::unordered_set<const CPar*> live;
    for (int kind = 0; kind < 7; ++kind)
        live.insert(doc.GetKindList(kind).begin(), doc.GetKindList(kind).end());
    return live;
}

void ForgetMissingSlots(const std::unordered_set<const CPar*>& live, CPar** slots, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (slots[i] && !live.count(slots[i]))
            slots[i] = nullptr;
}

void ClearOnlineData(CQelDoc& doc)
{
    for (ParList* list : {&doc.m_Neurons, &doc.m_Events, &doc.m_Markers}) {
        for (CPar* var : *list) {
            var->m_Timestamps.clear();
            for (CPar* field : var->m_SubValues)
                field->m_Strings.clear();
        }
    }
    for (CPar* var : doc.m_Continuous)
        var->ClearSampleData();
}

void ShowOnlineTimeLimitMessage(CQelDoc& doc)
{
    // At 40000 ticks per second, 2147483647 ticks are about 53687 seconds, shown as 14.9 hours.
    const double hours = static_cast<double>(kLongestOnlineTick) / doc.m_TimestampFrequency / 3600.0;
    ShowMessage("The online document has reached the longest time it can hold (%.1f hours).\n"
                "Its data were cleared; times now count from the newest records.",
                hours);
}
