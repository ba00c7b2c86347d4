// Faults found by a second reading of the document, its upkeep and its
// checks: each test holds the case that went wrong.

#include "tests/document/DocTestUtil.h"

#include <set>

namespace {

class ReviewDocTest : public DocTestBase {
protected:
    static bool AllNamesUnique(const CQelDoc& doc)
    {
        std::set<std::string> names;
        for (const CPar* var : doc.m_AllVars)
            if (!names.insert(var->m_Name).second)
                return false;
        return true;
    }
};

TEST_F(ReviewDocTest, AddVariablesKeepsNamesUniqueAmongTheNewOnesAndAfterTheRebuild)
{
    auto doc = EmptyDoc(1.0);
    doc->m_Neurons = {Timestamps("a_b", {1}), Timestamps("ev_7up", {2})};
    doc->FinishImport();

    // Three names that all clean to "a_b", two that clean to "ev_7up", and
    // one pair of equal new names.
    ParList vars = {Timestamps("a b", {3}),  Timestamps("a.b", {4}), Timestamps("a__b", {5}),
                    Timestamps("7up", {6}),  Timestamps("7up", {7}), Timestamps("x", {8}),
                    Timestamps("x", {9})};
    std::vector<CPar*> added = vars;
    EXPECT_EQ(doc->AddVariables(vars, 1), 2); // "a_b1", after the two neurons
    EXPECT_TRUE(AllNamesUnique(*doc)) << ::testing::PrintToString(Names(doc->m_AllVars));
    std::vector<std::string> names;
    for (const CPar* var : added)
        names.push_back(var->m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a_b1", "a_b2", "a_b3", "ev_7up1", "ev_7up2", "x", "x1"}));
    // The rebuild leaves the names it was given.
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    EXPECT_EQ(added[2]->m_Name, "a_b3");

    // A long name keeps 60 characters before its number, and the rebuild's
    // 64-character cut does not take the number off again.
    std::string longName = "+" + std::string(69, 'a');
    ParList longVars = {Timestamps(longName.c_str(), {1}), Timestamps(longName.c_str(), {2})};
    CPar* firstLong = longVars[0];
    CPar* second = longVars[1];
    doc->AddVariables(longVars, 1);
    EXPECT_TRUE(AllNamesUnique(*doc));
    EXPECT_EQ(firstLong->m_Name, "_plus_" + std::string(58, 'a'));
    EXPECT_EQ(second->m_Name, "_plus_" + std::string(54, 'a') + "1");
}

TEST_F(ReviewDocTest, AddVariablesWithAFirstVariableOfAnUnknownTypeReadsNoDeletedVariable)
{
    auto doc = EmptyDoc(1.0);
    doc->FinishImport();
    auto* odd = new CPar("Neuron01", PAR_TEXT);
    odd->m_Type = 14;
    ParList vars = {odd, Timestamps("t", {1, 2})};
    EXPECT_EQ(doc->AddVariables(vars, 1), 0);
    EXPECT_EQ(doc->FindVariable("Neuron01"), nullptr);
    EXPECT_NE(doc->FindVariable("t"), nullptr);
}

TEST_F(ReviewDocTest, MarkSelectedTimestampsStartsOverOnAReusedVector)
{
    auto doc = EmptyDoc(1.0);
    doc->m_Intervals = {Intervals("f", {100}, {200})};
    doc->m_EndTick = 1000;
    doc->FinishImport();
    std::unique_ptr<CPar> var(Timestamps("t", {50, 150, 250}));

    std::vector<int> marks;
    EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var.get(), 0, -1, -1), 3);
    EXPECT_EQ(doc->MarkSelectedTimestamps(marks, var.get(), 2, -1, -1), 1);
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0}));
}

TEST_F(ReviewDocTest, AddVariablesRemovesNegativeTimestampsOfASortedVariable)
{
    auto doc = EmptyDoc(1.0);
    doc->FinishImport();
    ParList vars = {Timestamps("t", {-2, 3, 5})};
    doc->AddVariables(vars, 1);
    EXPECT_EQ(doc->FindVariable("t")->m_Timestamps, (std::vector<int32_t>{3, 5}));
    ASSERT_EQ(m_Host.m_DataErrors.size(), 1u);
    EXPECT_EQ(m_Host.m_DataErrors[0],
              "Event variable 't':\r\n"
              "    timestamp number 1 (-2.000000 s) is negative and will be removed\r\n");

    // Timestamps that carry field values keep one value each.
    CPar* withFields = Timestamps("m", {-1, 4});
    auto* field = new CPar("f", PAR_VECTOR);
    field->m_Strings = {"a", "b"};
    withFields->m_SubValues.push_back(field);
    vars = {withFields};
    doc->AddVariables(vars, 1);
    EXPECT_EQ(withFields->m_Timestamps, (std::vector<int32_t>{-1, 4}));
}

TEST_F(ReviewDocTest, LongNamesStayUniqueAfterTheImport)
{
    // The data file keeps 63 characters of a name: the number must fit in
    // them, or a save cuts it off again. The last name's cut for "_1" ends
    // in '_'.
    for (const std::string& name : {std::string(62, 'a'), std::string(63, 'a'), std::string(60, 'a') + "_bc"}) {
        auto doc = EmptyDoc(1.0);
        doc->m_Neurons = {Timestamps(name.c_str(), {1}), Timestamps(name.c_str(), {2})};
        doc->FinishImport();
        EXPECT_TRUE(AllNamesUnique(*doc)) << name << " " << ::testing::PrintToString(Names(doc->m_AllVars));
        for (const CPar* var : doc->m_Neurons) {
            EXPECT_LE(var->m_Name.size(), 63u);
            EXPECT_EQ(var->m_Name.find("__"), std::string::npos) << var->m_Name;
        }
        EXPECT_EQ(doc->m_Neurons[1]->m_Name.substr(0, 60), std::string(60, 'a'));
    }
}

TEST_F(ReviewDocTest, DestructionCatchesEveryException)
{
    struct ThrowingApp : FakeAppServices {
        void OnDocumentClosed(CQelDoc*) override { throw 7; }
    } app;
    {
        CQelDoc doc;
        doc.m_Neurons = {Timestamps("n", {1})};
    }
    ASSERT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(app.m_Messages[0].text, "Velmora encountered an exception while closing file.\n\n"
                                      "It is recommended that you save your work and restart Velmora.");
}

TEST_F(ReviewDocTest, ManyNamesakesAreNumberedInOrder)
{
    // Readers of files without channel names give every variable the same
    // name; the last keeps it, the others are numbered from the first.
    auto doc = EmptyDoc(1.0);
    const int count = 2000;
    for (int i = 0; i < count; ++i)
        doc->m_Events.push_back(Timestamps("", {i + 1}));
    std::vector<CPar*> read = doc->m_Events;
    doc->FinishImport();
    EXPECT_TRUE(AllNamesUnique(*doc));
    EXPECT_EQ(read[count - 1]->m_Name, "variable_1"); // inserted first, renamed first
    EXPECT_EQ(read[0]->m_Name, "variable");
    EXPECT_EQ(doc->m_AllVars.size(), static_cast<size_t>(count + 1));
}

TEST_F(ReviewDocTest, AddVariablesTakesEachVariableOnce)
{
    auto doc = EmptyDoc(1.0);
    doc->m_Neurons = {Timestamps("n", {1})};
    doc->FinishImport();
    CPar* owned = doc->m_Neurons[0];
    CPar* fresh = Timestamps("e", {2});
    ParList vars = {owned, fresh, fresh};
    EXPECT_EQ(doc->AddVariables(vars, 1), 0); // the first is no new variable
    EXPECT_EQ(doc->m_Neurons, (ParList{owned}));
    EXPECT_EQ(doc->m_Events, (ParList{fresh}));
    EXPECT_EQ(owned->m_Name, "n");
} // the document deletes each variable once

} // namespace
