// Principal components through the dispatcher, against numpy.corrcoef and
// numpy.linalg.eigh (tests/data/analyses/make_population.py).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "platform/Format.h"
#include "tests/analyses/PopulationFixture.h"

namespace {

// Runs analysis 16 on four spike trains and checks correlations, eigenvalues and component weights
// against reference tables. SetUp builds the document, a test chooses parameters and variables,
// and Run leaves one result for each selected variable. The components also go into the document
// as population vectors, which outlive the run and are found by name through PopVector and Weight.
class PrincipalComponentsTest : public PopulationTest {
protected:
    void SetUp() override
    {
        const auto rows = ReadReferenceTable("pca_trains.txt", "analyses");
        ASSERT_EQ(rows.size(), 7u);
        // Row 0 gives the tick rate and the end of the file, rows 1 to 4 the trains, rows 5 and 6
        // the interval starts and ends.
        Frequency(rows[0][0], static_cast<int32_t>(rows[0][1]));
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            m_Trains.push_back(DocNeuron(names[i], Ticks(rows[static_cast<size_t>(i + 1)])));
        DocFilter("Trials", Ticks(rows[5]), Ticks(rows[6]));
    }
    // Returns null when no vector has the name, so a caller that is not sure of it has to check
    // before reading the weights.
    CPar* PopVector(const std::string& name) const
    {
        for (CPar* var : m_Doc->m_PopVectors)
            if (var->m_Name == name)
                return var;
        return nullptr;
    }
    // The weight of timestamp variable var in the population vector.
    double Weight(const CPar* vector, const CPar* var) const
    {
        for (size_t j = 0; j < m_Doc->m_TimestampVars.size(); ++j)
            if (m_Doc->m_TimestampVars[j] == var)
                return vector->m_Values.at(j);
        ADD_FAILURE() << "no weight for " << var->m_Name;
        return 0.0;
    }

    std::vector<CPar*> m_Trains;
};

TEST_F(PrincipalComponentsTest, CorrelationsAndComponentsMatchNumpy)
{
    const auto table = ReadReferenceTable("pca_cases.txt", "analyses");
    size_t r = 0;
    // A case is a row with its number and n, then n rows of correlations, one row of eigenvalues
    // and n rows of eigenvectors, with variables down and components across. For n = 4 that is 1 +
    // 9 = 10 rows.
    while (r < table.size()) {
        const int c = static_cast<int>(table[r][0]);
        const int n = static_cast<int>(table[r][1]);
        SCOPED_TRACE(testing::Message() << "case " << c);
        ++r;
        Defaults(16);
        Set("Bin (sec)", 0.25);
        SetText("Vectors Prefix", "pc");
        if (c == 1) {
            SetInt("Interval filter", FilterNumber("Trials"));
            SetInt("Select Data", 1);
            Set("Select Data From (sec)", 2.0);
            Set("Select Data To (sec)", 13.0);
        }
        View(m_Trains);
        ASSERT_EQ(Run(16), 1) << m_Doc->m_LastError;
        ASSERT_EQ(m_Results.size(), static_cast<size_t>(n));
        // The results stand in the order of the selected variables, so result i belongs to train
        // i.
        EXPECT_EQ(m_First, 0);
        double cumulative = 0.0;
        for (int i = 0; i < n; ++i) {
            const CPar* result = m_Results[static_cast<size_t>(i)];
            EXPECT_EQ(result->m_pVar, m_Trains[static_cast<size_t>(i)]);
            for (int j = 0; j < n; ++j) {
                const std::string name = "Corr. with " + m_Trains[static_cast<size_t>(j)]->m_Name;
                EXPECT_NEAR(Scalar(result, name.c_str()), table[r + static_cast<size_t>(i)][static_cast<size_t>(j)], 1e-12);
            }
            const double eigenvalue = table[r + static_cast<size_t>(n)][static_cast<size_t>(i)];
            EXPECT_NEAR(Scalar(result, "Eigenvalue"), eigenvalue, 1e-9);
            cumulative += eigenvalue;
            // The eigenvalues of an n by n correlation matrix add up to n, the sum of its
            // diagonal, so an eigenvalue of 2 among 4 variables is 50 percent.
            EXPECT_NEAR(Scalar(result, "% Variance"), eigenvalue * 100.0 / n, 1e-7);
            EXPECT_NEAR(Scalar(result, "Cumul. % Var."), cumulative * 100.0 / n, 1e-7);
        }
        // Eigenvectors up to sign, column by column; the column and the
        // named coefficients and the population vectors agree.
        for (int k = 0; k < n; ++k) {
            const std::string name = FormatString("pc_%02d", k + 1);
            const CPar* vector = PopVector(name);
            ASSERT_NE(vector, nullptr) << name;
            EXPECT_EQ(vector->m_Values.size(), m_Doc->m_TimestampVars.size());
            const double ours0 = Scalar(m_Results[0], name.c_str());
            // An eigenvector times -1 is as valid as the original. The sign is taken once from the
            // first variable and then used for the whole component, so a wrong sign within the
            // component still fails.
            const double sign = ours0 * table[r + static_cast<size_t>(n) + 1][static_cast<size_t>(k)] < 0 ? -1.0 : 1.0;
            for (int i = 0; i < n; ++i) {
                const double expected = sign * table[r + static_cast<size_t>(n) + 1 + static_cast<size_t>(i)][static_cast<size_t>(k)];
                const CPar* result = m_Results[static_cast<size_t>(i)];
                // The same coefficient is kept in three places: the named entry, position k of the
                // result's column and the population vector.
                EXPECT_NEAR(Scalar(result, name.c_str()), expected, 1e-7);
                EXPECT_NEAR(Column(result)[static_cast<size_t>(k)], expected, 1e-7);
                EXPECT_NEAR(Weight(vector, m_Trains[static_cast<size_t>(i)]), expected, 1e-7);
            }
        }
        // The header row was already stepped over above, so 2n + 1 rows lead to the next case.
        r += 2 * static_cast<size_t>(n) + 1;
    }
}

TEST_F(PrincipalComponentsTest, ResultLayout)
{
    Defaults(16);
    View(m_Trains);
    ASSERT_EQ(Run(16), 1) << m_Doc->m_LastError;
    const CPar* result = m_Results[1];
    EXPECT_EQ(result->m_Name, "B");
    const CPar* column = result->m_SubValues.front();
    // Numbered from 1, so the second variable carries 02.
    EXPECT_EQ(column->m_Name, "result_of_principal_component_analysis_02");
    EXPECT_EQ(column->m_Values.size(), 4u);
    EXPECT_EQ(column->m_X, 1.0);
    EXPECT_EQ(column->m_Y, 1.0);
    // The value range of the result is that of its own column of coefficients, not one shared by
    // the results.
    EXPECT_EQ(result->m_Low, column->GetVectorMin());
    EXPECT_EQ(result->m_High, column->GetVectorMax());
    const std::vector<std::string> expected = {
        "result_of_principal_component_analysis_02", "XMin", "XMax", "pca1_01", "pca1_02", "pca1_03", "pca1_04",
        "Corr. with A", "Corr. with B", "Corr. with C", "Corr. with D", "Eigenvalue", "% Variance", "Cumul. % Var."};
    EXPECT_EQ(EntryNames(result), expected);
    EXPECT_EQ(Scalar(result, "XMin"), 1.0);
    // Four values of width 1 starting at 1 end at 5.
    EXPECT_EQ(Scalar(result, "XMax"), 5.0);
    EXPECT_EQ(Scalar(result, "Corr. with B"), 1.0);
}

TEST_F(PrincipalComponentsTest, SecondRunOverwritesTheSameVectors)
{
    Defaults(16);
    View(m_Trains);
    ASSERT_EQ(Run(16), 1);
    ASSERT_EQ(m_Doc->m_PopVectors.size(), 4u);
    const CPar* first = PopVector("pca1_01");
    // Marks the old weights, so that any entry the second run fails to overwrite would still read
    // 7.
    PopVector("pca1_01")->m_Values.assign(4, 7.0);
    View({m_Trains[0], m_Trains[2]});
    ASSERT_EQ(Run(16), 1);
    EXPECT_EQ(m_Doc->m_PopVectors.size(), 4u);
    // The same object is filled again, so pointers to it stay valid. The second run yields two
    // components, yet all four vectors of the first run remain in the document.
    EXPECT_EQ(PopVector("pca1_01"), first);
    // Only the two variables of this run carry weight now.
    EXPECT_EQ(Weight(first, m_Trains[1]), 0.0);
    EXPECT_EQ(Weight(first, m_Trains[3]), 0.0);
    // For two variables with correlation r other than 0, the eigenvectors are (1, 1) and (1, -1)
    // divided by the root of 2, whatever r is. Only the sign is open, hence the absolute value.
    EXPECT_NEAR(std::fabs(Weight(first, m_Trains[0])), std::sqrt(0.5), 1e-9);
}

// A range shorter than one bin: no bins, every correlation 0.
TEST_F(PrincipalComponentsTest, NoBinsGiveTheUnitMatrix)
{
    Defaults(16);
    Set("Bin (sec)", 0.25);
    SetInt("Select Data", 1);
    Set("Select Data From (sec)", 1.0);
    // The selected 0.1 s is shorter than the 0.25 s bin. The run still succeeds: the diagonal
    // stays 1 and the rest is 0, so every eigenvalue is 1 and each of the four components explains
    // 25 percent.
    Set("Select Data To (sec)", 1.1);
    View(m_Trains);
    ASSERT_EQ(Run(16), 1) << m_Doc->m_LastError;
    for (const CPar* result : m_Results) {
        EXPECT_NEAR(Scalar(result, "Eigenvalue"), 1.0, 1e-12);
        EXPECT_NEAR(Scalar(result, "% Variance"), 25.0, 1e-9);
        for (const CPar* other : m_Trains)
            EXPECT_EQ(Scalar(result, ("Corr. with " + other->m_Name).c_str()), result->m_pVar == other ? 1.0 : 0.0);
    }
}

TEST_F(PrincipalComponentsTest, OneVariableAndIntervalStarts)
{
    Defaults(16);
    View({m_Trains[2]});
    ASSERT_EQ(Run(16), 1);
    ASSERT_EQ(m_Results.size(), 1u);
    // The matrix is the single number 1, so the coefficient is exactly 1 with a positive sign and
    // no tolerance is needed.
    EXPECT_EQ(Column(m_Results[0]), std::vector<double>{1.0});
    EXPECT_EQ(Scalar(m_Results[0], "Eigenvalue"), 1.0);
    EXPECT_EQ(Scalar(m_Results[0], "% Variance"), 100.0);
    EXPECT_EQ(Scalar(m_Results[0], "Cumul. % Var."), 100.0);
    EXPECT_EQ(Weight(PopVector("pca1_01"), m_Trains[2]), 1.0);

    // An interval variable counts by its starts and weighs no timestamp variable.
    Defaults(16);
    // A prefix of its own keeps these vectors apart from the pca1 vector of the first run.
    SetText("Vectors Prefix", "iv");
    View({m_Trains[0], m_Doc->m_Intervals.front()});
    ASSERT_EQ(Run(16), 1);
    EXPECT_EQ(m_Results.size(), 2u);
    // The interval variable has a coefficient in its result but no entry in m_TimestampVars, so
    // only the first train can have a weight other than 0.
    for (const CPar* vector : {PopVector("iv_01"), PopVector("iv_02")})
        for (size_t j = 0; j < vector->m_Values.size(); ++j)
            if (m_Doc->m_TimestampVars[j] != m_Trains[0]) {
                EXPECT_EQ(vector->m_Values[j], 0.0);
            }
}

TEST_F(PrincipalComponentsTest, RefusalsLeaveTheDocumentAlone)
{
    // Waveforms are no point variables.
    CPar* waves = DocWaveforms("W", {995}, 20, 1000.0, std::vector<int16_t>(20, 7));
    struct Case {
        const char* what;
        double bin;
        double from, to;
        bool points;
        const char* error;
        const char* message;
    };
    // A from of -1 means that no selection is set. At 1000 ticks a second, 3e6 s are 3e9 ticks,
    // beyond the largest 32-bit value of 2147483647.
    const Case cases[] = {
        {"no point variable", 1.0, -1, -1, false, "PCA: No point variables selected", ""},
        {"bin 0", 0.0, -1, -1, true, "Invalid Bin\nBin should be >= 0.001000", ""},
        {"bin below a tick", 0.0004, -1, -1, true, "Invalid Bin\nBin should be >= 0.001000", ""},
        {"empty selection", 1.0, 5.0, 5.0, true, "", "Invalid 'Select Data' interval"},
        {"selection beyond ticks", 1.0, 0.0, 3e6, true, "",
         "Invalid 'Select Data To' value. The value should be within the range (-2147483.648s, 2147483.647s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Defaults(16);
        Set("Bin (sec)", c.bin);
        if (c.from >= 0) {
            SetInt("Select Data", 1);
            Set("Select Data From (sec)", c.from);
            Set("Select Data To (sec)", c.to);
        }
        View(c.points ? m_Trains : std::vector<CPar*>{waves});
        // Variable and bin refusals are reported in m_LastError, selection refusals as a message.
        // Both are cleared and both are compared, so a text in the wrong place fails too.
        m_Doc->m_LastError.clear();
        m_App.m_Messages.clear();
        EXPECT_EQ(Run(16), 0);
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_TRUE(m_Results.empty());
        // Holds over the whole loop because no run in this test succeeds: a refusal must come
        // before any population vector is created.
        EXPECT_TRUE(m_Doc->m_PopVectors.empty());
    }
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 16, m_Params, m_Results, &m_First, nullptr, nullptr), 0);
}

} // namespace
