#pragma once

// Entry points of the readers of foreign files, the online clients and the
// merge of files. The document offers each as a member (CQelDoc::ImportPlx
// ...); the code that implements one registers it here, so the document does
// not depend on the readers. A reader appends its variables to the document,
// ends with CQelDoc::FinishImport and returns 1, or reports its failure
// itself and returns 0. The options of the readers (ImportOptions,
// io/ReaderOptions.h) come with every call; the document only hands them on.

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "document/ReaderKind.h"

class CQelDoc;
struct ImportOptions;

using DocReaderFn = std::function<int(CQelDoc& doc, const std::string& path, const ImportOptions& options)>;

// An empty function removes the registration. ReaderKind::OwnFormat is the
// document's own reader and takes no registration.
void RegisterDocReader(ReaderKind reader, DocReaderFn fn);

// A 64-bit Spike2 file (.smrx) begins with these fixed bytes, "S64pl" and a
// zero, whatever its version or contents. The document's open looks for
// them before any reader runs, and the Spike2 reader refuses a file that
// has them; a text file whose first word is "S64" has no zero there.
inline constexpr char kSpike2x64Mark[6] = {'S', '6', '4', 'p', 'l', '\0'};
inline bool HasSpike2x64Mark(const void* bytes, size_t n)
{
    return n >= sizeof kSpike2x64Mark && std::memcmp(bytes, kSpike2x64Mark, sizeof kSpike2x64Mark) == 0;
}

// State of an online connection (client library handles, sample buffers)
// that the online clients keep in their document. The document deletes it
// when it is destroyed; its destructor closes the connection and releases
// the libraries.
class IDocOnlineState {
public:
    virtual ~IDocOnlineState() = default;
    // One fetch of the records that arrived since the last one.
    virtual void Fetch(CQelDoc& doc, const ImportOptions& options) {}
    // Empties the data and moves the time origin; notify tells the views.
    virtual void ResetData(CQelDoc& doc, bool notify) {}
};
