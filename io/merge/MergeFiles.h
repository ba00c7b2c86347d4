#pragma once

// One document built from a list of data files of any readable format
// (CQelDoc::MergeFiles): the first file is read into the document, the
// variables of each further file are appended, on the files' own times or
// shifted to follow the previous file after a gap. Each file's time range
// becomes an interval variable "File01", "File02", ... (by list position).

#include <functional>
#include <string>
#include <vector>

class CQelDoc;

// The options the merge takes from the application's settings.
struct CMergeOptions {
    double m_Gap = 1.0;     // "General"/"MergeGap", seconds between shifted files
    int m_NoShift = 0;      // "General"/"MergeNoShift": keep every file's own times
    int m_MapSameTime = 1;  // "MAP"/"SameTime": own times, ordered by start, for .MAP lists
};
CMergeOptions GetMergeOptions();
// An empty function restores the defaults.
void SetMergeOptionsSource(std::function<CMergeOptions()> source);

// The document the last merge built, for the script and automation callers
// that start a merge through a new document; null when its first file could
// not be read.
CQelDoc* GetMergedDocument();
void SetMergedDocument(CQelDoc* doc);

// Puts a list of .MAP files in the order of the start times their headers
// hold, when every one has that header; false after a message when one
// cannot be opened.
bool OrderMergeListByStartTime(std::vector<std::string>& files);

// Merges the application's merge list into the (new, empty) document and
// empties the list. Nonzero when the first file was read.
int MergeFiles(CQelDoc& doc);
