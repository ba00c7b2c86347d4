#pragma once
// The leading bin columns of a result list: one result per "Add to Results"
// flag equal to 1, in the order left, middle, right, each counted by the
// first-graph counter so that the block shows them as table columns only.
#include "analyses/ParameterList.h"

// Flags captioned "Bin left/middle/right"; results "Bin left", "Bin middle",
// "Bin right", each a list holding one vector of the same name: count values
// first + (i + 0, 0.5 or 1) * step, the vector's origin first and step step.
// Returns the number of columns added; a calculation stopped while they are
// written ends with the columns made whole before.
int AddBinColumns(const ParList& params, ParList& results, int* firstGraph, double first, double step, int count);

// The spectrograms' columns: flags captioned "Freq. bin left/middle/right";
// results "Frequency bin left/middle/right" whose vectors start at origin 0
// with the step, the values being first + (i + offset) * step.
int AddFrequencyBinColumns(const ParList& params, ParList& results, int* firstGraph, double first, double step,
                           int count);
