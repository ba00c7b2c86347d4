// Reverse correlation through the dispatcher, against frame averages by
// numpy indexing (tests/data/analyses/make_population.py), and the stimulus
// and matrix files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/ReverseCorrelation.h"
#include "tests/analyses/PopulationFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the reverse correlation, type 21, on a small document and checks its sections, scalars,
// saved matrix and error texts. SetUp puts the reference event into the document first, so that
// choice 0 finds it, and makes one folder per process for the files. Stimulus() fills the
// parameter list from scratch, a test then changes what it needs, View() picks the variables and
// Run() leaves the outcome in m_Results or m_Doc->m_LastError. A parameter set before Stimulus()
// is lost. The last test calls ReadStimulusFrames() directly, without the document.
class ReverseCorrelationTest : public PopulationTest {
protected:
    void SetUp() override
    {
        const auto rows = ReadReferenceTable("revcorr_events.txt", "analyses");
        ASSERT_EQ(rows.size(), 3u);
        Frequency(rows[0][0], 10000);
        m_Reference = DocEvent("Ref", Ticks(rows[1]));
        m_Train = DocNeuron("N", Ticks(rows[2]));
        m_Folder = fs::temp_directory_path() / ("qel_revcorr_" + std::to_string(getpid()));
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // The grid is 4 pixels by 3 rows by 5 time bins, from (0.0 + 0.5) / 0.1. At 2 characters a
    // pixel, a stimulus line has to be 8 long. Each pixel and row spans one degree, so the whole
    // part of a position is its index. The slice is in seconds for display 0 and in degrees for 1
    // and 2.
    void Stimulus(const std::string& path, int display, double slice)
    {
        ResetParams();
        Choice("Reference", 0);
        Text("Stim. Sequence File", path.c_str());
        Number("Char. per Pixel", 2.0);
        Number("Pixels in Row", 4.0);
        Number("Rows in Image", 3.0);
        Number("X Min (deg)", 0.0);
        Number("X Max (deg)", 4.0);
        Number("Y Min (deg)", 0.0);
        Number("Y Max (deg)", 3.0);
        Number("Time Min (sec)", -0.5);
        Number("Time Max (sec)", 0.0);
        Number("Time Bin (sec)", 0.1);
        Choice("Display", display);
        Number("Show Slice At", slice);
    }
    static std::string Table(const char* name) { return std::string(QEL_TEST_DATA_DIR) + "/analyses/" + name; }
    std::string Write(const char* name, const std::string& text) const
    {
        const std::string path = (m_Folder / name).string();
        std::ofstream(path) << text;
        return path;
    }
    // The section values of a result: column c, value i.
    static double Cell(const CPar* result, size_t column, size_t i)
    {
        // at() throws on a missing column or value, so a section that is too small fails the test
        // instead of being read past its end.
        return result->m_SubValues.front()->m_SubValues.at(column)->m_Values.at(i);
    }

    CPar* m_Reference = nullptr;
    CPar* m_Train = nullptr;
    fs::path m_Folder;
};

TEST_F(ReverseCorrelationTest, SectionsAndMatrixFileMatchNumpy)
{
    const auto matrix = ReadReferenceTable("revcorr_matrix.txt", "analyses");
    ASSERT_EQ(matrix.size(), 15u); // 5 time bins x 3 rows
    auto avg = [&](size_t t, size_t row, size_t pixel) { return matrix[t * 3 + row][pixel]; };
    const std::string saved = (m_Folder / "matrix.txt").string();
    // The index is where the slice falls on the axis held fixed. For display 0 that is (-0.2 +
    // 0.5) / 0.1, which in doubles comes out just under 3, so plain truncation would pick bin 2
    // and fail here.
    struct Case {
        int display;
        double slice;
        size_t columns, values, index;
    };
    // Time bin 3 (-0.2 .. -0.1 s), matrix row 2 (Y 2..3), pixel 1 (X 1..2).
    for (const Case c : {Case{0, -0.2, 4, 3, 3}, Case{1, 2.5, 4, 5, 2}, Case{2, 1.5, 3, 5, 1}}) {
        SCOPED_TRACE(c.display);
        Stimulus(Table("revcorr_stimulus.txt"), c.display, c.slice);
        Flag("Save 3D Matrix", 1);
        Text("Save File", saved.c_str());
        View({m_Train});
        ASSERT_EQ(Run(21), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), 1u);
        const CPar* result = m_Results[0];
        const CPar* section = result->m_SubValues.front();
        ASSERT_EQ(section->m_SubValues.size(), c.columns);
        for (size_t col = 0; col < c.columns; ++col) {
            ASSERT_EQ(section->m_SubValues[col]->m_Values.size(), c.values);
            for (size_t i = 0; i < c.values; ++i) {
                // Display 0 has a column per pixel and a value per row. The other two run over
                // time, with a column per pixel for 1 and per row for 2.
                const double expected = c.display == 0   ? avg(c.index, i, col)
                                        : c.display == 1 ? avg(i, c.index, col)
                                                         : avg(i, col, c.index);
                EXPECT_NEAR(Cell(result, col, i), expected, 1e-12) << col << " " << i;
            }
        }
        EXPECT_EQ(section->m_SubValues[0]->m_Name, c.display == 0 ? "N\npixel001" : "N\nbin001");
        EXPECT_EQ(Scalar(result, "RefCount"), 15.0);
        EXPECT_EQ(Scalar(result, "Spikes"), static_cast<double>(m_Train->m_Timestamps.size()));
    }
    // The saved matrix: every time bin, every row from the bottom, "%.5f".
    std::ifstream in(saved);
    std::string line;
    for (size_t r = 0; r < 15; ++r) {
        ASSERT_TRUE(std::getline(in, line));
        std::istringstream fields(line);
        std::string field;
        for (size_t j = 0; j < 4; ++j) {
            ASSERT_TRUE(std::getline(fields, field, ','));
            // Half a unit of the fifth decimal is all that rounding to text may cost.
            EXPECT_NEAR(std::stod(field), matrix[r][j], 0.5e-5);
            // In 12.50000 the point is at 2 and the size is 8, so five digits follow it.
            EXPECT_EQ(field.find('.') + 6, field.size()) << field;
        }
    }
    // All three runs saved to the same path, so one that appended would leave lines after the
    // fifteenth.
    EXPECT_FALSE(std::getline(in, line));
    // Written beside the target and renamed: nothing else is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder), fs::directory_iterator()), 1);
}

// With a single spike the average is the frame itself. (-0.12 + 0.5) / 0.05 = 7.6 gives bin 7, and
// the slice at 0.5 within Y 0..2 picks row 0, which holds 20 and not 10.
TEST_F(ReverseCorrelationTest, AFrameBeforeTheSpikeLandsInItsBin)
{
    // 10 bins of 50 ms; a frame that began 0.12 s before the spike is in bin 7.
    const std::string path = Write("one.txt", "10\n20\n");
    CPar* ref = DocEvent("One", {5000});
    CPar* spike = DocNeuron("S", {5120});
    ResetParams();
    // The neuron was added last, so the event is one before the end of the list, whatever the
    // fixture put ahead of it.
    Choice("Reference", static_cast<int>(m_Doc->m_ReferenceVars.size()) - 2);
    ASSERT_EQ(m_Doc->m_ReferenceVars[m_Doc->m_ReferenceVars.size() - 2], ref);
    Text("Stim. Sequence File", path.c_str());
    Number("Char. per Pixel", 2.0);
    Number("Pixels in Row", 1.0);
    Number("Rows in Image", 2.0);
    Number("Time Min (sec)", -0.5);
    Number("Time Max (sec)", 0.0);
    Number("Time Bin (sec)", 0.05);
    Choice("Display", 1);
    Number("Show Slice At", 0.5);
    Number("Y Min (deg)", 0.0);
    Number("Y Max (deg)", 2.0);
    View({spike});
    ASSERT_EQ(Run(21), 1) << m_Doc->m_LastError;
    const CPar* column = m_Results[0]->m_SubValues.front()->m_SubValues.front();
    ASSERT_EQ(column->m_Values.size(), 10u);
    for (size_t t = 0; t < 10; ++t)
        EXPECT_EQ(column->m_Values[t], t == 7 ? 20.0 : 0.0) << t; // matrix row 0 is the frame's last row
    EXPECT_EQ(Scalar(m_Results[0], "RefCount"), 1.0);
}

// Both runs use the same parameter list, so the viewed variable alone decides between a refusal
// and zeros.
TEST_F(ReverseCorrelationTest, OtherVariablesGetZeroSections)
{
    CPar* continuous = DocContinuous("C", 0, 100.0, std::vector<int16_t>(10, 1));
    Stimulus(Table("revcorr_stimulus.txt"), 0, -0.2);
    // A signal is refused: the analysis takes spike trains only.
    View({continuous});
    ASSERT_EQ(Run(21), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Reverse Correlation: the analysis takes timestamped variables only.\n"
                                  "'C' is a continuous variable.");
    // A population vector gets a section of zeros.
    View({DocPopVector("P", {1.0})});
    ASSERT_EQ(Run(21), 1) << m_Doc->m_LastError;
    for (const CPar* column : m_Results[0]->m_SubValues.front()->m_SubValues)
        for (double v : column->m_Values)
            EXPECT_EQ(v, 0.0);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 0.0);
}

TEST_F(ReverseCorrelationTest, BadFilesAndParameters)
{
    const std::string good = Table("revcorr_stimulus.txt");
    const std::string shortLine = Write("short.txt", "1 2 3 4 \n1 2\n");
    // Blank lines are passed over, and the one line left is less than a frame of three rows.
    const std::string empty = Write("empty.txt", "\n\n1 2 3 4 \n");
    // A plain open of a fifo for reading waits for a writer, and none comes: a reader that did so
    // would hang the test.
    mkfifo((m_Folder / "fifo").c_str(), 0600);
    struct Case {
        const char* what;
        std::string stimulus;
        const char* name;
        double value;
        std::string save;
        const char* error;
    };
    // A null name keeps the values of Stimulus(), and an empty save leaves the matrix unsaved. The
    // last case asks for (2000000 + 0.5) / 0.1 = 20000005 bins of 12 values, some 240 million in
    // all.
    const Case cases[] = {
        {"missing file", (m_Folder / "none.txt").string(), nullptr, 0, "", "Unable to open stimulus image file"},
        {"a folder", m_Folder.string(), nullptr, 0, "", "Unable to open stimulus image file"},
        {"a fifo", (m_Folder / "fifo").string(), nullptr, 0, "", "Unable to open stimulus image file"},
        {"wrong line length", shortLine, nullptr, 0, "", "Incorrect line length: line 1, length=3, expected length: 8"},
        {"no frames", empty, nullptr, 0, "", "No frames in the stimulus file."},
        {"matrix into a folder", good, nullptr, 0, m_Folder.string(), "Unable to open file to save 3D matrix"},
        {"nine characters", good, "Char. per Pixel", 9, "",
         "Invalid 'Characters per Pixel' parameter\n'Characters per Pixel' should be between 1 and 8"},
        {"no pixels", good, "Pixels in Row", 0.5, "", "Invalid 'Number of Pixels' parameter\n"},
        {"too many rows", good, "Rows in Image", 100001, "", "Invalid 'Number of Rows' parameter\n"},
        {"slice outside", good, "Show Slice At", 0.3, "", "Invalid Slice parameter\n"},
        {"bin 0", good, "Time Bin (sec)", 0.0, "", "Invalid Bin\nBin should be >= 0.001000"},
        {"time max below min", good, "Time Max (sec)", -0.6, "",
         "Invalid Time Min, Time Max\nTime Max should be greater than Time Min + Bin"},
        {"a matrix too large", good, "Time Max (sec)", 2000000.0, "",
         "The 3D matrix of 20000005 time bins x 3 rows x 4 pixels is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stimulus(c.stimulus, 0, -0.2);
        if (c.name)
            SetParameterDouble(m_Params, ParameterName::FromText(c.name), c.value);
        if (!c.save.empty()) {
            Flag("Save 3D Matrix", 1);
            Text("Save File", c.save.c_str());
        }
        // A text left by the case before must not pass for the error of this one.
        m_Doc->m_LastError.clear();
        View({m_Train});
        EXPECT_EQ(Run(21), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_TRUE(m_Results.empty());
    }
    Stimulus(good, 0, -0.2);
    // This refusal is looked for among the messages shown, not in m_LastError. The view is still
    // the one from the last case.
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 99);
    EXPECT_EQ(Run(21), 0);
    EXPECT_EQ(LastMessage(), "Invalid Reference Event.");
}

// The reader alone: atoi's rules per pixel, Windows line ends, a partial
// last frame, and only the frames asked for.
TEST(StimulusReaderTest, ReadsPixelsAsAtoiDoes)
{
    // At two characters a pixel the first line splits into " 1", "-2", "x3" and "+4". The third
    // gives 0, as atoi stops at the letter.
    const std::string text = " 1-2x3+4\r\n\r\n 5 6 7 8\r\nab cd ef\r\n";
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(file, nullptr);
    StimulusFrames frames;
    std::string error;
    // Five frames are asked for, but three lines of text make one frame of two rows and a line
    // over, which is dropped. The values keep the order of the file, top line first.
    ASSERT_EQ(ReadStimulusFrames(file, StimulusLayout{2, 4, 2}, 5, frames, error), 1) << error;
    EXPECT_EQ(frames.m_FileFrames, 1);
    EXPECT_EQ(frames.m_Values, (std::vector<int32_t>{1, -2, 0, 4, 5, 6, 7, 8}));
    // The first call ran out of lines, so this one has to go back to the start of the file. All
    // three one-row frames are counted, yet only 2 * 4 = 8 values are kept.
    ASSERT_EQ(ReadStimulusFrames(file, StimulusLayout{2, 4, 1}, 2, frames, error), 1);
    EXPECT_EQ(frames.m_FileFrames, 3);
    EXPECT_EQ(frames.m_Values.size(), 8u);
    std::fclose(file);
}

} // namespace
