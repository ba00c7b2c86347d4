// The arrays of a page lent to the disk come back into the very results
// they left, each with its elements and its capacity, whatever room the
// memory leaves for the writing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/ParameterList.h"
#include "block/PageFile.h"
#include "document/Par.h"
#include "platform/MemoryStatus.h"

namespace {

// Every array of a result, as the elements' bytes and the capacity.
struct Arrays {
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<size_t> capacities;
    bool operator==(const Arrays&) const = default;
};

template <class T> void Add(Arrays& arrays, const std::vector<T>& array)
{
    const auto* data = reinterpret_cast<const unsigned char*>(array.data());
    arrays.bytes.emplace_back(data, data + array.size() * sizeof(T));
    arrays.capacities.push_back(array.capacity());
}

Arrays ArraysOf(const CPar& par)
{
    Arrays arrays;
    Add(arrays, par.m_Values);
    Add(arrays, par.m_Timestamps);
    Add(arrays, par.m_Ends);
    Add(arrays, par.m_FragmentBuffer);
    Add(arrays, par.m_TimestampBuffer);
    Add(arrays, par.m_EnvLevelStart);
    Add(arrays, par.m_EnvLevelCount);
    Add(arrays, par.m_Samples);
    Add(arrays, par.m_SampleBuffer);
    Add(arrays, par.m_EnvMin);
    Add(arrays, par.m_EnvMax);
    Add(arrays, par.m_Spare);
    return arrays;
}

void ForEach(const ParList& results, const std::function<void(const CPar&)>& f)
{
    for (const CPar* result : results) {
        if (!result)
            continue;
        f(*result);
        ForEach(result->m_SubValues, f);
    }
}

// Every result in order, by address, with its arrays.
std::vector<std::pair<const CPar*, Arrays>> Page(const ParList& results)
{
    std::vector<std::pair<const CPar*, Arrays>> page;
    ForEach(results, [&](const CPar& par) { page.emplace_back(&par, ArraysOf(par)); });
    return page;
}

// A result with every array holding something of its own (one of them
// reserved and empty), seeded by `n`.
CPar* Full(int n)
{
    auto* par = new CPar(("Result " + std::to_string(n)).c_str(), PAR_LIST);
    for (int i = 0; i < 3 + n % 5; ++i) {
        par->m_Values.push_back(0.5 * i + n);
        par->m_Timestamps.push_back(i * 7 + n);
        par->m_Ends.push_back(i + n);
        par->m_FragmentBuffer.push_back(-i - n);
        par->m_TimestampBuffer.push_back(i * n);
        par->m_EnvLevelStart.push_back(i);
        par->m_EnvLevelCount.push_back(n);
        par->m_Samples.push_back(static_cast<int16_t>(i - n));
        par->m_SampleBuffer.push_back(static_cast<int16_t>(n));
        par->m_EnvMin.push_back(static_cast<int16_t>(-i));
        par->m_EnvMax.push_back(static_cast<int16_t>(i));
    }
    par->m_Spare.reserve(static_cast<size_t>(5 + n % 3));
    par->m_Values.reserve(par->m_Values.size() + static_cast<size_t>(n % 4));
    return par;
}

// A page of a big array (several slices of the file), many results of
// every array, nested lists, a null sub-value and results without arrays.
ParList MakePage()
{
    ParList page;
    auto* big = new CPar("Big", PAR_VECTOR);
    big->m_Values.resize(size_t{3} << 20);
    for (size_t i = 0; i < big->m_Values.size(); ++i)
        big->m_Values[i] = static_cast<double>(i) * 0.25;
    page.push_back(big);
    auto* list = new CPar("List", PAR_LIST);
    auto* inner = new CPar("Inner", PAR_LIST);
    list->m_SubValues = {inner, nullptr, new CPar("Empty", PAR_LIST)};
    for (int n = 0; n < 3000; ++n)
        inner->m_SubValues.push_back(Full(n));
    page.push_back(list);
    page.push_back(nullptr);
    page.push_back(Full(3001));
    return page;
}

class PageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("qel-page-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        SetMemoryStatusSource({});
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }
    std::filesystem::path m_Folder;
};

} // namespace

TEST_F(PageFileTest, APageLentToTheDiskComesBackAsItWasInEveryRoom)
{
    // A room of a few MB leaves the writing at most two slices ahead of the
    // disk; a roomy one lets the rest reach the disk after the write.
    for (const int64_t roomMB : {1, 100000}) {
        SCOPED_TRACE(roomMB);
        SetMemoryStatusSource([roomMB] { return MemoryStatus{4096, roomMB, 0}; });
        ParList page = MakePage();
        const auto before = Page(page);
        CPageFile file;
        ASSERT_TRUE(file.WriteOut(page, m_Folder.string()));
        EXPECT_TRUE(file.Holds());
        ForEach(page, [](const CPar& par) { EXPECT_EQ(ArraysOf(par), Arrays(ArraysOf(CPar()))) << par.m_Name; });
        ASSERT_TRUE(file.ReadBack(page));
        EXPECT_FALSE(file.Holds());
        EXPECT_TRUE(Page(page) == before);
        DeleteParameters(page);
    }
}

TEST_F(PageFileTest, AFolderThatCannotTakeThePageLeavesItInMemory)
{
    ParList page = MakePage();
    const auto before = Page(page);
    CPageFile file;
    for (const std::string& folder : {std::string(), (m_Folder / "missing").string()}) {
        EXPECT_FALSE(file.WriteOut(page, folder)) << folder;
        EXPECT_FALSE(file.Holds());
        EXPECT_TRUE(Page(page) == before) << folder;
    }
    DeleteParameters(page);
}
