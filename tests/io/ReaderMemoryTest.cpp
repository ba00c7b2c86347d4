// Readers whose arrays grow with the file ask for room before they take it:
// under a container's memory limit a file that will not fit is refused with
// "Not enough memory", where the kernel would have ended the program, and
// the documents already open stay.
#include "document/ReaderKind.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/io/NeuralynxFiles.h"
#include "tests/support/FakeCgroup.h"
#include "tests/support/MemoryGroupChild.h"
#include "tests/support/PlexonFiles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ReaderMemoryTest : public ImportTest {};

struct GrowingCase {
    const char* name;
    ReaderKind kind;
    std::function<std::string()> write; // the file to open
};

TEST_F(ReaderMemoryTest, AFileThatGrowsPastTheContainersRoomIsRefused)
{
    const GrowingCase cases[] = {
        // 33,000 records of 512 samples: 33 MB of samples.
        {"Neuralynx .ncs", ReaderKind::Neuralynx,
         [this] {
             LynxFile csc;
             csc.header = "-SamplingFrequency 32000\r\n";
             for (int i = 0; i < 33000; ++i)
                 csc.Csc(16000 * static_cast<uint64_t>(i), 0, 32000, 512);
             std::filesystem::create_directories(m_Dir / "lynx");
             return Write("lynx/CSC1.ncs", csc.Build());
         }},
        // 4.2 million times of one column: 32 MB once their array grows.
        {"text of times", ReaderKind::TimestampTextFile,
         [this] {
             std::string text = "a\n";
             for (int i = 0; i < 4200000; ++i)
                 text += "1\n";
             return Write("times.txt", text);
         }},
    };
    for (const GrowingCase& c : cases) {
        const std::string path = c.write();
        auto open = std::make_unique<CQelDoc>();
        open->m_Neurons.push_back(new CPar("kept", 1000.0, 0));
        open->m_Neurons[0]->m_Timestamps = {1, 2, 3};

        SetMemoryStatusSource({});
        const CFakeCgroup cgroup(m_Dir / "cgroup", 64 << 20, 40 << 20); // 24 MB of room
        EXPECT_FALSE(Open(path, c.kind)) << c.name;
        EXPECT_EQ(LastMessage(), "Unable to load file:\n\nNot enough memory.") << c.name;
        EXPECT_EQ(open->m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{1, 2, 3})) << c.name;

        // With room the same file opens.
        cgroup.Set(int64_t{1} << 30, 0);
        EXPECT_TRUE(Open(path, c.kind)) << c.name << ": " << Messages();
        SetMemoryStatusSource([this] { return m_Memory; });
    }
}

// The other way round: with less free than a growing array's 32 MB step, a
// small file that fits still opens.
TEST_F(ReaderMemoryTest, ASmallFileOpensInASmallRoom)
{
    // A .plx of about 404 KB without header counts: its arrays grow, the
    // samples of one slow channel and the times of one unit with waveforms.
    PlxTestFile plx;
    plx.dsp = {{"DSP001", 1, 20}};
    plx.slow = {{"AD01", 1, 1000, 5, 1000}};
    for (int i = 0; i < 370; ++i)
        plx.Continuous(40 * 500 * i, 1, std::vector<int16_t>(500, static_cast<int16_t>(i)));
    for (int i = 0; i < 1000; ++i)
        plx.Spike(10 * i + 5, 1, 1, std::vector<int16_t>(8, static_cast<int16_t>(i)));
    const std::string path = Write("small.plx", plx.Build());
    ASSERT_GT(std::filesystem::file_size(path), 400000u);
    ASSERT_LT(std::filesystem::file_size(path), 420000u);

    SetMemoryStatusSource({});
    // 16 MB of room above the margin every ask of the gate leaves.
    const CFakeCgroup cgroup(m_Dir / "cgroup", (64 << 20) + kRoomMarginBytes, 48 << 20);
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_EQ(doc->m_Continuous.size(), 1u);
    EXPECT_EQ(doc->m_Continuous[0]->m_Samples.size(), 370u * 500);
    SetMemoryStatusSource([this] { return m_Memory; });
}

// A recording's blocks repeated until the file is too big for the group
// (about 104 MB): the reduced read keeps the continuous channel and the
// strobed words, and leaves the unsorted waveforms that make most of the
// file. The words become markers of millions of small pieces (a tick and
// four texts a word while they are decoded) that stand beside the arrays:
// the read counts them with the arrays before it makes any, so that a group
// where they do not fit refuses at once, and none is filled past its limit
// after the arrays were allowed. The read of the whole file opens in a
// larger group; no group kills, and none refuses what a smaller one opened.
TEST_F(ReaderMemoryTest, TheReducedPlxReadCountsWhatItsStrobedWordsBecome)
{
    PlxTestFile one;
    one.pointsPerWave = 32;
    one.dsp = {{"DSP001", 1, 20}};
    one.events = {{"Strobed", 257}};
    one.slow = {{"AD01", 1, 1000, 5, 1000}};
    const std::vector<int16_t> wave(32, 9);
    for (int i = 0; i < 20; ++i)
        one.Continuous(40 * 500 * i, 1, std::vector<int16_t>(500, static_cast<int16_t>(i)));
    for (int i = 0; i < 2700; ++i)
        one.Spike(150 * i + 7, 1, 0, wave);
    for (int i = 0; i < 1500; ++i)
        one.Strobed(260 * i + 3, static_cast<unsigned>(i % 1000));
    const std::string copy = one.Build().Str();
    const size_t headers = 7504 + 1020 + 296 + 296;
    const std::string path = PathOf("repeated.plx");
    {
        // Written a copy of the blocks at a time: the file is never held
        // whole in memory.
        std::ofstream out(path, std::ios::binary);
        out.write(copy.data(), static_cast<std::streamsize>(headers));
        for (int k = 0; k < 400; ++k)
            out.write(copy.data() + headers, static_cast<std::streamsize>(copy.size() - headers));
    }
    ASSERT_GT(std::filesystem::file_size(path), 100000000u);

    std::string outcomes;
    bool done = false;
    for (const int64_t mb : {50, 90, 100, 400}) {
        const GroupOutcome outcome = RunInMemoryGroup(mb << 20, [&] { return Open(path) != nullptr; });
        outcomes += std::to_string(mb) + " MB " + (std::ostringstream() << outcome).str() + "; ";
        EXPECT_NE(outcome, GroupOutcome::Killed) << "in a group of " << mb << " MB: " << outcomes;
        EXPECT_FALSE(done && outcome == GroupOutcome::Refused) << "in a group of " << mb << " MB: " << outcomes;
        done = done || outcome == GroupOutcome::Done;
    }
    EXPECT_TRUE(done) << outcomes;
}

} // namespace
