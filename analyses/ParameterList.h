#pragma once
// Reading and writing analysis parameters by name. A parameter list is an
// ordered vector of CPar pointers; names and captions are compared exactly
// (case-sensitive, no trimming) and the first match wins. No function checks
// the entry's type: each reads or writes the member it names. Names are
// ParameterNames (ParameterNames.h): a constant, or text from run time
// through ParameterName::FromText.
#include <vector>

#include "analyses/ParameterNames.h"

class CPar;

using ParList = std::vector<CPar*>;

// Null when the name has no text or no entry has it.
CPar* FindParameter(const ParList& list, ParameterName name);
// The first entry of the name whose m_Choices equals the caption.
CPar* FindParameterWithText(const ParList& list, ParameterName name, const char* caption);
// The entry that corresponds to model when a stored list is laid over this
// one: the only entry of model's name, or, among several, the first with
// model's caption.
CPar* FindMatchingParameter(const ParList& list, const CPar* model);

double GetParameterDouble(const ParList& list, ParameterName name, double defaultValue);
int GetParameterInt(const ParList& list, ParameterName name, int defaultValue);
// Points into the entry (its m_Text); the default pointer itself when absent.
const char* GetParameterString(const ParList& list, ParameterName name, const char* defaultValue);

// 1 when an entry of the name was changed, 0 when there is none.
int SetParameterDouble(const ParList& list, ParameterName name, double value);
// A choice keeps the text of its old line; only the index changes.
int SetParameterInt(const ParList& list, ParameterName name, int value);
int SetParameterString(const ParList& list, ParameterName name, const char* text);
// A choice moved to another line as the grid moves it: its index and the
// text of that line together, so that what it shows is what is computed.
int SetParameterChoice(const ParList& list, ParameterName name, int line);

// which: 0 left, 1 middle, 2 right bin edge.
int GetAddToResultsFlag(const ParList& list, int which, int defaultValue);
int GetAddFreqToResultsFlag(const ParList& list, int which, int defaultValue);
void SetAddToResultsFlag(const ParList& list, int which, int value);
void SetAddFreqToResultsFlag(const ParList& list, int which, int value);

// Deletes every entry (null entries skipped) and empties the list.
void DeleteParameters(ParList& list);
