/*
 * Ties each reader kind that io/ registers to the functions that read it. One constexpr table
 * serves both uses: RegisterImportReaders hands its path forms to the document, and FindByteReader
 * and NoByteSourceReason look up its byte-source side. Lambdas and two small templates bring
 * readers of differing signatures to a common function pointer type, and compile-time checks keep
 * the table complete. A file of unknown type goes through ImportWithTypeDialog, which asks the
 * installed asker for a code and passes it back to the document's import.
 */
#include "io/import/ImportReaders.h"

#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/import/AbfReader.h"
#include "io/import/ImportFileType.h"
#include "io/import/StrangerReader.h"
#include "io/import/TextImport.h"
#include "io/import/alphaomega/MapReader.h"
#include "io/import/alphaomega/NdaReader.h"
#include "io/import/alphaomega/SpkIsiReader.h"
#include "io/import/cortex/CortexReader.h"
#include "io/import/datamax/DatamaxReader.h"
#include "io/import/datawave/DataWaveReader.h"
#include "io/import/mcs/McsImport.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/import/nev/NevReader.h"
#include "io/import/plexon/DdtReader.h"
#include "io/import/plexon/PlxReader.h"
#include "io/import/plexon/SpkReader.h"
#include "io/import/spike2/Spike2Reader.h"
#include "io/merge/MergeFiles.h"
#include "io/online/NeuralynxOnline.h"
#include "io/online/PlexonOnline.h"
#include "platform/AppServices.h"

#include <utility>

namespace {

// The function-local static is built on first use, so installing an asker does not depend on the
// initialization order of source files. The reference lets SetFileTypeAsker replace the stored
// function.
FileTypeAsker& Asker()
{
    static FileTypeAsker asker;
    return asker;
}

} // namespace

// Replaces the asker installed before; an empty function takes it away, and ImportWithTypeDialog
// then refuses files with a message.
void SetFileTypeAsker(FileTypeAsker asker) { Asker() = std::move(asker); }

int ImportWithTypeDialog(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    // Nobody is there to choose a type: a script or another program gets the
    // reason at once instead of a dialog that would hold it.
    if (GetAppServices().IsUnattended()) {
        GetAppServices().ShowMessage("Velmora cannot tell the type of the file %s from its extension; open it from "
                                     "the File menu to choose a type.",
                                     path.c_str());
        return 0;
    }
    // Calling an empty std::function would throw std::bad_function_call, so a missing asker is
    // handled before the call.
    if (!Asker()) {
        GetAppServices().ShowMessage("Velmora unable to determine the type of the file:\n%s", path.c_str());
        return 0;
    }
    const int type = Asker()(path);
    // Covers both the cancel answer -1 and codes past the table; valid codes run from 0 to
    // kImportFileTypeCount - 1.
    if (type < 0 || type >= kImportFileTypeCount)
        return 0;
    // Reached only with a valid type, so a cancelled dialog leaves the parked reader as it was.
    ParkReader(GetAppServices(), ReaderKind::None);
    return doc.ImportFile(path, type, options);
}

// Has a row in the table like a working reader, so choosing this kind brings an explanation. The
// result is 0 for every file.
int ImportInstruTech(CQelDoc&, const std::string&)
{
    GetAppServices().ShowMessage("Import of Instrutech files is not supported in this version of Velmora.\n"
                                 "Please contact Velmora technical support support@velmora.example");
    return 0;
}

namespace {

using Options = const ImportOptions&;
using Bytes = IQelByteSource&;
using Path = const std::string&;
using ReaderFn = int (*)(CQelDoc&, const std::string&, const ImportOptions&);

// A reader that needs none of the options.
template <int (*Read)(CQelDoc&, const std::string&)>
int PathOnly(CQelDoc& doc, const std::string& path, const ImportOptions&)
{
    // The reader is a template argument, so each instantiation is an ordinary function whose
    // address fits ReaderFn. The parameter's type also picks the right overload where a reader has
    // both a path and a byte form.
    return Read(doc, path);
}
// The counterpart of PathOnly for readers over an open source: it drops the options and passes the
// file and path on.
template <int (*Read)(CQelDoc&, IQelByteSource&, const std::string&)>
int BytesOnly(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions&)
{
    return Read(doc, file, path);
}

// The ABF library reads the bytes it is given instead of opening the path.
int ReadAbfBytes(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions&)
{
    CAbfFileLibrary library;
    // Must come before ImportAbf, which works through this library object. The library lives only
    // for this call, and the caller keeps ownership of the source.
    library.UseSource(&file);
    return ImportAbf(doc, path, library);
}

// One row of the table. The function members are plain pointers, so the lambdas in the rows must
// not capture anything. A row fills exactly one of m_ReadBytes and m_NoByteSource, and the null
// defaults let it leave out the reason when it has a byte form.
struct ReaderFunction {
    ReaderKind m_Kind;
    ReaderFn m_Read;
    // The same reader over an open IQelByteSource, which the fuzz targets
    // feed from memory (fuzz/FuzzReaders.h), or why it cannot take one.
    ByteReaderFn m_ReadBytes = nullptr;
    const char* m_NoByteSource = nullptr;
};

// One function for each kind whose row says io/ registers it (checked below).
constexpr ReaderFunction kReaderFunctions[] = {
    {ReaderKind::StrangerFile, PathOnly<ReadStrangerFile>, BytesOnly<ReadStrangerFile>},
    {ReaderKind::DataWaveCut,
     [](CQelDoc& doc, Path path, Options o) { return ImportDataWaveCut(doc, path, o.m_DataWave); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) { return ImportDataWaveCut(doc, file, path, o.m_DataWave); }},
    {ReaderKind::WorkBenchAct,
     [](CQelDoc& doc, Path path, Options o) { return ImportWorkBenchAct(doc, path, o.m_DataWave); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) { return ImportWorkBenchAct(doc, file, path, o.m_DataWave); }},
    {ReaderKind::PlexonSpk, ImportPlexonSpk, ImportPlexonSpk},
    {ReaderKind::Plx, [](CQelDoc& doc, Path path, Options o) { return ImportPlx(doc, path, o.m_Plexon); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) { return ImportPlx(doc, file, path, o.m_Plexon); }},
    {ReaderKind::PlexonClient, [](CQelDoc& doc, Path, Options o) { return ConnectPlexonClient(doc, o); }, nullptr,
     "an online client: it reads no file"},
    {ReaderKind::TimestampTextFile, ImportTimestampTextFile, ImportTimestampTextFile},
    {ReaderKind::TextPairs, ImportTextPairs, ImportTextPairs},
    {ReaderKind::Nev, [](CQelDoc& doc, Path path, Options o) { return ImportNev(doc, path, o.m_Nev); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) { return ReadNevPackets(doc, file, path, o.m_Nev); }},
    {ReaderKind::Spike2, [](CQelDoc& doc, Path path, Options o) { return ImportSpike2(doc, path, o.m_Spike2); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) { return ImportSpike2(doc, file, path, o.m_Spike2); }},
    {ReaderKind::Mcs, [](CQelDoc& doc, Path path, Options o) { return ImportMcs(doc, path, o.m_Mcs); }, nullptr,
     "the maker's data server opens the file by its path"},
    {ReaderKind::DatamaxDat, PathOnly<ImportDatamaxDat>, BytesOnly<ImportDatamaxDat>},
    {ReaderKind::TextColumns, ImportTextColumns, ImportTextColumns},
    {ReaderKind::Cortex, PathOnly<ImportCortex>, BytesOnly<ImportCortex>},
    {ReaderKind::Neuralynx, ImportNeuralynx, nullptr, "reads the files of the folder the path names"},
    {ReaderKind::InstruTech, PathOnly<ImportInstruTech>, nullptr, "refuses every file: not read in this version"},
    // Its own files are the .MAP files: the path form hands the other
    // extensions to the readers of their kinds.
    {ReaderKind::AlphaOmega,
     [](CQelDoc& doc, Path path, Options o) { return ImportAlphaOmega(doc, path, o.m_AlphaOmega); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) {
         // Goes straight to the MAP reader, so bytes given here are read as a MAP file whatever
         // extension the path has.
         return ImportAlphaOmegaMap(doc, file, path, o.m_AlphaOmega);
     }},
    {ReaderKind::Abf, PathOnly<ImportAbf>, ReadAbfBytes},
    {ReaderKind::NeuralynxOnline, [](CQelDoc& doc, Path, Options o) { return StartNeuralynxOnline(doc, o); }, nullptr,
     "an online client: it reads no file"},
    {ReaderKind::PlexonDdt, PathOnly<ImportPlexonDdt>, BytesOnly<ImportPlexonDdt>},
    {ReaderKind::WithTypeDialog, ImportWithTypeDialog, nullptr,
     "asks for the file's type, and that type's reader reads the file"},
    {ReaderKind::MergeFiles, [](CQelDoc& doc, Path, Options o) { return MergeFiles(doc, o); }, nullptr,
     "merges the files of its list, each read by its own reader"},
    {ReaderKind::AlphaOmegaIsi,
     [](CQelDoc& doc, Path path, Options o) { return ImportAlphaOmegaIsi(doc, path, o.m_AlphaOmega); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) {
         // The extra file argument selects the byte-source overload of the function that the path
         // form above also calls.
         return ImportAlphaOmegaIsi(doc, file, path, o.m_AlphaOmega);
     }},
    {ReaderKind::AlphaOmegaNda, PathOnly<ImportAlphaOmegaNda>, nullptr,
     "reads its text by lines from the path (fuzz_aonda writes the bytes to a file)"},
    {ReaderKind::AlphaOmegaMat, PathOnly<ImportAlphaOmegaMat>, nullptr, "libmatio opens the MAT file by its path"},
    {ReaderKind::FileList, ImportFileList, nullptr, "a list of files, each read by its own reader"},
    {ReaderKind::AlphaOmegaSpk,
     [](CQelDoc& doc, Path path, Options o) { return ImportAlphaOmegaSpk(doc, path, o.m_AlphaOmega); },
     [](CQelDoc& doc, Bytes file, Path path, Options o) {
         return ImportAlphaOmegaSpk(doc, file, path, o.m_AlphaOmega);
     }},
    {ReaderKind::DatamaxPrm, PathOnly<ImportDatamaxPrm>, nullptr, "reads a .prm file and the data files it names"},
};
// Marking a kind as registered in its ReaderRow without adding a function here, or the reverse,
// stops the build rather than failing when a file is opened.
static_assert(CoversReaderKinds(
                  kReaderFunctions, [](const ReaderFunction& f) { return f.m_Kind; },
                  [](const ReaderRow& row) { return row.m_Registered; }),
              "one function for each kind that io/ registers (ReaderRow::m_Registered), and for no other");

// The first kind whose row gives neither its byte-source form nor why it has
// none, or both; Count when every row gives one of them.
constexpr ReaderKind KindWithoutByteSource()
{
    for (const ReaderFunction& f : kReaderFunctions) {
        // An empty text counts as no reason, so a row cannot satisfy the check with "".
        const bool reason = f.m_NoByteSource != nullptr && *f.m_NoByteSource != '\0';
        // Equality means both or neither. Plx has a byte form and no reason (true, false) and
        // passes; Mcs has only a reason (false, true) and passes; a row with neither compares
        // false with false and its kind is returned.
        if ((f.m_ReadBytes != nullptr) == reason)
            return f.m_Kind;
    }
    return ReaderKind::Count;
}
// Fails to compile naming the kind (ReaderTakesBytes<ReaderKind::...>).
template <ReaderKind Kind>
struct ReaderTakesBytes {
    // Depends on the template parameter, so the assertion is evaluated only when the template is
    // instantiated, with the offending kind then visible in the error.
    static constexpr bool value = Kind == ReaderKind::Count;
    static_assert(value,
                  "the row of kReaderFunctions for this kind gives its reader's IQelByteSource form as its third "
                  "member (m_ReadBytes: int(CQelDoc&, IQelByteSource&, const std::string& path, const "
                  "ImportOptions&)), which the fuzz targets feed from memory (then add its row to kFuzzedReaders, "
                  "fuzz/FuzzReaders.h); only a reader that cannot read bytes (an online client, a folder, a list "
                  "of files) gives nullptr there and says why in m_NoByteSource");
};
// Initializing this constant is what instantiates ReaderTakesBytes; without it the check would not
// run. Nothing else reads it, hence maybe_unused.
[[maybe_unused]] constexpr bool kEveryReaderTakesBytes = ReaderTakesBytes<KindWithoutByteSource()>::value;

// A linear search that returns a pointer into the constant table, valid for the whole run of the
// program, or null for a kind without a row. Both public lookups below depend on that null.
const ReaderFunction* FindReaderFunction(ReaderKind kind)
{
    for (const ReaderFunction& f : kReaderFunctions)
        if (f.m_Kind == kind)
            return &f;
    return nullptr;
}

} // namespace

// Registers the path forms only; byte forms are reached through FindByteReader. Files opened by
// kind before this call would find none of these readers registered by it.
void RegisterImportReaders()
{
    for (const ReaderFunction& f : kReaderFunctions)
        RegisterDocReader(f.m_Kind, f.m_Read);
}

// Null has two meanings here. NoByteSourceReason tells them apart: it gives a text for a
// registered kind without a byte form, and null for a kind that has no row.
ByteReaderFn FindByteReader(ReaderKind kind)
{
    const ReaderFunction* f = FindReaderFunction(kind);
    return f ? f->m_ReadBytes : nullptr;
}

const char* NoByteSourceReason(ReaderKind kind)
{
    // For Mcs this yields the reason text; for Plx it is null because the row has a byte form, and
    // for a kind without a row it is null because the search fails.
    const ReaderFunction* f = FindReaderFunction(kind);
    return f ? f->m_NoByteSource : nullptr;
}
