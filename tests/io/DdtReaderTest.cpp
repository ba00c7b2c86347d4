// The Plexon .ddt reader: channels, names and gains by version, samples.

#include <gtest/gtest.h>

#include "ImportTestUtil.h"

namespace {

// Fixture that turns a described DDT file into bytes, writes them under a name and opens that path
// the way a user's file is opened. The name matters: its extension leads to the reader, and
// reports quote it.
class DdtTest : public ImportTest {
protected:
    std::unique_ptr<CQelDoc> Read(const DdtTestFile& f, const std::string& name = "f.ddt")
    {
        return Open(Write(name, f.Build()));
    }
};

TEST_F(DdtTest, ChannelsAreDeinterleaved)
{
    DdtTestFile f;
    f.channels = 3;
    f.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}; // the last frame is incomplete
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_EQ(Names(doc->m_Continuous), (std::vector<std::string>{"Ch01", "Ch02", "Ch03"}));
    // Eleven values over three channels make three whole frames, and the values 10 and 11 are
    // dropped. Channel 0 takes every third value from the first, channel 2 every third from the
    // third.
    EXPECT_EQ(doc->m_Continuous[0]->m_Samples, (std::vector<int16_t>{1, 4, 7}));
    EXPECT_EQ(doc->m_Continuous[2]->m_Samples, (std::vector<int16_t>{3, 6, 9}));
    EXPECT_EQ(doc->m_Continuous[1]->m_Timestamps, std::vector<int32_t>{0});
    // The recording is one unbroken piece: a single start at tick 0, and ends that run from 0 to
    // the sample count, 3.
    EXPECT_EQ(doc->m_Continuous[1]->m_Ends, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(doc->m_TimestampFrequency, 1000.0);
    EXPECT_EQ(doc->m_Continuous[1]->m_Y, 1000.0);
    // Three samples; the document's upkeep ends the file past the last one.
    EXPECT_GE(doc->m_EndTick, 3);
    EXPECT_EQ(doc->m_Comment, "ddt test");
}

// A file that ends inside a frame keeps its whole frames and the
// data-error report says it is cut; a whole file says nothing.
TEST_F(DdtTest, AFileCutInsideAFrameIsReported)
{
    // An empty report stands for a file that must be read in silence. The frame named is the one
    // after the last whole frame: 11 values hold 11 / 3 = 3 whole frames, so the cut is in frame
    // 4, and 2 values hold none, so it is in frame 1.
    struct Case {
        int samples; // interleaved values written
        const char* report;
    } cases[] = {
        {12, ""},
        {11, "File f.ddt ends inside sample frame 4: the file is cut short, and only its first 3 whole frames (one "
             "sample of each of its 3 channels) were read.\r\n"},
        {10, "File f.ddt ends inside sample frame 4: the file is cut short, and only its first 3 whole frames (one "
             "sample of each of its 3 channels) were read.\r\n"},
        {2, "File f.ddt ends inside sample frame 1: the file is cut short, and only its first 0 whole frames (one "
            "sample of each of its 3 channels) were read.\r\n"},
    };
    for (const Case& c : cases) {
        // The host outlives the passes of the loop, so a report left from the last file would
        // spoil the count of one below.
        m_Host.m_DataErrors.clear();
        DdtTestFile f;
        f.channels = 3;
        for (int i = 0; i < c.samples; ++i)
            f.samples.push_back(static_cast<int16_t>(i + 1));
        auto doc = Read(f);
        ASSERT_TRUE(doc) << c.samples << Messages();
        // Integer division gives the whole frames. For 2 values that is 0, and the file still
        // opens, with channels that have no samples.
        EXPECT_EQ(doc->m_Continuous[0]->m_Samples.size(), static_cast<size_t>(c.samples / 3)) << c.samples;
        if (*c.report) {
            ASSERT_EQ(m_Host.m_DataErrors.size(), 1u) << c.samples;
            EXPECT_EQ(m_Host.m_DataErrors[0], c.report);
        } else {
            EXPECT_TRUE(m_Host.m_DataErrors.empty()) << c.samples;
        }
    }
    // One odd byte after whole frames is cut too.
    m_Host.m_DataErrors.clear();
    DdtTestFile f;
    f.channels = 2;
    f.samples = {1, 2, 3, 4};
    CBinaryFileBuilder bytes = f.Build();
    // Four values over two channels are two whole frames, so this lone byte falls into frame 3.
    bytes.UInt8(9);
    ASSERT_TRUE(Open(Write("odd.ddt", bytes))) << Messages();
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("File odd.ddt ends inside sample frame 3"), std::string::npos);
}

TEST_F(DdtTest, NamesAndGainsByVersion)
{
    struct Case {
        int version, channels;
        // A gain of 0 or 255 marks a channel that was not recorded. The others keep their position
        // as their number: 10, 0, 20, 255, 30, 0, 40 leaves positions 1, 3, 5 and 7, which matches
        // the 4 channels. In the last case three gains remain for 2 channels, so the list is
        // dropped and the channels are numbered in sequence.
        std::vector<uint8_t> gains;
        std::vector<std::string> names;
        // The full range divided by twice the gain times 2048. A channel gain of 10 with 5000 mV
        // gives 5000 / (20 * 2048), about 0.122, and without channel gains the divisor is 2 *
        // 2048.
        std::vector<double> factors;
    } cases[] = {
        // Before 102 the header gain for all; before 103 5000 mV.
        {101, 4, {}, {"Ch01", "Ch02", "Ch03", "Ch04"}, {5000.0 / (2 * 2048), 5000.0 / (2 * 2048), 5000.0 / (2 * 2048), 5000.0 / (2 * 2048)}},
        // Gains of channels 1, 3, 5 and 7 for a file of 4 channels.
        {102, 4, {10, 0, 20, 255, 30, 0, 40}, {"Ch01", "Ch03", "Ch05", "Ch07"},
         {5000.0 / (20 * 2048), 5000.0 / (40 * 2048), 5000.0 / (60 * 2048), 5000.0 / (80 * 2048)}},
        // A list that does not match the number of channels is not used.
        {103, 2, {10, 0, 20, 0, 30}, {"Ch01", "Ch02"}, {7000.0 / (2 * 2048), 7000.0 / (2 * 2048)}},
    };
    for (const Case& c : cases) {
        DdtTestFile f;
        f.version = c.version;
        f.channels = c.channels;
        f.channelGains = c.gains;
        // Written into the files of all the versions here, but it shows up in the factors of
        // version 103 alone. The 5000 expected for 101 and 102 proves that the field is not used
        // there.
        f.maxMagnitude = 7000;
        f.samples.assign(static_cast<size_t>(c.channels) * 2, 1);
        auto doc = Read(f, "v" + std::to_string(c.version) + ".ddt");
        ASSERT_TRUE(doc) << Messages();
        EXPECT_EQ(Names(doc->m_Continuous), c.names) << c.version;
        for (size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_DOUBLE_EQ(doc->m_Continuous[i]->m_ADFactor, c.factors[i]) << c.version << " " << i;
    }
}

TEST_F(DdtTest, DamagedHeadersAreRefused)
{
    struct Case {
        // Spoils one header field of an otherwise good file, so the message can be traced to that
        // field.
        std::function<void(DdtTestFile&)> change;
        const char* message;
    } cases[] = {
        {[](DdtTestFile& f) { f.channels = 0; }, "Unable to import file: invalid number of channels (0) in the file header"},
        {[](DdtTestFile& f) { f.channels = -3; }, "Unable to import file: invalid number of channels (-3) in the file header"},
        {[](DdtTestFile& f) { f.channels = 1 << 30; },
         "Unable to import file: invalid number of channels (1073741824) in the file header"},
        {[](DdtTestFile& f) { f.dataOffset = 100; }, "Unable to import file: invalid data offset (100) in the file header"},
        {[](DdtTestFile& f) { f.dataOffset = 1 << 30; },
         "Unable to import file: invalid data offset (1073741824) in the file header"},
        {[](DdtTestFile& f) { f.frequency = 0.0; }, "Unable to import file: invalid sampling frequency in the file header"},
        {[](DdtTestFile& f) { f.frequency = -5.0; }, "Unable to import file: invalid sampling frequency in the file header"},
    };
    int i = 0;
    for (const Case& c : cases) {
        DdtTestFile f;
        f.samples = {1, 2, 3, 4};
        c.change(f);
        // The file itself is always a header and four samples.
        DdtTestFile plain = f;
        // The file is built with the normal offset and the wanted one is then patched into the
        // header at byte 4. That way an offset such as 1 << 30 changes the header alone and not
        // the layout or size of the file.
        plain.dataOffset = 432;
        CBinaryFileBuilder b = plain.Build();
        b.Patch<int32_t>(4, f.dataOffset);
        EXPECT_EQ(Open(Write("d" + std::to_string(i++) + ".ddt", b)), nullptr) << c.message;
        EXPECT_EQ(LastMessage(), c.message);
    }
    // One byte less than the 432 bytes of the header.
    EXPECT_EQ(Open(Write("short.ddt", std::string(431, 'x'))), nullptr);
    EXPECT_EQ(LastMessage(), "Unable to read doc header");
    // Set after the other cases because it stays in force for later reads in this test. With no
    // memory to spare, the 1,200,000 bytes of samples are refused before a document is made.
    m_Memory.m_AvailableMB = -100;
    DdtTestFile f;
    f.samples.assign(600000, 1);
    EXPECT_EQ(Read(f, "big.ddt"), nullptr);
    EXPECT_EQ(LastMessage(), "File is too big to fit into RAM.");
}

TEST_F(DdtTest, ThePlexonImportCommandReadsDdtFilesToo)
{
    DdtTestFile f;
    f.samples = {5, 6};
    // The 5 is the code of the import command. The command covers more than one format, and the
    // .ddt extension decides that the DDT reader gets the file.
    auto doc = Open(Write("x.ddt", f.Build()), 5);
    ASSERT_TRUE(doc) << Messages();
    EXPECT_EQ(doc->m_Continuous.size(), 2u);
}

TEST_F(DdtTest, ManyChunksAndTheProgress)
{
    DdtTestFile f;
    f.channels = 2;
    // 150000 frames of two 2-byte values are 600000 bytes. The second channel holds the negated
    // values of the first, so a channel mix-up or a frame lost between two reads shows in the
    // values checked late in the file.
    for (int i = 0; i < 150000; ++i) {
        f.samples.push_back(static_cast<int16_t>(i));
        f.samples.push_back(static_cast<int16_t>(-i));
    }
    auto doc = Read(f);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_EQ(doc->m_Continuous[0]->m_Samples.size(), 150000u);
    // The counter wraps in 16 bits: 140000 is stored as 140000 - 131072 = 8928. The expected value
    // goes through the same cast.
    EXPECT_EQ(doc->m_Continuous[0]->m_Samples[140000], static_cast<int16_t>(140000));
    EXPECT_EQ(doc->m_Continuous[1]->m_Samples[149999], static_cast<int16_t>(-149999));
    EXPECT_TRUE(m_App.HasCall("begin 0 100 Reading File..."));
}

} // namespace
