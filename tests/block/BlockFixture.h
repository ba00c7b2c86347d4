#pragma once
// A document with a few variables, a fake graph view and the fake
// application for the analysis-block tests, and a replaceable analysis.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/Dispatch.h"
#include "block/Block.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeBlockView.h"

// What the fake analysis returns: leading bin columns, then one result per
// entry with that Y range for that variable.
struct FakeGraphResult {
    CPar* var = nullptr;
    double yMin = 0.0;
    double yMax = 1.0;
    int rows = 10;
};

struct FakeAnalysis {
    int binColumns = 0;
    std::vector<FakeGraphResult> graphs;
    bool fail = false;
    std::string error;
    int calls = 0;
    // Runs inside the computation, as a message box's modal loop does.
    std::function<void()> during;
};

// A checksum of results: their names, numbers and arrays, and those of
// their sub-values, in order. It takes no memory, so a test in a small
// memory group can tell a page given back byte for byte.
std::uint64_t ResultsHash(const std::vector<CPar*>& results);

class BlockTest : public ::testing::Test {
protected:
    BlockTest();
    ~BlockTest() override;

    // A block of the type over the document's defaults, shown in m_View.
    std::unique_ptr<CBlock> MakeBlock(int type, const DRect& rect = DRect(1.0, 1.0, 7.0, 7.0));
    // Makes the type run the fake analysis for the rest of the test.
    void UseFakeAnalysis(int type);
    // The fake analysis gives n results of the first neuron, Y 0..1.
    void FakeGraphs(int n);
    std::vector<std::string> Messages() const;

    FakeAppServices m_App;
    CCoreOptions m_SavedOptions;
    std::string m_SavedSnapshotFolder;
    std::uint32_t m_SavedSnapshotTick = 0;
    // The default templates of the test (never the user's).
    std::filesystem::path m_TemplateFolder;
    std::unique_ptr<CQelDoc> m_Doc;
    CPar* m_Neuron1 = nullptr;
    CPar* m_Neuron2 = nullptr;
    CPar* m_Event = nullptr;
    CPar* m_Continuous = nullptr;
    CPar* m_Trials = nullptr;
    FakeBlockView m_View;
    std::vector<std::pair<int, AnalysisCompute>> m_Replaced;

public:
    static FakeAnalysis s_Fake;
};
