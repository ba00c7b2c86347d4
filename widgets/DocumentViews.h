#pragma once

class CQelDoc;
class IDocView;

// The view leaves its document; a document without views is closed.
void ReleaseDocumentView(CQelDoc* doc, IDocView* view);
