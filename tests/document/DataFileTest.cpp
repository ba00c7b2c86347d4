// The .qel layout: headers, blocks, versions, round trips and damaged files.
// Hand-made files are built byte by byte at the layout's offsets, so they do
// not depend on the writer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "QelFileBytes.h"
#include "document/DataFile.h"
#include "document/Par.h"

namespace {

// Copies the bytes instead of casting the pointer, because some fields are not aligned: the double
// at offset 140 of a variable header is not on an 8-byte boundary. The offset is not checked, so
// tests assert the size or know the layout before they call it.
template <class T> T At(const Bytes& b, size_t offset)
{
    T v;
    std::memcpy(&v, b.data() + offset, sizeof(T));
    return v;
}

// Reads up to the first zero byte, so it suits the zero-padded text fields. A field without a
// closing zero runs on into the bytes that follow it.
std::string TextAt(const Bytes& b, size_t offset) { return std::string(reinterpret_cast<const char*>(b.data() + offset)); }

struct Read {
    QelFileContents contents;
    std::vector<std::string> notices;
};

Read ReadBytes(const Bytes& bytes)
{
    Read r;
    CDataFileReader reader;
    // The callback must be set before Read, since notices are handed over while the file is being
    // read. It holds a reference to the local r, which is fine as long as the reader does not
    // outlive this function.
    reader.m_OnNotice = [&r](const std::string& s) { r.notices.push_back(s); };
    CQelMemorySource source(bytes.data(), bytes.size());
    reader.Read(source, r.contents);
    return r;
}

// The message of the failure of reading these bytes; "" when they read.
std::string ReadFailure(const Bytes& bytes, CDataFileError::Kind* kind = nullptr)
{
    // Only CDataFileError is turned into a message; any other exception escapes and fails the
    // test. kind is written on failure alone, so after a good read it still holds what the caller
    // put there.
    try {
        ReadBytes(bytes);
    } catch (const CDataFileError& e) {
        if (kind)
            *kind = e.m_Kind;
        return e.what();
    }
    return "";
}

// A document's seven lists, owning their variables.
struct Lists {
    // Indexed by the QELVAR_ kind. The pointers are owned here and deleted in the destructor, so a
    // variable taken from a reader's result must be released there first, or it would be deleted
    // twice.
    std::array<std::vector<CPar*>, kQelKindCount> v;
    ~Lists()
    {
        for (auto& list : v)
            for (CPar* p : list)
                delete p;
    }
    // Takes ownership and returns the same pointer, so that a test can go on setting fields of the
    // variable it has just added.
    CPar* Add(int kind, CPar* var)
    {
        v[static_cast<size_t>(kind)].push_back(var);
        return var;
    }
    // The result points at the vectors in v and copies none of them. It must not outlive this
    // object, and variables added later are seen through it. Its ticks run from 0 to 120000, which
    // is 3 seconds at 40000 ticks per second.
    QelWriteSource Source(const std::string& comment = "A comment")
    {
        QelWriteSource s;
        s.m_Comment = comment;
        s.m_TimestampFrequency = 40000.0;
        s.m_StartTick = 0;
        s.m_EndTick = 120000;
        for (size_t k = 0; k < v.size(); ++k)
            s.m_Lists[k] = &v[k];
        return s;
    }
};

// Writes into memory. The predicted size is the writer's own figure and not the length of the
// sink, so a test can compare the two.
Bytes Write(const QelWriteSource& source, int64_t* predicted = nullptr)
{
    CDataFileWriter writer(source);
    CQelMemorySink sink;
    writer.Write(sink);
    if (predicted)
        *predicted = writer.GetFileSize();
    return sink.m_Bytes;
}

// Serves for neurons, events and the base of markers alike: the kind in the file follows from the
// list the variable is added to, not from the variable made here.
CPar* Neuron(const char* name, std::vector<int32_t> ts)
{
    auto* v = new CPar(name, 40000.0, 0);
    v->m_Timestamps = std::move(ts);
    return v;
}

// Starts go to m_Timestamps and ends to m_Ends, matched by index. The lengths are not compared
// here, which lets a test build an unequal pair for the writer to refuse.
CPar* Intervals(const char* name, std::vector<int32_t> starts, std::vector<int32_t> ends)
{
    auto* v = new CPar(name, PAR_INTERVALS);
    v->m_Value = 40000.0;
    v->m_Timestamps = std::move(starts);
    v->m_Ends = std::move(ends);
    return v;
}

// Each field becomes a sub-variable whose m_Strings should hold one value per timestamp. Nothing
// enforces that here, so a test can make a field that is too short.
CPar* Marker(const char* name, std::vector<int32_t> ts, std::vector<std::pair<const char*, std::vector<std::string>>> fields)
{
    CPar* m = Neuron(name, std::move(ts));
    for (auto& [fieldName, values] : fields) {
        auto* f = new CPar(fieldName, 0, 0.0, 1.0, 0);
        f->m_Strings = values;
        m->m_SubValues.push_back(f);
    }
    return m;
}

// In memory m_Ends holds the index of each fragment's first sample, followed by the total number
// of samples. Fragment i thus covers m_Ends[i] up to, but not including, m_Ends[i + 1]. Starts {0,
// 3} with five samples become {0, 3, 5}: three samples, then two.
CPar* Continuous(const char* name, std::vector<int32_t> fragTs, std::vector<int32_t> fragStarts,
                 std::vector<int16_t> samples, double mvOffset = 0.0)
{
    auto* v = new CPar(name, PAR_CONTINUOUS);
    v->m_Value = 40000.0;
    v->m_Y = 1000.0;
    v->m_ADFactor = 0.01;
    v->m_MVOffset = mvOffset;
    v->m_Timestamps = std::move(fragTs);
    v->m_Ends = std::move(fragStarts);
    v->m_Samples = std::move(samples);
    // Has to follow the move into m_Samples, because it takes the count from there; the samples
    // parameter is no longer usable for it.
    v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size()));
    return v;
}

CPar* Waveforms(const char* name, std::vector<int32_t> ts, int ppw, double mvOffset = 0.0)
{
    auto* v = new CPar(name, PAR_WAVEFORMS);
    v->m_Value = 40000.0;
    v->m_Y = 25000.0;
    v->m_ADFactor = 0.002;
    v->m_MVOffset = mvOffset;
    v->m_PointsPerWave = ppw;
    v->m_Channel = 3;
    v->m_Unit = 2;
    v->m_Timestamps = std::move(ts);
    // Fills ppw samples for each timestamp, one wave after another. The values differ, so a
    // misplaced or swapped sample shows up: 3 waves of 4 points run from -500 to 11 * 37 - 500 =
    // -93. The index is unsigned, so the subtraction wraps for small i and the cast to 16 bits
    // brings the negative value back.
    for (size_t i = 0; i < v->m_Timestamps.size() * static_cast<size_t>(ppw); ++i)
        v->m_Samples.push_back(static_cast<int16_t>(i * 37 - 500));
    return v;
}

// One variable of every kind.
void FillAllKinds(Lists& l)
{
    // The values are picked for their edges: samples at both 16-bit limits, an empty marker value,
    // a negative vector entry and a waveform offset of 0.25, which alone pushes the file to
    // version 105.
    CPar* n = l.Add(QELVAR_NEURON, Neuron("sig001a", {10, 200, 3000}));
    n->m_Channel = 1;
    n->m_Unit = 1;
    n->m_X = 12.5;
    n->m_Y = 99.0;
    l.Add(QELVAR_EVENT, Neuron("Event001", {50}));
    l.Add(QELVAR_INTERVAL, Intervals("AllFile", {0}, {120000}));
    l.Add(QELVAR_WAVEFORM, Waveforms("sig001a_wf", {10, 200, 3000}, 4, 0.25));
    auto* pop = l.Add(QELVAR_POPVECTOR, new CPar("Pop1", PAR_POPVECTOR));
    pop->m_Values = {0.5, -1.25};
    l.Add(QELVAR_CONTINUOUS, Continuous("AD01", {100, 5000}, {0, 3}, {1, -2, 3, 32767, -32768}));
    l.Add(QELVAR_MARKER, Marker("Strobed", {7, 8}, {{"Field1", {"abc", ""}}, {"Second", {"x", "yz"}}}));
}

// The sizes can be added up by hand: 544 bytes of file header and two variable headers of 208 end
// at 960. Three timestamps take 12 bytes, up to 972, and one interval start and one end take 8, up
// to 980.
TEST(DataFileTest, WorkedExampleNeuronAndAllFile)
{
    Lists l;
    l.Add(QELVAR_NEURON, Neuron("sig001a", {100, 200, 300}));
    l.Add(QELVAR_INTERVAL, Intervals("AllFile", {0}, {40000}));
    int64_t predicted = 0;
    Bytes b = Write(l.Source(), &predicted);
    ASSERT_EQ(b.size(), 980u);
    EXPECT_EQ(predicted, 980);
    EXPECT_EQ(At<int32_t>(b, 4), 101);
    EXPECT_EQ(At<int32_t>(b, 280), 2);
    // Offset 72 of a variable header holds the position of its data, counted from the start of the
    // file. The second header begins at 544 + 208 = 752.
    EXPECT_EQ(At<int32_t>(b, 544 + 72), 960);
    EXPECT_EQ(At<int32_t>(b, 752 + 72), 972);
    EXPECT_EQ(At<int32_t>(b, 960), 100);
    EXPECT_EQ(At<int32_t>(b, 968), 300);
    EXPECT_EQ(At<int32_t>(b, 972), 0);
    EXPECT_EQ(At<int32_t>(b, 976), 40000);
}

// The fuzzer's seeds come from an independent encoder (make_qel_corpus.py):
// they all read, and the writer reproduces the one in the writer's version.
TEST(DataFileTest, SeedFilesAgreeWithTheWriter)
{
    const std::filesystem::path dir = std::filesystem::path(QEL_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "qel";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(ReadFailure(bytes), "") << entry.path();
        ++files;
        // The other seeds only have to read. The byte comparison below makes sense just for a file
        // in the version that the writer picks for the same contents.
        if (entry.path().filename() != "worked_example_v101.qel")
            continue;
        Read r = ReadBytes(bytes);
        Lists l;
        // Ownership moves from the reader's result to l, which leaves null pointers in r.contents;
        // only its header is used from here on.
        for (int k = 0; k < kQelKindCount; ++k)
            for (auto& p : r.contents.m_Vars[static_cast<size_t>(k)])
                l.Add(k, p.release());
        // The comment and the end tick come from the file, while the frequency of 40000 and the
        // start tick of 0 are those of Source. The bytes can match only if the seed has these too.
        QelWriteSource source = l.Source(r.contents.m_Header.m_Comment);
        source.m_EndTick = r.contents.m_Header.m_EndTick;
        EXPECT_EQ(Write(source), bytes);
    }
    // Without this count an empty directory would let the test pass without reading anything.
    EXPECT_GE(files, 6);
}

TEST(DataFileTest, HeaderFieldsSitAtTheirOffsets)
{
    Lists l;
    l.Add(QELVAR_WAVEFORM, Waveforms("wf", {1, 2}, 3, 0.5));
    l.Add(QELVAR_CONTINUOUS, Continuous("cont", {9}, {0}, {4, 5}));
    l.Add(QELVAR_MARKER, Marker("mk", {4}, {{"F", {"abc"}}}));
    // The comment field runs from 8 to 263. Of the 300 characters 255 are kept, which leaves the
    // last byte for the closing zero.
    Bytes b = Write(l.Source(std::string(300, 'c')));

    // The four magic bytes have no closing zero, so TextAt runs on into the version number, whose
    // low byte 105 is a printable character. The substr cuts that off.
    EXPECT_EQ(TextAt(b, 0).substr(0, 4), "QEL1");
    EXPECT_EQ(At<int32_t>(b, 4), 105);
    EXPECT_EQ(TextAt(b, 8), std::string(255, 'c')); // at most 255 characters
    EXPECT_EQ(At<double>(b, 264), 40000.0);
    EXPECT_EQ(At<int32_t>(b, 272), 0);
    EXPECT_EQ(At<int32_t>(b, 276), 120000);
    EXPECT_EQ(At<int32_t>(b, 280), 3);
    // The rest of the file header must be zeros, not leftover memory, or equal documents would not
    // give equal files.
    for (size_t i = 284; i < 544; ++i)
        ASSERT_EQ(b[i], 0) << i;

    // Three headers of 208 bytes follow the file header, so the data begins at 544 + 3 * 208 =
    // 1168, the offset expected of the first variable.
    const size_t wf = 544, cont = 752, mk = 960;
    EXPECT_EQ(At<int32_t>(b, wf + 0), 3);
    EXPECT_EQ(At<int32_t>(b, wf + 4), 101);
    EXPECT_EQ(TextAt(b, wf + 8), "wf");
    EXPECT_EQ(At<int32_t>(b, wf + 72), 1168);
    EXPECT_EQ(At<int32_t>(b, wf + 76), 2);
    EXPECT_EQ(At<int32_t>(b, wf + 80), 3);
    EXPECT_EQ(At<int32_t>(b, wf + 84), 2);
    EXPECT_EQ(At<double>(b, wf + 112), 25000.0);
    EXPECT_EQ(At<double>(b, wf + 120), 0.002);
    EXPECT_EQ(At<int32_t>(b, wf + 128), 3);
    EXPECT_EQ(At<double>(b, wf + 140), 0.5);

    EXPECT_EQ(At<int32_t>(b, cont + 0), 5);
    EXPECT_EQ(At<int32_t>(b, cont + 4), 100);
    // The waveform block holds two 4-byte timestamps and 2 * 3 samples of 2 bytes: 8 + 12 = 20.
    // The formula counts each timestamp as two 16-bit units beside the three points, and the
    // continuous data starts at 1188.
    EXPECT_EQ(At<int32_t>(b, cont + 72), 1168 + 2 * 2 * (3 + 2));
    EXPECT_EQ(At<int32_t>(b, cont + 76), 1);
    EXPECT_EQ(At<int32_t>(b, cont + 80), 0); // no channel for continuous
    // Offset 128 is shared: for waveforms it holds the points per wave, for continuous variables
    // the total number of samples, while offset 76 counts the fragments.
    EXPECT_EQ(At<int32_t>(b, cont + 128), 2);

    EXPECT_EQ(At<int32_t>(b, mk + 0), 6);
    EXPECT_EQ(At<int32_t>(b, mk + 4), 100);
    EXPECT_EQ(At<int32_t>(b, mk + 132), 1);
    // The longest value, "abc", plus its closing zero. Offset 132 before it holds the number of
    // fields.
    EXPECT_EQ(At<int32_t>(b, mk + 136), 4);
    for (size_t h : {wf, cont, mk}) {
        for (size_t i = 88; i < 96; ++i)
            ASSERT_EQ(b[h + i], 0);
        for (size_t i = 148; i < 208; ++i)
            ASSERT_EQ(b[h + i], 0);
    }
}

// An offset on waveforms or continuous data calls for 105 whatever else is there. Otherwise
// markers give 103, or 104 when continuous data goes with them, and the rest stays at 101. The
// step from 103 to 104 matters to the reader, which takes continuous samples as floats in 103 and
// as 16-bit integers in 104.
TEST(DataFileTest, VersionFollowsTheContents)
{
    struct Case {
        const char* what;
        bool markers, continuous, waveformOffset, continuousOffset;
        int32_t version;
    } cases[] = {
        {"nothing", false, false, false, false, 101},
        {"continuous only", false, true, false, false, 101},
        {"markers", true, false, false, false, 103},
        {"markers and continuous", true, true, false, false, 104},
        {"waveform offset", false, false, true, false, 105},
        {"markers and waveform offset", true, false, true, false, 105},
        {"markers, continuous with offset", true, true, false, true, 105},
    };
    for (const Case& c : cases) {
        Lists l;
        l.Add(QELVAR_NEURON, Neuron("n", {1}));
        if (c.markers)
            l.Add(QELVAR_MARKER, Marker("m", {1}, {{"f", {"v"}}}));
        // The offset is negative here, so a test for values above zero in the writer would not be
        // enough to pass the last case.
        if (c.continuous || c.continuousOffset)
            l.Add(QELVAR_CONTINUOUS, Continuous("c", {0}, {0}, {1}, c.continuousOffset ? -0.1 : 0.0));
        // Each case has a waveform variable, with an offset of 0 unless the case asks for one,
        // which shows that waveforms by themselves do not raise the version.
        l.Add(QELVAR_WAVEFORM, Waveforms("w", {1}, 2, c.waveformOffset ? 0.5 : 0.0));
        EXPECT_EQ(CDataFileWriter::ChooseVersion(l.Source()), c.version) << c.what;
        Bytes b = Write(l.Source());
        EXPECT_EQ(At<int32_t>(b, 4), c.version) << c.what;
    }
}

// One width serves all fields of a marker: "abc" sets it to 4, and the one-letter values of field
// B are padded to it. The block is 8 bytes of timestamps and then, for each field, a 64-byte name
// and 2 * 4 bytes of values, so field B starts 72 bytes after field A.
TEST(DataFileTest, MarkerValuesUseTheLongestValuePlusOne)
{
    Lists l;
    CPar* m = l.Add(QELVAR_MARKER, Marker("m", {1, 2}, {{"A", {"abc", ""}}, {"B", {"x", "y"}}}));
    Bytes b = Write(l.Source());
    EXPECT_EQ(At<int32_t>(b, 544 + 136), 4);
    // The length ends up in the document's own variable, not only in the file; Marker does not set
    // it.
    EXPECT_EQ(m->m_MaxLength, 4);
    const size_t data = 752;
    ASSERT_EQ(b.size(), data + 8 + 2 * (64 + 2 * 4));
    EXPECT_EQ(TextAt(b, data + 8), "A");
    EXPECT_EQ(TextAt(b, data + 8 + 64), "abc");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(b[data + 8 + 64 + 4 + i], 0); // the empty value
    EXPECT_EQ(TextAt(b, data + 8 + 72), "B");

    // With no values at all the length is still 1, the room for a closing zero, and not 0.
    Lists empty;
    empty.Add(QELVAR_MARKER, Marker("m", {}, {}));
    EXPECT_EQ(At<int32_t>(Write(empty.Source()), 544 + 136), 1);
}

TEST(DataFileTest, EveryKindSurvivesARoundTripByteForByte)
{
    Lists l;
    FillAllKinds(l);
    int64_t predicted = 0;
    Bytes first = Write(l.Source(), &predicted);
    EXPECT_EQ(predicted, static_cast<int64_t>(first.size()));
    // The estimate is a double, so it can also express sizes that a 32-bit offset cannot reach.
    EXPECT_EQ(CDataFileWriter::EstimateSize(l.Source()), static_cast<double>(first.size()));

    Read r = ReadBytes(first);
    const QelFileContents& c = r.contents;
    EXPECT_EQ(c.m_Header.m_Version, 105);
    EXPECT_EQ(c.m_Header.m_Comment, "A comment");
    EXPECT_EQ(c.m_Header.m_EndTick, 120000);
    for (int k = 0; k < kQelKindCount; ++k)
        ASSERT_EQ(c.m_Vars[static_cast<size_t>(k)].size(), 1u) << k;

    const CPar& n = *c.m_Vars[QELVAR_NEURON][0];
    EXPECT_EQ(n.m_Type, PAR_TIMESTAMPS);
    EXPECT_EQ(n.m_Timestamps, (std::vector<int32_t>{10, 200, 3000}));
    EXPECT_EQ(n.m_Channel, 1);
    EXPECT_EQ(n.m_X, 12.5);
    EXPECT_EQ(n.m_Y, 99.0);
    EXPECT_EQ(n.m_Value, 40000.0);
    // The reader keeps the position of the data from the header in the variable.
    EXPECT_EQ(n.m_FileOffset, At<int32_t>(first, 544 + 72));
    const CPar& iv = *c.m_Vars[QELVAR_INTERVAL][0];
    EXPECT_EQ(iv.m_Type, PAR_INTERVALS);
    EXPECT_EQ(iv.m_Ends, std::vector<int32_t>{120000});
    const CPar& w = *c.m_Vars[QELVAR_WAVEFORM][0];
    EXPECT_EQ(w.m_Type, PAR_WAVEFORMS);
    EXPECT_EQ(w.m_PointsPerWave, 4);
    EXPECT_EQ(w.m_Samples, l.v[QELVAR_WAVEFORM][0]->m_Samples);
    EXPECT_EQ(w.m_MVOffset, 0.25);
    EXPECT_EQ(w.m_Unit, 2);
    EXPECT_EQ(c.m_Vars[QELVAR_POPVECTOR][0]->m_Values, (std::vector<double>{0.5, -1.25}));
    const CPar& ct = *c.m_Vars[QELVAR_CONTINUOUS][0];
    EXPECT_EQ(ct.m_Type, PAR_CONTINUOUS);
    // The file stores just the starts 0 and 3; the reader adds the sample count 5 to restore the
    // form used in memory.
    EXPECT_EQ(ct.m_Ends, (std::vector<int32_t>{0, 3, 5}));
    EXPECT_EQ(ct.m_Samples, (std::vector<int16_t>{1, -2, 3, 32767, -32768}));
    EXPECT_EQ(ct.m_Y, 1000.0);
    const CPar& m = *c.m_Vars[QELVAR_MARKER][0];
    ASSERT_EQ(m.m_SubValues.size(), 2u);
    EXPECT_EQ(m.m_MaxLength, 4);
    EXPECT_EQ(m.m_SubValues[0]->m_Name, "Field1");
    EXPECT_EQ(m.m_SubValues[0]->m_Strings, (std::vector<std::string>{"abc", ""}));
    EXPECT_EQ(m.m_SubValues[1]->m_Strings, (std::vector<std::string>{"x", "yz"}));

    // Writing what was read and comparing all the bytes also catches a stored field that the
    // reader drops and that has no expectation above. The variables now belong to again, so c
    // holds null pointers after this loop.
    Lists again;
    for (int k = 0; k < kQelKindCount; ++k) {
        for (auto& p : r.contents.m_Vars[static_cast<size_t>(k)])
            again.Add(k, p.release());
    }
    EXPECT_EQ(Write(again.Source()), first);
}

TEST(DataFileTest, EveryVersionReads)
{
    // A neuron with channel and unit, a continuous variable and a marker,
    // in the form of each version.
    for (int32_t version = 100; version <= 105; ++version) {
        // Continuous samples are stored as 32-bit floats in these two versions and as 16-bit
        // integers in the others.
        const bool floats = version == 102 || version == 103;
        const int32_t hv = version == 100 ? 100 : 101;
        FileBytes f(version, 3);
        size_t n = f.Var(0, QELVAR_NEURON, hv, "n1", 0, 2);
        f.Put<int32_t>(n + 80, 4);
        f.Put<int32_t>(n + 84, 1);
        f.Put<double>(n + 96, 150.0);
        f.Put<double>(n + 104, 100.0);
        // The offset is filled in just before the data is appended, while End() is still the place
        // where that data will start.
        f.Put<int32_t>(n + 72, f.End());
        f.Append<int32_t>({11, 22});
        size_t c = f.Var(1, QELVAR_CONTINUOUS, 100, "c1", f.End(), 1);
        f.Put<double>(c + 112, 500.0);
        f.Put<double>(c + 120, 0.5);
        f.Put<int32_t>(c + 128, 4);
        f.Put<double>(c + 140, version == 105 ? 2.5 : 0.0);
        // One fragment: its timestamp 100, then its start index 0. The samples follow directly.
        f.Append<int32_t>({100, 0});
        // Both branches must read as the same four numbers. From the floats, -1.7 becomes -1,
        // 40000 becomes 32767, -40000 becomes -32768 and NaN becomes 0. NaN needs care of its own,
        // since comparisons against the limits are false for it.
        if (floats)
            f.Append<float>({-1.7f, 40000.0f, -40000.0f, NAN});
        else
            f.Append<int16_t>({-1, 32767, -32768, 0});
        size_t m = f.Var(2, QELVAR_MARKER, 100, "m1", f.End(), 1);
        f.Put<int32_t>(m + 132, 1);
        f.Put<int32_t>(m + 136, 3);
        f.Append<int32_t>({33});
        // A field name takes 64 bytes padded with zeros. The value "ok" with its zero fills
        // exactly the length of 3 set in the header.
        Bytes field(64, 0);
        std::memcpy(field.data(), "Fld", 3);
        f.b.insert(f.b.end(), field.begin(), field.end());
        f.b.insert(f.b.end(), {'o', 'k', 0});

        Read r = ReadBytes(f.b);
        const QelFileContents& got = r.contents;
        SCOPED_TRACE(version);
        EXPECT_EQ(got.m_Header.m_Version, version);
        EXPECT_EQ(got.m_Header.m_Comment, "comment");
        EXPECT_EQ(got.m_Header.m_StartTick, 5);
        ASSERT_EQ(got.m_Vars[QELVAR_NEURON].size(), 1u);
        const CPar& neuron = *got.m_Vars[QELVAR_NEURON][0];
        EXPECT_EQ(neuron.m_Timestamps, (std::vector<int32_t>{11, 22}));
        // The channel 4 is in the bytes for each version, but with version 100 in both the file
        // and the variable header it is not taken over.
        EXPECT_EQ(neuron.m_Channel, version == 100 ? 0 : 4);
        // The stored position is 150 and 100: the first comes back as 0, the second is kept.
        EXPECT_EQ(neuron.m_X, 0.0);
        EXPECT_EQ(neuron.m_Y, 100.0);
        const CPar& cont = *got.m_Vars[QELVAR_CONTINUOUS][0];
        // Floats truncate towards zero and saturate to 16 bits.
        EXPECT_EQ(cont.m_Samples, (std::vector<int16_t>{-1, 32767, -32768, 0}));
        EXPECT_EQ(cont.m_Ends, (std::vector<int32_t>{0, 4}));
        EXPECT_EQ(cont.m_MVOffset, version == 105 ? 2.5 : 0.0);
        // Version 102 drops the markers with one notice and no failure, and the variables of other
        // kinds are still read.
        if (version == 102) {
            EXPECT_TRUE(got.m_Vars[QELVAR_MARKER].empty());
            ASSERT_EQ(r.notices.size(), 1u);
            EXPECT_EQ(r.notices[0], "This is a beta file version. Markers will be ignored.");
        } else {
            EXPECT_TRUE(r.notices.empty());
            ASSERT_EQ(got.m_Vars[QELVAR_MARKER].size(), 1u);
            const CPar& mk = *got.m_Vars[QELVAR_MARKER][0];
            ASSERT_EQ(mk.m_SubValues.size(), 1u);
            EXPECT_EQ(mk.m_SubValues[0]->m_Name, "Fld");
            EXPECT_EQ(mk.m_SubValues[0]->m_Strings, std::vector<std::string>{"ok"});
        }
    }
}

TEST(DataFileTest, RefusalsCarryTheirMessages)
{
    CDataFileError::Kind kind{};
    // One byte less than the 544 of the file header.
    EXPECT_EQ(ReadFailure(Bytes(543, 0), &kind), "Unable to read data file header.");
    EXPECT_EQ(kind, CDataFileError::Kind::Refused);

    FileBytes wrongMagic(101, 0);
    wrongMagic.b[3] = '2';
    ReadFailure(wrongMagic.b, &kind);
    EXPECT_EQ(kind, CDataFileError::Kind::NotQelFile);

    // The nearest versions on either side of the accepted range, 100 to 105.
    for (int32_t version : {99, 106}) {
        EXPECT_EQ(ReadFailure(FileBytes(version, 0).b),
                  "File version (" + std::to_string(version)
                      + ") is not supported by this version of Velmora.\nPlease check Velmora web site for updates.");
    }

    // There is room for two variable headers, but the count says three, so the third would start
    // at 960, where the file ends.
    FileBytes missingHeader(101, 2);
    missingHeader.Put<int32_t>(280, 3);
    EXPECT_EQ(ReadFailure(missingHeader.b), "Unable to read variable header.");
    FileBytes negative(101, 0);
    negative.Put<int32_t>(280, -1);
    EXPECT_EQ(ReadFailure(negative.b), "Unable to read variable header.");
}

TEST(DataFileTest, DamagedFilesAreErrorsNotZeros)
{
    struct Case {
        const char* what;
        std::function<void(FileBytes&, size_t)> damage;
    } cases[] = {
        {"negative count", [](FileBytes& f, size_t h) { f.Put<int32_t>(h + 76, -5); }},
        {"huge count", [](FileBytes& f, size_t h) { f.Put<int32_t>(h + 76, 0x7FFFFFFF); }},
        {"offset past the end", [](FileBytes& f, size_t h) { f.Put<int32_t>(h + 72, 1 << 30); }},
        {"offset inside the headers", [](FileBytes& f, size_t h) { f.Put<int32_t>(h + 72, 100); }},
        {"negative offset", [](FileBytes& f, size_t h) { f.Put<int32_t>(h + 72, -8); }},
        {"second variable on the same data", [](FileBytes& f, size_t) { f.Var(1, QELVAR_EVENT, 100, "e", 752 + 208, 3); }},
    };
    // Each case damages a fresh copy of one good file: a neuron with 12 bytes of data at 960 and
    // an event without data at 972, the end of the file. The last case points the event at 752 +
    // 208 = 960, so both variables claim the same bytes.
    for (const Case& c : cases) {
        FileBytes f(101, 2);
        size_t h = f.Var(0, QELVAR_NEURON, 101, "n", 960, 3);
        f.Var(1, QELVAR_EVENT, 100, "e", 972, 0);
        f.Append<int32_t>({1, 2, 3});
        // The undamaged file has to read first; otherwise the failure below could have some other
        // cause. It also shows that an empty variable may point at the very end of the file.
        ASSERT_EQ(ReadFailure(f.b), "") << c.what;
        c.damage(f, h);
        CDataFileError::Kind kind{};
        EXPECT_NE(ReadFailure(f.b, &kind), "") << c.what;
        EXPECT_EQ(kind, CDataFileError::Kind::Damaged) << c.what;
    }

    // NaN is in the list because it compares false with everything, so a check for "zero or less"
    // alone would let it through.
    for (double frequency : {0.0, -40000.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        CDataFileError::Kind kind{};
        EXPECT_NE(ReadFailure(FileBytes(101, 0, frequency).b, &kind), "") << frequency;
        EXPECT_EQ(kind, CDataFileError::Kind::Damaged);
    }

    // Counts whose product overflows are refused before any allocation.
    FileBytes wf(101, 1);
    // 2^30 waves of 2^30 points make 2^60 samples, which comes out as 0 in 32-bit arithmetic. A
    // size computed that way would look small enough to fit the file.
    size_t h = wf.Var(0, QELVAR_WAVEFORM, 101, "w", 752, 0x40000000);
    wf.Put<int32_t>(h + 128, 0x40000000);
    EXPECT_NE(ReadFailure(wf.b), "");
    FileBytes mk(103, 1);
    h = mk.Var(0, QELVAR_MARKER, 100, "m", 752, 0x7FFFFFFF);
    mk.Put<int32_t>(h + 132, 0x7FFFFFFF);
    // Three factors of nearly 2^31 make about 2^93, too much even for 64 bits, so each
    // multiplication needs its own check.
    mk.Put<int32_t>(h + 136, 0x7FFFFFFF);
    EXPECT_NE(ReadFailure(mk.b), "");
    // A value length without values asks for nothing.
    FileBytes noFields(103, 1);
    h = noFields.Var(0, QELVAR_MARKER, 100, "m", 752, 1);
    // The length counts only when multiplied by the values there are. With no fields the block is
    // just the one timestamp, 4 bytes, and the file is complete.
    noFields.Put<int32_t>(h + 136, 0x7FFFFFFF);
    noFields.Append<int32_t>({5});
    EXPECT_EQ(ReadFailure(noFields.b), "");
}

TEST(DataFileTest, ContinuousFragmentsMustLieInsideTheSamples)
{
    // With four samples, a start of 5 lies past the end, 3 followed by 1 runs backwards, and -1
    // lies before the first sample. The block has its full size in each case, so only the starts
    // can cause the failure.
    for (std::vector<int32_t> starts : {std::vector<int32_t>{0, 5}, {3, 1}, {-1, 0}}) {
        FileBytes f(104, 1);
        size_t h = f.Var(0, QELVAR_CONTINUOUS, 100, "c", 752, 2);
        f.Put<int32_t>(h + 128, 4);
        f.Append<int32_t>({10, 20});
        f.Append<int32_t>({starts[0], starts[1]});
        f.Append<int16_t>({1, 2, 3, 4});
        EXPECT_NE(ReadFailure(f.b), "") << starts[0] << "," << starts[1];
    }
}

TEST(DataFileTest, EveryTruncationIsAnError)
{
    Lists l;
    FillAllKinds(l);
    Bytes full = Write(l.Source());
    ASSERT_EQ(ReadFailure(full), "");
    // Tries each shorter length, from the empty file to one byte missing. This also means the
    // writer may add nothing after the last block: without such padding the shortened file would
    // still read.
    for (size_t size = 0; size < full.size(); ++size) {
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_NE(ReadFailure(cut), "") << "prefix of " << size << " bytes";
    }
}

TEST(DataFileTest, WriterRefusesBrokenVariables)
{
    auto refusal = [](Lists& l) {
        try {
            // Constructing the writer is enough to get the refusal, so a broken variable is found
            // before a sink is involved.
            CDataFileWriter writer(l.Source());
        } catch (const CDataFileError& e) {
            EXPECT_EQ(e.m_Kind, CDataFileError::Kind::Refused);
            return std::string(e.what());
        }
        return std::string();
    };
    Lists intervals;
    intervals.Add(QELVAR_INTERVAL, Intervals("iv", {1, 5}, {3}));
    EXPECT_EQ(refusal(intervals), "Unable to save file: variable 'iv' has different numbers of interval starts and ends.");
    Lists waves;
    // Two waves of three points need six samples; dropping one leaves five.
    waves.Add(QELVAR_WAVEFORM, Waveforms("w", {1, 2}, 3))->m_Samples.pop_back();
    EXPECT_NE(refusal(waves), "");
    Lists markers;
    markers.Add(QELVAR_MARKER, Marker("m", {1, 2}, {{"f", {"only one"}}}));
    EXPECT_NE(refusal(markers), "");
    Lists cont;
    // The second fragment would start at sample 9 of 2.
    cont.Add(QELVAR_CONTINUOUS, Continuous("c", {1, 2}, {0, 9}, {1, 2}));
    EXPECT_NE(refusal(cont), "");
}

TEST(DataFileTest, OffsetsBeyondTwoGigabytesAreRefused)
{
    // 65536 values of one field with one 32 KB value: a 2 GB block that
    // takes little memory. The variable after it cannot be placed.
    Lists l;
    std::vector<int32_t> ts(65536);
    for (size_t i = 0; i < ts.size(); ++i)
        ts[i] = static_cast<int32_t>(i);
    std::vector<std::string> values(ts.size());
    values[0] = std::string(32768, 'v');
    l.Add(QELVAR_MARKER, Marker("big", ts, {{"f", values}}));
    // An offset only has to reach the start of a block. This one starts at 752, so the marker is
    // accepted alone although its data ends past 2^31 - 1.
    EXPECT_NO_THROW(CDataFileWriter{l.Source()});
    l.Add(QELVAR_MARKER, Marker("after", {1}, {{"f", {"x"}}}));
    try {
        CDataFileWriter writer(l.Source());
        FAIL() << "no refusal";
    } catch (const CDataFileError& e) {
        EXPECT_EQ(e.m_Kind, CDataFileError::Kind::Refused);
        // The message names the variable that cannot be placed, not the large one before it.
        EXPECT_NE(std::string(e.what()).find("'after'"), std::string::npos);
    }
    // The estimate still tells the size such a file would take.
    const double big = 4.0 * 65536 + 64 + 65536.0 * 32769;
    EXPECT_EQ(CDataFileWriter::EstimateSize(l.Source()), 544 + 2 * 208 + big + (4 + 64 + 2));
}

TEST(DataFileTest, LegacyTextIsDecodedAndLongNamesAreCut)
{
    FileBytes f(101, 1);
    f.Var(0, QELVAR_EVENT, 100, "caf\xe9", 752, 0);
    Read r = ReadBytes(f.b);
    // Byte E9 is the Windows-1252 form of the letter that UTF-8 writes as C3 A9; names are UTF-8
    // in memory.
    EXPECT_EQ(r.contents.m_Vars[QELVAR_EVENT][0]->m_Name, "caf\xc3\xa9");

    Lists l;
    // 62 ASCII characters and one more: a Windows-1252 letter takes one
    // byte and fits; a letter stored as UTF-8 would not fit whole and goes.
    l.Add(QELVAR_EVENT, Neuron((std::string(62, 'a') + "\xc3\xa9").c_str(), {}));
    // This Greek letter has no Windows-1252 code. Its two UTF-8 bytes after 62 others would fill
    // all 64 bytes of the name field and leave no room for the closing zero.
    l.Add(QELVAR_EVENT, Neuron((std::string(62, 'a') + "\xce\xa9").c_str(), {}));
    Bytes b = Write(l.Source());
    EXPECT_EQ(TextAt(b, 544 + 8), std::string(62, 'a') + "\xe9");
    EXPECT_EQ(TextAt(b, 544 + 208 + 8), std::string(62, 'a'));
}

TEST(DataFileTest, SafeSaveReplacesOnlyOnCommit)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(QEL_TEST_OUTPUT_DIR) / "safesave";
    // Files left by an earlier run would upset the counts of directory entries below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path target = dir / "old.qel";
    { std::ofstream(target) << "old contents"; }
    ::chmod(target.c_str(), 0640);

    {
        CQelSafeFileSink sink(target.string());
        ASSERT_TRUE(sink.Open());
        sink.Write("new", 3);
        // Not committed: the old file stays and the new one goes.
    }
    auto contents = [&target]() {
        std::ifstream in(target);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents(), "old contents");
    // One entry means that the uncommitted sink removed its own file when it was destroyed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    CQelSafeFileSink sink(target.string());
    ASSERT_TRUE(sink.Open());
    sink.Write("new", 3);
    sink.Commit();
    EXPECT_EQ(contents(), "new");
    // The new file takes over the 0640 of the one it replaces, and not the default mode of a newly
    // created file.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The sink is still alive here, so it is Commit, not the destructor, that has to leave nothing
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A directory that does not exist makes Open return false; it does not throw.
    CQelSafeFileSink nowhere((dir / "missing" / "x.qel").string());
    EXPECT_FALSE(nowhere.Open());

    // A read-only file is not replaced, and nothing is left beside it.
    ::chmod(target.c_str(), 0444);
    // The directory can still be written to, so the refusal depends on the file's own mode, 0444.
    CQelSafeFileSink readOnly(target.string());
    EXPECT_FALSE(readOnly.Open());
    EXPECT_EQ(contents(), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(DataFileTest, SavePaths)
{
    EXPECT_TRUE(HasQelExtension("/d/x.Qel"));
    EXPECT_TRUE(HasQelExtension("/d/x.QEL"));
    EXPECT_FALSE(HasQelExtension("/d/x.qel.bak"));
    // A bare name without a dot has no extension, even when it spells one.
    EXPECT_FALSE(HasQelExtension("qel"));
    EXPECT_EQ(MakeQelSavePath("/d/x.qel"), "/d/x.qel");
    EXPECT_EQ(MakeQelSavePath("/d/x.plx"), "/d/x.qel");
    // The dot belongs to the directory, so the extension must be looked for after the last slash;
    // otherwise the path would be cut to "/d.qel".
    EXPECT_EQ(MakeQelSavePath("/d.v2/x"), "/d.v2/x.qel");
    EXPECT_EQ(MakeSaveAsName("rec.xyz"), "rec.qel");
    // Only the part after the last dot is replaced.
    EXPECT_EQ(MakeSaveAsName("a.b.plx"), "a.b.qel");
    EXPECT_EQ(MakeSaveAsName("Untitled"), "Untitled.qel");
}

} // namespace
