#pragma once
// The stretches an analysis counts in when it works range by range: the
// interval filter, the data selection, or both intersected.
#include <cstdint>
#include <memory>

class CPar;
class CQelDoc;

// A temporary interval variable "temp_filter" (never in the document, the
// document's frequency): the filter's intervals cut to [from, to] when select
// is set, the filter's intervals alone, or the one interval [from, to] alone.
// Null with neither a filter nor a selection.
std::unique_ptr<CPar> SelectionIntervals(CQelDoc& doc, const CPar* filter, bool select, int32_t from, int32_t to);

// A one-interval variable [from, to] of the given name and the document's
// frequency.
std::unique_ptr<CPar> OneIntervalVariable(CQelDoc& doc, const char* name, int32_t from, int32_t to);

// The number of usable intervals of an interval variable (starts and ends
// may differ in count).
int IntervalCountOf(const CPar* intervals);
