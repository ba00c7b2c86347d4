#pragma once
// The process-wide random generator and the searches in ascending tick arrays.
#include <vector>

// Linear congruential generator; the state starts at 17.
void SetRandomSeed(int seed);
// Multiples of 2^-23 in [0, 1).
double RandomUniform();
double RandomExponential(double mean);

// Position of the first value >= t (0 when all are >= t, n when all are < t);
// of repeated values equal to t, the first. hint: a position from an earlier
// search to gallop from; ignored outside 0..n-1.
int FindFirstAtOrAfter(const int* values, int n, int t, int hint);
// Positions [first, last) of the values in [a, b); a == b selects the values
// equal to a, all of their repeats. 1 when the range holds a value, else 0.
int FindTimestampRange(const int* values, int n, int a, int b, int hint, int& first, int& last);
// Position of the value nearest t (ties to the earlier one); -1 for an empty array.
int FindNearestTimestamp(const int* values, int n, int t);

int FindFirstAtOrAfterInVector(const std::vector<int>& values, int t, int hint);
int FindNearestTimestampInVector(const std::vector<int>& values, int t);
int FindTimestampRangeInVector(const std::vector<int>& values, int a, int b, int hint, int& first, int& last);
