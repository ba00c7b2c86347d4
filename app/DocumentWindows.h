#pragma once
// Documents and their windows: File Open and File New make a document and
// show it in its data window; the last view of a document to close takes
// the document with it.
#include "widgets/DocumentViews.h"

#include <string>

class CQelApp;
class CQelDoc;
class IDocView;
class QWidget;

// Opens the file as a new document in its data window; false (after the
// reader's own message) when it cannot be read.
bool OpenDocumentWindow(CQelApp& app, const std::string& path);
// A new empty document (or the merge of the command line's files).
bool NewDocumentWindow(CQelApp& app);
// Shows an open document in a new data window; false (after a message, the
// document deleted) when memory ran out on the way.
bool ShowDataWindow(CQelApp& app, CQelDoc* doc);
// Before a window closes: when it holds the last views of a modified
// document, asks "Save changes to ...?" and saves on Yes. False keeps the
// window open (Cancel, or a save that failed).
bool CanCloseDocumentWindow(CQelApp& app, CQelDoc* doc, QWidget* window);
// Before the program ends: asks once for every modified document, whatever
// windows it has. False when one must stay open (Cancel, or a failed save).
bool CanCloseAllDocuments(CQelApp& app, QWidget* window);
// Installs File Open and File New on the application where nothing else has.
// File > Save As...: the save dialog (the proposed name), then the
// document saves itself there; 1 when saved.
int SaveDocumentAsWithDialog(CQelDoc& doc, QWidget* owner);
// File > Save: a .qel document saves to its path, any other asks for one.
int SaveDocumentWithDialog(CQelDoc& doc, QWidget* owner);
// Save is offered for documents read from .qel files only.
bool IsSaveEnabled(const CQelDoc* doc);

void InstallDocumentWindows(CQelApp& app);
