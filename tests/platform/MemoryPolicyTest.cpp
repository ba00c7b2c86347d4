// The allocator policy: its share of the machine, and a prepared run's
// memory kept for the next run of the same size once freed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"

namespace {

constexpr size_t kMB = size_t{1} << 20;

class MemoryPolicyTest : public ::testing::Test {
protected:
    void SetUp() override { ApplyMemoryPolicy(); }
    void TearDown() override
    {
        SetMemoryStatusSource({});
        ReleaseFreeMemory();
    }
    void Pin(int64_t totalMB, int64_t availableMB)
    {
        SetMemoryStatusSource([=] { return MemoryStatus{totalMB, availableMB}; });
    }
    // A run of many small blocks, about `bytes` in all, freed at its end.
    static void Run(size_t bytes)
    {
        std::vector<void*> blocks;
        blocks.reserve(bytes / 4096 + 1);
        for (size_t made = 0; made < bytes; made += 4096)
            blocks.push_back(std::malloc(4000));
        for (void* block : blocks)
            std::free(block);
    }
#if defined(__GLIBC__)
    // The free memory at the heap's top, which a trim hands back.
    static size_t FreeTop() { return mallinfo2().keepcost; }
    // All free memory the heap keeps: at its top, and in the holes that
    // earlier tests of the process left, which a run's blocks fill first.
    static size_t FreeKept() { return mallinfo2().fordblks; }
#endif
};

TEST_F(MemoryPolicyTest, TheShareIsAQuarterOfTheMachineAtMostHalfOfWhatIsFree)
{
    const struct {
        int64_t total, available;
        size_t share;
    } cases[] = {
        {16384, 16000, 4096 * kMB}, // a quarter of the machine
        {16384, 2000, 1000 * kMB},  // half of what is free
        {16384, 0, 4096 * kMB},     // free memory unknown
        {512, 400, kKeptFreeHeapBytes}, // never under what is always kept
        {0, 0, kKeptFreeHeapBytes},
    };
    for (const auto& c : cases) {
        Pin(c.total, c.available);
        EXPECT_EQ(MemoryPolicyShare(), c.share) << c.total << " " << c.available;
    }
}

TEST_F(MemoryPolicyTest, APreparedRunFindsItsMemoryKeptAfterItsBlocksAreFreed)
{
    Pin(8192, 8192); // a share of 2 GB
    constexpr size_t kRun = 300 * kMB; // more than is always kept
    EXPECT_GE(PrepareHeap(kRun), kRun);
    EXPECT_GE(KeptFreeHeapBytes(), kRun);
    EXPECT_LE(KeptFreeHeapBytes(), MemoryPolicyShare());
    Run(kRun);
#if defined(__GLIBC__)
    EXPECT_GE(FreeKept(), kRun);
#endif
    // A smaller run keeps what the bigger one needed.
    EXPECT_EQ(PrepareHeap(10 * kMB), 10 * kMB);
    Run(10 * kMB);
#if defined(__GLIBC__)
    EXPECT_GE(FreeKept(), kRun);
#endif
    // Released (a document closed), the memory goes back and the heap
    // keeps its usual amount again.
    ReleaseFreeMemory();
    EXPECT_EQ(KeptFreeHeapBytes(), kKeptFreeHeapBytes);
#if defined(__GLIBC__)
    EXPECT_LT(FreeTop(), kKeptFreeHeapBytes);
#endif
}

TEST_F(MemoryPolicyTest, NoRunIsPreparedOrKeptBeyondTheShare)
{
    Pin(1024, 1024); // a share of 256 MB, what is always kept
    const size_t prepared = PrepareHeap(300 * kMB);
    EXPECT_EQ(KeptFreeHeapBytes(), kKeptFreeHeapBytes);
    EXPECT_LE(prepared, kKeptFreeHeapBytes);
    EXPECT_GT(prepared, 0u);
    Run(300 * kMB);
#if defined(__GLIBC__)
    // Past what is kept, the freed top goes back to the system.
    EXPECT_LT(FreeTop(), kKeptFreeHeapBytes);
#endif
}

} // namespace
