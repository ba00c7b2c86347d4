#pragma once

// The application services that the document uses, wired in one place.

#include <string>
#include <vector>

class CPar;
class CQelDoc;

void DocShowMessage(const std::string& text);
// The report of repaired data while nobody may be at the screen.
void DocShowDataReport(const std::string& text);
// A note: the work was done, and the text is only worth knowing.
void DocShowNote(const std::string& text);
// True while nobody may be at the screen to answer a box: a script runs (from
// the menu or the script editor) or an automation call is active.
bool DocUnattended();
double DocDefaultFrequency();
int DocOnlineDelay();
bool DocSortUsingChannelNumbers();
void DocSendResultsToMatlab(std::vector<CPar*>& results, int layout, const std::string& matrixName,
                            int first);
void DocRunMatlabCommand(const std::string& command);
bool DocHasFilesToMerge();
void DocRefreshVarSelBar();
// The variable-selection bar lets go of the document.
void DocDocumentClosed(CQelDoc* doc);
void DocSleep(int milliseconds);
