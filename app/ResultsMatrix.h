#pragma once
// The matrices that results of an analysis make for Matlab: doubles stored
// column by column, one column per result value array. Qt-free so that the
// layouts are tested alone.
#include <string>
#include <vector>

#include "io/matlab/MatlabData.h"

class CPar;

// The same matrix as the variables send (doubles column by column).
using CResultsMatrix = CMatlabMatrix;

// The matrices of a send in the given mode (0, 2, 3 or 4); none when the
// results do not fit the mode or hold no rows. Short value arrays are padded
// with missing; no array is read past its end.
std::vector<CResultsMatrix> BuildResultsMatrices(const std::vector<CPar*>& results, int mode, const std::string& name,
                                                 int first, double missing);
