#pragma once

// What every reader of a foreign file shares: the problem text and its
// limit, the progress that the user can cancel, the report of an exception,
// and the small name and file helpers several formats need.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/AppServices.h"
#include "platform/Reporting.h"

class CPar;

// True for a path ending in ".NEV" (any case) whose file opens, is longer than
// 8 bytes and begins with "NEURALEV" (or "BREVENTS", a NEV 3.0 file, which the
// NEV reader then names as such).
bool IsNevFile(const std::string& path);

// A variable name made from a channel label: blanks, ':' and '#' dropped,
// letters and digits kept, anything else written as '_'.
std::string LabelToVariableName(const std::string& label);

// The problem text of a reader: one line per problem, each ending in "\r\n".
// Lines stop at about 8,000 characters; the text then ends with "More errors
// during file import...".
constexpr size_t kImportProblemLimit = 7999;
void AddProblemLine(std::string& problems, const std::string& line);
void AddTimestampOverflowError(std::string& problems, int channel, int64_t position);

// A line of a reader's notes ("\nThe fragments of channel ... overlap ...")
// for each continuous variable whose fragments lie over one another, where
// the recording's clock went back. A note: the samples stay as read. Called
// after CQelDoc::FinishImport with the document's continuous list, so that it
// names the variables the document kept, as the document names them.
void AddOverlappingFragmentNotes(const std::vector<CPar*>& continuous, std::string& notes);

// Progress of a reader: the wait cursor and the status bar ("Reading File..."
// by default), updated at most every 200 ms; Esc stops the reader.
class CImportProgress {
public:
    explicit CImportProgress(const std::string& text = "Reading File...");
    ~CImportProgress();
    CImportProgress(const CImportProgress&) = delete;
    CImportProgress& operator=(const CImportProgress&) = delete;

    // Returns false when the user asked to stop.
    bool Update(int percent);
    bool Cancelled() const;
    void End();

private:
    CWaitCursor m_Wait;
    ProgressThrottle m_Throttle;
};

// The report of an exception that stopped a reader: the reader's heading
// with the exception's text for damaged files and lack of memory, the
// standard notice for anything else. Returns 0, the reader's result.
// Called only inside a handler: a CCallerMessage (the reader's own message
// to an automation caller) is thrown on unchanged.
int ReportImportException(const std::exception& e, const std::string& heading, const std::string& path);
