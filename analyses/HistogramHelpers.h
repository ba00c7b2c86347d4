#pragma once
// Helpers shared by several histogram analyses: the peak and trough
// statistics of a histogram, the counting of marked timestamps into bins
// numbered from 1, and the spread of counts in bins laid over intervals.
#include <span>
#include <vector>

#include "analyses/ParameterList.h"

class CPar;

// Appends "Background Mean", "Background Stdev", "Peak Z-score",
// "Peak/Mean", "Peak Position", "Peak Half Height", "Peak Width at Half
// Height" and the five trough twins to result's sub-values; a statistic that
// cannot be computed is NaN. Reads "Background", "Left shoulder (less than)",
// "Right shoulder (more than)" and "Peak width (bins)" (the window's
// half-width k).
void AddPeakTroughStatistics(const ParList& params, const CPar* histogram, int n, double x0, double w,
                             CPar* result);

// mode 1 the maximum, 0 the minimum. 1 when the extremum is unambiguous: a
// plateau no longer than 2k + 1 bins (its middle bin is taken) and no equal
// value farther than k bins from it.
int FindHistogramExtremum(int mode, const CPar* histogram, int* index, double* value, int k);

// Half height (extreme + base) / 2 and the width where the values cross it
// on both sides, interpolated linearly; the width stays NaN without both
// crossings.
void PeakWidthAtHalfHeight(const CPar* histogram, double w, int index, double extreme, double base,
                           double* halfHeight, double* width);
void TroughWidthAtHalfHeight(const CPar* histogram, double w, int index, double extreme, double base,
                             double* halfHeight, double* width);

// Marked timestamps t with from <= t < to into bins[1..n] (place 0 unused),
// bin (t - from) / binTicks + 1; those past bin n are dropped. counter, when
// given, counts every marked timestamp of the range.
void BinMarkedTimestamps(float* bins, const CPar* var, int from, int to, int binTicks, int n,
                         std::span<const int> marks, int* counter);
// The same in seconds with the variable's frequency; timestamps past the
// last bin go into the last one.
void BinMarkedTimestampsSec(float* bins, const CPar* var, int from, int to, double binSeconds, int n,
                            std::span<const int> marks, int* counter);

// Standard deviation (divisor = bin count) of the timestamp counts in bins
// laid from the start of each of the m ranges: the intervals of intervals, or
// start..end once when intervals is null. 0 with fewer than two bins.
double BinCountStdDev(const CPar* var, const CPar* intervals, double binSeconds, int m, int start, int end);
