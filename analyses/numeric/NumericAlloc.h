#pragma once
// Float vectors and matrices indexed from a chosen lower bound (usually 1),
// for the spline routines and their callers. Failures raise CNumericException.

// Vector usable at v[lo..hi]; one spare element exists before lo.
float* AllocVector(long lo, long hi);
void FreeVector(float* v, long lo, long hi);

// Matrix usable at m[rlo..rhi][clo..chi]: row pointers into one block.
float** AllocMatrix(long rlo, long rhi, long clo, long chi);
void FreeMatrix(float** m, long rlo, long rhi, long clo, long chi);
