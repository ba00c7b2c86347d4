#pragma once

// Variables of a document to and from Matlab's workspace: the matrices each
// kind of variable sends, the workspace listing, and the variables made of
// Matlab matrices. The dialogs and menus live in the application.

#include <cstdint>
#include <string>
#include <vector>

#include "io/matlab/MatlabEngine.h"

class CPar;
class CQelDoc;

struct CMatlabMatrix {
    std::string m_Name;
    int m_Rows = 0;
    int m_Columns = 0;
    std::vector<double> m_Data; // column by column
};

// The matrices that one variable sends (times in seconds); marker texts that
// are not numbers go as NaN and are listed in badMarkerTexts.
std::vector<CMatlabMatrix> BuildMatlabSendMatrices(const CPar& var, double timestampFrequency,
                                                   std::vector<std::string>& badMarkerTexts);
// The same into out, reusing the buffers out holds from an earlier call.
void BuildMatlabSendMatrices(const CPar& var, double timestampFrequency, std::vector<std::string>& badMarkerTexts,
                             std::vector<CMatlabMatrix>& out);
// Sends every selected variable; the marker problems are shown at the end.
void SendSelectedVarsToMatlab(CQelDoc& doc, IMatlabEngine& engine);

// Leaves in n_1 the character codes of "|name|name|...|" for every double
// variable of the workspace.
extern const char* const kMatlabListCommand;
// The names of a listing read back; empty for anything else.
std::vector<std::string> ParseMatlabNameList(int rows, int columns, const std::vector<double>& values);
// Runs the listing; an empty list shows "Matlab workspace contains no
// matrices..." and gives no names.
std::vector<std::string> ListMatlabMatrices(IMatlabEngine& engine);

// The tick of a time in seconds at frequency ticks per second; false for
// what is no time of a document: not a number, infinite, negative, or past
// the last tick a document holds.
bool MatlabTimeToTick(double frequency, double seconds, int32_t& tick);
// A timestamp variable (seconds to ticks, in Matlab's order) with a unique
// name from the matrix name; the caller takes it. Values that are no time
// are left out (never a tick at 0 or at the end of the range), and counted
// in leftOut.
CPar* MakeTimestampVarFromMatlab(CQelDoc& doc, const std::string& name, const std::vector<double>& values,
                                 int* leftOut = nullptr);
// The sentence that reports the values left out of the matrix name.
std::string MatlabLeftOutText(const std::string& name, int leftOut, int count);
// Gets each chosen matrix as a timestamp variable into the neuron list
// (target 0) or the event list (target 1), then finishes the import.
// Failures are shown and the next name follows.
void GetTimestampVarsFromMatlab(CQelDoc& doc, IMatlabEngine& engine, const std::vector<std::string>& names,
                                int target);

// One continuous variable per column ("%s_%02d", unique) of 16-bit samples
// scaled to fit, sampled every step seconds from first; then FinishImport.
// A sample that is not a finite number is stored as 0; the result is how
// many were.
int AddContVarsFromMatlab(CQelDoc& doc, const std::string& name, int rows, int columns,
                           const std::vector<double>& values, double first, double step);
// The scale of a column: 1 for integers that fit (or all zeros), else
// 32767 / the largest magnitude.
double MatlabColumnScale(const double* values, int count);
