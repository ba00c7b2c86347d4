#pragma once
// The parameter groups that many analysis types share, always with the same
// names, order, defaults and choices, and the delivery of results to Matlab
// and Excel that two of them ask for.
#include "analyses/ParameterList.h"

class CBlock;
class IDocData;

// "Select Data" (All / From Time Range), "Select Data From (sec)" 0 and
// "Select Data To (sec)" the document's end time.
void AddSelectDataParameters(ParList& list, IDocData& data);
// "Interval filter": "None" and one line per interval variable, index 0.
void AddIntervalFilterParameter(ParList& list, IDocData& data);
// "Smooth" (None / Boxcar / Gauss) and "Sm. width" 3 bins.
void AddSmoothParameters(ParList& list);
// Three "Add to Results" flags captioned "Bin left", "Bin middle", "Bin right".
void AddAddToResultsParameter(ParList& list);
// "Send to Matlab", "Matrix Name" "qel", "Matlab command" empty.
void AddMatlabParameters(ParList& list);
// "Send to Excel" (None / Results / Summary), "Sheet Name" "Qel", "TopLeft" "A1".
void AddExcelParameters(ParList& list);

// The choice lists of the groups, for the lists that write a group in place.
inline constexpr const char* kSelectDataChoices = "All\nFrom Time Range";
inline constexpr const char* kSmoothChoices = "None\nBoxcar\nGauss";
inline constexpr const char* kExcelChoices = "None\nResults\nSummary";

// After a successful computation: when "Send to Matlab" is 1, sends the
// results as the matrix "Matrix Name" in the given mode and then runs
// "Matlab command" when it is not empty. Returns 1 when it sent.
int SendResultsToMatlabIfAsked(const ParList& params, ParList& results, int mode, int first);
// When "Send to Excel" is above 0, queues the export of the results with that
// mode, "Sheet Name" and "TopLeft" for the block. Returns 1 when it queued.
int PostResultsToExcelIfAsked(const ParList& params, ParList& results, CBlock* block);
