#pragma once

// Strobed words (16-bit values written on a strobed digital input) turned
// into markers, optional events per distinct word and, when the words carry
// video-tracker positions, continuous position variables.
//
// Bit 15 tells the second strobe input from the first; a position word has
// bit 14 set, the coordinate index (0 to 15) in bits 13 to 10 and the value
// (0 to 1023) in bits 9 to 0.

#include <cstdint>
#include <string>
#include <vector>

class CPar;
class CQelDoc;
struct CPlexonImportOptions;

// The words with their ticks (equal lengths) become the markers "Strobed"
// and "Strobed_1", events and position variables of the document, as the
// Plexon options say. With positionDataOnly set only the position variables
// are added (the words then come from an existing marker).
void ProcessStrobedValues(CQelDoc& doc, const std::vector<int32_t>& timestamps, const std::vector<int32_t>& values,
                          int positionDataOnly, const CPlexonImportOptions& options);

// The memory ProcessStrobedValues takes for these words at its peak, for a
// reader that asks for it before it makes them: each word's tick and texts
// in the markers, what its events and position variables grow to, and,
// where the ticks are not in order, what sorting a marker's words by time
// takes beside them (the document's check does it after the import). The
// words' own arrays are not in it.
int64_t StrobedValuesBytes(const std::vector<int32_t>& timestamps, const CPlexonImportOptions& options);

// The event name of a word: "SE_Prefix" and the word's low 16 bits with
// "SE_Length" digits in the radix of "SE_Format".
std::string MakeStrobedEventName(int word, const CPlexonImportOptions& options);

// The names of the 16 position variables by coordinate index.
std::string PositionVariableName(int index);

// Builds the position variables from a marker whose fields 1, 2 and 3 are
// "Bit_14", "Bits_13_10" and "Bits_9_0"; those that receive samples go to
// the document's continuous list.
void MakePositionVariables(CQelDoc& doc, const CPar& marker, const CPlexonImportOptions& options);
