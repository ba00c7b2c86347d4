#pragma once

// The readers of foreign files join the document here: RegisterImportReaders
// registers every reader that exists with document/DocReaders.h and the
// question for the type of a file that nothing recognised. The application
// and the tests call it once. Each reader takes its part of the options the
// open call hands in (io/ReaderOptions.h).

#include <functional>
#include <string>

#include "document/ReaderKind.h"

class CQelDoc;
class IQelByteSource;
struct ImportOptions;

void RegisterImportReaders();

// A reader over bytes already open (a file, or memory in the fuzz targets and
// tests); path names the file (its extension may choose the layout).
using ByteReaderFn = int (*)(CQelDoc& doc, IQelByteSource& file, const std::string& path,
                             const ImportOptions& options);
// The byte-source form of the reader io/ registers for a kind; null for a
// kind io/ does not register or whose reader cannot take one.
ByteReaderFn FindByteReader(ReaderKind kind);
// Why the reader of a registered kind takes no byte source (an online client,
// a folder, a list of files); null when it takes one or is not registered.
const char* NoByteSourceReason(ReaderKind kind);

// Asks the user for the file-type code of the file at path ("File Type
// Unknown"); -1 when the user cancels. The GUI installs its dialog; without
// one the file is refused with a message.
using FileTypeAsker = std::function<int(const std::string& path)>;
void SetFileTypeAsker(FileTypeAsker asker);

// Asks for the type, then reads the file as that type (0 on cancel). A file
// that begins with the 64-bit Spike2 mark goes to the Spike2 reader, which
// says what it is; while nobody can answer (IAppServices::IsUnattended) the
// file is refused with the reason instead of asking.
int ImportWithTypeDialog(CQelDoc& doc, const std::string& path, const ImportOptions& options);
int ImportInstruTech(CQelDoc& doc, const std::string& path);
