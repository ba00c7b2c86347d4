/*
 * Keeps the pending reader on the application as a plain int and looks up readers by file-type
 * code in the compile-time table.
 */
#include "document/ReaderKind.h"

#include "platform/AppServices.h"

ReaderKind PendingReader(const IAppServices& app)
{
    return static_cast<ReaderKind>(app.GetPendingImportType());
}

void ParkReader(IAppServices& app, ReaderKind kind)
{
    app.SetPendingImportType(static_cast<int>(kind));
}

ReaderKind TakePendingReader(IAppServices& app)
{
    const ReaderKind kind = PendingReader(app);
    ParkReader(app, ReaderKind::None);
    return kind;
}

const std::array<FileTypeEntry, kFileTypeCount>& FileTypes()
{
    return kFileTypes;
}

ReaderKind ReaderOfFileType(int code)
{
    // Tested while still signed: cast to size_t, -1 would become a huge index.
    if (code < 0 || code >= kFileTypeCount)
        return ReaderKind::None;
    return kFileTypes[static_cast<size_t>(code)].m_Reader;
}
