#include "document/DocSaveAs.h"

#include "document/DataFile.h"
#include "document/QelDoc.h"

int SaveDocumentAs(CQelDoc& doc, const std::function<std::string(const SaveAsRequest&)>& askPath)
{
    SaveAsRequest request;
    request.m_ProposedName = MakeSaveAsName(doc.GetTitle());
    const std::string path = askPath ? askPath(request) : std::string();
    if (path.empty())
        return 0;
    // A successful save also sets the document's path and title.
    return doc.OnSaveDocument(path);
}
