#pragma once
// The matrices that results of an analysis make for Matlab: doubles stored
// column by column, one column per result value array. Qt-free so that the
// layouts are tested alone.
#include <string>
#include <vector>

class CPar;

struct CResultsMatrix {
  std::string m_Name;
  int m_Rows = 0;
  int m_Columns = 0;
  std::vector<double> m_Data; // column by column, rows x columns
};

// The matrices of a send in the given mode (0, 2, 3 or 4); none when the
// results do not fit the mode or hold no rows. Short value arrays are padded
// with missing; no array is read past its end.
std::vector<CResultsMatrix> BuildResultsMatrices(const std::vector<CPar*>& results, int mode, const std::string& name,
                                                 int first, double missing);
