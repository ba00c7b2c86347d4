// The room under a memory cgroup's limit, read from a fake cgroup folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMB = int64_t{1} << 20;

class MemoryStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = fs::path(QEL_TEST_OUTPUT_DIR) / "cgroups" / (std::string(info->name()) + "." + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
    }
    void TearDown() override
    {
        SetCgroupPaths("", "");
        fs::remove_all(m_Root);
    }

    // Files of one group folder, by name.
    void Group(const std::string& folder, const std::map<std::string, std::string>& files) const
    {
        fs::create_directories(m_Root / folder);
        for (const auto& [name, text] : files)
            std::ofstream(m_Root / folder / name) << text << "\n";
    }
    std::string Membership(const std::string& lines) const
    {
        const std::string path = (m_Root / "cgroup").string();
        std::ofstream(path) << lines;
        return path;
    }
    static std::string Bytes(int64_t mb) { return std::to_string(mb * kMB); }

    fs::path m_Root;
};

TEST_F(MemoryStatusTest, TheSmallestRoomOfTheGroupAndTheGroupsAboveIt)
{
    // v2: the scope allows 1.5 GB and uses 1 GB, of which 100 MB is cache
    // the kernel drops first; the slice above sets no limit.
    Group("user.slice", {{"memory.max", "max"}, {"memory.current", Bytes(3000)}});
    Group("user.slice/app.scope", {{"memory.max", Bytes(1536)},
                                   {"memory.current", Bytes(1024)},
                                   {"memory.stat", "anon 900\nfile 1000\ninactive_file " + Bytes(100) + "\n"}});
    CgroupMemory v2 = ReadCgroupMemory(m_Root.string(), Membership("0::/user.slice/app.scope\n"));
    EXPECT_EQ(v2.m_LimitBytes, 1536 * kMB);
    EXPECT_EQ(v2.m_RoomBytes, (1536 - 924) * kMB);

    // A slice above with less room decides.
    Group("user.slice", {{"memory.max", Bytes(2048)}, {"memory.current", Bytes(2000)}});
    v2 = ReadCgroupMemory(m_Root.string(), Membership("0::/user.slice/app.scope\n"));
    EXPECT_EQ(v2.m_LimitBytes, 1536 * kMB);
    EXPECT_EQ(v2.m_RoomBytes, 48 * kMB);

    // A group over its limit has no room, never less.
    Group("user.slice", {{"memory.max", Bytes(100)}, {"memory.current", Bytes(200)}});
    v2 = ReadCgroupMemory(m_Root.string(), Membership("0::/user.slice/app.scope\n"));
    EXPECT_EQ(v2.m_RoomBytes, 0);
}

TEST_F(MemoryStatusTest, VersionOneGroupsHostPathsAndNoLimit)
{
    // v1: the memory hierarchy under "memory/", the kernel's "no limit" above.
    Group("memory", {{"memory.limit_in_bytes", "9223372036854771712"}, {"memory.usage_in_bytes", Bytes(5000)}});
    Group("memory/docker/abc", {{"memory.limit_in_bytes", Bytes(512)},
                                {"memory.usage_in_bytes", Bytes(300)},
                                {"memory.stat", "cache 1\ntotal_inactive_file " + Bytes(50) + "\n"}});
    const std::string lines = "12:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n0::/\n";
    CgroupMemory v1 = ReadCgroupMemory(m_Root.string(), Membership(lines));
    EXPECT_EQ(v1.m_LimitBytes, 512 * kMB);
    EXPECT_EQ(v1.m_RoomBytes, 262 * kMB);

    // A container without a cgroup namespace sees the host's path: the
    // mounted folder is its own group.
    fs::remove_all(m_Root / "memory");
    Group("", {{"memory.max", Bytes(256)}, {"memory.current", Bytes(56)}});
    CgroupMemory host = ReadCgroupMemory(m_Root.string(), Membership("0::/system.slice/docker-1.scope\n"));
    EXPECT_EQ(host.m_LimitBytes, 256 * kMB);
    EXPECT_EQ(host.m_RoomBytes, 200 * kMB);

    // No limit anywhere, or nothing to read.
    Group("", {{"memory.max", "max"}, {"memory.current", Bytes(56)}});
    CgroupMemory none = ReadCgroupMemory(m_Root.string(), Membership("0::/\n"));
    EXPECT_EQ(none.m_LimitBytes, -1);
    EXPECT_EQ(none.m_RoomBytes, -1);
    none = ReadCgroupMemory((m_Root / "missing").string(), (m_Root / "missing").string());
    EXPECT_EQ(none.m_LimitBytes, -1);
}

// A group full of page cache still has room: the kernel takes back its
// file pages, active (read twice) or not, before it ends anything. Only
// what the group's programs hold themselves is used.
struct CacheCase {
    const char* name;
    const char* membership;
    const char* folder;    // of the group, below the fake root
    const char* limitFile; // memory.max or memory.limit_in_bytes
    const char* usageFile;
    const char* stat;      // memory.stat, sizes in MB as "<MB>"
    int64_t roomMB;
};

void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

class PageCacheRoomTest : public MemoryStatusTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(PageCacheRoomTest, TheGroupsFileCacheCountsAsRoom)
{
    const CacheCase& c = GetParam();
    // A 4 GB group that uses 3.9 GB.
    std::string stat = c.stat;
    for (size_t at; (at = stat.find('<')) != std::string::npos;) {
        const size_t end = stat.find('>', at);
        stat.replace(at, end - at + 1, Bytes(std::stoll(stat.substr(at + 1, end - at - 1))));
    }
    Group(c.folder, {{c.limitFile, Bytes(4096)}, {c.usageFile, Bytes(3900)}, {"memory.stat", stat}});
    const CgroupMemory group = ReadCgroupMemory(m_Root.string(), Membership(c.membership));
    EXPECT_EQ(group.m_LimitBytes, 4096 * kMB) << c.name;
    EXPECT_EQ(group.m_RoomBytes, c.roomMB * kMB) << c.name;

    // A 1.9 GB file is read where it fits, and refused where it does not.
    SetCgroupPaths(m_Root.string(), Membership(c.membership));
    SetMemoryStatusSource({});
    const bool fits = c.roomMB >= 1946;
    if (fits)
        EXPECT_NO_THROW(AskForRoom(1946 * kMB)) << c.name;
    else
        EXPECT_THROW(AskForRoom(1946 * kMB), std::bad_alloc) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageCacheRoomTest,
    ::testing::Values(
        // 2.9 GB of files read twice (active) and 0.1 GB read once.
        CacheCase{"v1, the cache mostly active", "4:memory:/qel\n0::/\n", "memory/qel", "memory.limit_in_bytes",
                  "memory.usage_in_bytes",
                  "cache <3000>\nrss <900>\nshmem 0\nactive_file <2900>\ninactive_file <100>\n"
                  "total_cache <3000>\ntotal_rss <900>\ntotal_active_file <2900>\ntotal_inactive_file <100>\n",
                  3196},
        CacheCase{"v2, the cache mostly active", "0::/qel.scope\n", "qel.scope", "memory.max", "memory.current",
                  "anon <900>\nfile <3000>\nshmem 0\nactive_anon <800>\ninactive_anon <100>\n"
                  "active_file <2900>\ninactive_file <100>\n",
                  3196},
        CacheCase{"v1 without the file lists: the whole cache", "4:memory:/qel\n", "memory/qel",
                  "memory.limit_in_bytes", "memory.usage_in_bytes", "cache <3000>\nrss <900>\n", 3196},
        CacheCase{"v2 without the file lists: the whole file cache", "0::/qel.scope\n", "qel.scope", "memory.max",
                  "memory.current", "anon <900>\nfile <3000>\n", 3196},
        // The programs of the group hold 3.8 GB themselves: a real
        // shortage.
        CacheCase{"v1, the memory held by programs", "4:memory:/qel\n", "memory/qel", "memory.limit_in_bytes",
                  "memory.usage_in_bytes",
                  "total_cache <100>\ntotal_rss <3800>\ntotal_active_file <60>\ntotal_inactive_file <40>\n", 296},
        CacheCase{"v2, the memory held by programs", "0::/qel.scope\n", "qel.scope", "memory.max", "memory.current",
                  "anon <3800>\nfile <100>\nactive_file <60>\ninactive_file <40>\n", 296}));

TEST_F(MemoryStatusTest, TheMemoryChecksSeeTheGroupsRoom)
{
    Group("app.scope", {{"memory.max", Bytes(1536)}, {"memory.current", Bytes(1400)}});
    SetCgroupPaths(m_Root.string(), Membership("0::/app.scope\n"));
    const MemoryStatus status = QueryMemoryStatus();
    EXPECT_LE(status.m_AvailableMB, 136);
    EXPECT_LE(status.m_TotalMB, 1536);
    EXPECT_EQ(status.m_SwapFreeMB, 0);
    SetCgroupPaths("", "");
    EXPECT_GE(QueryMemoryStatus().m_AvailableMB, 0);
}

} // namespace

namespace {

// What every ask leaves free: the step of a watch, which small pieces may
// take unasked after it.
constexpr int64_t kMarginMB = 32;

// An ask is refused where less than the margin would be left: an ask that
// filled the room to the byte left the pieces after it no room at all, and
// a group of that size ended the program where a larger one computed and a
// smaller one refused.
TEST(MemoryGateTest, EveryAskLeavesTheMargin)
{
    int64_t roomMB = 100;
    SetMemoryStatusSource([&] { return MemoryStatus{1000, roomMB, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    EXPECT_NO_THROW(AskForRoom((100 - kMarginMB) * kMB));
    EXPECT_THROW(AskForRoom((100 - kMarginMB) * kMB + 1), std::bad_alloc);
    // A piece asks for itself in a room under the margin's and a step's:
    // it too leaves the margin. (First the pieces asked ahead by earlier
    // work are used up.)
    roomMB = 1000;
    TakeRoomInPieces(kRoomCheckBytes - 1);
    TakeRoomInPieces(1);
    roomMB = kMarginMB + 1;
    EXPECT_NO_THROW(TakeRoomInPieces(kMB));
    roomMB = kMarginMB;
    EXPECT_THROW(TakeRoomInPieces(kMB), std::bad_alloc);
    // A watch's step asks the same way.
    roomMB = kMarginMB + 31;
    EXPECT_THROW(
        {
            CRoomWatch watch;
            CountWatchedBytes(32 * kMB);
        },
        std::bad_alloc);
    // Free swap counts as room where no group sets a limit.
    SetMemoryStatusSource([] { return MemoryStatus{1000, 10, 40}; });
    EXPECT_NO_THROW(AskForRoom((50 - kMarginMB) * kMB));
    EXPECT_THROW(AskForRoom((51 - kMarginMB) * kMB), std::bad_alloc);
}

// The gate before large memory: a `new` of kRoomCheckBytes or more, and
// each kRoomCheckBytes an array growing in small pieces takes, fails as an
// allocation fails where the room is short, and only there.
TEST(MemoryGateTest, LargeAllocationsAskForRoomFirst)
{
    // 40 MB above the margin every ask leaves.
    const int64_t roomMB = 40 + kMarginMB;
    SetMemoryStatusSource([&] { return MemoryStatus{1000, roomMB, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    // The replaceable function itself: a new-expression's allocation may be
    // left out where nothing uses it.
    auto allocate = [](int64_t bytes) {
        try {
            ::operator delete(::operator new(static_cast<size_t>(bytes)));
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    EXPECT_TRUE(allocate(kRoomCheckBytes));
    EXPECT_FALSE(allocate(48 * kMB));
    EXPECT_TRUE(allocate(16 * kMB)); // under the size that asks
    EXPECT_THROW(AskForRoom(41 * kMB), std::bad_alloc);
    EXPECT_NO_THROW(AskForRoom(40 * kMB));
    for (int i = 0; i < 100; ++i)
        EXPECT_NO_THROW(TakeRoomInPieces(4 * kMB));

    // Pieces ask once per kRoomCheckBytes while there is room for that: a
    // room that shrinks as they are taken refuses the piece that does not
    // fit, and only that one.
    int64_t left = (64 + kMarginMB) * kMB;
    int asks = 0;
    SetMemoryStatusSource([&] {
        ++asks;
        return MemoryStatus{1000, left >> 20, 0};
    });
    auto take = [&](int64_t bytes) {
        TakeRoomInPieces(bytes);
        left -= bytes;
    };
    for (int i = 0; i < 8; ++i)
        take(4 * kMB);
    EXPECT_LE(asks, 2);
    for (int i = 0; i < 8; ++i)
        take(4 * kMB);
    EXPECT_EQ(left, kMarginMB * kMB);
    EXPECT_THROW(take(4 * kMB), std::bad_alloc);
    // A room not known refuses nothing.
    SetMemoryStatusSource([] { return MemoryStatus{1000, -1, 0}; });
    EXPECT_TRUE(allocate(48 * kMB));
}

// With less than kRoomCheckBytes free above the margin, a reader growing its
// arrays in small pieces still reads what fits: the pieces of a 404 KB file
// (chunks of 2 KB doubling up to 256 KB, for one array after another) in
// 3 MB of room.
TEST(MemoryGateTest, SmallPiecesFitASmallRoom)
{
    int64_t left = (3 + kMarginMB) * kMB;
    SetMemoryStatusSource([&] { return MemoryStatus{1000, left >> 20, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    int64_t taken = 0;
    auto take = [&](int64_t bytes) {
        TakeRoomInPieces(bytes);
        left -= bytes;
        taken += bytes;
    };
    for (int array = 0; array < 3 && taken < 404 * 1024; ++array)
        for (int64_t chunk = 2048; chunk <= 256 * 1024 && taken < 404 * 1024; chunk *= 2)
            EXPECT_NO_THROW(take(chunk)) << "after " << taken << " bytes";
    EXPECT_GE(taken, 404 * 1024);
    // What does not fit still fails.
    left = (2 + kMarginMB) * kMB;
    EXPECT_THROW(take(3 * kMB), std::bad_alloc);
}

} // namespace

namespace {

// Work that takes its memory in small pieces meets the gate while a watch
// stands: it starts where a step fits with the margin left, and each
// kRoomCheckBytes of pieces asks for as much room again.
TEST(MemoryGateTest, WatchedWorkAsksAsItsPiecesAddUp)
{
    int64_t roomMB = 8;
    int64_t heldMB = 0; // the pieces taken, which the room loses
    SetMemoryStatusSource([&] { return MemoryStatus{1000, roomMB - heldMB, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    // 64 pieces of 1 MB, kept until the end as a result's rows are.
    auto takePieces = [&](std::vector<void*>& pieces) {
        for (int i = 0; i < 64; ++i) {
            pieces.push_back(::operator new(static_cast<size_t>(kMB)));
            ++heldMB;
        }
    };
    auto run = [&](bool watched) {
        std::vector<void*> pieces;
        pieces.reserve(64);
        bool refused = false;
        try {
            if (watched) {
                CRoomWatch watch;
                takePieces(pieces);
            } else {
                takePieces(pieces);
            }
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        const size_t taken = pieces.size();
        for (void* p : pieces)
            ::operator delete(p);
        heldMB = 0;
        return std::make_pair(refused, taken);
    };
    // Unwatched, pieces never ask; watched, the work does not start where
    // its first step does not fit, and the 32nd MB asks for the next step.
    EXPECT_EQ(run(false), std::make_pair(false, size_t{64}));
    EXPECT_EQ(run(true), std::make_pair(true, size_t{0}));
    roomMB = 32 + kMarginMB + 16;
    EXPECT_EQ(run(true), std::make_pair(true, size_t{31}));
    roomMB = 64 + kMarginMB + 32;
    EXPECT_EQ(run(true), std::make_pair(false, size_t{64}));

    // Memory given back counts against what was taken: a work that only
    // churns never asks, however much passes through.
    roomMB = 32 + kMarginMB;
    EXPECT_NO_THROW({
        CRoomWatch watch;
        for (int i = 0; i < 200; ++i) {
            ::operator delete(::operator new(static_cast<size_t>(kMB)));
            ::operator delete(::operator new(static_cast<size_t>(kMB)), static_cast<size_t>(kMB));
        }
    });
    // A big block asks for itself; freeing it does not hide the pieces that
    // keep growing (a per-variable map freed while its columns stay).
    roomMB = 40 + kMarginMB;
    {
        CRoomWatch watch;
        std::vector<void*> pieces;
        for (int i = 0; i < 3; ++i) {
            ::operator delete(::operator new(static_cast<size_t>(36 * kMB)), static_cast<size_t>(36 * kMB));
            for (int j = 0; j < 12; ++j)
                pieces.push_back(::operator new(static_cast<size_t>(kMB)));
        }
        roomMB = 8;
        EXPECT_THROW(
            for (int j = 0; j < 40; ++j) pieces.push_back(::operator new(static_cast<size_t>(kMB))),
            std::bad_alloc);
        for (void* p : pieces)
            ::operator delete(p);
    }

    // Memory from elsewhere counts while a watch stands, and only then;
    // watches nest.
    roomMB = 8;
    EXPECT_NO_THROW(CountWatchedBytes(64 * kMB));
    {
        roomMB = 32 + kMarginMB;
        CRoomWatch outer;
        roomMB = 8;
        {
            CRoomWatch inner;
            EXPECT_NO_THROW(CountWatchedBytes(16 * kMB));
        }
        EXPECT_THROW(CountWatchedBytes(16 * kMB), std::bad_alloc);
        EXPECT_THROW(CountWatchedBytes(48 * kMB), std::bad_alloc);
    }
    EXPECT_NO_THROW(CountWatchedBytes(48 * kMB));
}

} // namespace

namespace {

// Work that asked ahead for the room of its pieces (a spectrogram's shift
// vectors) is not asked again for them, every 32 MB, by its watch; the
// pieces beyond what it asked for are.
TEST(MemoryGateTest, PiecesAskedForAheadAskOnlyBeyondIt)
{
    int64_t roomMB = 1000;
    int asks = 0;
    SetMemoryStatusSource([&] {
        ++asks;
        return MemoryStatus{1000, roomMB, 0};
    });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    std::vector<void*> pieces;
    auto take = [&](int mb) {
        for (int i = 0; i < mb; ++i)
            pieces.push_back(::operator new(static_cast<size_t>(kMB)));
    };
    bool refused = false;
    try {
        CRoomWatch watch;
        asks = 0;
        AskForRoomForPieces(96 * kMB);
        EXPECT_EQ(asks, 1);
        take(96);
        EXPECT_EQ(asks, 1) << "pieces that were asked for asked again";
        // Past what was asked for the watch counts again, and refuses
        // where the room is short.
        roomMB = 8;
        take(40);
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_GT(asks, 1);
    EXPECT_EQ(pieces.size(), size_t{96 + 31});
    for (void* p : pieces)
        ::operator delete(p);
    // Outside a watch it is the plain ask: a room too small refuses.
    roomMB = 8;
    EXPECT_THROW(AskForRoomForPieces(16 * kMB), std::bad_alloc);
}

TEST(MemoryGateTest, APauseLiftsTheWatchesForItsScope)
{
    int64_t roomMB = 32 + kMarginMB;
    SetMemoryStatusSource([&] { return MemoryStatus{1000, roomMB, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    CRoomWatch watch;
    roomMB = 8;
    {
        const CRoomWatchPause pause;
        EXPECT_NO_THROW(CountWatchedBytes(48 * kMB));
    }
    EXPECT_THROW(CountWatchedBytes(48 * kMB), std::bad_alloc);
}

} // namespace

// Memory held only while nothing needs it gives way to an ask that finds no
// room, and only where letting go can make the room (at most twice what it
// holds and a step more): the ask then fits. It gives way once; where it
// cannot help it stays and the ask is refused. The watches do not count
// what it frees.
TEST(MemoryGateTest, MemoryKeptForComfortGivesWayToAnAskItStandsIn)
{
    int64_t roomMB = 0;
    SetMemoryStatusSource([&] { return MemoryStatus{4096, roomMB, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    const struct {
        const char* name;
        int64_t roomMB;
        int64_t askMB;
        bool gaveWay;
        bool refused;
    } cases[] = {
        {"an ask that fits beside it", 200, 100, false, false},
        {"an ask that fits only without it", 120, 100, true, false},
        {"an ask that does not fit without it either", 100, 250, true, true},
        {"an ask letting go could not make room for", 100, 1000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        roomMB = c.roomMB;
        int letGo = 0;
        // 100 MB held: letting go gives back at most 232 MB.
        CYieldingRoom kept(100 * kMB, [&] {
            ++letGo;
            roomMB += 100;
        });
        bool refused = false;
        try {
            AskForRoom(c.askMB * kMB);
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(kept.GaveWay(), c.gaveWay);
        EXPECT_EQ(letGo, c.gaveWay ? 1 : 0);
        if (c.gaveWay) {
            roomMB = 0;
            EXPECT_THROW(AskForRoom(kMB), std::bad_alloc) << "nothing is let go twice";
            EXPECT_EQ(letGo, 1);
        }
    }
    // Inside a watch: 8 MB held give way to a 30 MB ask, and the watch's
    // pieces after it ask at its step, 32 MB, as though nothing was freed.
    roomMB = 70;
    std::vector<std::unique_ptr<char[]>> held;
    for (int i = 0; i < 8; ++i)
        held.emplace_back(new char[kMB]);
    CYieldingRoom kept(8 * kMB, [&] {
        held.clear();
        roomMB += 8;
    });
    CRoomWatch watch;
    roomMB = 60;
    EXPECT_NO_THROW(AskForRoom(kMB * 30));
    EXPECT_TRUE(kept.GaveWay());
    EXPECT_TRUE(held.empty());
    roomMB = 0;
    std::vector<std::unique_ptr<char[]>> pieces;
    pieces.reserve(64);
    EXPECT_THROW(
        {
            for (int i = 0; i < 64; ++i)
                pieces.emplace_back(new char[kMB]);
        },
        std::bad_alloc);
    EXPECT_LT(pieces.size(), 32u);
}

// What letting go leaves on its way out of the memory (the page cache of a
// page's file, on its way to the disk) is waited for only where an ask does
// not fit beside it, and always before an ask is refused: an ask that fits
// once it is gone is never refused for it, later asks included.
TEST(MemoryGateTest, WhatLettingGoLeftOnItsWayIsWaitedForBeforeARefusal)
{
    int64_t roomMB = 0;
    SetMemoryStatusSource([&] { return MemoryStatus{4096, roomMB, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    const struct {
        const char* name;
        int64_t askMB;
        int settles;
        bool refused;
    } cases[] = {
        {"an ask that fits while it is on its way", 60, 0, false},
        {"an ask that fits once it is gone", 120, 1, false},
        {"an ask that does not fit either way", 200, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        roomMB = 50;
        int settles = 0;
        bool onItsWay = false;
        // Letting go frees 60 MB at once and 50 MB more once settled.
        CYieldingRoom kept(
            100 * kMB,
            [&] {
                roomMB += 60;
                onItsWay = true;
            },
            [&] {
                ++settles;
                if (!onItsWay)
                    return false;
                onItsWay = false;
                roomMB += 50;
                return true;
            });
        bool refused = false;
        try {
            AskForRoom(c.askMB * kMB);
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_TRUE(kept.GaveWay());
        EXPECT_EQ(settles, c.settles);
        if (c.settles == 0) {
            EXPECT_NO_THROW(AskForRoom(100 * kMB)) << "a later ask";
            EXPECT_EQ(settles, 1);
        }
    }
}

// An ask that the free heap could not make room for, even handed back
// whole, lets what stands for comfort go first and keeps the heap's pages:
// handed back for nothing they were faulted in again at once (in a memory
// group at its limit, each by taking another back).
TEST(MemoryGateTest, HeldMemoryGoesBeforeAHandBackThatCouldNotMakeTheRoom)
{
    int64_t roomMB = 50;
    SetMemoryStatusSource([&] { return MemoryStatus{8192, roomMB, 0}; });
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    const int64_t askMB = 50 + static_cast<int64_t>(FreeHeapBytes() >> 20) + 400;
    CYieldingRoom kept(askMB * kMB, [&] { roomMB += askMB; });
    const unsigned releases = FreeMemoryReleases();
    EXPECT_NO_THROW(AskForRoom(askMB * kMB));
    EXPECT_TRUE(kept.GaveWay());
    EXPECT_EQ(FreeMemoryReleases(), releases);
}
