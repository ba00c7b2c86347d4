#pragma once
// Tests of ticks and tick ranges against the intervals of one interval
// variable (type 11: starts in m_Timestamps, ends in m_Ends, both ticks
// included, sorted and disjoint). A null variable stands for "no filter".

class CPar;

// 1 for a null variable; 0 when it has no intervals; else 1 when an
// interval holds t.
int IsInIntervals(int t, const CPar* var);
// 1 for a null variable; 0 when it has no intervals; else 1 when one
// interval holds the whole range from..to.
int IsRangeInIntervals(int from, int to, const CPar* var);
// The interval that holds t, or -1 (also for a null or empty variable).
int FindIntervalIndex(const CPar* var, int t);
// 0 for a null variable; 1 when the interval that holds a also holds b.
int IsRangeInOneInterval(const CPar* var, int a, int b);
