#pragma once
// The texts of "<DefXLabel>" and "<DefYLabel>": the axis titles each analysis
// type starts with.
#include <string>

#include "analyses/ParameterList.h"

// X axis title for the axis' label multiplier (1.0 when there is no axis).
std::string DefaultXAxisTitle(int type, const ParList& params, double multiplier);

// Y axis title. spikes: the window shows a variable that is neither a
// waveform nor continuous; signals: it shows a waveform or a continuous one.
std::string DefaultYAxisTitle(int type, const ParList& params, bool spikes, bool signals);
