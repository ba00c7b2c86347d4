#pragma once

// The three readers of plain text files: continuous variables from columns
// of numbers (CQelDoc::ImportTextColumns), a table of timestamps with the
// variable names in its first row (ImportTimestampTextFile) and a stream of
// name/timestamp pairs (ImportTextPairs). Numbers are C-locale decimals.

#include <functional>
#include <string>

class CQelDoc;
class IQelByteSource;

// The options the text readers take from the application's settings; the
// application hands its current values over through a source function.
struct CTextImportOptions {
    double m_DialogFrequency = 40000.0; // "General"/"TSFrequencyFromTextFileImportDialog"
    double m_ContTextStart = 0.0;       // "General"/"ContTextStart", seconds
    double m_ContTextStep = 0.001;      // "General"/"ContTextStep", seconds
    int m_InTicks = 0;                  // "TextImport"/"InTicks": numbers are ticks
    // The application's flags of its import commands, never saved: the
    // "Text File Import" dialog gave the frequency (one shot: the next
    // timestamp import takes it, makes it the default frequency and has the
    // flag cleared), and the first line of a columns file holds names.
    int m_FrequencyGiven = 0;
    int m_FirstLineHoldsNames = 0; // the application starts it at 1
};
CTextImportOptions GetTextImportOptions();
// An empty source restores the defaults. A timestamp import that took the
// dialog's frequency calls frequencyTaken, where the application clears its
// one-shot flag.
void SetTextImportOptionsSource(std::function<CTextImportOptions()> source,
                                std::function<void()> frequencyTaken = {});

// The longest line of a columns file.
constexpr size_t kTextColumnsLineLimit = 131072;
// Columns of a columns file or a timestamp table.
constexpr int kTextImportMaxColumns = 1024;

int ImportTextColumns(CQelDoc& doc, const std::string& path);
int ImportTextColumns(CQelDoc& doc, IQelByteSource& file, const std::string& path);
int ImportTimestampTextFile(CQelDoc& doc, const std::string& path);
int ImportTimestampTextFile(CQelDoc& doc, IQelByteSource& file, const std::string& path);
int ImportTextPairs(CQelDoc& doc, const std::string& path);
int ImportTextPairs(CQelDoc& doc, IQelByteSource& file, const std::string& path);
