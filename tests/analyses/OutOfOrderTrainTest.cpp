// A train that a script left out of order (a timestamp appended below the
// train's last) is analysed as the same train in time order: every type's
// page equals the page of a document whose train holds the same timestamps
// sorted, values beside them moved along, or the type refuses and names the
// variable. Nothing is written outside the counts on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "tests/analyses/PopulationFixture.h"

namespace {

// Which variable of the document gets the misplaced timestamp. The kinds differ in what travels
// with a timestamp: a waveform takes its samples along and a marker its field string, while a
// neuron or an event has nothing beside it.
enum class Kind { Neuron, Event, Waveforms, Marker };

struct Row {
    const char* name;
    Kind kind;
};

const Row kRows[] = {
    {"a neuron", Kind::Neuron},
    {"an event", Kind::Event},
    {"a neuron's waveforms", Kind::Waveforms},
    {"a marker with fields", Kind::Marker},
};

// Samples per waveform, and so the block width by which the samples are rearranged along with
// their timestamps.
constexpr int kPoints = 4;

// Computes a type on a document with the target's train in order or out of order, and turns the
// results into strings that two runs can be compared by. Build must come first: it sets m_Target
// and m_ToSorted, which Parameters and Flatten read.
class OutOfOrderTrainTest : public PopulationTest {
protected:
    // The document; with disordered, the target's middle timestamp (with
    // its wave or field value) is taken out and appended after the last.
    void Build(Kind kind, bool disordered)
    {
        // Result entries can point at variables of the document they were computed from, so they
        // go before that document is replaced.
        DeleteParameters(m_Results);
        m_Doc = MakeDoc(1000.0, 20.0);
        Frequency(1000.0, 20000);
        std::vector<std::vector<int32_t>> trains = SeededTrains(11, 19000);
        std::vector<int32_t> events;
        for (int32_t t = 500; t < 18500; t += 731)
            events.push_back(t);
        std::vector<int32_t> waves;
        for (int32_t t = 40; t < 18900; t += 97)
            waves.push_back(t);
        std::vector<int32_t> markers;
        for (int32_t t = 300; t < 18700; t += 1013)
            markers.push_back(t);

        // Only this vector is rearranged below. The other trains stay in time order, so a
        // difference between two pages comes from the target alone.
        std::vector<int32_t>* target = kind == Kind::Neuron      ? &trains[0]
                                       : kind == Kind::Event     ? &events
                                       : kind == Kind::Waveforms ? &waves
                                                                 : &markers;
        const size_t count = target->size();
        // Where each of the variable's positions sits in time order.
        m_ToSorted.resize(count);
        std::iota(m_ToSorted.begin(), m_ToSorted.end(), size_t{0});
        // For the events, 25 timestamps from 500 to 18044, moved is 12: 9272 is taken out and
        // stands after 18044, and m_ToSorted becomes 0 to 11, 13 to 24, 12. Without disorder it
        // stays the identity, and arrange copies everything unchanged.
        const size_t moved = count / 2;
        if (disordered) {
            m_ToSorted.erase(m_ToSorted.begin() + static_cast<std::ptrdiff_t>(moved));
            m_ToSorted.push_back(moved);
        }
        // Puts at position p the block of width values that belongs to sorted position
        // m_ToSorted[p]. The values come in by copy, so the result can be assigned back to the
        // vector they were read from.
        auto arrange = [&](auto values, size_t width) {
            decltype(values) out;
            for (size_t p = 0; p < count; ++p)
                out.insert(out.end(), values.begin() + static_cast<std::ptrdiff_t>(m_ToSorted[p] * width),
                           values.begin() + static_cast<std::ptrdiff_t>((m_ToSorted[p] + 1) * width));
            return out;
        };
        std::vector<int16_t> samples;
        // Values run from -200 to 199; waveform 0 is -200, -99, 2, 103. As 37 and 400 share no
        // factor, the 195 waveforms all differ, and one parted from its timestamp would be a
        // different input.
        for (size_t w = 0; w < waves.size(); ++w)
            for (int j = 0; j < kPoints; ++j)
                samples.push_back(static_cast<int16_t>((w * 37 + static_cast<size_t>(j) * 101) % 400 - 200));
        std::vector<std::string> fields;
        for (size_t m = 0; m < markers.size(); ++m)
            fields.push_back("code" + std::to_string(m % 7));

        *target = arrange(*target, 1);
        if (kind == Kind::Waveforms)
            samples = arrange(samples, kPoints);
        if (kind == Kind::Marker)
            fields = arrange(fields, 1);

        m_Neurons = {DocNeuron("N1", trains[0]), DocNeuron("N2", trains[1]), DocNeuron("N3", trains[2])};
        CPar* event = DocEvent("Ev", events);
        DocFilter("Trials", {1000, 8000}, {5000, 15000});
        DocPopVector("pca1_01", {0.5, 0.25, 0.125});
        DocPopVector("pca1_02", {0.25, 0.5, 0.125});
        DocPopVector("pca1_03", {0.125, 0.25, 0.5});
        std::vector<int16_t> raw(20000);
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<int16_t>(std::lround(900.0 * std::sin(0.07 * static_cast<double>(i)) +
                                                      static_cast<double>((i * 7919u) % 211u)));
        CPar* signal = DocContinuous("AD01", 0, 1000.0, raw, 0.01);
        CPar* wave = DocWaveforms("N1_wf", waves, kPoints, 1000.0, samples);
        auto* marker = new CPar("Mk", m_Doc->m_TimestampFrequency, 0);
        marker->m_Timestamps = markers;
        auto* field = new CPar("Code", PAR_TEXT);
        field->m_Strings = fields;
        marker->m_SubValues.push_back(field);
        m_Doc->m_Markers.push_back(marker);
        // The marker was pushed onto m_Markers by hand, so the lists are updated once all the
        // variables exist.
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        m_Doc->m_StartTick = 0;
        m_Doc->m_EndTick = 20000;

        m_Target = kind == Kind::Neuron      ? m_Neurons[0]
                   : kind == Kind::Event     ? event
                   : kind == Kind::Waveforms ? wave
                                             : marker;
        std::vector<CPar*> shown = {m_Neurons[0], m_Neurons[1], m_Neurons[2], signal};
        // N1 is in the view already; adding it again would show the same variable twice.
        if (m_Target != m_Neurons[0])
            shown.push_back(m_Target);
        View(shown);
        // A copy taken before the run. Compute holds it against the train afterwards, so an
        // analysis that sorted the document's own timestamps would be noticed.
        m_Written = m_Target->m_Timestamps;
    }

    // The type's defaults; with asReference the target is the reference.
    void Parameters(int type, bool asReference)
    {
        Defaults(type);
        if (type == static_cast<int>(AnalysisType::ReverseCorrelation)) {
            SmallStimulus();
        }
        if (type == static_cast<int>(AnalysisType::EpochCounts)) {
            // A failed ASSERT leaves only this method; Compute would still go on to run the type.
            ASSERT_NE(FindParameter(m_Params, ParamName::kEpochs), nullptr);
            TwoEpochs();
        }
        if (!asReference)
            return;
        for (CPar* p : m_Params)
            if (p->m_Name == "Reference" && p->m_Type == PAR_CHOICE) {
                // A type with no such choice, or whose choices lack the target, keeps its
                // defaults. The reference pass then repeats the plain one, for both documents
                // alike.
                const int line = p->FindChoiceNoCase(m_Target->m_Name);
                if (line >= 0)
                    p->SelectChoice(line);
            }
    }

    // A result list as numbers and names, each value kept beside a timestamp
    // of the target put at the timestamp's place in time order.
    void Flatten(const CPar* p, std::vector<std::string>& out) const
    {
        // Variables are written by name, not by address, since the runs compared have separate
        // documents. std::to_string keeps six decimals, so much smaller differences, as from
        // adding in another order, rarely show.
        std::string line = p->m_Name + "|" + std::to_string(p->m_Type) + "|" + p->m_Text;
        for (const double v : {p->m_Value, p->m_Low, p->m_High, p->m_Extra1, p->m_Extra4, p->m_Extra5})
            line += "|" + std::to_string(v);
        const CPar* object = static_cast<const CPar*>(p->m_pObject);
        if (p->m_Type == PAR_REFERENCE && object)
            line += "|->" + object->m_Name;
        if (p->m_pVar)
            line += "|var " + p->m_pVar->m_Name;
        out.push_back(line);
        std::vector<double> values = p->m_Values;
        // One value per timestamp follows the order of the document's train, so the two runs would
        // differ by position alone. With m_ToSorted {0, 1, 3, 4, 2} the fifth value goes to slot
        // 2, its place in time. Lists of another length are compared as they stand.
        if (p->m_Type == PAR_REFERENCE && object == m_Target && values.size() == m_ToSorted.size()) {
            std::vector<double> ordered(values.size());
            for (size_t i = 0; i < values.size(); ++i)
                ordered[m_ToSorted[i]] = values[i];
            values.swap(ordered);
        }
        std::string numbers;
        for (const double v : values)
            numbers += std::to_string(v) + ",";
        // The t and e prefixes keep timestamps, ends and plain values apart, so a number that
        // turns up in the wrong vector changes the string.
        for (const int32_t t : p->m_Timestamps)
            numbers += "t" + std::to_string(t) + ",";
        for (const int32_t t : p->m_Ends)
            numbers += "e" + std::to_string(t) + ",";
        out.push_back(numbers);
        // An entry gives its two strings before those of its sub-values, so the order of the
        // sub-values counts in the comparison.
        for (const CPar* sub : p->m_SubValues)
            Flatten(sub, out);
    }
    std::vector<std::string> Page() const
    {
        std::vector<std::string> out;
        for (const CPar* group : m_Results)
            Flatten(group, out);
        return out;
    }

    // What is kept of a run. The page is held as strings because the next Build deletes the
    // results and replaces the document.
    struct Outcome {
        int ok = 0;
        std::string error;
        std::vector<std::string> page;
    };
    Outcome Compute(Kind kind, bool disordered, int type, bool asReference)
    {
        Build(kind, disordered);
        Parameters(type, asReference);
        m_Doc->m_LastError.clear();
        Outcome o;
        o.ok = Run(type);
        o.error = m_Doc->m_LastError;
        o.page = Page();
        EXPECT_EQ(m_Target->m_Timestamps, m_Written) << "the document keeps what the run wrote";
        return o;
    }

    std::vector<CPar*> m_Neurons;
    CPar* m_Target = nullptr;
    // For each position in the target's train, the place of its timestamp in time order; a
    // permutation of 0 to size - 1.
    std::vector<size_t> m_ToSorted;
    std::vector<int32_t> m_Written;
};

TEST_F(OutOfOrderTrainTest, EveryTypeGivesThePageOfTheTrainInOrderOrNamesTheVariable)
{
    for (const Row& row : kRows) {
        for (int type = 0; type < kAnalysisTypeCount; ++type) {
            for (const bool asReference : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + ", type " + std::to_string(type) +
                             (asReference ? ", as the reference" : ""));
                const Outcome inOrder = Compute(row.kind, false, type, asReference);
                const Outcome appended = Compute(row.kind, true, type, asReference);
                // The second Compute has rebuilt the document, so m_Target is now the appended
                // train's variable. The name is the same in both.
                const std::string name = m_Target->m_Name;
                // A refusal of the disordered train alone passes only if it quotes the name and
                // leaves no page. If both runs refuse, their errors must be equal; if only the
                // ordered one does, the comparison of ok fails.
                if (!appended.ok && inOrder.ok) {
                    EXPECT_NE(appended.error.find("'" + name + "'"), std::string::npos)
                        << "a refusal names the variable: " << appended.error;
                    EXPECT_TRUE(appended.page.empty());
                    continue;
                }
                EXPECT_EQ(appended.ok, inOrder.ok) << appended.error;
                EXPECT_EQ(appended.error, inOrder.error);
                EXPECT_EQ(appended.page, inOrder.page);
            }
        }
    }
}

// The lag counter writes inside its counts whatever order its neighbours
// come in: a neighbour below an event's window is not counted.
TEST_F(OutOfOrderTrainTest, TheLagCounterWritesOnlyItsCountsWhateverItIsGiven)
{
    // Bins of 1000 ticks over a window too long for the table, and one of
    // 1 tick short enough for it.
    for (const int32_t binT : {1000, 1}) {
        SCOPED_TRACE(binT);
        BinGrid grid;
        grid.m_BinT = binT;
        grid.m_LoT = -6 * binT;
        grid.m_UpT = 6 * binT;
        grid.m_Count = 12;
        grid.m_Bin = binT / 1000.0;
        grid.m_Lo = grid.m_LoT / 1000.0;
        const LagCounter lags(grid);
        const int64_t r = 100 * binT;
        // From the event at r these lie at -2, +1, -40, +3, -9 and +50 bins. The window spans -6
        // to +6, so three are inside. Neighbours below the window follow ones inside it, which a
        // sorted train never gives.
        std::vector<int32_t> ticks = {static_cast<int32_t>(r - 2 * binT), static_cast<int32_t>(r + binT),
                                      static_cast<int32_t>(r - 40 * binT), static_cast<int32_t>(r + 3 * binT),
                                      static_cast<int32_t>(r - 9 * binT), static_cast<int32_t>(r + 50 * binT)};
        IndexRuns runs = {{0, static_cast<int>(ticks.size())}};
        TickSpan neighbours;
        neighbours.Gather(ticks, runs);
        std::unique_ptr<CPar> events(Timestamps("R", {static_cast<int32_t>(r)}, 1000.0));
        const SelectedTicks selected(events.get(), nullptr, -1, -1);
        // Room far past the counts, where a bin of a negative offset lands.
        std::vector<int32_t> room(12 + (size_t{1} << 23) + 4096, 0);
        lags.Count(selected, neighbours, false, 0, room.data());
        EXPECT_EQ(std::count_if(room.begin() + 12, room.end(), [](int32_t c) { return c != 0; }), 0);
        // The sum checks how many neighbours were counted, not which bin each fell in.
        EXPECT_EQ(std::accumulate(room.begin(), room.begin() + 12, 0), 3) << "the neighbours inside the window";
    }
}

} // namespace
