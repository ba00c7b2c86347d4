// The allocator policy: its share of the machine, and a prepared run's
// memory kept for the next run of the same size once freed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "tests/support/MemoryGroupChild.h"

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

    // Where the heap keeps a part of its free memory: at its top, or
    // behind a small block that stays (a result kept from the run before,
    // made while the top stood just past that run's memory).
    enum class Where { AtTop, BehindSmallBlock };
    static const char* Name(Where where) { return where == Where::AtTop ? "at the top" : "behind a small block"; }

    // Leaves `blocks` x 16 MB free in one part, its pages in place, where
    // asked. Returns the small block that stays (null at the top), for the
    // caller to free.
    static void* FreePart(int blocks, Where where)
    {
        // Blocks of this size fill the holes that earlier tests left first
        // (until one lands at the top), then come from the top one after
        // the other.
        std::vector<char*> fillers;
        for (;;) {
            const char* top = static_cast<const char*>(::sbrk(0)) - FreeTop();
            char* block = Taken(16 * kMB);
            if (block >= top) {
                std::free(block);
                break;
            }
            fillers.push_back(block);
        }
        std::vector<char*> part;
        for (int i = 0; i < blocks; ++i)
            part.push_back(Taken(16 * kMB));
        void* pin = nullptr;
        if (where == Where::BehindSmallBlock) {
            // A small block comes from the free chunks below first: one
            // lands past the part once those are taken. It is bigger than
            // the allocator's per-thread cache holds, so once freed it
            // joins its neighbours again.
            std::vector<char*> below;
            char* block = Taken(2048);
            for (; block < part.back(); block = Taken(2048))
                below.push_back(block);
            pin = block;
            for (char* taken : below)
                std::free(taken);
        }
        for (char* block : part)
            std::free(block);
        for (char* block : fillers)
            std::free(block);
        return pin;
    }
    // A block of `bytes` whose pages are in place.
    static char* Taken(size_t bytes)
    {
        char* block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, 1, bytes);
        return block;
    }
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

// What a preparation does depends on the size alone, not on where the heap
// keeps its free memory: a free part behind a small block that stays is
// prepared as the free top is. Its pages handed back (a document closed),
// the run finds them in place again in both places; with its pages in
// place, the blocks asked are as many as the size needs in both places,
// also for a run a little bigger than the part.
TEST_F(MemoryPolicyTest, APreparationIsTheSameWhereverTheFreeHeapLies)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the free heap is read from glibc";
#else
    Pin(8192, 8192);
    constexpr Where kPlaces[] = {Where::AtTop, Where::BehindSmallBlock};
    // 128 MB free, handed back, then 96 MB prepared and run: the pages the
    // run takes itself. Holes smaller than a prepared block that earlier
    // tests left (their pages handed back too) are the run's first, in
    // both places alike.
    constexpr size_t kRun = 96 * kMB;
    int64_t taken[2] = {};
    for (Where where : kPlaces) {
        SCOPED_TRACE(Name(where));
        void* pin = FreePart(8, where);
        ASSERT_GE(where == Where::AtTop ? FreeTop() : FreeKept() - FreeTop(), 128 * kMB);
        ReleaseFreeMemory();
        EXPECT_GE(PrepareHeap(kRun), kRun);
        const int64_t resident = ResidentBytes();
        Run(kRun);
        taken[where == Where::AtTop ? 0 : 1] = ResidentBytes() - resident;
        std::free(pin);
        ReleaseFreeMemory();
    }
    EXPECT_LT(taken[0], static_cast<int64_t>(kRun / 2));
    EXPECT_LT(std::abs(taken[1] - taken[0]), static_cast<int64_t>(kRun / 8)) << taken[0] << " " << taken[1];
    // 64 MB free with its pages in place: runs within it and past it.
    for (const size_t run : {48 * kMB, 66 * kMB}) {
        SCOPED_TRACE(run / kMB);
        size_t asked[2] = {};
        for (Where where : kPlaces) {
            void* pin = FreePart(4, where);
            ASSERT_GE(where == Where::AtTop ? FreeTop() : FreeKept() - FreeTop(), 64 * kMB);
            const size_t before = PreparedHeapBlocks();
            EXPECT_GE(PrepareHeap(run), run);
            asked[where == Where::AtTop ? 0 : 1] = PreparedHeapBlocks() - before;
            std::free(pin);
            ReleaseFreeMemory();
        }
        // As many blocks as the size needs in both places (give or take
        // the free chunks that earlier tests left below the top, which
        // count as held): never the part taken a small block at a time.
        for (const size_t blocks : asked)
            EXPECT_LE(blocks, run / (16 * kMB) + 2) << asked[0] << " " << asked[1];
    }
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
