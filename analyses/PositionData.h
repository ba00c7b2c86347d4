#pragma once
// Position samples for the place-cell analysis and its graphs: the x and y
// continuous variables of the parameter list paired sample by sample, cut to
// the selection and the interval filter, optionally cleaned.
#include <string>
#include <vector>

#include "analyses/ParameterList.h"

class CPar;
class CQelDoc;

// "X Position" and "Y Position" (indexes into the continuous variables),
// "Select Data" with its range (ticks, both included; the caller has tested
// them), "Interval filter" and the "Fix ..." group. 1 with ticks, x, y and the
// step filled; 0 with the reason in error, the outputs left as they were.
int PreparePositionData(CQelDoc& doc, const ParList& params, std::vector<int>& ticks, std::vector<float>& x,
                        std::vector<float>& y, int* step, std::string& error);
// Appends the tick of every sample; 0 with an error text.
int GetPositionSampleTimes(const CPar* var, std::vector<int>& ticks, std::string& error);
// One entry per tick: 0 when from <= tick <= to and inside the filter's
// intervals (any tick when the filter number names none), else -1.
void MarkPositionSamples(CQelDoc& doc, int from, int to, int filter, const std::vector<int>& ticks,
                         std::vector<int>& mask);
// The usual ticks between samples: ticks per sample rounded up, or, for a
// variable of one sample per fragment, the most common gap below a second
// (0 when there is none).
int GetPositionStep(const CPar* var);
// Mode 1 ("Use 4 Neighbors"): a sample farther than threshold from the mean
// of its near neighbours that are not bad takes that mean. Other modes do
// nothing.
void FixPositions(int mode, int step, float badX, float badY, float threshold, const std::vector<int>& ticks,
                  std::vector<float>& x, std::vector<float>& y);
