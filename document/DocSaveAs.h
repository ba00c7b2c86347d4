#pragma once

// File > Save As for a document: what the save dialog shows and the save
// after it. The shell supplies the dialog (CFileDialogEx in save mode, hide
// read-only, overwrite prompt, started in the folder it chooses).

#include <functional>
#include <string>

class CQelDoc;

struct SaveAsRequest {
    std::string m_ProposedName;  // the title cut before its last '.', plus ".qel"
    std::string m_DefaultExtension = "qel";
    std::string m_Filter = "Velmora Files (*.qel)|*.qel|All Files (*.*)|*.*||";
};

// Asks for the path (askPath returns "" on Cancel) and saves there; the
// document then carries the new path. Returns 1 when saved.
int SaveDocumentAs(CQelDoc& doc, const std::function<std::string(const SaveAsRequest&)>& askPath);
