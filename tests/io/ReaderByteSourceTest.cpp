// Every reader io/ registers reads from an IQelByteSource as well, unless its
// row says why it cannot (ImportReaders.cpp checks that when it compiles),
// and a fuzz target feeds each such reader from memory: a reader that takes
// bytes but no fuzz target feeds is named here with what to add.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ImportTestUtil.h"
#include "document/DataFile.h"
#include "document/ReaderKind.h"
#include "fuzz/FuzzReaders.h"
#include "io/import/ImportReaders.h"

namespace {

// "reader kind 18 (Axon Instruments ABF File)"
std::string KindName(ReaderKind kind)
{
    std::string name = "reader kind " + std::to_string(static_cast<int>(kind));
    for (const FileTypeEntry& type : kFileTypes) {
        if (type.m_Reader == kind)
            return name + " (" + type.m_Name + ")";
    }
    return name;
}

std::string ReadText(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ReaderByteSources, AFuzzTargetFeedsEveryReaderThatTakesBytes)
{
    for (const ReaderRow& row : kReaderRows) {
        if (!FindByteReader(row.m_Kind))
            continue;
        int fed = 0;
        for (const FuzzedReader& fuzzed : kFuzzedReaders)
            fed += fuzzed.m_Kind == row.m_Kind ? 1 : 0;
        EXPECT_GE(fed, 1) << KindName(row.m_Kind)
                          << ": its reader takes an IQelByteSource, but no fuzz target feeds it. Add its row "
                             "{\"<format>\", ReaderKind::<kind>, \"fuzz.<extension>\"} to kFuzzedReaders "
                             "(fuzz/FuzzReaders.h), <format> to the formats of import_fuzz.cpp in "
                             "fuzz/CMakeLists.txt, and fuzz_<format>:<format> to TARGETS in tools/fuzz.sh";
    }
    for (const FuzzedReader& fuzzed : kFuzzedReaders) {
        EXPECT_NE(FindByteReader(fuzzed.m_Kind), nullptr)
            << fuzzed.m_Format << ": kFuzzedReaders (fuzz/FuzzReaders.h) names " << KindName(fuzzed.m_Kind)
            << ", whose row of kReaderFunctions (io/import/ImportReaders.cpp) has no byte-source form";
    }
}

// A format of kFuzzedReaders is a target that fuzz/CMakeLists.txt builds
// (a word of a "foreach(format ...)") and tools/fuzz.sh runs.
TEST(ReaderByteSources, EveryFuzzedFormatIsBuiltAndRun)
{
    const std::string cmake = ReadText(QEL_FUZZ_CMAKE);
    const std::string script = ReadText(QEL_FUZZ_SCRIPT);
    ASSERT_FALSE(cmake.empty()) << QEL_FUZZ_CMAKE;
    ASSERT_FALSE(script.empty()) << QEL_FUZZ_SCRIPT;
    std::set<std::string> built;
    const std::regex loop(R"(foreach\(format([^)]*)\))");
    for (std::sregex_iterator it(cmake.begin(), cmake.end(), loop), end; it != end; ++it) {
        std::istringstream words((*it)[1].str());
        for (std::string word; words >> word;)
            built.insert(word);
    }
    for (const FuzzedReader& fuzzed : kFuzzedReaders) {
        const std::string format = fuzzed.m_Format;
        EXPECT_TRUE(built.count(format)) << format << " (" << KindName(fuzzed.m_Kind)
                                         << "): add it to the formats of import_fuzz.cpp in fuzz/CMakeLists.txt";
        EXPECT_NE(script.find("fuzz_" + format + ":"), std::string::npos)
            << format << " (" << KindName(fuzzed.m_Kind) << "): add fuzz_" << format << ":" << format
            << " to TARGETS in tools/fuzz.sh";
    }
}

// Each byte-source reader takes bytes that are no file of its kind (none,
// a few, many) and refuses them or reads them, without a crash.
class ByteSourceReadersTest : public ImportTest {};

TEST_F(ByteSourceReadersTest, EachTakesStrayBytes)
{
    const std::string inputs[] = {std::string(), std::string("\x01\x02", 2), std::string(600, '\xFF'),
                                  std::string("1 2\n3 4\n")};
    for (const ReaderRow& row : kReaderRows) {
        const ByteReaderFn read = FindByteReader(row.m_Kind);
        if (!read)
            continue;
        for (const std::string& bytes : inputs) {
            CQelMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            CQelDoc doc;
            const int result = read(doc, source, PathOf("stray.bin"), ImportOptions());
            EXPECT_TRUE(result == 0 || result == 1) << KindName(row.m_Kind) << ": " << result;
        }
    }
}

} // namespace
