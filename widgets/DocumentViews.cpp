/*
 * Deletes the document with its last view, so doc may dangle afterwards.
 */
#include "widgets/DocumentViews.h"

#include "document/QelDoc.h"

void ReleaseDocumentView(CQelDoc* doc, IDocView* view) {
  if (!doc)
    return;
  doc->RemoveView(view);
  if (doc->GetViews().empty())
    delete doc;
}
