// Entry points of the own data-file format. The reader, the writer and the
// choice of reader are not part of this build yet: each says so and fails.

#include "document/DocApp.h"
#include "document/QelDoc.h"

namespace {

int NotAvailable(const std::string& what)
{
    DocShowMessage(what + ": Velmora data files cannot be read or written in this version yet.");
    return 0;
}

} // namespace

int CQelDoc::OnOpenDocument(const std::string& path)
{
    return NotAvailable("Unable to open file " + path);
}

int CQelDoc::ReadDataFile(const std::string& path)
{
    return NotAvailable("Unable to read data from file " + path);
}

int CQelDoc::OnSaveDocument(const std::string& path)
{
    return NotAvailable("Unable to save file " + path);
}

int CQelDoc::SaveToCurrentPath()
{
    if (GetPathName().empty())
        return 0;
    return OnSaveDocument(GetPathName());
}

int CQelDoc::SaveToPath(const std::string& path)
{
    return OnSaveDocument(path);
}

double CQelDoc::EstimateFileSize()
{
    return 0.0;
}
