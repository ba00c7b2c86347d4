#pragma once

// MAT files through libmatio: one double matrix written or read by name
// (the matrices exchanged with GNU Octave), and the reader of the Alpha
// Omega acquisition files (TIME_UNITS, Absolute_time and an N x 3 Data).

#include <string>
#include <vector>

// A name that may be spliced into an Octave command: a letter, then
// letters, digits and underscores.
bool IsValidMatlabName(const std::string& name);

// rows x columns doubles, given column by column, as a MAT v5 file holding
// one variable of the name. False with a detail.
bool WriteMatMatrix(const std::string& path, const std::string& name, int rows, int columns, const double* values,
                    std::string& error);
// The real double matrix of the name (two dimensions); anything else, or a
// damaged file, is false with a detail.
bool ReadMatMatrix(const std::string& path, const std::string& name, int& rows, int& columns,
                   std::vector<double>& values, std::string& error);

// 1 with the two scalars, count = N and data = the three columns of Data one
// after the other; 0 after a message. Reads MAT v5, v7 and v7.3 files.
int ReadMatFile(const std::string& path, double& timeUnits, double& absoluteTime, std::vector<double>& data,
                int& count);
