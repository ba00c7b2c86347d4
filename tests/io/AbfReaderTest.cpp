// Axon ABF files: the two public recordings, files built from the layout,
// and the reader's handling of what the library reports.
#include "io/import/AbfReader.h"
#include "document/ReaderKind.h"
#include "tests/io/ImportTestUtil.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

// A path that cannot be opened gives an empty vector, not an error. The tests that index into the
// result first assert that the reader opened the same path.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The low byte comes first. The two bytes are joined as an int, and the cast brings back the sign:
// FF FF is 65535 and becomes -1. The offset is not checked, so offset + 1 must lie inside the
// vector.
int16_t Int16At(const std::vector<uint8_t>& b, size_t offset)
{
    return static_cast<int16_t>(b[offset] | (b[offset + 1] << 8));
}

// An ABF 1.x file: episodic, the given sampling sequence and map, one
// synch entry per episode. Versions before 1.6 have a 2048-byte header and
// no telegraph fields; the samples then begin at block 4.
struct Abf1File {
    float version = 1.83f;
    // Must be a multiple of 512, since Build derives the first data block from it: 6144 gives
    // block 12, 2048 gives block 4. Only exactly 6144 gets the telegraph fields.
    int headerBytes = 6144;
    int16_t telegraphEnable = 0; // every channel
    float telegraphGain = 1.0f;
    // Written to the header as it stands and not derived from the sequence, so a test that changes
    // one sets the other too, unless it wants a header that is refused.
    int channels = 1;
    float intervalUs = 50.0f; // between two samples of the sequence
    // Physical channels in the order they are sampled. Build marks the unused entries up to 16
    // with -1.
    std::vector<int16_t> sequence = {0};
    // Indexed by physical channel and gives the logical number, which is the one that appears in
    // names such as Channel_03. The default maps each channel to itself.
    std::vector<int16_t> ptol = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<float> instrumentScale = std::vector<float>(16, 1.0f);
    // One inner vector per episode, its values taking turns through the channels in sequence
    // order.
    std::vector<std::vector<int16_t>> episodes; // multiplexed samples
    float synchUnitUs = 1000.0f;
    // May be shorter than the episodes: those without an entry start at 0.
    std::vector<int32_t> starts; // synch units

    // The header is laid down as zeros first and its fields are then patched at fixed offsets.
    // Samples, padding and the synch array are appended after it in that order, so their positions
    // agree with the block numbers in the header.
    CBinaryFileBuilder Build() const
    {
        CBinaryFileBuilder b;
        b.Bytes("ABF ").Zeros(static_cast<size_t>(headerBytes) - 4);
        int32_t total = 0;
        for (const auto& e : episodes)
            total += static_cast<int32_t>(e.size());
        const int32_t dataBlock = headerBytes / 512;
        b.Patch<float>(4, version);
        b.Patch<int16_t>(8, 5);
        // Counts the samples of all channels together, not per channel.
        b.Patch<int32_t>(10, total);
        b.Patch<int32_t>(16, static_cast<int32_t>(episodes.size()));
        b.Patch<int32_t>(40, dataBlock);
        // The synch array starts on the first block after the samples, their bytes rounded up to
        // whole blocks. Three samples are 6 bytes and take one block, so with a 6144-byte header
        // the array is at block 12 + 1 = 13.
        b.Patch<int32_t>(92, dataBlock + (total * 2 + 511) / 512);
        b.Patch<int32_t>(96, static_cast<int32_t>(episodes.size()));
        b.Patch<int16_t>(120, static_cast<int16_t>(channels));
        b.Patch<float>(122, intervalUs);
        b.Patch<float>(130, synchUnitUs);
        // Taken from the first episode and counted over all channels. The synch entries below
        // carry each episode's own length.
        b.Patch<int32_t>(138, episodes.empty() ? 0 : static_cast<int32_t>(episodes[0].size()));
        // With the resolution in the next field, this range gives 10 / 32768 per sample step
        // before any gain or instrument scale.
        b.Patch<float>(244, 10.0f);
        b.Patch<int32_t>(252, 32768);
        // The header tables have 16 entries whatever the channel count. The sampling sequence is
        // filled by position, the scale and gain tables by physical channel.
        for (int p = 0; p < 16; ++p) {
            b.Patch<int16_t>(378 + 2 * static_cast<size_t>(p), ptol[static_cast<size_t>(p)]);
            b.Patch<int16_t>(410 + 2 * static_cast<size_t>(p), p < static_cast<int>(sequence.size()) ? sequence[static_cast<size_t>(p)] : -1);
            b.Patch<float>(730 + 4 * static_cast<size_t>(p), 1.0f);
            b.Patch<float>(922 + 4 * static_cast<size_t>(p), instrumentScale[static_cast<size_t>(p)]);
            b.Patch<float>(1050 + 4 * static_cast<size_t>(p), 1.0f);
            // In a file with a 2048-byte header these offsets lie beyond the header, where samples
            // are stored, so nothing may be patched there.
            if (headerBytes == 6144) {
                b.Patch<int16_t>(4512 + 2 * static_cast<size_t>(p), telegraphEnable);
                b.Patch<float>(4576 + 4 * static_cast<size_t>(p), telegraphGain);
            }
        }
        for (const auto& e : episodes)
            for (int16_t s : e)
                b.Int16(s);
        // Has to use the same rounding as the synch block number in the header, or the array would
        // not be where the header points.
        b.PadTo(static_cast<size_t>((dataBlock + (total * 2 + 511) / 512) * 512));
        // Each entry is 8 bytes: the start in synch units, then the episode's length in samples
        // over all channels.
        for (size_t e = 0; e < episodes.size(); ++e)
            b.Int32(e < starts.size() ? starts[e] : 0).Int32(static_cast<int32_t>(episodes[e].size()));
        return b;
    }
};

class AbfReaderTest : public ImportTest {
protected:
    static std::string Sample(const char* name) { return std::string(QEL_TEST_DATA_DIR) + "/abf/" + name; }
};

TEST_F(AbfReaderTest, Abf1RecordingOfFourChannels)
{
    const std::string path = Sample("pclamp11_4ch_abf1.abf");
    auto doc = Open(path);
    ASSERT_TRUE(doc) << Messages();
    // Four channels 12.5 us apart make 50 us between two samples of one channel, hence 20000 ticks
    // a second.
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 20000.0);
    ASSERT_EQ(doc->m_Continuous.size(), 4u);
    // The samples are compared with the raw file, so the test does not depend on the reader's own
    // unpacking. Sample 1 of channel 2, for example, is at 6144 + 2 * (1 * 4 + 2) = 6156.
    const std::vector<uint8_t> bytes = FileBytes(path);
    for (int c = 0; c < 4; ++c) {
        const CPar* v = Find(doc->m_Continuous, FormatString("Channel_%02d", c));
        ASSERT_TRUE(v) << c;
        EXPECT_DOUBLE_EQ(v->m_Y, 20000.0);
        EXPECT_NEAR(v->m_ADFactor, 10.0 / 32768.0, 1e-12);
        // Ten sweeps of 4000 samples joined in one array, with one timestamp per sweep.
        ASSERT_EQ(v->m_Samples.size(), 40000u);
        ASSERT_EQ(v->m_Timestamps.size(), 10u);
        // Sweeps of 0.2 s one after another: ticks 0, 4000, 8000 ..., each
        // channel 12.5 us (a quarter tick) after the one before it.
        for (size_t e = 0; e < 10; ++e)
            EXPECT_NEAR(v->m_Timestamps[e], 4000.0 * static_cast<double>(e) + 0.25 * c, 0.75) << c << " " << e;
        // Samples as the file interleaves them after its 6144-byte header.
        for (size_t j : {size_t{0}, size_t{1}, size_t{3999}, size_t{4000}, size_t{39999}})
            EXPECT_EQ(v->m_Samples[j], Int16At(bytes, 6144 + 2 * (j * 4 + static_cast<size_t>(c)))) << c << " " << j;
    }
}

TEST_F(AbfReaderTest, Abf2EpisodicRecording)
{
    const std::string path = Sample("File_axon_7.abf");
    auto doc = Open(path, ReaderKind::Abf);
    ASSERT_TRUE(doc) << Messages();
    ASSERT_EQ(doc->m_Continuous.size(), 1u);
    const CPar* v = doc->m_Continuous[0];
    EXPECT_EQ(v->m_Name, "Channel_01");
    // With a single channel the sampling interval of 2480 us is also the tick, about 403.2 ticks a
    // second.
    EXPECT_NEAR(doc->m_TimestampFrequency, 1e6 / 2480.0, 1e-9);
    ASSERT_EQ(v->m_Timestamps.size(), 12u);
    EXPECT_EQ(v->m_Samples.size(), 12u * 1615u);
    // Sweep starts from the synch array: 16,940,681 units of 62 us.
    EXPECT_EQ(v->m_Timestamps[0], doc->SecondsToTicks(16940681 * 62e-6));
    // The file holds 32-bit floats (pA): kept as 16-bit samples whose
    // factor maps the largest magnitude to 32767.
    const std::vector<uint8_t> bytes = FileBytes(path);
    float largest = 0.0f;
    // 12 sweeps of 1615 values. They are copied from block 9, byte 4608, straight into floats,
    // which needs a little-endian host.
    std::vector<float> values(19380);
    std::memcpy(values.data(), bytes.data() + 9 * 512, values.size() * 4);
    for (float x : values)
        largest = std::max(largest, std::fabs(x));
    EXPECT_NEAR(v->m_ADFactor, largest / 32767.0, 1e-9);
    // The first and last value of the file and the two on either side of the first sweep boundary,
    // where a slip in joining sweeps would show. Rounding to 16 bits may cost up to one step of
    // the factor.
    for (size_t j : {size_t{0}, size_t{1614}, size_t{1615}, size_t{19379}})
        EXPECT_NEAR(v->RawToMV(v->m_Samples[j]), values[j], v->m_ADFactor) << j;
}

TEST_F(AbfReaderTest, SequenceOrderNamesAndNegativeFactors)
{
    Abf1File f;
    f.channels = 3;
    // The interval is between neighbours in the sequence, so three channels at 50 / 3 us give each
    // channel a sample every 50 us.
    f.intervalUs = 50.0f / 3.0f;
    // Read together with the map below: physical 2, 0, 1 become logical 3, 1, 2, so the first
    // sample of each group belongs to Channel_03 and the second to Channel_01.
    f.sequence = {2, 0, 1};
    f.ptol[0] = 1;
    f.ptol[1] = 2;
    f.ptol[2] = 3;
    f.instrumentScale[0] = -1.0f; // physical 0: a negative factor
    // Two groups of three. Channel_01 gets -32768 and 21; negating the first would give 32768, one
    // more than an int16_t can hold, which is why 32767 is expected.
    f.episodes = {{10, -32768, 30, 11, 21, 31}};
    auto doc = Open(Write("seq.abf", f.Build()));
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 20000.0);
    ASSERT_EQ(doc->m_Continuous.size(), 3u);
    const CPar* c3 = Find(doc->m_Continuous, "Channel_03");
    const CPar* c1 = Find(doc->m_Continuous, "Channel_01");
    ASSERT_TRUE(c3 && c1);
    EXPECT_EQ(c3->m_Samples, (std::vector<int16_t>{10, 11}));
    // Negated, -32768 saturating, and a positive factor: values keep their sign.
    EXPECT_EQ(c1->m_Samples, (std::vector<int16_t>{32767, -21}));
    EXPECT_GT(c1->m_ADFactor, 0.0);

    // One more than the 16 entries of the header tables. The rest of the file stays as it was, so
    // the refusal comes from the channel count.
    f.channels = 17;
    EXPECT_FALSE(Open(Write("many.abf", f.Build())));
    EXPECT_NE(LastMessage().find("ABF_EINVALIDCHANNEL"), std::string::npos) << Messages();
}

TEST_F(AbfReaderTest, EveryAbf1LayoutIsScaledByItsOwnFields)
{
    // Samples that, read as header fields at 4512 and 4576, would switch a
    // telegraph on with a gain of about 1e-38.
    std::vector<int16_t> samples(1400);
    // Even samples hold 1 to 5 and odd ones 0x0080, so an even-odd pair read as a float is
    // 0x0080000k, close to the smallest normal float. The 2800 bytes reach from 2048 to 4848 and
    // so cover both offsets.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i % 2 == 0 ? 0x0001 + static_cast<int>(i % 5) : 0x0080);
    const double plain = 10.0 / 32768.0 / 0.5; // range / resolution / instrument scale
    // The telegraph gain divides the factor only where the layout has the fields and the enable
    // flag is set: a gain of 4 gives plain / 4, while 50 with the flag at 0 leaves plain.
    struct Case {
        float version;
        int headerBytes;
        int16_t telegraphEnable;
        float telegraphGain;
        double factor;
    } cases[] = {
        {1.3f, 2048, 0, 1.0f, plain},
        {1.5f, 2048, 0, 1.0f, plain},
        {1.6f, 6144, 1, 4.0f, plain / 4.0},
        {1.83f, 6144, 1, 2.0f, plain / 2.0},
        {1.83f, 6144, 0, 50.0f, plain}, // a gain that is not switched on
    };
    for (const Case& c : cases) {
        Abf1File f;
        f.version = c.version;
        f.headerBytes = c.headerBytes;
        f.telegraphEnable = c.telegraphEnable;
        f.telegraphGain = c.telegraphGain;
        f.instrumentScale[0] = 0.5f;
        f.episodes = {samples};
        auto doc = Open(Write("layout.abf", f.Build()));
        ASSERT_TRUE(doc) << c.version << " " << Messages();
        ASSERT_EQ(doc->m_Continuous.size(), 1u);
        const CPar* v = doc->m_Continuous[0];
        EXPECT_NEAR(v->m_ADFactor, c.factor, 1e-12) << c.version << " " << c.headerBytes;
        // Gains and scales go into the factor alone; the stored samples stay as they are in the
        // file.
        EXPECT_EQ(v->m_Samples, samples) << c.version;
    }
}

TEST_F(AbfReaderTest, DamagedFilesAreRefused)
{
    Abf1File f;
    f.episodes = {{1, 2, 3}};
    CBinaryFileBuilder truncated = f.Build();
    const std::string head = "Unable to open ABF file:\n\nABF_ReadOpen function reported error\ncode = 1006, error = "
                             "ABF_EREADDATA\n\nThe file is shorter than its header says: ";
    const std::string tail = "\nIt may have been cut short while it was copied or recorded.";
    // The whole header and one of the three samples. The full size of 6664 is 12 header blocks and
    // one data block, 6656 bytes, plus one 8-byte synch entry.
    std::string bytes = truncated.Str().substr(0, 6144 + 2);
    EXPECT_FALSE(Open(Write("cut.abf", bytes)));
    EXPECT_EQ(LastMessage(), head + "its header describes 6664 bytes, the file has only 6146." + tail);
    EXPECT_FALSE(Open(Write("tiny.abf", std::string("ABF 1234"))));
    EXPECT_EQ(LastMessage(), head + "its header describes 1178 bytes, the file has only 8." + tail);
    // The cut falls inside the header but after the block numbers and counts near its start, so
    // the same full size of 6664 is still reported.
    EXPECT_FALSE(Open(Write("header.abf", truncated.Str().substr(0, 3000))));
    EXPECT_EQ(LastMessage(), head + "its header describes 6664 bytes, the file has only 3000." + tail);
    // This file is complete, so it passes the length check and is refused for its interval alone.
    f.intervalUs = 0.0f;
    EXPECT_FALSE(Open(Write("nointerval.abf", f.Build())));
    EXPECT_EQ(LastMessage(), "Unable to open ABF file: invalid ADCSampleInterval");
}

// A library that reports what the test says, for the reader's own rules.
class FakeAbfLibrary : public IAbfLibrary {
public:
    // Sets just the fields these tests depend on, and returns 1 for success as the other calls do.
    // The file handle 3 is arbitrary, since no method here looks at it.
    int ReadOpen(const std::string&, int* file, AbfHeaderRecord& header, uint32_t*, uint32_t* episodes,
                 int*) override
    {
        header.SetInt16(AbfHeaderRecord::kNumChannels, 2);
        header.SetFloat(AbfHeaderRecord::kSampleInterval, 100.0f);
        header.SetInt16(AbfHeaderRecord::kSamplingSeq, 0);
        // Table entries are two bytes wide, so + 2 addresses the second one. Entry 0 of the map is
        // not set, and the test expects it to read as 0, giving Channel_00.
        header.SetInt16(AbfHeaderRecord::kSamplingSeq + 2, 1);
        header.SetInt16(AbfHeaderRecord::kPtoLMap + 2, 1);
        *episodes = m_Episodes;
        *file = 3;
        return 1;
    }
    int HasOverlappedData(int, int* overlapped, int*) override
    {
        *overlapped = 0;
        return 1;
    }
    // The shift is expected to come out unchanged as the channel's m_MVOffset of 1.0.
    void GetADCtoUUFactors(const AbfHeaderRecord&, int, float* factor, float* shift) override
    {
        *factor = 0.5f;
        *shift = 1.0f;
    }
    // Counted per channel: two samples for each of two channels match the four that MultiplexRead
    // delivers.
    int GetNumSamples(int, const AbfHeaderRecord&, uint32_t, uint32_t* samples, int*) override
    {
        *samples = 2;
        return 1;
    }
    int GetStartTime(int, const AbfHeaderRecord&, int channel, uint32_t, double* ms, int* error) override
    {
        // The second channel fails with 1018, which the problem line must show as
        // ABF_ENOSYNCHPRESENT. The first succeeds at 10 ms.
        if (channel == 1) {
            *error = 1018;
            return 0;
        }
        *ms = 10.0;
        return 1;
    }
    // The values equal their positions, so a mix-up of channels is visible: the first channel gets
    // 0 and 2, the second 1 and 3. The buffer must have room for four.
    int MultiplexRead(int, const AbfHeaderRecord&, uint32_t, int16_t* buffer, uint32_t* read, int*) override
    {
        for (int i = 0; i < 4; ++i)
            buffer[i] = static_cast<int16_t>(i);
        *read = 4;
        return 1;
    }
    // Counts the calls instead of setting a flag, so that both a missing and a second close would
    // fail the test.
    void Close(int, int*) override { ++m_Closed; }
    uint32_t m_Episodes = 1;
    int m_Closed = 0;
};

TEST_F(AbfReaderTest, AMissingStartTimeIsAProblemLineNotAFailure)
{
    FakeAbfLibrary library;
    CQelDoc doc;
    ASSERT_EQ(ImportAbf(doc, "x.abf", library), 1);
    EXPECT_EQ(library.m_Closed, 1);
    const CPar* first = Find(doc.m_Continuous, "Channel_00");
    const CPar* second = Find(doc.m_Continuous, "Channel_01");
    ASSERT_TRUE(first && second);
    // At 100 us a tick, the reported 10 ms are 100 ticks. The channel without a start time still
    // gets a timestamp and its samples.
    EXPECT_EQ(first->m_Timestamps, (std::vector<int32_t>{100}));
    EXPECT_EQ(second->m_Timestamps, (std::vector<int32_t>{101}));
    EXPECT_EQ(second->m_Samples, (std::vector<int16_t>{1, 3}));
    EXPECT_DOUBLE_EQ(second->m_MVOffset, 1.0);
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_NE(m_Host.m_DataErrors[0].find("Unable to retrieve episode start time for variable Channel_01 (error = "
                                          "ABF_ENOSYNCHPRESENT)"),
              std::string::npos)
        << m_Host.m_DataErrors[0];

    // A recording without episodes is still a success: the channels are created and stay empty.
    library.m_Episodes = 0;
    CQelDoc empty;
    ASSERT_EQ(ImportAbf(empty, "x.abf", library), 1);
    EXPECT_TRUE(Find(empty.m_Continuous, "Channel_00")->m_Samples.empty());
}

TEST_F(AbfReaderTest, ErrorNames)
{
    // 1001 and 1037 are the ends of the range of named codes. The loop below takes the codes just
    // outside it, 1000 and 1038, and two gaps within it, 1007 and 1024.
    EXPECT_EQ(AbfErrorName(1001), "ABF_EUNKNOWNFILETYPE");
    EXPECT_EQ(AbfErrorName(1037), "ABF_EWRITEMATHCHANNEL");
    EXPECT_EQ(AbfErrorName(1025), "ABF_NODOSFILEHANDLES");
    for (int code : {1007, 1024, 1000, 1038, -1, 0})
        EXPECT_EQ(AbfErrorName(code), "Unknown Error") << code;
}

// README names the sample recordings a newcomer can open: each is there,
// under the licence README names, and reads.
TEST_F(AbfReaderTest, TheRecordingsReadmeNamesAreRead)
{
    std::ifstream file(std::string(QEL_TEST_DATA_DIR) + "/../../README.md");
    ASSERT_TRUE(file) << "README.md beside the sources";
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    EXPECT_NE(readme.find("tests/data/abf/LICENSE"), std::string::npos);
    std::ifstream licence(std::string(QEL_TEST_DATA_DIR) + "/abf/LICENSE");
    std::string first;
    std::getline(licence, first);
    EXPECT_EQ(first, "MIT License");
    // The group captures the bare file name, which is what Sample expects.
    const std::regex named("tests/data/abf/([A-Za-z0-9_]+\\.abf)");
    int read = 0;
    // The iterator refers to the text and the pattern without copying them, so both must be named
    // variables that outlive the loop.
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), named); it != std::sregex_iterator(); ++it) {
        SCOPED_TRACE((*it)[1].str());
        auto doc = Open(Sample((*it)[1].str().c_str()), ReaderKind::Abf);
        ASSERT_TRUE(doc) << Messages();
        EXPECT_FALSE(doc->m_Continuous.empty());
        ++read;
    }
    // Without this count the test would pass on a README in which the pattern matches nothing.
    EXPECT_GT(read, 0) << "README names no recording";
}

} // namespace
