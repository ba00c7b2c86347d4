#pragma once
// The readers the reader targets feed from memory: a row for each reader
// kind whose reader takes an IQelByteSource (ByteReaderFn,
// io/import/ImportReaders.h), with the format of the target that feeds it
// (QEL_FUZZ_FORMAT: fuzz/CMakeLists.txt builds fuzz_<format>, tools/fuzz.sh
// runs it) and the name the bytes go by. The targets take their readers from
// here; the io tests (tests/io/ReaderByteSourceTest.cpp) name a kind whose
// reader takes bytes but has no row, and a format no target builds or runs.
// A format that needs nothing of its own (no options from the bytes, no
// second read) is fed by import_fuzz.cpp as it is: a new one needs its row,
// its word in import_fuzz.cpp's formats in fuzz/CMakeLists.txt and its
// target in TARGETS of tools/fuzz.sh.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/ReaderKind.h"
#include "io/import/ImportReaders.h"

class CQelDoc;
class IQelByteSource;
struct ImportOptions;

struct FuzzedReader {
    const char* m_Format = ""; // the target fuzz_<format> feeds it
    ReaderKind m_Kind = ReaderKind::None;
    const char* m_Name = "";   // the path the reader is told
};

inline constexpr FuzzedReader kFuzzedReaders[] = {
    {"str", ReaderKind::StrangerFile, "fuzz.str"},
    {"abf", ReaderKind::Abf, "fuzz.abf"},
    {"text", ReaderKind::TextColumns, "fuzz.txt"},
    {"text", ReaderKind::TimestampTextFile, "fuzz.txt"},
    {"text", ReaderKind::TextPairs, "fuzz.txt"},
    {"plx", ReaderKind::Plx, "fuzz.plx"},
    {"spk", ReaderKind::PlexonSpk, "fuzz.spk"},
    {"ddt", ReaderKind::PlexonDdt, "fuzz.ddt"},
    {"smr", ReaderKind::Spike2, "fuzz.smr"},
    {"nev", ReaderKind::Nev, "fuzz.nev"},
    {"datamax", ReaderKind::DatamaxDat, "fuzz.001"},
    {"cortex", ReaderKind::Cortex, "fuzz.1"},
    {"aomap", ReaderKind::AlphaOmega, "fuzz.map"},
    {"aospk", ReaderKind::AlphaOmegaSpk, "fuzz.spk"},
    {"aospk", ReaderKind::AlphaOmegaIsi, "fuzz.isi"},
    {"datawave", ReaderKind::DataWaveCut, "fuzz.cut"},
    {"datawave", ReaderKind::WorkBenchAct, "fuzz.act"},
};

// Reads the bytes as a file of the kind, through its reader's byte-source
// form under the name of its row. A kind without a row or without that form
// stops the target at once with what is missing.
inline int FuzzRead(ReaderKind kind, CQelDoc& doc, IQelByteSource& source, const ImportOptions& options)
{
    const ByteReaderFn read = FindByteReader(kind);
    for (const FuzzedReader& row : kFuzzedReaders) {
        if (row.m_Kind == kind && read)
            return read(doc, source, row.m_Name, options);
    }
    std::fprintf(stderr, "reader kind %d: no row in kFuzzedReaders (fuzz/FuzzReaders.h) or no byte-source "
                 "form in kReaderFunctions (io/import/ImportReaders.cpp)\n", static_cast<int>(kind));
    std::abort();
}
