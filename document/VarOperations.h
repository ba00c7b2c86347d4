#pragma once
// Operations that make a new variable out of existing ones. The caller makes
// the empty result (type, name, frequency), passes it in and keeps it; the
// inputs are only read, and the result may be one of them.
//
// Timestamp inputs are type 6 variables (m_Timestamps ascending), interval
// inputs type 11 (starts in m_Timestamps, ends in m_Ends, both ticks
// included). A window [from, to] in seconds around a tick r holds every t
// with r + ticks(from) <= t <= r + ticks(to), ticks taken with the first
// input's frequency; windows are formed in 64 bits. Selections hold each
// timestamp at most once and come out in time order, whatever order the
// references or intervals are in. Inputs that break the order (unsorted,
// overlapping) give defined results, never a read past an array.

class CPar;

// Union of the timestamps of both, each tick once, ascending.
void VarJoin(const CPar* first, const CPar* second, CPar* result);

// Timestamps inside the window of some reference.
void VarSync(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result);
// Timestamps inside no window; all of them when the reference is empty.
void VarNotSync(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result);
// The first (last) timestamp of each reference's window.
void VarFirstAfter(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result);
void VarLastBefore(const CPar* variable, const CPar* reference, double fromSeconds, double toSeconds, CPar* result);
// Up to n (its integer part) timestamps strictly after each reference and
// before the next one; n below 1 selects nothing.
void VarFirstNAfter(const CPar* variable, const CPar* reference, double n, CPar* result);
// The n-th timestamp strictly after each reference, when it comes before the
// next reference; n below 1 selects nothing.
void VarNthAfter(const CPar* variable, const CPar* reference, double n, CPar* result);

// Timestamps inside some interval; returns the count.
int VarIntervalFilter(const CPar* variable, const CPar* intervals, CPar* result);
// The first (last) timestamp inside each interval; returns the count.
int VarFirstInInterval(const CPar* variable, const CPar* intervals, CPar* result);
int VarLastInInterval(const CPar* variable, const CPar* intervals, CPar* result);

// Timestamps (or intervals) by 1-based ordinal: ranges holds (from, to)
// pairs, numberCount the ints in it; a lone last number selects itself. An
// interval input makes the result an interval variable. Returns the count;
// 0 with the result untouched for an empty or unsuitable input or no numbers.
int VarSelectTrials(const CPar* variable, const int* ranges, int numberCount, CPar* result);
// n timestamps drawn with RandomUniform (all when n >= count); n below 1
// leaves the result untouched. Returns the count.
int VarSelectRandom(const CPar* variable, int n, CPar* result);
// Timestamps with even (2nd, 4th, ...) or odd (1st, 3rd, ...) ordinals.
int VarSelectEven(const CPar* variable, CPar* result);
int VarSelectOdd(const CPar* variable, CPar* result);
// The first timestamp, then those more than minSeconds after the timestamp
// before them (kept or not). Returns the count.
int VarISIFilter(const CPar* variable, double minSeconds, CPar* result);

// Intervals from each start to the first end after it (the latest of several
// starts before one end wins), shifted by shift1/shift2. 0 when an interval
// would end before it starts or two intervals overlap (touching is allowed);
// the result then keeps what was made so far. Ticks beyond 32 bits are
// dropped.
int VarMakeIntFromStart(const CPar* starts, const CPar* ends, double shift1Seconds, double shift2Seconds,
                        CPar* result);
// Intervals from the last start before each end to that end.
int VarMakeIntFromEnd(const CPar* starts, const CPar* ends, double shift1Seconds, double shift2Seconds,
                      CPar* result);

// The gaps between the intervals, the first from fromTick and the last up to
// toTick; [fromTick, toTick] for no intervals. Returns the interval count.
int VarIntOpposite(const CPar* intervals, int fromTick, int toTick, CPar* result);
// Union: intervals that share a tick merge, touching ones stay apart. With
// one input empty the result is a copy of the other and its count is
// returned; else 1. Each input's own overlapping intervals are merged first.
int VarIntOr(const CPar* first, const CPar* second, int fromTick, int toTick, CPar* result);
// Intersection of two interval variables (both ends of an interval count):
// each result interval is a stretch that lies in both. Intervals of one
// input that overlap or come out of order are merged first, so the answer
// never depends on how an input was cut up. Returns 1.
int VarIntAnd(const CPar* first, const CPar* second, CPar* result);

// A new interval variable "domain_filter" (frequency timestampFrequency)
// covering the fragments of a continuous variable; the caller owns it.
CPar* MakeFragmentIntervals(const CPar* continuous, double timestampFrequency);
