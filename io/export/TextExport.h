#pragma once

// Variables written as a tab-separated text file for other programs (File >
// Export Data > As a Text File..., and the script's SaveAsTextFile): one
// column per neuron, event and population vector, two per interval
// variable and continuous variable, a header row of names.

#include <string>

class CQelDoc;

// The kinds of variables to write, as last chosen in the export dialog in
// this run (never saved): neurons and events until then.
struct CTextExportKinds {
    bool m_Neurons = true;
    bool m_Events = true;
    bool m_Intervals = false;
    bool m_PopVectors = false;
    bool m_Continuous = false;
};
CTextExportKinds& TextExportKinds();

// Writes the chosen kinds to the path (a new file renamed over an old one,
// so a failed export leaves the old file). Messages are shown here; 1 when
// the whole file was written.
int SaveAsTextFile(CQelDoc& doc, const std::string& path, const CTextExportKinds& kinds);
inline int SaveAsTextFile(CQelDoc& doc, const std::string& path) { return SaveAsTextFile(doc, path, TextExportKinds()); }
