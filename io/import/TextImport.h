#pragma once

// The three readers of plain text files: continuous variables from columns
// of numbers (CQelDoc::ImportTextColumns), a table of timestamps with the
// variable names in its first row (ImportTimestampTextFile) and a stream of
// name/timestamp pairs (ImportTextPairs). Numbers are C-locale decimals.

#include <string>

#include "io/import/ImportOptions.h"

class CQelDoc;
class IQelByteSource;
struct ImportOptions;

// The options of the text readers (ImportOptions::m_Text).
struct CTextImportOptions {
    double m_DialogFrequency = kTextDialogFrequency.def;
    double m_ContTextStart = kContTextStart.def; // seconds
    double m_ContTextStep = kContTextStep.def;   // seconds
    int m_InTicks = kTextImportInTicks.def;      // numbers are ticks
    // The flags of the import commands, never saved: the "Text File Import"
    // dialog gave the frequency (one shot: the next timestamp import takes
    // it, makes it the default frequency and reports it taken,
    // ImportOptionChanges), and the first line of a columns file holds names.
    int m_FrequencyGiven = 0;
    int m_FirstLineHoldsNames = 0; // the application starts it at 1
    OptionBindings Bindings()
    {
        return {BindOption(kTextDialogFrequency, m_DialogFrequency), BindOption(kContTextStart, m_ContTextStart),
                BindOption(kContTextStep, m_ContTextStep), BindOption(kTextImportInTicks, m_InTicks)};
    }
};

// The longest line of a columns file.
constexpr size_t kTextColumnsLineLimit = 131072;
// Columns of a columns file or a timestamp table.
constexpr int kTextImportMaxColumns = 1024;

int ImportTextColumns(CQelDoc& doc, const std::string& path, const ImportOptions& options);
int ImportTextColumns(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options);
int ImportTimestampTextFile(CQelDoc& doc, const std::string& path, const ImportOptions& options);
int ImportTimestampTextFile(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options);
int ImportTextPairs(CQelDoc& doc, const std::string& path, const ImportOptions& options);
int ImportTextPairs(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options);
