// The index of the document's variables by name finds what a walk of them
// finds: the first of namesakes in the document's order, any kind, nothing
// for a name no variable has; a document that cannot list its variables is
// asked name by name.
#include "models/VariablesByName.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/FakeAppServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

CPar* Timestamps(const char* name)
{
    auto* var = new CPar(name, 1000.0, 0);
    var->m_Timestamps = {10, 20};
    return var;
}

} // namespace

TEST(VariablesByName, FindsWhatTheDocumentsOwnLookupFinds)
{
    FakeAppServices app;
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    doc.m_EndTick = 1000;
    doc.m_Neurons.push_back(Timestamps("sig001"));
    doc.m_Neurons.push_back(Timestamps("sig002"));
    doc.m_Events.push_back(Timestamps("Event01"));
    auto* trials = new CPar("Trials", PAR_INTERVALS);
    trials->m_Value = 1000.0;
    trials->m_Timestamps = {0};
    trials->m_Ends = {100};
    doc.m_Intervals.push_back(trials);
    doc.UpdateVariableLists(SELECT_NEURONS);
    // Namesakes, as a reader may leave them before the names are cleaned.
    CPar* twin = Timestamps("sig001");
    doc.m_AllVars.push_back(twin);

    const CVariablesByName names(doc);
    EXPECT_EQ(&names.Document(), &doc);
    for (const char* name : {"sig001", "sig002", "Event01", "Trials", "sig003", "", "sig001 [2]", "SIG001"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(names.Find(name), doc.FindVariableByName(name));
    }
    EXPECT_NE(names.Find("sig001"), twin);
    EXPECT_EQ(names.Find("sig003"), nullptr);
    doc.m_AllVars.pop_back();
    delete twin;
}

namespace {

// A document that names its variables only one by one.
class NamesOnly : public CQelDoc {
public:
    const std::vector<CPar*>* GetAllVariables() override { return nullptr; }
    CPar* FindVariableByName(const std::string& name) override
    {
        ++m_Asked;
        return CQelDoc::FindVariableByName(name);
    }
    int m_Asked = 0;
};

} // namespace

TEST(VariablesByName, ADocumentThatCannotListItsVariablesIsAskedForEachName)
{
    FakeAppServices app;
    NamesOnly doc;
    doc.m_TimestampFrequency = 1000.0;
    doc.m_EndTick = 1000;
    doc.m_Neurons.push_back(Timestamps("sig001"));
    doc.UpdateVariableLists(SELECT_NEURONS);
    const CVariablesByName names(doc);
    EXPECT_EQ(names.Find("sig001"), doc.m_Neurons.front());
    EXPECT_EQ(names.Find("sig002"), nullptr);
    EXPECT_EQ(doc.m_Asked, 2);
}
