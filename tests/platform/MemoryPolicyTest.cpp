// The allocator policy: its share of the machine, and a prepared run's
// memory kept for the next run of the same size once freed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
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

// Free chunks below the heap's top count as prepared, and the blocks that
// prepare the rest are taken from them first: a run still finds all of its
// memory free afterwards.
TEST_F(MemoryPolicyTest, APreparedRunFindsItsMemoryKeptWhenTheHeapHasAHoleBelowItsTop)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the free heap is read from glibc";
#else
    Pin(8192, 8192);
    constexpr size_t kRun = 300 * kMB;
    // A 64 MB hole under a block that stays (blocks of this size are taken
    // one after the other from the top).
    std::vector<void*> hole;
    for (int i = 0; i < 4; ++i)
        hole.push_back(std::malloc(16 * kMB));
    void* pin = std::malloc(16 * kMB);
    // Used, so that the compiler keeps them.
    for (void* block : hole)
        static_cast<volatile char*>(block)[0] = 1;
    static_cast<volatile char*>(pin)[0] = 1;
    for (void* block : hole)
        std::free(block);
    ASSERT_GE(FreeKept() - FreeTop(), 64 * kMB);
    EXPECT_GE(PrepareHeap(kRun), kRun);
    EXPECT_GE(FreeKept(), kRun);
    Run(kRun);
    EXPECT_GE(FreeKept(), kRun);
    std::free(pin);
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

// A page of small blocks let go so that its replacement has the room leaves
// its memory in the heap, pages in place: while it stands, the asks for the
// replacement's small blocks count that memory as room, instead of handing
// it back to the system to take it again page by page. What the heap gives
// out again, a block of its own mapping, and memory handed back never count.
TEST_F(MemoryPolicyTest, PageLetGoIsRoomForTheSmallBlocksOfItsReplacement)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the free heap is read from glibc";
#endif
    constexpr int64_t kPage = int64_t{48} << 20;
    constexpr int64_t kAsked = int64_t{40} << 20;
    // 16 MB of room besides the margin: the memory a page let go still
    // counts as used, as a memory group counts the heap's pages.
    Pin(1000, 16 + (kRoomMarginBytes >> 20));
    auto page = [] {
        std::vector<void*> blocks;
        blocks.reserve(static_cast<size_t>(kPage / 49152));
        for (int64_t made = 0; made < kPage; made += 49152)
            blocks.push_back(::operator new(49152));
        return blocks;
    };
    auto letGo = [](std::vector<void*>& blocks) {
        for (void* block : blocks)
            ::operator delete(block);
        blocks.clear();
    };
    EXPECT_THROW(AskForRoomForPieces(kAsked), std::bad_alloc);
    EXPECT_EQ(CFreedRoom::Left(), 0);
    {
        std::vector<void*> before = page();
        CFreedRoom freed;
        letGo(before);
        freed.Freed();
        EXPECT_GE(CFreedRoom::Left(), kAsked);
        EXPECT_NO_THROW(AskForRoomForPieces(kAsked));
        EXPECT_NO_THROW(CRoomWatch{});
        // A block of its own mapping takes fresh pages.
        EXPECT_THROW(AskForRoom(kAsked), std::bad_alloc);
        // That ask handed the free heap back: nothing counts any more.
        EXPECT_EQ(CFreedRoom::Left(), 0);
        EXPECT_THROW(AskForRoomForPieces(kAsked), std::bad_alloc);
    }
    {
        std::vector<void*> before = page();
        CFreedRoom freed;
        letGo(before);
        freed.Freed();
        // The replacement took the pages: they are no longer room.
        std::vector<void*> after = page();
        EXPECT_LT(CFreedRoom::Left(), int64_t{8} << 20);
        EXPECT_THROW(AskForRoomForPieces(kAsked), std::bad_alloc);
        letGo(after);
    }
    // Outside the computation nothing counts.
    EXPECT_EQ(CFreedRoom::Left(), 0);
    EXPECT_THROW(AskForRoomForPieces(kAsked), std::bad_alloc);
}

} // namespace
