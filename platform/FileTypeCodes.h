#pragma once

// The file-type codes and the extensions File > Open starts with.
//
// A code is what the extension table (IAppServices::FileAssociations, stored
// as the "FileAssociations" text "EXT|code|...") holds for an extension, and
// what the "File Type Unknown" dialog answers. Its text and its reader are
// its row in document/ReaderKind.h's kFileTypes, held to these codes at
// compile time; several codes may share a reader (the Neuralynx files).
// The codes are stored: never renumber.
//
// The default extensions are a table of their own, not a column of the
// code rows: several extensions may share a code (the DataWave files), and
// the table keeps the order the program has always started with, which is
// stored and shown, and which is not the order of the codes.

#include <cstddef>
#include <iterator>
#include <string_view>

enum class FileTypeCode : int {
    OwnFormat = 0,
    PlexonPlx = 1,
    PlexonDdt = 2,
    AlphaOmega = 3,
    AlphaOmegaIsi = 4,
    AlphaOmegaNda = 5,
    AlphaOmegaMat = 6,
    AlphaOmegaLsm = 7,
    DataWave = 8,
    CyberkineticsNev = 9,
    CedSmr = 10,
    Mcs = 11,
    NeuralynxT = 12,
    NeuralynxNtt = 13,
    NeuralynxNst = 14,
    NeuralynxNse = 15,
    NeuralynxNcs = 16,
    NeuralynxNvt = 17,
    NeuralynxNev = 18,
    Rce12Bit = 19,
    Rce16Bit = 20,
    TextMatrix = 21,
    TextPairs = 22,
    InstrutechItc = 23,
    PlexonSpk = 24,
    StrangerStr = 25,
    NeuralynxNts = 26,
    AxonAbf = 27,
    Count
};

// One default extension.
struct ExtensionRow {
    const char* m_Extension = nullptr; // upper case letters and digits, no dot
    FileTypeCode m_Code = FileTypeCode::OwnFormat;
    // Missing from the tables stored before it was added: reading a stored
    // table appends it (ParseFileAssociations).
    bool m_AddedLater = false;
};

// The table File > Open starts with (DefaultFileAssociations), in its order.
// A new extension goes at the end, marked m_AddedLater.
inline constexpr ExtensionRow kDefaultExtensions[] = {
    {"QEL", FileTypeCode::OwnFormat},
    {"PLX", FileTypeCode::PlexonPlx},
    {"DDT", FileTypeCode::PlexonDdt},
    {"ACT", FileTypeCode::DataWave},
    {"EDT", FileTypeCode::DataWave},
    {"DAT", FileTypeCode::DataWave},
    {"CUT", FileTypeCode::DataWave},
    {"UFF", FileTypeCode::DataWave},
    {"SMR", FileTypeCode::CedSmr},
    {"MCD", FileTypeCode::Mcs},
    {"NEV", FileTypeCode::CyberkineticsNev},
    {"T", FileTypeCode::NeuralynxT},
    {"SPK", FileTypeCode::PlexonSpk},
    {"MAP", FileTypeCode::AlphaOmega},
    {"ISI", FileTypeCode::AlphaOmegaIsi},
    {"NDA", FileTypeCode::AlphaOmegaNda},
    {"MAT", FileTypeCode::AlphaOmegaMat},
    {"LSM", FileTypeCode::AlphaOmegaLsm},
    {"ITC", FileTypeCode::InstrutechItc},
    {"TXT", FileTypeCode::TextPairs},
    {"PRM", FileTypeCode::Rce12Bit},
    {"NTT", FileTypeCode::NeuralynxNtt},
    {"NST", FileTypeCode::NeuralynxNst},
    {"NSE", FileTypeCode::NeuralynxNse},
    {"NCS", FileTypeCode::NeuralynxNcs},
    {"NVT", FileTypeCode::NeuralynxNvt},
    {"STR", FileTypeCode::StrangerStr},
    {"NTS", FileTypeCode::NeuralynxNts, true},
    {"ABF", FileTypeCode::AxonAbf, true},
};

// The number of extensions of the table as it was first stored: the rows
// before the ones marked m_AddedLater. A history, so it never changes.
inline constexpr std::size_t kFirstStoredExtensionCount = 27;

namespace file_type_codes_detail {

constexpr bool IsExtensionText(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p) {
        if (!((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
            return false;
    }
    return true;
}

// Every extension is upper-case letters and digits, once, with a code.
constexpr bool ExtensionsWellFormed()
{
    const std::size_t count = std::size(kDefaultExtensions);
    for (std::size_t i = 0; i < count; ++i) {
        const ExtensionRow& row = kDefaultExtensions[i];
        if (!IsExtensionText(row.m_Extension))
            return false;
        const int code = static_cast<int>(row.m_Code);
        if (code < 0 || code >= static_cast<int>(FileTypeCode::Count))
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (std::string_view(kDefaultExtensions[j].m_Extension) == row.m_Extension)
                return false;
        }
    }
    return true;
}

// The rows of the first stored table come first, and every row after them
// is marked added later.
constexpr bool LaterExtensionsMarked()
{
    const std::size_t count = std::size(kDefaultExtensions);
    if (count < kFirstStoredExtensionCount)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (kDefaultExtensions[i].m_AddedLater != (i >= kFirstStoredExtensionCount))
            return false;
    }
    return true;
}

} // namespace file_type_codes_detail

static_assert(file_type_codes_detail::ExtensionsWellFormed(),
              "each extension of kDefaultExtensions is upper-case letters and digits, listed once, with a code");
static_assert(file_type_codes_detail::LaterExtensionsMarked(),
              "a new extension goes at the end of kDefaultExtensions, marked m_AddedLater: tables stored before "
              "it lack it");
