#pragma once
// Operations that make a new variable out of existing ones. The caller makes
// the empty result (type, name, frequency), passes it in and keeps it; the
// inputs are only read.

class CPar;

// Intersection of two interval variables (both ends of an interval count):
// each result interval is a stretch that lies in both. Intervals of one
// input that overlap or come out of order are merged first, so the answer
// never depends on how an input was cut up. Returns 1.
int VarIntAnd(CPar* first, CPar* second, CPar* result);
