// A computation stopped at any of its looks at the stop flag changes nothing
// outside its page: the document's variables, the file it writes and what
// Matlab and Excel receive are as they were before the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "tests/analyses/PopulationFixture.h"

namespace {

namespace fs = std::filesystem;

// Sets the stop flag at the nth look of a calculation (0: never) and counts
// the looks.
class StopAtLook : public FakeAppServices {
public:
    int GetCancelFlag() const override
    {
        if (IsCalculating() && !m_Flag) {
            ++m_Looks;
            if (m_StopAt > 0 && m_Looks >= m_StopAt)
                m_Flag = 1;
        }
        return m_Flag;
    }
    void SetCancelFlag(int flag) override { m_Flag = flag; }
    int PumpMessages() override
    {
        FakeAppServices::PumpMessages();
        return GetCancelFlag();
    }
    void BeginCalculation(const std::string& name) override
    {
        FakeAppServices::BeginCalculation(name);
        m_Flag = 0;
        m_Looks = 0;
    }
    // Neither Matlab nor Excel heard of the run.
    int Exports() const { return CountCalls("matlab") + CountCalls("excel"); }

    int m_StopAt = 0;
    mutable int m_Looks = 0;
    mutable int m_Flag = 0;
};

template <typename T>
void Append(std::string& out, const std::vector<T>& values)
{
    const size_t n = values.size();
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    if (n)
        out.append(reinterpret_cast<const char*>(values.data()), n * sizeof(T));
}

class StoppedRunTest : public PopulationTest {
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("qel_stopped_" + std::to_string(getpid()));
        fs::create_directories(m_Folder);
        m_Matrix = (m_Folder / "matrix.csv").string();
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // The document and the matrix file as every run finds them.
    void Build()
    {
        DeleteParameters(m_Results);
        m_Doc = MakeDoc(1000.0, 20.0);
        Frequency(1000.0, 20000);
        std::vector<std::vector<int32_t>> trains = SeededTrains(7, 20000);
        m_Neurons = {DocNeuron("N1", trains[0]), DocNeuron("N2", trains[1]), DocNeuron("N3", trains[2])};
        std::vector<int32_t> events;
        for (int32_t t = 500; t < 19500; t += 731)
            events.push_back(t);
        DocEvent("Ev", events);
        DocFilter("Trials", {1000, 8000}, {5000, 15000});
        // What earlier runs left: bursts and population vectors.
        DocFilter("N1_bursts", {100, 900}, {200, 950});
        DocPopVector("pca1_01", {0.5, 0.25, 0.125});
        DocPopVector("pca1_02", {0.25, 0.5, 0.125});
        DocPopVector("pca1_03", {0.125, 0.25, 0.5});
        std::vector<int16_t> raw(20000);
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<int16_t>(std::lround(900.0 * std::sin(0.07 * static_cast<double>(i)) +
                                                      static_cast<double>((i * 7919u) % 211u)));
        m_Signal = DocContinuous("AD01", 0, 1000.0, raw, 0.01);
        DocContinuous("AD02", 0, 1000.0, std::vector<int16_t>(raw.rbegin(), raw.rend()), 0.01);
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        std::ofstream(m_Matrix) << "the matrix of an earlier run\n";
    }

    // The type's defaults, with every way out of the page turned on.
    void Parameters(int type)
    {
        Defaults(type);
        m_Exporting = SetParameterInt(m_Params, ParamName::kSendToMatlab, 1) == 1;
        SetParameterString(m_Params, ParamName::kMatlabCommand, "disp(qel)");
        m_Exporting = (SetParameterInt(m_Params, ParamName::kSendToExcel, 1) == 1) || m_Exporting;
        if (type == static_cast<int>(AnalysisType::ReverseCorrelation)) {
            SmallStimulus();
            SetInt("Save 3D Matrix", 1);
            SetText("Save File", m_Matrix.c_str());
        }
    }
    // The document's variables and the matrix file, byte for byte.
    std::string Outside() const
    {
        std::string out;
        for (const ParList* list : {&m_Doc->m_Neurons, &m_Doc->m_Events, &m_Doc->m_Waveforms, &m_Doc->m_Continuous,
                                    &m_Doc->m_Intervals, &m_Doc->m_PopVectors, &m_Doc->m_Markers})
            for (const CPar* var : *list) {
                out += var->m_Name + '\n';
                Append(out, var->m_Timestamps);
                Append(out, var->m_Ends);
                Append(out, var->m_Values);
                Append(out, var->m_Samples);
            }
        std::ifstream in(m_Matrix, std::ios::binary);
        out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        for (const auto& entry : fs::directory_iterator(m_Folder))
            out += entry.path().filename().string() + '\n';
        return out;
    }
    int RunStoppedAt(int type, int look)
    {
        m_Stop.m_StopAt = look;
        m_Stop.m_Calls.clear();
        CCalculationScope calculation("a test");
        View({m_Neurons[0], m_Neurons[1], m_Neurons[2], m_Signal});
        return Run(type);
    }

    std::vector<CPar*> m_Neurons;
    CPar* m_Signal = nullptr;
    fs::path m_Folder;
    std::string m_Matrix;
    bool m_Exporting = false;
    StopAtLook m_Stop;
};

TEST_F(StoppedRunTest, EveryTypeStoppedAtEachLookChangesNothingOutsideItsPage)
{
    std::set<int> stoppable;
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        SCOPED_TRACE(type);
        Build();
        Parameters(type);
        const std::string before = Outside();
        if (!RunStoppedAt(type, 0) || m_Stop.m_Looks == 0)
            continue;
        const int looks = m_Stop.m_Looks;
        stoppable.insert(type);
        if (m_Exporting) {
            EXPECT_GT(m_Stop.Exports(), 0) << "a whole run exports";
        }
        const AnalysisType kind = static_cast<AnalysisType>(type);
        if (kind == AnalysisType::Bursts || kind == AnalysisType::PrincipalComponents ||
            kind == AnalysisType::ReverseCorrelation) {
            EXPECT_NE(Outside(), before) << "a whole run writes outside its page";
        }
        // Each look of the first ones and of the last ones, where a run
        // starts and ends its work outside, and a spread over the rest.
        std::vector<int> at;
        for (int k = 1; k <= looks; k += k < 30 ? 1 : std::max(1, looks / 30))
            at.push_back(k);
        for (int k = std::max(1, looks - 9); k <= looks; ++k)
            at.push_back(k);
        for (const int k : at) {
            Build();
            Parameters(type);
            RunStoppedAt(type, k);
            if (!m_Stop.m_Flag)
                continue;
            const bool same = Outside() == before;
            EXPECT_TRUE(same) << "stopped at look " << k << " of " << looks;
            EXPECT_EQ(m_Stop.Exports(), 0) << "stopped at look " << k << " of " << looks;
            if (!same || m_Stop.Exports() != 0)
                break;
        }
    }
    // The types that write outside their page are among those stopped.
    for (const AnalysisType t : {AnalysisType::Crosscorrelogram, AnalysisType::Bursts,
                                 AnalysisType::PrincipalComponents, AnalysisType::ReverseCorrelation,
                                 AnalysisType::Spectrogram})
        EXPECT_TRUE(stoppable.count(static_cast<int>(t))) << static_cast<int>(t);
}

} // namespace
