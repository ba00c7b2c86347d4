#pragma once
// Documents and their windows: File Open and File New make a document and
// show it in its data window; the last view of a document to close takes
// the document with it.
#include "widgets/DocumentViews.h"

#include <string>

class CQelApp;
class CQelDoc;
class IDocView;
class QMdiSubWindow;
class QWidget;

// Opens the file as a new document in its data window; false (after the
// reader's own message) when it cannot be read. A file that is open already
// brings its document forward instead.
bool OpenDocumentWindow(CQelApp& app, const std::string& path);
// A new empty document (or the merge of the command line's files).
bool NewDocumentWindow(CQelApp& app);
// Shows an open document in a new data window; false (after a message, the
// document deleted) when memory ran out on the way.
bool ShowDataWindow(CQelApp& app, CQelDoc* doc);
// The document's data window in the workbook, or null.
QMdiSubWindow* DataWindowOf(CQelApp& app, const CQelDoc* doc);
// Activates the document's data window, or shows it in a new one when it
// has none (it was closed while another of its windows stayed); false when
// the document is not open or the window could not be made.
bool ShowDocumentDataWindow(CQelApp& app, CQelDoc* doc);
// Before a window closes: when it holds the last views of a modified
// document, asks "Save changes to ...?" and saves on Yes. False keeps the
// window open (Cancel, or a save that failed).
bool CanCloseDocumentWindow(CQelApp& app, CQelDoc* doc, QWidget* window);
// File > Close: asks once about a modified document, then closes all its
// windows (which ask nothing more). False when the document stays open.
bool CloseDocumentWindows(CQelApp& app, CQelDoc* doc, QWidget* owner);
// Activates the document's data window (else its first window); false when
// it has no window in the workbook.
bool BringDocumentForward(CQelApp& app, CQelDoc* doc);
// Before the program ends: asks once for every modified document, whatever
// windows it has. False when one must stay open (Cancel, or a failed save).
bool CanCloseAllDocuments(CQelApp& app, QWidget* window);
// File > Save As...: the save dialog (the proposed name, beside the file the
// document came from), then the document saves itself there; 1 when saved.
int SaveDocumentAsWithDialog(CQelDoc& doc, QWidget* owner);
// File > Save: a .qel document saves to its path, any other (an imported
// recording, a new document) goes through Save As.
int SaveDocumentWithDialog(CQelDoc& doc, QWidget* owner);
// Whether Save writes the document to its own path: for documents read from
// .qel files only, so that a recording is never written over.
bool SavesToOwnPath(const CQelDoc* doc);

// Installs File Open and File New on the application where nothing else has.
void InstallDocumentWindows(CQelApp& app);
