#pragma once

// What the Plexon and Neuralynx online clients share: the variables they
// make and append to, the reset of the data and the longest time a document
// holds.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_set>

class CPar;
class CQelDoc;

// Document times are signed 32-bit ticks.
inline constexpr int64_t kLongestOnlineTick = 2147483647;

// A timestamp variable (type 6) with the document's frequency.
CPar* NewOnlineTimestamps(const std::string& name, double frequency, int channel, int unit);
// A marker with one empty text field per name.
CPar* NewOnlineMarker(const std::string& name, double frequency, std::initializer_list<const char*> fields);
// Appends t in time order (an earlier one is inserted, a repeat is
// dropped); true when t was added.
bool AppendOnlineTimestamp(CPar& var, int32_t t);
// Appends t and one text per field; an earlier or repeated t is refused so
// the fields stay in step with the timestamps.
bool AppendMarkerEntry(CPar& marker, int32_t t, std::initializer_list<std::string> texts);
// Every variable of the document's kind lists.
std::unordered_set<const CPar*> LiveVariables(CQelDoc& doc);
// Nulls the pointers to variables the document no longer has.
void ForgetMissingSlots(const std::unordered_set<const CPar*>& live, CPar** slots, size_t count);
// Empties the timestamps of every neuron, event and marker, the texts of
// every marker field and the samples of every continuous variable; the
// variables stay.
void ClearOnlineData(CQelDoc& doc);
// Tells the user that the data were cleared at the longest time.
void ShowOnlineTimeLimitMessage(CQelDoc& doc);
