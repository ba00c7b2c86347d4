#include "tests/support/cache/TestCache.h"

#include "platform/PrivateFolder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::string TempFolder()
{
    std::error_code ec;
    const std::string temp = std::filesystem::temp_directory_path(ec).string();
    return temp.empty() ? std::string("/tmp") : temp;
}

// Made before any test runs (and before any static of the code under test
// that is made on first use), so it goes after them.
struct CTestCache {
    CTestCache()
    {
        const std::string base = QEL_TEST_OUTPUT_DIR;
        MakeFolderPath(base);
        RemoveAbandonedFolders(base, "test-cache-");
        m_Folder = std::make_unique<CHeldFolder>(base, "test-cache-");
        // No folder of its own: one in the temporary folder rather than
        // the user's.
        m_Home = m_Folder->IsValid() ? m_Folder->Path() : TempFolder() + "/qel-test-cache";
        ::setenv("XDG_CACHE_HOME", m_Home.c_str(), 1);
    }

    std::unique_ptr<CHeldFolder> m_Folder;
    std::string m_Home;
};

const CTestCache g_TestCache;

} // namespace

const std::string& TestCacheHome()
{
    return g_TestCache.m_Home;
}

const std::string& TestPagesFolder()
{
    static const CRunFolders s_Folders(TempFolder(), TestCacheHome() + "/Qel", "qel-");
    static const std::string s_Pages = s_Folders.Pages().empty() ? std::string() : s_Folders.Pages() + "/";
    return s_Pages;
}

std::filesystem::path TestDiskFolder(const std::string& name)
{
    const std::string& pages = TestPagesFolder();
    const std::filesystem::path folder = (pages.empty() ? TempFolder() + "/" : pages) + name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
}
