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
};
CTextImportOptions GetTextImportOptions();
// An empty function restores the defaults.
void SetTextImportOptionsSource(std::function<CTextImportOptions()> source);

// Flags of the import commands for the next import, never saved: the
// frequency of the "Text File Import" dialog applies (one shot: the next
// timestamp import takes it, makes it the default frequency and clears the
// flag), and the first line of a columns file holds names.
void SetTextImportFrequencyGiven(bool given);
bool TextImportFrequencyGiven();
void SetTextColumnsFirstLineHoldsNames(bool names);
bool TextColumnsFirstLineHoldsNames();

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
