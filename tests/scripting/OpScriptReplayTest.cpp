// The lines the operations dialog records, saved as a script and replayed by
// the engine on the same file, make the same variables.
#include "models/OpModel.h"

#include "tests/support/OperandChoice.h"

#include "ScriptTestUtil.h"
#include "tests/support/FakeAppServices.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A by-value snapshot, so two documents are compared by content and not by pointer. The defaulted
// comparison goes field by field, and the vectors must agree in length and order.
struct VarState {
    std::string name;
    int kind;
    std::vector<int32_t> stamps;
    std::vector<int32_t> ends;
    std::vector<int16_t> samples;
    bool operator==(const VarState&) const = default;
};

std::vector<VarState> State(CQelDoc& doc)
{
    std::vector<VarState> state;
    // The order of m_AllVars is part of the result: the same variables in another order compare as
    // unequal.
    for (const CPar* var : doc.m_AllVars)
        state.push_back({var->m_Name, doc.GetVariableKind(var), var->m_Timestamps, var->m_Ends, var->m_Samples});
    return state;
}

void Fill(CQelDoc& doc)
{
    auto add = [&](ParList& list, const char* name, std::vector<int32_t> ticks) {
        auto* var = new CPar(name, 1000.0, 0);
        var->m_Timestamps = std::move(ticks);
        list.push_back(var);
    };
    add(doc.m_Neurons, "Spk1", {100, 200, 300, 400, 500, 900});
    add(doc.m_Events, "Stim", {95, 390, 880});
    auto* intervals = new CPar("Trials", PAR_INTERVALS);
    intervals->m_Value = 1000.0;
    intervals->m_Timestamps = {0, 350};
    intervals->m_Ends = {250, 600};
    doc.m_Intervals.push_back(intervals);
    auto* cont = new CPar("Lfp", PAR_CONTINUOUS);
    cont->m_Value = 1000.0;
    cont->m_Y = 100.0;
    cont->m_Timestamps = {0};
    // One timestamp goes with two entries here, 0 and 8, the second equal to the number of samples
    // set below.
    cont->m_Ends = {0, 8};
    cont->m_Samples = {1, 2, 3, 4, 5, 6, 7, 8};
    doc.m_Continuous.push_back(cont);
    // State reads m_AllVars, while the lines above fill only the lists of each type, so this call
    // has to follow the last push.
    doc.UpdateVariableLists(SELECT_NEURONS);
}

class OpScriptReplayTest : public ::testing::Test {
protected:
    // SetOperation comes first because the operands are then looked up by name in the lists the
    // model holds. A null second leaves the second operand alone. A failed ASSERT leaves just this
    // helper, so the test body goes on and still restores the options.
    void Run(COpModel& model, int op, const char* first, const char* second, const char* par1, const char* par2,
             const char* name)
    {
        model.SetOperation(op);
        Choose(model.m_FirstList, model.m_FirstOperand, first);
        if (second)
            Choose(model.m_SecondList, model.m_SecondOperand, second);
        model.m_Par1 = par1;
        model.m_Par2 = par2;
        model.m_ResultName = name;
        ASSERT_EQ(model.Run(), 1) << name;
    }
    static void Choose(const ParList& list, int& selection, const char* name) { ChooseOperand(list, selection, name); }

    FakeAppServices m_App;
    CFakeScriptHost m_Host;
};

TEST_F(OpScriptReplayTest, TheSavedLinesReplayToTheSameVariables)
{
    const CCoreOptions saved = GetCoreOptions();
    // With unique names on, the last step below, which asks for the taken name Spk1, ends up as
    // Spk1_1 and leaves the input intact.
    GetCoreOptions().m_GenerateUniqueName = 1;
    CQelDoc& dialogDoc = *m_Host.QelDocument(m_Host.AddQelDocument(1000.0));
    Fill(dialogDoc);
    std::string script;
    {
        COpModel model(&dialogDoc);
        Run(model, OP_SYNC, "Spk1", "Stim", "-0.01", "0.02", "Near");
        // Near is the result of the step before, so the replay also depends on the recorded lines
        // keeping their order.
        Run(model, OP_JOIN, "Near", "Stim", "", "", "Both");
        Run(model, OP_MAKEINTERVALS, "Stim", nullptr, "-0.05", "0.05", "Win");
        Run(model, OP_INTERVALFILTER, "Lfp", "Trials", "", "", "LfpIn");
        Run(model, OP_SELECTTRIALS, "Spk1", nullptr, "1-2, 5", "", "Some");
        Run(model, OP_RENAME, "Some", nullptr, "", "", "Picked");
        Run(model, OP_SHIFT, "Spk1", nullptr, "0.5", "", "Spk1"); // made unique: Spk1_1
        EXPECT_EQ(model.m_ResultName, "Spk1_1");
        script = model.GetScriptText();
        model.HandOverToDocument();
    }
    EXPECT_EQ(script.rfind("doc = GetActiveDocument()\r\n", 0), 0u);

    // The script begins by asking for the active document, so this one must be active when it
    // runs, not the dialog's.
    CQelDoc& replayDoc = *m_Host.QelDocument(m_Host.AddQelDocument(1000.0));
    Fill(replayDoc);
    ScriptRun run(m_Host);
    run.Run(script);
    EXPECT_EQ(run.LastMessage(), "");
    replayDoc.UpdateVariableLists(SELECT_KEEP);
    EXPECT_EQ(State(replayDoc), State(dialogDoc));
    GetCoreOptions() = saved;
}

} // namespace
