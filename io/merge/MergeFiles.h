#pragma once

// One document built from a list of data files of any readable format
// (CQelDoc::MergeFiles): the first file is read into the document, the
// variables of each further file are appended, on the files' own times or
// shifted to follow the previous file after a gap. Each file's time range
// becomes an interval variable "File01", "File02", ... (by list position).

#include <string>
#include <vector>

#include "io/import/ImportOptions.h"

class CQelDoc;
struct ImportOptions;

// The options of the merge (ImportOptions::m_Merge).
struct CMergeOptions {
    double m_Gap = kMergeGap.def;            // seconds between shifted files
    int m_NoShift = kMergeNoShift.def;       // keep every file's own times
    int m_MapSameTime = kMapSameTime.def;    // own times, ordered by start, for .MAP lists
    OptionBindings Bindings()
    {
        return {BindOption(kMergeGap, m_Gap), BindOption(kMergeNoShift, m_NoShift),
                BindOption(kMapSameTime, m_MapSameTime)};
    }
};

// The document the last merge built, for the script and automation callers
// that start a merge through a new document; null when its first file could
// not be read.
CQelDoc* GetMergedDocument();
void SetMergedDocument(CQelDoc* doc);
// The files of the list that the last merge left out of its document: a
// file that could not be read, or could not be merged, and those after a
// file that ended the merge. Empty when every file is in.
const std::vector<std::string>& GetMergeLeftOut();
void ClearMergeLeftOut();

// Puts a list of .MAP files in the order of the start times their headers
// hold, when every one has that header; false after a message when one
// cannot be opened.
bool OrderMergeListByStartTime(std::vector<std::string>& files);

// Merges the application's merge list into the (new, empty) document and
// empties the list; each file opens with the options. Nonzero when the first
// file was read.
int MergeFiles(CQelDoc& doc, const ImportOptions& options);
