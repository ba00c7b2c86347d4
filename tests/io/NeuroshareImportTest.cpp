// Import through a Neuroshare library: a library of our own (built with the
// tests) serves events, neural, analog and segment entities from memory;
// the name of the data file chooses its failures.
#include "document/ReaderKind.h"
#include "io/import/neuroshare/NeuroshareImport.h"
#include "tests/io/ImportTestUtil.h"

#include <cmath>

namespace {

// Runs NEV imports by way of a Neuroshare library and checks the document, or the message, that
// comes out. The constructor points the options at the test library; Import then writes a few
// bytes under the requested name and opens them, so that the library can pick its behaviour by the
// name. A test that changes m_Options has to do so before it calls Import. Expected times go
// through Tick, which turns seconds into ticks of the library's clock. The last test needs neither
// file nor document and checks NeuroshareScale alone.
class NeuroshareImportTest : public ImportTest {
protected:
    NeuroshareImportTest()
    {
        m_Options.m_Nev.m_UseNeuroshare = 1;
        m_Options.m_Nev.m_NeuroshareLibrary = QEL_FAKE_NEUROSHARE;
    }
    // Opens a data file of the name through File > Import Data > NEV.
    std::unique_ptr<CQelDoc> Import(const std::string& name) { return Open(Write(name, "data"), ReaderKind::Nev); }

    static constexpr double kFrequency = 1.0 / 0.00003333;
    // Rounds to the nearest tick instead of cutting off: 0.5 s is 15001.50015 ticks and gives
    // 15002. The rate lies slightly above 30,000, so a whole second is 30003 ticks.
    static int32_t Tick(double seconds) { return static_cast<int32_t>(std::round(seconds * kFrequency)); }
};

TEST_F(NeuroshareImportTest, AllFourEntityKinds)
{
    auto doc = Import("rec.nev");
    ASSERT_TRUE(doc) << Messages();
    EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, kFrequency);

    CPar* stim = Find(doc->m_Markers, "Stim");
    ASSERT_TRUE(stim);
    EXPECT_EQ(stim->m_Timestamps, (std::vector<int32_t>{Tick(0.5), Tick(1.0)}));
    ASSERT_EQ(stim->m_SubValues.size(), 1u);
    // The name is cut to 31 characters, which ends it in the middle of the word "description".
    EXPECT_EQ(stim->m_SubValues[0]->m_Name,
              std::string("Stimulus code with a description longer than thirty-one characters").substr(0, 31));
    // Numeric event values become text padded with zeros to five digits, while the text events of
    // Note below keep their own length.
    EXPECT_EQ(stim->m_SubValues[0]->m_Strings, (std::vector<std::string>{"00007", "00300"}));
    CPar* note = Find(doc->m_Markers, "Note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->m_SubValues[0]->m_Strings, (std::vector<std::string>{"hello", "end"}));

    // Unit identifier 5: bits 0 and 2, each neuron with every timestamp.
    const std::vector<int32_t> spikes = {Tick(0.1), Tick(0.2), Tick(0.3)};
    for (const char* name : {"elec1_p_u0", "elec1_p_u2"}) {
        ASSERT_TRUE(Find(doc->m_Neurons, name)) << name;
        EXPECT_EQ(Find(doc->m_Neurons, name)->m_Timestamps, spikes);
    }
    // Bit 1 is clear in 5 (binary 101), so this unit gets no neuron at all, not an empty one.
    EXPECT_FALSE(Find(doc->m_Neurons, "elec1_p_u1"));
    ASSERT_TRUE(Find(doc->m_Neurons, "elec2_q"));

    CPar* ain1 = Find(doc->m_Continuous, "ain1");
    ASSERT_TRUE(ain1);
    EXPECT_DOUBLE_EQ(ain1->m_ADFactor, 0.1);
    EXPECT_DOUBLE_EQ(ain1->m_Y, 1000.0);
    // 1000 values at 1000 Hz from tick 0 last one second, but the next value comes at 2 s (tick
    // 60006), so the gap opens a second fragment.
    EXPECT_EQ(ain1->m_Timestamps, (std::vector<int32_t>{0, Tick(2.0)}));
    // Offsets into the samples with the total as the last entry, one more than there are
    // timestamps: fragment k holds the samples from m_Ends[k] up to m_Ends[k + 1].
    EXPECT_EQ(ain1->m_Ends, (std::vector<int32_t>{0, 1000, 1500}));
    ASSERT_EQ(ain1->m_Samples.size(), 1500u);
    // Both ends of each fragment are looked at, so a sample lost or doubled at the join would
    // show.
    for (uint32_t i : {0u, 1u, 999u, 1000u, 1499u}) {
        // For i = 1 the value is -3.2767 + 6.5534 * 0.037 = -3.0342242 V; divided by 0.0001 V this
        // is -30342.242, stored as -30342.
        const double value = -3.2767 + 6.5534 * ((i * 37) % 1000) / 1000.0;
        EXPECT_EQ(ain1->m_Samples[i], static_cast<int16_t>(std::trunc(value / 0.0001))) << i;
    }
    EXPECT_DOUBLE_EQ(Find(doc->m_Continuous, "ain2")->m_ADFactor, 0.00025);

    // Segments of a fixed 48 samples: waveforms per source and unit slot.
    for (const char* name : {"seg1_a_wf", "seg1_a_u0_wf", "seg1_a_u1_wf", "seg1_a_u2_wf", "seg1_b_wf", "seg1_b_u2_wf"}) {
        CPar* w = Find(doc->m_Waveforms, name);
        ASSERT_TRUE(w) << name;
        EXPECT_EQ(w->m_PointsPerWave, 48);
        EXPECT_EQ(w->m_Samples.size(), 48u * w->m_Timestamps.size());
    }
    EXPECT_FALSE(Find(doc->m_Waveforms, "seg1_a_u3_wf"));
    CPar* a = Find(doc->m_Waveforms, "seg1_a_wf");
    EXPECT_EQ(a->m_Timestamps, (std::vector<int32_t>{Tick(1.0)}));
    EXPECT_EQ(a->m_Samples[5], 5 * 10 - 200);
    EXPECT_EQ(Find(doc->m_Waveforms, "seg1_a_u2_wf")->m_Timestamps, (std::vector<int32_t>{Tick(1.2)}));
    // A segment source also yields its timestamps as a neuron, named with _ts in place of _wf.
    EXPECT_TRUE(Find(doc->m_Neurons, "seg1_a_u1_ts"));
    EXPECT_TRUE(Find(doc->m_Neurons, "seg1_b_ts"));
    // Source b spans a million microvolts each side: the wide coding, whose
    // samples still give back the values.
    CPar* b = Find(doc->m_Waveforms, "seg1_b_wf");
    for (int k : {0, 10, 47}) {
        // Sample times factor plus offset gives millivolts. For k = 10 the source holds -600,000
        // microvolts, so -600 mV is expected, give or take one coding step.
        const double mv = b->m_Samples[static_cast<size_t>(k)] * b->m_ADFactor + b->m_MVOffset;
        EXPECT_NEAR(mv, (-1000000.0 + 40000.0 * k) * 0.001, b->m_ADFactor) << k;
    }
}

TEST_F(NeuroshareImportTest, SegmentsOfVaryingLengthAreContinuous)
{
    auto doc = Import("varseg.nev");
    ASSERT_TRUE(doc) << Messages();
    CPar* v = Find(doc->m_Continuous, "seg1_a_u0_wf");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->m_Ends, (std::vector<int32_t>{0, 10}));
    EXPECT_DOUBLE_EQ(v->m_Y, 30000.0);
    EXPECT_TRUE(Find(doc->m_Continuous, "seg1_a_wf"));
    // A waveform variable has one number of points for all its waves, so none may remain once the
    // lengths vary.
    EXPECT_TRUE(doc->m_Waveforms.empty());
}

TEST_F(NeuroshareImportTest, ContiguousCountsBeyondTheRequestAreClamped)
{
    auto doc = Import("overclaim.nev");
    ASSERT_TRUE(doc) << Messages();
    // The library claims 1000 values more than it wrote: the run ends with
    // the values that remain, never past them.
    CPar* v = Find(doc->m_Continuous, "ain1");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->m_Ends, (std::vector<int32_t>{0, 1500}));
    EXPECT_EQ(v->m_Samples.size(), 1500u);
}

TEST_F(NeuroshareImportTest, OptionsLeaveEntityKindsOut)
{
    m_Options.m_Nev.m_ImpSegmentEntities = 0;
    m_Options.m_Nev.m_ImpContEntities = 2; // on only when exactly 1
    m_Options.m_Nev.m_ImportNeuronalEntities = 0;
    auto doc = Import("rec.nev");
    ASSERT_TRUE(doc) << Messages();
    EXPECT_TRUE(doc->m_Waveforms.empty());
    EXPECT_TRUE(doc->m_Continuous.empty());
    EXPECT_FALSE(Find(doc->m_Neurons, "elec2_q"));
    // Markers still arrive, which shows that the import ran and that the lists above are empty
    // because of the options.
    EXPECT_TRUE(Find(doc->m_Markers, "Stim"));
}

TEST_F(NeuroshareImportTest, FailuresOfTheLibraryStopTheImport)
{
    struct Case {
        const char* file;
        std::string message;
    };
    for (const Case& c : {
             Case{"failopen.nev", "Unable to open data file using Neuroshare DLL.\nFunction: nsOpenFile, result = -1, "
                                  "error message:\nthe file is locked"},
             Case{"badres.nev", "File timestamp resolution (0.000000) is invalid. A positive value is "
                                "expected.\n\nUnable to load the file"},
             Case{"throw.nev", std::string("Unable to open data file using the following Neuroshare DLL:\n") +
                                   QEL_FAKE_NEUROSHARE +
                                   "\n\nThe DLL generated an exception while executing function ns_GetEventData\n\n"
                                   "Please save all your work and restart Velmora"},
             Case{"shortseg.nev", "Error when getting segment data using Neuroshare DLL. Incorrect number of samples "
                                  "returned.\nEntity 'seg1', segment 3, number of samples 9"},
         }) {
        // Each case starts with no messages, so that it is judged by its own and not by one left
        // from the case before.
        m_App.m_Messages.clear();
        EXPECT_FALSE(Import(c.file)) << c.file;
        EXPECT_EQ(LastMessage(), c.message) << c.file;
    }
}

TEST_F(NeuroshareImportTest, LibraryMissingAFunctionIsRefused)
{
    m_Options.m_Nev.m_NeuroshareLibrary = QEL_FAKE_NEUROSHARE_PARTIAL;
    EXPECT_FALSE(Import("rec.nev"));
    EXPECT_EQ(LastMessage(), "Unable to find 'ns_GetTimeByIndex' function in the Neuroshare DLL");

    CQelDoc doc;
    const std::string notALibrary = Write("fake.so", "not a library");
    // Calls the importer directly, where 0 means failure. The file given as library exists but
    // cannot be loaded.
    EXPECT_EQ(ImportNeuroshare(doc, notALibrary, PathOf("rec.nev"), 1, 1, CNeuroshareOptions()), 0);
    EXPECT_EQ(LastMessage(), "Unable to load library '" + notALibrary + "'");
}

// Factors are millivolts per sample step: volts multiply the resolution by 1000, microvolts divide
// it by 1000. Where the range needs more steps than 16 bits hold, it is spread over 65,536 codes
// instead: 0 to 65536 mV at 0.5 mV would take 131,072 steps, so the factor becomes 1.0 and the
// offset the middle of the range, 32768.
TEST(NeuroshareScale, FactorsOfUnitsAndResolutions)
{
    struct Case {
        const char* units;
        double smallest, largest, resolution;
        double factor;
        double offset;
    };
    for (const Case& c : {Case{"V", -3.0, 3.0, 0.0001, 0.1, 0.0}, Case{"uV", -1000, 1000, 0.25, 0.00025, 0.0},
                          Case{"Volts", -1, 1, 0.001, 1.0, 0.0}, Case{"\xB5V", -10, 10, 1.0, 0.001, 0.0},
                          Case{"microvolts", -10, 10, 1.0, 0.001, 0.0}, Case{"mV", -10, 10, 0.5, 0.5, 0.0},
                          Case{"mV", 0, 65536, 0.5, 1.0, 32768.0}}) {
        const CNeuroshareScale s = NeuroshareScale(c.smallest, c.largest, c.resolution, c.units);
        EXPECT_DOUBLE_EQ(s.m_Factor, c.factor) << c.units;
        EXPECT_DOUBLE_EQ(s.m_Offset, c.offset) << c.units;
    }
    const CNeuroshareScale narrow = NeuroshareScale(-1, 1, 0.0001, "V");
    // 0.00019 V is 1.9 steps and gives 1; its negative gives -1 and not -2, as the fraction is
    // dropped towards zero.
    EXPECT_EQ(narrow.Sample(0.00019), 1);
    EXPECT_EQ(narrow.Sample(-0.00019), -1);
    // 5 V would be step 50,000; values out of range stop at the 16-bit limits and do not wrap
    // round.
    EXPECT_EQ(narrow.Sample(5.0), 32767);
    EXPECT_EQ(narrow.Sample(-5.0), -32768);
    const CNeuroshareScale wide = NeuroshareScale(0, 65536, 0.5, "mV");
    EXPECT_EQ(wide.Sample(0), -32768);
    // (65536 - 32768) / 1.0 is 32768, one more than a sample can hold, so the top of the range is
    // clamped too.
    EXPECT_EQ(wide.Sample(65536), 32767);
}

} // namespace
